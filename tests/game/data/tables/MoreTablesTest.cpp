// Display, unit visual, projectile, reward, region, status effect, guide
// step and level step tables over rows the table tool writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/StatusEffectCache.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace zz::game {
namespace {

using MoreTablesTest = TableRowsFixture;

// Entries are addressed by Id, so their count is the highest Id plus one: with Ids 5, 0 and 2
// there are 6. Ids 1, 3 and 4 are gaps that give null, while 6 and -1 are out of range and throw.
TEST_F(MoreTablesTest, DisplayEntriesByIdKeyAndModels) {
    Load("");
    EXPECT_EQ(DisplayTable::get_Instance()->get_EntryCount(), 0);
    EXPECT_THROW(DisplayTable::get_Instance()->GetEntry(0), IndexOutOfRangeError);
    EXPECT_EQ(DisplayTable::get_Instance()->FindModelForEntry(3), nullptr); // no model rows: no entry looked at

    Load(R"(
row DisplayRecordList Id=5 Key=k5 ModelKey=hat
row DisplayRecordList Id=0 Key=k0
row DisplayRecordList Id=2 Key=shared ModelKey=coat
row DisplayRecordList Id=5 Key=shared ModelKey=hat
row ModelAssetRecordList Id=1 Key=hat IdText=Weapon ModelName=first
row ModelAssetRecordList Id=2 Key=hat IdText=Pet ModelName=second
)");
    DisplayTable* t = DisplayTable::get_Instance();
    EXPECT_EQ(t->get_EntryCount(), 6);
    for (int id : {1, 3, 4}) EXPECT_EQ(t->GetEntry(id), nullptr) << id;
    EXPECT_EQ(t->GetEntry(5)->get_Record()->get_Key(), u"shared"); // the later row of the id
    EXPECT_THROW(t->GetEntry(6), IndexOutOfRangeError);
    EXPECT_THROW(t->GetEntry(-1), IndexOutOfRangeError);
    EXPECT_EQ(t->FindEntryByKey(u"shared"), t->GetEntry(2)); // id order, gaps skipped
    EXPECT_EQ(t->FindEntryByKey(u"k5"), nullptr);            // replaced
    EXPECT_EQ(t->FindDisplayByKey(u"k5")->get_Id(), 5);      // file order still has it
    EXPECT_EQ(t->FindModelForEntry(5)->get_ModelName(), u"first"); // the earlier of a key
    EXPECT_EQ(t->FindModelForEntry(2), nullptr);
    // Entry 1 is a gap. With model rows present the entry itself is used, so a gap throws, whereas
    // entry 2 exists and gives null because no model has the key "coat".
    EXPECT_THROW(t->FindModelForEntry(1), NullReferenceError);
    EXPECT_EQ(t->FindModelById(2)->get_ModelName(), u"second");
    EXPECT_EQ(t->FindModelByKind(static_cast<int32_t>(ModelKind::Pet))->get_Id(), 2);
    EXPECT_EQ(t->FindModelByKind(77), nullptr);
    EXPECT_EQ(DisplayTable::ModelKindName(77), u"77");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(DisplayTable::GetModelKind(u"Pet"), static_cast<int32_t>(ModelKind::Pet));
    // Names are matched by exact case. An unknown one gives 0 and a warning, which is why the
    // check for no warnings stands before this call.
    EXPECT_EQ(DisplayTable::GetModelKind(u"pet"), 0);
    EXPECT_EQ(Warnings("pet"), 1);
}

// Levels 0 to 40 are valid for a known unit, and a level without a row takes the unit's lowest
// row, not the nearest one below. The knight has rows 3 and 7, so 5, 8 and 40 all give l3. Of two
// rows at one level the later stays.
TEST_F(MoreTablesTest, UnitVisualLevelsFillFromTheLowestAndReloadAfresh) {
    const std::string rows = R"(
row UnitVisualRecordList UnitName=knight EffectName=glow
row UnitLevelVisualRecordList UnitKey=knight Level=3 Text=l3
row UnitLevelVisualRecordList UnitKey=knight Level=7 Text=l7
row UnitLevelVisualRecordList UnitKey=mage Level=40 Text=first
row UnitLevelVisualRecordList UnitKey=mage Level=40 Text=second
)";
    Load(rows);
    UnitVisualTable* t = UnitVisualTable::get_Instance();
    EXPECT_EQ(warnings.size(), 1u); // the second mage row at 40
    EXPECT_EQ(t->GetLevelVisual(u"mage", 40)->get_Text(), u"second");
    for (auto [level, text] : std::vector<std::pair<int, const char16_t*>>{{0, u"l3"}, {1, u"l3"}, {3, u"l3"}, {5, u"l3"}, {7, u"l7"}, {8, u"l3"}, {40, u"l3"}})
        EXPECT_EQ(t->GetLevelVisual(u"knight", level)->get_Text(), text) << level;
    EXPECT_THROW(t->GetLevelVisual(u"knight", 41), IndexOutOfRangeError);
    // An unknown unit gives null before the level is looked at, so even 99 does not throw.
    EXPECT_EQ(t->GetLevelVisual(u"nobody", 99), nullptr);
    EXPECT_EQ(t->FindVisual(u"knight")->get_EffectName(), u"glow");
    EXPECT_EQ(t->FindVisual(u"Knight"), nullptr);

