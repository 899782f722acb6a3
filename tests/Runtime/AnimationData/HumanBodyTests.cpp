// The humanoid body over a human skeleton: segment centres and the body
// frame, limb twist, human pose to skeleton pose with missing optional
// bones, and the look-at and goal IK pass.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationData/BoneIK.h"
#include "Runtime/AnimationData/HumanBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/NameTables.h"
#include "tests/support/LogCapture.h"
#include "tools/datawriter/HumanoidFixture.h"

using namespace zuzuvoz;
using namespace zuzuvoz::human;
using datawriter::Humanoid;
using datawriter::HumanoidOptions;

namespace
{
void ExpectNear3(const float3& a, const float3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// Unit quaternions q and -q describe the same rotation, so b is flipped onto a's side before the
// components are compared. Multiplying by 1 or -1 loses no bits, which lets callers pass a
// tolerance of 0.
void ExpectSameRotation(const float4& a, const float4& b, float tol)
{
    const float s = animmath::Dot(a, b) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}
// Each xform is read as twelve consecutive floats starting at t.x, so this depends on the memory
// layout of xform. Only a's node count is used, so b must hold at least as many nodes. Rotations
// get no sign alignment here: q and -q count as different.
bool SameLocals(const SkeletonPose& a, const SkeletonPose& b, float tol)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        const float* x = &a.m_X[i].t.x;
        const float* y = &b.m_X[i].t.x;
        // Written as a negated "<=" so that a NaN on either side fails the comparison instead of
        // slipping through.
        for (int k = 0; k < 12; ++k)
            if (!(std::fabs(x[k] - y[k]) <= tol))
                return false;
    }
    return true;
}

// Builds a repeatable pose without a random generator. Sines and cosines of the index give
// neighbouring muscles different values, none larger in size than amount, and the two hands get
// different series so that a mix-up of sides would show. Goals, look-at and translation offsets
// keep their defaults.
HumanPose MusclePose(float amount)
{
    HumanPose p;
    for (int i = 0; i < 52; ++i)
        p.m_DoFArray[i] = amount * std::sin(1.7f * i + 0.3f);
    for (int i = 0; i < 20; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = amount * std::cos(0.9f * i);
        p.m_RightHandPose.m_DoFArray[i] = -amount * std::cos(0.7f * i);
    }
    p.m_RootX.t = float3(0.05f, 0.9f, 0.1f);
    p.m_RootX.q = datawriter::AxisAngle(0, 1, 0, 0.3f);
    return p;
}

// A pose through the whole conversion, then its globals.
void Retarget(Humanoid& h, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global, HumanPose& work)
{
    // The conversion writes its own working copy of the pose to work, which the IK tests then edit
    // and hand to the solver. The globals are rebuilt afterwards so that they agree with the
    // finished locals.
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, xform(), work, local, global);
    LocalToGlobalPose(*h.skeleton, local, global);
}
} // namespace

TEST(HumanBodyFrame, SegmentCentresFollowTheBonesPresent)
{
    HumanoidOptions noChest;
    noChest.chest = false;
    Humanoid h(noChest);
    SkeletonPose& g = *h.NewPose();
    LocalToGlobalPose(*h.skeleton, *h.reference, g);
    auto P = [&](int b) { return g.m_X[h.Node(b)].t; };
    // Without a chest the spine's segment runs to the upper arms. The weights are 0.1 for the
    // spine and 0.45 for each arm, which sum to 1, so moving the whole body moves the centre by
    // the same amount.
    const float3 spine = SegmentCentre(*h.human, g, kSpine);
    ExpectNear3(spine, animmath::Add(animmath::Scale(P(kSpine), 0.1f),
                                     animmath::Scale(animmath::Add(P(kLeftUpperArm), P(kRightUpperArm)), 0.45f)),
                1e-6f);

    HumanoidOptions oneShoulder;
    oneShoulder.leftShoulder = false;
    Humanoid k(oneShoulder);
    SkeletonPose& gk = *k.NewPose();
    LocalToGlobalPose(*k.skeleton, *k.reference, gk);
    auto Q = [&](int b) { return gk.m_X[k.Node(b)].t; };
    // With one shoulder missing, the chest centre becomes the plain average of the chest and both
    // upper arms. The right upper arm is used too, although the right shoulder is still there.
    ExpectNear3(SegmentCentre(*k.human, gk, kChest),
                animmath::Scale(animmath::Add(animmath::Add(Q(kChest), Q(kLeftUpperArm)), Q(kRightUpperArm)),
                                0.33333334f),
                1e-6f);

    // Moving one lower arm moves the centres that read it.
    Humanoid full;
    SkeletonPose& a = *full.NewPose();
    LocalToGlobalPose(*full.skeleton, *full.reference, a);
    struct Case
    {
        int moved;
        std::vector<int> changed;
    };
    // Each case is checked over all bones in both directions: a listed centre must change and an
    // unlisted one must not. A change to which positions a centre reads therefore has to be
    // matched in this table.
    for (const Case& c : {Case{kLeftLowerArm, {kLeftUpperArm}}, Case{kRightLowerArm, {kRightUpperArm, kRightLowerArm}}})
    {
        SkeletonPose& b = *full.NewPose();
        // A fresh copy for each case keeps the moves from adding up.
        CopySkeletonPose(a, b);
        // The global position is edited directly and no hierarchy pass follows, so the hand below
        // stays where it was. Only centres that read this very node can differ.
        b.m_X[full.Node(c.moved)].t.y += 0.2f;
        for (int bone = 0; bone < kBoneCount; ++bone)
        {
            const float3 x = SegmentCentre(*full.human, a, bone), y = SegmentCentre(*full.human, b, bone);
            const bool expected = std::find(c.changed.begin(), c.changed.end(), bone) != c.changed.end();
            // Exact inequality works as the test for a change, because unchanged inputs go through
            // the same arithmetic and give the same bits.
            EXPECT_EQ(x.y != y.y, expected) << HumanBoneName(bone);
        }
    }
}

