/*
 * Creates event data objects, forwards their selection and input module queries to the event
 * system they were made for, and registers the types with the runtime. The event system is held as
 * a plain script::Object and is fetched through System() on each use, so a missing one raises
 * there and not at creation.
 */
#include "engine-api/UI/EventData.h"

#include "engine-api/UI/EventSystem.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
BaseEventData* BaseEventData::New(script::Object* eventSystem)
{
    auto* data = static_cast<BaseEventData*>(script::ObjectNewOrRaise(script::ClassOf<BaseEventData>()));
    data->m_EventSystem = eventSystem;
    return data;
}

// The cast is unchecked, so New must have been given an EventSystem or null.
EventSystem* BaseEventData::System()
{
    if (m_EventSystem == nullptr)
        script::RaiseNullReference(nullptr);
    return static_cast<EventSystem*>(m_EventSystem);
}

BaseInputModule* BaseEventData::get_currentInputModule()
{
    return System()->get_currentInputModule();
}

GameObject* BaseEventData::get_selectedObject()
{
    return System()->get_currentSelectedGameObject();
}

void BaseEventData::set_selectedObject(GameObject* value)
{
    System()->SetSelectedGameObject(value, this);
}

AxisEventData* AxisEventData::New(script::Object* eventSystem)
{
    // Allocated with its own class and not through BaseEventData::New, because
    // ValidateEventData<AxisEventData> tests the object's runtime class.
    auto* data = static_cast<AxisEventData*>(script::ObjectNewOrRaise(script::ClassOf<AxisEventData>()));
    data->m_EventSystem = eventSystem;
    return data;
}

void RegisterEventData(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.EventSystems";
    // The constants repeat the C++ enum values and must change together with them. None is 4, so a
    // zeroed MoveDirection reads as Left.
    image.Enum<MoveDirection>(kNs, "MoveDirection")
        .Constant("Left", 0)
        .Constant("Up", 1)
        .Constant("Right", 2)
        .Constant("Down", 3)
        .Constant("None", 4);
    image.Enum<PointerButton>(kNs, "PointerButton").Constant("Left", 0).Constant("Right", 1).Constant("Middle", 2);
    image.Enum<ButtonFrameState>(kNs, "ButtonFrameState")
        .Constant("Pressed", 0)
        .Constant("Released", 1)
        .Constant("PressedAndReleased", 2)
        .Constant("NotChanged", 3);
    using C = ConsumableEventData;
    image.Class<C>(kNs, "ConsumableEventData")
        .Abstract()
        .Field("m_Used", &C::m_Used, script::kFieldFamily)
        .VirtualMethod("Reset", &C::Reset)
        .VirtualMethod("Use", &C::Use)
        .Property("used", &C::get_used);
    using B = BaseEventData;
    // The field is init-only for scripts, in line with New being where it is set.
    image.Class<B>(kNs, "BaseEventData")
        .Parent<C>()
        .Field("m_EventSystem", &B::m_EventSystem, script::kFieldPrivate | script::kFieldInitOnly);
    using A = AxisEventData;
    image.Class<A>(kNs, "AxisEventData")
        .Parent<B>()
        .Field("m_MoveVector", &A::m_MoveVector, script::kFieldPrivate)
        .Field("m_MoveDir", &A::m_MoveDir, script::kFieldPrivate)
        .Property("moveVector", &A::get_moveVector, &A::set_moveVector)
        .Property("moveDir", &A::get_moveDir, &A::set_moveDir);
}
} // namespace ZazavEngine::EventSystems
