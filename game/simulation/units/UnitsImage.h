#pragma once
// The fighters' classes of the game's image: the unit, its companion
// components, the attachment set and the preview tick loop, with the
// engine callbacks the engine calls by name.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterUnitClasses(script::ImageBuilder& image);
} // namespace zz::game
