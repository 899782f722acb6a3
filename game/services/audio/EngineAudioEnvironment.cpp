/*
 * Implements the audio code's abstract clip, node, voice, camera and target types on top of the
 * engine's script objects, together with the environment that makes them. Each wrapper reaches its
 * engine object through a GC handle and can tell whether it still exists, because the engine may
 * destroy an object while the game holds the wrapper. A sound bank goes from LoadBundle through
 * LoadAllAssets to AsClip, which yields the clip a voice can play. One static Engine serves the
 * whole process, and UseEngineAudioEnvironment installs it unless another environment is already
 * set.
 */
#include "game/services/audio/EngineAudioEnvironment.h"

#include <cstdio>
#include <cstdlib>

#include "engine-api/AssetBundle.h"
#include "engine-api/Audio.h"
#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/services/GameSettings.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{

using ZazavEngine::Object;

// Owns one GC handle from construction to destruction. Copying is deleted because two copies would
// free the same handle twice. A null object takes no handle, and Get then returns null.
class Held
{
public:
    explicit Held(script::Object* o) : handle_(o ? script::GCHandleNew(o, false) : script::kNoGCHandle) {}
    ~Held()
    {
        if (handle_ != script::kNoGCHandle)
            script::GCHandleFree(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Object* Get() const
    {
        return handle_ != script::kNoGCHandle ? static_cast<Object*>(script::GCHandleGetTarget(handle_)) : nullptr;
    }
    // Asks the engine's own truth test instead of comparing with null: a destroyed engine object
    // can still have a script object behind the handle.
    bool Alive() const { return Object::op_Implicit(Get()); }

private:
    script::GCHandle handle_;
};

// StringToCString hands over a heap buffer, so it is copied and freed here. A null string gives an
// empty result, and freeing a null buffer is harmless.
std::string Utf8(script::String* s)
{
    char* c = s ? script::StringToCString(s) : nullptr;
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

class EngineClip final : public AudioClipObject
{
public:
    // The clip must not be null, since its id is read at once. Keeping the id lets HashCode answer
    // the same value after the clip is destroyed.
    explicit EngineClip(ZazavEngine::AudioClip* c) : held_(c), hash_(c->GetInstanceID()) {}
    ZazavEngine::AudioClip* C() const { return static_cast<ZazavEngine::AudioClip*>(held_.Get()); }
    bool Alive() const override { return held_.Alive(); }
    std::string Name() const override { return Alive() ? Utf8(C()->get_name()) : ""; }
    float Length() const override { return Alive() ? C()->get_length() : 0.0f; }
    int32_t HashCode() const override { return hash_; }

private:
    Held held_;
    int32_t hash_;
};

// A null or destroyed clip gives a null reference. Each call builds a new wrapper, so two
// references to one clip can differ as pointers while their HashCode agrees.
AudioClipRef WrapClip(ZazavEngine::AudioClip* c)
{
    return Object::op_Implicit(c) ? std::make_shared<EngineClip>(c) : nullptr;
}

class EngineNode final : public AudioNode
{
public:
    explicit EngineNode(ZazavEngine::GameObject* g) : held_(g) {}
    ZazavEngine::GameObject* G() const { return static_cast<ZazavEngine::GameObject*>(held_.Get()); }
    bool Alive() const override { return held_.Alive(); }
    void Destroy() override
    {
        if (Alive())
            Object::Destroy(G());
    }

private:
    Held held_;
};

// Holds the object and its source separately, because the source can be gone while the object
// remains. SetActive, Destroy and SetClip check for that themselves; the playback calls and
// property accessors go straight to the source, so SourceAlive must be true before they are used.
class EngineVoice final : public AudioVoice
{
public:
    EngineVoice(ZazavEngine::GameObject* g, ZazavEngine::AudioSource* s) : object_(g), source_(s) {}
    ZazavEngine::AudioSource* S() const { return static_cast<ZazavEngine::AudioSource*>(source_.Get()); }
    ZazavEngine::GameObject* G() const { return static_cast<ZazavEngine::GameObject*>(object_.Get()); }
    bool SourceAlive() const override { return source_.Alive(); }
    void SetActive(bool a) override
    {
        if (object_.Alive())
            G()->SetActive(a);
    }
    void Destroy() override
    {
        if (object_.Alive())
            Object::Destroy(G());
    }
    AudioClipRef Clip() const override
    {
        ZazavEngine::AudioClip* c = S()->get_clip();
        // While the source still has the clip given to SetClip, the same wrapper is returned,
        // which keeps its identity and avoids another GC handle. A clip assigned to the source by
        // other means gets a fresh wrapper.
        if (clip_ && clip_->C() == c && clip_->Alive())
            return clip_;
        return WrapClip(c);
    }
    void SetClip(const AudioClipRef& clip) override
    {
        // A clip of another implementation casts to null and so clears the source's clip below.
        // The wrapper is remembered even when the source is already gone.
        clip_ = std::dynamic_pointer_cast<EngineClip>(clip);
        if (!SourceAlive())
            return;
        // Play-on-awake is switched off before the source first holds a clip:
        // until then there is nothing it could start.
        if (!awakeOff_)
        {
            S()->set_playOnAwake(false);
            awakeOff_ = true;
        }
        S()->set_clip(clip_ && clip_->Alive() ? clip_->C() : nullptr);
    }
    void Play() override { S()->Play(); }
    void Stop() override { S()->Stop(); }
    void Pause() override { S()->Pause(); }
    bool IsPlaying() const override { return S()->get_isPlaying(); }
    bool Loop() const override { return S()->get_loop(); }
    void SetLoop(bool l) override { S()->set_loop(l); }
    float Volume() const override { return S()->get_volume(); }
    void SetVolume(float v) override { S()->set_volume(v); }
    float Pan() const override { return S()->get_panStereo(); }
    void SetPan(float p) override { S()->set_panStereo(p); }
    float Pitch() const override { return S()->get_pitch(); }
    void SetPitch(float p) override { S()->set_pitch(p); }
    float Time() const override { return S()->get_time(); }
    void SetTime(float t) override { S()->set_time(t); }

private:
    Held object_;
    Held source_;
    std::shared_ptr<EngineClip> clip_;
    bool awakeOff_ = false;
};

class EngineCamera final : public AudioCameraObject
{
public:
    explicit EngineCamera(ZazavEngine::Camera* c) : held_(c) {}
    ZazavEngine::Camera* C() const { return static_cast<ZazavEngine::Camera*>(held_.Get()); }
    bool Alive() const override { return held_.Alive(); }
    int32_t CullingMask() const override { return Alive() ? C()->get_cullingMask() : 0; }
    float ViewportX(float x, float y, float z) const override
    {
        // Viewport x runs from 0 at the left edge to 1 at the right, so a destroyed camera reports
        // 0.5, the middle. Its culling mask of 0 likewise matches no layer.
        return Alive() ? C()->WorldToViewportPoint(ZazavEngine::Vector3{x, y, z}).x : 0.5f;
    }
    Object* Raw() const { return held_.Get(); }

private:
    Held held_;
};

// Once the transform is gone, the layer and coordinates read as 0. Those are also valid values, so
// only Alive tells a lost target from one at the origin on layer 0.
class EngineTarget final : public AudioTarget
{
public:
    explicit EngineTarget(ZazavEngine::Transform* t) : held_(t) {}
    ZazavEngine::Transform* T() const { return static_cast<ZazavEngine::Transform*>(held_.Get()); }
    bool Alive() const override { return held_.Alive(); }
    int32_t Layer() const override { return Alive() ? T()->get_gameObject()->get_layer() : 0; }
    float WorldX() const override { return Alive() ? T()->get_position().x : 0.0f; }
    float WorldY() const override { return Alive() ? T()->get_position().y : 0.0f; }
    float WorldZ() const override { return Alive() ? T()->get_position().z : 0.0f; }

private:
    Held held_;
};

// The engine AudioClip behind an asset of the asset code: found by its
// instance id among the loaded clips (bank loads are rare).
ZazavEngine::AudioClip* FindClipById(int32_t id)
{
    auto all = ZazavEngine::Resources::FindObjectsOfTypeAll(engine_api::TypeOfArgument<ZazavEngine::AudioClip>());
    // Destroyed entries are skipped before their id is read. The query asked for audio clips only,
    // which is what makes the cast sound.
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Object::op_Implicit(all[i]) && all[i]->GetInstanceID() == id)
            return static_cast<ZazavEngine::AudioClip*>(all[i]);
    return nullptr;
}

class Engine final : public AudioEnvironment
{
public:
    int32_t FrameCount() const override { return ZazavEngine::Time::get_frameCount(); }
    float RealtimeSinceStartup() const override { return ZazavEngine::Time::get_realtimeSinceStartup(); }
    float SmoothDeltaTime() const override { return ZazavEngine::Time::get_smoothDeltaTime(); }
    float TimeScale() const override { return ZazavEngine::Time::get_timeScale(); }
    // The next two read the game's own clock, while the four above read the engine's time. The two
    // sources are separate, so a duration should be measured against one of them throughout.
    float GameDeltaTime() const override { return GameTime::GetGameClock().GetDeltaTime(); }
    float GameClockTime() const override { return GameTime::GetGameClock().GetTime(); }
    float MusicVolumeSetting() const override { return GameSettings::get_Instance()->get_musicVolume(); }
    float SoundVolumeSetting() const override { return GameSettings::get_Instance()->get_soundVolume(); }

    AudioNodeRef CreatePersistentObject(const std::string& name) override
    {
        ZazavEngine::GameObject* g = ZazavEngine::GameObject::New(script::StringNew(name.c_str()));
        g->set_isStatic(true);
        // Keeps the object across scene loads, and with it the voices parented beneath it. The
        // hook runs afterwards, so it sees an object that is already persistent.
        Object::DontDestroyOnLoad(g);
        if (onRootMade)
            onRootMade(g, name);
        return std::make_shared<EngineNode>(g);
    }
    AudioVoiceRef CreateVoice(AudioNode& parent) override
    {
        ZazavEngine::GameObject* g = ZazavEngine::GameObject::New();
        g->set_isStatic(true);
        // A parent that is destroyed or of another implementation leaves the new object at the
        // scene's top level; the voice is still made and returned.
        if (auto* p = dynamic_cast<EngineNode*>(&parent); p && p->Alive())
            g->get_transform()->SetParent(p->G()->get_transform());
        auto* s = static_cast<ZazavEngine::AudioSource*>(
            g->AddComponent(engine_api::TypeOfArgument<ZazavEngine::AudioSource>()));
        return std::make_shared<EngineVoice>(g, s);
    }
    void LoadBundle(const std::string& name, BundleLoaded callback, BundleArgs args) override
    {
        AssetManager::GetAssetManager()->LoadBundle(name, std::move(callback), std::move(args));
    }
    void UnloadBundle(const BundleHandlePtr& handle, bool all) override
    {
        // With no asset manager present there is nothing to unload through, and the call does
        // nothing.
        if (AssetManager* m = AssetManager::Instance())
            m->UnloadBundle(handle, all);
    }
    std::vector<AssetRef> LoadAllAssets(const BundleRef& bundle) override
    {
        // Every asset of the engine's bundle, in its order: a sound bank
        // is a bundle of clips (its main asset one of them).
        std::vector<AssetRef> out;
        auto* engine = IsAlive(bundle) ? static_cast<ZazavEngine::AssetBundle*>(EngineObjectOf(bundle.get())) : nullptr;
        // Without a live engine bundle the result holds the main asset at most, and is empty when
        // there is none.
        if (engine == nullptr)
        {
            if (AssetRef main = MainAsset(bundle))
                out.push_back(std::move(main));
            return out;
        }
        script::ArrayOf<Object*> all(engine->LoadEveryAsset());
        script::Class* clipClass = script::ClassOf<ZazavEngine::AudioClip>();
        for (int32_t i = 0; i < all.Length(); ++i)
        {
            Object* o = all[i];
            if (!Object::op_Implicit(o))
                continue;
            // Clips are wrapped as ResourceClip so that AsClip can take them directly, without
            // searching the loaded clips. For example, a bundle of clip, texture, clip gives
            // ResourceClip, OtherAsset, ResourceClip in that order; destroyed entries are left
            // out.
            if (script::ObjectGetClass(o) == clipClass)
                out.push_back(std::make_shared<ResourceClip>(static_cast<ZazavEngine::AudioClip*>(o)));
            else
                out.push_back(std::make_shared<OtherAsset>(o));
        }
        return out;
    }
    AssetRef MainAsset(const BundleRef& bundle) override { return IsAlive(bundle) ? bundle->MainAsset() : nullptr; }
    AudioClipRef AsClip(const AssetRef& asset) override
    {
        // The type name is the gate: a dead asset or one of another type gives null. A
        // ResourceClip already holds its engine clip, while an asset from the asset code has to be
        // looked up by id.
        if (!IsAlive(asset) || asset->TypeName() != "ZazavEngine.AudioClip")
            return nullptr;
        if (auto* r = dynamic_cast<ResourceClip*>(asset.get()))
            return WrapClip(static_cast<ZazavEngine::AudioClip*>(r->clip.Get()));
        return WrapClip(FindClipById(asset->Id()));
    }
    AssetRef ResourcesLoad(const std::string& path) override
    {
        // The type argument restricts the load to audio clips, so a path naming something else
        // gives null and the cast below holds.
        Object* o = ZazavEngine::Resources::Load(script::StringNew(path.c_str()),
                                                 engine_api::TypeOfArgument<ZazavEngine::AudioClip>());
        return Object::op_Implicit(o) ? std::make_shared<ResourceClip>(static_cast<ZazavEngine::AudioClip*>(o))
                                      : nullptr;
    }
    void UnloadClip(const AudioClipRef& clip) override
    {
        // Clips of another implementation, null references and destroyed clips are ignored.
        if (auto* c = dynamic_cast<EngineClip*>(clip.get()); c && c->Alive())
            ZazavEngine::Resources::UnloadAsset(c->C());
    }
    void LogWarning(const std::string& message) override { GameDebug::LogWarning(message.c_str()); }
    // The audio's plain lines (a sound's time, for the run's checks of the
    // mix) come with every hit: they go straight to the output the engine's
    // console writes to, in its order. Through the engine's log each would
    // make a managed text and a stack trace, a dozen heap blocks a line.
    void Log(const std::string& message) override
    {
        // Written by length, so a percent sign in a sound's name is plain text and not a format.
        std::fwrite(message.data(), 1, message.size(), stdout);
        std::fputc('\n', stdout);
        // Flushed on each line so that it keeps its place among other output and is not lost in
        // the buffer if the process ends abruptly.
        std::fflush(stdout);
    }

    void (*onRootMade)(ZazavEngine::GameObject*, const std::string&) = nullptr;

private:
    // A clip straight from Resources, seen as an asset.
    // A bank's asset that is not a clip: the load stops at it.
    class OtherAsset final : public AssetObject
    {
    public:
        // The id is read while the object is alive, so Id still works after it is destroyed.
        explicit OtherAsset(Object* o) : object(o), id_(o->GetInstanceID()) {}
        bool Alive() const override { return object.Alive(); }
        std::string Name() const override { return Alive() ? Utf8(object.Get()->get_name()) : ""; }
        void SetName(const std::string&) override {}
        int32_t Id() const override { return id_; }
        std::string TypeName() const override
        {
            if (!Alive())
                return "";
            script::Class* k = script::ObjectGetClass(object.Get());
            const std::string ns = script::ClassGetNamespace(k);
            // Joins namespace and class with a dot, the form AsClip compares with; a class without
            // a namespace gives its bare name.
            return ns.empty() ? script::ClassGetName(k) : ns + "." + script::ClassGetName(k);
        }
        Held object;

    private:
        int32_t id_;
    };

    class ResourceClip final : public AssetObject
    {
    public:
        explicit ResourceClip(ZazavEngine::AudioClip* c) : clip(c), id_(c->GetInstanceID()) {}
        bool Alive() const override { return clip.Alive(); }
        std::string Name() const override
        {
            return Alive() ? Utf8(static_cast<ZazavEngine::AudioClip*>(clip.Get())->get_name()) : "";
        }
        void SetName(const std::string&) override {}
        int32_t Id() const override { return id_; }
        // Fixed, since the constructor accepts nothing but a clip. It stays the same after the
        // clip is destroyed, which is why AsClip tests liveness first.
        std::string TypeName() const override { return "ZazavEngine.AudioClip"; }
        Held clip;

    private:
        int32_t id_;
    };
};

// Built on first use, so callers do not depend on the order of static initialisation, and the hook
// and the installed environment share one instance.
Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

} // namespace

AudioEnvironment& EngineAudioEnvironment()
{
    return TheEngine();
}

// Set the hook before the root is made, as objects created earlier are not reported to it. There
// is one slot: a later call replaces the hook, and null turns it off.
void SetEngineAudioRootHook(void (*hook)(ZazavEngine::GameObject*, const std::string&))
{
    TheEngine().onRootMade = hook;
}

void UseEngineAudioEnvironment()
{
    // An environment set earlier stays in place, and calling this again changes nothing.
    if (!HasAudioEnvironment())
        SetAudioEnvironment(&TheEngine());
}

// Null or destroyed cameras give a null reference. Each call makes its own wrapper and handle, so
// pointer equality does not show whether two references mean the same camera.
AudioCameraRef WrapAudioCamera(ZazavEngine::Camera* camera)
{
    return Object::op_Implicit(camera) ? std::make_shared<EngineCamera>(camera) : nullptr;
}

// Follows the same rule as the camera: callers get null, never a wrapper that was dead from the
// start.
AudioTargetRef WrapAudioTarget(ZazavEngine::Transform* transform)
{
    return Object::op_Implicit(transform) ? std::make_shared<EngineTarget>(transform) : nullptr;
}

} // namespace zz::game
