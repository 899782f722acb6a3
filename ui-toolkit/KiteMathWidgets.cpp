// The maths routines that read or move widgets: bounds, world-space hit
// distances, whole-pixel moves and edge drags.
#include <cmath>
#include <cstdint>

#include "engine-api/Camera.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using ZazavEngine::Bounds;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
bool MathAlive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// Lowest bit cleared: rounds toward even the way two's complement does.
int32_t ClearLowBit(int32_t v)
{
    return v & ~1;
}
int32_t SaturateInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}
} // namespace

void CornerBounds::Add(Vector3 p)
{
    any = true;
    min = Vector3{std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
    max = Vector3{std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
}

Bounds CornerBounds::Result(Vector3 empty) const
{
    if (!any)
        return Bounds{empty, Vector3{0, 0, 0}};
    Bounds b{};
    b.SetCorners(min, max);
    return b;
}

Bounds KiteMath::CalculateRelativeWidgetBounds(Transform* relativeTo, Transform* content, bool considerInactive)
{
    const Bounds none{Vector3{0, 0, 0}, Vector3{0, 0, 0}};
    if (!MathAlive(content))
        return none;
    auto widgets = content->GetComponentsInChildren<UIWidget>(considerInactive);
    if (widgets.Length() == 0)
        return none;
    if (!MathAlive(relativeTo))
        script::RaiseNullReference(nullptr);
    const Matrix4x4 toLocal = relativeTo->get_worldToLocalMatrix();
    CornerBounds folded;
    for (int32_t i = 0; i < widgets.Length(); ++i)
    {
        UIWidget* w = widgets[i];
        if (!MathAlive(w) || (!considerInactive && !w->get_enabled()))
            continue;
        auto corners = w->worldCornerPoints();
        for (int32_t k = 0; k < 4; ++k)
            folded.Add(toLocal.MultiplyPointAffine(corners[k]));
    }
    return folded.Result(Vector3{0, 0, 0});
}

Bounds KiteMath::CalculateWorldWidgetBounds(Transform* t)
{
    if (!MathAlive(t))
        return Bounds{Vector3{0, 0, 0}, Vector3{0, 0, 0}};
    auto widgets = t->GetComponentsInChildren<UIWidget>(false);
    CornerBounds folded;
    for (int32_t i = 0; i < widgets.Length(); ++i)
    {
        UIWidget* w = widgets[i];
        if (!MathAlive(w) || !w->get_enabled())
            continue;
        auto corners = w->worldCornerPoints();
        for (int32_t k = 0; k < 4; ++k)
            folded.Add(corners[k]);
    }
    return folded.Result(t->get_position());
}

float KiteMath::DistanceToQuad(const Vector3 (&worldPoints)[4], ZazavEngine::Camera* camera, Vector2 position)
{
    if (!MathAlive(camera))
        script::RaiseNullReference(nullptr);
    Vector2 screen[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3 p = camera->WorldToScreenPoint(worldPoints[i]);
        screen[i] = Vector2{p.x, p.y};
    }
    return DistanceToQuad(screen, position);
}

int32_t KiteMath::FloorHalfUp(float v)
{
    const float f = std::floor(v + 0.5f);
    if (!(f == f))
        return 0;
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

void KiteMath::MoveWidget(UIWidget* w, float x, float y)
{
    MoveRect(w, x, y);
}

void KiteMath::MoveRect(UIRect* w, float x, float y)
{
    if (!MathAlive(w) || w->anchorLeft == nullptr || w->anchorRight == nullptr || w->anchorBottom == nullptr ||
        w->anchorTop == nullptr)
        script::RaiseNullReference(nullptr);
    const int32_t ix = FloorHalfUp(x), iy = FloorHalfUp(y);
    Transform* t = w->transformRef();
    t->set_localPosition(t->get_localPosition() + Vector3{float(ix), float(iy), 0.0f});
    bool changed = false;
    auto shift = [&changed](RectAnchor* a, int32_t by)
    {
        if (!a->HasTarget())
            return;
        a->offset = SaturateInt(int64_t(a->offset) + by);
        changed = true;
    };
    shift(w->anchorLeft, ix);
    shift(w->anchorRight, ix);
    shift(w->anchorBottom, iy);
    shift(w->anchorTop, iy);
    if (changed)
        w->RefreshAnchors();
}

bool KiteMath::HandleEdges(PivotPoint handle, float vx, float vy, float (&e)[4])
{
    e[0] = e[1] = e[2] = e[3] = 0.0f;
    switch (handle)
    {
    case PivotPoint::TopLeft: e[0] = vx, e[3] = vy; return true;
    case PivotPoint::Top: e[3] = vy; return true;
    case PivotPoint::TopRight: e[2] = vx, e[3] = vy; return true;
    case PivotPoint::Left: e[0] = vx; return true;
    case PivotPoint::Right: e[2] = vx; return true;
    case PivotPoint::BottomLeft: e[0] = vx, e[1] = vy; return true;
    case PivotPoint::Bottom: e[1] = vy; return true;
    case PivotPoint::BottomRight: e[1] = vy, e[2] = vx; return true;
    default: return false;
    }
}

void KiteMath::ResizeWidget(UIWidget* w, PivotPoint handle, float x, float y, int32_t minWidth, int32_t minHeight)
{
    if (handle == PivotPoint::Center)
    {
        MoveWidget(w, x, y);
        return;
    }
    if (!MathAlive(w))
        script::RaiseNullReference(nullptr);
    const Quaternion inverse = Quaternion::Inverse(w->transformRef()->get_localRotation());
    const Vector3 v = Quaternion::op_Multiply(inverse, Vector3{x, y, 0.0f});
    float e[4];
    if (HandleEdges(handle, v.x, v.y, e))
        AdjustWidgetEdges(w, e[0], e[1], e[2], e[3], minWidth, minHeight);
}

EdgePlan KiteMath::PlanWidgetEdges(Vector2 pivot, Quaternion q, int32_t width, int32_t height, float left,
                                   float bottom, float right, float top, int32_t minW, int32_t minH)
{
    const float px = pivot.x, py = pivot.y;
    int32_t il = FloorHalfUp(left), ib = FloorHalfUp(bottom), ir = FloorHalfUp(right), it = FloorHalfUp(top);
    if (px == 0.5f)
        il = ClearLowBit(il), ir = ClearLowBit(ir);
    if (py == 0.5f)
        ib = ClearLowBit(ib), it = ClearLowBit(it);
    auto rot = [&q](int32_t x, int32_t y) { return Quaternion::op_Multiply(q, Vector3{float(x), float(y), 0.0f}); };
    const Vector3 TL = rot(il, it), TR = rot(ir, it), BL = rot(il, ib), BR = rot(ir, ib);
    const Vector3 L = rot(il, 0), R = rot(ir, 0), T = rot(0, it), B = rot(0, ib);
    Vector3 offset{0, 0, 0};
    if (px == 0.0f && py == 1.0f)
        offset = TL;
    else if (px == 1.0f && py == 0.0f)
        offset = BR;
    else if (px == 0.0f && py == 0.0f)
        offset = BL;
    else if (px == 1.0f && py == 1.0f)
        offset = TR;
    else if (px == 0.0f && py == 0.5f)
        offset = L + (T + B) * 0.5f;
    else if (px == 1.0f && py == 0.5f)
        offset = R + (T + B) * 0.5f;
    else if (px == 0.5f && py == 1.0f)
        offset = T + (L + R) * 0.5f;
    else if (px == 0.5f && py == 0.0f)
        offset = B + (L + R) * 0.5f;
    else if (px == 0.5f && py == 0.5f)
        offset = (L + R + T + B) * 0.5f;
    offset.z = 0.0f;

    int32_t newW = SaturateInt(int64_t(width) + ir - il), newH = SaturateInt(int64_t(height) + it - ib);
    float cx = 0.0f, cy = 0.0f;
    if (newW < minW)
    {
        const float d = float(int64_t(minW) - newW);
        if (il != 0)
            cx -= d * (1.0f - px);
        else
            cx += d * px;
        newW = minW;
    }
    if (newH < minH)
    {
        const float d = float(int64_t(minH) - newH);
        if (ib != 0)
            cy -= d * (1.0f - py);
        else
            cy += d * py;
        newH = minH;
    }
    if (px == 0.5f)
        newW = ClearLowBit(newW);
    if (py == 0.5f)
        newH = ClearLowBit(newH);
    const Vector3 correction = Quaternion::op_Multiply(q, Vector3{cx, cy, 0.0f});
    return EdgePlan{Vector3{offset.x + correction.x, offset.y + correction.y, correction.z}, newW, newH};
}

void KiteMath::AdjustWidgetEdges(UIWidget* w, float left, float bottom, float right, float top, int32_t minWidth,
                                 int32_t minHeight)
{
    if (!MathAlive(w) || w->anchorLeft == nullptr || w->anchorRight == nullptr || w->anchorBottom == nullptr ||
        w->anchorTop == nullptr)
        script::RaiseNullReference(nullptr);
    const Vector2 p = w->pivotFraction();
    Transform* t = w->transformRef();
    const Quaternion q = t->get_localRotation();
    const int32_t minW = std::max(minWidth, w->minimumWidth()), minH = std::max(minHeight, w->minimumHeight());
    const EdgePlan plan =
        PlanWidgetEdges(p, q, w->get_width(), w->get_height(), left, bottom, right, top, minW, minH);
    const Vector3 position = t->get_localPosition() + plan.offset;
    t->set_localPosition(position);
    w->set_width(plan.width);
    w->set_height(plan.height);
    if (w->isAnchoredAny())
    {
        Transform* parent = t->get_parent();
        const float x0 = position.x - p.x * float(plan.width), y0 = position.y - p.y * float(plan.height);
        if (w->anchorLeft->HasTarget())
            w->anchorLeft->RebaseHorizontal(parent, x0);
        if (w->anchorRight->HasTarget())
            w->anchorRight->RebaseHorizontal(parent, x0 + float(plan.width));
        if (w->anchorBottom->HasTarget())
            w->anchorBottom->RebaseVertical(parent, y0);
        if (w->anchorTop->HasTarget())
            w->anchorTop->RebaseVertical(parent, y0 + float(plan.height));
    }
}
} // namespace zz::ui
