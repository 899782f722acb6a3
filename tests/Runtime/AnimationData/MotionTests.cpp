// Avatar evaluation blocks (creation by what the avatar has) and root-motion
// records: weighted sums completed with the identity, layer blends, copies
// by group, and the velocities a step's delta is recovered from.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/AvatarBlocks.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/Motion.h"
#include "tools/datawriter/HumanoidFixture.h"

using namespace zuzuvoz;

namespace
{
// Tests the creation and release of avatar blocks and then the arithmetic on motion records. The
// block test builds avatars with and without a human or root-motion bone, looks at which parts
// were allocated, and frees them through one counting heap that must end up empty. The motion
// tests take their input from the Motion helper, whose fields follow from an angle and a speed, so
// expected results can be worked out by hand. Accumulation has a fixed order: clear the record,
// add each weighted input, then finish with the sum of the weights.
float4 AxisAngle(float x, float y, float z, float a) { return datawriter::AxisAngle(x, y, z, a); }

// Compares component by component, so a quaternion and its negative count as different although
// they are the same rotation. Callers therefore also check the sign.
void ExpectNear(const float4& a, const float4& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// Gives each group of fields a recognisable value: the angle drives the root motion, speedT the
// feet, and 7 marks the body. Gravity weight and pivot factor are 1, so any correct weighted
// average of them is 1 again.
MotionOutput Motion(float angle, float speedT, float dt)
{
    MotionOutput m;
    m.m_DeltaTime = dt;
    m.m_Velocity = float3(angle, 1, 2);
    m.m_MotionX.q = AxisAngle(0, 1, 0, angle);
    m.m_MotionX.t = float3(angle, 0, 0);
    m.m_LeftFootDeltaX.q = AxisAngle(1, 0, 0, angle);
    m.m_LeftFootSpeedT = speedT;
    m.m_RightFootSpeedQ = speedT * 2;
    m.m_GravityWeight = 1;
    m.m_PivotFactor = 1;
    m.m_BodyX.t = float3(7, 7, 7);
    return m;
}

HumanPoseMask AllBits() { return human::FullHumanPoseMask(); }
} // namespace

TEST(AvatarBlocks, WhatIsCreatedFollowsWhatTheAvatarHas)
{
    CountingAllocator heap;
    {
        // Generic: no human, no root-motion bone.
        Skeleton* s = CreateSkeleton(3, 0, heap);
        s->m_Node[1].m_ParentId = 0;
        s->m_Node[2].m_ParentId = 1;
        for (uint32_t i = 0; i < 3; ++i)
            s->m_ID[i] = 10 + i;
        SkeletonPose* p = CreateSkeletonPose(s, heap);
        // The null human, null root-motion skeleton and bone -1 describe a generic avatar. The
        // constant does not own the skeleton and pose passed in; they are shared with the
        // constants made below and destroyed separately at the end.
        AvatarConstant* c = CreateRuntimeAvatarConstant(s, p, p, nullptr, nullptr, -1, xform(), heap);
        EXPECT_EQ(c->m_HumanSkeletonIndexCount, 0u);
        EXPECT_EQ(c->m_HumanSkeletonReverseIndexCount, 0u);
        EXPECT_EQ(c->m_RootMotionSkeletonIndexCount, 0u);
        EXPECT_FALSE(c->m_HumanSkeletonIndexArray);
        AvatarOutput* out = CreateAvatarOutput(c, heap);
        EXPECT_EQ(out->m_HumanPose1, nullptr);
        EXPECT_EQ(out->m_HumanPose3, nullptr);
        EXPECT_EQ(out->m_RootX.q.w, 1.0f);
        // The flag asks for the human parts only, and since this avatar has no human, none of the
        // three poses and matrices is created.
        AvatarWorkspace* humanOnly = CreateAvatarWorkspace(c, true, heap);
        EXPECT_EQ(humanOnly->m_BodySkeletonPose, nullptr);
        EXPECT_EQ(humanOnly->m_BodyMatrices, nullptr);
        EXPECT_EQ(humanOnly->m_HumanPose, nullptr);
        AvatarWorkspace* full = CreateAvatarWorkspace(c, false, heap);
        EXPECT_NE(full->m_BodySkeletonPose, nullptr);
        EXPECT_NE(full->m_BodyMatrices, nullptr);
        // The controller part is added to an existing workspace, and the call returns that
        // workspace's value mask.
        EXPECT_EQ(CreateAvatarWorkspaceControllerPart(full, true, nullptr, heap), full->m_ValueMask);
        EXPECT_NE(full->m_Motion, nullptr);
        // Removing the controller part resets its pointers to null and leaves the body pose, so
        // the workspace can still be destroyed as a whole later.
        DestroyAvatarWorkspaceControllerPart(full, heap);
        EXPECT_EQ(full->m_Motion, nullptr);
        EXPECT_NE(full->m_BodySkeletonPose, nullptr);
        // A human block without a skeleton maps nothing.
        Human* bare = CreateHuman(nullptr, nullptr, 0, 0, heap);
        AvatarConstant* hc = CreateRuntimeAvatarConstant(s, p, p, bare, nullptr, -1, xform(), heap);
        EXPECT_EQ(hc->m_HumanSkeletonIndexCount, 0u);
        // The reverse map has one entry for each of the 3 avatar nodes even when the human has no
        // skeleton, and the entry checked holds -1.
        ASSERT_EQ(hc->m_HumanSkeletonReverseIndexCount, 3u);
        EXPECT_EQ(hc->m_HumanSkeletonReverseIndexArray[2], -1);
        AvatarOutput* bareOut = CreateAvatarOutput(hc, heap);
        EXPECT_EQ(bareOut->m_HumanPose1, nullptr);
        DestroyAvatarOutput(bareOut, heap);
        DestroyRuntimeAvatarConstant(hc, heap);
        DestroyHuman(bare, heap);
        // A root-motion bone maps its skeleton.
        AvatarConstant* rm = CreateRuntimeAvatarConstant(s, p, p, nullptr, s, 2, xform(), heap);
        ASSERT_EQ(rm->m_RootMotionSkeletonIndexCount, 3u);
        EXPECT_EQ(rm->m_RootMotionSkeletonIndexArray[2], 2);
        DestroyRuntimeAvatarConstant(rm, heap);
        DestroyAvatarWorkspace(full, heap);
        DestroyAvatarWorkspace(humanOnly, heap);
        DestroyAvatarOutput(out, heap);
        DestroyRuntimeAvatarConstant(c, heap);
        DestroySkeletonPose(p, heap);
        DestroySkeleton(s, heap);
    }
    {
        // A human node the avatar lacks maps to -1; avatar-only nodes reverse to -1.
        datawriter::HumanoidOptions o;
        o.avatarLacksLeftToes = true;
        datawriter::Humanoid h(o);
        const AvatarConstant& c = *h.avatar;
        ASSERT_EQ(c.m_HumanSkeletonIndexCount, h.skeleton->m_Count);
        EXPECT_EQ(c.m_HumanSkeletonIndexArray[h.Node(human::kLeftToes)], -1);
        // In this fixture the hips sit two places further on in the avatar than in the human
        // skeleton. The two maps must undo each other: human node n leads to n + 2, and n + 2
        // leads back to n.
        EXPECT_EQ(c.m_HumanSkeletonIndexArray[h.Node(human::kHips)], h.Node(human::kHips) + 2);
        EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[0], -1);
        EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[h.Node(human::kHips) + 2], h.Node(human::kHips));
        EXPECT_NE(h.output->m_HumanPose2, nullptr);
        EXPECT_NE(h.workspace->m_RetargetPose, nullptr);
    }
    {
        EvaluationOutput* none = CreateEvaluationOutput(nullptr, false, false, false, heap);
        EXPECT_EQ(none->m_Motion, nullptr);
        EXPECT_EQ(none->m_HumanPose, nullptr);
        // This output gets a motion and one human pose, while the second human pose stays null.
        EvaluationOutput* one = CreateEvaluationOutput(nullptr, false, true, true, heap);
        EXPECT_NE(one->m_Motion, nullptr);
        EXPECT_NE(one->m_HumanPose, nullptr);
        EXPECT_EQ(one->m_SecondHumanPose, nullptr);
        DestroyEvaluationOutput(one, heap);
        DestroyEvaluationOutput(none, heap);
        // Destroying a null output must be accepted and do nothing.
        DestroyEvaluationOutput(nullptr, heap);
    }
    // Checked after the inner scopes, once each block taken from this heap has been destroyed, so
    // a forgotten part would still be listed here.
    EXPECT_TRUE(heap.live.empty());
}

