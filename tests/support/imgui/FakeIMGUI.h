#pragma once

// A fake immediate-mode GUI module for the suites. AddFakeIMGUIImageRegistrar
// (once, before the runtime starts) adds ZazavEngine.RectOffset,
// ZazavEngine.GUIStyleState and ZazavEngine.GUIStyle to "ZazavEngine.dll":
// handle objects whose first field points to the native record their
// constructor makes. FakeIMGUI is the module's interface; install it with
// SetIIMGUI and clear the slot when done.

#include <cstdint>

#include "Runtime/Objects/IMGUIInterface.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "engine-api/HandleObject.h"

namespace ZazavEngine
{
class RectOffset : public HandleObject
{
public:
    ~RectOffset() override;
    void Construct();
    ::RectOffset& Native() { return *static_cast<::RectOffset*>(m_Ptr); }
};

// A view of one state of a style; keeps its style alive.
class GUIStyleState : public HandleObject
{
public:
    script::Object* m_SourceStyle = nullptr;
    int32_t get_background() { return static_cast<::GUIStyleState*>(m_Ptr)->background; }
};

class GUIStyle : public HandleObject
{
public:
    ~GUIStyle() override;
    void Construct();
    GUIStyleState* get_normal();
    // The module's wake-up after a read; counted here.
    void InternalOnAfterDeserialize();
    ::GUIStyle& Native() { return *static_cast<::GUIStyle*>(m_Ptr); }

    int32_t m_AfterDeserializeCalls = 0; // no managed reference: need not be registered
};
} // namespace ZazavEngine

namespace test_support
{
void AddFakeIMGUIImageRegistrar();

class FakeIMGUI : public IIMGUI
{
public:
    bool DoGUI(int, ObjectGUIState&, int, int, script::Method*, void*, int32_t) override { return false; }
    void AddGUIBehaviour(BehaviourListNode&) override {}
    // The registered ZazavEngine.GUIStyle, or null before the runtime runs.
    script::Class* GetGUIStyleClass() override;
    int GetGUITargetDisplayMask(script::Class*) override { return 1; }

    int styleClassQueries = 0;
};

// Calls of InternalOnAfterDeserialize since start, over every style.
int64_t FakeIMGUIAfterDeserializeCalls();
} // namespace test_support
