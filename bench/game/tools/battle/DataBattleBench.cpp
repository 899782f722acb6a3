// The battle of the run's data on the headless player: the run's start
// (seed 1234) replayed until the fight is under way, then the benchmarks
// take the battle over and step it tick by tick as the session's local
// step does. A snapshot cannot take the battle back across objects that
// came or went since (status effects and movers do), so each run of a
// benchmark is a child process forked at that moment: every measured tick
// is one of the same fight, with its hits and effects, not its end.
//
// What is measured is the simulation: its hits are resolved and handed to
// the hit presentation, the cue player and the animation sounds, which are
// quiet ones here (no effect instances, no sounds or their log lines,
// events still posted). The benchmarks step ticks without the player's
// frames, so the run's presentation would only pile up effect instances its
// frames never release; its cost per frame is measured in
// bench/Classes/BattleModels. BM_DataBattleWithSnapshotsShown keeps the
// run's presentation on for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/support/PairedRatio.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/root/GameRoot.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/scene/HitPresentation.h"
#include "game/shared/EventListeners.h"
#include "game/simulation/presentation/HitVisuals.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "tools/battle/BattleHost.h"

// Every heap allocation, counted: the link wraps malloc, calloc and realloc.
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

extern const char* const kSampleDataProgram;
extern const char* const kTableProgram;
extern const char* const kBenchFolder;

using namespace zz::game;

