#pragma once

// The immediate-mode GUI module: behaviours with "OnGUI" register with its
// GUIManager, which every frame hands them the queued input events (player
// loop hook 46) and one repaint per display (the frame's per-display GUI
// callback), runs the layout pass for behaviours with automatic layout,
// brackets each call with the managed GUIUtility.BeginGUI and EndGUI, moves
// focus on Tab and reports whether the GUI used the event. Main thread only.
//
// The module sits beneath the scripting layer: it reaches behaviours and
// managed code only through the table the scripting layer installs
// (GUIScriptCalls); without one, no behaviour is called.

#include <cstdint>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Objects/IMGUIInterface.h"

namespace script
{
class Object;
}

class Behaviour;
class GUIState;
class GUIWindowList;

// What the module needs of behaviours and managed code.
struct GUIScriptCalls
{
    // The behaviour's GUI entry (its start steps, its ObjectGUIState, then
    // IIMGUI::DoGUI); whether the event was used.
    bool (*callBehaviourGUI)(Behaviour& behaviour, int layoutType, int skinMode, int display);
    bool (*usesGUILayout)(Behaviour& behaviour);
    int (*displayMask)(Behaviour& behaviour);
    ObjectGUIState* (*objectGUIState)(Behaviour& behaviour);
    // The GUI's managed methods; each answers false when the method is
    // missing. beginGUI/endGUI/onGUI may raise: *exception receives it.
    bool (*makeMasterEventCurrent)(int display);
    bool (*beginGUI)(int skinMode, int32_t instanceID, int layoutType, script::Object** exception);
    bool (*invokeOnGUI)(script::Object* target, script::Method* method, script::Object** exception);
    bool (*endGUI)(int layoutType, script::Object** exception);
    // Whether the exception was the GUI's own exit.
    bool (*endGUIFromException)(script::Object* exception);
    void (*logException)(script::Object* exception, int32_t instanceID);
    // GetObjectWithWrapper: the managed object of the instance id, or null.
    script::Object* (*objectWithWrapper)(int32_t instanceID);
    // -1 when the class has no target attribute or the lookup failed.
    int (*targetDisplayMask)(script::Class* klass);
    void (*setMouseMoved)();
    script::Class* (*guiStyleClass)();
    // GUI.CallWindowDelegate(function, id, skin, force rect, width, height,
    // style) over GC handles; false when the method is missing.
    bool (*callWindowDelegate)(uint32_t function, int32_t id, uint32_t skin, bool forceRect, float width,
                               float height, uint32_t style, script::Object** exception);
    void (*releaseHandle)(uint32_t handle);
};
void SetGUIScriptCalls(const GUIScriptCalls* calls);
const GUIScriptCalls* GetGUIScriptCalls();

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    void ProcessQueuedEvents();
    void RepaintDisplay(int display);
    // One event through every GUI behaviour of its display; the caller's
    // event gets the type the GUI left.
    void DoGUIEvent(EventRecord& event, bool queued);
    void AddGUIBehaviour(BehaviourListNode& node);
    // Real time since start-up as the display's last input time.
    void RecordInputTime(int display);
    float GetLastInputTime(int display) const;
    bool GetMouseUsed() const { return m_MouseUsed; }
    BehaviourListNode& GetBehaviourList() { return *m_Behaviours; }
    // The display's windows between its events (none before the first).
    GUIWindowList* GetWindowList(int display) const
    {
        return display >= 0 && display < 8 ? m_Saved[display].windows : nullptr;
    }

    // Scratch lists of one dispatch, kept between events so steady frames
    // allocate nothing; a dispatch from inside another takes the next level.
    struct DispatchScratch;

private:
    struct SavedDisplayState
    {
        int32_t keyboardControl = 0;
        int32_t keyboardFocus = 1;
        void* namedControls = nullptr; // a GUINamedControlMap while no event holds it
        GUIWindowList* windows = nullptr;
    };
    void Restore(GUIState& state, int display);
    void Save(GUIState& state, int display);

    DispatchScratch& TakeScratch();

    BehaviourListNode* m_Behaviours;
    void* m_Scratch = nullptr; // std::vector<std::unique_ptr<DispatchScratch>>
    int m_DispatchDepth = 0;
    bool m_MouseUsed = false;
    float m_LastInputTime[8] = {};
    EventRecord m_LastEvent[8];
    SavedDisplayState m_Saved[8];
};

class IMGUIModule final : public IIMGUI
{
public:
    bool DoGUI(int display, ObjectGUIState& state, int layoutType, int skinMode, script::Method* onGUI,
               void* methodData, int32_t instanceID) override;
    void AddGUIBehaviour(BehaviourListNode& node) override;
    script::Class* GetGUIStyleClass() override;
    int GetGUITargetDisplayMask(script::Class* klass) override;

    GUIManager& GetManager() { return m_Manager; }

private:
    GUIManager m_Manager;
};

// The module between its initialise and clean-up callbacks; null otherwise.
IMGUIModule* GetIMGUIModule();
void InitializeIMGUIModule();
void CleanupIMGUIModule();
// Player-loop hook 46, the per-display repaint callback and the eight GUI
// states; DestroyIMGUIState deletes the states.
void InstallIMGUIHooks();
void DestroyIMGUIState();
void RegisterIMGUIModuleCallbacks();
