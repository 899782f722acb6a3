/*
 * Solves and adjusts a limb of three nodes in a skeleton pose, and converts node rotations to and
 * from three joint values per node. SolveTwoBoneIK uses those joint values to prepare the middle
 * node, bends it to the wanted reach, then turns the top node towards the target. StretchLimb and
 * ApplyLimbHint are separate steps for limb length and bend direction. The functions work on a
 * local and a global pose but update only some entries, so global entries must be refreshed from
 * local ones before they are read again.
 */
#include "Runtime/AnimationData/BoneIK.h"

#include <algorithm>
#include <cmath>

#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/Motion.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
// Just under half pi (about 1.5707963), which keeps the quotient in HalfTan off the pole of the
// tangent.
const float kHalfPiClamp = 1.5707954f;



// Scales a joint value by the limit on its own side: m = -0.5 with min = -1.2 gives -0.6. A limit
// of 0 locks that side, and a limit with the opposite sign lets m through unscaled.
float LimitAngle(float m, float min, float max)
{
    if (m < 0.0f)
        return min < 0.0f ? m * std::fabs(min) : (min > 0.0f ? m : 0.0f);
    return max > 0.0f ? m * max : (max < 0.0f ? m : 0.0f);
}

// Undoes LimitAngle case by case: -0.6 with min = -1.2 gives -0.5 again. A limit of 0 returns 0,
// so it is never a divisor.
float AngleToValue(float a, float min, float max)
{
    if (a < 0.0f)
        return min < 0.0f ? a / std::fabs(min) : (min > 0.0f ? a : 0.0f);
    if (a > 0.0f)
        return max > 0.0f ? a / max : (max < 0.0f ? a : 0.0f);
    return 0.0f;
}

float HalfTan(float a)
{
    const float h = std::clamp(WrapPi(a) * 0.5f, -kHalfPiClamp, kHalfPiClamp);
    return ClipSin(h) / ClipCos(h);
}

// Takes half angles. With the signs of order 0 this is the product qz * qy * qx, so the X turn
// applies first; the angle extraction in RotationToDoF relies on that order.
float4 EulerXYZHalf(float hx, float hy, float hz)
{
    const float sx = ClipSin(hx), cx = ClipCos(hx);
    const float sy = ClipSin(hy), cy = ClipCos(hy);
    const float sz = ClipSin(hz), cz = ClipCos(hz);
    const RotationOrderSigns& signs = GetRotationOrderSigns(0);
    const float4& m = signs.first;
    const float4& n = signs.second;
    return {m.x * (sx * cy * cz) + n.x * (cx * sy * sz), m.y * (sx * cy * sz) + n.y * (cx * sy * cz),
            m.z * (cx * cy * sz) + n.z * (sx * sy * cz), m.w * (cx * cy * cz) + n.w * (sx * sy * sz)};
}

// The X axis turned by u. The shortened formula holds only for a unit quaternion, so callers
// normalise first.
float3 XAxis(const float4& u)
{
    return {2.0f * (u.x * u.x + u.w * u.w) - 1.0f, 2.0f * (u.x * u.y + u.z * u.w), 2.0f * (u.x * u.z - u.y * u.w), 0};
}


float4 Nlerp(const float4& a, const float4& b, float w)
{
    // A quaternion and its negative are the same rotation; flipping b when the dot product is
    // negative blends along the shorter arc.
    const float4 bb = std::signbit(Dot(a, b)) ? Scale(b, -1.0f) : b;
    return QuatNormalize(Add(a, Scale(Sub(bb, a), w)));
}

// Arc cosine built from an arc tangent: 0.5 gives pi/3, and -0.5 gives pi - pi/3. The clamp keeps
// the root real when a triangle cannot close, as with a target out of reach.
float BendAngle(float c)
{
    c = std::clamp(c, -1.0f, 1.0f);
    const float a = MotionAtan(std::sqrt(1.0f - c * c) / std::fabs(c));
    return c < 0.0f ? kPi - a : a;
}
} // namespace

