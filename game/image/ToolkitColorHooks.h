#pragma once
// The game's colour conversions handed to the UI toolkit (which sits below
// the game and cannot include it).
namespace zz::game
{
void InstallToolkitColorHooks();
} // namespace zz::game
