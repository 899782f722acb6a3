#pragma once
// The toolkit's event classes in the game's image (delegates, listeners,
// forwarders, tweens), registered from the toolkit's registrar.
namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
void RegisterToolkitEventClasses(script::ImageBuilder& image);
void ResetToolkitEventStatics();
} // namespace zz::ui
