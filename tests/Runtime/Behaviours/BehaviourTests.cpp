/*
 * Exercises how behaviours enter and leave the per-frame update lists, and how delayed calls are
 * scheduled, run, cancelled and cleared. Test behaviours link their own node into the real
 * manager, and callbacks append names to a global log, so one comparison shows both which code ran
 * and in what order. The delayed-call fixture builds on the behaviour fixture and takes its time
 * from a virtual clock, so frames advance only when a test asks. The logs outlive a single test,
 * so set-up empties them, and tests empty them again between passes.
 */
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "platform/clock/Clock.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
std::vector<std::string> g_Calls;

// A behaviour in the update list with its own execution order.
class TestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TestBehaviour)
public:
    using Behaviour::Behaviour;
    std::string name;
    int order = 0;
    int adds = 0;
    BehaviourListNode node{this};
    void (*onUpdate)(TestBehaviour*) = nullptr;
    TestBehaviour* other = nullptr;
    // Concrete behaviours leave their lists when they are destroyed.
    ~TestBehaviour() override { node.Unlink(); }

    void Update() override
    {
        g_Calls.push_back(name);
        if (onUpdate)
            onUpdate(this);
    }
    void AddToManager() override
    {
        ++adds;
        GetBehaviourManager()->AddToList(node, order);
    }
    void RemoveFromManager() override { BaseBehaviourManager::RemoveFromList(node); }
};

class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Behaviour::RegisterClass();
        RegisterObjectClass<TestBehaviour, Behaviour>("TestBehaviour", "", 330, false);
        FinishTestObjectWorld();
        g_Calls.clear();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    GameObject* MakeGO(bool active = true)
    {
        GameObject* go = NewTestObject<GameObject>();
        if (active)
            go->Activate();
        return go;
    }
    TestBehaviour* Add(GameObject* go, const char* name, int order = 0)
    {
        TestBehaviour* b = NewTestObject<TestBehaviour>();
        b->name = std::string(name); // (GCC 12 misreads a copy of the literal as overflowing)
        // On an active game object the add below registers the behaviour at once, so the order has
        // to be in place by now.
        b->order = order;
        go->AddComponentInternal(b);
        return b;
    }
    static std::vector<std::string> Pass()
    {
        g_Calls.clear();
        GetBehaviourManager()->Update();
        return g_Calls;
    }
};
typedef std::vector<std::string> Names;
} // namespace

TEST_F(BehaviourTest, PassesRunInExecutionOrderThenAdditionOrder)
{
    GameObject* go = MakeGO();
    Add(go, "ten", 10);
    Add(go, "minus5", -5);
    Add(go, "zero", 0);
    Add(go, "zero2", 0);
    EXPECT_EQ(Pass(), (Names{"minus5", "zero", "zero2", "ten"}));
    // The two behaviours of order 0 keep the order in which they were added, and a second pass
    // gives the same sequence because running them does not change the list.
    EXPECT_EQ(Pass(), (Names{"minus5", "zero", "zero2", "ten"}));
}

TEST_F(BehaviourTest, EnabledStateFollowsTheFlagAndTheGameObject)
{
    GameObject* go = MakeGO(false);
    TestBehaviour* b = Add(go, "b");
    EXPECT_FALSE(b->IsAddedToManager());
    b->SetEnabled(false);
    b->SetEnabled(true);
    EXPECT_EQ(b->adds, 0); // inactive game object: nothing registers
    go->Activate();
    EXPECT_EQ(b->adds, 1);
    b->SetEnabled(true);
    EXPECT_EQ(b->adds, 1);
    go->Deactivate();
    // Deactivating takes the behaviour off the list but leaves its own flag set, which is why
    // activating the game object again is enough to bring it back.
    EXPECT_TRUE(b->GetEnabled());
    EXPECT_TRUE(Pass().empty());
    go->Activate();
    EXPECT_EQ(b->adds, 2);
    EXPECT_EQ(Pass(), (Names{"b"}));
}

TEST_F(BehaviourTest, ListsTolerateChangesDuringThePass)
{
    GameObject* go = MakeGO();
    TestBehaviour* a = Add(go, "a");
    TestBehaviour* b = Add(go, "b");
    TestBehaviour* c = Add(go, "c");
    TestBehaviour* late = MakeGO() ? nullptr : nullptr;
    (void)late;
    GameObject* go2 = MakeGO();
    TestBehaviour* d = Add(go2, "d", 5);
    d->SetEnabled(false);

    // a disables itself, re-cycles b before its turn and enables d (order 5).
    a->other = b;
    a->onUpdate = [](TestBehaviour* self) {
        self->onUpdate = nullptr;
        self->SetEnabled(false);
        self->other->SetEnabled(false);
        self->other->SetEnabled(true);
        static_cast<TestBehaviour*>(self->other)->other->SetEnabled(true);
    };
    b->other = d;
    // b goes back in behind c, and d joins at order 5, yet neither runs: a node linked during a
    // pass waits for the next one. The list is now c, b, d, which is what the second pass shows.
    EXPECT_EQ(Pass(), (Names{"a", "c"}));
    EXPECT_EQ(Pass(), (Names{"c", "b", "d"}));
    (void)c;
}