// Null means the node has no axes, either because the node or its id is negative or because the id
// is past the array. The node itself has no upper check, so it must lie within m_Node.
const Axes* NodeAxes(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = node >= 0 ? skeleton.m_Node[node].m_AxesId : -1;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

float WrapPi(float x)
{
    float y = std::fabs(x) + kPi;
    // Below one turn the quotient truncates to 0 (a float under 2 pi divides
    // to under 1): the same value without the division.
    if (y < 2.0f * kPi)
        y = y - kPi;
    else
        y = y - std::trunc(y / (2.0f * kPi)) * (2.0f * kPi) - kPi;
    return std::copysign(y, x);
}

// Approximates (1 - w)^4 as 2^(4 * log2(1 - w)), with polynomials for the fractional parts. A
// weight of 0 gives 1, 0.5 gives 1/16, and 1 gives 2^-127, which is practically 0.
float IKFalloff(float w)
{
    const float x = 1.0f - w;
    float y = -127.0f;
    if (x > 0.0f)
    {
        int e = 0;
        const float f = std::frexp(x, &e); // x = f·2^e, f in [0.5, 1)
        const float m = f * 2.0f - 1.0f;
        const float l = float(e - 1) + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
        y = std::max(4.0f * l, -127.0f);
    }
    const float fl = std::floor(y);
    const float f = y - fl;
    return std::ldexp(1.0f + f * 0.6822701f + f * f * 0.31772992f, int(fl));
}

float4 DoFToQuaternion(const Skeleton& skeleton, const float3& m, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return QuatNormalize(float4(m.x, m.y, m.z, 1));
    float4 r;
    if (axes->m_Type == 3)
        r = EulerXYZHalf(m.x * 0.5f, m.y * 0.5f, m.z * 0.5f);
    else
    {
        const Limit& l = axes->m_Limit;
        float3 t(HalfTan(LimitAngle(m.x, l.m_Min.x, l.m_Max.x)), HalfTan(LimitAngle(m.y, l.m_Min.y, l.m_Max.y)),
                 HalfTan(LimitAngle(m.z, l.m_Min.z, l.m_Max.z)));
        if (axes->m_Sgn.x < 0)
            t.x = -t.x;
        if (axes->m_Sgn.y < 0)
            t.y = -t.y;
        if (axes->m_Sgn.z < 0)
            t.z = -t.z;
        // Components are half-angle tangents over a real part of 1. Type 1 is the Y/Z swing times
        // the X twist, and type 2 is the twist times the swing; the cross terms change sign with
        // the order.
        if (axes->m_Type == 1)
            r = QuatNormalize(float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1));
        else if (axes->m_Type == 2)
            r = QuatNormalize(float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1));
        else
            r = QuatNormalize(float4(t.x, t.y, t.z, 1));
    }
    // Moves the joint rotation from the axes' frame into the node's local frame. RotationToDoF
    // starts with the inverse of this product.
    return QuatNormalize(QuatMul(QuatMul(axes->m_PreQ, r), QuatConj(axes->m_PostQ)));
}

void DoFToRotation(const Skeleton& skeleton, SkeletonPose& local, const float3& m, int32_t node)
{
    local.m_X[node].q = DoFToQuaternion(skeleton, m, node);
}

