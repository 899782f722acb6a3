/*
 * Derives edge offsets, insets, sizes and corner points from the engine's anchors, pivot, anchored
 * position and size delta, and writes layout changes back as those values. On one axis, measured
 * from the anchors, the low edge sits at position minus size delta times pivot and the high edge
 * at position plus size delta times one minus pivot. The static event is one delegate chain that
 * add and remove replace as a whole and SendReapplyDrivenProperties invokes. RegisterRectTransform
 * has to run before handlers are added, because it stores the delegate class that new chains are
 * checked against.
 */
#include "engine-api/RectTransform.h"

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
script::Delegate* RectTransform::s_ReapplyDrivenProperties = nullptr;
script::Class* RectTransform::s_ReapplyDrivenPropertiesClass = nullptr;

namespace
{
// Null passes, since an event without handlers is a null chain. A delegate of another class raises
// before the swap, so the field keeps its old chain.
script::Delegate* AsReapplyDelegate(script::Delegate* value)
{
    if (value != nullptr && script::ObjectGetClass(value) != RectTransform::s_ReapplyDrivenPropertiesClass)
        script::RaiseInvalidCast(script::ObjectGetClass(value), RectTransform::s_ReapplyDrivenPropertiesClass);
    return value;
}

// Stores only when the field still holds what was read, so handlers added
// from two threads at once are both kept.
template <class Change> void UpdateReapply(script::Delegate* handler, Change change)
{
    for (;;)
    {
        // After a lost race the change runs again on the newer chain, so it must have no side
        // effects of its own.
        script::Delegate* seen = RectTransform::s_ReapplyDrivenProperties;
        script::Delegate* next = AsReapplyDelegate(change(seen, handler));
        void* volatile* field = reinterpret_cast<void* volatile*>(&RectTransform::s_ReapplyDrivenProperties);
        if (script::AtomicCompareExchangePointer(field, next, seen) == seen)
            return;
    }
}

// Gives the address of element 0, through which callers write four consecutive Vector3 values.
// Null means the error is already logged.
Vector3* CornersOf(script::Array* corners, const char* error)
{
    if (corners == nullptr || script::ArrayLength(corners) < 4)
    {
        Debug::LogError(script::StringNew(error));
        return nullptr;
    }
    return static_cast<Vector3*>(script::ArrayElementAddress(corners, 0, int32_t(sizeof(Vector3))));
}

void WriteLocalCorners(RectTransform* self, Vector3* out)
{
    // The order is clockwise from the lower left: x -50, y -20, width 100, height 40 gives (-50,
    // -20), (-50, 20), (50, 20), (50, -20).
    const Rect r = self->get_rect();
    const float x = r.m_XMin, y = r.m_YMin;
    const float xMax = x + r.m_Width, yMax = y + r.m_Height;
    out[0] = Vector3{x, y, 0};
    out[1] = Vector3{x, yMax, 0};
    out[2] = Vector3{xMax, yMax, 0};
    out[3] = Vector3{xMax, y, 0};
}
} // namespace

void RectTransform::set_offsetMin(Vector2 value)
{
    const Vector2 p = get_pivot();
    const Vector2 ap = get_anchoredPosition();
    const Vector2 sd = get_sizeDelta();
    // d is how far the low edge has to move. With position 10, size 100 and pivot 0.5 the edges
    // are -40 and 60; a value of -20 gives d 20, size 80 and position 20, so the high edge stays
    // at 60.
    const Vector2 d = Vector2::op_Subtraction(value, Vector2::op_Subtraction(ap, Vector2::Scale(sd, p)));
    set_sizeDelta(Vector2::op_Subtraction(sd, d));
    const Vector2 one_minus_p{1 - p.x, 1 - p.y};
    set_anchoredPosition(Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(d, one_minus_p)));
}

void RectTransform::set_offsetMax(Vector2 value)
{
    const Vector2 p = get_pivot();
    const Vector2 ap = get_anchoredPosition();
    const Vector2 sd = get_sizeDelta();
    const Vector2 one_minus_p{1 - p.x, 1 - p.y};
    // With position 10, size 100 and pivot 0.5, a value of 80 gives d 20, size 120 and position
    // 20: the high edge reaches 80 and the low edge stays at -40.
    const Vector2 d = Vector2::op_Subtraction(value, Vector2::op_Addition(ap, Vector2::Scale(sd, one_minus_p)));
    set_sizeDelta(Vector2::op_Addition(sd, d));
    set_anchoredPosition(Vector2::op_Addition(get_anchoredPosition(), Vector2::Scale(d, p)));
}

void RectTransform::GetLocalCorners(script::Array* corners)
{
    if (Vector3* out = CornersOf(corners, kLocalCornersError))
        WriteLocalCorners(this, out);
}

