#include "game/services/audio/BattleAudio.h"

#include <cstdio>

#include "game/services/audio/AudioEnvironment.h"
#include "game/services/audio/AudioManager.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
void AudioBattlePresentation::PlayMusic(const std::string& name)
{
    AudioManager* m = AudioManager::get_Instance();
    if (m == nullptr || name.empty())
        return;
    // With the engine's clock, which the mixer is paced by: a check of the
    // mix finds the music's start from it.
    char text[192];
    std::snprintf(text, sizeof text, "BattleAudio: music %s at %.3f s (frame %d)", name.c_str(),
                  double(Audio().RealtimeSinceStartup()), Audio().FrameCount());
    Audio().Log(text);
    m->PlayMusic(name);
}

void AudioBattlePresentation::StopTracks(bool force)
{
    if (AudioManager* m = AudioManager::get_Instance())
        m->StopMusic(force);
}

void InstallBattleAudio()
{
    static AudioBattlePresentation presentation;
    BattleFlowHooks::SetPresentation(&presentation);
    LookupHooks::playSound = [](const std::string& name)
    {
        if (AudioManager* m = AudioManager::get_Instance())
            m->PlaySound(name);
    };
}

} // namespace zz::game
