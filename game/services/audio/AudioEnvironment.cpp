/*
 * Holds the single pointer through which the audio code reaches the engine, and a silent
 * implementation that answers while that pointer is null. Audio() picks between the two on each
 * call, so callers need no null test and an installed environment takes effect at the next call.
 * HasAudioEnvironment() tells the two cases apart.
 */
#include "game/services/audio/AudioEnvironment.h"

namespace zz::game
{
namespace
{

// Keeps an alive flag, so a caller's Alive() test turns false after Destroy() just as it would
// with an engine object.
class NullNode final : public AudioNode
{
public:
    bool Alive() const override { return alive_; }
    void Destroy() override { alive_ = false; }

private:
    bool alive_ = true;
};

// The source reports itself dead from the start, and callers touch a source only while it is
// alive, so the other members merely have to exist.
class NullVoice final : public AudioVoice
{
public:
    bool SourceAlive() const override { return false; }
    void SetActive(bool) override {}
    void Destroy() override {}
    AudioClipRef Clip() const override { return nullptr; }
    void SetClip(const AudioClipRef&) override {}
    void Play() override {}
    void Stop() override {}
    void Pause() override {}
    bool IsPlaying() const override { return false; }
    bool Loop() const override { return false; }
    void SetLoop(bool) override {}
    float Volume() const override { return 0; }
    void SetVolume(float) override {}
    float Pan() const override { return 0; }
    void SetPan(float) override {}
    float Pitch() const override { return 0; }
    void SetPitch(float) override {}
    float Time() const override { return 0; }
    void SetTime(float) override {}
};

// Until the program installs its environment: silent, loads nothing.
class NullAudioEnvironment final : public AudioEnvironment
{
public:
    int32_t FrameCount() const override { return 0; }
    float RealtimeSinceStartup() const override { return 0; }
    float SmoothDeltaTime() const override { return 0; }
    float TimeScale() const override { return 1; }
    float GameDeltaTime() const override { return 0; }
    float GameClockTime() const override { return 0; }
    float MusicVolumeSetting() const override { return 1; }
    float SoundVolumeSetting() const override { return 1; }
    // Must not be null: the manager dereferences its root node to build players.
    AudioNodeRef CreatePersistentObject(const std::string&) override { return std::make_shared<NullNode>(); }
    AudioVoiceRef CreateVoice(AudioNode&) override { return std::make_shared<NullVoice>(); }
    // Drops the callback, so a load asked for here never reports back.
    void LoadBundle(const std::string&, BundleLoaded, BundleArgs) override {}
    void UnloadBundle(const BundleHandlePtr&, bool) override {}
    std::vector<AssetRef> LoadAllAssets(const BundleRef&) override { return {}; }
    AssetRef MainAsset(const BundleRef&) override { return nullptr; }
    AudioClipRef AsClip(const AssetRef&) override { return nullptr; }
    AssetRef ResourcesLoad(const std::string&) override { return nullptr; }
    void UnloadClip(const AudioClipRef&) override {}
    void LogWarning(const std::string&) override {}
};

NullAudioEnvironment g_Null;
// Not owned: whoever installs an environment keeps it alive until it is replaced or set back to
// null.
AudioEnvironment* g_Environment = nullptr;

} // namespace

AudioEnvironment& Audio()
{
    return g_Environment != nullptr ? *g_Environment : g_Null;
}

void SetAudioEnvironment(AudioEnvironment* environment)
{
    g_Environment = environment;
}

bool HasAudioEnvironment()
{
    return g_Environment != nullptr;
}

} // namespace zz::game
