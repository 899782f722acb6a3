/*
 * Links physics bodies and colliders to the vehicle registry through one module object published
 * in the interface slot. SceneCreated binds the kit backend and builds the vehicle manager,
 * SceneReleased takes the manager down, and m_SceneState makes the per-scene calls do nothing
 * outside that span. Each vehicle's userData names its Rigidbody, and two callbacks carry index
 * changes and releases back to that body. MarkDirty leaves a pending mark that NeedsUpdate reports
 * and Update clears.
 */
#include "Runtime/Physics/VehiclesModule.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Vehicles/VehicleManager.h"
#include "platform/physics/PxVehicleKit.h"

using namespace physx;

namespace
{
IVehicles* g_VehiclesSlot = nullptr;
// Kept apart from the slot, which SetIVehicles can point elsewhere, so the module can still be
// found and freed.
VehiclesModule* g_VehiclesModule = nullptr;

// Registry handles are kit vehicles under a cast; this undoes the cast made in RegisterKitVehicle.
// A null result means no vehicle or no owner.
Rigidbody* OwnerOf(PhysicsVehicle* vehicle)
{
    return vehicle != nullptr ? static_cast<Rigidbody*>(reinterpret_cast<PxVehicleNoDrive*>(vehicle)->userData)
                              : nullptr;
}

// Keeps the body's index current when its vehicle moves in the registry. UnregisterKitVehicle
// ignores a call whose index no longer matches the vehicle.
void OnVehicleIndexChanged(void* owner, PxU32 index)
{
    static_cast<Rigidbody*>(owner)->SetVehicleIndex(int32_t(index));
}

void OnVehicleReleased(void* owner)
{
    static_cast<Rigidbody*>(owner)->ForgetVehicle();
}

void NoVehiclesModuleStep() {}
} // namespace

IVehicles* GetIVehicles()
{
    return g_VehiclesSlot;
}

// Returns the previous occupant so that a caller can put it back.
IVehicles* SetIVehicles(IVehicles* value)
{
    IVehicles* old = g_VehiclesSlot;
    g_VehiclesSlot = value;
    return old;
}

// Tells whether a wheel's ray may hit a shape: any single test below is enough to reject it, and
// true means that none did.
bool VehicleRaycastPreFilter(const PhysicsFilterData& wheel, const PhysicsFilterData& shape)
{
    if (IsSameVehicleHit(wheel, shape))
        return false;
    if (wheel.word1 == 0 && wheel.word3 == 0)
        return false;
    const PxFilterData ray(wheel.word0, wheel.word1, wheel.word2, wheel.word3);
    const PxFilterData other(shape.word0, shape.word1, shape.word2, shape.word3);
    // SupportsIsTrigger is asked first, so only collider kinds with a trigger flag can be rejected
    // here. A shape without a collider goes on to the remaining tests.
    if (Collider* hit = ColliderFromFilterData(other))
        if (hit->SupportsIsTrigger() && hit->GetIsTrigger())
            return false;
    // The low byte of word0 is the layer: 0x30A gives layer 10. Without a manager this test is
    // skipped.
    if (PhysicsManager* m = GetPhysicsManager())
        if (m->GetIgnoreLayerCollision(int(wheel.word0 & 0xFF), int(shape.word0 & 0xFF)))
            return false;
    if (ShouldIgnoreColliderPair(ray, other))
        return false;
    // The words are combined, so the bit rejects the hit when either side has it.
    if (((wheel.word2 | shape.word2) & 0x10u) != 0)
        return false;
    return true;
}

// ---- the interface ----
bool VehiclesModule::NeedsUpdate()
{
    return m_SceneState && (m_DirtyPending || GetVehicleCount() != 0);
}

// Contacts are matched by shape pointer, so this must run while the collider still holds its
// shape.
void VehiclesModule::ShapeReleased(Collider& collider)
{
    if (!m_SceneState || collider.GetShape() == nullptr)
        return;
    PhysicsShape* shape = reinterpret_cast<PhysicsShape*>(collider.GetShape());
    for (uint32_t i = 0; i < GetVehicleCount(); ++i)
    {
        Rigidbody* body = OwnerOf(GetVehicle(i));
        // Both pointers are needed, as the vehicle's wheel count bounds the walk through the
        // results.
        if (body == nullptr || body->GetWheelResults() == nullptr || body->GetVehicle() == nullptr)
            continue;
        VehicleWheelQueryResult* results = body->GetWheelResults();
        for (uint32_t w = 0; w < body->GetVehicle()->getNbWheels(); ++w)
            if (results[w].tireContactShape == shape)
            {
                results[w].tireContactShape = nullptr;
                results[w].tireContactActor = nullptr;
                results[w].isInAir = true;
            }
    }
}

void VehiclesModule::Update(float dt)
{
    if (!m_SceneState)
        return;
    // Cleared before the update, so a mark made while it runs survives for the next one.
    m_DirtyPending = false;
    UpdateVehicles(dt);
}

void VehiclesModule::UpdateSprungMasses(PxVehicleNoDrive* vehicle, float bodyMass)
{
    if (vehicle != nullptr)
        WheelCollider::ComputeSprungMasses(*vehicle, bodyMass);
}

