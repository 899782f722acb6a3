#pragma once

// The native side of a script's TextGenerator: one populate lays a string
// out in a box of given extents (with optional best fit: the largest size
// between a minimum and a maximum that fits), places it by anchor and pivot
// with y turned upward, and keeps vertices, characters and lines for the
// script side to copy out. Main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Text/TextLayout.h"

namespace TextRendering
{
struct UICharInfo
{
    float cursorPos[2] = {0, 0};
    float charWidth = 0;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0;
};
static_assert(sizeof(UILineInfo) == 12);

enum : uint32_t
{
    kTextGenerationNoFont = 4,
};

struct TextGenerationRequest
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    int32_t utf8Length = 0; // sizes the vertex buffer as the scripts' string does
    Font* font = nullptr;
    uint8_t color[4] = {255, 255, 255, 255};
    int32_t fontSize = 0;
    float scaleFactor = 1;
    float lineSpacing = 1;
    int32_t style = 0;
    bool richText = true;
    bool bestFit = false;
    int32_t minSize = 10;
    int32_t maxSize = 40;
    int32_t verticalOverflow = 0;   // 1: no height limit
    int32_t horizontalOverflow = 0; // 1: no wrapping
    bool updateBounds = false;
    int32_t anchor = 0;
    float extentsWidth = 0, extentsHeight = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

struct TextGeneratorCache
{
    dynamic_array<UIVertex> vertices{kMemDynamicArray};
    dynamic_array<UICharInfo> characters{kMemDynamicArray};
    dynamic_array<UILineInfo> lines{kMemDynamicArray};
    bool populated = false;
    float extentsWidth = 0, extentsHeight = 0;
    int32_t vertexCount = 0;
    int32_t bestFitSize = 0;
    // The sizes tried by the last populate, in order.
    dynamic_array<int32_t> trialSizes{kMemDynamicArray};
};

// Returns the populated flag; `errors` (may be null) gets the error bits.
bool PopulateTextGenerator(TextGeneratorCache& cache, const TextGenerationRequest& request, uint32_t* errors);
// Populates run since start-up, for tests and benchmarks.
uint64_t GetTextGeneratorPopulateCount();

// The offset that places a text rectangle in extents by anchor and pivot.
Vector2f ComputeAnchorOffset(float width, float height, const Rectf& rect, int32_t anchor, float pivotX, float pivotY,
                             bool round);
} // namespace TextRendering
