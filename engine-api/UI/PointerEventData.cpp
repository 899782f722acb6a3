/*
 * Creates the pointer record, tracks the change from one pressed object to the next, and finds the
 * cameras behind its two raycast records. Each camera is asked of the raycaster stored in the
 * record, so it is worked out per call and not kept here. The rest formats the state as rich text
 * for display and registers the class with the script runtime.
 */
#include "engine-api/UI/PointerEventData.h"

#include <string>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "engine-api/UI/BaseRaycaster.h"
#include "engine-api/UI/EventText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
PointerEventData* PointerEventData::New(script::Object* eventSystem)
{
    auto* data = static_cast<PointerEventData*>(script::ObjectNewOrRaise(script::ClassOf<PointerEventData>()));
    data->m_EventSystem = eventSystem;
    // The field starts as null, so a record made through this method has an empty list that can be
    // used at once.
    data->hoveredObjects = script::List<GameObject*>::New();
    return data;
}

void PointerEventData::set_pressedObject(GameObject* value)
{
    // Setting the same object again must stop here, or it would overwrite the last pressed object
    // with the current one. Pressing A, then B, then setting null leaves first A and then B as the
    // last one.
    if (ZazavEngine::Object::op_Equality(m_PressedObject, value))
        return;
    m_LastPressedObject = m_PressedObject;
    m_PressedObject = value;
}

Camera* PointerEventData::currentRaycastCamera() const
{
    // The engine's inequality also rules out a destroyed raycaster, so the call below is made on a
    // live one; otherwise the result is null.
    return ZazavEngine::Object::op_Inequality(pointerCurrentRaycast.module, nullptr)
               ? pointerCurrentRaycast.module->get_eventCamera()
               : nullptr;
}

Camera* PointerEventData::pressRaycastCamera() const
{
    // Same rule as for the current raycast, but on the press record, so the two cameras can differ
    // when the two records come from different raycasters.
    return ZazavEngine::Object::op_Inequality(pointerPressRaycast.module, nullptr)
               ? pointerPressRaycast.module->get_eventCamera()
               : nullptr;
}

// Builds the whole text in a std::string and makes one managed string at the end. An invalid
// raycast record formats as empty text, so its heading is then followed by nothing but the line
// break, if there is one.
script::String* PointerEventData::ToString()
{
    using event_text::Of;
    std::string text;
    text += "<b>Position</b>: " + Of(position.ToString()) + "\n";
    text += "<b>delta</b>: " + Of(delta.ToString()) + "\n";
    // The std::string wrapper is needed: the conditional yields a const char*, and two character
    // pointers cannot be added.
    text += std::string("<b>eligibleForClick</b>: ") + (clickEligible ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + Of(enteredObject) + "\n";
    text += "<b>pointerPress</b>: " + Of(m_PressedObject) + "\n";
    text += "<b>lastPointerPress</b>: " + Of(m_LastPressedObject) + "\n";
    text += "<b>pointerDrag</b>: " + Of(dragObject) + "\n";
    text += std::string("<b>Use Drag Threshold</b>: ") + (useDragThreshold ? "True" : "False") + "\n";
    text += "<b>Current Raycast:</b>\n" + Of(pointerCurrentRaycast.ToString()) + "\n";
    text += "<b>Press Raycast:</b>\n" + Of(pointerPressRaycast.ToString());
    return script::StringNew(text.c_str());
}

void RegisterPointerEventData(script::ImageBuilder& image)
{
    using P = PointerEventData;
    // Most of the state is registered as private although the C++ members are public;
    // hoveredObjects takes the default flags. The last pressed object gets a getter alone, so
    // through the properties it changes only when pressedObject is set.
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.Class<P>("ZazavEngine.EventSystems", "PointerEventData")
        .Parent<BaseEventData>()
        .Field("enteredObject", &P::enteredObject, kPrivate)
        .Field("m_PressedObject", &P::m_PressedObject, kPrivate)
        .Field("m_LastPressedObject", &P::m_LastPressedObject, kPrivate)
        .Field("rawPressedObject", &P::rawPressedObject, kPrivate)
        .Field("dragObject", &P::dragObject, kPrivate)
        .Field("pointerCurrentRaycast", &P::pointerCurrentRaycast, kPrivate)
        .Field("pointerPressRaycast", &P::pointerPressRaycast, kPrivate)
        .Field("hoveredObjects", &P::hoveredObjects)
        .Field("clickEligible", &P::clickEligible, kPrivate)
        .Field("pointerId", &P::pointerId, kPrivate)
        .Field("position", &P::position, kPrivate)
        .Field("delta", &P::delta, kPrivate)
        .Field("pressPosition", &P::pressPosition, kPrivate)
        .Field("worldPosition", &P::worldPosition, kPrivate)
        .Field("worldNormal", &P::worldNormal, kPrivate)
        .Field("clickTime", &P::clickTime, kPrivate)
        .Field("clickCount", &P::clickCount, kPrivate)
        .Field("scrollDelta", &P::scrollDelta, kPrivate)
        .Field("useDragThreshold", &P::useDragThreshold, kPrivate)
        .Field("dragging", &P::dragging, kPrivate)
        .Field("button", &P::button, kPrivate)
        .Property("pressedObject", &P::get_pressedObject, &P::set_pressedObject)
        .Property("lastPressedObject", &P::get_lastPressedObject)
        .Property("currentRaycastCamera", &P::currentRaycastCamera)
        .Property("pressRaycastCamera", &P::pressRaycastCamera)
        .Method("IsMoving", &P::IsMoving)
        .Method("IsScrolling", &P::IsScrolling)
        .VirtualMethod("ToString", &P::ToString);
}
} // namespace ZazavEngine::EventSystems