TEST(HumanBodyFrame, OrientationUndoesTheRootRotationForAnUprightBody)
{
    Humanoid h;
    h.human->m_RootX.q = datawriter::AxisAngle(0.3f, 1, -0.2f, 0.8f);
    SkeletonPose& g = *h.NewPose();
    // The hip midpoint is (0, 0.9, 0.2) and the upper-arm midpoint is (0, 1.4, 0.2), so up is
    // exactly +y and left to right is exactly +x. The measured frame then adds no rotation of its
    // own, and what remains is the conjugate of the tilted root rotation.
    g.m_X[h.Node(kLeftUpperLeg)].t = float3(-0.1f, 0.9f, 0.2f);
    g.m_X[h.Node(kRightUpperLeg)].t = float3(0.1f, 0.9f, 0.2f);
    g.m_X[h.Node(kLeftUpperArm)].t = float3(-0.2f, 1.4f, 0.2f);
    g.m_X[h.Node(kRightUpperArm)].t = float3(0.2f, 1.4f, 0.2f);
    ExpectSameRotation(ComputeBodyOrientation(*h.human, g), animmath::QuatConj(h.human->m_RootX.q), 1e-6f);

    // Foot hints sit a quarter of the scale off the knee; hand hints on the elbow.
    LocalToGlobalPose(*h.skeleton, *h.reference, g);
    ExpectNear3(ComputeGoalHint(*h.human, g, kLeftHandGoal), g.m_X[h.Node(kLeftLowerArm)].t, 0.0f);
    const float3 d = animmath::Sub(ComputeGoalHint(*h.human, g, kRightFootGoal), g.m_X[h.Node(kRightLowerLeg)].t);
    // Only the distance is checked, not the direction. The value 0.25 holds for a human whose
    // scale is 1.
    EXPECT_NEAR(animmath::Length3(d), 0.25f, 1e-6f);
    const float4 r = GoalAxisRotation(kRightHandGoal);
    // The float is compared by its bits, so even a neighbouring value fails, which a tolerance
    // would let pass. Copying with memcpy avoids reading a float through an integer pointer.
    uint32_t bits;
    std::memcpy(&bits, &r.y, 4);
    EXPECT_EQ(bits, 0x3F3504F7u);
}

