/*
 * Moves, scrolls or resizes things from the event camera's presses, drags and wheel turns.
 * UIDragObject fixes a plane at the press, follows the pointer's ray across it and stores
 * momentum, which LateUpdate plays out once the touch has let go. Its bounds and targetPosition
 * are shared by press, drag and glide, so they must be refreshed whenever the target is moved
 * another way. UIDragScrollView only passes events on, looking its view up again after each
 * release. UIDragResize takes a snapshot at the drag's start and works out every later size from
 * that.
 */
#include "ui-toolkit/UIDragObject.h"

#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIRect.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool DragAlive(Object* o)
{
    return Object::op_Implicit(o);
}

// A NaN or infinite step moves nothing: a bad drag scale must not poison
// the target's position.
bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Drag events can come without a touch record; the event camera's last pointer position stands in
// then.
Vector2 PointerOf(TouchRecord* touch)
{
    return touch != nullptr ? touch->position : UICamera::lastPointerPosition;
}
} // namespace

// ---- UIDragObject

UIPanel* UIDragObject::FindPanel()
{
    // The panel is looked up from the target's parent and kept for as long as it lives, even if
    // the target is moved under another one. A dead panel is returned as plain nullptr, so callers
    // need only compare pointers.
    if (!DragAlive(panel) && DragAlive(target))
        panel = UIPanel::Find(target->get_parent());
    return DragAlive(panel) ? panel : nullptr;
}

// The target must be alive here, as it is not checked; OnPress and LateUpdate test it first. The
// spring is switched off and stays on the object.
void UIDragObject::StopTargetSpring()
{
    SpringPosition* sp = target->get_gameObject()->GetComponent<SpringPosition>();
    if (DragAlive(sp))
        sp->set_enabled(false);
}

// Move adds to targetPosition rather than to the real position, so it is set anew here; otherwise
// the next move would jump back to an outdated place.
void UIDragObject::CancelMovement()
{
    if (DragAlive(target))
        targetPosition = target->get_position();
    momentum = Vector3{0, 0, 0};
    wheel = Vector3{0, 0, 0};
}

void UIDragObject::OnEnable()
{
    // A non-zero olderWheelFactor is turned into wheelMomentum once, then zeroed so that later
    // enables don't overwrite it. A factor of 0.5 with a scale of (1, 1, 0) gives (0.5, 0.5, 0).
    if (olderWheelFactor != 0.0f)
    {
        wheelMomentum = scaleValue * olderWheelFactor;
        olderWheelFactor = 0.0f;
    }
    if (contentRect == nullptr && DragAlive(target) && Application::get_isPlaying())
    {
        UIWidget* w = target->get_gameObject()->GetComponent<UIWidget>();
        contentRect = DragAlive(w) ? w : nullptr;
    }
}

// Measures the content in the panel's local space: the box around contentRect's four corners if
// there is one, otherwise around the widgets of the target. Without a panel the old bounds stay.
void UIDragObject::UpdateBounds()
{
    UIPanel* p = FindPanel();
    if (p == nullptr)
        return;
    if (DragAlive(contentRect))
    {
        const Matrix4x4 toPanel = p->get_transform()->get_worldToLocalMatrix();
        script::ArrayOf<Vector3> corners = contentRect->worldCornerPoints();
        CornerBounds box;
        for (int32_t i = 0; i < 4; ++i)
            box.Add(toPanel.MultiplyPointAffine(corners[i]));
        bounds = box.Result(Vector3{0, 0, 0});
    }
    else
        bounds = KiteMath::CalculateRelativeWidgetBounds(p->get_transform(), target);
}

void UIDragObject::OnPress(bool isPressed)
{
    if (!KiteTools::GetActive(this) || !DragAlive(target))
        return;
    if (isPressed)
    {
        // The first touch keeps the target; a second press during it changes nothing, and OnDrag
        // and the release compare their touch with touchId.
        if (pressed)
            return;
        touchId = UICamera::activeTouchId;
        pressed = true;
        started = false;
        CancelMovement();
        // With no panel to stay in, confinement is switched off for good: this class doesn't turn
        // it on again, even if a panel appears later.
        if (keepInPanel && FindPanel() == nullptr)
            keepInPanel = false;
        // Measured once per press; OnDrag then shifts the box along with the target instead of
        // measuring again.
        if (keepInPanel)
            UpdateBounds();
        // A spring still running from an earlier release would pull the target away from the
        // finger.
        StopTargetSpring();
        const Vector3 point = UICamera::lastRayHit.get_point();
        Transform* frame = DragAlive(panel) ? panel->get_transform()
                                            : (DragAlive(UICamera::activeCamera) ? UICamera::activeCamera->get_transform()
                                                                                  : nullptr);
        // The plane goes through the touched point and faces along the panel's back axis, so a
        // tilted panel is dragged within its own surface. Without a panel the active camera's axis
        // serves, and failing that the world's.
        const Vector3 normal = frame != nullptr ? Quaternion::op_Multiply(frame->get_rotation(), Vector3::get_back())
                                                : Vector3::get_back();
        dragPlane = Plane::New(normal, point);
        lastPoint = point;
        return;
    }
    if (!pressed || touchId != UICamera::activeTouchId)
        return;
    pressed = false;
    UIPanel* p = FindPanel();
    // In this mode the drag may go past the edge, and the release starts the spring back. Momentum
    // is dropped when that happens, or the glide would work against the spring.
    if (keepInPanel && inertia == DragInertia::GlideAndSpring && p != nullptr &&
        p->ConstrainTargetToBounds(target, bounds, false))
        CancelMovement();
}

