#pragma once

// The shared helpers' classes of the game's image: the listener interfaces
// "IEventListener" and "INamedEventListener", "ObjectUtil", the background
// job classes and the behaviour graph assets and player. Called by the
// game's image registrar (game/image), before the features' classes.

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterSharedClasses(script::ImageBuilder& image);
} // namespace zz::game
