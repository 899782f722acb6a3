/*
 * Compares the routines that work on whole arrays of particles with the evaluation of a single
 * value, which serves as the reference. A particle's random factor comes from its seed plus an
 * offset that belongs to the module, so both sides have to add the same offset. Curves are run
 * through the polynomial and the general path; gradients go through sample tables built
 * beforehand, and their colours are multiplied into those already in the array.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"

TEST(ParticleEvaluation, RandomFromSeedIsTheFirstGeneratorOutput)
{
    for (uint32_t s : {0u, 1u, 77u, 0x591BC05Cu, 0xFFFFFFFFu, 123456789u})
    {
        Xorshift128 r = SeedXorshift128(s);
        EXPECT_EQ(RandomFromSeed(s), RandomFactorFromBits(NextXorshift128(r))) << s;
    }
    // The largest 23-bit value times this factor is exactly 1, so a factor scaled this way can
    // reach 1 itself.
    EXPECT_EQ(float(0x7FFFFF) * 1.1920930376163597e-07f, 1.0f);
    // Maps 2 to 0 and 6 to 1: the scale is 1/4 and the offset -1/2.
    const ScaleOffset so = RangeToScaleOffset(Vector2f(2.0f, 6.0f));
    EXPECT_EQ(2.0f * so.scale + so.offset, 0.0f);
    EXPECT_EQ(6.0f * so.scale + so.offset, 1.0f);
}

TEST(ParticleEvaluation, CurvesOverParticlesMatchTheSingleEvaluation)
{
    // Seven is no multiple of four, while the buffers hold eight, so a last group of four still
    // lies inside them.
    const size_t n = 7;
    std::vector<float> t(8), out(8);
    std::vector<uint32_t> seeds(8);
    for (size_t i = 0; i < 8; ++i)
    {
        t[i] = float(i) / 7.0f;
        seeds[i] = uint32_t(i * 7919u);
    }
    const uint32_t offset = 0x6AED452Eu;
    for (int16_t mode : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)})
        for (bool fast : {true, false})
        {
            MinMaxCurve c;
            c.minMaxState = mode;
            c.scalar = 2.0f;
            c.maxCurve.keys[0].value = 3.0f;
            c.maxCurve.keys[1].outSlope = 0.0f;
            c.minCurve.keys[1].value = -1.0f;
            c.BuildPolynomialForm();
            // Clearing the flag after the build sends the same curve through the general path, so
            // both paths are held to one reference.
            if (!fast)
                c.polynomialsReady = false;
            EvaluateCurveOverParticles(c, t.data(), seeds.data(), offset, out.data(), n);
            for (size_t i = 0; i < n; ++i)
            {
                const float r = RandomFromSeed(seeds[i] + offset);
                // Mode 1 is asked with factor 1 instead of the particle's random value. The
                // tolerance allows for the rounding of the polynomial form.
                EXPECT_NEAR(out[i], c.Evaluate(t[i], mode == 1 ? 1.0f : r), 1e-5f) << mode << fast << i;
            }
        }
}

TEST(ParticleEvaluation, GradientsOverParticles)
{
    // Red at 0 to blue at 1, two alpha keys.
    MinMaxGradient g;
    GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    g.maxGradient.SetColorKeys(keys, 2);
    g.minMaxState = kMinMaxGradientGradient;
    OptimizedGradient tables[2];
    BuildGradientSampleTables(g, tables);
    // At exactly 1.0 the table's last sample, the gradient's own colour there.
    const uint32_t last = EvaluateGradientAt(g.maxGradient, 1.0f);
    // Time 1.0 has no sample after it to blend with, so it must give the last one exactly.
    EXPECT_EQ(LookupGradientBlend(tables[0], 1.0f), last);
    EXPECT_EQ(tables[0].colors[tables[0].count - 1].GetUInt32(), last);
    EXPECT_EQ(LookupGradientBlend(tables[0], 0.0f), ColorRGBA32(255, 0, 0, 255).GetUInt32());
    EXPECT_EQ(LookupGradientBlend(tables[0], -3.0f), ColorRGBA32(255, 0, 0, 255).GetUInt32());

    float t[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    uint32_t seeds[4] = {1, 2, 3, 4};
    uint32_t colors[4];
    for (uint32_t& c : colors)
        c = ColorRGBA32(255, 255, 255, 128).GetUInt32();
    ApplyGradientOverParticles(g, t, seeds, 0x591BC05Cu, colors, 3);
    // White times red is red, and the particle's own alpha of 128 survives the multiplication by
    // 255.
    EXPECT_EQ(colors[0], ColorRGBA32(255, 0, 0, 128).GetUInt32());
    ColorRGBA32 lastColor;
    lastColor.SetUInt32(last);
    EXPECT_EQ(colors[2], MultiplyColor32(ColorRGBA32(255, 255, 255, 128), lastColor).GetUInt32());
    ColorRGBA32 mid;
    mid.SetUInt32(colors[1]);
    // Half of 255 is about 128; the margin covers the table's sampling and the 8-bit blend.
    EXPECT_NEAR(mid.r, 128, 2);
    EXPECT_NEAR(mid.b, 128, 2);

    // Fixed mode: a key's colour from just before its time.
    Gradient fixed;
    GradientColorKey steps[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}};
    fixed.SetColorKeys(steps, 2);
    fixed.mode = kGradientFixed;
    OptimizedGradient table;
    fixed.BuildOptimized(table);
    // The two times lie well to either side of the key at 0.5, away from the step itself.
    EXPECT_EQ(LookupGradientFixed(table, 0.25f), EvaluateGradientAt(fixed, 0.25f));
    EXPECT_EQ(LookupGradientFixed(table, 0.75f), EvaluateGradientAt(fixed, 0.75f));

    // Two colours and random colour draw the module's stream.
    MinMaxGradient two;
    two.minMaxState = kMinMaxGradientTwoColors;
    two.minColor = ColorRGBA32(0, 0, 0, 0);
    // Multiplying white by a colour gives that colour unchanged, so the results can be compared
    // exactly with Evaluate.
    uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    ApplyGradientOverParticles(two, t, seeds, 5u, white, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(white[i], two.Evaluate(t[i], RandomFromSeed(seeds[i] + 5u)).GetUInt32());
}
