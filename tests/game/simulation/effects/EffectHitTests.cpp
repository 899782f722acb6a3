// An effect's damage hit leaves the effect world as a damage-only hit of
// the combat exchange: it lands on the target's team with the caster as the
// attacker and the effect's name as its source (what keys its visuals).
#include <gtest/gtest.h>

#include "game/scene/ExchangeRule.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/StatusEffect.h"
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
        unit.m_NativePtr = &g_Alive;
        receiver.owner = &unit;
        receiver.state = &state;
        unit.hitReceiver = &receiver;
    }
};

class EffectHitTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The exchange is the plain hit: the table rules the game installs
        // are another suite's.
        rules = ExchangeRules::source;
        ExchangeRules::source = nullptr;
        SimRandomSource::Seed(3);
        taken.clear();
        UnitHitReceiver::teamHooks = {};
        UnitHitReceiver::teamHooks.takeDamage = [](TeamBase* team, const HitRecord& hit, UnitHitReceiver* r)
        {
            taken.push_back({team, hit.GetAmount(), hit.sourceUnit, r, hit.GetFirstName(), hit.GetHitClass()});
            return true;
        };
        side.AddUnit(&target.unit);
        target.unit.SetTeam(&side, 0);
        side.SetActiveUnit(&target.unit);
        side.primaryUnit = &target.unit;
        foes.AddUnit(&caster.unit);
        caster.unit.SetTeam(&foes, 0);
        foes.SetActiveUnit(&caster.unit);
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
        IUnit* source;
        UnitHitReceiver* receiver;
        Text sourceText;
        int32_t hitClass;
    };
    static inline std::vector<Taken> taken;
    TeamBase side{0, 0};
    TeamBase foes{1, 1};
    Fighter target, caster;
};

TEST_F(EffectHitTest, TheDamageHitReachesTheTargetsTeamFromTheCaster)
{
    HitTemplate hit;
    hit.damage = 100;
    hit.rowValue3 = 7;
    hit.copied = HitTemplate::kFromEffect;
    hit.name = u"Poison";
    hit.sourceUnit = &caster.unit;
    effects::StatusEffectWorld world;
    world.ApplyHit(&target.unit, hit, nullptr);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].team, &side);
    EXPECT_EQ(taken[0].amount, 100);
    EXPECT_EQ(taken[0].source, static_cast<IUnit*>(&caster.unit));
    EXPECT_EQ(taken[0].receiver, &target.receiver);
    EXPECT_EQ(taken[0].sourceText, u"Poison");
    EXPECT_EQ(taken[0].hitClass, 7);

    // No target, or one without a hurtbox, is no hit.
    world.ApplyHit(nullptr, hit, nullptr);
    Unit bare;
    world.ApplyHit(&bare, hit, nullptr);
    EXPECT_EQ(taken.size(), 1u);

    const AttackInfo attack = effects::StatusEffectWorld::EffectAttack(hit);
    EXPECT_EQ(attack.hitType, 7);
    EXPECT_EQ(attack.noCrit, 0);
    EXPECT_EQ(attack.attackType, 3);
    EXPECT_EQ(attack.sourceText, u"Poison");
    EXPECT_TRUE(attack.effectName.empty()) << "the visual comes from the source's row, not the anchor";
    EXPECT_EQ(attack.owner, &caster.receiver);
}

} // namespace
