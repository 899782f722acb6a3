/*
 * Turns a change to a rect into a layout pass over the hierarchy it belongs to. Marking picks a
 * root, fills a request from the static pool and offers it to the update registry; LayoutComplete
 * later returns that request to the pool. A forced rebuild runs the same Rebuild at once, without
 * the registry. Rebuild makes four walks, two that calculate sizes from the leaves up and two that
 * apply them from the root down, calling components through the small pass functions below.
 */
#include "engine-api/UI/LayoutRebuilder.h"

#include <string>

#include "engine-api/RectTransform.h"
#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/LayoutInternal.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
ObjectPool<LayoutRebuilder*>* LayoutRebuilder::s_Rebuilders = nullptr;

namespace
{
using namespace layout_internal;

using Pass = void (*)(Component* component);

void CalculateHorizontal(Component* c)
{
    // The cast is not checked because PerformLayoutCalculation gathers layout elements, so this
    // pass must not be handed to PerformLayoutControl, whose list holds controllers and could
    // yield null here.
    dynamic_cast<ILayoutElement*>(c)->CalculateLayoutInputHorizontal();
}
void SetHorizontal(Component* c)
{
    dynamic_cast<ILayoutController*>(c)->SetLayoutHorizontal();
}
void CalculateVertical(Component* c)
{
    dynamic_cast<ILayoutElement*>(c)->CalculateLayoutInputVertical();
}
void SetVertical(Component* c)
{
    dynamic_cast<ILayoutController*>(c)->SetLayoutVertical();
}

// The object's enabled components of interface I, in component order.
template <class I> void GatherStripped(PooledComponents& all, ComponentList* into)
{
    for (int32_t i = 0; i < all.Count(); ++i)
    {
        Component* c = all.At(i);
        if (dynamic_cast<I*>(c) != nullptr && !IsDisabledBehaviour(c))
            into->Add(c);
    }
}

// Owns a pooled list for one stack frame, so the list goes back even when a component's pass
// throws. Copying is deleted because two owners would release the same list twice.
class PooledList
{
public:
    PooledList() : m_List(ListPool<Component*>::Get()) {}
    ~PooledList() { ListPool<Component*>::Release(m_List); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;
    ComponentList* operator->() const { return m_List; }
    ComponentList* Get() const { return m_List; }

private:
    ComponentList* m_List;
};

// Children before parents; a subtree without layout elements or groups is
// not visited.
void PerformLayoutCalculation(RectTransform* rect, Pass pass)
{
    // AsRectTransform turns a plain or missing transform into null, so the recursion ends here for
    // such a child and its subtree.
    if (rect == nullptr)
        return;
    PooledList elements;
    bool anyGroup = false;
    {
        // The inner scope releases the full component list before the recursion, so each level of
        // a deep hierarchy holds one pooled list instead of two.
        PooledComponents all(rect);
        GatherStripped<ILayoutElement>(all, elements.Get());
        // Groups are looked for in the full list, disabled ones included, so a rect whose group is
        // switched off still has its children calculated.
        for (int32_t i = 0; i < all.Count() && !anyGroup; ++i)
            anyGroup = dynamic_cast<ILayoutGroup*>(all.At(i)) != nullptr;
    }
    if (elements->get_Count() == 0 && !anyGroup)
        return;
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        PerformLayoutCalculation(AsRectTransform(rect->GetChild(i)), pass);
    for (int32_t i = 0; i < elements->get_Count(); ++i)
        pass(elements->get_Item(i));
}

// Parents before children: self controllers size their rect before the
// groups place the children inside it.
void PerformLayoutControl(RectTransform* rect, Pass pass)
{
    if (rect == nullptr)
        return;
    PooledList controllers;
    {
        PooledComponents all(rect);
        GatherStripped<ILayoutController>(all, controllers.Get());
    }
    const int32_t n = controllers->get_Count();
    // A rect without an enabled controller ends the walk: controllers further down are not reached
    // from this root.
    if (n == 0)
        return;
    for (int32_t i = 0; i < n; ++i)
        if (dynamic_cast<ILayoutSelfController*>(controllers->get_Item(i)) != nullptr)
            pass(controllers->get_Item(i));
    // The exact opposite of the test above, so a gathered controller runs in one of the two loops
    // and not in both.
    for (int32_t i = 0; i < n; ++i)
        if (dynamic_cast<ILayoutSelfController*>(controllers->get_Item(i)) == nullptr)
            pass(controllers->get_Item(i));
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        PerformLayoutControl(AsRectTransform(rect->GetChild(i)), pass);
}
} // namespace

LayoutRebuilder* LayoutRebuilder::New()
{
    return script::New<LayoutRebuilder>();
}

void LayoutRebuilder::EnsureInitialized()
{
    // The pool pointer guards the subscription too, since a second handler would mark the same
    // rect twice. It is set before subscribing, so a nested call returns at once.
    if (s_Rebuilders != nullptr)
        return;
    s_Rebuilders = ObjectPool<LayoutRebuilder*>::New(nullptr, [](LayoutRebuilder* r) { r->Clear(); });
    // Found by name and parameter count, so the name and the single parameter must match the entry
    // in RegisterLayoutRebuilder.
    script::Method* handler =
        script::ClassGetMethodFromName(script::ClassOf<LayoutRebuilder>(), "ReapplyDrivenProperties", 1);
    RectTransform::add_reapplyDrivenProperties(
        script::DelegateNew(RectTransform::s_ReapplyDrivenPropertiesClass, nullptr, handler));
}

void LayoutRebuilder::Initialize(RectTransform* controller)
{
    m_ToRebuild = controller;
    // The hash is stored instead of asked for later, so it stays constant while the request is
    // queued, whatever happens to the root. A null root gets 0, as a cleared request does.
    m_CachedHashFromTransform = controller != nullptr ? controller->GetHashCode() : 0;
}

void LayoutRebuilder::Clear()
{
    m_ToRebuild = nullptr;
    m_CachedHashFromTransform = 0;
}

void LayoutRebuilder::ReapplyDrivenProperties(RectTransform* driven)
{
    MarkLayoutForRebuild(driven);
}

Transform* LayoutRebuilder::get_transform()
{
    return m_ToRebuild;
}

bool LayoutRebuilder::IsDestroyed()
{
    return ZazavEngine::Object::op_Equality(m_ToRebuild, nullptr);
}

bool LayoutRebuilder::Equals(script::Object* other)
{
    // The hash is a cheap first filter, not proof: the root itself has the same hash as its
    // request and is turned away by the cast below.
    if (other == nullptr || other->GetHashCode() != m_CachedHashFromTransform)
        return false;
    auto* request = dynamic_cast<LayoutRebuilder*>(other);
    return request != nullptr && request->m_ToRebuild == m_ToRebuild;
}

script::String* LayoutRebuilder::ToString()
{
    // Widens the prefix char by char, which works because it is plain ASCII. Without a root the
    // text is the prefix alone.
    std::u16string text(kToStringPrefix, kToStringPrefix + std::char_traits<char>::length(kToStringPrefix));
    if (script::String* root = m_ToRebuild != nullptr ? m_ToRebuild->ToString() : nullptr)
        text.append(root->Chars(), size_t(root->Length()));
    return script::StringNewUTF16(text.data(), int32_t(text.size()));
}

void LayoutRebuilder::Rebuild(CanvasUpdate executing)
{
    if (executing != CanvasUpdate::Layout)
        return;
    // The order matters: widths are applied before heights are calculated, so an element whose
    // height depends on its width, such as wrapped text, can measure against the final width.
    PerformLayoutCalculation(m_ToRebuild, &CalculateHorizontal);
    PerformLayoutControl(m_ToRebuild, &SetHorizontal);
    PerformLayoutCalculation(m_ToRebuild, &CalculateVertical);
    PerformLayoutControl(m_ToRebuild, &SetVertical);
}

void LayoutRebuilder::LayoutComplete()
{
    EnsureInitialized();
    // The request may be reused from here on, so the caller must not touch it after this call.
    s_Rebuilders->Release(this);
}

// Lays out the given root itself, without climbing to the groups above it, and finishes before
// returning. A request already queued for the same root is left in place. With a null root the
// four walks return immediately.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    EnsureInitialized();
    LayoutRebuilder* request = s_Rebuilders->Get();
    request->Initialize(layoutRoot);
    try
    {
        request->Rebuild(CanvasUpdate::Layout);
    }
    catch (...)
    {
        // Returns the request to the pool before passing the exception on; otherwise a throwing
        // component would cost the pool one request.
        s_Rebuilders->Release(request);
        throw;
    }
    s_Rebuilders->Release(request);
}

