#pragma once

// What the vehicle registry asks of the physics kit's vehicle library and
// scene: shape and wheel filter data, a batch query for suspension rays, the
// vehicle step, tire friction pairs and the wheel material. The physics
// layer implements it over its simulation; tests use a fake. Handles are
// opaque to the registry.

#include <cstdint>

struct PhysicsVehicle;
struct PhysicsShape;
struct PhysicsActor;
struct PhysicsMaterial;
struct PhysicsBatchQuery;
struct PhysicsFrictionPairs;

struct PhysicsFilterData
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};

// Stand-in for the maths module's vector; swap for Runtime/Math's Vector3f.
struct PhysicsVector3
{
    float x = 0, y = 0, z = 0;
};

// One suspension ray's outcome and its hit, as the batch query writes them.
struct SuspensionRaycastHit
{
    PhysicsActor* actor = nullptr;
    PhysicsShape* shape = nullptr;
    PhysicsVector3 position;
    PhysicsVector3 normal;
    float distance = 0;
};

struct SuspensionRaycastResult
{
    SuspensionRaycastHit* hit = nullptr; // null when the ray hit nothing
    uint32_t hitCount = 0;
};

// Per wheel, filled by each vehicle update.
struct VehicleWheelQueryResult
{
    PhysicsActor* tireContactActor = nullptr;
    PhysicsShape* tireContactShape = nullptr;
    bool isInAir = true;
    float suspensionJounce = 0;
    PhysicsVector3 tireContactPoint;
    PhysicsVector3 tireContactNormal;
};

// The per-vehicle entry of the wheel results: that vehicle's array.
struct VehicleWheelQueryResults
{
    VehicleWheelQueryResult* wheelQueryResults = nullptr;
    uint32_t wheelCount = 0;
};

// Called by the batch query for each candidate hit: false rejects it.
typedef bool (*SuspensionRaycastPreFilter)(const PhysicsFilterData& rayFilter, const PhysicsFilterData& shapeFilter);

// The raycast buffer the registry owns and hands to the batch query.
struct SuspensionRaycastBuffer
{
    uint32_t capacity = 0;
    SuspensionRaycastResult* results = nullptr;
    SuspensionRaycastHit* hits = nullptr;
    SuspensionRaycastPreFilter preFilter = nullptr;
};

class VehicleBackend
{
public:
    virtual ~VehicleBackend() = default;

    // The shared wheel material; reset puts an existing one back to the values.
    virtual PhysicsMaterial* CreateMaterial(float staticFriction, float dynamicFriction, float restitution,
                                            uint32_t materialFlags) = 0;
    virtual void ResetMaterial(PhysicsMaterial* material, float staticFriction, float dynamicFriction,
                               float restitution, uint32_t materialFlags) = 0;

    // Over the scene; the query reads its results and pre-filter from the buffer.
    virtual PhysicsBatchQuery* CreateBatchQuery(SuspensionRaycastBuffer& buffer) = 0;
    virtual void ReleaseBatchQuery(PhysicsBatchQuery* query) = 0;
    virtual PhysicsVector3 GetSceneGravity() = 0;

    virtual PhysicsFrictionPairs* CreateFrictionPairs(uint32_t tireTypeCount, uint32_t surfaceTypeCount) = 0;
    virtual void ReleaseFrictionPairs(PhysicsFrictionPairs* pairs) = 0;

    // Shapes of the vehicle's actor from `start`, at most `capacity`; the number written.
    virtual uint32_t GetVehicleShapes(PhysicsVehicle* vehicle, PhysicsShape** out, uint32_t capacity,
                                      uint32_t start) = 0;
    virtual PhysicsFilterData GetShapeQueryFilterData(PhysicsShape* shape) = 0;
    virtual void SetShapeQueryFilterData(PhysicsShape* shape, const PhysicsFilterData& data) = 0;
    virtual uint32_t GetWheelCount(PhysicsVehicle* vehicle) = 0;
    virtual PhysicsFilterData GetWheelSceneQueryFilterData(PhysicsVehicle* vehicle, uint32_t wheel) = 0;
    virtual void SetWheelSceneQueryFilterData(PhysicsVehicle* vehicle, uint32_t wheel,
                                              const PhysicsFilterData& data) = 0;

    virtual void SuspensionRaycasts(PhysicsBatchQuery* query, uint32_t vehicleCount, PhysicsVehicle* const* vehicles,
                                    uint32_t rayCapacity, SuspensionRaycastResult* results) = 0;
    virtual void UpdateVehicles(float timeStep, const PhysicsVector3& gravity, const PhysicsFrictionPairs* pairs,
                                uint32_t vehicleCount, PhysicsVehicle* const* vehicles,
                                VehicleWheelQueryResults* wheelResults) = 0;

    // The vehicle's owner learns its new registry index (after a removal
    // moved it into the hole).
    virtual void VehicleIndexChanged(PhysicsVehicle* vehicle, uint32_t newIndex) = 0;
    virtual void ReleaseVehicle(PhysicsVehicle* vehicle) = 0;
    // Final shutdown of the vehicle library.
    virtual void CloseVehicleLibrary() = 0;
};

// The same-vehicle rule of the wheel ray pre-filter: the upper 16 bits of
// word 2 tag a vehicle's shapes and wheel rays.
inline bool IsSameVehicleHit(const PhysicsFilterData& rayFilter, const PhysicsFilterData& shapeFilter)
{
    const uint32_t rayTag = rayFilter.word2 >> 16;
    return rayTag != 0 && rayTag == (shapeFilter.word2 >> 16);
}
