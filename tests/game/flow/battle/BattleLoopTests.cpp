// The session's fixed-tick loop: the order of a local step, draining a
// stall, what each mode does with a due tick, presentation per frame or per
// tick, the round timer and the events that move the modes.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "tests/game/flow/battle/BattleWorld.h"

namespace battle_test
{
namespace
{
// A side that traces its passes and what the player controller showed it.
class TracingSide : public TeamBase
{
public:
    // Uses index 2, which is free beside the battle's teams 0 and 1, so the tracing side joins
    // without replacing either.
    TracingSide() : TeamBase(2, 2) {}
    void Tick() override
    {
        // Read inside the tick, so "pressed" shows that the controller already held the word by
        // then. The word 0x10 is bit 4 alone; an empty registry counts as not pressed.
        const auto& registry = PlayerController::GetRegistry();
        bool pressed = !registry.empty() && registry[0]->IsPressed(4);
        LoopTrace().push_back(std::string("team.Tick") + (pressed ? " pressed" : ""));
    }
    void PostTick() override { LoopTrace().push_back("team.PostTick"); }
};

class BattleLoopTest : public BattleWorld
{
protected:
    void Post(int32_t id) { EventBus::get_Instance()->Post(id, EventBus::EmptyArgs()); }
    int32_t Tick() const { return GameTime::GetSimTime().GetTick(); }
};

TEST_F(BattleLoopTest, ALocalStepRunsItsPartsInOrder)
{
    TestSession& s = MakeBattle();
    TracingSide side;
    UnitRegistry::get_Instance()->SetTeam(&side);
    PlayerController::GetRegistry()[0]->SetWord(0x10);
    int32_t before = Tick();
    LoopTrace().clear();
    s.StepLocal();
    EXPECT_EQ(LoopTrace(), (std::vector<std::string>{"session.OnTick", "team.Tick pressed", "movers.Step",
                                                     "team.PostTick", "scene.OnTick", "main.OnTick"}));
    EXPECT_EQ(Tick(), before + 1);
    // The registry holds the address of a local, so the side must leave it before the scope ends;
    // TearDown still works with the registry afterwards.
    UnitRegistry::get_Instance()->ClearTeam(2);
}

TEST_F(BattleLoopTest, AStallIsDrainedInOneFramePresentedPerTickOrOnce)
{
    struct Case
    {
        bool perFrame;
        std::vector<float> presents;
    };
    // Half a second is due in total, 1/3 + 1/6 s, which at 60 ticks a second makes 30 ticks.
    // Presenting per tick passes the fixed step 30 times; presenting per frame passes one value,
    // 0.04, although far more time went by.
    std::vector<float> perTick(30, GameTime::GetSimTime().GetDeltaTime());
    for (const Case& c : {Case{false, perTick}, Case{true, {0.04f}}})
    {
        TestSession& s = MakeSession();
        s.Init(0, {}, {});
        s.SetMode(4);
        // Comes after Init, which turns this flag on itself; set earlier, the false case would run
        // as the true one.
        BattleFlags::PresentPerFrame = c.perFrame;
        GameTime::ResetAll();
        hooks->main.frames = 0;
        LoopTrace().clear();
        Frame(1.0 / 3.0);
        // The extra millisecond keeps rounding from leaving the thirtieth tick just short. The
        // single Update below then drains the time of both frames.
        Frame(1.0 / 6.0 + 0.001);
        s.Update();
        EXPECT_EQ(std::count(LoopTrace().begin(), LoopTrace().end(), "session.OnTick"), 30) << c.perFrame;
        EXPECT_EQ(s.presents, c.presents) << c.perFrame;
        EXPECT_EQ(hooks->main.frames, 30);
        EXPECT_EQ(GameTime::GetGameClock().GetFrame(), 30);
        s.Dispose();
    }
}

TEST_F(BattleLoopTest, SuspendedTicksAdvanceTheGameClockButNotSimTime)
{
    TestSession& s = MakeBattle();
    // Mode 3 still consumes due ticks: they reach the main hook and the game clock, but neither
    // sim time nor the driver's simulation moves.
    s.SetMode(3);
    int32_t tick = Tick();
    int32_t frame = GameTime::GetGameClock().GetFrame();
    hooks->main.frames = 0;
    Frames(10);
    EXPECT_EQ(Tick(), tick);
    EXPECT_EQ(GameTime::GetGameClock().GetFrame(), frame + 10);
    EXPECT_EQ(hooks->main.frames, 10);
    EXPECT_TRUE(s.simulation->steps.empty());
}

TEST_F(BattleLoopTest, CountdownAndRoundSendTheLocalWordThroughTheDriver)
{
    TestSession& s = MakeBattle();
    // Begin leaves the input paused until the round opens, so the test lifts the pause itself to
    // add a word during the countdown.
    GameTime::GetInputPause().SetPaused(false);
    ASSERT_TRUE(PlayerInputList::Get(0).AddInput(0x10));
    Frames(1);
    // One due tick takes the word out of the input list, sends it to the simulation as step 0 and
    // leaves it in the controller.
    EXPECT_EQ(s.simulation->inputs, std::vector<int32_t>{0x10});
    EXPECT_EQ(s.simulation->steps, std::vector<int32_t>{0});
    EXPECT_EQ(PlayerInputList::Get(0).Bits(), 0u);
    EXPECT_EQ(PlayerController::GetRegistry()[0]->GetWord(), 0x10);
    EXPECT_EQ(Tick(), 1);
}

TEST_F(BattleLoopTest, NoPresentationWithoutADueTickWhileSimTimeIsPaused)
{
    TestSession& s = MakeSession();
    s.Init(0, {}, {});
    s.SetMode(4);
    // One millisecond is well under the 1/60 s of a tick, so nothing is due in either Update.
    // While sim time is paused that means no presentation; once it runs, the frame is presented
    // even without a tick.
    Frame(0.001);
    GameTime::GetSimTime().SetPaused(true);
    s.Update();
    EXPECT_TRUE(s.presents.empty());
    GameTime::GetSimTime().SetPaused(false);
    s.Update();
    EXPECT_EQ(s.presents.size(), 1u);
    s.Dispose();
}

TEST_F(BattleLoopTest, OnlyFramesEndingInTheRoundAreRecorded)
{
    TestSession& s = MakeBattle();
    Frames(5);
    EXPECT_EQ(s.GetRecordedFrames(), 0);
    s.SetMode(2);
    Frames(4);
    s.SetMode(3);
    Frames(2);
    EXPECT_EQ(s.GetRecordedFrames(), 4);
}

TEST_F(BattleLoopTest, ARoundWithoutALimitNeverTimesUp)
{
    for (int32_t seconds : {-1, 0, 1})
    {
        TestSession& s = MakeBattle();
        // Limits of 0 and below set no deadline. One second is up after 60 ticks, and the rest of
        // the 130 frames show that the time-up does not repeat.
        s.roundSeconds = seconds;
        s.RoundStart();
        Frames(130);
        EXPECT_EQ(s.roundTimeUps, seconds == 1 ? 1 : 0) << seconds;
        DropBattle();
    }
}

TEST_F(BattleLoopTest, EventsMoveTheModesAndEveryOneReachesTheHook)
{
    struct Step
    {
        int32_t event;
        int32_t modeAfter;
    };
    TestSession& s = MakeBattle();
    s.SetMode(2);
    // Events 100 and 102 lead from mode 2 to 3, and 101 and 103 lead back; one that does not fit
    // the current mode changes nothing. After 329 the mode is 0 and 100 no longer moves it. The
    // hook still hears all nine, repeats included.
    for (const Step& step : {Step{101, 2}, Step{100, 3}, Step{100, 3}, Step{102, 3}, Step{103, 2}, Step{102, 3},
                             Step{101, 2}, Step{329, 0}, Step{100, 0}})
    {
        Post(step.event);
        EXPECT_EQ(s.GetMode(), step.modeAfter) << step.event;
    }
    EXPECT_EQ(s.events, (std::vector<int32_t>{101, 100, 100, 102, 103, 102, 101, 329, 100}));
}

TEST_F(BattleLoopTest, AUnitEventWithoutArgumentsIsRefusedInsideTheListener)
{
    TestSession& s = MakeBattle();
    s.SetMode(2);
    // Post sends empty arguments, which this event cannot do without. The hook is not reached and
    // nothing is thrown back at the poster; the listener still handles the 100 that follows.
    Post(2011);
    EXPECT_TRUE(s.events.empty());
    Post(100);
    EXPECT_EQ(s.GetMode(), 3);
}

TEST_F(BattleLoopTest, ElapsedSecondsCountWholeSecondsFromTheModeStart)
{
    TestSession& s = MakeSession();
    GameTime::GetSimTime().SetEndTick(-1);
    // SetMode marks the start tick, so neither Begin nor RoundStart is needed. Part seconds are
    // dropped, not rounded: 59 ticks give 0 and the sixtieth gives 1.
    s.SetMode(2);
    for (int i = 0; i < 59; ++i)
        GameTime::GetSimTime().Advance();
    EXPECT_EQ(s.GetElapsedSeconds(), 0);
    GameTime::GetSimTime().Advance();
    EXPECT_EQ(s.GetElapsedSeconds(), 1);
    s.SetRoundDuration(3);
    EXPECT_EQ(s.GetRemainingSeconds(), 2);
    // A duration of 0 means no limit, so the deadline becomes -1 instead of falling on the start
    // tick.
    s.SetRoundDuration(0);
    EXPECT_EQ(s.GetRemainingSeconds(), 0);
    EXPECT_EQ(s.GetRoundTimer().deadlineTick, -1);
}

TEST_F(BattleLoopTest, ADeadlineFiresOnceOnItsExactTick)
{
    RoundTimer timer;
    timer.SetStartTick(GameTime::GetSimTime().GetTick());
    timer.SetDuration(1);
    int fired = 0;
    for (int i = 0; i < 200; ++i)
    {
        // One second is 60 ticks and the check comes before the advance, so the timer is due in
        // the pass with i = 60 and in no other. A timer that stayed due would be counted 140
        // times.
        fired += timer.IsDue() ? 1 : 0;
        GameTime::GetSimTime().Advance();
    }
    EXPECT_EQ(fired, 1);
    // A deadline already passed never fires.
    timer.RestartDeadline();
    EXPECT_FALSE(timer.IsDue());
}

TEST_F(BattleLoopTest, ModesRunFromCountdownThroughTheRoundToTheEnd)
{
    TestSession& s = MakeBattle();
    std::vector<int32_t> modes{s.GetMode()};
    game_test::LoopTrace().clear();
    Frames(61);
    modes.push_back(s.GetMode());
    Post(100);
    modes.push_back(s.GetMode());
    Post(101);
    modes.push_back(s.GetMode());
    s.End();
    modes.push_back(s.GetMode());
    EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 3, 2, 4}));
    EXPECT_FALSE(GameTime::GetInputPause().IsPaused());
    // 304 comes with the opening of the round; returning from mode 3 through event 101 does not
    // post it again.
    EXPECT_EQ(std::count(s.events.begin(), s.events.end(), 304), 1);
    // Ended: due ticks step locally again.
    size_t driven = s.simulation->steps.size();
    int32_t tick = Tick();
    Frames(3);
    EXPECT_EQ(s.simulation->steps.size(), driven);
    EXPECT_EQ(Tick(), tick + 3);
}