float3 RotationToDoF(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const float4 q = local.m_X[node].q;
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return float3(q.x / q.w, q.y / q.w, q.z / q.w, 0);
    const float4 r = QuatNormalize(QuatMul(QuatMul(QuatConj(axes->m_PreQ), q), axes->m_PostQ));
    const Limit& l = axes->m_Limit;
    if (axes->m_Type == 3)
    {
        const float x = r.x, y = r.y, z = r.z, w = r.w;
        const float r20 = 2.0f * (x * z - w * y);
        float ax, ay, az;
        // Within about 0.1 degree of a quarter turn about Y, the X and Z turns share an axis and
        // cannot be told apart.
        if (r20 * r20 >= 0.99999595f)
        {
            // Gimbal: the twist is folded into z.
            ax = 0.0f;
            ay = r20 < 0.0f ? kPi * 0.5f : -kPi * 0.5f;
            az = std::atan2(-2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z));
        }
        else
        {
            ax = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
            ay = std::asin(std::clamp(-r20, -1.0f, 1.0f));
            az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
        }
        return float3(AngleToValue(ax, l.m_Min.x, l.m_Max.x), AngleToValue(ay, l.m_Min.y, l.m_Max.y),
                      AngleToValue(az, l.m_Min.z, l.m_Max.z), 0);
    }
    // A half turn has w near 0; the floor keeps the quotients finite.
    const float w = std::fabs(r.w) < 1e-6f ? 1e-6f : r.w;
    const float ux = r.x / w, uy = r.y / w, uz = r.z / w;
    float tx = ux, ty = uy, tz = uz;
    if (axes->m_Type == 1)
    {
        // Solves the type 1 cross terms for the swing. With tx = 1, uy = 3 and uz = 1, tz is (1 +
        // 3) / 2 = 2 and ty is 3 - 2 = 1. Type 2 does the same with the signs swapped.
        tz = (uz + tx * uy) / (1.0f + tx * tx);
        ty = uy - tx * tz;
    }
    else if (axes->m_Type == 2)
    {
        tz = (uz - tx * uy) / (1.0f + tx * tx);
        ty = uy + tx * tz;
    }
    float3 a(2.0f * std::atan(tx), 2.0f * std::atan(ty), 2.0f * std::atan(tz), 0);
    if (axes->m_Sgn.x < 0)
        a.x = -a.x;
    if (axes->m_Sgn.y < 0)
        a.y = -a.y;
    if (axes->m_Sgn.z < 0)
        a.z = -a.z;
    return float3(AngleToValue(a.x, l.m_Min.x, l.m_Max.x), AngleToValue(a.y, l.m_Min.y, l.m_Max.y),
                  AngleToValue(a.z, l.m_Min.z, l.m_Max.z), 0);
}

// Swings q by the shortest arc until its X axis, seen through m_PostQ, points where p's does. A
// node without axes keeps q unchanged.
void KeepTwistAxis(const Skeleton& skeleton, const float4& p, float4& q, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float3 xq = XAxis(QuatNormalize(QuatMul(q, axes->m_PostQ)));
    const float3 xp = XAxis(QuatNormalize(QuatMul(p, axes->m_PostQ)));
    q = QuatNormalize(QuatMul(ShortestArc(xq, xp), q));
}

void StretchLimb(const Skeleton&, int32_t top, int32_t middle, int32_t end, const float3& target,
                 const float4& stretch, SkeletonPose& local, const SkeletonPose& global)
{
    const float3 T = global.m_X[top].t, M = global.m_X[middle].t, E = global.m_X[end].t;
    const float length = Length3(Sub(M, T)) + Length3(Sub(E, M));
    if (!(length > 0.0f))
        return;
    const float ratio = Length3(Sub(target, T)) / length;
    const float g = stretch.x;
    if (!(ratio > 1.0f - g) || !(g > 0.0f))
        return;
    // Eases in from ratio 1 - g to 1 + g, so the length does not jump at the threshold. With g =
    // 0.1 and a ratio of 1, s is 0.5 and k is 1.025; k never exceeds 1 + g.
    const float s = std::clamp((ratio - (1.0f - g)) / (2.0f * g), 0.0f, 1.0f);
    const float k = 1.0f + g * s * s;
    // Both bones lengthen through the offsets of their lower nodes. Only local changes, so global
    // still holds the unstretched limb.
    local.m_X[middle].t = Scale(local.m_X[middle].t, k);
    local.m_X[end].t = Scale(local.m_X[end].t, k);
}

