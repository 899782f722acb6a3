/*
 * Times an event bus post to 32 listeners and the fixed ticker's consume call, each beside a
 * baseline loop with the bare C++ equivalent. The two measured paths first bring up the scripting
 * runtime, once per process; the baselines do without it. The malloc wrappers add to one
 * process-wide counter, which the post benchmark reads before and after its loop. Engine time is a
 * global moved by hand, so the ticker's ticks depend on the iteration count and not on the wall
 * clock.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/image/GameImage.h"
#include "platform/scriptruntime/ScriptRuntime.h"

// Every heap allocation of the program's own code, counted: the link wraps
// malloc, calloc and realloc (the engine's allocators and the runtime's
// objects all come from them).
namespace
{
std::atomic<int64_t> g_Allocations{0};
}
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}
extern "C" void* __wrap_calloc(size_t count, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size)
{
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

namespace
{
using zz::game::EventBus;
using zz::game::IEventListener;
using Args = script::ArrayOf<script::Object*>;

// Reaches managed code through the get_time call bound to FakeTime.
float g_EngineTime = 0.0f;
float FakeTime()
{
    return g_EngineTime;
}
void QuietLog(int32_t, script::String*, script::Object*) {}

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        zz::game::AddGameImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.Time::get_time", &FakeTime);
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log", &QuietLog);
        script::AssemblyOpen(script::DomainGet(), zz::game::kGameImageFileName);
    }
};
void EnsureRuntime()
{
    // A function-local static, so the image registrars and internal calls are added once however
    // often the benchmark library enters a benchmark body.
    static Runtime runtime;
}

struct Counter : IEventListener
{
    // Gives each call a visible effect: one post of 304 adds 304 to every counter.
    void OnEvent(int32_t id, Args) override { sum += id; }
    int64_t sum = 0;
};
constexpr int kListeners = 32;

void BM_EventBusPost32(benchmark::State& state)
{
    EnsureRuntime();
    EventBus::Reset();
    EventBus* bus = EventBus::get_Instance();
    // Sized in full before any address is taken; growing it later would leave the bus with
    // dangling listener pointers.
    std::vector<Counter> counters(kListeners);
    for (Counter& c : counters)
        bus->AddListener(&c);
    Args empty = EventBus::EmptyArgs();
    bus->Post(304, empty); // warm-up
    // Read after the warm-up post, so one-time allocations of the first post stay out of the
    // figure.
    int64_t before = g_Allocations.load();
    size_t objects = script::GCObjectCount();
    for (auto _ : state)
    {
        bus->Post(304, empty);
        benchmark::ClobberMemory();
    }
    // Allocations in the loop over iterations: 64 over 32 posts gives 2.0. The max keeps the
    // divisor at 1 or more.
    state.counters["heap_allocs_per_post"] =
        double(g_Allocations.load() - before) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_before_loop"] = double(before); // the count works: start-up allocated
    state.counters["managed_objects_made"] = double(script::GCObjectCount() - objects);
    benchmark::DoNotOptimize(counters[0].sum);
    // Drops the listeners while the counters they point to still exist.
    EventBus::Reset();
}
BENCHMARK(BM_EventBusPost32);

void BM_Baseline_VirtualCalls32(benchmark::State& state)
{
    std::vector<Counter> counters(kListeners);
    std::vector<IEventListener*> listeners;
    for (Counter& c : counters)
        listeners.push_back(&c);
    Args empty;
    for (auto _ : state)
    {
        for (size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->OnEvent(304, empty);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counters[0].sum);
}
BENCHMARK(BM_Baseline_VirtualCalls32);

void BM_TryConsumeTick(benchmark::State& state)
{
    EnsureRuntime();
    zz::game::FixedTicker& ticker = zz::game::GameTime::GetFixedTicker();
    // The body is entered again with other iteration counts, so clock and ticker both go back to
    // the start.
    g_EngineTime = 0.0f;
    ticker.Reset();
    int64_t due = 0;
    for (auto _ : state)
    {
        g_EngineTime += 0.004f; // a tick falls due every fourth or fifth call
        due += ticker.TryConsumeTick() ? 1 : 0;
    }
    benchmark::DoNotOptimize(due);
}
BENCHMARK(BM_TryConsumeTick);

void BM_Baseline_FloatCompare(benchmark::State& state)
{
    // A tick lasts about 0.01667 s: the fifth step (0.020) passes the first, the ninth (0.036)
    // passes the second at 0.0333.
    float now = 0.0f, next = 1.0f / 60.0f;
    int64_t due = 0;
    for (auto _ : state)
    {
        now += 0.004f;
        benchmark::DoNotOptimize(now);
        if (now >= next)
        {
            next += 1.0f / 60.0f;
            ++due;
        }
    }
    benchmark::DoNotOptimize(due);
}
BENCHMARK(BM_Baseline_FloatCompare);
} // namespace
