// Zip reading and unpacking on archives written by Python's zipfile,
// hostile names and links included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/zip/ZipArchive.h"

// Checks the entry-name rule on its own and unpacking on real archives. Before each
// ZipArchiveTest, python3 runs the script whose path is this string to write the fixtures into a
// folder of the process's own; the tests unpack into its out subfolder, and TearDown deletes it
// all. Keeping out one level down lets a test look beside it for files that escaped.
extern const char* const ZZ_PATCH_SERVER;

namespace
{
namespace fs = std::filesystem;

class ZipArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time apart; the removal clears what
        // an earlier process with the same id may have left.
        m_Dir = fs::temp_directory_path() / ("zz-zip-" + std::to_string(getpid()));
        fs::remove_all(m_Dir);
        const std::string make = std::string("python3 '") + ZZ_PATCH_SERVER + "' --make-fixtures '" +
                                 (m_Dir / "fixtures").string() + "'";
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_EQ(std::system(make.c_str()), 0);
        fs::create_directories(m_Dir / "out");
    }
    void TearDown() override { fs::remove_all(m_Dir); }
    std::string Fixture(const char* name) const { return (m_Dir / "fixtures" / name).string(); }
    std::string Out() const { return (m_Dir / "out").string(); }
    fs::path m_Dir;
};

TEST(ZipEntryNames, OnlyNamesInsideTheFolderAreContained)
{
    // Two dots are refused only as a whole path part, so a..b and ..a pass; a backslash counts as
    // a separator too. a/.. is refused although it would resolve to the folder itself.
    const struct
    {
        const char* name;
        bool contained;
    } cases[] = {
        {"a.txt", true},        {"dir/", true},           {"dir/a..b", true},     {"..a/b", true},
        {"", false},            {"/etc/passwd", false},   {"\\x", false},         {"C:x", false},
        {"../x", false},        {"a/../../x", false},     {"a\\..\\x", false},    {"..", false},
        {"a/..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContainedZipEntryName(c.name), c.contained) << c.name;
}

TEST_F(ZipArchiveTest, UnpacksEveryEntryWithProgress)
{
    std::vector<uint64_t> sizes;
    std::vector<std::pair<uint64_t, uint64_t>> done;
    ZipUnpackCallbacks callbacks;
    callbacks.shouldUnpack = [&](const ZipEntryInfo& e) {
        sizes.push_back(e.uncompressedSize);
        return true;
    };
    callbacks.didUnpack = [&](uint64_t i, uint64_t n) { done.push_back({i, n}); };
    std::string error;
    // Twice: existing files are replaced.
    for (int run = 0; run < 2; ++run)
    {
        // Cleared so that the five entries expected below are those of the second run alone, not
        // ten from both.
        sizes.clear();
        done.clear();
        ASSERT_EQ(ZipUnpackArchive(Fixture("content.zip"), Out(), callbacks, error), ZipUnpackResult::kDone) << error;
    }
    EXPECT_EQ(sizes, (std::vector<uint64_t>{0, 550, 300000, 3, 0}));
    ASSERT_EQ(done.size(), 5u);
    // The index counts from 0, so the last call for five entries is 4 of 5.
    EXPECT_EQ(done.front(), (std::pair<uint64_t, uint64_t>{0, 5}));
    EXPECT_EQ(done.back(), (std::pair<uint64_t, uint64_t>{4, 5}));
    EXPECT_EQ(fs::file_size(Out() + "/data/deep/more.bin"), 300000u);
    EXPECT_EQ(fs::file_size(Out() + "/top.txt"), 3u);
    EXPECT_TRUE(fs::is_directory(Out() + "/empty"));
}

TEST_F(ZipArchiveTest, HostileEntriesWriteNothingOutside)
{
    for (const char* name : {"dotdot.zip", "inner-dotdot.zip", "absolute.zip", "link.zip"})
    {
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::string error;
        EXPECT_EQ(ZipUnpackArchive(Fixture(name), Out(), {}, error), ZipUnpackResult::kFailed) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(fs::exists(m_Dir / "escape.txt")) << name;
        EXPECT_FALSE(fs::exists("/tmp/zz-absolute-escape.txt")) << name;
        // symlink_status looks at the link itself; a plain exists on the path would follow it and
        // miss a link whose target is absent.
        EXPECT_FALSE(fs::exists(fs::symlink_status(Out() + "/link"))) << name;
    }
    // Entries before the bad one stay.
    EXPECT_FALSE(fs::exists(Out() + "/ok.txt")); // last run was link.zip
    fs::remove_all(Out());
    fs::create_directories(Out());
    std::string error;
    ZipUnpackArchive(Fixture("dotdot.zip"), Out(), {}, error);
    EXPECT_TRUE(fs::exists(Out() + "/ok.txt"));
}

TEST_F(ZipArchiveTest, StopsWhereAnEntryIsRefusedAndReportsDamage)
{
    int asked = 0;
    ZipUnpackCallbacks callbacks;
    callbacks.shouldUnpack = [&](const ZipEntryInfo& e) {
        ++asked;
        return e.uncompressedSize < 1000;
    };
    std::string error;
    EXPECT_EQ(ZipUnpackArchive(Fixture("content.zip"), Out(), callbacks, error), ZipUnpackResult::kStopped);
    // Sizes 0 and 550 pass and 300000 is refused at the third question. top.txt, with 3 bytes,
    // comes later and would pass, but is never asked about.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(fs::exists(Out() + "/top.txt"));

    for (const char* name : {"damaged.zip", "check.txt", "missing.zip"})
    {
        error.clear();
        EXPECT_EQ(ZipUnpackArchive(Fixture(name), Out(), {}, error), ZipUnpackResult::kFailed) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}
} // namespace
