// The scene component over VideoTexturePlayer: its fields are the scene's
// configuration, its targets the engine's renderers and meshes, its
// textures engine textures on the native frame handles.

#include "game/services/video/VideoImage.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/Texture.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/services/video/VideoTexturePlayer.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
using ZazavEngine::GameObject;

// Copies a managed string into a std::string; null becomes empty text. The converted buffer
// belongs to this function, and free accepts the null of the other case.
std::string Text(script::String* value)
{
    char* bytes = value != nullptr ? script::StringToCString(value) : nullptr;
    std::string text = bytes != nullptr ? bytes : "";
    std::free(bytes);
    return text;
}

// An engine texture the player hands around; destroying it twice is
// harmless (the player's lists may share one).
struct EngineTexture
{
    ZazavEngine::Texture2D* texture = nullptr;
    script::GCHandle handle = script::kNoGCHandle; // keeps the managed object alive
    // Set by DestroyTexture. The record outlives the engine texture for as long as a shared
    // pointer names it, so the surface's methods test this flag before touching texture.
    bool destroyed = false;
};

// Turns the player's index-based requests into engine calls on the component's objects. The two
// array pointers are borrowed from the component and null until its Get sets them; Count treats
// null as an empty list.
class EngineSurface final : public VideoSurface
{
public:
    script::ArrayOf<GameObject*>* targets = nullptr;
    script::ArrayOf<GameObject*>* resizeTargets = nullptr;

    Texture CreateExternalTexture(int32_t width, int32_t height, int64_t handle) override
    {
        // RGBA 32-bit, no mipmaps, not linear; bilinear and clamped.
        ZazavEngine::Texture2D* texture =
            ZazavEngine::Texture2D::CreateExternalTexture(width, height, 4, false, false, intptr_t(handle));
        // op_Implicit is the engine's own test for a usable object. Returning null makes the
        // player try again on a later frame.
        if (!ZazavEngine::Object::op_Implicit(texture))
            return nullptr;
        texture->set_filterMode(1);
        texture->set_wrapMode(1);
        auto record = std::make_shared<EngineTexture>();
        record->texture = texture;
        // EngineTexture has no destructor, so this handle is released by DestroyTexture alone;
        // dropping the last shared pointer would leave it held.
        record->handle = script::GCHandleNew(reinterpret_cast<script::Object*>(texture), false);
        // Shares ownership of the record while exposing it as an untyped pointer, which Of casts
        // back.
        return std::shared_ptr<void>(record, record.get());
    }
    void UpdateExternalTexture(const Texture& texture, int64_t handle) override
    {
        EngineTexture* t = Of(texture);
        if (t != nullptr && !t->destroyed)
            t->texture->UpdateExternalTexture(intptr_t(handle));
    }
    void DestroyTexture(const Texture& texture) override
    {
        EngineTexture* t = Of(texture);
        if (t == nullptr || t->destroyed)
            return;
        // Marked before the release, so a second call through another copy of the pointer returns
        // early and the handle is freed once.
        t->destroyed = true;
        ZazavEngine::Object::Destroy(t->texture);
        script::GCHandleFree(t->handle);
    }
    size_t TargetCount() override { return Count(targets); }
    // Tests that the index is in range and the object exists, not whether the object is switched
    // on in the scene.
    bool TargetActive(size_t i) override { return Alive(targets, i); }
    // A target that lacks a renderer or material is passed over without an error, so the other
    // targets still get the frame.
    void SetTargetTexture(size_t i, const Texture& texture) override
    {
        EngineTexture* t = Of(texture);
        if (t == nullptr || t->destroyed || !Alive(targets, i))
            return;
        GameObject* go = (*targets)[int32_t(i)];
        auto* renderer = go->GetComponent<ZazavEngine::Renderer>();
        if (ZazavEngine::Object::op_Implicit(renderer))
        {
            ZazavEngine::Material* material = renderer->get_material();
            if (ZazavEngine::Object::op_Implicit(material))
                material->SetTexture(script::StringNew(ZazavEngine::Material::kDefaultTextureProperty), t->texture);
        }
    }
    // Mirrors the mesh's texture coordinates vertically: a v of 0.25 becomes 0.75. A second flip
    // would undo the first, so it must run once for each mesh; the player does it in Start and not
    // per frame.
    void FlipTarget(size_t i) override
    {
        if (!Alive(targets, i))
            return;
        GameObject* go = (*targets)[int32_t(i)];
        auto* filter = go->GetComponent<ZazavEngine::MeshFilter>();
        if (!ZazavEngine::Object::op_Implicit(filter))
            return;
        ZazavEngine::Mesh* mesh = filter->get_mesh();
        if (!ZazavEngine::Object::op_Implicit(mesh))
            return;
        script::ArrayOf<ZazavEngine::Vector2> uv = mesh->get_uv();
        for (int32_t k = 0; k < uv.Length(); ++k)
            uv[k].y = 1.0f - uv[k].y;
        // The loop changed the array that get_uv returned; the mesh takes the result through this
        // call.
        mesh->set_uv(uv);
    }
    size_t ResizeTargetCount() override { return Count(resizeTargets); }
    bool ResizeTargetExists(size_t i) override { return Alive(resizeTargets, i); }
    // Has no check of its own, nor has SetLocalScale: the caller must have seen ResizeTargetExists
    // return true for the same index, as the player's Resize does.
    Scale GetLocalScale(size_t i) override
    {
        const ZazavEngine::Vector3 v = (*resizeTargets)[int32_t(i)]->get_transform()->get_localScale();
        return {v.x, v.y, v.z};
    }
    void SetLocalScale(size_t i, Scale s) override
    {
        (*resizeTargets)[int32_t(i)]->get_transform()->set_localScale(ZazavEngine::Vector3{s.x, s.y, s.z});
    }
    void ScreenSize(int32_t* width, int32_t* height) override
    {
        *width = ZazavEngine::Screen::get_width();
        *height = ZazavEngine::Screen::get_height();
    }

private:
    // The cast holds because the textures reaching this surface come from its own
    // CreateExternalTexture. A null texture gives a null record.
    static EngineTexture* Of(const Texture& texture) { return static_cast<EngineTexture*>(texture.get()); }
    static size_t Count(script::ArrayOf<GameObject*>* list) { return list != nullptr ? size_t(list->Length()) : 0; }
    static bool Alive(script::ArrayOf<GameObject*>* list, size_t i)
    {
        // The range test comes first, so the array is not read when the list is null or the index
        // is past its end.
        return i < Count(list) && ZazavEngine::Object::op_Implicit((*list)[int32_t(i)]);
    }
};

