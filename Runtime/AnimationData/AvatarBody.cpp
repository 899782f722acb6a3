/*
 * Carries a humanoid through one evaluation, with AvatarMemory linking it to the next.
 * EvaluateAvatarRoot corrects the root motion by the drift of a pivot between the feet and writes
 * m_RootX. RetargetAvatarPose fills the human skeleton pose and, through StabiliseFoot, the foot
 * goals; EvaluateAvatarIK bends the pose to the goals and stores the feet that the next
 * stabilisation starts from. WriteAvatarSkeleton then lays the result over the avatar's own
 * skeleton. Goal weights are cleared after retargeting and after IK, so a goal has to be weighted
 * anew for each pass.
 */
#include "Runtime/AnimationData/AvatarBody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationData/BoneIK.h"
#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/HumanBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
// The human skeleton of a humanoid avatar, or null.
const Skeleton* HumanSkeletonOf(const AvatarConstant& c)
{
    // An empty skeleton counts as none, so code past this test may use bone 0.
    if (!c.m_Human || !c.m_Human->m_Skeleton || c.m_Human->m_Skeleton->m_Count == 0)
        return nullptr;
    return c.m_Human->m_Skeleton.Get();
}

float3 DivideOrZero(const float3& v, float d)
{
    return d != 0.0f ? float3(v.x / d, v.y / d, v.z / d, 0) : float3(0, 0, 0, 0);
}

// 2·atan(r.xyz / r.w) per component, the library arctangent.
float3 RotationVector(const float4& r)
{
    // A half turn has w = 0. The floor turns (1, 0, 0, 0) into 2·atan(1000000), just under pi,
    // where a plain division would fail. Negating the whole quaternion leaves the ratios, and so
    // the result, unchanged.
    const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    return float3(2.0f * std::atan(r.x / w), 2.0f * std::atan(r.y / w), 2.0f * std::atan(r.z / w), 0);
}

float Tangent(float a)
{
    // Half the wrapped angle, held just short of a quarter turn so that the cosine never reaches
    // zero. This undoes RotationVector: a ratio of 0.577 gives an angle of 1.047, and the tangent
    // of half of that is 0.577 again.
    const float h = std::clamp(WrapPi(a) * 0.5f, -1.5707954f, 1.5707954f);
    return ClipSin(h) / ClipCos(h);
}

void ClearIKWeights(HumanPose& pose)
{
    // Positions and rotations of the goals stay; without weight they just no longer pull on the
    // pose.
    for (HumanGoal& g : pose.m_GoalArray)
        g.m_WeightT = g.m_WeightR = g.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
}
} // namespace

