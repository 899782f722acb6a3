#pragma once
// Scene music staging: a music cue ducks the music level, waits, then
// either plays a list of sound emitters and brings the music back, or
// switches to another track that fades in and plays the emitters over it.
// A sound emitter plays one named sound and keeps its last play id.
//
// Their routines run on the pausable game clock: a wait of t seconds ends
// once the game clock has advanced by t x Time.timeScale. The owning
// component's per-frame step calls Update. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/services/audio/AudioEnvironment.h"

namespace zz::game
{
class KeyValueArchive;

class SoundEmitter
{
public:
    // Fades out the previous sound, then plays the named one after the delay.
    void Play();
    // Clip length of the current sound; 0 when no player has its id.
    float GetLength() const;
    void Update();
    // The engine's null test of the component.
    bool Alive() const { return alive; }
    void Destroy() { alive = false; }
    int32_t GetPlayId() const { return playId; }

    std::string soundName;
    float delay = 0.0f;
    bool loop = false;
    bool follow = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    AudioTargetRef target; // the emitter's transform

private:
    void Start();
    int32_t playId = 0;
    bool alive = true;
    bool waiting = false;
    float waitEnd = 0.0f;
};

// Built in code by the game flow.
class MusicCueSettings
{
public:
    // The game flow's transition: a two-second fade out, then this track
    // at full level.
    static constexpr const char* kTransitionTrack = "bgm_battle";
    static MusicCueSettings Transition();

    float restoreSeconds = 0.0f;
    float duckSeconds = 0.0f;
    float duckLevel = 0.0f;
    float restoreLevel = 0.0f;
    std::string trackName;
};

// The keyed-text form of a cue, from the data tables.
class MusicCueRecord
{
public:
    static constexpr const char16_t* kRestoreSecondsKey = u"restoreTime";
    static constexpr const char16_t* kDuckSecondsKey = u"duckTime";
    static constexpr const char16_t* kDuckLevelKey = u"duckLevel";
    static constexpr const char16_t* kRestoreLevelKey = u"restoreLevel";
    static constexpr const char16_t* kTrackNameKey = u"track";

    static MusicCueRecord Parse(const Text& text);
    void Serialize(KeyValueArchive& archive);
    MusicCueSettings ToSettings() const;

    float restoreSeconds = 0.0f;
    float duckSeconds = 0.0f;
    float duckLevel = 0.0f;
    float restoreLevel = 0.0f;
    Text trackName;
};

class MusicCue
{
public:
    // "{0}" the cue object's name, "{1}" the index.
    static constexpr const char* kMissingEmitterFormat = "MusicCue {0}: emitter {1} is missing";
    static constexpr const char* kNoCueWarning = "PlayMusicCue: the camera manager has no MusicCue";

    MusicCue();
    ~MusicCue();

    void Begin();
    bool Duck();
    bool Restore();
    void Finish();
    // Copies a record in and begins (the scene camera manager's configure step).
    void Configure(const MusicCueSettings& settings);
    void Update();
    // The component's hooks: start begins; disable or destroy ends the
    // routines and finishes.
    void OnStart() { Begin(); }
    void OnDisable();
    bool IsRunning() const { return !routines.empty(); }

    float duckSeconds = 1.0f;
    float restoreSeconds = 1.0f;
    float duckLevel = 0.25f;
    float restoreLevel = 1.0f;
    float holdSeconds = 0.0f;
    std::string trackName;
    int32_t reserved = 0;
    std::vector<SoundEmitter*> emitters;
    bool handled = false;
    std::string objectName = "MusicCue";

    struct Routine;

private:
    friend struct Routine;
    void StartRoutine(std::unique_ptr<Routine> routine);
    std::vector<std::unique_ptr<Routine>> routines;
};

// The scene camera manager's cue call: configures and begins its cue, or
// logs a warning when it has none.
void PlayMusicCue(MusicCue* cue, const MusicCueSettings& settings);

} // namespace zz::game
