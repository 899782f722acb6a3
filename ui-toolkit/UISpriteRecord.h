#pragma once
// One sprite of an atlas: its rectangle in the atlas texture (y from the
// top), the nine-slice borders and the transparent padding trimmed away
// when the atlas was packed. Stored with the atlas, so the field order is
// part of the atlas data.
#include <cstdint>

#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::ui
{
enum class SpriteType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
    Advanced = 4,
};

enum class FillDirection : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

// How one part of an advanced sprite is drawn.
enum class SegmentFill : int32_t
{
    None = 0,
    Sliced = 1,
    Tiled = 2,
};

class UISpriteRecord : public script::Object
{
public:
    static constexpr const char* kDefaultName = "Sprite";

    script::String* name = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    int32_t paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

    static UISpriteRecord* New();
    bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool hasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Left, bottom, right, top: not the field order.
    void SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void CopyFrom(UISpriteRecord* other);
    void CopyBorderFrom(UISpriteRecord* other);
    static void RegisterMembers(script::ClassBuilder& b);
};
// The name the atlas code gives the record.
using AtlasSpriteData = UISpriteRecord;

// A sprite of older atlases: outer and inner rectangles (pixels or texture
// coordinates, as the atlas says) and paddings as fractions of the outer
// size. Atlases convert these to records on first use.
class AtlasRectSprite : public script::Object
{
public:
    script::String* name = nullptr;
    ZazavEngine::Rect outer{};
    ZazavEngine::Rect inner{};
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;

    // The record of this sprite in pixels (the rectangles already in pixels).
    UISpriteRecord* ToRecord(ZazavEngine::Rect outerPixels, ZazavEngine::Rect innerPixels) const;
    static void RegisterMembers(script::ClassBuilder& b);
};
} // namespace zz::ui
