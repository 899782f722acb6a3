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
    data->hovered = script::List<GameObject*>::New();
    return data;
}

void PointerEventData::set_pointerPress(GameObject* value)
{
    if (ZazavEngine::Object::op_Equality(m_PointerPress, value))
        return;
    m_LastPressed = m_PointerPress;
    m_PointerPress = value;
}

Camera* PointerEventData::get_enterEventCamera() const
{
    return ZazavEngine::Object::op_Inequality(m_PointerCurrentRaycast.module, nullptr)
               ? m_PointerCurrentRaycast.module->get_eventCamera()
               : nullptr;
}

Camera* PointerEventData::get_pressEventCamera() const
{
    return ZazavEngine::Object::op_Inequality(m_PointerPressRaycast.module, nullptr)
               ? m_PointerPressRaycast.module->get_eventCamera()
               : nullptr;
}

script::String* PointerEventData::ToString()
{
    using event_text::Of;
    std::string text;
    text += "<b>Position</b>: " + Of(m_Position.ToString()) + "\n";
    text += "<b>delta</b>: " + Of(m_Delta.ToString()) + "\n";
    text += std::string("<b>eligibleForClick</b>: ") + (m_EligibleForClick ? "True" : "False") + "\n";
    text += "<b>pointerEnter</b>: " + Of(m_PointerEnter) + "\n";
    text += "<b>pointerPress</b>: " + Of(m_PointerPress) + "\n";
    text += "<b>lastPointerPress</b>: " + Of(m_LastPressed) + "\n";
    text += "<b>pointerDrag</b>: " + Of(m_PointerDrag) + "\n";
    text += std::string("<b>Use Drag Threshold</b>: ") + (m_UseDragThreshold ? "True" : "False") + "\n";
    text += "<b>Current Raycast:</b>\n" + Of(m_PointerCurrentRaycast.ToString()) + "\n";
    text += "<b>Press Raycast:</b>\n" + Of(m_PointerPressRaycast.ToString());
    return script::StringNew(text.c_str());
}

void RegisterPointerEventData(script::ImageBuilder& image)
{
    using P = PointerEventData;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    image.Class<P>("ZazavEngine.EventSystems", "PointerEventData")
        .Parent<BaseEventData>()
        .Field("m_PointerEnter", &P::m_PointerEnter, kPrivate)
        .Field("m_PointerPress", &P::m_PointerPress, kPrivate)
        .Field("m_LastPressed", &P::m_LastPressed, kPrivate)
        .Field("m_RawPointerPress", &P::m_RawPointerPress, kPrivate)
        .Field("m_PointerDrag", &P::m_PointerDrag, kPrivate)
        .Field("m_PointerCurrentRaycast", &P::m_PointerCurrentRaycast, kPrivate)
        .Field("m_PointerPressRaycast", &P::m_PointerPressRaycast, kPrivate)
        .Field("hovered", &P::hovered)
        .Field("m_EligibleForClick", &P::m_EligibleForClick, kPrivate)
        .Field("m_PointerId", &P::m_PointerId, kPrivate)
        .Field("m_Position", &P::m_Position, kPrivate)
        .Field("m_Delta", &P::m_Delta, kPrivate)
        .Field("m_PressPosition", &P::m_PressPosition, kPrivate)
        .Field("m_WorldPosition", &P::m_WorldPosition, kPrivate)
        .Field("m_WorldNormal", &P::m_WorldNormal, kPrivate)
        .Field("m_ClickTime", &P::m_ClickTime, kPrivate)
        .Field("m_ClickCount", &P::m_ClickCount, kPrivate)
        .Field("m_ScrollDelta", &P::m_ScrollDelta, kPrivate)
        .Field("m_UseDragThreshold", &P::m_UseDragThreshold, kPrivate)
        .Field("m_Dragging", &P::m_Dragging, kPrivate)
        .Field("m_Button", &P::m_Button, kPrivate)
        .Property("pointerPress", &P::get_pointerPress, &P::set_pointerPress)
        .Property("lastPress", &P::get_lastPress)
        .Property("enterEventCamera", &P::get_enterEventCamera)
        .Property("pressEventCamera", &P::get_pressEventCamera)
        .Method("IsPointerMoving", &P::IsPointerMoving)
        .Method("IsScrolling", &P::IsScrolling)
        .VirtualMethod("ToString", &P::ToString);
}
} // namespace ZazavEngine::EventSystems
