// GUI windows in the dispatch: routing of input to one window, depth order
// and focus, the modal window, windows not declared again, the windows' own
// control ids, script handles held for one event only and exceptions in a
// window function. The scripting layer is a fake: a window function is a C++
// function found by its handle.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Has no layout flag or mask, unlike a behaviour with choices: the table below answers true and 1
// for every fake, so each takes part in layout on display 0.
struct WindowFake
{
    Behaviour* behaviour = nullptr;
    BehaviourListNode node;
    ObjectGUIState state;
    std::function<void(GUIState&)> onGUI;
};

std::map<Behaviour*, WindowFake*> g_WindowFakes;
// Its address alone is used, as a non-null exception object.
int g_WindowException = 0;
// Window functions by handle; a handle names its function (handle h calls
// g_Functions[h / 100]) and stays unique per declaration.
std::map<uint32_t, std::function<void(GUIState&, int32_t)>> g_Functions;
// Every handle the code gives back, in order and with repeats, so a test can compare the number
// with its declarations.
std::vector<uint32_t> g_Released;
std::vector<int32_t> g_WindowLogged;
// What the table answers when asked whether an exception is the GUI's own exit.
bool g_RaiseExit = false;

// Filled by position like the struct. The last two entries serve the windows: one calls a window
// function, the other takes back a script handle.
const GUIScriptCalls kWindowCalls = {
    [](Behaviour& b, int layoutType, int skinMode, int display) {
        WindowFake& f = *g_WindowFakes.at(&b);
        return GetIIMGUI()->DoGUI(display, f.state, layoutType, skinMode, reinterpret_cast<script::Method*>(&f),
                                  nullptr, b.GetInstanceID());
    },
    [](Behaviour&) { return true; },
    [](Behaviour&) { return 1; },
    [](Behaviour& b) { return &g_WindowFakes.at(&b)->state; },
    [](int) { return true; },
    [](int, int32_t, int, script::Object**) { return true; },
    [](script::Object*, script::Method* method, script::Object**) {
        // The method pointer is really the fake, put there by the first entry. Exceptions of the
        // behaviour itself play no part here, so the out parameter stays untouched.
        WindowFake& f = *reinterpret_cast<WindowFake*>(method);
        if (f.onGUI)
            f.onGUI(GetCurrentGUIState());
        return true;
    },
    [](int, script::Object**) { return true; },
    [](script::Object*) { return g_RaiseExit; },
    [](script::Object*, int32_t id) { g_WindowLogged.push_back(id); },
    [](int32_t) { return reinterpret_cast<script::Object*>(&g_WindowException); },
    [](script::Class*) { return -1; },
    [] {},
    []() -> script::Class* { return nullptr; },
    [](uint32_t function, int32_t id, uint32_t, bool, float, float, uint32_t, script::Object**) {
        // The division drops the counter digits: handles 101 and 102 both find function 1. An
        // unknown key calls nothing and still counts as success.
        auto it = g_Functions.find(function / 100);
        if (it != g_Functions.end())
            it->second(GetCurrentGUIState(), id);
        return true;
    },
    [](uint32_t handle) { g_Released.push_back(handle); },
};

struct WindowFixture : ::testing::Test
{
    std::vector<std::unique_ptr<WindowFake>> fakes;
    // Counts the declarations of a test; its last two digits go into each handle.
    uint32_t nextHandle = 0;
    // What each window function saw: (window id, event type).
    std::vector<std::pair<int32_t, int>> calls;

