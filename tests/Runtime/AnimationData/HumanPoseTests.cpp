// Human pose arithmetic: masked copies and blends, accumulation with sign
// alignment (against numpy), composition and relative poses (glm), mirroring.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "NumpyPeer.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"

using namespace zuzuvoz;

namespace
{
// Four independent normal values, normalised, give uniformly spread rotations with either sign of
// w. The order in which the four arguments are drawn is up to the compiler, so tests should
// compare against these poses and not against stored numbers.
float4 RandomQuat(std::mt19937& rng)
{
    std::normal_distribution<float> n;
    return animmath::QuatNormalize(float4(n(rng), n(rng), n(rng), n(rng)));
}

// The same seed gives the same pose within a build. Scales stay between 0.8 and 1.2, so none is
// zero and relative poses can divide by them. Goal weights, hints and look-at weights are nonzero
// constants, which makes a reset of them visible.
HumanPose RandomPose(uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    HumanPose p;
    auto x = [&](xform& out) {
        out.t = float3(u(rng), u(rng), u(rng));
        out.q = RandomQuat(rng);
        out.s = float3(1 + 0.2f * u(rng), 1 + 0.2f * u(rng), 1 + 0.2f * u(rng));
    };
    x(p.m_RootX);
    for (HumanGoal& g : p.m_GoalArray)
    {
        x(g.m_X);
        g.m_WeightT = 0.5f;
        g.m_HintT = float3(1, 2, 3);
    }
    for (float& m : p.m_DoFArray)
        m = u(rng);
    for (int i = 0; i < 20; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = u(rng);
        p.m_RightHandPose.m_DoFArray[i] = u(rng);
    }
    for (float3& t : p.m_TDoFArray)
        t = float3(u(rng), u(rng), u(rng));
    p.m_LookAtWeight = float4(0.1f, 0.2f, 0.3f, 0.4f);
    return p;
}

// Compares raw bytes: 0 and -0 differ, a NaN equals its own copy, and padding would count as well.
bool SameBits(const HumanPose& a, const HumanPose& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// No sign alignment here: q and -q fail. Callers use this to check that an operation also returns
// the expected sign, not merely the same rotation.
void ExpectNear(const float4& a, const float4& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}
void ExpectNear(const float3& a, const float3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// The rotation must be +1 in w; the equivalent -1 is rejected.
void ExpectIdentity(const xform& x)
{
    ExpectNear(x.t, float3(0, 0, 0), 1e-6f);
    ExpectNear(x.q, float4(0, 0, 0, 1), 1e-6f);
    ExpectNear(x.s, float3(1, 1, 1), 1e-6f);
}

// Takes bit indices, not bit values, and starts from a default mask, which selects nothing.
HumanPoseMask Mask(std::initializer_list<uint32_t> bits)
{
    HumanPoseMask m;
    for (uint32_t b : bits)
        human::SetMaskBit(m, b, true);
    return m;
}
} // namespace

TEST(HumanPose, BlendLeavesTheTargetForNoWeightAndCopiesSelectedPartsFromOne)
{
    const HumanPose src = RandomPose(1);
    const HumanPose start = RandomPose(2);
    // Selects the root, muscle 3, goal 2 (bit 55), the left hand and translation offset 6. The
    // checks below pair each of the last four with an unselected neighbour, so an index off by one
    // fails.
    const HumanPoseMask mask = Mask({human::kMaskRootBit, human::kMaskFirstMuscleBit + 3, 55, human::kMaskLeftHandBit,
                                     human::kMaskFirstTDoFBit + 6});
    // NaN compares false with everything, so an early exit written as "w <= 0" would let it
    // through and spoil the pose. All three weights must leave the target bit for bit.
    for (float w : {0.0f, -1.0f, std::nanf("")})
    {
        HumanPose dst = start;
        BlendHumanPoseMasked(dst, src, mask, w);
        EXPECT_TRUE(SameBits(dst, start)) << w;
    }
    // Weights of 1 and above must copy exactly. Interpolating with 1 could differ in the last
    // bits, and 2 would overshoot the source.
    for (float w : {1.0f, 2.0f})
    {
        HumanPose dst = start;
        BlendHumanPoseMasked(dst, src, mask, w);
        EXPECT_EQ(std::memcmp(&dst.m_RootX, &src.m_RootX, sizeof(xform)), 0);
        EXPECT_EQ(std::memcmp(&dst.m_GoalArray[2].m_X, &src.m_GoalArray[2].m_X, sizeof(xform)), 0);
        EXPECT_EQ(std::memcmp(&dst.m_GoalArray[1].m_X, &start.m_GoalArray[1].m_X, sizeof(xform)), 0);
        EXPECT_EQ(dst.m_DoFArray[3], src.m_DoFArray[3]);
        EXPECT_EQ(dst.m_DoFArray[4], start.m_DoFArray[4]);
        EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[7], src.m_LeftHandPose.m_DoFArray[7]);
        EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[7], start.m_RightHandPose.m_DoFArray[7]);
        EXPECT_EQ(dst.m_TDoFArray[6].y, src.m_TDoFArray[6].y);
        EXPECT_EQ(dst.m_TDoFArray[5].y, start.m_TDoFArray[5].y);
        // The root and goal bits cover transforms only, so goal weights stay with the target.
        EXPECT_EQ(dst.m_GoalArray[2].m_WeightT, start.m_GoalArray[2].m_WeightT);
    }
    // A half blend: muscles halfway, rotations the normalised halfway sum.
    HumanPose dst = start;
    BlendHumanPoseMasked(dst, src, mask, 0.5f);
    EXPECT_NEAR(dst.m_DoFArray[3], 0.5f * (start.m_DoFArray[3] + src.m_DoFArray[3]), 1e-6f);
    const glm::quat a(start.m_RootX.q.w, start.m_RootX.q.x, start.m_RootX.q.y, start.m_RootX.q.z);
    glm::quat b(src.m_RootX.q.w, src.m_RootX.q.x, src.m_RootX.q.y, src.m_RootX.q.z);
    // Flipping b when the dot product is negative takes the shorter way round. The halfway factor
    // 0.5 is left out because normalising removes it, and the result stays on the start pose's
    // side, which the comparison without sign alignment needs.
    if (glm::dot(a, b) < 0)
        b = -b;
    const glm::quat mid = glm::normalize(a + b);
    ExpectNear(dst.m_RootX.q, float4(mid.x, mid.y, mid.z, mid.w), 1e-5f);

