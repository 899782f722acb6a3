/*
 * Tests the job queue: worker counts, work splitting, fences, dependencies, main-thread jobs,
 * further queues and the capped semaphore. Jobs report through atomics or a list under a mutex,
 * and a test reads these after waiting on a fence or polling a counter. Fixture tests run with
 * three workers on a global queue made and destroyed around each of them; the others create a
 * queue themselves where they need one. The processor count must be set before CreateJobQueue, as
 * the number of workers follows from it. Where timing matters, gate jobs hold the workers until
 * the test lets them go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/ios/DeviceInfo.h"

namespace
{
// The names of this process's threads.
std::vector<std::string> ThreadNames()
{
    // The list stays empty when /proc can't be opened, and a test that counts names then finds
    // none.
    std::vector<std::string> names;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return names;
    while (dirent* e = readdir(dir))
    {
        // Skips the "." and ".." entries; the others are one folder per thread, named by its id.
        if (e->d_name[0] == '.')
            continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        // A thread may end between the listing and this read; the name is then empty and matches
        // nothing. Linux keeps at most 15 characters of a thread name, which "Worker Thread" with
        // 13 fits.
        std::getline(f, name);
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

class JobQueueTest : public testing::Test
{
protected:
    // The override comes first because the queue takes its worker count from it: 4 processors less
    // one give the three workers that the gate tests count on.
    void SetUp() override
    {
        SetProcessorCountOverride(4); // three workers
        CreateJobQueue();
    }
    // Takes the steps back in reverse order, so the next test starts with no queue and without
    // this processor count.
    void TearDown() override
    {
        DestroyJobQueue();
        SetProcessorCountOverride(0);
    }
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

// Counts hits per index as well as in total, so an index that runs twice can't make up for one
// that never runs. The vector gets its size in the constructor and keeps it, since atomics can't
// be moved to a larger block.
struct ForEachState
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> done{0};
    std::atomic<int> completions{0};
    std::atomic<bool> completionSawAll{false};
    explicit ForEachState(size_t n) : hits(n) {}
};

void ForEachHit(void* userData, unsigned index)
{
    auto* s = static_cast<ForEachState*>(userData);
    s->hits[index].fetch_add(1);
    s->done.fetch_add(1);
}

void ForEachComplete(void* userData)
{
    auto* s = static_cast<ForEachState*>(userData);
    // Sets the flag before raising completions, so whoever sees the completion counted also sees
    // whether all indexes had finished by then.
    s->completionSawAll = s->done.load() == int(s->hits.size());
    s->completions.fetch_add(1);
}

// A gate that holds workers until the test opens it.
std::atomic<int> g_GateOpen{0};
// Counts the jobs that have reached the gate. Once it equals the number of workers, no worker is
// free to take anything else. Both gate variables are globals that outlive a test, so each test
// using the gate sets them to 0 first.
std::atomic<int> g_GateArrived{0};
void WaitAtGate(void*)
{
    // Counted before the loop, because the test opens the gate only after it has seen the
    // arrivals.
    g_GateArrived.fetch_add(1);
    while (g_GateOpen.load() == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}
} // namespace

TEST(JobSystem, WorkerCountFromProcessors)
{
    // One processor is left out of the count, and the result is held between 1 and 128: 6 gives 5,
    // 129 gives 128, 400 still gives 128, and 0 and 1 both give 1.
    struct Case
    {
        int processors;
        uint32_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {6, 5}, {129, 128}, {400, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobWorkerCount(c.processors), c.workers) << c.processors;

    EXPECT_EQ(GetJobQueue(), nullptr);
    EXPECT_EQ(CalculateJobCount(1000, 10), 1); // no workers
    SetProcessorCountOverride(6);
    CreateJobQueue();
    EXPECT_NE(GetJobQueue(), nullptr);
    EXPECT_EQ(GetJobWorkerCount(), 5u);
    // Each worker names itself when it starts.
    int named = 0;
    // Threads start in their own time, so this polls: up to 399 sleeps of 5 ms, about two seconds,
    // ending as soon as all five names are there.
    for (int attempt = 0; attempt < 400 && named != 5; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Each pass counts from zero, since the list is read afresh and would otherwise be added
        // up twice.
        named = 0;
        for (const std::string& n : ThreadNames())
            named += n == "Worker Thread";
    }
    EXPECT_EQ(named, 5);
    DestroyJobQueue();
    EXPECT_EQ(GetJobQueue(), nullptr);
    SetProcessorCountOverride(0);
}

TEST(JobSystem, SplittingNumbers)
{
    SetProcessorCountOverride(4);
    CreateJobQueue();
    // 1000 items at 10 per job would make 100 jobs, so the limit of twice the workers plus 2
    // decides.
    EXPECT_EQ(CalculateJobCount(1000, 10), 8); // 2 x 3 + 2
    // 30 items at 10 per job make 3, which is below the limit of 8.
    EXPECT_EQ(CalculateJobCount(30, 10), 3);
    EXPECT_EQ(CalculateJobCount(1, 10), 1);
    DestroyJobQueue();
    SetProcessorCountOverride(20);
    CreateJobQueue();
    // 20 processors give 19 workers, and 2 x 19 + 2 = 40 is over the fixed limit.
    EXPECT_EQ(CalculateJobCount(100000, 1), 16); // never more than 16
    DestroyJobQueue();
    SetProcessorCountOverride(0);

    BlockRange r[16];
    // The size per range is rounded up: 10 over 3 gives 4, so the ranges hold 4, 4 and 2, the last
    // taking what is left.
    ASSERT_EQ(ConfigureBlockRanges(r, 10, 3), 3);
    EXPECT_EQ(r[0].startIndex, 0);
    EXPECT_EQ(r[0].rangeSize, 4);
    EXPECT_EQ(r[1].startIndex, 4);
    EXPECT_EQ(r[1].rangeSize, 4);
    EXPECT_EQ(r[2].startIndex, 8);
    EXPECT_EQ(r[2].rangeSize, 2);
    EXPECT_EQ(r[2].rangesTotal, 3);
    // 10 items over 4 jobs: 3 per job leaves room for only 4 ranges.
    ASSERT_EQ(ConfigureBlockRanges(r, 10, 4), 4);
    // The first three ranges take 9 of the 10 items.
    EXPECT_EQ(r[3].rangeSize, 1);
    // Fewer items than jobs gives one range per item. The returned count, not the number asked
    // for, says how many ranges were filled; with no items it is 0.
    ASSERT_EQ(ConfigureBlockRanges(r, 4, 8), 4);
    EXPECT_EQ(ConfigureBlockRanges(r, 0, 3), 0);
}

TEST(JobSystem, RangeBlocks)
{
    // Blocks hold up to 10 items. An append fills the open block first and then starts new ones,
    // and it returns the index of the first range it added.
    RangeBlockState state(10);
    dynamic_array<RangeBlockRange> ranges(kMemTempJobAlloc);
    dynamic_array<int> blockOf(kMemTempJobAlloc);
    int added = 0;
    EXPECT_EQ(AppendBlockRanges(state, 6, ranges, blockOf, &added), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(AppendBlockRanges(state, 17, ranges, blockOf, &added), 1);
    ASSERT_EQ(added, 3); // 4 fill the first block, then 10, then 3
    // Starts count within the append's own 17 items, so the first new range begins at 0 although 6
    // items were already in the block.
    EXPECT_EQ(ranges[1].start, 0);
    EXPECT_EQ(ranges[1].count, 4);
    EXPECT_EQ(ranges[2].start, 4);
    EXPECT_EQ(ranges[2].count, 10);
    EXPECT_EQ(ranges[3].count, 3);
    EXPECT_EQ(blockOf[0], 0);
    EXPECT_EQ(blockOf[3], 1);
    ASSERT_EQ(state.blocks.size(), 3u);
    // Block 0 holds ranges 0 and 1, with 6 + 4 items, so block 1 begins at range 2.
    EXPECT_EQ(state.blocks[1].firstRange, 2);

    RangeBlockRange r[3] = {{0, 4}, {4, 3}, {7, 0}};
    EXPECT_EQ(GetBlockRangesEnd(r, 3), 7);
    // Removes the highest index, 6, from the last range that has any items: the empty third range
    // is passed over and the second drops from 3 items to 2.
    EXPECT_EQ(TakeLastFromBlockRanges(r, 3, 2), 6);
    EXPECT_EQ(r[1].count, 2);
    // The highest index left is now 5. With 5 as the last argument nothing is taken and -1 comes
    // back.
    EXPECT_EQ(TakeLastFromBlockRanges(r, 3, 5), -1);
    RangeBlockRange empty[2] = {{0, 0}, {0, 0}};
    EXPECT_EQ(GetBlockRangesEnd(empty, 2), 0);
    EXPECT_EQ(TakeLastFromBlockRanges(empty, 2, -1), -1);
}

TEST(JobSystem, WithoutQueueJobsRunInline)
{
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, Increment, &counter);
    // Read without any wait: with no queue the job has already run when ScheduleJob returns, and
    // the fence has nothing to hold.
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(fence.IsEmpty());
    ForEachState s(5);
    ScheduleJobForEach(fence, ForEachHit, &s, 5, ForEachComplete);
    EXPECT_EQ(s.done.load(), 5);
    EXPECT_EQ(s.completions.load(), 1);
    EXPECT_TRUE(IsFenceDone(fence));
}

TEST(JobSystem, FurtherQueuesRunBesideTheGlobalOneAndOutliveIt)
{
    SetProcessorCountOverride(3);
    CreateJobQueue();
    JobQueueSettings settings;
    settings.workerCount = 2;
    settings.tempAllocatorSize = 0x8000;
    settings.flags = kJobNoDependency;
    settings.name = "Extra Jobs";
    settings.workerName = "ExtraWorker";
    JobQueue* extra = CreateJobQueue(settings);
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extra, GetJobQueue());
    EXPECT_EQ(GetJobQueueWorkerCount(*extra), 2u);
    EXPECT_STREQ(GetJobQueueName(*extra), "Extra Jobs");

    std::atomic<int> onExtra{0};
    std::atomic<int> onGlobal{0};
    JobFence fence;
    for (int i = 0; i < 50; ++i)
    {
        // This call takes no fence, so the test can only learn from the counter when these jobs
        // are done; the ones on the global queue are waited for through theirs.
        ScheduleJobOnQueue(*extra, Increment, &onExtra);
        ScheduleJob(fence, Increment, &onGlobal);
    }
    SyncJobFence(fence);
    EXPECT_EQ(onGlobal.load(), 50);
    // The global queue goes first; the further one keeps its job records.
    DestroyJobQueue();
    // The first 50 may still be running at this point, so the poll below waits for the total of
    // 100.
    for (int i = 0; i < 50; ++i)
        ScheduleJobOnQueue(*extra, Increment, &onExtra);
    for (int i = 0; i < 2000 && onExtra.load() != 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(onExtra.load(), 100);
    // Each worker names itself when it starts.
    int named = 0;
    for (int attempt = 0; attempt < 400 && named != 2; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        named = 0;
        for (const std::string& n : ThreadNames())
            named += n == "ExtraWorker";
    }
    EXPECT_EQ(named, 2);

    // What is still queued at the end runs before the destroy returns.
    g_GateOpen = 0;
    g_GateArrived = 0;
    ScheduleJobOnQueue(*extra, WaitAtGate, nullptr);
    ScheduleJobOnQueue(*extra, WaitAtGate, nullptr);
    // Both workers of this queue must be held before the ten jobs are added; otherwise some could
    // run early and nothing would be left for the destroy to finish.
    while (g_GateArrived.load() != 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 10; ++i)
        ScheduleJobOnQueue(*extra, Increment, &onExtra);
    // The destroy call waits for the held workers, so this thread can't open the gate itself. The
    // 20 ms delay makes it likely that the destroy is already waiting by then.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g_GateOpen = 1;
    });
    DestroyJobQueue(extra);
    opener.join();
    // The earlier 100 and the ten that were queued behind the gate.
    EXPECT_EQ(onExtra.load(), 110);
    SetProcessorCountOverride(0);
}

// With every worker held, the waiter runs each queued job itself. Claimed
// past the queue, each group would leave its handle queued (a worker would
// later dequeue it for nothing, and a thread that schedules and waits faster
// than the workers dequeue would grow the queue and the node pool without
// end); taken from the queue's head, nothing is left behind.
TEST_F(JobQueueTest, WaitingOnQueuedJobsLeavesNothingInTheQueue)
{
    g_GateOpen = 0;
    g_GateArrived = 0;
    JobFence gates[3];
    for (JobFence& f : gates)
        ScheduleJob(f, WaitAtGate, nullptr);
    // Three gate jobs for three workers: from here on, only this thread can run what gets queued.
    while (g_GateArrived.load() != 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<int> count{0};
    std::vector<JobFence> fences(64);
    for (int round = 0; round < 3; ++round)
    {
        for (JobFence& f : fences)
            ScheduleJob(f, Increment, &count);
        // Waiting on a fence whose job no worker can take makes this thread run it, and leaves the
        // fence ready for the next round.
        for (JobFence& f : fences)
            SyncJobFence(f);
    }
    EXPECT_EQ(count.load(), 3 * 64);
    // Checked while the gate is still shut. With free workers, leftover entries could be cleared
    // away before this call and go unnoticed.
    EXPECT_FALSE(ExecuteOneJob());
    // The gates must open before they are waited for, or the waits and the teardown would never
    // end.
    g_GateOpen = 1;
    for (JobFence& f : gates)
        SyncJobFence(f);
}

TEST_F(JobQueueTest, ForEachRunsEveryIndexThenCompletionOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        ForEachState s(257);
        JobFence fence;
        // Odd rounds pass kJobReadyAtOnce and even rounds do not, so both ways of scheduling are
        // covered.
        ScheduleJobForEach(fence, ForEachHit, &s, 257, ForEachComplete, round % 2 ? kJobReadyAtOnce : 0);
        SyncJobFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
        for (auto& h : s.hits)
            ASSERT_EQ(h.load(), 1);
        EXPECT_EQ(s.completions.load(), 1);
        EXPECT_TRUE(s.completionSawAll.load());
    }
    // No jobs, but a completion: it still runs once.
    ForEachState none(0);
    JobFence fence;
    ScheduleJobForEach(fence, ForEachHit, &none, 0, ForEachComplete);
    SyncJobFence(fence);
    EXPECT_EQ(none.completions.load(), 1);
}

TEST_F(JobQueueTest, FencesStayDoneAfterTheGroupIsReused)
{
    JobFence empty;
    EXPECT_TRUE(IsFenceDone(empty));
    std::atomic<int> counter{0};
    JobFence first;
    ScheduleJob(first, Increment, &counter);
    // A copy carries the same group and tag, so it refers to the same job.
    JobFence kept = first;
    // Waits like SyncJobFence but leaves the fence set, which the check on the next line relies
    // on.
    SyncJobFenceKeep(kept);
    EXPECT_FALSE(kept.IsEmpty());
    EXPECT_TRUE(IsFenceDone(kept));
    // The group goes back to the free list and is handed out again: the old
    // fence compares tags and keeps reading done.
    for (int i = 0; i < 200; ++i)
    {
        JobFence f;
        ScheduleJob(f, Increment, &counter);
        // The check applies only when the pool hands out the same group. Its tag must then have
        // moved on by at least 2 since the kept fence was made.
        if (f.group == kept.group)
        {
            EXPECT_GE(f.fenceTag, kept.fenceTag + 2);
        }
        // The new job may still be running in the same group here, so only the tag can tell that
        // the old one is finished.
        EXPECT_TRUE(IsFenceDone(kept));
        SyncJobFence(f);
    }
    EXPECT_EQ(counter.load(), 201);
}

namespace
{
struct SlowJob
{
    std::atomic<int> finished{0};
};
void RunSlow(void* p)
{
    // Long enough that the second schedule normally finds the first job unfinished.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    static_cast<SlowJob*>(p)->finished = 1;
}
} // namespace

TEST_F(JobQueueTest, SchedulingIntoABusyFenceWaitsForItsJob)
{
    SlowJob slow;
    std::atomic<int> counter{0};
    JobFence fence;
    ScheduleJob(fence, RunSlow, &slow);
    ScheduleJob(fence, Increment, &counter);
    // No sync has been called yet: scheduling into a fence that is in use waits for its job before
    // reusing it.
    EXPECT_EQ(slow.finished.load(), 1);
    SyncJobFence(fence);
    EXPECT_EQ(counter.load(), 1);
}

namespace
{
// Records the order in which jobs ran. The lock is needed because jobs on different threads may
// append at once.
struct Chain
{
    std::mutex lock;
    std::vector<int> order;
};
struct ChainLink
{
    Chain* chain;
    int value;
};
void AppendLink(void* p)
{
    auto* l = static_cast<ChainLink*>(p);
    std::lock_guard<std::mutex> guard(l->chain->lock);
    l->chain->order.push_back(l->value);
}
} // namespace

TEST_F(JobQueueTest, DependenciesRunInOrder)
{
    // Runs the whole chain twice, without and with kJobReadyAtOnce.
    for (int flags : {0, int(kJobReadyAtOnce)})
    {
        Chain chain;
        // Sized up front, since the jobs hold pointers to the elements and a growing vector would
        // move them.
        std::vector<ChainLink> links(64);
        std::vector<JobFence> fences(64);
        for (int i = 0; i < 64; ++i)
        {
            links[i] = {&chain, i};
            if (i == 0)
                ScheduleJob(fences[i], AppendLink, &links[i], flags);
            else
                ScheduleJobDepends(fences[i], AppendLink, &links[i], fences[i - 1], flags);
        }
        // Each job depends on the one before it, so waiting for the last covers all 64.
        SyncJobFence(fences[63]);
        ASSERT_EQ(chain.order.size(), 64u);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(chain.order[i], i);
        // These jobs are done already; the call clears each remaining fence.
        for (auto& f : fences)
            SyncJobFence(f);
    }
}

namespace
{
// Notes which thread ran the job and, through the chain, when it ran relative to others.
struct ThreadRecord
{
    std::atomic<uint64_t> thread{0};
    Chain* chain;
    int value;
};
void RecordThread(void* p)
{
    auto* r = static_cast<ThreadRecord*>(p);
    r->thread = GetCurrentThreadID();
    std::lock_guard<std::mutex> guard(r->chain->lock);
    r->chain->order.push_back(r->value);
}
} // namespace

TEST_F(JobQueueTest, WaitingClaimsAQueuedDependencyAndRunsItFirst)
{
    // Hold every worker so that nothing else runs the groups.
    g_GateOpen = 0;
    g_GateArrived = 0;
    JobFence gate;
    // Puts three gate jobs, one per worker, under a single fence.
    JobInfoPair holders[3] = {{WaitAtGate, nullptr}, {WaitAtGate, nullptr}, {WaitAtGate, nullptr}};
    ScheduleDifferentJobs(gate, holders, 3, kJobReadyAtOnce);
    while (g_GateArrived.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    Chain chain;
    ThreadRecord a{{0}, &chain, 1}, b{{0}, &chain, 2};
    JobFence fa, fb;
    ScheduleJob(fa, RecordThread, &a);
    ScheduleJobDepends(fb, RecordThread, &b, fa);
    // Neither job can have run: the workers are held and this thread has not waited yet.
    EXPECT_FALSE(IsFenceDone(fb));
    // The wait is on the second job alone, but that one needs the first, so this thread has to run
    // the first before it.
    SyncJobFence(fb);
    ASSERT_EQ(chain.order.size(), 2u);
    EXPECT_EQ(chain.order[0], 1);
    EXPECT_EQ(chain.order[1], 2);
    // Both jobs carry this thread's id, which shows that the waiter ran them rather than a worker.
    EXPECT_EQ(a.thread.load(), GetCurrentThreadID());
    EXPECT_EQ(b.thread.load(), GetCurrentThreadID());
    EXPECT_TRUE(IsFenceDone(fa));

    // Opened before the wait on the gate's fence, which would otherwise never return.
    g_GateOpen = 1;
    SyncJobFence(gate);
    SyncJobFence(fa);
}

TEST_F(JobQueueTest, MainThreadJobsRunOnlyOnTheMainThread)
{
    std::atomic<int> counter{0};
    ThreadRecord r{{0}, nullptr, 0};
    Chain chain;
    // The chain is declared after the record, so the pointer is filled in here, before the job is
    // scheduled.
    r.chain = &chain;
    JobFence f = ScheduleMainThreadJob(RecordThread, &r);
    // Gives idle workers time to take the job if they were able to.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(IsFenceDone(f)); // workers never take it
    // Returns true when it ran a job; the second call below finds none left and returns false.
    EXPECT_TRUE(ExecuteMainThreadJob());
    EXPECT_TRUE(IsFenceDone(f));
    EXPECT_FALSE(ExecuteMainThreadJob());
    EXPECT_EQ(r.thread.load(), GetCurrentThreadID());

    // A main-thread wait runs it; a worker job may depend on it.
    JobFence m = ScheduleMainThreadJob(Increment, &counter);
    JobFence after;
    ScheduleJobDepends(after, Increment, &counter, m);
    // The worker job can't start before the main-thread one, and only this thread may run that, so
    // the wait has to run it or it would never end.
    SyncJobFence(after);
    EXPECT_EQ(counter.load(), 2);
    SyncJobFence(m);
}

TEST_F(JobQueueTest, DifferentJobsDispatcherAndFenceLists)
{
    std::atomic<int> a{0}, b{0};
    // Four jobs with their own function and data under one fence; each counter is named twice,
    // hence the 2 in both.
    JobInfoPair jobs[4] = {{Increment, &a}, {Increment, &b}, {Increment, &a}, {Increment, &b}};
    JobFence f;
    ScheduleDifferentJobs(f, jobs, 4);
    SyncJobFence(f);
    EXPECT_EQ(a.load(), 2);
    EXPECT_EQ(b.load(), 2);

    std::atomic<int> c{0};
    std::vector<JobFence> fences(10);
    {
        JobBatchDispatcher dispatcher(0, 4);
        for (auto& fence : fences)
            dispatcher.ScheduleJob(fence, Increment, &c);
    } // the rest is kicked here
    // The waits come after the dispatcher's scope has closed, when the jobs it still held have
    // been started.
    for (auto& fence : fences)
        SyncJobFence(fence);
    EXPECT_EQ(c.load(), 10);

    ForEachState s1(40), s2(7), s3(100);
    JobFence list;
    // Room for two fences; the third loop added below makes the list grow.
    BeginFenceList(list, 2);
    ScheduleForEachIntoFenceList(list, ForEachHit, &s1, 40, JobFence());
    ScheduleForEachIntoFenceList(list, ForEachHit, &s2, 7, JobFence(), ForEachComplete);
    ScheduleForEachIntoFenceList(list, ForEachHit, &s3, 100, JobFence()); // grows the list
    // Turns the collected fences into one, so a single wait covers all three loops.
    CombineFenceList(list);
    SyncJobFence(list);
    EXPECT_EQ(s1.done.load(), 40);
    EXPECT_EQ(s2.done.load(), 7);
    EXPECT_EQ(s2.completions.load(), 1);
    EXPECT_EQ(s3.done.load(), 100);
}

namespace
{
struct Nested
{
    std::atomic<int> inner{0};
};
void InnerWork(void* p)
{
    static_cast<Nested*>(p)->inner.fetch_add(1);
}
void OuterWaits(void* p, unsigned)
{
    // Waiting inside a job runs other jobs meanwhile.
    JobFence f;
    // The lambda captures nothing, so it converts to the plain function pointer a job needs; the
    // data goes in through p.
    ScheduleJobForEach(f, [](void* q, unsigned) { InnerWork(q); }, p, 8);
    SyncJobFence(f);
}
} // namespace

TEST_F(JobQueueTest, WaitingInsideAJob)
{
    Nested n;
    JobFence f;
    // 16 outer jobs are more than the threads at hand, so every thread can be inside a wait at
    // once. The inner jobs still finish because a waiting thread runs other work.
    ScheduleJobForEach(f, OuterWaits, &n, 16);
    SyncJobFence(f);
    EXPECT_EQ(n.inner.load(), 16 * 8);
    // Handles of groups claimed by a waiter may still sit in the queue;
    // taking them counts as work, then nothing is left.
    for (int i = 0; i < 100 && ExecuteOneJob(); ++i)
    {
    }
    EXPECT_FALSE(ExecuteOneJob());
}

namespace
{
struct Stress
{
    std::atomic<int64_t> sum{0};
    std::atomic<int> completions{0};
};
void StressAdd(void* p, unsigned index)
{
    // Adds index + 1 so that index 0 counts too: a loop over n indexes adds n(n + 1) / 2.
    static_cast<Stress*>(p)->sum.fetch_add(index + 1);
}
void StressDone(void* p)
{
    static_cast<Stress*>(p)->completions.fetch_add(1);
}
} // namespace

TEST_F(JobQueueTest, StressFromSeveralThreads)
{
    const int rounds = 300;
    auto producer = [&](int seed) {
        for (int i = 0; i < rounds; ++i)
        {
            // Lives on the stack for one round, so every job that uses it must finish before the
            // round ends. The wait on c ensures that, because c depends on b and b on a.
            Stress s;
            JobFence a, b, c;
            // Varies the loop size between 1 and 33, differently for each thread.
            int n = 1 + (i * 7 + seed) % 33;
            ScheduleJobForEach(a, StressAdd, &s, n, StressDone, (i + seed) % 2 ? kJobReadyAtOnce : 0);
            ScheduleJobForEachDepends(b, StressAdd, &s, n, a, StressDone);
            ScheduleJobForEachDepends(c, StressAdd, &s, n, b, StressDone, kJobReadyAtOnce);
            if (i % 3 == 0)
            {
                // In every third round the thread helps by running queued jobs itself instead of
                // going straight into the wait.
                while (!IsFenceDone(c))
                    ExecuteOneJob();
            }
            SyncJobFence(c);
            ASSERT_TRUE(IsFenceDone(a));
            ASSERT_TRUE(IsFenceDone(b));
            SyncJobFence(a);
            SyncJobFence(b);
            // Three loops over n indexes: for n = 4 the sum is 3 x 4 x 5 / 2 = 30.
            ASSERT_EQ(s.sum.load(), 3 * int64_t(n) * (n + 1) / 2);
            ASSERT_EQ(s.completions.load(), 3);
        }
    };
    std::thread t1(producer, 1), t2(producer, 2);
    producer(3); // the main thread too (it sleeps on its semaphore)
    t1.join();
    t2.join();
}

#include "Runtime/Threads/JobQueueCappedSemaphore.h"

TEST(CappedSemaphore, CountNeverPassesTheCapAndWakesSleepers)
{
    // The cap is 2, so the Signal(5) below leaves only two permits and the other three are lost.
    CappedSemaphore s(2);
    s.Signal(5);
    EXPECT_EQ(s.GetCount(), 2); // capped
    s.Wait();
    s.Wait(); // both permits taken without blocking
    EXPECT_EQ(s.GetCount(), 0);

    std::atomic<int> woke{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 2; ++i)
        sleepers.emplace_back([&] {
            s.Wait();
            woke.fetch_add(1);
        });
    // The count falls below zero by one for each waiting thread, so -2 shows that both have begun
    // to wait.
    while (s.GetCount() > -2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(woke.load(), 0);
    // One permit lets exactly one of the two go and brings the count from -2 to -1.
    s.Signal(1);
    while (woke.load() < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.Signal(10); // one more sleeper to wake, then the count stops at the cap
    for (auto& t : sleepers)
        t.join();
    EXPECT_EQ(woke.load(), 2);
    EXPECT_EQ(s.GetCount(), 2);
}
