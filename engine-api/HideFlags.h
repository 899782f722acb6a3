#pragma once

// ZazavEngine.HideFlags: an object's hide flags, passed to the engine as a
// 32-bit integer. Its members come with the object bindings.

#include <cstdint>

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
enum class HideFlags : int32_t
{
};

void RegisterHideFlags(script::ImageBuilder& image);
} // namespace ZazavEngine