TEST_F(BattleLoopTest, InitGivesEveryLiveSlotAControllerAndDisposeLetsGo)
{
    BattleFlags::PresentPerFrame = false;
    PauseAllowed::value = false;
    MakeSession();
    record->pauseAllowed = true;
    session = std::make_unique<TestSession>(*record);
    Unit* a = T(0).GetPrimaryUnit();
    Unit* b = T(1).GetPrimaryUnit();
    // Slot 1 has no unit and gets no controller, so the registry is packed: slot 2's unit holds
    // entry 1. Holders go by slot number instead, which leaves holder 1 without a target.
    session->Init(1, {BattleSlotRecord{}, BattleSlotRecord{}, BattleSlotRecord{}}, {a, nullptr, b});
    EXPECT_TRUE(PauseAllowed::value);
    EXPECT_TRUE(BattleFlags::PresentPerFrame);
    EXPECT_FALSE(BattleFlags::Option0);
    EXPECT_TRUE(GameTime::GetInputPause().IsPaused());
    EXPECT_EQ(session->slotCount, 3);
    ASSERT_EQ(PlayerController::GetRegistry().size(), 2u);
    EXPECT_EQ(T(0).buttonTracker.get(), PlayerController::GetRegistry()[0].get());
    EXPECT_EQ(T(1).buttonTracker.get(), PlayerController::GetRegistry()[1].get());
    // Holders 0 and 1 exist (the test session's); slot 2's target is ignored.
    EXPECT_EQ(session->GetTickDriver()->GetHolder(0)->GetTarget(), PlayerController::GetRegistry()[0].get());
    EXPECT_EQ(session->GetTickDriver()->GetHolder(1)->GetTarget(), nullptr);
    EXPECT_NE(session->GetBattleRecord(), nullptr);
    EXPECT_TRUE(EventBus::get_Instance()->HasListener(session.get()));
    // A second Init disposes the first driver.
    LoopTrace().clear();
    session->Init(0, {}, {});
    EXPECT_EQ(LoopTrace().front(), "sim.OnRemoved");
    session->Dispose();
    EXPECT_FALSE(EventBus::get_Instance()->HasListener(session.get()));
    EXPECT_EQ(session->GetTickDriver(), nullptr);
    EXPECT_TRUE(PlayerController::GetRegistry().empty());
}

