/*
 * Answers the hierarchy questions of stencil and rect masking by walking transforms and component
 * lists, holding no state between calls. Stencil depth is counted upward from an element to the
 * canvas that FindRootSortOverrideCanvas picks, while the rect mask searches go through
 * CanvasBetween to drop masks cut off by a sort-overriding canvas. A change travels the other way:
 * the notify methods go down from a mask and ask the elements there to recompute. Pooled lists are
 * borrowed for one call, so results are copied out before the lists go back.
 */
#include "engine-api/UI/MaskUtilities.h"

#include "engine-api/Canvas.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/RectTransform.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/Mask.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/RectMask2D.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
namespace
{
bool Same(ZazavEngine::Object* a, ZazavEngine::Object* b)
{
    return ZazavEngine::Object::op_Equality(a, b);
}

bool Live(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Inequality(o, nullptr);
}

// True when a sort-overriding canvas of the list (visited root-most first)
// lies between the element and the rect mask.
bool CanvasBetween(script::List<Canvas*>* canvases, RectMask2D* mask)
{
    // A canvas that is neither on the mask's object nor above it must sit below the mask, as the
    // list holds only canvases at or above the element. For canvas A, mask M, overriding canvas B
    // and then the element, A is an ancestor of M and is passed over, but B is not and cuts M off.
    for (int32_t i = canvases->get_Count() - 1; i >= 0; --i)
    {
        Canvas* c = canvases->get_Item(i);
        if (c->get_overrideSorting() && !MaskUtilities::IsDescendantOrSelf(c->get_transform(), mask->get_transform()))
            return true;
    }
    return false;
}

template <class Interface, class Call> void NotifyBelow(Component* mask, Call call)
{
    auto* components = ListPool<Component*>::Get();
    mask->GetComponentsInChildren<Component>(false, components);
    GameObject* own = mask->get_gameObject();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        // The list is a snapshot, and a callback may destroy components further along it, so each
        // entry is checked for life just before use.
        Component* c = components->get_Item(i);
        if (!Live(c) || Same(c->get_gameObject(), own))
            continue;
        // The interfaces do not derive from Component, so the search collects plain components and
        // this cross-cast picks out those that implement the interface.
        if (auto* target = dynamic_cast<Interface*>(c))
            call(target);
    }
    ListPool<Component*>::Release(components);
}
} // namespace

void MaskUtilities::NotifyStencilStateChanged(Component* mask)
{
    NotifyBelow<IMaskable>(mask, [](IMaskable* m) { m->RecalculateMasking(); });
}

void MaskUtilities::Notify2DMaskStateChanged(Component* mask)
{
    NotifyBelow<IClippable>(mask, [](IClippable* c) { c->RecalculateClipping(); });
}

Transform* MaskUtilities::FindRootSortOverrideCanvas(Transform* start)
{
    if (!Live(start))
        return nullptr;
    auto* canvases = ListPool<Canvas*>::Get();
    start->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* answer = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        // Assigned before the test, so a loop that meets no overriding canvas ends holding the
        // last entry, the root-most one.
        answer = canvases->get_Item(i);
        if (answer->get_overrideSorting())
            break;
    }
    ListPool<Canvas*>::Release(canvases);
    return answer != nullptr ? answer->get_transform() : nullptr;
}

int32_t MaskUtilities::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    // An element that is itself the stopping point has depth 0, because masks above that canvas do
    // not reach into it.
    if (Same(transform, stopAfter) || !Live(transform))
        return 0;
    int32_t depth = 0;
    auto* masks = ListPool<Mask*>::Get();
    for (Transform* t = transform->get_parent(); Live(t); t = t->get_parent())
    {
        t->GetComponents<Mask>(masks);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Mask* m = masks->get_Item(i);
            // A mask writes its stencil bit through its own graphic, so one whose graphic is
            // inactive adds no level.
            if (Live(m) && m->MaskEnabled() && m->get_graphic()->IsActive())
            {
                ++depth;
                break;
            }
        }
        // Tested after counting, so a mask on the stopping object is included. With canvas R,
        // masks M1 and M2 and then the element, the walk counts M2 and M1, looks at R and returns
        // 2.
        if (Same(t, stopAfter))
            break;
    }
    ListPool<Mask*>::Release(masks);
    return depth;
}