bool LayoutRebuilder::ValidController(RectTransform* layoutRoot)
{
    return layoutRoot != nullptr && HasComponent<ILayoutController>(layoutRoot, true);
}

bool LayoutRebuilder::ValidLayoutGroup(RectTransform* parent)
{
    return parent != nullptr && HasComponent<ILayoutGroup>(parent, true);
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (ZazavEngine::Object::op_Equality(rect, nullptr))
        return;
    EnsureInitialized();
    RectTransform* root = rect;
    // Climbs one parent at a time while that parent has an enabled group. With C inside group B
    // inside group A, and no group above A, the root moves from C to B to A and one request is
    // made for A. A parent without a group stops the climb, even if there is a group above it.
    for (;;)
    {
        RectTransform* parent = AsRectTransform(root->get_parent());
        if (!ValidLayoutGroup(parent))
            break;
        root = parent;
    }
    // After a climb the root is known to have an enabled group, which is a controller. If nothing
    // was climbed, the rect needs a controller of its own, or a pass would have nothing to place.
    if (root == rect && !ValidController(root))
        return;
    MarkLayoutRootForRebuild(root);
}

void LayoutRebuilder::MarkLayoutRootForRebuild(RectTransform* controller)
{
    if (controller == nullptr)
        return;
    LayoutRebuilder* request = s_Rebuilders->Get();
    request->Initialize(controller);
    // A refused request, such as one equal to a request already queued, is returned here, because
    // it gets no LayoutComplete from the registry.
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(request))
        s_Rebuilders->Release(request);
}

