#include "game/image/PresentationAvImage.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine-api/AssetBundle.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/data/TextUtf.h"
#include "game/data/tables/DataTables.h"
#include "game/effects/VfxPool.h"
#include "game/effects/VfxServices.h"
#include "game/flow/main/GameMain.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/services/audio/AudioEnvironment.h"
#include "game/services/audio/AudioManager.h"
#include "game/services/audio/EngineAudioEnvironment.h"
#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/presentation/UnitVfx.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Transform;

bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// One line per sound asked for, with the engine's clock, which the mixer
// is paced by: a check of the mix finds the sound's onset from it. The line
// is built in a text kept from line to line (no heap block per line once
// it has held the longest).
void LogSound(const char* kind, const std::string& name, const std::string& more = std::string())
{
    static std::string line = [] {
        std::string text;
        text.reserve(256);
        return text;
    }();
    char tail[64];
    std::snprintf(tail, sizeof tail, " at %.3f s (frame %d)", double(Audio().RealtimeSinceStartup()),
                  Audio().FrameCount());
    line.assign("BattleAudio: ").append(kind).append(" ").append(name);
    if (!more.empty())
        line.append(" ").append(more);
    line.append(tail);
    Audio().Log(line);
}

// The audio's view of a fighter's transform, made once per transform: a
// sound at a fighter then makes no new one (a few fighters, a few points).
AudioTargetRef TargetOf(Transform* t)
{
    static std::unordered_map<Transform*, AudioTargetRef> targets;
    if (!Live(t))
        return nullptr;
    if (auto it = targets.find(t); it != targets.end())
        return it->second;
    if (targets.size() >= 64)
        targets.clear(); // many transforms come and go: start again
    return targets[t] = WrapAudioTarget(t);
}

// The hit visuals' cues: one-shot sounds at the fighter, following it.
class AudioCuePlayer final : public ICuePlayer
{
public:
    void PlayAt(const std::string& cueName, Transform* at) override
    {
        AudioManager* audio = AudioManager::get_Instance();
        if (audio == nullptr || cueName.empty())
            return;
        LogSound("cue", cueName);
        const bool follow = Live(at);
        audio->PlaySound(cueName, follow ? TargetOf(at) : nullptr, false, follow);
    }
};

// The animation player's sound events: the event's clip at the fighter.
class AudioAnimationSounds final : public AnimationSoundSink
{
public:
    void PlaySound(TextView name, GameObject* at, float volume, float pitch) override
    {
        AudioManager* audio = AudioManager::get_Instance();
        if (audio == nullptr || name.empty())
            return;
        // The clip's name in a text kept between sounds: clip names are
        // ASCII (others go through the converter).
        clip.clear();
        bool ascii = true;
        for (char16_t c : name)
            ascii = ascii && c < 0x80;
        if (ascii)
            for (char16_t c : name)
                clip.push_back(static_cast<char>(c));
        else
            clip = ToUtf8(name);
        LogSound("sound", clip);
        Transform* t = Live(at) ? at->get_transform() : nullptr;
        audio->PlaySound(clip, t != nullptr ? TargetOf(t) : nullptr, false, t != nullptr, volume, pitch);
    }

private:
    std::string clip;
};