bool MaskUtilities::IsDescendantOrSelf(Transform* father, Transform* child)
{
    if (!Live(father) || !Live(child))
        return false;
    if (Same(father, child))
        return true;
    for (Transform* t = child->get_parent(); Live(t); t = t->get_parent())
        if (Same(t, father))
            return true;
    return false;
}

RectMask2D* MaskUtilities::GetRectMaskForClippable(IClippable* clippable)
{
    auto* masks = ListPool<RectMask2D*>::Get();
    auto* canvases = ListPool<Canvas*>::Get();
    RectMask2D* answer = nullptr;
    RectTransform* own = clippable->get_rectTransform();
    own->GetComponentsInParent<RectMask2D>(false, masks);
    GameObject* ownObject = clippable->get_gameObject();
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        RectMask2D* candidate = masks->get_Item(i);
        // The search also yields masks on the element's own object; they clip what lies below, not
        // the element itself.
        if (Same(candidate->get_gameObject(), ownObject) || !candidate->IsActive())
            continue;
        own->GetComponentsInParent<Canvas>(false, canvases);
        // The first usable candidate settles the answer even when it is cut off: a canvas between
        // it and the element also lies below every mask further out.
        answer = CanvasBetween(canvases, candidate) ? nullptr : candidate;
        break;
    }
    ListPool<RectMask2D*>::Release(masks);
    ListPool<Canvas*>::Release(canvases);
    return answer;
}

void MaskUtilities::GetRectMasksForClip(RectMask2D* clipper, script::List<RectMask2D*>* masks)
{
    masks->Clear();
    auto* canvases = ListPool<Canvas*>::Get();
    auto* found = ListPool<RectMask2D*>::Get();
    clipper->get_transform()->GetComponentsInParent<RectMask2D>(false, found);
    if (found->get_Count() > 0)
    {
        clipper->get_transform()->GetComponentsInParent<Canvas>(false, canvases);
        // Found nearest first, so walking backwards gives the outermost-first order. Each mask is
        // tested separately, since a canvas may cut off outer masks while nearer ones still apply.
        for (int32_t i = found->get_Count() - 1; i >= 0; --i)
        {
            RectMask2D* m = found->get_Item(i);
            if (!m->IsActive())
                continue;
            if (!CanvasBetween(canvases, m))
                masks->Add(m);
        }
    }
    ListPool<Canvas*>::Release(canvases);
    ListPool<RectMask2D*>::Release(found);
}

void RegisterMaskUtilities(script::ImageBuilder& image)
{
    using U = MaskUtilities;
    image.Interface<IMaskable>("ZazavEngine.UI", "IMaskable").AbstractMethod<void()>("RecalculateMasking");
    // These signatures are written out by hand, with no member pointer to tie them to the C++
    // interface, so a change there has to be repeated here.
    image.Interface<IClippable>("ZazavEngine.UI", "IClippable")
        .AbstractMethod<GameObject*()>("get_gameObject")
        .AbstractMethod<void()>("RecalculateClipping")
        .AbstractMethod<RectTransform*()>("get_rectTransform")
        .AbstractMethod<void(Rect, bool)>("Cull")
        .AbstractMethod<void(Rect, bool)>("SetClipRect");
    image.Class<U>("ZazavEngine.UI", "MaskUtilities")
        .Method("NotifyStencilStateChanged", &U::NotifyStencilStateChanged)
        .Method("Notify2DMaskStateChanged", &U::Notify2DMaskStateChanged)
        .Method("FindRootSortOverrideCanvas", &U::FindRootSortOverrideCanvas)
        .Method("GetStencilDepth", &U::GetStencilDepth)
        .Method("IsDescendantOrSelf", &U::IsDescendantOrSelf)
        .Method("GetRectMasksForClip", &U::GetRectMasksForClip);
}
} // namespace ZazavEngine::UI