// The managed half of a player. The native half lives in a State in the Players map, keyed by
// instance ID, and the script-facing methods forward to it through Get.
class VideoTexturePlayerBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    // Scene fields.
    script::String* fileName = nullptr;
    // The surface keeps a pointer to this field rather than to the array, so an array assigned
    // later is picked up.
    script::ArrayOf<GameObject*> targetObjects;
    script::ArrayOf<GameObject*> resizeTargets;
    float volume = 1.0f;
    bool fullScreen = false;
    // Selects the axis rule in the player's Resize, 0 to 6; other values leave the scale as it is.
    int32_t scaleMode = 0;
    bool loop = false;
    bool autoPlay = true;

    void Start()
    {
        // The paths must be in place before a file is looked up or downloaded, and DeleteDownloads
        // builds its folder from them too.
        ConfigureDiskVideoFiles(Text(ZazavEngine::Application::get_persistentDataPath()),
                                Text(ZazavEngine::Application::get_streamingAssetsPath()),
                                [] { ZazavEngine::Resources::UnloadUnusedAssets(); });
        State& s = Get();
        // The scene's values are copied once, here; writing to the component's fields afterwards
        // does not reach the player.
        s.player.fileName = Text(fileName);
        s.player.volume = volume;
        s.player.fullScreen = fullScreen;
        s.player.scaleMode = scaleMode;
        s.player.loop = loop;
        s.player.autoPlay = autoPlay;
        // Creates the native slot and flips the targets; the file name is first read in the
        // player's Update.
        s.player.Start();
    }
    void Update()
    {
        State& s = Get();
        s.surface.targets = &targetObjects;
        s.surface.resizeTargets = &resizeTargets;
        s.player.Update();
    }
    void OnApplicationPause(bool paused) { Get().player.OnApplicationPause(paused); }
    void OnDestroy()
    {
        // Looks the entry up instead of calling Get, which would create a player merely to destroy
        // it.
        auto it = Players().find(GetInstanceID());
        if (it == Players().end())
            return;
        // Has to precede the erase: the player's destructor is defaulted and would leave the slot
        // and textures unreleased.
        it->second->player.OnDestroy();
        Players().erase(it);
    }
    // Game screens' calls.
    void Load(script::String* name) { Get().player.Load(Text(name)); }
    void Play() { Get().player.Play(); }
    void Stop() { Get().player.Stop(); }
    void Pause() { Get().player.Pause(); }
    void UnLoad() { Get().player.UnLoad(); }
    // Takes milliseconds, as GetSeekPosition and GetDuration return them; the player converts to
    // the seconds of the native side.
    void SeekTo(int32_t ms) { Get().player.SeekTo(ms); }
    void SetVolume(float value) { Get().player.SetVolume(value); }
    int32_t GetCurrentState() { return Get().player.GetCurrentState(); }
    int32_t GetSeekPosition() { return Get().player.GetSeekPosition(); }
    int32_t GetDuration() { return Get().player.GetDuration(); }
    void LoadFromStreamingAssets(script::String* name) { Get().player.LoadFromStreamingAssets(Text(name)); }
    void DownloadAndLoad(script::String* url) { Get().player.DownloadAndLoad(Text(url)); }
    // Static, so no component is needed, but the persistent path must already have been set by a
    // component's Start.
    static void DeleteDownloads() { VideoTexturePlayer::DeleteDownloads(DiskVideoFiles()); }

