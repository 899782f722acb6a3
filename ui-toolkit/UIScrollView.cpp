/*
 * Turns presses, drags and wheel input into paired moves of the view's transform and the panel's
 * clip offset. Press fixes a drag plane, Drag projects the pointer onto it and builds momentum,
 * and LateUpdate spends that momentum, fed by the wheel, while nothing is pressed. These moves go
 * through MoveRelative, which then updates the scroll bars, while a change made on a bar comes
 * back through OnScrollBar into SetDragAmount. The flag barEventsMuted keeps those two directions
 * from feeding each other, and Drag and LateUpdate move the content only while moveAllowed is
 * true.
 */
#include "ui-toolkit/UIScrollView.h"

#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Quaternion.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Uses the engine's own object test instead of comparing with nullptr, as cached references are
// checked again before each use.
bool ScrollAlive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}

void CallDragFinished(script::Delegate* callback)
{
    if (callback == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(callback, nullptr, &exception);
}

// The panel's hook is a plain function pointer that carries no view, so the view is looked up on
// the panel's own object.
void RefreshViewOfPanel(UIPanel* p)
{
    UIScrollView* view = p->get_gameObject()->GetComponent<UIScrollView>();
    if (ScrollAlive(view))
        view->OnPanelRefreshed();
}

// Comparing squares avoids a square root. The length must not be negative, and z counts as well as
// x and y.
bool Longer(Vector3 v, float length)
{
    return Vector3::SqrMagnitude(v) > length * length;
}
} // namespace

// A custom axis counts only where its weight is not zero, so weights of (0, 1) allow vertical
// movement alone.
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

Transform* UIScrollView::transformCache()
{
    if (!ScrollAlive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

// The bounds are measured relative to the view's own transform, so moving the view leaves the
// cached value correct. Moving or resizing a widget inside it does not, and needs InvalidateBounds
// first.
Bounds UIScrollView::bounds()
{
    if (!boundsValid)
    {
        boundsValid = true;
        Transform* t = transformCache();
        contentBounds = KiteMath::CalculateRelativeWidgetBounds(t, t);
    }
    return contentBounds;
}

// Returns plain nullptr for a panel that fails the object test, so callers can compare the result
// with nullptr.
UIPanel* UIScrollView::FindPanel()
{
    if (!ScrollAlive(panel))
        panel = get_gameObject()->GetComponent<UIPanel>();
    return ScrollAlive(panel) ? panel : nullptr;
}

// The soft edge is added on both sides because content under it is partly faded. With content 190
// wide, an edge of 10 and a view of 200, the sum is 210 and the bar is needed.
bool UIScrollView::needsScrollX()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    float width = bounds().get_size().x;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
        width += p->clipEdge.x * 2.0f;
    return width > p->viewSize().x;
}

bool UIScrollView::needsScrollY()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    float height = bounds().get_size().y;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
        height += p->clipEdge.y * 2.0f;
    return height > p->viewSize().y;
}

// Without lockWhenFits the view can be moved even if its content fits. Otherwise the content must
// stick out of the clip region on an axis that may scroll.
bool UIScrollView::needsScroll()
{
    if (!lockWhenFits)
        return true;
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    const Vector4 clip = p->finalClipRegion();
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    const float hw = clip.z == 0.0f ? static_cast<float>(Screen::get_width()) : clip.z * 0.5f;
    const float hh = clip.w == 0.0f ? static_cast<float>(Screen::get_height()) : clip.w * 0.5f;
    if (canScrollX() && (bmin.x < clip.x - hw || bmax.x > clip.x + hw))
        return true;
    if (canScrollY() && (bmin.y < clip.y - hh || bmax.y > clip.y + hh))
        return true;
    return false;
}

// LateUpdate discards wheel input and does not move the content while moveAllowed is false, so
// giving momentum from outside must also allow movement.
void UIScrollView::set_currentMomentum(Vector3 value)
{
    momentum = value;
    moveAllowed = true;
}

void UIScrollView::DisableSpring()
{
    if (disableSpring != nullptr)
        disableSpring(this);
}

