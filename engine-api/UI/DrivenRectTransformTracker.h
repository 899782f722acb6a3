#pragma once

// ZazavEngine.DrivenRectTransformTracker: layout components record which
// rect transform values they drive, for the editor. The player keeps no
// record, so every operation does nothing.

#include <cstdint>

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Object;
class RectTransform;

struct DrivenRectTransformTracker
{
    uint8_t m_Unused = 0; // a value type has a size

    void Add(Object*, RectTransform*, int32_t) {}
    void Clear() {}
};

void RegisterDrivenRectTransformTracker(script::ImageBuilder& image);
} // namespace ZazavEngine
