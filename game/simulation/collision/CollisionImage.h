#pragma once
// The collision classes of the game's image: the bodies, their kinds and
// the query colliders, with the engine callbacks the engine calls by name.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterCollisionClasses(script::ImageBuilder& image);
} // namespace zz::game
