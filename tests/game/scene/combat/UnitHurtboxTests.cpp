// The units' hit receiver as the fighter the combat exchange sees: its
// answers from the unit and its side, hits handed to the team hook, the
// switch to the primary unit, and a resolved hit reaching the team.
#include <gtest/gtest.h>

#include "game/scene/ExchangeRule.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/units/Unit.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

int g_Alive = 0;

struct Fighter
{
    Unit unit;
    UnitHitReceiver receiver;
    HitReceiverState state;
    Fighter()
    {
        unit.m_NativePtr = &g_Alive; // a live engine object
        receiver.owner = &unit;
        receiver.state = &state;
        unit.hitReceiver = &receiver;
    }
};

class UnitHurtboxTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The exchange between these fighters is the plain hit: the table
        // rules the game installs are another suite's.
        rules = ExchangeRules::source;
        ExchangeRules::source = nullptr;
        SimRandomSource::Seed(3);
        taken.clear();
        UnitHitReceiver::teamHooks = {};
        UnitHitReceiver::teamHooks.takeDamage = [](TeamBase* team, const HitRecord& hit, UnitHitReceiver* r) {
            taken.push_back({team, hit.GetAmount(), r});
            return true;
        };
        side.AddUnit(&hero.unit);
        side.AddUnit(&partner.unit);
        hero.unit.SetTeam(&side, 0);
        partner.unit.SetTeam(&side, 1);
        side.SetActiveUnit(&partner.unit);
        side.primaryUnit = &hero.unit;
        foes.AddUnit(&foe.unit);
        foe.unit.SetTeam(&foes, 0);
        foes.SetActiveUnit(&foe.unit);
    }
    void TearDown() override
    {
        UnitHitReceiver::teamHooks = {};
        ExchangeRules::source = rules;
        GameTestWorld::TearDown();
    }

    IExchangeRuleSource* rules = nullptr;
    struct Taken
    {
        TeamBase* team;
        int32_t amount;
        UnitHitReceiver* receiver;
    };
    static inline std::vector<Taken> taken;
    TeamBase side{0, 0};
    TeamBase foes{1, 1};
    Fighter hero, partner, foe;
};

TEST_F(UnitHurtboxTest, TheReceiverAnswersForItsUnitAndSide)
{
    Hurtbox& h = partner.receiver;
    EXPECT_TRUE(h.IsLive());
    EXPECT_TRUE(h.IsActiveOfTeam());
    EXPECT_FALSE(hero.receiver.IsActiveOfTeam());
    EXPECT_EQ(h.GetHitState(), 1);
    EXPECT_EQ(h.GetActionKind(), 15); // no actor: no action
    EXPECT_EQ(h.GetHitStats(), nullptr);
    EXPECT_EQ(h.GetUnitView(), static_cast<IUnit*>(&partner.unit));
    EXPECT_EQ(h.GetTeamActive(), &partner.receiver);
    EXPECT_TRUE(HitResolver::CanBeHit(&h));
    EXPECT_FALSE(HitResolver::CanBeHit(&hero.receiver));
    partner.state.lifeState = 0;
    EXPECT_FALSE(HitResolver::CanBeHit(&h));

    EXPECT_EQ(h.SwitchTeamToPrimary(), &hero.receiver);
    EXPECT_EQ(side.GetActiveUnit(), &hero.unit);

    UnitHitReceiver orphan;
    EXPECT_FALSE(orphan.IsLive());
    EXPECT_EQ(orphan.GetTeamActive(), nullptr);
    EXPECT_FALSE(orphan.ReceiveHit(HitRecord()));
}

TEST_F(UnitHurtboxTest, AResolvedHitReachesTheTargetsTeam)
{
    AttackInfo attack;
    attack.damage = 80;
    attack.owner = &foe.receiver;
    attack.pauseTicks = 2;
    attack.bigPauseTicks = 3;
    HitResolver::ResolveHit(&attack, &partner.receiver);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].team, &side);
    EXPECT_EQ(taken[0].amount, 80);
    EXPECT_EQ(taken[0].receiver, &partner.receiver);
    // A heavy hit on a partner (not the side's main character) brings the
    // primary unit in, and it takes the big pause.
    EXPECT_EQ(side.GetActiveUnit(), &hero.unit);
    EXPECT_EQ(hero.receiver.pendingPauseTicks, 6);
    EXPECT_EQ(hero.receiver.pendingPauseRole, Hurtbox::kTargetRole);
    EXPECT_EQ(foe.receiver.pendingPauseTicks, 0); // an attacker without an action does not pause

    // Without the team's hook a hit is not taken; refused hits stay refused.
    UnitHitReceiver::teamHooks.takeDamage = nullptr;
    EXPECT_FALSE(partner.receiver.ReceiveHit(HitRecord()));
    UnitHitReceiver::hitsDisabled = true;
    UnitHitReceiver::teamHooks.takeDamage = [](TeamBase*, const HitRecord&, UnitHitReceiver*) { return true; };
    EXPECT_FALSE(partner.receiver.ReceiveHit(HitRecord()));
    UnitHitReceiver::hitsDisabled = false;
}

} // namespace
