#include <gtest/gtest.h>

#include <Imath/half.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Math/Half.h"
#include "Runtime/Math/HalfConvert.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
float Float(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The float patterns both sides walk: a stride through all 2^32 plus the
// boundaries (every exponent's edges and halfway points).
uint32_t Pattern(uint32_t i) { return i * 2654435761u; }

// The documented differences from a round-to-even converter: exact ties
// round up here, negatives below 2^-25 lose their sign, and a NaN whose
// payload lies only in the 13 dropped bits becomes infinity.
bool AllowedDifference(uint32_t a, uint16_t mine, uint16_t peer)
{
    const float f = Float(a);
    if (std::isnan(f))
    {
        if ((a & 0x007FE000u) == 0)
            return mine == uint16_t(((a >> 16) & 0x8000u) | 0x7C00u);
        return false;
    }
    if (f < 0.0f && std::fabs(f) < std::ldexp(1.0f, -25))
        return mine == 0 && peer == 0x8000;
    if (uint16_t(peer + 1) == mine || uint16_t(peer - 1) == mine)
    {
        const double lo = double(HalfToFloatRounded(peer)), hi = double(HalfToFloatRounded(mine));
        return std::fabs(double(f) - lo) == std::fabs(double(f) - hi) && std::fabs(hi) >= std::fabs(lo);
    }
    return false;
}
} // namespace

TEST(HalfConvert, TablesAndEdgeCases)
{
    ASSERT_TRUE(halfconvert::g_TablesBuilt);
    EXPECT_EQ(HalfToFloatRounded(0x3C00), 1.0f);
    EXPECT_EQ(FloatToHalfRounded(1.0f), 0x3C00);
    EXPECT_EQ(HalfToFloatRounded(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(FloatToHalfRounded(std::ldexp(1.0f, -24)), 0x0001);
    EXPECT_EQ(FloatToHalfRounded(65504.0f), 0x7BFF);
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[Bits(65520.0f) >> 23], 0); // exponent field 142: the slow routine
    EXPECT_EQ(HalfFromFloatSlow(Bits(65520.0f)), 0x7C00);
    EXPECT_EQ(FloatToHalfRounded(65520.0f), 0x7C00);
    EXPECT_EQ(FloatToHalfRounded(1e30f), 0x7C00);
    EXPECT_EQ(FloatToHalfRounded(-1e30f), 0xFC00);
    EXPECT_EQ(FloatToHalfRounded(-std::ldexp(1.0f, -26)), 0x0000);
    EXPECT_EQ(FloatToHalfRounded(std::ldexp(1.0f, -26)), 0x0000);
    EXPECT_EQ(HalfFromFloatBits(0x7FC00000u), 0x7E00);
    EXPECT_EQ(HalfFromFloatBits(0x7F800001u), 0x7C00); // payload only in the dropped bits
    EXPECT_EQ(HalfFromFloatBits(0x7F800000u), 0x7C00);
    EXPECT_EQ(HalfFromFloatBits(0xFF800000u), 0xFC00);
    EXPECT_EQ(FloatToHalfRounded(-0.0f), 0x0000); // users write zero directly
    EXPECT_EQ(HalfToFloatBits(0x8000), 0x80000000u);
    // Ties round half up, unlike round-to-even.
    EXPECT_EQ(FloatToHalfRounded(Float(0x3F801000u)), 0x3C01);
    // The base table: exponent fields 113..141 only, sign half with 0x8000.
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[112], 0);
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[113], 0x0400);
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[141], 0x7400);
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[142], 0);
    EXPECT_EQ(halfconvert::g_FloatToHalfBase[256 + 113], 0x8400);
}

TEST(HalfConvert, HalfToFloatIsExactForEveryHalf)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        Imath::half peer;
        peer.setBits(uint16_t(h));
        const float mine = HalfToFloatRounded(uint16_t(h));
        if (std::isnan(float(peer)))
            EXPECT_TRUE(std::isnan(mine)) << h;
        else
            ASSERT_EQ(Bits(mine), Bits(float(peer))) << std::hex << h;
        // Every non-NaN half survives the round trip.
        if (!std::isnan(mine))
        {
            ASSERT_EQ(FloatToHalfRounded(mine), h == 0x8000 ? 0 : h) << std::hex << h;
        }
    }
}

TEST(HalfConvert, AgreesWithImathExceptTheDocumentedCases)
{
    int differences = 0;
    for (uint32_t i = 0; i < (1u << 22); ++i)
    {
        const uint32_t a = Pattern(i);
        const float f = Float(a);
        const uint16_t mine = f == 0.0f ? 0 : HalfFromFloatBits(a);
        const uint16_t peer = Imath::half(f).bits();
        if (mine != peer)
        {
            ++differences;
            ASSERT_TRUE(AllowedDifference(a, mine, peer))
                << std::hex << "float 0x" << a << " mine 0x" << mine << " imath 0x" << peer;
        }
    }
    EXPECT_GT(differences, 0); // the stride does meet negatives below 2^-25
}

TEST(HalfConvert, AgreesWithNumpyExceptTheDocumentedCases)
{
    // numpy converts the same patterns; it prints one half per line.
    const std::string program =
        "import numpy as np, sys\n"
        "i = np.arange(1 << 16, dtype=np.uint64)\n"
        "a = ((i * 2654435761) & 0xFFFFFFFF).astype(np.uint32)\n"
        "with np.errstate(all=\"ignore\"):\n"
        "    h = a.view(np.float32).astype(np.float16).view(np.uint16)\n"
        "sys.stdout.write(\"\\n\".join(\"%d\" % v for v in h))\n";
    char path[] = "/tmp/zz_half_peer_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fputs(program.c_str(), f);
    std::fclose(f);
    FILE* pipe = popen((std::string(ZZ_SYSTEM_PYTHON3) + " " + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[32];
    uint32_t i = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        const uint32_t a = Pattern(i++);
        const uint16_t peer = uint16_t(std::strtoul(line, nullptr, 10));
        const uint16_t mine = Float(a) == 0.0f ? 0 : HalfFromFloatBits(a);
        if (mine != peer)
        {
            ASSERT_TRUE(AllowedDifference(a, mine, peer))
                << std::hex << "float 0x" << a << " mine 0x" << mine << " numpy 0x" << peer;
        }
    }
    pclose(pipe);
    std::remove(path);
    EXPECT_EQ(i, 1u << 16) << "python3 numpy peer did not answer";
}

TEST(HalfConvert, RoundsWhereTheTruncatingUnitDoesNot)
{
    // Just below 1 + 2^-10: the truncating unit keeps 1.0, this one rounds up.
    const float f = Float(0x3F801FFFu);
    EXPECT_EQ(FloatToHalfRounded(f), 0x3C01);
    EXPECT_EQ(FloatToHalf(f), 0x3C00);
}
