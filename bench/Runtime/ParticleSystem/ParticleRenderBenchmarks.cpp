// Billboard vertices of 10,000 view-aligned particles against a plain loop
// doing the same transform, size clamp and basis work to write the same
// 36-byte vertices (corners, normal, colour, uv), and the
// distance sort of 10,000 particles against std::sort of the same keys.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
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

// The baseline does the same work in one plain loop: each centre through
// the local-to-world matrix, its depth from the depth plane and the half
// size clamped between the depth's minimum and maximum (zero past the end of
// life or when not finite), the corners along the view basis's 3D right and
// up turned by the particle's rotation, the normals bent from the unit
// corner offsets, and the colour and uvs, from the same size and colour
// arrays. Only the engine's choice of kernel (render mode, alignment,
// streams) is left out.
void BM_BillboardVerticesPlainLoop(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    std::vector<float> sizeX(kParticles, 1.0f), sizeY(kParticles, 1.0f);
    std::vector<uint32_t> colours(kParticles, 0xFFFFFFFFu);
    const Matrix4x4f& toWorld = Matrix4x4f::identity;
    const float* m = toWorld.m_Data;
    const float plane[4] = {0, 0, 0, 0};
    const float orthoMin = 0.0f, perspMin = 0.0f, orthoMax = 1000.0f, perspMax = 0.0f;
    const float bend[3] = {0, 0, 0}, bendCos = 0.0f;
    const float axisX[3] = {1, 0, 0}, axisY[3] = {0, 1, 0};
    std::vector<Vertex> out(4 * kParticles);
    const float signX[4] = {-1, 1, 1, -1}, signY[4] = {1, 1, -1, -1};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float x = p.position[0][i], y = p.position[1][i], z = p.position[2][i];
            const float w[3] = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                                m[2] * x + m[6] * y + m[10] * z + m[14]};
            const float depth = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
            const float lo = orthoMin + perspMin * depth, hi = orthoMax + perspMax * depth;
            const float sx = sizeX[i], sy = sizeY[i];
            const float big = std::fmax(sx, sy);
            float half = lo >= 0.0f ? std::fmax(big, lo) * 0.5f : 0.0f;
            if (hi >= 0.0f)
                half = std::fmin(half, hi * 0.5f);
            const float k = big > 0.0f && std::isfinite(big) ? half / big : 0.0f;
            float hx = sx * k, hy = sy * k;
            if (!(p.agePercent[i] < 100.0f) || !std::isfinite(hx) || !std::isfinite(hy))
                hx = hy = 0.0f;
            float c, s;
            PolySinCos(p.rotation[2][i], c, s);
            float right[3], up[3];
            for (int a = 0; a < 3; ++a)
            {
                right[a] = axisX[a] * c - axisY[a] * s;
                up[a] = axisX[a] * s + axisY[a] * c;
            }
            for (int j = 0; j < 4; ++j)
            {
                Vertex& v = out[4 * i + size_t(j)];
                float offset[3];
                for (int a = 0; a < 3; ++a)
                {
                    offset[a] = right[a] * (signX[j] * hx) + up[a] * (signY[j] * hy);
                    v.position[a] = w[a] + offset[a];
                }
                const float l2 = offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2];
                const float inv = l2 > 0.0f && std::isfinite(l2) ? bendCos / std::sqrt(l2) : 0.0f;
                for (int a = 0; a < 3; ++a)
                    v.normal[a] = bend[a] + offset[a] * inv;
                v.colour = colours[i];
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
