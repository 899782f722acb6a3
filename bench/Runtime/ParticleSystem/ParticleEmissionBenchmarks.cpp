// Emitting 10,000 particles from the default cone through the start values
// and the shape, against filling the same arrays directly with the same
// arithmetic in one plain loop.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
const size_t kParticles = 10000;

void BM_EmitFromCone(benchmark::State& state)
{
    ParticleArrays particles;
    ParticleMainSettings settings;
    InitialModule initial;
    ShapeModule shape;
    initial.SeedRandom(3);
    shape.SeedRandom(3);
    const Vector3f scale(1.0f, 1.0f, 1.0f);
    for (auto _ : state)
    {
        particles.clear();
        ParticleArrays::NewParticles added = particles.allocateNewParticles(kParticles, kParticles);
        initial.StartParticles(settings, particles, Matrix4x4f::identity, added.first, 0.5f);
        shape.Emit(scale, particles, Matrix4x4f::identity, added.first, true);
        initial.ApplyStartSpeed(settings, particles, added.first, 0.5f);
        particles.compactNewParticles(added);
        benchmark::DoNotOptimize(particles.position[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_EmitFromCone);

// The same values written straight into the arrays.
void BM_FillArraysDirectly(benchmark::State& state)
{
    ParticleArrays particles;
    Xorshift128 random = SeedXorshift128(3);
    const float sinA = std::sin(25.0f / 180.0f * 3.14159265f), cosA = std::cos(25.0f / 180.0f * 3.14159265f);
    for (auto _ : state)
    {
        particles.clear();
        particles.reserve(kParticles);
        particles.resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            particles.randomSeed[i] = NextXorshift128(random);
            const float phi = 6.2831853f * (1.0f - RandomFactorFromBits(NextXorshift128(random)));
            const float r = RandomFactorFromBits(NextXorshift128(random));
            const float rho = std::sqrt(0.005f * r + (1.0f - r));
            const float c = rho * std::cos(phi), e = rho * std::sin(phi);
            particles.position[0][i] = c;
            particles.position[1][i] = e;
            particles.position[2][i] = 0.0f;
            const float inv = 5.0f / std::sqrt(sinA * sinA * rho * rho + cosA * cosA);
            particles.velocity[0][i] = sinA * c * inv;
            particles.velocity[1][i] = sinA * e * inv;
            particles.velocity[2][i] = cosA * inv;
            for (int a = 0; a < 3; ++a)
                particles.animatedVelocity[a][i] = 0.0f;
            particles.agePercent[i] = 0.0f;
            particles.inverseStartLifetime[i] = 0.2f;
            particles.size[0][i] = 1.0f;
            particles.rotation[2][i] = 0.0f;
            particles.color[i] = 0xFFFFFFFFu;
        }
        benchmark::DoNotOptimize(particles.position[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_FillArraysDirectly);
} // namespace
