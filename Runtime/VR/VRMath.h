#pragma once

// The few VR-only helpers over the engine's maths types. Left-handed, Y up,
// Z forward; angles in degrees where the VR code speaks degrees.

#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The direction a rotation looks along (its +Z axis).
inline Vector3f Forward(const Quaternionf& q)
{
    return RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
}

// Angle in degrees between two directions; 0 when either is (nearly) zero.
inline float AngleBetweenDegrees(const Vector3f& a, const Vector3f& b)
{
    const float m = Magnitude(a) * Magnitude(b);
    if (m < 1e-12f)
        return 0;
    float c = Dot(a, b) / m;
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) * 180.0f / 3.14159265358979f;
}

// The rotation with its roll removed: to Euler angles, roll (the Z angle)
// set to 0, and back.
inline Quaternionf RemoveRoll(const Quaternionf& q)
{
    Vector3f euler = QuaternionToEuler(q);
    euler.z = 0.0f;
    return EulerToQuaternion(euler);
}

// A viewport rectangle in normalised coordinates (no engine rectangle type
// exists yet).
struct VRRect
{
    float x = 0, y = 0, width = 0, height = 0;
};