void UIDragObject::OnDrag(Vector2)
{
    if (!pressed || touchId != UICamera::activeTouchId || !KiteTools::GetActive(this) || !DragAlive(target))
        return;
    TouchRecord* touch = UICamera::activeTouch;
    if (touch != nullptr)
        touch->clickMode = ClickMode::UnlessMoved;
    Camera* camera = UICamera::activeCamera;
    if (!DragAlive(camera))
        return;
    const Vector2 at = PointerOf(touch);
    const Ray ray = camera->ScreenPointToRay(Vector3{at.x, at.y, 0});
    float distance = 0;
    // A ray that misses the plane leaves lastPoint alone, so the next hit covers the whole
    // distance since the last good one.
    if (!dragPlane.Raycast(ray, distance))
        return;
    const Vector3 point = ray.GetPoint(distance);
    Vector3 offset = point - lastPoint;
    lastPoint = point;
    // The first drag event after a press only updates lastPoint and moves nothing, so the target
    // doesn't jump by the distance covered before the drag began.
    if (!started)
    {
        started = true;
        offset = Vector3{0, 0, 0};
    }
    // The scale applies along the target's own axes, hence the trip to local space and back. With
    // the default (1, 1, 0) a local step of (3, 4, 2) becomes (3, 4, 0).
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        Vector3 local = target->InverseTransformDirection(offset);
        local = Vector3{local.x * scaleValue.x, local.y * scaleValue.y, local.z * scaleValue.z};
        offset = target->TransformDirection(local);
    }
    if (!Finite(offset))
        return;
    // Each drag event adds 0.67 of the scaled offset: with the default amount of 35, a step of 10
    // adds 10 * 0.35 * 0.67 = 2.345.
    if (inertia != DragInertia::Off)
        momentum = Vector3::Lerp(momentum, momentum + offset * (0.01f * momentumAmount), 0.67f);
    const Vector3 before = target->get_localPosition();
    Move(offset);
    if (keepInPanel)
    {
        const Vector3 change = target->get_localPosition() - before;
        // Shifted by the change really made, since Move rounds to whole pixels and the offset
        // itself may differ from it.
        bounds.set_center(bounds.get_center() + change);
        UIPanel* p = FindPanel();
        // Off and Glide hold the target inside at every step; GlideAndSpring leaves that to the
        // release.
        if (inertia != DragInertia::GlideAndSpring && p != nullptr && p->ConstrainTargetToBounds(target, bounds, true))
            CancelMovement();
    }
}

// Inside a panel the unrounded position is kept in targetPosition and only the shown one is
// rounded. In a glide with local steps of 0.4 it goes 0.4, 0.8, 1.2 and shows 0, 1, 1; rounding
// the shown position each time would never leave 0.
void UIDragObject::Move(Vector3 worldOffset)
{
    if (FindPanel() != nullptr)
    {
        targetPosition = targetPosition + worldOffset;
        target->set_position(targetPosition);
        // Whole pixels; halves go to the even neighbour (2.5 to 2, 3.5 to 4).
        const Vector3 local = target->get_localPosition();
        target->set_localPosition(Vector3{std::nearbyint(local.x), std::nearbyint(local.y), local.z});
        UIScrollView* view = panel->get_gameObject()->GetComponent<UIScrollView>();
        if (DragAlive(view))
            view->UpdateScrollbars(true);
    }
    else
        target->set_position(target->get_position() + worldOffset);
}

void UIDragObject::OnScroll(float value)
{
    if (!KiteTools::GetActive(this))
        return;
    // The minus is undone by LateUpdate, which subtracts wheel from momentum: a value of 1 with a
    // wheelMomentum of 1 makes wheel -0.05 and so first adds 0.05 to the momentum.
    wheel = wheel - wheelMomentum * (value * 0.05f);
}

