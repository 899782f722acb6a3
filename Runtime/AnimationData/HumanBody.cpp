/*
 * Converts a human pose of muscle values, goals and a root into the node transforms of a skeleton,
 * and bends that skeleton to meet look-at and limb goals. HumanPoseToSkeletonPose writes the local
 * pose, placing the hips relative to a mass-weighted body transform measured on the global pose.
 * SolveHumanIK then turns spine, head and eyes, moves the limbs and finally sets the end
 * rotations. Helpers often overwrite parts of the global pose as working space, so a caller must
 * rebuild the global transforms it needs before reading them.
 */
#include "Runtime/AnimationData/HumanBody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationData/BoneIK.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
const float kThird = 0.33333334f;

// A zero vector comes back unchanged, which avoids a division by zero when joints coincide.
float3 Normalize3(const float3& a)
{
    const float l = Length3(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : a;
}
float3 Mid(const float3& a, const float3& b) { return Scale(Add(a, b), 0.5f); }
// NaN fails both comparisons and gives 0, so a NaN weight switches its effect off.
float Clamp01(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

int32_t BoneNode(const Human& h, int32_t bone) { return h.m_HumanBoneIndex[bone]; }
bool Has(const Human& h, int32_t bone) { return h.m_HumanBoneIndex[bone] != -1; }
// A missing bone reads as the origin, not as an error. Formulas that average several joints must
// therefore test optional bones first, or the result is dragged towards the origin.
float3 Pos(const Human& h, const SkeletonPose& g, int32_t bone)
{
    const int32_t n = BoneNode(h, bone);
    return n >= 0 ? g.m_X[n].t : float3(0, 0, 0, 0);
}
// A node without axes gets the identity, so its axis frame is simply its own rotation.
float4 PostQ(const Skeleton& s, int32_t node)
{
    const Axes* a = NodeAxes(s, node);
    return a != nullptr ? a->m_PostQ : float4(0, 0, 0, 1);
}
float4 PreQ(const Skeleton& s, int32_t node)
{
    const Axes* a = NodeAxes(s, node);
    return a != nullptr ? a->m_PreQ : float4(0, 0, 0, 1);
}
int32_t Parent(const Skeleton& s, int32_t node) { return s.m_Node[node].m_ParentId; }

// Each entry is a bone and the child that takes over the twist it gives up. The order is tied to
// the factors array in DistributeLimbTwist, and within a limb the lower segment comes before the
// upper one.
const int32_t kTwistPairs[8][2] = {
    {human::kLeftLowerArm, human::kLeftHand},     {human::kLeftUpperArm, human::kLeftLowerArm},  {human::kRightLowerArm, human::kRightHand},
    {human::kRightUpperArm, human::kRightLowerArm}, {human::kLeftLowerLeg, human::kLeftFoot},     {human::kLeftUpperLeg, human::kLeftLowerLeg},
    {human::kRightLowerLeg, human::kRightFoot},   {human::kRightUpperLeg, human::kRightLowerLeg},
};
} // namespace

// Estimates where a bone's mass sits from joint positions, so the pose passed in must hold global
// transforms. Most segments use the midpoint between their joint and the next one.
float3 SegmentCentre(const Human& h, const SkeletonPose& g, int32_t bone)
{
    auto P = [&](int32_t b) { return Pos(h, g, b); };
    switch (bone)
    {
    case human::kHips:
        return Scale(Add(Add(P(human::kLeftUpperLeg), P(human::kRightUpperLeg)), P(human::kSpine)), kThird);
    case human::kLeftUpperLeg:
        return Mid(P(human::kLeftUpperLeg), P(human::kLeftLowerLeg));
    case human::kRightUpperLeg:
        return Mid(P(human::kRightUpperLeg), P(human::kRightLowerLeg));
    case human::kLeftLowerLeg:
        return Mid(P(human::kLeftLowerLeg), P(human::kLeftFoot));
    case human::kRightLowerLeg:
        return Mid(P(human::kRightLowerLeg), P(human::kRightFoot));
    case human::kSpine:
        // Without a chest the spine segment reaches up to the arms. The weights 0.1 + 0.45 + 0.45
        // sum to 1: with the spine at height 1.0 and both upper arms at 1.4 the centre is 0.1 +
        // 1.26 = 1.36.
        if (Has(h, human::kChest))
            return Mid(P(human::kSpine), P(human::kChest));
        return Add(Scale(P(human::kSpine), 0.1f), Scale(Add(P(human::kLeftUpperArm), P(human::kRightUpperArm)), 0.45f));
    case human::kChest:
        // The four-point average needs the neck and both shoulders. If one is absent, its origin
        // position would spoil the mean, so the upper arms stand in.
        if (Has(h, human::kNeck) && Has(h, human::kLeftShoulder) && Has(h, human::kRightShoulder))
            return Scale(Add(Add(P(human::kChest), P(human::kNeck)), Add(P(human::kLeftShoulder), P(human::kRightShoulder))), 0.25f);
        return Scale(Add(Add(P(human::kChest), P(human::kLeftUpperArm)), P(human::kRightUpperArm)), kThird);
    case human::kNeck:
        return Mid(P(human::kNeck), P(human::kHead));
    case human::kLeftShoulder:
        return Mid(P(human::kLeftShoulder), P(human::kLeftUpperArm));
    case human::kRightShoulder:
        return Mid(P(human::kRightShoulder), P(human::kRightUpperArm));
    case human::kLeftUpperArm:
        return Mid(P(human::kLeftUpperArm), P(human::kLeftLowerArm));
    case human::kRightUpperArm:
        return Mid(P(human::kRightUpperArm), P(human::kRightLowerArm));
    case human::kLeftLowerArm:
        return Mid(P(human::kLeftUpperArm), P(human::kLeftHand));
    case human::kRightLowerArm:
        return Mid(P(human::kRightLowerArm), P(human::kRightHand));
    // Bones with no case of their own, such as the head, hands and feet, put their mass at the
    // joint itself.
    default:
        return P(bone);
    }
}

// Builds a body frame from four joints: up runs from the middle of the hips to the middle of the
// upper arms, and right sums the left-to-right vectors of legs and arms. The frame is turned into
// a quaternion and expressed relative to m_RootX.q.
float4 ComputeBodyOrientation(const Human& h, const SkeletonPose& g)
{
    auto P = [&](int32_t b) { return Pos(h, g, b); };
    const float3 up = Normalize3(Sub(Mid(P(human::kLeftUpperArm), P(human::kRightUpperArm)), Mid(P(human::kLeftUpperLeg), P(human::kRightUpperLeg))));
    const float3 right =
        Normalize3(Add(Sub(P(human::kRightUpperLeg), P(human::kLeftUpperLeg)), Sub(P(human::kRightUpperArm), P(human::kLeftUpperArm))));
    const float3 Z = Cross3(right, up);
    const float3 X = Cross3(up, Z);
    const float3& Y = up;
    const float m00 = X.x, m10 = X.y, m20 = X.z;
    const float m01 = Y.x, m11 = Y.y, m21 = Y.z;
    const float m02 = Z.x, m12 = Z.y, m22 = Z.z;
    float4 q;
    // The branch picks the quaternion component whose unnormalised value is at least 1, judged by
    // the signs of the diagonal. Normalising then never divides by a value near zero, which a
    // fixed choice of w would risk for half turns.
    if (m00 >= 0.0f)
    {
        if (m11 + m22 >= 0.0f)
            q = float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
        else
            q = float4(1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
    }
    else if (m11 - m22 >= 0.0f)
        q = float4(m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20);
    else
        q = float4(m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01);
    q = QuatNormalize(q);
    // Multiplying by the conjugate on the right removes the stored root rotation, so a body whose
    // frame equals m_RootX.q yields the identity.
    return QuatNormalize(QuatMul(q, QuatConj(h.m_RootX.q)));
}

// The position is the mass-weighted mean of the segment centres and the rotation comes from
// ComputeBodyOrientation. Scale is fixed at 1.
xform ComputeBodyTransform(const Human& h, const SkeletonPose& g)
{
    float massSum = 0.0f;
    float3 sum(0, 0, 0, 0);
    for (int32_t b = 0; b < human::kBoneCount; ++b)
    {
        // An absent bone adds neither mass nor position, and dividing by the collected mass makes
        // up for it. Masses 0.1 at x = 0 and 0.3 at x = 4 give 1.2 / 0.4 = 3.
        if (!Has(h, b))
            continue;
        const float m = h.m_HumanBoneMass[b];
        massSum += m;
        sum = Add(sum, Scale(SegmentCentre(h, g, b), m));
    }
    xform x;
    if (massSum > 0.0f)
        x.t = float3(sum.x / massSum, sum.y / massSum, sum.z / massSum, sum.w / massSum);
    x.q = ComputeBodyOrientation(h, g);
    x.s = float3(1, 1, 1);
    return x;
}

float4 GoalAxisRotation(int32_t goal)
{
    // The constant is given as a bit pattern and copied bytewise, which fixes the exact float and
    // avoids the undefined behaviour of reading an integer through a float pointer.
    uint32_t bits = 0x3F3504F7u;
    float c;
    static_assert(sizeof c == sizeof bits);
    __builtin_memcpy(&c, &bits, sizeof c);
    switch (goal)
    {
    case human::kLeftFootGoal:
    case human::kRightFootGoal:
        return float4(0.5f, -0.5f, 0.5f, 0.5f);
    case human::kLeftHandGoal:
        return float4(c, 0, c, 0);
    default:
        return float4(0, c, 0, c);
    }
}

// Gives the point that steers a limb's middle joint. Hands use the joint position itself; feet use
// one shifted along the foot's y axis. Needs a global pose.
float3 ComputeGoalHint(const Human& h, const SkeletonPose& g, int32_t goal)
{
    const int32_t middle = human::GoalBoneTable[goal][2];
    if (goal >= human::kLeftHandGoal)
        return Pos(h, g, middle);
    const int32_t footNode = BoneNode(h, human::GoalBoneTable[goal][3]);
    if (footNode < 0)
        return Pos(h, g, middle);
    const float4 f = QuatNormalize(QuatMul(g.m_X[footNode].q, PostQ(*h.m_Skeleton, footNode)));
    // The shift is a quarter of the human scale, so it grows with the character: at m_Scale 1.2 it
    // is 0.3 units against the foot's y axis.
    return Sub(Pos(h, g, middle), Scale(QuatRotate(f, float3(0, 1, 0)), 0.25f * h.m_Scale));
}

// ---- limb twist

void TwistBone(const Human& h, SkeletonPose& local, SkeletonPose& global, int32_t bone, int32_t childBone,
               float factor)
{
    // Keeps only factor times the bone's twist and leaves the rest to the child. Factor 1 changes
    // nothing in the twist, while 0 passes all of it on; a twist of 0.8 with factor 0.5 leaves
    // 0.4.
    const Skeleton& s = *h.m_Skeleton;
    const int32_t a = BoneNode(h, bone), b = BoneNode(h, childBone);
    // Refused at load; kept safe for blocks built at run time.
    if (a < 0 || b < 0)
        return;
    // The rotations are only compared with each other, so the parent can count as identity. This
    // overwrites its entry in global, which no longer describes the real pose afterwards.
    const int32_t pa = Parent(s, a);
    if (pa >= 0)
        global.m_X[pa].q = float4(0, 0, 0, 1);
    LocalToGlobalRotations(s, local, global, b, a);
    const float4 qOld = local.m_X[a].q;
    // The child's rotation is saved before the bone changes and put back below. Solving its local
    // rotation from that keeps the hand, foot or lower limb oriented as before.
    const float4 gb = global.m_X[b].q;
    float3 v = RotationToDoF(s, local, a);
    v.x *= factor;
    DoFToRotation(s, local, v, a);
    KeepTwistAxis(s, qOld, local.m_X[a].q, a);
    LocalToGlobalRotations(s, local, global, b, a);
    global.m_X[b].q = gb;
    GlobalToLocalRotations(s, global, local, b, b);
}

// Lower segments go first, so their surplus moves to the hand or foot. The upper segment's surplus
// then lands in the lower one and stays there; the reverse order would scale it a second time.
void DistributeLimbTwist(const Human& h, SkeletonPose& local, SkeletonPose& global)
{
    const float factors[8] = {h.m_ForeArmTwist, h.m_ArmTwist, h.m_ForeArmTwist, h.m_ArmTwist,
                              h.m_LegTwist,     h.m_UpperLegTwist, h.m_LegTwist, h.m_UpperLegTwist};
    for (int i = 0; i < 8; ++i)
        TwistBone(h, local, global, kTwistPairs[i][0], kTwistPairs[i][1], factors[i]);
}

// Returns the first absent bone in table order, or -1 when all the limb bones needed for twisting
// exist.
int32_t FirstMissingTwistBone(const Human& h)
{
    for (const auto& pair : kTwistPairs)
        for (int32_t bone : pair)
            if (!Has(h, bone))
                return bone;
    return -1;
}

// ---- human pose to skeleton pose

void TransferMissingBoneMuscles(const Human& h, HumanPose& pose)
{
    // Moves the muscle values of absent optional bones onto a neighbour so their motion is not
    // lost. The pose is changed in place and the sources are cleared, so calling it again on the
    // same values adds nothing.
    float* m = pose.m_DoFArray;
    auto fold = [m](int into, int from, float k) {
        m[into] += k * m[from];
    };
    // The head takes over the three neck values in full. With neck value 0.2 and head value 0.3
    // the head ends at 0.5 and the neck at 0.
    if (!Has(h, human::kNeck))
        for (int i = 0; i < 3; ++i)
        {
            fold(9 + i, 6 + i, 1.0f);
            m[6 + i] = 0.0f;
        }
    if (!Has(h, human::kChest))
        for (int i = 0; i < 3; ++i)
        {
            fold(0 + i, 3 + i, 1.0f);
            m[3 + i] = 0.0f;
        }
    // Only part of a shoulder value goes to the upper arm: a shoulder value of 1 adds 0.15 to
    // muscle 36 or 0.28125 to muscle 37. The right side uses the same factors nine muscles further
    // on.
    if (!Has(h, human::kLeftShoulder))
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
        m[34] = m[35] = 0.0f;
    }
    if (!Has(h, human::kRightShoulder))
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
        m[43] = m[44] = 0.0f;
    }
}

