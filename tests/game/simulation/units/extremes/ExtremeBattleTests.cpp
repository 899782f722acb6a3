// The 2x3 test battle with the table values the simulation multiplies and
// divides at the int32 limits: every fighter's top speed, acceleration,
// gravity and fall cap, push strength against resistance, the computer team's
// brain weights, status effects' durations, periods and amounts, and
// projectiles' speed, gravity, lifetime, orbit step and turn rate. Products
// of such values are 64-bit in the simulation: under the undefined-behaviour
// sanitizer (signed overflow, float casts) the battle reports nothing, and in
// every build it runs every tick and replays its hashes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/combat/projectiles/ProjectileRules.h"
#include "game/combat/projectiles/ProjectileWorld.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/image/BrainTeamController.h"
#include "game/scene/MoverPool.h"
#include "game/simulation/brain/TeamBrain.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/teams/Team.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/MoverFakes.h"
#include "tests/support/game/ProjectileFakes.h"
#include "tools/tablegen/TableGen.h"

namespace battle_test
{
namespace
{
struct Extreme
{
    const char* name;
    int32_t value;
};
// Past 2^31 / 10, the first table value whose 32-bit product by 10 overflows.
const Extreme kExtremes[] = {{"largest", INT32_MAX}, {"smallest", INT32_MIN}, {"just past 2^31 / 10", 214748365}};

std::string EffectRows(int32_t v)
{
    const std::string n = std::to_string(v);
    return "row StatusEffectRecordList Key=TimedTint Duration=100 MaxStacks=1\n"
           "row StatusEffectRecordList Key=Edge Duration=" + n + " Period=" + n + " MaxStacks=" + n +
           " StepCodes=[1,2,3] StepValues=[" + n + "," + n + "," + n + "] StepCodes2=[0,0,0]\n";
}

// The battle's movers are the pool's, as in the running program.
class PoolMovers final : public IBattleMovers
{
public:
    void Step(int32_t ticks) override { MoverPool::StepAll(ticks); }
    void Present(float) override {}
};

class ExtremeBattleTest : public BattleWorld
{
protected:
    void TearDown() override
    {
        BattleWorld::TearDown();
        MoverPool::Reset();
        MoverEngine::Install(nullptr);
        ProjectileWorld::Install(nullptr);
        StatusEffectTable::ResetInstance();
        BrainWorld::Reset();
    }

    // The rows go through the table tool and the loader, as the game's data does.
    void LoadEffects(int32_t v)
    {
        TableFileLoader::ResetForTests();
        RegisterDataTables();
        TableFileLoader::Install();
        TableFileLoader::Cache().clear();
        for (const auto& [name, bytes] : zz::tablegen::BuildTableFiles(EffectRows(v)))
            ASSERT_TRUE(TableFileLoader::StoreFile(Text(name.begin(), name.end()), bytes)) << name;
        TableFileLoader::ReloadAll();
        ASSERT_NE(StatusEffectTable::get_Instance()->Get(u"Edge"), nullptr);
    }

    // The test battle with side 1 computer-controlled and every table value at v.
    void MakeExtremeBattle(int32_t v)
    {
        static int32_t weight;
        weight = v;
        BrainWorld& brain = BrainWorld::Get();
        brain.abilityWeights = [](Unit&, std::array<int32_t, 4>& w) {
            w = {weight, weight, weight, weight};
            return true;
        };
        brain.defaultRate = [](Unit&) { return weight; };

        MakeSession();
        SetUpBattle(*record, *session);
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *session->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                Unit* u = MakeMember("X" + std::to_string(side) + std::to_string(j), j == 0 ? 1 : 0);
                team.AddUnit(u);
                UnitRegistry::get_Instance()->Register(u);
            }
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        Team& computer = *session->ownedTeams[1];
        ASSERT_TRUE(computer.SetComputerControlled("", 5));
        auto* controller = static_cast<BrainTeamController*>(computer.GetInputController());
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            AbilityValue action;
            action.Init(0, slot);
            controller->Get().SetMemberAction(slot, action);
        }
        session->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        session->Begin(7);

