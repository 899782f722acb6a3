#pragma once

// The engine's ray-cast interface as other modules see it (cameras, lens
// flares, particles): the native hit record and the operations, all on the
// main thread. It sits beneath every module that casts rays; the physics
// module implements it and installs it through the module slot
// (SetIRaycast/GetIRaycast in Runtime/Objects/ModuleInterfaces.h); null while
// physics is absent.

#include <cstdint>

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/RaycastHit.h"

class Collider;
class GameObject;

class IRaycast : public NonCopyable
{
public:
    virtual ~IRaycast() = default;
    // Appends a contact per lane that hits something in the scene.
    virtual void BatchedSphereSweep(const SweepSegmentPacket* packets, int laneCount,
                                    dynamic_array<SphereSweepContact>& contacts, int32_t layerMask, bool includeDynamic,
                                    int maxColliderCount, int queryTriggerInteraction, bool acceptInitialOverlaps) = 0;
    // Writes each packet's result words against the listed colliders;
    // packets overlapping none of them are left as they were.
    virtual void BatchedSweepTest(SweepTestPacket* packets, int packetCount, Collider* const* colliders,
                                  int colliderCount) = 0;
    // The ray's direction must be unit length.
    virtual bool Raycast(const Ray& ray, int32_t layerMask, int queryTriggerInteraction, RaycastHit& hit,
                         float maxDistance) = 0;
    // Appends every hit; the array is not cleared first.
    virtual void RaycastAll(const Ray& ray, int32_t layerMask, int queryTriggerInteraction,
                            dynamic_array<RaycastHit>& hits, float maxDistance) = 0;
    // The hit collider's body's game object, else its own; null without one.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};
