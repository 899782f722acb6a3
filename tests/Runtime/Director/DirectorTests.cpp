/*
 * Drives the director manager by hand through time steps and stage passes, and checks which
 * playable graphs are stepped, walked and processed. Playing a root node on a player binds it to a
 * graph and walks it once; a later StagePass prepares and processes the graphs listed for that
 * stage. The nodes and players used here count these calls, so a prepare count is the binding
 * walks plus the passes. Graphs that allow it are walked on worker threads while the others stay
 * on the main thread. Destroyed nodes are freed by a later pass, which shapes the teardown and the
 * last tests.
 */
#include <gtest/gtest.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Director/Director.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/Director/FakeScriptBridge.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// A concrete player that counts what the director tells it.
class TestDirectorPlayer : public DirectorPlayer
{
    DECLARE_OBJECT_CLASS(TestDirectorPlayer)
public:
    using DirectorPlayer::DirectorPlayer;
    static void RegisterClass()
    {
        RegisterObjectClass<TestDirectorPlayer, DirectorPlayer>("TestDirectorPlayer", "", 100320, false);
    }
    void OnGraphTopologyChanged(const FrameInfo&, Playable*, int32_t) override { ++topologyChanges; }
    int32_t GetUpdateMode() const override { return updateMode; }
    int topologyChanges = 0;
    // Mode 1 advances with scaled time and mode 2 with unscaled time. Tests that need another mode
    // set it before Play, since playing decides whether the graph is put into the step lists.
    int32_t updateMode = 1;
};

// Set by a counting node that is walked off its own thread. MainThreadNode waits for it, and the
// job test clears it before use.
std::atomic<bool> g_WorkerWalked{false};

// Counts prepare calls and the threads they ran on.
struct CountingNode : Playable
{
    CountingNode() : Playable(3) {}
    void PrepareFrame(const FrameInfo& info) override
    {
        ++prepares;
        lastUpdateId = info.updateId;
        if (std::this_thread::get_id() != mainThread)
        {
            offMainThread = true;
            g_WorkerWalked = true;
        }
    }
    void ProcessFrame(int32_t, const FrameInfo&, void*, PlayableScriptObject) override { ++processes; }
    // Atomic because a worker may walk the node while the test's thread goes on; the same holds
    // for offMainThread.
    std::atomic<int> prepares{0};
    int processes = 0;
    int lastUpdateId = 0;
    std::atomic<bool> offMainThread{false};
    // Taken when the node is built, so nodes have to be made on the thread that runs the passes.
    std::thread::id mainThread = std::this_thread::get_id();
};

// A node that asks for a script's slot: never job-safe. While the main
// thread walks it, the workers have the job list to themselves; it waits
// (a bounded time) for one of them to walk a job-safe graph.
struct MainThreadNode : CountingNode
{
    bool CanRunInJob() const override { return false; }
    void PrepareFrame(const FrameInfo& info) override
    {
        CountingNode::PrepareFrame(info);
        if (!waitForWorkers)
            return;
        // The limit keeps the test from hanging when no worker takes a graph; it then fails at its
        // own check. Once a worker has walked, the flag stays set and later passes don't wait.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!g_WorkerWalked && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    bool waitForWorkers = false;
};

class DirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered base first, between Begin and Finish. The director manager and
        // the time manager come after that, before a test can play or step a graph.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        DirectorPlayer::RegisterClass();
        TestDirectorPlayer::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        CreateDirectorManager();
        // The engine's global new serves objects too, and an object's delete
        // frees what it serves; GCC sees only the class's own delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
        // The time manager reads the fixture's manual clock, a member that is still alive when
        // TearDown deletes the manager.
        m_Time = new TimeManager(&m_Clock);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        SetTimeManager(m_Time);
    }
    void TearDown() override
    {
        // The order matters: players stop first, then the nodes are marked for destruction, and
        // the pass frees them while the director manager still exists. Only then do the objects
        // and the manager go.
        for (TestDirectorPlayer* player : m_Players)
            player->Stop();
        for (Playable* node : m_Nodes)
            Playable::DestroyPlayable(node);
        GetDirectorManager().StagePass(2);
        DestroyAllTestObjects();
        DestroyDirectorManager();
        SetTimeManager(nullptr);
        delete m_Time;
        SetPlayModeFlag(false);
        EndTestObjectWorld();
    }

    TestDirectorPlayer* Player()
    {
        m_Players.push_back(NewTestObject<TestDirectorPlayer>());
        return m_Players.back();
    }
    // The fixture destroys the nodes it lists here. A test that destroys a node itself has to
    // clear m_Nodes first, or TearDown would destroy it a second time.
    template <class T = CountingNode> T* Node()
    {
        T* node = NewWithLabel<T>(kMemDirector);
        m_Nodes.push_back(node);
        return node;
    }
    static void Play(DirectorPlayer* player, Playable* root)
    {
        const PlayableHandle handle = root->GetHandle();
        player->Play(handle.handle, handle.version, nullptr);
    }

    struct ManualClock : Clock
    {
        double Now() override { return now; }
        // Time stands still until a test changes this value, which makes the deltas exact.
        double now = 1.0;
    };
    ManualClock m_Clock;
    TimeManager* m_Time = nullptr;
    std::vector<TestDirectorPlayer*> m_Players;
    std::vector<Playable*> m_Nodes;
};

