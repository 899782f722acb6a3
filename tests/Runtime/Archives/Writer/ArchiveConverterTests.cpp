/*
 * Feeds built archives to ArchiveConverter piece by piece and reads the written file back to
 * compare blocks, nodes and data. The converter calls the listener when the header is read, where
 * the output gets opened, and again when the directory is known, where the conversion can still be
 * refused. Finish comes after the last Feed and gives the verdict. Each parameterized test runs
 * twice, with processing inline and on a worker, and the results must agree except for when Feed
 * reports them.
 */
#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

#include "Runtime/Archives/ArchiveConverter.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "WriterTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Plays the load operation's part: opens the output when the header has
// arrived and refuses bundles without a serialized file.
class Listener : public IArchiveStorageConverterListener
{
public:
    std::string path;
    // These defaults ask for LZ4 blocks of 131072 bytes; tests that need another target change the
    // type before converting.
    uint32_t type = 2;
    uint32_t blockSize = 131072;
    bool refuseDirectory = false;
    int headerCalls = 0;
    int directoryCalls = 0;
    uint64_t estimate = 0;

    bool OnHeaderRead(ArchiveConverter& converter, ArchiveStorageReader&) override
    {
        ++headerCalls;
        // Taken before the output is opened, as this is the moment a caller would have to reserve
        // space.
        estimate = converter.GetEstimatedOutputSize();
        return converter.OpenOutput(path.c_str(), type, blockSize);
    }
    bool OnDirectoryKnown(ArchiveConverter&, ArchiveStorageReader& reader) override
    {
        ++directoryCalls;
        if (refuseDirectory)
            return false;
        // One serialized file among the nodes is enough; a directory without any is refused.
        for (const ArchiveNode& n : reader.GetNodes())
            if (n.flags & kNodeHoldsSerializedFile)
                return true;
        return false;
    }
};

// Keeps the built archive next to the plain data and nodes it was made from, so that tests can
// compare the result with them.
struct Source
{
    Bytes archive;
    Bytes data;
    std::vector<TestNode> nodes;
};

Source MakeSource(std::vector<TestBlock> blocks, const Bytes& data, const FSLayout& layout = FSLayout())
{
    Source s;
    s.data = data;
    // The first 1000 bytes form the serialized file and the rest its resource file. Data must be
    // at least 1000 bytes long, or the unsigned subtraction would wrap around.
    s.nodes = {{0, 1000, 4, "CAB-main"}, {1000, data.size() - 1000, 0, "CAB-main.resS"}};
    s.archive = BuildFSArchive(blocks, s.nodes, layout);
    return s;
}

class ArchiveConverterTest : public ::testing::TestWithParam<bool>
{
protected:
    // The scratch folder is a member, so it is constructed before the file system is created and
    // destroyed after the file system is gone.
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }

    // Feeds the archive in random pieces of 1 byte to 100 KiB; answers the
    // last Feed result and Finish's.
    bool Convert(const Bytes& archive, Listener& listener, uint32_t seed, int* lastFeed = nullptr)
    {
        ArchiveConverter converter(&listener, GetParam());
        std::mt19937 rng(seed);
        size_t at = 0;
        int r = 0;
        // A negative result means the conversion has failed, so the rest of the archive is not
        // fed.
        while (at < archive.size() && r >= 0)
        {
            // About one piece in four may reach 102400 bytes and the others stay within 700. Small
            // pieces cut headers and block infos apart, large ones can carry several blocks at
            // once.
            size_t n = std::min<size_t>(archive.size() - at, 1 + rng() % (rng() % 4 == 0 ? 102400 : 700));
            r = converter.Feed(archive.data() + at, n);
            at += n;
        }
        if (lastFeed != nullptr)
            *lastFeed = r;
        // Starts at a value other than 0, so the check below proves that Finish wrote the 0.
        uint32_t crc = 7;
        // Called even after a failed Feed, because Finish must then answer false as well.
        bool ok = converter.Finish(&crc);
        if (ok)
        {
            EXPECT_EQ(crc, 0u);
        }
        // Has to be read here, since the converter is destroyed when this function returns.
        m_CopiedUnchanged = converter.IsCopyingUnchanged();
        return ok;
    }

    ScratchFolder m_Scratch;
    bool m_CopiedUnchanged = false;
};
} // namespace

