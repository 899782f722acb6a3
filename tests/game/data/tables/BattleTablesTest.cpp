// The battle tables as the game reads them: rows written by the table tool,
// stored in the loader's cache and read through a full reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/tables/DataTables.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "tests/game/data/tables/TableRowsFixture.h"

namespace zz::game {
namespace {

using BattleTablesTest = TableRowsFixture;

TEST_F(BattleTablesTest, CharacterIdsKeysAndTheWholeIdArray) {
    Load(R"(
row UnitRecordList Id=1 Key=a Stat1=10
row UnitRecordList Id=2 Key=dup Stat1=1
row UnitRecordList Id=2 Key=dup Stat1=2
row UnitRecordList Id=3 Key=c Stat1=20 Stat2=21 Stat3=23 Stat4=24 Stat5=25
row UnitRecordList Id=5 Key=e KindBit=1
)");
    CharacterTable* t = CharacterTable::get_Instance();
    // The array is indexed by id, so its length is the largest id plus one: 5 + 1 = 6. The unit
    // count is the number of rows, with the repeated id 2 counted twice.
    EXPECT_EQ(t->get_IdArrayLength(), 6);
    EXPECT_EQ(t->get_UnitCount(), 5);
    // Gaps and ids outside the array both give null, and the empty warning list further down shows
    // that they do so silently.
    EXPECT_EQ(t->Get(0), nullptr);
    EXPECT_EQ(t->Get(4), nullptr);
    EXPECT_EQ(t->Get(6), nullptr);
    EXPECT_EQ(t->Get(-1), nullptr);
    ASSERT_NE(t->Get(2), nullptr);
    EXPECT_EQ(t->Get(2)->get_Stat1(), 2);                  // the later row of the id
    EXPECT_EQ(t->FindUnitByKey(u"dup")->get_Stat1(), 1);   // the earlier by key
    EXPECT_TRUE(t->GetKindBit(5));
    EXPECT_FALSE(t->GetKindBit(4));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(t->FindUnitByKey(u"none"), nullptr);
    // Unlike a miss by id, a miss by key leaves a warning that names the key.
    EXPECT_EQ(Warnings("none"), 1);

    // Every id up to the largest, gaps as null: id 5 is reached.
    std::vector<int32_t> seen;
    t->ForEachUnit([&](const UnitRecord* u) { seen.push_back(u ? u->get_Id() : -1); });
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, 1, 2, 3, -1, 5}));
    // An empty callback is accepted and does nothing.
    t->ForEachUnit(nullptr);

    struct Case { int32_t kind, expected; };
    // Row 3 has a different number in each stat, so the result shows which one a kind selects:
    // kind 1 reads Stat2 (21), 7 reads Stat1 (20), 9 reads Stat4 (24), 11 reads Stat3 (23) and 13
    // reads Stat5 (25). The other kinds listed give 0.
    for (Case c : std::vector<Case>{{1, 21}, {7, 20}, {9, 24}, {11, 23}, {13, 25}, {16, 0}, {2, 0}, {17, 0}, {0, 0}, {18, 0}})
        EXPECT_EQ(t->GetBaseStat(3, c.kind), c.expected) << c.kind;
    // The checks run in a fixed order: first the id against the array, then the kind, then the row
    // itself. That is why id 6 throws even for a kind that yields 0, while the gap at id 4 throws
    // only when the kind needs the row.
    EXPECT_THROW(t->GetBaseStat(6, 16), IndexOutOfRangeError); // beyond the array, whatever the kind
    EXPECT_THROW(t->GetBaseStat(-1, 1), IndexOutOfRangeError);
    EXPECT_THROW(t->GetBaseStat(4, 1), NullReferenceError);  // a gap
    EXPECT_EQ(t->GetBaseStat(4, 18), 0);      // a kind outside 1..17 does not read the row
}

