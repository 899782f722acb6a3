#pragma once

// Minimal vector and quaternion stand-ins for VR support; swap for
// Runtime/Math's Vector3f, Quaternionf and Rectf when they land. Left-handed,
// Y up, Z forward, angles in degrees where the engine uses degrees.

#include <cmath>

struct VRVector3
{
    float x = 0, y = 0, z = 0;
};

inline VRVector3 operator+(const VRVector3& a, const VRVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline VRVector3 operator-(const VRVector3& a, const VRVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VRVector3 operator*(const VRVector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const VRVector3& a, const VRVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Magnitude(const VRVector3& a) { return std::sqrt(Dot(a, a)); }

struct VRQuaternion
{
    float x = 0, y = 0, z = 0, w = 1;
};

inline VRQuaternion operator*(const VRQuaternion& a, const VRQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline float Dot(const VRQuaternion& a, const VRQuaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline VRQuaternion Normalize(const VRQuaternion& q)
{
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-12f)
        return VRQuaternion();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

inline VRQuaternion AxisAngleDegrees(const VRVector3& axis, float degrees)
{
    const float half = degrees * 0.5f * 3.14159265358979f / 180.0f;
    const float s = std::sin(half);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

inline VRVector3 Rotate(const VRQuaternion& q, const VRVector3& v)
{
    // v + 2w(u x v) + 2 u x (u x v)
    const VRVector3 u = {q.x, q.y, q.z};
    const VRVector3 t = {2 * (u.y * v.z - u.z * v.y), 2 * (u.z * v.x - u.x * v.z), 2 * (u.x * v.y - u.y * v.x)};
    const VRVector3 c = {u.y * t.z - u.z * t.y, u.z * t.x - u.x * t.z, u.x * t.y - u.y * t.x};
    return v + t * q.w + c;
}

inline VRVector3 Forward(const VRQuaternion& q)
{
    return Rotate(q, {0, 0, 1});
}

// Angle in degrees between two directions.
inline float AngleBetweenDegrees(const VRVector3& a, const VRVector3& b)
{
    const float m = Magnitude(a) * Magnitude(b);
    if (m < 1e-12f)
        return 0;
    float c = Dot(a, b) / m;
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) * 180.0f / 3.14159265358979f;
}

inline VRQuaternion Slerp(const VRQuaternion& a, VRQuaternion b, float t)
{
    float d = Dot(a, b);
    if (d < 0)
    {
        d = -d;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    if (d > 0.9995f)
        return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// The rotation with its roll (rotation about its own forward axis) removed:
// the Euler angles (pitch, yaw, 0) of the engine's Z-X-Y order, which keep
// the forward direction.
inline VRQuaternion RemoveRoll(const VRQuaternion& q)
{
    const VRVector3 f = Forward(q);
    const float horizontal = std::sqrt(f.x * f.x + f.z * f.z);
    const float yaw = std::atan2(f.x, f.z) * 180.0f / 3.14159265358979f;
    const float pitch = std::atan2(-f.y, horizontal) * 180.0f / 3.14159265358979f;
    return AxisAngleDegrees({0, 1, 0}, yaw) * AxisAngleDegrees({1, 0, 0}, pitch);
}

struct VRRect
{
    float x = 0, y = 0, width = 0, height = 0;
};