    HumanPose added = start;
    AddHumanPoseMasked(added, src, mask, 0.0f);
    EXPECT_TRUE(SameBits(added, start));
}

TEST(HumanPose, AccumulationAlignsSignsAndFillsMissingWeightWithIdentity)
{
    HumanPose q = RandomPose(3), minus = q;
    // The same rotation with the opposite sign. Added without alignment the two would cancel to
    // zero; aligned, they give twice the first one.
    minus.m_RootX.q = animmath::Scale(q.m_RootX.q, -1.0f);
    HumanPose acc;
    // Accumulation starts from all zeros and not from the identity, which would otherwise add
    // weight of its own to the sum.
    ZeroHumanPose(acc);
    AccumulateHumanPose(acc, q, 1.0f);
    AccumulateHumanPose(acc, minus, 1.0f);
    ExpectNear(acc.m_RootX.q, animmath::Scale(q.m_RootX.q, 2.0f), 1e-6f);

    ZeroHumanPose(acc);
    AccumulateHumanPose(acc, q, 0.25f);
    NormalizeAccumulatedHumanPose(acc, 0.25f);
    const float4 r = q.m_RootX.q;
    // The missing weight of 0.75 goes to the identity, whose only nonzero part is w. A source w of
    // 0.6 gives 0.15 + 0.75 = 0.9 before normalising. Muscles have zero as their neutral value, so
    // they simply stay at a quarter.
    const glm::quat expect = glm::normalize(glm::quat(0.25f * r.w + 0.75f, 0.25f * r.x, 0.25f * r.y, 0.25f * r.z));
    ExpectNear(acc.m_RootX.q, float4(expect.x, expect.y, expect.z, expect.w), 1e-6f);
    EXPECT_NEAR(acc.m_DoFArray[10], 0.25f * q.m_DoFArray[10], 1e-7f);

    // Three poses against numpy, weights short of and beyond 1.
    for (const std::vector<float>& weights : {std::vector<float>{0.2f, 0.3f, 0.1f}, {0.7f, 0.6f, 0.4f}})
    {
        // The input is the pose count, the three weights and then eleven numbers for each pose, 37
        // in all. The weights sum to 0.6 in one round and 1.7 in the other.
        std::vector<float> in{3.0f};
        in.insert(in.end(), weights.begin(), weights.end());
        ZeroHumanPose(acc);
        float sum = 0;
        for (int i = 0; i < 3; ++i)
        {
            HumanPose p = RandomPose(10 + i);
            // Negating the middle pose's rotation makes sure that sign alignment is exercised.
            if (i == 1)
                p.m_RootX.q = animmath::Scale(p.m_RootX.q, -1.0f);
            AccumulateHumanPose(acc, p, weights[i]);
            sum += weights[i];
            const float4& pq = p.m_RootX.q;
            // This order is shared with the script and with the output read below: rotation 0 to
            // 3, translation 4 to 6, then four single values at 7 to 10. Reordering it means
            // changing all three places.
            in.insert(in.end(), {pq.x, pq.y, pq.z, pq.w, p.m_RootX.t.x, p.m_RootX.t.y, p.m_RootX.t.z, p.m_DoFArray[0],
                                 p.m_LeftHandPose.m_DoFArray[19], p.m_TDoFArray[2].z, p.m_DoFArray[51]});
        }
        NormalizeAccumulatedHumanPose(acc, sum);
        std::vector<float> out;
        // Fatal assertions are used here and on the size, so that a failed run ends the test
        // before out is indexed.
        ASSERT_TRUE(RunNumpyPeer("human_pose_mix.py", in, out));
        ASSERT_EQ(out.size(), 11u);
        ExpectNear(acc.m_RootX.q, float4(out[0], out[1], out[2], out[3]), 2e-6f);
        ExpectNear(acc.m_RootX.t, float3(out[4], out[5], out[6]), 2e-6f);
        EXPECT_NEAR(acc.m_DoFArray[0], out[7], 2e-6f);
        EXPECT_NEAR(acc.m_LeftHandPose.m_DoFArray[19], out[8], 2e-6f);
        EXPECT_NEAR(acc.m_TDoFArray[2].z, out[9], 2e-6f);
        EXPECT_NEAR(acc.m_DoFArray[51], out[10], 2e-6f);
    }
}

