// The toolkit's maths: the numbers, rectangles, pivots, distances,
// and the springs bit for bit against a float32 model in Python.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/KiteMath.h"

// Path of the Python model script, defined outside this source and put into the shell command
// below.
extern const char* const ZZ_SPRING_MODEL;

namespace
{
using zz::ui::KiteMath;
using zz::ui::PivotPoint;
using ZazavEngine::Color;
using ZazavEngine::Rect;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

using KiteMathTest = ui_test::ToolkitWorld;

TEST_F(KiteMathTest, IndexAngleAndDigitRoutines)
{
    // With a count of 0 there is no valid index, and the answer is -1. Otherwise the result stays
    // within 0 and count - 1.
    EXPECT_EQ(KiteMath::ClampIndex(0, 0), -1);
    EXPECT_EQ(KiteMath::ClampIndex(5, 3), 2);
    EXPECT_EQ(KiteMath::ClampIndex(-4, 3), 0);
    EXPECT_EQ(KiteMath::ClampIndex(5, INT32_MIN), INT32_MIN); // no wrap below the smallest int
    EXPECT_EQ(KiteMath::WrapIndex(-1, 4), 3);
    EXPECT_EQ(KiteMath::WrapIndex(7, 0), 0);
    // Negative indices wrap from the end: -9 + 3 * 4 = 3. A count of 0 gives 0, so nothing is
    // divided by zero.
    EXPECT_EQ(KiteMath::WrapIndex(-9, 4), 3);
    // Whole turns are removed: 540 - 360 = 180, which stays positive, and -190 + 360 = 170.
    EXPECT_EQ(KiteMath::WrapAngle(540), 180);
    EXPECT_EQ(KiteMath::WrapAngle(-190), 170);
    // Endless angles end: huge and infinite ones are reduced or kept.
    EXPECT_LE(std::fabs(KiteMath::WrapAngle(3.0e30f)), 180.0f);
    EXPECT_TRUE(std::isinf(KiteMath::WrapAngle(INFINITY)));
    // Characters that are no hex digit read as 15, and digit values above 15 are written as F.
    EXPECT_EQ(KiteMath::HexDigitValue(u'g'), 15);
    EXPECT_EQ(KiteMath::HexDigitValue(u'b'), 11);
    EXPECT_EQ(KiteMath::HexDigitChar(16), u'F');
    EXPECT_EQ(KiteMath::HexDigitChar(10), u'A');
    // 16909060 is 0x01020304; only the low 24 bits are written, so the leading 01 drops out.
    EXPECT_EQ(KiteMath::FormatHex24(16909060), "020304");
    EXPECT_EQ(KiteMath::FormatHex24(-1), "FFFFFF");
    EXPECT_EQ(KiteMath::FormatBinary(5, 8), " 00000101");
    // The short way from 10 to 350 is 20 degrees down through 0, and the step limit of 5 gives 10
    // - 5 = 5.
    EXPECT_EQ(KiteMath::StepAngleTowards(10, 350, 5), 5);
    EXPECT_EQ(KiteMath::StepAngleTowards(0, 0, 5), 0);
}

TEST_F(KiteMathTest, PackedColoursRoundHalvesToEvenAndSpill)
{
    EXPECT_EQ(static_cast<uint32_t>(KiteMath::PackColor(Color{1, 1, 1, 1})), 0xFFFFFFFFu);
    const uint32_t grey = static_cast<uint32_t>(KiteMath::PackColor(Color{0.5f, 0.5f, 0.5f, 1}));
    // 0.5 * 255 = 127.5 rounds to the even 128. Red takes the highest byte and alpha the lowest.
    EXPECT_EQ(grey, (128u << 24) | (128u << 16) | (128u << 8) | 255u);
    const Color back = KiteMath::UnpackColorUnsigned(grey);
    // Unpacking multiplies by about 1/255, so 0.5 comes back as 128/255, roughly 0.502: the round
    // trip is not exact.
    EXPECT_FLOAT_EQ(back.r, 128 * 0.00392156886f);
    EXPECT_EQ(back.a, 255 * 0.00392156886f);
    // Channels are not clamped: 2 * 255 = 510 is 0x1FE, whose ninth bit lands in the blue byte.
    EXPECT_EQ(static_cast<uint32_t>(KiteMath::PackColor(Color{0, 0, 0, 2})), 510u); // alpha spills into blue
}

TEST_F(KiteMathTest, RectanglesFlipTheVerticalAxis)
{
    // Pixel rows count from the top and texture rows from the bottom: y 0 becomes 1 and y 32
    // becomes 1 - 32/64 = 0.5, so the minimum and maximum change places.
    const Rect r = KiteMath::RectToTexCoords(Rect::MinMaxRect(16, 0, 48, 32), 64, 64);
    EXPECT_FLOAT_EQ(r.get_xMin(), 0.25f);
    EXPECT_FLOAT_EQ(r.get_xMax(), 0.75f);
    EXPECT_FLOAT_EQ(r.get_yMin(), 0.5f);
    EXPECT_FLOAT_EQ(r.get_yMax(), 1.0f);
    // A zero width cannot be divided by, so the rectangle comes back as it was.
    const Rect same = KiteMath::RectToTexCoords(Rect::MinMaxRect(1, 2, 3, 4), 0, 64);
    EXPECT_EQ(same.get_xMax(), 3);
    // Edges move to the nearest pixel of a 10 by 10 texture: 0.49 is 4.9 pixels, rounded to 5,
    // hence 0.5.
    const Rect snapped = KiteMath::SnapTexCoords(Rect::MinMaxRect(0.1f, 0.1f, 0.49f, 0.51f), 10, 10);
    EXPECT_FLOAT_EQ(snapped.get_xMin(), 0.1f);
    EXPECT_FLOAT_EQ(snapped.get_xMax(), 0.5f);
    // The content starts 10 left of the area, so the offset that brings it inside is +10;
    // vertically it already fits.
    const Vector2 inside = KiteMath::ConstrainOffset({-10, 0}, {10, 5}, {0, 0}, {100, 100});
    EXPECT_EQ(inside.x, 10);
    EXPECT_EQ(inside.y, 0);
    const Vector2 wide = KiteMath::ConstrainOffset({-10, 0}, {210, 5}, {0, 0}, {100, 100});
    EXPECT_EQ(wide.x, 0); // content wider than the area: the area widens
}

TEST_F(KiteMathTest, PivotsAndDistances)
{
    // Each coordinate goes to the nearest of 0, 0.5 and 1, so 0.3 and 0.7 both count as the
    // middle.
    EXPECT_EQ(KiteMath::OffsetToPivot({0.3f, 0.7f}), PivotPoint::Center);
    EXPECT_EQ(KiteMath::OffsetToPivot({0, 1}), PivotPoint::TopLeft);
    EXPECT_EQ(KiteMath::OffsetToPivot({1, 0}), PivotPoint::BottomRight);
    for (int32_t p = 0; p <= 8; ++p)
        EXPECT_EQ(KiteMath::OffsetToPivot(KiteMath::PivotToOffset(PivotPoint(p))), PivotPoint(p));
    EXPECT_EQ(KiteMath::PivotToOffset(PivotPoint(9)).x, 0);
    const Vector2 square[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_EQ(KiteMath::DistanceToQuad(square, {0.5f, 0.5f}), 0);
    EXPECT_FLOAT_EQ(KiteMath::DistanceToQuad(square, {-3, 0.5f}), 3);
    // Both ends coincide, so the segment has no length to project onto and the distance is that to
    // the point itself.
    EXPECT_FLOAT_EQ(KiteMath::DistanceToSegment({0, 5}, {0, 0}, {0, 0}), 5);
}

TEST_F(KiteMathTest, SpringEdges)
{
    EXPECT_EQ(KiteMath::SpringFactor(8, 0), 0);
    // Steps longer than one second count as one second.
    EXPECT_EQ(KiteMath::SpringFactor(8, 5), KiteMath::SpringFactor(8, 1));
    EXPECT_EQ(KiteMath::SpringFactor(1000, 0.001f), 1);
    Vector3 v{3, 4, 5};
    // 0.0004 s rounds to zero whole milliseconds, so nothing moves and the velocity keeps its
    // value.
    const Vector3 none = KiteMath::DampenVelocity(v, 9, 0.0004f);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(v.x, 3);
    // No strength: no damping and the whole velocity for the step, no NaN.
    Vector3 free{1, 0, 0};
    const Vector3 moved = KiteMath::DampenVelocity(free, 0, 0.01f);
    // The displacement is velocity * time * 60: 1 * 0.01 * 60 = 0.6.
    EXPECT_FLOAT_EQ(moved.x, 0.6f);
    EXPECT_EQ(free.x, 1);
    Vector3 hard{1, 0, 0};
    // The strength is far above 1000, where one millisecond already gives the full factor of 1;
    // the result must still be a number.
    EXPECT_FALSE(std::isnan(KiteMath::DampenVelocity(hard, 5000, 0.01f).x));
}

uint32_t Bits(float f)
{
    uint32_t u;
    // Copying the bytes gives the exact bit pattern without breaking aliasing rules, so values
    // pass through text unrounded and even the sign of zero is compared.
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(KiteMathTest, SpringsEqualTheFloat32Model)
{
    // 10^4 inputs: mostly frame-sized steps, some long ones and edges.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    // The multiplication wraps modulo 2^64 and the top 24 bits are kept. With a fixed seed each
    // run tests the same inputs.
    auto next = [&] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 40; };
    auto unit = [&] { return float(next() % 1000000) / 1000000.0f; };
    struct Input
    {
        char kind;
        float s, dt, a, b;
    };
    std::vector<Input> inputs;
    for (int i = 0; i < 10000; ++i)
    {
        const char kind = "FID"[i % 3];
        // One step in a hundred lasts 0.1 to 2 seconds, which reaches past the one-second limit;
        // the rest stay below 0.05.
        float dt = i % 100 == 0 ? 0.1f + unit() * 1.9f : unit() * 0.05f;
        if (i % 997 == 0)
            dt = 0.0005f; // a half millisecond: rounds to even
        // Every fiftieth strength lies at or above 1000, where the factor is full after one
        // millisecond.
        const float s = i % 50 == 0 ? 1000.0f + unit() * 10 : unit() * 40.0f;
        inputs.push_back({kind, s, dt, (unit() - 0.5f) * 2000.0f, (unit() - 0.5f) * 2000.0f});
    }
    // The process id keeps test processes running at the same time from overwriting each other's
    // input.
    const std::string inPath = "/tmp/zz-springs-" + std::to_string(::getpid()) + ".txt";
    {
        // The inner block closes the stream, which flushes it before Python opens the file.
        std::ofstream out(inPath);
        char line[128];
        for (const Input& in : inputs)
        {
            std::snprintf(line, sizeof line, "%c %08x %08x %08x %08x\n", in.kind, Bits(in.s), Bits(in.dt), Bits(in.a),
                          Bits(in.b));
            out << line;
        }
    }
    const std::string command = std::string("python3 ") + ZZ_SPRING_MODEL + " < " + inPath;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string model;
    char chunk[4096];
    // The output is read to its end before pclose, since a child blocked on a full pipe would
    // never exit.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
        model.append(chunk, n);
    ASSERT_EQ(pclose(p), 0);
    std::remove(inPath.c_str());
    std::istringstream lines(model);
    int mismatches = 0, compared = 0;
    for (const Input& in : inputs)
    {
        std::string want, wantV;
        // The model prints results in input order: one word for F and I, two for D. If output runs
        // short, the word stays empty and counts as a mismatch.
        lines >> want;
        char got[32];
        if (in.kind == 'F')
            std::snprintf(got, sizeof got, "%08x", Bits(KiteMath::SpringFactor(in.s, in.dt)));
        else if (in.kind == 'I')
            std::snprintf(got, sizeof got, "%08x", Bits(KiteMath::SpringInterpolate(in.a, in.b, in.s, in.dt)));
        else
        {
            // The second word must be taken for each D input, or all later results would be
            // compared with the wrong input.
            lines >> wantV;
            Vector2 v{in.a, 0};
            // DampenVelocity also changes v in place, so the remaining velocity is read after the
            // call and checked separately; one D input can thus add two mismatches.
            const Vector2 d = KiteMath::DampenVelocity(v, in.s, in.dt);
            std::snprintf(got, sizeof got, "%08x", Bits(d.x));
            char gotV[16];
            std::snprintf(gotV, sizeof gotV, "%08x", Bits(v.x));
            mismatches += wantV == gotV ? 0 : 1;
        }
        mismatches += want == got ? 0 : 1;
        // The count is raised first, so at most four differences are printed in detail while the
        // total goes on counting.
        if (want != got && mismatches < 5)
            ADD_FAILURE() << in.kind << " s=" << in.s << " dt=" << in.dt << " a=" << in.a << ": " << got
                          << " against the model's " << want;
        ++compared;
    }
    EXPECT_EQ(compared, 10000);
    EXPECT_EQ(mismatches, 0);
}
} // namespace