    static void SetUpTestSuite()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        GUILayer::RegisterClass();
        FinishTestObjectWorld();
    }
    static void TearDownTestSuite()
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    void SetUp() override
    {
        InitializeIMGUIModule();
        SetGUIScriptCalls(&kWindowCalls);
        GetGUIEventManager().Clear();
        g_Functions.clear();
        g_Released.clear();
        g_WindowLogged.clear();
        g_RaiseExit = false;
    }
    void TearDown() override
    {
        // The nodes sit inside the fakes and have to leave the module's lists first. The script
        // table is taken away only after the module is cleaned up, so a handle released during
        // cleanup still has a function to go to.
        for (auto& f : fakes)
            f->node.Unlink();
        g_WindowFakes.clear();
        CleanupIMGUIModule();
        SetGUIScriptCalls(nullptr);
        GetGUIEventManager().Clear();
    }
    WindowFake& Add(std::function<void(GUIState&)> onGUI)
    {
        // The map, the list node and the method pointer all refer to this address, so the fake
        // must not move when the vector grows.
        fakes.push_back(std::make_unique<WindowFake>());
        WindowFake& f = *fakes.back();
        f.behaviour = NewTestObject<GUILayer>();
        f.node.owner = f.behaviour;
        f.onGUI = std::move(onGUI);
        g_WindowFakes[f.behaviour] = &f;
        GetIIMGUI()->AddGUIBehaviour(f.node);
        return f;
    }
    // A window function that records its calls and runs `body`.
    void Function(uint32_t key, std::function<void(GUIState&, int32_t)> body = {})
    {
        // Id and type are recorded before the body runs, as the body may change the event. The
        // function captures the fixture, so it must not be called after the test; SetUp empties
        // the map for the next one.
        g_Functions[key] = [this, body](GUIState& s, int32_t id) {
            calls.emplace_back(id, s.GetCurrentEvent().type);
            if (body)
                body(s, id);
        };
    }
    void Declare(GUIState& s, int32_t id, GUIRectf rect, uint32_t function, bool modal = false)
    {
        GUIWindowDeclaration d;
        d.id = id;
        d.rect = rect;
        // Function 1 at the third declaration gives 1 * 100 + 3 = 103. The modulo keeps the
        // counter from spilling into the function key, so handles of one function differ within a
        // run of 100 declarations.
        d.function = function * 100 + (++nextHandle % 100);
        d.modal = modal;
        DeclareGUIWindow(s, d);
    }
    // Queues for display 0, the display whose window list List() returns.
    static void Mouse(int type, float x, float y)
    {
        EventRecord e(0);
        e.type = type;
        e.mousePositionX = x;
        e.mousePositionY = y;
        GetGUIEventManager().QueueEvent(e);
    }
    GUIManager& Manager() { return GetIMGUIModule()->GetManager(); }
    GUIWindowList* List() { return Manager().GetWindowList(0); }
    // Unused events would stay in the queue and be dispatched again by the next call, so it is
    // emptied after each round.
    void Dispatch()
    {
        Manager().ProcessQueuedEvents();
        GetGUIEventManager().Clear();
    }
    // Lists the ids front to back. The window list must exist, so a test dispatches something
    // before it asks.
    std::vector<int32_t> Order()
    {
        std::vector<int32_t> ids;
        for (const auto& w : List()->windows)
            ids.push_back(w->id);
        return ids;
    }
};

TEST_F(WindowFixture, AMouseDownBringsABackWindowToTheFrontWithFocusAndOutsideAllClearsIt)
{
    Function(1);
    Add([this](GUIState& s) {
        // Window 1 covers 0 to 100 and window 2 covers 50 to 150, so they overlap between 50 and
        // 100. The presses below pick a point in one, in both or in neither.
        Declare(s, 1, GUIRectf{0, 0, 100, 100}, 1);
        Declare(s, 2, GUIRectf{50, 50, 100, 100}, 1);
    });
    // Misses both windows. It only causes a pass in which they are declared, so the order can be
    // checked before any press.
    Mouse(kGUIMouseUp, 400, 400);
    Dispatch();
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(Order(), std::vector<int32_t>({1, 2})) << "new windows open in front, in declaration order";

    calls.clear();
    Mouse(kGUIMouseDown, 120, 120); // only inside window 2, the back one
    Dispatch();
    EXPECT_EQ(Order(), std::vector<int32_t>({2, 1}));
    // Depths follow the new order, counted from 0 at the front.
    EXPECT_EQ(List()->windows[0]->depth, 0);
    EXPECT_EQ(List()->windows[1]->depth, 1);
    EXPECT_EQ(List()->focusedID, 2);
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::pair<int32_t, int>{2, kGUIMouseDown}), calls.end());
    // The window that was in front must not see the press, since the point lies outside it.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), std::pair<int32_t, int>{1, kGUIMouseDown}), calls.end());

    Mouse(kGUIMouseDown, 60, 60); // both: the front one (2) takes it
    Dispatch();
    EXPECT_EQ(List()->focusedID, 2);
    Mouse(kGUIMouseDown, 20, 20); // window 1 only
    Dispatch();
    EXPECT_EQ(Order(), std::vector<int32_t>({1, 2}));
    EXPECT_EQ(List()->focusedID, 1);
    // Outside both windows: the focus goes to -1, no window.
    Mouse(kGUIMouseDown, 500, 500);
    Dispatch();
    EXPECT_EQ(List()->focusedID, -1);
}

