/*
 * Measures two per-frame costs of units: working out a unit's stats with 11 status effects
 * attached, and one tick of the unit registry with six units on two teams. Each fixture first
 * calls StartRuntime, then builds its units with MakeUnit over the small stub lookups defined
 * here. The fixtures are function-local statics, so their set-up runs once and stays out of the
 * timed loops. The main benchmarks report the growth in live allocations per iteration, then a
 * ratio from PairedRatio, which sets the real work beside a cheap loop; two further benchmarks
 * time such cheap loops by themselves.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/data/records/TableRecords.h"
#include "game/data/tables/StatusEffectCache.h"
#include "game/flow/DataTableManager.h"
#include "game/image/GameImage.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/effects/StatusEffect.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/support/game/FakeUnitScene.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
// Live allocations over every allocator of the engine (its operator new
// included): a change between two reads means the code between allocated.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    // The fallback allocator is added apart from the indexed ones and may be absent, hence the
    // null check.
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

// Gives each stat its own base value whatever the character or third argument: stat 0 gets 100 and
// stat 13 gets 113. No table lookup is needed for a base value.
class Bases : public ICharacterBaseLookup
{
public:
    int32_t GetBaseStat(int32_t, int32_t stat, int32_t) override { return 100 + stat; }
    bool GetRecordKey(int32_t, std::string& key) override
    {
        key = "Bench";
        return true;
    }
};

class Data : public IUnitCharacterData
{
public:
    CharacterStats* GetStats() override { return &stats; }
    int32_t GetCharacterId() const override { return 1; }
    int32_t GetKindBit() const override { return 0; }
    // GetStats hands out the address of this member, so the object must stay in place while a unit
    // uses it.
    CharacterStats stats{1};
};

class Root : public IGameRootView
{
public:
    int32_t GetBattleMode() const override { return 2; }
};

// These three are handed out by address in StartRuntime, so they have static storage and outlive
// each fixture's use of them.
std::vector<script::Rooted<script::Object>> g_Roots;
Bases g_Bases;
Root g_Root;

// Process-wide set-up shared by the fixtures. Each fixture constructor calls it, and the static
// flag turns later calls into no-ops, so the registrars are added and the runtime is started once
// only.
void StartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    // The image registrars are added before this call, and the game image is opened only after it.
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    FakeUnitScene::Install(&g_Roots);
    CharacterStats::SetBaseLookup(&g_Bases);
    DataTableManager::get_Instance()->Kind13Min = 0;
    DataTableManager::get_Instance()->Kind13Max = 100000;
    GameRootAccess::root = &g_Root;
}

// A woken fighter with the default (empty) companions.
Unit* MakeUnit(std::vector<std::unique_ptr<Data>>& data)
{
    ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
    FakeUnitScene::Add<CharacterActor>(go);
    FakeUnitScene::Add<AnimationPlayer>(go);
    FakeUnitScene::Add<BoxCollisionBody>(go);
    FakeUnitScene::Add<UnitHitReceiver>(go);
    Unit* unit = FakeUnitScene::Add<Unit>(go);
    unit->Awake();
    unit->BindAnimationPlayer();
    // Each Data sits behind its own unique_ptr because the unit is given a raw pointer: when the
    // vector grows it moves the owners, not the objects. The caller must keep the vector alive as
    // long as the unit.
    data.push_back(std::make_unique<Data>());
    unit->SetCharacterData(data.back().get());
    return unit;
}

struct StatFixture
{
    std::vector<std::unique_ptr<Data>> data;
    // Owns the effects, since the unit's lists are given raw pointers to them.
    std::vector<std::unique_ptr<StatusEffect>> effects;
    Unit* unit = nullptr;
    StatFixture()
    {
        StartRuntime();
        unit = MakeUnit(data);
        // 11 effects over the three lists, two modifiers each.
        StatusEffectList* lists[3] = {&unit->GetEffectsA(), &unit->GetEffectsB(), &unit->GetEffectsC()};
        // Index i % 3 picks both the list and the stack count, so the first list gets four effects
        // of one stack, the second four of two stacks and the third three of three stacks. For i =
        // 4 the effect goes to the second list with 2 stacks and the modifiers {4, 9} and {13, 3}.
        for (int i = 0; i < 11; ++i)
        {
            effects.push_back(std::make_unique<StatusEffect>());
            effects.back()->stackCount = 1 + i % 3;
            effects.back()->modifiers = {{i % 18, 5 + i}, {13, 3}};
            lists[i % 3]->Add(effects.back().get());
        }
        // Comes after the last Add, so the refresh sees all 11 effects.
        unit->RefreshStats();
    }
};

// Asks the unit for each stat, while ReadCachedStats reads the same indices straight from
// CharacterStats. Both return a sum, so a single DoNotOptimize on the result keeps the whole loop
// of reads alive.
int32_t EvaluateStats(Unit* unit)
{
    int32_t sum = 0;
    for (int32_t s = 0; s < kStatCount; ++s)
        sum += unit->GetStat(s);
    return sum;
}
int32_t ReadCachedStats(const CharacterStats& stats)
{
    int32_t sum = 0;
    for (int32_t s = 0; s < kStatCount; ++s)
        sum += stats.Get(s);
    return sum;
}

void BM_UnitGetStat18With11Effects(benchmark::State& state)
{
    static StatFixture f;
    // Read after the fixture exists, so the set-up's allocations are not counted.
    int64_t before = LiveAllocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateStats(f.unit));
    // Taken before PairedRatio runs, so the counter covers the timed loop alone.
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(EvaluateStats(f.unit));
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(ReadCachedStats(*f.unit->GetStats()));
        },
        41);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_UnitGetStat18With11Effects);

void BM_CachedStatsGet18Baseline(benchmark::State& state)
{
    static StatFixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCachedStats(*f.unit->GetStats()));
}
BENCHMARK(BM_CachedStatsGet18Baseline);

// The same stat evaluation over effects of the effect system, made from
// table records whose modifier pairs the effects take from the cache.
struct RecordEffectFixture
{
    std::vector<std::unique_ptr<Data>> data;
    std::vector<StatusEffectRecord> rows;
    Unit* unit = nullptr;
    RecordEffectFixture()
    {
        StartRuntime();
        unit = MakeUnit(data);
        rows.resize(11);
        StatusEffectList* lists[3] = {&unit->GetEffectsA(), &unit->GetEffectsB(), &unit->GetEffectsC()};
        for (int i = 0; i < 11; ++i)
        {
            // The keys run from "EA" to "EK", one per row, so no two records share a key.
            rows[i].set_Key(u"E" + Text(1, char16_t(u'A' + i)));
            rows[i].set_Duration(-1);
            // Matches the largest stack count set below, 1 + i % 3 = 3.
            rows[i].set_MaxStacks(3);
            // Codes and values are parallel lists. Row 4 has codes {4, 13} and values {9, 3}, the
            // same modifiers as effect 4 of StatFixture, which keeps the two benchmarks
            // comparable.
            rows[i].set_PairCodes(SharedList<int32_t>{i % 18, 13});
            rows[i].set_PairValues(SharedList<int32_t>{5 + i, 3});
            StatusEffectCache::Prepare(&rows[i]);
        }
        // Runs as a second loop, after each row has been prepared in the cache. The rows were
        // sized once beforehand, so the addresses given to Prepare and Create do not move.
        for (int i = 0; i < 11; ++i)
        {
            effects::StatusEffect* effect = effects::StatusEffect::Create(&rows[i]);
            effect->stackCount = 1 + i % 3;
            lists[i % 3]->Add(effect);
        }
        unit->RefreshStats();
    }
};

void BM_UnitGetStat18With11RecordEffects(benchmark::State& state)
{
    static RecordEffectFixture f;
    int64_t before = LiveAllocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateStats(f.unit));
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());
    state.counters["ratio"] = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(EvaluateStats(f.unit));
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                benchmark::DoNotOptimize(ReadCachedStats(*f.unit->GetStats()));
        },
        41);
}
BENCHMARK(BM_UnitGetStat18With11RecordEffects);

struct TickFixture
{
    std::vector<std::unique_ptr<Data>> data;
    // The registry is given pointers to these teams, so they must live as long as it may tick; the
    // static fixture sees to that.
    TeamBase teams[2] = {TeamBase(0, 0), TeamBase(1, 1)};
    UnitRegistry* registry = nullptr;
    TickFixture()
    {
        StartRuntime();
        registry = UnitRegistry::get_Instance();
        for (TeamBase& t : teams)
            registry->SetTeam(&t);
        for (int i = 0; i < 6; ++i)
        {
            Unit* u = MakeUnit(data);
            // Units 0 to 2 join the first team and units 3 to 5 the second. Both teams are already
            // set in the registry when the first unit registers.
            teams[i / 3].AddUnit(u);
            registry->Register(u);
        }
    }
};

// Six virtual calls through a plain loop: the baseline's work per tick.
struct Stepper
{
    // Needed because Stepper2 objects are deleted through unique_ptr<Stepper>.
    virtual ~Stepper() = default;
    virtual void Step() { ++count; }
    int32_t count = 0;
};
struct Stepper2 : Stepper
{
    void Step() override { count += 2; }
};

void BM_RegistryTick6Units(benchmark::State& state)
{
    static TickFixture f;
    // One tick before counting starts, so that work done only on a first tick does not show up as
    // allocations per iteration.
    f.registry->Tick();
    int64_t before = LiveAllocations();
    for (auto _ : state)
        f.registry->Tick();
    state.counters["allocs"] = double(LiveAllocations() - before) / double(state.iterations());

    std::vector<std::unique_ptr<Stepper>> steppers;
    // The two types alternate, so the loop below cannot be reduced to one known Step function.
    for (int i = 0; i < 6; ++i)
        steppers.push_back(i % 2 ? std::make_unique<Stepper2>() : std::make_unique<Stepper>());
    double ratio = PairedRatio(
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                f.registry->Tick();
        },
        [&]
        {
            for (int i = 0; i < 1000; ++i)
                for (size_t k = 0; k < steppers.size(); ++k)
                {
                    steppers[k]->Step();
                    // Makes each new count observable, so the compiler cannot drop or merge the
                    // steps.
                    benchmark::DoNotOptimize(steppers[k]->count);
                }
        },
        41);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RegistryTick6Units);

void BM_SixVirtualCallsBaseline(benchmark::State& state)
{
    std::vector<std::unique_ptr<Stepper>> steppers;
    for (int i = 0; i < 6; ++i)
        steppers.push_back(i % 2 ? std::make_unique<Stepper2>() : std::make_unique<Stepper>());
    for (auto _ : state)
        for (size_t k = 0; k < steppers.size(); ++k)
        {
            steppers[k]->Step();
            benchmark::DoNotOptimize(steppers[k]->count);
        }
}
BENCHMARK(BM_SixVirtualCallsBaseline);
} // namespace