void SetBoneFromMuscles(const Human& h, const HumanPose& pose, int32_t bone, SkeletonPose& local)
{
    const int32_t node = BoneNode(h, bone);
    if (node == -1)
        return;
    DoFToRotation(*h.m_Skeleton, local, human::BoneDoFVector(bone, pose.m_DoFArray), node);
}

// Nodes are stored three per finger and values four per finger. Finger 1, phalange 2 reads node
// entry 5 and takes its z bend from value 4 + 3 = 7. Absent phalanges are skipped and keep their
// local rotation.
void SetFingersFromHandPose(const Hand& hand, const Skeleton& skeleton, const HandPose& handPose, SkeletonPose& local)
{
    static const int32_t kBend[3] = {0, 2, 3};
    for (int32_t f = 0; f < human::kFingerCount; ++f)
        for (int32_t p = 0; p < human::kPhalangeCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * 3 + p];
            if (node < 0)
                continue;
            // Only the first phalange has a y degree of freedom, and no phalange gets twist on x.
            const float y = p == 0 ? handPose.m_DoFArray[f * 4 + 1] : 0.0f;
            const float z = handPose.m_DoFArray[f * 4 + kBend[p]];
            DoFToRotation(skeleton, local, float3(0, y, z), node);
        }
}

void SetBodyBonesFromMuscles(const Human& h, const HumanPose& pose, SkeletonPose& local)
{
    // Starts after the hips, because their local transform is computed from the body transform.
    // HumanPoseToSkeletonPose relies on this when it applies the second pose without disturbing
    // the hips.
    for (int32_t b = 1; b < human::kBoneCount; ++b)
        SetBoneFromMuscles(h, pose, b, local);
    if (h.m_HasLeftHand && h.m_LeftHand)
        SetFingersFromHandPose(*h.m_LeftHand, *h.m_Skeleton, pose.m_LeftHandPose, local);
    if (h.m_HasRightHand && h.m_RightHand)
        SetFingersFromHandPose(*h.m_RightHand, *h.m_Skeleton, pose.m_RightHandPose, local);
}

