/*
 * Runs the GUI controls of one event against per-display states that share one keyboard record.
 * BeginGUIState binds an object's id cache and rewinds it; controls then draw ids from it in call
 * order, filter the event type by enabled state, clip and hot control, and react by drawing or by
 * marking the event used. EndGUIState unbinds the cache and drops the tooltips. Ids stay stable
 * between events only while the controls ask in the same order with the same hints. Key-down
 * events also record the focus neighbours that FindNextKeyboardControl reads.
 */
#include "Runtime/IMGUI/GUIState.h"

#include <climits>

#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Also serves as the flag that the states exist.
GUIKeyboardState* g_Keyboard = nullptr;
GUIState* g_States[kGUIDisplayCount] = {};
// Index of the top entry of the display stack; -1 while it is empty.
int g_DisplayDepth = -1;
int g_DisplayStack[kGUIDisplayStackDepth] = {};

bool IsMouseType(int32_t t)
{
    // Relies on the mouse types being consecutive in GUIEventType, 0 to 3; the key and wheel test
    // below relies on 4 to 6 in the same way.
    return t >= kGUIMouseDown && t <= kGUIMouseDrag;
}

bool IsKeyOrWheelType(int32_t t)
{
    return t >= kGUIKeyDown && t <= kGUIScrollWheel;
}

// The entry behind the cursor, which is where Lookup leaves its latest match. Null before the
// first lookup of an event.
ControlIDCacheEntry* LastMatched(ObjectGUIState& cache)
{
    return cache.cursor > 0 && cache.cursor <= cache.idCache.size() ? &cache.idCache[cache.cursor - 1] : nullptr;
}

// Searches forward from the cursor only, so repeated hints are told apart by call order. With
// cached hints A, B, C and the cursor at 1, asking for C matches index 2 and moves the cursor to
// 3; B is passed over, and asking for it afterwards appends a new entry with a new id.
int32_t Lookup(ObjectGUIState& cache, GUIKeyboardState& keyboard, int32_t hint, bool focusable)
{
    for (size_t i = cache.cursor; i < cache.idCache.size(); ++i)
    {
        if (cache.idCache[i].hint != hint)
            continue;
        cache.cursor = i + 1;
        if (cache.idCache[i].controlID != 0)
            return cache.idCache[i].controlID;
        break;
    }
    ControlIDCacheEntry entry;
    entry.hint = hint;
    entry.controlID = TakeNextControlID(keyboard);
    entry.focusable = focusable;
    cache.idCache.push_back(entry);
    // After a miss the cursor stands at the end, so further new controls in this event are
    // appended too.
    cache.cursor = cache.idCache.size();
    return entry.controlID;
}
} // namespace

ObjectGUIState::ObjectGUIState() : idCache(kMemEditorGui) {}

GUIState::GUIState(int display, GUIKeyboardState& keyboardState)
    : keyboard(&keyboardState), displayIndex(display), m_CurrentEvent(NewWithLabel<EventRecord>(kMemEditorGui, display))
{
}

GUIState::~GUIState()
{
    windows.reset();
    if (m_OwnsCurrentEvent)
        DeleteObjectWithLabel(m_CurrentEvent, kMemEditorGui);
}

int32_t GUIState::CurrentWindowID() const
{
    return windows != nullptr && windows->current != nullptr ? windows->current->id : -1;
}

void GUIState::SetCurrentEvent(EventRecord* event)
{
    // The first test matters for an owned event: setting it again would otherwise delete it while
    // it stays current. Ignoring null keeps GetCurrentEvent's reference valid.
    if (event == m_CurrentEvent || event == nullptr)
        return;
    if (m_OwnsCurrentEvent)
        DeleteObjectWithLabel(m_CurrentEvent, kMemEditorGui);
    m_CurrentEvent = event;
    m_OwnsCurrentEvent = false;
}

// Must run before a borrowed event is freed, or the state would keep a dangling pointer. Any other
// event, or an owned one, changes nothing.
void GUIState::ForgetEvent(const EventRecord* event)
{
    if (event != m_CurrentEvent || m_OwnsCurrentEvent)
        return;
    m_CurrentEvent = NewWithLabel<EventRecord>(kMemEditorGui, displayIndex);
    m_OwnsCurrentEvent = true;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const GUIRectf* rect)
{
    // Without a bound object there is no cache to match against, so the id is a fresh one on each
    // call.
    if (objectGUIState == nullptr)
        return TakeNextControlID(*keyboard);
    const int32_t id = rect != nullptr ? GetIDWithRect(*objectGUIState, *this, hint, focusType, *rect)
                                       : ControlIDCacheGetID(*objectGUIState, *this, hint, focusType);
    // Focus type 2 leaves the pending name alone, so it goes to the next control of another type.
    if (focusType == 2)
        return id;
    if (pendingControlName != nullptr)
    {
        RegisterControlName(*this, *pendingControlName, id, CurrentWindowID());
        pendingControlName.reset();
    }
    return id;
}

