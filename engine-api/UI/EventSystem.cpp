/*
 * Runs the input side of the UI from the current event system. UpdateModules collects the active
 * input modules, and Update ticks them, picks one and lets it process input, except in the frame
 * where the choice changes. Selection goes through SetSelectedGameObject, which sends deselect and
 * select events under a guard against nested changes. RaycastAll gathers hits from the active
 * raycasters and sorts them with RaycastComparer. Enabling and disabling claim and give up the
 * static current system, on which Update depends.
 */
#include "engine-api/UI/EventSystem.h"

#include <string>

#include "engine-api/Attributes.h"
#include "engine-api/Camera.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Renderer.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/UI/BaseInput.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/EventText.h"
#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
namespace
{
// Asks the engine's equality operator instead of testing the pointer, so an object that the engine
// counts as null is treated as absent too.
bool IsNone(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Equality(o, nullptr);
}
// The greater first; a NaN on either side compares equal.
int32_t GreaterFirst(float a, float b)
{
    // The result is a sort order: GreaterFirst(3, 7) gives 1, which puts the left side after the
    // right.
    if (a < b)
        return 1;
    if (a > b)
        return -1;
    return 0;
}
int32_t GreaterFirst(int32_t a, int32_t b)
{
    return a < b ? 1 : (a > b ? -1 : 0);
}
} // namespace

// Created on first use and then handed out again on later calls, so the one-argument
// SetSelectedGameObject passes the same data object every time.
BaseEventData* EventSystem::BaseEventDataCache()
{
    if (m_DummyData == nullptr)
        m_DummyData = BaseEventData::New(this);
    return m_DummyData;
}

// Rebuilds the list of usable modules from the components on this object. Update does not refill
// the list itself, so a change in the modules shows up only after this has run.
void EventSystem::UpdateModules()
{
    if (m_SystemInputModules == nullptr)
        m_SystemInputModules = script::List<BaseInputModule*>::New();
    GetComponents(engine_api::TypeOfArgument<BaseInputModule>(), m_SystemInputModules);
    // Walks backwards because RemoveAt shifts later entries down. Removing index 1 of three moves
    // the old index 2 to 1, and that entry has already been checked.
    for (int32_t i = m_SystemInputModules->get_Count() - 1; i >= 0; --i)
    {
        BaseInputModule* m = m_SystemInputModules->get_Item(i);
        if (IsNone(m) || !m->IsActive())
            m_SystemInputModules->RemoveAt(i);
    }
}

// Changes the selection and tells both objects. The guard is held while handlers run, so a handler
// that tries to select something else gets a logged error and the selection does not change.
void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    if (m_SelectionGuard)
    {
        const std::string text =
            "Attempting to select " + event_text::Of(selected) + "while already selecting an object.";
        Debug::LogError(script::StringNew(text.c_str()));
        return;
    }
    m_SelectionGuard = true;
    // Selecting the object that is already selected sends no events, but the guard still has to be
    // released on this path.
    if (ZazavEngine::Object::op_Equality(selected, m_CurrentSelected))
    {
        m_SelectionGuard = false;
        return;
    }
    // The deselect event goes out while m_CurrentSelected is still the old object; the select
    // event follows once the new one is stored. Handlers reading the current selection depend on
    // this order.
    EventDispatch::Execute<IDeselectHandler>(m_CurrentSelected, pointer, &EventDispatch::dispatchDeselect);
    m_CurrentSelected = selected;
    EventDispatch::Execute<ISelectHandler>(m_CurrentSelected, pointer, &EventDispatch::dispatchSelect);
    m_SelectionGuard = false;
}

