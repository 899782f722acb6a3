#pragma once

// ZazavEngine.EventSystems.PointerEventData: one pointer's state as the
// pointer module keeps it from frame to frame and hands it to handlers.

#include <cstdint>

#include "engine-api/UI/EventData.h"
#include "engine-api/UI/RaycastResult.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
} // namespace ZazavEngine

namespace ZazavEngine::EventSystems
{
class PointerEventData : public BaseEventData
{
public:
    GameObject* m_PointerEnter = nullptr;
    GameObject* m_PointerPress = nullptr;
    GameObject* m_LastPressed = nullptr;
    GameObject* m_RawPointerPress = nullptr;
    GameObject* m_PointerDrag = nullptr;
    RaycastResult m_PointerCurrentRaycast{};
    RaycastResult m_PointerPressRaycast{};
    script::List<GameObject*>* hovered = nullptr;
    bool m_EligibleForClick = false;
    int32_t m_PointerId = -1;
    Vector2 m_Position{0, 0};
    Vector2 m_Delta{0, 0};
    Vector2 m_PressPosition{0, 0};
    Vector3 m_WorldPosition{0, 0, 0}; // obsolete
    Vector3 m_WorldNormal{0, 0, 0};   // obsolete
    float m_ClickTime = 0;
    int32_t m_ClickCount = 0;
    Vector2 m_ScrollDelta{0, 0};
    bool m_UseDragThreshold = true;
    bool m_Dragging = false;
    PointerButton m_Button = PointerButton::Left;

    static PointerEventData* New(script::Object* eventSystem);

    GameObject* get_pointerPress() const { return m_PointerPress; }
    // A different object moves the current one to lastPress first.
    void set_pointerPress(GameObject* value);
    GameObject* get_lastPress() const { return m_LastPressed; }
    bool IsPointerMoving() const { return m_Delta.x * m_Delta.x + m_Delta.y * m_Delta.y > 0.0f; }
    bool IsScrolling() const { return m_ScrollDelta.x * m_ScrollDelta.x + m_ScrollDelta.y * m_ScrollDelta.y > 0.0f; }
    Camera* get_enterEventCamera() const;
    Camera* get_pressEventCamera() const;
    script::String* ToString() override;
};

void RegisterPointerEventData(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