TEST_F(WindowFixture, AModalWindowSeesAMouseDownOutsideItThenNothingBehindDoes)
{
    Function(1);
    std::vector<int> behind;
    // The body notes the type after the declarations, that is, what is left of the event for the
    // behaviour's own controls.
    Add([&](GUIState& s) {
        Declare(s, 7, GUIRectf{0, 0, 50, 50}, 1, true);
        Declare(s, 8, GUIRectf{100, 100, 50, 50}, 1);
        behind.push_back(s.GetCurrentEvent().type);
    });
    Mouse(kGUIMouseDown, 120, 120); // inside window 8, outside the modal one
    Dispatch();
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::pair<int32_t, int>{7, kGUIMouseDown}), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), std::pair<int32_t, int>{8, kGUIMouseDown}), calls.end());
    // The layout arrives as usual, but the mouse down reaches the behaviour as kGUIIgnore, because
    // the modal window claims it although the point is outside its rectangle.
    EXPECT_EQ(behind, std::vector<int>({kGUILayout, kGUIIgnore}));
    EXPECT_EQ(List()->focusedID, 7);

    // Repaint: the modal window is drawn after the others.
    calls.clear();
    Manager().RepaintDisplay(0);
    std::vector<int32_t> painted;
    for (const auto& c : calls)
        if (c.second == kGUIRepaint)
            painted.push_back(c.first);
    // Window 7 was declared first and still paints last, so it covers window 8.
    EXPECT_EQ(painted, std::vector<int32_t>({8, 7}));
}

TEST_F(WindowFixture, AWindowNotDeclaredInALayoutPassIsGoneByTheRepaint)
{
    Function(1);
    bool declare = true;
    // Captured by reference, so the test can stop declaring the window between two repaints
    // without touching the behaviour.
    Add([&](GUIState& s) {
        if (declare)
            Declare(s, 3, GUIRectf{0, 0, 40, 40}, 1);
    });
    Manager().RepaintDisplay(0);
    // One repaint of the display runs a layout pass first, so the window function is called twice.
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int>>{{3, kGUILayout}, {3, kGUIRepaint}}));
    declare = false;
    calls.clear();
    Manager().RepaintDisplay(0);
    EXPECT_TRUE(calls.empty());
    // The list itself survives; only the window that was not declared again has left it.
    ASSERT_NE(List(), nullptr);
    EXPECT_TRUE(List()->windows.empty());
}

TEST_F(WindowFixture, AWindowsControlsTakeIdsFromItsOwnCache)
{
    // Behaviour and window ask with the same hint, 77, and the same second argument. Only separate
    // caches keep their ids apart.
    int behaviourControls = 1;
    std::vector<int32_t> windowIDs;
    Function(1, [&](GUIState& s, int32_t) {
        // The layout pass asks for no id, so each RepaintDisplay adds exactly one entry to
        // compare.
        if (s.GetCurrentEvent().type == kGUIRepaint)
            windowIDs.push_back(s.GetControlID(77, 2));
    });
    Add([&](GUIState& s) {
        for (int i = 0; i < behaviourControls; ++i)
            s.GetControlID(77, 2);
        Declare(s, 4, GUIRectf{0, 0, 40, 40}, 1);
        // Declaring a window leaves the behaviour outside of any window, shown by -1.
        EXPECT_EQ(s.CurrentWindowID(), -1);
    });
    Manager().RepaintDisplay(0);
    // Two more controls come before the declaration and take new ids. If the window shared the
    // behaviour's cache, its own request for hint 77 could be answered with another entry.
    behaviourControls = 3; // the behaviour's ids shift; the window's do not
    Manager().RepaintDisplay(0);
    ASSERT_EQ(windowIDs.size(), 2u);
    EXPECT_EQ(windowIDs[0], windowIDs[1]);
}