TEST(LimbTwist, ChildKeepsItsOrientationAndFactorOneKeepsTheBone)
{
    Humanoid h;
    SkeletonPose& local = *h.NewPose();
    SkeletonPose& scratch = *h.NewPose();
    CopySkeletonPose(*h.reference, local);
    const int32_t a = h.Node(kLeftLowerArm), b = h.Node(kLeftHand);
    DoFToRotation(*h.skeleton, local, float3(0.6f, 0.1f, 0.4f), a);
    DoFToRotation(*h.skeleton, local, float3(0.1f, 0.3f, -0.2f), b);
    const SkeletonPose& start = local;
    // The product of the two local rotations is the hand's orientation as seen from the upper arm.
    // TwistBone may move twist between forearm and hand but has to leave this product alone,
    // otherwise the hand would visibly turn.
    const float4 chain = animmath::QuatMul(start.m_X[a].q, start.m_X[b].q);
    const float4 bone = start.m_X[a].q;
    for (float factor : {0.0f, 0.5f, 1.0f})
    {
        // Each factor starts from its own copy, because start is a reference to local and must
        // stay as it was for the comparisons below.
        SkeletonPose& l = *h.NewPose();
        CopySkeletonPose(start, l);
        TwistBone(*h.human, l, scratch, kLeftLowerArm, kLeftHand, factor);
        ExpectSameRotation(animmath::QuatMul(l.m_X[a].q, l.m_X[b].q), chain, 1e-5f);
        // The x component of the muscle vector is the twist, set to 0.6 above. Factor 1 leaves all
        // of it on the forearm, while 0 and 0.5 must leave strictly less there.
        if (factor == 1.0f)
            ExpectSameRotation(l.m_X[a].q, bone, 1e-5f);
        else
            EXPECT_LT(std::fabs(RotationToDoF(*h.skeleton, l, a).x), std::fabs(RotationToDoF(*h.skeleton, start, a).x));
    }
}

TEST(LimbTwist, AHumanMissingALimbBoneIsRefused)
{
    Humanoid h;
    EXPECT_TRUE(ValidateHuman(*h.human));
    // An index of -1 marks a human bone with no skeleton node. The log capture is created before
    // the second validation so that it catches the message naming the bone.
    h.human->m_HumanBoneIndex[kRightLowerLeg] = -1;
    LogCapture log;
    EXPECT_FALSE(ValidateHuman(*h.human));
    EXPECT_TRUE(log.Contains("Human: the limb bone RightLowerLeg is not mapped"));
    // Still safe if such a block is evaluated anyway.
    SkeletonPose& l = *h.NewPose();
    SkeletonPose& g = *h.NewPose();
    CopySkeletonPose(*h.reference, l);
    // There is no result to assert: the call only has to return with -1 among its limb indices.
    DistributeLimbTwist(*h.human, l, g);
}

TEST(HumanPoseToSkeleton, MissingOptionalBonesHandTheirMusclesOn)
{
    HumanoidOptions o;
    o.neck = false;
    o.leftShoulder = false;
    o.leftHand = false;
    Humanoid h(o);
    const HumanPose pose = MusclePose(0.4f);
    HumanPose work;
    SkeletonPose& local = *h.NewPose();
    SkeletonPose& global = *h.NewPose();
    HumanPoseToSkeletonPose(*h.human, pose, nullptr, xform(), work, local, global);
    // The input pose is const, so the redistribution shows up in work. The muscles of a missing
    // bone must end at zero there, or they would be counted twice.
    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(work.m_DoFArray[i], 0.0f);
    // The neck's share is added to the head in full. For this pose muscle 9 is about 0.043 and
    // muscle 6 about -0.352, so the head ends near -0.309.
    EXPECT_NEAR(work.m_DoFArray[9], pose.m_DoFArray[9] + pose.m_DoFArray[6], 1e-7f);
    // Shoulder muscles reach the upper arm scaled down, with a separate factor for each axis.
    // Muscle 34 is about 0.400 here, so muscle 36 gains about 0.060.
    EXPECT_NEAR(work.m_DoFArray[36], pose.m_DoFArray[36] + 0.15f * pose.m_DoFArray[34], 1e-7f);
    EXPECT_NEAR(work.m_DoFArray[37], pose.m_DoFArray[37] + 0.28125f * pose.m_DoFArray[35], 1e-7f);
    EXPECT_EQ(work.m_DoFArray[34], 0.0f);
    // The head turns by the summed muscles.
    SkeletonPose& expect = *h.NewPose();
    // Only the head node of this pose is filled, and only that node is read. Going through the
    // same conversion from the same muscles makes a zero tolerance possible.
    DoFToRotation(*h.skeleton, expect, BoneDoFVector(kHead, work.m_DoFArray), h.Node(kHead));
    ExpectSameRotation(local.m_X[h.Node(kHead)].q, expect.m_X[h.Node(kHead)].q, 0.0f);
    // Left fingers keep the reference, right ones move.
    const int32_t leftFinger = h.human->m_LeftHand->m_HandBoneIndex[4];
    const int32_t rightFinger = h.human->m_RightHand->m_HandBoneIndex[4];
    ExpectSameRotation(local.m_X[leftFinger].q, h.reference->m_X[leftFinger].q, 0.0f);
    EXPECT_GT(std::fabs(local.m_X[rightFinger].q.x - h.reference->m_X[rightFinger].q.x) +
                  std::fabs(local.m_X[rightFinger].q.z - h.reference->m_X[rightFinger].q.z),
              1e-4f);
    // The root node carries the pose's root; the centre of mass of the
    // built skeleton sits where the root says (its frame is only close, the
    // hips and shoulder lines not being perpendicular to the spine).
    EXPECT_EQ(local.m_X[0].t.y, pose.m_RootX.t.y);
    // The body transform is measured from global positions, so these are rebuilt from the final
    // locals first.
    LocalToGlobalPose(*h.skeleton, local, global);
    const xform body = ComputeBodyTransform(*h.human, global);
    ExpectNear3(body.t, pose.m_RootX.t, 1e-5f);
}

