// Sampling 10,000 points inside the triangles of a mesh whose triangle
// sizes vary widely: the table sorted largest first (as the shape keeps it)
// against the same table smallest first, where the area walk runs long.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleMeshSampling.h"

namespace
{
const size_t kSamples = 10000;
const uint32_t kTriangles = 1024;

struct MeshFixture
{
    std::vector<float> positions;
    std::vector<ShapeMeshTriangle> table;
    ColorRGBA32 white{255, 255, 255, 255};
    MeshSampleSource source;

    explicit MeshFixture(bool largestFirst)
    {
        // Triangle t has legs of 1 / (t + 1): areas fall off quadratically.
        for (uint32_t t = 0; t < kTriangles; ++t)
        {
            const float s = 1.0f / float(t + 1), x = float(t);
            const float corners[9] = {x, 0, 0, x + s, 0, 0, x, s, 0};
            positions.insert(positions.end(), corners, corners + 9);
            table.push_back(ShapeMeshTriangle{0.5f * s * s, {uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)}, 0});
        }
        if (!largestFirst)
            std::reverse(table.begin(), table.end());
        float total = 0.0f;
        for (const ShapeMeshTriangle& t : table)
            total += t.area;
        static const float zero[3] = {0, 0, 0};
        static const uint32_t whiteBytes = 0xFFFFFFFFu;
        source.channels = {reinterpret_cast<const uint8_t*>(positions.data()), 12,
                           reinterpret_cast<const uint8_t*>(zero), 0,
                           reinterpret_cast<const uint8_t*>(&whiteBytes), 0};
        source.triangles = table.data();
        source.triangleCount = kTriangles;
        source.totalArea = total;
        source.subMeshColors = &white;
    }
};

void Sample(benchmark::State& state, bool largestFirst)
{
    MeshFixture f(largestFirst);
    Xorshift128x4 random = SeedXorshift4(3);
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSamples; i += 4)
        {
            MeshSamples4 out;
            SampleMeshTriangle<true>(out, f.source, random);
            sink += out.position[0].x + out.position[3].y;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSamples));
}

void BM_SampleMeshLargestFirst(benchmark::State& state)
{
    Sample(state, true);
}
BENCHMARK(BM_SampleMeshLargestFirst);

// Baseline: the same samples from the table in the opposite order.
void BM_SampleMeshSmallestFirst(benchmark::State& state)
{
    Sample(state, false);
}
BENCHMARK(BM_SampleMeshSmallestFirst);
} // namespace
