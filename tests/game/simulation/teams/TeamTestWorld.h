/*
 * Builds the fixture that the team tests run on. SetUp makes one Team for side 0 and one for side
 * 1, registers it with the unit registry, fills it with three units from MakeMember and then
 * readies its health and gauges. The fakes report what they are asked through the shared TeamTrace
 * list, so a test clears that list just before the call whose order it checks. Hit and Damage
 * drive the usual path, from one side's active unit to the other's.
 */
#pragma once
// Two real teams of three fighters each (a primary and two partners) on the
// units' test world, with recording skill sets, skill slots and actors
// whose branching tests answer from fields.
#include <map>
#include <memory>

#include "game/scene/Gauge.h"
#include "game/simulation/teams/Team.h"
#include "game/tools/PlayerInput.h"
#include "tests/game/simulation/units/UnitTestWorld.h"
#include "tests/support/game/BattleFakes.h"
#include "tests/support/game/TeamFakes.h"

namespace teams_test
{
using namespace zz::game;
using game_test::FakeTeamServices;
using game_test::RecordingTeamSlots;
using game_test::RecordingTriggerSkills;
using game_test::TeamTrace;

// Logs the bits of a query before answering it, so a trace shows which tests ran and in what
// order. Bits without an entry get a default-constructed result.
class BranchActor : public CharacterActor
{
public:
    AbilityBranchingTestResult EvaluateBranchingTests(int32_t bits) override
    {
        TeamTrace().push_back("evaluate " + std::to_string(bits));
        auto it = answers.find(bits);
        return it != answers.end() ? it->second : AbilityBranchingTestResult{};
    }
    bool HasScheduledAction() const override { return scheduled; }
    std::map<int32_t, AbilityBranchingTestResult> answers;
    bool scheduled = false;
};

inline void RegisterTeamTestClasses(script::ImageBuilder& image)
{
    units_test::RegisterUnitTestClasses(image);
    image.Class<BranchActor>("", "BranchActor").Parent<CharacterActor>();
}

class TeamWorld : public units_test::UnitWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterTeamTestClasses); }

    void SetUp() override
    {
        UnitWorld::SetUp();
        Gauge::ResetHandles();
        PlayerInputList::Init();
        PlayerInputList::ClearAll();
        TeamTrace().clear();
        // The list is static and outlives a test, so pointers to the previous test's units must go
        // before new members are added.
        UnitUnderIndex().clear();
        for (int32_t side = 0; side < 2; ++side)
        {
            teams[side] = std::make_unique<Team>(side);
            UnitRegistry::get_Instance()->SetTeam(teams[side].get());
            // Names run from U00 to U12. The first member gets kind bit 1, which makes it the
            // primary; the other two become partners.
            for (int32_t j = 0; j < 3; ++j)
                teams[side]->AddUnit(MakeMember(std::string("U").append(std::to_string(side)).append(std::to_string(j)), j == 0 ? 1 : 0));
            teams[side]->SetUp(0);
            teams[side]->ResetGauges();
        }
    }
    void TearDown() override
    {
        // The teams hold pointers to units of the base world, so they go before it is torn down.
        for (auto& t : teams)
            t.reset();
        PlayerInputList::ClearAll();
        UnitWorld::TearDown();
    }

    static std::vector<Unit*>& UnitUnderIndex()
    {
        static std::vector<Unit*> list;
        return list;
    }

    // A fighter with a branch actor and a recording trigger skill set.
    Unit* MakeMember(const std::string& name, int32_t kindBit)
    {
        Unit* u = MakeUnit(name);
        // Relies on MakeUnit having just appended this unit's character to the list.
        characters.back()->kindBit = kindBit;
        auto* actor = game_test::FakeUnitScene::Add<BranchActor>(u->get_gameObject());
        actor->BindRecord(&u->GetFrameState().actor);
        u->actor = actor;
        u->skillSet = std::make_unique<RecordingTriggerSkills>();
        u->skillSet->Bind(u);
        UnitUnderIndex().push_back(u);
        return u;
    }

    Team& T(int32_t side) { return *teams[side]; }
    // The unchecked casts here and in SkillsOf hold for units from MakeMember, which installs
    // exactly these types.
    BranchActor& ActorOf(Unit* u) { return *static_cast<BranchActor*>(u->GetActor()); }
    RecordingTriggerSkills& SkillsOf(Unit* u) { return *static_cast<RecordingTriggerSkills*>(u->GetSkills()); }

    // A hit from side 1's active unit on side 0's active unit.
    HitRecord Hit(int32_t amount, int32_t targetSide = 0)
    {
        HitRecord h;
        h.SetAmount(amount);
        h.targetUnit = T(targetSide).GetActiveUnit();
        // The attacker's side is 1 - targetSide, so targetSide must be 0 or 1.
        h.sourceUnit = T(1 - targetSide).GetActiveUnit();
        return h;
    }
    bool Damage(int32_t amount, int32_t targetSide = 0)
    {
        HitRecord h = Hit(amount, targetSide);
        return T(targetSide).TakeDamage(h, T(targetSide).GetActiveUnit()->GetHitReceiver());
    }

    game_test::FakeBattleServices battleServices;
    FakeTeamServices services;
    std::unique_ptr<Team> teams[2];
};

} // namespace teams_test
