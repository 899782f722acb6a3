// The iOS layer's small queries: the language table, fonts against
// fontconfig's own answer, the launch storyboard, the backup flag's mask
// rules against getfattr, the device kind and the idle timer.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Runtime/iOSPlatform/PlatformQueries.h"
#include "platform/ios/BackupExclusion.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Runs the command through popen and joins its standard output in pieces of up to 511 characters.
// Error output is dropped and the exit status ignored, so a command that fails, prints nothing or
// can't be started gives an empty string; callers have to judge by the text.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
    }
    return out;
}

// Gives each test a scratch sandbox root and a default device profile. Both are settings of the
// whole process, and answers derived from them are cached, so the fixture clears the caches on the
// way in and on the way out.
class PlatformQueriesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetSandboxRoot(m_Folder.Path().c_str());
        Use(DeviceProfile());
    }
    // Runs while m_Folder still exists, as members are destroyed only after it. The root is put
    // back before the plist is reloaded, so that the reload doesn't work with the scratch folder
    // as its root.
    void TearDown() override
    {
        SetDeviceProfile(DeviceProfile());
        ResetDeviceInfoCache();
        ResetPlatformQueryCache();
        SetSandboxRoot(nullptr);
        ReloadInfoPlist();
    }
    // Both caches have to go for a new profile to show: clearing the device info alone leaves
    // answers such as the system language as they were.
    void Use(const DeviceProfile& profile)
    {
        SetDeviceProfile(profile);
        ResetDeviceInfoCache();
        ResetPlatformQueryCache();
    }
    ScratchFolder m_Folder{"zz-queries"};
};
} // namespace

TEST_F(PlatformQueriesTest, LanguageNumbers)
{
    // The script tag decides for "zh-Hant-TW" (41), the region does when there is no script
    // ("zh-TW", also 41), and plain "zh" stays 6. Old and new codes share a number ("iw" and "he"
    // are 17), as do "hr" and "sr" (31). An unknown or one-letter code gives 42.
    const struct
    {
        const char* language;
        int32_t number;
    } cases[] = {{"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-HK", 41}, {"zh-TW", 41}, {"zh", 6},
                 {"pt-BR", 28},      {"en-GB", 10},      {"iw", 17},    {"he-IL", 17}, {"hr", 31},
                 {"sr", 31},         {"in", 20},         {"nb-NO", 26}, {"xx", 42},    {"e", 42}};
    for (const auto& c : cases)
        EXPECT_EQ(LanguageCodeToNumber(c.language), c.number) << c.language;

    DeviceProfile p;
    p.languages = {"pt-BR", "en"};
    Use(p);
    EXPECT_EQ(GetSystemLanguage(), 28);
    p.languages = {"de"};
    // Not done through Use() on purpose: the query cache is left alone, so the 28 worked out for
    // "pt-BR" must survive the change to "de".
    SetDeviceProfile(p);
    ResetDeviceInfoCache();
    EXPECT_EQ(GetSystemLanguage(), 28) << "worked out once for the process";

    p.languages = {};
    Use(p);
    EXPECT_EQ(GetSystemLanguage(), 42) << "no preferred language";
}

TEST_F(PlatformQueriesTest, FontsMatchWhatFontconfigAnswers)
{
    const std::string expected = Shell("fc-match -f '%{file}' 'DejaVu Sans:bold'");
    // fc-match names its nearest font even when the family is not installed, so without this check
    // the comparison below could run against some other font's path.
    ASSERT_NE(expected.find("DejaVuSans-Bold"), std::string::npos)
        << "fonts-dejavu-core is needed; fc-match said: " << expected;
    SystemFontInfo bold = FindSystemFont("DejaVu Sans", true, false);
    EXPECT_EQ(bold.filePath, expected);
    EXPECT_EQ(bold.familyName, "DejaVu Sans");
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_FALSE(bold.styleName.empty());

    SystemFontInfo regular = FindSystemFont("DejaVu Sans", false, false);
    EXPECT_EQ(regular.filePath, Shell("fc-match -f '%{file}' 'DejaVu Sans'"));
    EXPECT_FALSE(regular.bold);

    // Unlike fc-match, the lookup does not fall back to another family. Bold and italic are asked
    // for here and still come back false, so the result is wholly empty.
    SystemFontInfo absent = FindSystemFont("No Such Family Zz", true, true);
    EXPECT_TRUE(absent.filePath.empty());
    EXPECT_TRUE(absent.familyName.empty());
    EXPECT_TRUE(absent.fontName.empty());
    EXPECT_FALSE(absent.bold || absent.italic);
}

