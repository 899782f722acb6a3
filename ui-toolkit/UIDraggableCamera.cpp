/*
 * Moves a camera against the drag and keeps its view on the widgets under boundsRoot. UIDragCamera
 * passes events to Press, Drag and Scroll; Press measures the bounds, Drag moves the camera and
 * builds momentum, and Update plays momentum and wheel out while nothing is pressed.
 * ConstrainToBounds serves them all and relies on bounds measured earlier by Press or Update.
 * Correction is either immediate or done by a SpringPosition on the same object, which has to be
 * stopped whenever a drag or free glide takes over.
 */
#include "ui-toolkit/UIDraggableCamera.h"

#include <cmath>
#include <string>

#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Rect.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIRoot.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool CamAlive(Object* o)
{
    return Object::op_Implicit(o);
}

float Length(Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
} // namespace

void UIDraggableCamera::Awake()
{
    ownCamera = get_gameObject()->GetComponent<Camera>();
    if (!CamAlive(ownCamera))
        ownCamera = nullptr;
    ownTransform = get_transform();
}

void UIDraggableCamera::Start()
{
    UIRoot* root = FindInParents<UIRoot>(get_gameObject());
    uiRoot = CamAlive(root) ? root : nullptr;
    // Covers a Start that comes before Awake has filled in the camera and transform.
    if (ownTransform == nullptr)
        Awake();
    // Without a bounds root the component reports its place in the hierarchy and disables itself.
    if (!CamAlive(boundsRoot))
    {
        const std::string text = KiteTools::GetHierarchy(get_gameObject()) + kNoBoundsRootText;
        Debug::LogError(script::StringNew(text.c_str()), this);
        set_enabled(false);
    }
}

void UIDraggableCamera::StopSpring()
{
    SpringPosition* sp = get_gameObject()->GetComponent<SpringPosition>();
    if (CamAlive(sp))
        sp->set_enabled(false);
}

// Compares the camera's visible rectangle with the stored bounds, both in world space, and
// corrects x and y only. It doesn't measure the widgets itself, so a caller needs fresh bounds
// first.
bool UIDraggableCamera::ConstrainToBounds(bool immediate)
{
    if (!CamAlive(ownTransform) || !CamAlive(boundsRoot) || !CamAlive(ownCamera))
        return false;
    // With no children there is nothing to keep in view.
    if (boundsRoot->get_childCount() == 0)
        return false;
    const Rect view = ownCamera->get_rect();
    const float w = float(Screen::get_width()), h = float(Screen::get_height());
    // The camera's rect is a fraction of the screen, so it is scaled to pixels first: an xMin of
    // 0.5 on a screen 800 wide is pixel 400.
    const Vector3 lo = ownCamera->ScreenToWorldPoint(Vector3{view.get_xMin() * w, view.get_yMin() * h, 0});
    const Vector3 hi = ownCamera->ScreenToWorldPoint(Vector3{view.get_xMax() * w, view.get_yMax() * h, 0});
    const Vector3 bmin = bounds.get_min(), bmax = bounds.get_max();
    const Vector2 o = KiteMath::ConstrainOffset(Vector2{bmin.x, bmin.y}, Vector2{bmax.x, bmax.y}, Vector2{lo.x, lo.y},
                                                Vector2{hi.x, hi.y});
    // The negated test also turns away a NaN length, which would otherwise end up in the camera's
    // position.
    if (!(Length(o) > 0.0f))
        return false;
    const Vector3 to = ownTransform->get_position() - Vector3{o.x, o.y, 0};
    if (immediate)
        ownTransform->set_position(to);
    else
    {
        SpringPosition* sp = SpringPosition::Begin(get_gameObject(), to, kSpringStrength);
        // The goal is a world position, so the spring must work in world space; ignoring the time
        // scale lets it finish while the game is paused.
        sp->ignoreTimeScale = true;
        sp->worldSpace = true;
    }
    // Also true when the spring has only begun and the camera is not there yet.
    return true;
}

