/*
 * Does three-component vector arithmetic on the helpers and limits of Vector2.h, and completes
 * Vector2's two conversions at the end. Lengths start from SqrMagnitude: Magnitude takes its root,
 * Distance and Normalize use Magnitude, and the approximate operators compare the squared value
 * directly. Apart from the two orthonormalising functions, the static ones work on copies, while
 * Set, set_Item and the member forms of Scale and Normalize change the vector in place.
 */
#pragma once

// ZazavEngine.Vector3: three floats x, y, z. Single precision, one rounding
// per operation, sums of products left to right ((x + y) + z). Slerp and
// OrthoNormalize go to the engine; everything else is computed here.

#include "engine-api/Vector2.h"

namespace ZazavEngine
{
struct Vector3;

// clang-format off
#define ZZ_VECTOR3_INTERNAL_CALLS(ICALL)                                                                               \
    ICALL(s_INTERNAL_CALL_Slerp,                                                                                       \
          "ZazavEngine.Vector3::INTERNAL_CALL_Slerp(ZazavEngine.Vector3&,ZazavEngine.Vector3&,System.Single,ZazavEngine.Vector3&)", \
          void(Vector3*, Vector3*, float, Vector3*))                                                                   \
    ICALL(s_INTERNAL_CALL_Internal_OrthoNormalize3,                                                                    \
          "ZazavEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3(ZazavEngine.Vector3&,ZazavEngine.Vector3&,ZazavEngine.Vector3&)", \
          void(Vector3*, Vector3*, Vector3*))
// clang-format on

struct Vector3
{
    // The text functions read these as consecutive floats from &x, so nothing may come between
    // them or change their order.
    float x, y, z;

    // Declares the two engine slots from the rows above. In each row the managed signature and the
    // C++ type must agree argument for argument: Vector3& in the text is Vector3* in the pointer
    // type.
    ZZ_INTERNAL_CALLS(ZZ_VECTOR3_INTERNAL_CALLS)

