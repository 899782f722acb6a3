#pragma once

// Rotation quaternion (x, y, z, w); identity (0, 0, 0, 1). Serialized as
// "Quaternionf" with fields "x", "y", "z", "w".

#include "Runtime/Math/Vector3.h"

struct Matrix3x3f;
class Matrix4x4f;

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    static const char* GetTypeString() { return "Quaternionf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline Quaternionf operator/(const Quaternionf& a, float s) { return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s); }
// Hamilton product.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float Magnitude(const Quaternionf& q) { return __builtin_sqrtf(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// Sign bits of x, y, z flipped; no normalisation.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Quaternionf r = q * Quaternionf(v.x, v.y, v.z, 0.0f) * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    return __builtin_fabsf(a.x - b.x) <= epsilon && __builtin_fabsf(a.y - b.y) <= epsilon && __builtin_fabsf(a.z - b.z) <= epsilon &&
           __builtin_fabsf(a.w - b.w) <= epsilon;
}

// Euler rotation orders; the right-most factor of the product applies first.
enum RotationOrder
{
    kOrderXYZ = 0, // qz*qy*qx
    kOrderXZY = 1, // qy*qz*qx
    kOrderYZX = 2, // qx*qz*qy
    kOrderYXZ = 3, // qz*qx*qy
    kOrderZXY = 4, // qy*qx*qz: the engine's usual order
    kOrderZYX = 5, // qx*qy*qz
    kOrderDefault = kOrderZXY,
};

// Orders outside 0-5 act as the default order.
Quaternionf EulerToQuaternion(const Vector3f& euler, int order = kOrderDefault);
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kOrderDefault);
Quaternionf Matrix3x3ToQuaternion(const Matrix3x3f& m);
Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m);
// Leaves out untouched and answers false for a degenerate view or up.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2, float t);
float QuaternionAngle(const Quaternionf& q1, const Quaternionf& q2);
Quaternionf MultiplyQuaternions3(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3);

// Entries of the Euler extraction table; other modules also use the last
// one as an empty accessor.
float Atan2Angle(float y, float x);
float ScaledClampedAsin(float scale, float value);
float ZeroAngle(float, float);
float IdentityFunction(float value);
