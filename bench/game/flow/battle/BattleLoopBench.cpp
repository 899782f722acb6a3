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
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/battle/SnapshotCheck.h"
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

std::vector<script::Rooted<script::Object>> g_Roots;
Bases g_Bases;
Root g_Root;
VirtualClock g_Clock{100.0};
std::optional<TimeManager> g_Time;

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

Unit* MakeUnit(std::vector<std::unique_ptr<Data>>& data, int32_t kind)
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    FakeUnitScene::Add<CharacterActor>(go);
    FakeUnitScene::Add<AnimationPlayer>(go);
    FakeUnitScene::Add<BoxCollisionBody>(go);
    FakeUnitScene::Add<UnitHitReceiver>(go);
    FakeUnitScene::Add<AttachmentSet>(go);
    // What a restore's visibility pass needs: child A, the toggled objects
    // and the effect spawner's attach point.
    FakeUnitScene::Child(go, Unit::kChildAName);
    FakeUnitScene::Add<ToggledObjectsHolder>(go)->objects.push_back(FakeUnitScene::NewObject("Prop"));
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    unit->Awake();
    unit->BindAnimationPlayer();
    auto* spawner = FakeUnitScene::Add<UnitEffectSpawner>(go);
    spawner->attachPoints.push_back({Unit::kSpawnerAttachPoint, FakeUnitScene::NewObject(Unit::kSpawnerAttachPoint)});
    unit->SetEffectSpawnerA(spawner);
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
                Unit* u = MakeUnit(data, j == 0 ? 1 : 0);
                team.AddUnit(u);
                registry->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(5);
        session->SetMode(4);
        for (int i = 0; i < 200; ++i)
            session->StepLocal();
    }
    static Fixture& Get()
    {
        static Fixture f;
        return f;
    }
};

// One tick of the networked path: the step, then the tick's snapshot in the
// ring (the pacer saves every tick it runs).
void StepAndSave(BattleSession& s)
{
    s.StepLocal();
    SimObjectTable::SaveSnapshot(GameTime::GetSimTime().GetTick());
}

// The catch-up after a late input frame: back twelve ticks, and each of
// them simulated and saved again.
constexpr int32_t kRollbackDepth = 12;
void Resimulate(BattleSession& s)
{
    const int32_t tick = GameTime::GetSimTime().GetTick();
    SimObjectTable::LoadSnapshot(tick - kRollbackDepth);
    for (int32_t i = 0; i < kRollbackDepth; ++i)
        StepAndSave(s);
}

// The local step's parts called directly, without the session.
void DirectSteps()
{
    if (CollisionWorld* world = CollisionWorld::PeekInstance(); world != nullptr)
        world->Step();
    PlayerController::TickAll();
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    registry->Tick();
    registry->PostTick();
    SimTime& sim = GameTime::GetSimTime();
    sim.Advance();
    BattleStateHash::OnStep(sim.GetTick());
}

void BM_StepLocal2x3(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        s.StepLocal();
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                s.StepLocal();
        },
        []
        {
            for (int i = 0; i < 200; ++i)
                DirectSteps();
        },
        31);
}
BENCHMARK(BM_StepLocal2x3);

// Ticks per second with a snapshot of every tick, against the same battle
// without (the ratio); allocations per tick after the warm-up.
void BM_StepLocal2x3WithSnapshots(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    for (int i = 0; i < 700; ++i)
        StepAndSave(s); // every ring slot written once: the streams have their size
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        StepAndSave(s);
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                StepAndSave(s);
        },
        [&]
        {
            for (int i = 0; i < 200; ++i)
                s.StepLocal();
        },
        31);
}
BENCHMARK(BM_StepLocal2x3WithSnapshots);

// Every tick also re-simulates the last twelve from their snapshot: the
// rate of battle ticks, and the ratio to twelve plain ticks with snapshots
// (the same steps without the load).
void BM_Resimulate12PerTick(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    for (int i = 0; i < 700; ++i)
        StepAndSave(s);
    int64_t before = g_Allocations.load();
    for (auto _ : state)
    {
        StepAndSave(s);
        Resimulate(s);
    }
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 20; ++i)
                Resimulate(s);
        },
        [&]
        {
            for (int i = 0; i < 20 * kRollbackDepth; ++i)
                StepAndSave(s);
        },
        31);
}
BENCHMARK(BM_Resimulate12PerTick);

// The local step with the round-trip check off against the same step
// without the check's test (the tick, its hash, the game main's tick call):
// the ratio is what the switch costs when it is off.
void BM_RoundTripOffCost(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    SnapshotRoundTrip::enabled = false;
    for (auto _ : state)
        s.StepLocal();
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 200; ++i)
                s.StepLocal();
        },
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                s.SimulateTick();
                BattleStateHash::OnStep(GameTime::GetSimTime().GetTick());
                BattleFlowHooks::Main().OnTick();
            }
        },
        31);
}
BENCHMARK(BM_RoundTripOffCost);

// The snapshot round-trip check on (every tick snapshotted, put back to the
// tick before and stepped again, the two snapshots compared): ticks per
// second, allocations per tick, and the ratio to the same battle with the
// check off.
void BM_StepLocal2x3RoundTrip(benchmark::State& state)
{
    BattleSession& s = *Fixture::Get().session;
    SnapshotRoundTrip::Reset();
    SnapshotRoundTrip::enabled = true;
    for (int i = 0; i < 200; ++i)
        s.StepLocal(); // the check's streams have their size
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        s.StepLocal();
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failures"] = double(SnapshotRoundTrip::GetFailures());
    auto steps = [&](bool on)
    {
        SnapshotRoundTrip::enabled = on;
        for (int i = 0; i < 200; ++i)
            s.StepLocal();
    };
    state.counters["ratio"] = PairedRatio([&] { steps(true); }, [&] { steps(false); }, 31);
    SnapshotRoundTrip::enabled = false;
    if (SnapshotRoundTrip::GetFailures() > 0)
        state.SkipWithError(SnapshotRoundTrip::GetFirstReport().c_str());
}
BENCHMARK(BM_StepLocal2x3RoundTrip);

void BM_DirectStepsBaseline(benchmark::State& state)
{
    Fixture::Get();
    for (auto _ : state)
        DirectSteps();
}
BENCHMARK(BM_DirectStepsBaseline);

void BM_SnapshotHash(benchmark::State& state)
{
    Fixture::Get();
    BattleStateHash::Compute();
    size_t n = BattleStateHash::Bytes().Position();
    std::vector<uint8_t> copy(n);
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(BattleStateHash::Compute());
    state.counters["allocs"] = double(g_Allocations.load() - before) / double(state.iterations());
    state.counters["bytes"] = double(n);
    state.counters["ratio"] = PairedRatio(
        []
        {
            for (int i = 0; i < 200; ++i)
                benchmark::DoNotOptimize(BattleStateHash::Compute());
        },
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                std::memcpy(copy.data(), BattleStateHash::Bytes().GetBuffer(), n);
                benchmark::ClobberMemory();
            }
        },
        31);
}
BENCHMARK(BM_SnapshotHash);

void BM_RawCopyBaseline(benchmark::State& state)
{
    Fixture::Get();
    BattleStateHash::Compute();
    size_t n = BattleStateHash::Bytes().Position();
    std::vector<uint8_t> copy(n);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), BattleStateHash::Bytes().GetBuffer(), n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RawCopyBaseline);
} // namespace
