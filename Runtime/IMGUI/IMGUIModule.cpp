/*
 * Runs script GUI code against input events and repaints, one display at a time. A player-loop
 * hook sends the queued events through DoGUIEvent and a repaint hook sends a copy of the display's
 * last event. DoGUIEvent moves the display's saved focus and windows into its GUIState, calls the
 * behaviours through the installed script table, then moves them back. The behaviour's entry comes
 * back into DoGUI, which brackets OnGUI with the clip, GUI state and managed begin and end steps.
 * The layout pass has to come first, since it yields the depths that order the later calls.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/IMGUI/GUIClipResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
enum
{
    kProcessQueuedEventsHook = 46,
    kShiftModifier = 1,
};

// Borrowed, never freed here: whoever installs the table must keep it valid until another one or
// null is set.
const GUIScriptCalls* g_Calls = nullptr;
IMGUIModule* g_Module = nullptr;
bool g_LoggedMissingMethods = false;

// One behaviour of a dispatch. The depth is 0 while it is a candidate; the layout pass stores a
// second entry with the depth its call left in the state.
struct GUILayoutListEntry
{
    int32_t depth;
    Behaviour* behaviour;
    int32_t instanceID;
};

// Live check of a behaviour taken before calls that may destroy others.
bool StillAlive(const GUILayoutListEntry& entry)
{
    // The stored pointer may dangle, so it is only compared, not followed, until the id lookup
    // gives the same object.
    return instance_id_map_detail::FindLive(entry.instanceID) == entry.behaviour;
}

double RealtimeSinceStartup()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtime() : 0.0;
}

void ProcessQueuedEventsHook()
{
    if (g_Module != nullptr)
        g_Module->GetManager().ProcessQueuedEvents();
}

void RepaintDisplayHook(int display)
{
    if (g_Module != nullptr)
        g_Module->GetManager().RepaintDisplay(display);
}

// DoGUI can get here for each behaviour and event, so the flag keeps it to one warning until the
// module is cleaned up.
void LogMissingMethodsOnce()
{
    if (g_LoggedMissingMethods)
        return;
    g_LoggedMissingMethods = true;
    LogWarningF("OnGUI is not called: the managed GUIUtility.BeginGUI and GUIUtility.EndGUI are missing.");
}
} // namespace

struct GUIManager::DispatchScratch
{
    std::vector<GUILayoutListEntry> candidates;
    std::vector<GUILayoutListEntry> layout;
    std::vector<ObjectGUIState*> objects;
    std::vector<int> used;
};
typedef std::vector<std::unique_ptr<GUIManager::DispatchScratch>> ScratchLevels;

// Call this before raising m_DispatchDepth, which picks the level. ProcessQueuedEvents at depth 0
// takes level 0 and raises the depth to 1, so the DoGUIEvent inside it takes level 1 and leaves
// the list of used indices alone. Levels are held by pointer, so adding one does not move the
// records that outer dispatches still refer to.
GUIManager::DispatchScratch& GUIManager::TakeScratch()
{
    ScratchLevels& levels = *static_cast<ScratchLevels*>(m_Scratch);
    while (int(levels.size()) <= m_DispatchDepth)
        levels.push_back(std::make_unique<DispatchScratch>());
    DispatchScratch& scratch = *levels[size_t(m_DispatchDepth)];
    scratch.candidates.clear();
    scratch.layout.clear();
    scratch.objects.clear();
    scratch.used.clear();
    return scratch;
}

void SetGUIScriptCalls(const GUIScriptCalls* calls)
{
    g_Calls = calls;
}

const GUIScriptCalls* GetGUIScriptCalls()
{
    return g_Calls;
}

// ---- GUIManager ----

GUIManager::GUIManager()
    : m_Behaviours(NewWithLabel<BehaviourListNode>(kMemEditorGui)), m_Scratch(new ScratchLevels)
{
    // The list is circular around this ownerless head node; the head pointing at itself means
    // empty.
    m_Behaviours->prev = m_Behaviours->next = m_Behaviours;
    for (int d = 0; d < kGUIDisplayCount; ++d)
        m_LastEvent[d] = EventRecord(d);
}

GUIManager::~GUIManager()
{
    // Behaviours own their nodes and may outlive the manager, so each is taken off before the head
    // it links to is freed.
    while (m_Behaviours->next != m_Behaviours)
        m_Behaviours->next->Unlink();
    for (int d = kGUIDisplayCount - 1; d >= 0; --d)
    {
        // The cast back is needed: deleting through void* would not run the map's destructor.
        delete static_cast<GUINamedControlMap*>(m_Saved[d].namedControls);
        delete m_Saved[d].windows;
    }
    DeleteObjectWithLabel(m_Behaviours, kMemEditorGui);
    delete static_cast<ScratchLevels*>(m_Scratch);
}

void GUIManager::AddGUIBehaviour(BehaviourListNode& node)
{
    if (&node == m_Behaviours)
        return;
    // Unlinking first lets a node be added again: it moves to the end, just before the head,
    // rather than being linked twice.
    node.Unlink();
    node.InsertBefore(m_Behaviours);
}

float GUIManager::GetLastInputTime(int display) const
{
    return display >= 0 && display < kGUIDisplayCount ? m_LastInputTime[display] : 0.0f;
}

void GUIManager::ProcessQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Taken before dispatch removes used events, so that the next repaint still has the latest
    // pointer data. A display without a queued event keeps its older record.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (EventRecord* last = queue.FindLastEventForDisplay(d))
            m_LastEvent[d] = *last;
    DispatchScratch& scratch = TakeScratch();
    ++m_DispatchDepth;
    std::vector<int>& used = scratch.used;
    // The count is read again each round because GUI code runs inside the loop and may change the
    // queue.
    for (int j = 0; j < queue.GetEventCount(); ++j)
    {
        // Dispatch works on a copy, so the queue's own record keeps its type; the type left in the
        // copy tells whether the event was used.
        EventRecord copy = queue.GetEvent(j);
        if (copy.type == kGUIMouseMove)
            continue;
        if (copy.type == kGUIMouseDown || copy.type == kGUIMouseUp || copy.type == kGUIKeyDown)
            RecordInputTime(copy.displayIndex);
        DoGUIEvent(copy, true);
        if (copy.type == kGUIUsed)
            used.push_back(j);
    }
    --m_DispatchDepth;
    // Removal runs from the highest index down so the remaining ones stay right: with 1 and 3
    // used, removing 3 first leaves 1 in place. The bound check covers a queue that shrank
    // meanwhile.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        if (*it < queue.GetEventCount())
            queue.RemoveEvent(*it);
}

void GUIManager::RecordInputTime(int display)
{
    if (display >= 0 && display < kGUIDisplayCount)
        m_LastInputTime[display] = float(RealtimeSinceStartup());
}

void GUIManager::RepaintDisplay(int display)
{
    if (display < 0 || display >= kGUIDisplayCount)
        return;
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(false);
    // A local copy, so the repaint type and whatever the GUI writes back do not reach the
    // remembered event.
    EventRecord event = m_LastEvent[display];
    event.type = kGUIRepaint;
    event.displayIndex = display;
    DoGUIEvent(event, false);
}

// Ownership of the named controls and windows moves to the state and the saved pointers become
// null, so they are not freed twice. GetWindowList therefore answers null for this display until
// Save.
void GUIManager::Restore(GUIState& state, int d)
{
    SavedDisplayState& saved = m_Saved[d];
    state.keyboardControl = saved.keyboardControl;
    state.keyboardFocus = saved.keyboardFocus;
    state.namedControls.reset(static_cast<GUINamedControlMap*>(saved.namedControls));
    saved.namedControls = nullptr;
    state.windows.reset(saved.windows);
    saved.windows = nullptr;
    state.pixelsPerPoint = 1.0f;
    state.clip.pixelsPerPoint = 1.0f;
}

// Counterpart of Restore, needed on each path that leaves a dispatch. The windows stay between
// events but are told to release their script handles, which the next declaration supplies again.
void GUIManager::Save(GUIState& state, int d)
{
    SavedDisplayState& saved = m_Saved[d];
    saved.keyboardControl = state.keyboardControl;
    saved.keyboardFocus = state.keyboardFocus;
    saved.namedControls = state.namedControls.release();
    saved.windows = state.windows.release();
    if (saved.windows != nullptr)
        saved.windows->ReleaseScriptHandles();
}

void GUIManager::DoGUIEvent(EventRecord& event, bool queued)
{
    const int d = event.displayIndex;
    GUIState* S = GetGUIState(d);
    // Displays outside 0-7 have no GUI state and are not dispatched.
    if (S == nullptr || !PushGUIDisplay(d))
        return;
    if (g_Calls != nullptr && g_Calls->makeMasterEventCurrent != nullptr)
        g_Calls->makeMasterEventCurrent(d);
    // A reference to the display's shared event: GUI code marks it used in place, and the tests of
    // E.type below see that.
    EventRecord& E = S->GetCurrentEvent();
    E = event;
    Restore(*S, d);

    // With nobody to call, the state still has to be saved and the display popped. The scratch
    // depth has not been raised yet, so it is not lowered here.
    if (m_Behaviours->next == m_Behaviours || g_Calls == nullptr)
    {
        Save(*S, d);
        m_MouseUsed = false;
        PopGUIDisplay();
        return;
    }
    // Puts the pointer far outside ordinary GUI rects, so controls do not react to it while the
    // lock state is 1.
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetCursorLockState() == 1)
        E.mousePositionX = E.mousePositionY = -10000.0f;
    // Kept because using the event overwrites E.type, and the mouse test near the end needs to
    // know what it was.
    const int32_t originalType = E.type;
    int tabDirection = 0;
    // The direction comes from the shift bit, not the character: 9 with shift gives -1, 25 without
    // it gives 1.
    if (E.type == kGUIKeyDown && (E.character == 9 || E.character == 25))
        tabDirection = (E.reserved1 & kShiftModifier) != 0 ? -1 : 1;

    // Candidates, and the immediate calls of behaviours without layout.
    DispatchScratch& scratch = TakeScratch();
    ++m_DispatchDepth;
    std::vector<GUILayoutListEntry>& candidates = scratch.candidates;
    bool used = false;
    {
        // The walk is a local linked into the global chain while script code runs, so it must be
        // unhooked before this scope ends. Its next node is stored before each call, as the call
        // may take its own node off the list.
        BehaviourListWalk walk;
        walk.head = m_Behaviours;
        walk.next = m_Behaviours->next;
        walk.link = behaviour_list_detail::g_Walks;
        behaviour_list_detail::g_Walks = &walk;
        while (walk.next != m_Behaviours && walk.next != nullptr)
        {
            BehaviourListNode* node = walk.next;
            walk.next = node->next;
            Behaviour* b = node->owner;
            // Display 3 tests bit value 8, so a mask of 9 takes in displays 0 and 3.
            if (b == nullptr || (g_Calls->displayMask(*b) & (1 << (d % 32))) == 0)
                continue;
            // Layout behaviours are collected even after the event was used, because they still
            // need their layout call. Those without layout run at once in list order until one
            // uses the event.
            if (g_Calls->usesGUILayout(*b))
                candidates.push_back(GUILayoutListEntry{0, b, b->GetInstanceID()});
            else if (!used)
                used = g_Calls->callBehaviourGUI(*b, 0, 0, d);
        }
        behaviour_list_detail::g_Walks = walk.link;
    }

    // Ends up sorted front first, smaller depth in front. Only a strictly smaller depth swaps, so
    // equal depths keep list order: 2, 0, 1, 0 becomes 0, 0, 1, 2.
    std::vector<GUILayoutListEntry>& layout = scratch.layout;
    if (!candidates.empty())
    {
        // Not originalType: a behaviour without layout may already have turned the event into a
        // used one, and that must survive the layout pass.
        const int32_t savedType = E.type;
        E.type = kGUILayout;
        GUIWindowList::PrePass(*S, true);
        for (const GUILayoutListEntry& c : candidates)
        {
            // An earlier behaviour's call may have destroyed this one.
            if (!StillAlive(c))
                continue;
            g_Calls->callBehaviourGUI(*c.behaviour, 1, 0, d);
            // The depth has to be read right after the call, before the next behaviour sets its
            // own.
            layout.push_back(GUILayoutListEntry{S->depth, c.behaviour, c.instanceID});
        }
        S->clip.BeginOnEvent(E);
        GUIWindowList::PostPass(*S);
        S->clip.EndOnEvent(E);
        // Stable by depth without a temporary buffer (std::stable_sort
        // takes one from the heap every event).
        for (size_t i = 1; i < layout.size(); ++i)
            for (size_t k = i; k > 0 && layout[k].depth < layout[k - 1].depth; --k)
                std::swap(layout[k], layout[k - 1]);
        E.type = savedType;
    }

    if (!queued)
    {
        S->mouseUsed = 0;
        m_MouseUsed = false;
        GUIWindowList::PrePass(*S, true);
        // Windows lie above behaviours of depth 1 or more, below the others.
        bool windowsDrawn = false;
        // Reverse order paints back to front, so smaller depths end up on top.
        for (auto it = layout.rbegin(); it != layout.rend(); ++it)
        {
            if (StillAlive(*it))
                g_Calls->callBehaviourGUI(*it->behaviour, 1, 0, d);
            const auto next = it + 1;
            // Depths 0, 1, 2 paint as 2, 1, windows, 0. With no depth of 1 or more, the windows
            // still come after the rearmost behaviour, not before it.
            if (!windowsDrawn && (next == layout.rend() || next->depth < 1))
            {
                windowsDrawn = true;
                S->clip.BeginOnEvent(E);
                GUIWindowList::PostPass(*S);
                S->clip.EndOnEvent(E);
            }
        }
        if (S->windows != nullptr && S->windows->modal != nullptr)
        {
            S->clip.BeginOnEvent(E);
            GUIWindowList::RepaintModal(*S);
            S->clip.EndOnEvent(E);
        }
    }
    else
    {
        // The flag carries over from the previous dispatch, so a press that was used still counts
        // during later events until a repaint clears it.
        S->mouseUsed = m_MouseUsed ? 1 : 0;
        if (!used && !layout.empty())
        {
            // The windows see the event once, around one entry.
            size_t windowsAt = layout.size() - 1;
            // A modal window gets the event at the front entry. Otherwise depths -1, 0, 1, 2 give
            // index 2, and 0, 0 keep the last index, 1.
            if (S->windows != nullptr && S->windows->modal != nullptr)
                windowsAt = 0;
            else
                for (size_t i = 0; i < layout.size(); ++i)
                    if (layout[i].depth >= 1)
                    {
                        windowsAt = i;
                        break;
                    }
            for (size_t i = 0; i < layout.size(); ++i)
            {
                const GUILayoutListEntry& entry = layout[i];
                if (i == windowsAt)
                    GUIWindowList::PrePass(*S, true);
                // A destroyed entry is skipped, yet the window passes around it still run, so the
                // windows do not miss the event.
                const bool entryUsed = StillAlive(entry) && g_Calls->callBehaviourGUI(*entry.behaviour, 1, 0, d);
                if (i == windowsAt)
                {
                    S->clip.BeginOnEvent(E);
                    GUIWindowList::PostPass(*S);
                    S->clip.EndOnEvent(E);
                }
                // The type is tested too because a window may have used the event in the passes
                // around the call. Leaving only here keeps PrePass and PostPass paired.
                if (entryUsed || E.type == kGUIUsed)
                {
                    used = true;
                    break;
                }
            }
        }
        // A press that nothing took clears the keyboard focus.
        if (E.type == kGUIMouseDown && !used)
            S->keyboardControl = 0;
        if ((originalType == kGUIMouseDown || originalType == kGUIMouseUp) && used)
            S->mouseUsed = 1;
    }

    // Tab moves focus only if no GUI code used the key. A focused window confines the cycle to its
    // own controls; otherwise the live behaviours take part, front first.
    if (tabDirection != 0 && !used && !layout.empty())
    {
        std::vector<ObjectGUIState*>& objects = scratch.objects;
        if (GUIWindow* focused = FocusedGUIWindow(*S))
            objects.push_back(&focused->objectGUIState);
        else
            for (const GUILayoutListEntry& entry : layout)
                if (StillAlive(entry))
                    if (ObjectGUIState* o = g_Calls->objectGUIState(*entry.behaviour))
                        objects.push_back(o);
        S->keyboardControl = FindNextKeyboardControl(objects.data(), int(objects.size()), tabDirection > 0);
    }

    Save(*S, d);
    m_MouseUsed = S->mouseUsed != 0;
    if (m_MouseUsed && g_Calls->setMouseMoved != nullptr)
        g_Calls->setMouseMoved();
    // This write is how ProcessQueuedEvents learns that the event was used and must leave the
    // queue.
    event.type = E.type;
    --m_DispatchDepth;
    PopGUIDisplay();
}

// ---- IMGUIModule ----

bool IMGUIModule::DoGUI(int display, ObjectGUIState& objectState, int layoutType, int skinMode,
                        script::Method* onGUI, void*, int32_t instanceID)
{
    // Held locally so that begin, OnGUI and end go through one table even if script code installs
    // another.
    const GUIScriptCalls* calls = g_Calls;
    GUIState* S = GetGUIState(display);
    if (calls == nullptr || S == nullptr)
        return false;
    // Checked before the clip and GUI state are opened, so this return has nothing to undo.
    script::Object* target = calls->objectWithWrapper(instanceID);
    if (target == nullptr)
        return false;
    EventRecord& E = S->GetCurrentEvent();
    S->clip.BeginOnEvent(E);
    BeginGUIState(*S, objectState);
    script::Object* exception = nullptr;
    if (!calls->beginGUI(skinMode, instanceID, layoutType, &exception))
    {
        // Without the managed GUI the behaviour is skipped.
        LogMissingMethodsOnce();
        EndGUIState(*S);
        S->clip.ResetStack();
        return false;
    }
    if (exception == nullptr)
        calls->invokeOnGUI(target, onGUI, &exception);
    // An exception from endGUI itself skips this branch and is handled below like one from OnGUI.
    if (exception == nullptr && !calls->endGUI(layoutType, &exception))
    {
        LogMissingMethodsOnce();
        EndGUIState(*S);
        S->clip.ResetStack();
        return false;
    }
    // OnGUI may have stopped with clips still pushed, so the stack is reset instead of being
    // closed step by step. The GUI's own exit still reports whether the event was used; other
    // exceptions are logged and answer false.
    if (exception != nullptr)
    {
        const bool handled = calls->endGUIFromException(exception);
        S->clip.ResetStack();
        EndGUIState(*S);
        if (!handled)
        {
            calls->logException(exception, instanceID);
            return false;
        }
        return E.type == kGUIUsed;
    }
    EndGUIState(*S);
    S->clip.EndOnEvent(E);
    return E.type == kGUIUsed;
}

void IMGUIModule::AddGUIBehaviour(BehaviourListNode& node)
{
    m_Manager.AddGUIBehaviour(node);
}

script::Class* IMGUIModule::GetGUIStyleClass()
{
    return g_Calls != nullptr && g_Calls->guiStyleClass != nullptr ? g_Calls->guiStyleClass() : nullptr;
}

int IMGUIModule::GetGUITargetDisplayMask(script::Class* klass)
{
    if (klass == nullptr || g_Calls == nullptr || g_Calls->targetDisplayMask == nullptr)
        return 1;
    const int mask = g_Calls->targetDisplayMask(klass);
    // Without a usable answer the mask is 1, which is display 0 alone.
    return mask == -1 ? 1 : mask;
}

IMGUIModule* GetIMGUIModule()
{
    return g_Module;
}

// The hooks, then the manager (inside the module) and the eight states.
void InstallIMGUIHooks()
{
    PlayerLoopHooks[kProcessQueuedEventsHook] = &ProcessQueuedEventsHook;
    GUIRepaintHook = &RepaintDisplayHook;
    CreateGUIStates();
}

void DestroyIMGUIState()
{
    DestroyGUIStates();
}

void InitializeIMGUIModule()
{
    if (g_Module != nullptr)
        return;
    // Set before the hooks go in, as they do nothing while it is null.
    g_Module = NewWithLabel<IMGUIModule>(kMemEditorGui);
    SetIIMGUI(g_Module);
    InstallIMGUIHooks();
}

void CleanupIMGUIModule()
{
    if (g_Module == nullptr)
        return;
    // Cleared only if it is still this module's function, so a hook installed by someone else
    // stays.
    if (PlayerLoopHooks[kProcessQueuedEventsHook] == &ProcessQueuedEventsHook)
        PlayerLoopHooks[kProcessQueuedEventsHook] = nullptr;
    if (GUIRepaintHook == &RepaintDisplayHook)
        GUIRepaintHook = nullptr;
    DestroyIMGUIState();
    // The interface pointer goes before the module is deleted, so callers cannot reach a freed
    // object. The script table stays installed and serves a later initialisation.
    SetIIMGUI(nullptr);
    DeleteObjectWithLabel(g_Module, kMemEditorGui);
    g_Module = nullptr;
    ResetGUIClipResources();
    g_LoggedMissingMethods = false;
}

void RegisterIMGUIModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&InitializeIMGUIModule);
    registry.cleanupModule.Register(&CleanupIMGUIModule);
}
