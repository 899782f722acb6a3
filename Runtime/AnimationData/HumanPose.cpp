#include "Runtime/AnimationData/HumanPose.h"

#include <cmath>
#include <utility>

#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
const xform kIdentity;

bool Selected(const HumanPoseMask& mask, uint32_t bit) { return human::MaskBit(mask, bit) != 0; }
uint32_t GoalBit(uint32_t g) { return human::kMaskFirstGoalBit + g; }
uint32_t MuscleBit(uint32_t m) { return human::kMaskFirstMuscleBit + m; }
uint32_t TDoFBit(uint32_t k) { return human::kMaskFirstTDoFBit + k; }

// Every value of the pose (muscles, fingers, TDoF lanes) through f.
template <class F> void ForEachValue(HumanPose& dst, const HumanPose& a, const HumanPose& b, F f)
{
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        dst.m_DoFArray[i] = f(a.m_DoFArray[i], b.m_DoFArray[i]);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        dst.m_LeftHandPose.m_DoFArray[i] = f(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        dst.m_RightHandPose.m_DoFArray[i] = f(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (uint32_t k = 0; k < kHumanTDoFCount; ++k)
    {
        const float3 x = a.m_TDoFArray[k], y = b.m_TDoFArray[k];
        dst.m_TDoFArray[k] = float3(f(x.x, y.x), f(x.y, y.y), f(x.z, y.z), f(x.w, y.w));
    }
}

// The root and the four goal transforms through f.
template <class F> void ForEachTransform(HumanPose& dst, const HumanPose& a, const HumanPose& b, F f)
{
    dst.m_RootX = f(a.m_RootX, b.m_RootX);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        dst.m_GoalArray[g].m_X = f(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
}

float4 Aligned(const float4& q, const float4& reference)
{
    return std::signbit(Dot(q, reference)) ? Scale(q, -1.0f) : q;
}

// Per part: selected or not; `part` receives (dst part, src part, selected).
template <class T, class U, class V>
void ForEachMaskedPart(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, T transformPart,
                       U valuePart, V vectorPart)
{
    transformPart(dst.m_RootX, src.m_RootX, Selected(mask, human::kMaskRootBit));
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
        transformPart(dst.m_GoalArray[g].m_X, src.m_GoalArray[g].m_X, Selected(mask, GoalBit(g)));
    for (uint32_t i = 0; i < kHumanDoFCount; ++i)
        valuePart(dst.m_DoFArray[i], src.m_DoFArray[i], Selected(mask, MuscleBit(i)));
    const bool left = Selected(mask, human::kMaskLeftHandBit), right = Selected(mask, human::kMaskRightHandBit);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
    {
        valuePart(dst.m_LeftHandPose.m_DoFArray[i], src.m_LeftHandPose.m_DoFArray[i], left);
        valuePart(dst.m_RightHandPose.m_DoFArray[i], src.m_RightHandPose.m_DoFArray[i], right);
    }
    for (uint32_t k = 0; k < kHumanTDoFCount; ++k)
        vectorPart(dst.m_TDoFArray[k], src.m_TDoFArray[k], Selected(mask, TDoFBit(k)));
}

bool IsFullMask(const HumanPoseMask& mask)
{
    return mask.word0 == 0xFFFFFFFFu && mask.word1 == 0xFFFFFFFFu && mask.word2 == 3u;
}

void MirrorX(xform& x)
{
    x.t.x = -x.t.x;
    x.q.y = -x.q.y;
    x.q.z = -x.q.z;
}
} // namespace

void ResetHumanPose(HumanPose& pose)
{
    ForEachTransform(pose, pose, pose, [](const xform&, const xform&) { return kIdentity; });
    ForEachValue(pose, pose, pose, [](float, float) { return 0.0f; });
}

void ZeroHumanPose(HumanPose& pose)
{
    ForEachTransform(pose, pose, pose, [](const xform&, const xform&) {
        return MakeXform(float3(0, 0, 0), float4(0, 0, 0, 0), float3(1, 1, 1));
    });
    ForEachValue(pose, pose, pose, [](float, float) { return 0.0f; });
}

void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool keepTransforms)
{
    ForEachValue(dst, src, src, [](float a, float) { return a; });
    if (!keepTransforms)
        ForEachTransform(dst, src, src, [](const xform& a, const xform&) { return a; });
}

void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    if (IsFullMask(mask))
    {
        CopyHumanPose(dst, src, false);
        return;
    }
    ForEachMaskedPart(
        dst, src, mask, [](xform& d, const xform& s, bool on) { d = on ? s : kIdentity; },
        [](float& d, float s, bool on) { d = on ? s : 0.0f; },
        [](float3& d, const float3& s, bool on) { d = on ? s : float3(0, 0, 0); });
}

