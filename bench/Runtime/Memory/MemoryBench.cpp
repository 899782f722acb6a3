// Allocation mixes through the memory manager against glibc malloc and
// mimalloc; the per-thread temporary allocator against malloc.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/threads/PlatformThread.h"

namespace
{
// Times allocators on two patterns. The mix drives a ring of live blocks through RunMix with one
// fixed size sequence, so the variants differ just in the two callables they pass; the temporary
// pattern in RunTemp takes 16 blocks and frees them last to first. The mimalloc entry points are
// looked up at run time and shared through two globals, so main has to load them before the
// benchmarks run, and it also gives the main thread its temporary stack first.
const int kLive = 256;

// Sizes: mostly small (16-256 B), one in eight medium (1-64 KiB).
std::vector<size_t> MakeSizes()
{
    std::vector<size_t> sizes(4096);
    uint32_t x = 12345;
    for (size_t& s : sizes)
    {
        // Unsigned wrap-around is intended. The top three bits pick the class and the bits from 8
        // up give the size, as the low bits of such a generator repeat quickly. First step: x
        // becomes 87628868, its top three bits are 0, so the size is 1024 + 342300 % 64512 =
        // 20764.
        x = x * 1664525u + 1013904223u;
        s = (x >> 29) == 0 ? 1024 + (x >> 8) % (63 * 1024) : 16 + (x >> 8) % 240;
    }
    return sizes;
}

const std::vector<size_t>& Sizes()
{
    // Built on the first call, which RunMix makes ahead of its timed loop.
    static std::vector<size_t> sizes = MakeSizes();
    return sizes;
}

// Step i reuses slot i % 256, so step 256 frees the block of step 0. The first 256 steps release
// null, so the release callable has to accept it.
template <class Alloc, class Free>
void RunMix(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<size_t>& sizes = Sizes();
    void* live[kLive] = {};
    size_t i = 0;
    for (auto _ : state)
    {
        size_t slot = i % kLive;
        release(live[slot]);
        live[slot] = alloc(sizes[i % sizes.size()]);
        // Touches the block, so the cost of its first write is timed too; alloc must not return
        // null.
        static_cast<char*>(live[slot])[0] = 1;
        ++i;
    }
    // Empties the ring outside the timing. After fewer than 256 steps the remaining slots are
    // still null.
    for (void*& p : live)
        release(p);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

typedef void* (*MiMalloc)(size_t);
typedef void (*MiFree)(void*);
MiMalloc g_MiMalloc = nullptr;
MiFree g_MiFree = nullptr;

bool LoadMimalloc()
{
    // RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded later. The
    // handle stays open because the two pointers lead into the library.
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return false;
    g_MiMalloc = reinterpret_cast<MiMalloc>(dlsym(lib, "mi_malloc"));
    g_MiFree = reinterpret_cast<MiFree>(dlsym(lib, "mi_free"));
    return g_MiMalloc != nullptr && g_MiFree != nullptr;
}
} // namespace

static void BM_Mix_MemoryManagerDefault(benchmark::State& state)
{
    // The label given on release has to be the one the block was allocated with.
    RunMix(state, [](size_t n) { return AllocateAligned(n, 16, kMemDefault, 0, "", 0); },
           [](void* p) { FreeWithLabel(p, kMemDefault); });
}
BENCHMARK(BM_Mix_MemoryManagerDefault);

static void BM_Mix_MemoryManagerNewDelete(benchmark::State& state)
{
    RunMix(state, [](size_t n) { return static_cast<void*>(new char[n]); },
           [](void* p) { delete[] static_cast<char*>(p); });
}
BENCHMARK(BM_Mix_MemoryManagerNewDelete);

static void BM_Mix_PooledHeap(benchmark::State& state)
{
    // The library calls this function several times while it settles on an iteration count; a
    // static heap carries its state over those runs.
    static DynamicHeapAllocator<LowLevelAllocator> heap(0x100000, 0, true, "BenchHeap");
    RunMix(state, [](size_t n) { return heap.Allocate(n, 16); }, [](void* p) { heap.TryDeallocate(p); });
}
BENCHMARK(BM_Mix_PooledHeap);

static void BM_Mix_GlibcMalloc(benchmark::State& state)
{
    RunMix(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Mix_GlibcMalloc);

static void BM_Mix_Mimalloc(benchmark::State& state)
{
    if (g_MiMalloc == nullptr)
    {
        state.SkipWithError("libmimalloc.so.2 not found");
        return;
    }
    RunMix(state, [](size_t n) { return g_MiMalloc(n); }, [](void* p) { g_MiFree(p); });
}
BENCHMARK(BM_Mix_Mimalloc);

// A frame's scratch: 16 allocations of 32-2048 bytes, freed in reverse.
template <class Alloc, class Free>
void RunTemp(benchmark::State& state, Alloc alloc, Free release)
{
    void* blocks[16];
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Sizes run 32, 64, ... 2048 and start over at i = 7 and 14, so one pass holds 2 *
            // 4064 + 32 + 64 = 8224 bytes at its peak.
            blocks[i] = alloc(size_t(32) << (i % 7));
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        for (int i = 15; i >= 0; --i)
            release(blocks[i]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 16);
}

static void BM_Temp_ThreadStack(benchmark::State& state)
{
    MemoryManager& mm = GetMemoryManager();
    mm.ThreadInitialize(1024 * 1024); // no-op when the thread has its stack
    RunTemp(state, [](size_t n) { return AllocateAligned(n, 16, kMemTempAlloc, 0, "", 0); },
            [](void* p) { FreeWithLabel(p, kMemTempAlloc); });
    // The main thread keeps its stack, which main set up and later runs on that thread use again.
    if (!PlatformCurrentThreadIsMain())
        mm.ThreadCleanup(); // gives back this worker's stack
}
BENCHMARK(BM_Temp_ThreadStack)->Threads(1)->Threads(4);

static void BM_Temp_GlibcMalloc(benchmark::State& state)
{
    RunTemp(state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}
BENCHMARK(BM_Temp_GlibcMalloc)->Threads(1)->Threads(4);

int main(int argc, char** argv)
{
    // Without this glibc gives the top of the heap back and grows it again
    // (brk) depending on what ran before: every variant on glibc pays it.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    // The result is not needed: if the library can't be opened, the pointers stay null and
    // BM_Mix_Mimalloc reports an error in place of a time.
    LoadMimalloc();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
