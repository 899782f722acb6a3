#pragma once

// Helpers the crowd's phase files share: small vector maths in the x-z
// plane and the corridor operations. Only the crowd's own files include it.

#include <cmath>
#include <cstdint>

#include "Runtime/Navigation/Crowd.h"

namespace crowd
{
inline void Copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
inline float DistSqr2D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    return dx * dx + dz * dz;
}
inline float Dist3D(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline float Length3(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
inline float LengthSqr3(const float* v)
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}
// cross(a, b) = a.x b.z - a.z b.x of horizontal vectors given as (x, z).
inline float Cross2(float ax, float az, float bx, float bz)
{
    return ax * bz - az * bx;
}

void CorridorReset(PolygonCorridor& c, NavPolyRef ref, const float* point);
void SetCorridor(PolygonCorridor& c, const float* target, const dtNavMeshQuery& query, const NavPolyRef* refs, int n,
                 bool partial);
void MovePosition(PolygonCorridor& c, const float* point, const dtNavMeshQuery& query,
                          const dtQueryFilter& filter);
bool RetargetWithinEndPolygon(PolygonCorridor& c, NavPolyRef ref, const float* point);
void OptimizeShortcut(PolygonCorridor& c, const float* point, const dtNavMeshQuery& query,
                              const dtQueryFilter& filter);
bool OptimizeTopology(PolygonCorridor& c, dtNavMeshQuery& query, const dtQueryFilter& filter);
NavStatus FindCorridorCorners(CrowdMember& m, const dtNavMeshQuery& query);
float RemainingDistance(const CrowdMember& m, const float* position);
// Both return the new count.
int MergeStartMoved(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int m);
int MergeStartShortcut(NavPolyRef* path, int n, int capacity, const NavPolyRef* visited, int m);

void EmptyWalls(WallNeighbourhood& walls);

// Cross-sections of an obstacle for the height range [lo, hi]: 0, 1 or 2
// points (x, z pairs) with a radius; a convex hull of up to 24 points.
int SliceCapsule(const CrowdObstacle& o, float lo, float hi, float* points, float& radius);
int SliceBox(const CrowdObstacle& o, float lo, float hi, float* hull);

// New velocity into `out` (y 0); the number of candidates costed.
struct AvoidanceSampler;
} // namespace crowd
