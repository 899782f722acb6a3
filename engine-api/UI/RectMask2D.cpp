/*
 * Clips and culls registered UI targets against a rectangle computed from the masks that apply to
 * this one. Targets come and go through AddClippable and RemoveClippable, and PerformClipping does
 * the work: it refreshes the mask list when marked stale, computes the rect, pushes it to the
 * targets if needed and then culls them. Two flags carry requests between calls: one asks for a
 * new mask list, the other forces a push even if the rect is unchanged. Enabling and disabling
 * join and leave the clipper registry. A vertex clipper converts the mask's own corners into
 * canvas space.
 */
#include "engine-api/UI/RectMask2D.h"

#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Canvas.h"
#include "engine-api/GameObject.h"
#include "engine-api/RectTransform.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/MaskUtilities.h"
#include "engine-api/UI/ObjectPool.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Inequality(o, nullptr);
}

// Casts across from the managed base to the interface; the result is null for a null object or one
// that does not implement it, so callers test it.
IClippable* AsClippable(script::Object* o)
{
    return dynamic_cast<IClippable*>(o);
}

// Exact comparison with no tolerance: even a tiny change in position or size counts as a new rect
// and is pushed.
bool SameRect(const Rect& a, const Rect& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}
} // namespace

RectangularVertexClipper* RectangularVertexClipper::New()
{
    auto* clipper = script::New<RectangularVertexClipper>();
    // Both corner arrays are made once and overwritten by each GetCanvasRect call, so the
    // conversion needs no new arrays.
    clipper->m_WorldCorners = script::ArrayOf<Vector3>::New(4);
    clipper->m_CanvasCorners = script::ArrayOf<Vector3>::New(4);
    return clipper;
}

Rect RectangularVertexClipper::GetCanvasRect(RectTransform* t, Canvas* c)
{
    if (!Live(c))
        return Rect{0, 0, 0, 0};
    t->GetWorldCorners(m_WorldCorners.Get());
    Transform* canvasTransform = c->get_transform();
    for (int32_t i = 0; i < 4; ++i)
        m_CanvasCorners[i] = canvasTransform->InverseTransformPoint(m_WorldCorners[i]);
    // Corners 0 and 2 are taken as opposite ones, so their difference is the size: (10, 20) and
    // (110, 70) give position (10, 20), width 100 and height 50.
    const Vector3 c0 = m_CanvasCorners[0], c2 = m_CanvasCorners[2];
    return Rect{c0.x, c0.y, c2.x - c0.x, c2.y - c0.y};
}

// Safe to repeat: each member is made only while it is null, so existing contents survive. The
// methods that use these members call it first and so do not depend on OnEnable having run.
void RectMask2D::Construct()
{
    if (m_VertexClipper == nullptr)
        m_VertexClipper = RectangularVertexClipper::New();
    if (m_ClipTargets == nullptr)
        m_ClipTargets = Collections::IndexedSet<script::Object*>::New();
    if (m_Clippers == nullptr)
        m_Clippers = script::List<RectMask2D*>::New();
}

RectTransform* RectMask2D::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

Rect RectMask2D::get_canvasRect()
{
    Construct();
    auto* canvases = ListPool<Canvas*>::Get();
    GetComponentsInParent<Canvas>(false, canvases);
    // Read the canvas out before the release, which clears the pooled list. The last entry found
    // is used; with no canvas the pointer is null and the resulting rect is all zeros.
    Canvas* canvas = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1) : nullptr;
    ListPool<Canvas*>::Release(canvases);
    return m_VertexClipper->GetCanvasRect(get_rectTransform(), canvas);
}

