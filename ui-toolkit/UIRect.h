#pragma once
// The base of every placed toolkit element (widgets, panels): four side
// anchors tying its edges to other transforms, the nearest rectangle above
// it with the reverse child list, the root above it, a once-per-frame
// dirty walk and the inherited ("effective") alpha. Each frame its Update
// brings the rectangles it follows up to date first, then applies its
// anchors. Side points run left, top, right, bottom middles.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
class UIRect;
class UIRoot;

// One side's anchor: a point between the target's opposite sides plus
// whole units. A target other than the one whose camera was fetched
// fetches the camera again.
class RectAnchor final : public script::Object
{
public:
    ZazavEngine::Transform* targetTransform = nullptr;
    float fraction = 0.0f;
    int32_t offset = 0;
    UIRect* targetRect = nullptr;
    ZazavEngine::Camera* targetCamera = nullptr;
    ZazavEngine::Transform* cameraFetchedFor = nullptr; // the camera fetched flag, per target
    ZazavEngine::Camera* targetOwnCamera = nullptr;

    static RectAnchor* New(float fraction);
    bool HasTarget() const;
    void SetFractionAndOffset(float fraction, float position);
    void SnapToNearest(float left, float middle, float right) { SnapToNearest(0, 0.5f, 1, left, middle, right); }
    void SnapToNearest(float f0, float f1, float f2, float p0, float p1, float p2);
    void RebaseHorizontal(ZazavEngine::Transform* parent, float x);
    void RebaseVertical(ZazavEngine::Transform* parent, float y);
    // Null without a target, or for a target with neither rect nor camera.
    script::ArrayOf<ZazavEngine::Vector3> GetTargetSidePoints(ZazavEngine::Transform* relativeTo);
};

class UIRect : public ZazavEngine::MonoBehaviour
{
public:
    RectAnchor* anchorLeft = nullptr;
    RectAnchor* anchorRight = nullptr;
    RectAnchor* anchorBottom = nullptr;
    RectAnchor* anchorTop = nullptr;
    ZazavEngine::GameObject* gameObjectCache = nullptr;
    ZazavEngine::Transform* transformCache = nullptr;
    GrowableList<UIRect*>* childRects = nullptr;
    bool contentChanged = true;
    bool hasStarted = false;
    bool parentResolved = false;
    float effectiveAlpha = 1.0f;
    UIRoot* cachedRoot = nullptr;
    UIRect* parentCache = nullptr;
    ZazavEngine::Camera* rectCameraCache = nullptr;
    int32_t lastUpdateFrame = -1;
    bool anchorsResolved = false;
    bool rootResolved = false;
    int32_t lastInvalidateFrame = -1;
    bool anchoredAtStart = false;

    static inline script::ArrayOf<ZazavEngine::Vector3> s_SidePoints; // the base's shared result

    void Construct(); // the managed constructor: the anchors and the child list
    virtual ~UIRect() = default;

    // Virtual operations in slot order.
    virtual bool anchorable() const { return true; }
    virtual float get_alpha() = 0;
    virtual void set_alpha(float value) = 0;
    virtual float ComputeEffectiveAlpha(int32_t frame) = 0;
    virtual script::ArrayOf<ZazavEngine::Vector3> localCornerPoints() = 0;
    virtual script::ArrayOf<ZazavEngine::Vector3> worldCornerPoints() = 0;
    virtual script::ArrayOf<ZazavEngine::Vector3> GetSidePoints(ZazavEngine::Transform* relativeTo);
    virtual void OnActivate();
    virtual void OnDisable();
    virtual void ApplyAnchors() = 0;
    virtual void OnRectStart() = 0;
    virtual void OnRectUpdate() {}
    virtual void OnParentChanged();

    ZazavEngine::GameObject* gameObjectRef();
    ZazavEngine::Transform* transformRef();
    UIRect* parentRect();
    UIRoot* uiRoot();
    ZazavEngine::Camera* rectCamera();
    bool isAnchoredAllSides() const;
    bool isAnchoredX() const;
    bool isAnchoredY() const;
    bool isAnchoredAny() const;
    void MarkDirty(bool includeChildren);
    ZazavEngine::Vector3 GetAnchorLocalPosition(RectAnchor* anchor, ZazavEngine::Transform* relativeTo);
    void RefreshAnchors();
    void AnchorTo(ZazavEngine::Transform* t);
    void AnchorTo(ZazavEngine::GameObject* go);
    void AnchorTo(ZazavEngine::GameObject* go, int32_t left, int32_t bottom, int32_t right, int32_t top);
    void ResolveAnchors();
    static void ResolveAnchorCamera(RectAnchor* anchor);

    // Engine callbacks.
    void OnEnable();
    void Start();
    void Update();

    // The older names.
    UIRect* get_parent() { return parentRect(); }
    float GetFinalAlpha(int32_t frame) { return ComputeEffectiveAlpha(frame); }
    void Invalidate(bool includeChildren) { MarkDirty(includeChildren); }

    static int32_t FrameCount();
    static void RegisterMembers(script::ClassBuilder& rect, script::ClassBuilder& anchor);
};

using UIRectBase = UIRect;
} // namespace zz::ui
