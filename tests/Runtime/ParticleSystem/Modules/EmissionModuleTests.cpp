/*
 * Checks how many particles the emission module gives for a time step or a moved distance, and how
 * many random draws that costs. The module holds the settings, while a separate state carries the
 * fractional remainder, the spacing and the generator from call to call, so the order of calls
 * affects the results. Draw counts are tested beside particle counts because one extra draw would
 * shift every later random value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

namespace
{
ParticleEmissionState Seeded(uint32_t seed)
{
    ParticleEmissionState s;
    s.random = SeedXorshift128(seed);
    return s;
}

// How many generator outputs separate two states.
int DrawsBetween(Xorshift128 from, const Xorshift128& to)
{
    // Steps the copied start state until it equals the target, testing distances 0 to 15; -1 means
    // that no match was found in that range.
    for (int n = 0; n < 16; ++n)
    {
        if (from.x == to.x && from.y == to.y && from.z == to.z && from.w == to.w)
            return n;
        NextXorshift128(from);
    }
    return -1;
}
} // namespace

TEST(EmissionModule, TheDefaultRateEmitsOneParticleEveryTenthOfASecond)
{
    EmissionModule module;
    ParticleEmissionState state = Seeded(7);
    const uint64_t expected[5] = {0, 0, 0, 1, 0};
    const float remainders[5] = {0.3f, 0.6f, 0.9f, 0.2f, 0.5f};
    for (int i = 0; i < 5; ++i)
    {
        uint64_t continuous = 99;
        // Each step adds 10 * 0.03 = 0.3 to the remainder. The fourth reaches 1.2, emits one and
        // keeps 0.2. The 99 above would show if the continuous count were left unwritten.
        EXPECT_EQ(module.EmitOverTime(state, continuous, 0.03f * i, 0.03f * (i + 1), 5.0f), expected[i]) << i;
        EXPECT_EQ(continuous, expected[i]);
        EXPECT_NEAR(state.rateRemainder, remainders[i], 1e-5f);
        EXPECT_NEAR(state.rateSpacing, 1.0f / 0.3f, 1e-4f);
    }
}

TEST(EmissionModule, EveryTimeStepDrawsOnceAndEveryBurstOnceUnlessItsRangeIsEmpty)
{
    EmissionModule module;
    SetCurveScalar(module.rateOverTime, 0.0f);
    module.m_BurstCount = 2;
    module.time[0] = 0.5f;
    module.time[1] = 0.5f;
    module.cnt[1] = 5, module.cntmax[1] = 4; // unchecked: 5 without a draw
    ParticleEmissionState state = Seeded(3);
    Xorshift128 before = state.random;
    uint64_t continuous = 0;
    EXPECT_EQ(module.EmitOverTime(state, continuous, 0.0f, 0.4f, 5.0f), 0u);
    // Neither burst lies in this window and the rate is 0, yet the step still costs its one draw.
    EXPECT_EQ(DrawsBetween(before, state.random), 1);
    before = state.random;
    // Burst 0 gives its default 30 and costs a draw, burst 1 gives 5 without one; with the step's
    // own draw that makes two.
    EXPECT_EQ(module.EmitOverTime(state, continuous, 0.4f, 0.6f, 5.0f), 30u + 5u);
    EXPECT_EQ(continuous, 0u);
    EXPECT_EQ(DrawsBetween(before, state.random), 2);
    EXPECT_EQ(state.rateSpacing, 1.0f);

    // Distance emission with a scalar of exactly 0 draws nothing.
    before = state.random;
    EXPECT_EQ(module.EmitOverDistance(state, Vector3f(10, 0, 0), 0.0f, 0.05f, 5.0f), 0u);
    EXPECT_EQ(DrawsBetween(before, state.random), 0);
}

TEST(EmissionModule, AWrappedStepChargesBothPartsAndCountsBurstsAtBothEnds)
{
    EmissionModule module;
    module.rateOverTime.minMaxState = kMinMaxCurveCurve;
    // Rate 10 t over the normalized cycle time.
    SetLinearCurve(module.rateOverTime.maxCurve, module.rateOverTime.maxPolynomial);
    SetCurveScalar(module.rateOverTime, 10.0f);
    module.m_BurstCount = 2;
    module.time[0] = 0.0f, module.cnt[0] = module.cntmax[0] = 3;
    module.time[1] = 5.0f, module.cnt[1] = module.cntmax[1] = 4;
    ParticleEmissionState state = Seeded(1);
    uint64_t continuous = 0;
    // 0.1 s at the rate of t = 0.02 (0.2/s) and 0.1 s at the rate of t = 1 (10/s).
    const uint64_t total = module.EmitOverTime(state, continuous, 4.9f, 0.1f, 5.0f);
    // The two parts add 0.1 * 10 + 0.1 * 0.2 = 1.02, so one particle comes out and 0.02 remains.
    // The bursts at 5 and at 0 both fall in the wrapped window and add 4 and 3.
    EXPECT_EQ(continuous, 1u);
    EXPECT_NEAR(state.rateRemainder, 0.02f, 1e-4f);
    EXPECT_EQ(total, 1u + 3u + 4u);
    // Negative times count as 0: the burst at 0 fires.
    EXPECT_EQ(module.EmitOverTime(state, continuous, -1.0f, 0.0001f, 5.0f), 3u);
}

TEST(EmissionModule, DistanceEmissionSharesTheRemainder)
{
    EmissionModule module;
    SetCurveScalar(module.rateOverDistance, 2.0f);
    ParticleEmissionState state = Seeded(9);
    state.rateRemainder = 0.25f;
    // Speed 10 for 0.05 s covers 0.5 units, and at 2 per unit that is 1 particle. With the 0.25
    // carried in, the sum is 1.25: one is emitted and 0.25 stays.
    EXPECT_EQ(module.EmitOverDistance(state, Vector3f(0, 10, 0), 1.0f, 0.05f, 5.0f), 1u);
    EXPECT_NEAR(state.rateRemainder, 0.25f, 1e-5f);
    EXPECT_EQ(state.rateSpacing, 1.0f);
    // At rest nothing comes, but a draw is made.
    Xorshift128 before = state.random;
    EXPECT_EQ(module.EmitOverDistance(state, Vector3f(0, 0, 0), 1.0f, 0.05f, 5.0f), 0u);
    EXPECT_EQ(DrawsBetween(before, state.random), 1);
}

TEST(EmissionModule, RandomRangeIntFollowsTheOrderOfItsBounds)
{
    struct Case
    {
        int32_t lo, hi;
    };
    for (const Case& c : {Case{3, 10}, Case{10, 3}, Case{-5, 5}, Case{INT32_MIN, INT32_MAX}})
    {
        Xorshift128 a = SeedXorshift128(42), b = SeedXorshift128(42);
        // The second generator has the same seed, so it yields the raw output that the call under
        // test will consume.
        const uint32_t r = NextXorshift128(b);
        const int32_t v = RandomRangeInt(a, c.lo, c.hi);
        if (c.lo < c.hi)
        {
            // Unsigned arithmetic keeps the width from overflowing on the full int range. For -5
            // to 5 the width is 10, so a raw 27 gives -5 + 7 = 2.
            EXPECT_EQ(v, int32_t(uint32_t(c.lo) + r % (uint32_t(c.hi) - uint32_t(c.lo))));
            EXPECT_GE(v, c.lo);
            EXPECT_LT(v, c.hi);
        }
        else
        {
            // With reversed bounds the first stays inclusive and the second exclusive: 10 and 3
            // give 4 to 10.
            EXPECT_LE(v, c.lo);
            EXPECT_GT(v, c.hi);
        }
    }
    Xorshift128 s = SeedXorshift128(1);
    const Xorshift128 before = s;
    EXPECT_EQ(RandomRangeInt(s, 30, 30), 30);
    EXPECT_EQ(DrawsBetween(before, s), 0);
}
