// The skill set as the fighter and the ability tests reach it.
#include <gtest/gtest.h>

#include "game/combat/abilities/AbilityWorld.h"
#include "game/data/records/TableRecords.h"
#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/HitRecord.h"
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
        SkillSlotLookup::Reset();
        AreaEffectHooks::selectTargets = nullptr;
        AreaEffectHooks::applyEffect = nullptr;
        AreaEffectHooks::removeEffect = nullptr;
        UnitWorld::TearDown();
    }
};

TEST_F(SkillSetUnitTest, InstalledFightersCarryASkillSetTheAbilityTestsAsk)
{
    // Comes before MakeUnit so that the new fighter is given a SkillSet, which Of then finds.
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    SkillSet* set = SkillSet::Of(*unit);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->owner, unit);
    std::vector<SkillInfo> basics{{u"Jab", 2}}, none;
    set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);

    AbilityWorld& world = AbilityWorld::Get();
    // Starts at -1 so that the 0 below shows that the lookup wrote a cost.
    int32_t cost = -1;
    EXPECT_TRUE(world.findSkill(*unit, u"Jab", cost));
    EXPECT_EQ(cost, 0);
    EXPECT_FALSE(world.findSkill(*unit, u"Nope", cost));
    // The value the ability tests read is the skill's level, 2 here.
    EXPECT_EQ(world.skillValue(*unit, u"Jab"), 2);
    world.useSkill(*unit, u"Jab");
    EXPECT_EQ(world.skillState(*unit, u"Jab"), SkillSet::kCoolingDown);
    // An unknown key reads as ready, so findSkill is the call that tells a missing skill from an
    // idle one.
    EXPECT_EQ(world.skillState(*unit, u"Nope"), SkillSet::kReady);
    // The unit's tick steps the cooldowns.
    unit->GetSkills()->Tick();
    EXPECT_EQ(world.skillState(*unit, u"Jab"), SkillSet::kReady);
}

TEST_F(SkillSetUnitTest, TheTeamsButtonsReadTheSixSlots)
{
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    // One slot entry and a main skill fill slots 0 and 5 and leave the rest empty. The count is
    // still six, so callers must expect null in between.
    std::vector<SkillEntry> none, slotEntries{{"Jab", 2}};
    SkillEntry main{"Nova", 1};
    unit->GetSkills()->SetUp(&none, &slotEntries, &main, nullptr, nullptr, nullptr);
    SkillSlotLookup& lookup = SkillSlotLookup::Get();
    EXPECT_EQ(lookup.count(*unit), SkillSet::kSlotCount);
    ASSERT_NE(lookup.at(*unit, 0), nullptr);
    EXPECT_EQ(lookup.at(*unit, 0)->id, u"Jab");
    EXPECT_EQ(lookup.at(*unit, 5)->id, u"Nova");
    // The actor's chain for the key: all of it for the main skill, without
    // its first state for the others.
    EXPECT_EQ(lookup.at(*unit, 5)->stateHashes,
              (std::vector<int32_t>{StableHash(TextView(u"Nova")), StableHash(TextView(u"ChainA")),
                                    StableHash(TextView(u"ChainB"))}));
    // Jab is not the main skill, so the first state, ChainA, is dropped and ChainB alone remains.
    EXPECT_EQ(SkillSet::Of(*unit)->GetSlot(0)->clipIds, (std::vector<int32_t>{StableHash(TextView(u"ChainB"))}));
    EXPECT_EQ(lookup.at(*unit, 1), nullptr);
    // An index past the end gives null here, whereas GetSlotSkill on the set throws.
    EXPECT_EQ(lookup.at(*unit, 6), nullptr);
}

