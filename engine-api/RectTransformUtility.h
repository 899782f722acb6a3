#pragma once

// ZazavEngine.RectTransformUtility: screen-point hit tests of rect
// transforms and pixel snapping under pixel-perfect canvases, through the
// canvas module. A rect transform crosses as its Transform wrapper; the
// engine side answers as for null when it is not a rect transform. The
// screen-to-rectangle mapping and the layout flips are computed here.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Camera;
class Canvas;
class RectTransform;
class Transform;

// clang-format off
#define ZZ_RECTTRANSFORMUTILITY_INTERNAL_CALLS(ICALL)                                                                  \
    ICALL(s_INTERNAL_CALL_RectangleContainsScreenPoint,                                                                \
          "ZazavEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(ZazavEngine.RectTransform,"    \
          "ZazavEngine.Vector2&,ZazavEngine.Camera)", int32_t(Transform*, Vector2*, Camera*))                          \
    ICALL(s_INTERNAL_CALL_PixelAdjustPoint,                                                                            \
          "ZazavEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(ZazavEngine.Vector2&,"                     \
          "ZazavEngine.Transform,ZazavEngine.Canvas,ZazavEngine.Vector2&)",                                            \
          void(Vector2*, Transform*, Canvas*, Vector2*))                                                               \
    ICALL(s_INTERNAL_CALL_PixelAdjustRect,                                                                             \
          "ZazavEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(ZazavEngine.RectTransform,"                 \
          "ZazavEngine.Canvas,ZazavEngine.Rect&)", void(Transform*, Canvas*, Rect*))
// clang-format on

class RectTransformUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_RECTTRANSFORMUTILITY_INTERNAL_CALLS)

    static bool RectangleContainsScreenPoint(Transform* rect, Vector2 screenPoint, Camera* camera)
    {
        return s_INTERNAL_CALL_RectangleContainsScreenPoint(rect, &screenPoint, camera) != 0;
    }
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
    {
        Vector2 result{0, 0};
        s_INTERNAL_CALL_PixelAdjustPoint(&point, elementTransform, canvas, &result);
        return result;
    }
    static Rect PixelAdjustRect(Transform* rectTransform, Canvas* canvas)
    {
        Rect result{0, 0, 0, 0};
        s_INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, &result);
        return result;
    }

    // No live camera: a ray from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector2& localPoint);
    // Children first and always fully, whatever keepPositioning says; a
    // null or destroyed rect is ignored.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2{input.y, input.x}; }

    // Made by the class initialiser; no operation reads it.
    static script::Array* s_Corners;
};

void RegisterRectTransformUtility(script::ImageBuilder& image);
} // namespace ZazavEngine
