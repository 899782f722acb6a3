/*
 * Copies, interpolates and measures points held as three consecutive floats.
 */
#pragma once

// Small vector helpers shared by the query files.

#include <cmath>

namespace navquery
{
const float kFloatMax = 3.4028235e38f;

inline void Copy3(float* out, const float* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}
inline void Lerp3(float* out, const float* a, const float* b, float t)
{
    // t is not clamped, so values outside 0 to 1 extrapolate. out may alias a or b.
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] + (b[k] - a[k]) * t;
}
inline float DistanceSqr3(const float* a, const float* b)
{
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}
inline float Distance3(const float* a, const float* b)
{
    return std::sqrt(DistanceSqr3(a, b));
}
} // namespace navquery
