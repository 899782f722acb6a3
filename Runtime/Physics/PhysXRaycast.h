/*
 * Declares the ray and sweep queries that the physics module offers to the rest of the engine. One
 * object is created when physics starts and handed to SetIRaycast, and the slot is cleared before
 * that object is deleted. The class has no fields, so a query keeps nothing in the object between
 * calls.
 */
#pragma once

// The physics module's ray-cast interface over the scene queries,
// published through the module slot while physics runs.

#include "Runtime/Physics/RaycastInterface.h"

class PhysXRaycast : public IRaycast
{
public:
    void BatchedSphereSweep(const SweepSegmentPacket* packets, int laneCount,
                            dynamic_array<SphereSweepContact>& contacts, int32_t layerMask, bool includeDynamic,
                            int maxColliderCount, int queryTriggerInteraction, bool acceptInitialOverlaps) override;
    void BatchedSweepTest(SweepTestPacket* packets, int packetCount, Collider* const* colliders,
                          int colliderCount) override;
    bool Raycast(const Ray& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit,
                 float maxDistance) override;
    void RaycastAll(const Ray& ray, int32_t layerMask, int queryTriggerInteraction, dynamic_array<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};
