#include "Runtime/AnimationData/Motion.h"

#include <cmath>

#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
const xform kIdentity;

bool RootGroup(bool rootMotion, bool human, const HumanPoseMask& mask)
{
    return rootMotion || (human && human::MaskBit(mask, human::kMaskRootBit));
}
bool LeftFoot(const HumanPoseMask& mask) { return human::MaskHasLeftFootGoal(mask) != 0; }
bool RightFoot(const HumanPoseMask& mask) { return human::MaskHasRightFootGoal(mask) != 0; }
bool Body(const HumanPoseMask& mask) { return human::MaskBit(mask, human::kMaskRootBit) != 0; }

template <class F> void ForEachRootX(MotionOutput& a, const MotionOutput& b, F f)
{
    f(a.m_RootInMotionX, b.m_RootInMotionX);
    f(a.m_MotionX, b.m_MotionX);
    f(a.m_MotionStartX, b.m_MotionStartX);
    f(a.m_MotionStopX, b.m_MotionStopX);
}

float Length(const float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void AccumulateX(xform& a, const xform& s, float w)
{
    a.t = Add(a.t, Scale(s.t, w));
    a.q = std::signbit(Dot(s.q, a.q)) ? Sub(a.q, Scale(s.q, w)) : Add(a.q, Scale(s.q, w));
}

void BlendX(xform& d, const xform& s, float w)
{
    const float4 sq = std::signbit(Dot(d.q, s.q)) ? Scale(s.q, -1.0f) : s.q;
    d.t = Add(d.t, Scale(Sub(s.t, d.t), w));
    d.s = Add(d.s, Scale(Sub(s.s, d.s), w));
    d.q = QuatNormalize(Add(d.q, Scale(Sub(sq, d.q), w)));
}

// An unordered comparison keeps the first.
float Larger(float a, float b) { return b > a ? b : a; }
float Lerp(float a, float b, float w) { return a + w * (b - a); }
float3 Lerp(const float3& a, const float3& b, float w) { return Add(a, Scale(Sub(b, a), w)); }
} // namespace

void ResetMotionOutput(MotionOutput& motion) { motion = MotionOutput(); }

void ClearMotionOutputForAccumulation(MotionOutput& motion)
{
    const float dt = motion.m_DeltaTime;
    const xform zero = MakeXform(float3(0, 0, 0, 0), float4(0, 0, 0, 0), float3(1, 1, 1, 1));
    motion = MotionOutput();
    motion.m_DeltaTime = dt;
    motion.m_RootInMotionX = motion.m_MotionX = motion.m_MotionStartX = motion.m_MotionStopX = zero;
    motion.m_LeftFootDeltaX = motion.m_RightFootDeltaX = motion.m_BodyX = zero;
}

void CopyMotionOutput(MotionOutput& d, const MotionOutput& s, bool rootMotion, bool human, const HumanPoseMask& mask)
{
    if (RootGroup(rootMotion, human, mask))
    {
        d.m_Velocity = s.m_Velocity;
        d.m_AngularVelocity = s.m_AngularVelocity;
        d.m_GravityWeight = s.m_GravityWeight;
        ForEachRootX(d, s, [](xform& a, const xform& b) { a = b; });
    }
    if (!human)
        return;
    if (Body(mask))
        d.m_BodyX = s.m_BodyX;
    if (LeftFoot(mask))
    {
        d.m_LeftFootDeltaX = s.m_LeftFootDeltaX;
        d.m_LeftFootSpeedT = s.m_LeftFootSpeedT;
        d.m_LeftFootSpeedQ = s.m_LeftFootSpeedQ;
    }
    if (RightFoot(mask))
    {
        d.m_RightFootDeltaX = s.m_RightFootDeltaX;
        d.m_RightFootSpeedT = s.m_RightFootSpeedT;
        d.m_RightFootSpeedQ = s.m_RightFootSpeedQ;
    }
    d.m_PivotFactor = s.m_PivotFactor;
}

void AccumulateMotionOutput(MotionOutput& a, const MotionOutput& s, bool rootMotion, bool human,
                            const HumanPoseMask& mask, float w)
{
    if (RootGroup(rootMotion, human, mask))
    {
        a.m_Velocity = Add(a.m_Velocity, Scale(s.m_Velocity, w));
        a.m_AngularVelocity = Add(a.m_AngularVelocity, Scale(s.m_AngularVelocity, w));
        a.m_GravityWeight += w * s.m_GravityWeight;
        ForEachRootX(a, s, [w](xform& x, const xform& y) { AccumulateX(x, y, w); });
    }
    if (!human)
        return;
    if (Body(mask))
        AccumulateX(a.m_BodyX, s.m_BodyX, w);
    if (LeftFoot(mask))
    {
        AccumulateX(a.m_LeftFootDeltaX, s.m_LeftFootDeltaX, w);
        a.m_LeftFootSpeedT = Larger(a.m_LeftFootSpeedT, s.m_LeftFootSpeedT);
        a.m_LeftFootSpeedQ = Larger(a.m_LeftFootSpeedQ, s.m_LeftFootSpeedQ);
    }
    if (RightFoot(mask))
    {
        AccumulateX(a.m_RightFootDeltaX, s.m_RightFootDeltaX, w);
        a.m_RightFootSpeedT = Larger(a.m_RightFootSpeedT, s.m_RightFootSpeedT);
        a.m_RightFootSpeedQ = Larger(a.m_RightFootSpeedQ, s.m_RightFootSpeedQ);
    }
    a.m_PivotFactor += w * s.m_PivotFactor;
}

