#pragma once
// Fixed: the simulation's number, a signed 32-bit raw read as raw / 100.
//
// All arithmetic is done on unsigned 32-bit values and wraps (the low 32 bits
// of the exact result); divisions truncate toward zero. Intermediates are never
// widened: the wrapped result is part of the deterministic behaviour. A zero
// divisor gives 0 and -2147483648 / -1 gives -2147483648. Floats enter only
// through FromFloat and leave only through ToFloat.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "game/network/encoding/KernelText.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

namespace fixed_detail {
constexpr int32_t Wrap(uint32_t u) { return static_cast<int32_t>(u); }
constexpr uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
constexpr int32_t AddWrap(int32_t a, int32_t b) { return Wrap(U(a) + U(b)); }
constexpr int32_t SubWrap(int32_t a, int32_t b) { return Wrap(U(a) - U(b)); }
constexpr int32_t MulWrap(int32_t a, int32_t b) { return Wrap(U(a) * U(b)); }
constexpr int32_t NegWrap(int32_t a) { return Wrap(0u - U(a)); }
// Truncating division; 0 for a zero divisor, INT32_MIN for INT32_MIN / -1.
constexpr int32_t DivSafe(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return NegWrap(a);
    return a / b;
}
} // namespace fixed_detail

struct FixedRawTag {};
inline constexpr FixedRawTag kFixedRaw{};

class Fixed {
public:
    int32_t raw = 0;

    constexpr Fixed() = default;
    constexpr explicit Fixed(int32_t n) : raw(fixed_detail::MulWrap(n, 100)) {}
    constexpr Fixed(int32_t whole, int32_t tenths) : raw(FromParts(whole, tenths).raw) {}
    constexpr Fixed(int32_t whole, int32_t tenths, int32_t hundredths)
        : raw(FromParts(whole, tenths, hundredths).raw) {}
    explicit Fixed(float f) : raw(FromFloat(f).raw) {}
    constexpr Fixed(FixedRawTag, int32_t r) : raw(r) {}

    // Construction and conversion.
    static constexpr Fixed FromRaw(int32_t n) { return Fixed(kFixedRaw, n); }
    static constexpr Fixed FromRawValue(int32_t n) { return Fixed(kFixedRaw, n); }
    static constexpr Fixed FromHundredths(int32_t n) { return Fixed(kFixedRaw, n); }
    static constexpr Fixed FromInt(int32_t n) { return FromRaw(fixed_detail::MulWrap(n, 100)); }
    static constexpr Fixed FromParts(int32_t whole, int32_t tenths) {
        return FromRaw(fixed_detail::AddWrap(fixed_detail::MulWrap(whole, 100), fixed_detail::MulWrap(tenths, 10)));
    }
    static constexpr Fixed FromParts(int32_t whole, int32_t tenths, int32_t hundredths) {
        return FromRaw(fixed_detail::AddWrap(FromParts(whole, tenths).raw, hundredths));
    }
    static constexpr Fixed FromThousandths(int32_t n) { return FromRaw(n / 10); }
    // round-half-even(f * 100.0f), saturating to the 32-bit range; NaN is 0.
    static Fixed FromFloat(float f) { return FromRaw(RoundToInt32(f * 100.0f)); }
    static float ToFloat(Fixed a) { return static_cast<float>(a.raw) * 0.01f; }
    static constexpr int32_t ToInt(Fixed a) { return a.raw / 100; }
    static constexpr int32_t Raw(Fixed a) { return a.raw; }

    // The engine's round-to-int of a single-precision value, in double: a
    // fraction of exactly +-0.5 goes to the even neighbour, otherwise
    // floor(m + 0.5) / ceil(m - 0.5). Out-of-range values saturate.
    static int32_t RoundToInt32(float value) {
        double m = static_cast<double>(value);
        if (std::isnan(m)) return 0;
        double r;
        double fl = std::floor(m);
        if (m - fl == 0.5) {
            r = std::fmod(fl, 2.0) == 0.0 ? fl : fl + 1.0;
        } else if (m >= 0) {
            r = std::floor(m + 0.5);
        } else {
            r = std::ceil(m - 0.5);
        }
        if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
        if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(r);
    }

