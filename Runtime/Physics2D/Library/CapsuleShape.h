#pragma once

// The capsule the engine adds to the 2D library: a segment with a radius.
// The library frees a polygon fixture's shape by the polygon's size and
// dispatches contacts by the polygon type, so the capsule is a polygon of
// two vertices (the segment, as SetAsSegment builds it) with no field of its
// own; IsCapsule tells the two apart. Contacts and the distance proxy see it
// as a rounded segment, which is what the library makes of a two-vertex
// polygon with a radius.

#include <box2d/b2_polygon_shape.h>

// The polygon skin radius the engine's shapes get; written by the 2D
// settings (their minimum penetration), the library's 0.01 before.
float GetPolygonSkinRadius();
void SetPolygonSkinRadius(float radius);

// A two-vertex polygon p..q with normals facing both ways; the radius is left.
void SetAsSegment(b2PolygonShape& polygon, const b2Vec2& p, const b2Vec2& q);

class b2CapsuleShape : public b2PolygonShape
{
public:
    b2CapsuleShape();
    void Set(const b2Vec2& vertex1, const b2Vec2& vertex2, float radius);
    const b2Vec2& GetVertex1() const { return m_vertices[0]; }
    const b2Vec2& GetVertex2() const { return m_vertices[1]; }

    b2Shape* Clone(b2BlockAllocator* allocator) const override;
    int32 GetChildCount() const override { return 1; }
    bool TestPoint(const b2Transform& transform, const b2Vec2& p) const override;
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                 int32 childIndex) const override;
    void ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32 childIndex) const override;
    void ComputeMass(b2MassData* massData, float density) const override;
};
static_assert(sizeof(b2CapsuleShape) == sizeof(b2PolygonShape), "the library frees capsules as polygons");

bool IsCapsule(const b2Shape* shape);
// The shape's area, the fifth value of the engine's mass data.
float ShapeArea(const b2Shape& shape);