// The managed static constructor is bound to EnsureInitialized, so script and C++ callers share
// one pool and one subscription, whichever comes first.
void RegisterLayoutRebuilder(script::ImageBuilder& image)
{
    using R = LayoutRebuilder;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodStatic;
    image.Class<R>("ZazavEngine.UI", "LayoutRebuilder")
        .Sealed()
        .Implements<ICanvasElement>()
        .Static("s_Rebuilders", &R::s_Rebuilders, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_ToRebuild", &R::m_ToRebuild, script::kFieldPrivate)
        .Field("m_CachedHashFromTransform", &R::m_CachedHashFromTransform, script::kFieldPrivate)
        .Method("MarkLayoutForRebuild", &R::MarkLayoutForRebuild, kStatic)
        .Method("ForceRebuildLayoutImmediate", &R::ForceRebuildLayoutImmediate, kStatic)
        .Method("ReapplyDrivenProperties", &R::ReapplyDrivenProperties,
                script::kMethodPrivate | script::kMethodStatic)
        .VirtualMethod("Rebuild", &R::Rebuild)
        .Property("transform", &R::get_transform)
        .VirtualMethod("IsDestroyed", &R::IsDestroyed)
        .VirtualMethod("LayoutComplete", &R::LayoutComplete)
        .VirtualMethod("GraphicUpdateComplete", &R::GraphicUpdateComplete)
        .VirtualMethod("Equals", &R::Equals)
        .VirtualMethod("GetHashCode", &R::GetHashCode)
        .VirtualMethod("ToString", &R::ToString)
        .StaticConstructor(&R::EnsureInitialized);
}
} // namespace ZazavEngine::UI
