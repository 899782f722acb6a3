/*
 * Creates the one terrain physics module, publishes it in the ITerrainPhysics slot and gives the
 * terrain manager a hook that reaches it through that slot. RegisterTerrainPhysicsModuleClasses
 * hands create and destroy to the callback registry, so start-up installs both and shutdown
 * withdraws them.
 */
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"

namespace
{
TerrainPhysicsModule* g_Module = nullptr;
void NoModuleStep() {}

// The terrain manager's collider step, through the installed interface.
void AddColliderToNewTerrain(GameObject& gameObject, TerrainData* terrainData)
{
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        physics->CreateTerrainCollider(gameObject, terrainData);
}

// Start-up creates the module, shutdown destroys it.
void RegisterTerrainPhysicsModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // Registering the classes again must not queue the callbacks twice; the create callback stands
    // for all three.
    if (registry.initializeModule.IsRegistered(&CreateTerrainPhysicsModule))
        return;
    registry.initializeModule.Register(&CreateTerrainPhysicsModule);
    registry.registerModuleClasses.Register(&NoModuleStep);
    registry.cleanupModule.Register(&DestroyTerrainPhysicsModule);
}
} // namespace

void TerrainPhysicsModule::CreateTerrainCollider(GameObject& gameObject, TerrainData* terrainData)
{
    TerrainCollider* collider =
        dynamic_cast<TerrainCollider*>(AddComponentByName(gameObject, "TerrainCollider", nullptr));
    if (collider == nullptr || terrainData == nullptr)
        return;
    // The shape is made only when the data's ID differs from the collider's, and after
    // SetTerrainData, so that Create works from the new data.
    if (collider->GetTerrainDataID() != terrainData->GetInstanceID())
    {
        collider->SetTerrainData(terrainData->GetInstanceID());
        collider->Create(nullptr);
    }
}

void RegisterTerrainPhysicsModuleClasses()
{
    RegisterTerrainPhysicsModuleCallbacks();
    TerrainCollider::RegisterClass();
}

void CreateTerrainPhysicsModule()
{
    if (g_Module != nullptr)
        return;
    g_Module = new TerrainPhysicsModule();
    SetITerrainPhysics(g_Module);
    SetTerrainColliderHook(&AddColliderToNewTerrain);
}

void DestroyTerrainPhysicsModule()
{
    // Another implementation may hold the slot by now; only this module's own pointer is
    // withdrawn, before the delete would leave it dangling.
    if (GetITerrainPhysics() == g_Module)
        SetITerrainPhysics(nullptr);
    if (g_Module != nullptr)
        SetTerrainColliderHook(nullptr);
    delete g_Module;
    g_Module = nullptr;
}
