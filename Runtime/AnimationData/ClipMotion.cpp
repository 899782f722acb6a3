/*
 * Derives the motion of a clip between two times, and the human pose at one, from curve values
 * that were already evaluated. A slot table maps fixed motion, root, goal and muscle slots to
 * curve indices. The root is split into a motion part, which moves the object, and a remainder,
 * which stays in the pose; loop correction and mirroring are then applied to both.
 * ComputeClipMotion must run before HumanPoseFromClip, which takes its root from the motion
 * output.
 */
#include "Runtime/AnimationData/ClipMotion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/AnimationData/BoneIK.h"
#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{


// inverse(a)·b
xform InvMul(const xform& a, const xform& b)
{
    // Undoes translation, rotation and scale in that order, the reverse of Apply. For a at x = 1
    // with scale 2 and no rotation, a b at x = 5 comes out at x = 2.
    const float3 r = SafeReciprocal(a.s);
    const float4 c = QuatConj(a.q);
    return MakeXform(Mul(QuatRotate(c, Sub(b.t, a.t)), r), QuatMul(c, b.q), Mul(b.s, r));
}

float3 Apply(const xform& x, const float3& p) { return Add(x.t, QuatRotate(x.q, Mul(x.s, p))); }

// Reflects across the YZ plane: x positions flip, and so do turns about y and z, while a turn
// about x looks the same in the mirror.
void MirrorPose(xform& x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}


// Composes with the fraction n of g: rotation axis part and translation scaled.
void AddFraction(xform& x, const xform& g, float n)
{
    // The translation goes first because it is turned by x's rotation before g is added to it.
    x.t = Add(x.t, QuatRotate(x.q, Scale(g.t, n)));
    // Scaling the vector part scales the tangent of the half angle, not the angle: half of a 90
    // degree turn gives about 53 degrees. The ends are exact, nothing at n = 0 and all of g at n =
    // 1.
    x.q = QuatMul(x.q, QuatNormalize(float4(n * g.q.x, n * g.q.y, n * g.q.z, g.q.w)));
}

float4 SafeRotationVector(const float4& q)
{
    // Keeps a half turn, where w is 0, from dividing by zero. A 90 degree turn about y has y / w =
    // 1 and yields 2 * atan(1), pi / 2.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0);
}

struct SampleTime
{
    float n;
    int32_t cycles;
};

SampleTime Normalised(const ClipMuscleConstant& c, const ClipMuscleInput& in, float x)
{
    // The direction flag comes from the current time even when x is the previous one, so both
    // samples of a step are treated alike.
    SampleTime s{0, 0};
    ClipLocalTime(c.m_LoopTime, s.n, s.cycles, in.m_Time < 0.0f, x, 0.0f, 1.0f,
                  c.m_CycleOffset + in.m_CycleOffset, in.m_Speed);
    return s;
}

// Fills a pose through a reader, so curve values and stored start values share one slot layout.
// Goals take seven slots each from 14, so goal 2 starts at slot 28.
template <class Read> void PoseFromSlots(const ClipMuscleConstant& c, HumanPose& pose, Read read)
{
    auto slot = [&](int32_t k, float fallback) {
        const int32_t i = c.m_IndexArray[k];
        return i >= 0 ? read(i, fallback) : fallback;
    };
    auto x = [&](int32_t k, xform& out, bool withScale) {
        out.t = float3(slot(k, 0), slot(k + 1, 0), slot(k + 2, 0));
        // The fallback of 1 for w makes an unbound rotation the identity.
        out.q = QuatNormalize(float4(slot(k + 3, 0), slot(k + 4, 0), slot(k + 5, 0), slot(k + 6, 1)));
        if (withScale)
            out.s = float3(1, 1, 1);
    };
    x(7, pose.m_RootX, true);
    for (int32_t g = 0; g < int32_t(kHumanGoalCount); ++g)
        x(14 + 7 * g, pose.m_GoalArray[g].m_X, false);
    for (int32_t i = 0; i < int32_t(kHumanDoFCount); ++i)
        pose.m_DoFArray[i] = slot(42 + i, 0);
    for (int32_t i = 0; i < int32_t(kHandDoFCount); ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = slot(94 + i, 0);
        pose.m_RightHandPose.m_DoFArray[i] = slot(114 + i, 0);
    }
    for (int32_t k = 0; k < int32_t(kHumanTDoFCount); ++k)
        pose.m_TDoFArray[k] = float3(slot(134 + 3 * k, 0), slot(135 + 3 * k, 0), slot(136 + 3 * k, 0));
}
} // namespace

