/*
 * Times 200 motor steps of six fighters standing in contact, and the same steps with the fighters
 * far apart. The arenas share one script runtime and one UnitRegistry list, so an arena's units
 * must be put in that list before it is ticked. Each run puts the fighters back at their start
 * before ticking, so that runs are comparable. The contact benchmark also reports allocation
 * growth per tick, the distance covered against the far arena, and a paired time ratio.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "bench/support/PairedRatio.h"
#include "engine-api/EngineApi.h"
#include "game/flow/DataTableManager.h"
#include "game/image/GameImage.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/motor/MotorWorld.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "tests/support/game/FakeUnitScene.h"

using namespace zz::game;
using game_test::FakeUnitScene;

namespace
{
// Adds up the indexed allocators and then the fallback one, which may be null. Callers read it
// before and after a loop and report the difference, so the total itself means little.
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
    int32_t GetBaseStat(int32_t, int32_t stat, int32_t) override { return 100 + stat; }
    bool GetRecordKey(int32_t, std::string& key) override
    {
        key = "Bench";
        return true;
    }
};

// GetStats hands out the address of a member, so a Data has to stay alive and in place while a
// unit uses it.
class Data : public IUnitCharacterData
{
public:
    CharacterStats* GetStats() override { return &stats; }
    int32_t GetCharacterId() const override { return 1; }
    int32_t GetKindBit() const override { return 0; }
    int32_t GetPushStrength() const override { return 60; }
    int32_t GetPushResistance() const override { return 20; }
    CharacterStats stats{1};
};

class World final : public MotorWorld
{
public:
    Fixed GetArenaLeft() override { return Fixed::FromRaw(-100000); }
    Fixed GetArenaRight() override { return Fixed::FromRaw(100000); }
    // Counts queries, not arena ticks: two calls within one step give two different numbers, and
    // Arena::Reset does not rewind it.
    int32_t GetTick() override { return ++tick; }
    bool IsInRegion(const FixedVector3&) override { return true; }
    bool GetSpawnPoint(FixedVector3&) override { return false; }
    void Warn(const std::string&) override {}
    int32_t tick = 0;
};

std::vector<script::Rooted<script::Object>> g_Roots;
Bases g_Bases;
World g_World;

void StartRuntime()
{
    // Each arena calls this, so the flag keeps the setup to one pass. The registrars go in before
    // the runtime starts, and the game image is opened before the fake scene is installed.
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
    MotorWorld::Set(&g_World);
}

// Six fighters, three a side, either shoulder to shoulder (every step
// sweeps into the next fighter and pushes, and the two middle ones stand
// stacked and separate) or far apart.
struct Arena
{
    // Owns the data and teams behind the units; the unique_ptrs keep each address fixed while the
    // vectors grow. start[i] is where units[i] was placed.
    std::vector<std::unique_ptr<Data>> data;
    std::vector<std::unique_ptr<TeamBase>> teams;
    std::vector<Unit*> units;
    std::vector<FixedVector3> start;

    explicit Arena(bool contact)
    {
        StartRuntime();
        UnitRegistry* registry = UnitRegistry::get_Instance();
        // The list belongs to the whole process, so building an arena drops the units of the one
        // built before it.
        registry->get_Units().clear();
        for (int i = 0; i < 6; ++i)
        {
            ZazavEngine::GameObject* go = FakeUnitScene::NewObject("Bench");
            FakeUnitScene::Add<CharacterActor>(go);
            FakeUnitScene::Add<AnimationPlayer>(go);
            FakeUnitScene::Add<BoxCollisionBody>(go);
            FakeUnitScene::Add<UnitHitReceiver>(go);
            Unit* u = FakeUnitScene::Add<Unit>(go);
            u->Awake();
            u->BindAnimationPlayer();
            data.push_back(std::make_unique<Data>());
            u->SetCharacterData(data.back().get());
            // A team each, so that every fighter is its team's active one
            // and blocks; sides alternate.
            teams.push_back(std::make_unique<TeamBase>(i % 2, i % 2));
            teams.back()->AddUnit(u);
            u->SetSide(i % 2);
            // In contact the x values are 0, 90, 180, 270, 360 and 450; apart they run from 0 to
            // 50000 in steps of 10000.
            int32_t x = contact ? i * 90 : i * 10000;
            int32_t y = contact && i == 3 ? 200 : 110;
            FixedVector3 p = FixedVector3::FromRaw(x, y, 0);
            u->SetPosition(p);
            start.push_back(p);
            auto& m = *dynamic_cast<ArenaMotor*>(u->GetMotor());
            m.SetGravityParams(3000, 2000);
            m.SetCanPush(true);
            registry->get_Units().push_back(u);
            units.push_back(u);
        }
    }
    void Tick()
    {
        for (size_t i = 0; i < units.size(); ++i)
        {
            // One fighter finishes its whole step before the next begins, so index order matters:
            // fighter 1 steps after fighter 0 has already moved.
            Unit* u = units[i];
            UnitMotor* m = u->GetMotor();
            m->BeginTick();
            m->SetInput(i % 2 == 0 ? 1 : -1, 0);
            m->UpdateInputDirection();
            m->ApplyGravity();
            m->Step();
        }
    }
    // How far the fighters travelled in all: shorter when they block and push.
    int64_t Travel() const
    {
        // Net displacement along x only: a fighter that goes 50 out and 50 back adds 0, and height
        // is ignored.
        int64_t sum = 0;
        for (size_t i = 0; i < units.size(); ++i)
            sum += std::abs(int64_t(units[i]->GetPosition().x.raw) - start[i].x.raw);
        return sum;
    }
    void Reset()
    {
        for (size_t i = 0; i < units.size(); ++i)
        {
            // Only position and motion go back; the gravity parameters and push flag set by the
            // constructor are not set again.
            units[i]->SetPosition(start[i]);
            units[i]->GetFrameState().motion.Reset();
        }
    }
};

void BM_MotorStep6UnitsInContact(benchmark::State& state)
{
    // Static because the library may enter this function several times, and building is costly and
    // not measured. The far arena is built last and leaves its own units registered, hence the
    // use(contact) below.
    static Arena contact(true);
    static Arena apart(false);
    auto run = [](Arena& a)
    {
        a.Reset();
        for (int i = 0; i < 200; ++i)
            a.Tick();
    };
    // Swap the registry's list so each arena steps against its own units.
    auto use = [](Arena& a) { UnitRegistry::get_Instance()->get_Units() = a.units; };
    use(contact);
    int64_t before = LiveAllocations();
    for (auto _ : state)
        run(contact);
    // An iteration is 200 ticks, so 400 more live allocations after 10 iterations would read as
    // 0.2.
    state.counters["allocs_per_tick"] = double(LiveAllocations() - before) / double(state.iterations() * 200);
    // A check that the contacts happen: the blocked fighters travel less.
    run(contact);
    double contactTravel = double(contact.Travel());
    use(apart);
    run(apart);
    state.counters["travel_ratio"] = contactTravel / double(apart.Travel());
    double ratio = PairedRatio(
        [&]
        {
            use(contact);
            run(contact);
        },
        [&]
        {
            use(apart);
            run(apart);
        },
        41);
    state.counters["ratio"] = ratio;
}
BENCHMARK(BM_MotorStep6UnitsInContact);

void BM_MotorStep6UnitsApartBaseline(benchmark::State& state)
{
    static Arena apart(false);
    // The constructor fills the registry only on the first entry; on later ones another arena's
    // units may be listed, so the list is set here each time.
    UnitRegistry::get_Instance()->get_Units() = apart.units;
    for (auto _ : state)
    {
        apart.Reset();
        for (int i = 0; i < 200; ++i)
            apart.Tick();
    }
}
BENCHMARK(BM_MotorStep6UnitsApartBaseline);
} // namespace
