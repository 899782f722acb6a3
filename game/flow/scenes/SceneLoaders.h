#pragma once
// The battle scene set-up's loaders: the character assets through
// CharacterPreloadGroup and the units' effects through BattlePreloader; and
// its road into the battle scene: the transit scene, then the scene from its
// own bundle through SceneLoader. The match content loader and the rest of
// the flow stay the ones installed before.
namespace zz::game
{
class ISceneLoaders;
// Installs them into the scene set-up's services (once; later calls do nothing).
void InstallSceneLoaders();
// The installed loaders, or null before InstallSceneLoaders.
ISceneLoaders* GetSceneLoaders();
} // namespace zz::game
