// One step of 10,000 particles under gravity (no other module): the
// module's pass and the integration, against a plain struct-of-arrays loop
// doing the same arithmetic.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// Both benchmarks advance particle state in place by a step of 0.02. The arrays are filled once
// before timing and carry over from pass to pass, so positions and velocities keep changing while
// the work per particle stays the same. The engine side runs the module's update first and the
// integration second; the plain loop does both in one go over its own vectors.
const size_t kParticles = 10000;

void Fill(ParticleArrays& p)
{
    p.reserve(kParticles);
    p.resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            p.position[a][i] = float(i % 17);
            p.velocity[a][i] = 1.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.agePercent[i] = 0.0f;
        // A step adds about 0.02 * 100 * 1e-6 = 2e-6 percent of age, so reaching 100 would take
        // tens of millions of steps.
        p.inverseStartLifetime[i] = 1e-6f;
        p.randomSeed[i] = uint32_t(i);
    }
}

void BM_GravityStep(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    ParticleMainSettings settings;
    InitialModule initial;
    SetCurveScalar(initial.gravityModifier, 1.0f);
    const float dt4[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (auto _ : state)
    {
        initial.Update(settings, 0.5f, Matrix4x4f::identity, p, 0, p.count(), dt4, false);
        IntegrateParticles(p, 0, dt4, false, nullptr);
        benchmark::DoNotOptimize(p.position[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_GravityStep);

// The same arithmetic over plain vectors.
void BM_PlainLoop(benchmark::State& state)
{
    std::vector<float> px(kParticles), py(kParticles), pz(kParticles), vx(kParticles, 1.0f), vy(kParticles, 1.0f),
        vz(kParticles, 1.0f), ax(kParticles), ay(kParticles), az(kParticles), age(kParticles), inv(kParticles, 1e-6f);
    const float g = -9.81f * 0.02f;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            // Velocity changes before position uses it: the first pass takes vy from 1 to 0.8038,
            // and py then moves by 0.8038 * 0.02 = 0.016076.
            vy[i] += g;
            ax[i] = ay[i] = az[i] = 0.0f;
            age[i] = std::min(age[i] + 0.02f * 100.0f * inv[i], 100.00001f);
            px[i] += (vx[i] + ax[i]) * 0.02f;
            py[i] += (vy[i] + ay[i]) * 0.02f;
            pz[i] += (vz[i] + az[i]) * 0.02f;
        }
        benchmark::DoNotOptimize(py.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainLoop);
} // namespace
