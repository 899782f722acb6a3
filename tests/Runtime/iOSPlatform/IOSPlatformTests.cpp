// The engine's iOS layer without a booted engine: preferences over the
// user defaults, the asset catalog's read and seek arithmetic, the
// rendering-API list, reachability, and the pause notices.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/iOSPlatform/AssetCatalogFileSystem.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/PlayerPrefs.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/ios/UserDefaults.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
class SandboxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetSandboxRoot(m_Folder.Path().c_str());
        UserDefaultsReload();
        SetDeviceProfile(DeviceProfile());
        RegisterSystemClasses();
    }
    void TearDown() override
    {
        SetSandboxRoot(nullptr);
        UserDefaultsReload();
    }
    ScratchFolder m_Folder{"zz-iosplatform"};
};

std::vector<std::pair<std::string, bool>> g_Notices;
void RecordNotice(const char* message, bool value)
{
    g_Notices.emplace_back(message, value);
}
} // namespace

TEST_F(SandboxTest, PreferencesKeepKindsApart)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("a@b", -1));
    EXPECT_EQ(PlayerPrefs::GetInt("a_b", 7), -1) << "\"@\" and \"_\" name one preference";
    EXPECT_EQ(PlayerPrefs::GetFloat("a@b", 2.5f), 2.5f) << "an integer never reads as a float";
    EXPECT_EQ(PlayerPrefs::GetString("a@b", "dflt"), CoreString("dflt"));
    EXPECT_TRUE(PlayerPrefs::HasKey("a@b"));
    EXPECT_TRUE(PlayerPrefs::SetFloat("f", 1.5f));
    EXPECT_EQ(PlayerPrefs::GetInt("f", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("f", 0.0f), 1.5f);
    EXPECT_TRUE(PlayerPrefs::SetString("s", "text"));
    EXPECT_EQ(PlayerPrefs::GetString("s"), CoreString("text"));
    // What other components wrote: a double narrows, a boolean reads as int.
    NSUserDefaults::standardUserDefaults().setDouble(0.1, "other.double");
    NSUserDefaults::standardUserDefaults().setBool(true, "other.flag");
    EXPECT_EQ(PlayerPrefs::GetFloat("other.double"), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetInt("other.flag"), 1);
    EXPECT_TRUE(PlayerPrefs::SetString("bad\xff", "x")) << "the platform reports no failure";
    EXPECT_FALSE(PlayerPrefs::HasKey("bad\xff"));
    PlayerPrefs::DeleteKey("s");
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
    PlayerPrefs::DeleteAll();
    EXPECT_TRUE(UserDefaultsKeys().empty()) << "foreign keys go too";
    int syncs = NSUserDefaults::standardUserDefaults().SynchronizeCount();
    PlayerPrefs::Sync();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().SynchronizeCount(), syncs + 1);
}

