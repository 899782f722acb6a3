// 100,000 state-plus-draw commands (a world matrix, a stencil state, a draw)
// made directly on the null device (the baseline), through a threaded
// client (ring, render thread, the null device behind it) and through a
// single-threaded client. Heap calls made while the commands run (any
// thread, malloc family and operator new) are reported per command.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
std::atomic<bool> g_Counting{false};
std::atomic<long> g_HeapCalls{0};

inline void Count()
{
    if (g_Counting.load(std::memory_order_relaxed))
        g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
}

const int kCommands = 100000;

void Issue(GfxDevice& d, DeviceStencilState* stencil, int n)
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int i = 0; i < n; ++i)
    {
        m.m_Data[12] = float(i);
        d.SetWorldMatrix(m);
        d.SetStencilState(stencil, i & 0xFF);
        d.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    }
}

GfxDevice* MakeClient(bool threaded)
{
    InstallThreadedGfxDeviceFactory();
    GfxDeviceFactory f = GetGfxDeviceFactory();
    f.createRealDevice = [](int, bool) -> GfxDevice* { return new NullGfxDevice(); };
    SetGfxDeviceFactory(f);
    return CreateClientGfxDevice(kGfxRendererMetal, threaded ? kGfxCreateThreaded : 0u);
}

void Run(benchmark::State& state, GfxDevice& d)
{
    DeviceStencilState* stencil = d.CreateStencilState(GfxStencilState());
    d.Finish();
    long calls = 0;
    for (auto _ : state)
    {
        g_HeapCalls = 0;
        g_Counting = true;
        Issue(d, stencil, kCommands);
        d.Finish(); // the work is done, not only queued
        g_Counting = false;
        calls += g_HeapCalls.load();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.counters["heap calls per command"] =
        benchmark::Counter(double(calls) / double(state.iterations()) / double(kCommands));
}

void BM_DirectNullDevice(benchmark::State& state)
{
    NullGfxDevice d;
    Run(state, d);
}
BENCHMARK(BM_DirectNullDevice)->Unit(benchmark::kMillisecond);

void BM_ThreadedClient(benchmark::State& state)
{
    GfxDevice* d = MakeClient(true);
    Run(state, *d);
    delete d;
}
BENCHMARK(BM_ThreadedClient)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleThreadedClient(benchmark::State& state)
{
    GfxDevice* d = MakeClient(false);
    Run(state, *d);
    delete d;
}
BENCHMARK(BM_SingleThreadedClient)->Unit(benchmark::kMillisecond);
} // namespace

// Counting wrappers over glibc's allocator.
extern "C" void* malloc(size_t n)
{
    Count();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    Count();
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    Count();
    return __libc_realloc(p, n);
}
extern "C" void* memalign(size_t a, size_t n)
{
    Count();
    return __libc_memalign(a, n);
}
extern "C" int posix_memalign(void** out, size_t a, size_t n)
{
    Count();
    *out = __libc_memalign(a, n);
    return *out != nullptr ? 0 : 12;
}
extern "C" void* aligned_alloc(size_t a, size_t n)
{
    Count();
    return __libc_memalign(a, n);
}
extern "C" void free(void* p)
{
    __libc_free(p);
}

BENCHMARK_MAIN();