void RectMask2D::PerformClipping()
{
    Construct();
    if (m_ShouldRecalculateClipRects)
    {
        // The mask list is gathered again only when marked stale by enabling, a change of parent
        // or canvas hierarchy, or a target added or removed; other passes reuse it.
        MaskUtilities::GetRectMasksForClip(this, m_Clippers);
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = true;
    const Rect clipRect = Clipping::FindCullAndClipWorldRect(m_Clippers, validRect);
    // The forced push happens once: the targets that came or went have it
    // then, and later passes push only on a change.
    if (!SameRect(clipRect, m_LastClipRectCanvasSpace) || m_ForceClip)
    {
        // Entries that do not implement the interface are skipped.
        for (int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
            if (IClippable* target = AsClippable(m_ClipTargets->get_Item(i)))
                target->SetClipRect(clipRect, validRect);
        // Stored after the push so that the next pass compares against what the targets were last
        // given, and the cull below uses the same values.
        m_LastClipRectCanvasSpace = clipRect;
        m_LastClipRectValid = validRect;
        m_ForceClip = false;
    }
    // Culling runs on each pass, even when the rect has not changed and nothing was pushed.
    for (int32_t i = 0; i < m_ClipTargets->get_Count(); ++i)
        if (IClippable* target = AsClippable(m_ClipTargets->get_Item(i)))
            target->Cull(m_LastClipRectCanvasSpace, m_LastClipRectValid);
}

void RectMask2D::AddClippable(IClippable* clippable)
{
    if (clippable == nullptr)
        return;
    Construct();
    m_ShouldRecalculateClipRects = true;
    // The set holds managed base objects, so the interface is cast across here and cast back when
    // the targets are visited.
    m_ClipTargets->AddUnique(dynamic_cast<script::Object*>(clippable));
    // A new target has not yet been given the rect. If the rect stays the same, the comparison
    // alone would skip it, so the next pass is forced.
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(IClippable* clippable)
{
    if (clippable == nullptr)
        return;
    Construct();
    m_ShouldRecalculateClipRects = true;
    // The target is told here that its clip rect is no longer valid, because later passes will not
    // reach it once it has left the set.
    clippable->SetClipRect(Rect{0, 0, 0, 0}, false);
    m_ClipTargets->Remove(dynamic_cast<script::Object*>(clippable));
    m_ForceClip = true;
}

bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    // A mask that is disabled or inactive does not filter, so it accepts every location.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform(), sp, eventCamera);
}

void RectMask2D::OnEnable()
{
    UIBehaviour::OnEnable();
    Construct();
    m_ShouldRecalculateClipRects = true;
    // Registration and the notice to others come last, once the members exist and the mask list is
    // marked for gathering.
    ClipperRegistry::Register(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnDisable()
{
    UIBehaviour::OnDisable();
    Construct();
    // The collections are emptied but kept, so enabling again reuses them, and OnEnable marks the
    // mask list for a fresh gathering.
    m_ClipTargets->Clear();
    m_Clippers->Clear();
    ClipperRegistry::Unregister(this);
    MaskUtilities::Notify2DMaskStateChanged(this);
}

void RectMask2D::OnTransformParentChanged()
{
    UIBehaviour::OnTransformParentChanged();
    // A new parent can change which masks apply. Only the flag is set here; the gathering waits
    // for the next PerformClipping, so several changes before it cost one rebuild.
    m_ShouldRecalculateClipRects = true;
}

void RectMask2D::OnCanvasHierarchyChanged()
{
    UIBehaviour::OnCanvasHierarchyChanged();
    // Same deferral as for a change of parent.
    m_ShouldRecalculateClipRects = true;
}

void RegisterRectMask2D(script::ImageBuilder& image)
{
    using M = RectMask2D;
    using V = RectangularVertexClipper;
    // These fields are excluded from serialization: they are working state that Construct and the
    // clipping passes build up again.
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<V>("ZazavEngine.UI", "RectangularVertexClipper")
        .Field("m_WorldCorners", &V::m_WorldCorners, script::kFieldPrivate)
        .Field("m_CanvasCorners", &V::m_CanvasCorners, script::kFieldPrivate)
        .Method("GetCanvasRect", &V::GetCanvasRect);
    image.Class<M>("ZazavEngine.UI", "RectMask2D")
        .Parent<UIBehaviour>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew("UI/Rect Mask 2D"));
            return menu;
        })
        .Implements<IClipper>()
        .Implements<ICanvasRaycastFilter>()
        .Field("m_VertexClipper", &M::m_VertexClipper, kRuntime)
        .Field("m_RectTransform", &M::m_RectTransform, kRuntime)
        .Field("m_ClipTargets", &M::m_ClipTargets, kRuntime)
        .Field("m_ShouldRecalculateClipRects", &M::m_ShouldRecalculateClipRects, kRuntime)
        .Field("m_Clippers", &M::m_Clippers, kRuntime)
        .Field("m_LastClipRectCanvasSpace", &M::m_LastClipRectCanvasSpace, kRuntime)
        .Field("m_LastClipRectValid", &M::m_LastClipRectValid, kRuntime)
        .Field("m_ForceClip", &M::m_ForceClip, kRuntime)
        .Property("canvasRect", &M::get_canvasRect)
        .Property("rectTransform", &M::get_rectTransform)
        .VirtualMethod("PerformClipping", &M::PerformClipping)
        .VirtualMethod("IsRaycastLocationValid", &M::IsRaycastLocationValid)
        .VirtualMethod("OnEnable", &M::OnEnable, kHook)
        .VirtualMethod("OnDisable", &M::OnDisable, kHook)
        .VirtualMethod("OnTransformParentChanged", &M::OnTransformParentChanged, kHook)
        .VirtualMethod("OnCanvasHierarchyChanged", &M::OnCanvasHierarchyChanged, kHook);
}
} // namespace ZazavEngine::UI