void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachMaskedPart(
        pose, pose, mask, [](xform& d, const xform&, bool on) { d = on ? d : kIdentity; },
        [](float& d, float, bool on) { d = on ? d : 0.0f; },
        [](float3& d, const float3&, bool on) { d = on ? d : float3(0, 0, 0); });
}

void ComposeHumanPoses(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(dst, a, b, [](const xform& x, const xform& y) { return Compose(x, y); });
    ForEachValue(dst, a, b, [](float x, float y) { return x + y; });
}

void RelativeHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b)
{
    ForEachTransform(dst, a, b, [](const xform& x, const xform& y) {
        const float4 c = QuatConj(y.q);
        return MakeXform(QuatRotate(c, Sub(x.t, y.t)), QuatMul(c, x.q), float3(1, 1, 1));
    });
    ForEachValue(dst, a, b, [](float x, float y) { return x - y; });
}

void ScaleHumanPose(HumanPose& dst, const HumanPose& src, float w)
{
    ForEachTransform(dst, src, src, [w](const xform& x, const xform&) {
        return MakeXform(Scale(x.t, w), QuatNormalize(float4(w * x.q.x, w * x.q.y, w * x.q.z, x.q.w)),
                         float3(1, 1, 1));
    });
    ForEachValue(dst, src, src, [w](float x, float) { return x * w; });
}

void AccumulateHumanPose(HumanPose& acc, const HumanPose& src, float w)
{
    ForEachTransform(acc, acc, src, [w](const xform& a, const xform& s) {
        return MakeXform(Add(a.t, Scale(s.t, w)), Add(a.q, Scale(Aligned(s.q, a.q), w)), a.s);
    });
    ForEachValue(acc, acc, src, [w](float a, float s) { return a + w * s; });
}

void NormalizeAccumulatedHumanPose(HumanPose& acc, float weightSum)
{
    float k = 1.0f - weightSum;
    k = k > 1.0f ? 1.0f : (k > 0.0f ? k : 0.0f);
    ForEachTransform(acc, acc, acc, [k](const xform& a, const xform&) {
        xform r = a;
        r.q = QuatNormalize(float4(a.q.x, a.q.y, a.q.z, a.q.w + k));
        return r;
    });
}

void BlendHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    if (w >= 1.0f)
    {
        ForEachMaskedPart(
            dst, src, mask, [](xform& d, const xform& s, bool on) { d = on ? s : d; },
            [](float& d, float s, bool on) { d = on ? s : d; },
            [](float3& d, const float3& s, bool on) { d = on ? s : d; });
        return;
    }
    const float u = 1.0f - w;
    ForEachMaskedPart(
        dst, src, mask,
        [w](xform& d, const xform& s, bool on) {
            if (!on)
                return;
            const float4 sq = Aligned(s.q, d.q);
            d.t = Add(d.t, Scale(Sub(s.t, d.t), w));
            d.s = Add(d.s, Scale(Sub(s.s, d.s), w));
            d.q = QuatNormalize(Add(d.q, Scale(Sub(sq, d.q), w)));
        },
        [w, u](float& d, float s, bool on) { d = on ? u * d + w * s : d; },
        [w, u](float3& d, const float3& s, bool on) { d = on ? Add(Scale(d, u), Scale(s, w)) : d; });
}

void AddHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w)
{
    if (!(w > 0.0f))
        return;
    ForEachMaskedPart(
        dst, src, mask,
        [w](xform& d, const xform& s, bool on) {
            if (!on)
                return;
            d.t = Add(d.t, QuatRotate(d.q, Mul(d.s, Scale(s.t, w))));
            d.q = QuatMul(d.q, QuatNormalize(float4(w * s.q.x, w * s.q.y, w * s.q.z, s.q.w)));
        },
        [w](float& d, float s, bool on) { d = on ? d + w * s : d; },
        [w](float3& d, const float3& s, bool on) { d = on ? Add(d, Scale(s, w)) : d; });
}

void MirrorHumanPose(HumanPose& pose)
{
    static const float kSigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 18; ++i)
        pose.m_DoFArray[i] *= kSigns[i];
    for (int i = 0; i < 8; ++i)
        std::swap(pose.m_DoFArray[18 + i], pose.m_DoFArray[26 + i]);
    for (int i = 0; i < 9; ++i)
        std::swap(pose.m_DoFArray[34 + i], pose.m_DoFArray[43 + i]);

    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        MirrorX(x);
        x.q = QuatNormalize(QuatMul(x.q, g < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0)));
    }
    MirrorX(pose.m_RootX);
    for (uint32_t i = 0; i < kHandDoFCount; ++i)
        std::swap(pose.m_LeftHandPose.m_DoFArray[i], pose.m_RightHandPose.m_DoFArray[i]);
    for (uint32_t k = 0; k < kHumanTDoFCount; ++k)
        pose.m_TDoFArray[k].x = -pose.m_TDoFArray[k].x;
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
}
} // namespace zuzuvoz
