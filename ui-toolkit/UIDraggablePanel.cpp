/*
 * Moves a clipped panel's content by touch, wheel, scroll bars or a set position, keeping the
 * panel's transform and its clip offset in step. Press records a plane and a point on it, Drag
 * turns pointer moves into offsets and builds momentumValue, and LateUpdate spends momentum and
 * wheel motion on real time. These paths end in MoveRelative, while bars and resets go through
 * SetDragAmount. Both use cached content bounds, so InvalidateBounds must run when the content
 * changes, and shouldMove must be true before Drag moves anything. The code at the end exposes the
 * classes to the script runtime.
 */
#include "ui-toolkit/UIDraggablePanel.h"

#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Quaternion.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIDragDrop.h"
#include "ui-toolkit/UIDraggableCamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIProgressBar.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool PanelAlive(Object* o)
{
    return Object::op_Implicit(o);
}

bool Longer(Vector3 v, float length)
{
    return Vector3::SqrMagnitude(v) > length * length;
}

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A plain function pointer carries no instance, so the draggable panel is looked up on the object
// of the panel that was refreshed. It passes true because new geometry may have changed the
// content bounds.
void RefreshDraggablePanelOf(UIPanel* p)
{
    UIDraggablePanel* dp = p->get_gameObject()->GetComponent<UIDraggablePanel>();
    if (PanelAlive(dp))
        dp->UpdateScrollBars(true);
}
} // namespace

// ---- IgnoreTimeScaleBehaviour

void IgnoreTimeScaleBehaviour::OnEnable()
{
    timeStarted = true;
    carried = 0.0f;
    lastTime = Time::get_realtimeSinceStartup();
}

// The elapsed time is split into whole milliseconds, which are returned, and a rest kept in
// carried. A delta of 0.0167 s gives 16 ms, so 0.016 is returned and about 0.0007 waits for the
// next call. A clock running backwards adds nothing.
float IgnoreTimeScaleBehaviour::StepAt(float now)
{
    if (!timeStarted)
    {
        timeStarted = true;
        lastTime = now;
        realTimeDelta = 0.0f;
        return 0.0f;
    }
    const float delta = now - lastTime;
    lastTime = now;
    if (delta > 0.0f)
        carried += delta;
    const float ms = std::floor(carried * 1000.0f);
    carried -= ms * 0.001f;
    const float step = ms * 0.001f;
    // The cap comes after the milliseconds have left carried, so a 3 s pause yields 1 s and the
    // other 2 s are dropped, not paid out later.
    realTimeDelta = step < 1.0f ? step : 1.0f;
    return realTimeDelta;
}

float IgnoreTimeScaleBehaviour::UpdateRealTimeDelta()
{
    return StepAt(Time::get_realtimeSinceStartup());
}

// ---- UIDraggablePanel: bounds and sizes

UIPanel* UIDraggablePanel::FindPanel()
{
    if (!PanelAlive(panel))
        panel = get_gameObject()->GetComponent<UIPanel>();
    return PanelAlive(panel) ? panel : nullptr;
}

// Measured relative to the panel's own transform, so sliding the panel leaves the cached value
// correct. A change in the content makes it stale, and InvalidateBounds then forces a new
// measurement on the next call.
Bounds UIDraggablePanel::bounds()
{
    if (!boundsValid)
    {
        boundsValid = true;
        if (!PanelAlive(ownTransform))
            ownTransform = get_transform();
        boundsValue = KiteMath::CalculateRelativeWidgetBounds(ownTransform, ownTransform);
    }
    return boundsValue;
}

// The soft edge counts on both sides: content 300 wide with an edge of 10 needs 320, which does
// not fit a region 310 wide, so the answer is true. Content exactly as wide as the region gives
// false.
bool UIDraggablePanel::shouldMoveHorizontally()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    float width = bounds().get_size().x;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
        width += p->clipEdge.x * 2.0f;
    return width > p->finalClipRegion().z;
}

bool UIDraggablePanel::shouldMoveVertically()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    float height = bounds().get_size().y;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
        height += p->clipEdge.y * 2.0f;
    return height > p->finalClipRegion().w;
}

