#pragma once

// ZazavEngine.AnimatorStateInfo, a value type the state-machine callbacks
// name. Registered here with its base only; its layout comes with the
// animator API.

#include <cstdint>

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
struct AnimatorStateInfo
{
    int32_t m_Name;
};

void RegisterAnimatorStateInfo(script::ImageBuilder& image);
} // namespace ZazavEngine
