#pragma once

// The event data handed to UI event handlers: a consumable root, the base
// data of every event (its event system), and the navigation data. Plain
// managed objects, made by the input modules and reused frame to frame.

#include <cstdint>

#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class GameObject;
}

namespace ZazavEngine::EventSystems
{
class BaseInputModule;
class EventSystem;

enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

enum class PointerButton : int32_t
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};

class ConsumableEventData : public script::Object
{
public:
    bool m_Used = false;

    virtual ~ConsumableEventData() = default;
    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool get_used() { return m_Used; }
};

class BaseEventData : public ConsumableEventData
{
public:
    // The event system the event belongs to; set once by New.
    script::Object* m_EventSystem = nullptr;

    static BaseEventData* New(script::Object* eventSystem);
    BaseInputModule* get_currentInputModule();
    GameObject* get_selectedObject();
    // Through the event system, with this data as the deselect and select
    // events' data.
    void set_selectedObject(GameObject* value);

private:
    EventSystem* System();
};

class AxisEventData : public BaseEventData
{
public:
    Vector2 m_MoveVector{0, 0};
    MoveDirection m_MoveDir = MoveDirection::None;

    static AxisEventData* New(script::Object* eventSystem);
    Vector2 get_moveVector() const { return m_MoveVector; }
    void set_moveVector(Vector2 v) { m_MoveVector = v; }
    MoveDirection get_moveDir() const { return m_MoveDir; }
    void set_moveDir(MoveDirection d) { m_MoveDir = d; }
};

void RegisterEventData(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