void RectTransform::GetWorldCorners(script::Array* corners)
{
    Vector3* out = CornersOf(corners, kWorldCornersError);
    if (out == nullptr)
        return;
    // The local points go into the caller's array first and are then replaced in place by their
    // world positions.
    WriteLocalCorners(this, out);
    Transform* t = get_transform();
    for (int i = 0; i < 4; ++i)
        out[i] = t->TransformPoint(out[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int e = int(edge);
    const int axis = (e == 2 || e == 3) ? 1 : 0;
    // Both anchors move to this end of the axis, so the parent's size adds nothing and the size
    // delta is the size itself.
    const float end = (e == 1 || e == 2) ? 1.0f : 0.0f;
    Vector2 v = get_anchorMin();
    v.set_Item(axis, end);
    set_anchorMin(v);
    v = get_anchorMax();
    v.set_Item(axis, end);
    set_anchorMax(v);
    Vector2 sd = get_sizeDelta();
    sd.set_Item(axis, size);
    set_sizeDelta(sd);
    Vector2 ap = get_anchoredPosition();
    const float p = get_pivot().get_Item(axis);
    // With inset 10, size 100 and pivot 0.25 the position is 10 + 25 = 35 from the left, or -10 -
    // 75 = -85 from the right, which leaves the right edge at -10.
    ap.set_Item(axis, end == 1.0f ? -inset - (1 - p) * size : inset + p * size);
    set_anchoredPosition(ap);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int i = int(axis);
    const Vector2 parent = GetParentSize();
    Vector2 sd = get_sizeDelta();
    // The anchors already span part of the parent: with a parent of 400, anchors at 0.25 and 0.75
    // and a wanted size of 300, the delta is 300 - 200 = 100.
    sd.set_Item(i, size - parent.get_Item(i) * (get_anchorMax().get_Item(i) - get_anchorMin().get_Item(i)));
    set_sizeDelta(sd);
}

Vector2 RectTransform::GetParentSize()
{
    Transform* parent = get_parent();
    // The type test has to come before the cast below. A zero parent size makes
    // SetSizeWithCurrentAnchors store the requested size as the delta.
    if (parent == nullptr || !script::ObjectIsInstance(parent, script::ClassOf<RectTransform>()) ||
        parent->m_NativePtr == nullptr)
        return Vector2{0, 0};
    const Rect r = static_cast<RectTransform*>(parent)->get_rect();
    return Vector2{r.m_Width, r.m_Height};
}

void RectTransform::add_reapplyDrivenProperties(script::Delegate* handler)
{
    UpdateReapply(handler, &script::DelegateCombine);
}

void RectTransform::remove_reapplyDrivenProperties(script::Delegate* handler)
{
    UpdateReapply(handler, &script::DelegateRemove);
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // Read once, so a handler removed on another thread between the null test and the call cannot
    // turn the chain into null.
    script::Delegate* handlers = s_ReapplyDrivenProperties;
    if (handlers == nullptr)
        return;
    void* args[] = {driven};
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void RegisterRectTransform(script::ImageBuilder& image)
{
    using R = RectTransform;
    script::ClassBuilder rect = image.Class<R>("ZazavEngine", "RectTransform").Parent<Transform>().Sealed();
    // These numbers must match the C++ enum, because SetInsetAndSizeFromParentEdge picks axis and
    // end by comparing them.
    image.Enum<R::Edge>("ZazavEngine", "RectTransform/Edge")
        .Constant("Left", 0)
        .Constant("Right", 1)
        .Constant("Top", 2)
        .Constant("Bottom", 3);
    image.Enum<R::Axis>("ZazavEngine", "RectTransform/Axis").Constant("Horizontal", 0).Constant("Vertical", 1);
    R::s_ReapplyDrivenPropertiesClass =
        image.Delegate<void(R*)>("ZazavEngine", "RectTransform/ReapplyDrivenProperties").Get();
    rect.Static("reapplyDrivenProperties", &R::s_ReapplyDrivenProperties,
                script::kFieldPrivate | script::kFieldStatic)
        .Property("rect", &R::get_rect)
        .Property("anchorMin", &R::get_anchorMin, &R::set_anchorMin)
        .Property("anchorMax", &R::get_anchorMax, &R::set_anchorMax)
        .Property("anchoredPosition", &R::get_anchoredPosition, &R::set_anchoredPosition)
        .Property("sizeDelta", &R::get_sizeDelta, &R::set_sizeDelta)
        .Property("pivot", &R::get_pivot, &R::set_pivot)
        .Method("set_offsetMin", &R::set_offsetMin)
        .Method("set_offsetMax", &R::set_offsetMax)
        .Method("GetLocalCorners", &R::GetLocalCorners)
        .Method("GetWorldCorners", &R::GetWorldCorners)
        .Method("SetInsetAndSizeFromParentEdge", &R::SetInsetAndSizeFromParentEdge)
        .Method("SetSizeWithCurrentAnchors", &R::SetSizeWithCurrentAnchors)
        .Method("GetParentSize", &R::GetParentSize, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("add_reapplyDrivenProperties", &R::add_reapplyDrivenProperties, script::kMethodStatic)
        .Method("remove_reapplyDrivenProperties", &R::remove_reapplyDrivenProperties, script::kMethodStatic)
        .Method("SendReapplyDrivenProperties", &R::SendReapplyDrivenProperties, script::kMethodStatic);
}
} // namespace ZazavEngine
