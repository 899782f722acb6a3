// The game clocks on the engine's time manager and a virtual clock: the
// fixed ticker, pauses, time scale, the simulation time and its snapshot,
// the fixed-point conversions, the waits, the server clock.

#include "game/flow/GameTime.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

class TimeTest : public flow_test::FlowWorld
{
protected:
    static int Drain()
    {
        int ticks = 0;
        while (GameTime::GetFixedTicker().TryConsumeTick())
            ++ticks;
        return ticks;
    }
    static int Steps(script::IEnumerator routine) { return routine.MoveNext() ? 1 : 0; }
};

TEST_F(TimeTest, TheTickerFallsDueOncePerIntervalAfterAReset)
{
    Frames(5, 0.1);
    GameTime::ResetAll();
    FixedTicker& ticker = GameTime::GetFixedTicker();
    EXPECT_FALSE(ticker.TryConsumeTick());
    Frame(0.01);
    EXPECT_LT(ticker.GetElapsed(), 1.0f / 60.0f);
    EXPECT_FALSE(ticker.TryConsumeTick());
    Frame(0.01); // 0.02 s: one interval has passed
    EXPECT_TRUE(ticker.TryConsumeTick());
    EXPECT_FALSE(ticker.TryConsumeTick());
    EXPECT_GT(ticker.GetAlpha(), 0.0f);
    EXPECT_LT(ticker.GetAlpha(), 1.0f);
    int ticks = 1;
    for (int i = 0; i < 97; ++i) // to 0.99 s in steps of 0.01
    {
        Frame(0.01);
        int due = Drain();
        EXPECT_LE(due, 1);
        ticks += due;
    }
    EXPECT_EQ(ticks, 59); // the 60th falls due at 1.0 s
    Frame(0.013);
    ticks += Drain();
    EXPECT_EQ(ticks, 60);
    EXPECT_EQ(ticker.GetTickCount(), 60);
}

// On a 30 Hz display every frame falls on a tick: each frame takes two ticks,
// whenever the battle's clock was reset (the float engine time rounds
// differently at each moment) and however long it has run.
TEST_F(TimeTest, EachFrameOfASteadyDisplayTakesTheSameTicksWheneverTheResetWas)
{
    for (int before : {3, 111, 193, 250})
    {
        Frames(before, 1.0 / 3.0);
        GameTime::ResetAll();
        std::vector<int> counts;
        for (int i = 0; i < 4000; ++i)
        {
            Frame(1.0 / 30.0);
            counts.push_back(Drain());
        }
        EXPECT_EQ(std::count(counts.begin(), counts.end(), 2), 4000) << "reset after " << before << " long frames";
        EXPECT_EQ(GameTime::GetFixedTicker().GetTickCount(), 8000);
    }
}

TEST_F(TimeTest, AStallYieldsEveryDueTickOnePerCall)
{
    GameTime::ResetAll();
    // The engine lets time advance at most 1/3 s a frame: six frames are a 2 s stall.
    Frames(6, 1.0 / 3.0);
    Frame(0.005);
    int ticks = 0;
    while (GameTime::GetFixedTicker().TryConsumeTick())
        ++ticks;
    EXPECT_EQ(ticks, 120);
}

TEST_F(TimeTest, ATimeScaleOfZeroStopsTheTickerAndTheGameClock)
{
    GameTime::ResetAll();
    Frame(0.1);
    Drain();
    float gameTime = GameTime::GetGameClock().GetTime();
    TimeUtil::SetTimeScale(0.0f);
    Frames(10, 0.1);
    EXPECT_EQ(Drain(), 0);
    EXPECT_EQ(GameTime::GetGameClock().GetTime(), gameTime);
    TimeUtil::SetTimeScale(1.0f);
}

