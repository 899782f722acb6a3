// The networked tick pacer on a recording link and a manual clock: the
// derived settings, starved steps, the catch-up jump, rollbacks shallow and
// deep, stale server reports, the give-up after stalled steps and the time
// scale.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/NetTickPacer.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RecordingSimulationLink.h"

namespace
{
using namespace zz::game;

class NetTickPacerTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        MatchContext::Create();
        MatchContext::SetServices(&services);
        pacer.SetClock([this] { return nowMs; });
        pacer.SetRealClock([this] { return realNow; });
        pacer.Start(1000);
        TimeUtil::AllowTimeScale();
        TimeUtil::SetTimeScale(0.7f);
    }
    void TearDown() override
    {
        NetPacingSettings::LateInputCheckEnabled = true;
        TimeUtil::SetTimeScale(1.0f);
        TimeUtil::DisallowTimeScale();
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        FlowWorld::TearDown();
    }
    // The clock at the given tick of the battle (17 ms a tick is past it).
    void AtTick(int32_t tick) { nowMs = 1000 + static_cast<int64_t>(tick) * 50 / 3 + 1; }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            pacer.Step();
    }
    // Server and clock both at `tick`, stepped until the pacer gets there.
    void RunTo(int32_t tick)
    {
        AtTick(tick);
        pacer.OnServerTick(nowMs - 1000, tick);
        while (pacer.GetLocalTick() < tick)
            pacer.Step();
    }
    static int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }

    game_test::RecordingMatchServices services;
    game_test::RecordingSimulationLink link;
    NetTickPacer pacer{&link, nullptr};
    int64_t nowMs = 1000;
    float realNow = 1.0f;
};

TEST_F(NetTickPacerTest, TheSettingsDeriveTruncatedTickCounts)
{
    EXPECT_EQ(NetPacingSettings::SpeedUpTicks, 179);
    EXPECT_EQ(NetPacingSettings::LateInputTicks, 12);
    EXPECT_EQ(NetPacingSettings::JumpTicks, 299);
    EXPECT_EQ(NetPacingSettings::LimitTicks, 599);
    EXPECT_EQ(NetPacingSettings::SlowDownLeadTicks, 12);
    EXPECT_EQ(NetPacingSettings::WindowSize(), 10);
}

TEST_F(NetTickPacerTest, WithoutServerTicksEveryStepStarvesAndRunsOnlyWhatTheLinkLets)
{
    link.gate = [](int32_t tick) { return tick % 3 != 1; };
    Steps(12);
    EXPECT_EQ(pacer.GetStatistics().starvedSteps, 12);
    EXPECT_EQ(pacer.GetLastMode(), 0);
    EXPECT_FLOAT_EQ(TimeUtil::GetTimeScale(), 1.0f);
    // Tick 1 is refused every time: the pacer waits on it.
    EXPECT_EQ(pacer.GetLocalTick(), 1);
    EXPECT_EQ(link.steps, std::vector<int32_t>{0});
    EXPECT_EQ(link.saves, std::vector<int32_t>{1});
}

TEST_F(NetTickPacerTest, FarBehindOnLeadAndLagOneStepCatchesUpTheSmallerOfThem)
{
    AtTick(400);
    pacer.OnServerTick(0, 350);
    pacer.Step();
    EXPECT_EQ(pacer.GetLastMode(), 4);
    // 350 in the catch-up, then the step's own tick.
    EXPECT_EQ(pacer.GetLocalTick(), 351);
    EXPECT_EQ(pacer.GetStatistics().resimulatedTicks, 350);
    // 298 behind is not far enough: one tick.
    pacer.Start(1000);
    link.steps.clear();
    AtTick(298);
    pacer.OnServerTick(0, 298);
    pacer.Step();
    EXPECT_EQ(pacer.GetLocalTick(), 1);
}

