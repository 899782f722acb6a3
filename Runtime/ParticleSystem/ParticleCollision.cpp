// The run-time side of the collision module: planes from transforms, the
// hits of a step against planes or the physics world (with the voxel cache
// of medium and low quality), and the response that ages, kills, reflects
// and reports the colliding particles.
#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/ParticleCollisionQueries.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Player/RaycastInterface.h"

namespace
{
// Components of 1e-5 or less count as 0; a zero normal becomes up with the
// distance dropped.
void NormalizePlaneRobust(Vector3f& n, float& distance)
{
    // A NaN component fails the comparison and becomes 0 as well, so only usable components reach
    // the length.
    Vector3f v(std::fabs(n.x) > 1e-5f ? n.x : 0.0f, std::fabs(n.y) > 1e-5f ? n.y : 0.0f,
               std::fabs(n.z) > 1e-5f ? n.z : 0.0f);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f))
    {
        n = Vector3f(0.0f, 1.0f, 0.0f);
        distance *= 0.0f;
        return;
    }
    // Normal and distance are divided by the same length, so the plane stays where it was: normal
    // (0, 2, 0) with distance -6 becomes (0, 1, 0) with -3, which is y = 3 both times.
    n = v * (1.0f / length);
    distance /= length;
}

float Dot3(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3f ParticlePosition(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
}

// Own velocity plus animated velocity, the motion the particle really makes.
// ApplyCollisionResponse takes the animated part off again before it stores a result, or that part
// would pile up in the own velocity.
Vector3f TotalVelocity(const ParticleArrays& p, size_t i)
{
    return Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                    p.velocity[2][i] + p.animatedVelocity[2][i]);
}
} // namespace

float ParticleCollisionRadius(const ParticleArrays& p, size_t i, float halfRadiusScale)
{
    float s = p.size[0][i];
    if (p.uses3DSize)
        s = std::fmax(s, std::fmax(p.size[1][i], p.size[2][i]));
    return s * halfRadiusScale;
}

void CollisionVoxelCache::Insert(const Vector3f& start, const Vector3f& delta, const Vector3f& normal,
                                 const Vector3f& point, int32_t colliderId, int32_t bodyId, float voxelSize)
{
    if (!(std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(start.z)))
        return;
    const float s[3] = {start.x, start.y, start.z}, d[3] = {delta.x, delta.y, delta.z};
    const float n[3] = {normal.x, normal.y, normal.z}, c[3] = {point.x, point.y, point.z};
    // The inner cache takes the point before the normal, the reverse of this method's own
    // parameters. Lookup unpacks its results in that same order.
    m_Cache.Insert(s, d, c, n, colliderId, bodyId, UsableVoxelSize(voxelSize));
}

bool CollisionVoxelCache::Lookup(const Vector3f& start, const Vector3f& delta, Vector3f& normal, Vector3f& point,
                                 int32_t& colliderId, int32_t& bodyId, float voxelSize) const
{
    if (!(std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(start.z)))
        return false;
    const float s[3] = {start.x, start.y, start.z}, d[3] = {delta.x, delta.y, delta.z};
    float n[3], c[3];
    // The voxel size goes through the same UsableVoxelSize as in Insert, so equal settings lead
    // both calls to the same grid. On a miss, normal and point keep what the caller had in them.
    if (!m_Cache.Find(s, d, UsableVoxelSize(voxelSize), c, n, &colliderId, &bodyId))
        return false;
    normal = Vector3f(n[0], n[1], n[2]);
    point = Vector3f(c[0], c[1], c[2]);
    return true;
}