TEST_F(BattleLoopTest, RoundStartOpensTheRoundAndTheInput)
{
    TestSession& s = MakeBattle();
    s.eventHookArmed = 1;
    s.roundSeconds = 90;
    LoopTrace().clear();
    hooks->scene.phases.clear();
    s.RoundStart();
    EXPECT_EQ(s.GetMode(), 2);
    EXPECT_EQ(s.GetRoundTimer().deadlineTick, Tick() + 90 * 60);
    EXPECT_EQ(LoopTrace(), (std::vector<std::string>{"tint 0", "hud.Show"}));
    EXPECT_EQ(hooks->scene.phases, std::vector<int32_t>{6});
    EXPECT_EQ(s.events, std::vector<int32_t>{304});
    EXPECT_FALSE(GameTime::GetInputPause().IsPaused());
    EXPECT_EQ(s.eventHookArmed, 0);
}

class HookSession : public TestSession
{
public:
    using TestSession::TestSession;
    void OnEvent211() override { ++calls; }
    int calls = 0;
};

TEST_F(BattleLoopTest, Event211RunsItsHookOnlyWhileArmedAndNoTeamIsFlagged)
{
    struct Road : game_test::RecordingRoad
    {
        bool IsTeamFlagged(int32_t team) override { return team == flagged; }
        int32_t flagged = -1;
    } road;
    BattleFlowHooks::SetRoad(&road);
    MakeSession();
    HookSession s(*record);
    s.Init(0, {}, {T(0).GetPrimaryUnit(), T(1).GetPrimaryUnit()});
    Post(211);
    EXPECT_EQ(s.calls, 0);
    s.eventHookArmed = 1;
    Post(211);
    EXPECT_EQ(s.calls, 1);
    road.flagged = 1;
    Post(211);
    EXPECT_EQ(s.calls, 1);
    road.flagged = 2; // past the slots: not asked
    Post(211);
    // A call does not use up the arming: the hook runs again here although the flag was set only
    // once.
    EXPECT_EQ(s.calls, 2);
    s.Dispose();
    // Puts the fixture's road back, as the hooks would otherwise keep pointing at the local one
    // after it is gone.
    BattleFlowHooks::SetRoad(&hooks->road);
}

} // namespace
} // namespace battle_test
