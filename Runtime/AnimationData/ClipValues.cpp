/*
 * Converts sampled muscle-clip curves into typed values, and fixed curve slots into root
 * transforms. A playback time is first mapped to a clip time and a cycle count; curves sampled
 * there are read through a ClipValueBinding, which gives the first curve of each value. The mask
 * filled alongside those values can then select which start, stop and reference entries are
 * written. Root transforms at the start and stop give the motion of one cycle, which is repeated
 * for the cycle count. Nothing is kept between calls; the arrays belong to the caller.
 */
#include "Runtime/AnimationData/ClipValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
const float kHalfDegree = 3.14159265358979323846f / 180.0f * 0.5f;
} // namespace

// The rotation order enters only through the factors of GetRotationOrderSigns; the eight sine and
// cosine products are the same for each order. For 90, 0, 0 degrees the half angle is 45, so only
// the first terms of x and w remain, each about 0.707 times its factor.
float4 EulerToQuaternion(float ax, float ay, float az, int order)
{
    const float hx = ax * kHalfDegree, hy = ay * kHalfDegree, hz = az * kHalfDegree;
    const float sx = ClipSin(hx), cx = ClipCos(hx);
    const float sy = ClipSin(hy), cy = ClipCos(hy);
    const float sz = ClipSin(hz), cz = ClipCos(hz);
    const RotationOrderSigns& signs = GetRotationOrderSigns(order);
    const float4& m = signs.first;
    const float4& n = signs.second;
    return {m.x * (sx * cy * cz) + n.x * (cx * sy * sz), m.y * (sx * cy * sz) + n.y * (cx * sy * cz),
            m.z * (cx * cy * sz) + n.z * (sx * sy * cz), m.w * (cx * cy * cz) + n.w * (sx * sy * sz)};
}

// Only a looping clip counts cycles and applies cycleOffset; otherwise time is clamped to 0..1 and
// cycles is 0. Looping at time 2.25 with offset 0.5, start 1, stop 3 and a positive direction
// gives cycles 2, normalizedTime 0.75 and clip time 1 + 2 * 0.75 = 2.5.
ClipTime ClipLocalTime(bool looping, float& normalizedTime, int32_t& cycles, bool addOneCycle, float time,
                       float startTime, float stopTime, float cycleOffset, float direction)
{
    float whole;
    // modf truncates toward zero and keeps the sign: -0.25 yields a fraction of -0.25, which
    // addOneCycle lifts to 0.75.
    const float fraction = std::modf(time + cycleOffset, &whole);
    const float limit = 2147483520.0f;
    // Casting NaN or a float outside the int32_t range is undefined behaviour, so NaN becomes 0
    // and large values saturate first. The limit is the largest float below 2^31.
    const int32_t w = std::isnan(whole) ? 0 : whole >= limit ? INT32_MAX : whole <= -limit ? INT32_MIN : int32_t(whole);
    cycles = looping ? w : 0;
    float t = looping ? fraction : std::min(std::max(time, 0.0f), 1.0f);
    if (looping && addOneCycle)
        t = t + 1.0f;
    // signbit also takes -0.0 as backward. The flip comes after the cycle shift, so it mirrors the
    // shifted time: 0.25 becomes 0.75.
    if (std::signbit(direction))
        t = 1.0f - t;
    normalizedTime = t;
    return {startTime + (stopTime - startTime) * t, stopTime - startTime};
}

namespace
{
// True when width consecutive curves from c fit in count. The sign test comes first, so -1 never
// reaches the unsigned sum, and the small widths used here cannot wrap it. With count 8 and width
// 3, c = 5 fits and c = 6 does not.
bool InRange(int32_t c, int32_t width, uint32_t count) { return c >= 0 && uint32_t(c) + uint32_t(width) <= count; }
} // namespace

