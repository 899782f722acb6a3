/*
 * Maps screen points onto the plane of a rect transform and mirrors or transposes layouts. A
 * screen point becomes a ray, the ray is cut with the rect's plane to give a world point, and the
 * local variant brings that point into the rect's own space. The two flips walk down the child
 * rects first and then change the rect itself through its property setters. The mapping methods
 * report failure by returning false with a zeroed result.
 */
#include "engine-api/RectTransformUtility.h"

#include "engine-api/Camera.h"
#include "engine-api/Canvas.h"
#include "engine-api/Object.h"
#include "engine-api/Quaternion.h"
#include "engine-api/RectTransform.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::Array* RectTransformUtility::s_Corners = nullptr;

namespace
{
// Goes through the engine's own comparison instead of a pointer test, so a destroyed object whose
// wrapper still exists counts as null.
bool Alive(Object* o)
{
    return Object::op_Inequality(o, nullptr);
}

RectTransform* LiveRectChild(RectTransform* parent, int32_t index)
{
    Transform* child = parent->GetChild(index);
    // A child that is not a rect transform gives null, and the flips then skip its whole subtree
    // as well.
    if (child == nullptr || !script::ObjectIsInstance(child, script::ClassOf<RectTransform>()))
        return nullptr;
    auto* rect = static_cast<RectTransform*>(child);
    return Alive(rect) ? rect : nullptr;
}
} // namespace

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    if (Alive(cam))
        return cam->ScreenPointToRay(Vector3{screenPos.x, screenPos.y, 0});
    return Ray::New(Vector3{screenPos.x, screenPos.y, -100}, Vector3{0, 0, 1});
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector3& worldPoint)
{
    worldPoint = Vector3{0, 0, 0};
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    if (rect == nullptr)
        script::RaiseNullReference(nullptr);
    const Vector3 normal = Vector3::Normalize(Quaternion::op_Multiply(rect->get_rotation(), Vector3{0, 0, -1}));
    // The plane passes through the rect's position. For an unrotated rect at z 5 the normal is (0,
    // 0, -1) and the distance 5; without a camera the ray starts at z -100 and meets it at enter
    // 105.
    const Plane plane{normal, -Vector3::Dot(normal, rect->get_position())};
    float enter = 0;
    // The plane has no borders: a hit outside the rect's width and height still returns true.
    if (!plane.Raycast(ray, enter))
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                              Vector2& localPoint)
{
    localPoint = Vector2{0, 0};
    Vector3 world{};
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    // The local z is dropped because the plane runs through the rect's origin, across its local z
    // axis. A null rect has already raised in the call above.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2{local.x, local.y};
    return true;
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (!Alive(rect))
        return;
    // Children get keepPositioning false, so their positions and anchors are mirrored inside this
    // rect even when its own are kept.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = LiveRectChild(rect, i))
                FlipLayoutOnAxis(child, axis, false, true);
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.25 becomes 0.75. With keepPositioning this is the sole change to the rect
    // itself.
    pivot.set_Item(axis, 1 - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 ap = rect->get_anchoredPosition();
    ap.set_Item(axis, -ap.get_Item(axis));
    rect->set_anchoredPosition(ap);
    Vector2 min = rect->get_anchorMin();
    Vector2 max = rect->get_anchorMax();
    // Kept because min is overwritten before max is computed. Mirroring also swaps the two:
    // anchors 0.1 and 0.4 become 0.6 and 0.9, so min stays the lower one.
    const float oldMin = min.get_Item(axis);
    min.set_Item(axis, 1 - max.get_Item(axis));
    max.set_Item(axis, 1 - oldMin);
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!Alive(rect))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = LiveRectChild(rect, i))
                FlipLayoutAxes(child, false, true);
    // Pivot and size are transposed even with keepPositioning: a size delta of (200, 50) becomes
    // (50, 200). Position and anchors follow only without it.
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

void RegisterRectTransformUtility(script::ImageBuilder& image)
{
    using U = RectTransformUtility;
    // GetTransposed is registered as private to scripts, although it is public in the C++ class.
    constexpr uint32_t kPrivateStatic = script::kMethodStatic | script::kMethodPrivate | script::kMethodHideBySig;
    image.Class<U>("ZazavEngine", "RectTransformUtility")
        .Sealed()
        .StaticConstructor([] { U::s_Corners = script::ArrayNew(script::ClassOf<Vector3>(), 4); })
        .Static("s_Corners", &U::s_Corners, script::kFieldPrivate | script::kFieldStatic)
        .Method("RectangleContainsScreenPoint", &U::RectangleContainsScreenPoint, script::kMethodStatic)
        .Method("PixelAdjustPoint", &U::PixelAdjustPoint, script::kMethodStatic)
        .Method("PixelAdjustRect", &U::PixelAdjustRect, script::kMethodStatic)
        .Method("ScreenPointToRay", &U::ScreenPointToRay, script::kMethodStatic)
        .Method("ScreenPointToWorldPointInRectangle", &U::ScreenPointToWorldPointInRectangle, script::kMethodStatic)
        .Method("ScreenPointToLocalPointInRectangle", &U::ScreenPointToLocalPointInRectangle, script::kMethodStatic)
        .Method("FlipLayoutOnAxis", &U::FlipLayoutOnAxis, script::kMethodStatic)
        .Method("FlipLayoutAxes", &U::FlipLayoutAxes, script::kMethodStatic)
        .Method("GetTransposed", &U::GetTransposed, kPrivateStatic);
}
} // namespace ZazavEngine
