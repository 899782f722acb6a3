#pragma once

// NavMeshCarving: chooses the tiles that carving obstacles appeared on,
// moved over, changed on or left, rebuilds each from its baked form with
// every shape over it in jobs that run from hook 53 across the end of the
// frame, and swaps the results into the mesh at the next ApplyResults (the
// start of hook 48, of a surface load or unload). Rebuilding always starts
// from the baked tile, so cuts never accumulate.
//
// Everything but the tile jobs runs on the main thread; the main thread
// changes no tile and no surface while a batch runs.

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavCarveHull.h"
#include "Runtime/Threads/JobQueue.h"

class NavMeshManager;
class NavMeshObstacle;

struct NavMeshCarveBox
{
    float min[3];
    float max[3];
};

struct NavMeshCarveEntry
{
    NavMeshCarveShape shape;
    NavMeshCarveBox appliedBounds;
    bool hasAppliedBounds = false;
    NavMeshObstacle* obstacle = nullptr;
    int32_t lastVersion = -1;
};

struct NavMeshCarveTileJob
{
    int32_t surfaceId = 0;
    int32_t tileX = 0;
    int32_t tileY = 0;
    dynamic_array<NavMeshCarveShape> shapes{kMemAI};
};

struct NavMeshCarveResult
{
    unsigned char* blob = nullptr;
    int32_t size = 0;
    int32_t status = 0;
};

class NavMeshCarving
{
public:
    explicit NavMeshCarving(NavMeshManager& manager);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    void AddEntry(NavMeshObstacle& obstacle, int32_t& handle);
    void RemoveEntry(int32_t& handle);
    void AddPendingSurface(uint32_t surfaceId);
    void ScheduleTileJobs();
    void StartJobs();
    void ApplyResults();

    bool IsRunning() const { return m_Started; }
    const dynamic_array<NavMeshCarveEntry>& GetEntries() const { return m_Entries; }
    const std::vector<NavMeshCarveTileJob>& GetTileJobs() const { return m_Jobs; }
    size_t GetDirtyBoundsCount() const { return m_DirtyBounds.size(); }
    size_t GetPendingSurfaceCount() const { return m_Pending.size(); }

    // The job body: carves job `index` of the block into its result.
    static void CarveTileJob(void* block, unsigned index);

private:
    void FreeResults();

    NavMeshManager& m_Manager;
    JobFence m_Fence;
    bool m_Started = false;
    dynamic_array<NavMeshCarveEntry> m_Entries{kMemDynamicArray};
    dynamic_array<int32_t> m_FreeList{kMemDynamicArray};
    dynamic_array<NavMeshCarveBox> m_DirtyBounds{kMemDynamicArray};
    std::set<uint32_t> m_Pending;
    std::vector<NavMeshCarveTileJob> m_Jobs;
    dynamic_array<NavMeshCarveResult> m_Results{kMemDynamicArray};
};
