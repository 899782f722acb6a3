// The background workers of the bundle loads: their own queue of
// lowest-priority "BackgroundWorker" threads, one per processor, and the
// callbacks they leave for the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/Threads/JobQueue.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/threads/PlatformThread.h"

namespace
{
// Reads the name of each thread of this process from /proc, so it counts what the kernel sees and
// not what the queue reports. Returns -1 when the folder can't be opened, which matches none of
// the counts the tests wait for.
int CountThreadsNamed(const std::string& wanted)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return -1;
    while (dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        // A thread that ends between the listing and this read leaves the name empty, so it is
        // simply not counted.
        std::getline(f, name);
        count += name == wanted;
    }
    closedir(dir);
    return count;
}

// Linux keeps 15 characters of a thread name.
const std::string kWorkerName = std::string("BackgroundWorker").substr(0, kPlatformThreadNameMax);

// What the jobs report back. The set needs the lock because several workers insert into it at
// once; the two counters are atomic so that a test can poll them while jobs run.
struct JobLog
{
    std::mutex lock;
    std::set<std::string> names;
    std::atomic<int> done{0};
    std::atomic<int> onMain{0};
};

void RecordThread(void* user)
{
    JobLog& log = *static_cast<JobLog*>(user);
    char name[32] = {};
    PlatformGetCurrentThreadName(name, sizeof name);
    {
        std::lock_guard<std::mutex> guard(log.lock);
        log.names.insert(name);
    }
    if (PlatformCurrentThreadIsMain())
        log.onMain++;
    // Counted last: once done reaches the number of jobs, the names and the main-thread count are
    // complete and can be read without the lock.
    log.done++;
}

// Polls for at least four seconds (4000 sleeps of 1 ms) before giving up. It waits for the exact
// value, so a counter that runs past it ends in failure.
bool WaitFor(const std::atomic<int>& value, int wanted)
{
    for (int i = 0; i < 4000 && value.load() != wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() == wanted;
}

class BackgroundWorkersTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after a failed assertion too, so a test that stopped half-way leaves neither worker
        // threads nor a faked processor count to the next one.
        BackgroundWorkers::Get().Shutdown();
        SetProcessorCountOverride(0);
    }
};
} // namespace