// Position matters, not just size. With a clip centre of 0 and a width of 200, content from 0 to
// 130 is narrower than the window but passes its right edge at 100, so it may move. An axis whose
// dragScale is practically zero is left out.
bool UIDraggablePanel::ShouldMove()
{
    if (!dragOnlyIfLarger)
        return true;
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    const Vector4 clip = p->finalClipRegion();
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    const float hx = clip.z == 0.0f ? float(Screen::get_width()) : clip.z * 0.5f;
    const float hy = clip.w == 0.0f ? float(Screen::get_height()) : clip.w * 0.5f;
    if (std::fabs(dragScale.x) > 1e-6f && (bmin.x < clip.x - hx || bmax.x > clip.x + hx))
        return true;
    if (std::fabs(dragScale.y) > 1e-6f && (bmin.y < clip.y - hy || bmax.y > clip.y + hy))
        return true;
    return false;
}

bool UIDraggablePanel::ConstrainOffsetExceeds(float length)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    return Longer(p->ComputeConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y}), length);
}

// ---- Life cycle

void UIDraggablePanel::Awake()
{
    ownTransform = get_transform();
    UIPanel* p = FindPanel();
    if (p != nullptr)
        p->onGeometryRefreshed = &RefreshDraggablePanelOf;
}

void UIDraggablePanel::OnDestroy()
{
    if (PanelAlive(panel) && panel->onGeometryRefreshed == &RefreshDraggablePanelOf)
        panel->onGeometryRefreshed = nullptr;
}

void UIDraggablePanel::Start()
{
    UpdateScrollBars(true);
    for (UIScrollBar* bar : {horizontalBar, verticalBar})
    {
        if (!PanelAlive(bar))
            continue;
        bar->Construct();
        // The method is named by a string, which must match the name given in Register.
        EventDelegate::Add(bar->onValueChanged, EventDelegate::NewCallback(this, "OnScrollBar"));
        const bool larger = bar == horizontalBar ? shouldMoveHorizontally() : shouldMoveVertically();
        bar->set_alpha(barVisibility == BarVisibility::Always || larger ? 1.0f : 0.0f);
    }
}

void UIDraggablePanel::StopSpring()
{
    SpringPanel* sp = get_gameObject()->GetComponent<SpringPanel>();
    if (PanelAlive(sp))
        sp->set_enabled(false);
}

void UIDraggablePanel::CallDragFinished()
{
    if (dragFinished == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(dragFinished, nullptr, &exception);
}

// ---- Bars and positions

void UIDraggablePanel::UpdateScrollBars(bool recompute)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    const bool hasH = PanelAlive(horizontalBar), hasV = PanelAlive(verticalBar);
    if (!hasH && !hasV)
    {
        if (recompute)
            InvalidateBounds();
        return;
    }
    if (recompute)
    {
        InvalidateBounds();
        shouldMove = ShouldMove();
    }
    const Bounds b = bounds();
    Vector3 bmin = b.get_min(), bmax = b.get_max();
    const Vector3 rawMin = bmin, rawMax = bmax;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
    {
        bmin = Vector3{bmin.x - p->clipEdge.x, bmin.y - p->clipEdge.y, bmin.z};
        bmax = Vector3{bmax.x + p->clipEdge.x, bmax.y + p->clipEdge.y, bmax.z};
    }
    const Vector4 clip = p->finalClipRegion();
    // The bars are set from the content: their change callbacks must not feed back.
    ignoreBarCallbacks = true;
    if (hasH && bmax.x > bmin.x)
    {
        const float range = bmax.x - bmin.x;
        // a and c are the shares of the content hidden on the left and right. Content from -200 to
        // 200 in a window 100 wide centred at -50, with no soft edge, gives a = 100/400 = 0.25 and
        // c = 200/400 = 0.5, so the bar size is 0.25 and the value 0.25/0.75, about 0.33.
        const float a = MathUtil::Clamp01((clip.x - clip.z * 0.5f - rawMin.x) / range);
        const float c = MathUtil::Clamp01((rawMax.x - clip.z * 0.5f - clip.x) / range);
        const float s = a + c;
        horizontalBar->set_barSize(1.0f - s);
        horizontalBar->set_value(s > 0.001f ? a / s : 0.0f);
    }
    if (hasV && bmax.y > bmin.y)
    {
        const float range = bmax.y - bmin.y;
        const float a = MathUtil::Clamp01((clip.y - clip.w * 0.5f - bmin.y) / range);
        const float c = MathUtil::Clamp01((bmax.y - clip.w * 0.5f - clip.y) / range);
        const float s = a + c;
        verticalBar->set_barSize(1.0f - s);
        // The value runs from the top: with the window at the upper end c is 0, a / s is 1 and the
        // bar reads 0. This matches SetDragAmount, where y = 0 means top.
        verticalBar->set_value(s > 0.001f ? 1.0f - a / s : 0.0f);
    }
    ignoreBarCallbacks = false;
}

