/*
 * Places cameras in a battle scene and reaches the engine and game services through one
 * replaceable object. A mount detaches its rig, stands it on the ground at the target, hangs
 * itself on the rig, and leaves the view change to a delayed routine. The orbit camera advances an
 * angle each update, turns it into an offset from its focus and clamps the result to the stage.
 * The smaller helpers push an opening view, find objects by screen shape, draw a frustum, attach
 * to the UI camera and record where the camera stood relative to a target.
 */
#include "game/effects/cameras/CameraRigs.h"

#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Gizmos.h"
#include "engine-api/LayerMask.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/Physics.h"
#include "engine-api/RaycastHit.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/root/GameRoot.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/SceneQuery.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// ---- Services.

namespace
{
// Answers while nothing is installed in the slot, so Get can return a reference and callers need
// no null check.
CameraRigServices g_defaultServices;
ServiceSlot<CameraRigServices> g_services("CameraRigServices.Set");

bool Alive(Object* o) { return o != nullptr && Object::op_Implicit(o); }
} // namespace

CameraRigServices& CameraRigServices::Get()
{
    return g_services.Get() != nullptr ? *g_services.Get() : g_defaultServices;
}
void CameraRigServices::Set(CameraRigServices* services) { g_services.Install(services); }

// Null or destroyed input gives null.
Transform* CameraRigServices::FirstChild(Transform* t)
{
    if (!Alive(t) || t->get_childCount() <= 0)
        return nullptr;
    return t->GetChild(0);
}

bool CameraRigServices::GroundRay(const Vector3& origin, const Vector3& direction, float maxDistance,
                                  int32_t layerMask, Vector3& hit)
{
    ZazavEngine::RaycastHit found{};
    if (!ZazavEngine::Physics::Raycast(origin, direction, found, maxDistance, layerMask))
        return false;
    // Written only on a hit; a miss leaves the caller's value alone.
    hit = found.get_point();
    return true;
}

int32_t CameraRigServices::LayerNumber(const char* name)
{
    return ZazavEngine::LayerMask::NameToLayer(script::StringNew(name));
}

void CameraRigServices::LogError(const std::string& message) { GameDebug::LogError(message.c_str()); }

void CameraRigServices::StartOnMain(script::IEnumerator routine)
{
    // Without a GameMain the routine is dropped: FocusOn still returns true, but its view scale
    // and pop do not follow.
    if (GameMain* main = GameMain::get_Instance())
        main->StartFrameRoutine(routine);
}

void CameraRigServices::SetViewScale(float) {}

void CameraRigServices::PopTo(CameraControl* view)
{
    if (SceneCameraManager* manager = SceneCameraManager::get_Instance())
        manager->PopTo(view, true);
}

float CameraRigServices::GetViewValue()
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    // 1 without a manager, the same value a fresh CameraFocusState starts with.
    return manager != nullptr ? manager->GetTopViewValue() : 1.0f;
}

void CameraRigServices::GiveCamera(ZazavEngine::GameObject*, ZazavEngine::Camera*) {}

ZazavEngine::GameObject* CameraRigServices::FindObject(const std::string& name)
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::Find(script::StringNew(name.c_str()));
    // A destroyed object becomes a plain null, which lets FindForAspect test the result with a
    // bare pointer check.
    return Alive(go) ? go : nullptr;
}

float CameraRigServices::ScreenAspect()
{
    // Both sides are cast before dividing: 1024 by 768 gives 1.333, where integer division would
    // give 1.
    return static_cast<float>(ZazavEngine::Screen::get_width()) / static_cast<float>(ZazavEngine::Screen::get_height());
}

Transform* CameraRigServices::OwnTransform(ZazavEngine::Component* c) { return c->get_transform(); }

std::string CameraRigServices::NameOf(ZazavEngine::Component* c)
{
    return lookup_detail::Utf8(c->get_name());
}

