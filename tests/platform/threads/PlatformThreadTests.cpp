/*
 * Exercises the thread, semaphore, thread-local and 128-bit atomic wrappers from both the calling
 * thread and threads started here. Values seen on another thread are mostly written into a probe
 * or captured local and checked after the join, which orders those writes before the reads. Many
 * of these locals start with the opposite of the expected result, so a routine that did nothing
 * cannot pass.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/threads/PlatformAtomic.h"
#include "platform/threads/PlatformSemaphore.h"
#include "platform/threads/PlatformThread.h"
#include "platform/threads/PlatformThreadLocal.h"

namespace
{
// Shared by pointer with the new thread: the test fills name before the start and reads set and
// seen only after the join.
struct NameProbe
{
    const char* name;
    bool set = false;
    char seen[32] = {};
};

// Sets and reads the name on the thread itself, since both calls act on the current thread.
// Returning arg lets the test check that the join hands the routine's result back.
void* NameRoutine(void* arg)
{
    NameProbe* probe = static_cast<NameProbe*>(arg);
    probe->set = PlatformSetCurrentThreadName(probe->name);
    PlatformGetCurrentThreadName(probe->seen, sizeof(probe->seen));
    return arg;
}
} // namespace

// Linux keeps 16 bytes for a thread name including the terminator. Fifteen characters fit whole,
// while the 25-character name comes back as its first 15; setting it must still report success.
TEST(PlatformThread, NamesAreCutToFifteenCharacters)
{
    struct Case
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Worker Thread", "Worker Thread"},
        {"123456789012345", "123456789012345"},
        {"ZazavPreloadManagerThread", "ZazavPreloadMan"},
    };
    for (const Case& c : cases)
    {
        NameProbe probe;
        probe.name = c.name;
        PlatformThreadHandle handle = 0;
        ASSERT_EQ(PlatformThreadCreate(&handle, &NameRoutine, &probe, 0), 0);
        void* result = nullptr;
        ASSERT_EQ(PlatformThreadJoin(handle, &result), 0);
        EXPECT_EQ(result, &probe);
        EXPECT_TRUE(probe.set) << c.name;
        EXPECT_STREQ(probe.seen, c.expected);
    }
}

TEST(PlatformThread, CustomStackSizeAndIdentity)
{
    struct Probe
    {
        PlatformThreadId id = 0;
        bool isMain = true;
        size_t stack = 0;
    } probe;
    PlatformThreadHandle handle = 0;
    ASSERT_EQ(PlatformThreadCreate(
                  &handle,
                  [](void* arg) -> void* {
                      Probe* p = static_cast<Probe*>(arg);
                      p->id = PlatformGetCurrentThreadId();
                      p->isMain = PlatformCurrentThreadIsMain();
                      pthread_attr_t attr;
                      // Asks for the attributes of the running thread, so the size is the one
                      // really in use and not just the one requested. The call fills attr, which
                      // therefore has to be destroyed afterwards.
                      pthread_getattr_np(pthread_self(), &attr);
                      pthread_attr_getstacksize(&attr, &p->stack);
                      pthread_attr_destroy(&attr);
                      return nullptr;
                  },
                  &probe, 1 << 20),
              0);
    ASSERT_EQ(PlatformThreadJoin(handle, nullptr), 0);
    EXPECT_EQ(probe.id, handle); // the handle doubles as the id
    EXPECT_FALSE(probe.isMain);
    // 1 << 20 is 1048576 bytes; a larger stack is accepted because the size may be rounded up.
    EXPECT_GE(probe.stack, size_t(1) << 20);
    EXPECT_TRUE(PlatformCurrentThreadIsMain());
}

TEST(PlatformThread, SelfJoinFails)
{
    // A thread waiting for its own end would never return, so the join has to report an error
    // instead.
    EXPECT_NE(PlatformThreadJoin(PlatformGetCurrentThreadId(), nullptr), 0);
}

TEST(PlatformThread, SchedulingOfCallingThread)
{
    int policy = -1;
    int priority = -1;
    ASSERT_TRUE(PlatformThreadGetScheduling(PlatformGetCurrentThreadId(), &policy, &priority));
    int lo = 0;
    int hi = 0;
    ASSERT_TRUE(PlatformSchedulingPriorityRange(policy, &lo, &hi));
    EXPECT_LE(lo, priority);
    EXPECT_GE(hi, priority);
    // Writes back the values just read, so the test leaves the thread's scheduling as it was.
    EXPECT_TRUE(PlatformThreadSetScheduling(PlatformGetCurrentThreadId(), policy, priority));
    EXPECT_FALSE(PlatformSchedulingPriorityRange(12345, &lo, &hi));
}

TEST(PlatformSemaphore, CountsSignalsAndTimesOut)
{
    PlatformSemaphore sem;
    EXPECT_FALSE(sem.IsCreated());
    EXPECT_FALSE(sem.TryWaitForSignal()); // released: does nothing
    // This signal comes before Create and must not be counted: the first try after Create still
    // finds nothing.
    sem.Signal();
    sem.Create();
    EXPECT_TRUE(sem.IsCreated());
    EXPECT_FALSE(sem.TryWaitForSignal());
    // Two signals satisfy exactly two waits, one polled and one timed; the third wait runs into
    // its timeout.
    sem.Signal(2);
    EXPECT_TRUE(sem.TryWaitForSignal());
    EXPECT_TRUE(sem.WaitForSignal(1000));
    EXPECT_FALSE(sem.WaitForSignal(20));
    sem.Signal(3);
    // Reset drops all three pending signals yet leaves the semaphore created.
    sem.Reset();
    EXPECT_FALSE(sem.TryWaitForSignal());
    sem.Release();
    EXPECT_FALSE(sem.IsCreated());
    sem.WaitForSignal(); // released: returns at once
}

// The two semaphores force strict turns. After pong the other thread is blocked on ping again or
// about to be, so rounds is exactly i + 1. Both loops must run the same number of times, or one
// side would wait forever.
TEST(PlatformSemaphore, WakesAWaitingThread)
{
    PlatformSemaphore ping;
    PlatformSemaphore pong;
    ping.Create();
    pong.Create();
    std::atomic<int> rounds{0};
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
        {
            ping.WaitForSignal();
            rounds.fetch_add(1);
            pong.Signal();
        }
    });
    for (int i = 0; i < 100; ++i)
    {
        ping.Signal();
        pong.WaitForSignal();
        EXPECT_EQ(rounds.load(), i + 1);
    }
    other.join();
}

TEST(PlatformThreadLocal, EachThreadSeesItsOwnValue)
{
    PlatformThreadSpecificValue slot;
    EXPECT_EQ(slot.Get(), nullptr);
    int mine = 1;
    slot.Set(&mine);
    // Starts as &mine so that the null checked below can only come from Get on the other thread.
    void* seenOnOther = &mine;
    int theirs = 2;
    void* afterSet = nullptr;
    std::thread other([&] {
        seenOnOther = slot.Get();
        slot.Set(&theirs);
        afterSet = slot.Get();
    });
    other.join();
    EXPECT_EQ(seenOnOther, nullptr);
    EXPECT_EQ(afterSet, &theirs);
    EXPECT_EQ(slot.Get(), &mine);
}

TEST(PlatformAtomic, CompareExchange128)
{
    alignas(16) PlatformAtomicPair word = {1, 2};
    // Differs from word in the high half only, so a comparison of just the low half would wrongly
    // succeed.
    PlatformAtomicPair expected = {1, 3};
    EXPECT_FALSE(PlatformAtomicCompareExchange128(&word, &expected, PlatformAtomicPair{7, 8}));
    EXPECT_EQ(expected.lo, 1u);
    EXPECT_EQ(expected.hi, 2u);
    // The failed exchange stored the current pair {1, 2} in expected, which is why this second try
    // matches without a reload.
    EXPECT_TRUE(PlatformAtomicCompareExchange128(&word, &expected, PlatformAtomicPair{~0ull, 9}));
    const PlatformAtomicPair now = PlatformAtomicLoad128(&word);
    EXPECT_EQ(now.lo, ~0ull);
    EXPECT_EQ(now.hi, 9u);
    PlatformAtomicStore128(&word, PlatformAtomicPair{5, 6});
    EXPECT_EQ(PlatformAtomicLoadLow(&word), 5u);
    EXPECT_EQ(PlatformAtomicLoadHigh(&word), 6u);
}

TEST(PlatformAtomic, CompareExchange128IsAtomicAcrossThreads)
{
    // Both halves move together: lo counts up, hi = ~lo. A torn update
    // would break the relation or lose increments.
    alignas(16) PlatformAtomicPair word = {0, ~0ull};
    const int kThreads = 4;
    const int kIncrements = 5000;
    std::atomic<bool> torn{false};
    std::thread threads[kThreads];
    for (std::thread& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                PlatformAtomicPair seen = PlatformAtomicLoad128(&word);
                if (seen.hi != ~seen.lo)
                    torn = true;
                // A failed exchange refreshes seen, so the next try computes its new pair from the
                // current value. Each success moves the pair one step, such as {0, ~0} to {1, ~1}.
                while (!PlatformAtomicCompareExchange128(&word, &seen, PlatformAtomicPair{seen.lo + 1, ~(seen.lo + 1)}))
                    if (seen.hi != ~seen.lo)
                        torn = true;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    // 4 threads times 5000 increments gives 20000; a lost update would leave less.
    EXPECT_EQ(word.lo, uint64_t(kThreads * kIncrements));
    EXPECT_EQ(word.hi, ~uint64_t(kThreads * kIncrements));
}
