/*
 * Answers ray and sphere-sweep queries, the sweeps in packets of four lanes. Single rays are
 * forwarded to PhysicsQuery. Both batched sweeps work from coarse to fine: one box around all
 * lanes selects candidates, a box per lane rejects distant ones cheaply, and only the remaining
 * pairs get an exact geometry sweep. BatchedSphereSweep gathers its candidates from the scene and
 * reports the nearest contact of a lane, while BatchedSweepTest takes a given list of colliders
 * and stores just hit or no hit. In both, a candidate and its bounds share the same position in
 * two parallel lists.
 */
#include "Runtime/Physics/PhysXRaycast.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
// Starts inside out, so the first point added sets both corners.
struct Box
{
    PxVec3 minimum{1e30f, 1e30f, 1e30f};
    PxVec3 maximum{-1e30f, -1e30f, -1e30f};
    void Add(const PxVec3& p, float grow)
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = std::min(minimum[i], p[i] - grow);
            maximum[i] = std::max(maximum[i], p[i] + grow);
        }
    }
    bool Overlaps(const Box& o) const
    {
        for (int i = 0; i < 3; ++i)
            if (minimum[i] > o.maximum[i] || o.minimum[i] > maximum[i])
                return false;
        return true;
    }
};

PxVec3 LaneStart(const SweepSegmentPacket& p, int lane)
{
    return PxVec3(p.startX[lane], p.startY[lane], p.startZ[lane]);
}
PxVec3 LaneEnd(const SweepSegmentPacket& p, int lane)
{
    return PxVec3(p.endX[lane], p.endY[lane], p.endZ[lane]);
}

// The box around a lane's swept sphere.
Box LaneBox(const SweepSegmentPacket& p, int lane)
{
    const PxVec3 start = LaneStart(p, lane), end = LaneEnd(p, lane);
    const PxVec3 centre = start + (end - start) * 0.5f;
    // Makes a cube around the midpoint that holds the sphere at any point of its path. From (0, 0,
    // 0) to (4, 0, 0) with radius 1, the centre is (2, 0, 0) and half is 3: wider than needed
    // across the path, but the swept sphere stays inside.
    const float half = (end - start).magnitude() * 0.5f + p.radius[lane];
    Box b;
    b.minimum = centre - PxVec3(half, half, half);
    b.maximum = centre + PxVec3(half, half, half);
    return b;
}

Box BoundsOf(const PxShape& shape)
{
    // The shape must be attached to an actor, which is dereferenced here. The factor 1.0 leaves
    // the bounds unscaled.
    const PxBounds3 world = PxShapeExt::getWorldBounds(shape, *shape.getActor(), 1.0f);
    Box b;
    b.minimum = world.minimum - PxVec3(1e-5f, 1e-5f, 1e-5f);
    b.maximum = world.maximum + PxVec3(1e-5f, 1e-5f, 1e-5f);
    return b;
}

Box PacketsBox(const SweepSegmentPacket* packets, size_t packetCount, size_t stride)
{
    float largest = 0;
    for (size_t i = 0; i < packetCount; ++i)
    {
        const SweepSegmentPacket& p =
            *reinterpret_cast<const SweepSegmentPacket*>(reinterpret_cast<const char*>(packets) + i * stride);
        for (int lane = 0; lane < 4; ++lane)
            largest = std::max(largest, p.radius[lane]);
    }
    Box all;
    for (size_t i = 0; i < packetCount; ++i)
    {
        const SweepSegmentPacket& p =
            *reinterpret_cast<const SweepSegmentPacket*>(reinterpret_cast<const char*>(packets) + i * stride);
        for (int lane = 0; lane < 4; ++lane)
        {
            all.Add(LaneStart(p, lane), largest + 1e-5f);
            all.Add(LaneEnd(p, lane), largest + 1e-5f);
        }
    }
    return all;
}

struct GatheredShape
{
    PxRigidActor* actor;
    PxShape* shape;
    int32_t index;
};

