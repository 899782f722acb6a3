/*
 * Checks how the GUI manager hands queued events and repaints to GUI behaviours, with the
 * scripting layer replaced by a table of C++ functions. A test adds fakes, queues events and calls
 * ProcessQueuedEvents or RepaintDisplay; the manager asks the table about each behaviour and
 * enters DoGUI through it, which comes back to the fake's onGUI. The fakes note the event types
 * they saw, and the queue shows which events were used. Table, fakes and module are linked by
 * globals, so each test sets them up and takes them down in a fixed order.
 */
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A GUI behaviour as the scripting layer would present it: its OnGUI is a
// C++ function over the current GUI state.
struct FakeGUIBehaviour
{
    // Not owned: the object goes with the test object world, after the last test of the suite.
    Behaviour* behaviour = nullptr;
    BehaviourListNode node;
    bool layout = false;
    int mask = 1;
    ObjectGUIState state;
    std::function<void(GUIState&)> onGUI;
    bool raise = false;
    std::vector<int> seen; // event types seen by OnGUI
};

// Lets the plain functions of the table, which can capture nothing, get from a behaviour to its
// fake. A behaviour without an entry makes at() throw.
std::map<Behaviour*, FakeGUIBehaviour*> g_Fakes;
// Only its address matters: it serves as a non-null exception object that the fakes never read.
int g_ExceptionMarker = 0;
std::vector<int32_t> g_LoggedExceptions;
bool g_HaveManagedGUI = true;

FakeGUIBehaviour& Fake(Behaviour& b)
{
    return *g_Fakes.at(&b);
}

// The entries are matched to the members of GUIScriptCalls by position, so their order must follow
// that struct.
const GUIScriptCalls kFakeCalls = {
    [](Behaviour& b, int layoutType, int skinMode, int display) {
        // The fake passes its own address as the script method; the invoke entry further down
        // casts it back. That works only as long as nothing between them looks into the method.
        FakeGUIBehaviour& f = Fake(b);
        return GetIIMGUI()->DoGUI(display, f.state, layoutType, skinMode, reinterpret_cast<script::Method*>(&f),
                                  nullptr, b.GetInstanceID());
    },
    [](Behaviour& b) { return Fake(b).layout; },
    [](Behaviour& b) { return Fake(b).mask; },
    [](Behaviour& b) { return &Fake(b).state; },
    [](int) { return true; },
    [](int, int32_t, int, script::Object**) { return g_HaveManagedGUI; },
    [](script::Object*, script::Method* method, script::Object** exception) {
        FakeGUIBehaviour& f = *reinterpret_cast<FakeGUIBehaviour*>(method);
        GUIState& state = GetCurrentGUIState();
        // Noted before onGUI runs, since the handler may change the type to kGUIUsed.
        f.seen.push_back(state.GetCurrentEvent().type);
        if (f.onGUI)
            f.onGUI(state);
        // The exception travels through the out parameter while the call itself still returns
        // true.
        if (f.raise)
            *exception = reinterpret_cast<script::Object*>(&g_ExceptionMarker);
        return true;
    },
    [](int, script::Object**) { return true; },
    [](script::Object*) { return false; },
    [](script::Object*, int32_t id) { g_LoggedExceptions.push_back(id); },
    [](int32_t) { return reinterpret_cast<script::Object*>(&g_ExceptionMarker); },
    [](script::Class*) { return -1; },
    [] {},
    []() -> script::Class* { return nullptr; },
};

struct DispatchFixture : ::testing::Test
{
    std::vector<std::unique_ptr<FakeGUIBehaviour>> fakes;
    const GUIRectf button{0, 0, 100, 100};
    GUIStyle style;