// Gives each entry of values either its curve's sample, with mask 1, or its default, with the mask
// set from defaultMaskValue. A null binding array acts like -1 for each entry, so that whole kind
// falls back to defaults.
void ValuesFromClipOutput(const ValueArray& defaults, const ClipMuscleConstant*, const ClipOutput& output,
                          const ClipValueBinding& binding, uint32_t integerStride, ValueArray& values,
                          ValueArrayMask& mask, bool defaultMaskValue)
{
    const float* out = output.m_Values;
    const uint32_t n = output.m_Count;
    const uint8_t fallbackMask = defaultMaskValue ? 1 : 0;
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
    {
        const int32_t c = binding.m_PositionCurves ? binding.m_PositionCurves[i] : -1;
        if (InRange(c, 3, n))
        {
            values.m_PositionValues[i] = float3(out[c], out[c + 1], out[c + 2], 0);
            mask.m_PositionValues[i] = 1;
        }
        else
        {
            values.m_PositionValues[i] = defaults.m_PositionValues[i];
            mask.m_PositionValues[i] = fallbackMask;
        }
    }
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
    {
        const int32_t g = binding.m_RotationCurves ? binding.m_RotationCurves[i] : -1;
        const int32_t e = binding.m_EulerCurves ? binding.m_EulerCurves[i] : -1;
        if (InRange(g, 4, n))
        {
            values.m_QuaternionValues[i] = float4(out[g], out[g + 1], out[g + 2], out[g + 3]);
            mask.m_QuaternionValues[i] = 1;
        }
        else if (g < 0 && InRange(e, 3, n))
        {
            // Euler curves count only where no quaternion curve is bound. A quaternion curve that
            // is bound but does not fit the output takes the default instead.
            const int order = binding.m_RotationOrders ? binding.m_RotationOrders[i] : 0;
            values.m_QuaternionValues[i] = EulerToQuaternion(out[e], out[e + 1], out[e + 2], order);
            mask.m_QuaternionValues[i] = 1;
        }
        else
        {
            values.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
            mask.m_QuaternionValues[i] = fallbackMask;
        }
    }
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
    {
        const int32_t c = binding.m_ScaleCurves ? binding.m_ScaleCurves[i] : -1;
        if (InRange(c, 3, n))
        {
            values.m_ScaleValues[i] = float3(out[c], out[c + 1], out[c + 2], 0);
            mask.m_ScaleValues[i] = 1;
        }
        else
        {
            values.m_ScaleValues[i] = defaults.m_ScaleValues[i];
            mask.m_ScaleValues[i] = fallbackMask;
        }
    }
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
    {
        const int32_t c = binding.m_FloatCurves ? binding.m_FloatCurves[i] : -1;
        if (InRange(c, 1, n))
        {
            std::memcpy(&values.m_FloatValues[i], &out[c], 4);
            mask.m_FloatValues[i] = 1;
        }
        else
        {
            values.m_FloatValues[i] = defaults.m_FloatValues[i];
            mask.m_FloatValues[i] = fallbackMask;
        }
    }
    for (uint32_t i = 0; i < values.m_IntCount; ++i)
    {
        const int32_t c = binding.m_IntCurves ? binding.m_IntCurves[i] : -1;
        bool read = false;
        // An integer curve carries a row number of the remap table, not the value itself. The
        // bounds are tested as floats before the cast, which also turns NaN away. A sample of 2.7
        // with stride 8 reads row 2, the four bytes from offset 16.
        if (InRange(c, 1, n) && binding.m_IntegerRemap != nullptr && out[c] >= 0 &&
            out[c] < float(binding.m_IntegerRemapRows))
        {
            const uint32_t row = uint32_t(out[c]);
            std::memcpy(&values.m_IntValues[i], binding.m_IntegerRemap + size_t(row) * integerStride, 4);
            read = true;
        }
        if (read)
            mask.m_IntValues[i] = 1;
        else
        {
            values.m_IntValues[i] = defaults.m_IntValues[i];
            mask.m_IntValues[i] = fallbackMask;
        }
    }
}

