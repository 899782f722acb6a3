/*
 * Ties rectangles to other transforms and keeps the tree of rectangles that anchoring and dirty
 * marking walk. ResolveAnchors derives each side's target rectangle and camera from its target
 * transform, so it has to run after a target changes and before those derived fields are read.
 * Start, or a later OnEnable, links the rectangle into its parent's child list, and OnDisable
 * takes it out again. Parent, root, camera and anchor lookups are cached behind flags that these
 * callbacks clear. Update runs at most once per frame for each rectangle and pulls the rectangles
 * it follows ahead of itself.
 */
#include "ui-toolkit/UIRect.h"

#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIRoot.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Cached engine objects are tested through the engine's own conversion instead of a plain null
// comparison. The upward walks in this code end on it, so it has to be false for a null pointer.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// The search starts at t itself. A caller that must not find its own object passes its parent, as
// parentRect does; uiRoot passes the top rectangle's own transform, so a root on the same object
// counts.
template <class T> T* FindInParents(Transform* t)
{
    for (; Alive(t); t = t->get_parent())
        if (T* found = t->get_gameObject()->GetComponent<T>(); Alive(found))
            return found;
    return nullptr;
}
// Picks a coordinate between two opposite side points. With left at x = -100 and right at x = 100,
// a fraction of 0.25 gives -50. Indexes follow the order left 0, top 1, right 2, bottom 3.
float Between(script::ArrayOf<Vector3> sides, int from, int to, float fraction, bool vertical)
{
    const float a = vertical ? sides[from].y : sides[from].x;
    const float b = vertical ? sides[to].y : sides[to].x;
    return KiteMath::Lerp(a, b, fraction);
}
} // namespace

RectAnchor* RectAnchor::New(float fraction)
{
    RectAnchor* a = script::New<RectAnchor>();
    a->fraction = fraction;
    return a;
}

bool RectAnchor::HasTarget() const
{
    return Alive(targetTransform);
}

void RectAnchor::SetFractionAndOffset(float f, float position)
{
    fraction = f;
    // Adding 0.5 before the floor rounds to the nearest whole unit, with halves going up: 2.5
    // becomes 3 and -2.5 becomes -2.
    offset = MathUtil::FloorToInt(position + 0.5f);
}

// Chooses the candidate whose distance is smallest in absolute terms, which keeps the offset
// short. Distances -30, 4 and 60 select f1 with offset 4.
void RectAnchor::SnapToNearest(float f0, float f1, float f2, float p0, float p1, float p2)
{
    const float a0 = std::fabs(p0), a1 = std::fabs(p1), a2 = std::fabs(p2);
    if (a0 < a1 && a0 < a2)
        SetFractionAndOffset(f0, p0);
    else if (a1 < a0 && a1 < a2)
        SetFractionAndOffset(f1, p1);
    else
        SetFractionAndOffset(f2, p2);
}

// Keeps the fraction and solves for the offset that puts this side at x, given in the parent's
// space. If the target spans -100..100 there and the fraction is 1, x = 130 gives 130 - 100 = 30.
// Without a target the offset is x itself.
void RectAnchor::RebaseHorizontal(Transform* parent, float x)
{
    float remainder = x;
    if (Alive(targetRect))
        remainder -= Between(targetRect->GetSidePoints(parent), 0, 2, fraction, false);
    else if (Alive(targetTransform))
    {
        // A target without a rectangle is a single point, so the fraction plays no part here.
        Vector3 p = targetTransform->get_position();
        // Without a parent the position stays in world space, and x is then measured in world
        // space too.
        if (Alive(parent))
            p = parent->InverseTransformPoint(p);
        remainder -= p.x;
    }
    offset = MathUtil::FloorToInt(remainder + 0.5f);
}

void RectAnchor::RebaseVertical(Transform* parent, float y)
{
    float remainder = y;
    // Side 3 is the bottom and side 1 the top, so fraction 0 means the bottom edge and 1 the top
    // edge.
    if (Alive(targetRect))
        remainder -= Between(targetRect->GetSidePoints(parent), 3, 1, fraction, true);
    else if (Alive(targetTransform))
    {
        Vector3 p = targetTransform->get_position();
        if (Alive(parent))
            p = parent->InverseTransformPoint(p);
        remainder -= p.y;
    }
    offset = MathUtil::FloorToInt(remainder + 0.5f);
}

