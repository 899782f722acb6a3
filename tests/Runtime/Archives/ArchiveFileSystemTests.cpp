/*
 * Checks that nodes inside archives can be found, opened, read and listed as files under a mount
 * point, first on a standalone ArchiveFileSystem and then through the global file system. The
 * fixture creates the global file system before each test and destroys it afterwards. Tests pack
 * byte arrays into an archive in a scratch folder, then mount it by path or open readers on it and
 * add those. The last test mounts a player data archive and reads through the handler chain, where
 * archived and loose files compete for the same name.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveFileSystem.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/PlayerDataArchive.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandlerChain.h"
#include "tests/support/LogCapture.h"

namespace
{
class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }

    std::string WriteArchive(const std::string& name, const std::vector<std::pair<std::string, Bytes>>& files)
    {
        Bytes data;
        std::vector<TestNode> nodes;
        for (const auto& f : files)
        {
            // The offset is the data size before this file is appended, so nodes lie end to end.
            // For the first test, level0 takes 0 to 9999, while the empty sub and the 10-byte
            // sub/x.res both start at 10000. Names without a dot get flag 4.
            nodes.push_back({data.size(), f.second.size(), f.first.find('.') == std::string::npos ? 4u : 0u, f.first});
            data.insert(data.end(), f.second.begin(), f.second.end());
        }
        return m_Scratch.Write(name, BuildFSArchive(Lz4Blocks(data, 4096), nodes));
    }

    static Bytes ReadAll(FileEntry& entry)
    {
        FileAccessor f;
        Bytes out;
        // A failed open gives an empty result, the same as an empty file would.
        if (!f.Open(entry, kFileOpenRead))
            return out;
        out.resize(f.Size());
        uint64_t got = 0;
        f.Read(out.size(), out.data(), &got);
        // Trims the buffer to the bytes actually read, so a short read shows up as a size mismatch
        // in the comparison.
        out.resize(got);
        return out;
    }

    ScratchFolder m_Scratch;
};
} // namespace

TEST_F(ArchiveFileSystemTest, NodesByMountPointSeekAndReadRules)
{
    Bytes level0 = PatternBytes(10000, 1);
    std::string path = WriteArchive("a", {{"level0", level0}, {"sub", {}}, {"sub/x.res", PatternBytes(10, 2)}});
    ArchiveFileSystem fs("/data/");
    ASSERT_TRUE(fs.Mount(path.c_str()));
    EXPECT_FALSE(fs.Mount(path.c_str())); // once per path
    EXPECT_EQ(fs.GetMountPoint(), "/data");
    // A node answers to its full path and to its name relative to the mount point.
    for (const char* p : {"/data/level0", "level0"})
    {
        FileEntry e;
        std::snprintf(e.path, sizeof(e.path), "%s", p);
        fs.BindEntry(e);
        EXPECT_TRUE(fs.Exists(e)) << p;
        EXPECT_EQ(fs.Size(e), level0.size());
    }
    // OwnsPath accepts the mount point in the middle of a path, but Exists does not find a node
    // that way.
    FileEntry middle;
    std::snprintf(middle.path, sizeof(middle.path), "x/data/level0");
    EXPECT_TRUE(fs.OwnsPath(middle.path));
    EXPECT_FALSE(fs.Exists(middle));

    FileEntry e;
    std::snprintf(e.path, sizeof(e.path), "/data/level0");
    EXPECT_FALSE(fs.Open(e, kFileOpenWrite, 0));
    ASSERT_TRUE(fs.Open(e, kFileOpenRead, 0));
    // The end itself is not a valid position: 10000 is refused for a 10000-byte node.
    EXPECT_FALSE(fs.Seek(e, level0.size(), kFileSeekBegin));
    // Seeking from the end counts backwards, so 1 lands on offset 9999, the last byte.
    ASSERT_TRUE(fs.Seek(e, 1, kFileSeekEnd));
    uint8_t last = 0;
    uint64_t got = 0;
    ASSERT_TRUE(fs.Read(e, 1, &last, &got));
    EXPECT_EQ(last, level0.back());
    EXPECT_FALSE(fs.ReadAt(e, level0.size() + 1, 1, &last, &got));
    EXPECT_EQ(got, 0u);
    // Offset 5000 falls in the second 4096-byte block, so this read does not start on a block
    // boundary.
    Bytes mid(100);
    ASSERT_TRUE(fs.ReadAt(e, 5000, 100, mid.data(), &got));
    EXPECT_TRUE(std::equal(mid.begin(), mid.end(), level0.begin() + 5000));
    EXPECT_TRUE(fs.Close(e));
    EXPECT_FALSE(fs.Close(e));

    DirectoryEntries top(kMemDynamicArray), all(kMemDynamicArray), sub(kMemDynamicArray);
    FileEntry root;
    std::snprintf(root.path, sizeof(root.path), "/data/");
    // Without recursion only level0 and sub are listed; the recursive call adds sub/x.res.
    ASSERT_TRUE(fs.Enumerate(root, top, false, nullptr, 0));
    EXPECT_EQ(top.size(), 2u);
    ASSERT_TRUE(fs.Enumerate(root, all, true, nullptr, 0));
    EXPECT_EQ(all.size(), 3u);
    EXPECT_STREQ(all[0].path, "/data/level0");
    FileEntry subEntry;
    std::snprintf(subEntry.path, sizeof(subEntry.path), "sub");
    ASSERT_TRUE(fs.Enumerate(subEntry, sub, false, nullptr, 0));
    ASSERT_EQ(sub.size(), 1u);
    // Listed paths keep the form of the folder asked for: a relative folder gives relative paths.
    EXPECT_STREQ(sub[0].path, "sub/x.res");
}

TEST_F(ArchiveFileSystemTest, LaterArchiveHidesKeyAndRemovalDropsIt)
{
    ArchiveStorageReader* a = ArchiveStorageReader::Create();
    ArchiveStorageReader* b = ArchiveStorageReader::Create();
    ASSERT_EQ(a->OpenArchive(WriteArchive("a", {{"k", Bytes(10, 1)}}).c_str()), 0);
    ASSERT_EQ(b->OpenArchive(WriteArchive("b", {{"k", Bytes(20, 2)}}).c_str()), 0);
    a->ReleaseFile();
    b->ReleaseFile();
    {
        // The inner scope destroys the file system before the test drops its own references to the
        // readers.
        ArchiveFileSystem fs("archive:");
        fs.AddReader(a);
        fs.AddReader(b);
        FileEntry e;
        std::snprintf(e.path, sizeof(e.path), "archive:/k");
        fs.BindEntry(e);
        EXPECT_EQ(fs.Size(e), 20u);
        fs.RemoveReader(b);
        // Removing b does not bring back the node k of a: the key goes away with the reader that
        // held it last.
        EXPECT_FALSE(fs.Exists(e));
        // Reader a still counts as an archive although k can no longer be found.
        EXPECT_TRUE(fs.HasArchives());
        fs.RemoveReader(a);
        EXPECT_FALSE(fs.HasArchives());
    }
    a->Release();
    b->Release();
}

TEST_F(ArchiveFileSystemTest, OpeningANodeWhoseArchiveVanishedFails)
{
    std::string path = WriteArchive("gone", {{"n", Bytes(100, 3)}});
    ArchiveFileSystem fs("/m");
    ASSERT_TRUE(fs.Mount(path.c_str()));
    // Mounting has already read the directory, so the node is still known, and only opening it
    // needs the file. On POSIX systems a descriptor kept open would survive the removal, so the
    // failure also shows that Mount holds none.
    std::remove(path.c_str());
    LogCapture log;
    FileEntry e;
    std::snprintf(e.path, sizeof(e.path), "/m/n");
    EXPECT_FALSE(fs.Open(e, kFileOpenRead, 0));
    EXPECT_EQ(e.handle, nullptr);
    EXPECT_TRUE(log.Contains("Unable to open archive file: "));
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveIsServedInFrontOfLooseFiles)
{
    std::string dataFolder = m_Scratch.Path();
    Bytes packed = PatternBytes(3000, 4);
    // The same name exists loose with 5 bytes and packed with 3000, so the content read back tells
    // which one was served.
    m_Scratch.Write("globalgamemanagers", Bytes(5, 'L'));
    m_Scratch.Write("loose.txt", Bytes(7, 'x'));
    std::string archive = WriteArchive("data.rizad3o", {{"globalgamemanagers", packed}});

    // A missing archive installs nothing; the loose files stay in use.
    MountPlayerDataArchive(dataFolder.c_str(), (dataFolder + "/missing.rizad3o").c_str());
    EXPECT_FALSE(GetFileSystem()->HasPlayerDataArchive());
    {
        LogCapture log;
        std::string bad = m_Scratch.Write("bad.rizad3o", Bytes(40, 'Q'));
        MountPlayerDataArchive(dataFolder.c_str(), bad.c_str());
        EXPECT_FALSE(GetFileSystem()->HasPlayerDataArchive());
        EXPECT_TRUE(log.Contains("Unable to read header from archive file: "));
    }
    MountPlayerDataArchive(dataFolder.c_str(), archive.c_str());
    ASSERT_TRUE(GetFileSystem()->HasPlayerDataArchive());
    EXPECT_STREQ(GetFileSystem()->GetRootHandler()->GetName(), "Chain");

    FileEntry managers((dataFolder + "/globalgamemanagers").c_str());
    EXPECT_EQ(ReadAll(managers), packed);
    // This name is not in the archive, so the chain falls through to the loose file.
    FileEntry loose((dataFolder + "/loose.txt").c_str());
    EXPECT_EQ(ReadAll(loose), Bytes(7, 'x'));
    FileEntry missing((dataFolder + "/nothing").c_str());
    FileAccessor f;
    EXPECT_FALSE(f.Open(missing, kFileOpenRead));
    // A failed chain open leaves the entry with the chain, not a member.
    EXPECT_STREQ(f.entry.handler->GetName(), "Chain");

    FileSystemHandler* first = GetFileSystem()->GetPlayerDataArchive();
    // Mounting again keeps the handler already installed, so pointers to it stay valid.
    MountPlayerDataArchive(dataFolder.c_str(), archive.c_str());
    EXPECT_EQ(GetFileSystem()->GetPlayerDataArchive(), first);
}
