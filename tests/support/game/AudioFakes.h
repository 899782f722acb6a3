/*
 * Gives the audio code an engine that a test can inspect and steer. RecordingAudioEnvironment
 * creates nodes and voices and keeps a shared reference to each, so they can be read after the
 * player lets go. Nothing moves by itself: clocks change through Advance or direct writes, a
 * started voice plays until told otherwise, and LoadBundle queues a request whose callback runs
 * when the test calls Complete. Loaded assets then pass from the FakeBundle through LoadAllAssets
 * or MainAsset to AsClip, which unwraps the clip.
 */
#pragma once
// A recording audio environment: voices that remember what the player set,
// clips with a chosen hash and length, cameras with a culling mask and a
// viewport x per world x, follow targets, a frame counter with real and
// game clocks that tests advance, and the bundle requests for tests to
// complete by hand.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/services/audio/AudioEnvironment.h"

namespace zz::game::test
{

class FakeClip final : public AudioClipObject
{
public:
    FakeClip(std::string name, float length, int32_t hash) : name_(std::move(name)), length_(length), hash_(hash) {}
    bool Alive() const override { return alive; }
    std::string Name() const override { return name_; }
    float Length() const override { return length_; }
    int32_t HashCode() const override { return hash_; }
    bool alive = true;
    // Set by UnloadClip, which leaves alive as it was: an unloaded clip still reports Alive()
    // until the test says otherwise.
    bool unloaded = false;

private:
    std::string name_;
    float length_;
    int32_t hash_;
};

class FakeNode final : public AudioNode
{
public:
    explicit FakeNode(std::string n) : name(std::move(n)) {}
    bool Alive() const override { return !destroyed; }
    void Destroy() override { destroyed = true; }
    std::string name;
    bool destroyed = false;
};

class FakeVoice final : public AudioVoice
{
public:
    explicit FakeVoice(AudioNode* p) : parent(p) {}
    bool SourceAlive() const override { return !destroyed; }
    void SetActive(bool a) override { active = a; }
    void Destroy() override
    {
        // The flag hides repeats, so the count tells a double Destroy apart from a single one.
        // playing is left alone.
        destroyed = true;
        ++destroyCount;
    }
    AudioClipRef Clip() const override { return clip; }
    void SetClip(const AudioClipRef& c) override { clip = c; }
    void Play() override
    {
        // Needs no clip and starts no timer: time stays where it was put, and a test lets a clip
        // run out by setting playing to false.
        playing = true;
        ++playCalls;
    }
    void Stop() override
    {
        playing = false;
        ++stopCalls;
    }
    // Looks like Stop through IsPlaying(), but stopCalls does not rise, which is how a test tells
    // the two apart.
    void Pause() override { playing = false; }
    bool IsPlaying() const override { return playing; }
    bool Loop() const override { return loop; }
    void SetLoop(bool l) override { loop = l; }
    float Volume() const override { return volume; }
    void SetVolume(float v) override { volume = v; }
    float Pan() const override { return pan; }
    void SetPan(float p) override { pan = p; }
    float Pitch() const override { return pitch; }
    void SetPitch(float p) override { pitch = p; }
    float Time() const override { return time; }
    void SetTime(float t) override { time = t; }

