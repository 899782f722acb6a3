// 3D noise over 10,000 particles in the module's jobs against one thread
// running the same sampler in a plain loop; a constant force and a speed
// limit over 10,000 particles against a plain struct-of-arrays loop doing
// the same arithmetic.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleNoise.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Must stay a multiple of four: the plain noise loop takes four particles at a time and has no
// remainder handling.
const size_t kParticles = 10000;

void Fill(ParticleArrays& p)
{
    p.reserve(kParticles);
    p.resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            // The y and z values are x plus 1 and x plus 2, the same positions that the plain
            // noise loop builds for itself.
            p.position[a][i] = float(i % 97) * 0.31f + float(a);
            // Equal parts on three axes give speeds from about 3.5 (2, 2, 2) to 10.4 (6, 6, 6), so
            // the limit of 4 set below acts on some particles and not on others.
            p.velocity[a][i] = 2.0f + float(i % 5);
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.agePercent[i] = 50.0f;
        p.inverseStartLifetime[i] = 1.0f;
        p.randomSeed[i] = uint32_t(i);
    }
}

void BM_NoiseJobs3D(benchmark::State& state)
{
    // Created ahead of the timed loop, so starting the queue is not measured.
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    ParticleArrays p;
    Fill(p);
    ParticleMainSettings settings;
    NoiseModule noise;
    noise.enabled = true;
    const float dt4[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (auto _ : state)
    {
        noise.Update(settings, p, 0, p.count(), dt4, 0.5f);
        benchmark::DoNotOptimize(p.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
// The work is spread over job threads, so the calling thread's CPU time would understate it. The
// plain loop uses wall time as well, to be measured by the same clock.
BENCHMARK(BM_NoiseJobs3D)->UseRealTime();

// The same curl of three fractal samples, one thread, plain vectors.
void BM_NoisePlainLoop3D(benchmark::State& state)
{
    std::vector<float> px(kParticles), py(kParticles), pz(kParticles), ax(kParticles), ay(kParticles), az(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        px[i] = float(i % 97) * 0.31f;
        py[i] = px[i] + 1.0f;
        pz[i] = px[i] + 2.0f;
    }
    const float f = 0.5f, f4[4] = {f, f, f, f}, scale[4] = {2, 2, 2, 2}, mult[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; i += 4)
        {
            float a[3][4], b[3][4], c[3][4];
            for (int k = 0; k < 4; ++k)
            {
                const float X = px[i + k] + 37.0f, Y = py[i + k] + 61.0f, Z = pz[i + k] + 12.0f;
                // Each sample gets its coordinates in its own order, so that the two derivatives
                // the curl needs lie along the first two: a is read along Z and Y, b along X and
                // Z, c along Y and X. Swapping two rows would break the sums below.
                a[0][k] = Z, a[1][k] = Y, a[2][k] = X;
                b[0][k] = X + 100.0f, b[1][k] = Z, b[2][k] = Y;
                c[0][k] = Y, c[1][k] = X + 100.0f, c[2][k] = Z;
            }
            // One pointer per coordinate, each to the values of four particles.
            const float* pa[3] = {a[0], a[1], a[2]};
            const float* pb[3] = {b[0], b[1], b[2]};
            const float* pc[3] = {c[0], c[1], c[2]};
            float A1[4], A2[4], B1[4], B2[4], C1[4], C2[4];
            FractalNoise3D(pa, f4, 1, scale, mult, A1, A2);
            FractalNoise3D(pb, f4, 1, scale, mult, B1, B2);
            FractalNoise3D(pc, f4, 1, scale, mult, C1, C2);
            for (int k = 0; k < 4; ++k)
            {
                // The curl's x part is the change of c along Y minus that of b along Z; the next
                // two lines follow the same pattern. Dividing by f = 0.5 doubles the difference.
                // The sums grow from pass to pass, but the positions do not move, so the sampling
                // work stays the same.
                ax[i + k] += (C1[k] - B2[k]) / f;
                ay[i + k] += (A1[k] - C2[k]) / f;
                az[i + k] += (B1[k] - A2[k]) / f;
            }
        }
        benchmark::DoNotOptimize(ax.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_NoisePlainLoop3D)->UseRealTime();

void BM_ForceAndLimit(benchmark::State& state)
{
    ParticleArrays p;
    Fill(p);
    ParticleMainSettings settings;
    ParticlePlaybackState playback;
    ForceModule force;
    force.enabled = true;
    // With a step of 0.02 this takes 0.06 off the y velocity in each pass.
    SetCurveScalar(force.y, -3.0f);
    ClampVelocityModule clamp;
    clamp.enabled = true;
    clamp.dampen = 0.5f;
    SetCurveScalar(clamp.magnitude, 4.0f);
    const float dt4[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    const float none[9] = {};
    for (auto _ : state)
    {
        // The force goes first so that the limit sees the new velocity, the same order as in the
        // plain loop. Velocities are not refilled and carry over between passes.
        force.Update(p, 0, p.count(), dt4, none, false);
        clamp.Update(settings, playback, p, 0, p.count(), dt4);
        benchmark::DoNotOptimize(p.velocity[1].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ForceAndLimit);

void BM_ForceAndLimitPlainLoop(benchmark::State& state)
{
    // Vectors of floats start at zero, so the animated part ax, ay, az is zero here, as in Fill;
    // it stays in the arithmetic to keep the work comparable.
    std::vector<float> vx(kParticles), vy(kParticles), vz(kParticles), ax(kParticles), ay(kParticles), az(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
        vx[i] = vy[i] = vz[i] = 2.0f + float(i % 5);
    const float dt = 0.02f, limit = 4.0f;
    // Half of the excess speed is kept per thirtieth of a second, whatever the step: 0.5 to the
    // power 0.6 is about 0.66, so k is about 0.34 and a speed of 10 over a limit of 4 drops to
    // about 7.96.
    const float k = 1.0f - std::pow(0.5f, 30.0f * dt);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            vy[i] += -3.0f * dt;
            // The limit applies to the sum of own and animated velocity; the animated part is
            // taken off again when the result is stored.
            const float x = vx[i] + ax[i], y = vy[i] + ay[i], z = vz[i] + az[i];
            const float q = x * x + y * y + z * z;
            // The test avoids dividing by zero for a particle at rest. The speed then follows
            // without a second root: q = 16 gives an inverse of 0.25 and s = 4.
            const float inverse = q > 0.0f ? 1.0f / std::sqrt(q) : 0.0f;
            float s = q * inverse;
            if (s > limit)
                s += (limit - s) * k;
            // Below this threshold the direction counts as zero, so the total velocity becomes
            // exactly zero instead of being scaled from a tiny vector.
            const float d = q > 1e-5f ? inverse : 0.0f;
            vx[i] = x * d * s - ax[i];
            vy[i] = y * d * s - ay[i];
            vz[i] = z * d * s - az[i];
        }
        benchmark::DoNotOptimize(vy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_ForceAndLimitPlainLoop);
} // namespace
