/*
 * Cuts obstacles out of navigation mesh tiles in batches. ScheduleTileJobs compares obstacle
 * versions, gathers the areas that changed and makes one job for each affected tile; StartJobs
 * hands the batch to the job system; ApplyResults waits for it and swaps the tiles in the manager.
 * A non-empty m_Jobs marks a batch in progress and blocks a new one until it has been applied.
 * Workers write only to their own result slot, and carved blobs belong to m_Results until the
 * manager takes them.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include <algorithm>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"

namespace
{
// The one block the running batch hands the job system.
struct CarveJobBlock
{
    int32_t count = 0;
    NavMeshCarveTileJob* jobs = nullptr;
    NavMeshCarveResult* results = nullptr;
    const NavMeshManager* manager = nullptr;
};
// Workers read this through a pointer, so it must stay unchanged until the batch's fence has been
// synced.
CarveJobBlock g_CarveJobs;

NavMeshCarveBox BoxOf(const MinMaxAABB& b)
{
    return NavMeshCarveBox{{b.min.x, b.min.y, b.min.z}, {b.max.x, b.max.y, b.max.z}};
}

// Overlapping or meeting on all three axes.
bool Touches(const NavMeshCarveBox& a, const NavMeshCarveBox& b)
{
    // Equal bounds count as touching, so an obstacle that just meets a tile's box still carves it;
    // NaN bounds touch nothing.
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] <= b.max[i] && a.max[i] >= b.min[i]))
            return false;
    return true;
}
} // namespace

NavMeshCarving::NavMeshCarving(NavMeshManager& manager) : m_Manager(manager) {}

NavMeshCarving::~NavMeshCarving()
{
    // Running jobs still write into m_Results, so they must finish before the blobs are released.
    if (!m_Fence.IsEmpty())
        SyncJobFence(m_Fence);
    FreeResults();
}

// Reuses a freed slot before growing the list, so handles of other obstacles stay valid. The slot
// is cleared, since it may hold the shape and bounds of its former owner.
void NavMeshCarving::AddEntry(NavMeshObstacle& obstacle, int32_t& handle)
{
    int32_t index;
    if (!m_FreeList.empty())
    {
        index = m_FreeList.back();
        m_FreeList.pop_back();
    }
    else
    {
        index = int32_t(m_Entries.size());
        m_Entries.push_back(NavMeshCarveEntry());
    }
    NavMeshCarveEntry& entry = m_Entries[size_t(index)];
    entry = NavMeshCarveEntry();
    entry.shape = NavMeshCarveShape();
    entry.obstacle = &obstacle;
    // Marks that no shape has been built yet; the next schedule compares it with the obstacle's
    // version.
    entry.lastVersion = -1;
    handle = index;
}

void NavMeshCarving::RemoveEntry(int32_t& handle)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size() || m_Entries[size_t(handle)].obstacle == nullptr)
    {
        handle = -1;
        return;
    }
    NavMeshCarveEntry& entry = m_Entries[size_t(handle)];
    entry.obstacle = nullptr;
    // The area once carved is remembered, so the next batch rebuilds its tiles without this
    // obstacle. An obstacle that was never scheduled leaves nothing to undo.
    if (entry.hasAppliedBounds)
        m_DirtyBounds.push_back(entry.appliedBounds);
    entry.hasAppliedBounds = false;
    m_FreeList.push_back(handle);
    handle = -1;
}

void NavMeshCarving::AddPendingSurface(uint32_t surfaceId)
{
    m_Pending.insert(surfaceId);
}

void NavMeshCarving::ScheduleTileJobs()
{
    // A batch not yet applied keeps its jobs: it is applied first.
    if (!m_Jobs.empty())
        return;
    bool inUse = false;
    for (const NavMeshCarveEntry& e : m_Entries)
        inUse = inUse || e.obstacle != nullptr;
    if (!inUse && m_DirtyBounds.empty())
        return;

    dynamic_array<NavMeshCarveBox> fresh(kMemTempAlloc);
    for (NavMeshCarveEntry& e : m_Entries)
    {
        if (e.obstacle == nullptr || e.lastVersion == e.obstacle->GetShapeVersion())
            continue;
        e.lastVersion = e.obstacle->GetShapeVersion();
        // A changed obstacle dirties its old area as well as its new one: moving from one tile to
        // another restores the first and carves the second.
        if (e.hasAppliedBounds)
            m_DirtyBounds.push_back(e.appliedBounds);
        e.obstacle->BuildCarveShape(e.shape);
        e.appliedBounds = BoxOf(e.shape.bounds);
        e.hasAppliedBounds = true;
        fresh.push_back(e.appliedBounds);
    }
    if (fresh.empty() && m_DirtyBounds.empty() && m_Pending.empty())
        return;

    std::vector<NavMeshTileBounds> tiles;
    m_Manager.CollectTileBounds(tiles);
    const NavMeshParams& params = m_Manager.GetBakeParams();
    // Tiles are widened by a little over 1.41 times the agent radius and raised by its height,
    // because an obstacle just outside can still limit where an agent stands. A radius of 0.5
    // widens each side by 0.7075.
    const float r = params.walkableRadius * 1.415f;
    for (const NavMeshTileBounds& tile : tiles)
    {
        NavMeshCarveBox box{{tile.boundsMin[0] - r, tile.boundsMin[1], tile.boundsMin[2] - r},
                            {tile.boundsMax[0] + r, tile.boundsMax[1] + params.walkableHeight, tile.boundsMax[2] + r}};
        bool needed = false;
        // On a pending surface, tiles are tested against every current obstacle, as unchanged ones
        // have to be carved there too. Elsewhere only dirty and fresh areas count.
        if (m_Pending.count(uint32_t(tile.surfaceId)) != 0)
            for (const NavMeshCarveEntry& e : m_Entries)
                needed = needed || (e.obstacle != nullptr && e.hasAppliedBounds && Touches(e.appliedBounds, box));
        if (!needed)
        {
            for (const NavMeshCarveBox& b : m_DirtyBounds)
                needed = needed || Touches(b, box);
            for (const NavMeshCarveBox& b : fresh)
                needed = needed || Touches(b, box);
        }
        if (!needed)
            continue;
        NavMeshCarveTileJob job;
        job.surfaceId = tile.surfaceId;
        job.tileX = tile.tileX;
        job.tileY = tile.tileY;
        // The job takes all obstacles touching the tile, not just the changed ones, since carving
        // starts again from the baked tile. The list may be empty when the last obstacle has left.
        for (const NavMeshCarveEntry& e : m_Entries)
            if (e.obstacle != nullptr && e.hasAppliedBounds && Touches(e.appliedBounds, box))
                job.shapes.push_back(e.shape);
        m_Jobs.push_back(std::move(job));
    }
    FreeResults();
    m_Results.resize_initialized(m_Jobs.size(), NavMeshCarveResult());
    m_Pending.clear();
    m_DirtyBounds.clear();
}

// Does nothing for an empty batch or one already started. The block holds raw pointers into m_Jobs
// and m_Results, so neither may be resized until the fence is synced.
void NavMeshCarving::StartJobs()
{
    if (m_Jobs.empty() || m_Started)
        return;
    m_Started = true;
    m_Results.resize_initialized(m_Jobs.size(), NavMeshCarveResult());
    g_CarveJobs.count = int32_t(m_Jobs.size());
    g_CarveJobs.jobs = m_Jobs.data();
    g_CarveJobs.results = m_Results.data();
    g_CarveJobs.manager = &m_Manager;
    ScheduleJobForEach(m_Fence, &NavMeshCarving::CarveTileJob, &g_CarveJobs, int(m_Jobs.size()));
}

void NavMeshCarving::CarveTileJob(void* block, unsigned index)
{
    const CarveJobBlock& b = *static_cast<const CarveJobBlock*>(block);
    NavMeshCarveTileJob& job = b.jobs[index];
    NavMeshCarveResult& result = b.results[index];
    const NavMeshParams& params = b.manager->GetBakeParams();
    // Set before the early return, so a missing or empty baked tile reports bad data with no blob.
    result = NavMeshCarveResult{nullptr, 0, CarveStatusBadData};
    const NavMeshTileData* baked = b.manager->FindBakedTile(uint32_t(job.surfaceId), job.tileX, job.tileY);
    if (baked == nullptr || baked->m_MeshData.empty())
        return;
    // Slots are reused, so the entry order depends on past additions and removals; sorting gives
    // the carver an order set by the shapes. The list belongs to this job alone.
    std::sort(job.shapes.begin(), job.shapes.end(), &CompareCarveShapes);
    unsigned char* blob = nullptr;
    int32_t size = 0;
    result.status = CarveTile(&blob, &size, baked->m_MeshData.data(), baked->m_MeshData.size(),
                              int(job.shapes.size()), job.shapes.data(), params.walkableHeight,
                              params.walkableRadius, params.tileSize);
    result.blob = blob;
    result.size = size;
}

// Waits for the workers, then updates the manager tile by tile. An unchanged status brings back
// the baked tile; any other removes the present tile and adds a new one only when a blob was
// built.
void NavMeshCarving::ApplyResults()
{
    if (m_Jobs.empty())
        return;
    // Jobs scheduled but never started would read as cleared results and
    // remove their tiles: run them now. (Without a job queue they ran when
    // started and left the fence empty.)
    if (!m_Started)
        StartJobs();
    SyncJobFence(m_Fence);
    m_Started = false;
    for (size_t i = 0; i < m_Jobs.size() && i < m_Results.size(); ++i)
    {
        const NavMeshCarveTileJob& job = m_Jobs[i];
        NavMeshCarveResult& result = m_Results[i];
        const uint32_t surface = uint32_t(job.surfaceId);
        if (result.status == CarveStatusUnchanged)
            m_Manager.RestoreBakedTile(surface, job.tileX, job.tileY);
        else
        {
            m_Manager.RemoveTileAt(surface, job.tileX, job.tileY);
            if (result.status == CarveStatusBuilt && result.blob != nullptr && result.size >= 1)
            {
                m_Manager.AddCarvedTile(result.blob, result.size, surface);
                // The manager now has the blob; clearing the pointer keeps FreeResults from
                // releasing it.
                result.blob = nullptr;
            }
        }
    }
    m_Jobs.clear();
    FreeResults();
}

void NavMeshCarving::FreeResults()
{
    // Blobs no tile took (a cleared batch) go back to the allocator.
    for (NavMeshCarveResult& r : m_Results)
        if (r.blob != nullptr)
            navRelease(r.blob);
    m_Results.clear();
}
