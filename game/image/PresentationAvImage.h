#pragma once
// What the battle is seen and heard through in the running program: the
// hit visuals' cues and the animation player's sound events play through
// the audio manager, the effect pool's assets come from the engine's
// resources and, for bundles, the asset manager, the fighters' effects from
// the pool, and the projectile table's resources and effects from the
// engine and the pool. Each reads the simulation and never writes it.
//
// The cue player and the sound sink log each sound they are asked for
// with the engine's time, as "BattleAudio: cue NAME at T s (frame F)", so
// a check of the run's mix can find it.
namespace zz::game
{
// Installs the table resources at once and the rest when the game's
// services start (after the audio manager, with the engine running).
void InstallPresentationAvServices();

// What the start installs (the tests call it without a game main).
void InstallPresentationAvAtStart();
} // namespace zz::game
