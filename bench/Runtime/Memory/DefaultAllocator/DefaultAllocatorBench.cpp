// The default allocator (header, padding, address registry) against glibc
// malloc for a mix of sizes and alignments, and its Contains over 10^5 live
// blocks against a std::unordered_set of their addresses.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/ZazavDefaultAllocator.h"

namespace
{
typedef ZazavDefaultAllocator<LowLevelAllocator> DefaultAllocator;
const int kLive = 256;
const int kContainsBlocks = 100000;

// Mostly small (16-256 B), one in eight medium (1-64 KiB).
std::vector<size_t> MakeSizes()
{
    std::vector<size_t> sizes(4096);
    uint32_t x = 12345;
    for (size_t& s : sizes)
    {
        x = x * 1664525u + 1013904223u;
        s = (x >> 29) == 0 ? 1024 + (x >> 8) % (63 * 1024) : 16 + (x >> 8) % 240;
    }
    return sizes;
}

const std::vector<size_t>& Sizes()
{
    static std::vector<size_t> sizes = MakeSizes();
    return sizes;
}

// A ring of live blocks: each step frees the oldest and allocates anew.
template <class Alloc, class Free> void RunMix(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<size_t>& sizes = Sizes();
    std::vector<void*> live(kLive, nullptr);
    size_t i = 0;
    for (auto _ : state)
    {
        void*& slot = live[i % kLive];
        release(slot);
        slot = alloc(sizes[i % sizes.size()], size_t(16) << (i & 1));
        // By value: with the allocation inline, GCC takes DoNotOptimize(T&)'s
        // "+m,r" as leave to drop the store to the slot (every block leaks).
        benchmark::DoNotOptimize(static_cast<void*>(slot));
        ++i;
    }
    for (void* p : live)
        release(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Mix_DefaultAllocator(benchmark::State& state)
{
    DefaultAllocator a("Bench");
    RunMix(
        state, [&](size_t size, size_t alignment) { return a.Allocate(size, alignment); },
        [&](void* p) { a.Deallocate(p); });
}
BENCHMARK(BM_Mix_DefaultAllocator);

// Plain malloc: its blocks are 16-byte aligned already, and the mix asks
// for 16 or 32.
void BM_Mix_GlibcMalloc(benchmark::State& state)
{
    RunMix(
        state, [](size_t size, size_t) { return std::malloc(size); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Mix_GlibcMalloc);

// Queries alternate between live starts and addresses 16 bytes inside.
void BM_Contains_DefaultAllocator(benchmark::State& state)
{
    DefaultAllocator a("Bench");
    std::vector<char*> blocks;
    for (int i = 0; i < kContainsBlocks; ++i)
        blocks.push_back(static_cast<char*>(a.Allocate(Sizes()[size_t(i) % Sizes().size()] % 512 + 16, 16)));
    size_t i = 0;
    for (auto _ : state)
    {
        char* p = blocks[(i * 7919) % blocks.size()] + ((i & 1) << 4);
        benchmark::DoNotOptimize(a.Contains(p));
        ++i;
    }
    for (char* p : blocks)
        a.Deallocate(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Contains_DefaultAllocator);

void BM_Contains_UnorderedSet(benchmark::State& state)
{
    std::vector<char*> blocks;
    std::unordered_set<const void*> set;
    for (int i = 0; i < kContainsBlocks; ++i)
    {
        blocks.push_back(static_cast<char*>(std::malloc(Sizes()[size_t(i) % Sizes().size()] % 512 + 16)));
        set.insert(blocks.back());
    }
    size_t i = 0;
    for (auto _ : state)
    {
        char* p = blocks[(i * 7919) % blocks.size()] + ((i & 1) << 4);
        benchmark::DoNotOptimize(set.count(p) != 0);
        ++i;
    }
    for (char* p : blocks)
        std::free(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_Contains_UnorderedSet);
} // namespace