namespace
{
struct DeltaReader
{
    const ClipMuscleConstant& muscle;
    float Start(int32_t c) const { return muscle.m_ValueArrayDelta[c].m_Start; }
    float Stop(int32_t c) const { return muscle.m_ValueArrayDelta[c].m_Stop; }
    // Falls back to the start value for each curve on its own, so a reference pose shorter than
    // the delta array still gives a value for the curves past its end.
    float Reference(int32_t c) const
    {
        return muscle.m_ValueArrayReferencePoseCount > 0 && uint32_t(c) < muscle.m_ValueArrayReferencePoseCount
                   ? muscle.m_ValueArrayReferencePose[c]
                   : Start(c);
    }
};
} // namespace

// Writes only entries whose mask flag is set and whose curves fit the delta array; the others keep
// what the caller put there. The counts come from start, so stop and reference must be at least as
// long. Integer values are not handled here.
void ValuesFromClipDeltas(const ClipMuscleConstant& muscle, const ClipValueBinding& binding,
                          const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    const DeltaReader r{muscle};
    // A null delta array counts as empty, so InRange refuses each index before the reader could
    // dereference it.
    const uint32_t n = muscle.m_ValueArrayDelta ? muscle.m_ValueArrayDeltaCount : 0;
    auto vec3 = [&](const int16_t* curves, uint32_t count, const uint8_t* flags, float3* s, float3* e, float3* ref) {
        for (uint32_t i = 0; curves != nullptr && i < count; ++i)
        {
            const int32_t c = curves[i];
            if (!flags[i] || !InRange(c, 3, n))
                continue;
            s[i] = float3(r.Start(c), r.Start(c + 1), r.Start(c + 2), 0);
            e[i] = float3(r.Stop(c), r.Stop(c + 1), r.Stop(c + 2), 0);
            ref[i] = float3(r.Reference(c), r.Reference(c + 1), r.Reference(c + 2), 0);
        }
    };
    vec3(binding.m_PositionCurves, start.m_PositionCount, mask.m_PositionValues.Get(), start.m_PositionValues.Get(),
         stop.m_PositionValues.Get(), reference.m_PositionValues.Get());
    vec3(binding.m_ScaleCurves, start.m_ScaleCount, mask.m_ScaleValues.Get(), start.m_ScaleValues.Get(),
         stop.m_ScaleValues.Get(), reference.m_ScaleValues.Get());
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        const int32_t g = binding.m_RotationCurves ? binding.m_RotationCurves[i] : -1;
        const int32_t e = binding.m_EulerCurves ? binding.m_EulerCurves[i] : -1;
        if (InRange(g, 4, n))
        {
            start.m_QuaternionValues[i] = float4(r.Start(g), r.Start(g + 1), r.Start(g + 2), r.Start(g + 3));
            stop.m_QuaternionValues[i] = float4(r.Stop(g), r.Stop(g + 1), r.Stop(g + 2), r.Stop(g + 3));
            reference.m_QuaternionValues[i] =
                float4(r.Reference(g), r.Reference(g + 1), r.Reference(g + 2), r.Reference(g + 3));
        }
        else if (g < 0 && InRange(e, 3, n))
        {
            const int order = binding.m_RotationOrders ? binding.m_RotationOrders[i] : 0;
            start.m_QuaternionValues[i] = EulerToQuaternion(r.Start(e), r.Start(e + 1), r.Start(e + 2), order);
            stop.m_QuaternionValues[i] = EulerToQuaternion(r.Stop(e), r.Stop(e + 1), r.Stop(e + 2), order);
            reference.m_QuaternionValues[i] =
                EulerToQuaternion(r.Reference(e), r.Reference(e + 1), r.Reference(e + 2), order);
        }
    }
    for (uint32_t i = 0; binding.m_FloatCurves != nullptr && i < start.m_FloatCount; ++i)
    {
        const int32_t c = binding.m_FloatCurves[i];
        if (!mask.m_FloatValues[i] || !InRange(c, 1, n))
            continue;
        start.m_FloatValues[i] = r.Start(c);
        stop.m_FloatValues[i] = r.Stop(c);
        reference.m_FloatValues[i] = r.Reference(c);
    }
}

