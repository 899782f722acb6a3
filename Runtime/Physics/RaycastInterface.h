#pragma once

// The engine's ray-cast interface as other modules see it (cameras, lens
// flares, particles): the native hit record and the operations, all on the
// main thread. The physics module installs its implementation through the
// module slot (GetIRaycast); null while physics is absent.

#include <cstdint>

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/ModuleInterfaces.h"

class Collider;
class GameObject;

// 48 bytes, the managed RaycastHit's layout; m_Collider holds the native
// collider until a binding swaps in its managed wrapper.
struct RaycastHit
{
    Vector3f m_Point{0, 0, 0};
    Vector3f m_Normal{0, 0, 0};
    int32_t m_FaceIndex = -1;
    float m_Distance = 0;
    float m_UV[2] = {0, 0};
    Collider* m_Collider = nullptr;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is exchanged with scripts by layout");

// 0 use the manager's m_QueriesHitTriggers, 1 never hit triggers, 2 hit them.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// Every layer but 2 ("Ignore Raycast").
constexpr int32_t kDefaultRaycastLayers = -5;

// Four segments side by side (128 bytes).
struct SweepSegmentPacket
{
    int32_t laneId[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
static_assert(sizeof(SweepSegmentPacket) == 128, "packet layout");

// The same with one result word per lane (144 bytes).
struct SweepTestPacket
{
    SweepSegmentPacket segments;
    int32_t result[4];
};
static_assert(sizeof(SweepTestPacket) == 144, "packet layout");

// One per hitting lane of a batched sphere sweep (60 bytes).
struct SphereSweepContact
{
    int32_t laneId;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f sphereCentre;
    int32_t colliderInstanceID;
    // The collider's rigid body, or the collider itself without one.
    int32_t bodyInstanceID;
};
static_assert(sizeof(SphereSweepContact) == 60, "contact record layout");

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
