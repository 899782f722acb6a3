// The navigation manager and the crowd against the container work they sit
// on: loading a 32 x 32-tile data through the manager (surface record,
// height meshes, crowd queries) against inserting the same blobs into a
// bare container, and adding 1,000 crowd members against the 1,000
// filtered nearest-polygon searches that place them.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// Each benchmark fills its own 32 x 32-tile NavMeshData and, apart from the bare container run,
// hands it to a local NavMeshManager rather than the shared one. Loading and its baseline are
// counted per tile, crowd placement and its baseline per member. The crowd pair uses the same
// points from Points and the same search box, so the difference between them is what the crowd
// adds around the search.
const int kGrid = 32;
const float kTileSize = 4.0f;
const int kMembers = 1000;

// Appends 1,024 tiles covering 128 x 128 units. It does not clear what is there, so call it once
// on an empty NavMeshData.
void FillFloor(NavMeshData& data)
{
    data.m_NavMeshParams = {kTileSize, 2.0f, 0.5f, 0.4f, 0.2f};
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
        {
            NavFloorPlan plan;
            plan.tileX = x;
            plan.tileY = y;
            plan.tileSize = kTileSize;
            data.m_NavMeshTiles.emplace_back();
            data.m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
        }
}

// The seed is fixed, so both users get the same points. The multiply wraps modulo 2^32, and
// dropping 8 bits leaves 24, which a float holds exactly; the quotient is therefore in [0, 1) and
// x and z stay below 128.
std::vector<float> Points()
{
    std::vector<float> points;
    uint32_t s = 223;
    auto next = [&s]
    {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    };
    for (int i = 0; i < kMembers; ++i)
        points.insert(points.end(), {next() * kGrid * kTileSize, 0.5f, next() * kGrid * kTileSize});
    return points;
}

void BM_ManagerLoadData(benchmark::State& state)
{
    NavMeshData data;
    FillFloor(data);
    // Declared after the data, so it is destroyed first and never outlives the tiles it was given.
    NavMeshManager manager(&GetCountingNavAllocFunctions());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(manager.LoadData(&data));
        // Unloading is part of the timed work and lets the next iteration load the same data
        // afresh.
        manager.UnloadData(&data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}
BENCHMARK(BM_ManagerLoadData)->Unit(benchmark::kMillisecond);

// Baseline: the same blobs into a bare container made and destroyed each time.
void BM_BareContainerInsert(benchmark::State& state)
{
    NavMeshData data;
    FillFloor(data);
    // Has to be in place before the container is created and stay until it is destroyed.
    ScopedNavCountingAlloc alloc;
    for (auto _ : state)
    {
        dtNavMesh* mesh = dtNavMesh::create();
        mesh->initialize(data.m_NavMeshParams);
        for (NavMeshTileData& t : data.m_NavMeshTiles)
            mesh->insertTile(t.m_MeshData.data(), int32_t(t.m_MeshData.size()), 0, 1, nullptr);
        benchmark::DoNotOptimize(mesh->tileCount());
        dtNavMesh::destroy(mesh);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGrid * kGrid);
}
BENCHMARK(BM_BareContainerInsert)->Unit(benchmark::kMillisecond);

void BM_CrowdAddMembers(benchmark::State& state)
{
    NavMeshData data;
    FillFloor(data);
    NavMeshManager manager(&GetCountingNavAllocFunctions());
    manager.LoadData(&data);
    CrowdSystem& crowd = *manager.GetCrowd();
    const std::vector<float> points = Points();
    std::vector<int32_t> handles(kMembers, -1);
    CrowdMemberParams params;
    for (auto _ : state)
    {
        for (int i = 0; i < kMembers; ++i)
            crowd.AddMember(handles[size_t(i)], &points[size_t(i) * 3], params);
        state.PauseTiming();
        // Emptying the crowd untimed gives each iteration the same start. A negative handle means
        // there is no member to remove.
        for (int32_t& h : handles)
            if (h >= 0)
                crowd.RemoveMember(h);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMembers);
}
BENCHMARK(BM_CrowdAddMembers)->Unit(benchmark::kMicrosecond);

// Baseline: the filtered searches alone, with the crowd query's box.
void BM_FilteredFindNearestPoly(benchmark::State& state)
{
    NavMeshData data;
    FillFloor(data);
    NavMeshManager manager(&GetCountingNavAllocFunctions());
    manager.LoadData(&data);
    dtNavMeshQuery* query = dtNavMeshQuery::createQuery(manager.GetNavMesh(), 512);
    const std::vector<float> points = Points();
    // Taken from the crowd itself, so the searches keep matching AddMember if its box changes.
    const float* extent = manager.GetCrowd()->placementExtent();
    dtQueryFilter filter;
    for (auto _ : state)
    {
        NavPolyRef sum = 0;
        for (int i = 0; i < kMembers; ++i)
        {
            // Reset for each point, so a search that finds nothing adds 0 to the sum.
            NavPolyRef ref = 0;
            float nearest[3];
            query->findNearestPoly(&points[size_t(i) * 3], extent, filter, &ref, nearest);
            sum += ref;
        }
        benchmark::DoNotOptimize(sum);
    }
    dtNavMeshQuery::destroyQuery(query);
    state.SetItemsProcessed(int64_t(state.iterations()) * kMembers);
}
BENCHMARK(BM_FilteredFindNearestPoly)->Unit(benchmark::kMicrosecond);
} // namespace
