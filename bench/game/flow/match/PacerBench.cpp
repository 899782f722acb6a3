/*
 * Measures the tick pacer's two recovery paths against plain local steps of the same battle: going
 * back twelve ticks for a late input frame, and catching up 299 ticks in one step. One fixture,
 * built on first use and shared by all the benchmarks, starts the runtime, sets up two teams of
 * three units and ties session, tick driver, link and pacer together. The driver's step callback
 * runs the session's local step, so both sides of each ratio do the same simulation work. The
 * pacer reads a millisecond value set by hand, which makes its distance from the target tick
 * exact.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/BattleLink.h"
#include "game/flow/match/MatchContext.h"
#include "game/image/GameImage.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/clock/Clock.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/support/game/TeamFakes.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
class Bases : public ICharacterBaseLookup
{
public:
    // Every character gets the same stats: 0 for stat 16 and 10 for the rest.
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
    int32_t GetBattleMode() const override { return 2; }
};

std::vector<script::Rooted<script::Object>> g_Roots;
Bases g_Bases;
Root g_Root;
// Nothing in this bench advances this clock; the pacer runs on the fixture's nowMs instead.
VirtualClock g_Clock{100.0};
// Optional, so that the manager is built inside StartRuntime, once the runtime is up, and not
// during static initialisation.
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
    // A restored unit sets its hidden state on the holder, the view child
    // and the spawner's attach point: a fighter prefab carries all three.
    FakeUnitScene::Child(go, Unit::kChildAName);
    FakeUnitScene::Add<ToggledObjectsHolder>(go);
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    // Awake is called by hand, after the companion components are on the object.
    unit->Awake();
    unit->BindAnimationPlayer();
    auto* spawner = FakeUnitScene::Add<UnitEffectSpawner>(go);
    spawner->attachPoints.push_back({Unit::kSpawnerAttachPoint, FakeUnitScene::NewObject(Unit::kSpawnerAttachPoint)});
    unit->SetEffectSpawnerA(spawner);
    // The unit gets a raw pointer while the vector owns the data. Growth of the vector moves the
    // unique_ptrs and not the Data objects, so earlier units' pointers stay good.
    data.push_back(std::make_unique<Data>(kind));
    unit->SetCharacterData(data.back().get());
    return unit;
}

class LocalSession : public BattleSession
{
public:
    using BattleSession::BattleSession;
};

// The 2x3 test battle begun; a link over its own driver (two holders) whose
// steps are the session's local steps, its pacer 40 ticks in.
struct Fixture
{
    // The tick the rounds work from. It must stay above 12, so that the rollback's target, 40 - 12
    // = 28, is a tick the pacer has already run.
    static constexpr int32_t kBase = 40;

    game_test::FakeBattleServices battle;
    game_test::FakeTeamServices services;
    std::vector<std::unique_ptr<Data>> data;
    BattleStartRecord record{1, 0, 2, "Bench"};
    std::unique_ptr<LocalSession> session;
    // Members are destroyed in reverse order: the link goes before the driver it points to, and
    // the driver before the session held as its callback context. Keep this order when adding
    // members.
    TickDriver driver;
    std::unique_ptr<BattleLink> link;
    int64_t nowMs = 0;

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
                // The first unit of each side has kind bit 1, the other two 0.
                Unit* u = MakeUnit(data, j == 0 ? 1 : 0);
                team.AddUnit(u);
                registry->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            // Collected in side order, after the team's set-up, for the session's Init below.
            primaries.push_back(team.GetPrimaryUnit());
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(5);
        session->SetMode(4);
        TickCallbacks callbacks;
        callbacks.context = session.get();
        // The context was stored from a LocalSession pointer, so the cast back from void* has to
        // name exactly that type.
        callbacks.stepCallback = [](void* s) { static_cast<LocalSession*>(s)->StepLocal(); };
        callbacks.presentCallback = [](void*, float) {};
        driver.Bind(callbacks);
        driver.AddLocalHolder(0);
        driver.AddRemoteHolder(1);
        link = std::make_unique<BattleLink>(&driver, nullptr, nullptr);
        driver.AttachSimulation(link.get());
        driver.Start();
        NetTickPacer& pacer = link->GetPacer();
        // Capturing this is fine because the only fixture is a function-local static that never
        // moves.
        pacer.SetClock([this] { return nowMs; });
        pacer.Start(0);
        // The pacer starts at tick 0 with the time at 0. Clock and server tick are then both put
        // at 40, giving it ticks to run, and the loop steps until the local tick gets there.
        AtTick(kBase);
        pacer.OnServerTick(0, kBase);
        while (pacer.GetLocalTick() < kBase)
            pacer.Step();
    }
    // Milliseconds at 60 ticks a second, 50/3 each, plus one so that the rounded-down value lies
    // past the tick's start: tick 40 gives 2000 / 3 = 666, then 667. Multiplying before dividing
    // keeps the rounding from adding up over many ticks.
    void AtTick(int32_t tick) { nowMs = static_cast<int64_t>(tick) * 50 / 3 + 1; }
    static Fixture& Get()
    {
        static Fixture f;
        return f;
    }

    // A frame for 12 ticks back: restore and re-simulate to kBase.
    void Rollback12()
    {
        // The clock isn't touched here, so the same frame can be sent every round.
        link->GetPacer().OnInputFrame(TickInputFrame{1, 0, kBase - 12, kBase - 12, 0});
    }
    // From kBase, 299 behind on lead and lag: one step catches up (and runs
    // its own tick); then back to kBase for the next round.
    void CatchUp299()
    {
        NetTickPacer& pacer = link->GetPacer();
        // Clock and server tick both go to 339, so neither one alone holds the pacer back.
        AtTick(kBase + 299);
        pacer.OnServerTick(0, kBase + 299);
        pacer.Step();
        benchmark::DoNotOptimize(pacer.GetLocalTick());
        // Without this the next round would find the pacer at 339 already, with nothing left to
        // catch up.
        pacer.OnInputFrame(TickInputFrame{1, 0, kBase, kBase, 0});
    }
    // Steps the session directly, past driver, link and pacer, so it carries none of their cost.
    // It still advances the battle that the other benchmarks share.
    void PlainSteps(int n)
    {
        for (int i = 0; i < n; ++i)
            session->StepLocal();
    }
};

void BM_Rollback12(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    for (auto _ : state)
        f.Rollback12();
    // Both sides simulate twelve ticks, so the excess over 1 is what the restore and the pacer's
    // own work add: 1.5 would mean half as much again.
    state.counters["ratio"] = PairedRatio([&] { f.Rollback12(); }, [&] { f.PlainSteps(12); }, 101);
}
BENCHMARK(BM_Rollback12);

void BM_PlainSteps12Baseline(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    for (auto _ : state)
        f.PlainSteps(12);
}
BENCHMARK(BM_PlainSteps12Baseline);

void BM_CatchUp299(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    for (auto _ : state)
        f.CatchUp299();
    // The measured side also includes the return to kBase, not just the 299 ticks.
    state.counters["ratio"] = PairedRatio([&] { f.CatchUp299(); }, [&] { f.PlainSteps(299); }, 31);
}
BENCHMARK(BM_CatchUp299);

void BM_PlainSteps299Baseline(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    for (auto _ : state)
        f.PlainSteps(299);
}
BENCHMARK(BM_PlainSteps299Baseline);
} // namespace