// Rebuilds the planes in world space from scratch. PlanesToLocal then rewrites them in place, so
// it has to run once after each call of this one; a second run would apply the inverse matrix
// twice.
void CollisionModule::PreparePlanes(const ParticleMainSettings&, ParticlePlaybackState& state) const
{
    state.collisionPlanes.clear();
    state.collisionPlaneCount = 0;
    if (type != kPlanes)
        return;
    Transform* resolved[kMaxPlanes];
    int32_t n = 0;
    // Empty slots are squeezed out with the order kept: transforms in slots 0 and 3 become planes
    // 0 and 1. The order matters because CollideWithPlanes takes the first plane that matches.
    for (int k = 0; k < kMaxPlanes; ++k)
        if (Transform* t = planes[k])
            resolved[n++] = t;
    if (n == 0)
        return;
    state.collisionPlanes.resize_uninitialized(size_t(n));
    for (int32_t k = 0; k < n; ++k)
    {
        Vector3f position;
        Quaternionf q;
        resolved[k]->GetPositionAndRotation(position, q);
        // This is the transform's local up axis turned by q, the second column of the rotation
        // matrix. The identity (0, 0, 0, 1) gives (0, 1, 0).
        Vector3f normal(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                        2.0f * (q.y * q.z + q.w * q.x));
        // With this sign, dot(normal, x) + distance is the signed height of x over the plane. A
        // plane at y = 3 facing up gets -3, so a point at y = 5 has height 2.
        float distance = -Dot3(normal, position);
        NormalizePlaneRobust(normal, distance);
        state.collisionPlanes[size_t(k)] = CollisionPlane{normal, distance, resolved[k]->GetInstanceID()};
    }
    state.collisionPlaneCount = n;
}

void CollisionModule::PlanesToLocal(const ParticleMainSettings& settings, ParticlePlaybackState& state) const
{
    // With moveWithTransform at 1 the particles are handled in world space, so the planes already
    // match them. ApplyCollisionResponse makes the same test when it fills its events.
    if (type != kPlanes || settings.moveWithTransform == 1)
        return;
    const Matrix4x4f& inverse = state.emitterInverse;
    for (int32_t k = 0; k < state.collisionPlaneCount; ++k)
    {
        CollisionPlane& plane = state.collisionPlanes[size_t(k)];
        Vector3f n = inverse.MultiplyVector3(plane.normal);
        // The distance can't be carried over by itself, as the matrix may move and scale. A point
        // on the plane is transformed instead and the distance measured again from it; normal *
        // -distance lies on the plane only because the normal has unit length.
        const Vector3f p = inverse.MultiplyPoint3(plane.normal * -plane.distance);
        const float length = std::sqrt(Dot3(n, n));
        n = length > 1e-5f ? n * (1.0f / length) : Vector3f(0.0f, 0.0f, 1.0f);
        float distance = -Dot3(p, n);
        NormalizePlaneRobust(n, distance);
        plane.normal = n;
        plane.distance = distance;
    }
}

void CollisionModule::ReleasePlanes(ParticlePlaybackState& state)
{
    // Swapping with an empty temporary hands it the old storage, which is freed at the end of the
    // statement.
    dynamic_array<CollisionPlane>(kMemTempJobAlloc).swap(state.collisionPlanes);
    state.collisionPlaneCount = 0;
}

void CollideWithPlanes(dynamic_array<CollisionHit>& hits, const ParticlePlaybackState& state, const ParticleArrays& p,
                       size_t first, float halfRadiusScale)
{
    const size_t count = p.count();
    for (size_t i = first; i < count; ++i)
    {
        const Vector3f P = ParticlePosition(p, i);
        const Vector3f V = TotalVelocity(p, i);
        const float r = ParticleCollisionRadius(p, i, halfRadiusScale);
        for (int32_t k = 0; k < state.collisionPlaneCount; ++k)
        {
            const CollisionPlane& plane = state.collisionPlanes[size_t(k)];
            const float w = Dot3(plane.normal, P) + plane.distance;
            const float nv = Dot3(plane.normal, V);
            // A particle higher than its radius over the plane is clear of it. One moving exactly
            // along the plane is skipped too, since nv is the divisor below.
            if (w > r || nv == 0.0f)
                continue;
            // The contact is where the centre, slid along its velocity, is exactly r above the
            // plane. With r = 0.5, w = -0.5 and V = (0, -2, 0), the factor is 1 / -2 = -0.5, which
            // moves the centre up by 1 to height 0.5.
            hits.push_back(
                CollisionHit{int32_t(i), P, V, plane.normal, P + V * ((r - w) / nv), plane.instanceId, plane.instanceId});
            break;
        }
    }
}

