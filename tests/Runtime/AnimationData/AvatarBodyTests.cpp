// The avatar steps of an evaluation: root motion around the feet's pivot,
// foot stabilisation and spacing, retargeting one human pose onto avatars
// of different proportions with the feet IK, and the body pose written
// for an avatar lacking one of the human's nodes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/HumanBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"
#include "tools/datawriter/HumanoidFixture.h"

using namespace zuzuvoz;
using namespace zuzuvoz::human;
using datawriter::Humanoid;
using datawriter::HumanoidOptions;

namespace
{
float Distance(const float3& a, const float3& b) { return animmath::Length3(animmath::Sub(a, b)); }

// Builds a repeatable pose: the sine keeps the 52 values within ±0.25 while making neighbours
// differ, and the root sits near 0.95 high with a small turn about y. Goals and their weights are
// left for the caller to set.
HumanPose WalkPose()
{
    HumanPose p;
    for (int i = 0; i < 52; ++i)
        p.m_DoFArray[i] = 0.25f * std::sin(2.3f * i + 0.5f);
    p.m_RootX.t = float3(0.02f, 0.95f, 0.03f);
    p.m_RootX.q = datawriter::AxisAngle(0, 1, 0, 0.2f);
    return p;
}
} // namespace

TEST(AvatarBody, GenericAvatarOnlyTakesRootMotion)
{
    CountingAllocator heap;
    Skeleton* s = CreateSkeleton(2, 0, heap);
    s->m_Node[1].m_ParentId = 0;
    SkeletonPose* p = CreateSkeletonPose(s, heap);
    AvatarConstant* c = CreateRuntimeAvatarConstant(s, p, p, nullptr, nullptr, -1, xform(), heap);
    AvatarInput* in = CreateAvatarInput(c, heap);
    // Turned on so that the checks below also cover a feet pass requested for an avatar built
    // without the human parts.
    in->m_FeetPass = true;
    AvatarMemory* m = CreateAvatarMemory(c, heap);
    AvatarOutput* out = CreateAvatarOutput(c, heap);
    AvatarWorkspace* w = CreateAvatarWorkspace(c, false, heap);
    CreateAvatarWorkspaceControllerPart(w, true, nullptr, heap);
    // Half a second at 2 units per second gives the 1 unit of travel that ApplyRootMotion scales
    // and turns at the end.
    w->m_Motion->m_DeltaTime = 0.5f;
    w->m_Motion->m_Velocity = float3(2, 0, 0);
    m->m_AvatarX.q = datawriter::AxisAngle(0, 1, 0, 1.5707963f);
    m->m_AvatarX.s = float3(3, 3, 3);
    // A copy by value, taken after the turn and scale are set, so later writes to the memory show
    // up as a difference.
    const AvatarMemory before = *m;
    // A marker value: if retargeting, the IK or the writing step touched the body pose of this
    // avatar, the 9 would be gone.
    w->m_BodySkeletonPose->m_X[1].t = float3(9, 9, 9);
    EvaluateAvatarRoot(*c, *in, *m, *out, *w);
    RetargetAvatarPose(*c, *in, *w, *m, *out, true);
    EvaluateAvatarIK(*c, *in, *w, *m, *out, true);
    WriteAvatarSkeleton(*c, *in, *w, *m, *out);
    // Compares the bytes of three xforms starting at m_AvatarX, so it depends on the order of the
    // fields in AvatarMemory. A field moved in between changes what is being checked.
    EXPECT_EQ(std::memcmp(&before.m_AvatarX, &m->m_AvatarX, sizeof(xform) * 3), 0);
    EXPECT_EQ(out->m_RootX.t.x, 0.0f);
    EXPECT_EQ(w->m_BodySkeletonPose->m_X[1].t.x, 9.0f);
    // Of the steps called here, this is the one that moves m_AvatarX, which is why the comparison
    // with the snapshot has to come before it.
    ApplyRootMotion(*c, *in, *w, *m, *out);
    // 1 unit along x, scaled by the avatar's 3, turned a quarter about y.
    EXPECT_NEAR(m->m_AvatarX.t.z, -3.0f, 1e-5f);
    EXPECT_NEAR(m->m_AvatarX.t.x, 0.0f, 1e-5f);
    // Objects are destroyed before the ones they were built from. The skeleton and the pose were
    // made separately from the constant and are destroyed separately after it; the live set must
    // then be empty.
    DestroyAvatarWorkspace(w, heap);
    DestroyAvatarOutput(out, heap);
    DestroyAvatarMemory(m, heap);
    DestroyAvatarInput(in, heap);
    DestroyRuntimeAvatarConstant(c, heap);
    DestroySkeletonPose(p, heap);
    DestroySkeleton(s, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST(AvatarBody, StillFeetPutThePivotMidwayAndCorrectTheRoot)
{
    Humanoid h;
    HumanPose& pose = *h.workspace->m_RetargetPose;
    // With both feet weighted alike, the pivot is the midpoint of the goals: x is (-0.2 + 0.2) / 2
    // = 0 and z is (0.4 + 0) / 2 = 0.2.
    pose.m_GoalArray[0].m_X.t = float3(-0.2f, 0, 0.4f);
    pose.m_GoalArray[1].m_X.t = float3(0.2f, 0, 0.0f);
    MotionOutput& motion = *h.workspace->m_Motion;
    motion.m_DeltaTime = 0.1f;
    motion.m_Velocity = float3(0, 0, 1);
    motion.m_PivotFactor = 1;
    EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
    EXPECT_EQ(h.memory->m_PivotWeight, 0.5f);
    EXPECT_NEAR(h.memory->m_Pivot.x, 0.0f, 1e-7f);
    EXPECT_NEAR(h.memory->m_Pivot.z, 0.2f, 1e-7f);
    // First step: the uncorrected motion.
    EXPECT_NEAR(h.output->m_RootX.t.z, 0.1f, 1e-6f);

    // Next step: goals that moved back by the step are planted feet, and
    // the root keeps its motion.
    h.memory->m_FirstEval = false;
    // The evaluation updates the memory, so the pivot and its weight are put back to the first
    // step's values before each case.
    h.memory->m_PivotWeight = 0.5f;
    h.memory->m_Pivot = float4(0, 0, 0.2f, 0);
    // The goals' midpoint drops from 0.2 to 0.1. Adding the root's step of 0.1 lands on the old
    // pivot at 0.2, so no correction is due.
    pose.m_GoalArray[0].m_X.t.z -= 0.1f;
    pose.m_GoalArray[1].m_X.t.z -= 0.1f;
    EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
    EXPECT_NEAR(motion.m_Velocity.z, 1.0f, 1e-5f);
    // Goals carried along with the root would slide the pivot: the root is
    // pulled back so the old pivot stays where it was.
    h.memory->m_Pivot = float4(0, 0, 0.2f, 0);
    h.memory->m_PivotWeight = 0.5f;
    motion.m_Velocity = float3(0, 0, 1);
    // The midpoint is back at 0.2, so a root step of 0.1 would carry the pivot to 0.3. Cancelling
    // that 0.1 over 0.1 seconds takes 1 off the velocity and leaves 0.
    pose.m_GoalArray[0].m_X.t.z += 0.1f;
    pose.m_GoalArray[1].m_X.t.z += 0.1f;
    EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
    EXPECT_NEAR(motion.m_Velocity.z, 0.0f, 1e-5f);
    // Without the pivot factor of the input nothing is corrected.
    h.memory->m_Pivot = float4(0, 0, 0.2f, 0);
    h.memory->m_PivotWeight = 0.5f;
    motion.m_Velocity = float3(0, 0, 1);
    // The motion's own pivot factor is still 1 here, so this shows that a zero on the input side
    // alone switches the correction off.
    h.input->m_PivotFactor = 0;
    EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
    EXPECT_NEAR(motion.m_Velocity.z, 1.0f, 1e-5f);
}

TEST(AvatarBody, FeetStabilisationAndSpacing)
{
    struct Case
    {
        const char* what;
        bool firstEval;
        float rootStep; // metres in one second
        float footSpeed;
        float expectZ; // where the left goal ends
    };
    // The stored left foot is at z = 0 and the goal at 0.3. A step of 0.2 lets the foot travel 0.2
    // of the way, while 0.08 does not move it at all, so small speeds are cut off and not merely
    // scaled. 0.08 + 0.25 = 0.33 is more than the distance, and the foot stops at the goal.
    const Case cases[] = {
        {"first step: not stabilised", true, 0.5f, 0.0f, 0.3f},
        {"slow root: the stored foot stays", false, 0.08f, 0.0f, 0.0f},
        {"fast root: the foot reaches the goal", false, 0.5f, 0.0f, 0.3f},
        {"foot speed adds to the root's", false, 0.08f, 0.25f, 0.3f},
        {"a partial allowance", false, 0.2f, 0.0f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Humanoid h;
        h.human->m_FeetSpacing = 0.05f;
        h.input->m_StabilizeFeet = true;
        h.input->m_FeetPass = true;
        // One second makes each rootStep in metres read directly as a speed, comparable with
        // footSpeed.
        h.input->m_DeltaTime = 1.0f;
        h.memory->m_FirstEval = c.firstEval;
        h.memory->m_LeftFootX.t = float3(0, 0, 0);
        h.output->m_RootX.t = float3(0, 0, c.rootStep);
        h.workspace->m_Motion->m_LeftFootSpeedT = c.footSpeed;
        HumanGoal& g = h.workspace->m_RetargetPose->m_GoalArray[0];
        g.m_X.t = float3(0, 0, 0.3f);
        StabiliseFoot(0, *h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
        // StabiliseFoot also sets both weights of the goal to full, on the first step as well as
        // on later ones.
        EXPECT_EQ(g.m_WeightT, 1.0f);
        EXPECT_EQ(g.m_WeightR, 1.0f);
        // Spacing: the goal's own z axis (identity here), left negative.
        EXPECT_NEAR(g.m_X.t.z, c.expectZ - 0.05f, 1e-6f);
    }
}

TEST(AvatarBody, OneHumanPoseOnTwoProportionsPutsTheFeetOnTheirGoals)
{
    // k is used for both the proportions and the scale, so one normalised pose is tried on a
    // reference body and on one a quarter larger.
    for (float k : {1.0f, 1.25f})
    {
        SCOPED_TRACE(k);
        HumanoidOptions o;
        o.proportions = k;
        o.scale = k;
        Humanoid h(o);
        HumanPose pose = WalkPose();
        // Goals near where the pose puts the feet, in the normalised space.
        {
            HumanPose work;
            SkeletonPose& l = *h.NewPose();
            SkeletonPose& g = *h.NewPose();
            // The pose is turned into local joint transforms and then into global ones, because
            // the goals have to be placed relative to where the feet really end up.
            HumanPoseToSkeletonPose(*h.human, pose, nullptr, xform(), work, l, g);
            LocalToGlobalPose(*h.skeleton, l, g);
            for (int side = 0; side < 2; ++side)
            {
                const float3 foot = g.m_X[h.Node(side == 0 ? kLeftFoot : kRightFoot)].t;
                xform& goal = pose.m_GoalArray[side].m_X;
                goal.q = datawriter::AxisAngle(0.1f, 1, 0, 0.3f * (side ? 1 : -1));
                // The offset grows with k and the sum is then divided by k. For k = 1.25 the foot
                // is raised by 0.05 and the result scaled by 0.8, so the goals sit equally near
                // the feet on both bodies.
                goal.t = animmath::Scale(animmath::Add(foot, float3(0.03f * k, 0.04f * k, -0.02f * k)), 1.0f / k);
            }
        }
        *h.workspace->m_RetargetPose = pose;
        h.input->m_FeetPass = true;
        h.output->m_IKPass = true;
        EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
        RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
        // Copied after retargeting, when the goals are in this avatar's size and can be compared
        // directly with global foot positions, and before the IK step, which uses up the goal
        // weights.
        const xform goals[2] = {h.workspace->m_RetargetPose->m_GoalArray[0].m_X,
                                h.workspace->m_RetargetPose->m_GoalArray[1].m_X};
        EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
        SkeletonPose& global = *h.NewPose();
        LocalToGlobalPose(*h.skeleton, *h.output->m_HumanPose1, global);
        EXPECT_LT(Distance(global.m_X[h.Node(kLeftFoot)].t, goals[0].t), 1e-4f);
        EXPECT_LT(Distance(global.m_X[h.Node(kRightFoot)].t, goals[1].t), 1e-4f);
        // The weights were used up; the feet are remembered.
        EXPECT_EQ(h.workspace->m_RetargetPose->m_GoalArray[0].m_WeightT, 0.0f);
        EXPECT_EQ(h.memory->m_RightFootX.t.x, goals[1].t.x);

        WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
        SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
        SkeletonPose bodyGlobal;
        // bodyGlobal only points at this vector's storage, so the vector has to stay alive and
        // keep its size while the pose is in use.
        std::vector<xform> g(body.m_Count);
        bodyGlobal.m_Count = body.m_Count;
        bodyGlobal.m_X.Set(g.data());
        LocalToGlobalPose(*h.avatarSkeleton, body, bodyGlobal);
        // The avatar's skeleton numbers its nodes differently from the human's, so the foot is
        // looked up through the index array before reading the body pose.
        const int32_t avatarFoot = h.avatar->m_HumanSkeletonIndexArray[h.Node(kLeftFoot)];
        EXPECT_LT(Distance(bodyGlobal.m_X[avatarFoot].t, goals[0].t), 2e-4f);
    }
}

TEST(AvatarBody, WritingSkipsHumanNodesTheAvatarLacks)
{
    HumanoidOptions o;
    o.avatarLacksLeftToes = true;
    Humanoid h(o);
    *h.workspace->m_RetargetPose = WalkPose();
    RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
    EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
    WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
    const SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
    const SkeletonPose& p2 = *h.output->m_HumanPose2;
    const int32_t* map = h.avatar->m_HumanSkeletonIndexArray.Get();
    // Entries below zero mark human nodes with no counterpart on the avatar, here the left toes.
    // The mapped nodes are compared byte for byte, since writing has to copy the transforms and
    // not recompute them.
    for (uint32_t i = 0; i < h.skeleton->m_Count; ++i)
        if (map[i] >= 0)
        {
            EXPECT_EQ(std::memcmp(&body.m_X[map[i]], &p2.m_X[i], sizeof(xform)), 0) << i;
        }
    // The prop and the top node keep the avatar's own pose.
    const uint32_t prop = body.m_Count - 1;
    // The prop is the avatar's last node and has no human counterpart, so nothing may be written
    // over it.
    EXPECT_EQ(std::memcmp(&body.m_X[prop], &h.avatarPose->m_X[prop], sizeof(xform)), 0);
    // The top node is compared with the avatar's position in memory rather than with the stored
    // pose.
    EXPECT_EQ(body.m_X[0].t.x, h.memory->m_AvatarX.t.x);
}
