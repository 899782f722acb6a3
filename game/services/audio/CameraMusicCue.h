#pragma once
// The scene camera manager's cue player is the MusicCue on the camera's
// object: a scene-sound record's four values and name land in the cue's
// restore seconds, duck seconds, duck level and restore level and track (in
// record order), its hold, emitters and spare field are cleared and it
// begins. PlayCameraMusicCue is the manager's music-cue configure step for
// a record built in code or read from the tables.
#include <functional>

#include "game/effects/SceneCameraManager.h"
#include "game/services/audio/MusicCue.h"

namespace zz::game
{

class MusicCueSoundPlayer final : public SoundCuePlayer
{
public:
    // The cue now, or none once its component is gone.
    using Resolve = std::function<MusicCue*()>;
    explicit MusicCueSoundPlayer(Resolve resolve) : resolve(std::move(resolve)) {}

    void SetDelay(float seconds) override;
    void SetFirstParameter(float value) override;
    // The record's integer: the duck level.
    void SetOption(int32_t value) override;
    void SetSecondParameter(float value) override;
    void SetSoundName(const std::string& name) override;
    void ClearExtras() override;
    void Begin() override;

private:
    Resolve resolve;
};

// The MusicCue on the camera manager's object, or none (the game's image
// installs the engine lookup).
using CameraCueLookup = std::function<MusicCue*()>;
void SetCameraCueLookup(CameraCueLookup lookup);
void PlayCameraMusicCue(const MusicCueSettings& settings);
void PlayCameraMusicCue(const MusicCueRecord& record);

} // namespace zz::game
