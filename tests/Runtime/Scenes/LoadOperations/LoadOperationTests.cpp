/*
 * Exercises preloading from end to end: the queue that hands entries between threads, the
 * integration budget, the order of operations, scene and resource loads, and shutdown. An
 * operation runs Perform first and IntegrateMainThread later, and the tests push it through both
 * with UpdatePreloading, RunFrames or CompleteAll. RecordingOperation writes both steps into one
 * shared, mutex-guarded event list, so a test can check order across threads after the fact. The
 * fixture holds a reference to the operations it is given, which keeps them readable once the
 * manager has let go of them. File contents, blocking and integration cost come from the fake
 * persistence object m_Persistence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scenes/IntegrationQueue.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "tests/Runtime/Scenes/LoadOperations/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Guards g_Events, because Perform may append from the preload thread while the test body appends
// or reads.
std::mutex g_EventLock;
std::vector<std::string> g_Events;

void Event(const std::string& e)
{
    std::lock_guard<std::mutex> lock(g_EventLock);
    g_Events.push_back(e);
}
std::vector<std::string> Events()
{
    // The copy is made under the lock, so callers can iterate and keep iterators into their own
    // snapshot while the preload thread goes on appending.
    std::lock_guard<std::mutex> lock(g_EventLock);
    return g_Events;
}

// Records its perform and main-thread steps.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const char* name, int priority, bool mustComplete = false)
        : m_Name(name), m_MustComplete(mustComplete)
    {
        SetPriority(priority);
    }
    // The prefixes "perform " and "main " are what the tests search for and sort by; changing them
    // means changing those searches too.
    void Perform() override { Event(std::string("perform ") + m_Name); }
    void IntegrateMainThread() override { Event(std::string("main ") + m_Name); }
    bool MustCompleteNextFrame() const override { return m_MustComplete; }

    std::string m_Name;
    bool m_MustComplete;
};

// The new operation carries a reference that belongs to the test, so wrap the result in Keep,
// which arranges the matching Release.
RecordingOperation* NewRecording(const char* name, int priority, bool mustComplete = false)
{
    return NewWithLabel<RecordingOperation>(kMemAsyncOperation, name, priority, mustComplete);
}

// Keeps operations alive for the length of a test. Without its reference, checks such as IsDone or
// GetProgress after completion could touch an object the manager has already released.
class LoadOperationTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The event list is file-wide, so entries of the preceding test would otherwise show up in
        // this one's order checks.
        g_Events.clear();
    }
    void TearDown() override
    {
        // The references go before the base class takes down its environment, while what the
        // operations rely on is still there.
        for (AsyncOperation* op : m_Ops)
            op->Release();
        SceneTest::TearDown();
    }
    // Hands back the same pointer with its own type, so a call can be wrapped in place, as in
    // AddToQueue(Keep(...)). Pass each operation once only: a second entry would cause a second
    // Release.
    template <class T>
    T* Keep(T* op)
    {
        m_Ops.push_back(op);
        return op;
    }
    RuntimeSceneManager& Scenes() { return *GetRuntimeSceneManager(); }

    std::vector<AsyncOperation*> m_Ops;
};
} // namespace

TEST(IntegrationQueue, EntriesCrossBuffersInOrderAndBuffersAreFreed)
{
    // 24-byte entries in 32-byte buffers: one entry each, 8 bytes stepped over.
    TypedIntegrationQueue<PendingUploadEntry> q(1);
    EXPECT_EQ(q.GetBufferCapacity(), 32u);
    EXPECT_TRUE(q.IsEmpty());
    for (int i = 0; i < 5; ++i)
        q.Push(PendingUploadEntry{nullptr, uint64_t(i), i});
    PendingUploadEntry e;
    // Each entry fills a buffer of its own, so five entries force four moves from one buffer to
    // the next. The ids 0 to 4 must come out in the order they went in.
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE(q.Peek(e));
        EXPECT_EQ(e.instanceID, i);
        ASSERT_TRUE(q.Peek(e)); // peeking does not take
        EXPECT_EQ(e.instanceID, i);
        q.Pop();
    }
    EXPECT_FALSE(q.Peek(e));
    EXPECT_EQ(q.GetBufferCount(), 1u); // the last stays until Free
    q.Free();
    EXPECT_EQ(q.GetBufferCount(), 0u);
    // A freed queue must be usable again: this Push has to get a new buffer, as the count has just
    // dropped to 0.
    q.Push(PendingUploadEntry{nullptr, 9, 9});
    ASSERT_TRUE(q.Peek(e));
    EXPECT_EQ(e.instanceID, 9);
}

TEST(IntegrationQueue, OneProducerOneConsumerWithoutLocks)
{
    TypedIntegrationQueue<int32_t> q(16);
    // With 16 passed as the size against 20000 values, the producer should cross buffer boundaries
    // many times while the consumer is reading.
    const int kCount = 20000;
    std::thread producer([&] {
        // The thread registers with the memory manager before its first Push, since pushing can
        // allocate buffers, and cleans up only after the last one.
        GetMemoryManager().ThreadInitialize(64 * 1024);
        for (int i = 0; i < kCount; ++i)
            q.Push(i);
        GetMemoryManager().ThreadCleanup();
    });
    int expected = 0;
    while (expected < kCount)
    {
        int32_t v;
        // An empty result only means the producer is behind, not that it has finished; the loop
        // ends by counting values, so it yields and tries again.
        if (!q.Peek(v))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(v, expected);
        q.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(q.IsEmpty());
}

// Each row is a priority and its expected budget. The values 3, 5 and -1 expect the same 4 as
// priority 1, while 0, 2 and 4 have budgets of their own.
TEST(PreloadBudget, ByThreadPriority)
{
    const int table[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& row : table)
        EXPECT_EQ(GetIntegrationBudgetForPriority(row[0]), row[1]) << row[0];
}

TEST_F(LoadOperationTest, HighestPriorityFirstEarliestAmongEquals)
{
    PreloadManager& pm = GetPreloadManager();
    // Nothing starts the thread before the first update, so all three wait.
    pm.AddToQueue(Keep(NewRecording("a5", 5)));
    pm.AddToQueue(Keep(NewRecording("b5", 5)));
    pm.AddToQueue(Keep(NewRecording("c6", 6)));
    EXPECT_EQ(pm.GetQueueCount(), 3u);
    EXPECT_FALSE(pm.GetThread().IsRunning());
    pm.CompleteAll();
    std::vector<std::string> performs;
    std::vector<std::string> mains;
    // rfind with position 0 can match only at the start, so it works as a prefix test. Splitting
    // the log is needed because thread steps and main-thread steps may interleave differently on
    // each run; only the order within each group is fixed.
    for (const std::string& e : Events())
        (e.rfind("perform", 0) == 0 ? performs : mains).push_back(e);
    EXPECT_EQ(performs, (std::vector<std::string>{"perform c6", "perform a5", "perform b5"}));
    // Finished in the order taken.
    EXPECT_EQ(mains, (std::vector<std::string>{"main c6", "main a5", "main b5"}));
    for (AsyncOperation* op : m_Ops)
        EXPECT_TRUE(op->IsDone());
}

TEST_F(LoadOperationTest, MustCompleteNextFrameFinishesEverythingInOneUpdate)
{
    PreloadManager& pm = GetPreloadManager();
    AsyncOperation* a = Keep(NewRecording("a", 0));
    // Only "b" demands completion, yet "a" stands in front of it. Finishing "b" in one update
    // therefore forces "a" to finish in that update too.
    AsyncOperation* b = Keep(NewRecording("b", 0, true));
    pm.AddToQueue(static_cast<PreloadManagerOperation*>(a));
    pm.AddToQueue(static_cast<PreloadManagerOperation*>(b));
    pm.UpdatePreloading();
    EXPECT_TRUE(a->IsDone());
    EXPECT_TRUE(b->IsDone());
    EXPECT_FALSE(pm.IsLoadingOrQueued());
}

TEST_F(LoadOperationTest, CompletionResumesTheWaiterOnceWithTheOperationDone)
{
    struct Waiter
    {
        AsyncOperation* op = nullptr;
        int calls = 0;
        int cleanups = 0;
        bool doneWhenCalled = false;
        Object* target = nullptr;
    };
    // Static so that the pointer given to the callback stays valid whatever the lifetime of the
    // operation; it is reset on the next line in case the test runs more than once in a process.
    static Waiter waiter;
    waiter = Waiter();
    RecordingOperation* op = Keep(NewRecording("a", 0));
    waiter.op = op;
    waiter.target = MakeRoot("script");
    op->SetCoroutineCallback(
        [](Object* target, void* user) {
            Waiter& w = *static_cast<Waiter*>(user);
            w.calls++;
            w.doneWhenCalled = w.op->IsDone();
            EXPECT_EQ(target, w.target);
        },
        waiter.target, &waiter, [](void* user) { static_cast<Waiter*>(user)->cleanups++; });
    GetPreloadManager().AddToQueue(op);
    ASSERT_TRUE(RunFrames(op));
    // Further updates after completion give a callback that was not cleared the chance to run
    // again, which the counts below would show.
    for (int i = 0; i < 3; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_EQ(waiter.calls, 1);
    EXPECT_EQ(waiter.cleanups, 1);
    EXPECT_TRUE(waiter.doneWhenCalled);
    EXPECT_FALSE(op->HasCoroutineCallback());
    // The manager dropped its reference: only ours is left.
    EXPECT_EQ(op->GetRefCount(), 1);
}

TEST_F(LoadOperationTest, UnusedAssetUnloadHoldsTheThreadUntilItsSweepRan)
{
    // The sweep is replaced by a recorder, so its place relative to "perform next" can be read
    // from the event list. Mode 1 gives the entry "sweep 1".
    GetPreloadServices().unloadUnusedAssetsSweep = [](int mode) { Event("sweep " + std::to_string(mode)); };
    Keep(UnloadUnusedAssetsAsync(1));
    GetPreloadManager().AddToQueue(Keep(NewRecording("next", 0)));
    // The first update starts the thread. The thread may finish its part
    // while that update still integrates, and then the sweep runs in it;
    // either way the thread takes "next" only after the sweep.
    GetPreloadManager().UpdatePreloading();
    // Polls for at most 500 rounds of 2 ms, about one second, so a thread that never reaches its
    // part fails the test instead of hanging it.
    for (int i = 0; i < 500 && m_Persistence.UnloadUnusedCount() == 0; ++i)
        ThreadSleep(0.002);
    ASSERT_EQ(m_Persistence.UnloadUnusedCount(), 1);
    // Leaves the thread time to take "next" too early, if it were going to, before the snapshot is
    // made.
    ThreadSleep(0.02);
    std::vector<std::string> before = Events();
    auto sweepBefore = std::find(before.begin(), before.end(), "sweep 1");
    auto nextBefore = std::find(before.begin(), before.end(), "perform next");
    if (nextBefore != before.end())
    {
        // If the sweep is not in the snapshot, sweepBefore is the end iterator, which is greater
        // than nextBefore, so a missing sweep fails here as well.
        EXPECT_LT(sweepBefore, nextBefore);
    }
    GetPreloadManager().CompleteAll();
    std::vector<std::string> events = Events();
    auto sweep = std::find(events.begin(), events.end(), "sweep 1");
    auto next = std::find(events.begin(), events.end(), "perform next");
    ASSERT_NE(sweep, events.end());
    ASSERT_NE(next, events.end());
    EXPECT_LT(sweep, next);
    EXPECT_EQ(m_Persistence.UnloadUnusedCount(), 1);
}

TEST_F(LoadOperationTest, IntegrationRespectsTheFrameBudgetAndTheIntegrationLock)
{
    // Forty textures, each costing 1 ms of the stepping clock to integrate.
    m_Persistence.AddFile("level0", 0, std::vector<std::string>(40, "Texture"));
    m_Persistence.SetIntegrationCostMs(1);
    LoadSceneOperation* op = Keep(Scenes().LoadScene("Assets/A.zazav", "level0", "", 0, kSceneLoadAdditive, false));
    PreloadManager& pm = GetPreloadManager();
    EXPECT_EQ(pm.GetThread().GetPriority(), kBelowNormalPriority);

    // Repeats until the thread work is done. Nothing may be integrated in this phase, or the
    // object counts further down would not start from 0.
    for (int i = 0; i < 500 && op->GetStatus() != kPreloadPerformed; ++i)
    {
        pm.UpdatePreloadingSingleStep(0, 0); // starts the thread, integrates nothing
        ThreadSleep(0.002);
    }
    ASSERT_EQ(op->GetStatus(), kPreloadPerformed);
    // The thread's share of a load ends at 0.9; the rest is reached only through main-thread
    // integration.
    EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);

    // With the integration lock held elsewhere a frame integrates nothing.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The lock is taken and given back on the same helper thread. The two flags make the order
    // certain: the update starts only after the lock is held, and the lock is released only after
    // the count was checked.
    std::thread holder([&] {
        m_Persistence.IntegrationMutex().Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        m_Persistence.IntegrationMutex().Unlock();
    });
    while (!held)
        std::this_thread::yield();
    pm.UpdatePreloading();
    EXPECT_EQ(m_Persistence.IntegratedObjects(), 0);
    release = true;
    holder.join();

    // Priority 1: 4 ms a frame, checked before every object.
    int previous = 0;
    int frames = 0;
    // The cap of 100 frames ends the loop if integration stalls, and the IsDone check after it
    // then fails.
    while (!op->IsDone() && frames < 100)
    {
        pm.UpdatePreloading();
        // The fake reports a running total, so the objects of one frame are the difference from
        // the preceding total, for example 8 - 4 = 4.
        int step = m_Persistence.IntegratedObjects() - previous;
        previous = m_Persistence.IntegratedObjects();
        EXPECT_LE(step, 4) << "frame " << frames;
        ++frames;
    }
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(m_Persistence.IntegratedObjects(), 40);
    // Forty objects at no more than four a frame need at least 40 / 4 = 10 frames.
    EXPECT_GE(frames, 10);
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
}

TEST_F(LoadOperationTest, ActivationGateHoldsAtNinetyPercentAndBlocksTheOperationsBehind)
{
    m_Persistence.AddFile("level0", 2);
    LoadSceneOperation* op = Keep(Scenes().LoadScene("Assets/A.zazav", "level0", "", 0, kSceneLoadAdditive, false));
    op->SetAllowSceneActivation(false);
    RecordingOperation* behind = Keep(NewRecording("behind", 0));
    GetPreloadManager().AddToQueue(behind);
    // Thirty frames are let pass on purpose without completion, because the gate is closed; the
    // false result is the expected one.
    EXPECT_FALSE(RunFrames(op, 30));
    EXPECT_FLOAT_EQ(op->GetProgress(), 0.9f);
    EXPECT_FALSE(behind->IsDone());
    EXPECT_EQ(behind->GetStatus(), kPreloadPerformed); // its thread work is over
    // CompleteAll is expected to finish the load although activation was never allowed, and then
    // the operation waiting behind it.
    GetPreloadManager().CompleteAll();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(behind->IsDone());
    EXPECT_FLOAT_EQ(op->GetProgress(), 1.0f);
}

TEST_F(LoadOperationTest, SceneLoadReadsSharedAssetsThenTheSceneAndUnloadsBothFiles)
{
    m_Persistence.AddFile("sharedassets3.assets", 0, {"Material", "Texture"});
    // The 3 is the number of root objects, checked by GetRootCount below; the listed types are
    // further objects in the file.
    m_Persistence.AddFile("level3", 3, {"Texture", "TestGlobalManager"});
    ZazavScene* scene = nullptr;
    LoadSceneOperation* op =
        Keep(Scenes().LoadScene("Assets/Three.zazav", "level3", "sharedassets3.assets", 3, kSceneLoadAdditive, false,
                                &scene));
    ASSERT_TRUE(RunFrames(op));
    EXPECT_FALSE(op->HasFailed());
    EXPECT_EQ(scene->GetLoadState(), ZazavScene::kLoaded);
    EXPECT_EQ(scene->GetName(), CoreString("Three"));
    // The global manager of the scene file is never read.
    EXPECT_EQ(m_Persistence.LoadingCount(), 0u);
    dynamic_array<Object*> globals(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeRegistry::FindTypeByName("TestGlobalManager"), globals, false);
    EXPECT_TRUE(globals.empty());
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeRegistry::FindTypeByName("Texture"), textures, false);
    // One texture comes from each of the two files, so a count of 2 shows that both were read and
    // integrated.
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(scene->GetRootCount(), 3u);
    // The list is compared in order: the scene file has to be unloaded before the shared assets
    // file.
    EXPECT_EQ(m_Persistence.UnloadedStreams(), (std::vector<std::string>{"level3", "sharedassets3.assets"}));
}

TEST_F(LoadOperationTest, ExternalStreamsStayOpen)
{
    m_Persistence.AddFile("archive:/b/scene", 1);
    m_Persistence.SetExternal("archive:/b/scene");
    LoadSceneOperation* op =
        Keep(Scenes().LoadScene("Assets/B.zazav", "archive:/b/scene", "archive:/b/scene.sharedAssets", -1,
                                kSceneLoadAdditive, false));
    ASSERT_TRUE(RunFrames(op));
    // The missing shared-assets file is not reported; the bundle's file stays.
    EXPECT_EQ(m_Persistence.UnloadedStreams(), (std::vector<std::string>{"archive:/b/scene.sharedAssets"}));
}

// Covers two reasons for failure, a file that does not exist and one with a version that is too
// new. Both must leave the active scene, the scene count and the existing object as they were.
TEST_F(LoadOperationTest, UnopenableSceneFileFailsTheLoadAndKeepsTheLoadedScenes)
{
    ZazavScene* start = Scenes().CreateAndActivateEmptyScene();
    GameObject* survivor = MakeRoot("kept");
    struct Case
    {
        const char* file;
        const char* message;
        int mode;
    };
    m_Persistence.AddTooNewFile("level9");
    m_Persistence.AddFile("level9", 1);
    const Case cases[] = {
        {"nosuch", "Unknown error occurred while loading 'nosuch'.", kSceneLoadSingle},
        {"level9",
         "Failed to load 'level9' because its serialized file version is higher than what this version of Zazav "
         "supports.",
         kSceneLoadAdditive},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case, so the count of 1 below covers only the messages of this
        // load.
        LogCapture log;
        LoadSceneOperation* op = Keep(Scenes().LoadScene("Assets/X.zazav", c.file, "", 1, c.mode, false));
        ASSERT_TRUE(RunFrames(op)) << c.file;
        EXPECT_TRUE(op->HasFailed());
        EXPECT_EQ(op->GetErrorMessage(), CoreString(c.message));
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(Scenes().GetActiveScene(), start);
        EXPECT_EQ(Scenes().GetSceneCount(), 1u);
        EXPECT_EQ(Scenes().GetLoadingSceneCount(), 0u);
        EXPECT_EQ(instance_id_map_detail::FindLive(survivor->GetInstanceID()), survivor);
    }
    // The synchronous path has no operation to question, so failure shows as a null scene.
    EXPECT_EQ(Scenes().LoadSceneSync("Assets/X.zazav", "nosuch", "", 1, kSceneLoadSingle), nullptr);
    EXPECT_EQ(Scenes().GetActiveScene(), start);
}

TEST_F(LoadOperationTest, TimingsReachTheListenersOnceASceneIsDone)
{
    // Static because the callback is a lambda without captures and can reach only variables with
    // static storage; the counter is set back to 0 for repeated runs.
    static int calls = 0;
    static float total = -1.0f;
    calls = 0;
    LoadTimingCallback cb = [](float, float, float, float t, const char* name) {
        ++calls;
        total = t;
        EXPECT_STREQ(name, "");
    };
    ASSERT_TRUE(RegisterLoadTimingCallback(cb));
    m_Persistence.AddFile("level0", 1);
    LoadSceneOperation* op = Keep(Scenes().LoadScene("Assets/A.zazav", "level0", "", 0, kSceneLoadAdditive, false));
    // A second operation that is not a scene load finishes in the same call; the count of 1 shows
    // that it reports no timings.
    GetPreloadManager().AddToQueue(Keep(NewRecording("other", 0)));
    GetPreloadManager().CompleteAll();
    UnregisterLoadTimingCallback(cb);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(calls, 1);
    EXPECT_GE(total, 0.0f);
}

TEST_F(LoadOperationTest, LoadResourceAsyncWithoutMatchIsDoneAtOnce)
{
    // With no match there is nothing to load, so the operation comes back finished and must not
    // occupy the queue.
    LoadResourceOperation* none = Keep(LoadResourceAsync("nothing/here"));
    EXPECT_TRUE(none->IsDone());
    EXPECT_FLOAT_EQ(none->GetProgress(), 1.0f);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());

    m_Persistence.AddFile("resources.assets", 0, {"Texture", "Material"});
    // The service lambdas capture nothing, so they reach the fixture's fake through this pointer,
    // which is set again on every run because each test has a new fixture.
    static FakePersistence* fake = nullptr;
    fake = &m_Persistence;
    GetPreloadServices().findResources = [](const char* path, dynamic_array<int32_t>& out) {
        // Local ids count from 1 in the order of AddFile: 1 is the Texture and 2 the Material.
        // Only the texture is a match; the material comes in as its dependency.
        if (std::string(path) == "tex")
            out.push_back(fake->InstanceIDForPathAndLocalID("resources.assets", 1));
    };
    GetPreloadServices().collectResourceDependencies = [](int32_t id, dynamic_array<int32_t>& list) {
        list.push_back(id);
        list.push_back(fake->InstanceIDForPathAndLocalID("resources.assets", 2));
    };
    LoadResourceOperation* op = Keep(LoadResourceAsync("tex"));
    // The work is queued at this point, unlike the case without a match.
    EXPECT_FALSE(op->IsDone());
    ASSERT_TRUE(RunFrames(op));
    // The texture went through the id queue; the material stays read but
    // unintegrated until something takes it.
    Object* texture = instance_id_map_detail::FindLive(m_Persistence.InstanceIDForPathAndLocalID("resources.assets", 1));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(Object::GetClassName(texture), "Texture");
}

TEST_F(LoadOperationTest, StopFinishesWhatTheThreadTookAndDropsTheRest)
{
    m_Persistence.AddFile("level0", 1);
    // Holds the thread inside the read of this file, so the stop reliably meets one operation in
    // progress and one still queued.
    m_Persistence.BlockFile("level0");
    LoadSceneOperation* running = Keep(Scenes().LoadScene("Assets/A.zazav", "level0", "", 0, kSceneLoadAdditive, false));
    static int cleanups = 0;
    cleanups = 0;
    RecordingOperation* queued = Keep(NewRecording("queued", 0));
    static int calls = 0;
    calls = 0;
    // Dropped unfinished: the cleanup runs, the callback does not.
    queued->SetCoroutineCallback([](Object*, void*) { ++calls; }, MakeRoot("waiter"), nullptr,
                                 [](void*) { ++cleanups; });
    GetPreloadManager().AddToQueue(queued);
    GetPreloadManager().UpdatePreloading(); // starts the thread
    // Waiting for the block to be reached proves the thread has taken the load. Stopping earlier
    // could find it still queued and drop it.
    m_Persistence.BlockReached().WaitForSignal();
    // The release has to come from another thread, since StopPreloadManager waits on this one for
    // the blocked read to finish. The 20 ms delay lets the stop begin first.
    std::thread releaser([&] {
        ThreadSleep(0.02);
        m_Persistence.BlockRelease().Signal();
    });
    StopPreloadManager();
    releaser.join();
    EXPECT_TRUE(running->IsDone());
    // An operation already taken is carried through to a proper result and not cancelled.
    EXPECT_FALSE(running->HasFailed());
    EXPECT_EQ(cleanups, 1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(queued->HasCoroutineCallback());
    // Never performed, but nobody polling it waits forever.
    EXPECT_TRUE(queued->IsDone());
    for (const std::string& e : Events())
        EXPECT_NE(e, "perform queued");
}

TEST_F(LoadOperationTest, LoadsQueuedWhileStoppingDoNotHangTheShutdown)
{
    // A script that loads another scene synchronously when one finishes:
    // during the stop this must neither restart the thread nor wait for it.
    m_Persistence.AddFile("level0", 1);
    m_Persistence.AddFile("level1", 1);
    LoadSceneOperation* first = Keep(Scenes().LoadScene("Assets/A.zazav", "level0", "", 0, kSceneLoadAdditive, false));
    // The value 1 is a marker that is never dereferenced. It tells a callback that ran and got
    // null from one that never ran, which would leave the marker in place.
    static ZazavScene* nested = reinterpret_cast<ZazavScene*>(1);
    nested = reinterpret_cast<ZazavScene*>(1);
    first->SetCoroutineCallback(
        [](Object*, void*) {
            nested = GetRuntimeSceneManager()->LoadSceneSync("Assets/B.zazav", "level1", "", 1, kSceneLoadAdditive);
        },
        MakeRoot("waiter"), nullptr, nullptr);
    GetPreloadManager().UpdatePreloading();
    // Waits until the thread has taken the load, so the stop finishes it and runs its callback; a
    // load still queued would be dropped without one.
    while (first->GetStatus() == kPreloadQueued)
        ThreadSleep(0.001);
    // The callback fires inside this call, so the nested synchronous load begins while the manager
    // is shutting down. Reaching the next line at all shows that it did not hang.
    StopPreloadManager();
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(nested, nullptr); // could not be loaded any more
    EXPECT_FALSE(GetPreloadManager().GetThread().IsRunning());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}
