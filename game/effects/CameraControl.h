#pragma once
// CameraControl: the base of every camera view. A view is a script
// component on a camera object whose own camera never renders: the scene
// camera manager keeps views on its stack and composes the one real camera
// from them. A view counts how often it is on the stack (or held by a
// transition), may be persistent (never counted, never destroyed by the
// manager), may be cut on pop (leaves without a transition) and remembers
// the simulation tick it was set up at. Main thread only.
//
// Aliases of the manager's side, one thing each: Acquire = AddRef,
// GetUseCount = GetRefCount, IsCounted = IsTransient, GetCreatedTick =
// GetSetUpTick, freezeOnPop = cutOnPop, GetFog = GetArea (with the default
// fog), NotifyA / NotifyB = OnEnter / OnLeave, AppendDebugText = Dump.
#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/simulation/AreaParams.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

// What views and the camera manager need of the scene's shader library:
// its area settings, the shader refresh of a copied prefab and its skybox
// on the manager's object. Unset while the scene has no library: the
// default area, no refresh, no skybox change.
struct ViewShaderLibrary
{
    static inline const AreaParams* (*getArea)() = nullptr;
    static inline void (*refreshShaders)(ZazavEngine::GameObject* object) = nullptr;
    static inline void (*applySkybox)(ZazavEngine::GameObject* managerObject) = nullptr;
};

class CameraControl : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kShutDownTick = 2147483647;
    static constexpr float kNoCameraFieldOfView = 30.0f;
    static constexpr const char* kDumpLabel = "View ";
    static constexpr const char* kDumpSeparator = " on ";

    int32_t refCount = 0;
    int32_t setUpTick = 0;
    bool persistent = false;
    bool cutOnPop = false;
    ZazavEngine::Camera* camera = nullptr;

    // The overridable operations, in order.
    virtual void UpdateView() {}
    virtual void SetTarget(ZazavEngine::Transform*) {}
    // The first entry; an empty list raises the index error.
    virtual void SetTargets(const std::vector<ZazavEngine::Transform*>& targets);
    virtual ZazavEngine::Transform* GetTarget() { return nullptr; }
    virtual ZazavEngine::Vector3 QueryVector() { return {0.0f, 0.0f, 0.0f}; }
    // The view's own fog, or null.
    virtual const AreaParams* GetArea() { return nullptr; }
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    virtual float QueryFactor() { return 1.0f; }
    // A number a view may answer the manager's callers (0 by default).
    virtual float GetValue() { return 0.0f; }

    int32_t GetRefCount() const { return refCount; }
    void AddRef()
    {
        if (!persistent)
            ++refCount;
    }
    void Release()
    {
        if (!persistent)
            --refCount;
    }
    bool IsTransient() const { return !persistent; }
    void MakePersistent() { persistent = true; }
    int32_t GetSetUpTick() const { return setUpTick; }
    float GetFieldOfView();
    void SetFieldOfView(float degrees);
    // The view's set-up: count 0, its camera found or added and disabled,
    // the current simulation tick recorded.
    void DisableCamera();
    // When the view goes away: unparented, off the manager's stack.
    void Shutdown();
    void Dump(std::string& text, int32_t depth);
    // The shader library's area settings, or the default ones.
    static const AreaParams& GetDefaultArea();
    // A copy of the prefab's object with its shaders re-resolved by name;
    // the copied view. A null prefab raises the null-argument error.
    static CameraControl* InstantiatePrefab(CameraControl* prefab);

    // The manager's names.
    void Acquire() { AddRef(); }
    int32_t GetUseCount() const { return GetRefCount(); }
    bool IsCounted() const { return IsTransient(); }
    int32_t GetCreatedTick() const { return GetSetUpTick(); }
    void MarkPermanent() { MakePersistent(); }
    bool FreezeOnPop() const { return cutOnPop; }
    // The view's fog, or the default area.
    const AreaParams& GetFog();
    // The factor on the shake offset at a camera position.
    float GetShakeScale(const ZazavEngine::Vector3&) { return QueryFactor(); }
    void NotifyA() { OnEnter(); }
    void NotifyB() { OnLeave(); }
    void AppendDebugText(std::string& text, int32_t depth) { Dump(text, depth); }

    // The engine's messages.
    void Awake() { DisableCamera(); }
    void OnDestroy() { Shutdown(); }
};

// A view whose object stays where it is placed.
class FixedView : public CameraControl
{
};

// A view that glides from where it is to its source view's pose over the
// follow time, then stays on it. It holds one use of its source.
class FollowView : public CameraControl
{
public:
    void SetSource(CameraControl* view, float seconds);
    void UpdateView() override;
    void SetTarget(ZazavEngine::Transform* t) override { target = t; }
    ZazavEngine::Transform* GetTarget() override { return target; }
    void OnDestroy();

    CameraControl* source = nullptr;
    ZazavEngine::Transform* target = nullptr;
    float followTime = 0.0f;
    float elapsed = 0.0f;
    // Push the source again once the glide ends (the manager clears it).
    bool pushSourceOnEnd = true;
};

void RegisterCameraControlClasses(script::ImageBuilder& image);
} // namespace zz::game