// Sets the size and value of each bar from where the clip window lies over the content. Pass true
// when the content may have changed: this drops the cached bounds and decides moveAllowed again,
// even if there is no bar to update for the bounds part.
void UIScrollView::UpdateScrollbars(bool recalculateBounds)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    const bool hasH = ScrollAlive(horizontalBar), hasV = ScrollAlive(verticalBar);
    if (!hasH && !hasV)
    {
        if (recalculateBounds)
            InvalidateBounds();
        return;
    }
    if (recalculateBounds)
    {
        InvalidateBounds();
        moveAllowed = needsScroll();
    }
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    const Vector4 clip = p->finalClipRegion();
    const bool soft = p->get_clipMode() == ClipMode::SoftEdgeClip;
    // One axis: the share of content before and after the window.
    auto place = [&](UIProgressBar* bar, float lo, float hi, float centre, float size, float edge, bool fromTop)
    {
        // Half the window, less the soft edge. For content from 0 to 400 and a hard window of 100
        // centred at 150, e is 50, before is 0.25 and after is 0.5. The bar size becomes 0.25 and
        // the value 0.25 / 0.75, about 0.33.
        const float e = size * 0.5f - (soft ? edge : 0.0f);
        const float before = MathUtil::Clamp01((centre - e - lo) / (hi - lo));
        const float after = MathUtil::Clamp01((hi - e - centre) / (hi - lo));
        const float s = before + after;
        // Setting the size or value can run the bar's change callbacks, among them OnScrollBar.
        // Muting it here stops the bar from moving the content that it is being matched to.
        barEventsMuted = true;
        if (auto* scroll = dynamic_cast<UIScrollBar*>(bar))
            scroll->set_barSize(1.0f - s);
        // With almost nothing hidden the share before the window has no meaning, and dividing by s
        // could divide by zero, so the value is 0.
        const float v = s > 0.001f ? before / s : 0.0f;
        // The vertical axis grows upward while a bar value of 0 stands for the top, so the share
        // is turned round.
        bar->set_value(fromTop && s > 0.001f ? 1.0f - v : v);
        barEventsMuted = false;
    };
    // Content of zero width is skipped, since place divides by hi - lo.
    if (hasH && bmax.x > bmin.x)
        place(horizontalBar, bmin.x, bmax.x, clip.x, clip.z, p->clipEdge.x, false);
    if (hasV && bmax.y > bmin.y)
        place(verticalBar, bmin.y, bmax.y, clip.y, clip.w, p->clipEdge.y, true);
}

// Finds the centres at which the window touches each end of the content and interpolates between
// them. For content from 0 to 400 and a window 100 wide, x = 0.25 lies between 50 and 350 and
// gives 125. A soft edge of 10 widens that range to 40 to 360 and gives 120.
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
    // Runs from top to bottom, so y = 0 shows the top of the content.
    out.y = std::nearbyint(KiteMath::Lerp(top, bottom, y));
    return out;
}

// With updateScrollbars false, the transform and the clip offset both change, which scrolls the
// content under a window that stays in place. With true, only the clip offset is set and the bars
// are then refreshed from it.
void UIScrollView::SetDragAmount(float x, float y, bool updateScrollbars)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    DisableSpring();
    const Bounds b = bounds();
    const Vector4 clip = p->finalClipRegion();
    const DragCentre centre = CentreFor(clip, b.get_min(), b.get_max(), p->get_clipMode() == ClipMode::SoftEdgeClip,
                                        p->clipEdge, x, y);
    if (!centre.moves)
        return;
    const float cx = std::nearbyint(clip.x), cy = std::nearbyint(clip.y);
    if (!updateScrollbars)
    {
        // The transform moves against the change of centre. If the window centre goes from 0 to
        // 125, the content moves by -125 and the clip offset below makes up for it.
        Transform* t = transformCache();
        Vector3 pos = t->get_localPosition();
        if (canScrollX())
            pos.x += cx - centre.x;
        if (canScrollY())
            pos.y += cy - centre.y;
        t->set_localPosition(pos);
    }
    // An axis that may not scroll keeps its present centre, rounded to a whole unit.
    const float nx = canScrollX() ? centre.x : cx, ny = canScrollY() ? centre.y : cy;
    p->set_clipOffset(Vector2{nx - p->baseClipRegion.x, ny - p->baseClipRegion.y});
    // The bounds are measured again only when no touch is dragging, so they hold still during a
    // drag.
    if (updateScrollbars)
        UpdateScrollbars(dragTouchId == kNoTouch);
}