// Returns true when a correction was needed, even if the spring has only just been started and the
// content is still outside. Corrections of 0.001 or less are ignored.
bool UIDraggablePanel::RestrictWithinBounds(bool instant)
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return false;
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    const Vector3 c = p->ComputeConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y});
    if (!Longer(c, 0.001f))
        return false;
    if (instant || inertia != DragInertia::GlideAndSpring)
    {
        // A hard correction also ends the glide and the wheel motion, which could otherwise push
        // the content out again on the next frame.
        MoveRelative(c);
        momentumValue = Vector3{0, 0, 0};
        wheel = 0;
    }
    else
        SpringPanel::Begin(get_gameObject(), ownTransform->get_localPosition() + c, kSpringStrength);
    return true;
}

// The offset is in localPosition units. Moving right by 10 lowers the clip offset's x by 10;
// changing one without the other would make the window travel with the content. A NaN or infinite
// offset is refused because it would spoil both values for later moves.
void UIDraggablePanel::MoveRelative(Vector3 offset)
{
    if (!Finite(offset))
        return;
    ownTransform->set_localPosition(ownTransform->get_localPosition() + offset);
    if (UIPanel* p = FindPanel())
    {
        const Vector2 shift = p->get_clipOffset();
        p->set_clipOffset(Vector2{shift.x - offset.x, shift.y - offset.y});
    }
    UpdateScrollBars(false);
}

// Takes a world-space vector. Transforming both the offset and the origin and subtracting cancels
// the panel's position, leaving only the effect of rotation and scale.
void UIDraggablePanel::MoveAbsolute(Vector3 offset)
{
    const Vector3 a = ownTransform->InverseTransformPoint(offset);
    const Vector3 b = ownTransform->InverseTransformPoint(Vector3{0, 0, 0});
    MoveRelative(a - b);
}

// x runs from 0 at the left to 1 at the right, y from 0 at the top to 1 at the bottom. With
// content from -200 to 200, a window 100 wide and no soft edge, the centre ranges from -150 to
// 150, so x = 0.5 puts it at 0. With updateBars false the content and the window move together;
// with true only the clip offset and the bars are written.
void UIDraggablePanel::SetDragAmount(float x, float y, bool updateBars)
{
    StopSpring();
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    const Bounds b = bounds();
    const Vector3 bmin = b.get_min(), bmax = b.get_max();
    if (bmin.x == bmax.x || bmin.y == bmax.y)
        return;
    const Vector4 clip = p->finalClipRegion();
    const float hw = clip.z * 0.5f, hh = clip.w * 0.5f;
    float left = bmin.x + hw, right = bmax.x - hw, bottom = bmin.y + hh, top = bmax.y - hh;
    if (p->get_clipMode() == ClipMode::SoftEdgeClip)
    {
        left -= p->clipEdge.x;
        right += p->clipEdge.x;
        bottom -= p->clipEdge.y;
        top += p->clipEdge.y;
    }
    const float nx = KiteMath::Lerp(left, right, MathUtil::Clamp01(x));
    const float ny = KiteMath::Lerp(top, bottom, MathUtil::Clamp01(y));
    const bool moveX = dragScale.x != 0.0f, moveY = dragScale.y != 0.0f;
    if (!updateBars)
    {
        // The content shifts against the window's travel: if the clip centre goes from -150 to 0,
        // the panel moves by -150. This needs clip as it was read before the new offset is written
        // below.
        Vector3 pos = ownTransform->get_localPosition();
        if (moveX)
            pos.x += clip.x - nx;
        if (moveY)
            pos.y += clip.y - ny;
        ownTransform->set_localPosition(pos);
    }
    // A locked axis keeps its clip centre, else window and content part ways.
    const float cx = moveX ? nx : clip.x, cy = moveY ? ny : clip.y;
    p->set_clipOffset(Vector2{cx - p->baseClipRegion.x, cy - p->baseClipRegion.y});
    if (updateBars)
        UpdateScrollBars(false);
}

