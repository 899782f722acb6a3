/*
 * Checks small client-side value types by feeding them times, samples, button bits and random
 * numbers by hand. The clock, the input reset and the random range are static hooks; tests that
 * replace one put it back to null at the end, since it would otherwise leak into later tests. The
 * clock cases are about what is carried from one step to the next, and the button cases about the
 * order of Press, Release and Step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/data/client/ClientValues.h"

namespace zz::game
{
namespace
{

TEST(RealtimeDeltaBehaviour, HandsOutWholeMillisecondsAndKeepsTheRest)
{
    RealtimeDeltaBehaviour clock;
    // The first step has no earlier time to compare with, so it only starts the clock and returns
    // 0.
    EXPECT_EQ(clock.StepAt(10.0f), 0.0f);
    EXPECT_TRUE(clock.Started);
    EXPECT_EQ(clock.StepAt(10.0004f), 0.0f);
    // Steps are rounded to the nearest millisecond. 0.4 ms gives 0 and is carried; the next 0.4 ms
    // makes 0.8, which rounds up to 1 ms and leaves -0.2 ms. The wide tolerance allows for float
    // spacing near 10.
    EXPECT_NEAR(clock.StepAt(10.0008f), 0.001f, 1e-7f);
    EXPECT_NEAR(clock.Carry, -0.0002f, 5e-6f);
    EXPECT_FLOAT_EQ(clock.get_Now(), 10.0008f);
}

TEST(RealtimeDeltaBehaviour, LongPauseGivesOneSecondAndTimeBackAddsNothing)
{
    RealtimeDeltaBehaviour clock;
    clock.StepAt(1.0f);
    // Three seconds passed but one is handed out. The other two are dropped, as the small Carry
    // shows, so they do not come back in later steps.
    EXPECT_EQ(clock.StepAt(4.0f), 1.0f);
    EXPECT_LT(std::fabs(clock.Carry), 0.0005f);

    const float carry = clock.Carry;
    EXPECT_EQ(clock.StepAt(2.0f), 0.0f);
    EXPECT_EQ(clock.Carry, carry);
    // The next step counts from the earlier time, not the later one.
    EXPECT_NEAR(clock.StepAt(2.010f), 0.010f, 1e-6f);
}

TEST(RealtimeDeltaBehaviour, ResetClockStartsFromTheClock)
{
    RealtimeDeltaBehaviour::clock = [] { return 5.0f; };
    RealtimeDeltaBehaviour clock;
    clock.ResetClock();
    EXPECT_TRUE(clock.Started);
    EXPECT_EQ(clock.LastTime, 5.0f);
    RealtimeDeltaBehaviour::clock = [] { return 5.25f; };
    EXPECT_NEAR(clock.Step(), 0.25f, 1e-6f);
    RealtimeDeltaBehaviour::clock = nullptr;
}

TEST(TimingAccumulator, LowStaysZeroForNonNegativeSamples)
{
    TimingAccumulator t;
    // A low value from before Reset must not survive it.
    t.Add(-3.0f);
    t.Reset();
    for (float s : {0.5f, 2.0f, 0.0f})
        t.Add(s);
    // Low starts at 0, not at the first sample, so only a negative sample can move it.
    EXPECT_EQ(t.Low, 0.0f);
    EXPECT_FLOAT_EQ(t.Total, 2.5f);
    EXPECT_FLOAT_EQ(t.Average(2), 1.25f);
    // The caller passes the count: 2.5 over 2 gives 1.25, and a count of 0 gives 0 instead of a
    // division by zero.
    EXPECT_EQ(t.Average(0), 0.0f);
    t.Add(-1.0f);
    EXPECT_EQ(t.Low, -1.0f);
}

TEST(VirtualButtonState, AxisPrefersRightAndUp)
{
    struct Case
    {
        int32_t bits;
        float x, y;
    };
    using V = VirtualButtonState;
    // Opposite buttons do not cancel out: with left and right both down, x is 1, not 0.
    for (Case c : {Case{V::kRight | V::kLeft, 1, 0}, Case{V::kLeft, -1, 0}, Case{V::kUp | V::kDown, 0, 1},
                   Case{V::kDown, 0, -1}, Case{V::kDown | V::kLeft, -1, -1}, Case{0, 0, 0}})
    {
        V state;
        state.Press(c.bits);
        state.Step();
        EXPECT_EQ(state.get_Axis().x, c.x) << c.bits;
        EXPECT_EQ(state.get_Axis().y, c.y) << c.bits;
    }
}

TEST(VirtualButtonState, PressAndReleaseAcrossSteps)
{
    using V = VirtualButtonState;
    V state;
    state.Press(V::kUp);
    // Press only marks the bit as pending. It counts as pressed until Step makes it current, and
    // as held from then on.
    EXPECT_EQ(state.PressedBits(), V::kUp);  // before Step runs
    state.Step();
    EXPECT_TRUE(state.IsHeld(V::kUp));
    state.Step();  // still pending: held
    EXPECT_TRUE(state.IsHeld(V::kUp));
    EXPECT_EQ(state.PressedBits(), 0);

    state.Release(V::kUp);
    state.Step();
    EXPECT_EQ(state.Previous, V::kUp);
    state.Step();
    // Pressed in the step after the one that saw the release: pressed
    // already before Step runs.
    state.Press(V::kUp);
    EXPECT_EQ(state.PressedBits(), V::kUp);
    EXPECT_TRUE(state.WasPressed(V::kUp));
    EXPECT_FALSE(state.IsHeld(V::kUp));
    state.Step();
    state.Release(V::kUp);
    // Release works the same way: the bit is still current until the next Step, so nothing is
    // reported as released yet.
    EXPECT_FALSE(state.WasReleased(V::kUp));  // still current
    EXPECT_EQ(state.ReleasedBits(), 0);
    state.Step();
    EXPECT_EQ(state.ReleasedBits(), V::kUp);
}

TEST(VirtualButtonState, ResetClearsAndRunsTheInputReset)
{
    static int resets = 0;
    VirtualButtonState::InputReset = [] { ++resets; };
    VirtualButtonState state;
    state.Press(VirtualButtonState::kRight);
    state.Step();
    state.Reset();
    EXPECT_EQ(resets, 1);
    // The OR is zero only when all three words are zero.
    EXPECT_EQ(state.get_Current() | state.Pending | state.Previous, 0);
    EXPECT_EQ(state.get_Axis().x, 0.0f);
    VirtualButtonState::InputReset = nullptr;
}

TEST(RandomisedDefaults, DrawsSpanThenPickInclusive)
{
    static std::vector<std::pair<int32_t, int32_t>> calls;
    calls.clear();
    // The engine's integer range excludes max: answer the top of each.
    RandomisedDefaults::range = [](int32_t min, int32_t max) {
        calls.emplace_back(min, max);
        return max - 1;
    };
    // The constructor draws twice, and the second range depends on the first result. Span 10 asks
    // for 0 to 11, and since max is excluded, Pick can be anything from 0 to 10, Span included.
    RandomisedDefaults d;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::pair<int32_t, int32_t>{8, 11}));
    EXPECT_EQ(d.Span, 10);
    EXPECT_EQ(calls[1], (std::pair<int32_t, int32_t>{0, 11}));
    EXPECT_EQ(d.Pick, 10);
    EXPECT_EQ(d.FirstValue, 1);
    EXPECT_EQ(d.SecondValue, -1);
    EXPECT_EQ(d.Cap, 10);
    RandomisedDefaults::range = nullptr;
}

} // namespace
} // namespace zz::game