void ApplyCollisionResponse(CollisionModule& module, const CollisionParameters& params, const ParticleMainSettings& settings,
                            const ParticlePlaybackState& state, ParticleArrays& p, const dynamic_array<CollisionHit>& hits,
                            const float dt4[4], ParticleSystem* system)
{
    const size_t h = hits.size();
    // Rounded up to whole blocks of four, one per random lane: 5 hits give 8. The spare lanes are
    // still drawn, so the generator advances by full blocks whatever the hit count.
    const size_t padded = (h + 3) & ~size_t(3);
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(padded * 3);
    float* oneMinusBounce = values.data();
    float* loss = oneMinusBounce + padded;
    float* oneMinusDampen = loss + padded;
    Xorshift128x4& random = module.collisionRandom;
    for (size_t block = 0; block < padded; block += 4)
    {
        // Each lane draws for bounce, then energy loss, then dampen. Changing this order changes
        // the outcome for a given seed.
        float fb[4], fl[4], fd[4];
        for (int lane = 0; lane < 4; ++lane)
            fb[lane] = RandomFactorFromBits(NextXorshift128(random.lane[lane]));
        for (int lane = 0; lane < 4; ++lane)
            fl[lane] = RandomFactorFromBits(NextXorshift128(random.lane[lane]));
        for (int lane = 0; lane < 4; ++lane)
            fd[lane] = RandomFactorFromBits(NextXorshift128(random.lane[lane]));
        for (int lane = 0; lane < 4; ++lane)
        {
            oneMinusBounce[block + lane] = 1.0f - EvaluateWithFactor(module.m_Bounce, 0.0f, fb[lane]);
            loss[block + lane] = EvaluateWithFactor(module.m_EnergyLossOnCollision, 0.0f, fl[lane]);
            oneMinusDampen[block + lane] = 1.0f - EvaluateWithFactor(module.m_Dampen, 0.0f, fd[lane]);
        }
    }

    const size_t startCount = p.count();
    const bool world = settings.moveWithTransform == 1;
    const float dt = dt4[0];
    for (size_t k = h; k-- > 0;)
    {
        const CollisionHit& hit = hits[k];
        const size_t i = size_t(hit.index);
        if (i >= p.count())
            continue;
        const Vector3f P = ParticlePosition(p, i);
        const Vector3f A(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
        const Vector3f V = TotalVelocity(p, i);
        Vector3f C = hit.point;
        const Vector3f n = hit.normal;
        // A hit rejected in this block leaves the particle as it is, with no ageing and no event,
        // though its random values have been spent.
        if (params.cache != nullptr)
        {
            // Cached and probe hits are tested against the real step.
            const Vector3f D = V * dt;
            const float S = Dot3(n, D);
            if (S >= 0.0f || std::fabs(S) < 1.1920929e-07f)
                continue;
            const Vector3f P0 = P - D;
            // The fraction of the step at which the path meets the plane; outside 0 to 1 it is not
            // met in this step. With an upward normal, contact height 0, start height 3 and a move
            // of -4, f is 0.75.
            const float f = -(Dot3(n, P0) - Dot3(n, C)) / S;
            if (f < 0.0f || f > 1.0f)
                continue;
            C = P0 + D * f;
        }
        float& age = p.agePercent[i];
        age += loss[k] * 100.0f;
        const float speed2 = Dot3(V, V);
        // Speeds are compared squared, using the velocity before the bounce. A kill only pushes
        // the age just past 100 here; the particle is still reflected and reported below.
        if (age > 100.0f || speed2 < params.minKillSpeed2 || speed2 > params.maxKillSpeed2)
            age = 100.00001f;

        // R is the part of the move that went past the contact. It is mirrored, dampened and cut
        // along the normal just like the velocity, so the particle ends on its new path.
        const Vector3f R = P - C;
        const Vector3f Rr = (R - n * (2.0f * Dot3(R, n))) * oneMinusDampen[k];
        const Vector3f newP = C + Rr - n * (oneMinusBounce[k] * Dot3(n, Rr));
        // Dampen scales the whole mirrored vector, bounce only its part along the normal. With n
        // up, V = (1, -2, 0) and both at 0.5, the mirrored (1, 2, 0) becomes (0.5, 1, 0) and then
        // (0.5, 0.5, 0).
        const Vector3f Vr = (V - n * (2.0f * Dot3(V, n))) * oneMinusDampen[k];
        const Vector3f newV = Vr - n * (oneMinusBounce[k] * Dot3(n, Vr)) - A;
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = (&newP.x)[a];
            p.velocity[a][i] = (&newV.x)[a];
        }

        if (system != nullptr && state.collisionCount > 0 && state.requestCapacity > 0)
            for (int32_t s = 0; s < state.collisionCount; ++s)
            {
                ParticleEmissionState es;
                // The emission state's random is read but not advanced here, so the requests are
                // seeded from the same value.
                es.random = SeedXorshift128(state.emissionState.random.x);
                system->QueueSubEmitterRequest(es, state.collisionEntries()[s], kSubEmitterCollision, s, i, 0.0001f,
                                               0.0001f, 1.0f);
            }

        if (p.usesCollisionEvents && hit.colliderId != 0)
        {
            ParticleCollisionEvent e;
            // Events are given in world space, so local results go through the emitter matrix. The
            // velocity is the one before the bounce.
            e.intersection = world ? C : state.emitterMatrix.MultiplyPoint3(C);
            e.normal = world ? n : state.emitterMatrix.MultiplyVector3(n);
            e.velocity = world ? V : state.emitterMatrix.MultiplyVector3(V);
            e.otherInstanceID = hit.colliderId;
            e.colliderInstanceID = hit.bodyId;
            if (p.collisionEvents.size() == p.collisionEvents.capacity())
                p.collisionEvents.reserve(std::max<size_t>(1, p.collisionEvents.capacity() * 2));
            p.collisionEvents.push_back(e);
        }
    }
    p.resize(startCount);
}