// The effect pool's assets: effect prefabs shipped with the application
// from the engine's resources, effect bundles through the asset manager
// (its queue, its loaded-bundle table and its release).
class PoolAssets final : public VfxAssetCache
{
public:
    struct Record : VfxBundleRecord
    {
        BundleHandlePtr handle;
    };

    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        if (auto it = entries.find(key); it != entries.end())
            return it->second;
        Object* asset = key.empty() ? nullptr : ZazavEngine::Resources::Load(script::StringNew(key.c_str()));
        if (!Live(asset))
            return nullptr;
        auto entry = std::make_shared<VfxResourceEntry>();
        entry->asset = asset;
        entry->key = key;
        // The pool keeps the prefab while the entry lives.
        held[key] = script::GCHandleNew(asset, false);
        entries[key] = entry;
        return entry;
    }
    void ForgetResource(const VfxResourceEntryPtr& entry) override
    {
        if (entry == nullptr)
            return;
        auto it = entries.find(entry->key);
        if (it == entries.end() || it->second != entry)
            return;
        if (auto h = held.find(entry->key); h != held.end())
        {
            script::GCHandleFree(h->second);
            held.erase(h);
        }
        entries.erase(it);
    }
    void LoadBundle(const std::string& fullName, BundleLoaded done) override
    {
        AssetManager* manager = AssetManager::GetAssetManager();
        if (manager == nullptr)
        {
            if (done)
                done(nullptr);
            return;
        }
        manager->LoadBundle(fullName,
                            [done](const BundleHandlePtr& handle, const BundleArgs&)
                            {
                                auto* bundle = handle != nullptr ? static_cast<ZazavEngine::AssetBundle*>(
                                                                       EngineObjectOf(handle->GetBundle().get()))
                                                                 : nullptr;
                                if (bundle == nullptr)
                                {
                                    if (handle != nullptr)
                                        AssetManager::GetAssetManager()->UnloadBundle(handle, false);
                                    if (done)
                                        done(nullptr);
                                    return;
                                }
                                auto record = std::make_shared<Record>();
                                record->bundle = bundle;
                                record->handle = handle;
                                if (done)
                                    done(record);
                            });
    }
    void UnloadBundle(const VfxBundleRecordPtr& record, bool unloadAllLoadedObjects) override
    {
        // Every record of this cache is a Record.
        auto own = std::static_pointer_cast<Record>(record);
        if (own == nullptr || own->handle == nullptr)
            return;
        if (AssetManager* manager = AssetManager::Instance())
            manager->UnloadBundle(own->handle, unloadAllLoadedObjects);
        own->handle.reset();
        own->bundle = nullptr;
    }

private:
    std::unordered_map<std::string, VfxResourceEntryPtr> entries;
    std::unordered_map<std::string, script::GCHandle> held;
};

// The projectile rows' launch and impact prefabs from the engine's
// resources, their effects prewarmed in the pool.
class ProjectileResources final : public IProjectileResources
{
public:
    std::shared_ptr<const void> LoadResource(const Text& path) override
    {
        // A row without a resource names the folder alone.
        if (path.empty() || path.back() == u'/')
            return nullptr;
        Object* asset = ZazavEngine::Resources::Load(script::StringNew(ToUtf8(path).c_str()));
        if (!Live(asset) || script::ObjectGetClass(asset) != script::ClassOf<GameObject>())
            return nullptr;
        // The handle keeps the prefab while the table holds it.
        auto* handle = new script::GCHandle(script::GCHandleNew(asset, false));
        return std::shared_ptr<const void>(handle,
                                           [](const void* h)
                                           {
                                               const auto* held = static_cast<const script::GCHandle*>(h);
                                               script::GCHandleFree(*held);
                                               delete held;
                                           });
    }
    void PreloadEffect(const Text& effectName) override
    {
        if (effectName.empty())
            return;
        const std::string name = ToUtf8(effectName);
        VfxPool::get_Instance()->Prewarm(name, VfxPool::GetPreloadCount(name));
    }
};

void (*g_NextStart)() = nullptr;

void StartThenInstall()
{
    if (g_NextStart != nullptr)
        g_NextStart();
    InstallPresentationAvAtStart();
}
} // namespace

void InstallPresentationAvAtStart()
{
    // Only where the engine's audio runs (the audio manager exists): a
    // scene stand-in keeps the silent defaults.
    if (AudioManager::get_Instance() == nullptr)
        return;
    static AudioCuePlayer cues;
    ICuePlayer::Install(&cues);
    static AudioAnimationSounds sounds;
    AnimationPlayer::SetSoundSink(&sounds);
    static PoolAssets assets;
    VfxServices::Install(&assets, nullptr);
    static IUnitVfx engineVfx;
    IUnitVfx::Install(&engineVfx);
    // "BattleAudio: effect-hit KEY EFFECT at T s (frame F)", on the cues' clock.
    HitVisuals::keyedHitShown = [](const std::string& key, const std::string& effect)
    { LogSound("effect-hit", key, effect); };
}

void InstallPresentationAvServices()
{
    static ProjectileResources projectiles;
    ResettableRowTable::SetResources(&projectiles);
    // After the game's own start-up services, the audio manager among them.
    // A registration again (a new script runtime) chains once.
    if (IGameMainServices::startServices == &StartThenInstall)
        return;
    g_NextStart = IGameMainServices::startServices;
    IGameMainServices::startServices = &StartThenInstall;
}
} // namespace zz::game
