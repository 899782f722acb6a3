/*
 * Keeps the list of GUI windows and runs their script functions around the main GUI pass. PrePass
 * offers an input event to one window ahead of the GUI behind it, while PostPass handles layout
 * and painting afterwards. During layout PrePass clears each window's used flag, DeclareGUIWindow
 * sets it again, and PostPass removes the windows that stayed unmarked, so the three have to run
 * in that order. The list is sorted front to back, which hit testing reads forwards and painting
 * backwards. A modal window is held apart from the list and painted by RepaintModal.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"

namespace
{
// The GUI matrix, the three colours and the enabled flag, around a pass.
struct GUIStateBlock
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

GUIStateBlock SaveGUIStateBlock(const GUIState& s)
{
    return GUIStateBlock{s.clip.GetMatrix(), s.color, s.backgroundColor, s.contentColor, s.enabled};
}

void RestoreGUIStateBlock(GUIState& s, const GUIStateBlock& block)
{
    // SetMatrix is given the event because it also brings the mouse position into the new matrix's
    // space; hit tests after it depend on that.
    s.clip.SetMatrix(s.GetCurrentEvent(), block.matrix);
    s.color = block.color;
    s.backgroundColor = block.backgroundColor;
    s.contentColor = block.contentColor;
    s.enabled = block.enabled;
}

// Clears the handle even when no release call is available, so a second call on the same handle
// does nothing.
void ReleaseHandle(GUIScriptHandle& handle)
{
    if (handle == kNoGUIScriptHandle)
        return;
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    if (calls != nullptr && calls->releaseHandle != nullptr)
        calls->releaseHandle(handle);
    handle = kNoGUIScriptHandle;
}

bool Contains(const GUIRectf& r, const EventRecord& e)
{
    return GUIRectContains(r, e.mousePositionX, e.mousePositionY);
}

// Runs one window under the colours, matrix and enabled flag captured at its declaration. It
// doesn't put those back, so callers wrap it in SaveGUIStateBlock and RestoreGUIStateBlock. Focus,
// the object state and the clip levels it does restore itself.
void CallWindowFunction(GUIWindow& window, GUIState& state, GUIWindowList& list)
{
    EventRecord& E = state.GetCurrentEvent();
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled;
    state.clip.SetMatrix(E, window.matrix);
    list.current = &window;
    const bool focused = list.focusedID == window.id;
    // Comes after SetMatrix so that the mouse and the window rect are in the same space.
    if (E.type == kGUIRepaint && Contains(window.rect, E))
        state.mouseUsed = 1;
    const int32_t keptFocus = state.keyboardFocus;
    // This value is for drawing the frame; once the window's own GUI state has begun it is
    // replaced by whether the window is focused.
    state.keyboardFocus = (keptFocus != 0 && focused) ? 1 : 0;
    // The frame is painted before the clip push, in the coordinates the window was declared in.
    // Focus is passed as the on argument, so a focused window shows the style's on states.
    if (window.nativeStyle != nullptr && E.type == kGUIRepaint)
        window.nativeStyle->Draw(state, window.rect, window.title, Contains(window.rect, E), false, focused, false);
    // Counted before the push, so the loop at the end removes the window's own level along with
    // any its function left behind.
    const size_t levels = state.clip.GetCount();
    state.clip.Push(E, window.rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);

    ObjectGUIState* previous = state.objectGUIState;
    BeginGUIState(state, window.objectGUIState);
    state.keyboardFocus = focused ? 1 : 0;
    const GUIScriptCalls* calls = GetGUIScriptCalls();
    if (window.function != kNoGUIScriptHandle && calls != nullptr && calls->callWindowDelegate != nullptr)
    {
        script::Object* exception = nullptr;
        calls->callWindowDelegate(window.function, window.id, window.skin, window.forceRect, window.rect.width,
                                  window.rect.height, window.style, &exception);
        // An exception is first offered as a request to end the GUI early, and is logged if that
        // call is missing or declines it.
        if (exception != nullptr)
        {
            const bool handled = calls->endGUIFromException != nullptr && calls->endGUIFromException(exception);
            if (!handled && calls->logException != nullptr)
                calls->logException(exception, 0);
        }
    }
    // EndGUIState drops the pending name and tooltips and the depth counter.
    EndGUIState(state);
    state.objectGUIState = previous;

    // An exception may leave levels of the window's own pushed.
    while (state.clip.GetCount() > levels)
        state.clip.Pop(E);
    list.current = nullptr;
    state.keyboardFocus = keptFocus;
}

bool IsMouseMoveOrDrag(int32_t t)
{
    return t == kGUIMouseUp || t == kGUIMouseMove || t == kGUIMouseDrag;
}
} // namespace

// nativeStyle goes together with the script handles and is just cleared, not deleted, because the
// window doesn't own it.
void GUIWindow::ReleaseScriptHandles()
{
    ReleaseHandle(function);
    ReleaseHandle(skin);
    ReleaseHandle(style);
    nativeStyle = nullptr;
}

// Afterwards depths equal list positions, with 0 in front. Setting a window's depth to -1 is
// therefore enough to raise it: depths 0, 1 and -1 become 1, 2 and 0, and the stable sort keeps
// the others in order.
void GUIWindowList::SortByDepth()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const std::unique_ptr<GUIWindow>& a, const std::unique_ptr<GUIWindow>& b)
                     { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int32_t(i);
    needsSort = false;
}

GUIWindow* GUIWindowList::Find(int32_t id)
{
    for (const std::unique_ptr<GUIWindow>& w : windows)
        if (w->id == id)
            return w.get();
    return modal != nullptr && modal->id == id ? modal.get() : nullptr;
}

// Expects a sorted list, since the first hit is taken as the front window. It moves a copy of the
// event through each window's matrix, leaving the real event alone, but the clip keeps the last
// matrix tried. Callers restore it with their saved state block.
GUIWindow* GUIWindowList::WindowUnderMouse(GUIState& state)
{
    EventRecord copy = state.GetCurrentEvent();
    if (modal != nullptr && Contains(modal->rect, copy))
        return modal.get();
    for (const std::unique_ptr<GUIWindow>& w : windows)
    {
        state.clip.SetMatrix(copy, w->matrix);
        if (Contains(w->rect, copy))
            return w.get();
    }
    return nullptr;
}

void GUIWindowList::ReleaseScriptHandles()
{
    for (const std::unique_ptr<GUIWindow>& w : windows)
        w->ReleaseScriptHandles();
    if (modal != nullptr)
        modal->ReleaseScriptHandles();
}

void GUIWindowList::PrePass(GUIState& state, bool bracket)
{
    GUIWindowList* list = state.windows.get();
    if (list == nullptr)
        return;
    const GUIStateBlock saved = SaveGUIStateBlock(state);
    EventRecord& E = state.GetCurrentEvent();
    if (bracket)
        state.clip.BeginOnEvent(E);
    if (list->needsSort)
        list->SortByDepth();
    GUIWindow* modal = list->modal.get();
    GUIWindow* target = nullptr;
    bool callTarget = true;
    switch (E.type)
    {
    case kGUIMouseDown:
        // Focus is cleared first, so a click outside every window leaves none focused.
        list->focusedID = -1;
        target = modal != nullptr ? modal : list->WindowUnderMouse(state);
        if (target != nullptr)
        {
            // Raises the clicked window at once, so that this event and the next ones see it in
            // front.
            target->depth = -1;
            list->focusedID = target->id;
            list->SortByDepth();
        }
        break;
    case kGUIMouseUp:
    case kGUIMouseMove:
    case kGUIMouseDrag:
        // While a control is held, moves and the release go to the focused window even if the
        // mouse has left it, so a drag isn't lost at the window's edge.
        if (modal != nullptr)
            target = modal;
        else if (state.keyboard->hotControl != 0)
            target = list->FindFocused();
        else
            target = list->WindowUnderMouse(state);
        break;
    case kGUIScrollWheel:
    case kGUIDragUpdated:
    case kGUIDragPerform:
    case 15: // drag exited
        target = modal != nullptr ? modal : list->WindowUnderMouse(state);
        break;
    case kGUIRepaint:
        // Windows are painted later, in PostPass. Here the GUI behind them learns whether it may
        // show hover, which it may not when a window covers the mouse or a modal is open.
        state.keyboard->hoverAllowed = modal == nullptr && list->WindowUnderMouse(state) == nullptr;
        callTarget = false;
        break;
    case kGUILayout:
        // Marks each window as undeclared; DeclareGUIWindow has to claim it again before PostPass
        // removes the rest.
        for (const std::unique_ptr<GUIWindow>& w : list->windows)
            w->used = false;
        if (modal != nullptr)
            modal->used = false;
        callTarget = false;
        break;
    default:
        // Remaining events, such as keys, have no position to test and go to the modal or the
        // focused window.
        target = modal != nullptr ? modal : list->FindFocused();
        break;
    }
    if (callTarget)
    {
        if (target != nullptr && target->function != kNoGUIScriptHandle)
            CallWindowFunction(*target, state, *list);
        // Nothing behind a modal window reacts.
        if (modal != nullptr &&
            (E.type == kGUIMouseDown || E.type == kGUIScrollWheel ||
             (IsMouseMoveOrDrag(E.type) && state.keyboard->hotControl == 0)))
            E.type = kGUIIgnore;
    }
    // Both the routing and the window call may have changed the matrix and colours, so they are
    // put back before the GUI behind runs.
    RestoreGUIStateBlock(state, saved);
    if (bracket)
        state.clip.EndOnEvent(E);
}

void GUIWindowList::PostPass(GUIState& state)
{
    GUIWindowList* list = state.windows.get();
    if (list == nullptr)
        return;
    const GUIStateBlock saved = SaveGUIStateBlock(state);
    EventRecord& E = state.GetCurrentEvent();
    if (E.type == kGUIRepaint)
    {
        GUIWindow* under = list->modal != nullptr ? list->modal.get() : list->WindowUnderMouse(state);
        // Runs through the list backwards so that front windows are painted over those behind.
        // Hover is allowed just in the window under the mouse, and in none while a modal is open.
        for (auto it = list->windows.rbegin(); it != list->windows.rend(); ++it)
        {
            state.keyboard->hoverAllowed = it->get() == under && list->modal == nullptr;
            CallWindowFunction(**it, state, *list);
        }
        state.keyboard->hoverAllowed = list->modal == nullptr;
    }
    else if (E.type == kGUILayout)
    {
        // Windows that weren't declared during this layout are gone from the script and get
        // deleted. Depths then have gaps, so a sort is requested to renumber them.
        const size_t before = list->windows.size();
        list->windows.erase(std::remove_if(list->windows.begin(), list->windows.end(),
                                           [](const std::unique_ptr<GUIWindow>& w) { return !w->used; }),
                            list->windows.end());
        if (list->windows.size() != before)
            list->needsSort = true;
        if (list->modal != nullptr && !list->modal->used)
            list->modal.reset();
        // The focus must not keep naming an ID that has left the list.
        if (list->focusedID != -1)
        {
            bool found = false;
            for (const std::unique_ptr<GUIWindow>& w : list->windows)
                found = found || w->id == list->focusedID;
            if (!found)
                list->focusedID = -1;
        }
        // Sorting comes before the window calls, so that new windows, added at the end with depth
        // -1, are already in front.
        if (list->needsSort)
            list->SortByDepth();
        if (list->modal != nullptr)
            CallWindowFunction(*list->modal, state, *list);
        // Indexed: a window function may declare windows.
        for (size_t i = 0; i < list->windows.size(); ++i)
            CallWindowFunction(*list->windows[i], state, *list);
    }
    else
    {
        // Input: the pre-pass routed the event to its window already.
    }
    RestoreGUIStateBlock(state, saved);
    // Handles stay alive after layout because the next event's PrePass still calls the functions.
    // With a modal open the release is left to RepaintModal, which needs the modal's function
    // first.
    if (E.type != kGUILayout && list->modal == nullptr)
        list->ReleaseScriptHandles();
}

// Belongs after PostPass, so that the modal covers the other windows. It also does the handle
// release that PostPass put off.
void GUIWindowList::RepaintModal(GUIState& state)
{
    GUIWindowList* list = state.windows.get();
    if (list == nullptr)
        return;
    EventRecord& E = state.GetCurrentEvent();
    if (E.type == kGUIRepaint)
    {
        state.keyboard->hoverAllowed = true;
        if (list->modal != nullptr)
        {
            const GUIStateBlock saved = SaveGUIStateBlock(state);
            CallWindowFunction(*list->modal, state, *list);
            RestoreGUIStateBlock(state, saved);
        }
    }
    if (E.type != kGUILayout)
        list->ReleaseScriptHandles();
}

// Takes over the declaration's script handles and returns the rect the window really has, which
// can differ from the declared one after a move.
GUIRectf DeclareGUIWindow(GUIState& state, GUIWindowDeclaration& d)
{
    if (state.windows == nullptr)
        state.windows = std::make_unique<GUIWindowList>();
    GUIWindowList& list = *state.windows;
    GUIWindow* window = nullptr;
    if (d.modal)
    {
        // A modal with another ID gets a fresh window, so no state carries over from the one
        // before.
        if (list.modal == nullptr || list.modal->id != d.id)
            list.modal = std::make_unique<GUIWindow>();
        window = list.modal.get();
    }
    else
    {
        for (const std::unique_ptr<GUIWindow>& w : list.windows)
            if (w->id == d.id)
                window = w.get();
        if (window == nullptr)
        {
            // A new window opens in front.
            list.windows.push_back(std::make_unique<GUIWindow>());
            window = list.windows.back().get();
            window->depth = -1;
            window->rect = d.rect;
            list.needsSort = true;
        }
    }
    window->id = d.id;
    // After MoveGUIWindow the declared rect is still the old one, so it is ignored for one
    // declaration unless forced. The caller learns the new position from the returned rect.
    if (!window->moved || d.forceRect)
        window->rect = d.rect;
    window->moved = false;
    window->title = d.title;
    // The handles of the previous declaration have to be released before the new ones overwrite
    // them, or they would leak.
    window->ReleaseScriptHandles();
    window->function = d.function;
    window->skin = d.skin;
    window->style = d.style;
    window->nativeStyle = d.nativeStyle;
    // Ownership has passed to the window. Clearing the declaration's copies keeps its holder from
    // releasing the same handles again.
    d.function = d.skin = d.style = kNoGUIScriptHandle;
    window->forceRect = d.forceRect;
    // The function runs later, when the GUI state has moved on, so the colours, matrix and enabled
    // flag of this moment are stored for CallWindowFunction.
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clip.GetMatrix();
    window->enabled = state.enabled;
    window->used = true;
    return window->rect;
}

// An unknown ID, or no list at all, gives an empty rect at the origin.
GUIRectf GetGUIWindowRect(GUIState& state, int32_t id)
{
    GUIWindow* w = state.windows != nullptr ? state.windows->Find(id) : nullptr;
    return w != nullptr ? w->rect : GUIRectf{0, 0, 0, 0};
}

void MoveGUIWindow(GUIState& state, int32_t id, const GUIRectf& rect)
{
    GUIWindow* w = state.windows != nullptr ? state.windows->Find(id) : nullptr;
    if (w == nullptr)
        return;
    // An unchanged rect doesn't set moved; otherwise the next declaration's rect would be ignored
    // for no reason.
    if (w->rect.x != rect.x || w->rect.y != rect.y || w->rect.width != rect.width || w->rect.height != rect.height)
    {
        w->rect = rect;
        w->moved = true;
    }
}

// A focusedID of -1 stands for no focus and is caught before the lookup.
GUIWindow* FocusedGUIWindow(GUIState& state)
{
    return state.windows != nullptr && state.windows->focusedID != -1 ? state.windows->FindFocused() : nullptr;
}
