/*
 * Exercises the threading layer from pure arithmetic up to real contention: priority mapping and
 * sleep splitting are checked by table, then threads are started, stopped and joined, and last
 * come the semaphore and the read-write lock. The entry functions get pointers to objects on the
 * test's stack, so a test must wait for its thread before it returns. Plain fields written by a
 * thread are read only after that wait, while values polled during the run are atomic. Short
 * sleeps make an interleaving likely, but the checks are built so that a slow machine does not
 * fail them.
 */
#include <gtest/gtest.h>

#include <errno.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "tests/support/LogCapture.h"

namespace
{
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST(ThreadPriority, MapsOntoTheSchedulingRange)
{
    // Below normal lies halfway from the minimum to the default, rounded down: 31 in 15..47 gives
    // 15 + (31 - 15) / 2 = 23.
    struct Case
    {
        int priority;
        int defaultPriority;
        int minimum;
        int maximum;
        int expected;
    } cases[] = {
        {kNormalPriority, 50, 1, 99, 50},      // keeps the default
        {kBelowNormalPriority, 50, 1, 99, 25}, // 1 + (50 - 1) / 2
        {kBelowNormalPriority, 31, 15, 47, 23},
        {kLowPriority, 50, 1, 99, 1},
        {3, 50, 1, 99, 1}, // not a level of its own: the minimum
        {-1, 50, 1, 99, 1},
        {kHighPriority, 50, 1, 99, 99},
        {kHighPriority, 0, 0, 0, 0}, // SCHED_OTHER on Linux: a range of one
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSchedulingPriority(c.priority, c.defaultPriority, c.minimum, c.maximum), c.expected)
            << "priority " << c.priority;
}

TEST(ThreadSleep, IntervalIsWholeSecondsAndMicroseconds)
{
    // The nanoseconds are whole microseconds times 1000, with the rest cut off: 1.5 microseconds
    // gives 1000 and 0.4 gives 0. Negative times become zero.
    struct Case
    {
        double seconds;
        int64_t whole;
        int64_t nanos;
    } cases[] = {
        {1.5, 1, 500000000},  {0.0, 0, 0},          {0.25, 0, 250000000}, {2.25, 2, 250000000}, {0.0000015, 0, 1000},
        {0.0000004, 0, 0},    {-3.0, 0, 0},         {1.99999999, 2, 0}, // the float rounds up to 2
        {1.9999999, 1, 999999000},
        {0.010, 0, 10000000},
    };
    for (const Case& c : cases)
    {
        // Neither start value is a valid result, so an output left unwritten fails the comparison.
        int64_t whole = -1;
        int64_t nanos = -1;
        ThreadSleepInterval(c.seconds, &whole, &nanos);
        EXPECT_EQ(whole, c.whole) << c.seconds;
        EXPECT_EQ(nanos, c.nanos) << c.seconds;
    }
}

TEST(ThreadSleep, SleepsAtLeastTheTimeAsked)
{
    auto start = std::chrono::steady_clock::now();
    ThreadSleep(0.03);
    EXPECT_GE(SecondsSince(start), 0.03);
    start = std::chrono::steady_clock::now();
    // Zero and negative times must return promptly; half a second is a loose bound that leaves
    // room for a busy machine.
    ThreadSleep(0);
    ThreadSleep(-1);
    EXPECT_LT(SecondsSince(start), 0.5);
}

TEST(ThreadIdentity, MainThreadAndOthers)
{
    EXPECT_TRUE(CurrentThreadIsMainThread());
    EXPECT_FALSE(PlatformQueryFalse());
    ThreadId other = 0;
    // Starts as true so that the check below passes only if the thread really stored false.
    bool otherIsMain = true;
    std::thread t([&] {
        other = GetCurrentThreadID();
        otherIsMain = CurrentThreadIsMainThread();
    });
    t.join();
    EXPECT_NE(other, GetCurrentThreadID());
    EXPECT_FALSE(otherIsMain);
}

namespace
{
// Shared between a test and PollUntilQuit. The thread pointer must be set before Run, because the
// entry reads it straight away.
struct Worker
{
    Thread* thread = nullptr;
    std::atomic<int> loops{0};
    char name[32] = {};
};

// Leaves its loop only once the quit flag is up, so a plain wait without a signal would never end.
// The name is stored before the first loop is counted.
void* PollUntilQuit(void* arg)
{
    Worker* w = static_cast<Worker*>(arg);
    PlatformGetCurrentThreadName(w->name, sizeof(w->name));
    while (!w->thread->IsQuitSignaled())
    {
        w->loops.fetch_add(1);
        ThreadSleep(0.001);
    }
    return reinterpret_cast<void*>(uintptr_t(42));
}

// Never looks at the quit flag. The store comes after the sleep, so a wait that returns too early
// finds it still false.
void* SleepThenReturn(void* arg)
{
    ThreadSleep(0.05);
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return nullptr;
}
} // namespace

TEST(Thread, ConstructedIdle)
{
    Thread t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.IsQuitSignaled());
    EXPECT_EQ(t.GetPriority(), kNormalPriority);
    EXPECT_EQ(t.GetTempAllocatorSize(), 0x10000u);
    EXPECT_EQ(t.GetName(), nullptr);
    EXPECT_EQ(t.GetHandle(), 0u);
    t.WaitForExit(true); // never started: nothing to join
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, RunsNamedAndStopsOnQuit)
{
    LogCapture log;
    Thread t;
    Worker w;
    w.thread = &t;
    t.SetName("A Rather Long Thread Name");
    t.Run(&PollUntilQuit, &w, 256 * 1024, 3);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.GetProcessor(), 3);
    // Three counted loops prove that the entry is running and has stored its name before it is
    // told to quit.
    while (w.loops.load() < 3)
        ThreadSleep(0.001);
    // Passing true raises the quit flag before waiting, which this entry needs in order to return.
    t.WaitForExit(true);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(t.IsQuitSignaled());
    EXPECT_EQ(t.GetHandle(), 0u);
    // Linux keeps 15 characters of a thread name plus the terminator, so the longer name is cut
    // after the T.
    EXPECT_STREQ(w.name, "A Rather Long T");
    EXPECT_TRUE(log.Entries().empty());

    // A Thread can run again after WaitForExit; Run clears the quit flag.
    w.loops = 0;
    t.Run(&PollUntilQuit, &w);
    EXPECT_FALSE(t.IsQuitSignaled());
    // The flag is raised separately here, so the wait that follows can pass false and still end.
    t.SignalQuit();
    t.WaitForExit(false);
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, WaitForExitWithoutSignalWaitsForTheEntry)
{
    Thread t;
    std::atomic<bool> done{false};
    t.Run(&SleepThenReturn, &done);
    t.WaitForExit(false);
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(t.IsQuitSignaled());
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, RunningClearsWhenTheEntryReturns)
{
    Thread t;
    std::atomic<bool> done{false};
    t.Run(&SleepThenReturn, &done);
    const auto start = std::chrono::steady_clock::now();
    // Polls without joining, to show that the running flag drops when the entry returns and not
    // just in WaitForExit. The 5 seconds keep a failure from hanging.
    while (t.IsRunning() && SecondsSince(start) < 5)
        ThreadSleep(0.001);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(done.load());
    t.WaitForExit(false);
}