TEST(AvatarBlocks, FirstEvaluationFlagSurvivesOnlyZeroSteps)
{
    AvatarMemory m;
    ClearAvatarFirstEvaluation(m, 0.0f);
    EXPECT_TRUE(m.m_FirstEval);
    ClearAvatarFirstEvaluation(m, 0.016f);
    EXPECT_FALSE(m.m_FirstEval);
    // The flag is cleared once by a step that takes time. A later zero step must not set it again.
    ClearAvatarFirstEvaluation(m, 0.0f);
    EXPECT_FALSE(m.m_FirstEval);
    EXPECT_EQ(m.m_PivotWeight, 0.5f);
}

TEST(MotionOutput, WeightedSumsAreCompletedWithTheIdentity)
{
    const HumanPoseMask mask = AllBits();
    struct Case
    {
        float w1, w2;
    };
    // The weights add up to 0.6, 1 and 1.5, so the sum is tested below, at and above full weight.
    for (const Case& c : {Case{0.4f, 0.2f}, Case{0.5f, 0.5f}, Case{0.9f, 0.6f}})
    {
        const MotionOutput a = Motion(0.6f, 1.0f, 0.1f), b = Motion(-0.4f, 3.0f, 0.1f);
        MotionOutput acc;
        acc.m_DeltaTime = 0.5f;
        ClearMotionOutputForAccumulation(acc);
        EXPECT_EQ(acc.m_DeltaTime, 0.5f);
        // The sum has to start from an all-zero quaternion. Starting from the identity, with w =
        // 1, would count as an extra input of weight 1.
        EXPECT_EQ(acc.m_MotionX.q.w, 0.0f);
        AccumulateMotionOutput(acc, a, true, true, mask, c.w1);
        AccumulateMotionOutput(acc, b, true, true, mask, c.w2);
        const float sum = c.w1 + c.w2;
        FinishMotionOutputAccumulation(acc, true, true, mask, sum);
        const glm::quat qa = glm::angleAxis(0.6f, glm::vec3(0, 1, 0)), qb = glm::angleAxis(-0.4f, glm::vec3(0, 1, 0));
        // Weight missing from 1 goes to the identity: with 0.4 and 0.2 it gets 0.4. Above 1
        // nothing is added, and normalizing removes the excess.
        const glm::quat expect =
            glm::normalize(c.w1 * qa + c.w2 * qb + std::max(0.0f, 1.0f - sum) * glm::quat(1, 0, 0, 0));
        ExpectNear(acc.m_MotionX.q, float4(expect.x, expect.y, expect.z, expect.w), 1e-5f);
        // For the first case this is 0.4 * 0.6 - 0.2 * 0.4 = 0.16, left as a plain sum. Gravity
        // weight also adds up to 0.6 but is then divided by 0.6, which gives 1.
        EXPECT_NEAR(acc.m_Velocity.x, c.w1 * 0.6f - c.w2 * 0.4f, 1e-6f);  // not divided
        EXPECT_NEAR(acc.m_GravityWeight, 1.0f, 1e-6f);                      // divided
        EXPECT_NEAR(acc.m_PivotFactor, 1.0f, 1e-6f);
        EXPECT_EQ(acc.m_LeftFootSpeedT, 3.0f); // the largest, whatever the weights
        EXPECT_EQ(acc.m_RightFootSpeedQ, 6.0f);
    }
    // Opposite signs of one rotation add up to it.
    MotionOutput a = Motion(0.6f, 0, 0.1f), b = a;
    // The negated quaternion is the same rotation. Added as it stands at equal weight it would
    // cancel the first to zero, so accumulation has to bring both to the same sign.
    b.m_MotionX.q = animmath::Scale(b.m_MotionX.q, -1.0f);
    MotionOutput acc;
    ClearMotionOutputForAccumulation(acc);
    AccumulateMotionOutput(acc, a, true, false, mask, 0.5f);
    AccumulateMotionOutput(acc, b, true, false, mask, 0.5f);
    FinishMotionOutputAccumulation(acc, true, false, mask, 1.0f);
    ExpectNear(acc.m_MotionX.q, a.m_MotionX.q, 1e-6f);
    // Without human, body and feet stay as they were.
    EXPECT_EQ(acc.m_BodyX.t.x, 0.0f);
    EXPECT_EQ(acc.m_LeftFootSpeedT, 0.0f);
}

