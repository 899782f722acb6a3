// The team meter's refill phases on fake teams and table rows: the linear
// refill step by step, the curves' shapes and their 64-bit products, costs
// against the setting, the phase-switch rules and the snapshot image.
#include <cstring>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/TeamMeter.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/BattleFakes.h"

namespace
{
using namespace zz::game;

class TeamMeterTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Gauge::ResetHandles();
        Gauge::Pool().fill(0);
        team.units = {&unit};
    }

    // Phase 0 finishes its empty delay on the first tick; the busy unit then
    // asks for phase 1, which begins (and recomputes) on that tick.
    std::unique_ptr<TeamMeter> StartRefill(int32_t curve)
    {
        services.SetRow(0, 10, 0, 0, 0, 0, 1000);
        services.SetRow(1, 11, 1, curve, 0, 0, 1000); // 10 s to fill
        auto meter = std::make_unique<TeamMeter>(&team);
        meter->Reset();
        unit.actionKind = 1;
        meter->Tick();
        EXPECT_EQ(meter->GetPhaseIndex(), 1);
        return meter;
    }

    game_test::FakeBattleServices services;
    game_test::FakeUnit unit;
    game_test::FakeTeam team;
};

TEST_F(TeamMeterTest, ALinearRefillAddsOneUnitEverySixtyTicks)
{
    auto meter = StartRefill(0);
    const MeterPhaseState& s = meter->ActivePhase().state;
    EXPECT_EQ(s.fillAmount, 1000);
    EXPECT_EQ(s.stepCount, 600);
    EXPECT_EQ(s.mode, 2); // no delay, no ramp: steady at once
    for (int32_t k = 1; k <= 10; ++k)
    {
        SCOPED_TRACE(k);
        for (int i = 0; i < 59; ++i)
            meter->Tick();
        EXPECT_EQ(meter->GetMeterView().GetValue(), k - 1);
        EXPECT_EQ(meter->GetFractionView().GetValue(), (k * 6000 - 100) / 60 % 100); // the hundredths so far
        meter->Tick();
        EXPECT_EQ(meter->GetMeterView().GetValue(), k);
        EXPECT_EQ(meter->GetFractionView().GetValue(), 0);
    }
    meter->Tick();
    EXPECT_EQ(meter->ActivePhase().GetGain(), 0);
    EXPECT_EQ(meter->GetMeterView().GetValue(), 10);
}

TEST_F(TeamMeterTest, EaseOutGainsEarlyEaseInLateBothFullAtTheLastStep)
{
    struct Shape
    {
        int32_t curve;
        bool earlyFaster;
    };
    for (Shape shape : {Shape{2, true}, Shape{1, false}})
    {
        SCOPED_TRACE(shape.curve);
        Gauge::ResetHandles();
        auto meter = StartRefill(shape.curve);
        // In hundredths: the meter's units and the fraction between them.
        auto filled = [&] { return meter->GetMeterView().GetValue() * 100 + meter->GetFractionView().GetValue(); };
        for (int i = 0; i < 60; ++i)
            meter->Tick();
        int32_t early = filled();
        for (int i = 60; i < 540; ++i)
            meter->Tick();
        int32_t late = 1000 - filled();
        EXPECT_EQ(shape.earlyFaster, early > late) << early << " early, " << late << " late";
        EXPECT_EQ(early + late, 200); // the two curves mirror each other
        for (int i = 540; i < 599; ++i)
            meter->Tick();
        EXPECT_LT(meter->GetMeterView().GetValue(), 10);
        meter->Tick(); // step 600 of 600
        EXPECT_EQ(meter->GetMeterView().GetValue(), 10);
        EXPECT_EQ(meter->GetFractionView().GetValue(), 0);
    }
}

TEST_F(TeamMeterTest, CurvesMultiplyInSixtyFourBits)
{
    auto whole = [](Fixed f) { return f.raw / 100; };
    // 1999 * 1999 * 1000 wraps 32 bits.
    EXPECT_EQ(whole(MeterPhase::EaseInCurve(1999, 2000, 1000)), 999);
    EXPECT_EQ(whole(MeterPhase::EaseOutCurve(1, 3000, 1000)), 0);
    EXPECT_EQ(whole(MeterPhase::EaseOutCurve(2999, 3000, 1000)), 999);
    // Where 32 bits do not wrap, the products agree with them.
    for (int32_t n : {1, 7, 600, 1465})
        for (int32_t i = -1; i <= n + 1; ++i)
        {
            int32_t in = i <= 0 ? 0 : (i >= n ? 1000 : i * i * 1000 / (n * n));
            int32_t out = i <= 0 ? 0 : (i >= n ? 1000 : (2 * i * n - i * i) * 1000 / (n * n));
            int32_t lin = i <= 0 ? 0 : (i >= n ? 1000 : i * 1000 / n);
            ASSERT_EQ(whole(MeterPhase::EaseInCurve(i, n, 1000)), in) << i << "/" << n;
            ASSERT_EQ(whole(MeterPhase::EaseOutCurve(i, n, 1000)), out) << i << "/" << n;
            ASSERT_EQ(whole(MeterPhase::LinearCurve(i, n, 1000)), lin) << i << "/" << n;
        }
    EXPECT_EQ(MeterPhase::GetCurve(7), MeterPhase::GetCurve(0)); // any other type is linear
    EXPECT_EQ(MeterPhase::GetCurve(1), &MeterPhase::EaseInCurve);
}

