/*
 * Implements a capsule as a two-vertex polygon with a radius, along with the segment, skin and
 * area helpers around it. SetAsSegment writes the polygon's fields directly, and the queries then
 * treat everything within the radius of that segment as solid. The shape still reports the polygon
 * type, so IsCapsule has to be asked before code branches on the type. The skin radius is one
 * shared value, read when a capsule is constructed; changing it later leaves existing capsules as
 * they are.
 */
#include "Runtime/Physics2D/Library/CapsuleShape.h"

#include <cmath>
#include <new>

#include <box2d/b2_block_allocator.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>

namespace
{
float g_SkinRadius = b2_polygonRadius;
constexpr float kEpsilon = 1.1920929e-7f;

// A vector too short to divide by comes back unchanged, so the result may be shorter than a unit.
b2Vec2 NormalisedOrSelf(const b2Vec2& v)
{
    const float length = v.Length();
    return length < kEpsilon ? v : b2Vec2(v.x / length, v.y / length);
}

// Crossing from the segment's right-hand side only.
bool RaySegmentOneSided(const b2Vec2& a, const b2Vec2& b, const b2Vec2& p1, const b2Vec2& p2, float maxFraction,
                        b2RayCastOutput* output)
{
    const b2Vec2 d = p2 - p1, e = b - a;
    // Negative only when the ray heads from the right-hand side to the left, so parallel rays and
    // rays from the left stop here. For a = (0, 0), b = (2, 0) and a ray from (1, -1) to (1, 1),
    // den is -4 and num is 2: fraction 0.5, normal (0, -1).
    const float den = d.x * e.y - d.y * e.x;
    if (!(den < -0.000011920929f))
        return false;
    const b2Vec2 s = p1 - a;
    const float num = s.x * e.y - s.y * e.x;
    if (num < 0.0f || num > maxFraction * -den)
        return false;
    const float along = (s.x * d.y - s.y * d.x) / -den;
    if (along < -0.000011920929f || along > 1.0000119f)
        return false;
    output->fraction = num / -den;
    output->normal = NormalisedOrSelf(b2Vec2(e.y, -e.x));
    return true;
}
} // namespace

float GetPolygonSkinRadius()
{
    return g_SkinRadius;
}
void SetPolygonSkinRadius(float radius)
{
    g_SkinRadius = radius;
}

// Leaves m_radius to the caller. For p = (0, 0) and q = (2, 0) the normals are (0, -1) and (0, 1);
// when the points coincide both are practically zero.
void SetAsSegment(b2PolygonShape& polygon, const b2Vec2& p, const b2Vec2& q)
{
    polygon.m_count = 2;
    polygon.m_vertices[0] = p;
    polygon.m_vertices[1] = q;
    polygon.m_centroid = 0.5f * (p + q);
    const b2Vec2 n = NormalisedOrSelf(b2Vec2(q.y - p.y, -(q.x - p.x)));
    polygon.m_normals[0] = n;
    polygon.m_normals[1] = -n;
}

b2CapsuleShape::b2CapsuleShape()
{
    m_radius = g_SkinRadius;
    SetAsSegment(*this, b2Vec2(0, 0), b2Vec2(0, 0));
}

void b2CapsuleShape::Set(const b2Vec2& vertex1, const b2Vec2& vertex2, float radius)
{
    SetAsSegment(*this, vertex1, vertex2);
    m_radius = radius;
}

// Without this override the polygon's Clone would copy only the base part, and IsCapsule would be
// false for the copy. The library releases polygon-type shapes by the size of b2PolygonShape, so
// the capsule must not grow beyond it.
b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(sizeof(b2CapsuleShape));
    return new (memory) b2CapsuleShape(*this);
}

