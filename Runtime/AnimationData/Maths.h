#pragma once

// Vector, quaternion and transform arithmetic of the animation evaluation.
// Quaternions are (x, y, z, w); products are Hamilton products; a transform
// product A·B is (A.t + rotate(A.q, A.s ∘ B.t), A.q B.q, A.s ∘ B.s). The
// fourth lane of translations and scales is carried, never interpreted.

#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/AnimationData/Blocks.h"

namespace zuzuvoz
{
namespace animmath
{
inline float4 Add(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 Sub(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 Scale(const float4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

inline float3 Add(const float3& a, const float3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float3 Sub(const float3& a, const float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float3 Mul(const float3& a, const float3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float3 Scale(const float3& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }

// Hamilton product a × b.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline float4 QuatConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Reciprocal square root: the hardware estimate refined by two Newton steps.
inline float ReciprocalSqrt(float v)
{
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(v)));
#else
    float r = 1.0f / std::sqrt(v);
#endif
    r = r * (1.5f - 0.5f * v * r * r);
    r = r * (1.5f - 0.5f * v * r * r);
    return r;
}
inline float4 QuatNormalize(const float4& q) { return Scale(q, ReciprocalSqrt(Dot(q, q))); }

// q v q* for a unit q, in the expanded matrix form.
inline float3 QuatRotate(const float4& q, const float3& v)
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z, v.w};
}

// Component reciprocals; components below 1e-9 in magnitude count as 1.
inline float SafeReciprocal(float s) { return std::fabs(s) < 1e-9f ? 1.0f : 1.0f / s; }
inline float3 SafeReciprocal(const float3& s)
{
    return {SafeReciprocal(s.x), SafeReciprocal(s.y), SafeReciprocal(s.z), SafeReciprocal(s.w)};
}

inline xform MakeXform(const float3& t, const float4& q, const float3& s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// parent · local; the rotation is not renormalised.
inline xform Compose(const xform& p, const xform& l)
{
    return MakeXform(Add(p.t, QuatRotate(p.q, Mul(l.t, p.s))), QuatMul(p.q, l.q), Mul(p.s, l.s));
}
// The local transform whose composition with the parent gives g.
inline xform Decompose(const xform& p, const xform& g)
{
    const float3 inv = SafeReciprocal(p.s);
    const float4 conj = QuatConj(p.q);
    return MakeXform(Mul(QuatRotate(conj, Sub(g.t, p.t)), inv), QuatMul(conj, g.q), Mul(g.s, inv));
}

const float kPi = 3.14159265358979323846f;

inline float3 Cross3(const float3& a, const float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
inline float Dot3(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length3(const float3& a) { return std::sqrt(Dot3(a, a)); }
// The shortest rotation taking direction a to b; identity when undefined
// (a zero direction or opposite directions).
inline float4 ShortestArc(const float3& a, const float3& b)
{
    const float3 c = Cross3(a, b);
    const float4 r(c.x, c.y, c.z, Dot3(a, b) + Length3(a) * Length3(b));
    return Dot(r, r) > 0.0f ? QuatNormalize(r) : float4(0, 0, 0, 1);
}
} // namespace animmath
} // namespace zuzuvoz