TEST_F(BehaviourTest, ManagersFreedWithLinkedNodesLeaveThemUnlinked)
{
    GameObject* go = MakeGO();
    TestBehaviour* b = Add(go, "b");
    ASSERT_TRUE(b->node.IsLinked());
    TypeRegistry::CallCleanupClass(); // frees the managers
    EXPECT_FALSE(b->node.IsLinked());
    BaseBehaviourManager::RemoveFromList(b->node); // must not touch freed heads
    // Initialises the classes again, as the tear-down still has a live behaviour to destroy.
    TypeRegistry::CallInitializeClass();
}

// ---------------------------------------------------------------------------
// Delayed calls

namespace
{
std::vector<std::string> g_Delayed;
// The return value steers the clean-up: after 1 the manager runs the call's clean-up, after 0 (as
// in NamedKeep) it skips it. Either way, a call that does not repeat is removed once it has run.
int Named(Object*, void* user)
{
    g_Delayed.push_back(static_cast<const char*>(user));
    return 1;
}
int NamedKeep(Object*, void* user)
{
    g_Delayed.push_back(std::string(static_cast<const char*>(user)) + "(kept)");
    return 0;
}
void Cleanup(void* user)
{
    g_Delayed.push_back(std::string("cleanup:") + static_cast<const char*>(user));
}
// A clean-up that cancels another call of the same object.
int32_t g_CancelTarget = 0;
void CleanupCancelsKept(void* user)
{
    g_Delayed.push_back(std::string("cleanup:") + static_cast<const char*>(user));
    CancelDelayedCalls(*GetDelayedCallManager(), g_CancelTarget, &NamedKeep, nullptr, nullptr);
}
int CancelsNext(Object* o, void* user)
{
    g_Delayed.push_back(static_cast<const char*>(user));
    CancelDelayedCalls(*GetDelayedCallManager(), o->GetInstanceID(), &NamedKeep, nullptr, nullptr);
    ScheduleDelayedCall(&Named, o->GetInstanceID(), (void*)"scheduled", nullptr, 3, 0.0f, 0.0f);
    return 0;
}

class DelayedCallTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        time = &timeStorage.emplace(&clock, true);
        SetTimeManager(time);
        CreateDelayedCallManager();
        g_Delayed.clear();
        object = MakeGO();
    }
    void TearDown() override
    {
        // Undone in reverse order: the delayed calls go while the time manager and the objects
        // still exist, and the global time pointer is cleared before the storage behind it is
        // destroyed.
        DestroyDelayedCallManager();
        SetTimeManager(nullptr);
        timeStorage.reset();
        time = nullptr;
        BehaviourTest::TearDown();
    }
    void Frame(double dt)
    {
        clock.Advance(dt);
        time->Update();
    }
    // Declared before the time manager, which is given its address, so that it is destroyed after
    // it.
    VirtualClock clock;
    std::optional<TimeManager> timeStorage;
    TimeManager* time = nullptr;
    GameObject* object = nullptr;
};
} // namespace

TEST_F(DelayedCallTest, CallsRunByTimeInSchedulingOrderAndByPhase)
{
    Frame(0.1);
    int32_t id = object->GetInstanceID();
    DelayedCallManager& m = *GetDelayedCallManager();
    // The fifth argument says which phases may run the call: 2 matches Update(2), 1 matches
    // Update(1), and 3 matches both. The last two are the delay and the repeat interval in
    // seconds.
    m.Schedule(&Named, id, (void*)"frame", &Cleanup, 2, 0.0f, 0.0f);
    m.Schedule(&Named, id, (void*)"fixed", nullptr, 1, 0.0f, 0.0f);
    m.Schedule(&NamedKeep, id, (void*)"both", &Cleanup, 3, 0.0f, 0.0f);
    m.Schedule(&Named, id, (void*)"later", nullptr, 3, 5.0f, 0.0f);
    m.Update(2);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"frame", "cleanup:frame", "both(kept)"}));
    g_Delayed.clear();
    // "both" already ran in phase 2 and is gone, although it also allows phase 1. After this pass
    // only "later", due in 5 seconds, remains.
    m.Update(1);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"fixed"}));
    EXPECT_EQ(m.GetCallCount(), 1u);
    g_Delayed.clear();
    m.Update(3); // not yet due: nothing
    EXPECT_TRUE(g_Delayed.empty());
}

