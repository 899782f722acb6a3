#pragma once
namespace script
{
class ImageBuilder;
}

namespace zz::game
{
// The scene trigger and receiver components, and the game's audio for them.
void RegisterTriggerClasses(script::ImageBuilder& image);
} // namespace zz::game