// Shifts a bone by a translation given in the axis frame of its reference bone, then converts the
// result back to a local transform.
void ApplyTDoFs(const Human& h, const HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& s = *h.m_Skeleton;
    for (int32_t i = 0; i < human::kTDoFCount; ++i)
    {
        const int32_t a = BoneNode(h, human::TDoFBoneTable[i][0]), r = BoneNode(h, human::TDoFBoneTable[i][1]);
        if (a < 0 || r < 0)
            continue;
        // The chain is evaluated in the space of the reference bone's parent, so no valid global
        // pose is needed on entry. The entries it touches in global are left in that temporary
        // space.
        const int32_t pr = Parent(s, r);
        if (pr >= 0)
            global.m_X[pr] = xform();
        global.m_X[r] = local.m_X[r];
        LocalToGlobalChain(s, local, global, a, r);
        const float4 f = QuatNormalize(QuatMul(global.m_X[r].q, PostQ(s, r)));
        // The stored offset is in units of the human scale: 0.1 at m_Scale 1.2 moves 0.12 before
        // the reference bone's own scale is applied.
        const float3 offset = Mul(global.m_X[r].s, Scale(work.m_TDoFArray[i], h.m_Scale));
        global.m_X[a].t = Add(global.m_X[a].t, QuatRotate(f, offset));
        GlobalToLocalChain(s, global, local, a, a);
    }
}

