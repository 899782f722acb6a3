/*
 * Collects the elements that need a layout or graphic rebuild and processes them when the canvases
 * are about to render. Static calls reach one shared registry, which holds a queue for each kind
 * of rebuild. Its constructor step subscribes PerformUpdate to the canvas event. Each pass drops
 * dead entries, runs the layout stages, culls clippers, then runs the graphic stages. Two flags
 * mark the running phase, and queue changes that would disturb it are refused and logged.
 */
#include "engine-api/UI/CanvasUpdateRegistry.h"

#include "engine-api/Canvas.h"
#include "engine-api/Debug.h"
#include "engine-api/Object.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine::UI
{
CanvasUpdateRegistry* CanvasUpdateRegistry::s_Instance = nullptr;
// Optional hook, called between the layout and graphic phases when it is set.
void (*CanvasUpdateRegistry::s_CullClippers)() = nullptr;

namespace
{
// The literal formatted with the element as its one argument.
void LogWithElement(const char* literal, script::Object* element)
{
    script::Array* args = script::ArrayNew(script::detail::CorlibPrimitive(script::kTypeObject), 1);
    *static_cast<script::Object**>(script::ArrayElementAddress(args, 0, int32_t(sizeof(void*)))) = element;
    Debug::LogError(script::StringFormat(script::StringNew(literal), args));
}

// Gives null for a null pointer as well as for an object of a class outside the engine's
// hierarchy.
ZazavEngine::Object* AsEngineObject(script::Object* o)
{
    return o != nullptr && script::ObjectIsInstance(o, script::ClassOf<ZazavEngine::Object>())
               ? static_cast<ZazavEngine::Object*>(o)
               : nullptr;
}

// The element's transform as the log's context; a throwing getter gives none.
ZazavEngine::Object* ContextOf(ICanvasElement* element)
{
    // This runs inside RunStages' catch block. An exception leaving here would abandon the pass
    // with its performing flag still set.
    try
    {
        return element != nullptr ? element->get_transform() : nullptr;
    }
    catch (const script::ManagedException&)
    {
        return nullptr;
    }
}
} // namespace

// The queues store script::Object pointers, and this cast and the one below convert between the
// object and its interface. Null, or an object without the interface, gives null.
ICanvasElement* AsCanvasElement(script::Object* entry)
{
    return dynamic_cast<ICanvasElement*>(entry);
}

script::Object* CanvasElementObject(ICanvasElement* element)
{
    return dynamic_cast<script::Object*>(element);
}

CanvasUpdateRegistry* CanvasUpdateRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* registry = script::New<CanvasUpdateRegistry>();
        // Stored before Construct runs, so a nested get_instance call finds this registry instead
        // of making and subscribing a second one.
        s_Instance = registry;
        registry->Construct();
    }
    return s_Instance;
}

void CanvasUpdateRegistry::Construct()
{
    m_LayoutRebuildQueue = Queue::New();
    m_GraphicRebuildQueue = Queue::New();
    // Looked up by name and parameter count, so the string has to match the method name given in
    // RegisterCanvasUpdateRegistry.
    script::Method* perform = script::ClassGetMethodFromName(script::ClassOf<CanvasUpdateRegistry>(), "PerformUpdate", 0);
    Canvas::add_willRenderCanvases(script::DelegateNew(Canvas::s_WillRenderCanvasesClass, this, perform));
}

bool CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
}

// Takes the same path as the form without Try, and so does the graphic pair below: a refusal is
// logged and returned as false in both.
bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForLayoutRebuild(element);
}

bool CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    return get_instance()->InternalRegisterCanvasElementForGraphicRebuild(element);
}

// The two halves are refused separately: during the layout phase the layout half only logs, while
// the graphic half still removes the element. The element must not be null, as its completion
// methods are called.
void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement* element)
{
    CanvasUpdateRegistry* r = get_instance();
    r->InternalUnRegisterCanvasElementForLayoutRebuild(element);
    r->InternalUnRegisterCanvasElementForGraphicRebuild(element);
}