WheelCollider* VehiclesModule::GetWheelCollider(PxVehicleNoDrive* vehicle, uint32_t slot)
{
    if (vehicle == nullptr || slot >= vehicle->getNbWheels())
        return nullptr;
    return static_cast<WheelCollider*>(vehicle->mWheelsSimData.getUserData(slot));
}

void VehiclesModule::MarkDirty(int32_t vehicleIndex)
{
    // A body without a vehicle has index -1, which the cast below would turn into 4294967295.
    if (!m_SceneState || vehicleIndex < 0)
        return;
    MarkVehicleDirty(uint32_t(vehicleIndex));
    m_DirtyPending = true;
}

void VehiclesModule::Initialize()
{
    if (PxPhysics* sdk = GetPhysicsSDK())
        PxInitVehicleSDK(*sdk);
}

void VehiclesModule::SceneCreated()
{
    PxScene* scene = GetPhysicsScene();
    // A repeated call is ignored, so the catch-up in CreateVehiclesModule cannot lead to a second
    // manager for the same scene.
    if (scene == nullptr || m_SceneState)
        return;
    PxVehicleOwnerCallbacks owners;
    owners.indexChanged = &OnVehicleIndexChanged;
    owners.released = &OnVehicleReleased;
    BindKitVehicleBackend(GetPhysicsSDK(), scene, owners);
    CreateVehicleManager(GetKitVehicleBackend(), &VehicleRaycastPreFilter);
    m_SceneState = true;
    m_DirtyPending = false;
}

void VehiclesModule::SceneReleased()
{
    if (!m_SceneState)
        return;
    // Every body still holding a vehicle is told before it goes.
    DestroyVehicleManager();
    // Reset after the teardown, so a mark made during it does not linger.
    m_SceneState = false;
    m_DirtyPending = false;
}

void VehiclesModule::Shutdown()
{
    // The manager goes before the backend it was created with, which is unbound last. The open
    // check covers an Initialize that found no SDK.
    SceneReleased();
    CloseVehicleManager();
    if (PxVehicleSDKIsOpen())
        PxCloseVehicleSDK();
    BindKitVehicleBackend(nullptr, nullptr, PxVehicleOwnerCallbacks());
}

bool VehiclesModuleHasSceneState()
{
    return g_VehiclesModule != nullptr && g_VehiclesModule->HasSceneState();
}

uint32_t RegisterKitVehicle(PxVehicleNoDrive& vehicle, uint32_t wheelCount, VehicleWheelQueryResult* results)
{
    const uint32_t index = RegisterVehicle(reinterpret_cast<PhysicsVehicle*>(&vehicle), wheelCount, results);
    if (g_VehiclesModule != nullptr)
        g_VehiclesModule->MarkDirty(int32_t(index));
    return index;
}

void UnregisterKitVehicle(PxVehicleNoDrive& vehicle, int32_t index)
{
    if (index < 0 || uint32_t(index) >= GetVehicleCount() ||
        GetVehicle(uint32_t(index)) != reinterpret_cast<PhysicsVehicle*>(&vehicle))
        return;
    // The last vehicle fills the hole. Of three, removing index 0 leaves two and slot 0 needs a
    // mark; removing index 2 leaves no vehicle there, so none is made.
    UnregisterVehicle(reinterpret_cast<PhysicsVehicle*>(&vehicle), uint32_t(index));
    // The vehicle moved into the hole is retagged at the next update.
    if (g_VehiclesModule != nullptr && uint32_t(index) < GetVehicleCount())
        g_VehiclesModule->MarkDirty(index);
}

// ---- registration ----
void CreateVehiclesModule()
{
    if (g_VehiclesModule != nullptr)
        return;
    // Placement new on aligned storage is why DestroyVehiclesModule calls the destructor and frees
    // the block itself.
    void* p = ZZ_MALLOC_ALIGNED(kMemPhysics, sizeof(VehiclesModule), 16);
    g_VehiclesModule = new (p) VehiclesModule();
    SetIVehicles(g_VehiclesModule);
    // Created after the kit started: catch up with its start-up and scene.
    if (GetPhysicsSDK() != nullptr)
        g_VehiclesModule->Initialize();
    if (GetPhysicsScene() != nullptr)
        g_VehiclesModule->SceneCreated();
}

void DestroyVehiclesModule()
{
    if (g_VehiclesModule == nullptr)
        return;
    // Runs while the slot is still set, so code reached during the release can still find the
    // module.
    g_VehiclesModule->Shutdown();
    if (GetIVehicles() == g_VehiclesModule)
        SetIVehicles(nullptr);
    g_VehiclesModule->~VehiclesModule();
    ZZ_FREE(kMemPhysics, g_VehiclesModule);
    g_VehiclesModule = nullptr;
}

void RegisterVehiclesModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // The three callbacks are registered together, so this one stands for all.
    if (registry.initializeModule.IsRegistered(&CreateVehiclesModule))
        return;
    registry.initializeModule.Register(&CreateVehiclesModule);
    registry.registerModuleClasses.Register(&NoVehiclesModuleStep);
    registry.cleanupModule.Register(&DestroyVehiclesModule);
}
