#pragma once

// NavMeshManager: the navigation module's one object. It turns the baked
// NavMeshData of loaded scenes into one runtime mesh (each data a surface
// with its own id, all sharing the first data's bake parameters), owns the
// container, the query, the height mesh query, the crowd and the carving
// scheduler, and keeps the enabled agents, obstacles and off-mesh links. The mesh exists while a surface is loaded; unloading the
// last one cleans it up (every agent loses its crowd member).
//
// Tiles of loaded data are used in place: a loaded data must stay alive
// until it is unloaded (its destruction unloads it). Main thread only.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavMeshParams.h"
#include "Runtime/Navigation/NavTileData.h"

class CrowdSystem;
class dtNavMesh;
class dtNavMeshQuery;
class HeightMeshQuery;
class NavMeshAgent;
class NavMeshCarving;
class NavMeshData;
class NavMeshObstacle;
class OffMeshLink;
struct NavMeshTileData;

struct LoadedNavMeshSurface
{
    NavMeshData* data = nullptr;
    std::vector<std::pair<int32_t, int32_t>> tiles;
    std::vector<NavPolyRef> connections;
};

struct NavMeshObstacleSlot
{
    NavMeshObstacle* obstacle = nullptr;
    int32_t carveHandle = -1;
    int32_t crowdHandle = -1;
};

struct NavMeshTileBounds
{
    float boundsMin[3];
    float boundsMax[3];
    int32_t tileX;
    int32_t tileY;
    int32_t surfaceId;
};

class NavMeshManager
{
public:
    // Installs `functions` (the engine's: label AI, temporary TempAlloc) as
    // the navigation allocation entry points until destruction.
    explicit NavMeshManager(const NavAllocFunctions* functions = nullptr);
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // Loading and unloading.
    void AddDataForOwner(int32_t owner, NavMeshData* data);
    void RemoveDataOfOwner(int32_t owner);
    uint32_t LoadData(NavMeshData* data);
    void UnloadData(NavMeshData* data);
    void UnloadSurface(uint32_t surfaceId);
    int GetSurfaceCount() const { return int(m_Surfaces.size()); }
    int32_t GetSurfaceDataInstanceID(int i) const;
    const std::map<uint32_t, LoadedNavMeshSurface>& GetSurfaces() const { return m_Surfaces; }
    size_t GetOwnerCount() const { return m_Owners.size(); }

    // Agents.
    void RegisterAgent(NavMeshAgent& agent, int32_t& index);
    void UnregisterAgent(int32_t& index);
    const dynamic_array<NavMeshAgent*>& GetAgents() const { return m_Agents; }

    // Obstacles; unregistering drops the slot's carving entry and crowd
    // obstacle.
    void RegisterObstacle(NavMeshObstacle& obstacle, int32_t& index);
    void UnregisterObstacle(int32_t& index);
    const dynamic_array<NavMeshObstacleSlot>& GetObstacles() const { return m_Obstacles; }

    // Off-mesh links.
    void RegisterOffMeshLink(OffMeshLink& link, int32_t& index);
    void UnregisterOffMeshLink(int32_t& index);
    const dynamic_array<OffMeshLink*>& GetOffMeshLinks() const { return m_Links; }

    // Off-mesh connections (nothing without a container).
    NavPolyRef AddLinkConnection(const float* start, const float* end, uint32_t userId, bool bidirectional,
                                 int area);
    void RemoveLinkConnection(NavPolyRef ref);
    void SetLinkConnectionCost(NavPolyRef ref, float cost);
    void SetLinkConnectionActive(NavPolyRef ref, bool active);
    bool GetLinkConnectionEnds(NavPolyRef ref, float* start, float* end, float* radius) const;

    // Tile services for carving.
    void CollectTileBounds(std::vector<NavMeshTileBounds>& out) const;
    const NavMeshTileData* FindBakedTile(uint32_t surfaceId, int32_t x, int32_t y) const;
    void RemoveTileAt(uint32_t surfaceId, int32_t x, int32_t y);
    void RestoreBakedTile(uint32_t surfaceId, int32_t x, int32_t y);
    void AddCarvedTile(unsigned char* blob, int32_t size, uint32_t surfaceId);

    // Hook 48: applies finished carving, rebuilds off-mesh links (agents on
    // a rebuilt link go on along its new connection), steps the crowd and
    // writes the agents back, in write-back jobs; agents below another
    // agent are written after them on the main thread, parents first, so
    // none races its parent's write.
    void Update(float dt);
    // Write-back job run sizes for `count` agents: min(count / 10 + 1, 16)
    // runs, none smaller than an earlier one. Returns the run count.
    static int SplitWriteBackJobs(int count, int32_t* sizes);
    // Hook 53: each obstacle's state, then a carving entry or a crowd
    // obstacle for it; then the carving jobs start.
    void UpdateObstacles(float dt);
    void UpdateCarving();
    void UpdateOffMeshLinks();

    dtNavMesh* GetNavMesh() const { return m_Mesh; }
    dtNavMeshQuery* GetQuery() const { return m_Query; }
    HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightQuery; }
    CrowdSystem* GetCrowd() const { return m_Crowd; }
    NavMeshCarving* GetCarving() const { return m_Carving; }
    const NavMeshParams& GetBakeParams() const { return m_Params; }
    uint32_t GetNextSurfaceId() const { return m_NextSurfaceId; }
    float GetPredictionTime() const { return m_PredictionTime; }
    int32_t GetIterationBudget() const { return m_IterationBudget; }

private:
    void InitializeMesh(const NavMeshData& data);
    bool InitializeCrowd(float extent);
    // Steps the crowd by dt (nothing for 0 or without agents) and writes
    // the agents back.
    void UpdateCrowd(float dt);
    void CleanupMesh();
    void ReportCreateFailure(const char* text);
    uint32_t LoadTiles(NavMeshData& data);

    NavMeshParams m_Params;
    float m_PredictionTime = 2.0f;
    int32_t m_IterationBudget = 100;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<NavMeshObstacleSlot> m_Obstacles;
    dynamic_array<OffMeshLink*> m_Links;
    CrowdSystem* m_Crowd = nullptr;
    NavMeshCarving* m_Carving = nullptr;
    dtNavMesh* m_Mesh = nullptr;
    dtNavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
    uint32_t m_NextSurfaceId = 0;
    std::map<uint32_t, LoadedNavMeshSurface> m_Surfaces;
    dynamic_array<std::pair<int32_t, NavMeshData*>> m_Owners;
    // The write-back's per-agent scratch, kept across frames.
    dynamic_array<int32_t> m_WriteMasks;
    dynamic_array<int32_t> m_WriteDepths;
    dynamic_array<const void*> m_AgentTransforms;
    // Agents crossing component links: (agent list index, link id).
    dynamic_array<std::pair<int32_t, int32_t>> m_LinkRiders{kMemTempAlloc};
};

// The module: the manager and hooks 48 and 53.
void InitializeNavigationModule();
void CleanupNavigationModule();
NavMeshManager* GetNavMeshManagerPtr();
NavMeshManager& GetNavMeshManager();
void NavigationAgentsHook();
void NavigationObstaclesHook();