bool CameraRigServices::ManagerCamera(Vector3& position, Vector3& forward, float& fieldOfView)
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    // On false the three outputs keep the caller's values.
    if (!Alive(manager))
        return false;
    Transform* t = manager->get_transform();
    position = t->get_position();
    forward = t->get_forward();
    fieldOfView = manager->GetFieldOfView();
    return true;
}

// ---- CameraMount.

void CameraMount::DisableCamera()
{
    CameraControl::DisableCamera();
    // Delay holds the raw bits of a Fixed, not whole seconds. DelayTicks reads only this converted
    // copy, so a change to Delay counts from the next DisableCamera, which Awake also calls.
    delayValue = Fixed::FromRaw(Delay);
}

int32_t CameraMount::DelayTicks() const { return GameTime::FixedSecondsToTicks(delayValue); }

Vector3 CameraMount::RigPosition(const Vector3& p)
{
    CameraRigServices& s = CameraRigServices::Get();
    // Turns the layer's number into its single bit; the & 31 keeps the shift count within the
    // width of the mask.
    const int32_t mask = 1 << (s.LayerNumber(GroundLayerName) & 31);
    Vector3 hit{};
    // The ray starts 20 above p and runs 100 down, so it covers from 20 above to 80 below. For p
    // at height 2 that is 22 to -78, which also finds ground lying somewhat above the target.
    if (s.GroundRay(p + Vector3::get_up() * kRayLift, Vector3::get_up() * -1.0f, kRayLength, mask, hit))
        return hit;
    return p;
}

bool CameraMount::FocusOn(Transform* focus)
{
    // Stored before the null check, so a null focus clears the target and then throws.
    SetTarget(focus);
    if (focus == nullptr)
        throw NullReferenceError("CameraMount.FocusOn: null target");
    CameraRigServices& s = CameraRigServices::Get();
    Transform* self = s.OwnTransform(this);
    // The scene data may lack either child: say which, and move nothing.
    Transform* rig = s.FirstChild(self);
    if (rig == nullptr)
    {
        s.LogError(s.NameOf(this) + kNoRigError);
        return false;
    }
    // The expected chain is camera, rig, arm, mount, each the first child of the one before. All
    // of it is checked before the first transform is changed.
    Transform* arm = s.FirstChild(rig);
    Transform* mount = arm != nullptr ? s.FirstChild(arm) : nullptr;
    if (mount == nullptr)
    {
        s.LogError(s.NameOf(this) + kNoMountPointError);
        return false;
    }
    // The rig starts as a child of this camera, and the camera is about to become its descendant.
    // Detaching it first avoids a cycle in the hierarchy. The rig stays detached afterwards, so it
    // must be the first child again before another call.
    rig->SetParent(nullptr);
    const Vector3 p = focus->get_position();
    rig->set_position(p);
    rig->set_rotation(focus->get_rotation());
    // The rig takes its turn from the target but its height from the ground beneath, so a target
    // in mid-air does not lift it.
    rig->set_position(RigPosition(p));
    self->SetParent(mount);
    // SetParent keeps the world pose, so the local one is reset to put the camera exactly on the
    // mount.
    self->set_localPosition(Vector3::get_zero());
    self->set_localRotation(Quaternion::get_identity());
    self->set_localScale(Vector3::get_one());
    s.StartOnMain(FinishFocus());
    return true;
}

script::IEnumerator CameraMount::FinishFocus()
{
    int32_t ticks = DelayTicks();
    // Hands the tick count to the runner as a boxed int; the rest runs once the routine is
    // resumed. The services are fetched after that, so the ones then installed are used.
    co_yield script::Box(script::ClassOf<int32_t>(), &ticks);
    CameraRigServices& s = CameraRigServices::Get();
    s.SetViewScale(ViewScale);
    s.PopTo(this);
}

// ---- OrbitCamera.

