/*
 * Tests the packing of quaternion curves into CompressedAnimationCurve and the expansion back. One
 * test prints curves as text, feeds them to a Python script that packs them independently, and
 * compares the outcome in the form Describe gives. The others check with worked numbers how times,
 * values and slopes are stored, send a packed curve through the record readers, and damage packed
 * vectors to see that ExpandRotationCurve refuses them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/RotationCompression.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"

using namespace cliptest;

extern const char* const ZZ_ANIMATION_TEST_DIR;

namespace
{
typedef KeyframeTpl<Quaternionf> QKey;

QuaternionCurve MakeCurve(const std::vector<QKey>& keys, const char* path = "Hips")
{
    QuaternionCurve c;
    c.path = path;
    for (const QKey& k : keys)
        c.curve.keys.push_back(k);
    return c;
}

QKey Key(float t, Quaternionf v, Quaternionf in = Quaternionf(0, 0, 0, 0), Quaternionf out = Quaternionf(0, 0, 0, 0))
{
    return QKey(t, v, in, out);
}

// An empty vector prints as "-", so that the field does not vanish from the line. b holds two
// digits and the terminator.
std::string Hex(const dynamic_array<uint8_t>& bytes)
{
    if (bytes.empty())
        return "-";
    std::string out;
    char b[4];
    for (uint8_t v : bytes)
    {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

// Takes the raw bit pattern, so infinities and the last bit of a float count in the text
// comparison.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Puts times, values and slopes in three parts split by "|", with the slope start and range as raw
// float bits. A curve with no keys gives "0 0 -|0 -|0 7f800000 ff800000 6 -". The path and the
// infinity modes are not included. The format has to match what the script prints.
std::string Describe(const CompressedAnimationCurve& c)
{
    char head[64];
    std::snprintf(head, sizeof head, "%u %u ", c.m_Times.m_NumItems, unsigned(c.m_Times.m_BitSize));
    std::string out = head + Hex(c.m_Times.m_Data) + "|" + std::to_string(c.m_Values.m_NumItems) + " " +
                      Hex(c.m_Values.m_Data) + "|";
    std::snprintf(head, sizeof head, "%u %08x %08x %u ", c.m_Slopes.m_NumItems, Bits(c.m_Slopes.m_Start),
                  Bits(c.m_Slopes.m_Range), unsigned(c.m_Slopes.m_BitSize));
    return out + head + Hex(c.m_Slopes.m_Data);
}

// Writes thirteen numbers per key: time, value, in-slope, out-slope. Nine significant digits are
// enough to bring any finite float back unchanged. A key at 0 with the identity rotation and no
// slopes becomes "0 0 0 0 1 0 0 0 0 0 0 0 0 ;".
std::string KeyLine(const QuaternionCurve& c)
{
    if (c.curve.keys.empty())
        return "-";
    std::string line;
    char b[64];
    for (const QKey& k : c.curve.keys)
    {
        const float v[13] = {k.time,      k.value.x,   k.value.y,   k.value.z,   k.value.w,   k.inSlope.x,  k.inSlope.y,
                             k.inSlope.z, k.inSlope.w, k.outSlope.x, k.outSlope.y, k.outSlope.z, k.outSlope.w};
        for (float f : v)
        {
            std::snprintf(b, sizeof b, "%.9g ", double(f));
            line += b;
        }
        line += ';';
    }
    return line;
}
} // namespace

TEST(RotationCompression, PacksAsTheIndependentPackerDoes)
{
    // The NaN in-slope in the fourth curve makes the packer keep the out-slopes as well, a path
    // the other curves do not take.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<QuaternionCurve> curves;
    curves.push_back(MakeCurve({}));
    curves.push_back(MakeCurve({Key(0, Quaternionf(0, 0, 0, 1)), Key(0.5f, Quaternionf(0, 0, 0, 1)),
                                Key(1.0f, Quaternionf(0, 0, 0, 1))}));
    curves.push_back(MakeCurve({Key(-0.5f, Quaternionf(0.5f, -0.5f, 0.5f, -0.5f), Quaternionf(1, 2, 3, 4)),
                                Key(0.25f, Quaternionf(0.7071f, 0, 0, -0.7071f), Quaternionf(-1, 0.5f, 0, 2)),
                                Key(1.234f, Quaternionf(-0.1f, 0.9f, -0.3f, 0.2f), Quaternionf(0.3f, 0.3f, -4, 1))}));
    curves.push_back(MakeCurve({Key(0, Quaternionf(0.2f, 0.4f, -0.8f, 0.4f), Quaternionf(nan, 0, 1, 2),
                                    Quaternionf(5, 6, 7, 8)),
                                Key(2.0f, Quaternionf(0, -1, 0, 0), Quaternionf(1, 1, 1, 1), Quaternionf(-3, 0, 3, 9))}));
    // Ninety keys of a turning joint.
    std::vector<QKey> turning;
    for (int i = 0; i < 90; ++i)
    {
        const float a = float(i) * 0.07f;
        // These quaternions are not of unit length: at i = 0 the squares add up to 0.01 + 0.25 +
        // 0.36 = 0.62.
        turning.push_back(Key(float(i) / 30.0f, Quaternionf(std::sin(a) * 0.6f, 0.1f, std::cos(a) * 0.5f, 0.6f),
                              Quaternionf(std::cos(a), -std::sin(a), 0.25f * float(i % 7), 0.0f)));
    }
    curves.push_back(MakeCurve(turning));

    std::string input;
    for (const QuaternionCurve& c : curves)
        input += KeyLine(c) + "\n";
    const std::string script = std::string(ZZ_ANIMATION_TEST_DIR) + "/rotation_packer.py";
    const std::string inputPath = testing::TempDir() + "rotation_packer_input.txt";
    FILE* f = std::fopen(inputPath.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(input.c_str(), f);
    // The file must be closed before the script starts, or part of the text could still sit in the
    // stdio buffer.
    std::fclose(f);
    const std::string command = std::string(ZZ_SYSTEM_PYTHON3) + " " + script + " < " + inputPath;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> expected;
    // Static because 64 KiB is a lot for the stack. A line that did not fit would arrive in pieces
    // and fail the count check against curves.
    static char line[1 << 16];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        expected.push_back(s);
    }
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(expected.size(), curves.size());
    for (size_t i = 0; i < curves.size(); ++i)
    {
        CompressedAnimationCurve packed;
        CompressRotationCurve(packed, curves[i]);
        EXPECT_EQ(Describe(packed), expected[i]) << "curve " << i;
    }
}

TEST(RotationCompression, KeyTimesInHundredths)
{
    CompressedAnimationCurve packed;
    // 1.234 is 123.4 hundredths, of which 123 are kept, giving 1.23.
    CompressRotationCurve(packed, MakeCurve({Key(1.234f, Quaternionf(0, 0, 0, 1))}));
    QuaternionCurve back;
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    EXPECT_EQ(back.curve.keys[0].time, 1.23f);

    CompressRotationCurve(packed, MakeCurve({Key(0, Quaternionf(0, 0, 0, 1)), Key(0.5f, Quaternionf(0, 0, 0, 1)),
                                             Key(1.0f, Quaternionf(0, 0, 0, 1))}));
    uint32_t items[3];
    // Items hold the step from the key before, not the time itself: 0, 50 and 50 hundredths for
    // keys at 0, 0.5 and 1.0. The largest step, 50, fits in 6 bits, which reach up to 63.
    ASSERT_TRUE(PackedBitVector::UnpackInts32(packed.m_Times, items));
    EXPECT_EQ(items[0], 0u);
    EXPECT_EQ(items[1], 50u);
    EXPECT_EQ(items[2], 50u);
    EXPECT_EQ(packed.m_Times.m_BitSize, 6);

    // Negative times come back shifted so that the first lies at 0.
    CompressRotationCurve(packed, MakeCurve({Key(-0.5f, Quaternionf(0, 0, 0, 1)), Key(0.25f, Quaternionf(0, 0, 0, 1)),
                                             Key(1.0f, Quaternionf(0, 0, 0, 1))}));
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    // -0.5 becomes 0 and the gaps of 0.75 stay, so the other keys land at 0.75 and 1.5.
    EXPECT_EQ(back.curve.keys[0].time, 0.0f);
    EXPECT_NEAR(back.curve.keys[1].time, 0.75f, 1e-6);
    EXPECT_NEAR(back.curve.keys[2].time, 1.5f, 1e-6);
}

TEST(RotationCompression, QuaternionsTakeFourBytesWithTheLargestDropped)
{
    CompressedAnimationCurve packed;
    CompressRotationCurve(packed, MakeCurve({Key(0, Quaternionf(0, 0, 0, 1))}));
    ASSERT_EQ(packed.m_Values.m_Data.size(), 4u);
    uint32_t word;
    std::memcpy(&word, packed.m_Values.m_Data.data(), 4);
    // One 32-bit word holds 3 header bits, then fields of 9, 10 and 10 bits. The low two header
    // bits name the dropped component, here 3 for w.
    EXPECT_EQ(word & 7u, 3u);
    // A field maps -1..1 onto its whole range, and zero falls between two steps. With 9 bits it is
    // stored as 255 of 511, which decodes to 2 * 255 / 511 - 1 = -0.00196; with 10 bits, 511 of
    // 1023 gives -0.00098.
    EXPECT_EQ((word >> 3) & 0x1ffu, 255u);
    EXPECT_EQ((word >> 12) & 0x3ffu, 511u);
    EXPECT_EQ((word >> 22) & 0x3ffu, 511u);
    QuaternionCurve back;
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    const Quaternionf q = back.curve.keys[0].value;
    EXPECT_NEAR(q.x, -0.00196f, 1e-5);
    EXPECT_NEAR(q.y, -0.00098f, 1e-5);
    EXPECT_NEAR(q.z, -0.00098f, 1e-5);
    // w is not stored but rebuilt as the root of one minus the other squares, so the small errors
    // in x, y and z pull it just below 1.
    EXPECT_NEAR(q.w, 0.999997f, 1e-6);

    // A tie between x and w stores x as the largest; a negative largest
    // sets header bit 2.
    CompressRotationCurve(packed, MakeCurve({Key(0, Quaternionf(0.7071068f, 0, 0, 0.7071068f)),
                                             Key(1, Quaternionf(0, -0.8f, 0.6f, 0))}));
    ASSERT_EQ(packed.m_Values.m_Data.size(), 8u);
    std::memcpy(&word, packed.m_Values.m_Data.data(), 4);
    EXPECT_EQ(word & 7u, 0u);
    std::memcpy(&word, packed.m_Values.m_Data.data() + 4, 4);
    EXPECT_EQ(word & 7u, 1u | 4u);
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    // y was dropped and comes back from z: sqrt(1 - 0.36) = 0.8, negated because the header bit is
    // set.
    EXPECT_NEAR(back.curve.keys[1].value.y, -0.8f, 0.003f);
}

TEST(RotationCompression, Slopes)
{
    CompressedAnimationCurve packed;
    // Equal in-slopes: no bits, no data, every slope decodes to the start;
    // without NaN only the in-slopes are kept.
    CompressRotationCurve(packed, MakeCurve({Key(0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0),
                                                 Quaternionf(9, 9, 9, 9)),
                                             Key(1, Quaternionf(0, 0, 0, 1))}));
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Slopes.m_Data.empty());
    // Two keys times four components; out-slopes would make it 16.
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    QuaternionCurve back;
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    // The out-slope of 9 was not stored, so the in-slope value 0 takes its place.
    EXPECT_EQ(back.curve.keys[0].outSlope.x, 0.0f);

    // No keys.
    CompressRotationCurve(packed, MakeCurve({}));
    EXPECT_EQ(packed.m_Times.m_NumItems, 0u);
    EXPECT_EQ(packed.m_Times.m_BitSize, 0);
    EXPECT_EQ(packed.m_Values.m_NumItems, 0u);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 0u);
    EXPECT_EQ(packed.m_Slopes.m_BitSize, 6);
    // With no slopes the start and range stay at opposite infinities, and the bit size is 6 rather
    // than the 0 that equal slopes give.
    EXPECT_EQ(packed.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(packed.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(packed.m_Times.m_Data.empty() && packed.m_Values.m_Data.empty() && packed.m_Slopes.m_Data.empty());
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    EXPECT_TRUE(back.curve.keys.empty());

    // A NaN in-slope keeps the out-slopes: 8 items of 6 bits stream in 28
    // bytes (path 4, times 12, values 12, slopes 28, two ints).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QuaternionCurve one = MakeCurve({Key(0, Quaternionf(0, 0, 0, 1), Quaternionf(nan, 0, 1, 2), Quaternionf(3, 4, 5, 6))},
                                    "");
    one.curve.preInfinity = 0;
    one.curve.postInfinity = 1;
    CompressRotationCurve(packed, one);
    EXPECT_EQ(packed.m_Slopes.m_NumItems, 8u);
    EXPECT_EQ(packed.m_Slopes.m_Data.size(), 6u);
    EXPECT_EQ(WriteRecord(packed).size(), 4u + 12 + 12 + 28 + 8);
    ASSERT_TRUE(ExpandRotationCurve(packed, back));
    // The finite slopes run from 0 to 6, cut into 63 steps of about 0.095. 6 is the top end and
    // comes back almost exactly, while 2 is allowed to be off by one step.
    EXPECT_NEAR(back.curve.keys[0].outSlope.w, 6.0f, 1e-5);
    EXPECT_NEAR(back.curve.keys[0].inSlope.w, 2.0f, 6.0f / 63);
    EXPECT_EQ(back.curve.preInfinity, 0);
    EXPECT_EQ(back.curve.postInfinity, 1);
}

TEST(RotationCompression, CompressedCurvesRoundTripThroughEveryReader)
{
    CompressedAnimationCurve packed;
    CompressRotationCurve(packed, MakeCurve({Key(0, Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Quaternionf(1, 0, 0, 0)),
                                             Key(0.4f, Quaternionf(0, 0, 0, 1), Quaternionf(0, -2, 0, 0))},
                                            "Spine/Chest"));
    const std::string expected = Describe(packed);
    ExpectRecordRoundTrips<CompressedAnimationCurve>(packed, [&](CompressedAnimationCurve& copy, Reader) {
        EXPECT_EQ(Describe(copy), expected);
        // Checked apart, as Describe leaves the path out.
        EXPECT_EQ(copy.m_Path, "Spine/Chest");
    });
}

// Spoils a sound two-key curve in one way per case. A refusal has to give an error text and leave
// the output as it was, which is why out goes in with a key at 7 and the path "kept".
TEST(RotationCompression, ExpansionRefusesInconsistentVectors)
{
    CompressedAnimationCurve good;
    CompressRotationCurve(good, MakeCurve({Key(0, Quaternionf(0, 0, 0, 1), Quaternionf(1, 2, 3, 4)),
                                           Key(0.5f, Quaternionf(0, 1, 0, 0), Quaternionf(-1, 0, 0, 0))}));
    struct Case
    {
        const char* what;
        void (*spoil)(CompressedAnimationCurve&);
    };
    const Case cases[] = {
        {"time bit size 33", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 33; }},
        {"slope bit size 200", [](CompressedAnimationCurve& c) { c.m_Slopes.m_BitSize = 200; }},
        {"short time data", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.resize_uninitialized(0); }},
        {"short slope data", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.pop_back(); }},
        {"short value data", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.pop_back(); }},
        {"more values than keys", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 3; }},
        {"more slopes than 8n", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 17; }},
        {"huge key count", [](CompressedAnimationCurve& c) {
             // Times and values agree on the count, and times of 0 bits need no data, so simple
             // checks let this through. At 4 bytes per value the size is 0x100000000, which wraps
             // to 0 in 32 bits.
             c.m_Times.m_NumItems = c.m_Values.m_NumItems = 0x40000000u;
             c.m_Times.m_BitSize = 0;
             c.m_Slopes.m_NumItems = 0;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CompressedAnimationCurve bad;
        bad.m_Times = good.m_Times;
        bad.m_Values = good.m_Values;
        bad.m_Slopes = good.m_Slopes;
        c.spoil(bad);
        QuaternionCurve out = MakeCurve({Key(7, Quaternionf(0, 0, 0, 1))}, "kept");
        std::string error;
        EXPECT_FALSE(ExpandRotationCurve(bad, out, &error));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(out.curve.keys.size(), 1u);
        EXPECT_EQ(out.curve.keys[0].time, 7.0f);
        EXPECT_EQ(out.path, "kept");
    }
}
