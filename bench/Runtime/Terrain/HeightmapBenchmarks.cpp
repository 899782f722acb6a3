// 100,000 height queries on a 1025 x 1025 heightmap through
// Heightmap::GetInterpolatedHeight, against a direct bilinear loop over the
// same samples at the same points (the baseline: no clamping, no diagonal
// choice, no scale).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"

namespace
{
// Times bilinear height lookups at a fixed set of random points, once through the heightmap's own
// query and once through a loop written out over its raw samples. Both use one lazily built
// fixture, so map and points are identical. The heights are summed and the sum is handed to the
// harness, which keeps the compiler from removing the work.
constexpr int kQueries = 100000;

struct Fixture
{
    Fixture()
    {
        map.Resize(6); // 16 * 64 + 1 = 1025
        map.m_Scale = Vector3f(1, 600, 1);
        // The samples stay between 8000 and 24000, well inside the range of int16_t.
        for (int x = 0; x < map.m_Width; ++x)
            for (int z = 0; z < map.m_Height; ++z)
                map.SetSample(x, z, int16_t(16000 + 8000 * std::sin(x * 0.01f) * std::cos(z * 0.013f)));
        uint32_t state = 218;
        for (int i = 0; i < kQueries; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, and
            // a float holds 24 bits exactly.
            const float u = float(state >> 8) / 16777216.0f;
            state = state * 1664525u + 1013904223u;
            points.push_back({u, float(state >> 8) / 16777216.0f});
        }
    }
    Heightmap map;
    std::vector<std::pair<float, float>> points;
};

Fixture& Get()
{
    static Fixture fixture;
    return fixture;
}

void BM_HeightmapInterpolatedHeight(benchmark::State& state)
{
    Fixture& f = Get();
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : f.points)
            sum += f.map.GetInterpolatedHeight(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_HeightmapInterpolatedHeight);

void BM_BaselineBilinearLoop(benchmark::State& state)
{
    Fixture& f = Get();
    const int side = f.map.m_Width;
    const int16_t* h = f.map.m_Heights.data();
    for (auto _ : state)
    {
        float sum = 0;
        for (const auto& p : f.points)
        {
            const float fx = float(side - 1) * p.first, fz = float(side - 1) * p.second;
            const int x = int(fx), z = int(fz);
            const float a = fx - float(x), b = fz - float(z);
            // Repeats the last sample at the far edge, so that a neighbour index never leaves the
            // map.
            const int x1 = x + 1 < side ? x + 1 : x, z1 = z + 1 < side ? z + 1 : z;
            // Samples are stored with z running fastest, so a step in x skips a whole side of 1025
            // entries.
            const float h00 = h[x * side + z], h10 = h[x1 * side + z], h01 = h[x * side + z1], h11 = h[x1 * side + z1];
            sum += (h00 * (1 - a) + h10 * a) * (1 - b) + (h01 * (1 - a) + h11 * a) * b;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_BaselineBilinearLoop);
} // namespace
