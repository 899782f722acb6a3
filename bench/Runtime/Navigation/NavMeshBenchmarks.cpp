// The container's hot paths against the plain work they replace:
// findNearestPoly against the closest point over every detail triangle, and
// tile insertion (links included) against copying the same blobs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMesh.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// All four benchmarks work on the blobs from FloorTiles, 1,024 tiles covering 128 x 128 units. The
// search pair shares the points from QueryPoints: one side asks a filled mesh, the other scans a
// flat triangle list unpacked from the same blobs. The insertion pair builds and destroys a whole
// mesh per iteration on one side and only copies bytes on the other. Sums and counts are passed to
// DoNotOptimize so that the measured work is not removed.
const int kGrid = 32; // tiles per side
const float kTileSize = 4.0f;

std::vector<dynamic_array<uint8_t>> FloorTiles()
{
    std::vector<dynamic_array<uint8_t>> tiles;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
        {
            NavFloorPlan floorPlan;
            floorPlan.tileX = x;
            floorPlan.tileY = y;
            floorPlan.tileSize = kTileSize;
            floorPlan.cells = 2;
            // Slopes the floor, so the y distance matters in the closest point as well.
            floorPlan.height = [](float px, float pz) { return 0.01f * px + 0.02f * pz; };
            tiles.push_back(MakeFloorTile(floorPlan));
        }
    return tiles;
}

NavMeshParams Params()
{
    NavMeshParams p;
    p.tileSize = kTileSize;
    p.walkableHeight = 2.0f;
    p.walkableRadius = 0.5f;
    p.walkableClimb = 0.4f;
    p.cellSize = 0.2f;
    return p;
}

// Returns 10,000 points as x, y, z triples, the same on each call because the seed is fixed. The
// top 24 bits of the state, divided by 2^24, give a value in [0, 1), so x and z stay within the
// 128-unit floor.
std::vector<float> QueryPoints()
{
    std::vector<float> points;
    uint32_t state = 221;
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 10000; ++i)
        points.insert(points.end(), {next() * kGrid * kTileSize, 1.0f, next() * kGrid * kTileSize});
    return points;
}

void BM_FindNearestPoly(benchmark::State& state)
{
    // Declared first so that it is still in place when the mesh is destroyed at the end.
    ScopedNavCountingAlloc alloc;
    std::vector<dynamic_array<uint8_t>> tiles = FloorTiles();
    dtNavMesh* mesh = dtNavMesh::create();
    mesh->initialize(Params());
    for (dynamic_array<uint8_t>& t : tiles)
        mesh->insertTile(t.data(), int32_t(t.size()), 0, 1, nullptr);
    std::vector<float> points = QueryPoints();
    // Limits the search to 1 unit either way in x and z and 2 in y, whereas the baseline looks at
    // the whole floor for each point.
    const float half[] = {1.0f, 2.0f, 1.0f};
    for (auto _ : state)
    {
        NavPolyRef sum = 0;
        float nearest[3];
        for (size_t i = 0; i < points.size(); i += 3)
            sum += mesh->findNearestPoly(&points[i], half, nearest);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    dtNavMesh::destroy(mesh);
}
BENCHMARK(BM_FindNearestPoly)->Unit(benchmark::kMillisecond);

// Baseline: the closest point over every detail triangle of the floor.
void BM_ClosestPointOverAllTriangles(benchmark::State& state)
{
    std::vector<dynamic_array<uint8_t>> tiles = FloorTiles();
    std::vector<float> triangles;
    for (dynamic_array<uint8_t>& t : tiles)
    {
        const NavTileHeader& h = HeaderOf(t);
        // Gives the byte offsets of the vertex and polygon arrays inside the blob, which are then
        // read in place.
        NavTileLayout l = ComputeNavTileLayout(h);
        const float* v = reinterpret_cast<const float*>(t.data() + l.vertices);
        const NavTilePoly* polys = reinterpret_cast<const NavTilePoly*>(t.data() + l.polygons);
        for (int p = 0; p < h.polygonCount; ++p)
            for (int k = 0; k + 2 < polys[p].vertexCount; ++k)
                for (int c : {0, k + 1, k + 2})
                    triangles.insert(triangles.end(), v + polys[p].vertexIndices[c] * 3,
                                     v + polys[p].vertexIndices[c] * 3 + 3);
    }
    std::vector<float> points = QueryPoints();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (size_t i = 0; i < points.size(); i += 3)
        {
            // Starts above any squared distance on this floor, so the first triangle replaces it.
            // Squared distances are enough for picking the smallest and save a square root.
            float best = 3.4e38f, nearest[3];
            for (size_t t = 0; t < triangles.size(); t += 9)
            {
                closestPointOnTriangle(nearest, &points[i], &triangles[t], &triangles[t + 3], &triangles[t + 6]);
                float dx = nearest[0] - points[i], dy = nearest[1] - points[i + 1], dz = nearest[2] - points[i + 2];
                float d = dx * dx + dy * dy + dz * dz;
                best = d < best ? d : best;
            }
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_ClosestPointOverAllTriangles)->Unit(benchmark::kMillisecond);

void BM_InsertTiles(benchmark::State& state)
{
    ScopedNavCountingAlloc alloc;
    std::vector<dynamic_array<uint8_t>> tiles = FloorTiles();
    for (auto _ : state)
    {
        // A new mesh per iteration means each insertion run starts empty; creating and destroying
        // it is timed too.
        dtNavMesh* mesh = dtNavMesh::create();
        mesh->initialize(Params());
        for (dynamic_array<uint8_t>& t : tiles)
            mesh->insertTile(t.data(), int32_t(t.size()), 0, 1, nullptr);
        benchmark::DoNotOptimize(mesh->tileCount());
        dtNavMesh::destroy(mesh);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tiles.size()));
}
BENCHMARK(BM_InsertTiles)->Unit(benchmark::kMillisecond);

// Baseline: copying the same 1,024 blobs.
void BM_CopyTileBlobs(benchmark::State& state)
{
    std::vector<dynamic_array<uint8_t>> tiles = FloorTiles();
    // Kept across iterations, so after the first one assign reuses the memory and the loop
    // measures copying rather than allocation.
    std::vector<std::vector<uint8_t>> copies(tiles.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < tiles.size(); ++i)
            copies[i].assign(tiles[i].begin(), tiles[i].end());
        benchmark::DoNotOptimize(copies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(tiles.size()));
}
BENCHMARK(BM_CopyTileBlobs)->Unit(benchmark::kMillisecond);
} // namespace
