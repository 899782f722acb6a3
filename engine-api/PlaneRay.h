#pragma once

// ZazavEngine.Plane (the points p with dot(normal, p) + distance = 0) and
// ZazavEngine.Ray (an origin and a unit or zero direction), for picking.

#include "engine-api/Vector3.h"

namespace ZazavEngine
{
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // A direction of length 1e-5 or less becomes zero.
    static Ray New(Vector3 origin, Vector3 direction) { return Ray{origin, direction.get_normalized()}; }
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const
    {
        return Vector3::op_Addition(m_Origin, Vector3::op_Multiply(m_Direction, distance));
    }
    script::String* ToString() const;
};

struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The distance comes from the normal as given, before normalising: the
    // two agree only for a unit normal.
    static Plane New(Vector3 inNormal, Vector3 inPoint)
    {
        return Plane{Vector3::Normalize(inNormal), -Vector3::Dot(inNormal, inPoint)};
    }
    static Plane New(Vector3 a, Vector3 b, Vector3 c)
    {
        Vector3 normal =
            Vector3::Normalize(Vector3::Cross(Vector3::op_Subtraction(b, a), Vector3::op_Subtraction(c, a)));
        return Plane{normal, -Vector3::Dot(normal, a)};
    }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(m_Normal, p) + m_Distance; }
    // enter is written on every path; true only for a hit strictly ahead.
    bool Raycast(const Ray& ray, float& enter) const
    {
        float vdot = Vector3::Dot(ray.m_Direction, m_Normal);
        float ndot = Vector3::Dot(ray.m_Origin, m_Normal);
        if (MathUtil::ApproxEqual(vdot, 0.0f))
        {
            enter = 0.0f;
            return false;
        }
        enter = (-ndot - m_Distance) / vdot;
        return enter > 0.0f;
    }
};

void RegisterRay(script::ImageBuilder& image);
void RegisterPlane(script::ImageBuilder& image);
} // namespace ZazavEngine
