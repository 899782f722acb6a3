#pragma once
// Fixed-point vectors and the rotation matrix. Every component operation is
// the matching Fixed operation (same wrap-around and truncation), except
// where a comment says the raws are combined directly: the two give
// different results and both are used.
#include <cstdint>

#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

// Single-precision presentation vector (the engine's Vector3 layout).
struct Float3 {
    float x = 0, y = 0, z = 0;
};

struct FixedVector2 {
    Fixed x, y;

    constexpr FixedVector2() = default;
    constexpr FixedVector2(Fixed x_, Fixed y_) : x(x_), y(y_) {}

    static constexpr FixedVector2 Add(FixedVector2 a, FixedVector2 b) { return {a.x + b.x, a.y + b.y}; }
    static constexpr FixedVector2 Subtract(FixedVector2 a, FixedVector2 b) { return {a.x - b.x, a.y - b.y}; }
    static constexpr FixedVector2 Scale(FixedVector2 a, FixedVector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr FixedVector2 Multiply(FixedVector2 a, Fixed s) { return {a.x * s, a.y * s}; }
    static constexpr FixedVector2 Divide(FixedVector2 a, Fixed s) { return {a.x / s, a.y / s}; }
    // Each product truncated on its own.
    static constexpr Fixed Dot(FixedVector2 a, FixedVector2 b) { return a.x * b.x + a.y * b.y; }
    // On raws: the sum of products wraps, then one truncating division.
    static constexpr Fixed DotPrecise(FixedVector2 a, FixedVector2 b) {
        using namespace fixed_detail;
        return Fixed::FromRaw(AddWrap(MulWrap(a.x.raw, b.x.raw), MulWrap(a.y.raw, b.y.raw)) / 100);
    }
    static constexpr Fixed SqrMagnitude(FixedVector2 v) { return Dot(v, v); }
    static constexpr Fixed Magnitude(FixedVector2 v) { return FixedMath::Sqrt(SqrMagnitude(v)); }
    static constexpr FixedVector2 Normalized(FixedVector2 v) {
        // m is a root of a 32-bit value, 0..65535: of Fixed::Divide's special
        // divisors only zero can arise.
        using namespace fixed_detail;
        int32_t m = Magnitude(v).raw;
        if (m == 0) return {};
        return {Fixed::FromRaw(MulWrap(v.x.raw, 100) / m), Fixed::FromRaw(MulWrap(v.y.raw, 100) / m)};
    }
    static Text ToString(FixedVector2 v);

    friend constexpr bool operator==(FixedVector2 a, FixedVector2 b) { return a.x == b.x && a.y == b.y; }
};

class FixedMatrix3;

struct FixedVector3 {
    Fixed x, y, z;

    constexpr FixedVector3() = default;
    constexpr FixedVector3(Fixed x_, Fixed y_, Fixed z_) : x(x_), y(y_), z(z_) {}
    constexpr FixedVector3(FixedVector2 xy, Fixed z_) : x(xy.x), y(xy.y), z(z_) {}
    FixedVector3(float x_, float y_, float z_)
        : x(Fixed::FromFloat(x_)), y(Fixed::FromFloat(y_)), z(Fixed::FromFloat(z_)) {}

    static FixedVector3 FromFloats(float x, float y, float z) { return FixedVector3(x, y, z); }
    static constexpr FixedVector3 FromRaw(int32_t x, int32_t y, int32_t z) {
        return {Fixed::FromRaw(x), Fixed::FromRaw(y), Fixed::FromRaw(z)};
    }
    constexpr void Set(Fixed x_, Fixed y_, Fixed z_) { x = x_, y = y_, z = z_; }
    void Set(float x_, float y_, float z_) { *this = FixedVector3(x_, y_, z_); }
    // 0, 1, 2 select x, y, z; any other index raises the invalid-operation error.
    Fixed Item(int32_t i) const;
    void Item(int32_t i, Fixed value);

    static Float3 ToVector3(FixedVector3 v) { return {Fixed::ToFloat(v.x), Fixed::ToFloat(v.y), Fixed::ToFloat(v.z)}; }
    // Three little-endian Int32 raws, x then y then z.
    static void Write(const FixedVector3& v, GameBinaryWriter& writer);
    // Assigns only after all three are read.
    static void Read(FixedVector3& v, GameBinaryReader& reader);
    static Text ToString(FixedVector3 v);
    // Three '|'-separated Fixed texts; any other piece count gives Zero.
    static FixedVector3 Parse(NullableText text);
    static FixedVector3 Parse(TextView text);
    static constexpr char16_t Separators[1] = {u'|'};

