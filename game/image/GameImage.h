#pragma once

// The game's image, "ZazavGame.dll": every class of the game registered with
// the managed runtime, feature by feature in a fixed order (the shared
// helpers, then the game flow, then the simulation, its scene layer, the tools and the action scripts). Each feature's registration sits with its
// classes; this list only fixes the order. Add the registrar once before the
// script runtime starts; later calls do nothing.

namespace zz::game
{
constexpr const char* kGameImageFileName = "ZazavGame.dll";

void AddGameImageRegistrar();
} // namespace zz::game
