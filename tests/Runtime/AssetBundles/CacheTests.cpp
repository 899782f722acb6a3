/*
 * Exercises the on-disk bundle cache: folder names, the "__info" files, indexing, eviction,
 * cleaning and temporary download folders. Each test works in its own sandbox with a fixed clock,
 * laying out bundle folders below "Shared" by hand and then opening the cache, which indexes what
 * it finds there. The order matters: folders have to exist before the cache is opened, and the
 * index has to be complete before entries or sizes are compared. The "__info" text counts towards
 * a bundle's size, so its 23 bytes appear in the expected totals.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "../Archives/ArchiveTestSupport.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{
// A fixed "now" with ten digits. The times derived from it here keep ten digits too, which keeps
// the "__info" files at the same length.
const int64_t kNow = 1700000000;
const int64_t kDay = 86400;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Hashes with the system's sha1sum, so the expected folder names don't come from the code under
// test. The text is put between single quotes for the shell and so must not contain one itself.
std::string Sha1Tool(const std::string& text)
{
    std::string cmd = "printf '%s' '" + text + "' | sha1sum";
    FILE* p = popen(cmd.c_str(), "r");
    char buffer[64] = {};
    // Only the 40 hex digits are wanted; the tool prints a file name after them.
    size_t n = fread(buffer, 1, 40, p);
    pclose(p);
    return std::string(buffer, n);
}

class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // The sandbox and the clock are set before a test first asks for the caching manager,
        // since starting it already looks at the disk.
        SetSandboxRoot(m_Scratch.Path().c_str());
        SetCacheTimeForTests(kNow);
    }
    void TearDown() override
    {
        // The manager goes first, while its folders and the file system are still there; the
        // overrides are then put back for the next test.
        ResetCachingManagerForTests();
        SetCacheTimeForTests(0);
        SetCacheDiskSpaceForTests(0);
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }

    std::string Root() const { return m_Scratch.Path() + "/Library/ZazavCache"; }
    std::string Shared() const { return Root() + "/Shared"; }

    // A bundle folder with "__data" of the given size and, unless lastUsed
    // is negative, an "__info" with that time.
    std::string MakeBundle(const std::string& name, int64_t lastUsed, size_t dataSize)
    {
        std::string folder = Shared() + "/" + name;
        WriteText(folder + "/__data", std::string(dataSize, 'x'));
        // With a ten-digit time this text is 3 + 11 + 2 + 7 = 23 bytes long.
        if (lastUsed >= 0)
            WriteText(folder + "/__info", "-1\n" + std::to_string(lastUsed) + "\n1\n__data\n");
        return folder;
    }

    Cache& OpenCache()
    {
        // Bundles made before this call are found by the index. Waiting for it keeps the checks
        // from seeing a half-filled list.
        Cache& cache = GetCachingManager().GetCurrentCache();
        cache.WaitForIndex();
        return cache;
    }

    ScratchFolder m_Scratch;
};
} // namespace

TEST_F(CacheTest, BundleFolderNames)
{
    Hash128 none;
    Hash128 v1;
    // Written as hex, the version is "ab", fourteen zero bytes (28 digits) and "01", and it is
    // appended to the file name before hashing.
    v1.bytes[0] = 0xab;
    v1.bytes[15] = 0x01;
    Hash128 v2 = v1;
    v2.bytes[15] = 0x02;
    std::string plain = Cache::GetBundleFolderName("http://a.example/x/bundle.unity3d", none);
    EXPECT_EQ(plain, Sha1Tool("bundle.unity3d"));
    EXPECT_EQ(Cache::GetBundleFolderName("http://a.example/x/bundle.unity3d", v1),
              Sha1Tool("bundle.unity3dab" + std::string(28, '0') + "01"));
    // Hosts, folders and query strings do not matter; the version does.
    EXPECT_EQ(Cache::GetBundleFolderName("https://b.example/y/z/bundle.unity3d?t=5&u=a", v1),
              Cache::GetBundleFolderName("http://a.example/bundle.unity3d", v1));
    EXPECT_EQ(Cache::GetBundleFolderName("bundle.unity3d?x", none), plain);
    EXPECT_NE(Cache::GetBundleFolderName("http://a.example/bundle.unity3d", v2),
              Cache::GetBundleFolderName("http://a.example/bundle.unity3d", v1));
    EXPECT_EQ(GetCachingManager().GetCurrentCache().GetFolderPath(plain, false), Shared() + "/" + plain);
}

TEST_F(CacheTest, BundleInfoFiles)
{
    std::string folder = Shared() + "/b";
    fs::create_directories(folder);
    EXPECT_EQ(WriteBundleInfo(folder, {"__data"}), 23u);
    EXPECT_EQ(ReadText(folder + "/__info"), "-1\n1700000000\n1\n__data\n");

    struct Case
    {
        const char* text;
        bool validWithList;
        bool validWithout;
        int64_t lastUsed; // -7: not delivered
        size_t names;
    };
    // A positive first line is refused before the time is read, while a missing count is refused
    // after it, so 7 is still delivered. Asking for names is stricter: a count of 2 with one name
    // passes only without the list. Blank lines are skipped, which makes 6 the time in the third
    // case.
    const Case cases[] = {
        {"-1\n1700000000\n1\n__data\n", true, true, 1700000000, 1},
        {"-1\n5\n2\n__data\n", false, true, 5, 0},
        {"-5\n\n\n6\n\n0\nextra\n", true, true, 6, 0},
        {"-1\n6\n0\n", false, true, 6, 0},
        {"1\n5\n1\n__data\n", false, false, -7, 0},
        {"-1\n", false, false, -7, 0},
        {"-1\n7\n", false, false, 7, 0},
        {"-1\n4294967295\n1\n__data\n", true, true, -1, 1}, // low 32 bits, sign-extended
        {"", false, false, -7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        WriteText(folder + "/__info", c.text);
        // A value that occurs in none of the files, so an untouched output can be told from a
        // delivered one.
        int64_t lastUsed = -7;
        std::vector<std::string> names;
        EXPECT_EQ(ReadBundleInfo(folder, &lastUsed, &names), c.validWithList);
        EXPECT_EQ(lastUsed, c.lastUsed);
        if (c.validWithList)
        {
            EXPECT_EQ(names.size(), c.names);
        }
        EXPECT_EQ(ReadBundleInfo(folder, nullptr, nullptr), c.validWithout);
    }
    fs::remove(folder + "/__info");
    EXPECT_FALSE(ReadBundleInfo(folder, nullptr, nullptr));
}

TEST_F(CacheTest, CacheInfoFile)
{
    fs::create_directories(Shared());
    struct Case
    {
        const char* text;
        bool valid;
        int64_t expiration;
    };
    // The time is delivered even when a later line makes the file invalid, as with the 0 in the
    // second line or the missing third one. Only the empty file leaves the 42 in place.
    const Case cases[] = {{"1800000000\n1\n0\n", true, 1800000000},
                          {"1800000000\n0\n0\n", false, 1800000000},
                          {"1800000000\n1\n", false, 1800000000},
                          {"4294967295\n1\n3\n", true, -1},
                          {"", false, 42}};
    for (const Case& c : cases)
    {
        WriteText(Shared() + "/__info", c.text);
        int64_t expiration = 42;
        EXPECT_EQ(ReadCacheInfo(Shared(), &expiration, nullptr), c.valid) << c.text;
        EXPECT_EQ(expiration, c.expiration) << c.text;
    }
    // Opening takes the expiration from the file and rewrites it refreshed.
    Cache& cache = OpenCache();
    // 12960000 seconds are 150 days of 86400, counted from the fixed time.
    EXPECT_EQ(cache.GetExpiration(), kNow + 12960000);
    EXPECT_EQ(ReadText(Shared() + "/__info"), std::to_string(kNow + 12960000) + "\n1\n0\n");
}

TEST_F(CacheTest, IndexDeletesExpiredFoldersAndOrdersByLastUse)
{
    // The limit is 150 days: at 151 the folder is deleted while indexing, at 149 it stays.
    std::string old = MakeBundle("old", kNow - 151 * kDay, 10);
    std::string recent = MakeBundle("recent", kNow - 149 * kDay, 100);
    std::string newest = MakeBundle("newest", kNow - kDay, 1000);
    // Without an "__info" the folder counts as used at time 0. It isn't deleted as expired, but it
    // sorts first and would be the first to be evicted.
    std::string undated = MakeBundle("undated", -1, 7);
    WriteText(Shared() + "/loose-file", "not a bundle");
    Cache& cache = OpenCache();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    std::vector<CacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].folderPath, undated);
    EXPECT_EQ(entries[0].lastUsed, 0);
    EXPECT_EQ(entries[1].folderPath, recent);
    EXPECT_EQ(entries[2].folderPath, newest);
    // Sizes of everything below a folder (the info text included).
    EXPECT_EQ(entries[2].folderBytes, 1000u + 23u);
    // 7 bytes without an info file, then 100 + 23 and 1000 + 23, which makes 1153. The loose file
    // next to the folders isn't counted.
    EXPECT_EQ(cache.GetBytesUsed(), 7u + 123u + 1023u);
    // The info file names the least recently used entry's time.
    EXPECT_EQ(ReadText(Shared() + "/__info"), std::to_string(kNow + 12960000) + "\n1\n0\n");

    // Moves the entry from first to last, since the newest of the others is a day old. The unknown
    // folder in the next call must neither fail nor add an entry.
    cache.UpdateTimestamp(undated, kNow);
    cache.UpdateTimestamp(Shared() + "/unknown", kNow);
    entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].folderPath, undated);
    EXPECT_EQ(entries[0].folderPath, recent);
}

TEST_F(CacheTest, EvictionSkipsFoldersInUseAndStopsWhenThereIsRoom)
{
    std::vector<std::string> folders;
    for (int i = 0; i < 4; ++i)
        folders.push_back(MakeBundle(std::string("b").append(std::to_string(i)), kNow - (10 - i) * kDay, 77)); // 100 bytes each
    Cache& cache = OpenCache();
    ASSERT_EQ(cache.GetBytesUsed(), 400u);

    // The limit leaves 50 bytes free, so a request for 200 needs 150 more, which is two folders of
    // 100. With all four in use nothing may be deleted and the request fails.
    cache.SetMaximumBytes(450);
    for (const std::string& f : folders)
        cache.MarkInUse(f);
    EXPECT_FALSE(cache.FreeSpace(200));
    EXPECT_EQ(cache.GetBytesUsed(), 400u);
    for (const std::string& f : folders)
        EXPECT_TRUE(fs::exists(f));

    // A set, not a count: one unmark after two marks frees the folder.
    cache.MarkInUse(folders[0]);
    cache.MarkUnused(folders[0]);
    cache.MarkUnused(folders[1]);
    // Deleting the first folder gives 150 free bytes and deleting the second gives 250, which is
    // enough, so the last two are left alone.
    EXPECT_TRUE(cache.FreeSpace(200));
    EXPECT_FALSE(fs::exists(folders[0]));
    EXPECT_FALSE(fs::exists(folders[1]));
    EXPECT_EQ(cache.GetBytesUsed(), 200u);
    EXPECT_EQ(cache.GetSpaceFree(), 250u);

    // The device decides with the default limit: only the shortfall is
    // evicted, least recently used first.
    for (const std::string& f : folders)
        cache.MarkUnused(f);
    // With a limit this large the free space on the device, faked as 1000 below, is what counts.
    cache.SetMaximumBytes(9223372036854775807ull);
    SetCacheDiskSpaceForTests(1000);
    EXPECT_EQ(cache.GetSpaceFree(), 1000u);
    EXPECT_TRUE(cache.FreeSpaceForDownload(900));
    EXPECT_TRUE(fs::exists(folders[2]));
    // 50 bytes are missing, so one folder of 100 goes. It is folders[2], last used eight days ago
    // against seven for folders[3].
    EXPECT_TRUE(cache.FreeSpaceForDownload(1050));
    EXPECT_FALSE(fs::exists(folders[2]));
    EXPECT_TRUE(fs::exists(folders[3]));
    // 200 bytes are missing and only 100 are left to evict. The request fails, but the last folder
    // has been given up by then.
    EXPECT_FALSE(cache.FreeSpaceForDownload(1200));
    EXPECT_EQ(cache.GetEntries().size(), 0u);
}

TEST_F(CacheTest, CleanRefusedWhileInUse)
{
    std::string a = MakeBundle("a", kNow, 5);
    Cache& cache = OpenCache();
    cache.MarkInUse(a);
    EXPECT_FALSE(cache.Clean());
    EXPECT_TRUE(fs::exists(a));
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    cache.MarkUnused(a);
    EXPECT_TRUE(cache.Clean());
    // Cleaning removes the "Shared" folder itself. Asking for a path with true, as below, creates
    // it again.
    EXPECT_FALSE(fs::exists(Shared()));
    EXPECT_EQ(cache.GetBytesUsed(), 0u);
    EXPECT_TRUE(cache.Clean()); // nothing left to delete
    EXPECT_EQ(cache.GetFolderPath("", true), Shared());
    EXPECT_TRUE(fs::is_directory(Shared()));
}

TEST_F(CacheTest, DownloadFolderMovesIntoPlace)
{
    LogCapture log;
    Cache& cache = OpenCache();
    std::string temp = GetCachingTempDirectory();
    ASSERT_FALSE(temp.empty());
    std::string name = fs::path(temp).filename().string();
    EXPECT_EQ(fs::path(temp).parent_path().string(), Root() + "/Temp");
    EXPECT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(GetCachingTempDirectory(), temp);

    WriteText(temp + "/__data", std::string(300, 'd'));
    uint32_t infoBytes = WriteBundleInfo(temp, {"__data"});
    ASSERT_EQ(infoBytes, 23u);
    std::string folder = cache.GetFolderPath("bundlefolder", false);
    // Called for its effect: it makes sure that "Shared", the parent of the move's target, exists.
    ASSERT_FALSE(cache.GetFolderPath("", true).empty());
    ASSERT_TRUE(MoveCacheFolder(temp, folder));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(ReadText(folder + "/__data"), std::string(300, 'd'));
    cache.MarkInUse(folder);
    // The cache is told the size and doesn't measure it here: 23 bytes of info and 300 of data
    // give the 323 checked next.
    cache.AddFolder(folder, infoBytes + 300);
    EXPECT_EQ(cache.GetBytesUsed(), 323u);

    // Onto an existing folder: refused, both left as they were.
    std::string second = GetCachingTempDirectory();
    WriteText(second + "/__data", "new");
    EXPECT_FALSE(MoveCacheFolder(second, folder));
    EXPECT_EQ(log.Count("Unable to move cache folder '" + second + "' to '" + folder + "': destination exists"), 1u);
    EXPECT_EQ(ReadText(second + "/__data"), "new");
    EXPECT_EQ(ReadText(folder + "/__data"), std::string(300, 'd'));
}

// A folder that cannot be made ends the attempts at once: one warning, no
// retries (here the base is a plain file).
TEST_F(CacheTest, UniqueTemporaryFolderGivesUpWhenCreatingFails)
{
    const std::string base = m_Scratch.Path() + "/plain";
    WriteText(base, "not a folder");
    LogCapture log;
    EXPECT_EQ(CreateUniqueTemporaryFolder(base, 100), "");
    // One entry although 100 attempts were allowed, so the first failure ended the loop.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.rfind("Failed to create temporary cache directory '" + base + "/", 0), 0u);

    const std::string folder = CreateUniqueTemporaryFolder(m_Scratch.Path(), 100);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(folder).filename().string().size(), 32u);
}

// Left-over downloads are deleted at start-up unless their "__lock" is held,
// here by flock(1) in another process.
TEST_F(CacheTest, StartUpKeepsOnlyLockedTemporaryFolders)
{
    std::string temp = Root() + "/Temp";
    std::string noLock = temp + "/a0";
    std::string unlocked = temp + "/a1";
    std::string locked = temp + "/a2";
    WriteText(noLock + "/__data", "x");
    WriteText(unlocked + "/__lock", "");
    WriteText(locked + "/__lock", "");
    WriteText(locked + "/__data", "y");
    std::string ready = m_Scratch.File("ready");
    pid_t pid = fork();
    if (pid == 0)
    {
        // Puts the child in a process group of its own, so that the kill further down reaches
        // flock and whatever it started, but not the test.
        setpgid(0, 0);
        // The script runs only once flock has the lock, so the "ready" file proves that it is
        // held. The sleep inherits the open lock file and keeps the lock.
        std::string script = "touch '" + ready + "'; exec sleep 20";
        execlp("flock", "flock", "-x", (locked + "/__lock").c_str(), "-c", script.c_str(), (char*)nullptr);
        // Reached only when flock can't be started. It leaves without running the test program's
        // own exit work in the forked copy.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && !fs::exists(ready); ++i)
        usleep(10000);
    ASSERT_TRUE(fs::exists(ready));

    // The first call creates the manager, and that is when the temporary folders are cleaned.
    GetCachingManager();
    EXPECT_FALSE(fs::exists(noLock));
    EXPECT_FALSE(fs::exists(unlocked));
    EXPECT_TRUE(fs::exists(locked + "/__data"));
    EXPECT_TRUE(GetCachingManager().IsCachingEnabled());
    EXPECT_TRUE(GetCachingManager().GetCompressCachedBundles());

    kill(-pid, SIGTERM);
    // This waits for flock alone. A process started by it may live a little longer with the lock,
    // which is why the loop below cleans repeatedly.
    waitpid(pid, nullptr, 0);
    // The lock goes with the last process of the group that held it.
    for (int i = 0; i < 200 && fs::exists(locked); ++i)
    {
        CleanCachingTempFolder();
        if (fs::exists(locked))
            usleep(10000);
    }
    EXPECT_FALSE(fs::exists(locked));
}

TEST_F(CacheTest, NoLibraryFolder)
{
    LogCapture log;
    SetLibraryFolderReportedForTests(false);
    // Without a library folder the root is empty and a cache path is just the relative name.
    EXPECT_EQ(GetCacheRoot(), "");
    EXPECT_EQ(GetCachePath("Shared", false), "Shared");
    SetLibraryFolderReportedForTests(true);
    // A file where the cache root should be: no temporary folder.
    WriteText(Root(), "in the way");
    EXPECT_EQ(GetCachingTempDirectory(), "");
    EXPECT_EQ(log.Count("Failed to get Caching Temp directory!"), 1u);
}