// ---- the eight states and the display stack ----

void CreateGUIStates()
{
    if (g_Keyboard != nullptr)
        return;
    // The keyboard record comes first because each state stores a pointer to it; DestroyGUIStates
    // deletes in the reverse order.
    g_Keyboard = NewWithLabel<GUIKeyboardState>(kMemEditorGui);
    for (int d = 0; d < kGUIDisplayCount; ++d)
        g_States[d] = NewWithLabel<GUIState>(kMemEditorGui, d, *g_Keyboard);
    g_DisplayDepth = -1;
}

void DestroyGUIStates()
{
    for (GUIState*& state : g_States)
    {
        DeleteObjectWithLabel(state, kMemEditorGui);
        state = nullptr;
    }
    DeleteObjectWithLabel(g_Keyboard, kMemEditorGui);
    g_Keyboard = nullptr;
    g_DisplayDepth = -1;
}

bool GUIStatesExist()
{
    return g_Keyboard != nullptr;
}

GUIState* GetGUIState(int display)
{
    return display >= 0 && display < kGUIDisplayCount ? g_States[display] : nullptr;
}

GUIKeyboardState* GetGUIKeyboardState()
{
    return g_Keyboard;
}

int CurrentGUIDisplay()
{
    return g_DisplayDepth < 0 ? 0 : g_DisplayStack[g_DisplayDepth];
}

// Needs the states to exist: the pointer is dereferenced unchecked.
GUIState& GetCurrentGUIState()
{
    return *g_States[CurrentGUIDisplay()];
}

bool PushGUIDisplay(int display)
{
    // The top index can reach 127; a push then fails as 127 + 1 >= 128. A failed push must not be
    // paired with a pop, which would remove somebody else's level.
    if (display < 0 || display >= kGUIDisplayCount || g_DisplayDepth + 1 >= kGUIDisplayStackDepth)
        return false;
    g_DisplayStack[++g_DisplayDepth] = display;
    return true;
}

void PopGUIDisplay()
{
    if (g_DisplayDepth >= 0)
        --g_DisplayDepth;
}

// ---- control ids and Tab ----

void BeginGUIState(GUIState& state, ObjectGUIState& object)
{
    state.objectGUIState = &object;
    state.color = state.backgroundColor = state.contentColor = ColorRGBAf(1, 1, 1, 1);
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    // Rewinding the cursor lets this event's controls match the entries of earlier events and get
    // the same ids back.
    object.cursor = 0;
    // The Tab record describes a single event, so it starts empty each time; -1 means no such
    // control.
    object.firstFocusable = object.lastFocusable = object.beforeFocus = object.afterFocus = -1;
    object.found = false;
    object.tabState = ObjectGUIState::kLookingForKeyboardControl;
    ++state.guiDepthCounter;
}

void EndGUIState(GUIState& state)
{
    // A name no control took does not leak into the next object. Tooltips have to be read before
    // this call.
    state.pendingControlName.reset();
    state.mouseTooltip.reset();
    state.keyboardTooltip.reset();
    state.objectGUIState = nullptr;
    --state.guiDepthCounter;
}

int32_t TakeNextControlID(GUIKeyboardState& keyboard)
{
    const int32_t id = keyboard.nextControlID;
    // Testing before adding avoids signed overflow. Restarting at 1 keeps clear of 0, which means
    // no hot control, and of -1, which a used event gets.
    keyboard.nextControlID = id == INT_MAX ? 1 : id + 1;
    return id;
}

int32_t ControlIDCacheGetID(ObjectGUIState& cache, GUIState& state, int32_t hint, int32_t focusType)
{
    const EventRecord& event = state.GetCurrentEvent();
    // Returns without moving the cursor, so no cache entry is matched or added once the event is
    // used.
    if (event.type == kGUIUsed)
        return -1;
    const bool focusable = focusType == 1 || focusType > 2;
    const int32_t id = Lookup(cache, *state.keyboard, hint, focusable);
    // Records the neighbours of the focused control. With focusable ids 5, 6, 7, 8 and focus on 6:
    // 5 becomes firstFocusable and beforeFocus, 6 sets found, 7 becomes afterFocus, and
    // lastFocusable ends at 8.
    if (event.type == kGUIKeyDown && state.enabled && focusable)
    {
        if (cache.tabState == ObjectGUIState::kJustFoundKeyboardControl)
        {
            cache.afterFocus = id;
            cache.tabState = ObjectGUIState::kPastKeyboardControl;
        }
        else if (cache.tabState == ObjectGUIState::kLookingForKeyboardControl)
        {
            if (cache.firstFocusable == -1)
                cache.firstFocusable = id;
            if (id == state.keyboardControl)
            {
                cache.tabState = ObjectGUIState::kJustFoundKeyboardControl;
                cache.found = true;
            }
            else
                cache.beforeFocus = id;
        }
        cache.lastFocusable = id;
    }
    return id;
}

