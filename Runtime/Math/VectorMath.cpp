/*
 * Builds perpendicular unit vectors, orthonormal bases and interpolated or normalized directions.
 * Inputs too short to give a direction (about 1e-5) get a fixed or derived substitute instead of a
 * division by almost zero. The basis functions and the slerp share OrthoNormalVector as their
 * source of a perpendicular.
 */
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"

Vector3f OrthoNormalVector(const Vector3f& n)
{
    // Picks the coordinate plane in which a unit n is long enough to divide by: above the
    // threshold z * z alone exceeds 0.5, otherwise x * x + y * y is at least about 0.5. For n =
    // (0, 0, 1), k is 1 and the result is (0, -1, 0).
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

static void NormalizeNormal(Vector3f* normal)
{
    float length = Magnitude(*normal);
    if (length > 1e-5f)
        *normal /= length;
    else
        *normal = Vector3f(1.0f, 0.0f, 0.0f);
}

void OrthoNormalize2(Vector3f* normal, Vector3f* tangent)
{
    NormalizeNormal(normal);
    *tangent -= *normal * Dot(*normal, *tangent);
    float length = Magnitude(*tangent);
    if (length < 1e-5f)
        *tangent = OrthoNormalVector(*normal);
    else
        *tangent /= length;
}

void OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    NormalizeNormal(normal);
    *tangent -= *normal * Dot(*normal, *tangent);
    float length = Magnitude(*tangent);
    if (length > 1e-5f)
        *tangent /= length;
    else
        *tangent = OrthoNormalVector(*normal);

    *binormal -= *tangent * Dot(*tangent, *binormal);
    *binormal -= *normal * Dot(*normal, *binormal);
    // What is left after removing the tangent and normal parts is close to zero when the binormal
    // lay in their plane; the cross product then completes the basis.
    length = Magnitude(*binormal);
    if (length > 1e-5f)
        *binormal /= length;
    else
        *binormal = Cross(*normal, *tangent);
}

Vector3f Vector3Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;
    // Direction and length are interpolated apart: from (1, 0, 0) to (0, 2, 0) at t = 0.5 the
    // angle is 45 degrees and the length 1.5.
    float cosAB = Dot(a, b) / (la * lb);
    if (cosAB > 0.99999f)
        return a * (1.0f - t) + b * t;

    Vector3f axis;
    float angle;
    // Opposite vectors have a vanishing cross product, so a perpendicular of a serves as the axis
    // of the half turn.
    if (cosAB < -0.99999f)
    {
        axis = OrthoNormalVector(a / la);
        angle = t * 3.1415927f;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(cosAB) * t;
    }
    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    Vector3f direction = rotation.MultiplyVector3(a / la);
    return direction * (la * (1.0f - t) + lb * t);
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];

    int lead = 0;
    if (std::fabs(c[1]) > std::fabs(c[0]))
        lead = 1;
    if (std::fabs(c[2]) > std::fabs(c[lead]))
        lead = 2;
    float leader = c[lead];
    if (leader == 0.0f)
    {
        outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }
    // Dividing by the largest component keeps both ratios within -1 to 1, so their squares cannot
    // overflow. For (0, 3, -4) the leader is -4, the ratios are 0 and -0.75, m is 0.8, the result
    // is (0, 0.6, -0.8) and the inverse length 0.2.
    int i1 = (lead + 1) % 3, i2 = (lead + 2) % 3;
    float a = c[i1] / leader;
    float b = c[i2] / leader;
    float m = float(1.0 / std::sqrt(double(a) * a + double(b) * b + 1.0));
    Vector3f r;
    r[lead] = leader < 0.0f ? -m : m;
    // The two ratios carry the sign of their component relative to the leader.
    r[i1] = a * r[lead];
    r[i2] = b * r[lead];
    outInverseLength = m / std::fabs(leader);
    return r;
}