void UIDraggableCamera::Press(bool isPressed)
{
    // Reset ahead of the bounds check, so each new press gets its own smooth start.
    if (isPressed)
        dragStarted = false;
    if (!CamAlive(boundsRoot))
        return;
    pressed = isPressed;
    if (isPressed)
    {
        // This box serves the whole drag, as Drag doesn't measure again. Leftover momentum, wheel
        // push and spring are cleared so that the camera stops under the finger.
        bounds = KiteMath::CalculateWorldWidgetBounds(boundsRoot);
        momentumValue = Vector2{0, 0};
        wheel = 0;
        StopSpring();
    }
    else if (inertia == DragInertia::GlideAndSpring)
        ConstrainToBounds(false);
}

void UIDraggableCamera::Drag(Vector2 delta)
{
    // With smoothStart the first drag event is dropped, so the camera doesn't jump by the movement
    // that set off the drag.
    if (smoothStart && !dragStarted)
    {
        dragStarted = true;
        return;
    }
    if (UICamera::activeTouch != nullptr)
        UICamera::activeTouch->clickMode = ClickMode::UnlessMoved;
    if (uiRoot != nullptr && CamAlive(uiRoot))
    {
        // Converts screen pixels to the root's units: with an adjustment of 2, a drag of 5 pixels
        // counts as 10.
        const float k = uiRoot->GetPixelSizeAdjustment(Screen::get_height());
        delta = Vector2{delta.x * k, delta.y * k};
    }
    // The minus makes the widgets seem to follow the finger: 10 to the right at a scale of 1 moves
    // the camera 10 to the left.
    const Vector2 offset{delta.x * -dragScale.x, delta.y * -dragScale.y};
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !CamAlive(ownTransform))
        return;
    ownTransform->set_localPosition(ownTransform->get_localPosition() + Vector3{offset.x, offset.y, 0});
    const float k = 0.01f * momentumAmount;
    // Adds 0.67 of the scaled offset per event; at the default amount of 35, an offset of 10 adds
    // 10 * 0.35 * 0.67 = 2.345.
    momentumValue = Vector2::Lerp(momentumValue, Vector2{momentumValue.x + offset.x * k, momentumValue.y + offset.y * k},
                                  0.67f);
    // Off and Glide correct at every step and lose their momentum at the edge; GlideAndSpring
    // waits for the release.
    if (inertia != DragInertia::GlideAndSpring && ConstrainToBounds(true))
    {
        momentumValue = Vector2{0, 0};
        wheel = 0;
    }
}

void UIDraggableCamera::Scroll(float value)
{
    if (!KiteTools::GetActive(this))
        return;
    // Turning the wheel the other way drops what is left of the old push: with wheel at -0.2, a
    // value of 1 and a factor of 0.5 give 0.5, not 0.3.
    if ((wheel >= 0.0f) != (value >= 0.0f)) // the sign of 0 counts as positive
        wheel = 0;
    wheel += value * wheelFactor;
}

// Glides only while not pressed; during a press it keeps the spring off, clears the wheel push and
// lets momentum fade.
void UIDraggableCamera::Update()
{
    const float dt = RealTime::get_deltaTime();
    if (pressed)
        StopSpring();
    else
    {
        // The push feeds momentum in each frame while it eases to zero: a wheel of 0.1 at a scale
        // of 1 adds 2 in the first.
        momentumValue = Vector2{momentumValue.x + dragScale.x * (wheel * 20.0f),
                                momentumValue.y + dragScale.y * (wheel * 20.0f)};
        wheel = KiteMath::SpringInterpolate(wheel, 0.0f, 20.0f, dt);
        if (Length(momentumValue) > 0.01f && CamAlive(ownTransform))
        {
            // DampenVelocity both returns this frame's step and reduces momentumValue, which is
            // what ends the glide.
            const Vector2 step = KiteMath::DampenVelocity(momentumValue, 9.0f, dt);
            ownTransform->set_localPosition(ownTransform->get_localPosition() + Vector3{step.x, step.y, 0});
            // Measured again each frame, since the widgets may have moved or changed since the
            // press.
            if (CamAlive(boundsRoot))
                bounds = KiteMath::CalculateWorldWidgetBounds(boundsRoot);
            // Only Off corrects at once here; the other modes use the spring. If the view is
            // already inside, an older spring is stopped so that it can't pull against the glide.
            if (!ConstrainToBounds(inertia == DragInertia::Off))
                StopSpring();
            // Leaves before the reset below, so the rest of the wheel push carries over to the
            // next frame.
            return;
        }
    }
    wheel = 0;
    KiteMath::DampenVelocity(momentumValue, 9.0f, dt);
}

