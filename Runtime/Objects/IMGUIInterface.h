#pragma once

// The immediate-mode GUI module's interface, reached through GetIIMGUI()
// (ModuleInterfaces.h): null while the module is absent, so every caller
// tests for it first. The script-field serializer asks it for the managed
// GUIStyle class to recognise style fields.
//
// Operations in slot order; the module that implements them documents them.

#include <cstdint>

#include "Runtime/Objects/ModuleInterfaces.h"

namespace script
{
class Class;
class Method;
} // namespace script

class ObjectGUIState;
struct BehaviourListNode;

class IIMGUI : public NonCopyable
{
public:
    // Runs one GUI event for a behaviour's OnGUI; true when the event was used.
    virtual bool DoGUI(int display, ObjectGUIState& state, int layoutType, int skinMode, script::Method* onGUI,
                       void* methodData, int32_t instanceID) = 0;
    virtual void AddGUIBehaviour(BehaviourListNode& node) = 0;
    // The managed GUIStyle class (null when the module has none).
    virtual script::Class* GetGUIStyleClass() = 0;
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual bool Reserved5() { return false; }
    virtual int GetGUITargetDisplayMask(script::Class* klass) = 0;

protected:
    ~IIMGUI() = default;
};
