#include "ui-toolkit/UIScrollView.h"

#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIPanel.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool ScrollAlive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
} // namespace

bool UIScrollView::canScrollX() const
{
    return scrollAxis == ScrollAxis::Horizontal || scrollAxis == ScrollAxis::Both ||
           (scrollAxis == ScrollAxis::Custom && customAxis.x != 0.0f);
}

bool UIScrollView::canScrollY() const
{
    return scrollAxis == ScrollAxis::Vertical || scrollAxis == ScrollAxis::Both ||
           (scrollAxis == ScrollAxis::Custom && customAxis.y != 0.0f);
}

Bounds UIScrollView::bounds()
{
    if (!boundsValid)
    {
        boundsValid = true;
        Transform* t = get_transform();
        contentBounds = KiteMath::CalculateRelativeWidgetBounds(t, t);
    }
    return contentBounds;
}

UIPanel* UIScrollView::FindPanel()
{
    if (!ScrollAlive(panel))
        panel = get_gameObject()->GetComponent<UIPanel>();
    return ScrollAlive(panel) ? panel : nullptr;
}

void UIScrollView::UpdateScrollbars(bool recalculateBounds)
{
    if (FindPanel() == nullptr)
        return;
    if (recalculateBounds)
        InvalidateBounds();
}

DragCentre UIScrollView::CentreFor(Vector4 clip, Vector3 min, Vector3 max, bool softEdge, Vector2 edge, float x,
                                   float y)
{
    DragCentre out;
    if (min.x == max.x || min.y == max.y)
        return out;
    const float hw = std::nearbyint(clip.z) * 0.5f, hh = std::nearbyint(clip.w) * 0.5f;
    float left = min.x + hw, right = max.x - hw, bottom = min.y + hh, top = max.y - hh;
    if (softEdge)
        left -= edge.x, bottom -= edge.y, right += edge.x, top += edge.y;
    out.moves = true;
    out.x = std::nearbyint(KiteMath::Lerp(left, right, x));
    out.y = std::nearbyint(KiteMath::Lerp(top, bottom, y));
    return out;
}

void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    if (disableSpring != nullptr)
        disableSpring(this);
    const Bounds b = bounds();
    const Vector4 clip = p->finalClipRegion();
    const DragCentre centre = CentreFor(clip, b.get_min(), b.get_max(), p->get_clipMode() == ClipMode::SoftEdgeClip,
                                        p->clipEdge, x, y);
    if (!centre.moves)
        return;
    const float cx = std::nearbyint(clip.x), cy = std::nearbyint(clip.y);
    if (!updateScrollbars)
    {
        Transform* t = get_transform();
        Vector3 pos = t->get_localPosition();
        if (canScrollX())
            pos.x += cx - centre.x;
        if (canScrollY())
            pos.y += cy - centre.y;
        t->set_localPosition(pos);
    }
    const float nx = canScrollX() ? centre.x : cx, ny = canScrollY() ? centre.y : cy;
    p->set_clipOffset(Vector2{nx - p->baseClipRegion.x, ny - p->baseClipRegion.y});
    if (updateScrollbars)
        UpdateScrollbars(dragTouchId == kNoTouch);
}

void UIScrollView::ResetPosition()
{
    if (!KiteTools::GetActive(this))
        return;
    InvalidateBounds();
    SetDragAmount(relativePositionOnReset.x, relativePositionOnReset.y, false);
    SetDragAmount(relativePositionOnReset.x, relativePositionOnReset.y, true);
}

void UIScrollView::Awake()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        script::RaiseNullReference(nullptr);
    if (p->get_clipMode() == ClipMode::NoClip)
    {
        p->clipModeValue = ClipMode::ConstrainOnly;
        p->recheckVisibility = true;
        p->matrixFrame = -1;
    }
}

void UIScrollView::RegisterMembers(script::ClassBuilder& b)
{
    using S = UIScrollView;
    b.Field("scrollAxis", &S::scrollAxis)
        .Field("customAxis", &S::customAxis)
        .Field("relativePositionOnReset", &S::relativePositionOnReset)
        .Field("mPanel", &S::panel, script::kFieldPrivate)
        .Field("mCalculatedBounds", &S::boundsValid, script::kFieldPrivate)
        .Field("mDragID", &S::dragTouchId, script::kFieldPrivate)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("ResetPosition", &S::ResetPosition);
}
} // namespace zz::ui