TEST_F(NetTickPacerTest, ALateFrameRollsBackAndReSimulatesOnlyWhenShallow)
{
    MatchContext::get_Instance()->localSide = 0;
    RunTo(20);
    link.steps.clear();
    link.saves.clear();
    pacer.OnInputFrame(TickInputFrame{1, 0, 14, 15, 0x40});
    EXPECT_EQ(link.rollbacks, std::vector<std::string>{"20 15 20"});
    EXPECT_EQ(link.loads, std::vector<int32_t>{15});
    EXPECT_EQ(link.frames, std::vector<int32_t>{15});
    EXPECT_EQ(link.steps, (std::vector<int32_t>{15, 16, 17, 18, 19}));
    EXPECT_EQ(pacer.GetLocalTick(), 20);
    EXPECT_EQ(pacer.GetStatistics().rolledBackTicks, 5);

    // 13 back: restored, the catch-up left to later steps.
    link.steps.clear();
    pacer.OnInputFrame(TickInputFrame{1, 0, 5, 7, 0x40});
    EXPECT_EQ(link.rollbacks.back(), "20 7 -1");
    EXPECT_EQ(link.loads.back(), 7);
    EXPECT_TRUE(link.steps.empty());
    EXPECT_EQ(pacer.GetLocalTick(), 7);
    // A frame for a tick still ahead only records its input.
    pacer.OnInputFrame(TickInputFrame{0, 0, 7, 9, 0x1});
    EXPECT_EQ(link.rollbacks.size(), 2u);
    EXPECT_EQ(pacer.GetRemoteDelays(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(pacer.GetLocalDelays(), std::vector<int32_t>{2});
    pacer.ComputeStatistics();
    PacerStatistics st = pacer.GetStatistics();
    EXPECT_EQ(st.remote.count, 2);
    EXPECT_EQ(st.remote.minimum, 1);
    EXPECT_EQ(st.remote.maximum, 2);
    EXPECT_EQ(st.remote.middle, 2);
    EXPECT_EQ(st.local.count, 1);
}

// A peer's frame is only taken for a tick the snapshot ring still holds (or
// will hold): anything else would load a slot of another tick and leave the
// pacer's tick apart from the simulation's.
TEST_F(NetTickPacerTest, FramesOutsideTheSnapshotRingAreRefusedAndChangeNothing)
{
    MatchContext::get_Instance()->localSide = 0;
    RunTo(700);
    const int32_t at = pacer.GetLocalTick();
    ASSERT_GE(at, 700);
    link.loads.clear();
    link.steps.clear();
    const PacerStatistics before = pacer.GetStatistics();
    const int32_t refused[] = {at - 600, 0, at + 600, 1 << 30, INT32_MAX, -1, INT32_MIN};
    for (int32_t tick : refused)
    {
        SCOPED_TRACE(tick);
        pacer.OnInputFrame(TickInputFrame{1, 0, 0, tick, 0x40});
        EXPECT_EQ(pacer.GetLocalTick(), at);
    }
    EXPECT_EQ(Warnings(NetTickPacer::kFrameOutsideWarning), 7);
    EXPECT_TRUE(link.loads.empty());
    EXPECT_TRUE(link.frames.empty());
    EXPECT_TRUE(link.rollbacks.empty());
    EXPECT_TRUE(link.steps.empty());
    EXPECT_TRUE(pacer.GetRemoteDelays().empty());
    EXPECT_EQ(pacer.GetStatistics().rolledBackTicks, before.rolledBackTicks);

    // The edges of the ring are taken: 599 back and 599 ahead.
    pacer.OnInputFrame(TickInputFrame{1, 0, at + 599, at + 599, 0x40});
    EXPECT_EQ(link.frames, std::vector<int32_t>{at + 599});
    EXPECT_EQ(pacer.GetLocalTick(), at);
    // A sent tick far from the frame's tick saturates the delay.
    pacer.OnInputFrame(TickInputFrame{1, 0, INT32_MIN, at - 599, 0x40});
    EXPECT_EQ(link.loads, std::vector<int32_t>{at - 599});
    EXPECT_EQ(pacer.GetLocalTick(), at - 599);
    EXPECT_EQ(pacer.GetRemoteDelays().back(), INT32_MAX);
    EXPECT_EQ(Warnings(NetTickPacer::kFrameOutsideWarning), 7);
}

TEST_F(NetTickPacerTest, ARepeatedFrameRollsBackToTheSameStateEachTime)
{
    MatchContext::get_Instance()->localSide = 0;
    RunTo(30);
    ASSERT_EQ(pacer.GetLocalTick(), 30);
    link.steps.clear();
    const TickInputFrame frame{1, 0, 24, 26, 0x8};
    pacer.OnInputFrame(frame);
    pacer.OnInputFrame(frame);
    EXPECT_EQ(link.loads, (std::vector<int32_t>{26, 26}));
    EXPECT_EQ(link.steps, (std::vector<int32_t>{26, 27, 28, 29, 26, 27, 28, 29}));
    EXPECT_EQ(link.saves.back(), 30);
    EXPECT_EQ(pacer.GetLocalTick(), 30);
    EXPECT_EQ(Warnings(NetTickPacer::kFrameOutsideWarning), 0);
}

TEST_F(NetTickPacerTest, ALowerServerReportIsIgnoredWithAWarning)
{
    pacer.OnServerTick(0, 10);
    pacer.OnServerTick(0, 5);
    EXPECT_EQ(pacer.GetServerTick(), 10);
    EXPECT_EQ(Warnings(NetTickPacer::kStaleTickWarning), 1);
    pacer.OnServerTick(0, 10);
    EXPECT_EQ(Warnings(NetTickPacer::kStaleTickWarning), 1);
}

TEST_F(NetTickPacerTest, StalledStepsSpreadOverTheBattleEndTheMatchOnceAtTheLimit)
{
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    MatchContext::get_Instance()->SetConnection(conn);
    // In sync at the first step; 179 ticks ahead of a silent server it stalls.
    Steps(179);
    EXPECT_EQ(pacer.GetStatistics().stalledSteps, 0);
    Steps(300);
    EXPECT_FALSE(pacer.IsInSync());
    EXPECT_EQ(pacer.GetLocalTick(), 179);
    EXPECT_EQ(pacer.GetStatistics().stalledSteps, 300);
    // The server catches up: back in sync, the count stays.
    pacer.OnServerTick(0, 179);
    Steps(179);
    EXPECT_TRUE(pacer.IsInSync());
    EXPECT_EQ(pacer.GetStatistics().stalledSteps, 300);
    Steps(298);
    EXPECT_EQ(pacer.GetStatistics().stalledSteps, 598);
    EXPECT_TRUE(services.sessionErrors.empty());
    Steps(1);
    ASSERT_EQ(services.sessionErrors.size(), 1u);
    EXPECT_EQ(services.sessionErrors[0], std::string("11 L:") + NetTickPacer::kGiveUpKey);
    EXPECT_EQ(conn->closes, 1);
    EXPECT_EQ(MatchContext::get_Instance()->GetConnection(), nullptr);
    EXPECT_EQ(Warnings(NetTickPacer::kGiveUpWarning), 1);
    // Later steps that leave the count at the limit do not repeat it.
    pacer.OnServerTick(0, 400);
    Steps(5);
    EXPECT_EQ(pacer.GetStatistics().stalledSteps, 599);
    EXPECT_EQ(services.sessionErrors.size(), 1u);
    EXPECT_EQ(Warnings(NetTickPacer::kGiveUpWarning), 1);
}

TEST_F(NetTickPacerTest, SpeedZeroKeepsTheTimeScale)
{
    NetPacingSettings::LateInputCheckEnabled = false;
    Steps(3);
    EXPECT_EQ(pacer.GetLastMode(), 5);
    EXPECT_FLOAT_EQ(TimeUtil::GetTimeScale(), 0.7f);
    EXPECT_EQ(pacer.GetLocalTick(), 0);
}

TEST_F(NetTickPacerTest, TheLagWarningRisesOnSilenceAndClears)
{
    std::vector<int32_t> ids;
    struct Listener : IEventListener
    {
        std::vector<int32_t>* out;
        void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { out->push_back(id); }
    } listener;
    listener.out = &ids;
    EventBus::get_Instance()->AddListener(&listener);
    pacer.OnServerTick(nowMs - 1000, 0);
    Steps(1);
    realNow += 10.0f;
    Steps(2);
    EXPECT_TRUE(pacer.HasLagWarning());
    pacer.OnServerTick(nowMs - 1000, 1);
    Steps(1);
    EXPECT_FALSE(pacer.HasLagWarning());
    EventBus::get_Instance()->RemoveListener(&listener);
    EXPECT_EQ(ids, (std::vector<int32_t>{NetTickPacer::kLagWarningEvent, NetTickPacer::kLagClearedEvent}));
}

} // namespace