void HumanPoseToSkeletonPose(const Human& h, const HumanPose& pose, const HumanPose* second, const xform& A,
                             HumanPose& work, SkeletonPose& local, SkeletonPose& global)
{
    // The first pose fixes the root and the hips' relation to the body. When a second pose is
    // given, it supplies the goals and the muscles of the other bones.
    const Skeleton& s = *h.m_Skeleton;
    const float S = h.m_Scale;
    CopyHumanPose(work, pose, false);
    xform root = pose.m_RootX;
    // Pose translations are stored for a human of scale 1, so they are scaled before A is applied.
    // Scaling afterwards would stretch A's translation too.
    root.t = Scale(root.t, S);
    work.m_RootX = Compose(A, root);
    const HumanPose& goals = second != nullptr ? *second : pose;
    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        const xform& src = goals.m_GoalArray[g].m_X;
        xform x = src;
        x.t = Scale(x.t, S);
        xform& out = work.m_GoalArray[g].m_X;
        out = Compose(A, x);
        if (g < 2)
        {
            // Foot goals move back along their own x axis by the foot's axis length. With length
            // 0.1, A's x scale 2 and goal x scale 1 the shift is -0.2.
            const Axes* axes = NodeAxes(s, BoneNode(h, g == 0 ? human::kLeftFoot : human::kRightFoot));
            const float L = axes != nullptr ? axes->m_Length : 0.0f;
            out.t = Add(out.t, QuatRotate(out.q, float3(-L * A.s.x * src.s.x, 0, 0)));
        }
    }
    // Starting from the stored pose gives nodes that no muscle drives a defined transform.
    if (h.m_SkeletonPose)
        CopySkeletonPose(*h.m_SkeletonPose, local);
    // Must precede the muscle step, which skips absent bones and would drop their values.
    TransferMissingBoneMuscles(h, work);
    SetBodyBonesFromMuscles(h, work, local);
    LocalToGlobalPose(s, local, global);
    // Needs the global pose of the muscles just applied, since the centre of mass depends on every
    // limb.
    const xform B = ComputeBodyTransform(h, global);
    const int32_t hips = BoneNode(h, human::kHips);
    if (hips >= 0)
    {
        // Stores the hips relative to the body transform. For a hips node directly under node 0,
        // placing node 0 at the work root then places the centre of mass there, not the hips.
        const xform G = global.m_X[hips];
        const float4 c = QuatConj(B.q);
        local.m_X[hips] = MakeXform(QuatRotate(c, Sub(G.t, B.t)), QuatMul(c, G.q), G.s);
    }
    if (second != nullptr)
    {
        CopyHumanPose(work, *second, true);
        TransferMissingBoneMuscles(h, work);
        SetBodyBonesFromMuscles(h, work, local);
    }
    if (h.m_HasTDoF)
        ApplyTDoFs(h, work, local, global);
    // Written last, since the body transform above was measured with the stored root still in
    // place.
    local.m_X[0] = work.m_RootX;
}

