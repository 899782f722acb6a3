#pragma once

// Scene queries against the physics manager's scene: rays, capsule casts
// and box overlaps, filtered by layer mask, trigger rule and the bodies'
// detect-collisions switch. Directions are unit length. Main thread only:
// the queries share the manager's scratch arrays.

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics/RaycastHit.h"
#include "platform/physics/PxPhysicsKit.h"

// The kit's filter: layer mask, trigger rule, ignored actor and the hit
// kind admitted shapes produce.
class CastFilter : public physx::PxQueryFilterCallback
{
public:
    CastFilter(const physx::PxRigidActor* ignored, bool blocking, int32_t layerMask, int queryTriggerInteraction);
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& flags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData,
                                           const physx::PxQueryHit& hit) override;

protected:
    physx::PxQueryHitType::Enum m_HitKind;
    const physx::PxRigidActor* m_Ignored;
    int32_t m_LayerMask;
    bool m_HitTriggers;
};

// What OverlapBox hands each admitted collider to.
class OverlapCollector
{
public:
    virtual ~OverlapCollector() = default;
    virtual void Collect(Collider& collider, const physx::PxOverlapHit& hit) = 0;
};

namespace PhysicsQuery
{
// The script-facing prologue: the unit direction, or false (nothing to
// cast) when the length is 1e-5 or less, NaN or infinite. Distances are not
// scaled by the length.
bool NormalizeQueryDirection(const Vector3f& direction, Vector3f& unit);

bool Raycast(const Vector3f& origin, const Vector3f& unitDir, RaycastHit& hit, int32_t layerMask,
             int queryTriggerInteraction, float maxDistance);
bool RaycastTest(const Vector3f& origin, const Vector3f& unitDir, int32_t layerMask, int queryTriggerInteraction,
                 float maxDistance);
// The manager's result vector, valid until the next all-hits query; in the
// kit's order, not sorted by distance.
const dynamic_array<RaycastHit>& RaycastAll(const Vector3f& origin, const Vector3f& unitDir, int32_t layerMask,
                                            int queryTriggerInteraction, float maxDistance);
bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& unitDir, RaycastHit& hit,
                 float maxDistance, int32_t layerMask, int queryTriggerInteraction);
void OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                int queryTriggerInteraction, OverlapCollector& collector);
} // namespace PhysicsQuery

// The record of a kit hit.
void ConvertKitHit(const physx::PxLocationHit& kitHit, RaycastHit& hit);