    // Assignments with the same results as the factories.
    constexpr Fixed& Set(int32_t n) { return *this = FromInt(n); }
    constexpr Fixed& Set(int32_t whole, int32_t tenths) { return *this = FromParts(whole, tenths); }
    constexpr Fixed& Set(int32_t whole, int32_t tenths, int32_t hundredths) {
        return *this = FromParts(whole, tenths, hundredths);
    }
    Fixed& SetFloat(float f) { return *this = FromFloat(f); }
    constexpr Fixed& SetRaw(int32_t r) {
        raw = r;
        return *this;
    }

    // Arithmetic.
    static constexpr Fixed Add(Fixed a, Fixed b) { return FromRaw(fixed_detail::AddWrap(a.raw, b.raw)); }
    static constexpr Fixed Subtract(Fixed a, Fixed b) { return FromRaw(fixed_detail::SubWrap(a.raw, b.raw)); }
    static constexpr Fixed Negate(Fixed a) { return FromRaw(fixed_detail::NegWrap(a.raw)); }
    // (a.raw * b.raw wrapped to 32 bits) / 100.
    static constexpr Fixed Multiply(Fixed a, Fixed b) { return FromRaw(fixed_detail::MulWrap(a.raw, b.raw) / 100); }
    // (a.raw * 100 wrapped to 32 bits) / b.raw.
    static constexpr Fixed Divide(Fixed a, Fixed b) {
        return FromRaw(fixed_detail::DivSafe(fixed_detail::MulWrap(a.raw, 100), b.raw));
    }
    constexpr Fixed MultipliedBy(Fixed b) const { return Multiply(*this, b); }
    constexpr Fixed MultiplyByInt(int32_t n) {
        raw = fixed_detail::MulWrap(raw, n);
        return *this;
    }
    constexpr Fixed DivideByInt(int32_t n) {
        raw = fixed_detail::DivSafe(raw, n);
        return *this;
    }
    // raw = (raw * raw wrapped, read unsigned) / 100: never negative.
    constexpr Fixed Square() {
        uint32_t s = fixed_detail::U(raw) * fixed_detail::U(raw);
        raw = static_cast<int32_t>(s / 100u);
        return *this;
    }
    // raw = IntegerSqrt(raw * 100 wrapped, read unsigned).
    constexpr Fixed Sqrt() {
        raw = static_cast<int32_t>(IntegerSqrt(fixed_detail::U(raw) * 100u));
        return *this;
    }

    // Floor of the square root of an unsigned 32-bit value. Every such value
    // is exact in a double and IEEE square root is correctly rounded on every
    // target ISA, so the root of n = k*k - 1 lies about 1/(2k) below k, far
    // more than half an ulp for k <= 65536: truncating the rounded root is
    // already the integer root, with no correction step. The Release suite
    // checks all 2^32 inputs. Constant evaluation uses the digit-by-digit
    // form, which gives the same results.
    static constexpr uint32_t IntegerSqrt(uint32_t n) {
        if (std::is_constant_evaluated()) return IntegerSqrtDigits(n);
        return static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    }
    // Digit by digit from bit 2^30 down; steps whose bit is above n leave the
    // result 0, so starting at the top equals starting at the first bit not
    // above n.
    static constexpr uint32_t IntegerSqrtDigits(uint32_t n) {
        uint32_t result = 0;
        for (uint32_t bit = 1u << 30; bit != 0; bit /= 4) {
            uint32_t trial = result + bit;
            uint32_t take = 0u - static_cast<uint32_t>(n >= trial);
            n -= trial & take;
            result = result / 2 + (bit & take);
        }
        return result;
    }