script::ArrayOf<Vector3> RectAnchor::GetTargetSidePoints(Transform* relativeTo)
{
    if (!Alive(targetTransform))
        return {};
    if (Alive(targetRect))
        return targetRect->GetSidePoints(relativeTo);
    // The target is remembered even when it has no camera, so a failed component search is not
    // repeated on each call. Assigning another target makes the two pointers differ and triggers a
    // new search.
    if (cameraFetchedFor != targetTransform)
    {
        cameraFetchedFor = targetTransform;
        targetOwnCamera = targetTransform->get_gameObject()->GetComponent<Camera>();
    }
    if (Alive(targetOwnCamera))
        return KiteTools::GetSides(targetOwnCamera, relativeTo);
    return {};
}

void UIRect::Construct()
{
    // Idempotent: the runtime runs every class's constructor, subclasses call it too.
    if (childRects != nullptr)
        return;
    // Fractions 0 and 1 with zero offsets make each side line up with the same side of its target
    // once one is set.
    anchorLeft = RectAnchor::New(0);
    anchorRight = RectAnchor::New(1);
    anchorBottom = RectAnchor::New(0);
    anchorTop = RectAnchor::New(1);
    childRects = GrowableList<UIRect*>::New();
}

int32_t UIRect::FrameCount()
{
    return Time::get_frameCount();
}

GameObject* UIRect::gameObjectRef()
{
    // Tests the cached object, not just the pointer, so a reference that is no longer alive is
    // fetched again.
    if (!Alive(gameObjectCache))
        gameObjectCache = get_gameObject();
    return gameObjectCache;
}

Transform* UIRect::transformRef()
{
    if (!Alive(transformCache))
        transformCache = get_transform();
    return transformCache;
}

// The flag, not the pointer, says whether the search was done, so a rectangle with no parent does
// not search again on each call. Activation, disabling and a parent change reset it.
UIRect* UIRect::parentRect()
{
    if (!parentResolved)
    {
        parentResolved = true;
        Transform* parent = transformRef()->get_parent();
        parentCache = Alive(parent) ? FindInParents<UIRect>(parent) : nullptr;
    }
    return parentCache;
}

// Climbs to the topmost rectangle and keeps the root there, so a whole branch shares one search.
// The cachedRoot of a lower rectangle is not what this returns.
UIRoot* UIRect::uiRoot()
{
    UIRect* top = this;
    for (UIRect* p = top->parentRect(); Alive(p); p = p->parentRect())
        top = p;
    if (!top->rootResolved)
    {
        top->rootResolved = true;
        top->cachedRoot = FindInParents<UIRoot>(top->transformRef());
    }
    return top->cachedRoot;
}

Camera* UIRect::rectCamera()
{
    if (!anchorsResolved)
        ResolveAnchors();
    return rectCameraCache;
}

bool UIRect::isAnchoredAllSides() const
{
    return anchorLeft->HasTarget() && anchorRight->HasTarget() && anchorBottom->HasTarget() && anchorTop->HasTarget();
}
bool UIRect::isAnchoredX() const
{
    return anchorLeft->HasTarget() || anchorRight->HasTarget();
}
bool UIRect::isAnchoredY() const
{
    return anchorBottom->HasTarget() || anchorTop->HasTarget();
}
// One anchored side is enough, but a subclass can veto anchoring through anchorable() even while
// targets are set.
bool UIRect::isAnchoredAny() const
{
    return (anchorLeft->HasTarget() || anchorRight->HasTarget() || anchorTop->HasTarget() ||
            anchorBottom->HasTarget()) &&
           anchorable();
}

void UIRect::MarkDirty(bool includeChildren)
{
    const int32_t frame = FrameCount();
    if (lastInvalidateFrame == frame)
        return;
    // Stamped before the children are walked, so a rectangle reached a second time in the same
    // frame returns at once.
    lastInvalidateFrame = frame;
    contentChanged = true;
    if (includeChildren)
        for (int32_t i = 0; i < childRects->size; ++i)
            if (UIRect* child = childRects->buffer[i]; child != nullptr)
                child->MarkDirty(true);
}

Vector3 UIRect::GetAnchorLocalPosition(RectAnchor* anchor, Transform* relativeTo)
{
    if (!anchorsResolved)
        ResolveAnchors();
    // targetCamera is set only for a target that has no rectangle of its own. In the other cases
    // the current local position is returned, which leaves the element where it is.
    if (!Alive(rectCameraCache) || !Alive(anchor->targetCamera))
        return transformRef()->get_localPosition();
    // The target may be drawn by another camera, so its point goes through viewport space: from
    // the target's camera to a 0..1 position, then out through this rectangle's camera.
    Vector3 viewport = anchor->targetCamera->WorldToViewportPoint(anchor->targetTransform->get_position());
    Vector3 p = rectCameraCache->ViewportToWorldPoint(viewport);
    if (Alive(relativeTo))
        p = relativeTo->InverseTransformPoint(p);
    // Snaps x and y to whole units and leaves the depth as it was.
    return Vector3{std::floor(p.x + 0.5f), std::floor(p.y + 0.5f), p.z};
}