private:
    struct State
    {
        // Declared before the player, which keeps a reference to it: members are built in this
        // order and destroyed in reverse.
        EngineSurface surface;
        VideoTexturePlayer player{PluginVideoNative(), surface, DiskVideoFiles()};
    };
    State& Get()
    {
        // The first access inserts an empty entry that is filled below, so whichever call comes
        // first creates the player. State sits behind a unique_ptr, so its address holds when the
        // map grows.
        std::unique_ptr<State>& s = Players()[GetInstanceID()];
        if (!s)
        {
            s = std::make_unique<State>();
            s->surface.targets = &targetObjects;
            s->surface.resizeTargets = &resizeTargets;
        }
        return *s;
    }
    // The map owns the states; an entry stays until OnDestroy erases it.
    static std::unordered_map<int32_t, std::unique_ptr<State>>& Players()
    {
        static std::unordered_map<int32_t, std::unique_ptr<State>> map;
        return map;
    }
};
} // namespace

// Publishes the component under the script name VideoTexturePlayer, with an empty namespace,
// although the C++ class is named differently. Scripts and scenes find members by the names given
// here, so renaming a C++ member must not change them.
void RegisterVideoClasses(script::ImageBuilder& image)
{
    // Flags for DeleteDownloads, the one method registered here that takes no instance.
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    image.Class<VideoTexturePlayerBehaviour>("", "VideoTexturePlayer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("fileName", &VideoTexturePlayerBehaviour::fileName)
        .Field("targetObjects", &VideoTexturePlayerBehaviour::targetObjects)
        .Field("resizeTargets", &VideoTexturePlayerBehaviour::resizeTargets)
        .Field("volume", &VideoTexturePlayerBehaviour::volume)
        .Field("fullScreen", &VideoTexturePlayerBehaviour::fullScreen)
        .Field("scaleMode", &VideoTexturePlayerBehaviour::scaleMode)
        .Field("loop", &VideoTexturePlayerBehaviour::loop)
        .Field("autoPlay", &VideoTexturePlayerBehaviour::autoPlay)
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Start))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Update))
        .Method("OnApplicationPause", &VideoTexturePlayerBehaviour::OnApplicationPause)
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, OnDestroy))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Load))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Play))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Stop))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, Pause))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, UnLoad))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, SeekTo))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, SetVolume))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, GetCurrentState))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, GetSeekPosition))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, GetDuration))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, LoadFromStreamingAssets))
        .Method(ZZ_MEMBER(VideoTexturePlayerBehaviour, DownloadAndLoad))
        .Method("DeleteDownloads", &VideoTexturePlayerBehaviour::DeleteDownloads, kStatic);
}

} // namespace zz::game
