#include "game/services/audio/BattleAudio.h"

#include "game/services/audio/AudioManager.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
void AudioBattlePresentation::PlayMusic(const std::string& name)
{
    if (AudioManager* m = AudioManager::get_Instance())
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
