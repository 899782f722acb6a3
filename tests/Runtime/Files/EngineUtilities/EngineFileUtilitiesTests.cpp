// Temporary cache folders, folders and files made on demand, and deletion,
// through the engine's file system over a scratch folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Files/EngineFileUtilities.h"
#include "Runtime/Files/FileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
class EngineFileUtilities : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }
    // A member is built before SetUp and destroyed after TearDown, so the folder outlives the file
    // system that works in it.
    ScratchFolder m_Scratch{"engine-files"};
};
} // namespace

TEST_F(EngineFileUtilities, TemporaryCacheDirectories)
{
    EXPECT_EQ(CreateTemporaryCacheDirectory(m_Scratch.File("none-"), 0), "");
    EXPECT_TRUE(std::filesystem::is_empty(m_Scratch.Path())) << "no attempt touches nothing";
    const std::string base = m_Scratch.File("cache-");
    const std::string a = CreateTemporaryCacheDirectory(base, 100);
    const std::string b = CreateTemporaryCacheDirectory(base, 100);
    // The name is the base followed by 32 lowercase hex digits. No separator is added, which is
    // why the base brings its own "-".
    ASSERT_EQ(a.size(), base.size() + 32);
    EXPECT_EQ(a.compare(0, base.size(), base), 0);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", base.size()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(a));
    EXPECT_NE(a, b);
    // Under a file no folder can be made: every attempt warns.
    std::ofstream(m_Scratch.File("plain")) << "x";
    LogCapture log;
    EXPECT_EQ(CreateTemporaryCacheDirectory(m_Scratch.File("plain") + "/", 3), "");
    // Each of the three attempts logs its own entry, even though the cause cannot go away between
    // them.
    EXPECT_EQ(log.Entries().size(), 3u);
    EXPECT_TRUE(log.Contains("Failed to create temporary cache directory '" + m_Scratch.File("plain") + "/"));
}

TEST_F(EngineFileUtilities, DirectoriesFilesAndDeletion)
{
    const std::string a = m_Scratch.File("a");
    ASSERT_TRUE(CreateDirectoryAt(a, false));
    EXPECT_TRUE(CreateDirectoryAt(a, false)) << "an existing directory";
    // a/b is missing, so without the flag there is no parent to put c in; with it, both levels are
    // made.
    EXPECT_FALSE(CreateDirectoryAt(a + "/b/c", false)) << "one level only";
    EXPECT_TRUE(CreateDirectoryAt(a + "/b/c", true));
    EXPECT_TRUE(std::filesystem::is_directory(a + "/b"));
    EXPECT_TRUE(std::filesystem::is_directory(a + "/b/c"));
    std::ofstream(a + "/f") << "x";
    EXPECT_FALSE(CreateDirectoryAt(a + "/f", true)) << "a file is no directory";
    EXPECT_FALSE(CreateDirectoryAt(a + "/f/g", true));

    // A folder of that name blocks the file and must survive the attempt.
    EXPECT_FALSE(EnsureFileCanBeCreated(a + "/b")) << "an existing directory";
    EXPECT_TRUE(std::filesystem::is_directory(a + "/b"));
    EXPECT_TRUE(EnsureFileCanBeCreated(a + "/f"));
    // The size is still the 1 byte written above, so the check neither truncates nor appends.
    EXPECT_EQ(std::filesystem::file_size(a + "/f"), 1u) << "an existing file is left as it is";
    EXPECT_TRUE(EnsureFileCanBeCreated(a + "/new"));
    EXPECT_EQ(std::filesystem::file_size(a + "/new"), 0u);
    // Missing parent folders are not made on the way, unlike with CreateDirectoryAt and its flag.
    EXPECT_FALSE(EnsureFileCanBeCreated(a + "/missing/new")) << "a file that cannot be made is no success";

    // Nothing to delete counts as a failure, also with the flag set.
    EXPECT_FALSE(DeleteFileOrDirectory(a + "/nothing", true));
    EXPECT_TRUE(DeleteFileOrDirectory(a + "/new", false));
    EXPECT_FALSE(std::filesystem::exists(a + "/new"));
    // At this point a still holds b/c and f, so this covers a tree that is not empty.
    EXPECT_TRUE(DeleteFileOrDirectory(a, true));
    EXPECT_FALSE(std::filesystem::exists(a));
}
