// The main-thread queue: order, the disabled state, appends during a drain
// and from other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Connect/MainThreadCallbackQueue.h"

namespace
{
std::vector<intptr_t> g_Ran;

void Record(void* argument)
{
    g_Ran.push_back(reinterpret_cast<intptr_t>(argument));
}

// A callback gets nothing but its argument, so AppendAnother finds the queue through this pointer;
// a test has to set it before draining.
MainThreadCallbackQueue* g_Queue = nullptr;
void AppendAnother(void* argument)
{
    Record(argument);
    g_Queue->Append(&Record, reinterpret_cast<void*>(99));
}

void* Arg(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}
} // namespace

TEST(MainThreadCallbackQueue, RunsInOrderOncePerDrain)
{
    MainThreadCallbackQueue queue;
    g_Queue = &queue;
    g_Ran.clear();
    queue.Append(&Record, Arg(1));
    queue.Append(&AppendAnother, Arg(2));
    queue.Append(&Record, Arg(3));
    queue.Drain();
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), g_Ran) << "an append during the drain waits for the next";
    queue.Drain();
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 99}), g_Ran);
    queue.Drain();
    EXPECT_EQ(4u, g_Ran.size());
}

TEST(MainThreadCallbackQueue, DisabledQueueAndRemovalDropEntries)
{
    MainThreadCallbackQueue queue;
    g_Ran.clear();
    queue.SetEnabled(false);
    queue.Append(&Record, Arg(1));
    // Appending to a disabled queue drops the entry instead of holding it back: 1 does not turn up
    // after the queue is enabled again.
    queue.SetEnabled(true);
    queue.Append(&Record, Arg(2));
    queue.Append(&Record, Arg(3));
    queue.Append(&Record, Arg(2));
    // Entries are matched by their argument, and both entries with 2 go, the one before 3 and the
    // one after it.
    queue.RemoveAll(Arg(2));
    queue.Drain();
    EXPECT_EQ((std::vector<intptr_t>{3}), g_Ran);
}

TEST(MainThreadCallbackQueue, AppendsFromOtherThreadsAllArrive)
{
    static std::atomic<int> count{0};
    // A static keeps its value when the test is repeated in one process, so it starts again from
    // zero.
    count = 0;
    MainThreadCallbackQueue queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&queue] {
            for (int i = 0; i < 500; ++i)
                queue.Append([](void*) { ++count; }, nullptr);
        });
    // Drains while they append; every entry runs exactly once overall.
    for (int i = 0; i < 50; ++i)
        queue.Drain();
    for (std::thread& t : threads)
        t.join();
    // Picks up what was appended after the last of the fifty drains; with the threads joined
    // nothing more can arrive, and 4 * 500 = 2000.
    queue.Drain();
    EXPECT_EQ(2000, count.load());
}