void UIRect::RefreshAnchors()
{
    if (isAnchoredAny())
        ApplyAnchors();
}

// Changes the targets only; fractions and offsets keep their values. A null target detaches the
// four sides, and then no anchors are applied.
void UIRect::AnchorTo(Transform* t)
{
    anchorLeft->targetTransform = t;
    anchorRight->targetTransform = t;
    anchorTop->targetTransform = t;
    anchorBottom->targetTransform = t;
    ResolveAnchors();
    if (isAnchoredAny())
        ApplyAnchors();
}

void UIRect::AnchorTo(GameObject* go)
{
    AnchorTo(Alive(go) ? go->get_transform() : nullptr);
}

// Offsets are added to the target's edges with positive values pointing right and up, so an inset
// of 10 all round is left 10, bottom 10, right -10, top -10.
void UIRect::AnchorTo(GameObject* go, int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    Transform* t = Alive(go) ? go->get_transform() : nullptr;
    anchorLeft->targetTransform = t, anchorLeft->fraction = 0, anchorLeft->offset = left;
    anchorRight->targetTransform = t, anchorRight->fraction = 1, anchorRight->offset = right;
    anchorBottom->targetTransform = t, anchorBottom->fraction = 0, anchorBottom->offset = bottom;
    anchorTop->targetTransform = t, anchorTop->fraction = 1, anchorTop->offset = top;
    ResolveAnchors();
    if (isAnchoredAny())
        ApplyAnchors();
}

void UIRect::ResolveAnchors()
{
    anchorsResolved = true;
    // This pass has to finish before the camera pass below, because ResolveAnchorCamera reads
    // targetRect to decide whether a camera is needed.
    for (RectAnchor* a : {anchorLeft, anchorBottom, anchorRight, anchorTop})
        a->targetRect = a->HasTarget() ? a->targetTransform->get_gameObject()->GetComponent<UIRect>() : nullptr;
    rectCameraCache = KiteTools::FindCameraForLayer(gameObjectRef()->get_layer());
    for (RectAnchor* a : {anchorLeft, anchorBottom, anchorRight, anchorTop})
        ResolveAnchorCamera(a);
}

// A target with a rectangle is followed through its side points, so only a bare target needs the
// camera of its layer.
void UIRect::ResolveAnchorCamera(RectAnchor* a)
{
    if (a->HasTarget() && !Alive(a->targetRect))
        a->targetCamera = KiteTools::FindCameraForLayer(a->targetTransform->get_gameObject()->get_layer());
    else
        a->targetCamera = nullptr;
}

script::ArrayOf<Vector3> UIRect::GetSidePoints(Transform* relativeTo)
{
    if (!anchorsResolved)
        ResolveAnchors();
    if (Alive(rectCameraCache))
        return KiteTools::GetSides(rectCameraCache, relativeTo);
    // The array is shared by all rectangles, and the next call that takes this path overwrites it.
    // Use or copy the points before asking another rectangle.
    if (!s_SidePoints)
        s_SidePoints = script::ArrayOf<Vector3>::New(4);
    // With no camera the base has only a position, so the four sides collapse into that one point.
    const Vector3 at = transformRef()->get_position();
    for (int i = 0; i < 4; ++i)
        s_SidePoints[i] = Alive(relativeTo) ? relativeTo->InverseTransformPoint(at) : at;
    return s_SidePoints;
}

void UIRect::OnActivate()
{
    contentChanged = true;
    // Both flags are cleared before parentRect() is called, so the child registers with the parent
    // it has now and not with one cached earlier.
    rootResolved = false;
    parentResolved = false;
    if (UIRect* parent = parentRect(); Alive(parent))
        parent->childRects->Add(this);
}

void UIRect::OnDisable()
{
    // Uses the cached parent without a new search, since that is the rectangle whose list holds
    // this one. The cache may be cleared only after the removal.
    if (Alive(parentCache))
        parentCache->childRects->Remove(this);
    parentCache = nullptr;
    cachedRoot = nullptr;
    rootResolved = false;
    parentResolved = false;
}

void UIRect::OnParentChanged()
{
    parentResolved = false;
    Transform* parent = transformRef()->get_parent();
    UIRect* found = Alive(parent) ? FindInParents<UIRect>(parent) : nullptr;
    parentResolved = true;
    // Moving to another transform under the same nearest rectangle changes nothing, so the entry
    // is neither removed nor added twice.
    if (found != parentCache)
    {
        if (Alive(parentCache))
            parentCache->childRects->Remove(this);
        parentCache = found;
        if (Alive(found))
            found->childRects->Add(this);
        rootResolved = false;
    }
}