namespace
{
// Reads seven consecutive slots from k: three for translation, four for rotation. A slot outside
// the index array, or one with no curve, yields 0, or 1 for the last, so a clip without these
// curves gives the identity. Scale is fixed at one.
template <class Read> xform XFromSlots(const ClipMuscleConstant& muscle, int32_t k, Read read)
{
    float v[7];
    for (int32_t j = 0; j < 7; ++j)
    {
        const int32_t slot = k + j;
        const int32_t index = slot >= 0 && slot < int32_t(kClipIndexArrayCount) ? muscle.m_IndexArray[slot] : -1;
        v[j] = index >= 0 ? read(index, j == 6 ? 1.0f : 0.0f) : (j == 6 ? 1.0f : 0.0f);
    }
    return MakeXform(float3(v[0], v[1], v[2]), QuatNormalize(float4(v[3], v[4], v[5], v[6])), float3(1, 1, 1));
}
} // namespace

xform ClipStartX(const ClipMuscleConstant& muscle, int32_t k)
{
    const uint32_t n = muscle.m_ValueArrayDelta ? muscle.m_ValueArrayDeltaCount : 0;
    return XFromSlots(muscle, k, [&](int32_t i, float fallback) {
        return uint32_t(i) < n ? muscle.m_ValueArrayDelta[i].m_Start : fallback;
    });
}

xform ClipStopX(const ClipMuscleConstant& muscle, int32_t k)
{
    const uint32_t n = muscle.m_ValueArrayDelta ? muscle.m_ValueArrayDeltaCount : 0;
    return XFromSlots(muscle, k, [&](int32_t i, float fallback) {
        return uint32_t(i) < n ? muscle.m_ValueArrayDelta[i].m_Stop : fallback;
    });
}

// Takes indices as they stand in the slot table, so values must have an entry for each curve those
// seven slots name.
xform XFromCurveValues(const ClipMuscleConstant& muscle, const float* values, int32_t k)
{
    return XFromSlots(muscle, k, [&](int32_t i, float) { return values[i]; });
}

// Composes delta with itself n times, turning each step by the rotation gathered so far. A move of
// (1, 0, 0) with a quarter turn about y, repeated 4 times, walks a square back to zero
// translation. For n of zero or less the result is the identity; delta's scale is ignored.
xform RepeatDeltaX(const xform& delta, int32_t n)
{
    float3 t(0, 0, 0, 0);
    float4 q(0, 0, 0, 1);
    for (int32_t i = 0; i < n; ++i)
    {
        t = Add(t, QuatRotate(q, delta.t));
        q = QuatMul(q, delta.q);
    }
    return MakeXform(t, q, float3(1, 1, 1));
}

// Moves x by the motion of n whole cycles. The cycle runs from start to stop when n and time agree
// in sign, else from stop to start. With a start at the origin, a stop at (0, 0, 2), no rotation,
// n = 3 and a positive time, x is moved by 6 along z.
xform AccumulateLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float time)
{
    if (n == 0)
        return x;
    const bool forward = (n < 0) == (time < 0);
    const xform& f = forward ? start : stop;
    const xform& g = forward ? stop : start;
    xform d;
    const float4 conjF = QuatConj(f.q);
    d.q = QuatMul(g.q, conjF);
    const float3 invS = SafeReciprocal(g.s);
    // G's scale applied to F's inverse translation and removed again.
    d.t = Add(g.t, QuatRotate(g.q, Mul(Mul(QuatRotate(conjF, Scale(f.t, -1.0f)), g.s), invS)));
    d.s = Mul(g.s, invS);
    // Negated in 64 bits because -INT32_MIN does not fit in int32_t. The repeat count is the size
    // of n; its sign has already gone into the choice of f and g.
    const xform c = RepeatDeltaX(d, n < 0 ? int32_t(-int64_t(n) > INT32_MAX ? INT32_MAX : -int64_t(n)) : n);
    // The cycles are applied in front of x, so its translation is turned by their rotation too.
    // RepeatDeltaX returns unit scale, so x keeps its own.
    return MakeXform(Add(c.t, QuatRotate(c.q, Mul(x.t, c.s))), QuatMul(c.q, x.q), Mul(c.s, x.s));
}
} // namespace zuzuvoz
