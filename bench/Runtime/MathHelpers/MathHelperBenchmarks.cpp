/*
 * Times gradient evaluation, float-to-half conversion, hashing and image shrinking, each against a
 * baseline in the same binary. Small builder functions make the input from fixed formulas, so the
 * runs being compared work on identical data. Input and output buffers are set up before the timed
 * loop, and DoNotOptimize keeps the results from being discarded. Apart from the image runs, which
 * report time alone, each benchmark also reports items or bytes processed.
 */
#include <benchmark/benchmark.h>

#include <xxhash.h>

#include <cstring>
#include <vector>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/HalfConvert.h"
#include "Runtime/Math/Hash.h"
#include "Runtime/Math/ImageResample.h"

namespace
{
Gradient MakeGradient()
{
    Gradient g;
    g.numColorKeys = 5;
    g.numAlphaKeys = 4;
    for (int i = 0; i < 5; ++i)
    {
        g.keys[i] = ColorRGBA32(uint8_t(i * 50), uint8_t(255 - i * 40), uint8_t(i * 13), uint8_t(i * 60));
        g.colorTimes[i] = uint16_t(i * 16383);
        // Four alpha keys are in use, and the last falls at 3 * 21845 = 65535. The fifth time
        // wraps to 21844, but lies beyond numAlphaKeys.
        g.alphaTimes[i] = uint16_t(i * 21845);
    }
    return g;
}

// Since 7919 and 1000 share no factor, the first 1000 entries hit each of the 1000 steps from 0 to
// 1 once, in scattered order: 0, then 919/999, then 838/999. Later entries repeat the cycle.
std::vector<float> Times(size_t n)
{
    std::vector<float> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = float((i * 7919) % 1000) / 999.0f;
    return t;
}

// Baseline: four single evaluations per particle batch.
void BM_GradientFourSingleCalls(benchmark::State& state)
{
    const Gradient g = MakeGradient();
    const std::vector<float> times = Times(4096);
    std::vector<uint32_t> out(times.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < times.size(); ++i)
            out[i] = g.EvaluateRGBA32(times[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_GradientFourSingleCalls);

void BM_GradientFourLanes(benchmark::State& state)
{
    const Gradient g = MakeGradient();
    const std::vector<float> times = Times(4096);
    std::vector<uint32_t> out(times.size());
    for (auto _ : state)
    {
        // Each call covers four times and four outputs, so the length must be a multiple of 4, as
        // 4096 is; otherwise the last call would run past the end.
        for (size_t i = 0; i < times.size(); i += 4)
            g.EvaluateBlend4(&times[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_GradientFourLanes);

std::vector<float> HalfInputs()
{
    std::vector<float> v(1 << 16);
    // Runs from -12124.16 to about 12123.8 in steps of 0.37. Entry 32768 is zero, and no other
    // value is closer to it than 0.37.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (float(i) - 32768.0f) * 0.37f; // the normal half range, both signs
    return v;
}

// Baseline: the existing truncating conversion.
void BM_FloatToHalfTruncatingBaseline(benchmark::State& state)
{
    const std::vector<float> in = HalfInputs();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = FloatToHalf(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_FloatToHalfTruncatingBaseline);

void BM_FloatToHalfRoundedFastPath(benchmark::State& state)
{
    const std::vector<float> in = HalfInputs();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = FloatToHalfRounded(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
BENCHMARK(BM_FloatToHalfRoundedFastPath);

std::vector<uint8_t> MiB()
{
    std::vector<uint8_t> v(1 << 20);
    uint32_t x = 1;
    for (auto& b : v)
    {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        b = uint8_t(x >> 24);
    }
    return v;
}

// Baseline: XXH64 over the same mebibyte.
void BM_HashXXH64Baseline(benchmark::State& state)
{
    const std::vector<uint8_t> data = MiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH64(data.data(), data.size(), 0));
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_HashXXH64Baseline);

void BM_HashMurmur64A(benchmark::State& state)
{
    const std::vector<uint8_t> data = MiB();
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), data.size(), 0));
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_HashMurmur64A);

void BM_Hash128(benchmark::State& state)
{
    const std::vector<uint8_t> data = MiB();
    for (auto _ : state)
    {
        uint64_t a = 0, b = 0;
        benchmark::DoNotOptimize(ComputeHash128(data.data(), data.size(), &a, &b));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(data.size()));
}
BENCHMARK(BM_Hash128);

// Reduces a 1024-pixel square to 256, four to one on each axis, with the chosen filter in both
// directions. The two callers differ only in that filter.
void Shrink(benchmark::State& state, ResampleFilter filter)
{
    const int src = 1024, dst = 256;
    std::vector<uint8_t> in(size_t(src) * src * 4), out(size_t(dst) * dst * 4);
    // A row is 4096 bytes and the shifted term changes every 2048, so rows differ instead of
    // repeating one pattern.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t((i * 31) ^ (i >> 11));
    for (auto _ : state)
    {
        ResizeImage8(in.data(), src, src, 0, out.data(), dst, dst, 0, 4, filter, filter);
        benchmark::DoNotOptimize(out.data());
    }
}
// Baseline: the library's own Mitchell kernel.
void BM_ShrinkKernel5Baseline(benchmark::State& state) { Shrink(state, kResampleFilterMitchell); }
void BM_ShrinkKernel6(benchmark::State& state) { Shrink(state, kResampleFilterMitchellNonNegative); }
BENCHMARK(BM_ShrinkKernel5Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkKernel6)->Unit(benchmark::kMillisecond);
} // namespace
