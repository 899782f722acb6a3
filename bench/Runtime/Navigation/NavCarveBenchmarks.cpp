// Carving a 1,024-polygon tile with 8 shapes against copying its baked
// blob (what a tile nothing cuts costs), with the navigation allocations
// per call counted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavCarveTile.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// Times carving a large tile with a fixed set of shapes against allocating and copying the same
// tile's bytes. Both benchmarks build the tile before the timed loop and obtain and release their
// output through the navigation allocator, so allocation costs appear on both sides.
dynamic_array<uint8_t> BigTile()
{
    NavFloorPlan plan;
    plan.tileSize = 32.0f;
    plan.cells = 32; // 1,024 squares of 1 x 1
    plan.tree = false;
    // A gentle plane, rising to 0.96 at the far corner (32, 32).
    plan.height = [](float x, float z) { return 0.01f * x + 0.02f * z; };
    return MakeFloorTile(plan);
}

std::vector<NavMeshCarveShape> Shapes()
{
    std::vector<NavMeshCarveShape> shapes;
    for (int i = 0; i < 8; ++i)
    {
        NavMeshCarveShape s;
        s.shape = i % 3 == 0 ? kCarveShapeCapsule : kCarveShapeBox;
        // Two rows of four: shape 6 lands at x = 3 + 2 * 7.5 = 18, z = 5 + 14 = 19. Neighbours are
        // at least 7.5 apart, so bounds reaching 2 to each side don't overlap.
        s.center = Vector3f(3.0f + float(i % 4) * 7.5f, 0.3f, 5.0f + float(i / 4) * 14.0f);
        s.extents = Vector3f(1.2f, 1.0f, 0.7f);
        const float c = 0.8660254f, sn = 0.5f; // 30 degrees about y
        s.xAxis = Vector3f(c, 0, -sn);
        s.yAxis = Vector3f(0, 1, 0);
        s.zAxis = Vector3f(sn, 0, c);
        // Wide enough for the turned box, whose half width along x is 1.2 * 0.866 + 0.7 * 0.5 =
        // 1.39.
        const Vector3f reach(2.0f, 1.0f, 2.0f);
        s.bounds = MinMaxAABB(s.center - reach, s.center + reach);
        shapes.push_back(s);
    }
    // Sorted once here, so ordering the shapes isn't part of the carving time.
    std::sort(shapes.begin(), shapes.end(), CompareCarveShapes);
    return shapes;
}

void BM_CarveTile(benchmark::State& state)
{
    ScopedNavCountingAlloc alloc;
    const dynamic_array<uint8_t> tile = BigTile();
    const std::vector<NavMeshCarveShape> shapes = Shapes();
    int64_t calls = 0;
    // Read after the tile and shapes are built, which keeps their allocations out of the count.
    const int64_t before = alloc.counts().allocations;
    for (auto _ : state)
    {
        unsigned char* out = nullptr;
        int32_t size = 0;
        const int32_t status =
            CarveTile(&out, &size, tile.data(), tile.size(), int(shapes.size()), shapes.data(), 2.0f, 0.5f, 32.0f);
        // A run that built nothing would give a meaningless time, so it ends with an error.
        if (status != CarveStatusBuilt || out == nullptr)
        {
            state.SkipWithError("carving built no blob");
            break;
        }
        benchmark::DoNotOptimize(out);
        // The blob belongs to the caller, so it is released on every pass.
        navRelease(out);
        ++calls;
    }
    // No completed call means nothing to divide by.
    if (calls > 0)
        state.counters["nav_allocs_per_call"] = double(alloc.counts().allocations - before) / double(calls);
}
BENCHMARK(BM_CarveTile)->Unit(benchmark::kMicrosecond);

// Baseline: the unchanged path hands the baked blob back, a copy of it.
void BM_CopyBakedTile(benchmark::State& state)
{
    ScopedNavCountingAlloc alloc;
    const dynamic_array<uint8_t> tile = BigTile();
    for (auto _ : state)
    {
        // Takes its memory from navAllocate, so that navRelease is the matching release.
        unsigned char* out = static_cast<unsigned char*>(navAllocate(tile.size()));
        std::memcpy(out, tile.data(), tile.size());
        benchmark::DoNotOptimize(out);
        navRelease(out);
    }
}
BENCHMARK(BM_CopyBakedTile)->Unit(benchmark::kMicrosecond);
} // namespace
