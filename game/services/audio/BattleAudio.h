#pragma once
// The audio manager where the battle and the scene helpers reach the
// game's audio: the battle's presentation plays the arena's music and
// stops the tracks, and the lookup helpers' one-shot sounds play by name.
// Each is a no-op while no audio manager exists. The music's start is
// logged with the engine's time ("BattleAudio: music NAME at T s (frame F)").
#include <string>

#include "game/flow/battle/BattleFlowHooks.h"

namespace zz::game
{
class AudioBattlePresentation : public IBattlePresentation
{
public:
    void PlayMusic(const std::string& name) override;
    void StopTracks(bool force) override;
};

// Makes both the game's (the game's image, when it registers its audio).
void InstallBattleAudio();

} // namespace zz::game