// ---- UIDragCamera

void UIDragCamera::Awake()
{
    // An assigned camera is kept; only an empty or dead reference is replaced by one found from
    // this object upwards.
    if (!CamAlive(draggableCamera))
    {
        UIDraggableCamera* found = FindInParents<UIDraggableCamera>(get_gameObject());
        draggableCamera = CamAlive(found) ? found : nullptr;
    }
}

// Presses, releases, drags and wheel turns all pass this test, so none is forwarded while this
// object is inactive or its camera is gone.
bool UIDragCamera::Usable()
{
    return KiteTools::GetActive(this) && CamAlive(draggableCamera);
}

void UIDragCamera::OnPress(bool isPressed)
{
    if (Usable())
        draggableCamera->Press(isPressed);
}

void UIDragCamera::OnDrag(Vector2 delta)
{
    if (Usable())
        draggableCamera->Drag(delta);
}

void UIDragCamera::OnScroll(float value)
{
    if (Usable())
        draggableCamera->Scroll(value);
}

// ---- Registration

void UIDraggableCamera::Register(script::ImageBuilder& image)
{
    using C = UIDraggableCamera;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    // momentumValue is registered twice: as the private field mMomentum and through the momentum
    // property.
    image.Class<UIDraggableCamera>("", "UIDraggableCamera")
        .Parent<MonoBehaviour>()
        .Field("boundsRoot", &C::boundsRoot)
        .Field("dragScale", &C::dragScale)
        .Field("wheelFactor", &C::wheelFactor)
        .Field("inertia", &C::inertia)
        .Field("smoothStart", &C::smoothStart)
        .Field("momentumAmount", &C::momentumAmount)
        .Field("ownCamera", &C::ownCamera, kPrivate)
        .Field("ownTransform", &C::ownTransform, kPrivate)
        .Field("pressed", &C::pressed, kPrivate)
        .Field("mMomentum", &C::momentumValue, kPrivate)
        .Field("bounds", &C::bounds, kPrivate)
        .Field("wheel", &C::wheel, kPrivate)
        .Field("uiRoot", &C::uiRoot, kPrivate)
        .Field("dragStarted", &C::dragStarted, kPrivate)
        .Property("momentum", &C::get_momentum, &C::set_momentum)
        .Method("Awake", &C::Awake, script::kMethodPrivate)
        .Method("Start", &C::Start, script::kMethodPrivate)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Method("Press", &C::Press)
        .Method("Drag", &C::Drag)
        .Method("Scroll", &C::Scroll)
        .Method("ConstrainToBounds", &C::ConstrainToBounds);
}

void UIDragCamera::Register(script::ImageBuilder& image)
{
    using D = UIDragCamera;
    image.Class<UIDragCamera>("", "UIDragCamera")
        .Parent<MonoBehaviour>()
        .Field("draggableCamera", &D::draggableCamera)
        .Method("Awake", &D::Awake, script::kMethodPrivate)
        .Method("OnPress", &D::OnPress, script::kMethodPrivate)
        .Method("OnDrag", &D::OnDrag, script::kMethodPrivate)
        .Method("OnScroll", &D::OnScroll, script::kMethodPrivate);
}
} // namespace zz::ui
