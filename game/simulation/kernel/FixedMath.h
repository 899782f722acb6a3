#pragma once
// Exact integer helpers (IntMath) and helpers on Fixed (FixedMath), with
// whole-degree trigonometry by table. Everything wraps in 32 bits unless
// stated; divisions truncate toward zero and never trap.
#include <cstdint>

#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/TrigTables.h"

namespace zz::game {

struct IntMath {
    static constexpr int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static constexpr int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
    static constexpr int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    static constexpr int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
    // -2147483648 stays itself.
    static constexpr int32_t Abs(int32_t a) { return a < 0 ? fixed_detail::NegWrap(a) : a; }
    // max is tested first.
    static constexpr int32_t Clamp(int32_t value, int32_t min, int32_t max) {
        return value > max ? max : (value < min ? min : value);
    }
    static constexpr int64_t Clamp(int64_t value, int64_t min, int64_t max) {
        return value > max ? max : (value < min ? min : value);
    }
    // from + (to - from) * s / steps with s = step clamped to [0, steps];
    // steps 0 gives to. A quotient of -2147483648 / -1 stays -2147483648.
    static constexpr int32_t Lerp(int32_t from, int32_t to, int32_t step, int32_t steps) {
        if (steps == 0) return to;
        int32_t s = step > steps ? steps : (step < 0 ? 0 : step);
        int32_t p = fixed_detail::MulWrap(fixed_detail::SubWrap(to, from), s);
        return fixed_detail::AddWrap(from, fixed_detail::DivSafe(p, steps));
    }
    // (value + step / 2) / step * step; step 0 gives value.
    static constexpr int32_t RoundToMultiple(int32_t value, int32_t step) {
        if (step == 0) return value;
        int32_t q = fixed_detail::DivSafe(fixed_detail::AddWrap(value, step / 2), step);
        return fixed_detail::MulWrap(q, step);
    }
    // The exact ceiling of a * b / 100 (a * b wrapped to 32 bits).
    static constexpr int32_t MulCeilPercent(int32_t a, int32_t b) {
        int32_t p = fixed_detail::MulWrap(a, b);
        int32_t q = p / 100;
        return p % 100 > 0 ? q + 1 : q;
    }

    // Integer rates and durations taken from tables (a * b / d): the product
    // of two int32 values always fits 64 bits, so it is exact there, and the
    // truncated quotient is brought back to 32 bits. A 32-bit product would
    // overflow for table values above about 2^31 / b, which C++ leaves
    // undefined and compilers fold differently.
    // Quotient narrowed to its low 32 bits (wraps like the rest of the kernel);
    // d == 0 gives 0.
    static constexpr int32_t MulDiv(int32_t a, int32_t b, int32_t d) {
        if (d == 0) return 0;
        int64_t q = static_cast<int64_t>(a) * b / d; // |a*b| < 2^62: no overflow, and d != 0
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q)));
    }
    // Quotient saturated to the int32 range: for counts and durations, where
    // a wrapped value would change sign; d == 0 gives 0.
    static constexpr int32_t MulDivSaturate(int32_t a, int32_t b, int32_t d) {
        if (d == 0) return 0;
        return Saturate(static_cast<int64_t>(a) * b / d);
    }
    static constexpr int32_t Saturate(int64_t v) {
        return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
    }
    // Float to int32 at the simulation's edges, truncating toward zero: a
    // value beyond the range saturates and NaN gives 0, the same on every
    // architecture (a plain cast is undefined there: x86-64 gives INT32_MIN,
    // aarch64 saturates).
    static int32_t TruncateToInt32(double v) {
        if (v != v) return 0;
        if (v >= 2147483647.0) return INT32_MAX;
        if (v <= -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(v);
    }
    static int32_t TruncateToInt32(float v) { return TruncateToInt32(static_cast<double>(v)); }
    // Seconds to ticks: (float)perSecond * seconds in single precision, then
    // truncated as above (the game clock's conversion).
    static int32_t SecondsToTicks(float seconds, int32_t perSecond) {
        return TruncateToInt32(static_cast<float>(perSecond) * seconds);
    }
};

