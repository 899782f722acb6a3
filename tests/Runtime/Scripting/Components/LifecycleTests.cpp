// Script components' callbacks in scene order: what a load, enabling,
// disabling and destroying call, Start before the first update (and as a
// coroutine), and the refusals and messages around the script assignment.

#include <cstdarg>
#include <cstdio>

#include "Runtime/Behaviours/CloneObject.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

using sc_test::Trace;
using Strings = std::vector<std::string>;

namespace
{
// Global because the console hook is a plain function without a context argument. It keeps its
// lines between tests, so a user clears it first.
std::vector<std::string> g_Console;
bool RecordConsole(int, const char* format, va_list args)
{
    char buffer[512];
    // vsnprintf ends the text within the buffer, so a line is kept up to 511 characters. The
    // trailing newline of the format stays in the recorded line.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_Console.push_back(buffer);
    return true;
}

// Trace entries from `from` on.
Strings Since(size_t from)
{
    // from may equal the size, which gives an empty list, but must not exceed it. With three
    // entries, Since(2) returns the last one alone.
    return Strings(Trace().begin() + long(from), Trace().end());
}
} // namespace

class LifecycleTest : public ScriptComponentWorld
{
protected:
    void SetUp() override
    {
        ScriptComponentWorld::SetUp();
        // The fixed step decides how many FixedUpdate calls a frame makes. The exact lists below
        // rely on a later frame of 0.02 holding just one.
        time->SetFixedDeltaTime(0.02f);
        hero = NewGameObject("Hero");
    }
    GameObject* hero = nullptr;
};

TEST_F(LifecycleTest, ALoadedEnabledBehaviourAwakesEnablesAndStartsBeforeItsFirstUpdate)
{
    MonoBehaviour* b = AddBehaviour(hero, "LifeLogger");
    Wake(b);
    EXPECT_EQ(Trace(), (Strings{"__internalAwake", "Awake", "OnEnable"}));
    // Start waits as a delayed call of mode 7, due at once.
    EXPECT_TRUE(
        HasDelayedCall(*GetDelayedCallManager(), b->GetInstanceID(), &MonoBehaviourDelayedStart, nullptr, nullptr));

    // Drops the entries of the wake, so that front() below is the first callback of the frame.
    Trace().clear();
    PlayerFrame(0.05);
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ(Trace().front(), "Start");
    EXPECT_EQ(Trace().back(), "LateUpdate");
    // The number of fixed steps in the first frame is left open and counted instead. With two of
    // them the trace is Start, FixedUpdate, FixedUpdate, Update, LateUpdate, and Since(3) leaves
    // the last two. A FixedUpdate after Update would shift that tail and fail the comparison.
    size_t fixed = 0;
    for (const std::string& t : Trace())
        fixed += t == "FixedUpdate";
    EXPECT_EQ(Since(1 + fixed), (Strings{"Update", "LateUpdate"}));
    EXPECT_GE(fixed, 1u);

    Trace().clear();
    PlayerFrame(0.02);
    EXPECT_EQ(Trace(), (Strings{"FixedUpdate", "Update", "LateUpdate"})); // Start ran once
}