        for (Unit* u : UnitRegistry::get_Instance()->get_Units())
        {
            auto* motor = dynamic_cast<ArenaMotor*>(u->GetMotor());
            ASSERT_NE(motor, nullptr);
            motor->SetSpeedParams(v, v);
            motor->SetGravityParams(v, v);
            motor->SetMass(v);
            motor->SetCanPush(true);
            u->SetAnimationSpeedOverride(v);
            EXPECT_NE(UnitStatusEffects::AddEffect(*u, u"Edge", u, nullptr, v), nullptr);
            EXPECT_NE(UnitStatusEffects::AddTimedTintEffect(*u, v, 1, 0, 0, 1), nullptr);
        }
        // Each kind of projectile, owned by a fighter of each side.
        MoverPool::Reset();
        MoverEngine::Install(&movers);
        MoverPool::PrewarmDefault();
        BattleFlowHooks::SetMovers(&poolMovers);
        projectiles.emplace();
        ProjectileWorld::Install(&*projectiles);
        for (int32_t side : {1, 2})
            projectiles->AddUnit("target" + std::to_string(side), FixedVector3::FromRaw(v, v, v), side);
        for (int32_t kind : {1, 2, 4, 5})
        {
            ProjectileDefinition d;
            d.id = 900 + kind;
            d.name = "edge" + std::to_string(kind);
            d.kind = kind;
            d.velocity = {v, v, v};
            d.speed = v;
            d.gravity = v;
            d.orbitRadius = v;
            d.orbitStep = v;
            d.lifetime = v;
            for (Unit* owner : primaries)
            {
                Mover* p = ProjectileRules::Spawn(owner, d, owner->GetPosition(), "", v, 0);
                ASSERT_NE(p, nullptr) << d.name;
                p->turnRate = v;
            }
        }
    }

    // The movers and their world without engine objects (the battle has no prefabs).
    game_test::FakeMoverEngine movers;
    PoolMovers poolMovers;
    std::optional<game_test::FakeProjectileWorld> projectiles;

    // The battle's "tick hash" lines over `frames` frames.
    std::vector<std::string> Run(int32_t v, int frames)
    {
        const std::string path = "/tmp/zz-extremes-" + std::to_string(getpid()) + ".txt";
        MakeExtremeBattle(v);
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        GameTime::GetInputPause().SetPaused(false);
        Frames(frames);
        BattleStateHash::StopRecording();
        int stepped = 0;
        for (const game_test::TestMover& m : movers.instances)
            stepped += m.steps > 0 ? 1 : 0;
        EXPECT_GT(stepped, 0) << "no projectile flew";
        int moved = 0; // a motor step leaves one of the two counts above zero
        for (Unit* u : UnitRegistry::get_Instance()->get_Units())
            moved += u->GetFrameState().motion.groundTicks != 0 || u->GetFrameState().motion.airTicks != 0 ? 1 : 0;
        EXPECT_GT(moved, 0) << "no motor stepped";
        DropBattle();
        std::vector<std::string> lines;
        FILE* f = std::fopen(path.c_str(), "r");
        char line[256];
        while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
            lines.emplace_back(line);
        if (f != nullptr)
            std::fclose(f);
        std::remove(path.c_str());
        return lines;
    }
};

TEST_F(ExtremeBattleTest, TableValuesAtTheInt32LimitsRunEveryTickAndReplay)
{
    constexpr int kFrames = 240;
    for (const Extreme& e : kExtremes)
    {
        SCOPED_TRACE(e.name);
        LoadEffects(e.value);
        const std::vector<std::string> first = Run(e.value, kFrames);
        EXPECT_GE(first.size(), static_cast<size_t>(kFrames / 2)) << "the battle stopped ticking";
        EXPECT_EQ(Run(e.value, kFrames), first) << "the same extreme battle replays alike";
    }
}
} // namespace
} // namespace battle_test