void UIScrollView::ResetPosition()
{
    if (!KiteTools::GetActive(this))
        return;
    // The cached bounds must go first, as both calls below place the window by them. The first
    // call moves the content, and the second sets the clip offset again and refreshes the bars.
    InvalidateBounds();
    SetDragAmount(relativePositionOnReset.x, relativePositionOnReset.y, false);
    SetDragAmount(relativePositionOnReset.x, relativePositionOnReset.y, true);
}

// The clip offset takes the opposite of the move, so the window stays put while the content
// slides: a move of +10 in x lowers the offset by 10. Changing one without the other would shift
// the visible window.
void UIScrollView::MoveRelative(Vector3 relative)
{
    Transform* t = transformCache();
    t->set_localPosition(t->get_localPosition() + relative);
    if (UIPanel* p = FindPanel())
    {
        const Vector2 shift = p->get_clipOffset();
        p->set_clipOffset(Vector2{shift.x - relative.x, shift.y - relative.y});
    }
    UpdateScrollbars(false);
}

// Converts a world-space displacement, not a position. Subtracting the converted origin removes
// the transform's own translation from the result.
void UIScrollView::MoveAbsolute(Vector3 absolute)
{
    Transform* t = transformCache();
    const Vector3 a = t->InverseTransformPoint(absolute);
    const Vector3 b = t->InverseTransformPoint(Vector3{0, 0, 0});
    MoveRelative(a - b);
}

// Returns true if the content was out of place and a correction was made or started. An offset of
// one unit or less is left alone, and an axis passed as false is not corrected.
bool UIScrollView::RestrictWithinBounds(bool instant, bool horizontal, bool vertical)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    Vector3 offset = p->ComputeConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y});
    if (!horizontal)
        offset.x = 0;
    if (!vertical)
        offset.y = 0;
    if (!Longer(offset, 1.0f))
        return false;
    // The instant path also serves when no spring starter is set. It clears momentum and wheel
    // input, which would otherwise push the content out again on the next frame.
    if (instant || dragBehaviour != DragBehaviour::MomentumAndSpring || springPanelTo == nullptr)
    {
        MoveRelative(offset);
        momentum = Vector3{0, 0, 0};
        wheelAmount = 0;
    }
    else
    {
        Vector3 to = transformCache()->get_localPosition() + offset;
        // The spring's target is rounded so that the content comes to rest on whole units.
        to.x = std::nearbyint(to.x);
        to.y = std::nearbyint(to.y);
        springPanelTo(this, to, kSpringStrength);
    }
    return true;
}

// A press stops all motion and prepares the drag plane, while a release springs the content back
// if needed and reports the end of the drag. Both measure the bounds again and decide moveAllowed
// for the Drag calls that follow.
void UIScrollView::Press(bool pressed)
{
    if (smoothDragStart && pressed)
    {
        dragBegun = false;
        dragStartOffset = Vector2{0, 0};
    }
    if (!KiteTools::GetActive(this))
        return;
    // Only the touch that owns the drag may give it up, so releasing another finger leaves the
    // owner in place.
    if (!pressed && dragTouchId == UICamera::activeTouchId)
        dragTouchId = kNoTouch;
    InvalidateBounds();
    moveAllowed = needsScroll();
    if (!moveAllowed)
        return;
    isPressed = pressed;
    UIPanel* p = FindPanel();
    if (pressed)
    {
        momentum = Vector3{0, 0, 0};
        wheelAmount = 0;
        DisableSpring();
        Transform* t = transformCache();
        lastDragPoint = UICamera::lastRayHit.get_point();
        // The plane passes through the point that was hit and faces along the view's rotated back
        // direction, so dragging also works on a tilted view.
        dragPlane = Plane::New(Quaternion::op_Multiply(t->get_rotation(), Vector3::get_back()), lastDragPoint);
        if (p != nullptr)
        {
            // Offset and position are both rounded, so a drag begins on whole units even if the
            // last motion stopped between them.
            const Vector2 shift = p->get_clipOffset();
            p->set_clipOffset(Vector2{std::nearbyint(shift.x), std::nearbyint(shift.y)});
        }
        Vector3 pos = t->get_localPosition();
        t->set_localPosition(Vector3{std::nearbyint(pos.x), std::nearbyint(pos.y), pos.z});
        return;
    }
    if (keepInsidePanel && p != nullptr && p->hasClipMode() && dragBehaviour == DragBehaviour::MomentumAndSpring)
        RestrictWithinBounds(false, canScrollX(), canScrollY());
    CallDragFinished(onDragFinished);
}