TEST_F(DirectorTest, MakingTheManagerInstallsItsHooks)
{
    for (int slot : {30, 33, 36, 41, 51, 54, 56, 67, 78})
        EXPECT_NE(PlayerLoopHooks[slot], nullptr) << slot;
    DestroyDirectorManager();
    for (int slot : {30, 33, 36, 41, 51, 54, 56, 67, 78})
        EXPECT_EQ(PlayerLoopHooks[slot], nullptr) << slot;
    // Makes the manager again because TearDown runs a pass on it and destroys it.
    CreateDirectorManager();
}

TEST_F(DirectorTest, PlayedGraphIsSteppedWalkedAndProcessedInStageTwo)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    Play(player, root);
    DirectorGraph* graph = player->GetGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(root->prepares, 1); // the binding walk
    EXPECT_EQ(graph->stage, 2);
    EXPECT_EQ(graph->ports[0], 0);
    EXPECT_EQ(graph->jobSafe, 1);

    DirectorManager& director = GetDirectorManager();
    // One step of 0.5 brings the graph's time to 0.5 and its update id to 1, and the pass hands
    // that id to the node.
    StepGraphTime(*graph, 0.5f);
    director.StagePass(2);
    EXPECT_EQ(root->prepares, 2);
    EXPECT_EQ(root->lastUpdateId, 1);
    EXPECT_EQ(root->processes, 1);
    EXPECT_EQ(player->GetTime(), 0.5);
    // The graph belongs to stage 2, so a pass of stage 3 leaves it alone.
    director.StagePass(3);
    EXPECT_EQ(root->prepares, 2);
    EXPECT_EQ(player->topologyChanges, 0);
}

TEST_F(DirectorTest, ManualModeIsNeverSteppedOrWalked)
{
    TestDirectorPlayer* player = Player();
    player->updateMode = kDirectorUpdateManual;
    CountingNode* root = Node();
    Play(player, root);
    DirectorManager& director = GetDirectorManager();
    // A manual graph isn't in the step list, so neither call below reaches it and the binding walk
    // stays its only prepare. SetTime still moves its time.
    EXPECT_TRUE(director.GetFrameStepList().empty());
    director.FrameTimeStep();
    director.StagePass(2);
    EXPECT_EQ(root->prepares, 1);
    EXPECT_EQ(root->processes, 0);
    player->SetTime(3.0);
    EXPECT_EQ(player->GetTime(), 3.0);
}

TEST_F(DirectorTest, PlayingTwiceWalksOnlyTheSecondGraph)
{
    TestDirectorPlayer* player = Player();
    CountingNode* first = Node();
    CountingNode* second = Node();
    Play(player, first);
    Play(player, second);
    DirectorManager& director = GetDirectorManager();
    // The second Play takes the place of the first graph. The first root keeps the 1 from its
    // binding walk; the second has its binding walk and this pass, 2 in all.
    director.StagePass(2);
    EXPECT_EQ(first->prepares, 1);
    EXPECT_EQ(first->processes, 0);
    EXPECT_EQ(second->prepares, 2);
    EXPECT_EQ(second->processes, 1);
    EXPECT_EQ(director.GetFrameStepList().size(), 1u);
    EXPECT_EQ(director.GetJobList(2).size(), 1u);
}

