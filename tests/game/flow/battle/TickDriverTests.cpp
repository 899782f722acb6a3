// The tick driver and its input holders: the ring of (tick, word) pairs,
// what reaches the player controller, the pause gate and the participants'
// life cycle.
#include <gtest/gtest.h>

#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
// Runs the tick driver and its input holders on objects local to each test; no test here calls
// MakeBattle. A holder stores a word under its tick, ApplyTick hands that word to the bound
// PlayerController, and ApplyAndStep passes the word and tick to the attached simulation and the
// step callback. The simulations log their life-cycle calls in the shared LoopTrace, whose order
// the tests compare. Pause flags and tick counts come from the global GameTime, so the test that
// pauses a clock resumes it before it ends.
class TickDriverTest : public BattleWorld
{
};

TEST_F(TickDriverTest, TheRingKnowsOnlyTheTickItStores)
{
    EXPECT_EQ(InputHolder::InputBufferSize, 1024);
    InputHolder h(3);
    h.ClearBuffer();
    h.SetInput(188, 0x55);
    // The 1024 entries hold 512 pairs, so ticks 512 apart share one: 700 - 188 = 512.
    EXPECT_EQ(InputHolder::IndexOf(188), InputHolder::IndexOf(700));
    EXPECT_EQ(h.GetInput(188), 0x55);
    // The shared pair holds tick 188, so asking for 700 must give -1 and not the other tick's
    // 0x55.
    EXPECT_EQ(h.GetInput(700), -1);
    // 512 ticks later the pair is overwritten.
    h.SetInput(700, 9);
    EXPECT_EQ(h.GetInput(700), 9);
    EXPECT_EQ(h.GetInput(188), -1);
    // Negative ticks have no pair: neither written nor read.
    h.SetInput(-1, 42);
    h.SetInput(-512, 42);
    EXPECT_EQ(h.GetInput(-1), -1);
    EXPECT_EQ(h.GetInput(700), 9);
    // Integer division makes this tick 512 (511 + 1), which was never written.
    EXPECT_EQ(h.GetInput(1023 / 2 + 1), -1);
}

TEST_F(TickDriverTest, ApplyTickGivesTheWordOrZeroAndClearGivesZero)
{
    InputHolder h(0);
    PlayerController controller;
    h.SetTarget(&controller);
    h.ClearBuffer();
    h.SetInput(5, 0x21);
    h.ApplyTick(5);
    EXPECT_EQ(controller.GetWord(), 0x21);
    // Nothing is stored for tick 6. The controller must get 0 then; otherwise the 0x21 of tick 5
    // would stay pressed.
    h.ApplyTick(6);
    EXPECT_EQ(controller.GetWord(), 0);
    // The word is already 0 here, so a non-zero one is set to make the effect of Clear visible.
    controller.SetWord(7);
    h.Clear();
    EXPECT_EQ(controller.GetWord(), 0);
    // No target: nothing to give, no crash.
    InputHolder lone(1);
    lone.ApplyTick(0);
    lone.Clear();
}

TEST_F(TickDriverTest, StartClearsEveryBufferAndRunsParticipantsInOrder)
{
    TickDriver driver;
    game_test::ImmediateSimulation sim(&driver);
    driver.AddLocalHolder(0);
    driver.AddRemoteHolder(1);
    driver.AttachSimulation(&sim);
    EXPECT_EQ(driver.GetHolderCount(), 2);
    EXPECT_EQ(driver.GetRemoteHolderCount(), 1);
    EXPECT_EQ(driver.GetLocalHolder(), driver.GetHolder(0));
    EXPECT_TRUE(driver.GetRemoteHolder(0)->IsRemote());
    // Written before Start, so that there is a word for Start to clear.
    driver.GetHolder(1)->SetInput(0, 3);
    driver.Start();
    for (int32_t t : {0, 1, 511, 512, 1023})
        EXPECT_EQ(driver.GetHolder(1)->GetInput(t), -1) << t;
    EXPECT_EQ(driver.IsRunning(), true);
    driver.Stop();
    // A second Stop must add no second sim.OnStop to the trace compared below.
    driver.Stop();
    driver.Dispose();
    EXPECT_EQ(LoopTrace(), (std::vector<std::string>{"sim.OnAdded", "sim.OnStart", "sim.OnStop", "sim.OnRemoved"}));
    EXPECT_EQ(driver.GetHolderCount(), 0);
}

