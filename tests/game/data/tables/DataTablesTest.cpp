/*
 * Checks how table singletons load rows, look them up and treat bad input, using small files built
 * in memory. FileOf serializes record lists, Store scrambles them into the loader's cache, and a
 * table's load reads them before the lookups are checked. Cache, table instances, load
 * registrations and message sinks are process-wide, so the fixture resets them around its tests. A
 * loaded table ignores a newer cached file until RowTableBase::ResetAll, hence the order Store,
 * ResetAll, Load on reloads. The localization tests mostly feed plain bytes straight to Read.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

Text U16(std::string_view s) { return Text(s.begin(), s.end()); }

// Writes the lists back to back in argument order, which must be the order the table reads them
// in; the fold stops at the first failed write.
template <class... L> std::vector<uint8_t> FileOf(const L&... lists) {
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    EXPECT_TRUE((lists.Write(writer) && ...));
    return stream.Bytes();
}

// fileIndex counts from 0 in FixedFileNames. The old entry is erased first because StoreFile
// throws for a name that is already cached.
void Store(size_t fileIndex, const std::vector<uint8_t>& plain) {
    const Text& name = TableFileLoader::FixedFileNames()[fileIndex];
    TableFileLoader::Cache().erase(name);
    ASSERT_TRUE(TableFileLoader::StoreFile(name, ByteScrambler::Scramble(plain, TableFileLoader::ScrambleKey())));
}

template <class R> R Row(int32_t id, std::string_view key) {
    R r;
    r.set_Id(id);
    r.set_Key(U16(key));
    return r;
}

class DataTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TableFileLoader::ResetForTests();
        TableFileLoader::Install();
        TableFileLoader::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
        DataTableManager::SetWarningSink([this](const std::string& m) { warnings.push_back(m); });
    }
    // The next test would see whatever stays behind here. The warning sink points at this fixture,
    // so it has to be detached before the fixture is destroyed.
    void TearDown() override {
        RowTableBase::ResetAll();
        IndexedRowTable::ResetInstance();
        TeamSlotTable::ResetInstance();
        AchievementTable::ResetInstance();
        DataTableManager::ResetInstance();
        DataTableManager::SetWarningSink(nullptr);
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
    int Warnings(std::string_view text) const {
        int n = 0;
        for (const auto& w : warnings) n += w.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> errors, warnings;
};

TEST_F(DataTablesTest, IndexedRowsByPositionAndEnabledCount) {
    StageRecordList stages;
    for (int i = 0; i < 4; ++i) {
        stages.get_Rows().emplace_back();
        stages.get_Rows().back().set_Enabled(i != 2);
        stages.get_Rows().back().set_Number(i);
    }
    Store(7, FileOf(stages, PlayerLevelRecordList()));
    // No Load call is needed: asking for the instance is enough to have the cached file read.
    IndexedRowTable* t = IndexedRowTable::get_Instance();
    EXPECT_EQ(t->GetRow(-1), nullptr);
    EXPECT_EQ(t->GetRow(4), nullptr);
    ASSERT_NE(t->GetRow(3), nullptr);
    EXPECT_EQ(t->GetRow(3)->get_Number(), 3);
    EXPECT_EQ(t->get_EnabledStageCount(), 3);
    EXPECT_EQ(t->GetPlayerLevelRow(0), nullptr);
}

// Slots run from 0 to 3. One without a row, such as 1 or 3, gives null, while 4 and -1 throw.
TEST_F(DataTablesTest, TeamSlotsAndABadSlotKeepsThePreviousRows) {
    TeamSlotRecordList slots;
    for (int s : {0, 2}) {
        slots.get_Rows().emplace_back();
        slots.get_Rows().back().set_Slot(s);
    }
    Store(5, FileOf(slots));
    TeamSlotTable* t = TeamSlotTable::get_Instance();
    EXPECT_EQ(t->GetSlot(3), nullptr);
    EXPECT_NE(t->GetSlot(0), nullptr);
    EXPECT_EQ(t->GetSlot(1), nullptr);
    EXPECT_THROW(t->GetSlot(4), std::out_of_range);
    EXPECT_THROW(t->GetSlot(-1), std::out_of_range);

    // A file with slot 5: raises, nothing of it replaces the held rows.
    slots.get_Rows().back().set_Slot(5);
    Store(5, FileOf(slots));
    // Without this reset Load would take the table as loaded, skip the new file and throw nothing.
    RowTableBase::ResetAll();
    EXPECT_THROW(TeamSlotTable::Load(), std::out_of_range);
    EXPECT_EQ(t->Rows<0>().size(), 2u);
    EXPECT_NE(t->GetSlot(2), nullptr);
}

// A step is found through its achievement: the id leads to a key, and the key plus the step number
// to the step row. Id 3 has the key "play", which with step 2 gives row 11; id 99 has no
// achievement, so the result is null.
TEST_F(DataTablesTest, AchievementLookupsAndLoadRules) {
    AchievementRecordList a;
    a.get_Rows() = {Row<AchievementRecord>(1, "win"), Row<AchievementRecord>(2, "win"), Row<AchievementRecord>(3, "play")};
    AchievementStepRecordList steps;
    for (auto [id, key, step] : std::vector<std::tuple<int, const char*, int>>{{10, "win", 1}, {11, "play", 2}}) {
        steps.get_Rows().emplace_back();
        steps.get_Rows().back().set_Id(id);
        steps.get_Rows().back().set_AchievementKey(U16(key));
        steps.get_Rows().back().set_Step(step);
    }
    Store(9, FileOf(a, steps));
    AchievementTable::Load();
    AchievementTable::Load(); // the name is registered: no second read
    AchievementTable* t = AchievementTable::get_Instance();
    EXPECT_EQ(t->FindAchievementByKey(U16("win"))->get_Id(), 1);
    EXPECT_EQ(t->FindStepOf(99, 1), nullptr);
    EXPECT_EQ(t->FindStepOf(1, 2), nullptr); // step 2 lives under "play"
    EXPECT_EQ(t->FindStepOf(3, 2)->get_Id(), 11);
    EXPECT_EQ(t->FindStep(10)->get_Step(), 1);
    EXPECT_EQ(t->get_StepCount(), 2);

    // A new file is read only after the tables were reset.
    a.get_Rows().pop_back();
    // This file lacks the "play" achievement. The Load right after it changes nothing, as the
    // table still counts as loaded; the one after ResetAll drops the row.
    Store(9, FileOf(a, steps));
    AchievementTable::Load();
    EXPECT_NE(t->FindAchievementByKey(U16("play")), nullptr);
    RowTableBase::ResetAll();
    AchievementTable::Load();
    EXPECT_EQ(t->FindAchievementByKey(U16("play")), nullptr);
}

// The bytes go straight to Read because StoreFile would refuse a truncated file. Read must get
// through the whole file before it replaces a list: the table keeps its 1 row and takes none of
// the 2 in the longer file.
TEST_F(DataTablesTest, ATruncatedReadKeepsEveryPreviousList) {
    AchievementRecordList a;
    a.get_Rows() = {Row<AchievementRecord>(1, "win")};
    Store(9, FileOf(a, AchievementStepRecordList()));
    AchievementTable* t = AchievementTable::get_Instance();
    auto longer = a;
    longer.get_Rows().push_back(Row<AchievementRecord>(2, "more"));
    auto bytes = FileOf(longer, AchievementStepRecordList());
    bytes.resize(bytes.size() - 3);
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream, false);
    EXPECT_ANY_THROW(t->Read(reader));
    EXPECT_EQ(t->Rows<0>().size(), 1u);
}

// ---- Constants

struct Constants {
    // These become the file's four lists in this order. Vectors of pairs, unlike maps, let a test
    // repeat a key or leave it empty.
    std::vector<std::pair<const char*, int>> base, second, third;
    std::vector<std::pair<const char*, const char*>> texts;
    std::vector<uint8_t> File() const {
        ConstantRecordList a;
        ConstantOverrideRecordList b;
        ExtraConstantRecordList c;
        StringConstantRecordList d;
        for (auto [k, v] : base) {
            a.get_Rows().emplace_back();
            a.get_Rows().back().set_Key(U16(k));
            a.get_Rows().back().set_Value(v);
        }
        for (auto [k, v] : second) {
            b.get_Rows().emplace_back();
            b.get_Rows().back().set_Key(U16(k));
            b.get_Rows().back().set_Value(v);
        }
        for (auto [k, v] : third) {
            c.get_Rows().emplace_back();
            c.get_Rows().back().set_Key(U16(k));
            c.get_Rows().back().set_Value(v);
        }
        for (auto [k, v] : texts) {
            d.get_Rows().emplace_back();
            d.get_Rows().back().set_Key(U16(k));
            d.get_Rows().back().set_Value(U16(v));
        }
        return FileOf(a, b, c, d);
    }
};

TEST_F(DataTablesTest, ConstantsConvertAndFallBack) {
    DataTableManager* m = DataTableManager::get_Instance();
    EXPECT_FLOAT_EQ(m->get_SettingDefaultA(), 0.65f); // before any file
    EXPECT_EQ(DataTableManager::get_SecondsPerDay(), 86400);

    // Loading converts the values. -600 becomes -59900 and 800 becomes 79900, which fits a scale
    // of 100 with each bound moved inwards by 100: -60000 + 100 and 80000 - 100. A duration of 250
    // becomes 150 ticks, a factor of 3/5; the -5 further down gives -3.
    Store(10, Constants{{{"ArenaMinX", -600}, {"ArenaMaxX", 800}, {"StepDuration", 250}, {"SlotCount", 9}}, {}, {}, {}}.File());
    DataTableManager::LoadStatic();
    EXPECT_EQ(m->ArenaMinX.raw, -59900);
    EXPECT_EQ(m->ArenaMaxX.raw, 79900);
    EXPECT_EQ(m->StepDurationTicks, 150);
    EXPECT_FLOAT_EQ(m->DelaySecondsH, 5.0f);
    EXPECT_FLOAT_EQ(m->TimeThresholdH, 9.999f);
    EXPECT_EQ(std::vector<int>({m->PoolSize1, m->PoolSize2, m->PoolSize3, m->PoolSize4, m->PoolSize5, m->PoolSize6}),
              std::vector<int>({20, 4, 4, 12, 12, 8}));
    EXPECT_FLOAT_EQ(m->get_SettingDefaultA(), 0.0f);
    EXPECT_EQ(Warnings(DataTableManager::kSlotCountWarning), 1);
    // Works on the constants already held, without reading a file, and checks the slot count of 9
    // again, hence the second warning.
    m->ApplyConstants();
    EXPECT_EQ(Warnings(DataTableManager::kSlotCountWarning), 2);

    RowTableBase::ResetAll();
    Store(10, Constants{{{"StepDuration", -5}, {"PoolSize2", 7}}, {}, {}, {{"PriceEText", "gems"}}}.File());
    DataTableManager::LoadStatic();
    EXPECT_EQ(m->StepDurationTicks, -3);
    EXPECT_EQ(m->PoolSize2, 7);
    EXPECT_EQ(m->PriceEText, "gems");
    EXPECT_EQ(m->AdPlacementName, DataTableManager::kAdPlacementDefault);
    EXPECT_EQ(m->GetStringConstant("nothing", "d"), "d");
    EXPECT_GE(Warnings("nothing"), 1);
}

// Lookups try the overrides from lists 2 and 3 before the base list. The base keeps the first "k",
// 1, and warns once about the repeat, yet GetIntConstant answers 7 from list 3. A row with an
// empty key is left out.
TEST_F(DataTablesTest, OverridesAndDuplicateKeys) {
    DataTableManager* m = DataTableManager::get_Instance();
    Store(10, Constants{{{"k", 1}, {"k", 5}, {"", 3}}, {{"o", 2}}, {{"k", 7}}, {}}.File());
    DataTableManager::LoadStatic();
    EXPECT_EQ(m->GetIntConstant("k", 0), 7); // an override beats the base
    EXPECT_EQ(m->constants->at("k"), 1);     // the first base row wins
    EXPECT_EQ(Warnings(DataTableManager::kDuplicateKey), 1);
    EXPECT_EQ(m->constants->count(""), 0u);

    RowTableBase::ResetAll();
    Store(10, Constants{{}, {{"o", 4}}, {}, {}}.File());
    DataTableManager::LoadStatic();
    EXPECT_EQ(m->GetIntConstant("o", 0), 4); // base empty, override found

    // A key of lists 2 and 3: an argument error at list 3, constants kept.
    RowTableBase::ResetAll();
    // The key "o" is in both override lists, which is refused, unlike a key shared with the base.
    // Nothing is replaced: "o" is still 4 from the previous file, and "b", new in this one, gives
    // the caller's default 0.
    Store(10, Constants{{{"b", 1}}, {{"o", 9}}, {{"o", 10}}, {}}.File());
    EXPECT_THROW(DataTableManager::LoadStatic(), std::invalid_argument);
    EXPECT_EQ(m->GetIntConstant("o", 0), 4);
    EXPECT_EQ(m->GetIntConstant("b", 0), 0);
    // So is a repeated text key.
    Store(10, Constants{{}, {}, {}, {{"t", "a"}, {"t", "b"}}}.File());
    // No ResetAll precedes this call: a load that threw does not count as done, so the file is
    // read again.
    EXPECT_THROW(DataTableManager::LoadStatic(), std::invalid_argument);
}

// Nothing is cached here, and a missing file is no error: the reload still ends in LoadState 1,
// with instances that hold no rows.
TEST_F(DataTablesTest, EveryRegisteredTableLoadsWithoutFiles) {
    RegisterDataTables();
    TableFileLoader::ReloadAll();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(TableFileLoader::FailedTables().empty());
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_NE(TeamSlotTable::InstanceIfExists(), nullptr);
    EXPECT_EQ(TeamSlotTable::get_Instance()->GetSlot(0), nullptr);
    EXPECT_EQ(StageRewardTable::InstanceIfExists() != nullptr, true);
    EXPECT_EQ(CharacterTable::get_Instance()->Count(), 0);
}

} // namespace
} // namespace zz::game

namespace zz::game {
namespace {

std::vector<uint8_t> TextFile(const std::vector<std::pair<std::u16string, std::u16string>>& rows) {
    LocalizedTextRecordList list;
    for (const auto& [k, v] : rows) {
        list.get_Rows().emplace_back();
        list.get_Rows().back().set_Key(k);
        list.get_Rows().back().set_Text(v);
    }
    return FileOf(list);
}

bool ReadInto(LocalizationTable& t, const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    GameBinaryReader reader(stream, false);
    return t.Read(reader);
}

TEST(LocalizationTableTest, NumberedCountsAndPicks) {
    // Pairs of keys written and count expected. The count stops at 100, so 120 keys give 100, and
    // the row "other" is not counted.
    for (auto [count, expected] : std::vector<std::pair<int, int>>{{37, 37}, {120, 100}, {0, 0}, {5, 5}, {1, 1}}) {
        LocalizationTable t;
        std::vector<std::pair<std::u16string, std::u16string>> rows{{u"other", u"x"}};
        for (int i = 1; i <= count; ++i) rows.emplace_back(LocalizationTable::NumberedKey(i), u"n");
        ASSERT_TRUE(ReadInto(t, TextFile(rows)));
        EXPECT_EQ(t.get_NumberedCount(), expected) << count;
    }
    LocalizationTable none;
    std::vector<std::pair<int32_t, int32_t>> asked;
    // The hook is static while the lambda refers to a local vector, so it is cleared before the
    // test ends; a later pick would otherwise write to a dead object.
    LocalizationTable::s_RandomRange = [&](int32_t lo, int32_t hi) {
        asked.emplace_back(lo, hi);
        return lo;
    };
    EXPECT_EQ(none.PickNumbered(), 1);
    EXPECT_EQ(asked.back(), std::make_pair(1, 1));
    LocalizationTable::s_RandomRange = nullptr;
}

TEST(LocalizationTableTest, KeysAreTrimmedAndTheDownloadedTextWins) {
    LocalizationTable t;
    // Keys and texts are trimmed on reading, so the first two rows share the key "k" and the blank
    // key is skipped, leaving "k" and "a".
    ASSERT_TRUE(ReadInto(t, TextFile({{u" k ", u"  first "}, {u"k", u"second"}, {u"   ", u"skipped"}, {u"a", u"A"}})));
    EXPECT_EQ(t.Get(u"k"), u"first"); // the first load keeps the earlier text
    // Lookups do not trim, so the padded key is unknown, and Get returns an unknown key as it is.
    EXPECT_EQ(t.Get(u" k "), u" k ");
    EXPECT_EQ(t.Entries()->size(), 2u);
    EXPECT_EQ(t.Get(u""), u"");
    EXPECT_EQ(t.GetOrDefault(u"", u"d"), u"d");
    EXPECT_EQ(t.GetOrDefault(u"missing", u"d"), u"d");
    EXPECT_EQ(t.Get(u"missing"), u"missing");
    // In a second read the new text replaces the held one, the reverse of the rule inside the
    // first read; keys it lacks, such as "a", stay.
    ASSERT_TRUE(ReadInto(t, TextFile({{u"k", u"downloaded"}, {u"new", u"N"}})));
    EXPECT_EQ(t.Get(u"k"), u"downloaded");
    EXPECT_EQ(t.Get(u"a"), u"A");
    EXPECT_EQ(t.Get(u"new"), u"N");
    // A failed read changes nothing.
    auto bad = TextFile({{u"k", u"bad"}});
    bad.resize(bad.size() - 2);
    // Read may reject the truncated bytes by returning false or by throwing; both count as
    // failure.
    bool ok = true;
    try {
        ok = ReadInto(t, bad);
    } catch (const std::exception&) {
        ok = false;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.Get(u"k"), u"downloaded");
}

TEST_F(DataTablesTest, BundleModeMergesTheDownloadedTexts) {
    RegisterDataTables();
    LocalizationTable::Unload();
    TableFileLoader::UseBundles = true;
    const Text name = LocalizationTable::GetFileName();
    EXPECT_EQ(name, u"LocalizationData_English");
    ASSERT_TRUE(TableFileLoader::StoreFile(name, ByteScrambler::Scramble(TextFile({{u"hello", u"Hi"}}), TableFileLoader::ScrambleKey())));
    TableFileLoader::ReloadAll();
    EXPECT_EQ(LocalizationTable::get_Instance()->Get(u"hello"), u"Hi");
    LocalizationTable::Unload();
}

} // namespace
} // namespace zz::game
