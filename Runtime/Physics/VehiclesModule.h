#pragma once

// The vehicles module: the registry of kit vehicles (one per rigid body
// with wheel colliders), their per-step suspension rays and update, and
// the pre-filter of those rays. Created through the module callback
// registry; a module created after the physics scene catches up with it.

#include "Runtime/Physics/VehiclesInterface.h"
#include "platform/physics/VehicleBackend.h"

class VehiclesModule final : public IVehicles
{
public:
    bool NeedsUpdate() override;
    void ShapeReleased(Collider& collider) override;
    void Update(float dt) override;
    void UpdateSprungMasses(physx::PxVehicleNoDrive* vehicle, float bodyMass) override;
    WheelCollider* GetWheelCollider(physx::PxVehicleNoDrive* vehicle, uint32_t slot) override;
    void MarkDirty(int32_t vehicleIndex) override;
    void Initialize() override;
    void SceneCreated() override;
    void SceneReleased() override;
    void Shutdown() override;

    bool HasSceneState() const { return m_SceneState; }

private:
    bool m_SceneState = false;
    bool m_DirtyPending = false;
};

// The suspension rays' pre-filter: false drops the candidate shape.
bool VehicleRaycastPreFilter(const PhysicsFilterData& wheel, const PhysicsFilterData& shape);

// The module's registry, for the wheel colliders: registering returns the
// vehicle's index; unregistering moves the last vehicle into the hole.
bool VehiclesModuleHasSceneState();
uint32_t RegisterKitVehicle(physx::PxVehicleNoDrive& vehicle, uint32_t wheelCount, VehicleWheelQueryResult* results);
void UnregisterKitVehicle(physx::PxVehicleNoDrive& vehicle, int32_t index);

void CreateVehiclesModule();
void DestroyVehiclesModule();
// Adds the three callbacks once (repeated calls add nothing).
void RegisterVehiclesModuleCallbacks();
