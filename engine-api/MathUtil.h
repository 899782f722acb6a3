#pragma once

// ZazavEngine.MathUtil: the scalar operations of game code and the API.
// Single precision with one rounding per operation (the build keeps
// -ffp-contract=off and no fast-math: game code must give the same bits on
// every machine); the "double" forms widen, call the C library in double
// precision and narrow once. Nothing here allocates or raises except the
// array forms on a null array.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

#if defined(__FAST_MATH__)
#error "the managed maths types need IEEE arithmetic: no -ffast-math"
#endif

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class MathUtil : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The smallest normal float: processors flush denormals here, so the
    // tolerance of ApproxEqual keeps away from them.
    static constexpr float kMinNormal = 1.17549435e-38f; // 0x00800000
    static constexpr float kMinDenormal = 1.4e-45f;      // 0x00000001
    static constexpr bool kFlushToZero = true;
    static inline float Epsilon = kFlushToZero ? kMinNormal : kMinDenormal;

    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
    static float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p)
    {
        return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p)));
    }
    static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
    static float LogBase(float f, float p);

    static float AbsFloat(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        bits &= 0x7FFFFFFFu;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // -2147483648 stays itself (wrap-around, no overflow trap).
    static int32_t AbsInt(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }
    static float MinFloat(float a, float b) { return a < b ? a : b; }
    static float MaxFloat(float a, float b) { return a > b ? a : b; }
    static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
    static float MinFloatArray(script::ArrayOf<float> values);
    static float MaxFloatArray(script::ArrayOf<float> values);
    static int32_t MaxIntArray(script::ArrayOf<int32_t> values);

    static float Ceil(float f) { return std::ceil(f); }
    static float Floor(float f) { return std::floor(f); }
    static float Round(float f) { return static_cast<float>(RoundHalfEven(f)); }
    static int32_t CeilToInt(float f) { return SaturateToInt(std::ceil(f)); }
    static int32_t FloorToInt(float f) { return SaturateToInt(std::floor(f)); }
    static int32_t RoundToInt(float f) { return SaturateToInt(RoundHalfEven(f)); }
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; } // NaN fails the test: -1

    // min is tested first: with min > max a value below min gives min.
    static float ClampFloat(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    static int32_t ClampInt(int32_t value, int32_t min, int32_t max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }
    // A NaN passes through.
    static float Clamp01(float f)
    {
        if (f < 0.0f)
            return 0.0f;
        return f > 1.0f ? 1.0f : f;
    }
    static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
    static float InverseLerp(float a, float b, float v)
    {
        if (a == b)
            return 0.0f;
        return Clamp01((v - a) / (b - a));
    }
    static float SmoothStep(float from, float to, float t)
    {
        t = Clamp01(t);
        float h = t * (t * 3.0f) + t * (t * (t * -2.0f));
        return to * h + from * (1.0f - h);
    }
    static float Wrap(float t, float length) { return t - std::floor(t / length) * length; }
    static bool ApproxEqual(float a, float b)
    {
        float absA = AbsFloat(a);
        float absB = AbsFloat(b);
        float m = absA > absB ? absA : absB;
        float relative = 1e-6f * m;
        float floor = 8.0f * Epsilon;
        float tolerance = relative > floor ? relative : floor;
        return AbsFloat(b - a) < tolerance;
    }
    static float DampTowards(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime);

    // Round half to even on the value widened to double (0.49999997 gives 0).
    static double RoundHalfEven(float f);
    // NaN gives 0; out-of-range values give the nearer limit.
    static int32_t SaturateToInt(double v)
    {
        if (!(v == v))
            return 0;
        if (v >= 2147483647.0)
            return 2147483647;
        if (v <= -2147483648.0)
            return static_cast<int32_t>(-2147483647 - 1);
        return static_cast<int32_t>(v);
    }
};

void RegisterMathUtil(script::ImageBuilder& image);
} // namespace ZazavEngine
