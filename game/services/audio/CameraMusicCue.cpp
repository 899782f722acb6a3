/*
 * Drives the music cue found on the camera's object, one field per setter. The cue is resolved
 * anew in every call and never kept, so a cue that has gone makes the call a no-op. Values must be
 * in place before Begin, which starts the cue with whatever its fields then hold.
 */
#include "game/services/audio/CameraMusicCue.h"

namespace zz::game
{
namespace
{
CameraCueLookup g_Lookup;
} // namespace

void MusicCueSoundPlayer::SetDelay(float seconds)
{
    if (MusicCue* c = resolve())
        c->duckSeconds = seconds;
}

void MusicCueSoundPlayer::SetFirstParameter(float value)
{
    if (MusicCue* c = resolve())
        c->restoreSeconds = value;
}

void MusicCueSoundPlayer::SetOption(int32_t value)
{
    if (MusicCue* c = resolve())
        c->duckLevel = static_cast<float>(value);
}

void MusicCueSoundPlayer::SetSecondParameter(float value)
{
    if (MusicCue* c = resolve())
        c->restoreLevel = value;
}

void MusicCueSoundPlayer::SetSoundName(const std::string& name)
{
    if (MusicCue* c = resolve())
        c->trackName = name;
}

void MusicCueSoundPlayer::ClearExtras()
{
    if (MusicCue* c = resolve())
    {
        c->holdSeconds = 0.0f;
        c->emitters.clear();
        c->reserved = 0;
    }
}

void MusicCueSoundPlayer::Begin()
{
    if (MusicCue* c = resolve())
        c->Begin();
}

void SetCameraCueLookup(CameraCueLookup lookup)
{
    g_Lookup = std::move(lookup);
}

void PlayCameraMusicCue(const MusicCueSettings& settings)
{
    // With no lookup installed the cue is null, and PlayMusicCue receives that null along with the
    // settings.
    PlayMusicCue(g_Lookup ? g_Lookup() : nullptr, settings);
}

void PlayCameraMusicCue(const MusicCueRecord& record)
{
    PlayCameraMusicCue(record.ToSettings());
}

} // namespace zz::game
