#pragma once

// Helpers the effector kinds share; only the effector files include this.

#include <cmath>

namespace effector2d
{
constexpr float kDegToRad = 0.017453292f;
constexpr float kLimit = 1000000.0f;
constexpr float kEpsilon = 1.1920929e-07f;

// Below the low bound (NaN included) the low bound, else at most the high one.
inline float Clamp(float v, float low, float high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}
} // namespace effector2d
