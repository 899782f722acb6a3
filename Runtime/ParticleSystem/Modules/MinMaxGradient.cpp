/*
 * Gives the colour of a MinMaxGradient for one particle from its t and random factor, and prepares
 * the tables for lookups over many particles.
 */
#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"

#include "Runtime/ParticleSystem/Modules/ParticleColor.h"

uint32_t EvaluateGradientAt(const Gradient& gradient, float t)
{
    // The gradient evaluators take four times at once, so t fills every lane and lane 0 is
    // returned.
    const float times[4] = {t, t, t, t};
    uint32_t out[4];
    if (gradient.mode != 0)
        gradient.EvaluateFixed4(times, out);
    else
        gradient.EvaluateBlend4(times, out);
    return out[0];
}

namespace
{
ColorRGBA32 Unpacked(uint32_t rgba)
{
    ColorRGBA32 c;
    c.SetUInt32(rgba);
    return c;
}
} // namespace

ColorRGBA32 MinMaxGradient::Evaluate(float t, float r) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientColor:
        return maxColor;
    case kMinMaxGradientGradient:
        return Unpacked(EvaluateGradientAt(maxGradient, t));
    case kMinMaxGradientTwoColors:
        return LerpColor32(minColor, maxColor, r);
    case kMinMaxGradientTwoGradients:
        return LerpColor32(Unpacked(EvaluateGradientAt(minGradient, t)), Unpacked(EvaluateGradientAt(maxGradient, t)),
                           r);
    default:
        // The random factor is itself the gradient position here, and t plays no part.
        return Unpacked(EvaluateGradientAt(maxGradient, r));
    }
}

void MinMaxGradient::BuildSampleTables(OptimizedGradient tables[2]) const
{
    maxGradient.BuildOptimized(tables[0]);
    // In the other modes tables[1] is left as the caller passed it.
    if (minMaxState == kMinMaxGradientTwoGradients)
        minGradient.BuildOptimized(tables[1]);
}