    // Comparison and identity.
    static constexpr bool Equals(Fixed a, Fixed b) { return a.raw == b.raw; }
    static constexpr bool NotEquals(Fixed a, Fixed b) { return a.raw != b.raw; }
    static constexpr bool LessThan(Fixed a, Fixed b) { return a.raw < b.raw; }
    static constexpr bool LessOrEqual(Fixed a, Fixed b) { return a.raw <= b.raw; }
    static constexpr bool GreaterThan(Fixed a, Fixed b) { return a.raw > b.raw; }
    static constexpr bool GreaterOrEqual(Fixed a, Fixed b) { return a.raw >= b.raw; }
    // Equality with a value of any type: only a Fixed of the same raw.
    template <class T>
    constexpr bool Equals(const T& other) const {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, Fixed>)
            return raw == other.raw;
        else
            return false;
    }
    constexpr bool Equals(std::nullptr_t) const { return false; }
    constexpr int32_t GetHashCode() const { return raw; }

    // Text: "-" for a negative raw, the whole part, '.', two fraction digits;
    // MinValue writes as "-21474836.48". Parse reads every such text back.
    static Text ToString(Fixed a);
    Text ToString() const { return ToString(*this); }
    // Raises the null-reference, index, format or overflow error (see .cpp).
    static Fixed Parse(NullableText text);
    static Fixed Parse(TextView text);

    // Snapshot item: the shared value of the fixed-point class, which is the
    // simulation random source's state (Fixed itself holds none).
    static void WriteShared(GameBinaryWriter& writer);
    static void ReadShared(GameBinaryReader& reader);

    static const Fixed MinValue, MaxValue, Zero, One, Tenth, Hundredth, Two, Ten, Thousand, OnePointOne,
        OneAndHalf, MinusOne, Half, PointFifteen, PointNinetyNine;
    static constexpr char16_t Separators[1] = {u'.'};

    friend constexpr Fixed operator+(Fixed a, Fixed b) { return Add(a, b); }
    friend constexpr Fixed operator-(Fixed a, Fixed b) { return Subtract(a, b); }
    friend constexpr Fixed operator-(Fixed a) { return Negate(a); }
    friend constexpr Fixed operator*(Fixed a, Fixed b) { return Multiply(a, b); }
    friend constexpr Fixed operator/(Fixed a, Fixed b) { return Divide(a, b); }
    friend constexpr bool operator==(Fixed a, Fixed b) { return a.raw == b.raw; }
    friend constexpr bool operator!=(Fixed a, Fixed b) { return a.raw != b.raw; }
    friend constexpr bool operator<(Fixed a, Fixed b) { return a.raw < b.raw; }
    friend constexpr bool operator<=(Fixed a, Fixed b) { return a.raw <= b.raw; }
    friend constexpr bool operator>(Fixed a, Fixed b) { return a.raw > b.raw; }
    friend constexpr bool operator>=(Fixed a, Fixed b) { return a.raw >= b.raw; }
    constexpr Fixed& operator+=(Fixed b) { return *this = Add(*this, b); }
    constexpr Fixed& operator-=(Fixed b) { return *this = Subtract(*this, b); }
};

static_assert(sizeof(Fixed) == 4 && std::is_trivially_copyable_v<Fixed>);

// Tenth and Hundredth are set from raws; the later ones are built with
// FromParts and must come out as the listed raws.
inline constexpr Fixed Fixed::MinValue = Fixed::FromRaw(std::numeric_limits<int32_t>::min());
inline constexpr Fixed Fixed::MaxValue = Fixed::FromRaw(std::numeric_limits<int32_t>::max());
inline constexpr Fixed Fixed::Zero = Fixed::FromRaw(0);
inline constexpr Fixed Fixed::One = Fixed::FromRaw(100);
inline constexpr Fixed Fixed::Tenth = Fixed::FromRaw(10);
inline constexpr Fixed Fixed::Hundredth = Fixed::FromRaw(1);
inline constexpr Fixed Fixed::Two = Fixed::FromParts(2, 0);
inline constexpr Fixed Fixed::Ten = Fixed::FromParts(10, 0);
inline constexpr Fixed Fixed::Thousand = Fixed::FromParts(1000, 0);
inline constexpr Fixed Fixed::OnePointOne = Fixed::FromParts(1, 1);
inline constexpr Fixed Fixed::OneAndHalf = Fixed::FromParts(1, 5);
inline constexpr Fixed Fixed::MinusOne = Fixed::FromParts(-1, 0);
inline constexpr Fixed Fixed::Half = Fixed::FromParts(0, 5);
inline constexpr Fixed Fixed::PointFifteen = Fixed::FromParts(0, 1, 5);
inline constexpr Fixed Fixed::PointNinetyNine = Fixed::FromParts(0, 9, 9);

static_assert(Fixed::Two.raw == 200 && Fixed::Ten.raw == 1000 && Fixed::Thousand.raw == 100000 &&
              Fixed::OnePointOne.raw == 110 && Fixed::OneAndHalf.raw == 150 && Fixed::MinusOne.raw == -100 &&
              Fixed::Half.raw == 50 && Fixed::PointFifteen.raw == 15 && Fixed::PointNinetyNine.raw == 99);

} // namespace zz::game
