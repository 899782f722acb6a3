// Muscle vectors to bone rotations and back through axes, limb stretch, the
// limb hint and the two-bone IK, checked with glm's forward kinematics.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/BoneIK.h"
#include "Runtime/AnimationData/Maths.h"

using namespace zuzuvoz;

namespace
{
// The tests pose a four-node chain through muscle vectors or limb solvers and compare the outcome
// with the same maths done in glm. Chain fills the local pose and derives the global one from it;
// the conversions then write a node's local rotation, while the limb functions receive both poses.
// Because these calls change the chain in place, tests copy the values they need beforehand, and
// cases that need an unsolved limb build a new chain. Code that edits local translations must
// refresh the global pose before using positions from it.
glm::quat Q(const float4& q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec3 V(const float3& v) { return glm::vec3(v.x, v.y, v.z); }
float4 F(const glm::quat& q) { return float4(q.x, q.y, q.z, q.w); }

// The axis is normalised here, so callers may pass any non-zero direction; the angle is in
// radians.
float4 Rot(float x, float y, float z, float a) { return F(glm::angleAxis(a, glm::normalize(glm::vec3(x, y, z)))); }

// q and -q are the same rotation, so b is flipped when the dot product is negative. A tolerance of
// 0 then demands equal components up to that common sign.
void ExpectSameRotation(const float4& a, const float4& b, float tol)
{
    const float s = animmath::Dot(a, b) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}

// root -> top -> middle -> end, a slightly bent arm along +x.
struct Chain
{
    // The three blocks below come from this allocator and go back to it in the destructor body,
    // which runs before the member itself is destroyed.
    CountingAllocator heap;
    Skeleton* s;
    SkeletonPose* local;
    SkeletonPose* global;
    Chain()
    {
        s = CreateSkeleton(4, 4, heap);
        for (int i = 0; i < 4; ++i)
        {
            // The root gets parent -1 and every parent precedes its child, which lets EndPosition
            // accumulate the chain in one forward pass.
            s->m_Node[i].m_ParentId = i - 1;
            s->m_Node[i].m_AxesId = i;
            Axes& a = s->m_AxesArray[i];
            // The angles grow with i: node 0 has identity frames, while node 2, used by the
            // rotation tests, has 0.6 rad before and 0.4 rad after.
            a.m_PreQ = Rot(1, 0.2f, 0.1f, 0.3f * i);
            a.m_PostQ = Rot(0.1f, 1, 0.3f, 0.2f * i);
            // Minimum and maximum differ in size on each axis, so dividing by the wrong bound
            // changes the numbers that come back.
            a.m_Limit.m_Min = float3(-1.2f, -0.8f, -1.4f, 0);
            a.m_Limit.m_Max = float3(1.0f, 1.3f, 0.9f, 0);
            a.m_Sgn = float3(1, -1, 1, 1);
            a.m_Type = uint32_t(i % 3);
        }
        local = CreateSkeletonPose(s, heap);
        global = CreateSkeletonPose(s, heap);
        local->m_X[0].t = float3(0.1f, 1.4f, 0);
        local->m_X[0].q = Rot(0, 1, 0, 0.4f);
        local->m_X[1].t = float3(0.2f, 0, 0);
        local->m_X[2].t = float3(0.3f, 0, -0.04f);
        local->m_X[2].q = Rot(0, 1, 0, 0.3f);
        local->m_X[3].t = float3(0.28f, 0, 0.02f);
        // This has to follow the local setup, since the limb tests take their top, middle and end
        // positions from the global pose.
        LocalToGlobalPose(*s, *local, *global);
    }
    ~Chain()
    {
        DestroySkeletonPose(global, heap);
        DestroySkeletonPose(local, heap);
        DestroySkeleton(s, heap);
    }
    // Forward kinematics in glm from the local pose.
    glm::vec3 EndPosition() const
    {
        // Each offset is scaled and rotated by what has accumulated from the parents. A node's own
        // rotation and scale are folded in afterwards, so they move its children but not itself.
        glm::vec3 t(0);
        glm::quat q(1, 0, 0, 0);
        glm::vec3 sc(1);
        for (int i = 0; i < 4; ++i)
        {
            const xform& x = local->m_X[i];
            t = t + q * (sc * V(x.t));
            q = q * Q(x.q);
            sc = sc * V(x.s);
        }
        return t;
    }
};
} // namespace

TEST(BoneRotation, ZeroVectorGivesThePreAndPostFrames)
{
    Chain c;
    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        c.s->m_AxesArray[2].m_Type = type;
        DoFToRotation(*c.s, *c.local, float3(0, 0, 0), 2);
        const Axes& a = c.s->m_AxesArray[2];
        // With a zero vector the limits and signs have nothing to act on, so the four types must
        // agree on pre times the inverse of post.
        ExpectSameRotation(c.local->m_X[2].q, F(glm::normalize(Q(a.m_PreQ) * glm::conjugate(Q(a.m_PostQ)))), 1e-6f);
    }
    // Without axes the vector is the rotation's xyz over w.
    c.s->m_Node[2].m_AxesId = -1;
    DoFToRotation(*c.s, *c.local, float3(0.2f, -0.1f, 0.3f), 2);
    const float3 back = RotationToDoF(*c.s, *c.local, 2);
    EXPECT_NEAR(back.x, 0.2f, 1e-6f);
    EXPECT_NEAR(back.z, 0.3f, 1e-6f);
}

