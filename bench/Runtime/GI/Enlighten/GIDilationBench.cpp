// One dilation pass over a 256 × 256 capture (a quarter of its texels
// uncovered), against a plain 3 × 3 box filter over the same bytes; the
// counter "allocations/pass" counts heap allocations (wrapped malloc)
// during the passes: the goal is 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

namespace
{
size_t g_Allocations = 0;
constexpr int kSide = 256;

std::vector<uint8_t> Capture()
{
    std::vector<uint8_t> image(size_t(kSide) * kSide * 4);
    for (int i = 0; i < kSide * kSide; ++i)
    {
        uint8_t* t = &image[size_t(i) * 4];
        t[0] = uint8_t(i * 7), t[1] = uint8_t(i * 3), t[2] = uint8_t(i), t[3] = i % 4 == 0 ? 0 : 255;
    }
    return image;
}

// The baseline: every texel the mean of its clipped window, no weights.
void BoxFilter(const uint8_t* source, uint8_t* destination)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            unsigned sum[4] = {0, 0, 0, 0};
            unsigned n = 0;
            for (int v = y - 1; v <= y + 1; ++v)
                for (int u = x - 1; u <= x + 1; ++u)
                {
                    if (u < 0 || v < 0 || u >= kSide || v >= kSide)
                        continue;
                    const uint8_t* s = source + (size_t(v) * kSide + size_t(u)) * 4;
                    for (int k = 0; k < 4; ++k)
                        sum[k] += s[k];
                    ++n;
                }
            uint8_t* d = destination + (size_t(y) * kSide + size_t(x)) * 4;
            for (int k = 0; k < 4; ++k)
                d[k] = uint8_t(sum[k] / n);
        }
}
} // namespace

extern "C" void* __real_malloc(size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    ++g_Allocations;
    return __real_malloc(size);
}

static void BM_GIDilatePass(benchmark::State& state)
{
    std::vector<uint8_t> a = Capture(), b(a.size(), 0);
    uint8_t* first = a.data();
    uint8_t* second = b.data();
    size_t before = g_Allocations;
    for (auto _ : state)
    {
        DilateGIImage(first, second, kSide, kSide, kSide, nullptr);
        // Back to the uncovered capture so every pass does the same work.
        std::swap(first, second);
        benchmark::DoNotOptimize(first);
    }
    state.counters["allocations/pass"] =
        benchmark::Counter(double(g_Allocations - before) / double(state.iterations()));
}
BENCHMARK(BM_GIDilatePass);

static void BM_BoxFilter3x3Baseline(benchmark::State& state)
{
    std::vector<uint8_t> a = Capture(), b(a.size(), 0);
    for (auto _ : state)
    {
        BoxFilter(a.data(), b.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_BoxFilter3x3Baseline);
