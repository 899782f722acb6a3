#include <gtest/gtest.h>

#include "Runtime/Math/Gradient.h"

namespace
{
Gradient BlackToWhite()
{
    Gradient g;
    g.keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.keys[1] = ColorRGBA32(255, 255, 255, 255);
    return g;
}
uint8_t Red(uint32_t c) { return uint8_t(c); }
uint8_t Alpha(uint32_t c) { return uint8_t(c >> 24); }
} // namespace

TEST(GradientEvaluate, NewGradientIsOpaqueWhiteEverywhere)
{
    Gradient g;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(g.EvaluateRGBA32(t), 0xFFFFFFFFu) << t;
    g.mode = kGradientFixed;
    EXPECT_EQ(g.EvaluateRGBA32(0.5f), 0xFFFFFFFFu);
}

TEST(GradientEvaluate, BlendIsBitExact)
{
    const Gradient g = BlackToWhite();
    struct
    {
        float t;
        uint8_t red;
    } cases[] = {
        {0.5f, 127},  // s = 32768, f = 127
        {0.0f, 0},    // s = 0.5: f = 0
        {-3.0f, 0},   // clamped to the first key
        {0.25f, 63},  // f = 63: (255 * 63 + 128) >> 8
        {1.0f, 254},  // the 8-bit lerp is one short of the last key when rising by 255
        {7.0f, 254},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Red(g.EvaluateRGBA32(c.t)), c.red) << c.t;

    // Falling by 128 or more is one off as well; small steps reach the key.
    Gradient down;
    down.keys[0] = ColorRGBA32(200, 10, 0, 255);
    down.keys[1] = ColorRGBA32(72, 20, 0, 255);
    const uint32_t end = down.EvaluateRGBA32(1.0f);
    EXPECT_EQ(Red(end), 73);
    EXPECT_EQ(uint8_t(end >> 8), 20);
}

TEST(GradientEvaluate, KeyCountsAndEqualTimes)
{
    Gradient one = BlackToWhite();
    one.numColorKeys = 1;
    EXPECT_EQ(one.EvaluateRGBA32(0.3f) & 0x00FFFFFFu, 0x00FFFFFFu); // white whatever the key

    // Fewer than two alpha keys keep the colour part's alpha.
    Gradient a = BlackToWhite();
    a.keys[0].a = 0;
    a.numAlphaKeys = 1;
    EXPECT_EQ(Alpha(a.EvaluateRGBA32(0.0f)), 0);
    a.numAlphaKeys = 2;
    a.keys[1].a = 255;
    EXPECT_EQ(Alpha(a.EvaluateRGBA32(0.5f)), 127);

    // Two colour keys at the same time: f is 0 there and the first returns.
    Gradient same;
    same.keys[0] = ColorRGBA32(10, 0, 0, 255);
    same.keys[1] = ColorRGBA32(20, 0, 0, 255);
    same.keys[2] = ColorRGBA32(30, 0, 0, 255);
    same.numColorKeys = 3;
    same.colorTimes[0] = 0;
    same.colorTimes[1] = 32768;
    same.colorTimes[2] = 32768;
    EXPECT_EQ(Red(same.EvaluateRGBA32(32767.5f / 65535.0f)), 20);

    // Counts past the arrays (loaded data) never read beyond them.
    Gradient bad = BlackToWhite();
    bad.numColorKeys = 200;
    bad.numAlphaKeys = 200;
    (void)bad.EvaluateRGBA32(0.5f);
}

TEST(GradientEvaluate, FixedSteps)
{
    Gradient g;
    g.mode = kGradientFixed;
    g.keys[0] = ColorRGBA32(1, 0, 0, 255);
    g.keys[1] = ColorRGBA32(2, 0, 0, 255);
    g.colorTimes[0] = 0;
    g.colorTimes[1] = 32768; // 0.5
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_EQ(Red(g.EvaluateRGBA32(t)), 2) << t;
}

TEST(GradientEvaluate, FourLanesEqualFourSingleCalls)
{
    Gradient g;
    g.numColorKeys = 4;
    g.numAlphaKeys = 3;
    const ColorRGBA32 keys[4] = {{0, 50, 255, 0}, {255, 0, 30, 255}, {12, 200, 100, 40}, {90, 90, 90, 200}};
    const uint16_t ct[4] = {0, 20000, 40000, 65535}, at[3] = {1000, 30000, 60000};
    for (int i = 0; i < 4; ++i)
    {
        g.keys[i] = keys[i];
        g.colorTimes[i] = ct[i];
        if (i < 3)
            g.alphaTimes[i] = at[i];
    }
    for (int mode : {int(kGradientBlend), int(kGradientFixed)})
    {
        g.mode = mode;
        for (int base = -40; base < 1040; base += 4)
        {
            float times[4];
            for (int i = 0; i < 4; ++i)
                times[i] = float(base + i * 7) / 1000.0f;
            uint32_t four[4];
            if (mode == kGradientBlend)
                g.EvaluateBlend4(times, four);
            else
                g.EvaluateFixed4(times, four);
            ColorRGBA32 viaTable[4];
            EvaluateGradientFour(g, times, viaTable);
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_EQ(four[i], g.EvaluateRGBA32(times[i])) << mode << " " << times[i];
                ASSERT_EQ(viaTable[i].GetUInt32(), four[i]);
            }
        }
    }
}