void OrbitCamera::StepAngle(float& current, float targetAngle, float stepScale)
{
    if (current == targetAngle)
    {
        current = targetAngle;
        return;
    }
    // A speed of 1 would be one and a half turns a second. At the default 0.05 that is 0.075
    // turns, or 27 degrees a second, so 360 degrees take about 13.3 seconds. The tests below stop
    // on the target instead of passing it.
    const float step = twoPi * stepScale * 1.5f;
    if (current < targetAngle)
        current = current + step >= targetAngle ? targetAngle : current + step;
    else
        current = current - step <= targetAngle ? targetAngle : current - step;
}

void OrbitCamera::AdvanceSweep(float deltaTime)
{
    const float scale = deltaTime * speed;
    const float maxRad = DegToRad(maximumAngle);
    const float minRad = DegToRad(minimumAngle);
    if (!reverse)
    {
        StepAngle(orbitAngle, maxRad, scale);
        if (orbitAngle >= maxRad)
        {
            // StepAngle stops exactly on maxRad, so the subtraction restarts the sweep at 0. With
            // the default maximum of 360 degrees both angles point the same way and the camera
            // does not jump.
            if (loop)
                orbitAngle -= maxRad;
            else
                reverse = true;
        }
    }
    else
    {
        StepAngle(orbitAngle, minRad, scale);
        if (orbitAngle <= minRad)
        {
            if (loop)
                orbitAngle = maxRad - orbitAngle;
            else
                reverse = false;
        }
    }
    // Place works from angle while the sweep keeps its own orbitAngle, so an angle set from
    // outside is overwritten on the next update while orbiting is on.
    angle = orbitAngle;
}

void OrbitCamera::Place(const Vector3& focus, float a, const OrbitBounds* bounds, Vector3& position,
                        Vector3& lookDirection) const
{
    // At angle 0 the camera stands on the negative z side. With the defaults and the focus at the
    // origin, the offset is (0, 3, -5) and the position (0, 4.5, -5); a quarter turn moves it to
    // (5, 4.5, 0).
    const Vector3 offset{std::sin(a) * distance, elevation, -std::cos(a) * distance};
    Vector3 p = focus + Vector3::get_up() * height + offset;
    if (bounds != nullptr)
    {
        const Vector3 d = bounds->direction;
        // Moves p along d by just the amount it is outside, which needs d to have length 1. With d
        // = (1, 0, 0), low -8 and p.x -10, t is -10 and p moves by 2 to -8.
        const float t = Vector3::Dot(d, p);
        if (t < bounds->low)
            p = p + d * (bounds->low - t);
        if (t > bounds->high)
            p = p + d * (bounds->high - t);
        // Swapping x and z turns (1, 0, 0) into (0, 0, 1), the axis across the stage. Its distance
        // is measured on the already clamped p.
        const Vector3 e{d.z, d.y, d.x};
        const float t2 = Vector3::Dot(e, p);
        if (t2 < bounds->secondLow)
            p = p + e * (bounds->secondLow - t2);
        if (t2 > bounds->secondHigh)
            p = p + e * (bounds->secondHigh - t2);
    }
    position = p;
    // Taken from the offset, not from the clamped position: at a bound the camera stops moving but
    // keeps its viewing direction instead of turning towards the focus.
    lookDirection = Vector3::op_UnaryNegation(offset);
}

bool OrbitCamera::RosterBounds(OrbitBounds& bounds)
{
    GameRoot* root = GameRoot::GetRoster();
    if (!Alive(root))
        return false;
    // Along the view direction (x at the default angle) the stage's edges,
    // widened for the screen's aspect; across it the limits.
    bounds.direction = SceneQuery::GetDirectionFromAngle();
    bounds.low = root->GetLeftEdge();
    bounds.high = root->GetRightEdge();
    bounds.secondLow = root->GetLimitLow();
    bounds.secondHigh = root->GetLimitHigh();
    return true;
}

