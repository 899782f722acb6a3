/*
 * Checks the path-based file helpers and the File record: whole-file reads and writes, positions,
 * retried opens, locks, folder listings, the backup flag and the player's folders. Each test gets
 * a fresh scratch folder, and many results are compared with plain streams, raw attributes or
 * flock(1) in another process. The current directory, the console hook and the sandbox settings
 * are shared by the whole process. TearDown resets the hook and the sandbox, but a test that
 * changes the current directory has to put it back itself.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Files/DataFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"

extern char** environ;

namespace
{
// Collects what the console hook receives. The fixture does not empty it, so a test clears it
// before checking.
std::string g_Console;
bool CaptureConsole(int, const char* format, va_list args)
{
    char buffer[4096];
    // Longer messages are cut at 4095 characters, with the terminator still in place.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console += buffer;
    return false;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class FilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        char pattern[] = "/tmp/zz-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        // Reset here as well as in the tests, because a failed ASSERT leaves a test before its own
        // reset runs.
        SetConsoleHook(nullptr);
        SetSandboxRoot(nullptr);
        SetSandboxFoldersReported(true, true);
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string P(const char* name) const { return m_Root + "/" + name; }
    std::string m_Root;
};

// flock(1) holding an exclusive lock on a file from another process group.
class PeerLock
{
public:
    explicit PeerLock(const std::string& path)
    {
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Group 0 gives the child a new group whose number is its own pid, which is what Stop
        // signals.
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // The sleep inherits the locked descriptor, and its 30 seconds bound the lock even if Stop
        // never runs.
        const char* argv[] = {"flock", "-x", path.c_str(), "sleep", "30", nullptr};
        // The spawn returns before flock has taken the lock, so a test must wait for the lock
        // itself, not just for ok().
        m_Ok = posix_spawnp(&m_Pid, "flock", nullptr, &attr, const_cast<char* const*>(argv), environ) == 0;
        posix_spawnattr_destroy(&attr);
    }
    ~PeerLock() { Stop(); }
    void Stop()
    {
        // The destructor calls Stop again after an explicit call. The check on the pid matters
        // then, since kill with 0 would signal the test's own group.
        if (m_Ok && m_Pid > 0)
        {
            kill(-m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
            m_Pid = 0;
        }
    }
    bool ok() const { return m_Ok; }

private:
    pid_t m_Pid = 0;
    bool m_Ok = false;
};

bool WaitUntilLocked(const std::string& path)
{
    // Tries for about 2 seconds, 400 times 5 ms, and then answers false instead of hanging.
    for (int i = 0; i < 400; ++i)
    {
        if (IsFileLocked(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Local files whose name ends in ".shrinking" report 10 bytes more than they
// hold, as if they shrank between the size query and the read.
class ShrinkingFileSystem : public LocalFileSystemPosix
{
public:
    bool OwnsPath(const char* path) override
    {
        size_t n = std::strlen(path);
        // ".shrinking" has 10 characters; the strict comparison asks for at least one more in
        // front of it.
        return n > 10 && std::strcmp(path + n - 10, ".shrinking") == 0;
    }
    uint64_t Size(FileEntry& entry) override { return LocalFileSystemPosix::Size(entry) + 10; }
};

// Answers 0 if the lock was free, 1 if another holder has it, and -1 if the command did not exit
// normally. A lock it obtains is gone again when flock exits.
int PeerTryLock(const std::string& path)
{
    std::string command = "flock -n -x '" + path + "' true";
    int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
} // namespace

TEST_F(FilesTest, WholeFileReadsAndWrites)
{
    // The length is given because of the zero byte inside: without it the string would end after
    // the 17 characters before that byte, not hold all 24.
    const std::string text = std::string("line one\nline two\0binary", 24);
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), P("a.txt")));
    EXPECT_EQ(ReadAll(P("a.txt")), text);
    std::string back = "junk";
    EXPECT_TRUE(ReadTextFile(back, P("a.txt")));
    EXPECT_EQ(back, text);
    EXPECT_EQ(GetFileLength(P("a.txt")), text.size());

    char part[4] = {};
    // Offset 5 skips "line ", and the next 3 bytes are "one".
    EXPECT_TRUE(ReadFromFile(P("a.txt"), part, 5, 3));
    EXPECT_EQ(std::string(part, 3), "one");
    // 22 + 4 is 26, past the 24 bytes there are. This helper fails on a short range and does not
    // report a count.
    EXPECT_FALSE(ReadFromFile(P("a.txt"), part, 22, 4)); // runs past the end
    back = "junk";
    // On failure the output is emptied, so old text cannot pass for the file's content.
    EXPECT_FALSE(ReadTextFile(back, P("missing.txt")));
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(WriteBytesToFile("", 0, P("empty")));
    EXPECT_TRUE(ReadTextFile(back, P("empty")));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(WriteBytesToFile("x", 1, P("no/such/folder/file")));
}

TEST_F(FilesTest, ReadTextFileOfAShrinkingFileFails)
{
    ShrinkingFileSystem shrinking;
    ASSERT_TRUE(GetFileSystem()->Mount(&shrinking));
    WriteFile(P("log.shrinking"), "0123456789abcdef");
    std::string text = "junk";
    // The size query says 16 + 10 = 26 bytes and the read delivers 16. The mismatch is a failure
    // and the text comes back empty, not padded.
    EXPECT_FALSE(ReadTextFile(text, P("log.shrinking")));
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(GetFileSystem()->Unmount(&shrinking));
    // The same file now reads well, which shows that the failure came from the reported size
    // alone.
    EXPECT_TRUE(ReadTextFile(text, P("log.shrinking")));
    EXPECT_EQ(text, "0123456789abcdef");
}

TEST_F(FilesTest, PathQueries)
{
    WriteFile(P("f"), "x");
    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    EXPECT_TRUE(FileExists(P("f")));
    EXPECT_FALSE(FileExists(P("d")));
    EXPECT_TRUE(IsDirectoryCreated(P("d")));
    EXPECT_FALSE(IsDirectoryCreated(P("f")));
    EXPECT_TRUE(PathExists(P("d")));
    EXPECT_FALSE(PathExists(""));
    EXPECT_FALSE(PathExists(P("none")));
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath("x"));

    std::string previous = SetCurrentDirectory(m_Root);
    EXPECT_EQ(ResolveFileSystemPath("f"), P("f"));
    EXPECT_TRUE(FileExists("f"));
    SetCurrentDirectory(previous);
}

TEST_F(FilesTest, FileRecordCountsAndPositions)
{
    File f;
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Open(P("missing"), kFileOpenRead));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.Close());

    ASSERT_TRUE(f.Open(P("rec"), kFileOpenWrite));
    EXPECT_TRUE(f.Write("0123456789", 10));
    EXPECT_TRUE(f.Write("abc", 3));
    // The count adds up over the writes, 10 + 3, and starts again at 0 with the next open.
    EXPECT_EQ(f.GetTransferred(), 13u);
    EXPECT_TRUE(f.Close());

    ASSERT_TRUE(f.Open(P("rec"), kFileOpenRead));
    EXPECT_EQ(f.GetTransferred(), 0u);
    EXPECT_EQ(f.GetLength(), 13u);
    char b[16] = {};
    EXPECT_EQ(f.ReadAt(8, b, 4), 4u);
    EXPECT_EQ(std::string(b, 4), "89ab");
    // ReadAt moves the position along: 8 + 4 = 12.
    EXPECT_EQ(f.GetPosition(), 12u);
    // Only bytes 11 and 12 are left, so 2 comes back, where ReadFromFile would fail on such a
    // range.
    EXPECT_EQ(f.ReadAt(11, b, 10), 2u); // short at the end
    EXPECT_EQ(f.GetPosition(), 13u);
    // Reopening closes what the record held.
    ASSERT_TRUE(f.Open(P("rec"), kFileOpenRead));
    EXPECT_EQ(f.Read(b, 5), 5u);
    // The two ReadAt calls before the reopening moved 6 bytes, and they no longer count.
    EXPECT_EQ(f.GetTransferred(), 5u);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(FilesTest, OpenRetriesFourTimes)
{
    File f;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.Open(P("late"), kFileOpenRead, kFileFlagRetryOpen));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The waits add up to 0.8 s; the bound is a little lower to allow for coarse timing.
    EXPECT_GE(seconds, 0.75); // four sleeps of 0.2 s
    EXPECT_FALSE(f.IsOpen());

    // A file that appears during the retries is opened.
    std::thread creator([&] {
        // 300 ms falls between the retries at about 0.2 s and 0.4 s, so the first attempts still
        // miss the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        WriteFile(P("late"), "here");
    });
    EXPECT_TRUE(f.Open(P("late"), kFileOpenRead, kFileFlagRetryOpen));
    creator.join();
    char b[4];
    EXPECT_EQ(f.Read(b, 4), 4u);
    f.Close();
}

TEST_F(FilesTest, LocksAgainstFlockPeer)
{
    WriteFile(P("lock"), "x");
    ASSERT_EQ(mkdir(P("tree").c_str(), 0755), 0);
    WriteFile(P("tree/inner"), "y");

    File mine;
    ASSERT_TRUE(mine.Open(P("lock"), kFileOpenRead));
    // Having the file open is not a lock; the query looks for a lock that somebody holds.
    EXPECT_FALSE(IsFileLocked(P("lock")));
    ASSERT_TRUE(mine.Lock(kFileLockExclusive));
    EXPECT_EQ(PeerTryLock(P("lock")), 1); // flock(1) cannot take it
    EXPECT_TRUE(mine.Lock(kFileLockRelease));
    EXPECT_EQ(PeerTryLock(P("lock")), 0);
    char b;
    EXPECT_EQ(mine.ReadAt(0, &b, 1), 1u); // unlocking left the stream open
    mine.Close();

    {
        PeerLock peer(P("tree/inner"));
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(WaitUntilLocked(P("tree/inner")));
        EXPECT_TRUE(IsFileLocked(P("tree"))); // any locked entry, recursively
        File other;
        // The lock is advisory: another process can still open the file, and only its attempt to
        // lock is refused.
        ASSERT_TRUE(other.Open(P("tree/inner"), kFileOpenRead));
        EXPECT_FALSE(other.Lock(kFileLockExclusive));
        peer.Stop();
        // The killed group's sleep may hold the descriptor a moment longer.
        for (int i = 0; i < 400 && IsFileLocked(P("tree")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(IsFileLocked(P("tree")));
        EXPECT_TRUE(other.Lock(kFileLockExclusive));
        EXPECT_TRUE(other.Close()); // the lock goes with it
        EXPECT_EQ(PeerTryLock(P("tree/inner")), 0);
    }
    // A path that does not exist counts as not locked.
    EXPECT_FALSE(IsFileLocked(P("missing")));
}

TEST_F(FilesTest, DirectoriesCreateDeleteAndList)
{
    g_Console.clear();
    SetConsoleHook(CaptureConsole);
    EXPECT_TRUE(CreateDirectory(P("d")));
    EXPECT_TRUE(CreateDirectory(P("d"))); // exists as a directory
    WriteFile(P("file"), "x");
    EXPECT_FALSE(CreateDirectory(P("file")));
    // Neither the folder that was there nor the file in the way writes to the console; the missing
    // parent below does.
    EXPECT_TRUE(g_Console.empty());
    EXPECT_FALSE(CreateDirectory(P("no/parent")));
    // rfind from position 0 can match only at the start, which makes it a test for the prefix.
    EXPECT_EQ(g_Console.rfind("CreateDirectory '" + P("no/parent") + "' failed: ", 0), 0u) << g_Console;
    EXPECT_NE(g_Console.find("(current dir: "), std::string::npos);
    EXPECT_TRUE(CreateDirectoryRecursive(P("x/y/z")));
    EXPECT_TRUE(IsDirectoryCreated(P("x/y/z")));
    SetConsoleHook(nullptr);

    WriteFile(P("d/b"), "1");
    WriteFile(P("d/.hidden"), "2");
    WriteFile(P("d/A"), "3");
    ASSERT_EQ(mkdir(P("d/sub").c_str(), 0755), 0);
    std::set<std::string> names;
    // The base is the parent of the listed folder, so the names keep their "d/".
    ASSERT_TRUE(GetFolderContents(P("d"), names, kFolderContentsRelativeToBase, m_Root));
    EXPECT_EQ(names, (std::set<std::string>{"d/.hidden", "d/A", "d/b", "d/sub"}));
    names.clear();
    ASSERT_TRUE(GetFolderContents(P("d"), names, kFolderContentsFullPath));
    // The set sorts by character code: "." is 46, "A" 65 and "b" 98, so the hidden file comes
    // first.
    EXPECT_EQ(*names.begin(), P("d/.hidden"));
    EXPECT_EQ(names.size(), 4u);
    std::string previous = SetCurrentDirectory(P("d"));
    names.clear();
    ASSERT_TRUE(GetFolderContents(P("d"), names, kFolderContentsRelativeToCurrentDirectory));
    EXPECT_EQ(names, (std::set<std::string>{".hidden", "A", "b", "sub"}));
    SetCurrentDirectory(previous);

    // A linked directory is removed without descending into its target.
    ASSERT_EQ(symlink(P("x").c_str(), P("d/sub/link").c_str()), 0);
    // Despite its name the call removes a folder with everything in it, here including a link that
    // points to x.
    EXPECT_TRUE(DeleteFile(P("d")));
    EXPECT_FALSE(PathExists(P("d")));
    EXPECT_TRUE(IsDirectoryCreated(P("x/y/z")));
    EXPECT_TRUE(DeleteFile(P("file")));
    EXPECT_FALSE(DeleteFile(P("file")));
}

// Folders of the in-memory file system never reach the disk: creating one
// with its parents stops at the memory root, whatever the current folder.
TEST_F(FilesTest, MemoryFoldersAreNeverCreatedOnDisk)
{
    FileSystem* fs = GetFileSystem();
    ASSERT_NE(fs->AcquireMemoryFileSystem(), nullptr);
    // The scratch folder is made current so that a stray "mem:" folder on disk would turn up where
    // the stat below looks.
    const std::string previous = SetCurrentDirectory(m_Root);
    EXPECT_TRUE(CreateDirectoryRecursive("mem:/ZazavAssetBundle/CAB-1"));
    // The parent exists since the call above, and asking for it again is a success.
    EXPECT_TRUE(CreateDirectoryRecursive("mem:/ZazavAssetBundle"));
    SetCurrentDirectory(previous);
    fs->ReleaseMemoryFileSystem();
    struct stat st;
    // stat goes straight to the disk, so a folder held only in memory cannot influence the answer.
    EXPECT_NE(stat(P("mem:").c_str(), &st), 0) << "a folder \"mem:\" was made in the current folder";
    // Local folders still get their parents.
    EXPECT_TRUE(CreateDirectoryRecursive(P("a/b")));
    EXPECT_TRUE(IsDirectoryCreated(P("a/b")));
}

TEST_F(FilesTest, BackupExclusionThroughFileFlags)
{
    WriteFile(P("f"), "x");
    EXPECT_TRUE(SetFileFlags(P("f"), 4, 4)); // neither bit 0 nor bit 3: nothing to do
    if (setxattr(P("f").c_str(), "user.zz-probe", "1", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
    {
        // Where the disk has no such attributes, setting the flag still reports success, so
        // callers do not learn that it was not stored.
        EXPECT_TRUE(SetFileFlags(P("f"), 1, 1));
        GTEST_SKIP() << "no extended attributes here";
    }
    unsigned char v = 0;
    EXPECT_TRUE(SetFileFlags(P("f"), 1, 1));
    // getxattr returns the size of the value, 1 byte. On Linux an ordinary process may set such
    // attributes only under the "user." prefix.
    EXPECT_EQ(getxattr(P("f").c_str(), "user.com.apple.MobileBackup", &v, 1), 1);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(SetFileFlags(P("f"), 8, 0)); // bit 3 in the mask: clears it
    // A negative answer means that the attribute is gone; a stored zero would return 1.
    EXPECT_LT(getxattr(P("f").c_str(), "user.com.apple.MobileBackup", &v, 1), 0);
}

TEST_F(FilesTest, PlayerFolders)
{
    SetSandboxRoot(m_Root.c_str());
    ConfigureApplicationFoldersFromSandbox();
    EXPECT_EQ(GetDataFolder(), m_Root + "/Zazav.app/Data");
    EXPECT_EQ(GetStreamingAssetsFolder(), m_Root + "/Zazav.app/Data/Raw");
    EXPECT_EQ(GetSharedFolder(), "Shared");
    EXPECT_FALSE(PathExists(m_Root + "/Documents"));
    // Asking for the folder is what creates it: the line before found none.
    EXPECT_EQ(GetPersistentDataFolder(), m_Root + "/Documents"); // created
    EXPECT_TRUE(IsDirectoryCreated(m_Root + "/Documents"));
    EXPECT_EQ(GetTemporaryCacheFolder(), m_Root + "/Library/Caches");
    EXPECT_TRUE(IsDirectoryCreated(m_Root + "/Library/Caches"));

    SetSandboxFoldersReported(false, false);
    // An unreported folder reads as empty, and nothing is created for it.
    EXPECT_EQ(GetPersistentDataFolder(), "");
    EXPECT_EQ(GetTemporaryCacheFolder(), "");
    SetSandboxFoldersReported(true, true);

    // A documents folder that cannot be created reads as empty.
    WriteFile(P("blocker"), "x");
    // The root is now a plain file, so no Documents folder can be made beneath it.
    SetSandboxRoot(P("blocker").c_str());
    SetConsoleHook(CaptureConsole);
    EXPECT_EQ(GetPersistentDataFolder(), "");
    SetConsoleHook(nullptr);
    SetSandboxRoot(nullptr);
    // TearDown resets the sandbox but does not configure the folders again, so that is done here,
    // after the root has been cleared.
    ConfigureApplicationFoldersFromSandbox();
}
