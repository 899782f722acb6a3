// The skill set on table rows and a recording owner world.
#include <gtest/gtest.h>

#include "game/data/records/TableRecords.h"
#include "game/scene/Gauge.h"
#include "game/simulation/skills/SkillSet.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace
{
using namespace zz::game;

Unit* FakeOwner()
{
    alignas(16) static unsigned char storage[16];
    return reinterpret_cast<Unit*>(storage);
}

struct OwnerWorld : SkillSetWorld
{
    int32_t OwnerLevel(Unit*) const override { return 1; }
    int32_t OwnerGrade(Unit*) const override { return 1; }
    int32_t OwnerStat(Unit*, int32_t stat) const override { return stat == 7 ? 10 : 0; }
    int32_t TeamEnergy(Unit*) const override { return energy.GetValue(); }
    void AddTeamEnergy(Unit*, int32_t amount) override { energy.Add(amount); }
    void RecordEnergySpent(Unit*, int32_t amount) override { spent.push_back(amount); }
    void CountTaggedUse(Unit*) override { ++taggedUses; }
    void EmptyThirdGauge(Unit*) override { ++thirdEmptied; }
    Gauge energy;
    std::vector<int32_t> spent;
    int taggedUses = 0, thirdEmptied = 0;
};

class SkillSetTest : public TableRowsFixture
{
protected:
    void SetUp() override
    {
        TableRowsFixture::SetUp();
        Load(R"(
row LinkedRecordList Id=1 Text=Jab CombatValue=50 TagCodes=[0,33]
row LinkedRecordList Id=2 Text=Kick CombatValue=20 TagCodes=[4]
row LinkedRecordList Id=3 Text=Rush CombatValue=10
row SkillRecordList OwnerKey=Jab Key=Shared BaseStrength=20000
row SkillRecordList OwnerKey=Kick Key=Shared BaseStrength=100
row SkillRecordList OwnerKey=Kick Key=KickHit BaseStrength=300
row LinkedRecordList Id=4 Text=Burst CombatValue=70
)");
        DataTableManager::get_Instance()->GrowthPercentB = 5;
        SkillSetWorld::Set(&world);
        Gauge::ResetHandles();
        world.energy.Allocate();
        world.energy.Init(100, 30);
        set.SetOwner(FakeOwner());
    }
    void TearDown() override
    {
        SkillSetWorld::Set(nullptr);
        SkillSet::cooldownsDisabled = false;
        TableRowsFixture::TearDown();
    }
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
    EXPECT_EQ(set.GetSlot(4)->key, u"Kick");
    EXPECT_EQ(set.GetSlot(5)->key, u"Rush");
    EXPECT_EQ(set.GetSlot(5)->level, 2);
    EXPECT_EQ(set.GetExtraSkill()->level, 9);
    EXPECT_NE(set.GetSlotRow(0), nullptr);
    EXPECT_EQ(set.GetSlotRow(2), nullptr);
    EXPECT_THROW(set.GetSlotRow(6), IndexOutOfRangeError);
    EXPECT_THROW(set.GetSlotRow(-1), IndexOutOfRangeError);

    const Skill* jab = set.FindSkill(u"Jab");
    EXPECT_EQ(jab->level, 3); // the first of that key
    EXPECT_EQ(jab->cost, 50);
    EXPECT_EQ(jab->tagMask, 0b11); // 33 & 31 = 1
    EXPECT_EQ(jab->name, u"Skill_Jab_Use");
    EXPECT_EQ(set.FindSkill(u"Unknown")->cost, 0);
    EXPECT_TRUE(set.FindSkill(u"Unknown")->name.empty());

    // A set without an owner is not set up.
    SkillSet orphan;
    std::vector<SkillInfo> none;
    orphan.SetUp(&none, &none, nullptr, nullptr, nullptr, nullptr);
    SkillInfo main{u"Rush", 1};
    orphan.SetUp(&none, &none, &main, nullptr, nullptr, nullptr);
    EXPECT_TRUE(orphan.GetSkills().empty());
}

TEST_F(SkillSetTest, HitTemplatesKeepTheEarlierSkillsRowAndScaleByLevel)
{
    StandardSetUp();
    const HitTemplate* shared = set.GetHit(u"Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->row->get_OwnerKey(), u"Jab");
    // base 20000 / 100 = 200; 200 x (10 + 2 x 5 + 100) / 100.
    EXPECT_EQ(shared->damage, 240);
    EXPECT_EQ(set.GetHit(u"KickHit")->damage, 3 * 110 / 100);
    EXPECT_EQ(set.GetHit(u"Missing"), nullptr);
    EXPECT_EQ(SkillSet::HitDamage(200, 10, 3, 5), 240);
}

TEST_F(SkillSetTest, CooldownsAreReadyCPlusOneTicksAfterUse)
{
    StandardSetUp();
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kReady);
    EXPECT_TRUE(set.UseSkill(u"Kick"));
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kCoolingDown);
    set.TickCooldowns();
    EXPECT_EQ(set.GetSkillState(u"Kick"), SkillSet::kReady);

    Skill* rush = set.FindSkill(u"Rush");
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
    set.GetAreaEffects()->SetEffects(&entries);
    set.TickCooldowns();
    EXPECT_EQ(effect.cooldown, 9);
}

TEST_F(SkillSetTest, UsingASkillSpendsWhatTheTeamHas)
{
    StandardSetUp();
    EXPECT_TRUE(set.UseSkill(u"Kick"));
    EXPECT_EQ(world.energy.GetValue(), 10);
    EXPECT_TRUE(set.UseSkill(u"Jab"));
    EXPECT_EQ(world.energy.GetValue(), 0);
    EXPECT_EQ(world.spent, (std::vector<int32_t>{20, 10}));
    EXPECT_EQ(world.taggedUses, 1);

    // The extra skill empties the third gauge instead of costing energy.
    world.energy.Set(40);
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
    EXPECT_EQ(set.FindSkill(u""), nullptr);
    EXPECT_TRUE(set.UseSkill(u"Nope"));
    EXPECT_EQ(world.energy.GetValue(), 30);
    EXPECT_TRUE(world.spent.empty());
}

TEST(ThresholdLookupTest, FindsTheGreatestThresholdNotAboveTheQuery)
{
    ThresholdLookup::Entries entries;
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
    for (Case c : std::vector<Case>{{10, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {-5, 0}})
        EXPECT_EQ(ThresholdLookup::Find(entries, c.query), c.value) << c.query;
}

} // namespace
