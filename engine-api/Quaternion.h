/*
 * Defines the rotation value shared by native code and scripts, with its products and comparisons
 * inline and its engine calls declared through one macro list. The C++ operators forward to the
 * op_ functions, so both spellings give the same result. Two notions of sameness live side by
 * side: op_Inequality tests closeness through Dot, while Equals and GetHashCode work field by
 * field. Public angles for Euler and get_eulerAngles are in degrees, and the Internal_ pair works
 * in radians.
 */
#pragma once

// ZazavEngine.Quaternion: x, y, z (the vector part), w. Products, rotation
// of vectors and comparison are computed here in single precision and never
// normalise; the constructions that need trigonometry go to the engine.

#include "engine-api/Vector3.h"

namespace ZazavEngine
{
struct Quaternion;

// clang-format off
#define ZZ_QUATERNION_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_INTERNAL_CALL_AngleAxis,                                                                                   \
          "ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,ZazavEngine.Vector3&,ZazavEngine.Quaternion&)", \
          void(float, Vector3*, Quaternion*))                                                                          \
    ICALL(s_INTERNAL_CALL_LookRotation,                                                                                \
          "ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation(ZazavEngine.Vector3&,ZazavEngine.Vector3&,ZazavEngine.Quaternion&)", \
          void(Vector3*, Vector3*, Quaternion*))                                                                       \
    ICALL(s_INTERNAL_CALL_Slerp,                                                                                       \
          "ZazavEngine.Quaternion::INTERNAL_CALL_Slerp(ZazavEngine.Quaternion&,ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)", \
          void(Quaternion*, Quaternion*, float, Quaternion*))                                                          \
    ICALL(s_INTERNAL_CALL_Lerp,                                                                                        \
          "ZazavEngine.Quaternion::INTERNAL_CALL_Lerp(ZazavEngine.Quaternion&,ZazavEngine.Quaternion&,System.Single,ZazavEngine.Quaternion&)", \
          void(Quaternion*, Quaternion*, float, Quaternion*))                                                          \
    ICALL(s_INTERNAL_CALL_Inverse,                                                                                     \
          "ZazavEngine.Quaternion::INTERNAL_CALL_Inverse(ZazavEngine.Quaternion&,ZazavEngine.Quaternion&)",            \
          void(Quaternion*, Quaternion*))                                                                              \
    ICALL(s_INTERNAL_CALL_Internal_FromEulerRad,                                                                       \
          "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(ZazavEngine.Vector3&,ZazavEngine.Quaternion&)", \
          void(Vector3*, Quaternion*))                                                                                 \
    ICALL(s_INTERNAL_CALL_Internal_ToEulerRad,                                                                         \
          "ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(ZazavEngine.Quaternion&,ZazavEngine.Vector3&)",   \
          void(Quaternion*, Vector3*))
// clang-format on

struct Quaternion
{
    // Order matters: brace initialisation, registration and ToString rely on x, y, z, w lying in
    // this sequence. Quaternion{} is all zeros, which is not the identity.
    float x, y, z, w;

    ZZ_INTERNAL_CALLS(ZZ_QUATERNION_INTERNAL_CALLS)

    static constexpr float kDegToRad = 0.017453292f;         // 0x3C8EFA35
    // Undoes kDegToRad: 1.5707963 radians times this is about 90 degrees.
    static constexpr float kRadToDeg = 57.29578f;            // 0x42652EE1
    // For unit quaternions the dot product is the cosine of half the angle between them, up to
    // sign. A cosine of 0.999999 means about 0.16 degrees, so rotations closer than that do not
    // count as different.
    static constexpr float kDifferenceThreshold = 0.999999f; // 0x3F7FFFEF
    static constexpr float kLowerWrapLimit = -0.005729578f;  // 0xBBBBBF2F
    // Lies about as far below 360 as kLowerWrapLimit lies below 0, so both ends of the turn get
    // the same tolerance.
    static constexpr float kUpperWrapLimit = 359.99426f;     // 0x43B3FF44