TEST_F(DelayedCallTest, FrameWaitsDeadObjectsCancellationAndClearing)
{
    Frame(0.1);
    int32_t id = object->GetInstanceID();
    DelayedCallManager& m = *GetDelayedCallManager();
    // The added 8 holds the call back until the frame has moved on, so a pass in the same frame
    // leaves it waiting even with a delay of 0.
    m.Schedule(&Named, id, (void*)"next-frame", nullptr, 2 | 8, 0.0f, 0.0f);
    m.Update(2);
    EXPECT_TRUE(g_Delayed.empty());
    Frame(0.1);
    m.Update(2);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"next-frame"}));

    // Cancelling the call the pass would visit next; scheduling from a callback.
    g_Delayed.clear();
    m.Schedule(&CancelsNext, id, (void*)"canceller", nullptr, 3, 0.0f, 0.0f);
    m.Schedule(&NamedKeep, id, (void*)"victim", &Cleanup, 3, 0.0f, 0.0f);
    m.Schedule(&Named, id, (void*)"after", nullptr, 3, 0.0f, 0.0f);
    m.Update(2);
    // Cancelling "victim" runs its clean-up on the spot, before the pass goes on to "after", so
    // the walk must survive losing the entry it would visit next.
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"canceller", "cleanup:victim", "after"}));
    g_Delayed.clear();
    m.Update(2); // the call scheduled inside the pass runs in the next one
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"scheduled"}));

    // A dead object's call only cleans up; id 0 never runs.
    g_Delayed.clear();
    GameObject* doomed = MakeGO();
    m.Schedule(&Named, doomed->GetInstanceID(), (void*)"dead", &Cleanup, 3, 0.0f, 0.0f);
    m.Schedule(&Named, 0, (void*)"none", nullptr, 3, 0.0f, 0.0f);
    DestroySingleObject(doomed);
    m.Update(2);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"cleanup:dead"}));

    // Clearing carries out pending destructions and runs every clean-up once.
    g_Delayed.clear();
    GameObject* victim = MakeGO();
    int32_t victimID = victim->GetInstanceID();
    DestroyObjectAfterDelay(victim, 100.0f);
    m.Schedule(&Named, id, (void*)"pending", &Cleanup, 3, 100.0f, 0.0f);
    EXPECT_TRUE(HasDelayedCall(m, id, &Named, nullptr, nullptr));
    m.ClearAll();
    EXPECT_EQ(instance_id_map_detail::FindLive(victimID), nullptr);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"cleanup:pending"}));
    EXPECT_EQ(m.GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, CancellingCleanupMayCancelTheNextCall)
{
    int32_t id = object->GetInstanceID();
    g_CancelTarget = id;
    DelayedCallManager& m = *GetDelayedCallManager();
    // Same time, so "kept" stands right after "first" when "first" is cancelled.
    m.Schedule(&Named, id, (void*)"first", &CleanupCancelsKept, 3, 5.0f, 0.0f);
    m.Schedule(&NamedKeep, id, (void*)"kept", &Cleanup, 3, 5.0f, 0.0f);
    m.Schedule(&Named, id, (void*)"last", &Cleanup, 3, 5.0f, 0.0f);
    // Both Named calls match. Cancelling "first" runs a clean-up that removes its neighbour
    // "kept", so the walk may not hold on to that neighbour and still has to reach "last".
    CancelDelayedCalls(m, id, &Named, nullptr, nullptr);
    EXPECT_EQ(g_Delayed, (std::vector<std::string>{"cleanup:first", "cleanup:kept", "cleanup:last"}));
    EXPECT_EQ(m.GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, RepeatingCallsRescheduleThemselves)
{
    Frame(0.1);
    int32_t id = object->GetInstanceID();
    DelayedCallManager& m = *GetDelayedCallManager();
    m.Schedule(&NamedKeep, id, (void*)"tick", nullptr, 3, 0.0f, 1.0f);
    m.Update(2);
    EXPECT_EQ(g_Delayed.size(), 1u);
    m.Update(2);
    EXPECT_EQ(g_Delayed.size(), 1u); // next run one second later
    double start = time->GetCurTimeDouble();
    // The time is compared rather than the frames counted, because a frame may advance less than
    // asked; the limit of 100 keeps the loop from running forever.
    for (int i = 0; i < 100 && time->GetCurTimeDouble() < start + 1.0; ++i)
        Frame(0.1); // frames are capped at the maximum timestep
    m.Update(2);
    EXPECT_EQ(g_Delayed.size(), 2u);
    // Either callback is enough for a match, so the repeating NamedKeep call goes although no
    // Named call is scheduled.
    CancelDelayedCallsEither(m, id, &Named, &NamedKeep);
    EXPECT_EQ(m.GetCallCount(), 0u);
}
