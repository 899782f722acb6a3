#pragma once

// Spatial queries against the 2D world: ray casts between two points or
// along a direction, the intersection of a 3D (picking) ray with the 2D
// colliders, and the colliders containing a point. All filter by layer
// mask, by depth (the world z of the collider's Transform), by the trigger
// switch of Physics2DSettings and by an optional ignored collider. Queries
// never fail: bad input gives no hits. Infinite distances become 100000.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Player/RaycastHit.h"

class Collider2D;

// Along a direction: at most maxHits hits, nearest first.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored,
              bool forceStartInColliders, RaycastHit2D* out, int maxHits, float distance, float minDepth,
              float maxDepth);
// Between two points; every hit (one per collider, its nearest), nearest first.
int Raycast2DSegment(const Vector2f& start, const Vector2f& end, int32_t layerMask, const Collider2D* ignored,
                     bool forceStartInColliders, dynamic_array<RaycastHit2D>& out, float minDepth, float maxDepth);
// The 3D ray against the colliders between the ray's start and end z,
// nearest plane first.
int GetRayIntersection2D(const Ray3D& ray, int32_t layerMask, const Collider2D* ignored,
                         dynamic_array<RaycastHit2D>& out, float distance);
// A circle of `radius` swept along the direction: at most maxHits hits by
// time of impact; with ignoreWholeBody every collider of the ignored
// collider's body is left out. Radius 0.0001 or less finds nothing.
int CircleCast2D(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, const Collider2D* ignored,
                 bool ignoreWholeBody, RaycastHit2D* out, int maxHits, float radius, float distance, float minDepth,
                 float maxDepth);
// The colliders containing the point, by ascending z.
int OverlapPoint2D(const Vector2f& point, int32_t layerMask, const Collider2D* ignored,
                   dynamic_array<Collider2D*>& out, float minDepth, float maxDepth);

// The particle system's 2D world collisions: per lane of `blocks` whose
// particle index is below `count`, a circle of the lane's radius cast from
// its start to its end (x, y), any depth; a hit appends one record.
void ParticleCollisionCasts(const SweepSegmentPacket* blocks, size_t blockCount, size_t count,
                            dynamic_array<SphereSweepContact>& out, int32_t layerMask);
// The particle trigger test: a lane's result word becomes 1 when a fixture
// of a listed collider contains its start or the segment to its end
// crosses that fixture's first child; others are left as they were.
void TestParticlesInsideColliders(SweepTestPacket* blocks, size_t blockCount, Collider2D* const* colliders,
                                  int colliderCount);
