/*
 * Holds the bodies of the scalar helpers too long for inline use, and the table that exposes the
 * type to scripts. The three array reductions share one shape: raise on null, return 0 for an
 * empty array, then scan from the first element. RoundHalfEven is the common base of Round and
 * RoundToInt, which differ only in how they narrow its double result. DampTowards is the one
 * function that carries state from call to call, and it does so through the caller's velocity
 * variable.
 */
#include "engine-api/MathUtil.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
float MathUtil::LogBase(float f, float p)
{
    // Both logarithms and the division stay in double, so the result is rounded to float only
    // once, at the end.
    double q = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
    // LogBase(1, 0.5) divides 0 by a negative number and gets -0. The comparison treats -0 as
    // equal to 0, so the caller gets a plain +0.
    if (q == 0.0)
        return 0.0f; // -0 too
    return static_cast<float>(q);
}

float MathUtil::MinFloatArray(script::ArrayOf<float> values)
{
    if (!values)
        script::RaiseNullReference(nullptr);
    int32_t n = values.Length();
    if (n == 0)
        return 0.0f;
    // Starting from the first element means that a NaN there stays, as every comparison with it
    // fails, while a later NaN is skipped: {NaN, 1} gives NaN and {1, NaN} gives 1.
    float result = values[0];
    for (int32_t i = 1; i < n; ++i)
        if (values[i] < result)
            result = values[i];
    return result;
}

float MathUtil::MaxFloatArray(script::ArrayOf<float> values)
{
    if (!values)
        script::RaiseNullReference(nullptr);
    int32_t n = values.Length();
    if (n == 0)
        return 0.0f;
    // Seeding with 0 instead would give a wrong maximum for an array of negative numbers. NaN
    // behaves as in MinFloatArray.
    float result = values[0];
    for (int32_t i = 1; i < n; ++i)
        if (values[i] > result)
            result = values[i];
    return result;
}

int32_t MathUtil::MaxIntArray(script::ArrayOf<int32_t> values)
{
    if (!values)
        script::RaiseNullReference(nullptr);
    int32_t n = values.Length();
    if (n == 0)
        return 0;
    int32_t result = values[0];
    for (int32_t i = 1; i < n; ++i)
        if (values[i] > result)
            result = values[i];
    return result;
}

double MathUtil::RoundHalfEven(float f)
{
    // Widening makes the added 0.5 exact for small values. In float, 0.49999997 + 0.5 would round
    // up to 1 and the floor would be 1 instead of 0.
    double v = f;
    double i = std::trunc(v);
    double fraction = v - i;
    if (v >= 0.0)
    {
        // An infinity also takes this branch, since infinity minus infinity is NaN and differs
        // from 0.5, and comes back unchanged.
        if (fraction != 0.5)
            return std::floor(v + 0.5);
        // An exact half goes to the even neighbour: 2.5 has i = 2 and gives 2, while 3.5 has i = 3
        // and gives 4.
        return std::fmod(i, 2.0) == 0.0 ? i : i + 1.0;
    }
    // Negative values and NaN.
    if (fraction != -0.5)
        return std::ceil(v - 0.5);
    // Mirror of the positive case: -2.5 gives -2 and -3.5 gives -4. For -2 fmod returns -0, which
    // still equals 0.
    return std::fmod(i, 2.0) == 0.0 ? i : i - 1.0;
}

