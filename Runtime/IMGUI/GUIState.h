#pragma once

// Per-display GUI state (focus, tints, flags, the clip stack, the event being
// processed, tooltips, named controls), the keyboard state all displays
// share (hot control, control-id counter), each behaviour's ObjectGUIState
// with its control-id cache, and the natively drawn controls (button,
// toggle, label). Main thread only.
//
// Sections: records; the eight states and the display stack; control ids
// and Tab; event filtering; controls; named controls.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/DynamicArray.h"

struct EventRecord;
struct GUIStyle;
class GUIWindowList;

enum GUIEventType : int32_t
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIMouseDrag = 3,
    kGUIKeyDown = 4,
    kGUIKeyUp = 5,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDragUpdated = 9,
    kGUIDragPerform = 10,
    kGUIIgnore = 11,
    kGUIUsed = 12,
    kGUIContextClick = 16,
};

enum
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackDepth = 128,
    kGUIButtonHint = 2001146706,
};

// A GUIContent as the engine draws it; one shared record serves all
// conversions.
struct NativeGUIContent
{
    std::u16string text;
    std::u16string tooltip;
    int32_t image = 0; // texture instance id, 0 for none
};

struct GUIKeyboardState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
};

struct ControlIDCacheEntry
{
    int32_t hint = 0;
    int32_t controlID = 0;
    bool focusable = false;
    GUIRectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

class ObjectGUIState
{
public:
    ObjectGUIState();

    enum TabState
    {
        kLookingForKeyboardControl = 1,
        kJustFoundKeyboardControl = 2,
        kPastKeyboardControl = 3,
    };
    int32_t tabState = kLookingForKeyboardControl;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t beforeFocus = -1;
    int32_t afterFocus = -1;
    bool found = false;
    // Kept for the object's lifetime; never shrinks.
    dynamic_array<ControlIDCacheEntry> idCache;
    size_t cursor = 0;
};

struct GUINamedControl
{
    int32_t controlID = 0;
    int32_t windowID = -1;
};
// Ordered byte by byte, the shorter name first on a common prefix.
typedef std::map<std::string, GUINamedControl> GUINamedControlMap;

class GUIState
{
public:
    GUIState(int displayIndex, GUIKeyboardState& keyboard);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t GetControlID(int32_t hint, int32_t focusType, const GUIRectf* rect = nullptr);
    // Points at an event owned elsewhere; the owned one is deleted.
    void SetCurrentEvent(EventRecord* event);
    // When the state points at the event, it takes an owned one of its own
    // again (the event is about to be freed).
    void ForgetEvent(const EventRecord* event);
    EventRecord& GetCurrentEvent() { return *m_CurrentEvent; }
    const EventRecord& GetCurrentEvent() const { return *m_CurrentEvent; }
    bool OwnsCurrentEvent() const { return m_OwnsCurrentEvent; }
    // The window whose function runs, else -1.
    int32_t CurrentWindowID() const;

    int32_t keyboardControl = 0;
    std::unique_ptr<GUINamedControlMap> namedControls;
    // Held only while one of the display's events is dispatched.
    std::unique_ptr<GUIWindowList> windows;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t keyboardFocus = 1;
    std::unique_ptr<std::string> pendingControlName;
    std::unique_ptr<std::u16string> mouseTooltip;
    std::unique_ptr<std::u16string> keyboardTooltip;
    ObjectGUIState* objectGUIState = nullptr;
    GUIClipState clip;
    int32_t mouseUsed = 0;
    GUIKeyboardState* keyboard;
    int32_t guiDepthCounter = 0;
    float pixelsPerPoint = 1.0f;
    int32_t displayIndex;

private:
    EventRecord* m_CurrentEvent;
    bool m_OwnsCurrentEvent = true;
};

// ---- the eight states and the display stack ----
// Made by the module at start (all sharing one keyboard state); absent
// before and after.
void CreateGUIStates();
void DestroyGUIStates();
bool GUIStatesExist();
// Null outside 0-7 or without states.
GUIState* GetGUIState(int display);
GUIKeyboardState* GetGUIKeyboardState();
// The display at the top of the stack, 0 while it is empty.
int CurrentGUIDisplay();
GUIState& GetCurrentGUIState();
// False, nothing pushed, for a display outside 0-7 or a full stack.
bool PushGUIDisplay(int display);
void PopGUIDisplay();

// ---- control ids and Tab ----
void BeginGUIState(GUIState& state, ObjectGUIState& object);
void EndGUIState(GUIState& state);
// The next id of the shared counter; after 2^31 - 1 it starts again at 1.
int32_t TakeNextControlID(GUIKeyboardState& keyboard);
int32_t ControlIDCacheGetID(ObjectGUIState& cache, GUIState& state, int32_t hint, int32_t focusType);
// GetID, then the rect into the entry just matched (focusable controls,
// outside layout and used events).
int32_t GetIDWithRect(ObjectGUIState& cache, GUIState& state, int32_t hint, int32_t focusType, const GUIRectf& rect);
// The keyboard control Tab moves to across the objects, 0 when none.
int32_t FindNextKeyboardControl(ObjectGUIState* const* objects, int count, bool forward);

// ---- event filtering ----
int32_t GetFilteredEventType(const GUIState& state, const EventRecord& event);
int32_t GetTypeForControl(const GUIState& state, const EventRecord& event, int32_t id);

// ---- controls ----
bool DoButton(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style);
bool DoButtonControl(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style,
                     int32_t id);
bool DoToggle(GUIState& state, const GUIRectf& rect, int32_t id, bool value, const NativeGUIContent& content,
              GUIStyle& style);
void DoLabel(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style);
void DrawControl(GUIStyle& style, GUIState& state, const GUIRectf& rect, const NativeGUIContent& content,
                 int32_t id, bool on);
void SetMouseTooltip(GUIState& state, const std::u16string& tooltip);
void SetKeyboardTooltip(GUIState& state, const std::u16string& tooltip);

// ---- named controls ----
void RegisterControlName(GUIState& state, const std::string& name, int32_t id, int32_t windowID);
void FocusControl(GUIState& state, const std::string& name);
