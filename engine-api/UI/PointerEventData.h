/*
 * Holds the state of one pointer: the objects it touches, its two raycast records, its movement
 * and its click data. The members are plain public fields with defaults for an idle pointer,
 * except that the pressed object has a setter which also maintains the previous one.
 */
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
    GameObject* enteredObject = nullptr;
    // Change this through set_pressedObject; a direct write leaves m_LastPressedObject out of
    // step.
    GameObject* m_PressedObject = nullptr;
    GameObject* m_LastPressedObject = nullptr;
    GameObject* rawPressedObject = nullptr;
    GameObject* dragObject = nullptr;
    RaycastResult pointerCurrentRaycast{};
    RaycastResult pointerPressRaycast{};
    // Null after plain construction; New supplies the list.
    script::List<GameObject*>* hoveredObjects = nullptr;
    bool clickEligible = false;
    int32_t pointerId = -1;
    Vector2 position{0, 0};
    Vector2 delta{0, 0};
    Vector2 pressPosition{0, 0};
    Vector3 worldPosition{0, 0, 0}; // obsolete
    Vector3 worldNormal{0, 0, 0};   // obsolete
    float clickTime = 0;
    int32_t clickCount = 0;
    Vector2 scrollDelta{0, 0};
    bool useDragThreshold = true;
    bool dragging = false;
    PointerButton button = PointerButton::Left;

    static PointerEventData* New(script::Object* eventSystem);

    GameObject* get_pressedObject() const { return m_PressedObject; }
    // A different object moves the current one to lastPress first.
    void set_pressedObject(GameObject* value);
    GameObject* get_lastPressedObject() const { return m_LastPressedObject; }
    // Compares the squared length, which needs no square root: a delta of (3, 4) gives 25 and
    // counts as moving, while (0, 0) gives 0 and does not.
    bool IsMoving() const { return delta.x * delta.x + delta.y * delta.y > 0.0f; }
    bool IsScrolling() const { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0.0f; }
    Camera* currentRaycastCamera() const;
    Camera* pressRaycastCamera() const;
    script::String* ToString() override;
};

void RegisterPointerEventData(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