TEST_F(LifecycleTest, ADisabledBehaviourOnlyAwakesUntilItIsEnabled)
{
    // The last argument adds the behaviour disabled.
    MonoBehaviour* b = AddBehaviour(hero, "LifeLogger", false);
    Wake(b);
    EXPECT_EQ(Trace(), (Strings{"__internalAwake", "Awake"}));
    PlayerFrame(0.05);
    // Still the two entries of the wake: the frame brought neither Start nor an update to the
    // disabled behaviour.
    EXPECT_EQ(Trace().size(), 2u);

    b->SetEnabled(true);
    EXPECT_EQ(Since(2), (Strings{"OnEnable"})); // Awake does not run again
    Trace().clear();
    PlayerFrame(0.02);
    // Start was held back until the first frame after enabling, and still comes ahead of that
    // frame's FixedUpdate.
    EXPECT_EQ(Trace(), (Strings{"Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(LifecycleTest, DisablingPairsWithEnablingAndDestroyingCallsOnDestroy)
{
    MonoBehaviour* b = AddBehaviour(hero, "LifeLogger");
    Wake(b);
    Trace().clear();
    b->SetEnabled(false);
    EXPECT_EQ(Trace(), (Strings{"OnDisable", "OnDisableINTERNAL"}));
    // Disabled before Start: the pending Start went with the removal.
    EXPECT_FALSE(
        HasDelayedCall(*GetDelayedCallManager(), b->GetInstanceID(), &MonoBehaviourDelayedStart, nullptr, nullptr));
    // The trace is not cleared here, so the list below begins with the two entries of the first
    // disabling.
    b->SetEnabled(true);
    b->SetEnabled(false);
    EXPECT_EQ(Trace(), (Strings{"OnDisable", "OnDisableINTERNAL", "OnEnable", "OnDisable", "OnDisableINTERNAL"}));

    Trace().clear();
    // The behaviour is already disabled, so destroying it adds OnDestroy alone, without a second
    // OnDisable.
    EXPECT_TRUE(DestroyObjectChecked(b, false));
    EXPECT_EQ(Trace(), (Strings{"OnDestroy"}));

    // Destroying an enabled one disables it first.
    MonoBehaviour* other = AddBehaviour(hero, "LifeLogger");
    Wake(other);
    Trace().clear();
    DestroyObjectChecked(other, false);
    EXPECT_EQ(Trace(), (Strings{"OnDisable", "OnDisableINTERNAL", "OnDestroy"}));
}

TEST_F(LifecycleTest, AnAwakeThatRaisesIsLoggedAndDisablesTheBehaviour)
{
    MonoBehaviour* b = AddBehaviour(hero, "RaisingAwake");
    LogCapture log;
    // The capture is in place before the wake, because the exception is reported while Awake runs.
    Wake(b);
    EXPECT_TRUE(log.Contains("awake failed"));
    EXPECT_FALSE(b->GetEnabled());
    PlayerFrame(0.05);
    // The exception cuts the sequence short: no OnEnable follows, and the disabled behaviour gets
    // no Start or update from the frame.
    EXPECT_EQ(Trace(), (Strings{"Awake"}));
}

TEST_F(LifecycleTest, AStartReturningAnEnumeratorRunsAsACoroutine)
{
    MonoBehaviour* b = AddBehaviour(hero, "CoStartLogger");
    Wake(b);
    PlayerFrame();
    // Start runs up to its first yield ahead of Update, which is why s0 comes first.
    EXPECT_EQ(Trace(), (Strings{"s0", "Update"}));
    PlayerFrame();
    // The trace accumulates over the frames. The second frame adds Update and then s1: a waiting
    // routine resumes after the frame's Update.
    EXPECT_EQ(Trace(), (Strings{"s0", "Update", "Update", "s1"}));
    PlayerFrame();
    PlayerFrame();
    EXPECT_EQ(Trace(), (Strings{"s0", "Update", "Update", "s1", "Update", "s2", "Update"}));
    // The third frame added Update and s2, the fourth only Update. The routine has ended by then,
    // and its record is gone.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
}

TEST_F(LifecycleTest, AMissingScriptWarnsWithItsGameObjectAndGetsNoCallbacks)
{
    MonoScript* missing = NewScript("NoSuchClass");
    // Built by hand instead of with AddBehaviour, so that the capture exists before the script is
    // assigned and sees the first warning.
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    hero->AddComponentNoNotify(b);
    LogCapture log;
    b->SetScript(missing->GetInstanceID());
    EXPECT_EQ(log.Count("The referenced script on this Behaviour is missing!"), 1u);
    // Assigning the same missing script again reports it a second time, now with the game object's
    // name in the text.
    b->SetScript(missing->GetInstanceID());
    EXPECT_EQ(log.Count("The referenced script on this Behaviour (Game Object 'Hero') is missing!"), 1u);
    EXPECT_EQ(log.Entries().size(), 2u); // the unchanged reference is only reported
    EXPECT_EQ(b->GetInstance(), nullptr);
    Wake(b);
    // Without a managed instance there is nothing to call, so neither the wake nor the frame
    // leaves a trace.
    PlayerFrame();
    EXPECT_TRUE(Trace().empty());

    // Without a game object the report names "<null>"; outside play mode none.
    MonoBehaviour* loose = NewTestObject<MonoBehaviour>();
    loose->SetScript(missing->GetInstanceID());
    // Drops what the assignment itself logged, so the counts below cover only the direct reports.
    log.Clear();
    loose->ReportMissingScript();
    EXPECT_EQ(log.Count("The referenced script on this Behaviour (Game Object '<null>') is missing!"), 1u);
    // Play mode is off for this one call and is restored before the check. The total of 1 below is
    // the earlier report, so this call added nothing.
    SetPlayModeFlag(false);
    loose->ReportMissingScript();
    SetPlayModeFlag(true);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(LifecycleTest, DestroyingTwiceInOneStepIsAnError)
{
    MonoBehaviour* b = AddBehaviour(hero, "LifeLogger");
    Wake(b);
    Trace().clear();
    LogCapture log;
    // Called directly and not through a destroy, so the object is still there for the second call.
    // The first call runs OnDestroy. The second only logs the error. An enabled scene behaviour
    // gets no OnDisable from this call.
    b->WillDestroyWithGameObject();
    b->WillDestroyWithGameObject();
    EXPECT_EQ(Trace(), (Strings{"OnDestroy"}));
    EXPECT_EQ(log.Count("DestroyImmediate should not be called on the same game object when destroying a "
                        "MonoBehaviour"),
              1u);
}

TEST_F(LifecycleTest, OnGUIWithoutTheGUIModulePrintsOncePerAddition)
{
    MonoBehaviour* b = AddBehaviour(hero, "GuiScript");
    g_Console.clear();
    // The hook is set only around the wake and the toggling, and is removed before the lines are
    // read.
    SetConsoleHook(&RecordConsole);
    Wake(b);
    b->SetEnabled(false);
    b->SetEnabled(true);
    SetConsoleHook(nullptr);
    size_t printed = 0;
    for (const std::string& line : g_Console)
        printed +=
            line == "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
    // One line comes from the wake and one from enabling again; disabling prints nothing.
    // Comparing whole lines keeps other console output out of the count.
    EXPECT_EQ(printed, 2u);
}

TEST_F(LifecycleTest, SupportedMessagesNameTheEngineMessagesTheScriptHandles)
{
    // bits is the whole expected mask, so a missing bit and a surplus bit both fail. Animated, for
    // example, must give 16 + 64 + 128 = 208.
    struct Case
    {
        const char* script;
        uint32_t bits;
    } cases[] = {
        {"Runner", 0}, {"CollideStay", 1}, {"CollideExit", 2}, {"Animated", 16 | 64 | 128}, {"Physics2D", 256 | 512}};
    for (const Case& c : cases)
    {
        LogCapture quiet;
        MonoBehaviour* b = AddBehaviour(NewGameObject(c.script), c.script);
        EXPECT_EQ(b->GetSupportedMessages(), c.bits) << c.script;
        // Both getters have to agree on the mask for each script.
        EXPECT_EQ(b->SupportedMessageMask(), c.bits) << c.script;
    }
    EXPECT_EQ(NewTestObject<MonoBehaviour>()->GetSupportedMessages(), 0u); // no instance
}

// Which scripts a behaviour takes, by whether it sits on a game object and
// what it holds already.
TEST_F(LifecycleTest, ScriptAssignmentRules)
{
    // accepted says whether the behaviour refers to next afterwards, instance whether it has a
    // managed object. The two differ for NotDerived, whose reference is kept although no object
    // can be made from it.
    struct Case
    {
        bool onGameObject;
        const char* current; // null: none
        const char* next;
        bool accepted;
        bool instance;
    } cases[] = {
        {true, nullptr, "Runner", true, true},
        {true, nullptr, "Scriptable", false, false},   // kind 1 never on a game object
        {false, nullptr, "Scriptable", true, true},    // a scriptable object
        {false, nullptr, "Runner", true, true},        // nothing held yet: anything
        {false, "Scriptable", "Runner", false, false}, // a scriptable object stays one
        {false, "Scriptable", "ScriptableLogger", true, true},
        {false, "Runner", "Scriptable", false, false},
        {false, "Runner", "PlainStart", true, true},
        {true, nullptr, "NotDerived", true, false}, // kind -2: kept, warned, no instance
    };
    for (const Case& c : cases)
    {
        LogCapture quiet;
        MonoBehaviour* b = NewTestObject<MonoBehaviour>();
        // The behaviour has to be attached before a script is set, because the rules depend on
        // whether it sits on a game object at that moment.
        if (c.onGameObject)
            NewGameObject("Holder")->AddComponentNoNotify(b);
        // Rows without a current script go straight to the assignment under test.
        MonoScript* current = c.current != nullptr ? NewScript(c.current) : nullptr;
        if (current != nullptr)
            b->SetScript(current->GetInstanceID());
        MonoScript* next = NewScript(c.next);
        b->SetScript(next->GetInstanceID());
        // Names the row in a failure, for example "Runner -> Scriptable", or "- -> Runner" when
        // nothing was held.
        std::string what = std::string(c.current != nullptr ? c.current : "-") + " -> " + c.next;
        EXPECT_EQ(b->GetScriptInstanceID() == next->GetInstanceID(), c.accepted) << what;
        EXPECT_EQ(b->GetInstance() != nullptr, c.instance) << what;
        if (!c.accepted)
        {
            // A refusal does not fall back to the script held before. Going from Runner to
            // Scriptable leaves the behaviour with neither, and its script ID is 0.
            EXPECT_EQ(b->GetScriptInstanceID(), 0) << what;
        }
    }
    // An unusable kind is warned about in play mode.
    LogCapture log;
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    NewGameObject("Holder")->AddComponentNoNotify(b);
    b->SetScript(NewScript("NotDerived")->GetInstanceID());
    EXPECT_EQ(log.Count("The class named 'NotDerived' is not derived from MonoBehaviour or ScriptableObject!"), 1u);
}

TEST_F(LifecycleTest, ScriptableObjectsAwakeAtLoadAndOweTheirDisableBeforeUnload)
{
    // No game object is attached, which is what lets the behaviour take a scriptable object
    // script.
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    b->SetScript(NewScript("ScriptableLogger")->GetInstanceID());
    ASSERT_NE(b->GetInstance(), nullptr);
    Wake(b);
    EXPECT_EQ(Trace(), (Strings{"Awake", "OnEnable"}));
    // This runs OnDisable at once and answers true.
    EXPECT_TRUE(b->DisableBeforeUnload());
    EXPECT_EQ(Since(2), (Strings{"OnDisable"}));
    Trace().clear();
    b->WillDestroyWithGameObject();
    // OnDisable comes again although DisableBeforeUnload has already run it: the earlier call does
    // not stop the one made on destruction.
    EXPECT_EQ(Trace(), (Strings{"OnDisable", "OnDestroy"}));

    // A scene behaviour owes nothing; one without a script answers at once.
    MonoBehaviour* scene = AddBehaviour(hero, "LifeLogger");
    Wake(scene);
    Trace().clear();
    // The scene behaviour is enabled and still gets no OnDisable here, unlike the scriptable
    // object above.
    EXPECT_TRUE(scene->DisableBeforeUnload());
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(NewTestObject<MonoBehaviour>()->DisableBeforeUnload());
}

TEST_F(LifecycleTest, ABehaviourOnAGameObjectGoesByItsName)
{
    MonoBehaviour* b = AddBehaviour(hero, "Runner");
    EXPECT_STREQ(b->GetName(), "Hero");
    // The name is written through to the game object, so renaming a component renames its owner.
    b->SetName("Renamed");
    EXPECT_STREQ(hero->GetName(), "Renamed");
    EXPECT_EQ(b->GetScriptFullClassName(), CoreString("ScriptCacheTest.Runner"));
    MonoBehaviour* loose = NewTestObject<MonoBehaviour>();
    loose->SetName("Loose");
    // Without a game object the behaviour keeps a name of its own.
    EXPECT_STREQ(loose->GetName(), "Loose");
}

TEST_F(LifecycleTest, AClonedGameObjectsBehaviourGetsItsOwnInstanceAndAwakes)
{
    MonoBehaviour* b = AddBehaviour(hero, "LifeLogger");
    Wake(b);
    // Leaves only entries made from here on, so those checked at the end come from the clone.
    Trace().clear();
    auto* clone = static_cast<GameObject*>(CloneObject(*hero));
    ASSERT_NE(clone, nullptr);
    // The clone was not made by NewGameObject, so its ID is entered into the fixture's roots by
    // hand.
    roots.push_back(clone->GetInstanceID());
    MonoBehaviour* copy = clone->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetInstance(), nullptr);
    // The copy shares the script reference but not the managed object. Sharing it would make both
    // components act on one script state.
    EXPECT_NE(copy->GetInstance(), b->GetInstance());
    EXPECT_EQ(copy->GetScriptInstanceID(), b->GetScriptInstanceID());
    // There is no Wake for the copy: cloning runs its awake sequence itself.
    EXPECT_EQ(Trace(), (Strings{"__internalAwake", "Awake", "OnEnable"}));
}