TEST(MotionOutput, BlendAndCopyFollowTheGroups)
{
    const HumanPoseMask all = AllBits();
    const MotionOutput src = Motion(0.8f, 2.0f, 0.1f);
    MotionOutput d = Motion(0.2f, 1.0f, 0.3f);
    d.m_MotionX.q = animmath::Scale(d.m_MotionX.q, 1.01f); // not unit
    MotionOutput zero = d;
    // At weight 0 the translation keeps its own value, but the rotation still comes out
    // normalized, which the factor 1.01 makes visible. Foot speed ignores the weight: the source's
    // 2 replaces 1.
    BlendMotionOutput(zero, src, true, true, all, 0.0f);
    EXPECT_EQ(zero.m_MotionX.t.x, d.m_MotionX.t.x);
    ExpectNear(zero.m_MotionX.q, animmath::QuatNormalize(d.m_MotionX.q), 1e-6f);
    EXPECT_EQ(zero.m_LeftFootSpeedT, 2.0f);
    // A NaN weight has to act like 1. If it entered the blend arithmetic, the fields computed with
    // it would become NaN.
    for (float w : {1.0f, std::nanf("")})
    {
        MotionOutput one = d;
        BlendMotionOutput(one, src, true, true, all, w);
        // Comparing bytes demands a true copy, since blending at weight 1 could already differ in
        // the last bit.
        EXPECT_EQ(std::memcmp(&one.m_MotionX, &src.m_MotionX, sizeof(xform)), 0);
        EXPECT_EQ(one.m_DeltaTime, d.m_DeltaTime); // never copied
        EXPECT_EQ(one.m_BodyX.t.x, 7.0f);
    }
    // No root motion, human with only the left-foot bit: the root group stays.
    HumanPoseMask leftFoot;
    human::SetMaskBit(leftFoot, 53, true);
    MotionOutput part = d;
    // With root motion off and only bit 53 set, just the left foot is copied: its speed goes from
    // 1 to 2, while the right foot keeps 2 instead of taking 4.
    CopyMotionOutput(part, src, false, true, leftFoot);
    EXPECT_EQ(part.m_Velocity.x, d.m_Velocity.x);
    EXPECT_EQ(part.m_LeftFootSpeedT, src.m_LeftFootSpeedT);
    EXPECT_EQ(part.m_RightFootSpeedQ, d.m_RightFootSpeedQ);
    MotionOutput generic = d;
    // The mask has both foot bits, but with the human flag off they have no effect: the left foot
    // speed stays 1 while the velocity becomes 0.8.
    CopyMotionOutput(generic, src, true, false, all);
    EXPECT_EQ(generic.m_Velocity.x, src.m_Velocity.x);
    EXPECT_EQ(generic.m_LeftFootSpeedT, d.m_LeftFootSpeedT);
}