// Works out where the root should go without moving it: memory.m_AvatarX is only read. What it
// does change in memory is the pivot and its weight, for use at the next step.
void EvaluateAvatarRoot(const AvatarConstant& c, const AvatarInput& input, AvatarMemory& memory, AvatarOutput& output,
                        AvatarWorkspace& workspace)
{
    if (HumanSkeletonOf(c) == nullptr || workspace.m_Motion == nullptr || workspace.m_RetargetPose == nullptr)
        return;
    MotionOutput& motion = *workspace.m_Motion;
    const HumanPose& pose = *workspace.m_RetargetPose;
    float3 dT = MotionDeltaTranslation(motion);
    const float4 dQ = MotionDeltaRotation(motion);
    const float dtm = motion.m_DeltaTime;
    // Foot speeds over the step. With no time passed both count as zero, which leads to an even
    // pivot weight below.
    const float vL = dtm != 0.0f ? Length3(motion.m_LeftFootDeltaX.t) / dtm : 0.0f;
    const float vR = dtm != 0.0f ? Length3(motion.m_RightFootDeltaX.t) / dtm : 0.0f;
    const xform& gL = pose.m_GoalArray[0].m_X;
    const xform& gR = pose.m_GoalArray[1].m_X;

    // The first evaluation has no stored pivot to compare with, so the root motion is taken as it
    // is.
    if (!memory.m_FirstEval)
    {
        // Gives the place of a foot before this step, seen from the root as it was then: the
        // foot's own delta is undone from the goal, and the result is carried through the root
        // delta.
        auto previous = [&](const xform& goal, const xform& footDelta) {
            const float3 undone = QuatRotate(QuatConj(footDelta.q), Scale(footDelta.t, -1.0f));
            const float3 d = Mul(Mul(undone, goal.s), SafeReciprocal(goal.s));
            return Add(Add(dT, QuatRotate(dQ, goal.t)), QuatRotate(QuatMul(dQ, goal.q), d));
        };
        const float3 pL = previous(gL, motion.m_LeftFootDeltaX);
        const float3 pR = previous(gR, motion.m_RightFootDeltaX);
        // The drift is the stored pivot minus the same point rebuilt from the two earlier foot
        // places. It has to use the stored weight, which is replaced only further down.
        float3 C = Sub(float3(memory.m_Pivot.x, memory.m_Pivot.y, memory.m_Pivot.z, memory.m_Pivot.w),
                       Add(pL, Scale(Sub(pR, pL), memory.m_PivotWeight)));
        const float k = input.m_PivotFactor * motion.m_PivotFactor;
        // Only the horizontal drift is corrected; height stays with the motion. With k = 1 the
        // full drift is made up, with k = 0 none of it.
        C = float3(k * C.x, 0, k * C.z, 0);
        dT = Add(dT, QuatRotate(dQ, C));
        // The velocity is derived again so that it agrees with the corrected translation.
        motion.m_Velocity = DivideOrZero(dT, dtm);
    }

    const float sum = vL + vR;
    float weight = 0.5f;
    if (sum > 0.0f)
    {
        const float w = std::clamp(vL / sum, 0.0f, 1.0f);
        // The pivot leans towards the slower foot, since 0 means the left foot and 1 the right.
        // Speeds of 3 left and 1 right give w = 0.75, and a motion factor of 1 keeps that; a
        // factor of 0 always gives the midpoint, 0.5.
        weight = (w - 0.5f) * motion.m_PivotFactor + 0.5f;
    }
    memory.m_PivotWeight = weight;
    const float3 pivot = Add(gL.t, Scale(Sub(gR.t, gL.t), weight));
    memory.m_Pivot = float4(pivot.x, pivot.y, pivot.z, pivot.w);

    const xform& av = memory.m_AvatarX;
    const float S = c.m_Human->m_Scale;
    // The delta is in the units of the human, so m_Scale and the avatar's scale bring it to size
    // before it is turned into the avatar's heading.
    output.m_RootX = MakeXform(Add(av.t, QuatRotate(av.q, Mul(Scale(dT, S), av.s))), QuatMul(av.q, dQ), av.s);
}

// Moves the avatar transform itself, for avatars with or without a human. It does not read
// m_RootX.
void ApplyRootMotion(const AvatarConstant& c, const AvatarInput&, AvatarWorkspace& workspace, AvatarMemory& memory,
                     AvatarOutput&)
{
    if (workspace.m_Motion == nullptr)
        return;
    const MotionOutput& motion = *workspace.m_Motion;
    float3 d = MotionDeltaTranslation(motion);
    // Only a human's motion is normalised by size; other motion is used at its own length.
    if (HumanSkeletonOf(c) != nullptr)
        d = Scale(d, c.m_Human->m_Scale);
    xform& av = memory.m_AvatarX;
    d = Mul(d, av.s);
    // Translation comes before rotation, because the delta is measured in the heading held at the
    // start of the step.
    av.t = Add(av.t, QuatRotate(av.q, d));
    av.q = QuatMul(av.q, MotionDeltaRotation(motion));
}

void RetargetAvatarPose(const AvatarConstant& c, const AvatarInput& input, AvatarWorkspace& workspace,
                        AvatarMemory& memory, AvatarOutput& output, bool fromFramePose)
{
    if (HumanSkeletonOf(c) == nullptr || workspace.m_HumanPose == nullptr || workspace.m_RetargetPose == nullptr ||
        output.m_HumanPose1 == nullptr)
        return;
    HumanPose scratch;
    const xform avatarX = memory.m_AvatarX;
    const HumanPose* previous = nullptr;
    // On this branch previous stays null, so the conversion below is told of no earlier pose; the
    // other branch passes the scratch pose, which lives only for this call.
    if (fromFramePose)
        CopyHumanPose(*workspace.m_HumanPose, *workspace.m_RetargetPose, false);
    else
    {
        CopyHumanPose(scratch, *workspace.m_RetargetPose, false);
        previous = &scratch;
    }
    HumanPoseToSkeletonPose(*c.m_Human, *workspace.m_HumanPose, previous, avatarX, *workspace.m_RetargetPose,
                            *output.m_HumanPose1, *output.m_HumanPose2);
    // Must come before the foot pass, which raises the weights of the two feet to 1. Afterwards
    // the other goals and the look-at stay without effect until something weights them.
    ClearIKWeights(*workspace.m_RetargetPose);
    if (input.m_FeetPass)
    {
        StabiliseFoot(0, c, input, memory, output, workspace);
        StabiliseFoot(1, c, input, memory, output, workspace);
    }
}

