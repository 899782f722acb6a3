#pragma once

// Culling groups: sets of bounding spheres scripts track per camera and per
// frame, with a distance band and a visibility bit per sphere (state byte:
// bit 7 visible, bits 0-6 band). Every active group is in one process-wide
// list; when a camera culls, the groups are evaluated in jobs and the groups
// that target that camera report their changes. Groups are freed on the main
// thread only: one that a finalizer gives up is freed at the next cull or
// frame, never while a job may read it.

#include <cstdint>

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"

struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t newState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "culling-group events are 8 bytes");

struct CullingGroup
{
    uint32_t managedHandle = 0xffffffffu;
    uint32_t secondHandle = 0xffffffffu;
    int32_t index = -1;
    int32_t targetCamera = 0;
    // x, y, z, radius per sphere.
    dynamic_array<float> spheres{kMemCulling};
    dynamic_array<uint8_t> states{kMemCulling};
    dynamic_array<uint8_t> previousStates{kMemCulling};
    int32_t referenceTransform = 0;
    Vector3f fallbackPoint{0, 0, 0};
    // Compared with squared distances.
    dynamic_array<float> thresholds{kMemCulling};
    bool keepBeyondLastBand = false;

    void SetSphereCount(int count);
    int GetSphereCount() const { return int(spheres.size() / 4); }
};

CullingGroup* CreateCullingGroup();
void SetCullingGroupActive(CullingGroup& group, bool on);
// Deactivates, releases the handles and frees the group (main thread).
void DestroyCullingGroup(CullingGroup* group);
// The managed "FinalizerFailure": logs and frees the group on the main
// thread (any thread may call it).
void CullingGroupFinalizerFailure(CullingGroup* group);
// Frees the groups finalizers gave up (main thread, no cull running).
void ProcessDeferredCullingGroupFrees();
int GetActiveCullingGroupCount();
CullingGroup* GetActiveCullingGroup(int index);

// Evaluates every active group for the culling camera and sends the events
// of the groups that target it.
void CullGroups(int32_t cameraInstanceID, const Plane* planes, int planeCount, const Vector3f& cameraPosition);

// Delivers a group's events ("SendEvents" of "ZazavEngine.CullingGroup");
// installed by the scripting layer.
typedef void (*CullingGroupEventSender)(CullingGroup& group, const CullingGroupEvent* events, int count);
void SetCullingGroupEventSender(CullingGroupEventSender sender);
// Releases a group's managed handles; installed by the scripting layer.
void SetCullingGroupHandleReleaser(void (*release)(uint32_t handle));
void CleanupCullingGroups();