TEST(MotionOutput, VelocitiesRecoverTheDelta)
{
    MotionOutput m;
    // A step of zero length has no rate of change, so the velocities must be 0 and not the result
    // of a division by zero.
    m.m_DeltaTime = 0.0f;
    SetVelocitiesFromDelta(m, animmath::MakeXform(float3(1, 2, 3), AxisAngle(0, 1, 0, 0.5f), float3(1, 1, 1)));
    EXPECT_EQ(m.m_Velocity.x, 0.0f);
    EXPECT_EQ(m.m_AngularVelocity.y, 0.0f);

    struct Case
    {
        float3 axis;
        float angle;
    };
    // The cases are a small turn, a large turn about an axis that is not of unit length, and a
    // half turn, where w is almost zero and the axis is hardest to recover.
    for (const Case& c : {Case{float3(0, 1, 0), 0.5f}, Case{float3(1, 2, -1), 2.0f}, Case{float3(0, 0, 1), 3.14159265f}})
    {
        m.m_DeltaTime = 0.25f;
        const float4 q = AxisAngle(c.axis.x, c.axis.y, c.axis.z, c.angle);
        SetVelocitiesFromDelta(m, animmath::MakeXform(float3(1, 2, 3), q, float3(1, 1, 1)));
        // The translation of 3 over a step of 0.25 gives 12.
        EXPECT_NEAR(m.m_Velocity.z, 12.0f, 1e-5f);
        const float len = std::sqrt(c.axis.x * c.axis.x + c.axis.y * c.axis.y + c.axis.z * c.axis.z);
        // Angular velocity is the unit axis times the angle over the time. For the first case y is
        // 0.5 / 0.25 = 2 radians per second.
        EXPECT_NEAR(m.m_AngularVelocity.x, c.axis.x / len * c.angle / 0.25f, 1e-4f);
        EXPECT_NEAR(m.m_AngularVelocity.y, c.axis.y / len * c.angle / 0.25f, 1e-4f);
        // Multiplying the velocities by the same step must give the delta back, for instance 4 *
        // 0.25 = 1 in x. The step must therefore not change between the two calls.
        const xform back = MotionDeltaX(m);
        EXPECT_NEAR(back.t.x, 1.0f, 1e-6f);
        ExpectNear(back.q, q, 2e-4f);
    }
    MotionOutput still;
    still.m_DeltaTime = 1;
    // Without angular velocity there is no axis to normalize, so the result has to be the identity
    // instead of a division by a zero length.
    EXPECT_EQ(MotionDeltaRotation(still).w, 1.0f);
}
