#pragma once

// The regions obstacles block when they carve a tile: each shape grown
// sideways by the agent radius and down by the agent height, as a convex
// set of planes (inside: normal . p + distance <= 0 for every plane), and
// the 2D outline routines carving shares.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

enum NavMeshCarveShapeKind : int32_t
{
    kCarveShapeCapsule = 0,
    kCarveShapeBox = 1,
};

// Built by the obstacle, read by carving; any other kind value is ignored.
struct NavMeshCarveShape
{
    int32_t shape;
    Vector3f center;
    Vector3f extents; // half sizes; a capsule takes max(x, z) as radius, y as half height
    Vector3f xAxis, yAxis, zAxis;
    MinMaxAABB bounds;
};

// More planes than this and the shape is skipped: a grown outline of the
// 34-point capsule cloud stays far below it.
constexpr int kCarveMaxHullPlanes = 128;

// turn(a, b, p) > 0 when p lies left of a -> b in the winding of tile polygons.
inline float CarveTurn(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    return (b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y);
}

// Shapes of one tile go by centre x, z, y, the larger one first at one centre.
bool CompareCarveShapes(const NavMeshCarveShape& a, const NavMeshCarveShape& b);

// Monotone chain hull of (x, z) points held as Vector2f (y holds z); sorts
// `points`. Collinear and repeated points drop out; every corner turns > 0.
// A non-finite point gives an empty hull.
void ConvexHull2D(dynamic_array<Vector2f>& out, dynamic_array<Vector2f>& points);

// One pass removing vertices of a closed outline closer than `tolerance`
// to the segment between their neighbours; never below 2 vertices.
void SimplifyPolygon(dynamic_array<Vector2f>& polygon, float tolerance);

// `center` is the tile centre the planes are relative to; h and r the bake's
// walkable height and radius. False when no hull can be built (too few
// outline points, non-finite input or too many planes): the planes are
// then not to be used.
bool BuildObstacleHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center,
                       const Vector3f* points, int pointCount, float h, float r);
bool BuildCapsuleHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center, float h,
                      float r);
bool BuildBoxHull(dynamic_array<Plane>& planes, const NavMeshCarveShape& shape, const Vector3f& center, float h,
                  float r);

// The shape's point clouds relative to `center`: 34 and 8 points.
constexpr int kCarveCapsulePointCount = 34;
constexpr int kCarveBoxPointCount = 8;
void CarveCapsulePoints(Vector3f* out, const NavMeshCarveShape& shape, const Vector3f& center);
void CarveBoxPoints(Vector3f* out, const NavMeshCarveShape& shape, const Vector3f& center);