// Takes a vector in the view's local space and always drops z for the four named axis settings.
// With custom weights (1, 0.5), a move of (10, 10) becomes (10, 5).
Vector3 UIScrollView::AxisMask(Vector3 v, float weight) const
{
    switch (scrollAxis)
    {
    case ScrollAxis::Horizontal:
        return Vector3{v.x * weight, 0, 0};
    case ScrollAxis::Vertical:
        return Vector3{0, v.y * weight, 0};
    case ScrollAxis::Both:
        return Vector3{v.x * weight, v.y * weight, 0};
    case ScrollAxis::Custom:
        return Vector3{v.x * customAxis.x * weight, v.y * customAxis.y * weight, 0};
    }
    return v;
}

// Moves the content by the distance between the last and the present pointer position on the drag
// plane. Press must have run first, as it sets the plane, the starting point and moveAllowed.
void UIScrollView::Drag()
{
    if (!KiteTools::GetActive(this) || !moveAllowed)
        return;
    if (dragTouchId == kNoTouch)
        dragTouchId = UICamera::activeTouchId;
    TouchRecord* touch = UICamera::activeTouch;
    if (touch != nullptr)
        touch->clickMode = ClickMode::UnlessMoved;
    Vector2 pointer = touch != nullptr ? touch->position : UICamera::lastPointerPosition;
    if (smoothDragStart)
    {
        // The distance covered before the first drag call is remembered and taken off each later
        // position, so the content does not jump when the drag starts. After a delta of 12, a
        // pointer at x = 112 counts as 100.
        if (!dragBegun)
        {
            dragBegun = true;
            dragStartOffset = touch != nullptr ? touch->totalDelta : Vector2{0, 0};
        }
        pointer = Vector2{pointer.x - dragStartOffset.x, pointer.y - dragStartOffset.y};
    }
    Camera* camera = UICamera::activeCamera;
    if (!ScrollAlive(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3{pointer.x, pointer.y, 0});
    float distance = 0;
    if (!dragPlane.Raycast(ray, distance))
        return;
    const Vector3 hit = ray.GetPoint(distance);
    Vector3 offset = hit - lastDragPoint;
    // Stores the hit before the axis mask is applied, so movement across a locked axis is not
    // carried into the next call.
    lastDragPoint = hit;
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // The mask belongs to the view's own axes, so the offset goes into local space and back to
        // world space around it.
        Transform* t = transformCache();
        offset = t->TransformDirection(AxisMask(t->InverseTransformDirection(offset), 1.0f));
    }
    // With a momentumFactor of 35, an offset of 10 adds 10 * 0.35 * 0.67, about 2.3.
    momentum = Vector3::Lerp(momentum, momentum + offset * (momentumFactor * 0.01f), 0.67f);
    UIPanel* p = FindPanel();
    bool outside = false;
    if (edgeResistance && p != nullptr)
    {
        const Bounds b = bounds();
        const Vector3 bmin = b.get_min(), bmax = b.get_max();
        outside = Longer(p->ComputeConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y}), 1.0f);
    }
    // Beyond the content's edge the pull moves it only half as far and halves the momentum, which
    // feels like resistance.
    if (outside)
    {
        MoveAbsolute(offset * 0.5f);
        momentum = momentum * 0.5f;
    }
    else
        MoveAbsolute(offset);
    // Without the spring the content is held inside at once, during the drag. With it, the
    // correction waits for Press on release.
    if (keepInsidePanel && p != nullptr && p->hasClipMode() && dragBehaviour != DragBehaviour::MomentumAndSpring)
        RestrictWithinBounds(true, canScrollX(), canScrollY());
}

void UIScrollView::Scroll(float delta)
{
    if (!KiteTools::GetActive(this) || wheelFactor == 0.0f)
        return;
    DisableSpring();
    moveAllowed = needsScroll();
    // A turn in the other direction drops what is left of the old one. With 0.5 left and a
    // wheelFactor of 0.25, a delta of -1 gives -0.25 and not 0.25.
    if ((wheelAmount >= 0.0f) != (delta >= 0.0f)) // the sign of 0 counts as positive
        wheelAmount = 0;
    wheelAmount += wheelFactor * delta;
}