void UIRect::OnEnable()
{
    // Has to come first, since the code that follows relies on the anchors and the child list.
    Construct();
    anchorsResolved = false;
    // On the first enable Start has not run yet and does the activation itself. Skipping it here
    // keeps the rectangle from entering its parent's list twice.
    if (hasStarted)
        OnActivate();
}

void UIRect::Start()
{
    hasStarted = true;
    // Sampled here and tested by Update, which follows targets each frame only while this is true.
    anchoredAtStart = isAnchoredAny();
    OnActivate();
    OnRectStart();
}

void UIRect::Update()
{
    if (anchoredAtStart && !anchorsResolved)
        ResolveAnchors();
    const int32_t frame = FrameCount();
    if (frame == lastUpdateFrame)
        return;
    // Stamped before the targets are updated. If two rectangles follow each other, the second
    // finds the first already stamped and does not call back, which ends the recursion.
    lastUpdateFrame = frame;
    if (anchoredAtStart)
    {
        bool anyTarget = false;
        for (RectAnchor* a : {anchorLeft, anchorBottom, anchorRight, anchorTop})
        {
            if (!a->HasTarget())
                continue;
            anyTarget = true;
            // Brings the target up to date first; otherwise this side would follow the target's
            // position from the frame before, one frame late for each link in a chain.
            if (Alive(a->targetRect) && a->targetRect->lastUpdateFrame != frame)
                a->targetRect->Update();
        }
        if (anyTarget)
            ApplyAnchors();
    }
    OnRectUpdate();
}

// The strings are the names the script runtime knows the members by, and they differ from the C++
// names. Renaming a C++ member leaves them alone; changing a string changes what scripts see.
void UIRect::RegisterMembers(script::ClassBuilder& rect, script::ClassBuilder& anchor)
{
    anchor.Field("target", &RectAnchor::targetTransform)
        .Field("relative", &RectAnchor::fraction)
        .Field("absolute", &RectAnchor::offset)
        .Field("rect", &RectAnchor::targetRect)
        .Field("targetCam", &RectAnchor::targetCamera)
        .Field("mFetchedFor", &RectAnchor::cameraFetchedFor, script::kFieldPrivate)
        .Field("mCam", &RectAnchor::targetOwnCamera, script::kFieldPrivate);
    rect.Field("leftAnchor", &UIRect::anchorLeft)
        .Field("rightAnchor", &UIRect::anchorRight)
        .Field("bottomAnchor", &UIRect::anchorBottom)
        .Field("topAnchor", &UIRect::anchorTop)
        .Field("mGo", &UIRect::gameObjectCache, script::kFieldPrivate)
        .Field("mTrans", &UIRect::transformCache, script::kFieldPrivate)
        .Field("mChildren", &UIRect::childRects, script::kFieldPrivate)
        .Field("mChanged", &UIRect::contentChanged, script::kFieldPrivate)
        .Field("mStarted", &UIRect::hasStarted, script::kFieldPrivate)
        .Field("mParentFound", &UIRect::parentResolved, script::kFieldPrivate)
        .Field("finalAlpha", &UIRect::effectiveAlpha)
        .Field("mRoot", &UIRect::cachedRoot, script::kFieldPrivate)
        .Field("mParent", &UIRect::parentCache, script::kFieldPrivate)
        .Field("mCam", &UIRect::rectCameraCache, script::kFieldPrivate)
        .Field("mUpdateFrame", &UIRect::lastUpdateFrame, script::kFieldPrivate)
        .Field("mAnchorsCached", &UIRect::anchorsResolved, script::kFieldPrivate)
        .Field("mRootSet", &UIRect::rootResolved, script::kFieldPrivate)
        .Field("mLastInvalidate", &UIRect::lastInvalidateFrame, script::kFieldPrivate)
        .Field("mUpdateAnchors", &UIRect::anchoredAtStart, script::kFieldPrivate)
        .Static("mSides", &UIRect::s_SidePoints, script::kFieldPrivate | script::kFieldStatic)
        .Constructor(&UIRect::Construct)
        .Method("OnEnable", &UIRect::OnEnable, script::kMethodPrivate)
        .Method("Start", &UIRect::Start, script::kMethodPrivate)
        .Method("Update", &UIRect::Update, script::kMethodPrivate)
        .Method("OnDisable", &UIRect::OnDisable, script::kMethodPrivate);
}
} // namespace zz::ui
