#pragma once
// One voice of the game: an engine AudioSource on a game object of its
// own, with three companions that do the timed work (a stop at the end of
// a one-shot clip, stereo panning from a followed object, a fade-out). The
// audio manager pools players for effects; the music player owns one.
//
// The engine volume is always panAttenuation x (volumeScale x volume),
// written again whenever one of the three changes. A play id is
// ((clip hash & 0xFFFF) << 16) | (frame & 0xFFFF); 0 means no sound.
//
// The companions are enabled and disabled like components; the manager's
// per-frame step runs Update on the enabled ones. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "game/services/audio/AudioEnvironment.h"

namespace zz::game
{
class SoundPlayer;

// A cached clip by name (the ClipEntry of the audio code; named apart from
// the animation records' ClipEntry); the cache owns it, the engine the clip.
struct AudioClipEntry
{
    std::string name;
    AudioClipRef clip;
};
using AudioClipEntryPtr = std::shared_ptr<AudioClipEntry>;

// Stops a one-shot once its nominal length has passed in real time.
class SoundStopTimer
{
public:
    void Arm(SoundPlayer* player, float seconds);
    void Update();
    bool enabled = false;
    SoundPlayer* player = nullptr;
    float endTime = 0.0f;
};

// Pans the sound from the followed object's viewport x each frame; it
// never disables itself.
class SoundPanFollower
{
public:
    void Attach(SoundPlayer* player);
    void Update();
    bool enabled = false;
    SoundPlayer* player = nullptr;
};

// Lowers the volume by the smoothed frame time each frame, then stops.
class SoundFadeOut
{
public:
    void Attach(SoundPlayer* player);
    void Update();
    bool enabled = false;
    SoundPlayer* player = nullptr;
};

class SoundPlayer
{
public:
    // (1 - 0.5 x excess) clamped to [0, 1]: silent from 2 beyond the edge.
    static float PanAttenuation(float excess);
    static int32_t MakePlayId(int32_t clipHash, int32_t frame);

    explicit SoundPlayer(AudioNode& parent);
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void SetClip(const AudioClipEntryPtr& entry);
    void ClearClip();
    int32_t Play(bool loop, bool follow, bool registerActive);
    void Stop(bool force);
    void Pause();
    void Resume();
    void FadeOut();
    bool IsPlaying() const;
    bool IsPaused() const { return paused; }
    bool IsLooping() const;
    float GetClipLength() const;
    float GetVolume() const { return volume; }
    void SetVolume(float v);
    float GetVolumeScale() const { return volumeScale; }
    void SetVolumeScale(float s);
    float GetSourceVolume() const;
    void SetPan(float p);
    float GetPan() const;
    void SetPitch(float p);
    float GetPitch() const;
    void SetTime(float seconds);
    float GetTime() const;
    const AudioTargetRef& GetFollowTarget() const { return followTarget; }
    void SetFollowTarget(AudioTargetRef target) { followTarget = std::move(target); }
    int32_t GetPlayId() const { return playId; }
    int32_t GetPlayCount() const { return playCount; }
    float GetPanAttenuation() const { return panAttenuation; }
    void Activate();
    void Deactivate();
    void DestroyObject();

    // The enabled companions' per-frame work.
    void UpdateCompanions();

    AudioVoice& Voice() { return *source; }
    SoundStopTimer& StopTimer() { return stopTimer; }
    SoundPanFollower& PanFollower() { return panFollower; }
    SoundFadeOut& FadeOutCompanion() { return fadeOut; }

private:
    bool SourceAlive() const { return source && source->SourceAlive(); }
    void ApplyVolume();

    AudioVoiceRef source; // the voice and its game object
    AudioTargetRef followTarget;
    SoundStopTimer stopTimer;
    SoundPanFollower panFollower;
    SoundFadeOut fadeOut;
    bool companionsAlive = true; // the companions live as long as the object
    int32_t playId = 0;
    float volume = 1.0f;
    float volumeScale = 1.0f;
    float panAttenuation = 1.0f;
    bool paused = false;
    int32_t playCount = 0;
};

} // namespace zz::game
