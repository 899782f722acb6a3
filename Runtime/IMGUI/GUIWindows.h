#pragma once

// Immediate-mode GUI windows: floating panels with their own window
// function, depth order, keyboard focus and an optional modal window. A
// display's GUIState holds its list while one of its events is dispatched;
// the dispatch routes an event to one window before the behaviours see it
// (PrePass), lays out or repaints all of them after (PostPass) and draws the
// modal window last. Windows are declared again every frame by GUI code
// (DeclareGUIWindow); one not declared in a layout pass is deleted by it.
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Math/Matrix4x4.h"

struct GUIStyle;

// A script object handle of the scripting layer (a GC handle); released
// through GUIScriptCalls::releaseHandle.
typedef uint32_t GUIScriptHandle;
constexpr GUIScriptHandle kNoGUIScriptHandle = 0xFFFFFFFFu;

struct GUIWindow
{
    int32_t id = 0;
    ObjectGUIState objectGUIState; // the window's own control ids and Tab record
    GUIRectf rect{0, 0, 0, 0};
    int32_t depth = 0; // smaller is in front; -1 brings a window to the front
    NativeGUIContent title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    GUIScriptHandle function = kNoGUIScriptHandle;
    GUIScriptHandle skin = kNoGUIScriptHandle;
    GUIScriptHandle style = kNoGUIScriptHandle;
    // The style record the style handle keeps alive; null with it.
    GUIStyle* nativeStyle = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    Matrix4x4f matrix;
    int32_t enabled = 1;

    GUIWindow() { matrix.SetIdentity(); }
    ~GUIWindow() { ReleaseScriptHandles(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseScriptHandles();
};

class GUIWindowList
{
public:
    // Front first.
    std::vector<std::unique_ptr<GUIWindow>> windows;
    int32_t focusedID = -1;
    bool needsSort = false;
    GUIWindow* current = nullptr; // while a window function runs
    std::unique_ptr<GUIWindow> modal; // not part of the ordered list

    // By depth, signed ascending, then depths renumbered 0, 1, 2, ...
    void SortByDepth();
    // The list first, then the modal window; null when none has the id.
    GUIWindow* Find(int32_t id);
    GUIWindow* FindFocused() { return Find(focusedID); }
    GUIWindow* WindowUnderMouse(GUIState& state);
    void ReleaseScriptHandles();

    static void PrePass(GUIState& state, bool bracketClip);
    static void PostPass(GUIState& state);
    static void RepaintModal(GUIState& state);
};

// What a window call hands over each frame; the handles pass to the window
// record (released by it).
struct GUIWindowDeclaration
{
    int32_t id = 0;
    GUIRectf rect{0, 0, 0, 0};
    NativeGUIContent title;
    GUIScriptHandle function = kNoGUIScriptHandle;
    GUIScriptHandle skin = kNoGUIScriptHandle;
    GUIScriptHandle style = kNoGUIScriptHandle;
    GUIStyle* nativeStyle = nullptr;
    bool forceRect = false;
    bool modal = false;
};
// Creates or refreshes the window of the id on the state's display (the
// list made on first use) with the state's colours, matrix and enabled flag,
// and marks it used; answers its rect (a moved window's new one). A second
// modal window in one frame replaces the first.
GUIRectf DeclareGUIWindow(GUIState& state, GUIWindowDeclaration& declaration);

// The rect of the window with the id on the current display, else (0, 0, 0, 0).
GUIRectf GetGUIWindowRect(GUIState& state, int32_t id);
// A found window whose rect differs takes the new one and is marked moved.
void MoveGUIWindow(GUIState& state, int32_t id, const GUIRectf& rect);
// The window a Tab cycles in: the focused one, else null.
GUIWindow* FocusedGUIWindow(GUIState& state);