Vector3 OrbitCamera::GetFocusPoint()
{
    if (Alive(target))
        return target->get_position();
    return CameraRigServices::Get().OwnTransform(this)->get_position();
}

void OrbitCamera::PlaceAt(float a)
{
    OrbitBounds bounds;
    // Without a live roster the bounds are not filled in, so null is passed and the camera is not
    // clamped.
    const bool clamp = RosterBounds(bounds);
    Vector3 position{}, look{};
    Place(GetFocusPoint(), a, clamp ? &bounds : nullptr, position, look);
    Transform* self = CameraRigServices::Get().OwnTransform(this);
    self->set_position(position);
    self->set_rotation(Quaternion::LookRotation(look, Vector3::get_up()));
}

void OrbitCamera::Follow(Transform* t)
{
    SetTarget(t);
    // Places the camera at once at the current angle, without advancing the sweep.
    PlaceAt(angle);
}

void OrbitCamera::UpdateOrbit()
{
    if (orbiting)
        AdvanceSweep(GameTime::GetGameClock().GetDeltaTime());
    // Runs with orbiting off too, so the camera keeps following a moving target at a fixed angle.
    PlaceAt(angle);
}

bool SceneStartView::Start()
{
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (manager == nullptr || !Object::op_Implicit(view))
        return false;
    manager->PushView(view, false);
    return true;
}

// ---- Finder, gizmo, UI attach, focus state.

ZazavEngine::GameObject* SceneObjectFinder::FindForAspect(const std::string& name)
{
    CameraRigServices& s = CameraRigServices::Get();
    // The tolerance accepts 4:3 sizes such as 1024 by 768 despite rounding, but not 1280 by 1024
    // (1.25). Where no variant object exists, the plain name is looked up.
    if (std::fabs(s.ScreenAspect() - 1.3333334f) < 0.001f)
        if (ZazavEngine::GameObject* variant = s.FindObject(name + AspectVariantSuffix))
            return variant;
    return s.FindObject(name);
}

void CameraFrustumGizmo::OnDrawGizmos()
{
    using ZazavEngine::Gizmos;
    // The gizmo matrix is shared by all gizmo drawing, so it is put back at the end.
    const ZazavEngine::Matrix4x4 saved = Gizmos::get_matrix();
    Transform* t = get_transform();
    // Scale is fixed at one so that the object's own scale does not stretch the drawn shape.
    Gizmos::set_matrix(ZazavEngine::Matrix4x4::TRS(t->get_position(), t->get_rotation(), Vector3::get_one()));
    if (ZazavEngine::Camera* camera = GetComponent<ZazavEngine::Camera>(); Alive(camera))
    {
        const float nearPlane = camera->get_nearClipPlane();
        const float farPlane = camera->get_farClipPlane();
        if (camera->get_orthographic())
        {
            const float size = camera->get_orthographicSize();
            // The orthographic size is half the view's height. Size 5, aspect 1.6 and planes at 1
            // and 21 give a box 16 wide, 10 high and 20 deep, centred at z 11.
            Gizmos::DrawWireCube({0.0f, 0.0f, (nearPlane + farPlane) / 2.0f},
                                 {size * 2.0f * camera->get_aspect(), size * 2.0f, farPlane - nearPlane});
        }
        else
            Gizmos::DrawFrustum(Vector3::get_zero(), camera->get_fieldOfView(), farPlane, nearPlane,
                                camera->get_aspect());
    }
    Gizmos::set_matrix(saved);
}

bool UiCameraAttach::Attach()
{
    CameraRigServices& s = CameraRigServices::Get();
    IUiSceneRoot* root = s.GetUiSceneRoot();
    ZazavEngine::Camera* camera = root != nullptr ? root->GetTaggedCamera(0) : nullptr;
    if (!Alive(camera))
        return false;
    s.GiveCamera(get_gameObject(), camera);
    Transform* self = s.OwnTransform(this);
    self->SetParent(camera->get_transform());
    self->set_localPosition({0.0f, 0.0f, kDepth});
    // Only success switches the component off; after a failed call it stays enabled and Attach can
    // be called again.
    set_enabled(false);
    return true;
}

