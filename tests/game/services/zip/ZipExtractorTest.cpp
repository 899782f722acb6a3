// The game's zip extractor on archives written by Python's zipfile: files
// land next to the archive, errors are logged and give false.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/services/ZipExtractor.h"

// Each test runs the Python script at this path to write the archives into a scratch folder, then
// copies the one it needs into a folder of its own and unzips it there. The checks read the folder
// afterwards and the messages collected through the extractor's error log. SetUp and TearDown
// install and remove that log around each test.
extern const char* const ZZ_PATCH_SERVER;

namespace
{
namespace fs = std::filesystem;
using zz::game::PathUtil;
using zz::game::ZipExtractor;

std::vector<std::string> g_Errors;
// The error log is set as a plain function, which cannot carry a fixture, so the messages go to a
// global list that SetUp empties.
void RecordError(const std::string& message) { g_Errors.push_back(message); }

class ZipExtractorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        // A leftover folder with the same name is removed first.
        m_Dir = fs::temp_directory_path() / ("zz-unzip-" + std::to_string(getpid()));
        fs::remove_all(m_Dir);
        const std::string make =
            std::string("python3 '") + ZZ_PATCH_SERVER + "' --make-fixtures '" + m_Dir.string() + "/src'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        g_Errors.clear();
        ZipExtractor::SetErrorLog(&RecordError);
    }
    void TearDown() override
    {
        ZipExtractor::SetErrorLog(nullptr);
        fs::remove_all(m_Dir);
    }
    // The fixture alone in a fresh folder, so only what it wrote is there.
    std::string Place(const char* name)
    {
        fs::path folder = m_Dir / "run" / name;
        fs::create_directories(folder);
        fs::copy_file(m_Dir / "src" / name, folder / name);
        return (folder / name).string();
    }
    size_t FilesUnder(const fs::path& root)
    {
        size_t n = 0;
        for (auto& e : fs::recursive_directory_iterator(root))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }
    fs::path m_Dir;
};

TEST(ZipPathUtil, DirectoryNameIsTheTextBeforeTheLastSeparator)
{
    const struct
    {
        // The separator itself is dropped, so "/c.zip" gives an empty text and not "/". A trailing
        // separator counts as the last one: "a/b/" gives "a/b".
        const char* path;
        const char* dir;
    } cases[] = {{"/a/b/c.zip", "/a/b"}, {"a\\b.zip", "a"}, {"c.zip", ""}, {"/c.zip", ""}, {"a/b/", "a/b"}};
    for (const auto& c : cases)
        EXPECT_EQ(PathUtil::GetDirectoryName(c.path), c.dir) << c.path;
}

TEST_F(ZipExtractorTest, EntriesLandNextToTheArchive)
{
    const std::string archive = Place("content.zip");
    const fs::path folder = fs::path(archive).parent_path();
    ASSERT_TRUE(ZipExtractor::Unzip(archive));
    EXPECT_TRUE(g_Errors.empty());
    EXPECT_TRUE(fs::is_directory(folder / "data"));
    EXPECT_EQ(fs::file_size(folder / "data/table.txt"), 550u);
    // 300000 bytes are 146 full blocks of 2048 and a rest of 992, so a copy that lost the last
    // partial block would show in the size.
    EXPECT_EQ(fs::file_size(folder / "data/deep/more.bin"), 300000u); // many 2-KB blocks
    EXPECT_TRUE(fs::is_directory(folder / "empty"));
    EXPECT_EQ(FilesUnder(folder), 4u); // three entries and the archive

    const std::string dirs = Place("dirs.zip");
    ASSERT_TRUE(ZipExtractor::Unzip(dirs));
    EXPECT_TRUE(fs::is_directory(fs::path(dirs).parent_path() / "only/inner"));
    // The archive holds folders only, so the one regular file found is the archive itself.
    EXPECT_EQ(FilesUnder(fs::path(dirs).parent_path()), 1u);
}

TEST_F(ZipExtractorTest, ErrorsAreLoggedAndGiveFalse)
{
    for (const char* name : {"dotdot.zip", "inner-dotdot.zip", "absolute.zip", "link.zip", "damaged.zip"})
    {
        g_Errors.clear();
        const std::string archive = Place(name);
        EXPECT_FALSE(ZipExtractor::Unzip(archive)) << name;
        ASSERT_EQ(g_Errors.size(), 1u) << name;
        // The message must contain the archive's path, so a log line tells which archive failed.
        EXPECT_NE(g_Errors[0].find(archive), std::string::npos) << g_Errors[0];
    }
    // Place puts each archive in a folder of its own below run, so an entry that climbs one level
    // with ".." would land here.
    EXPECT_FALSE(fs::exists(m_Dir / "run/escape.txt"));
    EXPECT_FALSE(fs::exists(m_Dir / "run/dotdot.zip/../escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/zz-absolute-escape.txt"));
    // Written before the refused entry: stays.
    EXPECT_TRUE(fs::exists(m_Dir / "run/dotdot.zip/ok.txt"));

    g_Errors.clear();
    EXPECT_FALSE(ZipExtractor::Unzip((m_Dir / "nowhere/missing.zip").string()));
    EXPECT_EQ(g_Errors.size(), 1u);
}
} // namespace