int32_t GetIDWithRect(ObjectGUIState& cache, GUIState& state, int32_t hint, int32_t focusType, const GUIRectf& rect)
{
    const int32_t id = ControlIDCacheGetID(cache, state, hint, focusType);
    const int32_t type = state.GetCurrentEvent().type;
    const bool focusable = focusType == 1 || focusType > 2;
    // A used event is excluded because its lookup did not move the cursor: the last matched entry
    // would belong to an earlier control and get the wrong rect.
    if (type != kGUILayout && type != kGUIUsed && focusable)
        if (ControlIDCacheEntry* entry = LastMatched(cache))
            entry->rect = rect;
    return id;
}

// Reads what the objects recorded during a key-down event, so it is meaningful only after their
// controls ran for one. The early return also keeps the modulo below from dividing by zero.
int32_t FindNextKeyboardControl(ObjectGUIState* const* objects, int n, bool forward)
{
    if (n <= 0)
        return 0;
    int r = -1;
    for (int i = 0; i < n; ++i)
        if (objects[i]->found)
        {
            r = i;
            break;
        }
    if (forward)
    {
        if (r >= 0 && objects[r]->afterFocus != -1)
            return objects[r]->afterFocus;
        // When the focused control is the last of its object, the search goes on with the next
        // object and wraps round, reaching the focused object itself last. A single object thus
        // returns to its own first control.
        const int start = r >= 0 ? (r + 1) % n : 0;
        for (int k = 0; k < n; ++k)
        {
            const int32_t id = objects[(start + k) % n]->firstFocusable;
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (r >= 0 && objects[r]->beforeFocus != -1)
        return objects[r]->beforeFocus;
    // Adding n keeps the remainder from going negative: for r = 0 and n = 3 the search starts at
    // 2, then visits 1 and 0.
    const int start = r >= 0 ? (r - 1 + n) % n : n - 1;
    for (int k = 0; k < n; ++k)
    {
        const int32_t id = objects[(start - k + n) % n]->lastFocusable;
        if (id != -1)
            return id;
    }
    return 0;
}

// ---- event filtering ----

int32_t GetFilteredEventType(const GUIState& state, const EventRecord& event)
{
    const int32_t t = event.type;
    if (!state.enabled)
        return t == kGUIRepaint || t == kGUILayout || t == kGUIUsed ? t : int32_t(kGUIIgnore);
    // Outside the innermost clip, presses, releases, drops and context clicks are hidden. Moves,
    // drags, keys and the wheel still pass.
    if (!state.clip.IsMouseInsideTop() && (t == kGUIMouseDown || t == kGUIMouseUp || t == kGUIDragUpdated ||
                                           t == kGUIDragPerform || t == kGUIContextClick))
        return kGUIIgnore;
    return t;
}

// While a control is hot it keeps getting mouse events outside the clip, so it can see its
// release. With 7 hot and the mouse outside, a mouse up stays a mouse up for 7 and becomes
// kGUIIgnore for 8.
int32_t GetTypeForControl(const GUIState& state, const EventRecord& event, int32_t id)
{
    const int32_t t = event.type, hot = state.keyboard->hotControl;
    if (hot == 0)
        return GetFilteredEventType(state, event);
    const bool inside = state.clip.IsMouseInsideTop();
    if (IsMouseType(t))
        return !state.enabled ? int32_t(kGUIIgnore) : inside || hot == id ? t : int32_t(kGUIIgnore);
    if (IsKeyOrWheelType(t))
        return !state.enabled                                             ? int32_t(kGUIIgnore)
               : inside || hot == id || state.keyboardControl == id ? t
                                                                          : int32_t(kGUIIgnore);
    return t;
}

// ---- controls ----

bool DoButton(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style)
{
    // Buttons share one hint, so their order of calls distinguishes them. Focus type 0 keeps them
    // out of the Tab record.
    const int32_t id = state.GetControlID(kGUIButtonHint, 0, &rect);
    return DoButtonControl(state, rect, content, style, id);
}

// Only a click returns true: a release over the button that pressed it, or
// space while it holds keyboard focus.
bool DoButtonControl(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style,
                     int32_t id)
{
    EventRecord& event = state.GetCurrentEvent();
    GUIKeyboardState& keyboard = *state.keyboard;
    const bool inside = GUIRectContains(rect, event.mousePositionX, event.mousePositionY);
    switch (GetTypeForControl(state, event, id))
    {
    case kGUIMouseDown:
        if (inside)
        {
            // Becoming hot ties the coming drag and release to this button.
            keyboard.hotControl = id;
            event.type = kGUIUsed;
        }
        return false;
    case kGUIMouseUp:
        if (keyboard.hotControl == id)
        {
            // Released even when the mouse has left the button, or it would stay hot; only a
            // release inside counts as a click.
            keyboard.hotControl = 0;
            event.type = kGUIUsed;
            if (inside)
            {
                state.changed = 1;
                return true;
            }
        }
        return false;
    case kGUIMouseDrag:
        if (keyboard.hotControl == id)
            event.type = kGUIUsed;
        return false;
    case kGUIKeyDown:
        if (event.character == 32 && state.keyboardControl == id)
        {
            event.type = kGUIUsed;
            state.changed = 1;
            return true;
        }
        return false;
    case kGUIRepaint:
        DrawControl(style, state, rect, content, id, false);
        return false;
    default:
        return false;
    }
}

bool DoToggle(GUIState& state, const GUIRectf& rect, int32_t id, bool value, const NativeGUIContent& content,
              GUIStyle& style)
{
    EventRecord& event = state.GetCurrentEvent();
    // Repaint is handled here because DoButtonControl would draw the toggle as off. The new value
    // is only returned; the caller has to keep it and pass it in again.
    if (GetTypeForControl(state, event, id) == kGUIRepaint)
    {
        DrawControl(style, state, rect, content, id, value);
        return value;
    }
    return DoButtonControl(state, rect, content, style, id) ? !value : value;
}

void DoLabel(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, GUIStyle& style)
{
    EventRecord& event = state.GetCurrentEvent();
    // A label has no id, so it tests the raw event type and is drawn when disabled too.
    if (event.type != kGUIRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (content.tooltip.empty())
        return;
    const float mx = event.mousePositionX, my = event.mousePositionY;
    // The visible rect is tested as well, so a part of the label that is clipped away shows no
    // tooltip.
    if (GUIRectContains(rect, mx, my) && GUIRectContains(state.clip.GetVisibleRect(), mx, my))
        SetMouseTooltip(state, content.tooltip);
}

void DrawControl(GUIStyle& style, GUIState& state, const GUIRectf& rect, const NativeGUIContent& content,
                 int32_t id, bool on)
{
    EventRecord& event = state.GetCurrentEvent();
    const int32_t hot = state.keyboard->hotControl;
    const bool inside = GUIRectContains(rect, event.mousePositionX, event.mousePositionY);
    bool hover = false, tooltipHovered = false;
    if (inside && state.clip.IsMouseInsideTop())
    {
        state.mouseUsed = 1;
        // While another control is hot this one does not look hovered, yet its tooltip still
        // applies.
        hover = hot == id || hot == 0;
        tooltipHovered = true;
    }
    const bool focused = id == state.keyboardControl && state.enabled && state.keyboardFocus;
    // Needs the mouse inside, so a held button stops looking pressed when the mouse is dragged off
    // it.
    const bool active = id == hot && inside && state.enabled;
    style.Draw(state, rect, content, hover, active, on, focused);
    if (content.tooltip.empty())
        return;
    // The hot control offers its tooltip even with the mouse elsewhere. Each call replaces the
    // previous tooltip, so the control drawn last wins.
    if (id == hot || tooltipHovered)
        SetMouseTooltip(state, content.tooltip);
    if (focused)
        SetKeyboardTooltip(state, content.tooltip);
}

void SetMouseTooltip(GUIState& state, const std::u16string& tooltip)
{
    state.mouseTooltip = std::make_unique<std::u16string>(tooltip);
}

void SetKeyboardTooltip(GUIState& state, const std::u16string& tooltip)
{
    state.keyboardTooltip = std::make_unique<std::u16string>(tooltip);
}

// ---- named controls ----

void RegisterControlName(GUIState& state, const std::string& name, int32_t id, int32_t windowID)
{
    if (state.namedControls == nullptr)
        state.namedControls = std::make_unique<GUINamedControlMap>();
    GUINamedControlMap& map = *state.namedControls;
    // Keeps at most one name per control id, which is why the search may stop at the first hit.
    // Renaming id 5 from "a" to "b" erases "a"; a name already in use simply moves to the new id.
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second.controlID == id)
        {
            map.erase(it);
            break;
        }
    map[name] = GUINamedControl{id, windowID};
}

// An unknown name clears the keyboard focus instead of leaving it where it was.
void FocusControl(GUIState& state, const std::string& name)
{
    const GUINamedControl* found = nullptr;
    if (state.namedControls != nullptr)
    {
        auto it = state.namedControls->find(name);
        if (it != state.namedControls->end())
            found = &it->second;
    }
    state.keyboardControl = found != nullptr ? found->controlID : 0;
    // Windows of this display would take the focused window from here.
}