// Runs the wheel push and the glide. While the touch holds the target, only the stored speeds
// change here, and the target itself is left to OnDrag.
void UIDragObject::LateUpdate()
{
    if (!DragAlive(target))
        return;
    const float dt = RealTime::get_deltaTime();
    momentum = momentum - wheel;
    // The push eases to zero over several frames and acts on momentum in each, so one wheel step
    // gives a smooth run instead of a jolt.
    wheel = KiteMath::SpringInterpolate(wheel, Vector3{0, 0, 0}, kWheelSpring, dt);
    // Taken from the shown position, so a glide after the release starts where the target really
    // stands.
    if (pressed)
        targetPosition = target->get_position();
    else
    {
        // Ends the glide below a length of 0.0001. Written as a negated >= so that a NaN momentum,
        // for which every comparison is false, stops here too.
        if (!(Vector3::SqrMagnitude(momentum) >= 0.0001f * 0.0001f))
            return;
        FindPanel();
        Move(KiteMath::DampenVelocity(momentum, kDampenStrength, dt));
        UIPanel* p = FindPanel();
        if (keepInPanel && p != nullptr)
        {
            UpdateBounds();
            // The cancel leaves no momentum, so the next frame returns early above and a spring
            // begun here can run undisturbed. If nothing had to be corrected, a leftover spring is
            // stopped, as it would fight the glide.
            if (p->ConstrainTargetToBounds(target, bounds, inertia == DragInertia::Off))
                CancelMovement();
            else
                StopTargetSpring();
        }
    }
    // Called for its effect on momentum, with the returned step unused. Speed built up in a drag
    // fades while the finger rests, so a late release glides less.
    KiteMath::DampenVelocity(momentum, kDampenStrength, dt);
}

// ---- UIDragScrollView

void UIDragScrollView::OnEnable()
{
    ownTransform = get_transform();
    if (!DragAlive(scrollView) && DragAlive(olderScrollView))
    {
        scrollView = olderScrollView;
        olderScrollView = nullptr;
    }
    FindScrollView();
}

// Sets autoFound when the view in use is the one found above this object, or when none was set,
// even if the search finds nothing. An assigned view that differs from the found one is kept.
void UIDragScrollView::FindScrollView()
{
    UIScrollView* found = FindInParents<UIScrollView>(get_transform());
    if (!DragAlive(scrollView))
    {
        scrollView = DragAlive(found) ? found : nullptr;
        autoFound = true;
    }
    else if (scrollView == found)
        autoFound = true;
    lastScrollView = scrollView;
}

bool UIDragScrollView::Usable()
{
    return DragAlive(scrollView) && KiteTools::GetActive(this);
}

void UIDragScrollView::OnPress(bool isPressed)
{
    // Each change of scrollView in this class ends in FindScrollView, which copies it to
    // lastScrollView, so a difference means an assignment from outside.
    if (autoFound && lastScrollView != scrollView)
    {
        // Set from outside: keep it.
        lastScrollView = scrollView;
        autoFound = false;
    }
    if (!Usable())
        return;
    // The release must reach the current view before the lookup below can replace it.
    scrollView->Press(isPressed);
    if (!isPressed && autoFound)
    {
        // The object may have moved under another view during the press.
        scrollView = nullptr;
        FindScrollView();
    }
}

void UIDragScrollView::OnDrag(Vector2)
{
    if (Usable())
        scrollView->Drag();
}

void UIDragScrollView::OnScroll(float value)
{
    if (Usable())
        scrollView->Scroll(value);
}

// ---- UIDragResize

void UIDragResize::OnDragStart()
{
    if (!DragAlive(target))
        return;
    script::ArrayOf<Vector3> corners = target->worldCornerPoints();
    // Three of the widget's corners span its plane, so the pointer is followed on the widget's
    // surface even when it is turned.
    dragPlane = Plane::New(corners[0], corners[1], corners[3]);
    const Ray ray = UICamera::activeRay();
    float distance = 0;
    if (!dragPlane.Raycast(ray, distance))
        return;
    rayStart = ray.GetPoint(distance);
    startLocalPosition = target->get_transform()->get_localPosition();
    startWidth = target->get_width();
    startHeight = target->get_height();
    // Set last, once the ray has hit and the snapshot is complete; until then OnDrag does nothing.
    resizing = true;
}