// Compares key by key and moves on only when a key ties. Keys of the raycasters are consulted
// first, and only for hits from different modules; after them come the keys of the hits
// themselves.
int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    if (ZazavEngine::Object::op_Inequality(lhs.module, rhs.module))
    {
        Camera* lhsCamera = lhs.module->get_eventCamera();
        Camera* rhsCamera = rhs.module->get_eventCamera();
        // Camera depth counts only when both modules have a camera. Otherwise the sort order
        // priority is the first key.
        if (!IsNone(lhsCamera) && !IsNone(rhsCamera))
        {
            const int32_t byDepth = GreaterFirst(lhsCamera->get_depth(), rhsCamera->get_depth());
            if (byDepth != 0)
                return byDepth;
        }
        if (lhs.module->get_sortOrderPriority() != rhs.module->get_sortOrderPriority())
            return GreaterFirst(lhs.module->get_sortOrderPriority(), rhs.module->get_sortOrderPriority());
        if (lhs.module->get_renderOrderPriority() != rhs.module->get_renderOrderPriority())
            return GreaterFirst(lhs.module->get_renderOrderPriority(), rhs.module->get_renderOrderPriority());
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        // Layers are ranked by the value looked up for their IDs, not by the IDs. Two IDs with
        // equal values fall through to the sorting order.
        const int32_t byLayer = GreaterFirst(SortingLayer::GetLayerValueFromID(lhs.sortingLayer),
                                             SortingLayer::GetLayerValueFromID(rhs.sortingLayer));
        if (byLayer != 0)
            return byLayer;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return GreaterFirst(lhs.sortingOrder, rhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return GreaterFirst(lhs.depth, rhs.depth);
    // Nearer first.
    const int32_t byDistance = GreaterFirst(rhs.distance, lhs.distance);
    // The arguments were swapped to reverse the order: distances 2 on the left and 5 on the right
    // give GreaterFirst(5, 2), which is -1, so the left hit goes first.
    if (byDistance != 0)
        return byDistance;
    // The last key, also swapped, puts the lower index first.
    return GreaterFirst(rhs.index, lhs.index);
}

// Replaces the contents of the caller's list. Raycasters append their hits in registration order,
// and the sort at the end merges them into one front-to-back order.
void EventSystem::RaycastAll(PointerEventData* eventData, script::List<RaycastResult>* raycastResults)
{
    raycastResults->Clear();
    script::List<BaseRaycaster*>* raycasters = RaycasterManager::GetRaycasters();
    for (int32_t i = 0; i < raycasters->get_Count(); ++i)
    {
        BaseRaycaster* raycaster = raycasters->get_Item(i);
        if (IsNone(raycaster) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    raycastResults->Sort(&EventSystem::RaycastComparer);
}

// The answer belongs to the running module; without one, no pointer counts as being over anything.
bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (IsNone(m_CurrentInputModule))
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

// The first system to be enabled becomes current. One enabled later leaves it in place and stays
// idle in Update.
void EventSystem::OnEnable()
{
    UIBehaviour::OnEnable();
    if (IsNone(s_Current))
        s_Current = this;
}

// Shuts down the running module before giving up the current role. No other enabled system is
// promoted here; one takes over through its own OnEnable or through set_current.
void EventSystem::OnDisable()
{
    if (m_CurrentInputModule != nullptr)
    {
        m_CurrentInputModule->DeactivateModule();
        m_CurrentInputModule = nullptr;
    }
    if (s_Current == this)
        s_Current = nullptr;
    UIBehaviour::OnDisable();
}

// Ticks the listed modules, chosen or not, before the choice is made. The list must exist, which
// Update makes sure of before the call.
void EventSystem::TickModules()
{
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        BaseInputModule* m = m_SystemInputModules->get_Item(i);
        if (!IsNone(m))
            m->UpdateModule();
    }
}

// The old module is deactivated before the new one is activated, and m_CurrentInputModule is
// assigned last. Code run by either call therefore still sees the old module as current.
void EventSystem::ChangeEventModule(BaseInputModule* module)
{
    if (ZazavEngine::Object::op_Equality(m_CurrentInputModule, module))
        return;
    if (m_CurrentInputModule != nullptr)
        m_CurrentInputModule->DeactivateModule();
    if (module != nullptr)
        module->ActivateModule();
    m_CurrentInputModule = module;
}

void EventSystem::Update()
{
    if (s_Current != this || m_Paused)
        return;
    if (m_SystemInputModules == nullptr)
        m_SystemInputModules = script::List<BaseInputModule*>::New();
    TickModules();
    bool changedModule = false;
    // The first supported module that asks for activation wins, so list order is the priority.
    // Finding the current module first also ends the search, and nothing changes.
    for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
    {
        BaseInputModule* module = m_SystemInputModules->get_Item(i);
        if (module->IsModuleSupported() && module->ShouldActivateModule())
        {
            if (ZazavEngine::Object::op_Inequality(m_CurrentInputModule, module))
            {
                ChangeEventModule(module);
                changedModule = true;
            }
            break;
        }
    }
    // With no module running and none asking to start, the first supported one is used as a
    // fallback.
    if (IsNone(m_CurrentInputModule))
    {
        for (int32_t i = 0; i < m_SystemInputModules->get_Count(); ++i)
        {
            BaseInputModule* module = m_SystemInputModules->get_Item(i);
            if (module->IsModuleSupported())
            {
                ChangeEventModule(module);
                changedModule = true;
                break;
            }
        }
    }
    // A newly activated module waits until the next Update before it processes input.
    if (!changedModule && !IsNone(m_CurrentInputModule))
        m_CurrentInputModule->Process();
}

void EventSystem::OnApplicationFocus(bool hasFocus)
{
    const int32_t family = static_cast<int32_t>(SystemInfo::get_operatingSystemFamily());
    // Losing focus pauses Update only for family values 1 to 3; for other values m_Paused is left
    // as it was.
    if (family >= 1 && family <= 3)
        m_Paused = !hasFocus;
}

script::String* EventSystem::ToString()
{
    std::string text = "<b>Selected:</b>" + event_text::Of(m_CurrentSelected) + "\n\n\n";
    text += m_CurrentInputModule != nullptr ? event_text::Of(m_CurrentInputModule) : "No module";
    return script::StringNew(text.c_str());
}

void RegisterEventSystem(script::ImageBuilder& image)
{
    using E = EventSystem;
    // Runtime state is registered as not serialized, unlike the three settings that carry
    // SerializeField.
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // The system and its modules name each other: both classes first.
    script::ClassBuilder system = image.Class<E>("ZazavEngine.EventSystems", "EventSystem");
    RegisterBaseInput(image);
    RegisterBaseInputModule(image);
    // Extends the already existing BaseEventData class, after the input module base has been
    // registered.
    script::ClassBuilder(script::ClassOf<BaseEventData>())
        .Property("currentInputModule", &BaseEventData::get_currentInputModule)
        .Property("selectedObject", &BaseEventData::get_selectedObject, &BaseEventData::set_selectedObject);
    // An attribute applies to the class or member named just before it in the chain, so moving a
    // Field line without its attributes would attach them to another member.
    system.Parent<UIBehaviour>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew("Event/Event System"));
            return menu;
        })
        .Static("<current>k__BackingField", &E::s_Current, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_FirstSelected", &E::m_FirstSelected, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Attribute<ZazavEngine::FormerlySerializedAsAttribute>(
            []() -> script::Object* { return ZazavEngine::FormerlySerializedAsAttribute::New("m_Selected"); })
        .Field("m_SendNavigationEvents", &E::m_SendNavigationEvents, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_DragThreshold", &E::m_DragThreshold, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_SystemInputModules", &E::m_SystemInputModules, kRuntime)
        .Field("m_CurrentInputModule", &E::m_CurrentInputModule, kRuntime)
        .Field("m_CurrentSelected", &E::m_CurrentSelected, kRuntime)
        .Field("m_Paused", &E::m_Paused, kRuntime)
        .Field("m_SelectionGuard", &E::m_SelectionGuard, kRuntime)
        .Field("m_DummyData", &E::m_DummyData, kRuntime)
        .Property("current", &E::get_current, &E::set_current)
        .Property("sendNavigationEvents", &E::get_sendNavigationEvents, &E::set_sendNavigationEvents)
        .Property("pixelDragThreshold", &E::get_pixelDragThreshold, &E::set_pixelDragThreshold)
        .Property("currentInputModule", &E::get_currentInputModule)
        .Property("firstSelectedGameObject", &E::get_firstSelectedGameObject, &E::set_firstSelectedGameObject)
        .Property("currentSelectedGameObject", &E::get_currentSelectedGameObject)
        .Property("lastSelectedGameObject", &E::get_lastSelectedGameObject)
        .Attribute<script::ObsoleteAttribute>(
            []() -> script::Object* { return script::ObsoleteAttribute::New("lastSelectedGameObject is no longer supported"); })
        .Property("isSelecting", &E::get_isSelecting)
        .Method("UpdateModules", &E::UpdateModules)
        .Method("RaycastAll", &E::RaycastAll)
        .VirtualMethod("OnEnable", &E::OnEnable, kHook)
        .VirtualMethod("OnDisable", &E::OnDisable, kHook)
        .VirtualMethod("Update", &E::Update, kHook)
        .VirtualMethod("OnApplicationFocus", &E::OnApplicationFocus, kHook)
        .VirtualMethod("ToString", &E::ToString);
}
} // namespace ZazavEngine::EventSystems
