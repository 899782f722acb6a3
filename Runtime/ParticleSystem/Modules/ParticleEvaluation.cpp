/*
 * Evaluates curves and gradients over a system's particle arrays. The curve path picks one loop
 * per mode, using the polynomial forms when they were built and MinMaxCurve::Evaluate otherwise.
 * The gradient path first builds sample tables, then looks up each particle's colour and
 * multiplies it into the colour array. Random factors come from seed plus offset, so the same pair
 * gives the same value on each call.
 */
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"

#include "Runtime/ParticleSystem/Modules/ParticleColor.h"

namespace
{
ColorRGBA32 Unpacked(uint32_t rgba)
{
    ColorRGBA32 c;
    c.SetUInt32(rgba);
    return c;
}

size_t Blocks(size_t n)
{
    // Rounds up to whole groups of four: 5 becomes 8, and 8 stays 8. Arrays must have room for the
    // rounded count.
    return (n + 3) / 4 * 4;
}
} // namespace

ScaleOffset RangeToScaleOffset(const Vector2f& range)
{
    // The two ends must differ, as their distance is the divisor. A range of 2 to 6 gives scale
    // 0.25 and offset -0.5, so 2 maps to 0 and 6 to 1.
    const float scale = 1.0f / (range.y - range.x);
    return ScaleOffset{scale, -range.x * scale};
}

void EvaluateCurveOverParticles(MinMaxCurve& curve, const float* t, const uint32_t* seeds, uint32_t offset, float* out,
                                size_t n)
{
    const size_t end = Blocks(n);
    const int16_t mode = curve.minMaxState;
    if (mode == kMinMaxCurveRandomBetweenTwoConstants)
    {
        // The factors 0 and 1 yield the two ends of the random range, which do not depend on t, so
        // they are fetched once for the whole loop.
        const float a = curve.Evaluate(0.0f, 0.0f), b = curve.Evaluate(0.0f, 1.0f);
        for (size_t i = 0; i < end; ++i)
            out[i] = a + RandomFromSeed(seeds[i] + offset) * (b - a);
        return;
    }
    if (mode == kMinMaxCurveConstant)
    {
        for (size_t i = 0; i < end; ++i)
            out[i] = curve.scalar;
        return;
    }
    if (curve.polynomialsReady && mode != kMinMaxCurveRandomBetweenTwoCurves)
    {
        const TwoSegmentPolynomialCurve& p = curve.maxPolynomial;
        for (size_t i = 0; i < end; ++i)
            out[i] = p.Evaluate(t[i]);
        return;
    }
    if (curve.polynomialsReady)
    {
        const TwoSegmentPolynomialCurve& lo = curve.minPolynomial;
        const TwoSegmentPolynomialCurve& hi = curve.maxPolynomial;
        for (size_t i = 0; i < end; ++i)
        {
            // With 2 from the lower curve, 6 from the upper and a factor of 0.25, the result is 3.
            const float a = lo.Evaluate(t[i]);
            out[i] = a + RandomFromSeed(seeds[i] + offset) * (hi.Evaluate(t[i]) - a);
        }
        return;
    }
    // Curves without a ready polynomial form end up here; a single curve needs no random factor
    // and gets 1.
    for (size_t i = 0; i < end; ++i)
        out[i] =
            curve.Evaluate(t[i], mode == kMinMaxCurveRandomBetweenTwoCurves ? RandomFromSeed(seeds[i] + offset) : 1.0f);
}

void BuildGradientSampleTables(const MinMaxGradient& gradient, GradientSampleTable tables[2])
{
    gradient.BuildSampleTables(tables);
}

uint32_t LookupGradientBlend(const OptimizedGradient& table, float t)
{
    const int n = table.count;
    if (n < 2)
        return 0xFFFFFFFFu;
    // Finds the first sample later than t, starting at 1 so that a left neighbour exists. A t at
    // or past the last sample falls back to the last segment.
    int j = 1;
    while (j < n && !(table.times[j] > t))
        ++j;
    if (j >= n)
        j = n - 1;
    float along = t - table.times[j - 1];
    // A t before the first sample gives 0 and so the first colour. For samples at 0.2 and 0.6 with
    // reciprocal 2.5, t = 0.3 gives a factor of 0.25.
    along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    // A repeated time gives 0 times infinity: weight 0.
    const float factor = along * table.reciprocals[j];
    return LerpColor32(table.colors[j - 1], table.colors[j], factor).GetUInt32();
}

uint32_t LookupGradientFixed(const OptimizedGradient& table, float t)
{
    const int n = table.count;
    // A t equal to a sample's time already takes the next colour; past the last sample the last
    // colour holds, and an empty table gives white.
    for (int j = 0; j < n; ++j)
        if (table.times[j] > t)
            return table.colors[j].GetUInt32();
    return n > 0 ? table.colors[n - 1].GetUInt32() : 0xFFFFFFFFu;
}

namespace
{
uint32_t Lookup(const OptimizedGradient& table, const Gradient& source, float t)
{
    return source.mode != 0 ? LookupGradientFixed(table, t) : LookupGradientBlend(table, t);
}
} // namespace

void ApplyGradientOverParticles(const MinMaxGradient& gradient, const float* t, const uint32_t* seeds, uint32_t offset,
                                uint32_t* colors, size_t n)
{
    // Built once per call, before the loop; tables[1] is filled just for the two-gradient mode,
    // the one case that reads it.
    OptimizedGradient tables[2];
    BuildGradientSampleTables(gradient, tables);
    const size_t end = Blocks(n);
    for (size_t i = 0; i < end; ++i)
    {
        ColorRGBA32 c;
        switch (gradient.minMaxState)
        {
        case kMinMaxGradientColor:
            c = gradient.maxColor;
            break;
        case kMinMaxGradientGradient:
            c = Unpacked(Lookup(tables[0], gradient.maxGradient, t[i]));
            break;
        case kMinMaxGradientTwoColors:
            c = LerpColor32(gradient.minColor, gradient.maxColor, RandomFromSeed(seeds[i] + offset));
            break;
        case kMinMaxGradientTwoGradients:
            c = LerpColor32(Unpacked(Lookup(tables[1], gradient.minGradient, t[i])),
                            Unpacked(Lookup(tables[0], gradient.maxGradient, t[i])), RandomFromSeed(seeds[i] + offset));
            break;
        default:
            c = Unpacked(EvaluateGradientAt(gradient.maxGradient, RandomFromSeed(seeds[i] + offset)));
            break;
        }
        // The product replaces the stored colour, so the array must hold valid colours beforehand,
        // and a second call would tint them again.
        colors[i] = MultiplyColor32(Unpacked(colors[i]), c).GetUInt32();
    }
}
