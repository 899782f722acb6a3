// The skill set on a real team: a cost comes off the team's energy meter,
// clamped at empty, and the statistics record only what was taken.
#include <gtest/gtest.h>

#include "game/scene/HitRecord.h"
#include "game/simulation/skills/SkillSet.h"
#include "game/simulation/teams/TeamCounters.h"
#include "tests/game/simulation/teams/TeamTestWorld.h"

namespace
{
using namespace teams_test;

class SkillSetTeamTest : public TeamWorld
{
protected:
    void SetUp() override
    {
        TeamWorld::SetUp();
        battleServices.costsEnabled = true;
        unit = T(0).GetUnits()[0];
        unit->skillSet = std::make_unique<SkillSet>();
        unit->skillSet->Bind(unit);
        set = SkillSet::Of(*unit);
        std::vector<SkillInfo> basics{{u"Jab", 1}}, none;
        set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);
        T(0).GetModeController().AddUnchecked(30);
    }
    const TeamCounters& Counters() { return T(0).GetStateC().GetBlock().counters; }
    Unit* unit = nullptr;
    SkillSet* set = nullptr;
};

TEST_F(SkillSetTeamTest, ACostClampsAtEmptyAndTheStatisticKeepsWhatWasTaken)
{
    const int32_t before = T(0).GetStateB().GetValue();
    ASSERT_GT(before, 0);
    Skill* jab = set->FindSkill(u"Jab");
    jab->cost = before + 50;
    jab->tagMask = 1;
    EXPECT_TRUE(set->UseSkill(u"Jab"));
    EXPECT_EQ(T(0).GetStateB().GetValue(), 0);
    EXPECT_EQ(Counters().totals[TeamCounters::EnergySpent], before);
    EXPECT_EQ(Counters().singles[TeamCounters::Skills], 1);

    // With the costs setting off the meter keeps its energy and nothing
    // counts as spent.
    battleServices.costsEnabled = false;
    T(0).GetModeController().AddUnchecked(20);
    const int32_t full = T(0).GetStateB().GetValue();
    set->ResetCooldowns();
    set->UseSkill(u"Jab");
    EXPECT_EQ(T(0).GetStateB().GetValue(), full);
    EXPECT_EQ(Counters().totals[TeamCounters::EnergySpent], before);
}

} // namespace