float4 HeadingRotation(const float4& q)
{
    const float3 up(0, 1, 0);
    // Finds where q takes the up axis and builds the shortest rotation bringing it back upright.
    // Applied after q, it removes the tilt and leaves the turn about y: a pure pitch gives no
    // heading, a pure yaw comes back unchanged.
    const float3 u = QuatRotate(q, up);
    const float3 axis = Cross3(u, up);
    const float4 a = QuatNormalize(float4(axis.x, axis.y, axis.z, Dot3(u, up) + Length3(u)));
    const float4 h = QuatMul(a, q);
    return QuatNormalize(float4(0, h.y, 0, h.w));
}

bool HasMotionCurves(const ClipMuscleConstant& c)
{
    for (int32_t k = 0; k < 7; ++k)
        if (c.m_IndexArray[k] != -1)
            return true;
    return false;
}

bool HasRootCurves(const ClipMuscleConstant& c)
{
    for (int32_t k = 7; k < 14; ++k)
        if (c.m_IndexArray[k] != -1)
            return true;
    return false;
}

// prevValues and curValues must be the curves evaluated at the input's previous and current time.
// The output is reset first, so a non-human clip without motion or root curves returns that reset
// state.
void ComputeClipMotion(const ClipMuscleConstant& c, const ClipMuscleInput& in, const float* prevValues,
                       const float* curValues, MotionOutput& out, bool isHuman)
{
    ResetMotionOutput(out);
    const bool hasMotion = HasMotionCurves(c);
    if (!hasMotion && !HasRootCurves(c) && !isHuman)
        return;

    const SampleTime tPrev = Normalised(c, in, in.m_PreviousTime);
    const SampleTime tCur = Normalised(c, in, in.m_Time);

    const xform rootPrev = XFromCurveValues(c, prevValues, 7);
    const xform rootCur = XFromCurveValues(c, curValues, 7);
    xform feetPrev[2], feetCur[2];
    if (isHuman)
    {
        feetPrev[0] = XFromCurveValues(c, prevValues, 14);
        feetPrev[1] = XFromCurveValues(c, prevValues, 21);
        feetCur[0] = XFromCurveValues(c, curValues, 14);
        feetCur[1] = XFromCurveValues(c, curValues, 21);
    }

    xform start, stop, mPrev, mCur;
    if (hasMotion)
    {
        start = ClipStartX(c, 0);
        stop = ClipStopX(c, 0);
        mPrev = XFromCurveValues(c, prevValues, 0);
        mCur = XFromCurveValues(c, curValues, 0);
    }
    else
    {
        start = ClipStartX(c, 7);
        stop = ClipStopX(c, 7);
        mPrev = rootPrev;
        mCur = rootCur;
        // Only the heading drives the object; pitch and roll stay behind in the root relative to
        // the motion.
        xform* all[4] = {&start, &stop, &mCur, &mPrev};
        for (xform* x : all)
            x->q = HeadingRotation(x->q);
        // Lowers each height to the lowest of root and feet. This precedes the offsets below,
        // which read start.t.y.
        if (isHuman && c.m_HeightFromFeet)
        {
            const xform goals[2] = {c.m_DeltaPose.m_GoalArray[0].m_X, c.m_DeltaPose.m_GoalArray[1].m_X};
            const xform footStart[2] = {c.m_LeftFootStartX, c.m_RightFootStartX};
            float3 startFeet[2], stopFeet[2], prevFeet[2], curFeet[2];
            for (int f = 0; f < 2; ++f)
            {
                startFeet[f] = Apply(c.m_StartX, footStart[f].t);
                const xform& F = footStart[f];
                const xform& G = goals[f];
                const float4 cg = QuatConj(G.q);
                // The translation of F times the inverse of G: the foot relative to the root at
                // the stop is rebuilt from its start and the stored goal delta.
                const float3 fInvG = Add(F.t, QuatRotate(F.q, QuatRotate(cg, Scale(G.t, -1.0f))));
                stopFeet[f] = Apply(c.m_StopX, fInvG);
                prevFeet[f] = Apply(rootPrev, feetPrev[f].t);
                curFeet[f] = Apply(rootCur, feetCur[f].t);
            }
            start.t.y = std::min(start.t.y, std::min(startFeet[0].y, startFeet[1].y));
            stop.t.y = std::min(stop.t.y, std::min(stopFeet[0].y, stopFeet[1].y));
            mCur.t.y = std::min(mCur.t.y, std::min(curFeet[0].y, curFeet[1].y));
            mPrev.t.y = std::min(mPrev.t.y, std::min(prevFeet[0].y, prevFeet[1].y));
        }
        const float a = WrapPi(c.m_OrientationOffsetY * 0.017453292f);
        // Tan of the half angle over a w of 1 normalises to a turn about y: 90 degrees gives h =
        // 0.785 and (0, 1, 0, 1) before normalising. The clamp just short of pi / 2 keeps the
        // cosine off zero at 180 degrees.
        const float h = std::clamp(a * 0.5f, -1.5707954f, 1.5707954f);
        float4 O = QuatNormalize(float4(0, ClipSin(h) / ClipCos(h), 0, 1));
        float3 T(0, c.m_Level, 0);
        // Moves the start height to m_Level: with a start at 0.9 and level 0, T.y is -0.9.
        if (c.m_KeepOriginalPositionY)
            T.y = c.m_Level - start.t.y;
        if (c.m_KeepOriginalPositionXZ)
        {
            T.x = -start.t.x;
            T.z = -start.t.z;
        }
        if (c.m_KeepOriginalOrientation)
            O = QuatNormalize(QuatMul(O, QuatConj(start.q)));
        for (xform* x : all)
        {
            x->t = Add(x->t, T);
            x->q = QuatNormalize(QuatMul(O, x->q));
        }
        // Pinning a component to the start removes it from the motion, and the relative root
        // computed below then carries it in the pose. It has to follow the offsets so that all
        // four share one frame.
        xform* following[3] = {&stop, &mCur, &mPrev};
        for (xform* x : following)
        {
            if (c.m_LoopBlendOrientation)
                x->q = start.q;
            if (c.m_LoopBlendPositionY)
                x->t.y = start.t.y;
            if (c.m_LoopBlendPositionXZ)
            {
                x->t.x = start.t.x;
                x->t.z = start.t.z;
            }
        }
        out.m_PivotFactor = c.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    xform relPrev = InvMul(mPrev, rootPrev);
    xform relCur = InvMul(mCur, rootCur);

    if (c.m_LoopTime && c.m_LoopBlend)
    {
        // S and B are the root relative to the motion at stop and start, and S times E is B.
        // Adding the fraction n of E therefore changes nothing at the loop's beginning and brings
        // its end onto its beginning.
        const xform S = InvMul(stop, c.m_StopX);
        const xform B = InvMul(start, c.m_StartX);
        const xform E = InvMul(S, B);
        AddFraction(relPrev, E, tPrev.n);
        AddFraction(relCur, E, tCur.n);
        if (isHuman)
            for (int f = 0; f < 2; ++f)
            {
                AddFraction(feetPrev[f], c.m_DeltaPose.m_GoalArray[f].m_X, tPrev.n);
                AddFraction(feetCur[f], c.m_DeltaPose.m_GoalArray[f].m_X, tCur.n);
            }
    }
    // Done after the loop correction, so the feet follow the corrected root.
    if (isHuman)
        for (int f = 0; f < 2; ++f)
        {
            feetPrev[f] = Compose(relPrev, feetPrev[f]);
            feetCur[f] = Compose(relCur, feetCur[f]);
        }

    xform delta;
    if (c.m_LoopTime)
    {
        // Loops passed in this step: from cycle 2 to cycle 3, k is 1, and the current motion is
        // carried one loop further so that the step stays continuous across the seam. The 64-bit
        // difference cannot overflow.
        const int32_t k = int32_t(int64_t(tCur.cycles) - int64_t(tPrev.cycles));
        const xform A = AccumulateLoopCycles(mCur, start, stop, k, in.m_Speed);
        delta = InvMul(mPrev, A);
        // Must follow the delta, or the loops would be counted twice.
        if (in.m_AccumulateCycles)
            mCur = AccumulateLoopCycles(mCur, start, stop, tCur.cycles, 0.0f);
    }
    else if (in.m_Time != in.m_PreviousTime)
    {
        const float4 cp = QuatConj(mPrev.q);
        delta = MakeXform(QuatRotate(cp, Sub(mCur.t, mPrev.t)), QuatMul(cp, mCur.q), float3(1, 1, 1));
    }
    delta.s = float3(1, 1, 1);

    {
        const float w = std::fabs(delta.q.w) < 1e-6f ? 1e-6f : delta.q.w;
        // Dividing by w keeps the rotation while making w 1, so clearing x and z leaves just the
        // turn about y.
        float x = delta.q.x / w, y = delta.q.y / w, z = delta.q.z / w;
        if (!hasMotion)
        {
            x = z = 0.0f;
            if (c.m_LoopBlendOrientation)
                y = 0.0f;
            if (c.m_LoopBlendPositionY)
                delta.t.y = 0.0f;
            if (c.m_LoopBlendPositionXZ)
                delta.t.x = delta.t.z = 0.0f;
        }
        delta.q = QuatNormalize(float4(x, y, z, 1));
    }

    // A clip flagged as mirrored and played mirrored cancels out. The previous motion and root are
    // not needed any more and stay as they are.
    if (isHuman && c.m_Mirror != in.m_Mirror)
    {
        xform* all[5] = {&delta, &mCur, &start, &stop, &relCur};
        for (xform* x : all)
            MirrorPose(*x);
        xform* feet[2][2] = {{&feetPrev[0], &feetPrev[1]}, {&feetCur[0], &feetCur[1]}};
        for (auto& pair : feet)
        {
            // The left foot's mirror image is the right foot, so the pair trades places; each is
            // then given a half turn about its own y axis.
            std::swap(*pair[0], *pair[1]);
            for (xform* f : pair)
            {
                MirrorPose(*f);
                f->q = QuatNormalize(QuatMul(f->q, float4(0, 1, 0, 0)));
            }
        }
    }

    const float speed = std::fabs(in.m_Speed);
    // Converts normalised time to seconds: a step of 0.1 through a 2 second clip at speed 2 lasts
    // 0.1 * 2 / 2 = 0.1 seconds. At speed 0 it is 0, and the velocity and foot speeds are not
    // divided by it.
    const float dt = speed != 0.0f ? (in.m_Time - in.m_PreviousTime) * (c.m_StopTime - c.m_StartTime) / speed : 0.0f;
    out.m_DeltaTime = dt;
    out.m_Velocity = dt != 0.0f ? float3(delta.t.x / dt, delta.t.y / dt, delta.t.z / dt, 0) : float3(0, 0, 0, 0);
    SetAngularVelocityFromRotation(out, delta.q);
    out.m_RootInMotionX = relCur;
    if (in.m_RelativeToStart)
    {
        out.m_MotionX = InvMul(start, mCur);
        out.m_MotionStartX = xform();
        out.m_MotionStopX = InvMul(start, stop);
    }
    else
    {
        out.m_MotionX = mCur;
        out.m_MotionStartX = start;
        out.m_MotionStopX = stop;
    }

    if (isHuman && dt != 0.0f)
    {
        xform* deltas[2] = {&out.m_LeftFootDeltaX, &out.m_RightFootDeltaX};
        float* speedT[2] = {&out.m_LeftFootSpeedT, &out.m_RightFootSpeedT};
        float* speedQ[2] = {&out.m_LeftFootSpeedQ, &out.m_RightFootSpeedQ};
        for (int f = 0; f < 2; ++f)
        {
            *deltas[f] = InvMul(feetPrev[f], Compose(delta, feetCur[f]));
            *speedT[f] = Length3(deltas[f]->t) / dt;
            const float4 v = SafeRotationVector(deltas[f]->q);
            *speedQ[f] = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) / dt;
        }
    }
}