// Lets the stored foot follow its goal no faster than the root and the foot's motion justify, so a
// still character does not slide its feet. The spacing at the end applies even when stabilisation
// is off.
void StabiliseFoot(int side, const AvatarConstant& c, const AvatarInput& input, AvatarMemory& memory,
                   AvatarOutput& output, AvatarWorkspace& workspace)
{
    if (HumanSkeletonOf(c) == nullptr || workspace.m_RetargetPose == nullptr)
        return;
    HumanGoal& g = workspace.m_RetargetPose->m_GoalArray[side];
    xform& foot = side == 0 ? memory.m_LeftFootX : memory.m_RightFootX;
    // Full weight in either case, so that the IK pass reaches for this goal.
    g.m_WeightT = 1.0f;
    g.m_WeightR = 1.0f;
    const MotionOutput* motion = workspace.m_Motion;
    if (input.m_StabilizeFeet && !memory.m_FirstEval)
    {
        const float dt = input.m_DeltaTime;
        const xform& av = memory.m_AvatarX;
        const xform& root = output.m_RootX;
        // The gap from stored foot to goal, expressed in the stored foot's own frame.
        float3 I = QuatRotate(QuatConj(foot.q), Sub(g.m_X.t, foot.t));
        const float M = Length3(I);
        if (M > 0.0f)
        {
            // No time passed: the foot may not move at all.
            if (!(dt > 0.0f))
                I = float3(0, 0, 0, 0);
            else
            {
                // The allowed speed is that of the root, from m_AvatarX to m_RootX, plus that of
                // the foot in the motion. If both transforms are equal the root adds nothing.
                float speed = Length3(QuatRotate(QuatConj(av.q), Sub(root.t, av.t))) / dt;
                speed += motion != nullptr ? (side == 0 ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT) : 0.0f;
                // Up to 0.1 the foot is held, and above 1 the allowance doubles so it can catch
                // up. For a gap of 0.05 and dt = 0.02 the wanted speed is 2.5: an allowance of 0.5
                // closes a fifth of the gap, while 1.5 becomes 3 and closes it all.
                speed = speed <= 0.1f ? 0.0f : (speed > 1.0f ? speed * 2.0f : speed);
                const float wanted = M / dt;
                I = Scale(I, std::min(speed, wanted) / wanted);
            }
        }
        const float4 relative = QuatMul(QuatConj(foot.q), g.m_X.q);
        float3 O = RotationVector(relative);
        const float S = Length3(O);
        float4 U = relative;
        if (S > 0.0f)
        {
            if (!(dt > 0.0f))
                U = float4(0, 0, 0, 1);
            else
            {
                float speed = Length3(RotationVector(QuatMul(QuatConj(av.q), root.q))) / dt;
                speed += motion != nullptr ? (side == 0 ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ) : 0.0f;
                // The same hold and catch-up for turning, in radians per second: about 10 degrees
                // and 100 degrees.
                speed = speed <= 0.17453292f ? 0.0f : (speed > 1.7453293f ? speed * 2.0f : speed);
                const float wanted = S / dt;
                O = Scale(O, std::min(speed, wanted) / wanted);
                U = QuatNormalize(float4(Tangent(O.x), Tangent(O.y), Tangent(O.z), 1));
            }
        }
        // The offset was measured in the old foot frame, so it must be applied before the rotation
        // changes.
        foot.t = Add(foot.t, QuatRotate(foot.q, Mul(I, foot.s)));
        foot.q = QuatMul(foot.q, U);
        g.m_X = foot;
    }
    // Pushes the feet apart along each foot's own z axis, left negative and right positive. With
    // scale 1 and spacing 0.1 the left foot moves by -0.1. Any vertical part is dropped
    // afterwards, so a tilted foot is not lifted.
    const float v = (side == 0 ? -1.0f : 1.0f) * c.m_Human->m_Scale * c.m_Human->m_FeetSpacing;
    const float3 off = QuatRotate(g.m_X.q, float3(0, 0, v));
    g.m_X.t = Add(g.m_X.t, Mul(memory.m_AvatarX.s, float3(off.x, 0, off.z, 0)));
}