void UIDraggablePanel::ResetPosition()
{
    InvalidateBounds();
    SetDragAmount(resetPosition.x, resetPosition.y, false);
    // The first pass already put the clip centre in place, so this one writes the same offset
    // again and only the bars change.
    SetDragAmount(resetPosition.x, resetPosition.y, true);
}

void UIDraggablePanel::OnScrollBar()
{
    if (ignoreBarCallbacks)
        return;
    // A missing bar counts as 0, which sends its axis to the left or top end unless dragScale
    // locks it. updateBars is false so that the bar being dragged is not rewritten.
    SetDragAmount(PanelAlive(horizontalBar) ? horizontalBar->get_value() : 0.0f,
                  PanelAlive(verticalBar) ? verticalBar->get_value() : 0.0f, false);
}

// ---- Touches

void UIDraggablePanel::Press(bool isPressed)
{
    if (smoothStart && isPressed)
    {
        dragStarted = false;
        dragStartOffset = Vector2{0, 0};
    }
    if (!KiteTools::GetActive(this))
        return;
    if (!isPressed && dragId == UICamera::activeTouchId)
        dragId = kNoDrag;
    InvalidateBounds();
    shouldMove = ShouldMove();
    if (!shouldMove)
        return;
    pressed = isPressed;
    if (isPressed)
    {
        momentumValue = Vector3{0, 0, 0};
        wheel = 0;
        StopSpring();
        lastPoint = UICamera::lastRayHit.get_point();
        // The plane passes through the point that was hit and is turned with the panel. Drag
        // intersects pointer rays with it, so the offsets are world distances on the panel's
        // surface, even when the panel is tilted.
        dragPlane = Plane::New(Quaternion::op_Multiply(ownTransform->get_rotation(), Vector3::get_back()), lastPoint);
        return;
    }
    UIPanel* p = FindPanel();
    if (keepInPanel && p != nullptr && p->hasClipMode() && inertia == DragInertia::GlideAndSpring)
        RestrictWithinBounds(false);
    // Runs on release even if the content still glides. LateUpdate calls the handler again when
    // the glide dies out, so it can run twice for one drag.
    CallDragFinished();
}

void UIDraggablePanel::Drag()
{
    if (!KiteTools::GetActive(this) || !shouldMove)
        return;
    if (dragId == kNoDrag)
        dragId = UICamera::activeTouchId;
    TouchRecord* touch = UICamera::activeTouch;
    if (touch != nullptr)
        touch->clickMode = ClickMode::UnlessMoved;
    Vector2 at = touch != nullptr ? touch->position : UICamera::lastPointerPosition;
    if (smoothStart)
    {
        if (!dragStarted)
        {
            // totalDelta at the first drag is the travel made before dragging began. If it is (12,
            // 0) and the touch is at x = 112, the drag continues from 100, so the content does not
            // jump by 12.
            dragStarted = true;
            dragStartOffset = touch != nullptr ? touch->totalDelta : Vector2{0, 0};
        }
        at = Vector2{at.x - dragStartOffset.x, at.y - dragStartOffset.y};
    }
    Camera* camera = UICamera::activeCamera;
    if (!PanelAlive(camera))
        return;
    const Ray ray = camera->ScreenPointToRay(Vector3{at.x, at.y, 0});
    float distance = 0;
    if (!dragPlane.Raycast(ray, distance))
        return;
    const Vector3 point = ray.GetPoint(distance);
    Vector3 offset = point - lastPoint;
    lastPoint = point;
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // dragScale applies to the panel's own axes, so the offset is turned into local
        // directions, scaled and turned back. A scale of 0 thus locks an axis on a rotated panel
        // too.
        Vector3 local = ownTransform->InverseTransformDirection(offset);
        local = Vector3{local.x * dragScale.x, local.y * dragScale.y, local.z * dragScale.z};
        offset = ownTransform->TransformDirection(local);
    }
    if (!Finite(offset))
        return;
    // With momentumAmount 35 the target adds 0.35 of the offset and the blend takes 0.67 of that,
    // so an offset of 10 adds about 2.3. The earlier momentum is not reduced by this line.
    momentumValue = Vector3::Lerp(momentumValue, momentumValue + offset * (0.01f * momentumAmount), 0.67f);
    if (rubberBand && ConstrainOffsetExceeds(0.001f))
    {
        // Outside the bounds an offset of 10 moves the content by 5, and the halved momentum keeps
        // a flick from carrying far beyond the edge.
        MoveAbsolute(offset * 0.5f);
        momentumValue = momentumValue * 0.5f;
    }
    else
        MoveAbsolute(offset);
    UIPanel* p = FindPanel();
    if (keepInPanel && p != nullptr && p->hasClipMode() && inertia != DragInertia::GlideAndSpring)
        RestrictWithinBounds(true);
}

