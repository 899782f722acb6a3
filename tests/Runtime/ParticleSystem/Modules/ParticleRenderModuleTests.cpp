/*
 * Runs the colour, size and sheet-animation modules on one group of four particles and checks the
 * arrays they write. Colours and sizes are multiplied into what the arrays hold, so those tests
 * start from white or from 1 to read the module's factor directly; sheet positions are overwritten
 * by each update. A curve changed by hand needs its polynomial form rebuilt before the update,
 * which the Constant helper does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/Modules/SizeModules.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
// Age is in percent, so 50 is half of a lifetime. The seeds differ, which gives each particle its
// own random value.
struct Four
{
    float age[4] = {50, 50, 50, 50};
    uint32_t seed[4] = {1, 2, 3, 4};
    float out[4] = {0, 0, 0, 0};
};

// Sets the curve to one fixed value and rebuilds the polynomial form, which would otherwise still
// describe the old setting.
void Constant(MinMaxCurve& c, float v)
{
    c.minMaxState = kMinMaxCurveConstant;
    c.scalar = v;
    c.BuildPolynomialForm();
}
} // namespace

TEST(ParticleColorModules, TintByLifetimeAndBySpeed)
{
    ColorModule life;
    life.gradient.minMaxState = kMinMaxGradientColor;
    life.gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
    Four f;
    uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    life.Update(f.age, f.seed, 4, colours);
    EXPECT_EQ(colours[0], ColorRGBA32(128, 128, 128, 255).GetUInt32());

    // Speed 0.25 in (0, 1) reads the gradient at 0.25; 1 and above at 1.
    ColorBySpeedModule speed;
    Gradient& g = speed.gradient.maxGradient;
    const GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    g.SetColorKeys(keys, 2);
    g.SetAlphaKeys(alphas, 2);
    speed.gradient.minMaxState = kMinMaxGradientGradient;
    // One speed inside the range, one at its end, one beyond it and one at rest. With the other
    // axes at zero, the speed is simply vx.
    float vx[4] = {0.25f, 1.0f, 7.0f, 0.0f}, zero[4] = {0, 0, 0, 0};
    const float* v[3] = {vx, zero, zero};
    const float* a[3] = {zero, zero, zero};
    uint32_t c2[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    speed.Update(v, a, f.seed, 4, c2);
    ColorRGBA32 quarter, full, over;
    quarter.SetUInt32(c2[0]);
    full.SetUInt32(c2[1]);
    over.SetUInt32(c2[2]);
    // A quarter of 255 is 63.75, so about 64.
    EXPECT_NEAR(quarter.r, 64, 2);
    // The sample table ends within a step of white.
    EXPECT_NEAR(full.r, 255, 1);
    EXPECT_EQ(over.r, full.r);

    // The consistency check widens a collapsed or reversed range.
    const Vector2f ranges[][2] = {{Vector2f(2, 2), Vector2f(1.999f, 2)}, {Vector2f(3, 1), Vector2f(0.999f, 1)}};
    for (const auto& r : ranges)
    {
        speed.range = r[0];
        speed.CheckConsistency();
        EXPECT_FLOAT_EQ(speed.range.x, r[1].x);
        EXPECT_FLOAT_EQ(speed.range.y, r[1].y);
    }
}

TEST(ParticleSizeModules, FactorsClampAtZeroAndShareOneRandomValue)
{
    SizeModule m;
    // A factor of -2 would turn sizes negative; it is clamped to 0, so every x size becomes 0.
    Constant(m.curve, -2.0f);
    Four f;
    float x[4] = {1, 2, 3, 4}, y[4] = {1, 1, 1, 1};
    float* sizes[3] = {x, y, y};
    m.Update(4, f.seed, f.age, sizes, false);
    for (float s : x)
        EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(y[0], 1.0f); // without sizes per axis only x is touched

    // Two constants without separate axes: the same factor on every axis.
    m.curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    m.curve.scalar = 2.0f; // between 0 (the minimum curve's keys) and 2
    m.curve.BuildPolynomialForm();
    // Starting from 1, each size afterwards equals the factor itself. Equal results on the three
    // axes show that one random value is shared, not drawn per axis.
    float ax[4] = {1, 1, 1, 1}, ay[4] = {1, 1, 1, 1}, az[4] = {1, 1, 1, 1};
    float* s3[3] = {ax, ay, az};
    m.Update(4, f.seed, f.age, s3, true);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(ax[i], ay[i]);
        EXPECT_EQ(ax[i], az[i]);
        EXPECT_GE(ax[i], 0.0f);
        EXPECT_LE(ax[i], 2.0f);
    }
}

TEST(ParticleUVModule, SheetPositions)
{
    Four f;
    UVModule defaults;
    defaults.Update(4, f.seed, f.age, f.out);
    // 0.49995 is half of 0.9999, so with the default settings the position at half life is
    // slightly short of 0.5.
    EXPECT_NEAR(f.out[0], 0.49995f, 1e-5f);

    UVModule cycles;
    cycles.cycles = 3.0f;
    cycles.frameOverTime.scalar = 1.0f;
    cycles.frameOverTime.BuildPolynomialForm();
    cycles.Update(4, f.seed, f.age, f.out);
    // Half a lifetime at three cycles is 1.5 runs, of which the fraction 0.5 remains.
    EXPECT_NEAR(f.out[0], 0.5f, 1e-5f);

    UVModule negative;
    Constant(negative.startFrame, -0.25f);
    Constant(negative.frameOverTime, 0.0f);
    negative.Update(4, f.seed, f.age, f.out);
    // A negative start wraps round into the sheet: -0.25 becomes 0.75.
    EXPECT_FLOAT_EQ(f.out[0], 0.75f);

    UVModule row;
    row.animationType = 1;
    row.tilesY = 4;
    row.rowIndex = 2;
    row.randomRow = false;
    Constant(row.startFrame, 0.0f);
    Constant(row.frameOverTime, 0.5f);
    row.Update(4, f.seed, f.age, f.out);
    // Half way through row 2 of 4 rows: (2 + 0.5) / 4 = 0.625.
    for (float v : f.out)
        EXPECT_FLOAT_EQ(v, 0.625f);

    row.randomRow = true;
    row.tilesY = 25;
    row.tilesX = 1;
    row.Update(4, f.seed, f.age, f.out);
    for (float v : f.out)
    {
        // The row is random, but multiplying by 25 gives a whole row number plus 0.5, so the
        // fraction can be checked without knowing the row. The scaling also enlarges rounding
        // errors, hence the wider margin.
        const float rows = v * 25.0f;
        EXPECT_NEAR(rows - std::floor(rows), 0.5f, 1e-3f); // half way through one whole row
    }
}
