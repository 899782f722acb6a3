#pragma once

// Plane tests of boxes and spheres (scalar and four planes at a time),
// frustum corners and bounding spheres, polygon clipping, and ray, segment
// and triangle intersections. Each test keeps its own convention for
// touching: a box touching a plane is inside; a direction parallel to a
// plane within 1e-6 misses it.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"

class Matrix4x4f;

// Four consecutive planes in structure-of-arrays form.
struct OptimizedPlaneBlock
{
    float nx[4], ny[4], nz[4], d[4];
};

// Sign vectors set up with the unit; their readers live elsewhere.
extern const Vector4f kIntersectionSignVectors[12];

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlaneCount(const Plane* planes, int count, const AABB& box);
// Returns count rounded up to a multiple of four; out holds that many / 4 blocks.
int PrepareOptimizedPlanes(const Plane* planes, int count, OptimizedPlaneBlock* out);
bool IntersectAABBOptimizedPlanes(const AABB& box, const OptimizedPlaneBlock* blocks, int roundedCount);
bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const OptimizedPlaneBlock* blocks, int roundedCount);
float DistanceBehindPlanes(const Vector3f& p, const Plane* planes, int count);
// The box is in the local space of m; scaleClass as ComputeScaleClass gives.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleClass, const Sphere& sphere);

// Corners of the clip cube through m with division by w: 0-3 at z = -1,
// 4-7 at z = +1, each (-1,-1), (1,-1), (1,1), (-1,1).
void GetFrustumPoints(const Matrix4x4f& m, Vector3f out[8]);
void LerpFrustumPoints(const Vector3f in[8], float nearFraction, float farFraction, Vector3f out[8]);
void GetPyramidPoints(const Matrix4x4f& m, float distance, float cotangent, Vector3f out[5]);
void CalculateFrustumSliceBoundingSphere(const Vector3f points[8], Vector3f& center, float& radius);
void CircumsphereOfFourPoints(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              Vector3f& center, float& radius);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

enum
{
    kMaxClipVertices = 255
};
// out must hold kMaxClipVertices; intersections (optional) collects the
// crossing points created. True when any vertex was emitted.
bool ClipPolygonAgainstPlane(const Vector3f* in, int count, const Plane& plane, Vector3f* out, int& outCount,
                             dynamic_array<Vector3f>* intersections);
void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* polygonCounts, int polygonCount,
                                     const Plane& clipPlane, const Matrix4x4f& m, MinMaxAABB& bounds);
void ClipFrustumToBoxAndExtrude(const Vector3f frustum[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out);

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float* t);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f* point);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
Vector3f ClosestPointOnSegment(const Vector3f& p, const Vector3f& a, const Vector3f& b);