namespace
{
// The run's start as its game server answers the log-in (scripts/run
// -seed 1234 -start-file F writes this).
constexpr const char kRunStart[] =
    R"({"seed":1234,"entry":[0,3,5],"startData":{"level":1,"playerId":"uid-run-1","playerName":"Runner",)"
    R"("currentEntry":0,"entries":[{"kind":1,"ids":[0,3,5],"counterA":0,"counterB":0}],)"
    R"("selection":[0,3,5],"progress":{"step":20}}})";
// Frames after the round started before the benchmarks take over.
constexpr int32_t kWarmUpFrames = 30;
constexpr int32_t kRollbackDepth = 12;

// Status effects added or refreshed (event 9801) while the benchmarks run.
struct EffectCounter final : IEventListener
{
    int64_t added = 0;
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override
    {
        if (id == UnitStatusEffects::kAddedEvent)
            ++added;
    }
};
EffectCounter g_Effects;

BattleSession& Session()
{
    return *GameRoot::GetBattleSession();
}

void Step()
{
    Session().StepLocal();
}

// One tick of the networked path: the step, then its snapshot in the ring.
void StepAndSave()
{
    Step();
    SimObjectTable::SaveSnapshot(GameTime::GetSimTime().GetTick());
}

// The catch-up after a late input frame: back twelve ticks, each simulated
// and saved again.
void Resimulate()
{
    const int32_t tick = GameTime::GetSimTime().GetTick();
    SimObjectTable::LoadSnapshot(tick - kRollbackDepth);
    for (int32_t i = 0; i < kRollbackDepth; ++i)
        StepAndSave();
}

// The hit presentation while the benchmarks measure the simulation: the
// run's events, nothing shown or played.
struct QuietPresentation final : IHitPresentation
{
    IHitPresentation* shown = nullptr;
    void PostEvent(int32_t id, const int32_t* value) override { shown->PostEvent(id, value); }
};
QuietPresentation g_Quiet;

void QuietHits()
{
    g_Quiet.shown = &HitPresentation::Get();
    HitPresentation::Install(&g_Quiet);
    ICuePlayer::Install(nullptr); // the silent one: the run's logs every cue
    AnimationPlayer::SetSoundSink(nullptr); // the run's also logs every animation sound
}

// Every page of the snapshot ring's streams written once, each byte kept. A
// battle's first pass round the ring writes its pages, but in the forked
// child they are the parent's until written, and each first write would be
// a copy-on-write fault the steady battle never takes.
void TouchRing()
{
    constexpr size_t kPage = 4096;
    for (int32_t slot = 0; slot < SimObjectTable::ringSize; ++slot)
    {
        MemoryStream* stream = SimObjectTable::SnapshotStream(slot);
        if (stream == nullptr || stream->Length() == 0)
            continue;
        volatile uint8_t* bytes = stream->GetBuffer();
        for (size_t i = 0; i < stream->Length(); i += kPage)
            bytes[i] = bytes[i];
        bytes[stream->Length() - 1] = bytes[stream->Length() - 1];
    }
}

// The ring holds the twelve ticks before the first measured one.
void WarmRing(bool quiet = true)
{
    if (quiet)
        QuietHits();
    TouchRing();
    for (int32_t i = 0; i < kRollbackDepth + 1; ++i)
        StepAndSave();
}

struct Counts
{
    int64_t allocations = g_Allocations.load();
    int32_t hits = BattleProjectileWorld::hitsLanded[0] + BattleProjectileWorld::hitsLanded[1];
    int64_t effects = g_Effects.added;
    int32_t tick = GameTime::GetSimTime().GetTick();
};

// Per tick: allocations; per 1000 battle ticks: hits landed and effects
// added; and the fight's mode at the end (2: still fighting).
void Report(benchmark::State& state, const Counts& before, int64_t ticks)
{
    Counts after;
    const double battleTicks = double(std::max(after.tick - before.tick, 1));
    state.counters["allocs/tick"] = double(after.allocations - before.allocations) / double(ticks);
    state.counters["hits/1k ticks"] = 1000.0 * double(after.hits - before.hits) / battleTicks;
    state.counters["effects/1k ticks"] = 1000.0 * double(after.effects - before.effects) / battleTicks;
    state.counters["ticks/s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
    state.counters["mode"] = Session().GetMode();
    state.counters["state bytes"] = double(BattleStateHash::Bytes().Position());
}

void BM_DataBattleStep(benchmark::State& state)
{
    WarmRing();
    Counts before;
    for (auto _ : state)
        Step();
    Report(state, before, state.iterations());
}

// Ticks per second with a snapshot of every tick; the ratio to the same
// ticks without snapshots (measured side by side after the timed loop).
void BM_DataBattleWithSnapshots(benchmark::State& state)
{
    WarmRing();
    Counts before;
    for (auto _ : state)
        StepAndSave();
    Report(state, before, state.iterations());
    state.counters["ratio"] = PairedRatio(
        []
        {
            for (int i = 0; i < 20; ++i)
                StepAndSave();
        },
        []
        {
            for (int i = 0; i < 20; ++i)
                Step();
        },
        9);
}

// The same with every tick's state hash asked for, as a battle recording
// its hash file does (a step hashes its bytes only when asked).
void BM_DataBattleWithSnapshotsHashed(benchmark::State& state)
{
    WarmRing();
    Counts before;
    uint64_t hashes = 0;
    for (auto _ : state)
    {
        StepAndSave();
        hashes ^= BattleStateHash::GetLast();
    }
    benchmark::DoNotOptimize(hashes);
    Report(state, before, state.iterations());
}

// The same with the run's hit presentation (effect instances spawned on
// every hit, its sound look-up): the difference is presentation.
void BM_DataBattleWithSnapshotsShown(benchmark::State& state)
{
    WarmRing(false);
    Counts before;
    for (auto _ : state)
        StepAndSave();
    Report(state, before, state.iterations());
}

// Every tick also re-simulates the last twelve from their snapshots: the
// rate of battle ticks, and the ratio to twelve plain ticks with snapshots
// (the same steps without the load).
void BM_DataBattleResimulate12PerTick(benchmark::State& state)
{
    WarmRing();
    Counts before;
    for (auto _ : state)
    {
        StepAndSave();
        Resimulate();
    }
    Report(state, before, 13 * state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = PairedRatio(
        []
        {
            for (int i = 0; i < 2; ++i)
                Resimulate();
        },
        []
        {
            for (int i = 0; i < 2 * kRollbackDepth; ++i)
                StepAndSave();
        },
        9);
}

struct Run
{
    const char* name;
    void (*function)(benchmark::State&);
    int64_t iterations; // battle ticks the child's fight has room for
};
constexpr Run kRuns[] = {
    {"BM_DataBattleStep", &BM_DataBattleStep, 600},
    {"BM_DataBattleWithSnapshots", &BM_DataBattleWithSnapshots, 600},
    {"BM_DataBattleWithSnapshotsHashed", &BM_DataBattleWithSnapshotsHashed, 600},
    {"BM_DataBattleWithSnapshotsShown", &BM_DataBattleWithSnapshotsShown, 600},
    {"BM_DataBattleResimulate12PerTick", &BM_DataBattleResimulate12PerTick, 400},
};
constexpr int32_t kRepetitions = 5;

// Each run in a child forked at the fight's moment; false when one failed.
bool RunForked()
{
    bool ok = true;
    for (const Run& run : kRuns)
        for (int32_t r = 0; r < kRepetitions; ++r)
        {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid < 0)
                return false;
            if (pid == 0)
            {
                benchmark::RegisterBenchmark(run.name, run.function)->Iterations(run.iterations);
                benchmark::RunSpecifiedBenchmarks();
                std::fflush(nullptr);
                _exit(0);
            }
            int status = 0;
            ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
        }
    return ok;
}

bool WriteData(const std::string& data)
{
    const std::string folder = kBenchFolder;
    const std::string write = "rm -rf '" + folder + "' && mkdir -p '" + folder + "/Zazav.app' && '" +
                              kSampleDataProgram + "' --server http://127.0.0.1:9/ '" + data + "' >/dev/null 2>&1 && '" +
                              kTableProgram + "' '" + data + "' >/dev/null 2>&1";
    return std::system(write.c_str()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    const std::string folder = kBenchFolder;
    const std::string data = folder + "/Zazav.app/Data";
    if (!WriteData(data))
    {
        std::fprintf(stderr, "bench_game_tools_battle: the sample data or the tables could not be written in %s\n",
                     folder.c_str());
        return 1;
    }
    StartFile start;
    std::string error;
    if (!StartFile::Parse(kRunStart, "(the run's start)", start, error))
    {
        std::fprintf(stderr, "bench_game_tools_battle: %s\n", error.c_str());
        return 1;
    }
    BattleReplayOptions options;
    options.dataFolder = data;
    bool ran = false;
    bool ok = false;
    int32_t fightingFrames = 0;
    options.onBattleFrame = [&](int32_t)
    {
        BattleSession* session = GameRoot::GetBattleSession();
        // The round runs (mode 2) once the countdown is over.
        if (session == nullptr || session->GetMode() != 2 || ++fightingFrames < kWarmUpFrames)
            return false;
        EventBus::get_Instance()->AddListener(&g_Effects);
        std::fprintf(stderr, "bench_game_tools_battle: the benchmarks take the battle over at tick %d\n",
                     GameTime::GetSimTime().GetTick());
        ok = RunForked();
        ran = true;
        return true;
    };
    const BattleReplayResult result = RunBattleReplay(options, start);
    benchmark::Shutdown();
    if (!ran)
    {
        std::fprintf(stderr, "bench_game_tools_battle: the battle did not reach its fight: %s\n",
                     result.error.c_str());
        return 1;
    }
    return ok ? 0 : 1;
}
