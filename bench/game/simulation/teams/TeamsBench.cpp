/*
 * Times Team::Tick and Team::TakeDamage on a team of three fighters, each against a plainer
 * equivalent: the same steps called without the team, and a bare subtraction from the health
 * gauge. The benchmarks share one Fixture with two teams, so gauge and timer values carry over
 * from one to the next. The loops therefore restart the timer or refill health as they go, to keep
 * the work alike over many iterations. The two team benchmarks also report the change in live
 * allocations per iteration.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/flow/DataTableManager.h"
#include "game/image/GameImage.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/support/game/TeamFakes.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
// A snapshot summed over the allocators, with the fallback added only if there is one. It covers
// the whole process, so anything allocated between two readings shows in their difference.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

class Bases : public ICharacterBaseLookup
{
public:
    // Stat 16 is 0 and the others are 10, whichever character is asked about.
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

// Runs once per process. The scene needs the runtime started and the game image opened first; the
// stat lookup, the table limits and the game root are then in place before a Fixture creates its
// first unit.
void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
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
}

// The sibling components are added before Unit, and Awake and BindAnimationPlayer run once they
// are all on the object. The caller's vector owns the Data, so it has to outlive the returned
// unit.
Unit* MakeUnit(std::vector<std::unique_ptr<Data>>& data, int32_t kind)
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    FakeUnitScene::Add<CharacterActor>(go);
    FakeUnitScene::Add<AnimationPlayer>(go);
    FakeUnitScene::Add<BoxCollisionBody>(go);
    FakeUnitScene::Add<UnitHitReceiver>(go);
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    unit->Awake();
    unit->BindAnimationPlayer();
    data.push_back(std::make_unique<Data>(kind));
    unit->SetCharacterData(data.back().get());
    return unit;
}

// Two teams of three fighters with empty companions.
struct Fixture
{
    // Members are destroyed in reverse order, so the teams go first, while the character data and
    // the fake services still exist. Keep teams declared last.
    game_test::FakeBattleServices battle;
    game_test::FakeTeamServices services;
    std::vector<std::unique_ptr<Data>> data;
    std::unique_ptr<Team> teams[2];
    Fixture()
    {
        StartRuntime();
        Gauge::ResetHandles();
        services.c1 = 3;
        services.c2 = 2;
        UnitRegistry* registry = UnitRegistry::get_Instance();
        for (int32_t side = 0; side < 2; ++side)
        {
            teams[side] = std::make_unique<Team>(side);
            // The team is registered before its units, and SetUp waits until all three have been
            // added. Gauges are reset after that, and the timer starts last.
            registry->SetTeam(teams[side].get());
            for (int32_t j = 0; j < 3; ++j)
            {
                // The first fighter of each side gets kind bit 1, the other two 0.
                Unit* u = MakeUnit(data, j == 0 ? 1 : 0);
                teams[side]->AddUnit(u);
                registry->Register(u);
            }
            teams[side]->SetUp(0);
            teams[side]->ResetGauges();
            teams[side]->StartTimer();
        }
    }
    static Fixture& Get()
    {
        // Built on first use, so whichever benchmark runs first pays for the setup, before its
        // timed loop begins.
        static Fixture f;
        return f;
    }
};

// The team's steps called one after another, without the team.
void PlainSteps(Team& t)
{
    t.GetModeController().Tick();
    t.GetTimerGauge().Add(1);
    const std::vector<Unit*>& units = t.GetUnits();
    for (size_t i = 0; i < units.size(); ++i)
        units[i]->Tick();
    // Read once after all the units have ticked, so each of them is fed the same health
    // percentage. That is also why the feeding is a second loop.
    int32_t b = t.GetHealthGauge().GetPercent();
    for (size_t i = 0; i < units.size(); ++i)
        units[i]->GetSkills()->FeedTriggerConditions(1, b, 0, 0);
    // Takes the first unit without a check, so the team must not be empty.
    CharacterActor* actor = units[0]->GetActor();
    benchmark::DoNotOptimize(actor->EvaluateBranchingTests(Team::kExtraButtonMinus));
    benchmark::DoNotOptimize(actor->EvaluateBranchingTests(Team::kExtraButtonPlus));
}

void BM_TeamTick3Units(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    Team& t = *f.teams[0];
    // One tick ahead of the count keeps first-tick allocations out of the figure.
    t.Tick();
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        t.Tick();
        // Once the timer has stopped, later ticks would have less to do than the first ones, so it
        // is started again.
        if (!t.IsTimerRunning())
            t.StartTimer();
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                t.Tick();
                if (!t.IsTimerRunning())
                    t.StartTimer();
            }
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                PlainSteps(t);
                // PlainSteps adds to the gauge directly and bypasses the team's own timer
                // handling, so a full gauge is emptied here by hand.
                if (t.GetTimerGauge().IsFull())
                    t.GetTimerGauge().Clear();
            }
        },
        41);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_TeamTick3Units);

void BM_PlainTeamStepsBaseline(benchmark::State& state)
{
    Team& t = *Fixture::Get().teams[0];
    for (auto _ : state)
    {
        PlainSteps(t);
        if (t.GetTimerGauge().IsFull())
            t.GetTimerGauge().Clear();
    }
}
BENCHMARK(BM_PlainTeamStepsBaseline);

void BM_TakeDamage(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    Team& t = *f.teams[0];
    // One record serves every call: a fighter of team 1 hits the active fighter of team 0 for an
    // amount of 1.
    HitRecord hit;
    hit.SetAmount(1);
    hit.targetUnit = t.GetActiveUnit();
    hit.sourceUnit = f.teams[1]->GetActiveUnit();
    UnitHitReceiver* receiver = t.GetActiveUnit()->GetHitReceiver();
    Gauge& health = t.GetHealthGauge();
    int64_t before = LiveAllocations();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t.TakeDamage(hit, receiver));
        // Refilling below 10 keeps health from running out during a long run, so hits keep landing
        // on a living team.
        if (health.GetValue() < 10)
            health.Fill();
    }
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                benchmark::DoNotOptimize(t.TakeDamage(hit, receiver));
                if (health.GetValue() < 10)
                    health.Fill();
            }
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
            {
                // The reference does only the gauge arithmetic, with the same refill rule: a value
                // of 10 drops to 9 and is filled again.
                health.Add(-1);
                benchmark::DoNotOptimize(health.GetValue());
                if (health.GetValue() < 10)
                    health.Fill();
            }
        },
        41);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_TakeDamage);

void BM_GaugeAddBaseline(benchmark::State& state)
{
    // The same gauge that BM_TakeDamage drains, so this starts from whatever value was left there.
    Gauge& health = Fixture::Get().teams[0]->GetHealthGauge();
    for (auto _ : state)
    {
        health.Add(-1);
        benchmark::DoNotOptimize(health.GetValue());
        if (health.GetValue() < 10)
            health.Fill();
    }
}
BENCHMARK(BM_GaugeAddBaseline);
} // namespace
