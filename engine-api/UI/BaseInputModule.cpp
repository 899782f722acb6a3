/*
 * Holds the shared working parts of the input modules: choosing the input source, reusing event
 * records, turning a vector into a move direction and sending pointer enter and exit events along
 * the hierarchy. OnEnable looks up the event system first, since the event records are created
 * with it on first use and then kept. Hover state lives in the pointer's own data, where
 * enteredObject and hoveredObjects must change together.
 */
#include "engine-api/UI/BaseInputModule.h"

#include <cmath>

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/BaseInput.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/EventSystem.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
namespace
{
// Goes through the engine's equality and not a pointer test, because a destroyed object can leave
// a non-null pointer behind that the engine still counts as null.
bool IsNone(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Equality(o, nullptr);
}
} // namespace

BaseInput* BaseInputModule::get_input()
{
    // The override is not copied into m_DefaultInput, so setting it back to null returns to the
    // default.
    if (!IsNone(m_InputOverride))
        return m_InputOverride;
    if (IsNone(m_DefaultInput))
    {
        // A destroyed default is still a non-null pointer. Clearing it lets the plain nullptr test
        // after the search tell whether one was found.
        m_DefaultInput = nullptr;
        script::List<BaseInput*>* inputs = UI::ListPool<BaseInput*>::Get();
        GetComponents(engine_api::TypeOfArgument<BaseInput>(), inputs);
        for (int32_t i = 0; i < inputs->get_Count(); ++i)
        {
            BaseInput* candidate = inputs->get_Item(i);
            // Compares the exact class, so an instance of a subclass doesn't match.
            if (!IsNone(candidate) && script::ObjectGetClass(candidate) == script::ClassOf<BaseInput>())
            {
                m_DefaultInput = candidate;
                break;
            }
        }
        // The loop leaves by break and not by return, so the borrowed list gets back to the pool
        // whether or not a match was found.
        UI::ListPool<BaseInput*>::Release(inputs);
        if (m_DefaultInput == nullptr)
            m_DefaultInput = get_gameObject()->AddComponent<BaseInput>();
    }
    return m_DefaultInput;
}

// Hands out the same record on every call, so a caller must be done with one event before asking
// for the next.
AxisEventData* BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (m_AxisEventData == nullptr)
        m_AxisEventData = AxisEventData::New(m_EventSystem);
    m_AxisEventData->Reset();
    m_AxisEventData->set_moveVector(Vector2{x, y});
    m_AxisEventData->set_moveDir(DetermineMoveDirection(x, y, moveDeadZone));
    return m_AxisEventData;
}

BaseEventData* BaseInputModule::GetBaseEventData()
{
    if (m_BaseEventData == nullptr)
        m_BaseEventData = BaseEventData::New(m_EventSystem);
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

RaycastResult BaseInputModule::FindFirstRaycast(script::List<RaycastResult>* candidates)
{
    // Takes the candidates in the order given, so the caller must have sorted them, nearest first,
    // if the nearest is wanted.
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        const RaycastResult& r = candidates->get_Item(i);
        if (!IsNone(r.m_GameObject))
            return r;
    }
    return RaycastResult{};
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Compares squares to save the root. With a dead zone of 0.6 the limit is 0.36: (0.5, 0.3)
    // gives 0.34 and is None, while (0.5, 0.4) gives 0.41 and goes Right.
    if (x * x + y * y < deadZone * deadZone)
        return MoveDirection::None;
    if (std::fabs(x) > std::fabs(y))
        return x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

GameObject* BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (IsNone(g1) || IsNone(g2))
        return nullptr;
    // Climbs from g1 and checks each step against the whole chain of g2, so the first match is the
    // lowest shared one. The objects themselves count: if g1 is a parent of g2, the answer is g1.
    for (Transform* t1 = g1->get_transform(); !IsNone(t1); t1 = t1->get_parent())
        for (Transform* t2 = g2->get_transform(); !IsNone(t2); t2 = t2->get_parent())
            if (t1 == t2)
                return t1->get_gameObject();
    return nullptr;
}

