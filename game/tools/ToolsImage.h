#pragma once
// The tools' classes of the game's image: the scheduled coroutine entry, the
// coroutine scheduler component and the player input list's statics.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterToolsClasses(script::ImageBuilder& image);
} // namespace zz::game