bool b2CapsuleShape::TestPoint(const b2Transform& transform, const b2Vec2& p) const
{
    const b2Vec2 q = b2MulT(transform, p);
    const b2Vec2 a = m_vertices[0], ab = m_vertices[1] - m_vertices[0];
    const float lengthSquared = b2Dot(ab, ab);
    b2Vec2 c = a;
    // Below kEpsilon squared the capsule counts as a circle around its first vertex, which avoids
    // dividing by a length near zero.
    if (!(lengthSquared < 1.4210855e-14f))
    {
        float t = b2Dot(q - a, ab) / lengthSquared;
        t = t <= 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        c = a + t * ab;
    }
    const b2Vec2 d = c - q;
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                             int32) const
{
    const b2Vec2 p1 = input.p1, p2 = input.p2;
    // A ray starting inside reports no hit.
    if (TestPoint(transform, p1))
        return false;
    const b2Vec2 a = b2Mul(transform, m_vertices[0]), b = b2Mul(transform, m_vertices[1]);
    const b2Vec2 e = b - a;
    const float r = m_radius;
    const float C = e.x * (a.y - p1.y) - e.y * (a.x - p1.x);
    const float eLengthSquared = b2Dot(e, e);
    // C divided by the segment's length is p1's signed distance from the axis line, so the sides
    // are tried only from beyond the radius. A zero-length segment fails this test too, which
    // protects the division below.
    if (C * C > eLengthSquared * r * r)
    {
        const float eLength = std::sqrt(eLengthSquared);
        const b2Vec2 n(e.y * r / eLength, -e.x * r / eLength);
        // On the other side the ends are swapped, so that outside stays on the right, as
        // RaySegmentOneSided needs.
        const bool hit = C >= 0.0f ? RaySegmentOneSided(a + n, b + n, p1, p2, input.maxFraction, output)
                                   : RaySegmentOneSided(b - n, a - n, p1, p2, input.maxFraction, output);
        if (hit)
            return true;
    }
    const b2Vec2 d = p2 - p1;
    const float dd = b2Dot(d, d);
    if (dd < kEpsilon)
        return false;
    const b2Vec2 toB = b - p1, toA = a - p1;
    // The end nearer to p1 is tried first, because the first hit is returned.
    const b2Vec2 caps[2] = {b2Dot(toB, toB) < b2Dot(toA, toA) ? b : a, b2Dot(toB, toB) < b2Dot(toA, toA) ? a : b};
    for (const b2Vec2& centre : caps)
    {
        const b2Vec2 s = p1 - centre;
        const float m = b2Dot(s, d);
        const float sigma = m * m - dd * (b2Dot(s, s) - r * r);
        if (sigma < 0.0f)
            continue;
        // The entry point of the ray is at -root / dd. From (5, 0) to (0, 0) against centre (2, 0)
        // and radius 0.5, m is -15 and sigma 6.25, so root is -12.5 and the fraction 12.5 / 25 =
        // 0.5.
        const float root = m + std::sqrt(sigma);
        if (root <= 0.0f && -root <= input.maxFraction * dd)
        {
            output->fraction = -root / dd;
            output->normal = NormalisedOrSelf(s + output->fraction * d);
            return true;
        }
    }
    return false;
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32) const
{
    const b2Vec2 a = b2Mul(transform, m_vertices[0]), b = b2Mul(transform, m_vertices[1]);
    const b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = b2Min(a, b) - r;
    aabb->upperBound = b2Max(a, b) + r;
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float density) const
{
    const b2Vec2 a = m_vertices[0], b = m_vertices[1];
    const float length = (b - a).Length(), r = m_radius;
    const float pi = b2_pi;
    // The middle part counts length × r, as the engine always has.
    massData->mass = density * (length * r + pi * r * r);
    massData->center = 0.5f * (a + b);
    const float box = density * length * r, disc = density * pi * r * r;
    // Adds the middle part, the two half discs set off by half the length, and the shift to the
    // shape's origin, about which the library expects the inertia.
    massData->I = box * (length * length + r * r) / 12.0f + disc * (length * length / 4.0f + r * r / 2.0f) +
                  massData->mass * b2Dot(massData->center, massData->center);
}

bool IsCapsule(const b2Shape* shape)
{
    return shape != nullptr && shape->GetType() == b2Shape::e_polygon &&
           dynamic_cast<const b2CapsuleShape*>(shape) != nullptr;
}

// The capsule branch must precede the switch, and its formula must match ComputeMass at density 1.
// Edges and chains have no area and give 0.
float ShapeArea(const b2Shape& shape)
{
    if (IsCapsule(&shape))
    {
        const auto& c = static_cast<const b2CapsuleShape&>(shape);
        const float length = (c.GetVertex2() - c.GetVertex1()).Length();
        return length * c.m_radius + b2_pi * c.m_radius * c.m_radius;
    }
    switch (shape.GetType())
    {
    case b2Shape::e_circle:
        return b2_pi * shape.m_radius * shape.m_radius;
    case b2Shape::e_polygon:
    {
        b2MassData mass;
        shape.ComputeMass(&mass, 1.0f);
        return mass.mass;
    }
    default:
        return 0.0f;
    }
}