// Accepted even during the layout phase, unlike the graphic form. RunStages rereads the count at
// each step, so it can reach an element added while it runs.
bool CanvasUpdateRegistry::InternalRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    return m_LayoutRebuildQueue->AddUnique(CanvasElementObject(element));
}

bool CanvasUpdateRegistry::InternalRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogWithElement(kGraphicRebuildRefused, CanvasElementObject(element));
        return false;
    }
    return m_GraphicRebuildQueue->AddUnique(CanvasElementObject(element));
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForLayoutRebuild(ICanvasElement* element)
{
    // RunStages walks the queue by index, and a removal during the walk could make it skip an
    // element.
    if (m_PerformingLayoutUpdate)
    {
        LogWithElement(kUnregisterRefused, CanvasElementObject(element));
        return;
    }
    element->LayoutComplete();
    m_LayoutRebuildQueue->Remove(CanvasElementObject(element));
}

void CanvasUpdateRegistry::InternalUnRegisterCanvasElementForGraphicRebuild(ICanvasElement* element)
{
    if (m_PerformingGraphicUpdate)
    {
        LogWithElement(kUnregisterRefused, CanvasElementObject(element));
        return;
    }
    element->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Remove(CanvasElementObject(element));
}

// An engine object is also put to the engine's own null comparison, beyond the pointer test. An
// element that is not an engine object only has to be non-null.
bool CanvasUpdateRegistry::ObjectValidForUpdate(ICanvasElement* element)
{
    if (element == nullptr)
        return false;
    if (ZazavEngine::Object* o = AsEngineObject(CanvasElementObject(element)))
        return ZazavEngine::Object::op_Inequality(o, nullptr);
    return true;
}

// Counts the ancestors: a root gives 0, its child 1, its grandchild 2.
int32_t CanvasUpdateRegistry::ParentCount(Transform* child)
{
    if (ZazavEngine::Object::op_Equality(child, nullptr))
        return 0;
    int32_t count = 0;
    for (Transform* parent = child->get_parent(); parent != nullptr; parent = parent->get_parent())
        ++count;
    return count;
}

// Orders by depth, so parents are rebuilt before their children. Depths 1 and 3 give -2, which
// puts x first. Both entries are used without a null test, which relies on CleanInvalidItems
// having run before the sort.
int32_t CanvasUpdateRegistry::SortLayoutList(script::Object* x, script::Object* y)
{
    return ParentCount(AsCanvasElement(x)->get_transform()) - ParentCount(AsCanvasElement(y)->get_transform());
}

void CanvasUpdateRegistry::CleanInvalidItems()
{
    for (Queue* queue : {m_LayoutRebuildQueue, m_GraphicRebuildQueue})
    {
        const bool layout = queue == m_LayoutRebuildQueue;
        // Walks from the end, so a removal does not disturb the lower indices still to be visited.
        for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
        {
            script::Object* entry = queue->get_Item(i);
            ICanvasElement* element = AsCanvasElement(entry);
            if (element == nullptr)
            {
                queue->RemoveAt(i);
                continue;
            }
            if (element->IsDestroyed())
            {
                queue->RemoveAt(i);
                // A destroyed element is still told that its rebuild is over, through the call
                // that belongs to the queue it was in.
                layout ? element->LayoutComplete() : element->GraphicUpdateComplete();
            }
        }
    }
}