TEST_F(TimeTest, PausesNestAndMoveTheStopwatchOffset)
{
    GameTime::ResetAll();
    Frames(10, 0.1); // 1.0 s
    GameClock& game = GameTime::GetGameClock();
    float before = game.GetTime();
    float offset = game.stopwatch.GetOffset();
    game.SetPaused(true);
    EXPECT_TRUE(GameTime::GetSimTime().IsPaused());
    EXPECT_TRUE(GameTime::GetInputPause().IsPaused());
    EXPECT_EQ(game.GetDeltaTime(), 0.0f);
    EXPECT_EQ(GameTime::GetSimTime().GetDeltaTime(), 0.0f);
    EXPECT_EQ(GameTime::GetSimTime().GetTime(), 0.0f);
    game.AdvanceFrame();
    EXPECT_EQ(game.GetFrame(), 0);
    Frames(10, 0.3); // 3 s
    EXPECT_EQ(game.GetTime(), before);
    EXPECT_GT(Drain(), 0); // the ticker is never paused by these layers
    game.SetPaused(false);
    EXPECT_NEAR(game.stopwatch.GetOffset() - offset, 3.0f, 1e-4f);
    EXPECT_NEAR(game.GetTime(), before, 1e-4f);
    game.AdvanceFrame();
    EXPECT_EQ(game.GetFrame(), 1);

    // The simulation's own pause gates input too, but not the game clock.
    GameTime::GetSimTime().SetPaused(true);
    EXPECT_TRUE(GameTime::GetInputPause().IsPaused());
    EXPECT_FALSE(game.IsPaused());
    GameTime::GetSimTime().SetPaused(false);
    GameTime::GetInputPause().SetPaused(true);
    EXPECT_FALSE(GameTime::GetSimTime().IsPaused());
    GameTime::ResetAll(); // clears the input pause's own flag
    EXPECT_FALSE(GameTime::GetInputPause().IsPaused());
}

TEST_F(TimeTest, SimulationTimeAndItsSnapshot)
{
    SimTime& sim = GameTime::GetSimTime();
    GameTime::ResetAll();
    EXPECT_EQ(sim.GetEndTick(), -1);
    for (int i = 0; i < 3; ++i)
        sim.Advance();
    EXPECT_EQ(sim.GetTick(), 3);
    MemoryStream stream(4);
    GameBinaryWriter writer(stream);
    sim.tick = 120;
    sim.Write(writer);
    sim.Reset();
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    sim.Read(reader);
    EXPECT_EQ(sim.GetTick(), 120);
    EXPECT_EQ(sim.GetTime(), 2.0f);
    EXPECT_EQ(sim.GetTime(), 120.0f * GameTime::TickSeconds);
}

TEST_F(TimeTest, FixedPointConversions)
{
    EXPECT_EQ(GameTime::TickSecondsFixed.raw, 1);
    EXPECT_EQ(GameTime::TicksToFixedSeconds(1).raw, 1);
    EXPECT_EQ(GameTime::TicksToFixedSeconds(30).raw, 50);
    EXPECT_EQ(GameTime::TicksToFixedSeconds(60).raw, 100);
    struct Case
    {
        int32_t raw;
        int32_t ticks;
    } cases[] = {{99, 59}, {-50, -30}, {50, 30}, {100, 60}};
    for (const Case& c : cases)
        EXPECT_EQ(GameTime::FixedSecondsToTicks(Fixed::FromRaw(c.raw)), c.ticks) << c.raw;
    EXPECT_EQ(GameTime::SecondsToTicks(0.5f), 30);
    EXPECT_EQ(GameTime::SecondsToTicks(-0.51f), -30);
    EXPECT_EQ(GameTime::WholeSecondsToTicks(2), 120);
    EXPECT_EQ(GameTime::TicksToSeconds(30), 30 * (1.0f / 60));
}