void UIDragResize::OnDrag(Vector2)
{
    if (!resizing || !DragAlive(target))
        return;
    const Ray ray = UICamera::activeRay();
    float distance = 0;
    if (!dragPlane.Raycast(ray, distance))
        return;
    Transform* t = target->get_transform();
    // Back to the snapshot first, so each size depends only on where the pointer is now, and
    // rounding or minimum sizes can't add up over a drag.
    t->set_localPosition(startLocalPosition);
    target->set_width(startWidth);
    target->set_height(startHeight);
    // The transform is moved only to turn the world offset into its parent's space; it goes back
    // before the resize.
    t->set_position(t->get_position() + (ray.GetPoint(distance) - rayStart));
    const Quaternion r = t->get_localRotation();
    const Quaternion back{-r.x, -r.y, -r.z, r.w}; // the inverse of a unit rotation
    // Turns the movement into the widget's own axes: for a widget rotated 90 degrees about z, (0,
    // 10) in the parent is (10, 0) along its width.
    const Vector3 movement = Quaternion::op_Multiply(back, t->get_localPosition() - startLocalPosition);
    t->set_localPosition(startLocalPosition);
    if (!Finite(movement))
        return;
    KiteMath::ResizeWidget(target, static_cast<PivotPoint>(pivot), movement.x, movement.y, minWidth, minHeight);
}

// ---- Registration

void UIDragObject::Register(script::ImageBuilder& image)
{
    // The numbers must stay equal to those of DragInertia in the header.
    image.Enum<DragInertia>("", "DragInertia").Constant("Off", 0).Constant("Glide", 1).Constant("GlideAndSpring", 2);
    using D = UIDragObject;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    // The strings are the registered names and may differ from the members: mDragScale and the
    // dragScale property both reach scaleValue.
    image.Class<UIDragObject>("", "UIDragObject")
        .Parent<MonoBehaviour>()
        .Field("target", &D::target)
        .Field("wheelMomentum", &D::wheelMomentum)
        .Field("keepInPanel", &D::keepInPanel)
        .Field("contentRect", &D::contentRect)
        .Field("inertia", &D::inertia)
        .Field("momentumAmount", &D::momentumAmount)
        .Field("mDragScale", &D::scaleValue, kPrivate)
        .Field("olderWheelFactor", &D::olderWheelFactor, kPrivate)
        .Field("dragPlane", &D::dragPlane, kPrivate)
        .Field("targetPosition", &D::targetPosition, kPrivate)
        .Field("lastPoint", &D::lastPoint, kPrivate)
        .Field("panel", &D::panel, kPrivate)
        .Field("momentum", &D::momentum, kPrivate)
        .Field("wheel", &D::wheel, kPrivate)
        .Field("bounds", &D::bounds, kPrivate)
        .Field("touchId", &D::touchId, kPrivate)
        .Field("started", &D::started, kPrivate)
        .Field("pressed", &D::pressed, kPrivate)
        .Property("dragScale", &D::get_dragScale, &D::set_dragScale)
        .Method("OnEnable", &D::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &D::OnDisable, script::kMethodPrivate)
        .Method("OnPress", &D::OnPress, script::kMethodPrivate)
        .Method("OnDrag", &D::OnDrag, script::kMethodPrivate)
        .Method("OnScroll", &D::OnScroll, script::kMethodPrivate)
        .Method("LateUpdate", &D::LateUpdate, script::kMethodPrivate)
        .Method("CancelMovement", &D::CancelMovement);
}

void UIDragScrollView::Register(script::ImageBuilder& image)
{
    using S = UIDragScrollView;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.Class<UIDragScrollView>("", "UIDragScrollView")
        .Parent<MonoBehaviour>()
        .Field("scrollView", &S::scrollView)
        .Field("olderScrollView", &S::olderScrollView, kPrivate)
        .Field("ownTransform", &S::ownTransform, kPrivate)
        .Field("lastScrollView", &S::lastScrollView, kPrivate)
        .Field("autoFound", &S::autoFound, kPrivate)
        .Method("OnEnable", &S::OnEnable, script::kMethodPrivate)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("OnPress", &S::OnPress, script::kMethodPrivate)
        .Method("OnDrag", &S::OnDrag, script::kMethodPrivate)
        .Method("OnScroll", &S::OnScroll, script::kMethodPrivate);
}

void UIDragResize::Register(script::ImageBuilder& image)
{
    using R = UIDragResize;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    // The pivot is registered as a plain integer; OnDrag casts it to PivotPoint.
    image.Class<UIDragResize>("", "UIDragResize")
        .Parent<MonoBehaviour>()
        .Field("target", &R::target)
        .Field("pivot", &R::pivot)
        .Field("minWidth", &R::minWidth)
        .Field("minHeight", &R::minHeight)
        .Field("dragPlane", &R::dragPlane, kPrivate)
        .Field("rayStart", &R::rayStart, kPrivate)
        .Field("startLocalPosition", &R::startLocalPosition, kPrivate)
        .Field("startWidth", &R::startWidth, kPrivate)
        .Field("startHeight", &R::startHeight, kPrivate)
        .Field("resizing", &R::resizing, kPrivate)
        .Method("OnDragStart", &R::OnDragStart, script::kMethodPrivate)
        .Method("OnDrag", &R::OnDrag, script::kMethodPrivate)
        .Method("OnDragEnd", &R::OnDragEnd, script::kMethodPrivate);
}
} // namespace zz::ui
