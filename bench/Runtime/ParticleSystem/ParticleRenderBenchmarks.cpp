// Billboard vertices of 10,000 view-aligned particles against a plain loop
// writing the same 36-byte vertices (corners, normal, colour, uv), and the
// distance sort of 10,000 particles against std::sort of the same keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

namespace
{
const size_t kParticles = 10000;

void Fill(ParticleArrays& p)
{
    p.reserve(kParticles + 4);
    p.resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        p.position[0][i] = float(i % 100) * 0.1f;
        p.position[1][i] = float((i / 100) % 100) * 0.1f;
        p.position[2][i] = 5.0f + float(i % 37);
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
        p.rotation[2][i] = float(i) * 0.01f;
        p.size[0][i] = 1.0f;
        p.color[i] = 0xFFFFFFFFu;
        p.randomSeed[i] = uint32_t(i);
        p.agePercent[i] = 10.0f;
        p.inverseStartLifetime[i] = 1.0f;
    }
    p.fillToMultipleOfFour();
}

struct Vertex
{
    float position[3];
    float normal[3];
    uint32_t colour;
    float uv[2];
};

void BM_BillboardVertices(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    ParticleRenderModules modules;
    ParticleRenderJob job;
    job.particles = &p;
    job.modules = &modules;
    job.settings.effectiveStreamMask = kParticleStreamsDefault;
    job.settings.vertexStride = 36;
    job.orthoMaxSize = 1000.0f;
    ParticleRenderArrays arrays;
    AllocateParticleRenderArrays(arrays, kParticles, false, false, false);
    EvaluateRenderModules(modules, p, arrays);
    std::vector<Vertex> out(4 * kParticles);
    for (auto _ : state)
    {
        GenerateParticleBillboards(out.data(), job, arrays);
        benchmark::DoNotOptimize(out.data());
    }
    FreeParticleRenderArrays(arrays);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_BillboardVertices);

// The baseline: the same rotated corners, normals, colour and uvs.
void BM_BillboardVerticesPlainLoop(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    std::vector<Vertex> out(4 * kParticles);
    const float cornerX[4] = {-1, 1, 1, -1}, cornerY[4] = {1, 1, -1, -1};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            float c, s;
            PolySinCos(p.rotation[2][i], c, s);
            const float h = p.size[0][i] * 0.5f;
            for (int j = 0; j < 4; ++j)
            {
                Vertex& v = out[4 * i + size_t(j)];
                const float x = cornerX[j] * h, y = cornerY[j] * h;
                v.position[0] = p.position[0][i] + c * x + s * y;
                v.position[1] = p.position[1][i] - s * x + c * y;
                v.position[2] = p.position[2][i];
                const float len = std::sqrt(x * x + y * y);
                v.normal[0] = x / len * 0.7f;
                v.normal[1] = y / len * 0.7f;
                v.normal[2] = 0.7f;
                v.colour = p.color[i];
                v.uv[0] = uvs[j][0];
                v.uv[1] = uvs[j][1];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_BillboardVerticesPlainLoop);

void BM_DistanceSort(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    ParticleRenderArrays arrays;
    AllocateParticleRenderArrays(arrays, kParticles, false, false, true);
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(2, 2) = -1.0f;
    for (auto _ : state)
    {
        SortParticlesForRendering(view, view, p, kParticleSortDistance, arrays);
        benchmark::DoNotOptimize(arrays.sortEntries);
    }
    FreeParticleRenderArrays(arrays);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_DistanceSort);

// The baseline: the same keys made and sorted with std::sort of floats.
void BM_DistanceSortStdSort(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    std::vector<std::pair<float, uint32_t>> keys(kParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
            keys[i] = {-p.position[2][i], uint32_t(i)};
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_DistanceSortStdSort);
} // namespace
