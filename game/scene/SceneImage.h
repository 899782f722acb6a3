#pragma once
// The scene layer's classes of the game's image: the fixed vector holder,
// TrackedBehaviour, FixedTransform and FixedAnchor. Registering also makes
// the object table's root a TrackedObject and installs the scene statics'
// battle hooks (gauge handles reset, trackers torn down).

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterSceneClasses(script::ImageBuilder& image);
} // namespace zz::game
