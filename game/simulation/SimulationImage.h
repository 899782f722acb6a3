#pragma once
// The simulation's classes of the game's image: the object table's life
// cycle and snapshot calls, the quaternion helpers and the material texture
// setter behaviour. Called by the game's image registrar after the flow's.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterSimulationClasses(script::ImageBuilder& image);
} // namespace zz::game
