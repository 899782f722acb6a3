// Headless ticks per second of the 2x3 test battle, with the per-tick
// snapshot save of the networked path (each tick's state into the snapshot
// ring) against the same ticks without it (the baseline), in one binary;
// heap allocations per tick after warm-up counted through wrapped malloc,
// calloc and realloc. The goal: 612 ticks with snapshots (a 12-tick
// re-simulation and a 600-tick catch-up) within one 16.7 ms frame, that is
// at least 37,000 ticks per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/image/GameImage.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/clock/Clock.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/support/game/TeamFakes.h"

// Every heap allocation, counted: the link wraps malloc, calloc and realloc.
namespace
{
// Counts calls, not bytes, and frees leave it alone. It only ever grows, so the benchmarks read it
// before and after their loop and use the difference.
std::atomic<int64_t> g_Allocations{0};
}
// With the linker's wrap option, calls to malloc land in __wrap_malloc, and __real_malloc names
// the allocator itself. The C linkage keeps these names unmangled, which the linker needs to match
// them.
extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size)
{
    // Relaxed order is enough because the count guards no other data. Nothing in the wrappers may
    // allocate, or they would call themselves without end.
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
    // Counts one per call, even when the block grows in place or p is null and the call acts as a
    // malloc.
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
class Bases : public ICharacterBaseLookup
{
public:
    int32_t GetBaseStat(int32_t, int32_t stat, int32_t) override { return stat == 16 ? 0 : 10; }
    bool GetRecordKey(int32_t, std::string& key) override
    {
        key = "Bench";
        return true;
    }
};

class Data : public IUnitCharacterData
{
public:
    // The kind bit is fixed at construction; MakeUnit passes 1 for the first unit of a side and 0
    // for the other two.
    explicit Data(int32_t kind) : kindBit(kind) {}
    CharacterStats* GetStats() override { return &stats; }
    int32_t GetCharacterId() const override { return 1; }
    int32_t GetKindBit() const override { return kindBit; }
    CharacterStats stats{1};
    int32_t kindBit;
};

class Root : public IGameRootView
{
public:
    int32_t GetBattleMode() const override { return 4; }
};

// Lent by pointer to the fake scene, so it sits at file scope and outlives the set-up function.
std::vector<script::Rooted<script::Object>> g_Roots;
Bases g_Bases;
Root g_Root;
VirtualClock g_Clock{100.0};
// Empty until StartRuntime fills it, so the time manager is built after the scripting runtime is
// up and not during static initialization.
std::optional<TimeManager> g_Time;

// Must run before any unit or session is made, and once only: a second emplace would destroy the
// time manager in use and build another in its place. Both image registrars are added before the
// runtime starts, and the game image is opened by name after it.
void StartRuntime()
{
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    FakeUnitScene::Install(&g_Roots);
    CharacterStats::SetBaseLookup(&g_Bases);
    DataTableManager::get_Instance()->Kind13Min = 0;
    DataTableManager::get_Instance()->Kind13Max = 100000;
    GameRootAccess::root = &g_Root;
    g_Time.emplace(&g_Clock, true);
    SetTimeManager(&*g_Time);
    g_Time->Update();
}

// Builds one unit on its own game object. The unit gets only a raw pointer to its character data,
// so the caller's vector owns that data and has to outlive the unit.
Unit* MakeUnit(std::vector<std::unique_ptr<Data>>& data, int32_t kind)
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    FakeUnitScene::Add<CharacterActor>(go);
    FakeUnitScene::Add<AnimationPlayer>(go);
    FakeUnitScene::Add<BoxCollisionBody>(go);
    FakeUnitScene::Add<UnitHitReceiver>(go);
    FakeUnitScene::Add<AttachmentSet>(go);
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    // Called by hand once all six components are on the object, so that Awake can find its
    // siblings.
    unit->Awake();
    unit->BindAnimationPlayer();
    // Each Data has its own heap block, so its address holds when the vector grows and moves its
    // pointers.
    data.push_back(std::make_unique<Data>(kind));
    unit->SetCharacterData(data.back().get());
    return unit;
}

// Steps locally once the battle has begun.
class LocalSession : public BattleSession
{
public:
    using BattleSession::BattleSession;
};

// The 2x3 test battle through the set-up, Init and Begin, then ended (mode
// 4: every due tick is a local step).
struct Fixture
{
    // The fakes, the character data and the record are declared before the session, so they are
    // destroyed after it.
    game_test::FakeBattleServices battle;
    game_test::FakeTeamServices services;
    std::vector<std::unique_ptr<Data>> data;
    BattleStartRecord record{1, 0, 2, "Bench"};
    std::unique_ptr<LocalSession> session;
    Fixture()
    {
        StartRuntime();
        Gauge::ResetHandles();
        services.c1 = 3;
        services.c2 = 2;
        session = std::make_unique<LocalSession>(record);
        SetUpBattle(record, *session);
        UnitRegistry* registry = UnitRegistry::get_Instance();
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *session->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                // The first of the three units on each side gets kind bit 1, the others 0.
                Unit* u = MakeUnit(data, j == 0 ? 1 : 0);
                team.AddUnit(u);
                registry->Register(u);
            }
            // Runs when all three units are in the team; the primary unit is asked for only after
            // it.
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        // The primaries are in side order, one for each of the two slot records.
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(5);
        session->SetMode(4);
        // Warm-up: the ring's streams and every pool reach their size.
        for (int i = 0; i < 200; ++i)
            StepWithSnapshot(*session);
    }
    // The tick is read after the step, so the snapshot is filed under the tick that the step has
    // just reached.
    static void StepWithSnapshot(BattleSession& s)
    {
        s.StepLocal();
        SimObjectTable::SaveSnapshot(GameTime::GetSimTime().GetTick());
    }
    static Fixture& Get()
    {
        // Built on the first call and shared by both benchmarks, so the second one goes on from
        // the battle state that the first one left.
        static Fixture f;
        return f;
    }
};

void BM_TicksWithSnapshots(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    // Read after Get() has returned, so the set-up and the warm-up ticks stay out of the count.
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        Fixture::StepWithSnapshot(s);
    // Taken before PairedRatio runs, so its ticks are not counted. One iteration is one tick: 50
    // allocations over 1,000 iterations show as 0.05.
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    // kIsRate divides the count by the measured time, so 40,000 iterations in one second show as
    // 40,000 ticks per second.
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Both sides step the same battle by 612 ticks a call, so the two times compare without
    // scaling, while the battle itself keeps moving on between them.
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 612; ++i)
                Fixture::StepWithSnapshot(s);
        },
        [&]
        {
            for (int i = 0; i < 612; ++i)
                s.StepLocal();
        },
        31);
}
BENCHMARK(BM_TicksWithSnapshots);

void BM_TicksWithoutSnapshotsBaseline(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        s.StepLocal();
    // Allocations of the bare step; what the other benchmark shows above this figure comes from
    // saving the snapshots.
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TicksWithoutSnapshotsBaseline);
} // namespace
