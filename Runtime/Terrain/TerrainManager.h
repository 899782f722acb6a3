#pragma once

// The terrain module as the rest of the engine reaches it: the list of
// active terrains, their cull for each camera (patches of every terrain,
// stitched across neighbours), height and bounds queries, patch meshes and
// the lightmap-index bookkeeping. Installed as the engine's
// ITerrainManager at start-up. Main thread only.

#include <cstdint>
#include <list>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/TerrainHeight.h"

class Camera;
class GameObject;
class Heightmap;
class Material;
class Mesh;
class Object;
class SharedMeshData;
class Terrain;
class TerrainData;
struct CameraCullingParameters;
struct CameraRenderers;
struct PatchLODCamera;

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;

    void* GetPhysicsHeightField(Heightmap& heightmap);
    void* GetHeightField(Heightmap& heightmap) { return GetPhysicsHeightField(heightmap); }
    static Vector3f GetHeightmapSize(const Heightmap& heightmap);
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                               float& outHeight);
    bool HeightAt(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point,
                  float& outHeight) override
    {
        return GetInterpolatedHeight(terrainData, terrainPosition, point, outHeight);
    }
    // Row by row, (2^L)^2 meshes of level 0, each named "name[x][y]"; the caller owns them.
    bool CreatePatchMeshes(Object* terrainData, const Vector3f& position, dynamic_array<Mesh*>& out);

    // One positions-only copy of every level-0 patch whose world box overlaps
    // `box` (strictly), row by row, drawn as the full-resolution triangle
    // list; the caller owns one reference of each.
    bool CollectPatchMeshData(Object* terrainData, const Vector3f& position, dynamic_array<SharedMeshData*>& out,
                              const AABB& box);

    void CullAllTerrains(Camera& camera, uint32_t layerMask);
    // The cull with the camera's numbers given: what tests drive.
    void CullAllTerrains(Camera* camera, const PatchLODCamera& lodCamera, uint32_t layerMask);
    // The cull's heightmap step for one listed terrain.
    void DrawHeightmap(Terrain& terrain, CameraRenderers& renderers, Camera* camera);
    void ClearLightmapData();
    void AddTerrain(Terrain& terrain);
    void RemoveTerrain(Terrain& terrain);
    Terrain* GetFirstActiveTerrain() const { return m_Active.empty() ? nullptr : m_Active.front(); }
    const std::list<Terrain*>& GetActiveTerrains() const { return m_Active; }
    void UnloadGraphicsResources();
    // Walks the active list; nothing else.
    void WalkActiveTerrains() const;
    int32_t GetBaseMapMaterial(Terrain& terrain) const;
    static int GetMainTexProperty();
    static AABB GetTerrainBounds(Terrain& terrain);
    static AABB GetTerrainWorldBounds(Terrain& terrain) { return GetTerrainBounds(terrain); }
    static TerrainData* GetTerrainData(Terrain& terrain);
    static Vector3f GetTerrainPosition(Terrain& terrain);
    static Mesh* GetTerrainQuadMesh(Terrain& terrain);
    // Objects not in memory, and not terrains, are skipped; 0xFFFE and 0xFFFF stay.
    void OffsetLightmapIndices(const int32_t* objects, int count, int staticOffset, int dynamicOffset);
    // Each pair: threshold in the low 32 bits, delta in the high 32.
    void ShiftLightmapIndices(uint64_t staticPair, uint64_t dynamicPair);
    GameObject* CreateTerrainGameObject(TerrainData* data);

private:
    std::list<Terrain*> m_Active;
    dynamic_array<uint8_t> m_HandledFlags{kMemTerrain};
};

TerrainManager* GetTerrainManager();
// Module start-up: creates the manager and installs it (also as the
// camera's terrain step); clean-up uninstalls and destroys it.
// How CreateTerrainGameObject gives the new object its collider: the
// terrain physics module (above this one) installs it while it runs; null
// leaves the object without one. Returns the previous hook.
typedef void (*TerrainColliderHook)(GameObject& gameObject, TerrainData* terrainData);
TerrainColliderHook SetTerrainColliderHook(TerrainColliderHook hook);

void CreateTerrainManager();
void DestroyTerrainManager();
void RegisterTerrainManagerCallbacks();
