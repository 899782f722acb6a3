/*
 * Tests the file system layer from single path entries up to moves of whole trees, on a scratch
 * folder and on the in-memory file system. An entry built from a path is bound to a handler, and
 * its operations go through that handler; the registry asks the newest mount first and falls back
 * to the local file system. The fixture creates the global file system before a test and destroys
 * it afterwards, while handlers that a test mounts are its own locals and must be unmounted before
 * it returns. Results on disk are checked with std::filesystem, plain streams and flock(1).
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandlerChain.h"
#include "Runtime/Files/FileSystemMoves.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "platform/ios/BackupExclusion.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zz-files-XXXXXX";
        m_Dir = mkdtemp(tmpl);
        CreateFileSystem();
    }
    void TearDown() override
    {
        DestroyFileSystem();
        std::error_code ec;
        // The error_code overload keeps teardown from throwing when something in the folder cannot
        // be removed.
        fs::remove_all(m_Dir, ec);
    }
    std::string P(const std::string& name) const { return m_Dir + "/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(P(name), std::ios::binary) << text;
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened also reads as an empty string, so compare against text that
        // is not empty.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string m_Dir;
};

// Claims every path holding its marker; counts what it was asked.
class MarkerHandler : public MemoryFileSystem
{
public:
    explicit MarkerHandler(const char* marker) : MemoryFileSystem(marker) {}
    std::string lastOwnsPath;
    bool OwnsPath(const char* path) override
    {
        // Noted before the base class decides, so a test sees the path exactly as it was handed
        // over, claimed or not.
        lastOwnsPath = path;
        return MemoryFileSystem::OwnsPath(path);
    }
};
} // namespace

TEST_F(FileSystemTest, EntryPathRules)
{
    // 1039 characters is the longest path kept whole, 1040 bytes with the terminator. The 1500
    // characters below are cut to that length without an error, so two long paths with the same
    // start can end up as one.
    std::string exact(1039, 'a');
    FileEntry keep(exact.c_str());
    EXPECT_EQ(std::strlen(keep.path), 1039u);
    std::string longer(1500, 'b');
    FileEntry cut(longer.c_str());
    EXPECT_EQ(std::string(cut.path), longer.substr(0, 1039));

    MarkerHandler marker("\\mark\\");
    GetFileSystem()->Mount(&marker);
    // The marker contains backslashes, which are gone from the stored path. Looking the handler up
    // after the conversion would miss it and fall back to the local one.
    FileEntry slashes("x\\mark\\b\\c.txt");
    EXPECT_STREQ(slashes.path, "x/mark/b/c.txt");
    // The handler is chosen for the path as written.
    EXPECT_EQ(marker.lastOwnsPath, "x\\mark\\b\\c.txt");
    EXPECT_EQ(slashes.handler, &marker);
    EXPECT_STREQ(slashes.GetFileName(), "c.txt");

    FileEntry copy(slashes);
    EXPECT_EQ(copy.handler, &marker);
    EXPECT_EQ(copy.handle, nullptr);
    GetFileSystem()->Unmount(&marker);

    // Closing an accessor that was never opened is a success, so cleanup code needs no check of
    // its own.
    FileAccessor never;
    EXPECT_TRUE(never.Close());
}

TEST_F(FileSystemTest, RegistryMountOrderAndMemoryUsers)
{
    FileSystem* reg = GetFileSystem();
    // All three claim the same prefix, so the handler that answers shows the mount order and
    // nothing else.
    MarkerHandler a("dup:/"), b("dup:/"), c("dup:/");
    EXPECT_EQ(reg->FindHandler("dup:/x"), reg->GetLocalFileSystem());
    EXPECT_TRUE(reg->Mount(&a));
    EXPECT_TRUE(reg->Mount(&b));
    EXPECT_TRUE(reg->Mount(&c));
    // Mounting b again is refused and does not move it to the front: c still answers below.
    EXPECT_FALSE(reg->Mount(&b));
    EXPECT_FALSE(reg->Mount(nullptr));
    EXPECT_EQ(reg->FindHandler("dup:/x"), &c);
    // Taking b out of the middle must leave c in front and a behind it.
    EXPECT_TRUE(reg->Unmount(&b));
    EXPECT_FALSE(reg->Unmount(&b));
    EXPECT_EQ(reg->FindHandler("dup:/x"), &c);
    EXPECT_TRUE(reg->Unmount(&c));
    EXPECT_EQ(reg->FindHandler("dup:/x"), &a);
    // The handlers are locals of this test, so the last one has to leave the registry before they
    // go out of scope.
    reg->Unmount(&a);

    std::string previous = reg->SetCurrentDirectory("/work/here");
    EXPECT_EQ(reg->ToAbsolutePath("sub/file"), "/work/here/sub/file");
    // Without the memory file system "mem:/x" is an ordinary relative name and gets the current
    // directory in front.
    EXPECT_EQ(reg->ToAbsolutePath("mem:/x"), "/work/here/mem:/x");
    reg->AcquireMemoryFileSystem();
    reg->AcquireMemoryFileSystem();
    // Users are counted: after two acquires and one release the file system is still mounted, and
    // the second release hands the prefix back to the local handler.
    reg->ReleaseMemoryFileSystem();
    EXPECT_EQ(reg->ToAbsolutePath("mem:/x"), "mem:/x");
    EXPECT_STREQ(reg->FindHandler("mem:/x")->GetName(), "Memory");
    reg->ReleaseMemoryFileSystem();
    EXPECT_STREQ(reg->FindHandler("mem:/x")->GetName(), "Local");
    reg->SetCurrentDirectory(previous.c_str());
}

TEST_F(FileSystemTest, ChainAsksTheLastAddedFirst)
{
    Write("both", "local");
    Write("onlylocal", "L");
    LocalFileSystemPosix* local = static_cast<LocalFileSystemPosix*>(GetFileSystem()->GetLocalFileSystem());
    // Given the scratch folder as its prefix, the memory file system claims the same paths as the
    // local one, so both members can answer for "both".
    MemoryFileSystem memory(m_Dir.c_str());
    std::string archived = "archived";
    memory.AddFileOverBytes(P("both").c_str(), archived.data(), archived.size());
    HandlerChain chain;
    chain.Add(local);
    chain.Add(&memory);
    FileEntry both;
    // The path is written in directly and then bound to the chain; building the entry from the
    // path would let the registry choose the handler instead.
    std::snprintf(both.path, sizeof(both.path), "%s", P("both").c_str());
    chain.BindEntry(both);
    EXPECT_TRUE(chain.Exists(both));
    // 8 is the length of "archived"; the local file holds "local" and would give 5.
    EXPECT_EQ(chain.Size(both), 8u);
    ASSERT_TRUE(chain.Open(both, kFileOpenRead, 0));
    // A successful open rebinds the entry to the member that opened it, so reads and the close
    // must go through the entry's handler, not the chain.
    EXPECT_EQ(both.handler, &memory);
    both.handler->Close(both);
    EXPECT_EQ(chain.ToAbsolutePath(P("x").c_str()), P("x"));

    FileEntry missing;
    std::snprintf(missing.path, sizeof(missing.path), "%s", P("nothing").c_str());
    chain.BindEntry(missing);
    EXPECT_FALSE(chain.Open(missing, kFileOpenRead, 0));
    // After a failed open the entry stays bound to the chain, ready for another try.
    EXPECT_EQ(missing.handler, &chain);
    EXPECT_EQ(missing.error, kFileErrorNotFound);

    FileEntry folder;
    std::snprintf(folder.path, sizeof(folder.path), "%s", m_Dir.c_str());
    DirectoryEntries list(kMemDynamicArray);
    EXPECT_TRUE(chain.Enumerate(folder, list, false, nullptr, 0));
    int bothCount = 0;
    for (const DirectoryEntry& e : list)
        bothCount += P("both") == e.path;
    // Enumeration lists what each member holds and does not merge: a path known to both comes out
    // twice, and callers must cope with duplicates.
    EXPECT_EQ(bothCount, 2);
}

TEST_F(FileSystemTest, LocalReadWriteAndOpenModes)
{
    Write("f", "hello");
    FileEntry e(P("f").c_str());
    ASSERT_TRUE(e.handler->Open(e, kFileOpenRead, 0));
    char buf[16];
    uint64_t got = 99;
    // Asking for 16 bytes of 5 is a success with a count of 5. The next read gets nothing and
    // returns false with error 0, which is how end of file differs from a real failure.
    ASSERT_TRUE(e.handler->Read(e, 16, buf, &got));
    EXPECT_EQ(got, 5u);
    EXPECT_FALSE(e.handler->Read(e, 16, buf, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(e.error, 0);
    // ReadAt follows another rule: an offset past the end, here 100 in a file of 5 bytes, succeeds
    // with a count of 0. Callers have to look at the count.
    EXPECT_TRUE(e.handler->ReadAt(e, 100, 4, buf, &got));
    EXPECT_EQ(got, 0u);
    e.handler->Close(e);

    FileAccessor append;
    ASSERT_TRUE(append.OpenPath(P("f").c_str(), kFileOpenAppend));
    append.Write(3, "!!!", &got);
    append.Close();
    EXPECT_EQ(Read(P("f")), "hello!!!");

    FileAccessor rw;
    // Read-write creates a missing file, whereas the plain read mode further down fails on one.
    ASSERT_TRUE(rw.OpenPath(P("created").c_str(), kFileOpenReadWrite));
    EXPECT_TRUE(fs::exists(P("created")));

    FileAccessor bad;
    EXPECT_FALSE(bad.OpenPath(P("missing").c_str(), kFileOpenRead));
    // A failed open still leaves a handler, which callers may ask for its name, but no handle.
    EXPECT_STREQ(bad.entry.handler->GetName(), "Local");
    EXPECT_EQ(bad.entry.handle, nullptr);
    EXPECT_EQ(bad.entry.error, kFileErrorNotFound);

    // With no bytes to carry over, a copy that creates its target on the first write would leave
    // none.
    Write("empty", "");
    FileEntry from(P("empty").c_str()), to(P("emptycopy").c_str());
    EXPECT_TRUE(from.handler->Copy(from, to));
    EXPECT_TRUE(fs::exists(P("emptycopy")));
}

TEST_F(FileSystemTest, LocalPaths)
{
    LocalFileSystemPosix* local = static_cast<LocalFileSystemPosix*>(GetFileSystem()->GetLocalFileSystem());
    EXPECT_EQ(local->ToAbsolutePath("~/x"), local->GetHomeFolder() + "/x");
    std::string out = "unchanged";
    // The trailing slash does not count as a level: the parent of "/a/b/" is "/a", not "/a/b".
    EXPECT_TRUE(local->GetParentDirectory("/a/b/", out));
    EXPECT_EQ(out, "/a");
    // The parent of a top-level path is the empty string, not "/", and the call still succeeds.
    EXPECT_TRUE(local->GetParentDirectory("/a", out));
    EXPECT_EQ(out, "");
    out = "unchanged";
    // Without a slash there is no parent: the answer is false and the output keeps its former
    // value.
    EXPECT_FALSE(local->GetParentDirectory("abc", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_STREQ(local->GetFileName("plain"), "plain");
    uint64_t bytes = 0;
    EXPECT_TRUE(local->GetAvailableDiskSpace(m_Dir.c_str(), bytes));
    EXPECT_FALSE(local->GetAvailableDiskSpace(P("missing/deeper").c_str(), bytes));
}

// The iOS handler answers with the sandbox's folders without being told them,
// follows a new sandbox root at once, and lets a test pin a folder.
TEST_F(FileSystemTest, IphoneFoldersFollowTheSandbox)
{
    LocalFileSystemHandler* local = static_cast<LocalFileSystemHandler*>(GetFileSystem()->GetLocalFileSystem());
    SetSandboxRoot(m_Dir.c_str());
    EXPECT_EQ(local->GetApplicationPath(), m_Dir + "/Zazav.app");
    EXPECT_EQ(local->GetApplicationContentsPath(), m_Dir + "/Zazav.app");
    EXPECT_EQ(local->GetDataFolder(), m_Dir + "/Zazav.app/Data");
    EXPECT_EQ(local->GetManagedFolder(), m_Dir + "/Zazav.app/Data/Managed");
    EXPECT_EQ(local->GetLibraryFolder(), m_Dir + "/Library");
    EXPECT_EQ(local->GetCachesFolder(), m_Dir + "/Library/Caches");
    // With the second flag off the platform reports no caches folder, and the handler answers with
    // an empty string instead of building a path.
    SetSandboxFoldersReported(true, false);
    EXPECT_EQ(local->GetCachesFolder(), "");
    SetSandboxFoldersReported(true, true);

    ApplicationFolders pinned;
    pinned.library = P("pinned");
    SetApplicationFolders(pinned);
    EXPECT_EQ(local->GetLibraryFolder(), P("pinned"));
    EXPECT_EQ(local->GetApplicationPath(), m_Dir + "/Zazav.app"); // empty fields still follow
    // A record with empty fields lifts the pin, and the library folder follows the sandbox again.
    SetApplicationFolders(ApplicationFolders());
    EXPECT_EQ(local->GetLibraryFolder(), m_Dir + "/Library");
    SetSandboxRoot(nullptr);

    // The backup flag is the platform's attribute.
    Write("f", "x");
    // The scratch folder may lie on a file system without user attributes. The expected values
    // below follow this probe, so the test holds either way.
    bool xattrs = setxattr(P("f").c_str(), "user.zz-probe", "1", 1, 0) == 0;
    FileEntry f(P("f").c_str());
    // 10 is 8 + 2: bit 3 is set in the mask and in the value, which turns the exclusion on.
    EXPECT_TRUE(local->SetFileFlags(f, 10, 10));
    EXPECT_EQ(PlatformIsExcludedFromBackup(P("f").c_str()), xattrs);
    EXPECT_EQ(IsExcludedFromBackup(P("f").c_str()), xattrs);
    // Bit 0 with a value of 0 does not clear the flag. That takes bit 3 in the mask, as in the
    // call with 8 and 0 further down.
    EXPECT_TRUE(local->SetFileFlags(f, 1, 0)); // changes nothing
    EXPECT_EQ(PlatformIsExcludedFromBackup(P("f").c_str()), xattrs);
    EXPECT_TRUE(local->SetFileFlags(f, 8, 0));
    EXPECT_FALSE(PlatformIsExcludedFromBackup(P("f").c_str()));
}

TEST_F(FileSystemTest, EnumerateFiltersOrderAndLinkLoops)
{
    fs::create_directories(P("d/sub"));
    for (const char* name : {"d/CVS", "d/.git", "d/notes~", "d/notes", "d/a.TMP", "d/sub/inner"})
        Write(name, "x");
    fs::create_directories(P("d/b.tmp"));
    FileSystem* reg = GetFileSystem();
    auto names = [&](uint32_t flags, bool recursive) {
        DirectoryEntries list(kMemDynamicArray);
        EXPECT_TRUE(reg->Enumerate(P("d").c_str(), list, recursive, flags));
        std::vector<std::string> out;
        // Skips the scratch folder and the 3 characters of "/d/", which leaves names relative to
        // d.
        for (const DirectoryEntry& e : list)
            out.push_back(e.path + m_Dir.size() + 3);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const char* n) {
        return std::find(v.begin(), v.end(), n) != v.end();
    };
    std::vector<std::string> junk = names(32, false);
    EXPECT_FALSE(has(junk, "CVS"));
    EXPECT_FALSE(has(junk, ".git"));
    EXPECT_FALSE(has(junk, "notes~"));
    EXPECT_TRUE(has(junk, "notes"));
    // Flag 64 drops the file a.TMP whatever the case of its ending, but keeps the folder b.tmp:
    // the rule applies to files.
    std::vector<std::string> temp = names(64, false);
    EXPECT_FALSE(has(temp, "a.TMP"));
    EXPECT_TRUE(has(temp, "b.tmp"));
    std::vector<std::string> all = names(0, true);
    auto at = std::find(all.begin(), all.end(), "sub");
    ASSERT_NE(at, all.end());
    // A folder comes directly before its contents; the order among siblings is left to the disk
    // and not checked.
    EXPECT_EQ(*(at + 1), "sub/inner");

    // A link back to an ancestor is listed but not followed.
    fs::create_directory_symlink(P("d"), P("d/sub/loop"));
    std::vector<std::string> looped = names(0, true);
    EXPECT_TRUE(has(looped, "sub/loop"));
    EXPECT_FALSE(has(looped, "sub/loop/sub"));
    FileEntry folder(P("d").c_str());
    // The lock check descends into folders too, so it has to come to an end in spite of the loop.
    EXPECT_FALSE(folder.IsFileLocked());

    // Deleting a link to a folder leaves the folder.
    fs::create_directories(P("target/keep"));
    fs::create_directory_symlink(P("target"), P("link"));
    FileEntry link(P("link").c_str());
    EXPECT_TRUE(link.Delete(true));
    EXPECT_TRUE(fs::exists(P("target/keep")));
    EXPECT_FALSE(fs::exists(P("link")));
    FileEntry d(P("d").c_str());
    // d still contains the link back to itself, so the recursive delete must remove that link as
    // an entry and not walk through it.
    EXPECT_TRUE(d.Delete(true));
    EXPECT_FALSE(fs::exists(P("d")));
}

TEST_F(FileSystemTest, LocksAgainstFlockTool)
{
    Write("locked", "x");
    fs::create_directories(P("folder/deep"));
    Write("folder/deep/locked", "y");
    std::string ready = P("ready");
    // flock(1) in another process holds an exclusive lock until killed.
    pid_t child = fork();
    if (child == 0)
    {
        setpgid(0, 0); // its own group, so the group ends together
        // flock runs this command only once it holds the lock, so the ready file proves that the
        // lock is in place. exec turns the shell into the sleep, leaving one process less to end.
        std::string cmd = "touch '" + ready + "'; exec sleep 30";
        execlp("flock", "flock", "-x", P("folder/deep/locked").c_str(), "sh", "-c", cmd.c_str(), (char*)nullptr);
        // Reached only when execlp fails. _exit ends the forked copy without running the test
        // program's exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // Waits at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(ready); ++i)
        usleep(10000);
    ASSERT_TRUE(fs::exists(ready));
    FileEntry held(P("folder/deep/locked").c_str());
    EXPECT_TRUE(held.IsFileLocked());
    FileEntry folder(P("folder").c_str());
    // The lock sits two levels down and still counts for the outer folder.
    EXPECT_TRUE(folder.IsFileLocked());
    // A refused lock must not leave a handle behind in the entry.
    EXPECT_FALSE(held.handler->Lock(held, kFileLockExclusive));
    EXPECT_EQ(held.handle, nullptr);
    setpgid(child, child);
    // The negative number signals the whole group. Ending flock alone would leave its command
    // running with the inherited descriptor, and the lock with it.
    kill(-child, SIGTERM); // flock and the shell it started hold the lock
    waitpid(child, nullptr, 0);
    // waitpid covers only flock itself; the command it started may take a moment longer to go, so
    // the lock is probed for up to about 2 seconds.
    for (int i = 0; i < 200 && std::system(("flock -n -x '" + P("folder/deep/locked") + "' true").c_str()) != 0; ++i)
        usleep(10000);
    FileEntry freed(P("folder/deep/locked").c_str());
    EXPECT_FALSE(freed.IsFileLocked());

    // Our lock, seen by flock(1) and by a second entry.
    FileEntry first(P("locked").c_str()), second(P("locked").c_str());
    ASSERT_TRUE(first.handler->Lock(first, kFileLockExclusive));
    std::string probe = "flock -n -x '" + P("locked") + "' true";
    EXPECT_NE(std::system(probe.c_str()), 0);
    // A flock lock belongs to the open file, not to the process, so a second open in this same
    // process is turned away as well.
    EXPECT_FALSE(second.handler->Lock(second, kFileLockExclusive));
    EXPECT_EQ(second.handle, nullptr);
    EXPECT_TRUE(first.handler->Lock(first, kFileLockRelease));
    EXPECT_EQ(std::system(probe.c_str()), 0);
    EXPECT_TRUE(second.handler->Lock(second, kFileLockShared));
    EXPECT_TRUE(second.handler->Lock(second, kFileLockRelease));
}

TEST_F(FileSystemTest, MovesWithinAndAcrossHandlers)
{
    MemoryFileSystem* memory = GetFileSystem()->AcquireMemoryFileSystem();
    Write("a", "AAA");
    {
        FileEntry from(P("a").c_str()), to(P("b").c_str());
        EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
        EXPECT_EQ(Read(P("b")), "AAA");
    }
    {
        // Disk to memory cannot be a rename, so the bytes are carried over and the source is
        // removed afterwards.
        FileEntry from(P("b").c_str()), to("mem:/b");
        EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
        EXPECT_FALSE(fs::exists(P("b")));
        EXPECT_EQ(to.Size(), 3u);
    }
    // A folder across handlers: copied, the source moved aside and deleted.
    fs::create_directories(P("tree/sub"));
    Write("tree/one", "1");
    Write("tree/sub/two", "22");
    {
        FileEntry from(P("tree").c_str()), to("mem:/tree");
        EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
        EXPECT_FALSE(fs::exists(P("tree")));
        // Neither the source nor the name it was moved aside to may remain once the move has
        // succeeded.
        EXPECT_FALSE(fs::exists(P("tree.tmp")));
        FileEntry two("mem:/tree/sub/two");
        EXPECT_EQ(two.Size(), 2u);
    }
    // Replace keeps the old target as ".bak" until the move succeeded.
    Write("new", "NEW");
    Write("old", "OLD");
    {
        FileEntry from(P("new").c_str()), to(P("old").c_str());
        memory->AddFileOverBytes("mem:/unused", nullptr, 0);
        EXPECT_TRUE(MoveFileOrDirectory(from, to, kFileMoveReplace));
        EXPECT_EQ(Read(P("old")), "NEW");
        EXPECT_FALSE(fs::exists(P("old.bak")));
    }
    // A failed cross-handler copy keeps a target that stood before.
    fs::create_directories(P("kept"));
    Write("kept/mine", "mine");
    {
        // The source does not exist, so the copy has nothing to bring while the target folder
        // already holds a file.
        FileEntry from("mem:/nothing-here"), to(P("kept").c_str());
        EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
        // The error left on the source tells of crossing handlers, not of a file that was not
        // found.
        EXPECT_EQ(from.error, kFileErrorDifferentDevice);
        EXPECT_EQ(Read(P("kept/mine")), "mine");
    }
    // Copying an empty folder creates it.
    fs::create_directories(P("emptydir"));
    {
        FileEntry from(P("emptydir").c_str()), to("mem:/emptydir");
        EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    }
    GetFileSystem()->ReleaseMemoryFileSystem();
}

TEST(MemoryFiles, RingBufferCarriesBytesBetweenThreads)
{
    RingBufferMemoryFileData* ring = NewWithLabel<RingBufferMemoryFileData>(kMemFile, kMemFile, false);
    const size_t kTotal = 300000;
    std::thread writer([&] {
        std::vector<uint8_t> chunk(10000);
        for (size_t at = 0; at < kTotal; at += chunk.size())
        {
            // Each byte depends on its absolute position, so lost, doubled or shifted bytes show
            // up. The pattern repeats after 256 bytes, since 7 is odd.
            for (size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = uint8_t((at + i) * 7);
            EXPECT_EQ(ring->WriteAtEnd(chunk.size(), chunk.data()), chunk.size());
        }
        ring->EndOfWriting();
    });
    std::vector<uint8_t> got(5000);
    size_t pos = 0, bad = 0;
    while (pos < kTotal)
    {
        // A read may return fewer bytes than asked for but waits for at least one, so the loop
        // moves on by n and not by the buffer's size.
        uint64_t n = ring->Read(pos, got.size(), got.data());
        ASSERT_GT(n, 0u);
        for (uint64_t i = 0; i < n; ++i)
            bad += got[i] != uint8_t((pos + i) * 7);
        pos += n;
        // Left out, the writer would stop at its limit and the reader would then wait for bytes
        // that never come.
        ring->ReleaseBefore(pos); // the writer needs the room: limit of 4 blocks
    }
    writer.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(ring->GetSize(), kTotal);
    // Writing has ended, so a read at the end returns 0 instead of waiting for more.
    EXPECT_EQ(ring->Read(kTotal, 10, got.data()), 0u);
    ring->Release();

    MultiBlocksMemoryFileData* multi = NewWithLabel<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192u);
    MemoryFile file(multi, 2);
    // The file holds a reference of its own, so the test's can go at once; from here on the data
    // lives as long as the file.
    multi->Release();
    std::vector<uint8_t> data(20000, 5);
    uint64_t n = 0;
    // Starting at 100 in an empty file leaves a gap from 0 to 99 that must read as zeros, and the
    // size becomes 100 + 20000 = 20100.
    ASSERT_TRUE(file.WriteAt(100, data.size(), data.data(), &n));
    EXPECT_EQ(file.Size(), 20100u);
    // Filled with 9 beforehand, so a zero found in the gap must have come from the read.
    std::vector<uint8_t> back(20100, 9);
    ASSERT_TRUE(file.ReadAt(0, back.size(), back.data(), &n));
    EXPECT_EQ(back[99], 0);
    EXPECT_EQ(back[100], 5);
    EXPECT_EQ(back[20099], 5);
}
