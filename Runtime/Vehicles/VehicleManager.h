#pragma once

// The process-wide registry of wheel vehicles. Each rigid body with wheel
// colliders owns one vehicle of the physics kit; its index here is its
// position in the registry. The vehicle at index i is tagged (i + 1) << 16
// in the upper half of word 2 of its shapes' query filter data and of its
// wheels' scene-query filter data, so that the wheel rays skip their own
// vehicle. Runs on the thread that steps physics; no lock.

#include <cstdint>

#include "platform/physics/VehicleBackend.h"

// Start: the wheel material, the reserved registry, the raycast buffer for
// 128 rays, the batch query and the friction pairs. `preFilter` is the
// physics scene's wheel ray pre-filter (null: only the same-vehicle rule).
void CreateVehicleManager(VehicleBackend& backend, SuspensionRaycastPreFilter preFilter);
// Stop: frees the buffer, the query and the friction pairs, releases every
// registered vehicle and empties the registry.
void DestroyVehicleManager();
// Final shutdown: empties the registry and closes the vehicle library.
void CloseVehicleManager();

// `wheelResults` is the vehicle's array of `wheelCount` results, filled by
// each update; it must outlive the registration.
uint32_t RegisterVehicle(PhysicsVehicle* vehicle, uint32_t wheelCount, VehicleWheelQueryResult* wheelResults);
// Moves the last vehicle into the hole (its owner is told its new index) and
// retags it at the next update.
void UnregisterVehicle(PhysicsVehicle* vehicle, uint32_t index);
// Shapes or wheels changed: the tag is written again at the next update.
void MarkVehicleDirty(uint32_t index);
void UpdateVehicles(float timeStep);
// A physics actor went away: wheel results touching it go in the air.
void ForgetActorInWheelResults(PhysicsActor* actor);

// Registry state, for the physics module's diagnostics and tests.
uint32_t GetVehicleCount();
PhysicsVehicle* GetVehicle(uint32_t index);
uint32_t GetVehicleWheelSlots();
uint32_t GetVehicleRaycastCapacity();

inline uint32_t VehicleTagForIndex(uint32_t index)
{
    return (index + 1) << 16;
}