TEST(HumanPose, MaskedCopiesResetWhatTheMaskLeavesOut)
{
    const HumanPose src = RandomPose(4);
    HumanPose dst = RandomPose(5);
    // An empty mask does not mean "keep the target": unselected parts are reset to their neutral
    // values. The target starts random so that a part left alone would show.
    CopyHumanPoseMasked(dst, src, HumanPoseMask());
    ExpectIdentity(dst.m_RootX);
    for (const HumanGoal& g : dst.m_GoalArray)
    {
        ExpectIdentity(g.m_X);
        EXPECT_EQ(g.m_WeightT, 0.5f); // untouched by every operation
    }
    for (float m : dst.m_DoFArray)
        EXPECT_EQ(m, 0.0f);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[i], 0.0f);
    EXPECT_EQ(dst.m_TDoFArray[3].x, 0.0f);

    HumanPose full = RandomPose(6);
    CopyHumanPoseMasked(full, src, human::FullHumanPoseMask());
    EXPECT_EQ(std::memcmp(full.m_DoFArray, src.m_DoFArray, sizeof src.m_DoFArray), 0);
    EXPECT_EQ(std::memcmp(&full.m_GoalArray[3].m_X, &src.m_GoalArray[3].m_X, sizeof(xform)), 0);

    HumanPose masked = src;
    // The in-place form follows the same rule. Bit 54 keeps goal 1 and muscle 51 is the last one,
    // so both ends of neighbouring ranges are touched, while goal 0 and muscle 50 are reset.
    ApplyHumanPoseMask(masked, Mask({human::kMaskFirstMuscleBit + 51, 54}));
    EXPECT_EQ(masked.m_DoFArray[51], src.m_DoFArray[51]);
    EXPECT_EQ(masked.m_DoFArray[50], 0.0f);
    EXPECT_EQ(std::memcmp(&masked.m_GoalArray[1].m_X, &src.m_GoalArray[1].m_X, sizeof(xform)), 0);
    ExpectIdentity(masked.m_GoalArray[0].m_X);
}