void UIDraggablePanel::Scroll(float value)
{
    if (!KiteTools::GetActive(this) || wheelFactor == 0.0f)
        return;
    StopSpring();
    shouldMove = ShouldMove();
    // Turning the wheel the other way discards the motion still stored, so the panel answers at
    // once instead of first working off the old direction.
    if ((wheel >= 0.0f) != (value >= 0.0f))
        wheel = 0;
    wheel += value * wheelFactor;
}

// ---- The frame

void UIDraggablePanel::FadeBar(UIScrollBar* bar, bool visible, float dt)
{
    if (!PanelAlive(bar))
        return;
    const float alpha = bar->get_alpha();
    const float next = MathUtil::Clamp01(visible ? alpha + dt * 6.0f : alpha - dt * 3.0f);
    if (next != alpha)
        bar->set_alpha(next);
}

void UIDraggablePanel::LateUpdate()
{
    if (resetPending)
    {
        // Both passes: the content moves and the bars follow.
        resetPending = false;
        ResetPosition();
    }
    if (!Application::get_isPlaying())
        return;
    // Read on each playing frame, even when nothing moves, so that idle time does not pile up into
    // one large step.
    const float dt = UpdateRealTimeDelta();
    if (barVisibility != BarVisibility::Always)
    {
        const bool show = barVisibility != BarVisibility::WhileDragging || dragId != kNoDrag ||
                          Longer(momentumValue, 0.01f);
        if (PanelAlive(horizontalBar))
            FadeBar(horizontalBar, show && shouldMoveHorizontally(), dt);
        if (PanelAlive(verticalBar))
            FadeBar(verticalBar, show && shouldMoveVertically(), dt);
    }
    if (!shouldMove || pressed)
        wheel = 0;
    else
    {
        // A stored wheel value of 2 takes 0.1 times dragScale off the momentum on this frame.
        const float w = wheel * 0.05f;
        momentumValue = momentumValue - Vector3{dragScale.x * w, dragScale.y * w, dragScale.z * w};
        if (Longer(momentumValue, 0.0001f))
        {
            wheel = KiteMath::SpringInterpolate(wheel, 0.0f, 20.0f, dt);
            MoveAbsolute(KiteMath::DampenVelocity(momentumValue, 9.0f, dt));
            UIPanel* p = FindPanel();
            // If the content is out of bounds, GlideAndSpring starts the spring here. The other
            // modes correct it at once and zero the momentum, so the test below sees the glide as
            // ended.
            if (keepInPanel && p != nullptr && p->hasClipMode())
                RestrictWithinBounds(false);
            if (!Longer(momentumValue, 0.0001f))
                CallDragFinished();
            return;
        }
        wheel = 0;
        momentumValue = Vector3{0, 0, 0};
    }
    // The returned displacement is unused, so nothing moves on this path, which is taken while the
    // panel is held or at rest.
    KiteMath::DampenVelocity(momentumValue, 9.0f, dt);
}

// ---- Registration

