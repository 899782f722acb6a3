// The arena box map's queries and build against baselines doing the same
// work plainly: the floor query over 64 boxes against a loop of the same
// raw comparisons, the build of 256 boxes against sorting the same index
// lists (the pair tests are what the build adds).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "game/scene/SceneBoxMap.h"

namespace
{
using namespace zz::game;

// Lays side * side flat boxes of 1000 raw units edge to edge at height 100. With side 8, cell 10
// has its corner at x = 2000, z = 1000, and the whole grid spans 0 to 8000 both ways.
std::shared_ptr<FixedBoxList> Grid(int32_t side)
{
    auto boxes = std::make_shared<FixedBoxList>();
    // The fixed seed gives each benchmark the same shuffled order for the same side.
    std::mt19937 rng(3);
    std::vector<int32_t> cells(static_cast<size_t>(side * side));
    std::iota(cells.begin(), cells.end(), 0);
    std::shuffle(cells.begin(), cells.end(), rng); // unsorted, as scenes list them
    for (int32_t c : cells)
    {
        int32_t x = (c % side) * 1000, z = (c / side) * 1000;
        boxes->push_back(SurfaceBox::FromCorners(FixedVector3::FromRaw(x, 100, z),
                                                 FixedVector3::FromRaw(x + 1000, 100, z + 1000)));
    }
    return boxes;
}

std::vector<FixedVector3> Points(int32_t extent)
{
    std::mt19937 rng(5);
    // The range reaches 500 units past the grid on each side, so some of the points lie over no
    // box and the miss is measured too.
    std::uniform_int_distribution<int32_t> d(-500, extent + 500);
    std::vector<FixedVector3> p(256);
    for (auto& v : p)
        v = FixedVector3::FromRaw(d(rng), 0, d(rng));
    return p;
}

void BM_FloorHeight64(benchmark::State& state)
{
    SceneBoxMap map;
    map.Build(Grid(8));
    std::vector<FixedVector3> points = Points(8000);
    size_t i = 0;
    for (auto _ : state)
    {
        // The mask wraps the index over the 256 points, which works only while their number is a
        // power of two and equals the mask plus one.
        benchmark::DoNotOptimize(map.GetFloorHeight(points[i++ & 255]));
    }
}
BENCHMARK(BM_FloorHeight64);

void BM_FloorHeight64PlainLoopBaseline(benchmark::State& state)
{
    auto boxes = Grid(8);
    std::vector<FixedVector3> points = Points(8000);
    size_t i = 0;
    for (auto _ : state)
    {
        const FixedVector3& p = points[i++ & 255];
        // INT32_MIN stays as the answer when no box holds the point.
        int32_t floor = INT32_MIN;
        // Both edges are inclusive, so a point at x = 1000 can lie in two boxes and the first in
        // the list wins. All boxes share one height, so the list's order does not change the
        // answer.
        for (const SurfaceBox& b : *boxes)
            if (p.x.raw >= b.minX.raw && p.x.raw <= b.maxX.raw && p.z.raw >= b.minZ.raw && p.z.raw <= b.maxZ.raw)
            {
                floor = b.minY.raw;
                break;
            }
        benchmark::DoNotOptimize(floor);
    }
}
BENCHMARK(BM_FloorHeight64PlainLoopBaseline);

void BM_Build256(benchmark::State& state)
{
    auto source = Grid(16);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Build fills in the contacts of the boxes it is given, so each pass needs a fresh copy of
        // the untouched source. The copy is made while the clock is stopped.
        auto boxes = std::make_shared<FixedBoxList>(*source);
        SceneBoxMap map;
        state.ResumeTiming();
        map.Build(boxes);
        benchmark::DoNotOptimize(boxes->front().contacts[0].size());
    }
}
BENCHMARK(BM_Build256);

void BM_Build256SortIndexesBaseline(benchmark::State& state)
{
    auto boxes = Grid(16);
    std::vector<int32_t> order(boxes->size());
    const FixedBoxList& b = *boxes;
    for (auto _ : state)
    {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int32_t l, int32_t r) {
            return b[l].minZ.raw != b[r].minZ.raw ? b[l].minZ.raw < b[r].minZ.raw : b[l].minX.raw < b[r].minX.raw;
        });
        // The indexes are put back in list order, so that the second sort, by x and then z, does
        // not start from the result of the first, by z and then x.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int32_t l, int32_t r) {
            return b[l].minX.raw != b[r].minX.raw ? b[l].minX.raw < b[r].minX.raw : b[l].minZ.raw < b[r].minZ.raw;
        });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_Build256SortIndexesBaseline);
} // namespace
