#pragma once
// Camera behaviours on the camera view base: CameraMount moves a
// character's camera rig to a target and mounts the camera on it;
// OrbitCamera keeps the camera at a distance and angle from its target,
// clamped to the playing area, optionally sweeping the angle. Beside them:
// the frustum gizmo, the UI camera attach, the focus state the camera
// manager keeps, and the 4:3 variant finder. Main thread only.
//
// The engine and the neighbours are reached through CameraRigServices: the
// default casts the ground ray through the physics bindings and answers
// from the engine where it can; the UI scene root's tagged camera and the
// manager's view scale answer "none" until the UI and the manager give them.
#include <cstdint>
#include <string>

#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "game/effects/CameraControl.h"
#include "game/services/assets/IndexedBehaviour.h"
#include "game/simulation/kernel/Fixed.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace ZazavEngine
{
class Camera;
class Component;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

// What the effects reach of the UI scene root (the screens' UiSceneRoot):
// its cameras by tag kind.
class IUiSceneRoot
{
public:
    virtual ~IUiSceneRoot() = default;
    virtual ZazavEngine::Camera* GetTaggedCamera(int32_t kind) = 0;
};

class CameraRigServices
{
public:
    virtual ~CameraRigServices() = default;
    // The first child of a transform, or null.
    virtual ZazavEngine::Transform* FirstChild(ZazavEngine::Transform* t);
    // Against the layer mask only; false without a hit (or without physics).
    virtual bool GroundRay(const ZazavEngine::Vector3& origin, const ZazavEngine::Vector3& direction, float maxDistance,
                           int32_t layerMask, ZazavEngine::Vector3& hit);
    virtual int32_t LayerNumber(const char* name);
    virtual void LogError(const std::string& message);
    virtual void StartOnMain(script::IEnumerator routine);
    virtual void SetViewScale(float scale);
    virtual void PopTo(CameraControl* view);
    virtual float GetViewValue();
    // The UI scene root, null before it exists (the screens install the hook).
    static inline IUiSceneRoot* (*uiSceneRoot)() = nullptr;
    virtual IUiSceneRoot* GetUiSceneRoot() { return uiSceneRoot != nullptr ? uiSceneRoot() : nullptr; }
    // Hands the camera to the component of the object that holds one.
    virtual void GiveCamera(ZazavEngine::GameObject* object, ZazavEngine::Camera* camera);
    virtual ZazavEngine::GameObject* FindObject(const std::string& name);
    virtual float ScreenAspect();
    // A component's own transform and an object's name.
    virtual ZazavEngine::Transform* OwnTransform(ZazavEngine::Component* c);
    virtual std::string NameOf(ZazavEngine::Component* c);
    // Pose and field of view of the manager's camera.
    virtual bool ManagerCamera(ZazavEngine::Vector3& position, ZazavEngine::Vector3& forward, float& fieldOfView);

    static CameraRigServices& Get();
    // The first installed stays (a second is refused with one warning);
    // null restores the default.
    static void Set(CameraRigServices* services);
};

class CameraMount : public CameraControl
{
public:
    static constexpr const char* GroundLayerName = "Ground";
    static constexpr float kRayLift = 20.0f;
    static constexpr float kRayLength = 100.0f;
    static constexpr const char* kNoRigError = ": camera mount has no rig (first child)";
    static constexpr const char* kNoMountPointError = ": camera rig has no mount point (first child of its first child)";

    ZazavEngine::Transform* target = nullptr;
    float ViewScale = 3.0f;
    float secondValue = 0.5f;
    int32_t Delay = 0;
    Fixed delayValue{};

    void SetTarget(ZazavEngine::Transform* t) override { target = t; }
    ZazavEngine::Transform* GetTarget() override { return target; }
    void DisableCamera();
    void Awake() { DisableCamera(); }
    // False when the rig or its mount point is missing (logged, nothing moved).
    bool FocusOn(ZazavEngine::Transform* focus);
    script::IEnumerator FinishFocus();
    // Where the rig stands for a target at p: the ground below within the
    // ray, else p itself.
    static ZazavEngine::Vector3 RigPosition(const ZazavEngine::Vector3& p);
    int32_t DelayTicks() const;
};

// The playing area's bounds along the view direction d (the game root's
// left and right edges) and along the second axis (d.z, d.y, d.x; its
// low and high limits).
struct OrbitBounds
{
    ZazavEngine::Vector3 direction{0.0f, 0.0f, 1.0f};
    float low = 0.0f, high = 0.0f;
    float secondLow = 0.0f, secondHigh = 0.0f;
};

class OrbitCamera : public CameraControl
{
public:
    static constexpr float pi = 3.1415927f;
    static constexpr float twoPi = 6.2831855f;

    ZazavEngine::Transform* target = nullptr;
    float height = 1.5f;
    float elevation = 3.0f;
    float angle = 0.0f;
    float distance = 5.0f;
    float minimumAngle = 0.0f;
    float maximumAngle = 360.0f;
    float speed = 0.05f;
    bool orbiting = true;
    bool reverse = false;
    bool loop = true;
    float orbitAngle = 0.0f;

    void SetTarget(ZazavEngine::Transform* t) override { target = t; }
    ZazavEngine::Transform* GetTarget() override { return target; }
    void UpdateView() override { UpdateOrbit(); }
    void Follow(ZazavEngine::Transform* t);
    void UpdateOrbit();
    // The sweep of one frame with the game clock's delta.
    void AdvanceSweep(float deltaTime);
    // Camera position and rotation for a focus point at angle a; bounds
    // null: no clamp.
    // The camera looks along lookDirection (minus the offset).
    void Place(const ZazavEngine::Vector3& focus, float a, const OrbitBounds* bounds, ZazavEngine::Vector3& position,
               ZazavEngine::Vector3& lookDirection) const;
    ZazavEngine::Vector3 GetFocusPoint();

    static void StepAngle(float& current, float targetAngle, float stepScale);
    static float DegToRad(float degrees) { return static_cast<float>(static_cast<double>(degrees) * pi / 180.0); }
    static float Abs(float v) { return v < 0.0f ? -v : v; }
    // The roster's bounds, or false when there is no roster object.
    static bool RosterBounds(OrbitBounds& bounds);

private:
    void PlaceAt(float a);
};

// The view a scene opens with: at Start it goes on the scene camera
// manager's stack without transition (nothing without a manager or a view).
class SceneStartView : public ZazavEngine::MonoBehaviour
{
public:
    CameraControl* view = nullptr;
    // False when nothing was pushed.
    bool Start();
};

struct SceneObjectFinder
{
    static constexpr const char* AspectVariantSuffix = "_4x3";
    static ZazavEngine::GameObject* FindForAspect(const std::string& name);
};

class CameraFrustumGizmo : public ZazavEngine::MonoBehaviour
{
public:
    void OnDrawGizmos();
};

class UiCameraAttach : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr float kDepth = 5.0f;
    // False, with nothing changed, without a live tagged camera.
    bool Attach();
};

class CameraFocusState : public IndexedBehaviour
{
public:
    float ViewValue = 1.0f;
    int32_t Active = 1;
    CameraControl* Control = nullptr;
    ZazavEngine::Transform* Target = nullptr;
    ZazavEngine::Vector3 FocusOffset{0.0f, 0.0f, 0.0f};
    ZazavEngine::Vector3 CameraPosition{0.0f, 0.0f, 0.0f};
    float FieldOfView = 0.0f;
    int32_t Spare = 0;

    // A null control raises the null-reference error after it is stored.
    void SetControl(CameraControl* control);
    void Capture(ZazavEngine::Transform* target);
    // Capture with the target's and the camera's poses given.
    void CaptureAt(const ZazavEngine::Vector3& targetPosition, const ZazavEngine::Vector3& cameraPosition,
                   const ZazavEngine::Vector3& cameraForward, float fieldOfView);
};

void RegisterCameraRigClasses(script::ImageBuilder& image);

} // namespace zz::game