void FinishMotionOutputAccumulation(MotionOutput& a, bool rootMotion, bool human, const HumanPoseMask& mask,
                                    float weightSum)
{
    const bool root = RootGroup(rootMotion, human, mask);
    if (root && weightSum > 0.0f)
        a.m_GravityWeight /= weightSum;
    float f = 1.0f - weightSum;
    f = f > 1.0f ? 1.0f : (f > 0.0f ? f : 0.0f);
    auto complete = [f](xform& x, const xform&) { x.q = QuatNormalize(Add(x.q, float4(0, 0, 0, f))); };
    if (root)
        ForEachRootX(a, a, complete);
    if (human)
    {
        if (Body(mask))
            complete(a.m_BodyX, a.m_BodyX);
        if (LeftFoot(mask))
            complete(a.m_LeftFootDeltaX, a.m_LeftFootDeltaX);
        if (RightFoot(mask))
            complete(a.m_RightFootDeltaX, a.m_RightFootDeltaX);
        if (weightSum > 0.0f)
            a.m_PivotFactor /= weightSum;
    }
}

void BlendMotionOutput(MotionOutput& d, const MotionOutput& s, bool rootMotion, bool human, const HumanPoseMask& mask,
                       float w)
{
    if (w >= 1.0f || std::isnan(w))
    {
        CopyMotionOutput(d, s, rootMotion, human, mask);
        return;
    }
    if (RootGroup(rootMotion, human, mask))
    {
        d.m_Velocity = Lerp(d.m_Velocity, s.m_Velocity, w);
        d.m_AngularVelocity = Lerp(d.m_AngularVelocity, s.m_AngularVelocity, w);
        d.m_GravityWeight = Lerp(d.m_GravityWeight, s.m_GravityWeight, w);
        ForEachRootX(d, s, [w](xform& x, const xform& y) { BlendX(x, y, w); });
    }
    if (!human)
        return;
    if (Body(mask))
        BlendX(d.m_BodyX, s.m_BodyX, w);
    if (LeftFoot(mask))
    {
        BlendX(d.m_LeftFootDeltaX, s.m_LeftFootDeltaX, w);
        d.m_LeftFootSpeedT = Larger(d.m_LeftFootSpeedT, s.m_LeftFootSpeedT);
        d.m_LeftFootSpeedQ = Larger(d.m_LeftFootSpeedQ, s.m_LeftFootSpeedQ);
    }
    if (RightFoot(mask))
    {
        BlendX(d.m_RightFootDeltaX, s.m_RightFootDeltaX, w);
        d.m_RightFootSpeedT = Larger(d.m_RightFootSpeedT, s.m_RightFootSpeedT);
        d.m_RightFootSpeedQ = Larger(d.m_RightFootSpeedQ, s.m_RightFootSpeedQ);
    }
    d.m_PivotFactor = Lerp(d.m_PivotFactor, s.m_PivotFactor, w);
}

float3 MotionDeltaTranslation(const MotionOutput& motion) { return Scale(motion.m_Velocity, motion.m_DeltaTime); }

float4 MotionDeltaRotation(const MotionOutput& motion)
{
    const float3 a = Scale(motion.m_AngularVelocity, motion.m_DeltaTime);
    const float theta = Length(a);
    if (theta == 0.0f)
        return float4(0, 0, 0, 1);
    const float k = ClipSin(theta * 0.5f) / theta;
    return float4(a.x * k, a.y * k, a.z * k, ClipCos(theta * 0.5f));
}

xform MotionDeltaX(const MotionOutput& motion)
{
    return MakeXform(MotionDeltaTranslation(motion), MotionDeltaRotation(motion), float3(1, 1, 1, 1));
}

float MotionAtan(float x)
{
    float a = std::fabs(x);
    const bool inverted = a > 1.0f;
    if (inverted)
        a = 1.0f / a;
    const float a2 = a * a;
    float r = a * (0.99999946f +
                   a2 * (-0.3332646f +
                         a2 * (0.19881524f + a2 * (-0.13487266f + a2 * (0.08387136f + a2 * (-0.037013143f +
                                                                                           a2 * 0.007862508f))))));
    if (inverted)
        r = 1.5707963267948966f - r;
    return std::copysign(r, x);
}

void SetAngularVelocityFromRotation(MotionOutput& motion, const float4& q)
{
    const float4 n = QuatNormalize(q);
    const float r = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    float3 v(0, 0, 0, 0);
    if (r > 0.0f)
    {
        const float c2 = 1.0f - r * r;
        const float h = c2 > 0.0f ? MotionAtan(r / std::sqrt(c2)) : 1.5707963267948966f;
        const float k = 2.0f * h / r;
        v = float3(n.x * k, n.y * k, n.z * k, 0);
    }
    const float dt = motion.m_DeltaTime;
    motion.m_AngularVelocity = dt != 0.0f ? float3(v.x / dt, v.y / dt, v.z / dt, 0) : float3(0, 0, 0, 0);
}

void SetVelocitiesFromDelta(MotionOutput& motion, const xform& delta)
{
    const float dt = motion.m_DeltaTime;
    motion.m_Velocity = dt != 0.0f ? float3(delta.t.x / dt, delta.t.y / dt, delta.t.z / dt, 0) : float3(0, 0, 0, 0);
    SetAngularVelocityFromRotation(motion, delta.q);
}
} // namespace zuzuvoz