TEST_F(TickDriverTest, StopRecordsTheTickCountOnceAndDisposeStopsARunningDriver)
{
    TickDriver driver;
    game_test::ImmediateSimulation sim;
    driver.AttachSimulation(&sim);
    Frame(0.1);
    while (GameTime::GetFixedTicker().TryConsumeTick())
    {
    }
    driver.Start();
    int32_t started = GameTime::GetFixedTicker().GetTickCount();
    EXPECT_EQ(driver.startTickCount, started);
    Frame(0.1);
    while (GameTime::GetFixedTicker().TryConsumeTick())
    {
    }
    driver.Stop();
    int32_t stopped = driver.stopTickCount;
    EXPECT_GT(stopped, started);
    // The ticker moves on between the two stops, so a Stop that recorded again would give a larger
    // count than the first.
    Frame(0.1);
    while (GameTime::GetFixedTicker().TryConsumeTick())
    {
    }
    driver.Stop();
    EXPECT_EQ(driver.stopTickCount, stopped);

    TickDriver running;
    game_test::ImmediateSimulation other;
    running.AttachSimulation(&other);
    running.Start();
    // Drops the entries from attaching and starting, so the trace shows what Dispose does alone.
    LoopTrace().clear();
    running.Dispose();
    EXPECT_EQ(LoopTrace(), (std::vector<std::string>{"sim.OnStop", "sim.OnRemoved"}));
}

TEST_F(TickDriverTest, SetInputTargetIgnoresSlotsOutsideTheHolders)
{
    TickDriver driver;
    driver.AddLocalHolder(0);
    PlayerController controller;
    // With one holder only slot 0 exists; -1 and 1 lie just outside at either end.
    driver.SetInputTarget(-1, &controller);
    driver.SetInputTarget(1, &controller);
    EXPECT_EQ(driver.GetHolder(0)->GetTarget(), nullptr);
    driver.SetInputTarget(0, &controller);
    EXPECT_EQ(driver.GetHolder(0)->GetTarget(), &controller);
    // Binding again empties the holders.
    driver.Bind({});
    EXPECT_EQ(driver.GetHolderCount(), 0);
    EXPECT_EQ(driver.GetLocalHolder(), nullptr);
}

TEST_F(TickDriverTest, WhileSimTimeIsPausedApplyAndStepReachesNothing)
{
    TickDriver driver;
    int steps = 0;
    TickCallbacks callbacks;
    callbacks.context = &steps;
    // The lambda captures nothing, so the counter reaches it through the context pointer.
    callbacks.stepCallback = [](void* c) { ++*static_cast<int*>(c); };
    callbacks.presentCallback = [](void*, float) {};
    driver.Bind(callbacks);
    game_test::ImmediateSimulation sim(&driver);
    driver.AttachSimulation(&sim);
    GameTime::GetSimTime().SetPaused(true);
    driver.ApplyAndStep(4, 0x10);
    EXPECT_TRUE(sim.inputs.empty());
    EXPECT_TRUE(sim.steps.empty());
    EXPECT_EQ(steps, 0);
    GameTime::GetSimTime().SetPaused(false);
    driver.ApplyAndStep(4, 0x10);
    // One entry, not two: the call made during the pause was dropped and not queued for later.
    EXPECT_EQ(sim.inputs, std::vector<int32_t>{0x10});
    EXPECT_EQ(sim.steps, std::vector<int32_t>{4});
    EXPECT_EQ(steps, 1);
    // The game clock's pause pauses SimTime too.
    GameTime::GetGameClock().SetPaused(true);
    driver.ApplyAndStep(5, 0);
    EXPECT_EQ(steps, 1);
    GameTime::GetGameClock().SetPaused(false);
}

TEST_F(TickDriverTest, SeedRandomSeedsTheSimulationSource)
{
    TickDriver::SeedRandom(1234);
    int64_t a = SimRandomSource::Range(0, 1000000);
    TickDriver::SeedRandom(1234);
    EXPECT_EQ(SimRandomSource::Range(0, 1000000), a);
    EXPECT_EQ(SimRandomSource::GetSeed(), 1234);
}

} // namespace
} // namespace battle_test