TEST(HumanPoseToSkeleton, ZeroTranslationOffsetsChangeNothing)
{
    HumanoidOptions o;
    Humanoid plain(o);
    o.tdof = true;
    Humanoid withTDoF(o);
    const HumanPose pose = MusclePose(0.3f);
    HumanPose w1, w2;
    SkeletonPose& l1 = *plain.NewPose();
    SkeletonPose& g1 = *plain.NewPose();
    SkeletonPose& l2 = *withTDoF.NewPose();
    SkeletonPose& g2 = *withTDoF.NewPose();
    HumanPoseToSkeletonPose(*plain.human, pose, nullptr, xform(), w1, l1, g1);
    HumanPoseToSkeletonPose(*withTDoF.human, pose, nullptr, xform(), w2, l2, g2);
    // A tolerance is used because the human with translation offsets may take a different
    // arithmetic path, so the locals need not agree to the last bit.
    EXPECT_TRUE(SameLocals(l1, l2, 1e-5f));
    // A spine offset moves the spine by that much in its reference frame.
    HumanPose shifted = pose;
    // Entry 0 drives the spine. Only the length of the resulting move is compared, since the
    // offset is applied in the spine's reference frame and its direction in the parent's frame can
    // differ.
    shifted.m_TDoFArray[0] = float3(0, 0.1f, 0);
    HumanPoseToSkeletonPose(*withTDoF.human, shifted, nullptr, xform(), w2, l2, g2);
    const int32_t spine = withTDoF.Node(kSpine);
    EXPECT_NEAR(animmath::Length3(animmath::Sub(l2.m_X[spine].t, l1.m_X[spine].t)), 0.1f, 1e-5f);
}

TEST(HumanIK, NoWeightsLeaveThePose)
{
    Humanoid h;
    HumanPose work;
    SkeletonPose& local = *h.NewPose();
    SkeletonPose& global = *h.NewPose();
    SkeletonPose& scratch = *h.NewPose();
    Retarget(h, MusclePose(0.3f), local, global, work);
    SkeletonPose& before = *h.NewPose();
    CopySkeletonPose(local, before);
    // A target is set while the weights stay at their defaults, so a solver that acted on the
    // position alone would change the pose and fail the exact comparison.
    work.m_LookAtPosition = float3(1, 2, 3);
    SolveHumanIK(*h.human, work, local, global, scratch);
    EXPECT_TRUE(SameLocals(local, before, 0.0f));
}

