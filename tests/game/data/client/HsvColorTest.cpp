/*
 * Checks the conversion between RGB and HSV with hand-made cases, then against a Python peer
 * process, and last through the code that recolours particle systems. Hue runs from 0 to 1 rather
 * than in degrees, while ParticleHue::SetHue takes degrees. The peer case writes colours to a
 * file, pipes them through the script and compares the answers in the same order, then converts
 * back to RGB.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/client/HsvColor.h"
#include "game/network/encoding/KernelErrors.h"

// The interpreter and the script it runs. The script reads one r g b line per colour and answers
// with h s v.
extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_HSV_PEER;

namespace zz::game
{
namespace
{
using ZazavEngine::Color;

TEST(HsvColor, FromColorCases)
{
    struct Case
    {
        Color in;
        float h, s, v;
    };
    // The factor is 1/360 as a float, so 120 degrees becomes about a third. The same arithmetic is
    // used here because the result can differ from 1.0f / 3 in the last digits.
    const float third = 120.0f * 0.0027777778f;
    for (const Case& c : {
             Case{{1, 0, 0, 1}, 0.0f, 1, 1},
             Case{{0, 1, 0, 1}, third, 1, 1},
             Case{{0, 0, 1, 1}, 240.0f * 0.0027777778f, 1, 1},
             Case{{1, 1, 0, 1}, 60.0f * 0.0027777778f, 1, 1},  // green case wins
             Case{{1, 0, 1, 1}, 300.0f * 0.0027777778f, 1, 1},
             Case{{0.5f, 0.5f, 0.5f, 1}, 0, 0, 0.5f},
         })
    {
        HsvColor hsv = HsvColors::FromColor(c.in);
        EXPECT_FLOAT_EQ(hsv.h, c.h) << c.in.r << c.in.g << c.in.b;
        EXPECT_FLOAT_EQ(hsv.s, c.s);
        EXPECT_FLOAT_EQ(hsv.v, c.v);
    }
    EXPECT_NEAR(HsvColors::FromColor({0, 1, 0, 1}).h, 1.0f / 3, 1e-7f);
    EXPECT_NEAR(HsvColors::FromColor({0, 0, 1, 1}).h, 2.0f / 3, 1e-7f);

    HsvColor black = HsvColors::FromColor({0, 0, 0, 0.25f});
    EXPECT_TRUE(black.Equals(0, 0, 0, 0.25f));
}

TEST(HsvColor, ToColorEdges)
{
    // With no saturation the hue does not matter and the value goes to all three channels
    // unchanged, so exact comparison is fine.
    Color grey = HsvColors::ToColor(HsvColors::Make(0.7f, 0.0f, 0.4f, 0.5f));
    EXPECT_EQ(grey.r, 0.4f);
    EXPECT_EQ(grey.g, 0.4f);
    EXPECT_EQ(grey.b, 0.4f);
    EXPECT_EQ(grey.a, 0.5f);

    // Hue 1 is the same red as hue 0.
    Color red = HsvColors::ToColor(HsvColors::Make(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(red.b, 0.0f);

    // Just past 1 the hue is not wrapped round: the colour is black, and only the alpha is kept.
    Color past = HsvColors::ToColor(HsvColors::Make(1.01f, 1.0f, 1.0f, 0.3f));
    EXPECT_EQ(past.r + past.g + past.b, 0.0f);
    EXPECT_EQ(past.a, 0.3f);

    // Out-of-range value clamps; alpha is not clamped.
    Color bright = HsvColors::ToColor(HsvColors::Make(0.5f, 0.5f, 2.0f, 3.0f));
    EXPECT_EQ(bright.g, 1.0f);
    EXPECT_EQ(bright.a, 3.0f);
}

TEST(HsvColor, AgreesWithColorsysAndRoundTrips)
{
    // A fixed seed, so a failing colour shows up again on the next run.
    std::mt19937 gen(109);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Color> colours;
    for (int i = 0; i < 400; ++i)
        colours.push_back({unit(gen), unit(gen), unit(gen), 1.0f});
    colours.push_back({0.2f, 0.2f, 0.9f, 1.0f});
    // The hue goes below zero here and has to be wrapped: 60 * (0.1 - 0.4) / 0.8 is -22.5 degrees,
    // which becomes 337.5, or 0.9375.
    colours.push_back({0.9f, 0.1f, 0.4f, 1.0f});  // red max, b > g

    const std::string input = testing::TempDir() + "hsv_in.txt";
    {
        // The inner scope closes and flushes the file before the peer reads it. Nine digits are
        // enough to bring a float back exactly.
        std::ofstream out(input);
        out.precision(9);
        for (const Color& c : colours)
            out << c.r << ' ' << c.g << ' ' << c.b << '\n';
    }
    const std::string command = std::string(ZZ_PYTHON3) + " '" + ZZ_HSV_PEER + "' < '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string answer;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        answer.append(buffer, n);
    // pclose waits for the peer and returns its exit status, so a crash in the script fails here
    // and not as odd numbers below.
    ASSERT_EQ(pclose(pipe), 0);

    std::istringstream lines(answer);
    for (const Color& c : colours)
    {
        double h, s, v;
        ASSERT_TRUE(lines >> h >> s >> v);
        HsvColor ours = HsvColors::FromColor(c);
        // Hue wraps: 0.9999999 and 0 are one colour.
        double dh = std::fabs(ours.h - h);
        EXPECT_LT(std::min(dh, 1.0 - dh), 2e-6) << c.r << ' ' << c.g << ' ' << c.b;
        EXPECT_NEAR(ours.s, s, 2e-6);
        EXPECT_NEAR(ours.v, v, 1e-7);

        Color back = HsvColors::ToColor(ours);
        EXPECT_NEAR(back.r, c.r, 1e-5f);
        EXPECT_NEAR(back.g, c.g, 1e-5f);
        EXPECT_NEAR(back.b, c.b, 1e-5f);
    }
    std::remove(input.c_str());
}

// Stands in for the engine's particle systems. Writes are only logged and do not change colours,
// so later reads still see the starting values.
struct RecordingParticles : ParticleStartColors
{
    std::vector<Color> colours;
    std::vector<int> active;
    std::vector<std::pair<int, Color>> writes;

    std::vector<int> FindActive(ZazavEngine::GameObject*) override { return active; }
    Color GetStartColor(ZazavEngine::GameObject*, int i) override { return colours[static_cast<size_t>(i)]; }
    void SetStartColor(ZazavEngine::GameObject*, int i, const Color& c) override { writes.emplace_back(i, c); }
};

TEST(ParticleHue, SetsEachActiveSystemsHue)
{
    RecordingParticles fake;
    fake.colours = {{1, 0, 0, 0.5f}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 1, 1}};
    // The indices point into colours. Leaving out 1 means the grey system must get no write.
    fake.active = {0, 2};  // the grey one sits under an inactive child
    ParticleStartColors::instance = &fake;
    // Any non-null pointer will do, since the fake ignores the object it is given.
    auto* object = reinterpret_cast<ZazavEngine::GameObject*>(&fake);
    ParticleHue::SetHue(object, 120.0f);
    // Cleared before the first ASSERT, which could leave the test early and keep a pointer to a
    // dead local.
    ParticleStartColors::instance = nullptr;

    ASSERT_EQ(fake.writes.size(), 2u);
    EXPECT_EQ(fake.writes[0].first, 0);
    for (const auto& [index, c] : fake.writes)
    {
        HsvColor hsv = HsvColors::FromColor(c);
        EXPECT_NEAR(hsv.h, 1.0f / 3, 1e-6f);
        // Red and blue are both fully saturated and bright, so with the hue at 120 degrees each
        // turns into pure green.
        EXPECT_NEAR(c.g, 1.0f, 1e-6f);
    }
    EXPECT_EQ(fake.writes[0].second.a, 0.5f);
    EXPECT_THROW(ParticleHue::SetHue(nullptr, 10.0f), NullReferenceError);
}

} // namespace
} // namespace zz::game
