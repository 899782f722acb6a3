#pragma once
namespace script
{
class ImageBuilder;
}

namespace zz::game
{
// The presentation helpers' components.
void RegisterPresentationHelperClasses(script::ImageBuilder& image);
} // namespace zz::game
