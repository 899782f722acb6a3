#pragma once

// Planes, rays and spheres. A point p is on the positive (inside) side of a
// plane when Dot(normal, p) + distance >= 0.

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Through a point, normal as given (not normalised).
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& p)
    {
        normal = n;
        distance = -Dot(n, p);
    }
};

struct Ray
{
    Vector3f origin;
    Vector3f direction; // not necessarily unit
    Vector3f GetPoint(float t) const { return origin + direction * t; }
};

struct Sphere
{
    Vector3f center;
    float radius;
};