    // The classes are registered once for the suite, between the begin and finish calls, and the
    // tests then create objects freely.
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
        SetGUIScriptCalls(&kFakeCalls);
        GetGUIEventManager().Clear();
        g_LoggedExceptions.clear();
        g_HaveManagedGUI = true;
    }
    void TearDown() override
    {
        // The list nodes are members of the fakes, so they are unlinked before the module is
        // cleaned up and before the fakes are freed.
        for (auto& f : fakes)
            f->node.Unlink();
        g_Fakes.clear();
        SetGUIScriptCalls(nullptr);
        CleanupIMGUIModule();
        GetGUIEventManager().Clear();
    }
    FakeGUIBehaviour& Add(bool layout, std::function<void(GUIState&)> onGUI = {}, int mask = 1)
    {
        // Held by pointer, so the reference returned here and the addresses in g_Fakes stay valid
        // when the vector grows.
        fakes.push_back(std::make_unique<FakeGUIBehaviour>());
        FakeGUIBehaviour& f = *fakes.back();
        f.behaviour = NewTestObject<GUILayer>();
        f.node.owner = f.behaviour;
        f.layout = layout;
        f.mask = mask;
        f.onGUI = std::move(onGUI);
        // Owner, mask and map entry are in place before the node is linked, as the table's
        // functions find the fake through them.
        g_Fakes[f.behaviour] = &f;
        GetIIMGUI()->AddGUIBehaviour(f.node);
        return f;
    }
    std::function<void(GUIState&)> Button()
    {
        return [this](GUIState& s) {
            NativeGUIContent content;
            DoButton(s, button, content, style);
        };
    }
    // The pointer is at (10, 10), inside the fixture's button, so a queued mouse down presses it.
    static void Queue(int type, int display = 0, uint16_t character = 0, int modifiers = 0)
    {
        EventRecord e(display);
        e.type = type;
        e.mousePositionX = e.mousePositionY = 10;
        e.character = character;
        e.reserved1 = modifiers;
        GetGUIEventManager().QueueEvent(e);
    }
    GUIManager& Manager() { return GetIMGUIModule()->GetManager(); }
};

TEST_F(DispatchFixture, FirstNonLayoutBehaviourThatUsesAMouseDownStopsTheOthers)
{
    FakeGUIBehaviour& first = Add(false, Button());
    FakeGUIBehaviour& second = Add(false, Button());
    Queue(kGUIMouseDown);
    Manager().ProcessQueuedEvents();
    EXPECT_EQ(first.seen, std::vector<int>({kGUIMouseDown}));
    EXPECT_TRUE(second.seen.empty());
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0) << "a used event leaves the queue";
}

TEST_F(DispatchFixture, OnlyUsedEventsLeaveTheQueueAndMouseMovesAreNeverDispatched)
{
    // Uses key downs only, so of the three queued events the mouse move and the mouse up must
    // remain, in their old order.
    FakeGUIBehaviour& b = Add(true, [](GUIState& s) {
        if (s.GetCurrentEvent().type == kGUIKeyDown)
            s.GetCurrentEvent().type = kGUIUsed;
    });
    Queue(kGUIMouseMove);
    Queue(kGUIKeyDown, 0, 'x');
    Queue(kGUIMouseUp);
    Manager().ProcessQueuedEvents();
    ASSERT_EQ(GetGUIEventManager().GetEventCount(), 2);
    EXPECT_EQ(GetGUIEventManager().GetEvent(0).type, kGUIMouseMove);
    EXPECT_EQ(GetGUIEventManager().GetEvent(1).type, kGUIMouseUp);
    // Layout before each input event, never for the mouse move.
    EXPECT_EQ(b.seen, std::vector<int>({kGUILayout, kGUIKeyDown, kGUILayout, kGUIMouseUp}));
}

TEST_F(DispatchFixture, DisplayMasksAndOutOfRangeDisplays)
{
    // Mask 2 is the bit of display 1 alone. Of the three keys only that of display 1 arrives, yet
    // all three stay queued because nothing uses them.
    FakeGUIBehaviour& second = Add(false, {}, 2);
    Queue(kGUIKeyDown, 0);
    Queue(kGUIKeyDown, 1);
    Queue(kGUIKeyDown, 9); // no such display: not dispatched
    Manager().ProcessQueuedEvents();
    EXPECT_EQ(second.seen, std::vector<int>({kGUIKeyDown}));
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 3);
    Manager().RepaintDisplay(1);
    Manager().RepaintDisplay(0);
    Manager().RepaintDisplay(8);
    EXPECT_EQ(second.seen, std::vector<int>({kGUIKeyDown, kGUIRepaint}));
}

