// The table tool's files, read by the game as they ship: a file-mode pass
// over the folder the tool wrote, then every file cut at every offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "game/data/BuildVersion.h"
#include "game/data/LaunchConfig.h"
#include "game/data/TextUtf.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/LocalizationTable.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "tools/tablegen/TableGen.h"

// Runs the table tool once for the whole suite and checks what it wrote in several ways: loaded
// through the game's own loader, cut short, read as launch and version documents, and read back by
// a Python program whose output is compared as text. The tests share one output folder and leave
// it unchanged. The loader, the tables and the sinks are process-wide, so state is reset around
// each test and the tests do not depend on their order.
extern const char* const ZZ_TABLEGEN;
extern const char* const ZZ_TABLEGEN_ROWS;
extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_TABLEFILE_PEER;

namespace zz::game {
namespace {

class TableToolTest : public ::testing::Test {
protected:
    // The tool runs once here, before the first test, since its output is only read afterwards. A
    // non-zero status from the shell stops the suite's set-up. The process id in the folder name
    // keeps two runs at the same time out of each other's files.
    static void SetUpTestSuite() {
        dir_ = std::filesystem::temp_directory_path() / ("zz_tablegen_" + std::to_string(::getpid()));
        std::string command = std::string(ZZ_TABLEGEN) + " " + dir_.string() + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    // The loader is reset before anything is registered or set, so nothing left by an earlier test
    // mixes with this one. The local folder is given with its closing slash and the suffix apart,
    // the same two pieces that Stored puts around a name.
    void SetUp() override {
        TableFileLoader::ResetForTests();
        RegisterDataTables();
        TableFileLoader::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
        DataTableManager::SetWarningSink([this](const std::string& m) { warnings.push_back(m); });
        TableFileLoader::SetLocalFolder((dir_ / "TableData").string() + "/", ".bytes");
    }
    void TearDown() override {
        RowTableBase::ResetAll();
        CharacterTable::ResetInstance();
        AbilityTable::ResetInstance();
        BannedWordTable::ResetInstance();
        // The sink's lambda captures this test object, so it has to be taken out before the object
        // is destroyed.
        DataTableManager::SetWarningSink(nullptr);
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
    // Gives the file's bytes exactly as they lie on disk, still scrambled. Copying the UTF-16 name
    // into a char string works for ASCII names. A file that cannot be opened gives an empty
    // vector, not an error.
    static std::vector<uint8_t> Stored(const Text& name) {
        std::string n(name.begin(), name.end());
        std::ifstream in(dir_ / "TableData" / (n + ".bytes"), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Static because the suite's set-up and tear-down are static; inline lets the definition stand
    // inside the class.
    static inline std::filesystem::path dir_;
    std::vector<std::string> errors, warnings;
};

TEST_F(TableToolTest, AFileModePassLoadsTheToolsRows) {
    auto pass = TableFileLoader::StartDownloadPass();
    // Counts the MoveNext calls that returned true. The last call, which returns false and ends
    // the pass, is not counted, so 21 files have to give exactly 21.
    int frames = 0;
    while (pass->MoveNext()) ++frames;
    EXPECT_EQ(frames, 21); // one file per frame
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_EQ(TableFileLoader::Cache().size(), 21u);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(warnings.empty()) << warnings.front(); // every constant shipped, SlotCount 10

    DataTableManager* m = DataTableManager::get_Instance();
    EXPECT_EQ(m->SlotCount, 10);
    EXPECT_EQ(m->PageSize, 20); // the override
    // These three checks ask only for a value other than 0, so the amounts may change in the
    // tool's rows without a change here.
    EXPECT_NE(m->AreaCellSize, 0);
    EXPECT_NE(m->UiCurveDivisor, 0);
    EXPECT_NE(m->TeamDivisorA, 0);
    // The raw integer is compared, so no conversion or rounding can hide a difference.
    EXPECT_EQ(m->ArenaMinX.raw, -59900);
    EXPECT_EQ(m->PriceEText, "Gems");
    EXPECT_EQ(TeamSlotTable::get_Instance()->Rows<0>().size(), 3u);
    EXPECT_NE(TeamSlotTable::get_Instance()->GetSlot(2), nullptr);
    EXPECT_EQ(IndexedRowTable::get_Instance()->get_EnabledStageCount(), 2);
    EXPECT_EQ(AchievementTable::get_Instance()->FindStepOf(2, 2)->get_Id(), 12);
    CharacterTable* characters = CharacterTable::get_Instance();
    EXPECT_EQ(characters->Count(), 6);
    EXPECT_EQ(characters->Get(1)->get_Key(), u"Archer");
    // The sample fighters: six by id, drawable by the computer's pick, two
    // leaders, two attacks and a skill each, every ability with its skill.
    int leaders = 0;
    for (int32_t id = 0; id < 6; ++id) {
        const UnitRecord* fighter = characters->Get(id);
        ASSERT_NE(fighter, nullptr) << id;
        EXPECT_EQ(fighter->get_Id(), id);
        EXPECT_TRUE(fighter->get_IsAvailable()) << id;
        // Counted before the skip of id 3 below, so that fighter's bit is part of the total of two
        // leaders as well.
        leaders += fighter->get_KindBit() ? 1 : 0;
        if (id == 3) continue; // the golem has its slam
        EXPECT_TRUE(fighter->get_IsRandomCandidate()) << id;
        // This has to be an ASSERT: it leaves the test before entries 0 and 1 of a shorter list
        // are indexed.
        ASSERT_EQ(fighter->get_AbilityKeys().size(), 2u) << id;
        for (const Text& key : {fighter->get_AbilityKeys()[0], fighter->get_AbilityKeys()[1], fighter->get_SpecialAbilityKey()})
            EXPECT_NE(AbilityTable::get_Instance()->Get(key), nullptr) << id;
    }
    EXPECT_EQ(leaders, 2);
    EXPECT_EQ(AbilityTable::get_Instance()->GetAbilityStrength(u"Burst", 1, 1, 1, 0), 120);
    // Every fighter fights from its rows: the hits of its skills carry
    // damage, a kind some exchange rule reads and an on-hit status effect
    // that exists; each unlocks a passive whose effect exists; every key a
    // row names is an ability's.
    AbilityTable* table = AbilityTable::get_Instance();
    StatusEffectTable* effects = StatusEffectTable::get_Instance();
    // Unlike the loop above, this one skips no fighter: id 3 has to meet these rules too.
    for (int32_t id = 0; id < 6; ++id) {
        const UnitRecord* fighter = characters->Get(id);
        // A copy of the keys, so that the extra skill can be added to the list without touching
        // the record.
        std::vector<Text> skills(fighter->get_SkillListKeys().begin(), fighter->get_SkillListKeys().end());
        skills.push_back(fighter->get_ExtraSkillKey());
        for (const Text& key : skills) {
            ASSERT_NE(table->Get(key), nullptr) << id;
            // Skill rows point to their owner by key, so the whole list is scanned for each key.
            // Without this count a key that owns no row would pass, because none of the checks
            // inside the loop would run.
            int hits = 0;
            for (const SkillRecord& hit : table->get_Skills()) {
                if (hit.get_OwnerKey() != key) continue;
                ++hits;
                EXPECT_GT(hit.get_BaseStrength(), 0) << id;
                EXPECT_TRUE(AbilityTable::IsValidKind(hit.get_HitKind())) << id;
                // One rule against any defender from 1 to 6 is enough, and its value does not
                // matter. For hit kind 1, defender 2 has no rule, but defender 3 has one with
                // value 0, so the kind counts as ruled.
                bool ruled = false;
                for (int32_t defender = 1; defender <= 6; ++defender)
                    ruled = ruled || table->GetPairEffect(hit.get_HitKind(), defender) != nullptr;
                EXPECT_TRUE(ruled) << id;
                EXPECT_GE(hit.get_EffectChance(), 1) << id;
                // An empty list would let the loop on the next line pass without checking
                // anything.
                ASSERT_FALSE(hit.get_EffectKeys().empty()) << id;
                for (const Text& effect : hit.get_EffectKeys()) EXPECT_NE(effects->Get(effect), nullptr) << id;
            }
            EXPECT_GE(hits, 1) << id;
        }
        EXPECT_NE(table->Get(fighter->get_BaseAbilityKey()), nullptr) << id;
        const auto groups = table->GetCharacterGroupPassives(fighter->get_Key(), 1);
        ASSERT_FALSE(groups.empty()) << id;
        ASSERT_NE(groups.at(0).at(0), nullptr) << id;
        EXPECT_NE(effects->Get(groups.at(0).at(0)->get_EffectKey()), nullptr) << id;
    }
    // The list has been growing since SetUp, so this second look also covers what the lookups
    // above may have sent to the sink.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // The shipped rows reach every battle table's lookups.
    EXPECT_EQ(characters->GetBaseStat(3, 7), 900);
    EXPECT_EQ(characters->GetLevelValue(1, 2, 1), 200);
    EXPECT_EQ(characters->GetKeyedRowText(u"Giants"), u"Big ones");
    EXPECT_EQ(characters->GetCostumeIconPath({3, 0}), Text(CharacterTable::kCostumeIconPrefix) + u"golem_moss");
    EXPECT_EQ(characters->GetPartSet(u"GolemMoss")->size(), 1u);
    AbilityTable* abilities = AbilityTable::get_Instance();
    EXPECT_EQ(abilities->GetAbilityStrength(u"Slam", 1, 1, 1, 0), 90);
    EXPECT_EQ(abilities->GetCharacterGroupPassives(u"Golem", 2).at(0).at(0), abilities->GetPassive(u"Harden"));
    // A pair with a rule of value 0 and a pair without a rule are different answers: the first
    // gives a row, the second a null pointer.
    EXPECT_EQ(abilities->GetPairEffect(1, 3)->get_Value(), 0);
    EXPECT_EQ(abilities->GetPairEffect(1, 2), nullptr);
    EXPECT_FALSE(abilities->HasKindFlag(1, 3));
    EXPECT_EQ(DisplayTable::get_Instance()->FindModelForEntry(1)->get_ModelName(), u"Golem");
    EXPECT_EQ(UpgradeTable::get_Instance()->GetLevelRow(1, 1)->get_Cost(), 100);
    EXPECT_EQ(UpgradeTable::get_Instance()->FindCost(1)->get_Cost(), 50);
    EXPECT_NE(UnitVisualTable::get_Instance()->GetLevelVisual(u"Golem", 40), nullptr);
    EXPECT_EQ(TypeMatrixTable::get_Instance()->Lookup(0, 1, 1)->get_Id(), 1);
    EXPECT_NE(StatusEffectTable::get_Instance()->Get(u"Burn"), nullptr);
    // A stack-mode effect adds a stack only below its MaxStacks: at 0 it
    // never holds one and every amount it deals is 0.
    for (const auto& [key, name] : {std::pair{u"Burn", "Burn"}, {u"Sunder", "Sunder"}, {u"Rally", "Rally"}}) {
        const StatusEffectRecord* effect = StatusEffectTable::get_Instance()->Get(key);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_TRUE(effect->get_ChargeTrigger() != 0 || effect->get_MaxStacks() >= 1) << name;
    }
    EXPECT_EQ(GroupedRowTable::get_Instance()->GetLevelForAmount(150), 1);
    EXPECT_EQ(GroupedRowTable::get_Instance()->GetLevelForAmount(50), 1);
    EXPECT_EQ(StageRewardTable::get_Instance()->GetGroup(0).size(), 1u);
    EXPECT_EQ(RegionTable::get_Instance()->Next(1), 0);
    EXPECT_EQ(AsyncRowTable::get_Instance()->GetLineup(1), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ResettableRowTable::get_Instance()->FindByKey(u"Arrow")->get_Direction().size(), 3u);
    // Puts a clock that stands at 0 in place of the real one, so the check does not depend on
    // time. The hook is static and would outlive this test, hence the reset to null after the
    // check.
    BannedWordTable::s_RealTime = [] { return 0.0f; };
    EXPECT_TRUE(BannedWordTable::get_Instance()->ContainsBanned(u"oh D.A.R.N"));
    BannedWordTable::s_RealTime = nullptr;

    // The localisation file in the cache merges as the localiser refreshes.
    LocalizationTable::Unload();
    LocalizationTable t;
    EXPECT_TRUE(TableFileLoader::LoadFromCache(LocalizationTable::GetFileName(), [&](GameBinaryReader& r) { return t.Read(r); }));
    EXPECT_EQ(t.Get(u"Start"), u"Tap to start");
    EXPECT_EQ(t.get_NumberedCount(), 3);
}

TEST_F(TableToolTest, EveryToolFileCutShortIsRejected) {
    // No pass runs in this test, so the list of names has to be filled by hand before it is
    // walked.
    TableFileLoader::FillFileList();
    for (const Text& name : TableFileLoader::FileNames()) {
        std::vector<uint8_t> stored = Stored(name);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        if (name == u"ReservedData16" || name == u"ReservedData18") continue; // no layout
        for (size_t cut = 0; cut < stored.size(); ++cut) {
            // Emptied before each attempt, so a file stored earlier cannot influence the result. A
            // stored file of 3 bytes is tried with its first 0, 1 and 2 bytes; the full length is
            // left for the check after the loop.
            TableFileLoader::Cache().clear();
            std::vector<uint8_t> part(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(cut));
            // The scramble is position-wise: a prefix of the stored file is the
            // stored form of the prefix.
            EXPECT_FALSE(TableFileLoader::StoreFile(name, part)) << cut;
        }
        TableFileLoader::Cache().clear();
        // The uncut file has to be accepted. This shows that the refusals above come from the
        // missing bytes and not from the file itself.
        EXPECT_TRUE(TableFileLoader::StoreFile(name, stored));
    }
}

// The launch text and the version document the tool writes beside the tables.
TEST_F(TableToolTest, TheLaunchTextAndVersionDocumentLoad) {
    // Reads the whole file as bytes and converts it from UTF-8 to the game's text type. A file
    // that cannot be opened is read as empty bytes.
    auto text = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return FromUtf8(bytes);
    };
    LaunchConfig::ResetForTests();
    ASSERT_TRUE(LaunchConfig::LoadFromText(text(dir_ / "Launch" / "LaunchConfig.json")));
    EXPECT_EQ(LaunchConfig::get_ContentUrl(), Text(u"http://127.0.0.1:8080/content"));
    EXPECT_FALSE(LaunchConfig::get_AltMode());
    EXPECT_EQ(LaunchConfig::get_Endpoints().get_ApiAddress(), u"http://127.0.0.1:8080/api");
    EXPECT_TRUE(LaunchConfig::get_Section().get_Switch9());
    LaunchConfig::ResetForTests();

    BuildVersion::ResetForTests();
    const Text version = text(dir_ / "Version" / "BuildVersion.json");
    // The hook ignores the asset name it is given and answers with the tool's document. It holds
    // the local by reference, so it may only be called while this test is running.
    BuildVersion::s_LoadTextAsset = [&](const Text&) { return std::optional<Text>(version); };
    EXPECT_EQ(BuildVersion::Load(), u"Zazav.1");
    EXPECT_EQ(BuildVersion::get_DisplayText(), u"Version 1 (12/19/2025 00:00:00) Zazav");
    BuildVersion::ResetForTests();
}

// Python's reading of the constants file holds every constant row of the
// tool's source, in order, and nothing else.
// The peer's output for one tool file; empty with a failure when it exits non-zero.
std::string PeerRead(const std::filesystem::path& file, const char* mode) {
    // No space is put between the key and the mode, so a mode has to bring its own, as " --pairs"
    // does. An empty mode adds no argument.
    std::string command = std::string(ZZ_PYTHON3) + " " + ZZ_TABLEFILE_PEER + " " + file.string() + " " +
                          std::string(TableFileLoader::ScrambleKey().begin(), TableFileLoader::ScrambleKey().end()) + mode;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened reports no failure here; it shows when the caller compares the
    // empty result with the text it expects.
    if (pipe == nullptr) return {};
    std::string peer;
    char buffer[4096];
    // The buffer has no closing zero, so exactly the n bytes read are appended each time, until a
    // read gives 0.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) peer.append(buffer, n);
    // pclose waits for the program to end and gives its exit status. What it printed so far goes
    // into the failure message.
    EXPECT_EQ(::pclose(pipe), 0) << peer;
    return peer;
}

TEST_F(TableToolTest, ThePeerReadsTheKeyValueFileAsTheSourceHasIt) {
    const std::string peer = PeerRead(dir_ / "TableData" / (std::string(tablegen::kKeyValueFileName) + ".bytes"), " --pairs");
    EXPECT_EQ(peer, "Bright0 FFD040\nBright1 40C0FF\nDim0 806020\n");
}

TEST_F(TableToolTest, ThePeerReadsTheConstantsFileAsTheSourceHasIt) {
    const std::string peer = PeerRead(dir_ / "TableData" / "ConstantData.bytes", "");

    std::ifstream rows(ZZ_TABLEGEN_ROWS);
    std::string line, expected;
    const char* lists[] = {"const", "override", "extra", "text"};
    // The source is read four times, once for each kind, so the expected text is grouped by kind
    // and keeps the source's order within a kind. A row "override PageSize 20" becomes "1 PageSize
    // 20", as override has index 1.
    for (int list = 0; list < 4; ++list) {
        // The previous round ended at the end of the file and left the stream in a failed state.
        // Without clear the seek would fail and the later kinds would find no rows.
        rows.clear();
        rows.seekg(0);
        while (std::getline(rows, line)) {
            std::istringstream in(line);
            std::string kind, key, value;
            in >> kind >> key;
            // Takes the rest of the line, inner spaces included, so a text of several words stays
            // whole. The blanks in front are cut off below. A row of the four kinds must have a
            // value, because substr throws when only blanks are found.
            std::getline(in, value);
            if (kind != lists[list]) continue;
            expected += std::to_string(list) + " " + key + " " + value.substr(value.find_first_not_of(' ')) + "\n";
        }
    }
    EXPECT_EQ(peer, expected);
}

} // namespace
} // namespace zz::game