TEST_F(SandboxTest, AssetCatalogReadsAndSeeks)
{
    ASSERT_EQ(std::system(("mkdir -p '" + DataAssetFolder() + "'").c_str()), 0);
    std::vector<char> bytes(120);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    std::ofstream(DataAssetFolder() + "/a", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    AssetCatalogFileSystemHandler handler("res:");
    EXPECT_EQ(AssetCatalogAssetName("res:a", "res:"), "a");
    EXPECT_EQ(AssetCatalogAssetName("res:/a", "res:"), "a");
    EXPECT_EQ(AssetCatalogAssetName("res:///a", "res:"), "a");
    EXPECT_EQ(AssetCatalogAssetName("res:", "res:"), "");
    EXPECT_TRUE(handler.OwnsPath("res:a"));
    EXPECT_FALSE(handler.OwnsPath("/res:a"));
    EXPECT_EQ(handler.ToAbsolutePath("a"), "res:/a");

    FileEntry entry;
    std::snprintf(entry.path, sizeof entry.path, "res:///a");
    EXPECT_TRUE(handler.Exists(entry));
    EXPECT_EQ(handler.Size(entry), 120u);
    EXPECT_FALSE(handler.Open(entry, kFileOpenWrite, 0));
    EXPECT_EQ(entry.handle, nullptr);
    ASSERT_TRUE(handler.Open(entry, kFileOpenRead, 0));
    char buffer[100];
    uint64_t got = 0;
    ASSERT_TRUE(handler.ReadAt(entry, 90, 100, buffer, &got));
    EXPECT_EQ(got, 30u);
    EXPECT_EQ(buffer[0], char(90));
    EXPECT_EQ(handler.Position(entry), 120u);
    ASSERT_TRUE(handler.ReadAt(entry, 130, 10, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(handler.Position(entry), 130u);

    struct Seek
    {
        uint64_t offset;
        uint32_t origin;
        bool ok;
        uint64_t position;
    } seeks[] = {{10, kFileSeekEnd, true, 110}, {121, kFileSeekEnd, false, 110}, {0, kFileSeekEnd, true, 120},
                 {5, kFileSeekBegin, true, 5},  {7, kFileSeekCurrent, true, 12}, {121, kFileSeekBegin, false, 12},
                 {50, 0, true, 0},              {50, 4, true, 0}};
    for (const Seek& s : seeks)
    {
        EXPECT_EQ(handler.Seek(entry, s.offset, s.origin), s.ok) << s.offset << " from " << s.origin;
        EXPECT_EQ(handler.Position(entry), s.position) << s.offset << " from " << s.origin;
    }
    EXPECT_FALSE(handler.Write(entry, 1, "x", nullptr));
    EXPECT_FALSE(handler.SetLength(entry, 1));
    EXPECT_FALSE(handler.IsDirectory(entry));
    EXPECT_TRUE(handler.Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(handler.CheckAccess(entry, 0));
    EXPECT_EQ(entry.error, kFileErrorNotSupported);
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_FALSE(handler.Close(entry));

    FileEntry missing;
    std::snprintf(missing.path, sizeof missing.path, "res:nothing");
    EXPECT_FALSE(handler.Exists(missing));
    EXPECT_EQ(handler.Size(missing), 0u);
}

TEST(AssetCatalogBeforeNine, PrintsAndFindsNothing)
{
    ChildResult r = RunInChild([] {
        DeviceProfile p;
        p.systemVersion = "8.4";
        SetDeviceProfile(p);
        RegisterSystemClasses();
        AssetCatalogFileSystemHandler handler("res:");
        FileEntry entry;
        std::snprintf(entry.path, sizeof entry.path, "res:logo");
        CHILD_CHECK(!handler.Exists(entry));
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Asset catalog file system is since iOS9 (path: \"logo\")"), std::string::npos) << r.output;
}

TEST(RenderingAPIs, BuildListMapsToShellCodes)
{
    struct Case
    {
        std::vector<int32_t> build;
        std::vector<int> expected;
    } cases[] = {{{16, 11, 8}, {4, 3, 2}}, {{7, 99}, {2}}, {{}, {2}}, {{8, 8, 11, 16, 16}, {2, 2, 3}},
                 {{5, 16, 11, 8}, {4, 3}}};
    for (const Case& c : cases)
    {
        int out[3] = {};
        int n = MapRenderingAPIs(c.build.data(), int(c.build.size()), 3, out);
        EXPECT_EQ(std::vector<int>(out, out + n), c.expected);
    }
    const int32_t metalOnly[] = {16};
    SetBuildGraphicsAPIsOverride(metalOnly, 1);
    int out[3] = {};
    EXPECT_EQ(GetRequestedRenderingAPIs(3, out), 1);
    EXPECT_EQ(out[0], 4);
    SetBuildGraphicsAPIsOverride(nullptr, 0);
}

TEST(Reachability, Flags)
{
    EXPECT_EQ(ReachabilityFromFlags(false, 2), 0);
    EXPECT_EQ(ReachabilityFromFlags(true, 0), 0);
    EXPECT_EQ(ReachabilityFromFlags(true, 2), 2);
    EXPECT_EQ(ReachabilityFromFlags(true, 2 | 0x40000), 1);
    EXPECT_EQ(ReachabilityFromFlags(true, 2 | 4 | 0x40000), 1) << "carrier network";
    EXPECT_EQ(ReachabilityFromFlags(true, 2 | 4), 0) << "local network that needs a connection";
}

TEST(PauseNotices, QueuedNoticeReplacesTheDirectOne)
{
    ChildResult r = RunInChild([] {
        SetCurrentThreadAsMainThread();
        SetApplicationNoticeObserver(&RecordNotice);
        // Without a queued notice, the pause tells the scene at once.
        ZazavPause(1);
        // (The pause state itself needs a booted player; the shell's
        // life-cycle suite checks it.)
        CHILD_CHECK(g_Notices.size() == 1 && g_Notices[0].second);
        // Queued: the pause sends nothing; the next frame's hook sends one,
        // however many times it was queued.
        PlayerWillResume();
        PlayerWillResume();
        ZazavPause(0);
        CHILD_CHECK(g_Notices.size() == 1);
        DispatchPlatformEvents();
        DispatchPlatformEvents();
        CHILD_CHECK(g_Notices.size() == 2 && g_Notices[1] == std::make_pair(std::string("OnApplicationPause"), false));
        // Off the main thread: warned, then done.
        std::thread([] { ZazavPause(1); }).join();
        CHILD_CHECK(g_Notices.size() == 3);
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(CountOccurrences(r.output, "Warning: Calling ZazavPause functions should be done on the main thread!"), 1u)
        << r.output;
}
