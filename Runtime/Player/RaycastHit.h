#pragma once

// The native hit record of ray casts and sweeps, the trigger rule of
// queries, and the batched sweep packets and contacts of particles.

#include <cstdint>

#include "Runtime/Math/Vector3.h"

class Collider;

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
