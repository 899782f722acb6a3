#pragma once

// A fake immediate-mode GUI module for the suites: FakeIMGUI is the module's
// interface (install it with SetIIMGUI and clear the slot when done); the
// managed style classes are the engine API's own. Native() reaches the
// record a style, state or offset handle points to.

#include <cstdint>

#include "Runtime/Objects/IMGUIInterface.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "engine-api/GUIStyle.h"

namespace test_support
{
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
inline int64_t FakeIMGUIAfterDeserializeCalls()
{
    return ZazavEngine::GUIStyle::AfterDeserializeCallCount();
}
} // namespace test_support

inline ::GUIStyle& Native(ZazavEngine::GUIStyle* style)
{
    return *static_cast<::GUIStyle*>(style->m_Ptr);
}
inline ::RectOffset& Native(ZazavEngine::RectOffset* offset)
{
    return *static_cast<::RectOffset*>(offset->m_Ptr);
}
inline ::GUIStyleState& Native(ZazavEngine::GUIStyleState* state)
{
    return *static_cast<::GUIStyleState*>(state->m_Ptr);
}
