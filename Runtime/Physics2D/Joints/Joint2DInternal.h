#pragma once

// Helpers the joint kinds share; only the joint files include this.

#include <cmath>

#include "Runtime/Math/Vector2.h"

namespace joint2d
{
constexpr float kDegToRad = 0.0174533f;
constexpr float kRadToDeg = 57.2958f;
constexpr float kLimit = 1000000.0f;

// Below the low bound (NaN included) the low bound, else at most the high one.
inline float Clamp(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

inline bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

inline Vector2f FiniteOrZero(const Vector2f& v)
{
    return Finite(v) ? v : Vector2f(0, 0);
}

inline float FiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
} // namespace joint2d