TEST(HumanPose, RelativeAndComposeAreInversesAndMatchGlm)
{
    const HumanPose a = RandomPose(7), b = RandomPose(8);
    HumanPose rel;
    // A pose relative to itself. The muscles are exactly zero because x - x is, while the
    // transforms pass through products and need a tolerance.
    RelativeHumanPose(rel, a, a);
    ExpectIdentity(rel.m_RootX);
    for (const HumanGoal& g : rel.m_GoalArray)
        ExpectIdentity(g.m_X);
    for (float m : rel.m_DoFArray)
        EXPECT_EQ(m, 0.0f);

    // compose(b, relative(a, b)) gives a back where b has unit scale.
    HumanPose unitB = b;
    unitB.m_RootX.s = float3(1, 1, 1);
    RelativeHumanPose(rel, a, unitB);
    HumanPose back;
    ComposeHumanPoses(back, unitB, rel);
    ExpectNear(back.m_RootX.t, a.m_RootX.t, 1e-5f);
    ExpectNear(back.m_RootX.q, a.m_RootX.q, 1e-5f);
    EXPECT_NEAR(back.m_DoFArray[20], a.m_DoFArray[20], 1e-6f);

    // Composition in place: the goal product of glm.
    HumanPose c = a;
    // The output is also the first operand. The new translation needs the old rotation and scale,
    // so overwriting those first would give a wrong position. The expected value comes from a,
    // which is untouched.
    ComposeHumanPoses(c, c, b);
    const xform& x = a.m_GoalArray[1].m_X;
    const xform& y = b.m_GoalArray[1].m_X;
    const glm::quat qx(x.q.w, x.q.x, x.q.y, x.q.z), qy(y.q.w, y.q.x, y.q.y, y.q.z);
    // The second translation is scaled, rotated and then offset by the first transform, the usual
    // parent-to-child order.
    const glm::vec3 t = glm::vec3(x.t.x, x.t.y, x.t.z) +
                        qx * (glm::vec3(x.s.x, x.s.y, x.s.z) * glm::vec3(y.t.x, y.t.y, y.t.z));
    const glm::quat q = qx * qy;
    ExpectNear(c.m_GoalArray[1].m_X.t, float3(t.x, t.y, t.z), 1e-5f);
    ExpectNear(c.m_GoalArray[1].m_X.q, float4(q.x, q.y, q.z, q.w), 1e-5f);
    EXPECT_NEAR(c.m_TDoFArray[0].y, a.m_TDoFArray[0].y + b.m_TDoFArray[0].y, 1e-6f);

    HumanPose scaled;
    ScaleHumanPose(scaled, a, 0.0f);
    // The identity rotation, with the sign of the source's w.
    ExpectNear(scaled.m_RootX.t, float3(0, 0, 0), 0.0f);
    EXPECT_EQ(std::fabs(scaled.m_RootX.q.w), 1.0f);
    EXPECT_EQ(scaled.m_RootX.q.x, 0.0f);
    EXPECT_EQ(scaled.m_DoFArray[5], 0.0f);
}

TEST(HumanPose, MirroringTwiceGivesThePoseBackAndSwapsSides)
{
    const HumanPose p = RandomPose(9);
    HumanPose m = p;
    MirrorHumanPose(m);
    EXPECT_EQ(m.m_DoFArray[0], p.m_DoFArray[0]);   // front-back kept
    EXPECT_EQ(m.m_DoFArray[1], -p.m_DoFArray[1]);  // left-right flipped
    // Each leg has eight muscles, from 18 and from 26, and each arm nine, from 34 and from 43.
    // Mirroring therefore swaps muscle 18 with 26 and 34 with 43.
    EXPECT_EQ(m.m_DoFArray[18], p.m_DoFArray[26]); // legs exchanged
    EXPECT_EQ(m.m_DoFArray[43], p.m_DoFArray[34]); // arms exchanged
    EXPECT_EQ(m.m_LeftHandPose.m_DoFArray[4], p.m_RightHandPose.m_DoFArray[4]);
    EXPECT_EQ(m.m_TDoFArray[3].x, -p.m_TDoFArray[4].x);
    // Goals swap in pairs and have x negated, a reflection across the plane x = 0. The weight
    // checked next stays in its own slot and does not travel with the transform.
    EXPECT_EQ(m.m_GoalArray[0].m_X.t.x, -p.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(m.m_GoalArray[0].m_WeightT, p.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(m.m_RootX.t.x, -p.m_RootX.t.x);
    EXPECT_EQ(m.m_RootX.q.y, -p.m_RootX.q.y);
    MirrorHumanPose(m);
    // The second mirroring must bring back the sign of each rotation too, since this comparison
    // does not align signs. Translations, muscles and offsets are only swapped and negated, which
    // loses no bits, so those are compared exactly.
    ExpectNear(m.m_RootX.q, p.m_RootX.q, 1e-6f);
    for (int g = 0; g < 4; ++g)
    {
        ExpectNear(m.m_GoalArray[g].m_X.q, p.m_GoalArray[g].m_X.q, 1e-6f);
        ExpectNear(m.m_GoalArray[g].m_X.t, p.m_GoalArray[g].m_X.t, 0.0f);
    }
    EXPECT_EQ(std::memcmp(m.m_DoFArray, p.m_DoFArray, sizeof p.m_DoFArray), 0);
    EXPECT_EQ(std::memcmp(m.m_TDoFArray, p.m_TDoFArray, sizeof p.m_TDoFArray), 0);
}
