/*
 * Does four-component arithmetic in the pattern of Vector3 but with fewer operations: there is no
 * addition, no square-rooted length and no normalising. The approximate operators go through
 * op_Subtraction and SqrMagnitude, while Equals and GetHashCode work on the exact components.
 * Conversions from shorter vectors fill the missing components with 0, and conversions to them
 * drop the surplus.
 */
#pragma once

// ZazavEngine.Vector4: four floats x, y, z, w. Single precision, one
// rounding per operation, the w term added last.

#include "engine-api/Vector3.h"

namespace ZazavEngine
{
struct Vector4
{
    float x, y, z, w;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static Vector4 New(float x, float y, float z, float w) { return Vector4{x, y, z, w}; }
    static Vector4 New(float x, float y) { return Vector4{x, y, 0.0f, 0.0f}; }
    void Set(float newX, float newY, float newZ, float newW)
    {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }
    static Vector4 get_zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    static Vector4 op_Multiply(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    static Vector4 op_Division(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
    static bool op_Equality(Vector4 a, Vector4 b)
    {
        // w counts like the other components: (1, 2, 3, 0) and (1, 2, 3, 1) have a squared
        // distance of 1 and are unequal.
        return SqrMagnitude(op_Subtraction(a, b)) < vector_detail::kEqualityEpsilon;
    }
    static bool op_Inequality(Vector4 a, Vector4 b)
    {
        // Not written as the negation of op_Equality: with a NaN difference both operators return
        // false.
        return SqrMagnitude(op_Subtraction(a, b)) >= vector_detail::kEqualityEpsilon;
    }
    // (1, 2, 3, 4) with (5, 6, 7, 8) adds 5 + 12, then 21, then 32, giving 70. Float sums depend
    // on their order, so regrouping could change the last bits.
    static float Dot(Vector4 a, Vector4 b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    static float SqrMagnitude(Vector4 v) { return ((v.x * v.x + v.y * v.y) + v.z * v.z) + v.w * v.w; }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    static Vector4 FromVector3(Vector3 v) { return {v.x, v.y, v.z, 0.0f}; }
    // w is dropped, not divided by: (2, 4, 6, 2) gives (2, 4, 6).
    static Vector3 ToVector3(Vector4 v) { return {v.x, v.y, v.z}; }
    static Vector4 FromVector2(Vector2 v) { return {v.x, v.y, 0.0f, 0.0f}; }
    static Vector2 ToVector2(Vector4 v) { return {v.x, v.y}; }

    bool Equals(script::Object* other) const;
    bool Equals(const Vector4& o) const
    {
        using vector_detail::SameFloat;
        return SameFloat(x, o.x) && SameFloat(y, o.y) && SameFloat(z, o.z) && SameFloat(w, o.w);
    }
    int32_t GetHashCode() const
    {
        using vector_detail::Bits;
        using vector_detail::Shl;
        // Each component is shifted differently. For (1, 1, 1, 1) the first three give 0xCE600000,
        // and ^ 0x1FC00000 for w makes 0xD1A00000.
        return Bits(x) ^ Shl(Bits(y), 2) ^ (Bits(z) >> 2) ^ (Bits(w) >> 1);
    }
    script::String* ToString() const;
};

inline Vector4 operator-(Vector4 a, Vector4 b)
{
    return Vector4::op_Subtraction(a, b);
}
inline Vector4 operator*(Vector4 a, float d)
{
    return Vector4::op_Multiply(a, d);
}
inline Vector4 operator/(Vector4 a, float d)
{
    return Vector4::op_Division(a, d);
}
inline bool operator==(Vector4 a, Vector4 b)
{
    return Vector4::op_Equality(a, b);
}
inline bool operator!=(Vector4 a, Vector4 b)
{
    return Vector4::op_Inequality(a, b);
}

void RegisterVector4(script::ImageBuilder& image);
} // namespace ZazavEngine
