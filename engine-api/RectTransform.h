#pragma once

// ZazavEngine.RectTransform: the transform of a user-interface element. Its
// layout (anchors, pivot, anchored position, size delta and the computed
// rectangle) lives in the engine and crosses through internal calls; the
// offsets, edge insets, corner arrays and the parent size are composed here
// from those calls, reading every value fresh.

#include <cstdint>

#include "engine-api/Rect.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace script
{
class Array;
class Class;
class Delegate;
class ImageBuilder;
} // namespace script

namespace ZazavEngine
{
class RectTransform;

// clang-format off
#define ZZ_RECTTRANSFORM_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_INTERNAL_get_rect, "ZazavEngine.RectTransform::INTERNAL_get_rect(ZazavEngine.Rect&)", void(RectTransform*, Rect*)) \
    ICALL(s_INTERNAL_get_anchorMin, "ZazavEngine.RectTransform::INTERNAL_get_anchorMin(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_set_anchorMin, "ZazavEngine.RectTransform::INTERNAL_set_anchorMin(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_get_anchorMax, "ZazavEngine.RectTransform::INTERNAL_get_anchorMax(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_set_anchorMax, "ZazavEngine.RectTransform::INTERNAL_set_anchorMax(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_get_anchoredPosition, "ZazavEngine.RectTransform::INTERNAL_get_anchoredPosition(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_set_anchoredPosition, "ZazavEngine.RectTransform::INTERNAL_set_anchoredPosition(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_get_sizeDelta, "ZazavEngine.RectTransform::INTERNAL_get_sizeDelta(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_set_sizeDelta, "ZazavEngine.RectTransform::INTERNAL_set_sizeDelta(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_get_pivot, "ZazavEngine.RectTransform::INTERNAL_get_pivot(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*)) \
    ICALL(s_INTERNAL_set_pivot, "ZazavEngine.RectTransform::INTERNAL_set_pivot(ZazavEngine.Vector2&)", void(RectTransform*, Vector2*))
// clang-format on

class RectTransform : public Transform
{
public:
    ZZ_INTERNAL_CALLS(ZZ_RECTTRANSFORM_INTERNAL_CALLS)

    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    Rect get_rect()
    {
        Rect r{0, 0, 0, 0};
        s_INTERNAL_get_rect(this, &r);
        return r;
    }
    Vector2 get_anchorMin()
    {
        Vector2 v{0, 0};
        s_INTERNAL_get_anchorMin(this, &v);
        return v;
    }
    void set_anchorMin(Vector2 v) { s_INTERNAL_set_anchorMin(this, &v); }
    Vector2 get_anchorMax()
    {
        Vector2 v{0, 0};
        s_INTERNAL_get_anchorMax(this, &v);
        return v;
    }
    void set_anchorMax(Vector2 v) { s_INTERNAL_set_anchorMax(this, &v); }
    Vector2 get_anchoredPosition()
    {
        Vector2 v{0, 0};
        s_INTERNAL_get_anchoredPosition(this, &v);
        return v;
    }
    void set_anchoredPosition(Vector2 v) { s_INTERNAL_set_anchoredPosition(this, &v); }
    Vector2 get_sizeDelta()
    {
        Vector2 v{0, 0};
        s_INTERNAL_get_sizeDelta(this, &v);
        return v;
    }
    void set_sizeDelta(Vector2 v) { s_INTERNAL_set_sizeDelta(this, &v); }
    Vector2 get_pivot()
    {
        Vector2 v{0, 0};
        s_INTERNAL_get_pivot(this, &v);
        return v;
    }
    void set_pivot(Vector2 v) { s_INTERNAL_set_pivot(this, &v); }

    // No getters exist for the offsets.
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);

    // Both log one error and write nothing for a null array or one shorter
    // than 4; elements past index 3 stay as they were.
    void GetLocalCorners(script::Array* corners);
    void GetWorldCorners(script::Array* corners);

    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    Vector2 GetParentSize();

    // The static reapplyDrivenProperties event (one RectTransform argument);
    // handlers are published by compare-and-swap.
    static void add_reapplyDrivenProperties(script::Delegate* handler);
    static void remove_reapplyDrivenProperties(script::Delegate* handler);
    // Looked up by name by the engine.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    static script::Delegate* s_ReapplyDrivenProperties;
    static script::Class* s_ReapplyDrivenPropertiesClass;

    static constexpr const char* kLocalCornersError =
        "Calling GetLocalCorners with an array that is null or has less than 4 elements.";
    static constexpr const char* kWorldCornersError =
        "Calling GetWorldCorners with an array that is null or has less than 4 elements.";
};

void RegisterRectTransform(script::ImageBuilder& image);
} // namespace ZazavEngine
