#pragma once

// The terrain physics interface: gives a terrain game object its collider.

#include "Runtime/Utilities/NonCopyable.h"

class GameObject;
class TerrainData;

class ITerrainPhysics : public NonCopyable
{
public:
    virtual ~ITerrainPhysics() = default;
    // Adds a TerrainCollider; with terrain data it is set and the shape made.
    virtual void CreateTerrainCollider(GameObject& gameObject, TerrainData* terrainData) = 0;
};

class TerrainPhysicsModule final : public ITerrainPhysics
{
public:
    void CreateTerrainCollider(GameObject& gameObject, TerrainData* terrainData) override;
};

// The collider class, and the module's start-up and shutdown callbacks.
void RegisterTerrainPhysicsModuleClasses();
// Creates the module and installs it in the ITerrainPhysics slot; the
// destroy clears the slot. Repeated creates make one module.
void CreateTerrainPhysicsModule();
void DestroyTerrainPhysicsModule();
