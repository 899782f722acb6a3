/*
 * Runs the automatic input controller through frames of an empty fight and compares it with
 * computing the same button words directly. A rig joins a fake world, one unit and the controller,
 * and each frame lets the controller update, starts a chord when its executor is idle and runs the
 * executor. Heap use is counted by wrapping the allocation functions at link time.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/combat/autoinput/AutoInputController.h"
#include "game/image/GameImage.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRuntime.h"

using namespace zz::game;
using namespace zz::game::combat;

namespace
{
// Counts allocation calls and never goes down, since free is not wrapped. It is initialised at
// compile time, so allocations made during static construction are counted correctly too.
std::atomic<long> g_Allocations{0};
}

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
// With the linker's wrap option, calls to malloc land here and the __real_ name reaches the
// original. Relaxed order is enough for a bare count.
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
constexpr int kFrames = 1000;
// Only its address is used, to give the unit a native pointer that is not null.
int g_Alive = 0;

void QuietLog(int32_t, script::String*, script::Object*) {}

// A fight with nothing around: no level objects, no reach body, the tick
// counted by the rig.
class BenchWorld : public IAutoInputWorld
{
public:
    int32_t GetBattleKind() override { return 1; }
    bool IsFighting() override { return true; }
    bool IsHeld() override { return false; }
    int32_t GetTick() override { return tick; }
    void CollectLevelObjects(std::vector<LevelObject>&) override {}
    BoxCollisionBody* FindReachBody(Unit*, BoxCollisionBody*) override { return nullptr; }
    int32_t GetChaseLimitRaw() override { return 0; }
    int32_t tick = 0;
};

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        AddGameImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log", &QuietLog);
        script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    }
};

struct RuntimeFirst
{
    // The function-local static starts the runtime with the first Rig; later ones find it running.
    RuntimeFirst() { static Runtime runtime; }
};

struct Rig
{
    Rig()
    {
        // The world is a member of the rig, so the destructor has to uninstall it before it dies.
        IAutoInputWorld::Install(&world);
        unit = script::New<Unit>();
        static_cast<ZazavEngine::Object*>(static_cast<script::Object*>(unit))->m_NativePtr = &g_Alive;
        controller.Bind(unit);
        controller.level = 2;
    }
    ~Rig() { IAutoInputWorld::Install(nullptr); }
    // One frame per tick: housekeeping, a chord when idle, the executor's play.
    void Frames()
    {
        for (int f = 0; f < kFrames; ++f, ++world.tick)
        {
            controller.PreUpdate();
            if (!controller.executor.IsBusy())
                controller.executor.ChordAttack();
            controller.executor.Run();
            benchmark::DoNotOptimize(controller.word);
        }
    }
    RuntimeFirst runtime; // before the controller, which joins the event bus
    BenchWorld world;
    Unit* unit = nullptr;
    AutoInputController controller;
};

// The same words written straight: the chord's presses and releases at their ticks.
struct DirectRig
{
    void Frames()
    {
        for (int f = 0; f < kFrames; ++f)
        {
            // The pattern repeats every 52 frames, with each bit held for 20: t = 25 gives 64, t =
            // 30 gives 96, t = 45 gives 32 and t = 50 gives 0.
            int32_t t = f % 52;
            word = (t >= 22 && t < 42 ? 64 : 0) | (t >= 28 && t < 48 ? 32 : 0);
            benchmark::DoNotOptimize(word);
        }
    }
    int32_t word = 0;
};

void BM_AutoInputFrame(benchmark::State& state)
{
    Rig rig;
    DirectRig direct;
    rig.Frames(); // warm-up: the queue's ring and the runtime's first calls
    for (auto _ : state)
        rig.Frames();
    // A single extra batch is counted, so the counter's name holds as long as kFrames is 1000.
    const long before = g_Allocations.load();
    rig.Frames();
    state.counters["allocations_per_1000_frames"] = static_cast<double>(g_Allocations.load() - before);
    state.counters["ratio"] = PairedRatio([&] { rig.Frames(); }, [&] { direct.Frames(); }, 201);
}
BENCHMARK(BM_AutoInputFrame);

void BM_DirectWord(benchmark::State& state)
{
    DirectRig rig;
    for (auto _ : state)
        rig.Frames();
}
BENCHMARK(BM_DirectWord);

} // namespace

BENCHMARK_MAIN();