    // A reload of the same rows warns only about its own repeat; a file that
    // lacks a level leaves none of the old row behind.
    Load(rows);
    EXPECT_EQ(warnings.size(), 1u);
    // Level 5 is now the knight's only row and therefore its lowest, so it also answers for 3 and
    // 7.
    Load("row UnitLevelVisualRecordList UnitKey=knight Level=5 Text=l5\n");
    EXPECT_EQ(t->GetLevelVisual(u"knight", 3)->get_Text(), u"l5");
    EXPECT_EQ(t->GetLevelVisual(u"knight", 7)->get_Text(), u"l5");
    EXPECT_EQ(t->GetLevelVisual(u"mage", 40), nullptr);
}

// Records what the table asks for. A path ending in "missing" stands for a resource that cannot be
// loaded; for others any non-null pointer will do, as the test only compares with null.
struct FakeResources : IProjectileResources {
    std::vector<std::string> loaded, preloaded;
    std::shared_ptr<const void> LoadResource(const Text& path) override {
        loaded.emplace_back(path.begin(), path.end());
        if (path.ends_with(u"missing")) return nullptr;
        return std::make_shared<int>(1);
    }
    void PreloadEffect(const Text& name) override { preloaded.emplace_back(name.begin(), name.end()); }
};

TEST_F(MoreTablesTest, ProjectileDirectionsResourcesAndEffects) {
    FakeResources resources;
    // Must be set before Load, because the resources are fetched while the rows are read. It
    // points to a local object, so it is cleared again after each use.
    ResettableRowTable::SetResources(&resources);
    Load(R"(
row ProjectileRecordList Key=arrow Direction=[] LaunchResource=bow ImpactResource=missing LaunchEffect=flash
row ProjectileRecordList Key=bolt Direction=[1,2,3,4] ImpactEffect=spark
)");
    ResettableRowTable::SetResources(nullptr);
    ResettableRowTable* t = ResettableRowTable::get_Instance();
    // An empty direction is filled up to three zeros, but four values are kept as they are, so the
    // size is not fixed at 3.
    EXPECT_EQ(std::vector<int32_t>(t->GetRow(0).get_Direction().begin(), t->GetRow(0).get_Direction().end()), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(t->GetRow(1).get_Direction().size(), 4u);
    EXPECT_EQ(t->GetKeys(), (std::vector<Text>{u"arrow", u"bolt"}));
    // Each row asks for its launch resource and then its impact resource. An empty name is not
    // skipped, which gives the bare folder path twice for the second row.
    EXPECT_EQ(resources.loaded, (std::vector<std::string>{"Projectiles/bow", "Projectiles/missing", "Projectiles/", "Projectiles/"}));
    EXPECT_NE(t->GetLaunchResource(0), nullptr);
    EXPECT_EQ(t->GetImpactResource(0), nullptr);
    EXPECT_THROW(t->GetLaunchResource(2), IndexOutOfRangeError);
    EXPECT_THROW(t->GetRow(-1), IndexOutOfRangeError);
    ResettableRowTable::SetResources(&resources);
    // Unlike resources, empty effect names are skipped: each row has one effect, so two names are
    // recorded. An unknown key does nothing.
    t->PreloadEffects(u"arrow");
    t->PreloadEffects(u"bolt");
    t->PreloadEffects(u"none");
    ResettableRowTable::SetResources(nullptr);
    EXPECT_EQ(resources.preloaded, (std::vector<std::string>{"flash", "spark"}));
}

TEST_F(MoreTablesTest, RewardGroupsAndRegions) {
    TableFileLoader::UseBundles = true; // the downloaded texts are merged
    Load(R"(
row StageRewardRecordGroups.Group0 Id=1 ItemKey=gold
row StageRewardRecordGroups.Group10 Id=2 ItemKey=gem
row StageRewardRecordGroups.Group10 Id=3 ItemKey=key
row RegionRecordList RegionKey=eu Enabled=1
row RegionRecordList RegionKey=us Enabled=0
row RegionRecordList RegionKey=asia Enabled=1
row RegionRecordList RegionKey=sa Enabled=0
loc Region_eu Europe
)");
    StageRewardTable* rewards = StageRewardTable::get_Instance();
    EXPECT_EQ(rewards->GetGroup(0).size(), 1u);
    EXPECT_EQ(rewards->GetGroup(10)[1].get_ItemKey(), u"key");
    // Groups 0 to 10 exist even without rows, so 5 is empty, while 11 and -1 are unknown keys and
    // throw.
    EXPECT_TRUE(rewards->GetGroup(5).empty());
    EXPECT_THROW(rewards->GetGroup(11), KeyNotFoundError);
    EXPECT_THROW(rewards->GetGroup(-1), KeyNotFoundError);

    RegionTable* r = RegionTable::get_Instance();
    struct Case { int32_t from, next, previous; };
    // Both directions skip disabled regions and wrap around. Only 0 and 2 are enabled: from 2,
    // Next passes 3 and wraps to 0; from 0, Previous wraps to 3, which is disabled, and stops at
    // 2. The start may itself be disabled, as 1 and 3 are.
    for (Case c : std::vector<Case>{{0, 2, 2}, {2, 0, 0}, {3, 0, 2}, {1, 2, 0}})
        EXPECT_EQ(std::make_pair(r->Next(c.from), r->Previous(c.from)), std::make_pair(c.next, c.previous)) << c.from;
    EXPECT_EQ(r->FindIndex(u"asia"), 2);
    EXPECT_EQ(r->FindIndex(u"ASIA"), -1);
    EXPECT_EQ(r->GetKey(1), u"us");
    EXPECT_THROW(r->GetKey(4), IndexOutOfRangeError);
    EXPECT_EQ(r->GetDisplayName(-1), RegionTable::kPlaceholder);
    EXPECT_EQ(r->GetDisplayName(4), RegionTable::kPlaceholder);
    EXPECT_EQ(r->GetDisplayName(0), u"Europe");
    EXPECT_EQ(r->GetDisplayNameByKey(u"us"), u"Region_us"); // a key without text: the key
    EXPECT_EQ(r->GetDisplayNameByKey(u"mars"), RegionTable::kPlaceholder);

    // Only the current row enabled: both ways stay.
    Load("row RegionRecordList RegionKey=a\nrow RegionRecordList RegionKey=b Enabled=1\nrow RegionRecordList RegionKey=c\n");
    // A region without Enabled counts as disabled, so the search goes once round through 2 and 0
    // and ends where it began.
    EXPECT_EQ(r->Next(1), 1);
    EXPECT_EQ(r->Previous(1), 1);
    EXPECT_EQ(r->Next(0), 1);
}

TEST_F(MoreTablesTest, StatusEffectsByKeyWithPositionsAsIds) {
    Load(R"(
row StatusEffectRecordList Id=7 Key=burn PairCodes=[1,2,3] PairValues=[10,20]
row StatusEffectRecordList Id=7 Key=burn Category=2
row StatusEffectRecordList Id=100 Key=""
row StatusEffectRecordList Key=stun
)");
    StatusEffectTable* t = StatusEffectTable::get_Instance();
    // The position replaces the Id given in the file, so the two rows with Id 7 become 0 and 1.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(t->GetRow(i).get_Id(), static_cast<uint64_t>(i));
    EXPECT_EQ(t->get_ByKey().size(), 2u); // the empty key is not indexed
    EXPECT_EQ(t->Get(u"burn"), &t->GetRow(0));
    EXPECT_EQ(t->TryGetTemplate(u"stun"), &t->GetRow(3));
    EXPECT_EQ(t->Get(u""), nullptr);
    EXPECT_EQ(Warnings("burn"), 1);
    EXPECT_THROW(t->GetRow(4), IndexOutOfRangeError);
    ASSERT_NE(StatusEffectCache::Get(&t->GetRow(0)), nullptr);
    // Codes and values are paired by position up to the shorter list, so code 3, which has no
    // value, is dropped.
    EXPECT_EQ(*StatusEffectCache::Get(&t->GetRow(0)), (StatusEffectCache::Pairs{{1, 10}, {2, 20}}));
    EXPECT_NE(StatusEffectCache::Get(&t->GetRow(1)), nullptr); // the repeat too
    EXPECT_EQ(StatusEffectCache::Get(&t->GetRow(2)), nullptr);
    // Rows 0, 1 and 3 are cached. The cache goes by row and not by key, so the repeated "burn" has
    // its own entry; the row with the empty key has none.
    EXPECT_EQ(StatusEffectCache::get_Count(), 3u);
}

TEST_F(MoreTablesTest, GuideStepsAndLineups) {
    Load(R"(
row GuideStepRecordList StepNumber=1 StepId=127
row GuideStepRecordList StepNumber=2 StepId=5
row GuideStepRecordList StepNumber=3 StepId=5
row GuideStepRecordList StepNumber=9 StepId=200
row LineupRecordList Id=1 UnitIds=[4,2]
row LineupRecordList Id=2 UnitIds=[]
row LineupRecordList Id=1 UnitIds=[9]
)");
    AsyncRowTable* t = AsyncRowTable::get_Instance();
    struct Case { int32_t id, position; };
    // Ids 0 to 127 can be looked up, and others give -1. The later of two rows wins, so 5 gives
    // position 2. An id in range without a row, such as 6, gives 0, the same answer as for the
    // first row.
    for (Case c : std::vector<Case>{{127, 0}, {5, 2}, {128, -1}, {-1, -1}, {6, 0}})
        EXPECT_EQ(t->GetStepPosition(c.id), c.position) << c.id;
    EXPECT_EQ(t->GetLastStepNumber(), 9);
    EXPECT_EQ(t->GetLineup(1), (std::vector<int32_t>{4, 2}));
    EXPECT_TRUE(t->GetLineup(2).empty());
    // An unknown lineup gets this built-in default. Lineup 2 exists and is empty, so it does not;
    // of the two rows with Id 1 the first is used.
    EXPECT_EQ(t->GetLineup(3), (std::vector<int32_t>{0, 3, 5}));

    // A file that is not cached: the previous rows and index stay.
    TableFileLoader::Cache().clear();
    AsyncRowTable::Load();
    EXPECT_EQ(t->GetStepPosition(5), 2);
    Load("");
    EXPECT_THROW(t->GetLastStepNumber(), IndexOutOfRangeError);
}

TEST_F(MoreTablesTest, LevelStepAmountsValuesAndUnlocks) {
    Load(R"(
row LevelStepRecordList Level=1 Amount=0 Value=11 UnlockCodes=[2]
row LevelStepRecordList Level=2 Amount=100 Value=22 UnlockCodes=[0,2]
row LevelStepRecordList Level=3 Amount=300 Value=33 UnlockCodes=[5]
)");
    GroupedRowTable* t = GroupedRowTable::get_Instance();
    EXPECT_EQ(Warnings("already opens at level 1"), 1); // code 2 again at level 2
    warnings.clear();
    struct Case { int32_t amount, level; };
    // An amount belongs to the level whose row it has reached while the next row is still out of
    // reach: 100 and 299 give 2. From the last row's 300 upwards, and below 0, the answer is 1.
    for (Case c : std::vector<Case>{{150, 2}, {50, 1}, {0, 1}, {100, 2}, {299, 2}, {300, 1}, {5000, 1}, {-1, 1}})
        EXPECT_EQ(t->GetLevelForAmount(c.amount), c.level) << c.amount;
    EXPECT_EQ(t->GetAmount(2), 100);
    EXPECT_EQ(t->GetAmount(9), 300); // above the rows: the last row
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(t->GetAmount(0), 0);
    EXPECT_EQ(warnings.size(), 1u);
    // Adds the amounts of levels 1 to 3 and the extra 5: 0 + 100 + 300 + 5 = 405.
    EXPECT_EQ(t->SumAmounts(3, 5), 405);
    EXPECT_EQ(t->GetValue(3), 33);
    // Outside the rows GetValue falls back to the first row on both sides, whereas GetAmount takes
    // the last row above them.
    EXPECT_EQ(t->GetValue(4), 11);
    EXPECT_EQ(t->GetValue(0), 11);
    EXPECT_EQ(t->FindByLevel(2)->get_Value(), 22);
    EXPECT_EQ(t->FindByLevel(4), nullptr);
    // The first level that lists a code keeps it, so 2 opens at level 1 although level 2 repeats
    // it. 0 means that no level opens the code; codes above 6 throw.
    for (auto [code, level] : std::vector<std::pair<int, int>>{{0, 2}, {1, 0}, {2, 1}, {5, 3}, {6, 0}})
        EXPECT_EQ(t->GetUnlockLevel(code), level) << code;
    EXPECT_THROW(t->GetUnlockLevel(7), IndexOutOfRangeError);
    EXPECT_EQ(t->get_MaxLevel(), 3);

    // Rows out of level order: a position that holds another level gives -1;
    // the highest level seen is kept across reads.
    Load("row LevelStepRecordList Level=2 Amount=7\nrow LevelStepRecordList Level=1 Amount=8\n");
    // Level 1 is looked for in the first row, which holds level 2 here, so the amount 7 is not
    // returned for the wrong level.
    EXPECT_EQ(t->GetAmount(1), -1);
    EXPECT_EQ(t->get_MaxLevel(), 3);
    Load("row LevelStepRecordList Level=1 UnlockCodes=[6]\n");
    // Code 6 can be queried but makes a load fail. Had the new row been taken, level 1 would sit
    // in its place and GetAmount(1) would no longer be -1.
    EXPECT_EQ(TableFileLoader::FailedTables(), std::vector<std::string>{"GroupedRowTable"});
    EXPECT_EQ(t->GetAmount(1), -1); // the previous rows stay
}

} // namespace
} // namespace zz::game