// Plays a second player from inside the pass, as a script's PrepareFrame may.
struct PlayingNode : CountingNode
{
    void PrepareFrame(const FrameInfo& info) override
    {
        CountingNode::PrepareFrame(info);
        // Play also walks the root outside a pass; the check leaves that walk out, so the second
        // player starts only from inside StagePass. Clearing other afterwards makes it happen
        // once.
        if (other != nullptr && GetDirectorManager().IsInStagePass())
        {
            const PlayableHandle handle = otherRoot->GetHandle();
            other->Play(handle.handle, handle.version, nullptr);
            other = nullptr;
        }
    }
    // Keeps this graph out of the job list: its PrepareFrame plays another player, which changes
    // the manager's own lists.
    bool CanRunInJob() const override { return false; }
    DirectorPlayer* other = nullptr;
    Playable* otherRoot = nullptr;
};

TEST_F(DirectorTest, GraphMadeDuringAPassIsWalkedFromTheNextPass)
{
    TestDirectorPlayer* outer = Player();
    TestDirectorPlayer* inner = Player();
    PlayingNode* outerRoot = Node<PlayingNode>();
    CountingNode* innerRoot = Node();
    outerRoot->other = inner;
    outerRoot->otherRoot = innerRoot;
    Play(outer, outerRoot);
    outerRoot->other = inner; // the binding walk ran outside a pass

    DirectorManager& director = GetDirectorManager();
    director.StagePass(2);
    EXPECT_EQ(innerRoot->prepares, 1); // its binding walk only
    EXPECT_EQ(innerRoot->processes, 0);
    director.StagePass(2);
    EXPECT_EQ(innerRoot->prepares, 2);
    EXPECT_EQ(innerRoot->processes, 1);
}

TEST_F(DirectorTest, ReconnectingAnInputReportsTheTopologyOnce)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    CountingNode* a = Node();
    CountingNode* b = Node();
    ASSERT_TRUE(Playable::Connect(a, root, 0, -1));
    Play(player, root);
    DirectorManager& director = GetDirectorManager();
    // These passes show that the first connection, made before Play, isn't reported as a change.
    director.StagePass(2);
    director.StagePass(2);
    EXPECT_EQ(player->topologyChanges, 0);

    // Taking a out and putting b in are two edits, but the next pass reports them to the player as
    // one change.
    Playable::Disconnect(root, 0);
    ASSERT_TRUE(Playable::Connect(b, root, 0, 0));
    director.StagePass(2);
    EXPECT_EQ(player->topologyChanges, 1);
    // Bit 0 stays set after the report and later passes don't report it again. The next time step
    // clears the flags, even one of zero length.
    EXPECT_EQ(player->GetGraph()->graphFlags & 1u, 1u);
    director.StagePass(2);
    EXPECT_EQ(player->topologyChanges, 1);
    StepGraphTime(*player->GetGraph(), 0.0f);
    EXPECT_EQ(player->GetGraph()->graphFlags, 0u);
}

TEST_F(DirectorTest, StageZeroAdvancesWithFixedStepsOnly)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    Play(player, root);
    DirectorGraph* graph = player->GetGraph();
    // The stage is read when the graph is listed: play again after the change.
    player->Stop();
    DirectorManager& director = GetDirectorManager();
    director.StagePass(2);
    // Built and registered by hand because Play gave stage 2 before. BindRoot walks the root,
    // which is its second binding walk.
    graph = NewWithLabel<DirectorGraph>(kMemDirector);
    graph->stage = 0;
    director.BindRoot(*graph, root, player, -1, nullptr);
    director.RegisterGraph(*graph);
    EXPECT_EQ(director.GetFixedStepList().size(), 1u);
    EXPECT_TRUE(director.GetFrameStepList().empty());

    m_Time->SetFixedDeltaTime(0.02f);
    for (int i = 0; i < 3; ++i)
        director.FixedTimeStep();
    director.FrameTimeStep();
    // Three fixed steps of 0.02 give 0.06, and the frame step between them and the check adds
    // nothing. The tolerance is for the rounding of 0.02f.
    EXPECT_NEAR(graph->frameInfo.time, 0.06, 1e-6);
    EXPECT_EQ(graph->frameInfo.updateId, 3);
    director.StagePass(0);
    EXPECT_EQ(root->prepares, 3); // two binding walks, one pass

    // A released graph is dropped from the lists by the next pass, so the step list is checked
    // after it.
    director.ReleaseGraph(*graph);
    director.StagePass(0);
    EXPECT_TRUE(director.GetFixedStepList().empty());
}

