// The skill set on table rows and a recording owner world.
#include <gtest/gtest.h>

#include "game/data/records/TableRecords.h"
#include "game/flow/kernel/StableHash.h"
#include "game/scene/HitRecord.h"
#include "game/network/encoding/GameBinary.h"
#include "game/scene/Gauge.h"
#include "game/simulation/skills/SkillSet.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace
{
using namespace zz::game;

// Hands out an address with no Unit built behind it. It serves as a non-null identity for
// SetOwner, and nothing may read or call through it. OwnerWorld can take it because its methods
// ignore the unit they are given. The static storage keeps the address the same for the whole run.
Unit* FakeOwner()
{
    alignas(16) static unsigned char storage[16];
    return reinterpret_cast<Unit*>(storage);
}

// Stands in for the owner and its team: questions get fixed answers, while spending, tagged uses
// and clip requests are written down to be compared afterwards.
struct OwnerWorld : SkillSetWorld
{
    int32_t OwnerLevel(Unit*) const override { return 1; }
    int32_t OwnerGrade(Unit*) const override { return 1; }
    // Stat 7 answers 10 and the rest answer 0, which supplies the 10 in the damage sums below.
    int32_t OwnerStat(Unit*, int32_t stat) const override { return stat == 7 ? 10 : 0; }
    int32_t TeamEnergy(Unit*) const override { return energy.GetValue(); }
    void AddTeamEnergy(Unit*, int32_t amount) override { energy.Add(amount); }
    void RecordEnergySpent(Unit*, int32_t amount) override { spent.push_back(amount); }
    void CountTaggedUse(Unit*) override { ++taggedUses; }
    void EmptyThirdGauge(Unit*) override { ++thirdEmptied; }
    // The answer encodes the question: the key's length, then 1 for the main skill and 0
    // otherwise. A stored pair such as {4, 1} therefore shows which request it came from.
    std::vector<int32_t> ClipIds(Unit*, const Text& key, bool mainSkill) const override
    {
        clipAsks.emplace_back(key, mainSkill);
        return {static_cast<int32_t>(key.size()), mainSkill ? 1 : 0};
    }
    std::vector<const PassiveRecord*> AreaRecords(Unit*) const override { return areaRecords; }
    std::vector<Unit*> TeamUnits(Unit*) const override { return {}; }
    // Mutable because ClipIds is const yet has to note each request in order.
    mutable std::vector<std::pair<Text, bool>> clipAsks;
    std::vector<const PassiveRecord*> areaRecords;
    Gauge energy;
    std::vector<int32_t> spent;
    int taggedUses = 0, thirdEmptied = 0;
};

// Holds the set and its world together. SkillSetWorld keeps a pointer to the world member, so the
// pointer is installed in SetUp and withdrawn in TearDown, before the member is destroyed.
class SkillSetTest : public TableRowsFixture
{
protected:
    void SetUp() override
    {
        TableRowsFixture::SetUp();
        // Jab and Kick both own a hit row called Shared with different strengths, so a lookup by
        // hit key has to choose one. Jab's cost of 50 is more than the starting energy of 30,
        // which forces the partial payment.
        Load(R"(
row LinkedRecordList Id=1 Text=Jab CombatValue=50 TagCodes=[0,33]
row LinkedRecordList Id=2 Text=Kick CombatValue=20 TagCodes=[4]
row LinkedRecordList Id=3 Text=Rush CombatValue=10
row SkillRecordList OwnerKey=Jab Key=Shared BaseStrength=20000
row SkillRecordList OwnerKey=Kick Key=Shared BaseStrength=100
row SkillRecordList OwnerKey=Kick Key=KickHit BaseStrength=300
row LinkedRecordList Id=4 Text=Burst CombatValue=70
)");
        // The growth per level used in the damage sums: level 3 adds (3 - 1) x 5 = 10.
        DataTableManager::get_Instance()->GrowthPercentB = 5;
        SkillSetWorld::Set(&world);
        Gauge::ResetHandles();
        world.energy.Allocate();
        world.energy.Init(100, 30);
        // The owner has to be there before SetUp is called on the set, because a set without one
        // stays empty.
        set.SetOwner(FakeOwner());
    }
    void TearDown() override
    {
        SkillSetWorld::Set(nullptr);
        // The flag is static, so left on it would make cooldowns look ready in later tests.
        SkillSet::cooldownsDisabled = false;
        TableRowsFixture::TearDown();
    }
    // Builds ten skills: two basics, five slot descriptors, then main, other and extra. Keys
    // repeat with different levels on purpose, so the level tells which descriptor a skill came
    // from. The list also holds an empty key and a key without a table row.
    void StandardSetUp()
    {
        std::vector<SkillInfo> basics{{u"Jab", 3}, {u"Kick", 1}};
        std::vector<SkillInfo> slotInfos{{u"Kick", 2}, {u"", 1}, {u"Unknown", 1}, {u"Jab", 1}, {u"Rush", 4}};
        SkillInfo main{u"Rush", 2}, other{u"Kick", 5}, extra{u"Burst", 9};
        set.SetUp(&basics, &slotInfos, &main, &other, &extra, nullptr);
    }
    OwnerWorld world;
    SkillSet set;
};

TEST_F(SkillSetTest, SetUpFillsTheSkillsSlotsAndRows)
{
    StandardSetUp();
    EXPECT_EQ(set.GetSkills().size(), 10u);
    EXPECT_EQ(set.GetBasics().size(), 2u);
    EXPECT_EQ(set.GetSlot(0)->key, u"Kick");
    EXPECT_EQ(set.GetSlot(1)->key, u"");
    EXPECT_EQ(set.GetSlot(3)->key, u"Jab");
    // The fifth descriptor is Rush, but this slot belongs to the other skill, Kick. The descriptor
    // still counts among the ten skills.
    EXPECT_EQ(set.GetSlot(4)->key, u"Kick");
    EXPECT_EQ(set.GetSlot(5)->key, u"Rush");
    EXPECT_EQ(set.GetSlot(5)->level, 2);
    EXPECT_EQ(set.GetExtraSkill()->level, 9);
    EXPECT_NE(set.GetSlotRow(0), nullptr);
    // Unknown has no table row, so the slot answers null, while an index outside 0 to 5 throws.
    EXPECT_EQ(set.GetSlotRow(2), nullptr);
    EXPECT_THROW(set.GetSlotRow(6), IndexOutOfRangeError);
    EXPECT_THROW(set.GetSlotRow(-1), IndexOutOfRangeError);

    const Skill* jab = set.FindSkill(u"Jab");
    EXPECT_EQ(jab->level, 3); // the first of that key
    EXPECT_EQ(jab->cost, 50);
    EXPECT_EQ(jab->tagMask, 0b11); // 33 & 31 = 1
    EXPECT_EQ(jab->name, u"Skill_Jab_Use");
    // A key without a row still makes a skill, with cost 0 and no name.
    EXPECT_EQ(set.FindSkill(u"Unknown")->cost, 0);
    EXPECT_TRUE(set.FindSkill(u"Unknown")->name.empty());

    // A set without an owner is not set up.
    SkillSet orphan;
    std::vector<SkillInfo> none;
    orphan.SetUp(&none, &none, nullptr, nullptr, nullptr, nullptr);
    SkillInfo main{u"Rush", 1};
    // A main skill is passed this time, so the list would not stay empty if the set-up had run.
    orphan.SetUp(&none, &none, &main, nullptr, nullptr, nullptr);
    EXPECT_TRUE(orphan.GetSkills().empty());
}

TEST_F(SkillSetTest, HitTemplatesKeepTheEarlierSkillsRowAndScaleByLevel)
{
    StandardSetUp();
    const HitTemplate* shared = set.GetHit(u"Shared");
    ASSERT_NE(shared, nullptr);
    // Both owners have a Shared row, and Jab's is kept because Jab comes earlier. Kick's strength
    // of 100 would give a base of just 1.
    EXPECT_EQ(shared->row->get_OwnerKey(), u"Jab");
    // base 20000 / 100 = 200; 200 x (10 + 2 x 5 + 100) / 100.
    EXPECT_EQ(shared->damage, 240);
    // The strength 300 / 100 gives 3. The Kick in use is the basic at level 1, so growth adds
    // nothing, and 3 x 110 / 100 drops its fraction to 3.
    EXPECT_EQ(set.GetHit(u"KickHit")->damage, 3 * 110 / 100);
    EXPECT_EQ(set.GetHit(u"Missing"), nullptr);
    EXPECT_EQ(SkillSet::HitDamage(200, 10, 3, 5), 240);
}

TEST_F(SkillSetTest, CooldownsAreReadyCPlusOneTicksAfterUse)
{
    StandardSetUp();
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kReady);
    // Kick has no cooldown length, yet it is busy until the next tick: use starts the count at
    // length + 1, here 1.
    EXPECT_TRUE(set.UseSkill(u"Kick"));
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kCoolingDown);
    set.TickCooldowns();
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kReady);

    Skill* rush = set.FindSkill(u"Rush");
    // Written straight to the field, as this skill is not registered. With 3 the count starts at
    // 4, so the loop's three ticks leave 1 and the tick after it reaches 0.
    rush->cooldownTicks = 3;
    set.UseSkill(u"Rush");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set.StateOf(*rush), SkillSet::kCoolingDown) << i;
        set.TickCooldowns();
    }
    set.TickCooldowns();
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);

    set.UseSkill(u"Rush");
    SkillSet::cooldownsDisabled = true;
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);
    // Put back before the reset, so the last check sees the effect of ResetCooldowns and not of
    // the flag.
    SkillSet::cooldownsDisabled = false;
    set.ResetCooldowns();
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);
}