// ---- look-at and goal IK

float4 LookAtRotation(const float3& c, const float3& p, const float4& q, const float3& r, const float3& t, float w)
{
    // The vector r points opposite to the gaze. F is the point now looked at, at the target's
    // distance and seen from the pivot c; E is the target seen from the same pivot. The result
    // turns F onto E.
    const float d = Length3(Sub(t, p));
    const float3 F = Sub(Sub(p, Scale(QuatRotate(q, r), d)), c);
    const float3 E = Sub(t, c);
    const float4 y = ShortestArc(F, E);
    // Scaling only the vector part blends from no turn towards the full one without trigonometry,
    // though not linearly in angle: half weight on a 90 degree turn gives about 53 degrees.
    // Callers pass weights above 0.
    return QuatNormalize(float4(w * y.x, w * y.y, w * y.z, y.w));
}

void TransferEndTwist(const Human& h, SkeletonPose& local, SkeletonPose& scratch, int32_t middleBone, int32_t endBone,
                      float threshold)
{
    // Moves twist from the end bone to the middle bone while the end keeps its orientation, so a
    // turned hand also rolls the forearm.
    const Skeleton& s = *h.m_Skeleton;
    const int32_t m = BoneNode(h, middleBone), n = BoneNode(h, endBone);
    if (m < 0 || n < 0)
        return;
    // Expresses the end bone's rotation in its axis frame, where x is the twist axis. The twist in
    // degrees is twice the arctangent of x / w: 0.1 over 0.995 gives about 11.5. The floor on w
    // avoids dividing by zero at a half turn.
    const float4 P = QuatMul(QuatMul(QuatConj(PreQ(s, n)), local.m_X[n].q), PostQ(s, n));
    const float w = std::fabs(P.w) < 1e-6f ? 1e-6f : P.w;
    const float angle = std::fabs(2.0f * std::atan(P.x / w)) * 57.29578f;
    if (angle < threshold)
        return;
    const int32_t pm = Parent(s, m);
    if (pm >= 0)
        scratch.m_X[pm].q = float4(0, 0, 0, 1);
    LocalToGlobalRotations(s, local, scratch, n, m);
    const float4 H = scratch.m_X[n].q;
    const float4 old = local.m_X[m].q;
    // Z is the end bone's rotation with every degree of freedom at zero. Giving the middle bone H
    // times the conjugate of Z lets it carry the whole rotation before KeepTwistAxis adjusts it.
    const float4 Z = QuatMul(PreQ(s, n), QuatConj(PostQ(s, n)));
    local.m_X[n].q = Z;
    local.m_X[m].q = QuatMul(H, QuatConj(Z));
    KeepTwistAxis(s, old, local.m_X[m].q, m);
    LocalToGlobalRotations(s, local, scratch, n, m);
    // Restores the end's orientation against the changed middle bone, so whatever the middle did
    // not absorb stays in the end's local rotation.
    scratch.m_X[n].q = H;
    GlobalToLocalRotations(s, scratch, local, n, n);
}