// Stages form the outer loop: the whole queue finishes Prelayout before the first element starts
// Layout. An exception is logged for its element and the loop moves on, so one failure does not
// stop the others.
void CanvasUpdateRegistry::RunStages(Queue* queue, CanvasUpdate first, CanvasUpdate last)
{
    for (int32_t stage = int32_t(first); stage <= int32_t(last); ++stage)
        for (int32_t j = 0; j < queue->get_Count(); ++j)
        {
            ICanvasElement* element = AsCanvasElement(queue->get_Item(j));
            try
            {
                if (ObjectValidForUpdate(element))
                    element->Rebuild(CanvasUpdate(stage));
            }
            catch (const script::ManagedException& e)
            {
                // The element at j read again: the rebuild may have changed the queue.
                ICanvasElement* now = j < queue->get_Count() ? AsCanvasElement(queue->get_Item(j)) : element;
                Debug::LogException(static_cast<script::Exception*>(e.object), ContextOf(now));
            }
        }
}

// Layout goes first because it can queue graphic rebuilds, which are accepted until the graphic
// flag is set and then handled in this same pass.
void CanvasUpdateRegistry::PerformUpdate()
{
    CleanInvalidItems();

    m_PerformingLayoutUpdate = true;
    m_LayoutRebuildQueue->Sort(&SortLayoutList);
    RunStages(m_LayoutRebuildQueue, CanvasUpdate::Prelayout, CanvasUpdate::PostLayout);
    // Completion is reported only after the last stage, and before Clear drops the entries.
    for (int32_t i = 0; i < m_LayoutRebuildQueue->get_Count(); ++i)
        if (ICanvasElement* element = AsCanvasElement(m_LayoutRebuildQueue->get_Item(i)))
            element->LayoutComplete();
    m_LayoutRebuildQueue->Clear();
    m_PerformingLayoutUpdate = false;

    // Both flags are down here, so culling may queue graphic rebuilds for the phase below. A
    // layout request made here waits for the next pass.
    if (s_CullClippers != nullptr)
        s_CullClippers();

    m_PerformingGraphicUpdate = true;
    RunStages(m_GraphicRebuildQueue, CanvasUpdate::PreRender, CanvasUpdate::LatePreRender);
    for (int32_t i = 0; i < m_GraphicRebuildQueue->get_Count(); ++i)
        if (ICanvasElement* element = AsCanvasElement(m_GraphicRebuildQueue->get_Item(i)))
            element->GraphicUpdateComplete();
    m_GraphicRebuildQueue->Clear();
    m_PerformingGraphicUpdate = false;
}

void RegisterCanvasUpdateRegistry(script::ImageBuilder& image)
{
    // RunStages steps through these numbers: 0 to 2 are the layout stages, 3 and 4 the graphic
    // ones.
    image.Enum<CanvasUpdate>("ZazavEngine.UI", "CanvasUpdate")
        .Constant("Prelayout", 0)
        .Constant("Layout", 1)
        .Constant("PostLayout", 2)
        .Constant("PreRender", 3)
        .Constant("LatePreRender", 4)
        .Constant("MaxUpdateValue", 5);
    image.Interface<ICanvasElement>("ZazavEngine.UI", "ICanvasElement");
    using R = CanvasUpdateRegistry;
    image.Class<R>("ZazavEngine.UI", "CanvasUpdateRegistry")
        .Static("s_Instance", &R::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_PerformingLayoutUpdate", &R::m_PerformingLayoutUpdate, script::kFieldPrivate)
        .Field("m_PerformingGraphicUpdate", &R::m_PerformingGraphicUpdate, script::kFieldPrivate)
        .Field("m_LayoutRebuildQueue", &R::m_LayoutRebuildQueue, script::kFieldPrivate | script::kFieldInitOnly)
        .Field("m_GraphicRebuildQueue", &R::m_GraphicRebuildQueue, script::kFieldPrivate | script::kFieldInitOnly)
        .Property("instance", &R::get_instance)
        .Method("PerformUpdate", &R::PerformUpdate, script::kMethodPrivate | script::kMethodHideBySig)
        .Method("IsRebuildingLayout", &R::IsRebuildingLayout, script::kMethodStatic)
        .Method("IsRebuildingGraphics", &R::IsRebuildingGraphics, script::kMethodStatic);
}
} // namespace ZazavEngine::UI