TEST_F(SkillSetTest, TheAreaEffectHolderStepsOncePerTick)
{
    StandardSetUp();
    PassiveRecord record;
    PassiveEffect effect(&record);
    effect.cooldown = 10;
    std::vector<PassiveEffect*> entries{&effect};
    // Puts a hand-made effect in the holder to show that TickCooldowns steps the area effects as
    // well as the skills, by one each time.
    set.GetAreaEffects()->SetEffects(&entries);
    set.TickCooldowns();
    EXPECT_EQ(effect.cooldown, 9);
}

TEST_F(SkillSetTest, UsingASkillSpendsWhatTheTeamHas)
{
    StandardSetUp();
    EXPECT_TRUE(set.UseSkill(u"Kick"));
    EXPECT_EQ(world.energy.GetValue(), 10);
    // Kick has left 10 of the 30. Jab costs 50, but the use still succeeds: it takes the remaining
    // 10, and 10 is the amount recorded.
    EXPECT_TRUE(set.UseSkill(u"Jab"));
    EXPECT_EQ(world.energy.GetValue(), 0);
    EXPECT_EQ(world.spent, (std::vector<int32_t>{20, 10}));
    // Two uses but one count: Jab's codes set bit 0 of its mask, while Kick's single code is 4.
    EXPECT_EQ(world.taggedUses, 1);

    // The extra skill empties the third gauge instead of costing energy.
    world.energy.Set(40);
    // Burst's row has a cost of 70, but the extra skill does not pay it, so the 40 stays whole.
    // Its cooldown starts like that of the others.
    set.UseSkill(u"Burst");
    EXPECT_EQ(world.energy.GetValue(), 40);
    EXPECT_EQ(world.thirdEmptied, 1);
    EXPECT_EQ(set.GetSkillState(u"Burst"), SkillSet::kCoolingDown);
}