void SetGoalEndRotation(const Human& h, const float4& target, int32_t goal, SkeletonPose& local, SkeletonPose& global,
                        SkeletonPose& scratch)
{
    const Skeleton& s = *h.m_Skeleton;
    const int32_t end = BoneNode(h, human::GoalBoneTable[goal][3]);
    if (end < 0)
        return;
    // The target is global, so the parent's global rotation must be current. The end's own entry
    // in global is not refreshed here; twist is moved through scratch.
    const int32_t parent = Parent(s, end);
    const float4 pq = parent >= 0 ? global.m_X[parent].q : float4(0, 0, 0, 1);
    local.m_X[end].q = QuatNormalize(QuatMul(QuatConj(pq), target));
    TransferEndTwist(h, local, scratch, human::GoalBoneTable[goal][2], human::GoalBoneTable[goal][3], 0.05f);
}

void SolveHumanIK(const Human& h, const HumanPose& work, SkeletonPose& local, SkeletonPose& global,
                  SkeletonPose& scratch)
{
    const Skeleton& s = *h.m_Skeleton;
    // The four look-at weights are x for clamping, y for the body, z for the head and w for the
    // eyes. The global pose must be valid on entry, because the head is read before any chain is
    // rebuilt.
    const float c = Clamp01(work.m_LookAtWeight.x), b = Clamp01(work.m_LookAtWeight.y);
    const float hw = Clamp01(work.m_LookAtWeight.z), e = Clamp01(work.m_LookAtWeight.w);
    const int32_t head = BoneNode(h, human::kHead), spine = BoneNode(h, human::kSpine), hips = BoneNode(h, human::kHips);

    // With both eyes present the gaze starts midway between their stored local positions, carried
    // by the head's transform; otherwise at the head joint.
    auto eyePoint = [&]() {
        const xform& hx = global.m_X[head];
        if (Has(h, human::kLeftEye) && Has(h, human::kRightEye) && h.m_SkeletonPose)
        {
            const float3 mid = Scale(Add(h.m_SkeletonPose->m_X[BoneNode(h, human::kLeftEye)].t,
                                         h.m_SkeletonPose->m_X[BoneNode(h, human::kRightEye)].t),
                                     0.5f);
            return Add(hx.t, QuatRotate(hx.q, Mul(hx.s, mid)));
        }
        return hx.t;
    };
    auto headFrame = [&]() { return QuatNormalize(QuatMul(global.m_X[head].q, PostQ(s, head))); };
    // Updates just this node. Its descendants in global stay stale until LocalToGlobalChain runs.
    auto turn = [&](int32_t node, const float4& g) {
        global.m_X[node].q = QuatNormalize(QuatMul(g, global.m_X[node].q));
        GlobalToLocalRotations(s, global, local, node, node);
    };

    if (head >= 0 && (b > 0.0f || hw > 0.0f || e > 0.0f))
    {
        float3 target = work.m_LookAtPosition;
        if (c > 0.0f)
        {
            const float3 E = eyePoint();
            const float3 D = Sub(target, E);
            const float3 F = QuatRotate(headFrame(), float3(0, -Length3(D), 0));
            float4 hq = ShortestArc(F, D);
            if (hq.w < 0.0f)
                hq = Scale(hq, -1.0f);
            // The free range is (1 - c) times 180 degrees, held as the cosine of the half angle.
            // At c = 0.5 the limit is cos 45 = 0.707, so targets within 90 degrees pass unchanged.
            const float L = std::cos(0.5f * (1.0f - c) * kPi);
            if (L > hq.w)
            {
                // Beyond the limit the target swings back towards the front as it moves further
                // behind. Directly behind, hq.w is 0, so k is 1 and the target lies straight
                // ahead. L exceeds a non-negative hq.w here, so the division is defined.
                const float k = (L - hq.w) / L;
                const float3 v = Scale(float3(hq.x, hq.y, hq.z), 1.0f - k);
                const float hwq = L + (1.0f - L) * k;
                const float3 vf = Cross3(v, F);
                target = Add(Add(Add(E, F), Scale(vf, 2.0f * hwq)), Scale(Cross3(v, vf), 2.0f));
            }
        }
        if (b > 0.0f && spine >= 0)
        {
            // With a chest, the spine takes half the body weight and the chest then aims with the
            // full weight at what remains.
            const bool chest = Has(h, human::kChest);
            turn(spine, LookAtRotation(global.m_X[spine].t, global.m_X[head].t, headFrame(), float3(0, 1, 0), target,
                                       chest ? b * 0.5f : b));
            LocalToGlobalChain(s, local, global, head, spine);
            if (chest)
            {
                const int32_t n = BoneNode(h, human::kChest);
                turn(n, LookAtRotation(global.m_X[n].t, global.m_X[head].t, headFrame(), float3(0, 1, 0), target, b));
            }
        }
        if (hw > 0.0f)
        {
            if (spine >= 0)
                LocalToGlobalChain(s, local, global, head, spine);
            if (Has(h, human::kNeck))
            {
                const int32_t n = BoneNode(h, human::kNeck);
                turn(n, LookAtRotation(global.m_X[n].t, eyePoint(), headFrame(), float3(0, 1, 0), target, hw * 0.5f));
            }
            // Turning the head also moves the eye point the aim is measured from, so the step is
            // repeated with fresh transforms.
            for (int i = 0; i < 3; ++i)
            {
                turn(head, LookAtRotation(global.m_X[head].t, eyePoint(), headFrame(), float3(0, 1, 0), target,
                                          hw * hw));
                LocalToGlobalChain(s, local, global, head, head);
            }
        }
        if (e > 0.0f)
            for (int32_t eye : {int32_t(human::kLeftEye), int32_t(human::kRightEye)})
            {
                const int32_t n = BoneNode(h, eye);
                if (n < 0)
                    continue;
                if (spine >= 0)
                    LocalToGlobalChain(s, local, global, n, spine);
                // The eye is both pivot and gaze origin, so it turns in place, looking along the x
                // axis of its frame.
                const float3 p = global.m_X[n].t;
                const float4 q = QuatNormalize(QuatMul(global.m_X[n].q, PostQ(s, n)));
                turn(n, LookAtRotation(p, p, q, float3(-1, 0, 0), target, e));
            }
    }

    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const int32_t upper = BoneNode(h, human::GoalBoneTable[g][1]), middle = BoneNode(h, human::GoalBoneTable[g][2]),
                      end = BoneNode(h, human::GoalBoneTable[g][3]);
        if (upper < 0 || middle < 0 || end < 0)
            continue;
        const float wT = Clamp01(goal.m_WeightT), wH = Clamp01(goal.m_HintWeightT);
        // The chain is rebuilt from the hips, because the look-at turns may have moved the arms. A
        // goal with zero weight leaves its limb unsolved.
        if (wT > 0.0f)
        {
            LocalToGlobalChain(s, local, global, end, hips >= 0 ? hips : 0);
            const float3 endPos = global.m_X[end].t;
            // Stretching aims at the point blended by the weight and its limit shrinks likewise:
            // weight 0.5 with an arm stretch of 0.05 allows 0.025. The two-bone solver gets the
            // full target and applies the weight itself.
            const float3 p = Add(endPos, Scale(Sub(goal.m_X.t, endPos), wT));
            const float stretch = wT * (g < 2 ? h.m_LegStretch : h.m_ArmStretch);
            StretchLimb(s, upper, middle, end, p, float4(stretch, stretch, stretch, stretch), local, global);
            LocalToGlobalChain(s, local, global, end, upper);
            SolveTwoBoneIK(s, upper, middle, end, goal.m_X.t, local, global, wT);
        }
        if (wH > 0.0f)
        {
            LocalToGlobalChain(s, local, global, end, upper);
            ApplyLimbHint(s, upper, middle, end, goal.m_HintT, local, global, wH, 0.05f);
        }
    }
    // End rotations come in a second pass, once all limbs have been positioned, so each starts
    // from the final place of its limb.
    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        const HumanGoal& goal = work.m_GoalArray[g];
        const int32_t end = BoneNode(h, human::GoalBoneTable[g][3]);
        const float wR = Clamp01(goal.m_WeightR);
        if (end < 0 || !(wR > 0.0f))
            continue;
        LocalToGlobalChain(s, local, global, end, hips >= 0 ? hips : 0);
        const float4 r = global.m_X[end].q;
        // Goal rotations refer to the end bone's axis frame; removing PostQ turns them into node
        // rotations. A quaternion and its negative mean the same rotation, so the sign flip makes
        // the blend below take the shorter way.
        float4 q = QuatMul(goal.m_X.q, QuatConj(PostQ(s, end)));
        if (Dot(r, q) < 0.0f)
            q = Scale(q, -1.0f);
        SetGoalEndRotation(h, QuatNormalize(Add(r, Scale(Sub(q, r), wR))), g, local, global, scratch);
    }
}
} // namespace zuzuvoz