TEST_F(PlatformQueriesTest, LaunchStoryboardReadOnce)
{
    const std::string bundle = GetBundlePath();
    ASSERT_EQ(std::system(("mkdir -p '" + bundle + "'").c_str()), 0);
    ReloadInfoPlist();
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
    // The null answer above came from a bundle without a plist. The cache is cleared so that the
    // name is looked up again; the last step skips this, and the old name stays although the plist
    // was reloaded.
    ResetPlatformQueryCache();
    std::ofstream(bundle + "/Info.plist") << R"({"UILaunchStoryboardName": "LaunchScreen"})";
    ReloadInfoPlist();
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
    std::ofstream(bundle + "/Info.plist") << R"({"UILaunchStoryboardName": "Other"})";
    ReloadInfoPlist();
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
}

TEST_F(PlatformQueriesTest, BackupFlagsFollowTheMaskRules)
{
    // Without getfattr the helper below would always say "not excluded", and the steps that expect
    // false would pass for the wrong reason.
    ASSERT_NE(Shell("command -v getfattr"), "") << "getfattr (package attr) is needed";
    const std::string path = m_Folder.File("save.dat");
    std::ofstream(path) << "x";
    // A missing attribute makes getfattr print only to the error stream, which Shell drops, so the
    // search finds nothing and the answer is false.
    auto excluded = [&] {
        return Shell("getfattr -e hex -n user.com.apple.MobileBackup '" + path + "'")
                   .find("user.com.apple.MobileBackup=0x01") != std::string::npos;
    };
    // The steps share one file and each starts from what the last one left, so their order
    // matters: the fourth expects true only because the third set the attribute and the fourth
    // leaves it alone.
    const struct
    {
        unsigned mask, flags;
        bool result, excludedAfter;
    } steps[] = {
        {0x2, 0x1, true, false}, // neither bit 0 nor 3 in the mask: untouched
        {0x1, 0x0, true, false}, // bit 0 without 3, no flag bit: untouched
        {0x1, 0x1, true, true},  // set
        {0x2, 0x0, true, true},  // untouched
        {0x8, 0x0, true, false}, // bit 3 in the mask: removed
        {0x8, 0x0, true, false}, // removing what is not there still succeeds
        {0x9, 0x8, true, true},  // flag bit 3 also excludes
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ(SetFileBackupFlags(path.c_str(), s.mask, s.flags), s.result) << s.mask << "/" << s.flags;
        EXPECT_EQ(excluded(), s.excludedAfter) << s.mask << "/" << s.flags;
    }
    // A missing file fails only when there is something to write. With mask 1 and flags 0 nothing
    // is touched, so the call succeeds without the file.
    EXPECT_FALSE(SetFileBackupFlags(m_Folder.File("missing").c_str(), 0x1, 0x1));
    EXPECT_TRUE(SetFileBackupFlags(m_Folder.File("missing").c_str(), 0x1, 0x0));
}

TEST_F(PlatformQueriesTest, DeviceKindScreenSleepAndExternalURLs)
{
    DeviceProfile p;
    p.model = "iPad6,3";
    Use(p);
    EXPECT_FALSE(IsIPhoneModel());
    p.model = "iPhone9,1";
    Use(p);
    EXPECT_TRUE(IsIPhoneModel());

    // The answer is the inverse of the shared application's idleTimerDisabled. The last call turns
    // sleeping back on, as that object outlasts the test.
    EXPECT_TRUE(GetScreenCanSleep());
    SetScreenCanSleep(false);
    EXPECT_TRUE(UIApplication::sharedApplication().idleTimerDisabled);
    EXPECT_FALSE(GetScreenCanSleep());
    SetScreenCanSleep(true);
    EXPECT_TRUE(GetScreenCanSleep());

    // The list belongs to the shared application and may already hold entries, so growth by one is
    // checked rather than a fixed size. The assertion also ensures that back() has an element to
    // return.
    const size_t before = UIApplication::sharedApplication().OpenedURLs().size();
    OpenURLExternally("https://example.invalid/page");
    ASSERT_EQ(UIApplication::sharedApplication().OpenedURLs().size(), before + 1);
    EXPECT_EQ(UIApplication::sharedApplication().OpenedURLs().back(), "https://example.invalid/page");
}
