#pragma once

// What a clip playable makes of sampled curves: the clip-local time of a
// playback time, typed values with their written flags, the start, stop and
// reference values of a muscle clip, root transforms read from the fixed
// curve slots, and the motion accumulated over whole loop cycles.

#include <cmath>
#include <cstdint>

#include "Runtime/AnimationData/ClipCurves.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

namespace zuzuvoz
{
// Per value of a value description, the curve that drives it (-1 none):
// plain pointers, built by the animation module when it binds a clip.
struct ClipValueBinding
{
    const int16_t* m_PositionCurves = nullptr;
    const int16_t* m_RotationCurves = nullptr; // quaternion curves
    const int16_t* m_EulerCurves = nullptr;    // three curves in degrees
    const int16_t* m_ScaleCurves = nullptr;
    const int16_t* m_FloatCurves = nullptr;
    const int16_t* m_IntCurves = nullptr;
    const int16_t* m_RotationOrders = nullptr;
    // Integer remap rows of a caller-given stride; a row's first 32 bits are
    // the value. Rows at or beyond the count are not read.
    const uint8_t* m_IntegerRemap = nullptr;
    uint32_t m_IntegerRemapRows = 0;
};

struct ClipTime
{
    float clipTime;
    float duration;
};

ClipTime ClipLocalTime(bool looping, float& normalizedTime, int32_t& cycles, bool addOneCycle, float time,
                       float startTime, float stopTime, float cycleOffset, float direction);

// Quaternion of Euler angles in degrees, in a rotation order (0 X Y Z ...).
float4 EulerToQuaternion(float x, float y, float z, int order);
// The polynomial sine and cosine of an angle in radians. Inline: the
// humanoid's per-bone conversions call them in their inner loops.
namespace cliptrig
{
// Round to the nearest whole number by the 2^23 shift: without fast-math
// the compiler keeps both steps.
inline float Nearest(float x)
{
    const float big = std::copysign(8388608.0f, x);
    const float shifted = x + big;
    return shifted - big;
}
inline float Poly(float v)
{
    const float v2 = v * v;
    return v * (6.283185f + v2 * (-41.34166f + v2 * (81.60182f + v2 * (-76.56862f + v2 * 39.657032f))));
}
inline float TurnsCos(float u)
{
    return Poly(0.25f - std::fabs(u - Nearest(u)));
}
inline float TurnsSin(float u)
{
    const float s = u - 0.25f;
    return Poly(0.25f - std::fabs(s - Nearest(s)));
}
constexpr float kTwoPi = 6.28318530717958647692f;
} // namespace cliptrig
inline float ClipSin(float radians)
{
    return cliptrig::TurnsSin(radians / cliptrig::kTwoPi);
}
inline float ClipCos(float radians)
{
    return cliptrig::TurnsCos(radians / cliptrig::kTwoPi);
}

void ValuesFromClipOutput(const ValueArray& defaults, const ClipMuscleConstant* muscle, const ClipOutput& output,
                          const ClipValueBinding& binding, uint32_t integerStride, ValueArray& values,
                          ValueArrayMask& mask, bool defaultMaskValue);
void ValuesFromClipDeltas(const ClipMuscleConstant& muscle, const ClipValueBinding& binding,
                          const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference);

xform ClipStartX(const ClipMuscleConstant& muscle, int32_t firstSlot);
xform ClipStopX(const ClipMuscleConstant& muscle, int32_t firstSlot);
xform XFromCurveValues(const ClipMuscleConstant& muscle, const float* curveValues, int32_t firstSlot);
xform RepeatDeltaX(const xform& delta, int32_t n);
xform AccumulateLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t cycles, float time);
} // namespace zuzuvoz