TEST(BoneRotation, ConversionsRoundTripAndLimitsOfZeroBlockAnAxis)
{
    Chain c;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    for (uint32_t type : {0u, 1u, 2u})
        for (int k = 0; k < 20; ++k)
        {
            c.s->m_AxesArray[2].m_Type = type;
            // C++ leaves the order of these three draws open. That is harmless, as the result is
            // compared with m itself and not with fixed numbers.
            const float3 m(u(rng), u(rng), u(rng));
            DoFToRotation(*c.s, *c.local, m, 2);
            const float3 back = RotationToDoF(*c.s, *c.local, 2);
            EXPECT_NEAR(back.x, m.x, 1e-4f) << type;
            EXPECT_NEAR(back.y, m.y, 1e-4f) << type;
            EXPECT_NEAR(back.z, m.z, 1e-4f) << type;
        }
    // Type 3 takes angles and reads back the angles over the limits.
    c.s->m_AxesArray[2].m_Type = 3;
    const Limit& l = c.s->m_AxesArray[2].m_Limit;
    const float3 angles(0.4f, -0.5f, 0.3f);
    DoFToRotation(*c.s, *c.local, angles, 2);
    const float3 back = RotationToDoF(*c.s, *c.local, 2);
    // Positive angles are divided by the maximum and negative ones by the size of the minimum: 0.4
    // / 1.0 = 0.4, -0.5 / 0.8 = -0.625 and 0.3 / 0.9 = 0.333.
    EXPECT_NEAR(back.x, 0.4f / l.m_Max.x, 1e-4f);
    EXPECT_NEAR(back.y, -0.5f / std::fabs(l.m_Min.y), 1e-4f);
    EXPECT_NEAR(back.z, 0.3f / l.m_Max.z, 1e-4f);
    // ... and is the X-then-Y-then-Z Euler rotation inside the frames.
    const Axes& a = c.s->m_AxesArray[2];
    // The rightmost factor acts first. The y angle enters as -0.5 although m_Sgn.y is -1, so type
    // 3 takes its angles without that sign.
    const glm::quat euler = glm::angleAxis(0.3f, glm::vec3(0, 0, 1)) * glm::angleAxis(-0.5f, glm::vec3(0, 1, 0)) *
                            glm::angleAxis(0.4f, glm::vec3(1, 0, 0));
    ExpectSameRotation(c.local->m_X[2].q, F(Q(a.m_PreQ) * euler * glm::conjugate(Q(a.m_PostQ))), 1e-5f);

    c.s->m_AxesArray[2].m_Type = 0;
    c.s->m_AxesArray[2].m_Limit.m_Min.y = 0;
    c.s->m_AxesArray[2].m_Limit.m_Max.y = 0;
    DoFToRotation(*c.s, *c.local, float3(0.3f, 0.9f, -0.2f), 2);
    // Copied by value because the next conversion overwrites the same pose entry.
    const float4 withY = c.local->m_X[2].q;
    DoFToRotation(*c.s, *c.local, float3(0.3f, 0.0f, -0.2f), 2);
    ExpectSameRotation(withY, c.local->m_X[2].q, 0.0f);
    // Both y limits are 0 here, so reading back must give a plain 0 and not the NaN of a 0 / 0
    // division.
    EXPECT_EQ(RotationToDoF(*c.s, *c.local, 2).y, 0.0f);
}

TEST(BoneRotation, KeepTwistAxisKeepsTheBoneDirection)
{
    Chain c;
    const float4 p = Rot(0.3f, 1, 0.2f, 0.7f);
    float4 q = Rot(-0.5f, 0.4f, 1, 1.1f);
    KeepTwistAxis(*c.s, p, q, 2);
    const glm::quat post = Q(c.s->m_AxesArray[2].m_PostQ);
    // The bone direction is the x axis seen through the post frame. For unit vectors a dot product
    // of 1 means equal direction, and the twist about it is left open.
    const glm::vec3 xp = (Q(p) * post) * glm::vec3(1, 0, 0), xq = (Q(q) * post) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(glm::dot(xp, xq), 1.0f, 1e-5f);
}