TEST(Thread, PrioritiesApplyWhileRunning)
{
    Thread t;
    Worker w;
    w.thread = &t;
    t.SetPriority(kHighPriority); // stored, applied by Run
    t.Run(&PollUntilQuit, &w);
    int policy = 0;
    int current = -1;
    // The policy read here selects the range queried next, so the expected value fits whatever
    // policy the thread got. With a range of one, high and low both come out as that single value.
    ASSERT_TRUE(PlatformThreadGetScheduling(t.GetHandle(), &policy, &current));
    int lo = 0;
    int hi = 0;
    ASSERT_TRUE(PlatformSchedulingPriorityRange(policy, &lo, &hi));
    EXPECT_EQ(current, ComputeSchedulingPriority(kHighPriority, t.GetDefaultPriority(), lo, hi));
    t.SetPriority(kLowPriority);
    EXPECT_EQ(t.GetPriority(), kLowPriority);
    ASSERT_TRUE(PlatformThreadGetScheduling(t.GetHandle(), &policy, &current));
    EXPECT_EQ(current, lo);
    t.WaitForExit(true);
}

namespace
{
// The semaphore holds the new thread back until the test has copied its handle.
struct SelfJoin
{
    Thread* thread;
    Semaphore started;
};

void* JoinItself(void* arg)
{
    SelfJoin* s = static_cast<SelfJoin*>(arg);
    s->started.WaitForSignal(); // Run has stored the handle
    s->thread->WaitForExit(false);
    return nullptr;
}
} // namespace