// A streamed LZMA bundle from the xz tool becomes LZ4 blocks of 131072 bytes
// holding the same data and nodes.
TEST_P(ArchiveConverterTest, StreamedLzmaBecomesLz4Blocks)
{
    Bytes data = PatternBytes(600000, 11);
    Source src = MakeSource({XzLzmaBlock(data, true)}, data);
    // Each seed cuts the same archive at other places; the result must not depend on where the
    // pieces end.
    for (uint32_t seed : {1u, 2u, 3u})
    {
        Listener l;
        l.path = m_Scratch.File("out" + std::to_string(seed));
        ASSERT_TRUE(Convert(src.archive, l, seed)) << seed;
        EXPECT_FALSE(m_CopiedUnchanged);
        EXPECT_EQ(l.headerCalls, 1);
        EXPECT_EQ(l.directoryCalls, 1);
        ReadBack back = ReadArchiveBack(l.path);
        ASSERT_EQ(back.result, 0);
        // The same flags that ArchiveWriterTests expects of an archive that was not begun as
        // temporary.
        EXPECT_EQ(back.header.flags, 0xC0u);
        ASSERT_EQ(back.blocks.size(), 5u);
        for (size_t i = 0; i < back.blocks.size(); ++i)
        {
            EXPECT_EQ(back.blocks[i].flags, 2);
            // Four full blocks make 524288 bytes, which leaves 75712 for the fifth.
            EXPECT_EQ(back.blocks[i].uncompressedSize, i < 4 ? 131072u : 600000u - 4 * 131072u);
        }
        ASSERT_EQ(back.nodes.size(), 2u);
        EXPECT_EQ(back.nodes[0].path, "CAB-main");
        EXPECT_EQ(back.nodes[0].flags, 4u);
        EXPECT_EQ(back.nodes[1].size, data.size() - 1000);
        EXPECT_EQ(back.data, data);
        // The estimate the cache is asked for covers what was written.
        EXPECT_GE(l.estimate + 0, back.data.size());
    }
}

// A download that begins with "ZazavWeb" and format version 6 is a current
// archive: its header fields are read where they lie, not four bytes late.
TEST_P(ArchiveConverterTest, WebSignatureVersionSixConverts)
{
    Bytes data = PatternBytes(200000, 14);
    FSLayout web;
    web.webSignature = true;
    // Tries the block info both in front of the data and behind it; at the end, the converter
    // meets the blocks before their description.
    for (bool atEnd : {false, true})
    {
        SCOPED_TRACE(atEnd);
        web.infoAtEnd = atEnd;
        Source src = MakeSource(Lz4Blocks(data, 65536), data, web);
        Listener l;
        l.path = m_Scratch.File(std::string("web6-") + (atEnd ? "end" : "front"));
        ASSERT_TRUE(Convert(src.archive, l, 9));
        EXPECT_EQ(l.headerCalls, 1);
        EXPECT_EQ(l.directoryCalls, 1);
        ReadBack back = ReadArchiveBack(l.path);
        ASSERT_EQ(back.result, 0);
        ASSERT_EQ(back.nodes.size(), 2u);
        EXPECT_EQ(back.nodes[0].path, "CAB-main");
        EXPECT_EQ(back.data, data);
    }
}

// Archives already in the target form are copied byte for byte: LZ4HC
// blocks from the lz4 tool for an LZ4 cache, stored blocks for an
// uncompressed one.
TEST_P(ArchiveConverterTest, TargetFormIsCopiedUnchanged)
{
    Bytes data = PatternBytes(300000, 12);
    // An input whose blocks already suit the target type, with the layout that its header and
    // block info use.
    struct Case
    {
        std::vector<TestBlock> blocks;
        uint32_t target;
        FSLayout layout;
    };
    FSLayout atEnd;
    atEnd.infoAtEnd = true;
    FSLayout lz4Info;
    lz4Info.infoType = 2;
    // The layouts vary as well, because a copy has to keep the place and the compression of the
    // block info too.
    std::vector<Case> cases = {{Lz4ToolBlocks(data, true), 2, FSLayout()},
                               {Lz4ToolBlocks(data, false), 2, atEnd},
                               {StoredBlocks(data, 50000), 0, lz4Info}};
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        Source src = MakeSource(c.blocks, data, c.layout);
        Listener l;
        l.path = m_Scratch.File("copy" + std::to_string(i++));
        l.type = c.target;
        ASSERT_TRUE(Convert(src.archive, l, 5));
        EXPECT_TRUE(m_CopiedUnchanged);
        // Compares the whole files and not just the data read back, so a rewritten header or block
        // info would fail.
        EXPECT_EQ(ReadWholeFile(l.path), src.archive);
    }
}

