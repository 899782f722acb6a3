#pragma once
// The asset classes in the game's image: the behaviour that carries the
// asset manager (its per-frame step and teardown hooks). Registering them
// also tells the asset code the engine is there: the engine environment is
// used and the first GetAssetManager makes the root object.
namespace script
{
class ImageBuilder;
}

namespace zz::game
{

void RegisterAssetClasses(script::ImageBuilder& image);

} // namespace zz::game
