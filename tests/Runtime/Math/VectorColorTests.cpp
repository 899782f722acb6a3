/*
 * Exercises vector helpers, colour conversion and parsing, the colour space provider and the
 * random generators, with the weight on degenerate input: zero, parallel, opposite and tiny
 * vectors, NaN, and malformed colour text. The expected values pin down which fallback is
 * returned, so they act as the contract for callers that never test for these cases. The colour
 * space test works on process-wide state and clears it again at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

TEST(Vector, OrthoNormalHelpers)
{
    for (Vector3f n : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Normalize(Vector3f(1, 2, 3))})
    {
        Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(Dot(o, n), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(o), 1.0f, 1e-6f);
    }
    Vector3f n(0, 0, 0), t(1, 0, 0);
    OrthoNormalize2(&n, &t); // zero normal becomes x; tangent falls back
    EXPECT_EQ(n, Vector3f(1, 0, 0));
    EXPECT_NEAR(Dot(n, t), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(t), 1.0f, 1e-6f);

    // a is scaled to (0,0,1); b loses its projection onto a, (1,0,1) - 1 * (0,0,1) = (1,0,0); c is
    // already perpendicular to both.
    Vector3f a(0, 0, 2), b(1, 0, 1), c(0, 1, 0);
    OrthoNormalize3(&a, &b, &c);
    EXPECT_EQ(a, Vector3f(0, 0, 1));
    EXPECT_TRUE(CompareApproximately(b, Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(c, Vector3f(0, 1, 0), 1e-6f));
    // Nothing remains of f once its part along d is removed, so the cross product (0,1,0) takes
    // its place.
    Vector3f d(0, 0, 1), e(1, 0, 0), f(0, 0, 5); // binormal along the normal
    OrthoNormalize3(&d, &e, &f);
    EXPECT_EQ(f, Cross(d, e));
}

TEST(Vector, Slerp)
{
    Vector3f a(2, 0, 0), b(0, 4, 0);
    // Length and direction are interpolated separately: (2 + 4) / 2 = 3, and 45 degrees makes x
    // equal y.
    Vector3f m = Vector3Slerp(a, b, 0.5f);
    EXPECT_NEAR(Magnitude(m), 3.0f, 1e-5f);
    EXPECT_NEAR(m.x, m.y, 1e-5f);
    EXPECT_EQ(Vector3Slerp(Vector3f(0, 0, 0), b, 0.5f), Vector3f(0, 2, 0)); // short vector: lerp
    // Opposite vectors define no unique plane, so the test accepts any unit vector perpendicular
    // to x.
    Vector3f opposite = Vector3Slerp(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(Magnitude(opposite), 1.0f, 1e-5f);
    EXPECT_NEAR(opposite.x, 0.0f, 1e-5f);
}

TEST(Vector, NormalizeRobust)
{
    float inv = -1.0f;
    EXPECT_EQ(NormalizeRobust(Vector3f(0, 0, 0), inv), Vector3f(0, 1, 0));
    EXPECT_EQ(inv, 0.0f);
    // The x part is negligible beside a length of 2 and is expected to vanish; the inverse length
    // is 1/2.
    EXPECT_EQ(NormalizeRobust(Vector3f(3e-6f, 0, 2), inv), Vector3f(0, 0, 1));
    EXPECT_EQ(inv, 0.5f);
    Vector3f v(1, 0, -2);
    Vector3f r = NormalizeRobust(v, inv);
    EXPECT_TRUE(CompareApproximately(r, Normalize(v), 1e-6f));
    EXPECT_NEAR(inv, 1.0f / Magnitude(v), 1e-6f);
    Vector3f tiny(1e-30f, 3e-30f, 0); // below the threshold: treated as zero
    EXPECT_EQ(NormalizeRobust(tiny, inv), Vector3f(0, 1, 0));
}

TEST(Color, ToRGBA32ClampsAndMapsNaN)
{
    // 1.2 is clamped to 255, -0.5 to 0, 0.5 * 255 = 127.5 rounds up to 128, and NaN becomes 0.
    ColorRGBA32 c = ColorToRGBA32(ColorRGBAf(1.2f, -0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(c, ColorRGBA32(255, 0, 128, 0));
    EXPECT_EQ(c.GetUInt32(), 0x008000FFu); // red in the low byte
}

TEST(Color, ParseHtml)
{
    // Short forms double each digit: in #a008 the a becomes 0xAA = 170 and the 8 becomes 0x88 =
    // 136. Without alpha digits the colour is opaque.
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 color;
    } cases[] = {
        {"#f00", true, {255, 0, 0, 255}},
        {"#a008", true, {170, 0, 0, 136}},
        {"#FF000080", true, {255, 0, 0, 128}},
        {"#12aB9c", true, {0x12, 0xab, 0x9c, 255}},
        {"NAVY", true, {0, 0, 128, 255}},
        {"LightBlue", true, {173, 216, 230, 255}},
        {"magenta", true, {255, 0, 255, 255}},
        {"#", false, {255, 255, 255, 255}},
        {"#12", false, {255, 255, 255, 255}},
        {"#12345", false, {255, 255, 255, 255}},
        {"#1234567", false, {255, 255, 255, 255}},
        {"#gg0000", false, {255, 255, 255, 255}},
        {"#1234567890", false, {255, 255, 255, 255}},
        {"gray", false, {255, 255, 255, 255}},
        {"", false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        // A starting value found nowhere in the table proves that a failed parse writes opaque
        // white instead of leaving the output alone.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.color) << c.text;
    }
}

TEST(Color, ActiveColorSpaceWithoutSettings)
{
    EXPECT_EQ(GetActiveColorSpace(), -1);
    SetActiveColorSpaceProvider([] { return 1; });
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // A second provider does not replace the player's: the first stays.
    SetActiveColorSpaceProvider([] { return 0; });
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // Null removes the provider, so -1 returns and a new one could be installed.
    SetActiveColorSpaceProvider(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), -1);
}

TEST(Random, XorShiftSequence)
{
    RandomGenerator r;
    r.SetSeed(1);
    EXPECT_EQ(r.x, 1u);
    EXPECT_EQ(r.y, 1812433254u);
    // Reference step written out independently.
    uint32_t x = r.x, y = r.y, z = r.z, w = r.w;
    for (int i = 0; i < 10; ++i)
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(r.Get(), w);
    }
    RandomGeneratorX4 four;
    four.Seed(10);
    RandomGenerator lane2;
    // Lane i is seeded with seed + i * 367, here 10 + 734 = 744.
    lane2.SetSeed(10 + 2 * 367);
    uint32_t out[4];
    four.Get(out);
    EXPECT_EQ(out[2], lane2.Get());
}