    static constexpr FixedVector3 Zero() { return {Fixed::Zero, Fixed::Zero, Fixed::Zero}; }
    static constexpr FixedVector3 One() { return {Fixed::One, Fixed::One, Fixed::One}; }
    static constexpr FixedVector3 Right() { return {Fixed::One, Fixed::Zero, Fixed::Zero}; }
    static constexpr FixedVector3 Left() { return {-Fixed::One, Fixed::Zero, Fixed::Zero}; }
    static constexpr FixedVector3 Up() { return {Fixed::Zero, Fixed::One, Fixed::Zero}; }
    static constexpr FixedVector3 Down() { return {Fixed::Zero, -Fixed::One, Fixed::Zero}; }
    static constexpr FixedVector3 Forward() { return {Fixed::Zero, Fixed::Zero, Fixed::One}; }
    static constexpr FixedVector3 Back() { return {Fixed::Zero, Fixed::Zero, -Fixed::One}; }

    static constexpr FixedVector3 Add(FixedVector3 a, FixedVector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static constexpr FixedVector3 Subtract(FixedVector3 a, FixedVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static constexpr FixedVector3 Negate(FixedVector3 a) { return {-a.x, -a.y, -a.z}; }
    static constexpr FixedVector3 Scale(FixedVector3 a, FixedVector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr FixedVector3 Multiply(FixedVector3 v, Fixed s) { return {v.x * s, v.y * s, v.z * s}; }
    static constexpr FixedVector3 Divide(FixedVector3 v, Fixed s) { return {v.x / s, v.y / s, v.z / s}; }
    static constexpr FixedVector3 MultiplyByInt(FixedVector3 v, int32_t n) {
        return {Fixed(v.x).MultiplyByInt(n), Fixed(v.y).MultiplyByInt(n), Fixed(v.z).MultiplyByInt(n)};
    }
    static constexpr FixedVector3 DivideByInt(FixedVector3 v, int32_t n) {
        return {Fixed(v.x).DivideByInt(n), Fixed(v.y).DivideByInt(n), Fixed(v.z).DivideByInt(n)};
    }
    constexpr FixedVector3& MultiplyByInt(int32_t n) { return *this = MultiplyByInt(*this, n); }
    constexpr FixedVector3& DivideByInt(int32_t n) { return *this = DivideByInt(*this, n); }
    // Row form over the matrix's storage order: (x*m0 + y*m1 + z*m2, ...).
    static FixedVector3 TransformByMatrix(FixedVector3 v, const FixedMatrix3& m);

    // Each square truncated on its own.
    static constexpr Fixed SqrMagnitude(FixedVector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    // On raws: the sum of squares wraps in 32 bits and is rooted unsigned.
    static constexpr Fixed Magnitude(FixedVector3 v) {
        using namespace fixed_detail;
        uint32_t s = U(v.x.raw) * U(v.x.raw) + U(v.y.raw) * U(v.y.raw) + U(v.z.raw) * U(v.z.raw);
        return Fixed::FromRaw(static_cast<int32_t>(Fixed::IntegerSqrt(s)));
    }
    // A length in steps of 0.10.
    static constexpr Fixed MagnitudeCoarse(FixedVector3 v) {
        uint32_t r = Fixed::IntegerSqrt(static_cast<uint32_t>(SqrMagnitude(v).raw));
        return Fixed::FromRaw(static_cast<int32_t>(r * 10u));
    }
    static constexpr bool IsZero(FixedVector3 v) {
        return v.x == Fixed::Zero && v.y == Fixed::Zero && v.z == Fixed::Zero;
    }
    static constexpr FixedVector3 Normalized(FixedVector3 v) {
        Fixed m = Magnitude(v);
        if (m == Fixed::Zero) return Zero();
        // m is a root of a 32-bit value, 1..65535: Fixed::Divide's zero and
        // -1 divisor cases cannot arise, so the plain quotient is the same.
        using namespace fixed_detail;
        return FromRaw(MulWrap(v.x.raw, 100) / m.raw, MulWrap(v.y.raw, 100) / m.raw, MulWrap(v.z.raw, 100) / m.raw);
    }
    constexpr FixedVector3& Normalize() { return *this = Normalized(*this); }
    static constexpr FixedVector3 Abs(FixedVector3 v) { return {FixedMath::Abs(v.x), FixedMath::Abs(v.y), FixedMath::Abs(v.z)}; }
    constexpr FixedVector3& Abs() { return *this = Abs(*this); }
    // On raws: the sum of products wraps, then one truncating division.
    static constexpr Fixed Dot(FixedVector3 a, FixedVector3 b) {
        using namespace fixed_detail;
        uint32_t s = U(a.x.raw) * U(b.x.raw) + U(a.y.raw) * U(b.y.raw) + U(a.z.raw) * U(b.z.raw);
        return Fixed::FromRaw(Wrap(s) / 100);
    }
    static constexpr Fixed Distance(FixedVector3 a, FixedVector3 b) { return Magnitude(Subtract(a, b)); }
    static constexpr FixedVector3 Cross(FixedVector3 a, FixedVector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Whole degrees; the inputs are expected to be unit vectors.
    static constexpr int32_t Angle(FixedVector3 a, FixedVector3 b) { return FixedMath::Acos(Dot(a, b).raw); }
    static constexpr int32_t AngleBetween(FixedVector3 a, FixedVector3 b) { return Angle(a, b); }
    static constexpr Fixed MoveMagnitude(Fixed a, Fixed b, Fixed d) { return FixedMath::MoveTowards(a, b, d); }
    static constexpr FixedVector3 MoveTowards(FixedVector3 current, FixedVector3 target, Fixed maxDistance) {
        FixedVector3 diff = Subtract(target, current);
        if (SqrMagnitude(diff) > maxDistance * maxDistance) {
            Fixed len = Magnitude(diff);
            if (len > Fixed::Zero) return Add(current, Divide(Multiply(diff, maxDistance), len));
            return current;
        }
        return target;
    }
    // Turns current toward target by at most maxDegrees and moves its length
    // toward target's by at most maxMagnitudeDelta. Toward the opposite
    // direction (zero cross product) it turns about Up for a horizontal
    // current, else about the normalised Cross(current, Up).
    static FixedVector3 RotateTowards(FixedVector3 current, FixedVector3 target, int32_t maxDegrees,
                                      Fixed maxMagnitudeDelta);
    // t is not clamped.
    static constexpr FixedVector3 Lerp(FixedVector3 a, FixedVector3 b, Fixed t) {
        return Add(Multiply(a, Fixed::One - t), Multiply(b, t));
    }
    constexpr FixedVector3 Lerp(FixedVector3 b, Fixed t) const { return Lerp(*this, b, t); }

    friend constexpr FixedVector3 operator+(FixedVector3 a, FixedVector3 b) { return Add(a, b); }
    friend constexpr FixedVector3 operator-(FixedVector3 a, FixedVector3 b) { return Subtract(a, b); }
    friend constexpr FixedVector3 operator-(FixedVector3 a) { return Negate(a); }
    friend constexpr FixedVector3 operator*(FixedVector3 v, Fixed s) { return Multiply(v, s); }
    friend constexpr FixedVector3 operator/(FixedVector3 v, Fixed s) { return Divide(v, s); }
    friend constexpr bool operator==(FixedVector3 a, FixedVector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

static_assert(sizeof(FixedVector3) == 12 && std::is_trivially_copyable_v<FixedVector3>);

// A 3x3 rotation stored column by column: m0..m2 the first column.
class FixedMatrix3 {
public:
    Fixed m[9];

    // t = 1 - cos; every product a Fixed product, the inner products x*x,
    // x*y, ..., z*s each rounded before t multiplies them. The axis is used
    // as given (expected unit length).
    FixedMatrix3& FromAxisAngle(const FixedVector3& axis, int32_t degrees);
    // x' = m0 x + m3 y + m6 z, ...: Fixed products, wrapping sums left to right.
    FixedVector3 Transform(const FixedVector3& v) const {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
    static FixedVector3 Transform(const FixedMatrix3& matrix, const FixedVector3& v) { return matrix.Transform(v); }
    // In place; returns a copy of the result.
    FixedMatrix3 Transpose();
    Text ToString() const;

    static FixedMatrix3 Identity();
    friend bool operator==(const FixedMatrix3& a, const FixedMatrix3& b) {
        for (int i = 0; i < 9; ++i)
            if (a.m[i] != b.m[i]) return false;
        return true;
    }
};

// Three raws as an editable field of scene components.
class FixedVector3Field {
public:
    int32_t x = 0, y = 0, z = 0;

    FixedVector3Field() = default;
    FixedVector3Field(float fx, float fy, float fz) { Set(fx, fy, fz); }
    explicit FixedVector3Field(const FixedVector3& v) { Set(v); }

    void Set(float fx, float fy, float fz) {
        x = Fixed::FromFloat(fx).raw, y = Fixed::FromFloat(fy).raw, z = Fixed::FromFloat(fz).raw;
    }
    void Set(const FixedVector3& v) { x = v.x.raw, y = v.y.raw, z = v.z.raw; }
    bool Equals(float fx, float fy, float fz) const {
        return x == Fixed::FromFloat(fx).raw && y == Fixed::FromFloat(fy).raw && z == Fixed::FromFloat(fz).raw;
    }
    bool Equals(const FixedVector3& v) const { return x == v.x.raw && y == v.y.raw && z == v.z.raw; }
    FixedVector3 Value() const { return FixedVector3::FromRaw(x, y, z); }
    Float3 ToVector3() const { return FixedVector3::ToVector3(Value()); }
    // The raw integers, not Fixed texts.
    Text ToString() const;
};

} // namespace zz::game
