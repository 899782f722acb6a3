// The offset clock and the tick-sync settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "game/flow/OffsetClock.h"
#include "game/flow/TickSyncSettings.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
// Checks the offset clock against the EpochClock it reads from, and pins the values of the
// tick-sync settings. The clock tests bracket or compare live readings, because the wall clock
// moves while they run. The settings are compared with exact numbers, so changing a setting means
// changing its expectation here.
TEST(OffsetClockTest, OffsetsTruncateAndAddToTheSource)
{
    // The offset in microseconds is cut toward zero: -1500 gives -1, not -2, and -999 gives 0.
    for (auto [micros, millis] : std::vector<std::pair<int64_t, int64_t>>{{-1500, -1}, {1500, 1}, {-999, 0}, {2000, 2}, {0, 0}})
        EXPECT_EQ(OffsetClock(std::make_shared<EpochClock>(), micros).OffsetMillis, millis) << micros;

    OffsetClock clock(std::make_shared<EpochClock>(), 5'000'000);
    const int64_t before = EpochClock::NowMicroseconds();
    // Read between two source readings, so the result must lie between them plus five seconds,
    // however long the calls take.
    const int64_t now = clock.NowMicros();
    const int64_t after = EpochClock::NowMicroseconds();
    EXPECT_GE(now, before + 5'000'000);
    EXPECT_LE(now, after + 5'000'000);
    const int64_t beforeMs = EpochClock::NowMilliseconds();
    EXPECT_GE(clock.NowMillis() - clock.ElapsedMillis(), 4999); // the two reads may straddle a millisecond
    EXPECT_GE(clock.ElapsedMillis(), beforeMs);

    // Building a clock without a source is accepted; the error comes when it is read.
    OffsetClock none(nullptr, 0);
    EXPECT_THROW(none.NowMillis(), NullReferenceError);
    EXPECT_THROW(none.ElapsedMicros(), NullReferenceError);
}

TEST(OffsetClockTest, TwoThreadsReadAtOnce)
{
    const OffsetClock clock(std::make_shared<EpochClock>(), -1500);
    // Atomic because both threads may write it; `last` is local to each thread's call.
    std::atomic<bool> ordered{true};
    auto read = [&] {
        int64_t last = clock.NowMicros();
        for (int i = 0; i < 20000; ++i)
        {
            int64_t now = clock.NowMicros();
            if (now < last - 1'000'000)
                ordered = false; // allow the wall clock a small step back, not a wild value
            last = now;
        }
    };
    std::thread a(read), b(read);
    a.join();
    b.join();
    EXPECT_TRUE(ordered);
}

TEST(TickSyncSettingsTest, SecondsBecomeFloatTicks)
{
    EXPECT_EQ(TickSyncSettings::SlowDownLeadTicks, 12);
    EXPECT_EQ(TickSyncSettings::SpeedUpTicks, 179);
    EXPECT_EQ(TickSyncSettings::LateInputTicks, 12);
    EXPECT_EQ(TickSyncSettings::JumpTicks, 299);
    EXPECT_EQ(TickSyncSettings::LimitTicks, 599);
    EXPECT_EQ(TickSyncSettings::WindowSize(), 10);
    EXPECT_TRUE(TickSyncSettings::SlowDownEnabled);
    EXPECT_TRUE(TickSyncSettings::LateInputCheckEnabled);
}
} // namespace
} // namespace zz::game