TEST_P(ArchiveConverterTest, UncompressedTargetIsOneStreamedBlock)
{
    Bytes data = PatternBytes(200000, 13);
    Source src = MakeSource(Lz4Blocks(data, 30000), data);
    Listener l;
    l.path = m_Scratch.File("plain");
    // The listener still passes a block size of 131072, but the single block of 200000 bytes shows
    // that it does not split an uncompressed output.
    l.type = 0;
    ASSERT_TRUE(Convert(src.archive, l, 6));
    ReadBack back = ReadArchiveBack(l.path);
    ASSERT_EQ(back.result, 0);
    // Seven input blocks, six of 30000 bytes and one of 20000, end up in one.
    ASSERT_EQ(back.blocks.size(), 1u);
    EXPECT_EQ(back.blocks[0].flags, 0x40);
    EXPECT_EQ(back.blocks[0].uncompressedSize, 200000u);
    EXPECT_EQ(back.data, data);
}

TEST_P(ArchiveConverterTest, ConvertsIntoMemoryFiles)
{
    // Must come before the output is opened under mem:/ and be released only after the file was
    // read back.
    GetFileSystem()->AcquireMemoryFileSystem();
    Bytes data = PatternBytes(150000, 14);
    Source src = MakeSource({XzLzmaBlock(data, true)}, data);
    Listener l;
    l.path = "mem:/bundle/__data";
    ASSERT_TRUE(Convert(src.archive, l, 8));
    ReadBack back = ReadArchiveBack(l.path);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.data, data);
    GetFileSystem()->ReleaseMemoryFileSystem();
}

TEST_P(ArchiveConverterTest, ShortInputCreatesNothing)
{
    Bytes data = PatternBytes(5000, 15);
    Source src = MakeSource(Lz4Blocks(data, 4096), data);
    Listener l;
    l.path = m_Scratch.File("short");
    ArchiveConverter converter(&l, GetParam());
    // Twelve bytes are too few for a header. Inline, Feed processes them itself and answers 1 for
    // more input needed; with the worker it answers 0, as the result is not known yet.
    EXPECT_EQ(converter.Feed(src.archive.data(), 12), GetParam() ? 0 : 1);
    EXPECT_EQ(converter.Process(), 1);
    // Until the header is read the getters answer 0 or null, and no listener call has opened the
    // output.
    EXPECT_EQ(converter.GetArchiveSize(), 0u);
    EXPECT_EQ(converter.GetEstimatedOutputSize(), 0u);
    EXPECT_EQ(converter.GetNodes(), nullptr);
    EXPECT_FALSE(converter.Finish(nullptr));
    EXPECT_EQ(l.headerCalls, 0);
    EXPECT_FALSE(ExistsOnDisk(l.path));
}

TEST_P(ArchiveConverterTest, RefusedInputsFail)
{
    Bytes data = PatternBytes(40000, 16);
    // Not an archive; an old "ZazavArchive" download; a bundle without a
    // serialized file; a listener that stops at the directory; a truncated
    // download.
    Bytes garbage = PatternBytes(5000, 1);
    Bytes old = BuildOldArchive(Lz4Blocks(data, 8192), {{0, data.size(), 4, "x"}});
    Bytes noSerialized = BuildFSArchive(Lz4Blocks(data, 8192), {{0, data.size(), 0, "x.resS"}});
    Source good = MakeSource({XzLzmaBlock(data, true)}, data);
    Bytes truncated(good.archive.begin(), good.archive.end() - 100);
    struct Case
    {
        // Points at the local buffers above, which have to outlive the table.
        const Bytes* input;
        bool refuseDirectory;
    };
    // The fourth input converts when nothing objects, so its failure comes from the listener
    // alone.
    const Case cases[] = {{&garbage, false}, {&old, false}, {&noSerialized, false}, {&good.archive, true},
                          {&truncated, false}};
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(i);
        Listener l;
        l.path = m_Scratch.File("refused" + std::to_string(i++));
        l.refuseDirectory = c.refuseDirectory;
        EXPECT_FALSE(Convert(*c.input, l, 9));
    }
}