    AudioNode* parent;
    AudioClipRef clip;
    bool active = true, destroyed = false, playing = false, loop = false;
    float volume = 1, pan = 0, pitch = 1, time = 0;
    int playCalls = 0, stopCalls = 0, destroyCount = 0;
};

class FakeCamera final : public AudioCameraObject
{
public:
    explicit FakeCamera(int32_t mask) : mask_(mask) {}
    bool Alive() const override { return true; }
    int32_t CullingMask() const override { return mask_; }
    // A camera one unit wide: viewport x = world x + 0.5.
    float ViewportX(float x, float, float) const override { return x + 0.5f; }

private:
    int32_t mask_;
};

class FakeTarget final : public AudioTarget
{
public:
    FakeTarget(int32_t layer, float x) : layer_(layer), x(x) {}
    bool Alive() const override { return alive; }
    int32_t Layer() const override { return layer_; }
    float WorldX() const override { return x; }
    float WorldY() const override { return 0; }
    float WorldZ() const override { return 0; }
    bool alive = true;

private:
    int32_t layer_;

public:
    // Writable so that a test can move the target between frames; through FakeCamera, x = 0 lands
    // at viewport 0.5, the middle.
    float x;
};

// An asset that is a clip, or (clip null) some other object.
class FakeAsset final : public AssetObject
{
public:
    explicit FakeAsset(std::shared_ptr<FakeClip> c, std::string type = "ZazavEngine.AudioClip")
        : clip(std::move(c)), type_(std::move(type))
    {
    }
    bool Alive() const override { return true; }
    std::string Name() const override { return clip ? clip->Name() : "other"; }
    void SetName(const std::string&) override {}
    // Takes the clip's hash as the id. Assets without a clip all answer 0, so they cannot be told
    // apart by id.
    int32_t Id() const override { return clip ? clip->HashCode() : 0; }
    std::string TypeName() const override { return type_; }
    std::shared_ptr<FakeClip> clip;

private:
    std::string type_;
};

class FakeBundle final : public AssetBundleObject
{
public:
    bool Alive() const override { return true; }
    std::string Name() const override { return "bundle"; }
    void SetName(const std::string&) override {}
    int32_t Id() const override { return 1; }
    std::string TypeName() const override { return "ZazavEngine.AssetBundle"; }
    // There is no separate main asset: the first one in the list passed to Complete takes that
    // role.
    AssetRef MainAsset() override { return assets.empty() ? nullptr : assets.front(); }
    // Lookup by name finds nothing here; contents are reached through LoadAllAssets or MainAsset.
    AssetRef LoadAsset(const std::string&, const std::string&) override { return nullptr; }
    void Unload(bool) override {}
    std::vector<AssetRef> assets;
};

class FakeHandle final : public BundleHandle
{
public:
    explicit FakeHandle(std::string n, BundleRef b) : name_(std::move(n)), bundle_(std::move(b)) {}
    const std::string& Name() const override { return name_; }
    float Progress() const override { return 1; }
    // A missing bundle is what marks a failed load. Ready, done and full progress hold in both
    // cases, because a handle is made only once its request completes.
    bool HasError() const override { return !bundle_; }
    bool IsReady() const override { return true; }
    bool IsDone() const override { return true; }
    BundleRef GetBundle() override { return bundle_; }

private:
    std::string name_;
    BundleRef bundle_;
};

// One LoadBundle call, parked until Complete; args go back to the callback as they came.
struct BundleRequest
{
    std::string name;
    BundleLoaded callback;
    BundleArgs args;
};

class RecordingAudioEnvironment final : public AudioEnvironment
{
public:
    int32_t FrameCount() const override { return frame; }
    float RealtimeSinceStartup() const override { return realtime; }
    float SmoothDeltaTime() const override { return smoothDelta; }
    float TimeScale() const override { return timeScale; }
    float GameDeltaTime() const override { return gameDelta; }
    float GameClockTime() const override { return gameTime; }
    float MusicVolumeSetting() const override { return musicVolume; }
    float SoundVolumeSetting() const override { return soundVolume; }
    AudioNodeRef CreatePersistentObject(const std::string& name) override
    {
        auto n = std::make_shared<FakeNode>(name);
        nodes.push_back(n);
        return n;
    }
    AudioVoiceRef CreateVoice(AudioNode& parent) override
    {
        // The voice stores the bare address of its parent, so the node must stay alive while
        // parent is used; nodes made by this environment are kept in nodes.
        auto v = std::make_shared<FakeVoice>(&parent);
        voices.push_back(v);
        return v;
    }
    void LoadBundle(const std::string& name, BundleLoaded callback, BundleArgs args) override
    {
        requests.push_back({name, std::move(callback), std::move(args)});
    }
    void UnloadBundle(const BundleHandlePtr& handle, bool all) override
    {
        // A null handle still adds an entry, with an empty name, so unloaded and unloadedAll stay
        // in step index by index.
        unloaded.push_back(handle ? handle->Name() : "");
        unloadedAll.push_back(all);
    }
    std::vector<AssetRef> LoadAllAssets(const BundleRef& b) override
    {
        auto* fb = dynamic_cast<FakeBundle*>(b.get());
        return fb ? fb->assets : std::vector<AssetRef>{};
    }
    AssetRef MainAsset(const BundleRef& b) override { return b ? b->MainAsset() : nullptr; }
    AudioClipRef AsClip(const AssetRef& a) override
    {
        // Null, a foreign type and a FakeAsset without a clip all come out as null. The type
        // string is not consulted.
        auto* fa = dynamic_cast<FakeAsset*>(a.get());
        return fa ? fa->clip : nullptr;
    }
    AssetRef ResourcesLoad(const std::string& path) override
    {
        resourceLoads.push_back(path);
        auto it = resources.find(path);
        return it != resources.end() ? it->second : nullptr;
    }
    void UnloadClip(const AudioClipRef& clip) override
    {
        if (auto* c = dynamic_cast<FakeClip*>(clip.get()))
            c->unloaded = true;
    }
    void LogWarning(const std::string& message) override { warnings.push_back(message); }
    void Log(const std::string& message) override { lines.push_back(message); }

