/*
 * Does two-component vector arithmetic for scripts and C++ callers alike. The op_ functions hold
 * the arithmetic and the free operators at the end forward to them, so both give the same results.
 * There are two kinds of equality: op_Equality accepts a small distance, while Equals compares the
 * components exactly. The vector_detail helpers and limits also serve Vector3 and Vector4.
 */
#pragma once

// ZazavEngine.Vector2: two floats x, y. Single precision, one rounding per
// operation, sums of products left to right; no internal calls.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine-api/InternalCallSlots.h"
#include "engine-api/MathUtil.h"

namespace script
{
class ImageBuilder;
class Object;
class String;
} // namespace script

namespace ZazavEngine
{
// Declared only, because Vector3.h includes this header; the two conversions are defined there,
// once Vector3 is complete.
struct Vector3;

namespace vector_detail
{
// A float's bit pattern as a signed integer, for the hash codes.
inline int32_t Bits(float v)
{
    int32_t bits;
    // memcpy reads the bits without breaking the aliasing rules, as a pointer cast would: 1.0f
    // gives 0x3F800000.
    std::memcpy(&bits, &v, 4);
    return bits;
}
// The runtime's float equality: NaN equals NaN, +0 equals -0.
// A left shift that wraps (the sanitizers flag a negative left operand).
inline int32_t Shl(int32_t v, int n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << n);
}
inline bool SameFloat(float a, float b)
{
    // a != a is true only for NaN, so the second half matches two NaNs of any bit pattern.
    return a == b || (a != a && b != b);
}
constexpr float kNormalizeEpsilon = 1e-5f;         // 0x3727C5AC
constexpr float kEqualityEpsilon = 9.9999994e-11f; // 0x2EDBE6FE
} // namespace vector_detail

struct Vector2
{
    // ToString passes &x and a count, so the components must stay adjacent and in this order.
    float x, y;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Vector2 New(float x, float y) { return Vector2{x, y}; }
    static Vector2 get_zero() { return {0.0f, 0.0f}; }
    static Vector2 get_one() { return {1.0f, 1.0f}; }
    static Vector2 get_up() { return {0.0f, 1.0f}; }
    static Vector2 get_right() { return {1.0f, 0.0f}; }

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    static Vector2 op_UnaryNegation(Vector2 a) { return {-a.x, -a.y}; }
    static Vector2 op_Multiply(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    static Vector2 op_Multiply(float d, Vector2 a) { return {a.x * d, a.y * d}; }
    static Vector2 op_Division(Vector2 a, float d) { return {a.x / d, a.y / d}; }
    static bool op_Equality(Vector2 a, Vector2 b)
    {
        // The limit applies to the squared length, which means a distance of about 1e-5: a gap of
        // 1e-6 squares to 1e-12 and counts as equal, 1e-4 squares to 1e-8 and does not. A NaN
        // difference fails both this test and the one in op_Inequality.
        return op_Subtraction(a, b).get_sqrMagnitude() < vector_detail::kEqualityEpsilon;
    }
    static bool op_Inequality(Vector2 a, Vector2 b)
    {
        return op_Subtraction(a, b).get_sqrMagnitude() >= vector_detail::kEqualityEpsilon;
    }

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t)
    {
        t = MathUtil::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    float get_magnitude() const { return std::sqrt(x * x + y * y); }
    float get_sqrMagnitude() const { return x * x + y * y; }
    void Normalize()
    {
        // Taken once, before x changes, since y must be divided by the original length too: (3, 4)
        // has length 5 and becomes (0.6, 0.8).
        float m = get_magnitude();
        if (m > vector_detail::kNormalizeEpsilon)
        {
            x = x / m;
            y = y / m;
        }
        else
        {
            // Very short vectors and a NaN length end here, so there is no division by zero.
            x = 0.0f;
            y = 0.0f;
        }
    }
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector2 FromVector3(const Vector3& v);
    Vector3 ToVector3() const;

    bool Equals(script::Object* other) const;
    bool Equals(const Vector2& o) const { return vector_detail::SameFloat(x, o.x) && vector_detail::SameFloat(y, o.y); }
    // The shift makes the order of the components count. (1, 1) gives 0x3F800000 ^ 0xFE000000 =
    // 0xC1800000.
    int32_t GetHashCode() const { return vector_detail::Bits(x) ^ vector_detail::Shl(vector_detail::Bits(y), 2); }
    script::String* ToString() const;
    script::String* ToString(script::String* format) const;
};

inline Vector2 operator+(Vector2 a, Vector2 b)
{
    return Vector2::op_Addition(a, b);
}
inline Vector2 operator-(Vector2 a, Vector2 b)
{
    return Vector2::op_Subtraction(a, b);
}
inline Vector2 operator-(Vector2 a)
{
    return Vector2::op_UnaryNegation(a);
}
inline Vector2 operator*(Vector2 a, float d)
{
    return Vector2::op_Multiply(a, d);
}
inline Vector2 operator*(float d, Vector2 a)
{
    return Vector2::op_Multiply(d, a);
}
inline Vector2 operator/(Vector2 a, float d)
{
    return Vector2::op_Division(a, d);
}
inline bool operator==(Vector2 a, Vector2 b)
{
    return Vector2::op_Equality(a, b);
}
inline bool operator!=(Vector2 a, Vector2 b)
{
    return Vector2::op_Inequality(a, b);
}

void RegisterVector2(script::ImageBuilder& image);
} // namespace ZazavEngine