TEST(Thread, JoiningItselfIsReported)
{
#if ZZ_TSAN_BUILD
    // ThreadSanitizer's join interceptor loses the thread after its refused
    // self-join and stops the process in its own check.
    GTEST_SKIP() << "self-join is outside what ThreadSanitizer models";
#endif
    LogCapture log;
    Thread t;
    SelfJoin s;
    s.thread = &t;
    t.SetName("Selfish");
    t.Run(&JoinItself, &s);
    // Copy the handle before the signal: the thread's own WaitForExit clears it in t, and the real
    // join below still needs it.
    const PlatformThreadHandle handle = t.GetHandle();
    s.started.Signal();
    // Joining from outside still succeeds after the refused self-join. It also ensures the thread
    // has finished before the log is read.
    ASSERT_EQ(PlatformThreadJoin(handle, nullptr), 0);
    EXPECT_EQ(t.GetHandle(), 0u);
    EXPECT_EQ(log.Count("***Thread 'Selfish' tried to join itself!***"), 1u);
    EXPECT_EQ(log.Count("Error joining threads: " + std::to_string(EDEADLK)), 1u);
}

TEST(Semaphore, SignalsCount)
{
    Semaphore s;
    EXPECT_FALSE(s.TryWaitForSignal());
    s.Signal(2);
    EXPECT_TRUE(s.TryWaitForSignal());
    // Signal(2) allows two waits: the try above took one and this takes the other, so the next
    // wait runs into its timeout.
    EXPECT_TRUE(s.WaitForSignal(100));
    EXPECT_FALSE(s.WaitForSignal(10));
    s.Signal();
    // Reset drops the signal just given, so the try below finds nothing.
    s.Reset();
    EXPECT_FALSE(s.TryWaitForSignal());
}

TEST(ReadWriteLock, ReadersShareWritersExclude)
{
    ReadWriteLock lock;
    // Readers do not wait for each other.
    lock.ReadLock();
    lock.ReadLock();
    lock.ReadUnlock();
    lock.ReadUnlock();

    const int kThreads = 4;
    const int kRounds = 2000;
    long value = 0; // guarded by the lock; ThreadSanitizer checks the exclusion
    std::atomic<int> readersInside{0};
    std::atomic<bool> writerSawReader{false};
    std::thread threads[kThreads];
    for (int i = 0; i < kThreads; ++i)
        threads[i] = std::thread([&, i] {
            for (int r = 0; r < kRounds; ++r)
            {
                // Each thread writes in every fourth round, 500 of its 2000, and the offset i
                // keeps the threads from all writing in the same round.
                if ((r + i) % 4 == 0)
                {
                    ReadWriteLock::AutoWriteLock guard(lock);
                    // Readers count themselves in after taking the lock and out before the guard
                    // releases it, so a nonzero count here means a reader overlapped this writer.
                    if (readersInside.load() != 0)
                        writerSawReader = true;
                    value += 1;
                }
                else
                {
                    ReadWriteLock::AutoReadLock guard(lock);
                    readersInside.fetch_add(1);
                    // The volatile copy keeps the otherwise unused read from being optimised away,
                    // so there is a real read to run against the writers.
                    volatile long seen = value;
                    (void)seen;
                    readersInside.fetch_sub(1);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(writerSawReader.load());
    // The increment is not atomic, so overlapping writers could lose updates; 4 * 2000 / 4 gives
    // 2000.
    EXPECT_EQ(value, long(kThreads * kRounds / 4));
    EXPECT_EQ(lock.GetWriterCount(), 0);
}

TEST(ReadWriteLock, WaitingWriterBlocksNewReaders)
{
    ReadWriteLock lock;
    std::atomic<bool> writerDone{false};
    std::atomic<bool> lateReaderIn{false};
    std::atomic<bool> readerSawWriterDone{false};

    // Held by the test thread so that the writer has to queue behind it.
    lock.ReadLock();
    std::thread writer([&] {
        lock.WriteLock();
        // Sleeping with the lock held gives a reader let in too early the time to see writerDone
        // still false.
        ThreadSleep(0.02);
        writerDone = true;
        lock.WriteUnlock();
    });
    // The count rises while the writer is still waiting, so from here on the late reader is
    // certain to arrive after it.
    while (lock.GetWriterCount() == 0)
        ThreadSleep(0.001);
    std::thread reader([&] {
        lock.ReadLock();
        lateReaderIn = true;
        readerSawWriterDone = writerDone.load();
        lock.ReadUnlock();
    });
    // Gives the late reader time to try the lock. If it starts slowly the check below still holds,
    // so the delay cannot cause a false failure.
    ThreadSleep(0.02);
    EXPECT_FALSE(lateReaderIn.load());
    lock.ReadUnlock();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerSawWriterDone.load());
    EXPECT_EQ(lock.GetWriterCount(), 0);
}