void CameraFocusState::SetControl(CameraControl* control)
{
    Control = control;
    if (control == nullptr)
        throw NullReferenceError("CameraFocusState.SetControl: null control");
    // The state takes a reference on the control it keeps. This has to follow the null check,
    // which throws with the null already stored.
    control->AddRef();
    ViewValue = CameraRigServices::Get().GetViewValue();
}

void CameraFocusState::Capture(Transform* target)
{
    // Target changes even when there is no manager camera; the offset, position and field of view
    // then keep their earlier values. With a camera, target must not be null.
    Target = target;
    Vector3 position{}, forward{0.0f, 0.0f, 1.0f};
    float fov = 0.0f;
    if (!CameraRigServices::Get().ManagerCamera(position, forward, fov))
        return;
    CaptureAt(target->get_position(), position, forward, fov);
}

void CameraFocusState::CaptureAt(const Vector3& targetPosition, const Vector3& cameraPosition,
                                 const Vector3& cameraForward, float fieldOfView)
{
    // Depth of the target along the view axis, for a forward vector of length 1. Camera (0, 2,
    // -10) looking along z and target (1, 0, 0) give d = 10, axis point (0, 2, 0) and FocusOffset
    // (-1, 2, 0). Adding that offset to the target gives the point at its depth in the middle of
    // the view.
    const float d = Vector3::Dot(targetPosition, cameraForward) - Vector3::Dot(cameraPosition, cameraForward);
    const Vector3 axisPoint = cameraPosition + cameraForward * d;
    FocusOffset = axisPoint - targetPosition;
    CameraPosition = cameraPosition;
    FieldOfView = fieldOfView;
    Spare = 0;
}

void RegisterCameraRigClasses(script::ImageBuilder& image)
{
    // Delay is registered but delayValue is not, because Awake derives it.
    image.Class<CameraMount>("", "CameraMount")
        .Parent<CameraControl>()
        .Field(ZZ_MEMBER(CameraMount, ViewScale))
        .Field(ZZ_MEMBER(CameraMount, Delay))
        .Method(ZZ_MEMBER(CameraMount, Awake));
    // The tuning values and switches are registered; angle and orbitAngle are not, as the sweep
    // works them out while running.
    image.Class<OrbitCamera>("", "OrbitCamera")
        .Parent<CameraControl>()
        .Field(ZZ_MEMBER(OrbitCamera, target))
        .Field(ZZ_MEMBER(OrbitCamera, height))
        .Field(ZZ_MEMBER(OrbitCamera, elevation))
        .Field(ZZ_MEMBER(OrbitCamera, distance))
        .Field(ZZ_MEMBER(OrbitCamera, minimumAngle))
        .Field(ZZ_MEMBER(OrbitCamera, maximumAngle))
        .Field(ZZ_MEMBER(OrbitCamera, speed))
        .Field(ZZ_MEMBER(OrbitCamera, orbiting))
        .Field(ZZ_MEMBER(OrbitCamera, reverse))
        .Field(ZZ_MEMBER(OrbitCamera, loop))
        .Method(ZZ_MEMBER(OrbitCamera, UpdateOrbit));
    image.Class<SceneStartView>("", "SceneStartView")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(SceneStartView, view))
        .Method(ZZ_MEMBER(SceneStartView, Start));
    image.Class<CameraFrustumGizmo>("", "CameraFrustumGizmo")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(CameraFrustumGizmo, OnDrawGizmos));
    image.Class<UiCameraAttach>("", "UiCameraAttach")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method(ZZ_MEMBER(UiCameraAttach, Attach));
}

} // namespace zz::game