TEST_F(SkillSetTest, UnknownKeysAnswerNeutrally)
{
    StandardSetUp();
    EXPECT_EQ(set.GetSkillState(u"Nope"), SkillSet::kReady);
    EXPECT_EQ(set.GetSkillLevel(u"Nope"), 0);
    EXPECT_EQ(set.GetSkillLevel(u""), 0);
    // StandardSetUp puts a skill with an empty key in slot 1, yet a search for the empty key finds
    // nothing and its level reads 0.
    EXPECT_EQ(set.FindSkill(u""), nullptr);
    // True does not prove that a skill was used: an unknown key also answers true, without
    // spending or recording energy.
    EXPECT_TRUE(set.UseSkill(u"Nope"));
    EXPECT_EQ(world.energy.GetValue(), 30);
    EXPECT_TRUE(world.spent.empty());
}

// Registered skills count in the cooldown table, which the snapshot saves.
TEST_F(SkillSetTest, RegisteredCooldownsLiveInTheSavedTable)
{
    StandardSetUp();
    // Starts the table at slot 0, so that the next free slot afterwards equals the number of
    // skills registered.
    SkillCooldown::ResetSlots();
    Skill* rush = set.FindSkill(u"Rush");
    rush->SetCooldownTicks(7);
    set.UseSkill(u"Rush");
    // Registering drops the length of 7 and the running cooldown set just before. Lengths that
    // should last must be set after this call.
    set.RegisterSkills();
    // Registration gives every skill a fresh entry with both counts 0.
    ASSERT_NE(rush->entry, nullptr);
    EXPECT_EQ(SkillCooldown::NextSlot(), static_cast<int16_t>(set.GetSkills().size()));
    EXPECT_EQ(rush->CooldownTicks(), 0);
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);

    rush->SetCooldownTicks(2);
    set.UseSkill(u"Rush");
    const CooldownSlot& slot = SkillCooldown::Slots()[static_cast<size_t>(rush->entry->GetSlotIndex())];
    EXPECT_EQ(slot.duration, 2);
    // Duration 2 is stored with a counter of 3, the same length + 1 rule as for skills outside the
    // table.
    EXPECT_EQ(slot.counter, 3);

    // The table's image brings the cooldown back.
    MemoryStream stream(1024);
    GameBinaryWriter writer(stream);
    SkillCooldown::WriteSlots(writer);
    // Clears the live counter after the image was written, so a cooling state further down can
    // come only from ReadSlots.
    set.ResetCooldowns();
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    SkillCooldown::ReadSlots(reader);
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kCoolingDown);
    // The restored counter is 3, so three ticks bring it to 0.
    for (int i = 0; i < 3; ++i)
        set.TickCooldowns();
    EXPECT_EQ(set.StateOf(*rush), SkillSet::kReady);

    set.UnregisterSkills();
    // The entries outlive the release: the pointers stay valid and a track id of -1 marks them as
    // no longer tracked.
    for (const auto& skill : set.GetSkills())
        EXPECT_EQ(skill->entry->GetTrackId(), -1);

}