    // Stores the components as given; a caller that needs a unit quaternion must pass one.
    static Quaternion New(float x, float y, float z, float w) { return Quaternion{x, y, z, w}; }
    static Quaternion get_identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    // a·b: applied to a vector, b turns it first, then a.
    static Quaternion op_Multiply(Quaternion a, Quaternion b)
    {
        // Two quarter turns about z, each (0, 0, 0.7071, 0.7071), give z = 0.5 + 0.5 = 1 and w =
        // 0.5 - 0.5 = 0: a half turn. The parentheses fix the order of rounding, so regrouping can
        // change the last bits.
        return {((a.w * b.x + a.x * b.w) + a.y * b.z) - a.z * b.y, ((a.w * b.y + a.y * b.w) + a.z * b.x) - a.x * b.z,
                ((a.w * b.z + a.z * b.w) + a.x * b.y) - a.y * b.x, ((a.w * b.w - a.x * b.x) - a.y * b.y) - a.z * b.z};
    }
    // Through the rotation-matrix form of q (valid for a unit q).
    static Vector3 op_Multiply(Quaternion q, Vector3 v)
    {
        // Doubling first puts the factor 2 of the matrix terms into each product below. For a
        // quarter turn about z, zz and wz are both 1, so (1, 0, 0) turns into (0, 1, 0).
        float tx = q.x + q.x, ty = q.y + q.y, tz = q.z + q.z;
        float xx = q.x * tx, yy = q.y * ty, zz = q.z * tz;
        float xy = q.x * ty, xz = q.x * tz, yz = q.y * tz;
        float wx = q.w * tx, wy = q.w * ty, wz = q.w * tz;
        // An all-zero q makes the products zero and returns a finite v unchanged. Other non-unit
        // values can stretch or skew the vector.
        return {((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y) + (xz + wy) * v.z,
                ((xy + wz) * v.x + (1.0f - (xx + zz)) * v.y) + (yz - wx) * v.z,
                ((xz - wy) * v.x + (yz + wx) * v.y) + (1.0f - (xx + yy)) * v.z};
    }
    // Reaches 1 for equal unit quaternions and -1 for q against -q. Without unit length the result
    // also scales with both lengths, which upsets the threshold test in op_Inequality.
    static float Dot(Quaternion a, Quaternion b) { return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w; }
    // No equality operator: q and -q are the same rotation yet differ here.
    static bool op_Inequality(Quaternion a, Quaternion b) { return Dot(a, b) <= kDifferenceThreshold; }

    static Quaternion AngleAxis(float angle, Vector3 axis);
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards);
    static Quaternion LookRotation(Vector3 forward);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Inverse(Quaternion q);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 angles);
    // Takes radians; a caller with degrees should use Euler instead.
    static Quaternion Internal_FromEulerRad(Vector3 euler);
    static Vector3 Internal_ToEulerRad(Quaternion rotation);
    // Degrees. Raw angles within one turn of zero come out between about -0.0057 and 359.9943.
    Vector3 get_eulerAngles() const;
    static Vector3 Internal_MakePositive(Vector3 euler);

    bool Equals(script::Object* other) const;
    bool Equals(const Quaternion& o) const
    {
        using vector_detail::SameFloat;
        // No tolerance from kDifferenceThreshold applies here, so two rotations that op_Inequality
        // treats as the same can still be unequal.
        return SameFloat(x, o.x) && SameFloat(y, o.y) && SameFloat(z, o.z) && SameFloat(w, o.w);
    }
    int32_t GetHashCode() const
    {
        using vector_detail::Bits;
        using vector_detail::Shl;
        // Draws on the same four fields as Equals; a change to one needs a matching change to the
        // other, or equal values could hash apart. The differing shifts make the position of a
        // component count.
        return Bits(x) ^ Shl(Bits(y), 2) ^ (Bits(z) >> 2) ^ (Bits(w) >> 1);
    }
    script::String* ToString() const;
    script::String* ToString(script::String* format) const;
};

inline Quaternion operator*(Quaternion a, Quaternion b)
{
    return Quaternion::op_Multiply(a, b);
}
inline Vector3 operator*(Quaternion q, Vector3 v)
{
    return Quaternion::op_Multiply(q, v);
}
// Inherits the closeness test, so a != b can be false for quaternions whose fields differ
// slightly.
inline bool operator!=(Quaternion a, Quaternion b)
{
    return Quaternion::op_Inequality(a, b);
}

void RegisterQuaternion(script::ImageBuilder& image);
} // namespace ZazavEngine
