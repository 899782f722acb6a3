#pragma once
// The fighter's action-state machine in the game's image.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterActorClasses(script::ImageBuilder& image);
} // namespace zz::game