TEST_F(WindowFixture, ScriptHandlesLastOneEventAndRectsMoveUntilForced)
{
    // Holds the rectangle DeclareGUIWindow returned last, which may differ from the one passed in.
    GUIRectf answered{};
    Function(1, [&](GUIState& s, int32_t id) {
        EXPECT_EQ(s.CurrentWindowID(), id);
        // Moved at the layout only, from inside the window's own function while its id is current.
        if (s.GetCurrentEvent().type == kGUILayout)
            MoveGUIWindow(s, id, GUIRectf{5, 6, 40, 40});
    });
    Add([&](GUIState& s) {
        GUIWindowDeclaration d;
        d.id = 5;
        d.rect = GUIRectf{0, 0, 40, 40};
        // Built by hand because the test needs the returned rectangle, which Declare drops. The
        // key is again 1, from 100 / 100.
        d.function = 100 + (++nextHandle % 100);
        answered = DeclareGUIWindow(s, d);
    });
    Manager().RepaintDisplay(0);
    // Each declaration's handle released once, none still held.
    EXPECT_EQ(g_Released.size(), size_t(nextHandle));
    // Windows outlive the event but their handles do not: each has been set back to the empty
    // value, so a later pass cannot call through an old one.
    for (const auto& w : List()->windows)
        EXPECT_EQ(w->function, kNoGUIScriptHandle);
    // The script passes (0, 0) again, and the move made during the first repaint must win over it.
    Manager().RepaintDisplay(0);
    EXPECT_EQ(answered.x, 5.0f) << "a moved window keeps its rect over the script's";
    EXPECT_EQ(answered.y, 6.0f);

    // Between events the state holds no list: nothing is found.
    GUIState* s = GetGUIState(0);
    ASSERT_NE(s, nullptr);
    const GUIRectf none = GetGUIWindowRect(*s, 5);
    // A lookup that finds nothing answers with a rectangle of width 0.
    EXPECT_EQ(none.width, 0.0f);
    MoveGUIWindow(*s, 99, GUIRectf{1, 1, 1, 1}); // nothing to move
}

TEST_F(WindowFixture, AnExceptionInAWindowFunctionIsLoggedUnlessTheExitAndTheClipUnwound)
{
    // A copy of the usual table with one entry replaced. It is static because the module keeps
    // using the table by pointer until TearDown, when the locals of the test are gone.
    static const GUIScriptCalls raising = [] {
        GUIScriptCalls c = kWindowCalls;
        c.callWindowDelegate = [](uint32_t, int32_t, uint32_t, bool, float, float, uint32_t,
                                  script::Object** exception) {
            GUIState& s = GetCurrentGUIState();
            // Pushed and never popped, as when an exception cuts a window function short between
            // the two. The dispatch has to remove it.
            s.clip.Push(s.GetCurrentEvent(), GUIRectf{0, 0, 10, 10}, Vector2f(0, 0), Vector2f(0, 0), false);
            *exception = reinterpret_cast<script::Object*>(&g_WindowException);
            return true;
        };
        return c;
    }();
    SetGUIScriptCalls(&raising);
    LogCapture log;
    Add([this](GUIState& s) { Declare(s, 6, GUIRectf{0, 0, 40, 40}, 1); });
    Manager().RepaintDisplay(0);
    // Each of the two calls reports its own exception, so the first one does not stop the window
    // from being painted.
    EXPECT_EQ(g_WindowLogged.size(), 2u) << "the layout and the repaint call";
    // The same exception object is raised again, but the table now calls it the exit, so the count
    // must stay at 2.
    g_RaiseExit = true;
    Manager().RepaintDisplay(0);
    EXPECT_EQ(g_WindowLogged.size(), 2u) << "the GUI's exit is not logged";
    // The clip left over by each raising call has been unwound before the balance is checked, so
    // the message appears not even once in four calls.
    EXPECT_EQ(log.Count("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"),
              0u);
    // The depth counter is balanced as well, after the logged exceptions and after the exits.
    EXPECT_EQ(GetCurrentGUIState().guiDepthCounter, 0);
}
} // namespace
