#pragma once
// The battle scene set-up's loaders: the character assets through
// CharacterPreloadGroup and the units' effects through BattlePreloader. The
// match content loader stays the one installed before.
namespace zz::game
{
class ISceneLoaders;
// Installs them into the scene set-up's services (once; later calls do nothing).
void InstallSceneLoaders();
// The installed loaders, or null before InstallSceneLoaders.
ISceneLoaders* GetSceneLoaders();
} // namespace zz::game
