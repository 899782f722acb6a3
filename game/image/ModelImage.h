#pragma once
// The fighters' models in the running program: the model classes, the
// character model's neighbours over the bundle cache, and a model for
// every fighter the battle set-up makes.
namespace script
{
class ImageBuilder;
}

namespace zz::game
{
void RegisterModelImage(script::ImageBuilder& image);
}