TEST_F(DirectorTest, UnscaledModeAdvancesAtTimeScaleZero)
{
    TestDirectorPlayer* scaled = Player();
    TestDirectorPlayer* unscaled = Player();
    unscaled->updateMode = 2;
    Play(scaled, Node());
    Play(unscaled, Node());
    m_Time->SetTimeScale(0.0f);
    // The first Update gives the time manager a starting point; the clock then moves by 0.25, and
    // the second Update turns that into an unscaled delta.
    m_Time->Update();
    m_Clock.now += 0.25;
    m_Time->Update();
    ASSERT_GT(m_Time->GetUnscaledDeltaTime(), 0.0f);
    GetDirectorManager().FrameTimeStep();
    EXPECT_EQ(scaled->GetTime(), 0.0);
    // Exact equality holds because the time starts at 0 and a single float delta is added. The
    // frame info still carries the real time scale of 0.
    EXPECT_EQ(unscaled->GetTime(), double(m_Time->GetUnscaledDeltaTime()));
    EXPECT_EQ(unscaled->GetGraph()->frameInfo.timeScale, 0.0f);
}

TEST_F(DirectorTest, JobSafeGraphsWalkOnWorkersAndScriptGraphsOnTheMainThread)
{
    CreateJobQueue();
    g_WorkerWalked = false;
    TestDirectorPlayer* players[8];
    CountingNode* roots[8];
    for (int i = 0; i < 8; ++i)
    {
        players[i] = Player();
        // Root 0 refuses to run in a job and lands in the main list; the other seven go to the job
        // list.
        roots[i] = i == 0 ? Node<MainThreadNode>() : Node();
        Play(players[i], roots[i]);
    }
    DirectorManager& director = GetDirectorManager();
    EXPECT_EQ(director.GetMainList(2).size(), 1u);
    EXPECT_EQ(director.GetJobList(2).size(), 7u);
    // Set after the binding walks, which run on the main thread and would otherwise wait there.
    // Without workers there is nothing to wait for.
    static_cast<MainThreadNode*>(roots[0])->waitForWorkers = GetJobWorkerCount() > 0;
    for (int pass = 0; pass < 50; ++pass)
        director.StagePass(2);
    static_cast<MainThreadNode*>(roots[0])->waitForWorkers = false;
    EXPECT_FALSE(roots[0]->offMainThread);
    bool anyOnWorker = false;
    for (int i = 1; i < 8; ++i)
    {
        // One binding walk and 50 passes make 51, so no pass skipped a graph or walked it twice,
        // whichever thread took it.
        EXPECT_EQ(roots[i]->prepares, 51);
        anyOnWorker |= roots[i]->offMainThread.load();
    }
    if (GetJobWorkerCount() > 0)
    {
        EXPECT_TRUE(anyOnWorker);
    }
    DestroyJobQueue();
}

TEST_F(DirectorTest, BindingNullLogsAndLeavesTheGraphEmpty)
{
    TestDirectorPlayer* player = Player();
    LogCapture log;
    player->Play(nullptr, 0, nullptr);
    EXPECT_EQ(log.Count("The playable you are trying to bind is null."), 1u);
    ASSERT_NE(player->GetGraph(), nullptr);
    EXPECT_TRUE(player->GetGraph()->players.empty());
    // A graph on the stack that isn't registered with the manager; BindRoot logs the null player,
    // and the pass below doesn't see this graph.
    DirectorGraph graph;
    GetDirectorManager().BindRoot(graph, Node(), nullptr, -1, nullptr);
    EXPECT_EQ(log.Count("The player you are trying to bind is null."), 1u);
    GetDirectorManager().StagePass(2);
}

