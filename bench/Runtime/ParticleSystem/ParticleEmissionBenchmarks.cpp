// Emitting 10,000 particles from the default cone through the start values
// and the shape, against filling the same arrays with the same draws, curve
// evaluations and frame arithmetic in one plain loop.

#include <benchmark/benchmark.h>

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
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

// The same work written straight into the arrays in one plain loop: per
// particle the seed and one draw each for the start lifetime, size,
// rotation and colour, evaluated through the same curves and gradient; the
// rotation sign and the start speed hashed from the seed; two draws for the
// cone's base disc; the position and the direction turned by the emission
// frame, the direction normalised and scaled by the frame's forward length
// and the start speed. Only the engine's split into module passes over
// groups of four is left out.
void BM_FillArraysDirectly(benchmark::State& state)
{
    ParticleArrays particles;
    const ParticleMainSettings settings;
    InitialModule start; // its curves only
    Xorshift128 random = SeedXorshift128(3);
    const float alpha = 25.0f / 360.0f * 6.2831853f;
    const float sinA = std::sin(alpha), cosA = std::cos(alpha);
    const float radius = 1.0f;
    const float t = 0.5f / settings.lengthInSec;
    const Matrix4x4f& m = Matrix4x4f::identity;
    const float* f = m.m_Data;
    const float forward = std::sqrt(f[8] * f[8] + f[9] * f[9] + f[10] * f[10]);
    for (auto _ : state)
    {
        particles.clear();
        ParticleArrays::NewParticles added = particles.allocateNewParticles(kParticles, kParticles);
        for (size_t i = added.first; i < particles.count(); ++i)
        {
            const uint32_t seed = NextXorshift128(random);
            particles.randomSeed[i] = seed;
            particles.inverseStartLifetime[i] =
                1.0f / std::fmax(start.startLifetime.Evaluate(t, RandomFactorFromBits(NextXorshift128(random))),
                                 0.00001f);
            particles.size[0][i] = start.sizeMultiplier.x *
                                   std::fmax(start.startSize.Evaluate(t, RandomFactorFromBits(NextXorshift128(random))),
                                             0.0f);
            const float sign = RandomFromSeed(seed + 0xFF2BB1A4u) > start.randomizeRotationDirection ? 1.0f : -1.0f;
            particles.rotation[2][i] =
                sign * (start.rotationOffset.z +
                        start.startRotation.Evaluate(t, RandomFactorFromBits(NextXorshift128(random))));
            particles.color[i] =
                MultiplyColor32(start.startColor.Evaluate(t, RandomFactorFromBits(NextXorshift128(random))),
                                start.colorMultiplier)
                    .GetUInt32();
            const float phi = 6.2831853f * (1.0f - RandomFactorFromBits(NextXorshift128(random)));
            const float r = RandomFactorFromBits(NextXorshift128(random));
            const float rho = std::sqrt(0.005f * r + (1.0f - r));
            const float c = rho * std::cos(phi), e = rho * std::sin(phi);
            const float px = radius * c, py = radius * e;
            particles.position[0][i] = f[12] + f[0] * px + f[4] * py;
            particles.position[1][i] = f[13] + f[1] * px + f[5] * py;
            particles.position[2][i] = f[14] + f[2] * px + f[6] * py;
            const float dx = sinA * c, dy = sinA * e, dz = cosA;
            const float speed = start.startSpeed.Evaluate(t, RandomFromSeed(seed + 0x96AA4DE3u));
            const float k = forward * speed / std::sqrt(dx * dx + dy * dy + dz * dz);
            particles.velocity[0][i] = (f[0] * dx + f[4] * dy + f[8] * dz) * k;
            particles.velocity[1][i] = (f[1] * dx + f[5] * dy + f[9] * dz) * k;
            particles.velocity[2][i] = (f[2] * dx + f[6] * dy + f[10] * dz) * k;
            for (int a = 0; a < 3; ++a)
                particles.animatedVelocity[a][i] = 0.0f;
            particles.agePercent[i] = 0.0f;
        }
        particles.compactNewParticles(added);
        benchmark::DoNotOptimize(particles.position[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_FillArraysDirectly);
} // namespace