// With the cooldown table full (it warns) a skill still cools down, on its
// own count.
TEST_F(SkillSetUnitTest, ASkillWithoutATableSlotStillCoolsDown)
{
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    SkillSet* set = SkillSet::Of(*unit);
    std::vector<SkillInfo> basics{{u"Jab", 1}}, none;
    set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);
    SkillCooldown::ResetSlots();
    // Each filler claims a slot and is destroyed at once. The next-slot number keeps rising all
    // the same, so the loop ends with no slot left for Jab.
    while (SkillCooldown::NextSlot() < SkillCooldown::kSlotCount)
        SkillCooldown filler;
    set->RegisterSkills();
    Skill* jab = set->FindSkill(u"Jab");
    EXPECT_FALSE(jab->InTable());
    // A length of 1 lasts two ticks, so Jab is still cooling after the first and ready after the
    // second, just as it would be in the table.
    jab->SetCooldownTicks(1);
    set->UseSkill(u"Jab");
    set->TickCooldowns();
    EXPECT_EQ(set->StateOf(*jab), SkillSet::kCoolingDown);
    set->TickCooldowns();
    EXPECT_EQ(set->StateOf(*jab), SkillSet::kReady);
    // The table is static and was filled up here, so it is emptied for the tests that follow.
    SkillCooldown::ResetSlots();
}

// The rules' state goes into the snapshot and comes back: a restored
// battle neither fires a cooling rule again nor loses a held effect.
TEST_F(SkillSetUnitTest, TheAreaRulesStateRoundTrips)
{
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    SkillSet* set = SkillSet::Of(*unit);
    PassiveRecord always, spark;
    always.set_TriggerKind(0);
    spark.set_Key(u"Spark");
    spark.set_TriggerKind(3);
    spark.set_TriggerValue(4);
    spark.set_Chance(100);
    spark.set_Duration(150);
    std::vector<const PassiveRecord*> records{&always, &spark};
    std::vector<SkillInfo> none;
    set->SetUp(&none, &none, nullptr, nullptr, nullptr, &records);
    // Registering and starting are separate steps here: the first sets up tracking, the second
    // switches the held rule on. Register on the set does both.
    set->RegisterSkills();
    set->StartBattle();
    HitRecord hit;
    set->ForwardHitEvent(4, &hit);
    // The effects keep the order of the records, so index 0 is the held rule and index 1 the one
    // that fires on code 4.
    const PassiveEffect* held = set->GetAreaEffects()->GetEffects()[0];
    const PassiveEffect* cooling = set->GetAreaEffects()->GetEffects()[1];
    ASSERT_TRUE(held->IsActive());
    ASSERT_EQ(cooling->cooldown, 90);

    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    set->GetRuleState()->WriteState(writer);
    // Switches the held rule off and ends the cooldown, so the values checked after reading must
    // come from the stream.
    set->ResetCooldowns();
    EXPECT_FALSE(held->IsActive());
    // Writing left the position at the end, so it goes back to the start before the read.
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    set->GetRuleState()->ReadState(reader);
    EXPECT_TRUE(held->IsActive());
    EXPECT_EQ(cooling->cooldown, 90);

    // A snapshot of another rule count is refused.
    std::vector<const PassiveRecord*> one{&always};
    // The image holds two rules and the set now has one. The read throws instead of applying part
    // of the state.
    set->SetUp(&none, &none, nullptr, nullptr, nullptr, &one);
    stream.SetPosition(0);
    GameBinaryReader again(stream);
    EXPECT_THROW(set->GetRuleState()->ReadState(again), FormatError);
}

// The fighter's state tracking registers its skills and starts the rules;
// leaving it releases them.
TEST_F(SkillSetUnitTest, TheFightersTrackingRegistersAndReleasesItsSkills)
{
    SkillSet::Install();
    Unit* unit = MakeUnit("Hero");
    SkillSet* set = SkillSet::Of(*unit);
    std::vector<SkillInfo> basics{{u"Jab", 1}}, none;
    set->SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);
    // One call does what other tests do by hand: Jab gets its table entry, the rule state exists
    // and the rules are started.
    unit->AttachStateTracking();
    EXPECT_TRUE(set->IsStarted());
    ASSERT_NE(set->FindSkill(u"Jab")->entry, nullptr);
    ASSERT_NE(set->GetRuleState(), nullptr);
    unit->DetachStateTracking();
    // Detaching keeps the entry and the rule state as objects and sets their track ids to -1, so a
    // null check does not show whether they are tracked.
    EXPECT_EQ(set->FindSkill(u"Jab")->entry->GetTrackId(), -1);
    EXPECT_EQ(set->GetRuleState()->GetTrackId(), -1);
}

} // namespace
