#pragma once
// The toolkit's classes in the game's image: the game's registrar calls
// this once, after the engine's image is open.
namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
void RegisterToolkitClasses(script::ImageBuilder& image);
// Forgets every class-wide object (a restarted runtime, tests).
void ResetToolkitStatics();
} // namespace zz::ui
