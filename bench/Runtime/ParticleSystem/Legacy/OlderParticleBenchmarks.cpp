// One animator step over an emitter of 10,000 particles against a plain
// loop doing the same arithmetic over the same records; the quads of
// 10,000 Facing particles against a plain loop writing the same vertices.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Shared by the four benchmarks below as both list length and items per iteration, so their
// items-per-second figures compare directly.
const size_t kParticles = 10000;

void Fill(EmitterParticleList& list)
{
    // The new records hold indeterminate values, so Fill has to assign each field that the loops
    // below read; a field added to those loops needs a line here too.
    list.resize_uninitialized(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        EmitterParticle& p = list[i];
        // Depth runs from -5 to -11, which keeps the slope cap in the quad code (2.5 to 5.5) above
        // the size of 0.5, so the cap never takes effect.
        p.position = Vector3f(float(i % 97) * 0.31f, float(i % 13), -5.0f - float(i % 7));
        p.velocity = Vector3f(1.0f, 2.0f + float(i % 5), 0.5f);
        p.size = 0.5f;
        p.rotation = 0.0f;
        p.angularVelocity = 0.1f;
        // Long lives: nothing dies while the benchmark runs.
        p.energy = p.startEnergy = 1e9f;
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
}

// Scoped object world: classes must be registered between the begin and finish calls. A benchmark
// declares it before its objects, so it is torn down last.
struct World
{
    World()
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        RegisterOlderParticleClasses();
        FinishTestObjectWorld();
    }
    ~World()
    {
        // Objects go before the world that holds them; the benchmark itself never deletes its
        // animator.
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

void BM_AnimatorStep(benchmark::State& state)
{
    World world;
    ParticleAnimator* animator = NewTestObject<ParticleAnimator>();
    // These three settings reappear in the plain loop as pow(0.9, dt), the vector (0, -1, 0) and
    // pow(1.1, dt); change both places together.
    animator->damping = 0.9f;
    animator->force = Vector3f(0, -1, 0);
    animator->sizeGrow = 0.1f;
    EmitterParticleList list(kMemParticles);
    Fill(list);
    EmitterSharedState shared;
    shared.maxParticleSize = 0.5f;
    for (auto _ : state)
    {
        // The list is not refilled between iterations, so each step works on the last one's
        // result. The tiny step keeps that drift small.
        animator->StepParticles(list, shared, 1e-6f);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_AnimatorStep);

// Ageing, the colour key, damping, force and the random draws, the move,
// growth, bounds and spin written out over the same records (no turn).
void BM_AnimatorPlainLoop(benchmark::State& state)
{
    EmitterParticleList list(kMemParticles);
    Fill(list);
    // Five keys bound four equal segments of a life, so a segment index k must stay at 3 or below
    // for keys[k + 1] to exist.
    const uint32_t keys[5] = {0x0AFFFFFFu, 0xB4FFFFFFu, 0xFFFFFFFFu, 0xB4FFFFFFu, 0x0AFFFFFFu};
    Vector3f lo, hi;
    XorshiftRandom random(2);
    for (auto _ : state)
    {
        // Raising the per-second factors to the power dt makes the result independent of how time
        // is cut into steps: two half steps multiply to one whole. The powers are taken once per
        // pass, not per particle.
        const float dt = 1e-6f, d = std::pow(0.9f, dt), g = std::pow(1.1f, dt);
        // The box starts inside out so that the first particle replaces both corners.
        lo = Vector3f(1e30f, 1e30f, 1e30f);
        hi = Vector3f(-1e30f, -1e30f, -1e30f);
        for (size_t i = 0; i < list.size(); ++i)
        {
            EmitterParticle& p = list[i];
            p.energy -= dt;
            // The cap keeps k at 3 when energy equals startEnergy. That is the case here: floats
            // near 1e9 are 64 apart, so subtracting 1e-6 changes nothing, t is 4 capped to
            // 3.99999, and the blend is 255 between keys 3 and 4.
            const float t = std::fmin(p.energy * 4.0f / p.startEnergy, 3.99999f);
            const uint32_t k = uint32_t(t);
            p.color.SetUInt32(LerpPackedColor(keys[k], keys[k + 1], uint32_t((t - float(k)) * 255.0f + 0.5f)));
            // The draws are scaled by zero below, so they cost time without altering the velocity.
            const Vector3f r(random.SignedUnit(), random.SignedUnit(), random.SignedUnit());
            p.velocity = p.velocity * d + Vector3f(0, -1, 0) * dt + r * (0.0f * dt);
            // Uses the velocity just damped and accelerated, so the order of these two lines
            // affects the result.
            p.position = p.position + p.velocity * dt;
            p.size *= g;
            lo = Min(lo, p.position);
            hi = Max(hi, p.position);
            p.rotation += p.angularVelocity * dt;
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(lo);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_AnimatorPlainLoop);

void BM_FacingQuads(benchmark::State& state)
{
    EmitterParticleList list(kMemParticles);
    Fill(list);
    ParticleRenderData d;
    d.sizeSlope = -0.5f;
    // Borrows the list's storage; resizing the list after this could leave the pointer dangling.
    d.particles = list.data();
    d.particleCount = int32_t(list.size());
    std::vector<OlderParticleVertex> out(kParticles * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ParticleRenderer::WriteQuads(d, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_FacingQuads);

// The same corners, normal, colour and coordinates with an identity view.
void BM_FacingQuadsPlainLoop(benchmark::State& state)
{
    EmitterParticleList list(kMemParticles);
    Fill(list);
    std::vector<OlderParticleVertex> out(kParticles * 4);
    const Vector3f X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (auto _ : state)
    {
        OlderParticleVertex* v = out.data();
        for (size_t i = 0; i < list.size(); ++i, v += 4)
        {
            const EmitterParticle& p = list[i];
            // The size is capped in proportion to depth, then halved to reach from centre to edge.
            // At z = -5 the cap is 2.5, the size 0.5 wins and h is 0.25.
            const float h = std::fmin(-0.5f * p.position.z, p.size) * 0.5f;
            const Vector3f R = X * h, U = Y * h, w = p.position;
            // Corner order must match the rows of uv: a particle at (0, 0, -5) gets its first
            // corner at (-0.25, 0.25, -5) with coordinates (0, 1), then the corners run round the
            // quad.
            const Vector3f K[4] = {w - R + U, w + R + U, w + R - U, w - R - U};
            for (int c = 0; c < 4; ++c)
            {
                v[c].position = K[c];
                v[c].normal = Z;
                v[c].color = p.color;
                v[c].uv[0] = uv[c][0];
                v[c].uv[1] = uv[c][1];
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_FacingQuadsPlainLoop);
} // namespace
