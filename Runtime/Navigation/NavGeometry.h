#pragma once

// Geometry on 3-float points (x, y, z) shared by the container, the queries,
// the crowd and carving. "2D" is the x-z plane (y is up and ignored). A
// polygon is `count` consecutive points; edge j runs from vertex j to the
// next (the last back to vertex 0). Pure, allocation-free.

void closestPointOnTriangle(float* out, const float* p, const float* a, const float* b, const float* c);
bool intersectSegmentPolygon2D(const float* p0, const float* p1, const float* verts, int count, float& tmin,
                               float& tmax, int& segMin, int& segMax);
float segmentDistanceSqr2D(const float* p, const float* a, const float* b, float& t);
float segmentDistanceSqr3D(const float* p, const float* a, const float* b, float& t);
bool triangleHeightAt(const float* p, const float* a, const float* b, const float* c, float& height);
bool pointInConvexPolygon(const float* p, const float* verts, int count);
// outDistSqr and outT hold `count` entries.
bool polygonEdgeDistances(const float* p, const float* verts, int count, float* outDistSqr, float* outT);
bool convexPolygonsOverlap2D(const float* polyA, int countA, const float* polyB, int countB);
void projectPolygon(const float* axis, const float* verts, int count, float& outMin, float& outMax);
// out holds 8 points (24 floats).
void orientedBoxCorners(float* out, const float* centre, const float* halfExtents, const float* axisX,
                        const float* axisY, const float* axisZ);
