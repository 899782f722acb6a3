/*
 * Checks FloatToHalf and HalfToFloat against the CPU's own F16C conversions. Values travel as raw
 * bit patterns, because float equality would hide the sign of zero. CpuToHalf and CpuToFloat
 * supply the expected results, and the tests that call them ask HasF16C first and skip if the
 * instructions are absent. The table rows and the NaN cases compare with constants instead, so
 * they need no F16C.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cpuid.h>
#include <immintrin.h>
#include <random>

#include "Runtime/Math/Half.h"

namespace
{
float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The target attribute enables F16C for this function alone, so a caller must have checked
// HasF16C; on a CPU without it the instruction faults.
__attribute__((target("f16c"))) uint16_t CpuToHalf(float f, bool truncate)
{
    __m128 v = _mm_set_ss(f);
    __m128i h = truncate ? _mm_cvtps_ph(v, _MM_FROUND_TO_ZERO) : _mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
    return uint16_t(_mm_extract_epi16(h, 0));
}

__attribute__((target("f16c"))) float CpuToFloat(uint16_t h)
{
    return _mm_cvtss_f32(_mm_cvtph_ps(_mm_cvtsi32_si128(h)));
}

// CPUID leaf 1, ECX bit 29 (clang's __builtin_cpu_supports lacks "f16c").
bool HasF16C()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 29)) != 0;
}
} // namespace

TEST(Half, TableRows)
{
    EXPECT_EQ(kHalfTables.base[127], 15 << 10);
    EXPECT_EQ(kHalfTables.shift[127], 13);
    // Exponent field 103 is 2^-24, the smallest half subnormal: base 1 plus a 23-bit mantissa
    // shifted out by 23 gives 0x0001.
    EXPECT_EQ(kHalfTables.base[127 - 24], 0x0400 >> 10);
    EXPECT_EQ(kHalfTables.shift[127 - 24], 23);
    EXPECT_EQ(kHalfTables.base[127 - 25], 0);
    EXPECT_EQ(kHalfTables.shift[127 - 25], 24);
    // 2^16 is past the half range, and a shift of 24 clears the whole mantissa, leaving plain
    // infinity. Field 255 shifts by 13 instead, which keeps the upper NaN payload bits.
    EXPECT_EQ(kHalfTables.base[127 + 16], 0x7C00);
    EXPECT_EQ(kHalfTables.shift[127 + 16], 24);
    EXPECT_EQ(kHalfTables.base[255], 0x7C00);
    EXPECT_EQ(kHalfTables.shift[255], 13);
}

TEST(Half, FloatToHalfAgainstCpuTruncation)
{
    if (!HasF16C())
        GTEST_SKIP() << "no F16C";
    std::mt19937 rng(1);
    std::uniform_int_distribution<uint32_t> mantissa(0, 0x7FFFFF), sign(0, 1);
    // Every exponent that stays within the half range (subnormals included).
    for (int e = -30; e <= 15; ++e)
        for (int i = 0; i < 200; ++i)
        {
            uint32_t bits = (sign(rng) << 31) | (uint32_t(e + 127) << 23) | mantissa(rng);
            float f = FromBits(bits);
            EXPECT_EQ(FloatToHalf(f), CpuToHalf(f, true)) << std::hex << bits;
        }
    // These values are exact in half precision, so truncation and rounding to nearest agree on
    // them.
    for (float f : {0.0f, -0.0f, 1.0f, -2.5f, 65504.0f, 6.1035156e-05f, 5.9604645e-08f})
        EXPECT_EQ(FloatToHalf(f), CpuToHalf(f, false)) << f;
    // Beyond the half range: infinity, as with round-to-nearest.
    for (float f : {65536.0f, 1e10f, -3e38f, INFINITY, -INFINITY})
        EXPECT_EQ(FloatToHalf(f), CpuToHalf(f, false)) << f;
}

TEST(Half, NaNStaysNaN)
{
    // Payload only in the low 13 bits: would otherwise become infinity.
    for (uint32_t bits : {0x7F800001u, 0xFF801FFFu, 0x7FC00000u, 0x7F900000u})
    {
        uint16_t h = FloatToHalf(FromBits(bits));
        EXPECT_EQ(h & 0x7C00, 0x7C00) << std::hex << bits;
        EXPECT_NE(h & 0x03FF, 0) << std::hex << bits;
        EXPECT_EQ(h >> 15, bits >> 31);
        EXPECT_TRUE(std::isnan(HalfToFloat(h)));
    }
    // The quiet bit 0x400000 >> 13 is 0x200, and 0x7C00 + 0x200 is 0x7E00.
    EXPECT_EQ(FloatToHalf(FromBits(0x7FC00000u)), 0x7E00);
}

TEST(Half, HalfToFloatExactForEveryValue)
{
    if (!HasF16C())
        GTEST_SKIP() << "no F16C";
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        float ours = HalfToFloat(uint16_t(h)), cpu = CpuToFloat(uint16_t(h));
        uint32_t a, b;
        std::memcpy(&a, &ours, 4);
        std::memcpy(&b, &cpu, 4);
        // The CPU quiets signalling NaNs; compare NaNs by class.
        if (std::isnan(cpu))
        {
            EXPECT_TRUE(std::isnan(ours)) << h;
        }
        else
        {
            EXPECT_EQ(a, b) << h;
        }
        if (!std::isnan(ours))
        {
            // h = 0x8000 is included, so the sign of zero must survive the round trip.
            EXPECT_EQ(FloatToHalf(ours), h);
        }
    }
}
