// Module values over 10,000 particles: a MinMaxCurve through its
// two-segment form against AnimationCurve::Evaluate per particle, and a
// MinMaxGradient through its sample table against Gradient::Evaluate per
// particle.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"

namespace
{
// The length of each array in Particles and the items per iteration, so rates compare directly
// between a benchmark and its baseline.
const size_t kParticles = 10000;

// Input and output arrays for one benchmark. The generator has a fixed seed, so a benchmark and
// its baseline work on identical ages, spread over 0 to 1.
struct Particles
{
    std::vector<float> age;
    std::vector<uint32_t> seeds;
    std::vector<float> out;
    std::vector<uint32_t> colors;
    Particles() : age(kParticles), seeds(kParticles), out(kParticles), colors(kParticles)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            age[i] = d(rng);
            seeds[i] = rng();
        }
    }
};

// Three keys make two segments, the shape that the two-segment form can hold.
MinMaxCurve ThreeKeyCurve()
{
    MinMaxCurve c;
    c.minMaxState = kMinMaxCurveCurve;
    c.scalar = 2.0f;
    // Drops whatever keys the default curve holds, so only the three below remain.
    c.maxCurve.keys.clear();
    c.maxCurve.keys.push_back(Keyframe(0.0f, 0.0f, 0.0f, 2.0f));
    c.maxCurve.keys.push_back(Keyframe(0.4f, 1.0f, 0.0f, 0.0f));
    c.maxCurve.keys.push_back(Keyframe(1.0f, 0.2f, -1.0f, 0.0f));
    // The keys were edited directly, so cached data is discarded first; the polynomial form is
    // then built last, from the final keys and scalar.
    c.maxCurve.InvalidateCaches();
    c.BuildPolynomialForm();
    return c;
}

MinMaxGradient FourKeyGradient()
{
    MinMaxGradient g;
    // The keys span 0 to 1, the same range as the ages. The count passed to SetColorKeys must
    // match this array.
    GradientColorKey keys[4] = {{ColorRGBAf(1, 0, 0, 1), 0.0f},
                                {ColorRGBAf(0, 1, 0, 1), 0.3f},
                                {ColorRGBAf(0, 0, 1, 1), 0.7f},
                                {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    g.maxGradient.SetColorKeys(keys, 4);
    g.minMaxState = kMinMaxGradientGradient;
    return g;
}

void BM_CurveOverParticles_Polynomial(benchmark::State& state)
{
    Particles p;
    MinMaxCurve c = ThreeKeyCurve();
    for (auto _ : state)
    {
        // Writes a fresh value for each particle, so the output needs no reset between passes,
        // unlike the colours in the gradient benchmark.
        EvaluateCurveOverParticles(c, p.age.data(), p.seeds.data(), 0x6AED452Eu, p.out.data(), kParticles);
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_CurveOverParticles_Polynomial);

// Baseline: the curve evaluated per particle.
void BM_CurveOverParticles_AnimationCurveBaseline(benchmark::State& state)
{
    Particles p;
    MinMaxCurve c = ThreeKeyCurve();
    for (auto _ : state)
    {
        // The curve holds only the shape, so the scalar is multiplied in by hand: the middle key's
        // value of 1 at age 0.4 comes out as 2.
        for (size_t i = 0; i < kParticles; ++i)
            p.out[i] = c.maxCurve.Evaluate(p.age[i]) * c.scalar;
        benchmark::DoNotOptimize(p.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_CurveOverParticles_AnimationCurveBaseline);

void BM_GradientOverParticles_Table(benchmark::State& state)
{
    Particles p;
    MinMaxGradient g = FourKeyGradient();
    for (auto _ : state)
    {
        // The gradient is multiplied into the colours already there, so they go back to white, the
        // neutral factor, before each pass; otherwise they would darken from pass to pass. This
        // reset is part of the measured time.
        for (uint32_t& c : p.colors)
            c = 0xFFFFFFFFu;
        ApplyGradientOverParticles(g, p.age.data(), p.seeds.data(), 0x591BC05Cu, p.colors.data(), kParticles);
        benchmark::DoNotOptimize(p.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_GradientOverParticles_Table);

// Baseline: the gradient evaluated per particle, then multiplied in.
void BM_GradientOverParticles_GradientEvaluateBaseline(benchmark::State& state)
{
    Particles p;
    MinMaxGradient g = FourKeyGradient();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            ColorRGBA32 white(255, 255, 255, 255);
            // Multiplying by white leaves the gradient colour as it is, but keeps the cost of the
            // multiplication in the baseline.
            p.colors[i] = MultiplyColor32(white, g.maxGradient.Evaluate(p.age[i])).GetUInt32();
        }
        benchmark::DoNotOptimize(p.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_GradientOverParticles_GradientEvaluateBaseline);
} // namespace

// Defines main for the whole benchmark program, which runs the benchmarks registered in every
// linked file; a second definition would clash at link time.
BENCHMARK_MAIN();