void UIDraggablePanel::Register(script::ImageBuilder& image)
{
    using B = IgnoreTimeScaleBehaviour;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.Class<IgnoreTimeScaleBehaviour>("", "IgnoreTimeScaleBehaviour")
        .Parent<MonoBehaviour>()
        .Field("lastTime", &B::lastTime, kPrivate)
        .Field("carried", &B::carried, kPrivate)
        .Field("timeStarted", &B::timeStarted, kPrivate)
        .Field("realTimeDelta", &B::realTimeDelta, kPrivate)
        .Method("OnEnable", &B::OnEnable, script::kMethodPrivate)
        .Method("UpdateRealTimeDelta", &B::UpdateRealTimeDelta);
    using P = UIDraggablePanel;
    script::ClassBuilder panel = image.Class<UIDraggablePanel>("", "UIDraggablePanel").Parent<IgnoreTimeScaleBehaviour>();
    // These numbers repeat the values of PanelBarVisibility and must change together with them.
    image.Enum<PanelBarVisibility>("", "UIDraggablePanel/BarVisibility")
        .Constant("Always", 0)
        .Constant("WhenNeeded", 1)
        .Constant("WhileDragging", 2);
    // Scripts see the strings, not the C++ names: momentumValue is mMomentum, and the panel field
    // is mPanel because the name panel belongs to the property. Renaming a C++ member leaves
    // scripts alone; changing a string does not.
    panel.Field("keepInPanel", &P::keepInPanel)
        .Field("dragOnlyIfLarger", &P::dragOnlyIfLarger)
        .Field("inertia", &P::inertia)
        .Field("smoothStart", &P::smoothStart)
        .Field("dragScale", &P::dragScale)
        .Field("wheelFactor", &P::wheelFactor)
        .Field("momentumAmount", &P::momentumAmount)
        .Field("resetPosition", &P::resetPosition)
        .Field("resetPending", &P::resetPending)
        .Field("rubberBand", &P::rubberBand)
        .Field("horizontalBar", &P::horizontalBar)
        .Field("verticalBar", &P::verticalBar)
        .Field("barVisibility", &P::barVisibility)
        .Field("dragFinished", &P::dragFinished)
        .Field("ownTransform", &P::ownTransform, kPrivate)
        .Field("mPanel", &P::panel, kPrivate)
        .Field("dragPlane", &P::dragPlane, kPrivate)
        .Field("lastPoint", &P::lastPoint, kPrivate)
        .Field("pressed", &P::pressed, kPrivate)
        .Field("mMomentum", &P::momentumValue, kPrivate)
        .Field("wheel", &P::wheel, kPrivate)
        .Field("mBounds", &P::boundsValue, kPrivate)
        .Field("boundsValid", &P::boundsValid, kPrivate)
        .Field("shouldMove", &P::shouldMove, kPrivate)
        .Field("ignoreBarCallbacks", &P::ignoreBarCallbacks, kPrivate)
        .Field("dragId", &P::dragId, kPrivate)
        .Field("dragStartOffset", &P::dragStartOffset, kPrivate)
        .Field("dragStarted", &P::dragStarted, kPrivate)
        .Property("panel", &P::get_panel)
        .Property("momentum", &P::get_momentum, &P::set_momentum)
        .Property("bounds", &P::bounds)
        .Property("shouldMoveHorizontally", &P::shouldMoveHorizontally)
        .Property("shouldMoveVertically", &P::shouldMoveVertically)
        .Method("Awake", &P::Awake, script::kMethodPrivate)
        .Method("OnDestroy", &P::OnDestroy, script::kMethodPrivate)
        .Method("Start", &P::Start, script::kMethodPrivate)
        .Method("LateUpdate", &P::LateUpdate, script::kMethodPrivate)
        .Method("OnScrollBar", &P::OnScrollBar, script::kMethodPrivate)
        .Method("ShouldMove", &P::ShouldMove, script::kMethodPrivate)
        .Method("UpdateScrollBars", &P::UpdateScrollBars)
        .Method("RestrictWithinBounds", &P::RestrictWithinBounds)
        .Method("MoveRelative", &P::MoveRelative)
        .Method("MoveAbsolute", &P::MoveAbsolute)
        .Method("SetDragAmount", &P::SetDragAmount)
        .Method("ResetPosition", &P::ResetPosition)
        .Method("Press", &P::Press)
        .Method("Drag", &P::Drag)
        .Method("Scroll", &P::Scroll);
}

// ---- All the dragging classes

void RegisterDragging(script::ImageBuilder& image)
{
    UIDragObject::Register(image);
    UIDragScrollView::Register(image);
    UIDragResize::Register(image);
    UIDraggableCamera::Register(image);
    UIDragCamera::Register(image);
    UIDragDropItem::Register(image);
    UIDraggablePanel::Register(image);
}
} // namespace zz::ui
