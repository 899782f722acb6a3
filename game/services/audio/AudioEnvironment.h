#pragma once
// What the game's audio needs of the engine, as a game-owned seam: voices
// (an AudioSource on a game object of its own), clips, the cameras and
// follow targets of panning, the frame count and clocks, the sound banks'
// bundles through the asset manager, resource loads and the log. The
// running program's backend (EngineAudioEnvironment) sits on engine-api;
// tests give a recording fake. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/BundleEntry.h"

namespace zz::game
{

// An engine AudioClip. Alive() is the engine's null test.
class AudioClipObject
{
public:
    virtual ~AudioClipObject() = default;
    virtual bool Alive() const = 0;
    virtual std::string Name() const = 0;
    // Nominal length in seconds.
    virtual float Length() const = 0;
    // The clip object's hash code (its instance id); only the low 16 bits
    // reach a play id.
    virtual int32_t HashCode() const = 0;
};
using AudioClipRef = std::shared_ptr<AudioClipObject>;

// A game object whose lifetime the audio code owns (the manager's root,
// the music object).
class AudioNode
{
public:
    virtual ~AudioNode() = default;
    virtual bool Alive() const = 0;
    // Deferred destruction (Object.Destroy).
    virtual void Destroy() = 0;
};
using AudioNodeRef = std::shared_ptr<AudioNode>;

// One voice: a new unnamed static game object under a parent, with an
// AudioSource (playOnAwake off). SourceAlive() is the null test of the
// source; the setters and readers of the source are only called while it
// is alive.
class AudioVoice
{
public:
    virtual ~AudioVoice() = default;
    virtual bool SourceAlive() const = 0;
    virtual void SetActive(bool active) = 0;
    virtual void Destroy() = 0;

    virtual AudioClipRef Clip() const = 0;
    virtual void SetClip(const AudioClipRef& clip) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool Loop() const = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float Pan() const = 0;
    virtual void SetPan(float pan) = 0;
    virtual float Pitch() const = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual float Time() const = 0;
    virtual void SetTime(float seconds) = 0;
};
using AudioVoiceRef = std::shared_ptr<AudioVoice>;

// A scene object's transform that a sound follows.
class AudioTarget
{
public:
    virtual ~AudioTarget() = default;
    virtual bool Alive() const = 0;
    // The game object's layer.
    virtual int32_t Layer() const = 0;
    virtual float WorldX() const = 0;
    virtual float WorldY() const = 0;
    virtual float WorldZ() const = 0;
};
using AudioTargetRef = std::shared_ptr<AudioTarget>;

// An engine Camera, as the pan follower asks it.
class AudioCameraObject
{
public:
    virtual ~AudioCameraObject() = default;
    virtual bool Alive() const = 0;
    virtual int32_t CullingMask() const = 0;
    // The viewport x of a world position (WorldToViewportPoint).
    virtual float ViewportX(float x, float y, float z) const = 0;
};
using AudioCameraRef = std::shared_ptr<AudioCameraObject>;

class AudioEnvironment
{
public:
    virtual ~AudioEnvironment() = default;
    // Time.frameCount, Time.realtimeSinceStartup, Time.smoothDeltaTime,
    // Time.timeScale.
    virtual int32_t FrameCount() const = 0;
    virtual float RealtimeSinceStartup() const = 0;
    virtual float SmoothDeltaTime() const = 0;
    virtual float TimeScale() const = 0;
    // The pausable game clock: its frame time (0 while paused) and its time.
    virtual float GameDeltaTime() const = 0;
    virtual float GameClockTime() const = 0;

    // GameSettings.musicVolume and GameSettings.soundVolume.
    virtual float MusicVolumeSetting() const = 0;
    virtual float SoundVolumeSetting() const = 0;

    // A new named static game object kept across scene loads.
    virtual AudioNodeRef CreatePersistentObject(const std::string& name) = 0;
    virtual AudioVoiceRef CreateVoice(AudioNode& parent) = 0;

    // The asset manager's bundles.
    virtual void LoadBundle(const std::string& name, BundleLoaded callback, BundleArgs args) = 0;
    virtual void UnloadBundle(const BundleHandlePtr& handle, bool unloadAllLoadedObjects) = 0;
    // Every asset of a bundle, and the main one.
    virtual std::vector<AssetRef> LoadAllAssets(const BundleRef& bundle) = 0;
    virtual AssetRef MainAsset(const BundleRef& bundle) = 0;
    // The clip an asset is, or none when it is no AudioClip.
    virtual AudioClipRef AsClip(const AssetRef& asset) = 0;
    // Resources.Load of an object; none when missing.
    virtual AssetRef ResourcesLoad(const std::string& path) = 0;
    // Resources.UnloadAsset.
    virtual void UnloadClip(const AudioClipRef& clip) = 0;

    virtual void LogWarning(const std::string& message) = 0;
    // A plain line of the game's log; none by default.
    virtual void Log(const std::string&) {}
};

// The environment every audio class uses; set by the program or a test.
AudioEnvironment& Audio();
void SetAudioEnvironment(AudioEnvironment* environment);
bool HasAudioEnvironment();

} // namespace zz::game