TEST_F(TeamMeterTest, ACostReachesTheMeterOnlyWhileTheSettingIsOn)
{
    TeamMeter meter(&team);
    meter.Reset();
    meter.AddAndRecompute(5);
    const MeterPhaseState before = meter.ActivePhase().state;
    EXPECT_EQ(before.fillAmount, 500);

    services.costsEnabled = false;
    meter.Add(-3);
    EXPECT_EQ(meter.GetMeterView().GetValue(), 5);
    EXPECT_EQ(std::memcmp(&meter.ActivePhase().state, &before, sizeof before), 0);
    meter.Add(2); // gains still count
    EXPECT_EQ(meter.GetMeterView().GetValue(), 7);

    services.costsEnabled = true;
    meter.Add(-3);
    EXPECT_EQ(meter.GetMeterView().GetValue(), 4);
    EXPECT_EQ(meter.ActivePhase().state.fillAmount, 600);
    meter.Add(-9); // clamped at 0
    EXPECT_EQ(meter.GetMeterView().GetValue(), 0);
    meter.Fill();
    EXPECT_EQ(meter.GetMeterView().GetValue(), 10);
    EXPECT_EQ(meter.ActivePhase().state.fillAmount, 1000); // Fill does not recompute
}

TEST_F(TeamMeterTest, ARampYieldsOnlyToAHigherPriorityDelayAndSteadyAtOnce)
{
    services.SetRow(0, 20, 3, 0, 0, 100, 1000);   // ramps 60 ticks
    services.SetRow(1, 21, 5, 0, 100, 100, 1000); // waits 60 ticks first
    services.SetRow(2, 22, 1, 0, 0, 0, 1000);
    TeamMeter meter(&team);
    meter.Reset();
    meter.ActivePhase().Begin();
    ASSERT_EQ(meter.ActivePhase().GetMode(), 1);

    meter.OnTeamEvent(4); // phase 2 has the lower priority
    EXPECT_EQ(meter.GetPhaseIndex(), 0);
    EXPECT_EQ(meter.GetRequestedPhase(), 2);
    meter.requestedPhase = 1;
    meter.TrySwitchPhase();
    EXPECT_EQ(meter.GetPhaseIndex(), 1);
    EXPECT_EQ(meter.ActivePhase().GetMode(), 0); // its delay

    meter.OnTeamEvent(3); // not a switch code
    EXPECT_EQ(meter.GetPhaseIndex(), 1);
    meter.OnTeamEvent(4); // a delay yields to any request
    EXPECT_EQ(meter.GetPhaseIndex(), 2);
    EXPECT_EQ(meter.ActivePhase().GetMode(), 2); // no delay, no ramp: steady
    meter.requestedPhase = 1;
    meter.TrySwitchPhase(); // steady yields too
    EXPECT_EQ(meter.GetPhaseIndex(), 1);

    // The delay counts down its 60 ticks, then the ramp its 60.
    MeterPhase& p = meter.ActivePhase();
    p.Begin();
    for (int i = 0; i < 59; ++i)
        p.Tick();
    EXPECT_EQ(p.GetMode(), 0);
    p.Tick();
    EXPECT_EQ(p.GetMode(), 1);
    EXPECT_EQ(p.state.ticksLeft, 60);
    p.Tick();
    EXPECT_FLOAT_EQ(p.GetProgress(), 1.0f);
    for (int i = 0; i < 59; ++i)
        p.Tick();
    EXPECT_EQ(p.GetMode(), 2);
}

TEST_F(TeamMeterTest, TheSnapshotImageIsPhaseIndexStateAndRequestedPhase)
{
    auto meter = StartRefill(0);
    for (int i = 0; i < 75; ++i)
        meter->Tick();
    meter->ActivePhase().state.reserved[3] = 0xAB; // copied as it stands
    MemoryStream stream(40);
    GameBinaryWriter writer(stream);
    meter->WriteState(writer);
    ASSERT_EQ(stream.Position(), 40u);
    int32_t index, requested;
    std::memcpy(&index, stream.GetBuffer(), 4);
    std::memcpy(&requested, stream.GetBuffer() + 36, 4);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(std::memcmp(stream.GetBuffer() + 4, &meter->ActivePhase().state, 32), 0);

    TeamMeter copy(&team);
    copy.Reset();
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    copy.ReadState(reader);
    EXPECT_EQ(copy.GetPhaseIndex(), 1);
    EXPECT_EQ(copy.GetRequestedPhase(), 1);
    EXPECT_EQ(std::memcmp(&copy.ActivePhase().state, &meter->ActivePhase().state, 32), 0);

    // A phase index outside 0..2 is refused before anything changes.
    int32_t bad = 3;
    std::memcpy(stream.GetBuffer(), &bad, 4);
    stream.SetPosition(0);
    EXPECT_THROW(copy.ReadState(reader), IndexOutOfRangeError);
    EXPECT_EQ(copy.GetPhaseIndex(), 1);
    EXPECT_EQ(MeterPhaseState::Size, 32);
}

TEST_F(TeamMeterTest, AnIdleTeamAsksForPhaseZero)
{
    auto meter = StartRefill(0);
    unit.actionKind = 0;
    meter->Tick(); // steady: switches at once
    EXPECT_EQ(meter->GetRequestedPhase(), 0);
    EXPECT_EQ(meter->GetPhaseIndex(), 0);
    std::string text;
    meter->AppendStateText(text, 1);
    EXPECT_EQ(text.rfind("  ", 0), 0u);
    EXPECT_NE(text.find("\n    "), std::string::npos); // the requested phase one level deeper
}

} // namespace