// Gathers admitted shapes of the broad overlap, heightfields apart, and
// lets the kit record nothing.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(int32_t layerMask, int queryTriggerInteraction, size_t capacity,
                             dynamic_array<GatheredShape>& others)
        : CastFilter(nullptr, false, layerMask, queryTriggerInteraction), m_Capacity(capacity), m_Others(others)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& flags) override
    {
        if (CastFilter::preFilter(data, shape, actor, flags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        // Each list has its own limit, so many other shapes cannot keep heightfields from being
        // gathered.
        dynamic_array<GatheredShape>& list =
            shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD ? m_Heightfields : m_Others;
        if (list.size() < m_Capacity)
            list.push_back({const_cast<PxRigidActor*>(actor), const_cast<PxShape*>(shape), -1});
        // Rejecting every shape means no hit is recorded, so the overlap has no hit to stop at and
        // goes on to offer further shapes.
        return PxQueryHitType::eNONE;
    }
    dynamic_array<GatheredShape> m_Heightfields{kMemTempAlloc};

private:
    size_t m_Capacity;
    dynamic_array<GatheredShape>& m_Others;
};

int32_t BodyOrColliderID(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}
} // namespace

bool PhysXRaycast::Raycast(const Ray& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit,
                           float maxDistance)
{
    return PhysicsQuery::Raycast(ray.origin, ray.direction, hit, layerMask, queryTriggerInteraction, maxDistance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, int32_t layerMask, int queryTriggerInteraction,
                              dynamic_array<RaycastHit>& hits, float maxDistance)
{
    const dynamic_array<RaycastHit>& found =
        PhysicsQuery::RaycastAll(ray.origin, ray.direction, layerMask, queryTriggerInteraction, maxDistance);
    hits.reserve(hits.size() + found.size());
    for (const RaycastHit& h : found)
        hits.push_back(h);
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.m_Collider == nullptr)
        return nullptr;
    // A collider that belongs to a rigidbody reports the body's game object, which need not be the
    // collider's own.
    if (Rigidbody* body = hit.m_Collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.m_Collider->GetGameObjectPtr();
}

void PhysXRaycast::BatchedSphereSweep(const SweepSegmentPacket* packets, int laneCount,
                                      dynamic_array<SphereSweepContact>& contacts, int32_t layerMask,
                                      bool includeDynamic, int maxColliderCount, int queryTriggerInteraction,
                                      bool acceptInitialOverlaps)
{
    PxScene* scene = GetPhysicsScene();
    if (maxColliderCount < 1 || laneCount < 1 || packets == nullptr || scene == nullptr)
        return;
    // Rounds up to whole packets: 5 lanes take 2. All four lanes of the last packet count for the
    // box below, so an infinite coordinate in an unused one ends the whole batch without contacts.
    const size_t packetCount = (size_t(laneCount) + 3) / 4;
    const Box all = PacketsBox(packets, packetCount, sizeof(SweepSegmentPacket));
    if (!all.minimum.isFinite() || !all.maximum.isFinite())
        return;

    const size_t capacity = size_t(maxColliderCount);
    dynamic_array<GatheredShape> gathered(kMemTempAlloc);
    gathered.reserve(capacity);
    dynamic_array<Box> bounds(kMemTempAlloc);
    bounds.reserve(capacity);
    CollectBroadphaseTerrain collect(layerMask, queryTriggerInteraction, capacity, gathered);
    const PxVec3 centre = (all.minimum + all.maximum) * 0.5f;
    const PxVec3 half = (all.maximum - all.minimum) * 0.5f;
    PxOverlapBufferN<1> buffer;
    // ePREFILTER makes the kit call the collector, which does the gathering; the one-entry buffer
    // only satisfies the call and stays empty.
    const PxQueryFlags flags =
        PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | (includeDynamic ? PxQueryFlag::eDYNAMIC : 0u);
    scene->overlap(PxBoxGeometry(half), PxTransform(centre), buffer, PxQueryFilterData(PxFilterData(), flags),
                   &collect);
    // Heightfields go at the end, first found last, over the last others
    // when the list is full.
    const size_t total = std::min(capacity, gathered.size() + collect.m_Heightfields.size());
    const size_t others = gathered.size();
    // Slots added here are all filled by the loop below. With a capacity of 4, three others and
    // two heightfields, total is 4: the first heightfield goes to slot 3, the second to slot 2,
    // replacing the third of the others.
    gathered.resize_uninitialized(total);
    for (size_t i = 0; i < collect.m_Heightfields.size() && i < total; ++i)
        gathered[total - 1 - i] = collect.m_Heightfields[i];
    (void)others;
    for (const GatheredShape& g : gathered)
        bounds.push_back(BoundsOf(*g.shape));

    const PxHitFlags hitFlags = acceptInitialOverlaps ? PxHitFlags(515) : PxHitFlags(519);
    for (size_t pi = 0; pi < packetCount; ++pi)
    {
        const SweepSegmentPacket& p = packets[pi];
        Box laneBoxes[4];
        bool any = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            laneBoxes[lane] = LaneBox(p, lane);
            for (const Box& b : bounds)
                any = any || laneBoxes[lane].Overlaps(b);
        }
        if (!any)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Lanes with an id outside 0 to laneCount - 1 are skipped, which lets a part-filled
            // last packet carry unused lanes.
            if (p.laneId[lane] < 0 || p.laneId[lane] >= laneCount)
                continue;
            const PxVec3 start = LaneStart(p, lane);
            const PxVec3 delta = LaneEnd(p, lane) - start;
            const float length = delta.magnitude();
            const PxVec3 dir = length > 1e-6f ? delta * (1.0f / length) : PxVec3(0, 0, 0);
            const PxSphereGeometry sphere(p.radius[lane]);
            bool found = false;
            PxSweepHit best;
            Collider* bestCollider = nullptr;
            float bestDist2 = 0;
            for (size_t c = 0; c < gathered.size(); ++c)
            {
                if (!laneBoxes[lane].Overlaps(bounds[c]))
                    continue;
                Collider* collider = static_cast<Collider*>(gathered[c].shape->userData);
                // Triggers are dropped here whatever queryTriggerInteraction let through the
                // filter. A shape without a collider in userData has nothing to report and is
                // skipped too.
                if (collider == nullptr || (collider->SupportsIsTrigger() && collider->GetIsTrigger()))
                    continue;
                PxSweepHit hit;
                if (!PxGeometryQuery::sweep(
                        dir, length, sphere, PxTransform(start), gathered[c].shape->getGeometry().any(),
                        PxShapeExt::getGlobalPose(*gathered[c].shape, *gathered[c].actor), hit, hitFlags))
                    continue;
                // A hit at distance 0 counts only with acceptInitialOverlaps; so does a negative
                // one, as long as it lies above -1.
                if (!(hit.distance > 0 || (acceptInitialOverlaps && hit.distance > -1)))
                    continue;
                // Nearest is judged by the contact point's distance from the start, not by how far
                // the sphere travelled. With radius 1 along x, a wall met after 3 touches at (4,
                // 0, 0) and gives 16, while a side contact after 3.5 at (3.5, 1, 0) gives 13.25
                // and wins. On a tie the earlier candidate stays.
                const PxVec3 off = hit.position - start;
                const float d2 = off.dot(off);
                if (!found || d2 < bestDist2)
                {
                    found = true;
                    best = hit;
                    bestCollider = collider;
                    bestDist2 = d2;
                }
            }
            if (!found)
                continue;
            PxVec3 normal = best.normal;
            // For a sphere that starts in contact, the normal is rebuilt to point from the contact
            // to the start: a contact at the origin and a start at (3, 4, 0) give (0.6, 0.8, 0).
            // If the two nearly coincide there is no direction to take, so up is used.
            if (!(best.distance > 0))
            {
                const PxVec3 away = start - best.position;
                const float len = away.magnitude();
                normal = len > 1e-5f ? away * (1.0f / len) : PxVec3(0, 1, 0);
            }
            // The centre of a sphere resting on the contact: contact (4, 0, 0), normal (-1, 0, 0)
            // and radius 1 give about (3, 0, 0). The tiny extra keeps it just off the surface.
            const PxVec3 sphereCentre = best.position + normal * (p.radius[lane] + 1e-6f);
            SphereSweepContact contact;
            contact.laneId = p.laneId[lane];
            contact.start = Vector3f(start.x, start.y, start.z);
            contact.direction = Vector3f(dir.x, dir.y, dir.z);
            contact.normal = Vector3f(normal.x, normal.y, normal.z);
            contact.sphereCentre = Vector3f(sphereCentre.x, sphereCentre.y, sphereCentre.z);
            contact.colliderInstanceID = bestCollider->GetInstanceID();
            contact.bodyInstanceID = BodyOrColliderID(*bestCollider);
            contacts.push_back(contact);
        }
    }
}

