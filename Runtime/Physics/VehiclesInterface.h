#pragma once

// IVehicles: what the physics manager, the collider base and the rigid
// body ask of the vehicles module. Reached only through the slot below,
// null while the module is absent; every caller checks.

#include <cstdint>

namespace physx
{
class PxVehicleNoDrive;
}
class Collider;
class WheelCollider;

class IVehicles
{
public:
    virtual ~IVehicles() = default;
    virtual bool NeedsUpdate() = 0;
    // Wheel contacts on the collider's kit shape are forgotten.
    virtual void ShapeReleased(Collider& collider) = 0;
    virtual void Update(float dt) = 0;
    virtual void UpdateSprungMasses(physx::PxVehicleNoDrive* vehicle, float bodyMass) = 0;
    virtual WheelCollider* GetWheelCollider(physx::PxVehicleNoDrive* vehicle, uint32_t slot) = 0;
    virtual void MarkDirty(int32_t vehicleIndex) = 0;
    virtual void Initialize() = 0;
    virtual void SceneCreated() = 0;
    virtual void SceneReleased() = 0;
    virtual void Shutdown() = 0;
};

IVehicles* GetIVehicles();
IVehicles* SetIVehicles(IVehicles* value);
