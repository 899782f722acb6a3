#pragma once

// The collision steps shared by the planes and world paths of the
// collision module, open to the update and the tests.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include "Runtime/Player/RaycastHit.h"

class IPhysics2D;
class IRaycast;

// Four rays side by side, one batch lane per particle.
using RayBatchGroup = SweepSegmentPacket;

// What one collision update hands its steps.
struct CollisionParameters
{
    float minKillSpeed2 = 0.0f;
    float maxKillSpeed2 = 0.0f;
    float halfRadiusScale = 0.5f;
    // Medium and low quality world collision only.
    CollisionVoxelCache* cache = nullptr;
    IRaycast* raycast = nullptr;
    // World collision in 2D mode casts here instead.
    IPhysics2D* physics2D = nullptr;
    size_t windowStart = 0;
    float voxelSize = 0.5f;
};

// size (the largest axis with 3D sizes) * radiusScale * 0.5.
float ParticleCollisionRadius(const ParticleArrays& p, size_t i, float halfRadiusScale);

// The hits of one step: planes, or the world through the query present.
void CollectCollisions(dynamic_array<CollisionHit>& hits, const CollisionModule& module,
                       const ParticleMainSettings& settings, ParticlePlaybackState& state, const ParticleArrays& p,
                       const CollisionParameters& params, size_t first, const float dt4[4]);

// One hit per particle of [first, count): the first plane its sphere
// touches or lies behind while it moves toward or away from it.
void CollideWithPlanes(dynamic_array<CollisionHit>& hits, const ParticlePlaybackState& state, const ParticleArrays& p,
                       size_t first, float halfRadiusScale);

// The hits of [first, count) from the physics world: every particle at high
// quality, a rolling window under the ray budget otherwise, the rest from
// the voxel cache.
void CollideWithWorld(dynamic_array<CollisionHit>& hits, const ParticleMainSettings& settings,
                      ParticlePlaybackState& state, const ParticleArrays& p, const CollisionParameters& params,
                      size_t first, uint32_t layerMask, bool dynamic, int32_t maxShapes, bool interior,
                      const float dt4[4]);
void CollideWithCache(dynamic_array<CollisionHit>& hits, const ParticleMainSettings& settings,
                      const ParticlePlaybackState& state, const ParticleArrays& p, const CollisionParameters& params,
                      size_t from, size_t to, const float dt4[4]);

// Ages, kills, reflects and reports the hit particles, last hit first.
void ApplyCollisionResponse(CollisionModule& module, const CollisionParameters& params,
                            const ParticleMainSettings& settings, const ParticlePlaybackState& state, ParticleArrays& p,
                            const dynamic_array<CollisionHit>& hits, const float dt4[4], ParticleSystem* system);
