// The two skill kinds on a fighter whose skill set is the real one: the
// ready test follows the cooldown, the level clip follows the skill level.
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/skills/SkillSlot.h"
#include "game/simulation/skills/SkillSet.h"
#include "tests/game/combat/actor/ActorTestWorld.h"

namespace
{
using namespace actor_test;

// Low and High are each reached by a global trigger of their own name. Idle has no trigger and is
// the resting state, so finding it current shows that nothing was played.
SetScript Script()
{
    return {"Skills", {"Idle", "Low", "High"}, {}, {{"Low", "Low"}, {"High", "High"}}};
}

class SkillKindsOnSkillSet : public ActorWorld
{
protected:
    void SetUp() override
    {
        ActorWorld::SetUp();
        AbilityWorld::Reset();
        RegisterAbilityTestKinds();
        SkillSet::Install();
        f = MakeFighter("Hero");
        ref = Reference(Script(), {});
        ASSERT_TRUE(f.actor->SetStateSets(&ref, nullptr));
        f.actor->PlayClip(u"Idle");
        set = SkillSet::Of(*f.unit);
        ASSERT_NE(set, nullptr);
        set->SetOwner(f.unit);
        std::vector<SkillInfo> basics{{u"Fire", 3}}, none;
        // Fire at level 3 is the one skill this fighter gets. The second list stays empty, so the
        // name Unknown is in neither.
        set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // These pointers are static and outlast the fixture. Left set, they would carry this
        // test's factory and hooks into the next one.
        UnitSkillSet::factory = nullptr;
        AbilityWorld::Reset();
        SkillSlotLookup::Reset();
        AreaEffectHooks::selectTargets = nullptr;
        AreaEffectHooks::applyEffect = nullptr;
        AreaEffectHooks::removeEffect = nullptr;
        ActorWorld::TearDown();
    }
    // Reads the current state without a null check, which holds because SetUp has already played
    // Idle.
    std::string Current() const { return ToUtf8(f.actor->GetCurrentState()->Name); }

    Fighter f;
    ActionStateSetReference ref;
    SkillSet* set = nullptr;
};

// Check compares the skill's readiness with flag, so a used Fire passes when flag is false. A
// skill the set does not know counts as ready.
TEST_F(SkillKindsOnSkillSet, TheReadyTestFollowsTheCooldown)
{
    struct Case
    {
        const char16_t* key;
        bool expectReady;
        bool used;
        bool passes;
    };
    for (const Case& c : std::vector<Case>{{u"Fire", true, false, true},
                                           {u"Fire", false, false, false},
                                           {u"Fire", true, true, false},
                                           {u"Fire", false, true, true},
                                           {u"Unknown", true, true, true}})
    {
        // The rows share one set and the third leaves Fire cooling down, so each row has to start
        // from no cooldown.
        set->ResetCooldowns();
        if (c.used)
            set->UseSkill(u"Fire");
        SkillReadyTest test;
        test.skillId = c.key;
        test.flag = c.expectReady;
        EXPECT_EQ(test.Check(*f.actor), c.passes) << ToUtf8(Text(c.key)) << c.expectReady << c.used;
    }
    // The cooldown runs out with the unit's ticks.
    SkillReadyTest ready;
    ready.skillId = u"Fire";
    ready.flag = true;
    set->UseSkill(u"Fire");
    f.unit->GetSkills()->Tick();
    EXPECT_TRUE(ready.Check(*f.actor));
}

TEST_F(SkillKindsOnSkillSet, TheLevelClipPicksTheFirstRangeHoldingTheLevel)
{
    SkillLevelClipAction action;
    action.skillId = u"Fire";
    action.ranges = {{1, 2, u"Low"}, {3, 9, u"High"}, {3, 3, u"Low"}};
    action.OnEnter(*f.actor, 0);
    // Level 3 misses the range 1 to 2 and lies in both later ones. The earlier of those, 3 to 9,
    // wins over the tighter 3 to 3.
    EXPECT_EQ(Current(), "High");

    // A level no range holds plays nothing; an unknown skill is level 0.
    f.actor->PlayClip(u"Idle");
    action.ranges = {{5, 9, u"High"}};
    action.OnEnter(*f.actor, 0);
    EXPECT_EQ(Current(), "Idle");
    action.skillId = u"Unknown";
    // Both ends of a range count, so 0 to 0 holds exactly level 0.
    action.ranges = {{0, 0, u"Low"}};
    action.OnEnter(*f.actor, 0);
    EXPECT_EQ(Current(), "Low");

    std::vector<Text> names;
    action.ranges = {{1, 2, u"Low"}, {3, 9, u"High"}, {3, 3, u"Low"}};
    action.CollectActionNames(names);
    // Low is named by two ranges but listed once, at its first mention, and the fighter's level
    // plays no part.
    EXPECT_EQ(names, (std::vector<Text>{u"Low", u"High"}));
}

} // namespace