TEST_F(SkillSetTest, SlotSkillsCollectTheirClipsAndAnswerTheButtons)
{
    StandardSetUp();
    // Slots 0-3, then the main (5) and the other (4) skill; basics and the
    // fifth slot descriptor collect nothing.
    const std::vector<std::pair<Text, bool>> asked{
        {u"Kick", false}, {u"", false}, {u"Unknown", false}, {u"Jab", false}, {u"Rush", true}, {u"Kick", false}};
    EXPECT_EQ(world.clipAsks, asked);
    // Rush has four letters and was asked for as the main skill, hence 4 and 1.
    EXPECT_EQ(set.GetSlot(5)->clipIds, (std::vector<int32_t>{4, 1}));
    EXPECT_TRUE(set.FindSkill(u"Jab")->clipIds.empty()); // the basic Jab comes first

    const SlotSkill* button = set.GetSlotSkill(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->id, u"Kick");
    EXPECT_EQ(button->cost, 20);
    // The button's hashes start with the skill's own key, followed by its clip ids in order, here
    // 4 and 0.
    EXPECT_EQ(button->stateHashes, (std::vector<int32_t>{StableHash(TextView(u"Kick")), 4, 0}));
    ASSERT_NE(button->record, nullptr);
    EXPECT_EQ(button->record->text, "Kick");
    EXPECT_EQ(set.GetSlotSkill(2)->record, nullptr); // a key without a row
    EXPECT_THROW(set.GetSlotSkill(6), IndexOutOfRangeError);
}

// A rule kept on for the battle and one fired by a combat event.
class SkillSetAreaTest : public SkillSetTest
{
protected:
    // Makes two rules. Aura has trigger kind 0 and holds from the start. Spark has kind 3 and
    // waits for event code 4, and its chance of 100 keeps luck out of the result.
    void SetUp() override
    {
        SkillSetTest::SetUp();
        always.set_Key(u"Aura");
        always.set_TriggerKind(0);
        always.set_EffectKey(u"Guard");
        onEvent.set_Key(u"Spark");
        onEvent.set_TriggerKind(3);
        onEvent.set_TriggerValue(4);
        onEvent.set_Chance(100);
        onEvent.set_Duration(150);
        onEvent.set_EffectKey(u"Burn");
        AreaEffectHooks::selectTargets = [](IPassiveParty*, IPassiveParty*, int32_t, int32_t, int32_t)
        {
            // Static, so the pointer handed back stays valid after the call returns.
            static struct : IPassiveParty
            {
            } target;
            return std::vector<IPassiveParty*>{&target};
        };
        AreaEffectHooks::applyEffect = [](IPassiveParty*, const Text& key, IPassiveParty*, const Text&)
        { Log().push_back(u"+" + key); };
        AreaEffectHooks::removeEffect = [](IPassiveParty*, const Text& key) { Log().push_back(u"-" + key); };
        Log().clear();
    }
    void TearDown() override
    {
        AreaEffectHooks::selectTargets = nullptr;
        AreaEffectHooks::applyEffect = nullptr;
        AreaEffectHooks::removeEffect = nullptr;
        SkillSetTest::TearDown();
    }
    // Shared through a static because the hook lambdas capture nothing. It outlives a single test,
    // so SetUp empties it.
    static std::vector<Text>& Log()
    {
        static std::vector<Text> log;
        return log;
    }
    PassiveRecord always, onEvent;
};