void CollectCollisions(dynamic_array<CollisionHit>& hits, const CollisionModule& m, const ParticleMainSettings& settings,
                       ParticlePlaybackState& state, const ParticleArrays& p, const CollisionParameters& params,
                       size_t first, const float dt4[4])
{
    if (m.type == CollisionModule::kPlanes)
        CollideWithPlanes(hits, state, p, first, params.halfRadiusScale);
    else if (params.raycast != nullptr || params.physics2D != nullptr)
        CollideWithWorld(hits, settings, state, p, params, first, m.collidesWith.m_Bits,
                         m.quality < 1 ? m.collidesWithDynamic : false, m.maxCollisionShapes, m.interiorCollisions,
                         dt4);
}

void CollisionModule::Update(const ParticleMainSettings& settings, ParticlePlaybackState& state, ParticleArrays& p,
                             size_t first, const float dt4[4], ParticleSystem* system)
{
    const size_t count = p.count();
    if (first >= count)
        return;
    p.setCollisionEventsEnabled(collisionMessages);
    CollisionParameters params;
    params.minKillSpeed2 = minKillSpeed * minKillSpeed;
    params.maxKillSpeed2 = maxKillSpeed * maxKillSpeed;
    params.halfRadiusScale = radiusScale * 0.5f;
    // The pointer doubles as a switch: when it is set, ApplyCollisionResponse tests every hit
    // against the step again.
    params.cache = type == kWorld && quality > 0 ? &voxelCache : nullptr;
    params.raycast = collisionMode == kCollision3D ? GetIRaycast() : nullptr;
    params.physics2D = collisionMode == kCollision2D ? GetIPhysics2D() : nullptr;
    // The window resumes at the cursor but stays within [first, count). With first 10 and count
    // 100, cursor 40 starts at 40, while cursors 5 and 100 both start at 10.
    params.windowStart = state.raycastCursor < count ? std::max<size_t>(size_t(state.raycastCursor), first) : first;
    params.voxelSize = voxelSize;

    dynamic_array<CollisionHit> hits(kMemTempAlloc);
    hits.reserve(std::min<size_t>(count, 32));
    CollectCollisions(hits, *this, settings, state, p, params, first, dt4);
    if (hits.empty())
        return;
    ApplyCollisionResponse(*this, params, settings, state, p, hits, dt4, system);
    // Groups the events by the id taken from the hit's bodyId. The stable sort keeps events with
    // equal ids in the order they were added.
    if (p.usesCollisionEvents)
        std::stable_sort(p.collisionEvents.begin(), p.collisionEvents.end(),
                         [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
                         { return a.colliderInstanceID < b.colliderInstanceID; });
}
