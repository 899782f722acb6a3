/*
 * Checks the loader that brings table files into a shared cache and then runs the registered table
 * loads. RunPass drives the download pass step by step, with files taken from a local folder or
 * from FakeBundles; scrambled bytes are checked and cached in plain form, and the reload follows
 * the last file. The real table loads are replaced by recorders, so the tests see which loads ran
 * and in what order. The loader's state is static, so it has to be reset around each test and the
 * cache cleared before a name is stored again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/RowTableBase.h"
#include "game/data/records/TableRecords.h"
#include "game/data/records/TableRecordsTestKit.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/network/ByteScrambler.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"

namespace zz::game {
namespace {

Text T(std::string_view s) { return Text(s.begin(), s.end()); }

const Text kConstants = T("ConstantData");  // file 11
const Text kTeamSlots = T("TeamSlotData");  // file 6
const Text kLocal = T("LocalizationData_Test");

// The constants file: four lists of `rows` random rows each.
std::vector<uint8_t> ConstantsFile(int rows, uint64_t seed = 1) {
    // The same seed and row count give the same bytes, so failures can be repeated. The four lists
    // draw from one generator in turn.
    recordkit::Random random(seed);
    ConstantRecordList a;
    ConstantOverrideRecordList b;
    ExtraConstantRecordList c;
    StringConstantRecordList d;
    for (int i = 0; i < rows; ++i) {
        a.get_Rows().emplace_back();
        recordkit::Fill(a.get_Rows().back(), random);
        b.get_Rows().emplace_back();
        recordkit::Fill(b.get_Rows().back(), random);
        c.get_Rows().emplace_back();
        recordkit::Fill(c.get_Rows().back(), random);
        d.get_Rows().emplace_back();
        recordkit::Fill(d.get_Rows().back(), random);
    }
    MemoryStream stream;
    GameBinaryWriter writer(stream, false);
    EXPECT_TRUE(a.Write(writer) && b.Write(writer) && c.Write(writer) && d.Write(writer));
    return stream.Bytes();
}

// Gives bytes the form in which the loader receives files; the cache holds them unscrambled, so
// tests compare it with the plain input.
std::vector<uint8_t> Scrambled(const std::vector<uint8_t>& plain) {
    return ByteScrambler::Scramble(plain, TableFileLoader::ScrambleKey());
}

// Bundles answered at once, a frame later (Flush), or failed.
class FakeBundles final : public ITableBundleSource {
public:
    // A failure is reported as null bytes and is answered at once even when deferred is set. The
    // args go back unchanged, since the callback needs them to tell which file was answered. The
    // byte vector is local, so the pointer is valid only during the callback.
    void LoadBundle(const Text& name, Callback callback, std::vector<Text> args) override {
        requested.push_back(name);
        if (name == failing) {
            callback(7, nullptr, args);
        } else if (deferred) {
            pending.push_back({callback, args});
        } else {
            auto bytes = Scrambled(ConstantsFileFor(name));
            callback(7, &bytes, args);
        }
    }
    void UnloadBundle(int32_t, bool objects) override {
        ++unloads;
        EXPECT_TRUE(objects);
    }
    // The list is moved out first, so a callback that requests another bundle adds to a fresh
    // pending list and not to the one being iterated. The first argument must be the file name.
    void Flush() {
        auto list = std::move(pending);
        pending.clear();
        for (auto& [callback, args] : list) {
            auto bytes = Scrambled(ConstantsFileFor(args.front()));
            callback(7, &bytes, args);
        }
    }
    static std::vector<uint8_t> ConstantsFileFor(const Text& name) {
        // Only the constants file has a layout worth filling here; the
        // others get lists of no rows, which every layout accepts.
        if (name == kConstants) return ConstantsFile(3);
        return std::vector<uint8_t>(64, 0);
    }
    std::vector<Text> requested;
    std::vector<std::pair<Callback, std::vector<Text>>> pending;
    Text failing;
    bool deferred = false;
    int unloads = 0;
};

class TableFileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        TableFileLoader::ResetForTests();
        TableFileLoader::SetLocalizationFileName([] { return kLocal; });
        TableFileLoader::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
        // The table name is captured by value because the loop variable is gone when the load
        // runs.
        for (const std::string& table : TableFileLoader::ReloadOrder())
            TableFileLoader::RegisterTableLoad(table, [this, table] { loads.push_back(table); });
    }
    void TearDown() override {
        RowTableBase::ResetAll();
        TableFiles::Install(nullptr);
        TableFileLoader::ResetForTests();
    }
    // Each true MoveNext counts as one frame. Deferred bundles are answered between steps, so the
    // pass sees them a frame after its request.
    int RunPass() {
        auto pass = TableFileLoader::StartDownloadPass();
        int frames = 0;
        while (pass->MoveNext()) {
            ++frames;
            if (bundles.deferred) bundles.Flush();
        }
        return frames;
    }
    std::vector<std::string> errors;
    std::vector<std::string> loads;
    FakeBundles bundles;
};

TEST_F(TableFileLoaderTest, FileListAndPaths) {
    TableFileLoader::LoadState = 1;
    TableFileLoader::FillFileList();
    ASSERT_EQ(TableFileLoader::FileNames().size(), 21u);
    EXPECT_EQ(TableFileLoader::FileNames().back(), kLocal);
    EXPECT_EQ(TableFileLoader::LoadState, 0);
    // Modes 0 and 2 use the bare name and 1 adds the folder; a mode outside 0 to 2 gives an empty
    // path.
    EXPECT_EQ(TableFileLoader::BuildPath(kConstants, 3), Text());
    EXPECT_EQ(TableFileLoader::BuildPath(kConstants, -1), Text());
    EXPECT_EQ(TableFileLoader::BuildPath(kConstants, 0), kConstants);
    EXPECT_EQ(TableFileLoader::BuildPath(kConstants, 2), kConstants);
    EXPECT_EQ(TableFileLoader::BuildPath(kConstants, 1), T("TableData/ConstantData"));
}

TEST_F(TableFileLoaderTest, ReloadAllLoadsInOrderAndAFailingTableDoesNotStopTheRest) {
    // Registering again replaces the recorder from SetUp. The new load records itself before it
    // throws, so the full order can still be compared.
    TableFileLoader::RegisterTableLoad("CharacterTable", [this] {
        loads.push_back("CharacterTable");
        throw std::runtime_error("bad rows");
    });
    TableFileLoader::ReloadAll();
    EXPECT_EQ(loads, TableFileLoader::ReloadOrder());
    EXPECT_EQ(loads.front(), "AsyncRowTable");
    EXPECT_EQ(loads.back(), "ResettableRowTable");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("CharacterTable"), std::string::npos);
    EXPECT_EQ(TableFileLoader::FailedTables(), std::vector<std::string>{"CharacterTable"});
    EXPECT_EQ(TableFileLoader::LoadState, 1);
}

TEST_F(TableFileLoaderTest, FileModeReadsOneFilePerFrameAndReloadsAfterTheLast) {
    auto dir = std::filesystem::temp_directory_path() / ("zz_tablefiles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TableFileLoader::SetLocalFolder(dir.string() + "/", ".bytes");
    // No files at all: every name is skipped and the reload still runs.
    EXPECT_EQ(RunPass(), 21);
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_EQ(loads.size(), 16u);
    EXPECT_TRUE(TableFileLoader::Cache().empty());

    auto plain = ConstantsFile(4);
    auto stored = Scrambled(plain);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the pass reads it.
    std::ofstream(dir / "ConstantData.bytes", std::ios::binary).write(reinterpret_cast<const char*>(stored.data()), stored.size());
    loads.clear();
    EXPECT_EQ(RunPass(), 21);
    EXPECT_EQ(loads.size(), 16u);
    ASSERT_EQ(TableFileLoader::Cache().count(kConstants), 1u);
    EXPECT_EQ(*TableFileLoader::Cache().at(kConstants).Bytes, plain);
    // The tables' file source is the loader now.
    bool read = TableFiles::ReadTable(kConstants, [](GameBinaryReader& r) {
        ConstantRecordList list;
        return list.Read(r) && list.get_Rows().size() == 4;
    });
    EXPECT_TRUE(read);
    std::filesystem::remove_all(dir);
}

TEST_F(TableFileLoaderTest, BundlesAnsweredAtOnceOrAFrameLaterReloadOnce) {
    TableFileLoader::UseBundles = true;
    TableFileLoader::SetBundleSource(&bundles);
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        bundles.deferred = deferred;
        loads.clear();
        bundles.unloads = 0;
        RunPass();
        // 16 loads are one full reload; a second reload in the same pass would give 32.
        EXPECT_EQ(loads.size(), 16u);
        EXPECT_EQ(bundles.unloads, 21);
        EXPECT_EQ(TableFileLoader::Cache().size(), 21u);
        EXPECT_EQ(TableFileLoader::LoadState, 1);
    }
}

TEST_F(TableFileLoaderTest, AFailedBundleStillEndsThePassAndIsKept) {
    TableFileLoader::UseBundles = true;
    TableFileLoader::SetBundleSource(&bundles);
    bundles.failing = kTeamSlots;
    // The failed file still counts as answered, otherwise the pass would wait for it forever. 20
    // of 21 files are cached and all 16 loads run.
    RunPass();
    EXPECT_EQ(TableFileLoader::Cache().size(), 20u);
    EXPECT_EQ(loads.size(), 16u);
    EXPECT_EQ(TableFileLoader::LoadState, 1);
    EXPECT_EQ(TableFileLoader::FailedFiles(), std::vector<Text>{kTeamSlots});
}

TEST_F(TableFileLoaderTest, StoreFileKeepsTheFirstEntryAndLoadFromCacheRules) {
    auto plain = ConstantsFile(2);
    ASSERT_TRUE(TableFileLoader::StoreFile(kConstants, Scrambled(plain)));
    // A second store under the same name throws and leaves the first bytes in place.
    EXPECT_THROW(TableFileLoader::StoreFile(kConstants, Scrambled(ConstantsFile(5))), std::invalid_argument);
    EXPECT_EQ(*TableFileLoader::Cache().at(kConstants).Bytes, plain);

    EXPECT_FALSE(TableFileLoader::LoadFromCache(kConstants, nullptr));
    EXPECT_FALSE(TableFileLoader::LoadFromCache(T("nothing"), [](GameBinaryReader&) { return true; }));
    EXPECT_THROW(TableFileLoader::LoadFromCache(kConstants, [](GameBinaryReader&) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // The handler's answer comes back unchanged, and the file can be read again.
    EXPECT_FALSE(TableFileLoader::LoadFromCache(kConstants, [](GameBinaryReader&) { return false; }));
    EXPECT_TRUE(TableFileLoader::LoadFromCache(kConstants, [](GameBinaryReader&) { return true; }));

    TableFileLoader::LoadState = 1;
    TableFileLoader::UnloadAll();
    EXPECT_EQ(TableFileLoader::LoadState, 0);
    EXPECT_FALSE(TableFileLoader::LoadFromCache(kConstants, [](GameBinaryReader&) { return true; }));
}

TEST_F(TableFileLoaderTest, ATruncatedFileIsNeverCachedAndTheErrorSaysWhere) {
    auto plain = ConstantsFile(3, 9);
    // Tries each length from 0 to one byte short of the whole file. Each must give exactly one
    // error naming the file, the list and the byte, and must leave the cache empty, or the next
    // store would throw for a repeated name.
    for (size_t cut = 0; cut < plain.size(); ++cut) {
        std::vector<uint8_t> shortFile(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(cut));
        errors.clear();
        EXPECT_FALSE(TableFileLoader::StoreFile(kConstants, Scrambled(shortFile))) << cut;
        ASSERT_EQ(errors.size(), 1u) << cut;
        if (errors[0].find("byte ") == std::string::npos) ADD_FAILURE() << errors[0];
        EXPECT_NE(errors[0].find("ConstantData"), std::string::npos);
        EXPECT_NE(errors[0].find("RecordList"), std::string::npos);
        EXPECT_NE(errors[0].find("byte "), std::string::npos);
        EXPECT_TRUE(TableFileLoader::Cache().empty());
    }
    // Extra bytes after the last list are never read.
    plain.resize(plain.size() + 5, 0xEE);
    EXPECT_TRUE(TableFileLoader::StoreFile(kConstants, Scrambled(plain)));
}

TEST_F(TableFileLoaderTest, RandomByteFlipsNeverCrash) {
    recordkit::Random random(5);
    auto plain = ConstantsFile(3, 2);
    for (int i = 0; i < 300; ++i) {
        auto bytes = plain;
        // The mask lies between 1 and 255, never 0, so the XOR always changes the chosen byte.
        bytes[random.Bits() % bytes.size()] ^= static_cast<uint8_t>(1 + random.Bits() % 255);
        TableFileLoader::Cache().clear();
        // A flip may leave a readable file, for example when it only alters a value, so both
        // answers are allowed. An accepted file must also pass CheckLayout, which returns an empty
        // message for a good layout.
        if (TableFileLoader::StoreFile(kConstants, Scrambled(bytes))) {
            EXPECT_TRUE(TableFileLoader::CheckLayout(kConstants, bytes).empty());
        }
    }
}

} // namespace
} // namespace zz::game
