// The skill set as the fighter and the ability tests reach it.
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityWorld.h"
#include "game/simulation/skills/SkillSet.h"
#include "tests/game/simulation/units/UnitTestWorld.h"

namespace
{
using namespace units_test;

class SkillSetUnitTest : public UnitWorld
{
protected:
    void TearDown() override
    {
        UnitSkillSet::factory = nullptr;
        AbilityWorld::Reset();
        UnitWorld::TearDown();
    }
};

TEST_F(SkillSetUnitTest, InstalledFightersCarryASkillSetTheAbilityTestsAsk)
{
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    SkillSet* set = SkillSet::Of(*unit);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->owner, unit);
    std::vector<SkillInfo> basics{{u"Jab", 2}}, none;
    set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);

    AbilityWorld& world = AbilityWorld::Get();
    int32_t cost = -1;
    EXPECT_TRUE(world.findSkill(*unit, u"Jab", cost));
    EXPECT_EQ(cost, 0);
    EXPECT_FALSE(world.findSkill(*unit, u"Nope", cost));
    EXPECT_EQ(world.skillValue(*unit, u"Jab"), 2);
    world.useSkill(*unit, u"Jab");
    EXPECT_EQ(world.skillState(*unit, u"Jab"), SkillSet::kCoolingDown);
    EXPECT_EQ(world.skillState(*unit, u"Nope"), SkillSet::kReady);
    // The unit's tick steps the cooldowns.
    unit->GetSkills()->Tick();
    EXPECT_EQ(world.skillState(*unit, u"Jab"), SkillSet::kReady);
}

} // namespace