TEST_F(BattleTablesTest, CharacterLevelValuesGroupsCostumesAndParts) {
    Load(R"(
const GrowthPercentC 5
row UnitRecordList Id=1 Key=a IsAvailable=1 StageIndex=3
row UnitRecordList Id=2 Key=b IsAvailable=0 StageIndex=3
row UnitRecordList Id=4 Key=d IsAvailable=1 StageIndex=3
row LevelValueRecordList Key=7 Values=[200,-300]
row LevelValueRecordList Key=7 Values=[999]
row UnitGroupRecordList Key=g SortOrder=4 AuxText1=first ImageName=img
row UnitGroupRecordList Key=g SortOrder=8 AuxText1=second
row CostumeRecordList CharacterId=1 CostumeIndex=0 IconName=""
row CostumeRecordList CharacterId=1 CostumeIndex=2 IconName=icon2
row CostumePartRecordList PartSetKey=set SlotName=head AssetName=hat Attach=1
row CostumePartRecordList PartSetKey=set SlotName=body AssetName=coat SecondaryAssetName=lining
)");
    CharacterTable* t = CharacterTable::get_Instance();
    struct Case { int32_t key, step, level, expected; };
    // Steps count from 1 into Values, and each level above the first adds 5 percent: 200 at level
    // 3 is 200 x 110 / 100 = 220, and -300 at level 2 is -315. Steps 0 and 3 and the unknown key 8
    // give 0. Of the two rows with key 7 the first one answers.
    for (Case c : std::vector<Case>{{7, 1, 1, 200}, {7, 1, 3, 220}, {7, 2, 2, -315}, {7, 0, 3, 0}, {7, 3, 1, 0}, {8, 1, 1, 0}})
        EXPECT_EQ(t->GetLevelValue(c.key, c.step, c.level), c.expected) << c.key << " " << c.step << " " << c.level;

    EXPECT_EQ(t->GetKeyedRowNumber(u"g"), 4);   // the first in list order
    EXPECT_EQ(t->GetKeyedRowText(u"g"), u"second"); // the dictionary keeps the last
    // A missing key sorts as 99, and its text is empty rather than null.
    EXPECT_EQ(t->GetKeyedRowNumber(u"missing"), 99);
    EXPECT_EQ(t->GetKeyedRowText(u"missing"), u"");
    EXPECT_EQ(t->FindKeyedRow(u"missing"), nullptr);
    // The first row of the key does name an image, yet the path is empty: the lookup returns the
    // later row, which has none.
    EXPECT_EQ(CharacterTable::GetKeyedRowImagePath(t->FindKeyedRow(u"g")), u"");
    EXPECT_TRUE(warnings.empty());

    ASSERT_NE(t->GetStageUnits(3), nullptr);
    // Unit 2 shares the stage but is not available, so it is left out of the list.
    EXPECT_EQ(*t->GetStageUnits(3), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(*t->GetCostumeIndices(1), (std::vector<int32_t>{0, 2}));
    // The pair is the character id followed by the costume index.
    EXPECT_EQ(t->GetCostumeIconPath({1, 0}), u"");   // empty icon: not the bare prefix
    EXPECT_EQ(t->GetCostumeIconPath({1, 2}), Text(CharacterTable::kCostumeIconPrefix) + u"icon2");
    EXPECT_EQ(t->GetTextById({1, 2}), t->GetCostumeIconPath({1, 2}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(t->GetStageUnits(9), nullptr);
    EXPECT_EQ(t->GetCostumeIndices(9), nullptr);
    EXPECT_EQ(t->GetCostumeIconPath({1, 1}), u"");
    // One warning for each of the three misses just above: the stage, the character's costumes and
    // the costume icon.
    EXPECT_EQ(warnings.size(), 3u);

    // ApplyCostume takes its target as a type with these three methods, so this recorder can log
    // the calls in order.
    struct Model {
        std::vector<std::string> calls;
        void SetCostumeKey(const Text& k) { calls.push_back("key " + std::string(k.begin(), k.end())); }
        void AttachPart(const Text& slot, const Text&) { calls.push_back("attach " + std::string(slot.begin(), slot.end())); }
        void ReplacePart(const Text& slot, const Text&, const Text& second) {
            calls.push_back("replace " + std::string(slot.begin(), slot.end()) + " " + std::string(second.begin(), second.end()));
        }
    } model;
    t->ApplyCostume(model, u"set");
    // The key is set before any part. The head row has Attach=1 and is attached; the body row
    // lacks it, so it replaces a part and passes the secondary asset along.
    EXPECT_EQ(model.calls, (std::vector<std::string>{"key set", "attach head", "replace body lining"}));
    EXPECT_THROW(t->ApplyCostume(model, u"other"), NullReferenceError);
    EXPECT_EQ(model.calls.back(), "key other"); // the key was stored first
}

TEST_F(BattleTablesTest, AFailedCharacterIndexKeepsThePreviousRows) {
    Load("row UnitRecordList Id=2 Key=kept\n");
    // The id -1 cannot index the array, so the whole reload is rejected, including the valid row
    // with id 1.
    Load("row UnitRecordList Id=-1 Key=bad\nrow UnitRecordList Id=1 Key=new\n");
    EXPECT_EQ(TableFileLoader::FailedTables(), std::vector<std::string>{"CharacterTable"});
    CharacterTable* t = CharacterTable::get_Instance();
    ASSERT_NE(t->Get(2), nullptr);
    EXPECT_EQ(t->Get(2)->get_Key(), u"kept");
    // Comparing pointers shows that both indexes still lead to the same kept row, not just to
    // equal data.
    EXPECT_EQ(t->FindUnitByKey(u"kept"), t->Get(2));
}

TEST_F(BattleTablesTest, AbilityLookupsPairsAndFlags) {
    Load(R"(
row LinkedRecordList Id=3 Text=fire
row LinkedRecordList Id=4 Text=fire
row LinkedRecordList Id=5 Text=""
row PairEffectRecordList RowKind=2 ColumnKind=3 Value=150 Amount2=3 Color1=FF8000 Time1Ms=1500
row PairEffectRecordList RowKind=7 ColumnKind=1 Value=9
row IndexedFlagsRecordList Index=2 Flag3=1
row PassiveGroupRecordList Key=grp PassiveKeys=[p1,gone]
row PassiveRecordList Key=p1
row UnitRecordList Id=1 Key=hero UnlockKeys=[grp,grp,late] UnlockLevels=[1,2]
)");
    AbilityTable* t = AbilityTable::get_Instance();
    // The bad pair row warns during loading and the rest of the table is still stored. The list is
    // cleared so that the later counts cover lookups only.
    EXPECT_EQ(Warnings("kind 7"), 1); // the pair row of kind 7, skipped
    warnings.clear();
    EXPECT_EQ(t->Get(u"fire")->get_Id(), 3u); // the first of a repeated key
    EXPECT_EQ(t->FindById(4)->get_Id(), 4u);
    // Ids of zero and below are quiet misses, whereas the positive unknown id 99 warns.
    EXPECT_EQ(t->FindById(0), nullptr);
    EXPECT_EQ(t->FindById(-1), nullptr);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(t->FindById(99), nullptr);
    EXPECT_EQ(t->Get(u"water"), nullptr);
    EXPECT_EQ(warnings.size(), 2u);
    warnings.clear();

    // Column 15 gives the fallback cell and column 7 the neutral one, both silently. Row kind 7
    // also gives the fallback but warns, and a valid pair without a row gives null, so callers
    // must handle that case themselves.
    EXPECT_EQ(t->GetPairEffect(2, 15), t->get_FallbackPair());
    EXPECT_EQ(t->GetPairEffect(2, 7), t->get_NeutralPair());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(t->GetPairEffect(7, 1), t->get_FallbackPair());
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(t->GetPairEffect(1, 1), nullptr);
    const PairEffect* cell = t->GetPairEffect(2, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->get_Value(), 150);
    // The cell holds converted values: 1500 ms becomes 1.5 s, and the green byte 0x80 of FF8000
    // becomes 128 / 255.
    EXPECT_EQ(cell->get_Cell().effectiveAmount, 3);
    EXPECT_FLOAT_EQ(cell->get_Cell().time1, 1.5f);
    EXPECT_FLOAT_EQ(cell->get_Cell().color1.g, 128.0f / 255.0f);

    EXPECT_TRUE(t->HasKindFlag(2, 3));
    // A row without the flag and an index without a row both answer false.
    EXPECT_FALSE(t->HasKindFlag(2, 4));
    EXPECT_FALSE(t->HasKindFlag(14, 1));
    // Indices 0 and 15 answer true without a stored row. Columns 0, 7 and -1 answer true before
    // the index is checked, which is why index 20 passes here but throws with column 1.
    for (auto [index, column] : std::vector<std::pair<int, int>>{{15, 3}, {0, 1}, {20, 0}, {20, 7}, {3, -1}})
        EXPECT_TRUE(t->HasKindFlag(index, column)) << index << " " << column;
    EXPECT_THROW(t->HasKindFlag(20, 1), IndexOutOfRangeError);
    EXPECT_THROW(t->HasKindFlag(-1, 1), IndexOutOfRangeError);
    EXPECT_TRUE(t->AllowsBranch(15, 1));

    // Kinds 1 and 2 map to themselves, 3 and 6 share group 3, and values outside the known kinds
    // fall back to 0.
    for (auto [kind, group] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {6, 3}, {7, 0}, {-1, 0}})
        EXPECT_EQ(AbilityTable::KindGroup(kind), group) << kind;

    // Unlock positions present in both lists; a missing passive adds null.
    auto passives = t->GetCharacterGroupPassives(u"hero", 1);
    // Unlock keys and levels are paired by position. At level 1 only the first pair counts, and
    // the third key, "late", has no level and is ignored.
    ASSERT_EQ(passives.size(), 1u);
    EXPECT_EQ(passives[0], (std::vector<const PassiveRecord*>{t->GetPassive(u"p1"), nullptr}));
    // Level 2 opens both positions; the repeated group is kept twice and not merged.
    EXPECT_EQ(t->GetCharacterGroups(u"hero", 2).size(), 2u);
    warnings.clear();
    EXPECT_TRUE(t->GetCharacterGroupPassives(u"nobody", 9).empty());
    EXPECT_TRUE(t->GetCharacterGroups(u"nobody", 9).empty());
    EXPECT_EQ(Warnings("nobody"), 2);
    EXPECT_EQ(t->GetPassiveGroup(u""), nullptr);
}

TEST_F(BattleTablesTest, AbilityStrengthFromSkillKeysOrOwnedSkills) {
    Load(R"(
const GrowthPercentA 25
const GrowthPercentB 5
row LinkedRecordList Id=1 Text=strike SkillKeys=[s1,"",s2]
row LinkedRecordList Id=2 Text=weak SkillKeys=[zero]
row LinkedRecordList Id=3 Text=bare
row LinkedRecordList Id=4 Text=broken SkillKeys=[s1,lost]
row SkillRecordList Key=s1 BaseStrength=1000
row SkillRecordList Key=s2 BaseStrength=2000
row SkillRecordList Key=zero BaseStrength=0
row SkillRecordList Key=own1 OwnerKey=weak BaseStrength=1000
row SkillRecordList Key=own2 OwnerKey=weak BaseStrength=500
row SkillRecordList Key=s1 BaseStrength=7
)");
    AbilityTable* t = AbilityTable::get_Instance();
    // The result 10 also shows that the first of the two s1 rows is used, as the later one has a
    // base strength of only 7.
    EXPECT_EQ(SkillStrength(t->GetSkill(u"s1"), 1, 1), 10); // 1000 x 100 / 10000
    EXPECT_EQ(SkillStrength(t->GetSkill(u"s1"), 2, 1), 12); // 1000 x 125 / 10000, truncated
    EXPECT_THROW(SkillStrength(nullptr, 1, 1), NullReferenceError);
    struct Case { const char16_t* key; int32_t level, a, b, bonus, expected; };
    // The percent factor is 100 plus 5 for each level above the first plus the bonus: level 3
    // gives 110, a bonus of -50 gives 50. The factor is applied to the summed skills of the
    // ability, and the empty key in the first row is skipped without a warning.
    for (Case c : std::vector<Case>{
             {u"strike", 1, 1, 1, 0, 30},   // 10 + 20
             {u"strike", 3, 1, 1, 0, 33},   // factor 110: 11 + 22
             {u"strike", 1, 1, 1, -50, 15}, // factor 50: 5 + 10
             {u"weak", 1, 1, 1, 0, 15},     // skill keys sum to 0: the owned skills 10 + 5
             {u"bare", 1, 1, 1, 0, 0},      // no keys, owns nothing
         })
        EXPECT_EQ(t->GetAbilityStrength(c.key, c.level, c.a, c.b, c.bonus), c.expected) << std::string(c.key, c.key + 4);
    EXPECT_TRUE(warnings.empty());
    // Missing data: a warning naming the key and 0, not a crash.
    EXPECT_EQ(t->GetAbilityStrength(u"unknown", 1, 1, 1, 0), 0);
    EXPECT_EQ(Warnings("unknown"), 1);
    // The key s1 alone would give 10, but one missing skill turns the whole result into 0 instead
    // of a partial sum.
    EXPECT_EQ(t->GetAbilityStrength(u"broken", 1, 1, 1, 0), 0);
    EXPECT_EQ(Warnings("lost"), 1);
}

TEST_F(BattleTablesTest, AFlagRowOutOfRangeKeepsThePreviousAbilities) {
    Load("row LinkedRecordList Id=1 Text=old\n");
    // Index 15 has no place in the flag rows, and this error rejects the whole table, so the valid
    // new ability is dropped with it.
    Load("row LinkedRecordList Id=2 Text=new\nrow IndexedFlagsRecordList Index=15\n");
    EXPECT_EQ(TableFileLoader::FailedTables(), std::vector<std::string>{"AbilityTable"});
    AbilityTable* t = AbilityTable::get_Instance();
    ASSERT_NE(t->Get(u"old"), nullptr);
    // The key lookup must point into the rows the table holds now; a pointer into the rejected
    // rows would dangle.
    EXPECT_EQ(t->Get(u"old"), &t->get_Abilities().get_Rows()[0]);
    EXPECT_EQ(t->Get(u"new"), nullptr);
}

TEST_F(BattleTablesTest, UpgradeTypesLevelsAndCosts) {
    Load(R"(
row UpgradeTypeRecordList Type=0 MaxLevel=50
row UpgradeTypeRecordList Type=1 MaxLevel=3
row UpgradeTypeRecordList Type=2 MaxLevel=5
row UpgradeTypeRecordList Type=5 MaxLevel=90
row UpgradeLevelRecordList Type=2 Level=0 Cost=1
row UpgradeLevelRecordList Type=2 Level=6 Cost=1
row UpgradeLevelRecordList Type=2 Level=5 Cost=25
row UpgradeLevelRecordList Type=1 Level=2 Cost=12
row UpgradeLevelRecordList Type=1 Level=2 Cost=13
row LevelCostRecordList Level=1 Cost=100
row LevelCostRecordList Level=3 Cost=300
row LevelCostRecordList Level=2 Cost=200
)");
    UpgradeTable* t = UpgradeTable::get_Instance();
    // Only stored types count towards the maximum, so the 50 and 90 of the refused rows do not
    // show; type 2 supplies the 5.
    EXPECT_EQ(t->get_MaxLevel(), 5); // types 0 and 5 are never stored
    EXPECT_EQ(t->get_MaxCostLevel(), 3);
    // The four refused rows warn once each: types 0 and 5, and levels 0 and 6 of type 2, whose
    // levels run from 1 to 5.
    EXPECT_EQ(warnings.size(), 4u);
    // Type 0 is inside the range but has no row, so it gives null, while type 5 is outside and
    // throws.
    EXPECT_EQ(t->GetTypeRow(0), nullptr);
    EXPECT_EQ(t->GetTypeRow(UpgradeType::Defence)->get_MaxLevel(), 5);
    EXPECT_THROW(t->GetTypeRow(5), IndexOutOfRangeError);
    // The level comes first and the type second; swapping them compiles and reads another cell.
    EXPECT_EQ(t->GetLevelRow(5, 2)->get_Cost(), 25);
    EXPECT_EQ(t->GetLevelRow(2, 1)->get_Cost(), 13); // the later row
    EXPECT_EQ(t->GetLevelRow(1, 2), nullptr);
    // Levels are valid from 1 to the table's maximum of 5 and types from 0 to 4; each pair here
    // breaks one of these limits.
    for (auto [level, type] : std::vector<std::pair<int, int>>{{0, 1}, {6, 1}, {1, 5}, {1, -1}})
        EXPECT_THROW(t->GetLevelRow(level, type), IndexOutOfRangeError) << level << " " << type;

    EXPECT_EQ(t->FindCost(1)->get_Cost(), 100); // at its position
    EXPECT_EQ(t->FindCost(2)->get_Cost(), 200); // out of order: searched
    EXPECT_EQ(t->FindCost(3)->get_Cost(), 300);
    // Levels without a cost row give null here, unlike the level grid, which throws outside its
    // limits.
    EXPECT_EQ(t->FindCost(0), nullptr);
    EXPECT_EQ(t->FindCost(4), nullptr);
}

TEST_F(BattleTablesTest, UpgradeTableWithoutTypeRows) {
    Load("row LevelCostRecordList Level=1\nrow LevelCostRecordList Level=2\n");
    UpgradeTable* t = UpgradeTable::get_Instance();
    // With no types stored the maximum stays at 1 rather than 0, so level 1 can be asked for with
    // every type and simply has no row.
    EXPECT_EQ(t->get_MaxLevel(), 1);
    for (int type = 0; type < 5; ++type) EXPECT_EQ(t->GetLevelRow(1, type), nullptr);
    EXPECT_THROW(t->GetLevelRow(2, 1), IndexOutOfRangeError); // the grid is 5 x 1
    EXPECT_EQ(t->FindCost(2)->get_Level(), 2);
    // A level row needs its type's row.
    Load("row UpgradeLevelRecordList Type=2 Level=1\n");
    // A missing type row fails the whole table, whereas a level outside an existing type's range
    // is only skipped with a warning.
    EXPECT_EQ(TableFileLoader::FailedTables(), std::vector<std::string>{"UpgradeTable"});
}

TEST_F(BattleTablesTest, TypeMatrixCellsAndSortedRows) {
    Load(R"(
row TypeMatrixRecordList Id=1 TypeIndexA=1 TypeIndexB=2 KindFlag=1 SortOrder=30
row TypeMatrixRecordList Id=2 TypeIndexA=1 TypeIndexB=2 KindFlag=1 SortOrder=-2147483648
row TypeMatrixRecordList Id=3 TypeIndexA=1 TypeIndexB=2 KindFlag=0 SortOrder=2147483647
row TypeMatrixRecordList Id=4 TypeIndexA=3 TypeIndexB=0 SortOrder=10
)");
    // Two type indices and the kind flag select a cell. Rows 1 and 2 share one, and row 4 has an
    // index of 3, which has no cell but must still appear among the sorted rows.
    TypeMatrixTable* t = TypeMatrixTable::get_Instance();
    EXPECT_EQ(t->get_Count(), 4);
    EXPECT_EQ(t->Lookup(1, 2, 1)->get_Id(), 2); // the later row of the cell
    EXPECT_EQ(t->FindById(1), t->GetRow(0));   // the earlier by id
    EXPECT_EQ(t->Lookup(1, 2, 0)->get_Id(), 3);
    EXPECT_EQ(t->Lookup(0, 0, 0), nullptr);
    EXPECT_EQ(t->Lookup(3, 0, 0), nullptr); // no error above 2
    // An index above 2 returns null before the flag is looked at, so the flag 5 causes no error
    // here, while a flag of 2 with valid indices throws.
    EXPECT_EQ(t->Lookup(0, 3, 5), nullptr);
    EXPECT_THROW(t->Lookup(-1, 0, 0), IndexOutOfRangeError);
    EXPECT_THROW(t->Lookup(0, 0, 2), IndexOutOfRangeError);
    EXPECT_EQ(t->GetRow(4), nullptr);
    EXPECT_EQ(t->GetRow(-1), nullptr);
    std::vector<int32_t> order;
    for (const TypeMatrixRecord* r : t->get_SortedRows()) order.push_back(r->get_Id());
    // The sort orders are -2147483648, 10, 30 and 2147483647. Comparing by subtraction would
    // overflow at the two ends and misplace rows 2 and 3.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 1, 3})); // the extremes do not wrap
}

} // namespace
} // namespace zz::game