// Going from Panel/A to Panel/B sends exit to A and enter to B; Panel, the common root, hears
// nothing as the pointer never left it.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* data, GameObject* newEnterTarget)
{
    script::List<GameObject*>* hoveredObjects = data->hoveredObjects;
    // With one end missing there is no shared path to spare. Exits go by the recorded list and not
    // by climbing from enteredObject, which may be destroyed and have no chain left to climb.
    if (IsNone(newEnterTarget) || IsNone(data->enteredObject))
    {
        for (int32_t i = 0; i < hoveredObjects->get_Count(); ++i)
            EventDispatch::Execute<IPointerExitHandler>(hoveredObjects->get_Item(i), data,
                                                        &EventDispatch::dispatchPointerExit);
        hoveredObjects->Clear();
        if (IsNone(newEnterTarget))
        {
            data->enteredObject = nullptr;
            return;
        }
    }
    if (data->enteredObject == newEnterTarget && !IsNone(newEnterTarget))
        return;
    GameObject* commonRoot = FindCommonRoot(data->enteredObject, newEnterTarget);
    if (!IsNone(data->enteredObject))
    {
        // Without a common root stop stays null and the exits run to the top of the old chain.
        Transform* stop = !IsNone(commonRoot) ? commonRoot->get_transform() : nullptr;
        for (Transform* t = data->enteredObject->get_transform(); !IsNone(t); t = t->get_parent())
        {
            if (stop != nullptr && t == stop)
                break;
            GameObject* go = t->get_gameObject();
            EventDispatch::Execute<IPointerExitHandler>(go, data, &EventDispatch::dispatchPointerExit);
            hoveredObjects->Remove(go);
        }
    }
    // Set between the two walks, so exit handlers still see the old object in the data and enter
    // handlers the new one.
    data->enteredObject = newEnterTarget;
    for (Transform* t = newEnterTarget->get_transform(); !IsNone(t); t = t->get_parent())
    {
        GameObject* go = t->get_gameObject();
        // When the new target is itself a parent of the old one it is the common root, so the loop
        // ends at once and no enter is sent.
        if (go == commonRoot)
            break;
        EventDispatch::Execute<IPointerEnterHandler>(go, data, &EventDispatch::dispatchPointerEnter);
        // Recorded so that the exits can be sent later even if the entered object is gone by then.
        hoveredObjects->Add(go);
    }
}

bool BaseInputModule::ShouldActivateModule()
{
    // Both are needed: the first is this component's own switch, the second also turns false when
    // a parent object is inactive.
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

void BaseInputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    if (ZazavEngine::Object::op_Inequality(m_EventSystem, nullptr))
        m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable()
{
    // Uses the event system found in OnEnable, and does so before the base class's own disable
    // step.
    if (ZazavEngine::Object::op_Inequality(m_EventSystem, nullptr))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

void RegisterBaseInputModule(script::ImageBuilder& image)
{
    using M = BaseInputModule;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<M>("ZazavEngine.EventSystems", "BaseInputModule")
        .Parent<UIBehaviour>()
        .Abstract()
        .Field("m_EventSystem", &M::m_EventSystem, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("m_RaycastResultCache", &M::m_RaycastResultCache, script::kFieldFamily | script::kFieldNotSerialized)
        .Field("m_AxisEventData", &M::m_AxisEventData, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("m_BaseEventData", &M::m_BaseEventData, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("m_InputOverride", &M::m_InputOverride, script::kFieldFamily | script::kFieldNotSerialized)
        .Field("m_DefaultInput", &M::m_DefaultInput, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("input", &M::get_input)
        .Property("inputOverride", &M::get_inputOverride, &M::set_inputOverride)
        .Property("eventSystem", &M::get_eventSystem)
        .VirtualMethod("GetAxisEventData", &M::GetAxisEventData, script::kMethodFamily | script::kMethodHideBySig)
        .VirtualMethod("GetBaseEventData", &M::GetBaseEventData, script::kMethodFamily | script::kMethodHideBySig)
        .VirtualMethod("Process", &M::Process)
        .VirtualMethod("IsPointerOverGameObject", &M::IsPointerOverGameObject)
        .VirtualMethod("ShouldActivateModule", &M::ShouldActivateModule)
        .VirtualMethod("DeactivateModule", &M::DeactivateModule)
        .VirtualMethod("ActivateModule", &M::ActivateModule)
        .VirtualMethod("UpdateModule", &M::UpdateModule)
        .VirtualMethod("IsModuleSupported", &M::IsModuleSupported)
        .VirtualMethod("OnEnable", &M::OnEnable, kHook)
        .VirtualMethod("OnDisable", &M::OnDisable, kHook);
}
} // namespace ZazavEngine::EventSystems