float MathUtil::DampTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    // A NaN smoothTime stays NaN.
    float st = smoothTime < 1e-4f ? 1e-4f : smoothTime;
    // The floor on st keeps this division finite when smoothTime is zero or negative.
    float omega = 2.0f / st;
    float x = omega * deltaTime;
    // Rational approximation of exp(-x), the decay of a critically damped spring over one step.
    // With smoothTime 1 and deltaTime 0.5, x is 1 and k is 1 / 2.715, about 0.368.
    float k = 1.0f / (((1.0f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    float change = current - target;
    float maxChange = maxSpeed * st;
    if (change < -maxChange)
        change = -maxChange;
    else if (change > maxChange)
        change = maxChange;
    // The spring aims at this nearer point when the distance was limited. Going from 0 to 10 with
    // the x and k above, zero velocity and no effective limit, temp is -10, output is 10 - 20 *
    // 0.368 = 2.63 and the new velocity is 7.37.
    float clampedTarget = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    float output = clampedTarget + (change + temp) * k;
    float newVelocity;
    // True when the step reached or passed the real target, not the clamped one. It also holds
    // when current equals target and the output is not above it.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        // (output - target) / deltaTime is +0 for every finite positive
        // step, but NaN for a step of 0 (a time scale of 0), which would
        // poison the next call: the velocity at rest is +0.
        newVelocity = 0.0f;
    }
    else
    {
        newVelocity = (velocity - omega * temp) * k;
    }
    // Written last because both formulas above read the old velocity. The caller must hand the
    // same variable back on the next step.
    velocity = newVelocity;
    return output;
}

void RegisterMathUtil(script::ImageBuilder& image)
{
    // Epsilon is registered by address, so scripts and ApproxEqual use the same variable.
    // RoundHalfEven and SaturateToInt are not registered and stay internal to C++.
    image.Class<MathUtil>("ZazavEngine", "MathUtil")
        .Sealed()
        .Static("Epsilon", &MathUtil::Epsilon)
        .Method(ZZ_MEMBER(MathUtil, Sin))
        .Method(ZZ_MEMBER(MathUtil, Cos))
        .Method(ZZ_MEMBER(MathUtil, Tan))
        .Method(ZZ_MEMBER(MathUtil, Asin))
        .Method(ZZ_MEMBER(MathUtil, Acos))
        .Method(ZZ_MEMBER(MathUtil, Sqrt))
        .Method(ZZ_MEMBER(MathUtil, Pow))
        .Method(ZZ_MEMBER(MathUtil, Log))
        .Method(ZZ_MEMBER(MathUtil, LogBase))
        .Method(ZZ_MEMBER(MathUtil, AbsFloat))
        .Method(ZZ_MEMBER(MathUtil, AbsInt))
        .Method(ZZ_MEMBER(MathUtil, MinFloat))
        .Method(ZZ_MEMBER(MathUtil, MaxFloat))
        .Method(ZZ_MEMBER(MathUtil, MinInt))
        .Method(ZZ_MEMBER(MathUtil, MaxInt))
        .Method(ZZ_MEMBER(MathUtil, MinFloatArray))
        .Method(ZZ_MEMBER(MathUtil, MaxFloatArray))
        .Method(ZZ_MEMBER(MathUtil, MaxIntArray))
        .Method(ZZ_MEMBER(MathUtil, Ceil))
        .Method(ZZ_MEMBER(MathUtil, Floor))
        .Method(ZZ_MEMBER(MathUtil, Round))
        .Method(ZZ_MEMBER(MathUtil, CeilToInt))
        .Method(ZZ_MEMBER(MathUtil, FloorToInt))
        .Method(ZZ_MEMBER(MathUtil, RoundToInt))
        .Method(ZZ_MEMBER(MathUtil, Sign))
        .Method(ZZ_MEMBER(MathUtil, ClampFloat))
        .Method(ZZ_MEMBER(MathUtil, ClampInt))
        .Method(ZZ_MEMBER(MathUtil, Clamp01))
        .Method(ZZ_MEMBER(MathUtil, Lerp))
        .Method(ZZ_MEMBER(MathUtil, InverseLerp))
        .Method(ZZ_MEMBER(MathUtil, SmoothStep))
        .Method(ZZ_MEMBER(MathUtil, Wrap))
        .Method(ZZ_MEMBER(MathUtil, ApproxEqual))
        .Method(ZZ_MEMBER(MathUtil, DampTowards));
}
} // namespace ZazavEngine