TEST_F(BackgroundWorkersTest, OneNamedWorkerPerProcessorOnAQueueOfItsOwn)
{
    // Has to be set before Initialize, which takes the number of threads from it.
    SetProcessorCountOverride(3);
    BackgroundWorkers& workers = BackgroundWorkers::Get();
    EXPECT_FALSE(workers.IsRunning());
    workers.Initialize();
    workers.Initialize(); // once only
    ASSERT_TRUE(workers.IsRunning());
    ASSERT_NE(workers.GetQueue(), nullptr);
    EXPECT_NE(workers.GetQueue(), GetJobQueue());
    EXPECT_EQ(GetJobQueueWorkerCount(*workers.GetQueue()), 3u);
    EXPECT_STREQ(GetJobQueueName(*workers.GetQueue()), "Background Workers");

    JobLog log;
    for (int i = 0; i < 30; ++i)
        workers.Schedule(&RecordThread, &log);
    ASSERT_TRUE(WaitFor(log.done, 30));
    EXPECT_EQ(log.onMain.load(), 0);
    EXPECT_EQ(log.names, std::set<std::string>{kWorkerName});
    int named = 0;
    // The threads are polled because one that has started may not carry its name yet; the loop
    // allows about 800 ms.
    for (int i = 0; i < 400 && named != 3; ++i)
    {
        named = CountThreadsNamed(kWorkerName);
        if (named != 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(named, 3);

    workers.Shutdown();
    EXPECT_FALSE(workers.IsRunning());
    EXPECT_EQ(workers.GetQueue(), nullptr);
    // A joined thread can stay listed for a moment while the kernel reaps it.
    for (int i = 0; i < 400 && named != 0; ++i)
    {
        named = CountThreadsNamed(kWorkerName);
        if (named != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(named, 0);

    // Without workers a job runs on the calling thread at once.
    JobLog here;
    // The log can be read straight after the call because the job has finished by the time
    // Schedule returns.
    workers.Schedule(&RecordThread, &here);
    EXPECT_EQ(here.done.load(), 1);
    EXPECT_EQ(here.onMain.load(), 1);
}

TEST_F(BackgroundWorkersTest, JobsQueuedAtShutdownStillRun)
{
    // With a single worker, the job that waits at the gate holds up everything scheduled after it.
    SetProcessorCountOverride(1);
    BackgroundWorkers& workers = BackgroundWorkers::Get();
    workers.Initialize();
    static std::atomic<int> gate{0};
    static std::atomic<int> arrived{0};
    // Statics keep their values when the test is repeated in one process, so both are reset before
    // use.
    gate = 0;
    arrived = 0;
    workers.Schedule(
        [](void*)
        {
            arrived++;
            while (gate.load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        nullptr);
    // Once the gate job is known to be running, the five jobs below can't start and are certain to
    // be still queued when Shutdown is called.
    ASSERT_TRUE(WaitFor(arrived, 1));
    JobLog log;
    for (int i = 0; i < 5; ++i)
        workers.Schedule(&RecordThread, &log);
    // Shutdown blocks this thread until the worker is finished, so the gate has to be opened from
    // another one. The 20 ms give Shutdown time to begin first.
    std::thread opener(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate = 1;
        });
    workers.Shutdown();
    opener.join();
    EXPECT_EQ(log.done.load(), 5);
}

namespace
{
struct Order
{
    std::mutex lock;
    std::vector<int> calls;
};
Order g_Order;
void Call(int n)
{
    std::lock_guard<std::mutex> guard(g_Order.lock);
    g_Order.calls.push_back(n);
}
// Takes the recorded numbers and leaves the list empty, so each check sees only the calls made
// since the one before.
std::vector<int> TakeCalls()
{
    std::lock_guard<std::mutex> guard(g_Order.lock);
    std::vector<int> out;
    out.swap(g_Order.calls);
    return out;
}
} // namespace

TEST_F(BackgroundWorkersTest, MainThreadCallbacksRunInQueueOrderOncePerCall)
{
    SetProcessorCountOverride(2);
    BackgroundWorkers& workers = BackgroundWorkers::Get();
    // Not running: dropped.
    workers.QueueMainThreadCallback([](void*) { Call(99); }, nullptr);
    workers.RunMainThreadCallbacks();
    EXPECT_TRUE(TakeCalls().empty());

    workers.Initialize();
    workers.QueueMainThreadCallback([](void*) { Call(1); }, nullptr);
    // Queues another from inside the run: that one waits for the next run
    // (and would deadlock if the run held the mutex).
    workers.QueueMainThreadCallback(
        [](void*)
        {
            Call(2);
            BackgroundWorkers::Get().QueueMainThreadCallback([](void*) { Call(4); }, nullptr);
        },
        nullptr);
    workers.QueueMainThreadCallback([](void*) { Call(3); }, nullptr);
    workers.RunMainThreadCallbacks();
    EXPECT_EQ(TakeCalls(), (std::vector<int>{1, 2, 3}));
    workers.RunMainThreadCallbacks();
    EXPECT_EQ(TakeCalls(), (std::vector<int>{4}));
    workers.RunMainThreadCallbacks();
    EXPECT_TRUE(TakeCalls().empty());

    // Left by workers: run on the main thread, in the order queued.
    static std::atomic<int> queued{0};
    queued = 0;
    for (int i = 0; i < 20; ++i)
        workers.Schedule(
            [](void*)
            {
                BackgroundWorkers::Get().QueueMainThreadCallback(
                    [](void*) { Call(PlatformCurrentThreadIsMain() ? 1 : -1); }, nullptr);
                queued++;
            },
            nullptr);
    // The counter rises after a callback has been queued, so at 20 they are all waiting and a
    // single run has to deliver the lot.
    ASSERT_TRUE(WaitFor(queued, 20));
    workers.RunMainThreadCallbacks();
    // A callback records 1 on the main thread and -1 elsewhere, so twenty ones mean that none ran
    // on a worker.
    EXPECT_EQ(TakeCalls(), std::vector<int>(20, 1));
}