TEST_F(TimeTest, OutOfRangeAndNaNSecondsGiveTheSameTicksOnEveryArchitecture)
{
    // A plain cast gives INT32_MIN on x86-64 and saturates on aarch64: both saturate here, NaN is 0.
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    struct Case
    {
        float seconds;
        int32_t ticks;
    } cases[] = {
        {4e7f, kMax},
        {-4e7f, kMin},
        {35791392.0f, 2147483520},
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::max(), kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameTime::SecondsToTicks(c.seconds), c.ticks) << c.seconds;
    struct Whole
    {
        int32_t seconds, ticks;
    } whole[] = {{35791394, 2147483640}, {35791395, kMax}, {-35791395, kMin}, {kMax, kMax}, {kMin, kMin}};
    for (const Whole& w : whole)
        EXPECT_EQ(GameTime::WholeSecondsToTicks(w.seconds), w.ticks) << w.seconds;
}

TEST_F(TimeTest, TheTimeScaleIsWrittenOnlyWhileAllowed)
{
    TimeUtil::SetTimeScaleIfAllowed(0.5f);
    EXPECT_EQ(TimeUtil::GetTimeScale(), 1.0f);
    TimeUtil::AllowTimeScale();
    TimeUtil::SetTimeScaleIfAllowed(0.5f);
    EXPECT_EQ(TimeUtil::GetTimeScale(), 0.5f);
    TimeUtil::DisallowTimeScale();
    TimeUtil::SetTimeScale(1.0f);
    EXPECT_EQ(TimeUtil::GetTimeScale(), 1.0f);
}

TEST_F(TimeTest, WaitsEndAtTheirMarks)
{
    GameTime::ResetAll();
    script::IEnumerator real = GameTime::GetRealClock().WaitSeconds(0.25f);
    script::Rooted<script::Object> keepReal = real.Get();
    int frames = 0;
    while (real.MoveNext())
    {
        Frame(0.1);
        ++frames;
    }
    EXPECT_EQ(frames, 3);

    // The game clock's wait stretches over a pause.
    script::IEnumerator game = GameTime::GetGameClock().WaitSeconds(0.25f);
    script::Rooted<script::Object> keepGame = game.Get();
    EXPECT_TRUE(game.MoveNext());
    Frame(0.1);
    GameTime::GetGameClock().SetPaused(true);
    Frames(5, 0.1);
    EXPECT_TRUE(game.MoveNext());
    GameTime::GetGameClock().SetPaused(false);
    Frame(0.1);
    EXPECT_TRUE(game.MoveNext());
    Frame(0.1);
    EXPECT_FALSE(game.MoveNext());

    // Only advanced ticks count.
    SimTime& sim = GameTime::GetSimTime();
    script::IEnumerator ticks = sim.WaitTicks(2);
    script::Rooted<script::Object> keepTicks = ticks.Get();
    EXPECT_TRUE(ticks.MoveNext());
    Frames(5, 0.1);
    EXPECT_TRUE(ticks.MoveNext());
    sim.Advance();
    EXPECT_TRUE(ticks.MoveNext());
    sim.Advance();
    EXPECT_FALSE(ticks.MoveNext());
}

TEST_F(TimeTest, TheServerClockFollowsRealTimeInWholeSeconds)
{
    ServerClock& server = GameTime::GetServerClock();
    server = ServerClock();
    EXPECT_EQ(server.Now(), 0); // whole seconds since start-up before a sync
    Frame(12.9 - time->GetRealtime());
    server.Set(1000000);
    EXPECT_EQ(server.Now(), 1000000);
    Frame(0.3);
    EXPECT_EQ(server.Now(), 1000001); // 13 - 12, although 0.3 s passed
    // Paused and unscaled time do not matter: real time does.
    GameTime::GetGameClock().SetPaused(true);
    TimeUtil::SetTimeScale(0.0f);
    Frames(4, 0.5);
    EXPECT_EQ(server.Now(), 1000003);
    TimeUtil::SetTimeScale(1.0f);
    GameTime::GetGameClock().SetPaused(false);
    server.Set(5);
    server.Set(7);
    EXPECT_EQ(server.Now(), 7);
}
} // namespace
