// Folders, suffixes and addresses per platform group.
#include "tests/game/services/assets/AssetTestSupport.h"

namespace game_test
{
namespace
{

using zz::game::PlatformPaths;

// The tests set the platform and the paths on env, then compare the strings PlatformPaths builds
// from them. File existence is faked through env.files.
class PlatformPathsTest : public AssetTest
{
};

TEST_F(PlatformPathsTest, PrefixedNamesPassThroughAndEachGroupHasItsForms)
{
    env.dataPath = "/d/Game/Data";
    env.streamingAssetsPath = "/d/Game/Data/Raw";
    env.persistentDataPath = "/p/files";
    env.temporaryCachePath = "/t/cache";
    struct Case
    {
        int32_t platform;
        bool async;
        std::string folder, suffix, downloadPath, downloaded, builtIn;
    };
    const std::vector<Case> cases = {
        {0, true, "Other", ".editor.bundle", "/d/Game/Other/n", "file:///d/Game/Data/../AssetBundles/Othern",
         "file:///d/Game/Data/Raw/n"},
        {7, false, "Other", ".editor.bundle", "/d/Game/Other/n", "/d/Game/Data/../AssetBundles/Othern",
         "/d/Game/Data/Raw/n"},
        {1, true, "Desktop", ".bundle", "/d/Game/Desktop/n", "/d/Game/Data/Raw/n", "/d/Game/Data/Raw/n"},
        {2, false, "Desktop", ".bundle", "/d/Game/Desktop/n", "/d/Game/Data/Raw/n", "/d/Game/Data/Raw/n"},
        {8, true, "iOS", ".bundle", "/t/cache/iOS/n", "file:///t/cache/iOS/n", "file:///d/Game/Data/Raw/n"},
        // Android's download base is the parent of the persistent-data path.
        {11, true, "Android", ".bundle", "/p/Android/n", "file:///p/Android/n", "/d/Game/Data/Raw/n"},
        {99, true, "Other", ".editor.bundle", "/d/Game/Other/n", "n", "n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        // GetBundleSuffix and GetDownloadPath take no platform argument and depend on env, while
        // the address calls are passed one, so both must agree. asyncLoading is static and carries
        // over from the previous case unless set here.
        env.platform = c.platform;
        PlatformPaths::asyncLoading = c.async;
        EXPECT_EQ(PlatformPaths::GetPlatformFolder(c.platform), c.folder);
        EXPECT_EQ(PlatformPaths::GetBundleSuffix(), c.suffix);
        EXPECT_EQ(PlatformPaths::GetDownloadPath("n"), c.downloadPath);
        EXPECT_EQ(PlatformPaths::GetDownloadedUrl(c.platform, "n"), c.downloaded);
        EXPECT_EQ(PlatformPaths::GetBuiltInUrl(c.platform, "n"), c.builtIn);
        for (const char* prefixed : {"file:///x/y.bundle", "jar:file:///a!/b"})
        {
            EXPECT_EQ(PlatformPaths::GetDownloadedUrl(c.platform, prefixed), prefixed);
            EXPECT_EQ(PlatformPaths::GetBuiltInUrl(c.platform, prefixed), prefixed);
        }
        // The folder itself, no trailing separator.
        const std::string folder = PlatformPaths::GetDownloadPath("");
        EXPECT_EQ(folder + "/n", c.downloadPath);
        EXPECT_NE(folder.back(), '/');
    }
}

TEST_F(PlatformPathsTest, IPhonePrefersTheDownloadedFileOnceItExists)
{
    env.platform = 8;
    EXPECT_EQ(PlatformPaths::GetBundleUrl("ui/a.bundle"), "file:///app/Game.app/Data/Raw/ui/a.bundle");
    env.files.insert("/var/mobile/Library/Caches/iOS/ui/a.bundle");
    EXPECT_EQ(PlatformPaths::GetBundleUrl("ui/a.bundle"), "file:///var/mobile/Library/Caches/iOS/ui/a.bundle");
}

TEST_F(PlatformPathsTest, BackslashesBecomeSlashesInDownloadPathsOnly)
{
    env.platform = 2;
    env.dataPath = "C:/Game/Data";
    env.streamingAssetsPath = "C:/Game/Data/Raw";
    EXPECT_EQ(PlatformPaths::GetDownloadPath("ui\\a"), "C:/Game/Desktop/ui/a");
    // Data files sit beside the data folder, with no platform folder in between: C:/Game/Data
    // gives C:/Game/t/x.bytes.
    EXPECT_EQ(PlatformPaths::GetDataFilePath("t\\x.bytes"), "C:/Game/t/x.bytes");
    EXPECT_EQ(PlatformPaths::GetDownloadedUrl(2, "ui\\a"), "C:/Game/Data/Raw/ui\\a");
    EXPECT_EQ(PlatformPaths::GetDownloadFolder("ui\\a"), "C:/Game/Desktop/ui");
}

TEST_F(PlatformPathsTest, DownloadFolderIsEmptyWithoutAFolderPart)
{
    env.platform = 8;
    env.temporaryCachePath = "";
    // "iOS/x": the folder is "iOS"; a path whose only separator leads is empty.
    EXPECT_EQ(PlatformPaths::GetDownloadFolder("x"), "iOS");
    // An empty name leaves the path as "iOS", which has no separator to cut at, so the folder part
    // is empty.
    EXPECT_EQ(PlatformPaths::GetDownloadFolder(""), "");
    // A separator already present is not doubled.
    EXPECT_EQ(PlatformPaths::Join("a/", "b"), "a/b");
}

} // namespace
} // namespace game_test