// Only exact ones and zeros map to a named axis. A scale of (0.5, 0) becomes Custom, the one case
// that writes to custom.
ScrollAxis UIScrollView::AxisFromOldScale(Vector3 s, Vector2& custom)
{
    if (s.x == 1 && s.y == 0)
        return ScrollAxis::Horizontal;
    if (s.x == 0 && s.y == 1)
        return ScrollAxis::Vertical;
    if (s.x == 1 && s.y == 1)
        return ScrollAxis::Both;
    custom = Vector2{s.x, s.y};
    return ScrollAxis::Custom;
}

void UIScrollView::Awake()
{
    transformCache();
    UIPanel* p = FindPanel();
    if (p == nullptr)
        script::RaiseNullReference(nullptr);
    if (p->get_clipMode() == ClipMode::NoClip)
    {
        // The mode is written straight into the panel's field, so the visibility flag and matrix
        // frame are reset by hand beside it.
        p->clipModeValue = ClipMode::ConstrainOnly;
        p->recheckVisibility = true;
        p->matrixFrame = -1;
    }
    if (scrollAxis != ScrollAxis::Custom && Vector3::SqrMagnitude(oldAxisScale) > 0.001f)
    {
        scrollAxis = AxisFromOldScale(oldAxisScale, customAxis);
        // Clearing the old scale makes this conversion happen once, so a later Awake keeps the
        // axis chosen since.
        oldAxisScale = Vector3{0, 0, 0};
    }
    if (Application::get_isPlaying())
        p->onGeometryRefreshed = &RefreshViewOfPanel;
}

void UIScrollView::OnDestroy()
{
    // Clears the hook only if it is still the one set in Awake, leaving a hook set by other code
    // alone.
    if (ScrollAlive(panel) && panel->onGeometryRefreshed == &RefreshViewOfPanel)
        panel->onGeometryRefreshed = nullptr;
}

// A missing bar counts as 0. Passing false keeps SetDragAmount from writing back to the bars that
// caused the call.
void UIScrollView::OnScrollBar()
{
    if (barEventsMuted)
        return;
    SetDragAmount(ScrollAlive(horizontalBar) ? horizontalBar->get_value() : 0.0f,
                  ScrollAlive(verticalBar) ? verticalBar->get_value() : 0.0f, false);
}

void UIScrollView::Start()
{
    if (!Application::get_isPlaying())
        return;
    // Runs before OnScrollBar is attached, so the bars take their first values from the content
    // and not the reverse.
    UpdateScrollbars(true);
    for (UIProgressBar* bar : {horizontalBar, verticalBar})
    {
        if (!ScrollAlive(bar))
            continue;
        bar->Construct();
        // The callback is found by name, so this string must match the one in RegisterMembers.
        EventDelegate::Add(bar->onValueChanged, EventDelegate::NewCallback(this, "OnScrollBar"));
        const bool needs = bar == horizontalBar ? needsScrollX() : needsScrollY();
        bar->set_alpha(barVisibility == BarVisibility::Always || needs ? 1.0f : 0.0f);
    }
}

// A bar fades in within about 1/6 second and out within about 1/3 second. Writing alpha only on a
// change avoids needless updates at either end.
void UIScrollView::FadeBar(UIProgressBar* bar, bool visible, float dt)
{
    if (!ScrollAlive(bar))
        return;
    const float alpha = bar->get_alpha();
    const float next = MathUtil::Clamp01(visible ? alpha + dt * 6.0f : alpha - dt * 3.0f);
    if (next != alpha)
        bar->set_alpha(next);
}

