#pragma once

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
// The "VideoTexturePlayer" component of the game's scenes.
void RegisterVideoClasses(script::ImageBuilder& image);
} // namespace zz::game