TEST_F(DirectorTest, DestroyedPlayerLeavesTheListsAtOnce)
{
    TestDirectorPlayer* player = Player();
    // The test deletes the player itself, so TearDown must not call Stop on it.
    m_Players.clear();
    CountingNode* root = Node();
    Play(player, root);
    DirectorManager& director = GetDirectorManager();
    // This step alone takes the graph out of the job and step lists, with no pass in between, so
    // no entry is left pointing at the player when it is freed.
    Object::UnregisterForDestruction(player);
    EXPECT_TRUE(director.GetJobList(2).empty());
    EXPECT_TRUE(director.GetFrameStepList().empty());
    DeleteObjectWithLabel(player, kMemBaseObject);
    director.StagePass(2);
    EXPECT_EQ(root->prepares, 1);
}

TEST_F(DirectorTest, DestroyedNodesStayUntilTheNextPass)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    // The node is destroyed below, and TearDown must not destroy it again.
    m_Nodes.clear();
    Play(player, root);
    Playable::DestroyPlayable(root);
    // Still listed and allocated this frame: the callbacks may walk it.
    ProcessStageEntries(const_cast<dynamic_array<StageEntry>&>(GetDirectorManager().GetStageCallbacks(2)[0].entries));
    EXPECT_EQ(root->processes, 1);
    player->Stop();
    GetDirectorManager().StagePass(2);
}
TEST_F(DirectorTest, ARootFreedByTheDrainIsNeverWalkedAgain)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    m_Nodes.clear();
    Play(player, root);
    DirectorManager& director = GetDirectorManager();
    Playable::DestroyPlayable(root);
    // The pass frees the node first: its walk and the callbacks must not
    // reach it, now or in later passes.
    director.StagePass(2);
    director.StagePass(2);
    // The entry itself stays listed, so the count is still 1; what is cleared is the root pointer
    // in the job entry, the stage callback entry and the graph.
    ASSERT_EQ(director.GetJobList(2).size(), 1u);
    EXPECT_EQ(director.GetJobList(2)[0].root, nullptr);
    EXPECT_EQ(director.GetStageCallbacks(2)[0].entries[0].root, nullptr);
    EXPECT_EQ(player->GetGraph()->roots[0], nullptr);
    EXPECT_EQ(player->topologyChanges, 0);
    player->Stop();
    director.StagePass(2);
}
// A node whose destruction callback destroys another node, as a script's
// OnDestroy may: here the graph's root, asked for while the drain runs.
struct DestroysOnDestroy : CountingNode
{
    void OnDestroyNode() override
    {
        // This runs while the pass is freeing nodes, so the victim joins the nodes to be destroyed
        // after the drain has begun.
        Playable::DestroyPlayable(victim);
        CountingNode::OnDestroyNode();
    }
    Playable* victim = nullptr;
};

TEST_F(DirectorTest, ARootDestroyedByAnotherNodesDestroyCallbackIsNeverWalkedAgain)
{
    TestDirectorPlayer* player = Player();
    CountingNode* root = Node();
    DestroysOnDestroy* other = Node<DestroysOnDestroy>();
    other->victim = root;
    // Both nodes go within this test: other by the call below, and the root through its victim
    // pointer.
    m_Nodes.clear();
    Play(player, root);
    DirectorManager& director = GetDirectorManager();
    Playable::DestroyPlayable(other);
    // The drain frees both: the root's entries must forget it before.
    director.StagePass(2);
    director.StagePass(2);
    ASSERT_EQ(director.GetJobList(2).size(), 1u);
    EXPECT_EQ(director.GetJobList(2)[0].root, nullptr);
    EXPECT_EQ(director.GetStageCallbacks(2)[0].entries[0].root, nullptr);
    EXPECT_EQ(player->GetGraph()->roots[0], nullptr);
    player->Stop();
    director.StagePass(2);
}
} // namespace