void UIScrollView::LateUpdate()
{
    if (!Application::get_isPlaying())
        return;
    const float dt = RealTime::get_deltaTime();
    if (barVisibility != BarVisibility::Always)
    {
        // True when only momentum can keep the bars visible: no touch owns a drag and the bars
        // show just while moving. Under WhenScrollable it is false, and visibility depends on the
        // content's size alone.
        const bool moving = barVisibility == BarVisibility::WhileMoving && dragTouchId == kNoTouch;
        const bool coasting = Longer(momentum, 0.01f);
        if (ScrollAlive(verticalBar))
            FadeBar(verticalBar, (!moving || coasting) && needsScrollY(), dt);
        if (ScrollAlive(horizontalBar))
            FadeBar(horizontalBar, (!moving || coasting) && needsScrollX(), dt);
    }
    if (!moveAllowed || isPressed)
        wheelAmount = 0;
    else
    {
        const float a = wheelAmount * 0.05f;
        Transform* t = transformCache();
        // The wheel adds to momentum each frame and then decays toward 0, so one tick gives a
        // short glide instead of a jump.
        momentum = momentum - t->TransformDirection(AxisMask(Vector3{a, a, 0}, 1.0f));
        if (Longer(momentum, 0.0001f))
        {
            wheelAmount = KiteMath::SpringInterpolate(wheelAmount, 0.0f, 20.0f, dt);
            const Vector3 step = KiteMath::DampenVelocity(momentum, 9.0f, dt);
            MoveAbsolute(step);
            UIPanel* p = FindPanel();
            if (keepInsidePanel && p != nullptr && p->hasClipMode())
                RestrictWithinBounds(false, canScrollX(), canScrollY());
            // Tested after RestrictWithinBounds, which may have cleared the momentum, so the end
            // of the motion is reported in the frame where it stops.
            if (!Longer(momentum, 0.0001f))
                CallDragFinished(onDragFinished);
            return;
        }
        wheelAmount = 0;
        momentum = Vector3{0, 0, 0};
    }
    // The returned step is dropped, as this call is made for its effect on momentum. It makes
    // momentum fade while the content is held, so pausing before release weakens the throw.
    KiteMath::DampenVelocity(momentum, 9.0f, dt);
}

// The strings are the names the script side uses, and many differ from the C++ members, such as
// movement for scrollAxis. Renaming a member here must leave its string unchanged.
void UIScrollView::RegisterMembers(script::ClassBuilder& b)
{
    using S = UIScrollView;
    b.Field("movement", &S::scrollAxis)
        .Field("dragEffect", &S::dragBehaviour)
        .Field("restrictWithinPanel", &S::keepInsidePanel)
        .Field("disableDragIfFits", &S::lockWhenFits)
        .Field("smoothDragStart", &S::smoothDragStart)
        .Field("iOSDragEmulation", &S::edgeResistance)
        .Field("scrollWheelFactor", &S::wheelFactor)
        .Field("momentumAmount", &S::momentumFactor)
        .Field("horizontalScrollBar", &S::horizontalBar)
        .Field("verticalScrollBar", &S::verticalBar)
        .Field("showScrollBars", &S::barVisibility)
        .Field("customMovement", &S::customAxis)
        .Field("relativePositionOnReset", &S::relativePositionOnReset)
        .Field("onDragFinished", &S::onDragFinished)
        .Field("scale", &S::oldAxisScale, script::kFieldPrivate)
        .Field("mTrans", &S::cachedTransform, script::kFieldPrivate)
        .Field("mPanel", &S::panel, script::kFieldPrivate)
        .Field("mLastPos", &S::lastDragPoint, script::kFieldPrivate)
        .Field("mPressed", &S::isPressed, script::kFieldPrivate)
        .Field("mMomentum", &S::momentum, script::kFieldPrivate)
        .Field("mScroll", &S::wheelAmount, script::kFieldPrivate)
        .Field("mCalculatedBounds", &S::boundsValid, script::kFieldPrivate)
        .Field("mShouldMove", &S::moveAllowed, script::kFieldPrivate)
        .Field("mIgnoreCallbacks", &S::barEventsMuted, script::kFieldPrivate)
        .Field("mDragID", &S::dragTouchId, script::kFieldPrivate)
        .Field("mDragStartOffset", &S::dragStartOffset, script::kFieldPrivate)
        .Field("mDragStarted", &S::dragBegun, script::kFieldPrivate)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("OnDestroy", &S::OnDestroy, script::kMethodPrivate)
        .Method("LateUpdate", &S::LateUpdate, script::kMethodPrivate)
        .Method("OnScrollBar", &S::OnScrollBar, script::kMethodPrivate)
        .Property("currentMomentum", &S::get_currentMomentum, &S::set_currentMomentum)
        .Method("DisableSpring", &S::DisableSpring)
        .Method("MoveAbsolute", &S::MoveAbsolute)
        .Method("Press", &S::Press)
        .Method("Drag", &S::Drag)
        .Method("Scroll", &S::Scroll)
        .Method("ResetPosition", &S::ResetPosition);
}
} // namespace zz::ui