TEST(HumanIK, HeadWeightSplitsBetweenNeckAndHead)
{
    Humanoid h;
    HumanPose work;
    SkeletonPose& local = *h.NewPose();
    SkeletonPose& global = *h.NewPose();
    SkeletonPose& scratch = *h.NewPose();
    Retarget(h, MusclePose(0.2f), local, global, work);
    const int32_t neck = h.Node(kNeck), head = h.Node(kHead);
    const float3 target(1.0f, 1.9f, -1.5f);
    // The neck's turn, computed from the pose before the pass.
    const xform hx = global.m_X[head];
    // The eye point is the midpoint of the two eyes' local translations, which places it in the
    // head's own frame. The next step takes it to global space by scaling, rotating and then
    // translating.
    const float3 eyes = animmath::Scale(
        animmath::Add(h.reference->m_X[h.Node(kLeftEye)].t, h.reference->m_X[h.Node(kRightEye)].t), 0.5f);
    const float3 E = animmath::Add(hx.t, animmath::QuatRotate(hx.q, animmath::Mul(hx.s, eyes)));
    const float4 Qh = animmath::QuatNormalize(animmath::QuatMul(hx.q, h.skeleton->m_AxesArray[head].m_PostQ));
    // The turn is applied about the neck but aimed from the eye point. The neck is expected to
    // take a weight of 0.25 when the head weight is 0.5. All of this must be computed before the
    // solve, which changes the pose.
    const float4 g = LookAtRotation(global.m_X[neck].t, E, Qh, float3(0, 1, 0), target, 0.25f);
    // The turn is a global rotation, so it multiplies from the left.
    const float4 neckAfter = animmath::QuatNormalize(animmath::QuatMul(g, global.m_X[neck].q));
    // The gaze is -y of the head's axis frame. Its dot product with the unit direction to the
    // target is the cosine of the angle between them, so a larger value means a better aim.
    const float before = animmath::Dot3(animmath::QuatRotate(Qh, float3(0, -1, 0)),
                                        animmath::Scale(animmath::Sub(target, E), 1.0f / animmath::Length3(animmath::Sub(target, E))));

    work.m_LookAtPosition = target;
    work.m_LookAtWeight = float4(0, 0, 0.5f, 0);
    SolveHumanIK(*h.human, work, local, global, scratch);
    LocalToGlobalPose(*h.skeleton, local, global);
    ExpectSameRotation(global.m_X[neck].q, neckAfter, 1e-5f);
    // The head now looks closer to the target.
    const xform hy = global.m_X[head];
    const float4 Qh2 = animmath::QuatNormalize(animmath::QuatMul(hy.q, h.skeleton->m_AxesArray[head].m_PostQ));
    // The neck's turn also moves the eyes, so the eye point and the direction to the target are
    // measured again.
    const float3 E2 = animmath::Add(hy.t, animmath::QuatRotate(hy.q, animmath::Mul(hy.s, eyes)));
    const float after = animmath::Dot3(animmath::QuatRotate(Qh2, float3(0, -1, 0)),
                                       animmath::Scale(animmath::Sub(target, E2), 1.0f / animmath::Length3(animmath::Sub(target, E2))));
    EXPECT_GT(after, before);
}

TEST(HumanIK, GoalsPlaceHandsAndFeet)
{
    Humanoid h;
    HumanPose work;
    SkeletonPose& local = *h.NewPose();
    SkeletonPose& global = *h.NewPose();
    SkeletonPose& scratch = *h.NewPose();
    Retarget(h, MusclePose(0.2f), local, global, work);
    const int32_t hand = h.Node(kLeftHand), fore = h.Node(kLeftLowerArm), foot = h.Node(kRightFoot);

    // A rotation goal equal to the hand's own rotation: no twist to move.
    HumanGoal& lh = work.m_GoalArray[kLeftHandGoal];
    // Goal rotations are given in the axis frame, which is the node's global rotation times its
    // post-rotation. Leaving out that factor would ask for a real turn, and part of it would go to
    // the forearm as twist.
    lh.m_X.q = animmath::QuatMul(global.m_X[hand].q, h.skeleton->m_AxesArray[hand].m_PostQ);
    lh.m_WeightR = 1;
    const float4 foreBefore = local.m_X[fore].q;
    SolveHumanIK(*h.human, work, local, global, scratch);
    ExpectSameRotation(local.m_X[fore].q, foreBefore, 1e-6f);

    // Reach and turn: the hand on its target, the foot on its rotation.
    const float3 target = animmath::Add(global.m_X[hand].t, float3(0.1f, -0.15f, 0.2f));
    // The offset is about 0.27 long. The target has to stay within the arm's reach, because the
    // check below wants the hand to land on it.
    lh.m_X.t = target;
    lh.m_WeightT = 1;
    // With the rotation weight cleared, the hand is tested for position only and the foot for
    // rotation only. This second solve starts from the locals left by the first.
    lh.m_WeightR = 0;
    HumanGoal& rf = work.m_GoalArray[kRightFootGoal];
    rf.m_X.q = datawriter::AxisAngle(0.2f, 1, 0.4f, 1.2f);
    rf.m_WeightR = 1;
    SolveHumanIK(*h.human, work, local, global, scratch);
    LocalToGlobalPose(*h.skeleton, local, global);
    EXPECT_NEAR(animmath::Length3(animmath::Sub(global.m_X[hand].t, target)), 0.0f, 1e-4f);
    // The post-rotation is undone to get from the goal's axis frame back to the node's own
    // rotation, the reverse of how the hand goal was built above.
    ExpectSameRotation(global.m_X[foot].q,
                       animmath::QuatMul(rf.m_X.q, animmath::QuatConj(h.skeleton->m_AxesArray[foot].m_PostQ)), 1e-5f);
}