// Reads without a bounds check: values must reach the highest curve index in the slot table.
void HumanPoseFromValues(const ClipMuscleConstant& c, const float* values, HumanPose& pose)
{
    PoseFromSlots(c, pose, [values](int32_t i, float) { return values[i]; });
}

void HumanPoseFromStartValues(const ClipMuscleConstant& c, const ValueDelta* deltas, HumanPose& pose)
{
    PoseFromSlots(c, pose, [deltas](int32_t i, float) { return deltas[i].m_Start; });
}

void HumanPoseFromClipReference(const ClipMuscleConstant& c, HumanPose& pose)
{
    if (c.m_ValueArrayReferencePose && c.m_ValueArrayReferencePoseCount > 0)
        HumanPoseFromValues(c, c.m_ValueArrayReferencePose.Get(), pose);
    else
        HumanPoseFromClipStart(c, pose);
}

void HumanPoseFromClipStart(const ClipMuscleConstant& c, HumanPose& pose)
{
    const uint32_t n = c.m_ValueArrayDelta ? c.m_ValueArrayDeltaCount : 0;
    const ValueDelta* deltas = c.m_ValueArrayDelta.Get();
    // A curve index beyond the stored deltas reads as unbound.
    PoseFromSlots(c, pose, [deltas, n](int32_t i, float fallback) { return uint32_t(i) < n ? deltas[i].m_Start : fallback; });
}

void HumanPoseFromClip(const ClipMuscleConstant& c, const ClipMuscleInput& in, const float* values,
                       const MotionOutput& motion, HumanPose& pose)
{
    const SampleTime t = Normalised(c, in, in.m_Time);
    HumanPoseFromValues(c, values, pose);
    // The loop correction is stored for the clip as authored, so it is added before mirroring.
    if (c.m_LoopTime && c.m_LoopBlend)
    {
        HumanPose part;
        ScaleHumanPose(part, c.m_DeltaPose, t.n);
        ComposeHumanPoses(pose, pose, part);
    }
    if (c.m_Mirror != in.m_Mirror)
        MirrorHumanPose(pose);
    // The root is replaced first, because the goals are relative to it and are composed with the
    // new one.
    pose.m_RootX = motion.m_RootInMotionX;
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = Compose(pose.m_RootX, pose.m_GoalArray[g].m_X);
}
} // namespace zuzuvoz
