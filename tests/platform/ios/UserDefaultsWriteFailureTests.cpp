// The user-defaults store reports a write it could not make: with a plain
// file where its folder belongs every setter answers false, the value is
// still read back in this run, and once the folder can be made again the
// next write succeeds and reaches the file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ios/HostObjects.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"

namespace
{
class UserDefaultsWriteFailure : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zz-defaults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        SetSandboxRoot(m_Root.c_str());
        UserDefaultsReload();
        ASSERT_EQ(mkdir((m_Root + "/Library").c_str(), 0755), 0);
        std::ofstream(m_Root + "/Library/Preferences") << "in the way";
    }
    void TearDown() override
    {
        SetSandboxRoot(nullptr);
        UserDefaultsReload();
        std::system(("rm -rf '" + m_Root + "'").c_str());
    }
    std::string m_Root;
};

TEST_F(UserDefaultsWriteFailure, EverySetterAnswersFalse)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(UserDefaultsSetString("s", "v"));
    EXPECT_FALSE(UserDefaultsSetInteger("i", 1));
    EXPECT_FALSE(UserDefaultsSetNumber("n", 'q', 2, 0.0));
    EXPECT_FALSE(defaults.setInteger(3, "a"));
    EXPECT_FALSE(defaults.setFloat(1.5f, "b"));
    EXPECT_FALSE(defaults.setDouble(2.5, "c"));
    EXPECT_FALSE(defaults.setBool(true, "d"));
    EXPECT_FALSE(defaults.setObject(std::make_shared<NSString>("t"), "e"));
    // Held for this run all the same.
    EXPECT_EQ(UserDefaultsGetString("s", "none"), "v");
}

TEST_F(UserDefaultsWriteFailure, WritesAgainOnceTheFolderCanBeMade)
{
    EXPECT_FALSE(UserDefaultsSetString("k", "first"));
    std::remove((m_Root + "/Library/Preferences").c_str());
    EXPECT_TRUE(UserDefaultsSetString("k", "second"));
    UserDefaultsReload();
    EXPECT_EQ(UserDefaultsGetString("k", "none"), "second");
}
} // namespace