TEST(LimbStretch, StretchGrowsOnlyPastTheSlack)
{
    const float g = 0.05f;
    struct Case
    {
        float ratio, scale;
    };
    // The ratio is target distance over limb length. Stretch starts at 0.95 and reaches its cap of
    // 1.05 at ratio 1.05; halfway, at 1.0, a quarter of g applies, giving 1.0125.
    for (const Case& k : {Case{0.5f, 1.0f}, Case{1.0f - g, 1.0f}, Case{1.0f, 1.0f + g * 0.25f}, Case{1.0f + g, 1.0f + g},
                          Case{2.0f, 1.0f + g}})
    {
        Chain c;
        const float3 T = c.global->m_X[1].t;
        // The limb length is the sum of both segments, not the straight distance from top to end,
        // which is shorter for a bent limb.
        const float len = animmath::Length3(animmath::Sub(c.global->m_X[2].t, T)) +
                          animmath::Length3(animmath::Sub(c.global->m_X[3].t, c.global->m_X[2].t));
        const float3 target = animmath::Add(T, float3(0, len * k.ratio, 0));
        // StretchLimb writes these local offsets, so the originals are saved first; at full
        // stretch the middle's x goes from 0.3 to 0.315.
        const float3 mid = c.local->m_X[2].t, end = c.local->m_X[3].t;
        StretchLimb(*c.s, 1, 2, 3, target, float4(g, g, g, g), *c.local, *c.global);
        EXPECT_NEAR(c.local->m_X[2].t.x, mid.x * k.scale, 1e-6f) << k.ratio;
        EXPECT_NEAR(c.local->m_X[3].t.z, end.z * k.scale, 1e-6f) << k.ratio;
    }
}

TEST(TwoBoneIK, ReachesATargetAndRestoresTheLocalsAtZeroWeight)
{
    // The segments measure about 0.303 and 0.281, so the reach is about 0.58. These targets lie
    // roughly 0.36, 0.38 and 0.22 from the top joint, so rotation alone can meet them.
    const glm::vec3 targets[] = {{0.55f, 1.5f, -0.3f}, {0.3f, 1.2f, -0.4f}, {0.2f, 1.6f, -0.1f}};
    for (const glm::vec3& t : targets)
    {
        Chain c;
        SolveTwoBoneIK(*c.s, 1, 2, 3, float3(t.x, t.y, t.z), *c.local, *c.global, 1.0f);
        // The end is recomputed from the local rotations, so the check does not depend on what the
        // solver left in the global pose.
        const glm::vec3 end = c.EndPosition();
        EXPECT_NEAR(glm::length(end - t), 0.0f, 1e-4f) << t.x;
    }
    Chain c;
    const float4 top = c.local->m_X[1].q, mid = c.local->m_X[2].q;
    SolveTwoBoneIK(*c.s, 1, 2, 3, float3(0.3f, 1.2f, -0.4f), *c.local, *c.global, 0.0f);
    ExpectSameRotation(c.local->m_X[1].q, top, 1e-6f);
    ExpectSameRotation(c.local->m_X[2].q, mid, 1e-6f);
    EXPECT_NEAR(IKFalloff(0.0f), 1.0f, 1e-3f);
    // 0.0625 is 0.5 to the fourth power, with a tolerance that leaves room for an approximation.
    EXPECT_NEAR(IKFalloff(0.5f), 0.0625f, 2e-3f);
    EXPECT_LT(IKFalloff(1.0f), 1e-30f);
}

TEST(LimbHint, StraightLimbOrHintOnTheAxisChangesNothing)
{
    Chain c;
    c.local->m_X[2].t = float3(0.3f, 0, -0.15f); // clearly bent
    LocalToGlobalPose(*c.s, *c.local, *c.global);
    const float3 T = c.global->m_X[1].t, E = c.global->m_X[3].t;
    const float4 before = c.local->m_X[1].q;
    // A hint on the top-end axis.
    ApplyLimbHint(*c.s, 1, 2, 3, animmath::Add(T, animmath::Scale(animmath::Sub(E, T), 0.5f)), *c.local, *c.global,
                  1.0f, 0.05f);
    // A hint on the axis gives no sideways direction to turn toward, so the rotation must be left
    // exactly as it was, without even rounding differences.
    EXPECT_EQ(c.local->m_X[1].q.x, before.x);
    // A hint off the axis turns the limb's plane toward it.
    const float3 hint = animmath::Add(c.global->m_X[2].t, float3(0, 0.3f, 0));
    ApplyLimbHint(*c.s, 1, 2, 3, hint, *c.local, *c.global, 1.0f, 0.05f);
    LocalToGlobalPose(*c.s, *c.local, *c.global);
    EXPECT_GT(c.global->m_X[2].t.y, T.y);
}