void PhysXRaycast::BatchedSweepTest(SweepTestPacket* packets, int packetCount, Collider* const* colliders,
                                    int colliderCount)
{
    if (packets == nullptr || packetCount < 1 || colliders == nullptr || colliderCount < 1)
        return;
    // Points at the first packet's segments and steps by the size of the whole test packet, so
    // everything else in a packet is passed over.
    const Box all = PacketsBox(&packets[0].segments, size_t(packetCount), sizeof(SweepTestPacket));
    dynamic_array<Collider*> kept(kMemTempAlloc);
    dynamic_array<Box> bounds(kMemTempAlloc);
    kept.reserve(size_t(colliderCount));
    bounds.reserve(size_t(colliderCount));
    for (int i = 0; i < colliderCount; ++i)
    {
        Collider* c = colliders[i];
        if (c == nullptr || c->GetShape() == nullptr || c->GetGameObjectPtr() == nullptr ||
            !c->GetGameObject().IsActive())
            continue;
        const Box b = BoundsOf(*c->GetShape());
        if (!b.Overlaps(all))
            continue;
        kept.push_back(c);
        bounds.push_back(b);
    }
    for (int pi = 0; pi < packetCount; ++pi)
    {
        SweepTestPacket& packet = packets[pi];
        const SweepSegmentPacket& p = packet.segments;
        Box laneBoxes[4];
        bool any = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            laneBoxes[lane] = LaneBox(p, lane);
            for (const Box& b : bounds)
                any = any || laneBoxes[lane].Overlaps(b);
        }
        // The packet's result values then stay as the caller left them; they are written only
        // further down.
        if (!any)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            const PxVec3 start = LaneStart(p, lane);
            const PxVec3 delta = LaneEnd(p, lane) - start;
            const float length = delta.magnitude();
            const PxVec3 dir = length > 1e-5f ? delta * (1.0f / length) : PxVec3(0, 1, 0);
            const PxSphereGeometry sphere(p.radius[lane]);
            int32_t result = 0;
            // Stops at the first hit, since only hit or no hit is stored. All four lanes are
            // tested; laneId is not looked at, and triggers are not filtered out.
            for (size_t c = 0; c < kept.size() && result == 0; ++c)
            {
                if (!laneBoxes[lane].Overlaps(bounds[c]))
                    continue;
                PxShape& shape = *kept[c]->GetShape();
                PxSweepHit hit;
                if (PxGeometryQuery::sweep(dir, length, sphere, PxTransform(start), shape.getGeometry().any(),
                                           PxShapeExt::getGlobalPose(shape, *shape.getActor()), hit, 0))
                    result = 1;
            }
            packet.result[lane] = result;
        }
    }
}
