// World collision of particles: each particle's step becomes a swept sphere,
// four to a packet, cast in one batch through the ray-cast interface; at
// medium and low quality only a window under the frame's ray budget is cast
// and the rest is served from the voxel cache.
#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/ParticleCollisionQueries.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Player/RaycastInterface.h"

namespace
{
Vector3f Position(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

Vector3f Velocity(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                    p.velocity[2][i] + p.animatedVelocity[2][i]);
}

void SetLane(SweepSegmentPacket& g, int lane, int32_t id, const Vector3f& s, const Vector3f& e, float r)
{
    g.laneId[lane] = id;
    g.startX[lane] = s.x;
    g.startY[lane] = s.y;
    g.startZ[lane] = s.z;
    g.endX[lane] = e.x;
    g.endY[lane] = e.y;
    g.endZ[lane] = e.z;
    g.radius[lane] = r;
}

float Dot3(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// An orthonormal basis of the matrix's turn: normals come back unscaled.
void OrthonormalBasis(const Matrix4x4f& m, Vector3f& a, Vector3f& b, Vector3f& c)
{
    // Gram-Schmidt on the X and Y axes, with their cross product as the third. Axes (2,0,0) and
    // (1,3,0) give a = (1,0,0), a rest of (0,3,0), b = (0,1,0) and c = (0,0,1). The negated
    // comparisons also catch NaN, so a degenerate matrix falls back to unit axes instead of
    // dividing by zero.
    const Vector3f x = m.GetAxisX(), y = m.GetAxisY();
    const float lx = std::sqrt(Dot3(x, x));
    if (!(lx > 1e-30f))
    {
        a = Vector3f(1.0f, 0.0f, 0.0f);
        b = Vector3f(0.0f, 1.0f, 0.0f);
    }
    else
    {
        a = x * (1.0f / lx);
        const Vector3f rest = y - a * Dot3(a, y);
        const float lb = std::sqrt(Dot3(rest, rest));
        if (!(lb > 1e-30f))
        {
            a = Vector3f(1.0f, 0.0f, 0.0f);
            b = Vector3f(0.0f, 1.0f, 0.0f);
        }
        else
            b = rest * (1.0f / lb);
    }
    c = Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
} // namespace

void CollideWithWorld(dynamic_array<CollisionHit>& hits, const ParticleMainSettings& settings,
                      ParticlePlaybackState& state, const ParticleArrays& p, const CollisionParameters& params,
                      size_t first, uint32_t layerMask, bool dynamic, int32_t maxShapes, bool interior,
                      const float dt4[4])
{
    const size_t count = p.count();
    const uint64_t budget = state.raycastBudgetThisUpdate;
    const bool cached = params.cache != nullptr;
    // With a cache, the cast covers only a window that starts at windowStart and is at most as
    // long as the budget; without one, all particles from first on are cast whatever the budget.
    // The sum is taken in 64 bits so that it does not wrap at 32.
    const size_t off = cached ? params.windowStart : first;
    const size_t end = cached ? size_t(std::min<uint64_t>(count, uint64_t(off) + budget)) : count;
    const size_t cast = end > off ? end - off : 0;
    // The cursor moves by the whole budget even when the particle count cuts the window short. A
    // start of 40, a budget of 102 and 100 particles give 60 casts and a cursor of 142; the 42
    // unused rays are rounded up to 44, a whole number of packets. Testing budget > cast keeps the
    // unsigned subtraction from wrapping.
    state.raycastCursor = uint64_t(params.windowStart) + budget;
    state.raycastBudgetThisUpdate = budget > cast ? ((budget - cast) + 3) & ~uint64_t(3) : 0;
    const bool world = settings.moveWithTransform == 1;
    const float v = CollisionVoxelCache::UsableVoxelSize(params.voxelSize);
    const float probe = std::max(v, 4.0f * v);

    if (cast > 0 && (params.raycast != nullptr || params.physics2D != nullptr))
    {
        dynamic_array<SweepSegmentPacket> batch(kMemTempAlloc);
        // Five rays need (5 + 3) / 4 = 2 packets. The memory starts uninitialized, so the loop and
        // the fill of the spare lanes below must together write all lanes.
        batch.resize_uninitialized((cast + 3) / 4);
        // Lane ids count from the window start: the query sees `cast` rays.
        for (size_t k = 0; k < cast; ++k)
        {
            const size_t i = off + k;
            const Vector3f position = Position(p, i);
            const Vector3f start = position - Velocity(p, i) * dt4[k & 3];
            Vector3f stop = position;
            // With a cache the ray gets the probe length instead of the length of the particle's
            // own path: a move of 0.5 with a probe of 2 is stretched by a factor of 4 in the same
            // direction.
            if (cached)
            {
                const Vector3f d = position - start;
                const float length = std::sqrt(Dot3(d, d));
                // A particle that did not move probes nowhere: its ray has no length.
                stop = length > 0.0f ? start + d * (probe / length) : start;
            }
            SetLane(batch[k / 4], int(k & 3), int32_t(k), world ? start : state.emitterMatrix.MultiplyPoint3(start),
                    world ? stop : state.emitterMatrix.MultiplyPoint3(stop),
                    ParticleCollisionRadius(p, i, params.halfRadiusScale));
        }
        // Spare lanes repeat their group's first ray with an id past the end.
        if (const size_t used = cast & 3; used != 0)
        {
            SweepSegmentPacket& g = batch[cast / 4];
            // With five rays, lanes 1 to 3 of the second packet get id 5. Contacts on them fail
            // the laneId test below, so the padding yields no hits.
            for (size_t lane = used; lane < 4; ++lane)
                SetLane(g, int(lane), int32_t(cast), Vector3f(g.startX[0], g.startY[0], g.startZ[0]),
                        Vector3f(g.endX[0], g.endY[0], g.endZ[0]), g.radius[0]);
        }
        dynamic_array<SphereSweepContact> contacts(kMemTempAlloc);
        if (params.raycast != nullptr)
            params.raycast->BatchedSphereSweep(batch.data(), int(cast), contacts, int32_t(layerMask), dynamic,
                                               maxShapes, 0, interior);
        else
            params.physics2D->ParticleCollisionCasts(batch.data(), batch.size(), cast, contacts, int32_t(layerMask));
        // The emitter's basis, read only outside world space.
        Vector3f a(1.0f, 0.0f, 0.0f), b(0.0f, 1.0f, 0.0f), c(0.0f, 0.0f, 1.0f);
        if (!world)
            OrthonormalBasis(state.emitterInverse, a, b, c);
        for (const SphereSweepContact& contact : contacts)
        {
            if (contact.laneId < 0 || size_t(contact.laneId) >= cast)
                continue;
            CollisionHit hit;
            hit.index = int32_t(off + size_t(contact.laneId));
            // The rays were cast in world space, and start and delta stay there. Only point and
            // normal go back to emitter space, because that is where the particles live when world
            // is false.
            hit.start = contact.start;
            hit.delta = contact.direction;
            hit.normal = contact.normal;
            hit.point = contact.sphereCentre;
            hit.colliderId = contact.colliderInstanceID;
            hit.bodyId = contact.bodyInstanceID;
            if (!world)
            {
                hit.point = state.emitterInverse.MultiplyPoint3(hit.point);
                const Vector3f n = hit.normal;
                hit.normal = a * n.x + b * n.y + c * n.z;
            }
            // Stored after the conversion: the cache is fed a world-space ray but hands back
            // normal and point in the particles' space, which CollideWithCache puts into its hits
            // unconverted.
            if (cached)
                params.cache->Insert(hit.start, hit.delta, hit.normal, hit.point, hit.colliderId, hit.bodyId, v);
            hits.push_back(hit);
        }
    }
    if (cached)
    {
        // The particles not cast lie on both sides of the window: with first 0, a window of 40 to
        // 99 and 200 particles, these are 0 to 39 and 100 to 199. A window that starts past the
        // count leaves the second range empty. Cached hits follow the cast ones, so hits need not
        // be in index order.
        CollideWithCache(hits, settings, state, p, params, first, std::min(off, count), dt4);
        CollideWithCache(hits, settings, state, p, params, std::max(end, first), count, dt4);
    }
}

void CollideWithCache(dynamic_array<CollisionHit>& hits, const ParticleMainSettings& settings,
                      const ParticlePlaybackState& state, const ParticleArrays& p, const CollisionParameters& params,
                      size_t from, size_t to, const float dt4[4])
{
    if (params.cache == nullptr)
        return;
    const bool world = settings.moveWithTransform == 1;
    for (size_t i = from; i < to; ++i)
    {
        const Vector3f position = Position(p, i);
        Vector3f start = position - Velocity(p, i) * dt4[(i - from) & 3];
        Vector3f stop = position;
        if (!world)
        {
            start = state.emitterMatrix.MultiplyPoint3(start);
            stop = state.emitterMatrix.MultiplyPoint3(stop);
        }
        CollisionHit hit;
        // A miss adds no hit, so the particle gets no world collision from this call. The ray must
        // be in world space here, like those given to Insert.
        if (params.cache->Lookup(start, stop - start, hit.normal, hit.point, hit.colliderId, hit.bodyId,
                                 params.voxelSize))
        {
            hit.index = int32_t(i);
            hit.start = start;
            hit.delta = stop - start;
            hits.push_back(hit);
        }
    }
}
