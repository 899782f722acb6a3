/*
 * Pins the exact results of the fixed-point number type, which stores hundredths in a 32-bit
 * integer, and of the integer, square root and angle helpers around it. Most tests are tables or
 * single calls compared by raw value, because a result that is off by one hundredth already counts
 * as a change. Much of the weight lies on the edges: wrapping products, truncation toward zero,
 * division by zero, and the smallest integer, which has no positive counterpart. The square root
 * has two implementations, one for constant evaluation and one for run time, and they are checked
 * against each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Builds a value from its hundredths: R(150) is 1.50, while Fixed(3) takes whole units and has raw
// 300.
Fixed R(int32_t raw) { return Fixed::FromRaw(raw); }

struct BinaryCase {
    const char* name;
    Fixed (*op)(Fixed, Fixed);
    int32_t a, b, expected;
};

TEST(Fixed, ArithmeticTable) {
    // Multiply forms a*b in 32 bits and then divides by 100, truncating toward zero: 50000*50000 =
    // 2500000000 wraps to -1794967296 and gives -17949672. Divide forms a*100 first, so
    // 536870912*100 wraps to exactly the minimum. Dividing that by -1 has no 32-bit answer, and
    // the expected result is the minimum again.
    const BinaryCase cases[] = {
        {"Multiply 1.50*1.50", Fixed::Multiply, 150, 150, 225},
        {"Multiply -0.05*0.05 truncates to 0", Fixed::Multiply, -5, 5, 0},
        {"Multiply -1.50*0.01", Fixed::Multiply, -150, 1, -1},
        {"Multiply 500*500 wraps first", Fixed::Multiply, 50000, 50000, -17949672},
        {"Divide 1/3", Fixed::Divide, 100, 300, 33},
        {"Divide -1/3", Fixed::Divide, -100, 300, -33},
        {"Divide by zero", Fixed::Divide, 500, 0, 0},
        {"Divide wraps a*100 first", Fixed::Divide, 21474837, 100, Fixed::Divide(R(21474837), R(100)).raw},
        {"Divide MinValue by -1 raw", Fixed::Divide, 536870912, -1, kMin},
        {"Add wraps", Fixed::Add, kMax, 1, kMin},
        {"Subtract wraps", Fixed::Subtract, kMin, 1, kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(R(c.a), R(c.b)).raw, c.expected) << c.name;
    // 21474837 * 100 = 2147483700 wraps to -2147483596 before the division.
    EXPECT_EQ(Fixed::Divide(R(21474837), R(100)).raw, -2147483596 / 100);
    // In two's complement the minimum has no positive counterpart, so negating it gives it back.
    EXPECT_EQ(Fixed::Negate(Fixed::MinValue), Fixed::MinValue);
}

TEST(Fixed, InPlaceOperations) {
    Fixed a = R(kMin);
    EXPECT_EQ(a.DivideByInt(-1).raw, kMin);
    EXPECT_EQ(R(700).DivideByInt(0).raw, 0);
    EXPECT_EQ(R(-7).DivideByInt(2).raw, -3);
    EXPECT_EQ(R(kMax).MultiplyByInt(2).raw, -2);
    // Multiply turns the same operands into -17949672. Here 2500000000 is kept as an unsigned
    // number, and dividing it by 100 gives 25000000.
    EXPECT_EQ(R(50000).Square().raw, 25000000);  // unsigned wrapped product
    EXPECT_EQ(R(-150).Square().raw, 225);
    // The raw value is scaled by 100 before the root so that the result is again in hundredths:
    // the root of 200*100 is 141.4, cut to 141, and the root of 1*100 is 10.
    EXPECT_EQ(R(200).Sqrt().raw, 141);
    EXPECT_EQ(R(1).Sqrt().raw, 10);
    EXPECT_EQ(R(0).Sqrt().raw, 0);
    Fixed m = R(150);
    EXPECT_EQ(m.MultipliedBy(R(200)).raw, 300);
    // MultipliedBy returns the product and leaves its operand alone.
    EXPECT_EQ(m.raw, 150);
}

TEST(Fixed, ConstructionAndConversion) {
    EXPECT_EQ(Fixed::FromParts(0, 9, 9).raw, 99);
    // The digits are added to the whole part without taking its sign: -100 + 50 = -50, not -150.
    EXPECT_EQ(Fixed::FromParts(-1, 5, 0).raw, -50);
    EXPECT_EQ(Fixed::FromParts(3, 2).raw, 320);
    EXPECT_EQ(Fixed(3).raw, 300);
    EXPECT_EQ(Fixed(1, 2, 3).raw, 123);
    // The last digit is cut, not rounded: -1999 / 10 gives -199.
    EXPECT_EQ(Fixed::FromThousandths(-1999).raw, -199);
    EXPECT_EQ(Fixed::ToInt(R(-150)), -1);
    EXPECT_EQ(Fixed::ToInt(R(-99)), 0);
    EXPECT_EQ(Fixed::ToInt(R(-100)), -1);
    EXPECT_EQ(Fixed::FromInt(kMax).raw, static_cast<int32_t>(static_cast<uint32_t>(kMax) * 100u));
    Fixed s;
    EXPECT_EQ(s.Set(2, 5).raw, 250);
    EXPECT_EQ(s.SetRaw(-7).raw, -7);
    EXPECT_EQ(s.SetFloat(1.25f).raw, 125);

    // Ties go to the even neighbour: 37.5 becomes 38, but 12.5 becomes 12 and 62.5 becomes 62.
    // Values out of range saturate, and NaN gives 0. For 21474836.0f the exact product 2147483600
    // would fit, but the nearest float is 2^31, so it saturates as well.
    const struct {
        float f;
        int32_t raw;
    } floats[] = {
        {0.375f, 38}, {0.125f, 12}, {-0.125f, -12}, {0.625f, 62}, {1.0f, 100}, {-2.345f, -234},
        {1e30f, kMax}, {-1e30f, kMin}, {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {21474836.0f, kMax}, {-21474836.48f, kMin},
    };
    for (const auto& c : floats) EXPECT_EQ(Fixed::FromFloat(c.f).raw, c.raw) << c.f;
    // The comparison is exact on purpose: the conversion multiplies by 0.01f, and a division by
    // 100 may differ in the last bit.
    EXPECT_EQ(Fixed::ToFloat(R(150)), 150.0f * 0.01f);
    EXPECT_EQ(Fixed::ToFloat(R(-5)), -5.0f * 0.01f);
}

TEST(Fixed, ConstantsAndIdentity) {
    EXPECT_EQ(Fixed::Tenth.raw, 10);
    EXPECT_EQ(Fixed::Hundredth.raw, 1);
    EXPECT_EQ(Fixed::Thousand.raw, 100000);
    EXPECT_EQ(Fixed::PointNinetyNine.raw, 99);
    EXPECT_EQ(Fixed::Separators[0], u'.');
    // A plain integer is not equal to a Fixed, even when it matches the raw value.
    EXPECT_FALSE(Fixed::One.Equals(100));
    EXPECT_TRUE(Fixed::One.Equals(R(100)));
    EXPECT_FALSE(Fixed::One.Equals(nullptr));
    EXPECT_EQ(R(-42).GetHashCode(), -42);
    EXPECT_TRUE(Fixed::LessThan(R(-1), R(0)));
    EXPECT_TRUE(Fixed::GreaterOrEqual(R(3), R(3)));
}

TEST(Fixed, TextRoundTrip) {
    // The whole part is 0 here and cannot carry the sign, so the minus must be written separately.
    EXPECT_EQ(Fixed::ToString(R(-5)), u"-0.05");
    EXPECT_EQ(Fixed::ToString(R(105)), u"1.05");
    EXPECT_EQ(Fixed::ToString(R(0)), u"0.00");
    // |MinValue| is taken unsigned, so the text reads back.
    EXPECT_EQ(Fixed::ToString(Fixed::MinValue), u"-21474836.48");
    EXPECT_EQ(Fixed::ToString(Fixed::MaxValue), u"21474836.47");
    for (int32_t raw : {kMin, kMax, -1, 1, -100, 99, 12345, -987654})
        EXPECT_EQ(Fixed::Parse(Fixed::ToString(R(raw))).raw, raw) << raw;
}

// The digits after the point are read as a whole number of hundredths, so "1.5" is 100 + 5 = 105
// and only "1.50" is 150; "0.123" adds 123. Text with two points gives 0 instead of an error.
// Spaces and tabs around the number and a leading plus are accepted.
TEST(Fixed, ParseTable) {
    const struct {
        const char16_t* text;
        int32_t raw;
    } ok[] = {
        {u"3", 300},     {u"1.5", 105},      {u"1.50", 150},   {u"1.05", 105}, {u"0.123", 123},
        {u"-0.05", -5},  {u"-0.25", -25},    {u"-1.25", -125}, {u"0.25", 25},  {u"1.2.3", 0},
        {u" -0.05", -5}, {u"\t+2.5 ", 205}, {u" 7 ", 700},     {u"-0", 0},
    };
    for (const auto& c : ok) EXPECT_EQ(Fixed::Parse(TextView(c.text)).raw, c.raw);
    // The error depends on which side of the point is empty: nothing before it is an index error,
    // nothing after it a format error.
    EXPECT_THROW(Fixed::Parse(TextView(u".5")), IndexOutOfRangeError);
    EXPECT_THROW(Fixed::Parse(TextView(u"")), FormatError);
    EXPECT_THROW(Fixed::Parse(TextView(u"1.")), FormatError);
    EXPECT_THROW(Fixed::Parse(TextView(u"a")), FormatError);
    EXPECT_THROW(Fixed::Parse(TextView(u"2147483648")), OverflowError);
    EXPECT_THROW(Fixed::Parse(static_cast<NullableText>(nullptr)), NullReferenceError);
}

TEST(FixedMath, IntegerHelpers) {
    EXPECT_EQ(FixedMath::IntSqrt(0xFFFFFFFFu), 65535u);
    EXPECT_EQ(FixedMath::IntegerSqrt(20000u), 141u);
    // The four results match adding 99 to the raw value and dividing by 100 toward zero: 101 + 99
    // = 200 gives 2, and -200 + 99 = -101 gives -1.
    EXPECT_EQ(FixedMath::CeilToInt(R(101)), 2);
    EXPECT_EQ(FixedMath::CeilToInt(R(200)), 2);
    EXPECT_EQ(FixedMath::CeilToInt(R(-150)), 0);
    EXPECT_EQ(FixedMath::CeilToInt(R(-200)), -1);
    // 7 * 15 / 100 = 1.05 goes up to 2, and -1.05 goes up to -1.
    EXPECT_EQ(IntMath::MulCeilPercent(7, 15), 2);
    EXPECT_EQ(IntMath::MulCeilPercent(-7, 15), -1);
    EXPECT_EQ(IntMath::RoundToMultiple(14, 10), 10);
    EXPECT_EQ(IntMath::RoundToMultiple(15, 10), 20);
    EXPECT_EQ(IntMath::RoundToMultiple(-7, 10), 0);
    // The last two RoundToMultiple cases are divisors that a plain division could trap on: the
    // minimum by -1, and zero, which returns the value unchanged.
    EXPECT_EQ(IntMath::RoundToMultiple(kMin, -1), kMin);
    EXPECT_EQ(IntMath::RoundToMultiple(5, 0), 5);
    EXPECT_EQ(IntMath::Lerp(0, 100, 5, 10), 50);
    // A step at or beyond the total gives the end value. This also covers a total of 0 or less, so
    // no division by zero takes place.
    EXPECT_EQ(IntMath::Lerp(0, 100, 50, 10), 100);
    EXPECT_EQ(IntMath::Lerp(3, 100, 5, 0), 100);
    EXPECT_EQ(IntMath::Lerp(0, kMin, 0, -1), kMin);
    EXPECT_EQ(IntMath::Clamp(50, 10, 5), 5);   // max tested first
    EXPECT_EQ(IntMath::Clamp(-3, 10, 5), 10);  // below min, not above max
    EXPECT_EQ(IntMath::Abs(kMin), kMin);
    EXPECT_EQ(IntMath::Max(int64_t{-5}, int64_t{3}), 3);
    EXPECT_EQ(FixedMath::Abs(Fixed::MinValue), Fixed::MinValue);
    EXPECT_EQ(FixedMath::MoveTowards(R(200), R(500), R(100)).raw, 300);
    EXPECT_EQ(FixedMath::Lerp(R(0), R(1000), R(150)).raw, 1000);
}

// Products of table values in 64 bits, and float to int at the edges: the
// same results on every architecture (the cross build runs this too).
TEST(FixedMath, WideProductsAndFloatConversionsAtTheEdges) {
    // Both functions form the product in 64 bits and differ only when the quotient passes 32 bits.
    // For kMax * 100 / 60 the quotient is 3579139411: MulDiv keeps its low 32 bits, -715827885,
    // while MulDivSaturate stops at kMax.
    struct MulDivCase {
        int32_t a, b, d, wrapped, saturated;
    } products[] = {
        {500, 10, 60, 83, 83},
        {215000000, 10, 60, 35833333, 35833333},  // a 32-bit product overflows here
        {kMax, 10, 60, 357913941, 357913941},
        {kMin, 10, 60, -357913941, -357913941},
        {kMax, 100, 60, -715827885, kMax},        // the quotient itself passes 32 bits
        {kMin, 100, 60, 715827883, kMin},
        {kMax, 60, 100, 1288490188, 1288490188},
        {kMin, kMin, 1, 0, kMax},
        {kMin, -1, 1, kMin, kMax},
        {7, 3, 0, 0, 0},                          // no divisor: 0, never a trap
    };
    for (const MulDivCase& c : products) {
        EXPECT_EQ(IntMath::MulDiv(c.a, c.b, c.d), c.wrapped) << c.a << " * " << c.b << " / " << c.d;
        EXPECT_EQ(IntMath::MulDivSaturate(c.a, c.b, c.d), c.saturated) << c.a << " * " << c.b << " / " << c.d;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct TruncCase {
        float value;
        int32_t truncated, ticks;  // TruncateToInt32(value), SecondsToTicks(value, 60)
    } floats[] = {
        {0.5f, 0, 30},
        {-0.51f, 0, -30},
        {1.99f, 1, 119},
        {-1.99f, -1, -119},
        {4e7f, 40000000, kMax},             // 2.4e9 ticks
        {-4e7f, -40000000, kMin},
        {35791392.0f, 35791392, 2147483520},  // the last count of seconds that fits
        {35791396.0f, 35791396, kMax},        // its product rounds up to 2^31
        {2147483520.0f, 2147483520, kMax},  // the largest float below 2^31
        {2147483648.0f, kMax, kMax},
        {-2147483648.0f, kMin, kMin},
        {-2147483904.0f, kMin, kMin},
        {inf, kMax, kMax},
        {-inf, kMin, kMin},
        {nan, 0, 0},
        {-nan, 0, 0},
    };
    for (const TruncCase& c : floats) {
        EXPECT_EQ(IntMath::TruncateToInt32(c.value), c.truncated) << c.value;
        EXPECT_EQ(IntMath::SecondsToTicks(c.value, 60), c.ticks) << c.value;
    }
    // These literals are doubles, which can hold a fraction next to 2^31 where a float cannot.
    EXPECT_EQ(IntMath::TruncateToInt32(2147483647.5), kMax);
    EXPECT_EQ(IntMath::TruncateToInt32(-2147483648.5), kMin);
    EXPECT_EQ(IntMath::TruncateToInt32(-2147483647.5), -2147483647);
    EXPECT_EQ(IntMath::Saturate(int64_t{kMax} + 1), kMax);
    EXPECT_EQ(IntMath::Saturate(int64_t{kMin} - 1), kMin);
}

// Every 32-bit input, grouped by its root: all n in [r*r, (r+1)*(r+1)) must
// give r, which is the definition of the integer root. Release only: the
// sanitizer builds (and the cross build's emulator) would take minutes over
// 2^32 inputs.
TEST(FixedMath, IntSqrtIsExactOnEveryInput) {
#if ZZ_SANITIZER_BUILD || defined(ZZ_KERNEL_EMULATED)
    GTEST_SKIP() << "2^32 inputs: native Release suite only";
#else
    uint32_t wrong = 0, firstWrong = 0;
    for (uint64_t r = 0; r < 65536; ++r) {
        uint32_t expected = static_cast<uint32_t>(r);
        uint32_t bad = 0;
        // The counters are 64 bits wide because the last end, 65536 * 65536 = 2^32, would become 0
        // in 32 bits and the loop would not run for the largest root.
        for (uint64_t n = r * r, end = (r + 1) * (r + 1); n < end; ++n)
            bad |= FixedMath::IntSqrt(static_cast<uint32_t>(n)) ^ expected;
        // Counts wrong roots, not wrong inputs, and keeps the first one for the message, so a
        // broken root does not print billions of failures.
        if (bad != 0 && wrong++ == 0) firstWrong = expected;
    }
    EXPECT_EQ(wrong, 0u) << "first wrong root " << firstWrong;
#endif
}

// Constant evaluation takes the digit-by-digit path: same results.
static_assert(Fixed::IntegerSqrt(0) == 0 && Fixed::IntegerSqrt(1) == 1 && Fixed::IntegerSqrt(3) == 1);
static_assert(Fixed::IntegerSqrt(20000) == 141 && Fixed::IntegerSqrt(0xFFFFFFFFu) == 65535);
// 0xFFFE0001 is 65535 squared, so these two inputs sit on either side of the last step of the
// root.
static_assert(Fixed::IntegerSqrt(0xFFFE0000u) == 65534 && Fixed::IntegerSqrt(0xFFFE0001u) == 65535);

TEST(FixedMath, DigitRootMatchesRuntimeRoot) {
    // The stride spreads roughly 65,500 samples over the whole range. The second loop then tests
    // squares and the number just below each, where the root changes; its last k is 65535.
    for (uint64_t n = 0; n <= 0xFFFFFFFFu; n += 65521)
        ASSERT_EQ(Fixed::IntegerSqrtDigits(static_cast<uint32_t>(n)), FixedMath::IntSqrt(static_cast<uint32_t>(n))) << n;
    for (uint32_t k = 1; k <= 65535; k += 7) {
        uint32_t sq = k * k;
        ASSERT_EQ(Fixed::IntegerSqrtDigits(sq - 1), k - 1);
        ASSERT_EQ(Fixed::IntegerSqrtDigits(sq), k);
    }
}

// Angles are whole degrees and results are hundredths. Angles are reduced modulo 360: the minimum
// integer leaves -128, which is the same angle as 232. Acos takes hundredths, so 50 means 0.5 and
// gives 60 degrees, and inputs below -100 are treated as -100.
TEST(FixedMath, Trigonometry) {
    EXPECT_EQ(FixedMath::Sin(90).raw, 100);
    EXPECT_EQ(FixedMath::Sin(-90).raw, -100);
    EXPECT_EQ(FixedMath::Sin(-90), FixedMath::Sin(270));
    EXPECT_EQ(FixedMath::Cos(720).raw, 100);
    EXPECT_EQ(FixedMath::Sin(30).raw, 50);
    EXPECT_EQ(FixedMath::Sin(kMin), FixedMath::Sin(232));
    EXPECT_EQ(FixedMath::Acos(-100), 180);
    EXPECT_EQ(FixedMath::Acos(100), 0);
    EXPECT_EQ(FixedMath::Acos(kMin), 180);
    EXPECT_EQ(FixedMath::Acos(0), 90);
    EXPECT_EQ(FixedMath::Acos(50), 60);
}

} // namespace
} // namespace zz::game