void EvaluateAvatarIK(const AvatarConstant& c, const AvatarInput&, AvatarWorkspace& workspace, AvatarMemory& memory,
                      AvatarOutput& output, bool goalsFromPose)
{
    const Skeleton* skeleton = HumanSkeletonOf(c);
    if (skeleton == nullptr || workspace.m_RetargetPose == nullptr || output.m_HumanPose1 == nullptr)
        return;
    HumanPose& pose = *workspace.m_RetargetPose;
    // Any positive weight calls for the solver; with none, the costly part is skipped.
    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& g : pose.m_GoalArray)
        needed = needed || g.m_WeightT > 0.0f || g.m_WeightR > 0.0f || g.m_HintWeightT > 0.0f;
    // Done even when no IK runs, because later steps read the root from bone 0.
    output.m_HumanPose1->m_X[0] = pose.m_RootX;
    if (needed || goalsFromPose)
    {
        LocalToGlobalPose(*skeleton, *output.m_HumanPose1, *output.m_HumanPose2);
        // The hints come from the pose before IK, so they must be taken before the solver changes
        // it.
        if (goalsFromPose)
            for (int32_t g = 0; g < human::kGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = ComputeGoalHint(*c.m_Human, *output.m_HumanPose2, g);
        if (needed)
            SolveHumanIK(*c.m_Human, pose, *output.m_HumanPose1, *output.m_HumanPose2, *output.m_HumanPose3);
    }
    // The stored feet are the goals, not the solved bones, and are kept even when no IK ran.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ClearIKWeights(pose);
}

// Writes into the workspace's body pose. m_HumanPose1 stays as it was; m_HumanPose2 and
// m_HumanPose3 are used as working space and lose their content.
void WriteAvatarSkeleton(const AvatarConstant& c, const AvatarInput&, AvatarWorkspace& workspace, AvatarMemory& memory,
                         AvatarOutput& output)
{
    const Skeleton* humanSkeleton = HumanSkeletonOf(c);
    if (humanSkeleton == nullptr || output.m_HumanPose1 == nullptr || workspace.m_BodySkeletonPose == nullptr ||
        !c.m_AvatarSkeleton || !c.m_AvatarSkeletonPose || c.m_HumanSkeletonIndexCount == 0)
        return;
    const Skeleton& avatarSkeleton = *c.m_AvatarSkeleton;
    SkeletonPose& p2 = *output.m_HumanPose2;
    SkeletonPose& body = *workspace.m_BodySkeletonPose;
    CopySkeletonPose(*output.m_HumanPose1, p2);
    DistributeLimbTwist(*c.m_Human, p2, *output.m_HumanPose3);
    // Starting from the avatar's default pose gives bones without a human counterpart a valid
    // transform.
    CopySkeletonPose(*c.m_AvatarSkeletonPose, body);
    body.m_X[0] = memory.m_AvatarX;
    // The avatar bone that human bone 0 maps to; a negative value means it is not mapped.
    const int32_t d = c.m_HumanSkeletonIndexArray[0];
    if (d >= 0 && uint32_t(d) < body.m_Count && humanSkeleton->m_Count > 1)
    {
        // Swaps the parent of human bone 1 without moving that bone: it is made global, bone 0
        // takes the global transform of avatar bone d, and bone 1 is made local again against it.
        LocalToGlobalChain(*humanSkeleton, p2, p2, 1, 1);
        LocalToGlobalChain(avatarSkeleton, body, body, d, 0);
        p2.m_X[0] = body.m_X[d];
        GlobalToLocalChain(avatarSkeleton, body, body, d, 0);
        GlobalToLocalChain(*humanSkeleton, p2, p2, 1, 1);
        // The body is local again by now, so this second copy makes the scatter below write back
        // to bone d the value it already has.
        p2.m_X[0] = body.m_X[d];
    }
    // The smaller count keeps the scatter inside both the index table and the human pose.
    ScatterSkeletonPose(p2.m_X.Get(), body, std::min(c.m_HumanSkeletonIndexCount, p2.m_Count),
                        c.m_HumanSkeletonIndexArray.Get());
}
} // namespace zuzuvoz