TEST_F(SkillSetAreaTest, RulesStartWithTheBattleAndSurviveTheReset)
{
    std::vector<const PassiveRecord*> records{&always, nullptr, &onEvent};
    std::vector<SkillInfo> none;
    set.SetUp(&none, &none, nullptr, nullptr, nullptr, &records);
    // The null record in the list is skipped, leaving two effects. Rules are also grouped by
    // trigger kind, which puts Spark in bucket 3.
    ASSERT_EQ(set.GetAreaEffects()->GetEffects().size(), 2u);
    EXPECT_EQ(set.GetAreaEffects()->GetBucket(3)->size(), 1u);
    EXPECT_TRUE(Log().empty());

    set.Register(); // the battle's registration starts the rules
    EXPECT_TRUE(set.IsStarted());
    EXPECT_EQ(Log(), (std::vector<Text>{u"+Guard"}));

    // A hit event of the rule's kind fires it, then it cools down 90 ticks.
    HitRecord hit;
    hit.SetFirstName(u"Other");
    // The first event fires Spark. The second has the right code but meets the cooldown, and code
    // 5 does not match the trigger value, so Burn is logged once.
    set.ForwardHitEvent(4, &hit);
    set.ForwardHitEvent(4, &hit);
    set.ForwardHitEvent(5, &hit);
    EXPECT_EQ(Log(), (std::vector<Text>{u"+Guard", u"+Burn"}));
    const PassiveEffect* spark = set.GetAreaEffects()->GetBucket(3)->front();
    EXPECT_EQ(spark->cooldown, 90);
    set.TickCooldowns();
    EXPECT_EQ(spark->cooldown, 89);

    // The reset before the fight ends every rule and makes it ready; the
    // always-on rule comes on again.
    Log().clear();
    set.ResetSkills();
    EXPECT_EQ(spark->cooldown, 0);
    // Burn is missing here: the reset readies Spark but makes no remove call for it, while the
    // held Guard is taken off and put on again.
    EXPECT_EQ(Log(), (std::vector<Text>{u"-Guard", u"+Guard"}));

    // A plain cooldown reset leaves the rules off.
    Log().clear();
    set.ResetCooldowns();
    EXPECT_EQ(Log(), (std::vector<Text>{u"-Guard"}));
}

TEST_F(SkillSetAreaTest, TheUnitFormTakesTheExtraSkillAndTheCharactersRules)
{
    world.areaRecords = {&always};
    std::vector<SkillEntry> basics{{"Jab", 1}}, none;
    SkillEntry extra{"Burst", 2};
    UnitSkillSet& asUnit = set;
    // Called through the base type, this form takes narrow keys and stores them as wide text. With
    // no rule list among its arguments, the rules come from the world's areaRecords.
    asUnit.SetUp(&basics, &none, nullptr, nullptr, &extra, nullptr);
    ASSERT_NE(set.GetExtraSkill(), nullptr);
    EXPECT_EQ(set.GetExtraSkill()->key, u"Burst");
    EXPECT_EQ(set.GetAreaEffects()->GetEffects().size(), 1u);
    // A second set-up replaces the first, so passing no extra skill clears the earlier one.
    asUnit.SetUp(&basics, &none, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(set.GetExtraSkill(), nullptr);
}

TEST(ThresholdLookupTest, FindsTheGreatestThresholdNotAboveTheQuery)
{
    ThresholdLookup::Entries entries;
    // An empty table answers 0, as does a query below the first threshold, so a stored value of 0
    // could not be told from no match.
    EXPECT_EQ(ThresholdLookup::Find(entries, 5), 0);
    ThresholdLookup::Add(entries, 10, 1);
    EXPECT_EQ(ThresholdLookup::Find(entries, 9), 0);
    EXPECT_EQ(ThresholdLookup::Find(entries, 1000), 1);
    ThresholdLookup::Add(entries, 20, 2);
    ThresholdLookup::Add(entries, 40, 3);
    struct Case
    {
        int32_t query, value;
    };
    // A threshold counts from its own value up to just before the next: 39 still gives 2 and 40
    // gives 3.
    for (Case c : std::vector<Case>{{10, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {-5, 0}})
        EXPECT_EQ(ThresholdLookup::Find(entries, c.query), c.value) << c.query;
}

} // namespace