TEST_P(ArchiveConverterTest, FailureIsSticky)
{
    Bytes garbage = PatternBytes(100000, 3);
    Listener l;
    l.path = m_Scratch.File("sticky");
    ArchiveConverter converter(&l, GetParam());
    int r = 0;
    for (int i = 0; i < 2000 && r >= 0; ++i)
    {
        // The garbage is used as 20 slices of 5000 bytes in a circle: round 19 starts at 95000 and
        // round 20 at 0 again.
        r = converter.Feed(garbage.data() + (i % 20) * 5000, 5000);
        // A worker finds the error on its own thread, so it shows up in some later Feed. The pause
        // gives it time to run, and 2000 rounds bound the wait.
        if (GetParam() && r == 0)
            usleep(1000);
    }
    EXPECT_EQ(r, -1);
    // Once failed, the converter repeats -1 for new input and does not recover.
    EXPECT_EQ(converter.Feed(garbage.data(), 10), -1);
    EXPECT_FALSE(converter.Finish(nullptr));
}

// Duplicate or overlapping nodes in a download: the archive is completed but
// the conversion fails, so it is never taken as a valid bundle.
TEST_P(ArchiveConverterTest, BadNodesFailTheConversion)
{
    Bytes data = PatternBytes(50000, 17);
    // The first layout repeats a name over separate ranges, 0 to 99 and 100 to 199. The second has
    // distinct names, but bytes 500 to 999 belong to both nodes.
    const std::vector<std::vector<TestNode>> layouts = {
        {{0, 100, 4, "CAB-a"}, {100, 100, 0, "CAB-a"}},
        {{0, 1000, 4, "CAB-a"}, {500, 1000, 0, "CAB-b"}},
    };
    // In the same order as the layouts, since the loop uses one index for both.
    const char* messages[] = {"Node 'CAB-a' already exists in the archive",
                              "Node 'CAB-b' overlaps with existing node 'CAB-a' in the archive"};
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        // Created anew for each layout, so the count covers this conversion only.
        LogCapture log;
        Bytes archive = BuildFSArchive({XzLzmaBlock(data, true)}, layouts[i]);
        Listener l;
        l.path = m_Scratch.File("bad" + std::to_string(i));
        EXPECT_FALSE(Convert(archive, l, 10));
        EXPECT_EQ(log.Count(messages[i]), 1u);
        ReadBack back = ReadArchiveBack(l.path);
        ASSERT_EQ(back.result, 0); // a whole file, but refused
        // The first node was accepted before the second was refused, so just that one is recorded.
        EXPECT_EQ(back.nodes.size(), 1u);
    }
}

TEST_P(ArchiveConverterTest, OldWebArchiveReportsItsDirectoryOnceRead)
{
    Bytes payload = PatternBytes(70000, 18);
    // The nodes are listed with flags 0, yet the listener lets only a serialized file pass, so
    // that flag has to come from reading the old directory.
    std::vector<TestNode> nodes = {{0, 30000, 0, "level0"}, {30000, 40000, 0, "sharedassets0.assets"}};
    Bytes dir = OldDirectory(nodes);
    // Offsets count from the start of the region, which begins with the directory itself. It is
    // built once to learn its size and again with the shifted offsets, so level0 moves from 0 to
    // dir.size(). This relies on the size staying the same for other offsets.
    for (TestNode& n : nodes)
        n.offset += dir.size();
    dir = OldDirectory(nodes);
    Bytes region = dir;
    region.insert(region.end(), payload.begin(), payload.end());
    Bytes archive = BuildOldWebOrRaw(false, XzLzmaFile(region), uint32_t(region.size()));
    Listener l;
    l.path = m_Scratch.File("web");
    ASSERT_TRUE(Convert(archive, l, 11));
    EXPECT_EQ(l.directoryCalls, 1);
    ReadBack back = ReadArchiveBack(l.path);
    ASSERT_EQ(back.result, 0);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[1].path, "sharedassets0.assets");
    // The directory bytes remain part of the converted data, which keeps the node offsets valid
    // without changing them.
    EXPECT_EQ(back.data, region);
}

// Names the two runs after their mode, so a failure shows whether it happened Inline or with the
// Worker.
INSTANTIATE_TEST_SUITE_P(Modes, ArchiveConverterTest, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Worker" : "Inline"; });
