/*
 * Puts a virtual layer between the input modules and the static Input calls, so a subclass can
 * replace single answers and inherit the rest. It keeps no state: each call asks Input again.
 */
#pragma once

// ZazavEngine.EventSystems.BaseInput: the input source modules read, each
// operation forwarding to the engine's input. A module can be fed from
// elsewhere by setting a subclass as its input override.

#include <cstdint>

#include "engine-api/Input.h"
#include "engine-api/UI/UIBehaviour.h"

namespace ZazavEngine::EventSystems
{
// BaseInputModule::get_input adds a plain instance when its object has none. It passes over
// subclasses in that search, so a subclass takes effect only as the override.
class BaseInput : public UIBehaviour
{
public:
    virtual script::String* get_compositionString() { return Input::get_compositionString(); }
    virtual IMECompositionMode get_imeCompositionMode() { return Input::get_imeCompositionMode(); }
    virtual void set_imeCompositionMode(IMECompositionMode value) { Input::set_imeCompositionMode(value); }
    virtual Vector2 get_compositionCursorPos() { return Input::get_compositionCursorPos(); }
    virtual void set_compositionCursorPos(Vector2 value) { Input::set_compositionCursorPos(value); }
    virtual bool get_mousePresent() { return Input::get_mousePresent(); }
    virtual bool GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
    virtual bool GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
    virtual bool GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
    // Drops the z component, so (100, 50, 0) is answered as (100, 50).
    virtual Vector2 get_mousePosition()
    {
        const Vector3 p = Input::get_mousePosition();
        return Vector2{p.x, p.y};
    }
    virtual Vector2 get_mouseScrollDelta() { return Input::get_mouseScrollDelta(); }
    virtual bool get_touchSupported() { return Input::get_touchSupported(); }
    virtual int32_t get_touchCount() { return Input::get_touchCount(); }
    // The index counts from 0 to get_touchCount() - 1. A subclass that overrides one of the two
    // should override the other, so that count and touches agree.
    virtual Touch GetTouch(int32_t index) { return Input::GetTouch(index); }
    virtual float GetAxisRaw(script::String* axisName) { return Input::GetAxisRaw(axisName); }
    virtual bool GetButtonDown(script::String* buttonName) { return Input::GetButtonDown(buttonName); }
};

void RegisterBaseInput(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
