/*
 * Checks how archive paths are claimed, resolved and read while bundles come and go. Each bundle
 * is a real archive on disk with the single node "level0", opened by its own reader and handed to
 * the handler with AddArchive. The handler is in the file system's registry just while at least
 * one archive is added; before and after that, the same paths fall to the root handler. Reads go
 * through FileEntry and FileAccessor, so they depend on both the registration and the mount
 * prefix.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../Archives/ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveFileSystem.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"

namespace
{
class AssetBundleFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override
    {
        // The bundle handler goes first, while the readers it may still have mounted and the
        // registry it sits in both exist. The mounting test has already destroyed it once by then,
        // so a second call has to be harmless.
        DestroyAssetBundleFileSystem();
        for (ArchiveStorageReader* r : m_Readers)
            r->Release();
        DestroyFileSystem();
    }

    ArchiveStorageReader* OpenBundle(const std::string& name, const Bytes& content)
    {
        Bytes archive = BuildFSArchive(Lz4Blocks(content, 4096), {{0, content.size(), 4, "level0"}});
        ArchiveStorageReader* r = ArchiveStorageReader::Create();
        EXPECT_EQ(r->OpenArchive(m_Scratch.Write(name, archive).c_str()), 0);
        r->ReleaseFile();
        // The prefix joined with the node name gives the path inside the mount: "CAB-a/" and
        // "level0" are reached as "archive:/CAB-a/level0".
        r->SetMountPrefix(name + "/");
        m_Readers.push_back(r);
        return r;
    }

    static Bytes ReadAll(const char* path, bool* opened)
    {
        FileEntry entry(path);
        FileAccessor f;
        Bytes out;
        *opened = f.Open(entry, kFileOpenRead);
        if (!*opened)
            return out;
        out.resize(f.Size());
        uint64_t got = 0;
        f.Read(out.size(), out.data(), &got);
        // Shrinks to what was really read, so a short read shows up as a difference in size when
        // compared with the expected content.
        out.resize(got);
        return out;
    }

    ScratchFolder m_Scratch;
    std::vector<ArchiveStorageReader*> m_Readers;
};
} // namespace

TEST_F(AssetBundleFileSystemTest, MountedExactlyWhileBundlesAreLoaded)
{
    FileSystem* fs = GetFileSystem();
    AssetBundleFileSystem* abfs = GetAssetBundleFileSystem();
    EXPECT_STREQ(abfs->GetName(), "ArchiveRedirect");
    EXPECT_EQ(fs->FindHandler("archive:/CAB-a/level0"), fs->GetRootHandler());
    EXPECT_FALSE(abfs->IsRegistered());

    Bytes a = PatternBytes(9000, 1);
    Bytes b = PatternBytes(5000, 2);
    ArchiveStorageReader* ra = OpenBundle("CAB-a", a);
    ArchiveStorageReader* rb = OpenBundle("CAB-b", b);
    ASSERT_TRUE(abfs->AddArchive(ra));
    ASSERT_TRUE(abfs->AddArchive(rb));
    EXPECT_TRUE(abfs->IsRegistered());
    EXPECT_EQ(fs->FindHandler("archive:/CAB-a/level0"), abfs);
    // Claimed only at the start of a path.
    EXPECT_NE(fs->FindHandler("x/archive:/CAB-a/level0"), abfs);

    {
        FileEntry e("archive:/CAB-a/level0");
        EXPECT_EQ(e.handler, abfs->GetArchiveFileSystem());
    }
    bool opened = false;
    EXPECT_EQ(ReadAll("archive:/CAB-a/level0", &opened), a);
    EXPECT_TRUE(opened);
    EXPECT_EQ(ReadAll("archive:/CAB-b/level0", &opened), b);
    // Extra '/' after the mount point: bound the same way, but the archive
    // file system removes only one and finds no such node.
    {
        FileEntry e("archive://CAB-a/level0");
        EXPECT_EQ(e.handler, abfs->GetArchiveFileSystem());
    }
    ReadAll("archive://CAB-a/level0", &opened);
    EXPECT_FALSE(opened);

    // Only the removed archive's paths stop opening; the handler has to stay registered for CAB-b
    // until that one is removed too.
    abfs->RemoveArchive(ra);
    EXPECT_TRUE(abfs->IsRegistered());
    ReadAll("archive:/CAB-a/level0", &opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ReadAll("archive:/CAB-b/level0", &opened), b);
    abfs->RemoveArchive(rb);
    EXPECT_FALSE(abfs->IsRegistered());
    EXPECT_EQ(fs->FindHandler("archive:/CAB-b/level0"), fs->GetRootHandler());

    // Mounting again works, and a clean-up with bundles still loaded leaves
    // no handler behind in the registry.
    ASSERT_TRUE(abfs->AddArchive(rb));
    DestroyAssetBundleFileSystem();
    EXPECT_EQ(fs->FindHandler("archive:/CAB-b/level0"), fs->GetRootHandler());
}

TEST_F(AssetBundleFileSystemTest, PathForms)
{
    AssetBundleFileSystem* abfs = GetAssetBundleFileSystem();
    struct Case
    {
        const char* path;
        const char* absolute;
        bool owned;
    };
    // Only the full "archive:/" start counts as owned. "archive:" without the slash is taken as a
    // relative name and gets the prefix put in front, giving "archive:/archive:".
    const Case cases[] = {{"archive:/CAB-a/x", "archive:/CAB-a/x", true},
                          {"CAB-a/x", "archive:/CAB-a/x", false},
                          {"/CAB-a/x", "archive:/CAB-a/x", false},
                          {"archive:", "archive:/archive:", false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(abfs->ToAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(abfs->OwnsPath(c.path), c.owned) << c.path;
        EXPECT_EQ(abfs->IsAbsolutePath(c.path), c.owned) << c.path;
    }
    // Before any archive, a bound entry goes to the local files.
    FileEntry e;
    // The path is copied in by hand because constructing the entry from a path would already pick
    // a handler, and BindEntry is what is tested here.
    std::strcpy(e.path, "archive:/CAB-a/x");
    abfs->BindEntry(e);
    EXPECT_EQ(e.handler, static_cast<FileSystemHandler*>(GetFileSystem()->GetLocalFileSystem()));
}
