// The ring reader's idle work: work posted from another thread while the
// reader sleeps for data is done at once, never slept past.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/Threads/StreamBuffer.h"

namespace
{
struct IdleWork
{
    // Raised by the test thread and served by the callback; an item is outstanding while served is
    // below posted.
    std::atomic<int> posted{0};
    std::atomic<int> served{0};
};

// Serves one item per call and returns true only when it did, so two posted items take two calls.
bool ServeIdle(void* user)
{
    IdleWork& w = *static_cast<IdleWork*>(user);
    if (w.served.load() < w.posted.load())
    {
        w.served++;
        return true;
    }
    return false;
}

// Polls at most 4000 times with a 1 ms sleep between, so a lost wake fails the test instead of
// hanging it.
bool WaitFor(const std::atomic<int>& value, int expected)
{
    for (int i = 0; i < 4000 && value.load() != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() == expected;
}
} // namespace

TEST(StreamBufferIdle, WorkPostedWhileTheReaderSleepsIsDone)
{
    for (int round = 0; round < 20; ++round)
    {
        StreamBuffer s;
        s.Create(StreamBuffer::kModeThreaded, 4096);
        s.SetSpinCount(round % 2 == 0 ? 1 : 50);
        IdleWork work;
        s.SetReaderIdleCallback(&ServeIdle, &work);
        uint32_t value = 0;
        std::thread reader([&] { value = s.ReadValue<uint32_t>(); });
        // Rounds 0, 3, 6 and so on give the reader time to fall asleep; the others post while it
        // may still be starting.
        if (round % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Raise the count before the wake: a reader woken first could find nothing to serve and
        // sleep again.
        work.posted++;
        s.WakeReaderIfWaiting();
        ASSERT_TRUE(WaitFor(work.served, 1)) << "round " << round;
        work.posted++;
        s.WakeReaderIfWaiting();
        ASSERT_TRUE(WaitFor(work.served, 2)) << "round " << round;
        // Nothing was readable until here, so both items were served inside the one ReadValue
        // call, which this value now ends.
        s.WriteValue<uint32_t>(7);
        s.WriteSubmitData();
        reader.join();
        EXPECT_EQ(value, 7u);
    }
}

TEST(StreamBufferIdle, EachSideClearsItsWaitTotal)
{
    StreamBuffer s;
    s.Create(StreamBuffer::kModeThreaded, 256);
    s.ResetReaderWaitSeconds();
    s.ResetWriterWaitSeconds();
    EXPECT_EQ(s.GetReaderWaitSeconds(), 0.0);
    EXPECT_EQ(s.GetWriterWaitSeconds(), 0.0);
    s.WriteValue<uint32_t>(1);
    // The 4 bytes count for the writer at once, without a submit, and the reader's total stays
    // untouched.
    EXPECT_EQ(s.GetWriterTotal(), 4u);
    EXPECT_EQ(s.GetReaderTotal(), 0u);
}

TEST(StreamBufferIdle, AWriterThatFillsTheRingWithoutPublishingStillGetsRoom)
{
    // More unpublished bytes than the ring holds: the writer must publish
    // before it waits, or both sides wait for ever.
    StreamBuffer s;
    s.Create(StreamBuffer::kModeThreaded, 1024);
    s.SetSpinCount(10);
    // 5000 values of 4 bytes are 20000 bytes, far beyond the 1024 of the ring.
    const uint32_t kValues = 5000;
    uint64_t sum = 0;
    std::thread reader(
        [&]
        {
            for (uint32_t i = 0; i < kValues; ++i)
            {
                sum += s.ReadValue<uint32_t>();
                // Space goes back every 16 values, or 64 bytes, so the writer can go on long
                // before the reader is done.
                if (i % 16 == 15)
                    s.ReadReleaseData();
            }
        });
    for (uint32_t i = 0; i < kValues; ++i)
        s.WriteValue<uint32_t>(i);
    s.WriteSubmitData();
    reader.join();
    EXPECT_EQ(sum, uint64_t(kValues) * (kValues - 1) / 2);
}