    static Vector3 New(float x, float y, float z) { return Vector3{x, y, z}; }
    static Vector3 New(float x, float y) { return Vector3{x, y, 0.0f}; }
    void Set(float newX, float newY, float newZ)
    {
        x = newX;
        y = newY;
        z = newZ;
    }
    static Vector3 get_zero() { return {0.0f, 0.0f, 0.0f}; }
    static Vector3 get_one() { return {1.0f, 1.0f, 1.0f}; }
    static Vector3 get_forward() { return {0.0f, 0.0f, 1.0f}; }
    static Vector3 get_back() { return {0.0f, 0.0f, -1.0f}; }
    static Vector3 get_up() { return {0.0f, 1.0f, 0.0f}; }
    static Vector3 get_down() { return {0.0f, -1.0f, 0.0f}; }
    static Vector3 get_left() { return {-1.0f, 0.0f, 0.0f}; }
    static Vector3 get_right() { return {1.0f, 0.0f, 0.0f}; }

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_UnaryNegation(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    static Vector3 op_Multiply(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
    static Vector3 op_Multiply(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
    // There is no test for zero: by IEEE rules a non-zero component over 0 becomes an infinity,
    // and 0 over 0 a NaN. Normalize checks the length before it calls this.
    static Vector3 op_Division(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
    // Computed directly, not as each other's negation: a NaN fails both.
    static bool op_Equality(Vector3 a, Vector3 b)
    {
        // The components share one limit, because their squared differences are summed first: a
        // gap of 8e-6 in x alone gives 6.4e-11 and passes, the same gap in x and y gives 1.28e-10
        // and fails.
        return SqrMagnitude(op_Subtraction(a, b)) < vector_detail::kEqualityEpsilon;
    }
    static bool op_Inequality(Vector3 a, Vector3 b)
    {
        return SqrMagnitude(op_Subtraction(a, b)) >= vector_detail::kEqualityEpsilon;
    }

    static float Dot(Vector3 a, Vector3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b)
    {
        // Order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping the two gives (0,
        // 0, -1).
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    void Scale(Vector3 s)
    {
        x = x * s.x;
        y = y * s.y;
        z = z * s.z;
    }
    static Vector3 Min(Vector3 a, Vector3 b)
    {
        return {MathUtil::MinFloat(a.x, b.x), MathUtil::MinFloat(a.y, b.y), MathUtil::MinFloat(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b)
    {
        return {MathUtil::MaxFloat(a.x, b.x), MathUtil::MaxFloat(a.y, b.y), MathUtil::MaxFloat(a.z, b.z)};
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t)
    {
        t = MathUtil::Clamp01(t);
        // At t = 1 this computes a + (b - a), which rounding can leave different from b.
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static float SqrMagnitude(Vector3 v) { return (v.x * v.x + v.y * v.y) + v.z * v.z; }
    static float Magnitude(Vector3 v) { return std::sqrt(SqrMagnitude(v)); }
    float get_sqrMagnitude() const { return SqrMagnitude(*this); }
    float get_magnitude() const { return Magnitude(*this); }
    static float Distance(Vector3 a, Vector3 b) { return Magnitude(op_Subtraction(a, b)); }

    // A length not above 1e-5 (and a NaN length) gives zero; a division per
    // component, not a multiplication by the reciprocal.
    static Vector3 Normalize(Vector3 v)
    {
        float m = Magnitude(v);
        if (m > vector_detail::kNormalizeEpsilon)
            return op_Division(v, m);
        return get_zero();
    }
    // The argument selects the static overload, so this does not recurse.
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    static float Angle(Vector3 from, Vector3 to);

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static void OrthoNormalize(Vector3& normal, Vector3& tangent, Vector3& binormal);
    static void Internal_OrthoNormalize3(Vector3& normal, Vector3& tangent, Vector3& binormal);

    bool Equals(script::Object* other) const;
    bool Equals(const Vector3& o) const
    {
        // Vectors that op_Equality accepts can still differ here. Conversely, two vectors with NaN
        // in the same component can be equal here although the operator rejects them.
        return vector_detail::SameFloat(x, o.x) && vector_detail::SameFloat(y, o.y) && vector_detail::SameFloat(z, o.z);
    }
    int32_t GetHashCode() const
    {
        using vector_detail::Bits;
        using vector_detail::Shl;
        // y is shifted left and z right, so equal components do not simply cancel: (1, 1, 1) gives
        // 0xC1800000 ^ 0x0FE00000 = 0xCE600000. The right shift works on a signed value and
        // carries the sign down: z = -1 turns 0xBF800000 into 0xEFE00000.
        return Bits(x) ^ Shl(Bits(y), 2) ^ (Bits(z) >> 2);
    }
    script::String* ToString() const;
    script::String* ToString(script::String* format) const;
};

inline Vector3 operator+(Vector3 a, Vector3 b)
{
    return Vector3::op_Addition(a, b);
}
inline Vector3 operator-(Vector3 a, Vector3 b)
{
    return Vector3::op_Subtraction(a, b);
}
inline Vector3 operator-(Vector3 a)
{
    return Vector3::op_UnaryNegation(a);
}
inline Vector3 operator*(Vector3 a, float d)
{
    return Vector3::op_Multiply(a, d);
}
inline Vector3 operator*(float d, Vector3 a)
{
    return Vector3::op_Multiply(d, a);
}
inline Vector3 operator/(Vector3 a, float d)
{
    return Vector3::op_Division(a, d);
}
inline bool operator==(Vector3 a, Vector3 b)
{
    return Vector3::op_Equality(a, b);
}
inline bool operator!=(Vector3 a, Vector3 b)
{
    return Vector3::op_Inequality(a, b);
}

inline Vector2 Vector2::FromVector3(const Vector3& v)
{
    // z is dropped here and ToVector3 fills in 0, so a trip through Vector2 loses z.
    return {v.x, v.y};
}
inline Vector3 Vector2::ToVector3() const
{
    return {x, y, 0.0f};
}

void RegisterVector3(script::ImageBuilder& image);
} // namespace ZazavEngine