TEST_F(DispatchFixture, LayoutBehavioursRepaintLastToFirst)
{
    std::vector<int> order;
    Add(true, [&](GUIState& s) { if (s.GetCurrentEvent().type == kGUIRepaint) order.push_back(1); });
    Add(true, [&](GUIState& s) { if (s.GetCurrentEvent().type == kGUIRepaint) order.push_back(2); });
    Add(true, [&](GUIState& s) {
        // Set at the layout call too, so the depth is known when the repaint order is chosen. The
        // first two share the default depth and paint as 2, 1; the third, in front, paints last,
        // over them.
        s.depth = 0; // in front of the others
        if (s.GetCurrentEvent().type == kGUIRepaint)
            order.push_back(3);
    });
    Manager().RepaintDisplay(0);
    EXPECT_EQ(order, std::vector<int>({2, 1, 3}));
}

TEST_F(DispatchFixture, TabMovesFocusAndAMouseDownNobodyUsesClearsIt)
{
    int32_t ids[2] = {};
    Add(true, [&](GUIState& s) {
        for (int i = 0; i < 2; ++i)
            ids[i] = s.GetControlID(300 + i, 1);
    });
    Queue(kGUIKeyDown, 0, 9);
    Manager().ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    // Reads the focus through a temporary behaviour during a repaint. It must be unlinked before
    // the lambda returns, because its handler refers to the local k.
    auto focus = [&] {
        int32_t k = 0;
        Add(false, [&](GUIState& s) { k = s.keyboardControl; });
        Manager().RepaintDisplay(0);
        fakes.back()->node.Unlink();
        return k;
    };
    EXPECT_EQ(focus(), ids[0]);
    // Sent without modifiers, this character moves forward, from ids[0] to ids[1].
    Queue(kGUIKeyDown, 0, 25); // counts as Tab
    Manager().ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    EXPECT_EQ(focus(), ids[1]);
    Queue(kGUIKeyDown, 0, 9, 1); // Shift-Tab
    Manager().ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    EXPECT_EQ(focus(), ids[0]);
    // Neither control handles the mouse, so the press stays unused and the focus falls back to 0.
    Queue(kGUIMouseDown);
    Manager().ProcessQueuedEvents();
    GetGUIEventManager().Clear();
    EXPECT_EQ(focus(), 0);
}

TEST_F(DispatchFixture, AnExceptionIsLoggedWithTheInstanceAndTheNextBehaviourRuns)
{
    FakeGUIBehaviour& failing = Add(false);
    failing.raise = true;
    FakeGUIBehaviour& next = Add(false);
    Manager().RepaintDisplay(0);
    EXPECT_EQ(g_LoggedExceptions, std::vector<int32_t>({failing.behaviour->GetInstanceID()}));
    EXPECT_EQ(next.seen.size(), 1u);
    // The depth counter is back at 0, so the raised exception did not skip the closing half of the
    // pass.
    EXPECT_EQ(GetCurrentGUIState().guiDepthCounter, 0);
}

TEST_F(DispatchFixture, MissingManagedGUISkipsBehavioursAndLogsOnce)
{
    LogCapture log;
    g_HaveManagedGUI = false;
    FakeGUIBehaviour& b = Add(false, Button());
    Queue(kGUIMouseDown);
    Manager().ProcessQueuedEvents();
    // A second dispatch with the functions still missing; the message must be counted once over
    // both.
    Manager().RepaintDisplay(0);
    EXPECT_TRUE(b.seen.empty());
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1) << "nothing used it";
    EXPECT_EQ(log.Count("OnGUI is not called: the managed GUIUtility.BeginGUI and GUIUtility.EndGUI are missing."),
              1u);
}

TEST(GUIDisplayStack, RefusesDisplaysOutsideTheRangeAndA129thPush)
{
    // Works on the states directly, without the module, so the test creates and destroys them
    // itself.
    CreateGUIStates();
    EXPECT_FALSE(PushGUIDisplay(8));
    EXPECT_FALSE(PushGUIDisplay(-1));
    int pushed = 0;
    // The loop ends at the first refusal, so pushed counts the accepted ones: 128 succeed and the
    // next fails.
    while (PushGUIDisplay(3))
        ++pushed;
    EXPECT_EQ(pushed, 128);
    EXPECT_EQ(CurrentGUIDisplay(), 3);
    for (int i = 0; i < pushed; ++i)
        PopGUIDisplay();
    // With the stack empty again, the current display reads as 0.
    EXPECT_EQ(CurrentGUIDisplay(), 0);
    DestroyGUIStates();
}
} // namespace