class FixedMatrix3;
struct FixedVector3;

struct FixedMath {
    static constexpr uint32_t IntSqrt(uint32_t n) { return Fixed::IntegerSqrt(n); }
    static constexpr uint32_t IntegerSqrt(uint32_t n) { return Fixed::IntegerSqrt(n); }
    static constexpr int32_t IntAbs(int32_t n) { return IntMath::Abs(n); }

    static constexpr Fixed Min(Fixed a, Fixed b) { return a < b ? a : b; }
    static constexpr Fixed Max(Fixed a, Fixed b) { return a > b ? a : b; }
    static constexpr Fixed Abs(Fixed a) { return a.raw > 0 ? a : Fixed::Negate(a); }
    static constexpr Fixed Sqrt(Fixed a) { return a.Sqrt(); }
    static float ToFloat(Fixed a) { return Fixed::ToFloat(a); }
    static float ToFloat(int32_t raw) { return Fixed::ToFloat(Fixed::FromRaw(raw)); }
    static constexpr Fixed FromInt(int32_t n) { return Fixed::FromInt(n); }
    static constexpr int32_t ToInt(Fixed a) { return Fixed::ToInt(a); }
    static constexpr int32_t ToInt(int32_t raw) { return raw / 100; }
    static Fixed FromFloat(float f) { return Fixed::FromFloat(f); }
    // (raw + 0.99 wrapped) / 100: the ceiling for values of 0 or more.
    static constexpr int32_t CeilToInt(Fixed a) { return Fixed::ToInt(Fixed::Add(a, Fixed::PointNinetyNine)); }
    static constexpr Fixed Clamp(Fixed value, Fixed min, Fixed max) {
        return value > max ? max : (value < min ? min : value);
    }
    static constexpr Fixed Lerp(Fixed a, Fixed b, Fixed t) {
        return Fixed::Add(a, Fixed::Multiply(Fixed::Subtract(b, a), Clamp(t, Fixed::Zero, Fixed::One)));
    }
    static constexpr Fixed MoveTowards(Fixed current, Fixed target, Fixed maxDelta) {
        Fixed d = Fixed::Subtract(target, current);
        if (d > Fixed::Zero) return Fixed::Add(current, Min(d, maxDelta));
        return Fixed::Subtract(current, Min(Fixed::Negate(d), maxDelta));
    }

    // The mathematical a mod 360: a > 0 modulo 360; otherwise
    // (359 - a) / 360 * 360 is added first in unsigned arithmetic.
    static constexpr uint32_t DegreeIndex(int32_t degrees) {
        uint32_t a = static_cast<uint32_t>(degrees);
        if (degrees > 0) return a % 360u;
        uint32_t lift = (359u - a) / 360u * 360u;
        return (a + lift) % 360u;
    }
    static constexpr Fixed Sin(int32_t degrees) { return Fixed::FromRaw(trig::kSin[DegreeIndex(degrees)]); }
    static constexpr Fixed Cos(int32_t degrees) { return Fixed::FromRaw(trig::kCos[DegreeIndex(degrees)]); }
    // Whole degrees of a cosine in hundredths.
    static constexpr int32_t Acos(int32_t cosineRaw) {
        if (cosineRaw < -99) return 180;
        if (cosineRaw > 99) return 0;
        return trig::kAcos[cosineRaw + 100];
    }

    static void AxisAngle(FixedMatrix3& matrix, const FixedVector3& axis, int32_t degrees);
    static FixedMatrix3 AxisAngle(const FixedVector3& axis, int32_t degrees);
};

static_assert(FixedMath::DegreeIndex(-2147483647 - 1) == 232);
static_assert(FixedMath::DegreeIndex(-1) == 359 && FixedMath::DegreeIndex(-360) == 0 &&
              FixedMath::DegreeIndex(720) == 0);

} // namespace zz::game