    // One frame of dt seconds: the game clock stands still while paused.
    void Advance(float dt)
    {
        // With gamePaused set, Advance(0.5f) adds 1 to frame and 0.5 to realtime, while gameTime
        // stays put and gameDelta becomes 0. timeScale is neither read nor changed, so a test that
        // needs it sets it as well.
        ++frame;
        realtime += dt;
        smoothDelta = dt;
        gameDelta = gamePaused ? 0.0f : dt;
        if (!gamePaused)
            gameTime += dt;
    }
    // Completes the request at index i with a bundle of these clips (none: a failed load).
    void Complete(size_t i, std::vector<AssetRef> assets, bool withBundle = true)
    {
        // Left null when withBundle is false, which the handle reports as an error. An empty asset
        // list with withBundle true is different: a successful load of an empty bundle.
        BundleRef bundle;
        if (withBundle)
        {
            auto b = std::make_shared<FakeBundle>();
            b->assets = std::move(assets);
            bundle = b;
        }
        // at() throws if no such request was made. The request stays in the list, so indexes
        // remain stable and completing the same one again runs its callback a second time.
        auto handle = std::make_shared<FakeHandle>(requests.at(i).name, bundle);
        requests.at(i).callback(handle, requests.at(i).args);
    }
    FakeVoice* LastVoice() const { return voices.empty() ? nullptr : voices.back().get(); }

    int32_t frame = 1;
    float realtime = 0, smoothDelta = 0, timeScale = 1, gameDelta = 0, gameTime = 0;
    bool gamePaused = false;
    float musicVolume = 1, soundVolume = 1;
    std::vector<std::shared_ptr<FakeNode>> nodes;
    std::vector<std::shared_ptr<FakeVoice>> voices;
    std::vector<BundleRequest> requests;
    std::vector<std::string> unloaded;
    std::vector<bool> unloadedAll;
    std::map<std::string, AssetRef> resources;
    std::vector<std::string> resourceLoads;
    std::vector<std::string> warnings;
    std::vector<std::string> lines;
};

// The asset answers with its clip's name and hash: ClipAsset("hit", 1.5f, 7) has Name() "hit" and
// Id() 7.
inline AssetRef ClipAsset(const std::string& name, float length, int32_t hash)
{
    return std::make_shared<FakeAsset>(std::make_shared<FakeClip>(name, length, hash));
}

} // namespace zz::game::test
