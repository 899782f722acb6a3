/*
 * Checks sandbox paths, persistent user defaults and the backup attribute against real files in a
 * temporary folder. The fixture points the process-wide sandbox root at that folder and then
 * reloads the defaults, so both the paths and the stored values belong to the running test. Tests
 * write through the setters or straight into the file, reload, and compare what comes back. The
 * last two tests use no sandbox: they cover the processor count and the Metal bundle pointer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/ios/BackupExclusion.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/MetalBundle.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"

namespace
{
class IosShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zz-ios-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        SetSandboxRoot(m_Root.c_str());
        UserDefaultsReload();
    }
    void TearDown() override
    {
        SetSandboxRoot(nullptr);
        // One test turns the reporting of a folder off, and the switch is shared by the process.
        SetSandboxFoldersReported(true, true);
        UserDefaultsReload();
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string m_Root;
};
} // namespace

TEST_F(IosShellTest, FoldersLiveUnderTheRoot)
{
    EXPECT_EQ(GetBundlePath(), m_Root + "/Zazav.app");
    std::string documents, caches;
    EXPECT_TRUE(GetDocumentsFolder(documents));
    EXPECT_TRUE(GetCachesFolder(caches));
    EXPECT_EQ(documents, m_Root + "/Documents");
    EXPECT_EQ(caches, m_Root + "/Library/Caches");
    EXPECT_EQ(GetLibraryFolder(), m_Root + "/Library");

    SetSandboxFoldersReported(false, true);
    EXPECT_FALSE(GetDocumentsFolder(documents));
    // The string held a path from the earlier call, so this shows that a failing call empties its
    // output. The caches folder has its own switch and is still reported.
    EXPECT_TRUE(documents.empty());
    EXPECT_TRUE(GetCachesFolder(caches));
}

TEST_F(IosShellTest, RootFromEnvironmentWhenNotSet)
{
    SetSandboxRoot(nullptr);
    setenv("ZZ_SANDBOX_ROOT", "/tmp/zz-env-root/", 1);
    // The trailing slash is dropped, so that paths built on the root have a single separator.
    EXPECT_EQ(GetSandboxRoot(), "/tmp/zz-env-root");
    EXPECT_EQ(GetBundlePath(), "/tmp/zz-env-root/Zazav.app");
    unsetenv("ZZ_SANDBOX_ROOT");
    SetSandboxRoot(nullptr);
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    // With neither a root nor the variable set, the root is the folder Sandbox under the working
    // directory.
    EXPECT_EQ(GetSandboxRoot(), std::string(buffer) + "/Sandbox");
}

TEST_F(IosShellTest, UserDefaultsPersistThroughTheFile)
{
    EXPECT_EQ(UserDefaultsGetString("missing", "dflt"), "dflt");
    // The file holds one entry a line with tabs between the fields, so tabs, line breaks and
    // backslashes in a value must be escaped to survive the reload.
    UserDefaultsSetString("name", "tab\there\nnew line \\ slash");
    UserDefaultsSetString("empty", "");
    UserDefaultsSetInteger("count", -42);

    UserDefaultsReload(); // read back from the file
    EXPECT_EQ(UserDefaultsGetString("name", "x"), "tab\there\nnew line \\ slash");
    // A stored empty string counts as a value, so the default is not used.
    EXPECT_EQ(UserDefaultsGetString("empty", "x"), "");
    // A value that is not a string reads as the default.
    EXPECT_EQ(UserDefaultsGetString("count", "dflt"), "dflt");
    int64_t n = 0;
    EXPECT_TRUE(UserDefaultsGetInteger("count", n));
    EXPECT_EQ(n, -42);
    EXPECT_FALSE(UserDefaultsGetInteger("name", n));

    UserDefaultsRemove("name");
    // Reloading after the removal shows that it reached the file and not only the values in
    // memory.
    UserDefaultsReload();
    EXPECT_FALSE(UserDefaultsHasKey("name"));
    EXPECT_TRUE(UserDefaultsHasKey("empty"));
}

TEST_F(IosShellTest, UserDefaultsSkipBrokenLines)
{
    std::string path = UserDefaultsFilePath();
    ASSERT_EQ(mkdir((m_Root + "/Library").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_Root + "/Library/Preferences").c_str(), 0755), 0);
    {
        std::ofstream f(path);
        // In turn: a line without fields, a good entry, an unknown type letter, an unknown escape,
        // and a last entry with no line end. Only the broken lines are dropped; the good ones
        // around them are still read.
        f << "garbage\ns\tgood\tvalue\nq\tbad\ttype\ns\tbadescape\t\\x\ns\tlast\tno newline";
    }
    UserDefaultsReload();
    EXPECT_EQ(UserDefaultsGetString("good", ""), "value");
    EXPECT_EQ(UserDefaultsGetString("last", ""), "no newline");
    EXPECT_FALSE(UserDefaultsHasKey("bad"));
    EXPECT_FALSE(UserDefaultsHasKey("badescape"));
}

TEST_F(IosShellTest, BackupExclusionAttribute)
{
    std::string path = m_Root + "/file";
    { std::ofstream f(path); f << "x"; }
    // A harmless attribute is tried first, to tell a file system without attributes from a failure
    // in the code under test.
    if (setxattr(path.c_str(), "user.zz-probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
    {
        // The file system refuses attributes: both directions still succeed.
        EXPECT_TRUE(PlatformSetExcludedFromBackup(path.c_str(), true));
        EXPECT_TRUE(PlatformSetExcludedFromBackup(path.c_str(), false));
        GTEST_SKIP() << "no extended attributes on this file system";
    }
    EXPECT_FALSE(PlatformIsExcludedFromBackup(path.c_str()));
    EXPECT_TRUE(PlatformSetExcludedFromBackup(path.c_str(), true));
    unsigned char value = 0;
    // The buffer holds one byte, so a longer value would make getxattr fail rather than return 1.
    EXPECT_EQ(getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(PlatformIsExcludedFromBackup(path.c_str()));
    EXPECT_TRUE(PlatformSetExcludedFromBackup(path.c_str(), false));
    EXPECT_FALSE(PlatformIsExcludedFromBackup(path.c_str()));
    // Removing an attribute that is not there is fine too.
    EXPECT_TRUE(PlatformSetExcludedFromBackup(path.c_str(), false));
    // Missing attributes are forgiven, a missing file is not.
    EXPECT_FALSE(PlatformSetExcludedFromBackup((m_Root + "/missing").c_str(), true));
}

TEST(DeviceInfo, ProcessorCountOverride)
{
    EXPECT_EQ(GetProcessorCount(), int32_t(sysconf(_SC_NPROCESSORS_ONLN)));
    SetProcessorCountOverride(6);
    EXPECT_EQ(GetProcessorCount(), 6);
    // 0 removes the override and the count comes from the system again.
    SetProcessorCountOverride(0);
    EXPECT_GE(GetProcessorCount(), 1);
}

TEST(MetalBundle, AbsentWithoutMetal)
{
    EXPECT_EQ(g_MetalBundle, nullptr);
}