void ApplyLimbHint(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& hint,
                   SkeletonPose& local, SkeletonPose& global, float k, float e)
{
    const float3 T = global.m_X[top].t, M = global.m_X[middle].t, E = global.m_X[end].t;
    const float3 axis = Sub(E, T);
    const float len = Length3(axis);
    if (len == 0.0f)
        return;
    const float3 w = Scale(axis, 1.0f / len);
    const float3 tm = Sub(M, T);
    // A and H are the parts of the middle node and the hint at right angles to the line from top
    // to end. Turning A onto H swings the limb about that line and leaves the end in place.
    const float3 A = Sub(tm, Scale(w, Dot3(tm, w)));
    const float la = Length3(A);
    if (la == 0.0f)
        return;
    const float3 th = Sub(hint, T);
    const float3 H = Sub(th, Scale(w, Dot3(th, w)));
    const float lh = Length3(H);
    if (lh == 0.0f)
        return;
    const float e1 = e * (Length3(tm) + Length3(Sub(E, M)));
    if (!(la > e1))
        return;
    // Fades the hint in as the limb bends, since a nearly straight limb has no reliable bend
    // direction. With e1 = 0.1, an offset of 0.15 gives f = 0.5. When e is 0 the first branch is
    // taken, so e1 is not a zero divisor.
    float f = la > 2.0f * e1 ? 1.0f : 1.0f - (2.0f * e1 - la) / (2.0f * e1 - e1);
    f *= k;
    const float3 c = Scale(Cross3(A, H), f);
    const float4 r(c.x, c.y, c.z, Dot3(A, H) + la * lh);
    // When A and H are exactly opposite, both parts of r vanish and no turning axis exists, so the
    // pose stays as it is.
    if (!(Dot(r, r) > 0.0f))
        return;
    global.m_X[top].q = QuatNormalize(QuatMul(r, global.m_X[top].q));
    GlobalToLocalChain(skeleton, global, local, top, top);
}

void SolveTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float3& target,
                    SkeletonPose& local, SkeletonPose& global, float weight)
{
    const float4 qTop0 = local.m_X[top].q, qMid0 = local.m_X[middle].q;
    const float3 v = RotationToDoF(skeleton, local, middle);
    // Drops the Y value and cuts Z to nine tenths before solving, so 0.5 becomes 0.45. The chain
    // update must follow, because the positions below are read from global.
    DoFToRotation(skeleton, local, float3(v.x, 0, 0.9f * v.z), middle);
    LocalToGlobalChain(skeleton, local, global, end, middle);

    const float3 T = global.m_X[top].t, M = global.m_X[middle].t, E = global.m_X[end].t;
    const float a = Length3(Sub(M, T)), b = Length3(Sub(E, M));
    if (a > 0.0f && b > 0.0f)
    {
        const float et = Length3(Sub(E, T)), gt = Length3(Sub(target, T));
        // Law of cosines for the inner angle at the middle node. With a = b = 1, a distance of 1
        // gives 60 degrees and a wanted distance of 1.732 gives 120, so h is -30 degrees and the
        // node opens by 60.
        const float current = BendAngle((a * a + b * b - et * et) / (2.0f * a * b));
        const float wanted = BendAngle((a * a + b * b - gt * gt) / (2.0f * a * b));
        const float3 c = Cross3(Sub(M, T), Sub(E, M));
        // A straight chain gives no bend plane: the bend is left as it is.
        if (Dot3(c, c) > 0.0f)
        {
            const float4 n = QuatNormalize(float4(c.x, c.y, c.z, 0));
            const float h = (current - wanted) * 0.5f;
            const float s = ClipSin(h);
            const float4 R(n.x * s, n.y * s, n.z * s, ClipCos(h));
            global.m_X[middle].q = QuatNormalize(QuatMul(R, global.m_X[middle].q));
            GlobalToLocalChain(skeleton, global, local, middle, middle);
        }
    }
    // Blending comes before the aiming step, so the top node is aimed with the bend the limb will
    // really have.
    local.m_X[middle].q = Nlerp(qMid0, local.m_X[middle].q, weight);
    LocalToGlobalChain(skeleton, local, global, end, middle);

    const float3 u = Sub(global.m_X[end].t, T), g = Sub(target, T);
    global.m_X[top].q = QuatNormalize(QuatMul(ShortestArc(u, g), global.m_X[top].q));
    GlobalToLocalChain(skeleton, global, local, top, top);
    // The falloff is the share of the original rotation: at weight 0.5 the middle is half solved,
    // while the top keeps only 1/16. Global still holds the unblended top, so refresh it from
    // local before use.
    local.m_X[top].q = Nlerp(local.m_X[top].q, qTop0, IKFalloff(weight));
}
} // namespace zuzuvoz
