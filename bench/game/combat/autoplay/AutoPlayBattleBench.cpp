/*
 * Plays a whole battle of two teams of three and measures what the input side adds to a simulation
 * tick. A brain steers side 1 and the autoplay driver presses buttons for side 0; the baseline
 * steps the same session without calling either. One fixture is built on first use and shared by
 * the benchmarks, so the battle goes on from wherever the previous measurement left it. Allocation
 * calls are counted through the link-time wrappers.
 */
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
#include "game/combat/autoplay/AutoPlayDriver.h"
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
#include "game/simulation/brain/BrainInputController.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/clock/Clock.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/support/game/TeamFakes.h"

// Every heap allocation, counted: the link wraps malloc, calloc and realloc.
namespace
{
// Only ever rises, so a difference between two readings is the number of allocation calls made,
// whether or not the memory was freed since.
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
    // Every character gets the same base stats, 0 for stat 16 and 10 for the others, whatever its
    // id.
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
    // GetStats hands out a pointer to this member, so a Data object must stay at its address for
    // as long as its unit is in use.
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
// Nothing here moves this clock on, so the battle's pace comes from the explicit step calls.
VirtualClock g_Clock{100.0};
std::optional<TimeManager> g_Time;

// Has no guard against a second call: it relies on being reached only from the constructor of the
// one shared Fixture.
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
    // The time manager is used by address from here on, so g_Time must not be reset or emplaced
    // again while the battle runs.
    SetTimeManager(&*g_Time);
    g_Time->Update();
}

// Puts the other components on the object before the Unit, then wakes the unit and binds its
// animation player. The character data is owned by the caller's vector through unique_ptr, so its
// address holds when the vector grows.
Unit* MakeUnit(std::vector<std::unique_ptr<Data>>& data, int32_t kind)
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    FakeUnitScene::Add<CharacterActor>(go);
    FakeUnitScene::Add<AnimationPlayer>(go);
    FakeUnitScene::Add<BoxCollisionBody>(go);
    FakeUnitScene::Add<UnitHitReceiver>(go);
    FakeUnitScene::Add<AttachmentSet>(go);
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    unit->Awake();
    unit->BindAnimationPlayer();
    data.push_back(std::make_unique<Data>(kind));
    unit->SetCharacterData(data.back().get());
    return unit;
}

// A fight in a battle state, nothing held or locked; the rest the default's.
class FightWorld : public zz::game::combat::IAutoPlayWorld
{
public:
    int32_t GetAppState() override { return 13; }
    bool IsFighting() override { return true; }
    bool IsHeld() override { return false; }
    bool IsLocked(int32_t) override { return false; }
    // Side 0 is the one the autoplay driver plays; the brain has the other.
    int32_t GetLocalSide() override { return 0; }
};

// Steps locally once the battle has begun.
class LocalSession : public BattleSession
{
public:
    using BattleSession::BattleSession;
};

// The 2x3 test battle through the set-up, Init and Begin, then ended (mode
// 4: every due tick is a local step), with a base brain for side 1 and the
// autoplay driver for side 0.
struct Fixture
{
    // Members are destroyed in reverse order, so the brain goes before the session whose team it
    // was made for, and the session goes before the fake services and the character data.
    game_test::FakeBattleServices battle;
    game_test::FakeTeamServices services;
    std::vector<std::unique_ptr<Data>> data;
    BattleStartRecord record{1, 0, 2, "Bench"};
    std::unique_ptr<LocalSession> session;
    std::unique_ptr<BrainInputController> brain;
    FightWorld playWorld;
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
        // Each side gets its three units, added to the team and to the registry, before the team
        // is set up and asked for its primary unit. The first unit has kind bit 1 and the other
        // two have 0.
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
        // Needs the primaries of both sides, in side order, so it follows the loop. The mode is
        // changed only after Begin.
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(5);
        session->SetMode(4);
        brain = BrainInputController::ForKind(*session->ownedTeams[1], "", BrainInputController::kBuiltInIntervalRaw);
        // Fixed seeds for the brain here and the driver below make their choices repeatable
        // between runs.
        brain->Seed(5);
        brain->Start();
        zz::game::combat::AutoPlayDriver::SetWorld(&playWorld);
        zz::game::combat::AutoPlayDriver::Seed(5);
        // Steps taken before anything is timed, so the opening of the battle stays out of the
        // figures.
        for (int i = 0; i < 200; ++i)
            session->StepLocal();
    }
    // Built on the first call rather than at program start, and kept until exit.
    static Fixture& Get()
    {
        static Fixture f;
        return f;
    }
};

constexpr int kTicks = 200;

// The battle playing itself: the brain thinks every tick, the autoplay
// presses its random buttons every sixth tick (ten steps a second).
void PlayedTicks(Fixture& f)
{
    for (int i = 0; i < kTicks; ++i)
    {
        // Over 200 ticks this presses 34 times, at 0, 6 and so on up to 198. The count restarts
        // with each call, so the next press comes two ticks after the last one. Input is given
        // before the step that can use it.
        if (i % 6 == 0)
            zz::game::combat::AutoPlayDriver::PressRandomInputs();
        f.brain->Tick();
        f.session->StepLocal();
    }
}

// The same number of steps on the same battle, so the difference from PlayedTicks is the cost of
// the brain and the presses, along with whatever they make the simulation do.
void PlainTicks(Fixture& f)
{
    for (int i = 0; i < kTicks; ++i)
        f.session->StepLocal();
}

void BM_PlayedBattleTicks(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    int64_t before = g_Allocations.load();
    for (auto _ : state)
        PlayedTicks(f);
    // Taken before PairedRatio adds its own runs. Each iteration is 200 ticks, so 10 iterations
    // are divided by 2000.
    state.counters["allocs_per_tick"] = double(g_Allocations.load() - before) / double(state.iterations() * kTicks);
    state.SetItemsProcessed(state.iterations() * kTicks); // ticks per second
    state.counters["ratio"] = PairedRatio([&] { PlayedTicks(f); }, [&] { PlainTicks(f); }, 31);
}
BENCHMARK(BM_PlayedBattleTicks);

void BM_PlainStepLocalTicks(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    for (auto _ : state)
        PlainTicks(f);
    state.SetItemsProcessed(state.iterations() * kTicks);
}
BENCHMARK(BM_PlainStepLocalTicks);

} // namespace

BENCHMARK_MAIN();
