/*
 * Writes archives with ArchiveWriter and checks them through the reader or byte by byte. The calls
 * follow a fixed order: BeginArchive, then BeginBlock before the data of each run, AddData, and
 * EndArchive to complete the file. Nodes only name ranges of the uncompressed data and are checked
 * against each other as they are added. An archive begun as temporary goes through a .tmp file
 * that must be gone after EndArchive, and only that kind reports a checksum.
 */
#include <gtest/gtest.h>

#include <random>

#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "WriterTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
class ArchiveWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override { DestroyFileSystem(); }
    ScratchFolder m_Scratch;
};

// Makes bytes that LZ4 cannot shrink. The fixed seed gives the same bytes in every run.
Bytes Noise(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(size);
    for (uint8_t& x : b)
        x = uint8_t(rng());
    return b;
}
} // namespace

// Both layouts, fed in uneven pieces so blocks are cut across AddData calls
// and taken whole from the caller's buffer; the reader gives back the data.
TEST_F(ArchiveWriterTest, LayoutsRoundTripThroughTheReader)
{
    struct Case
    {
        bool temporary;
        uint32_t type;
        uint32_t expectedFlags;
    };
    // The expected flags depend on the temporary setting alone; the compression type does not
    // change them.
    const Case cases[] = {{false, 2, 0xC0}, {true, 2, 0x40}, {false, 0, 0xC0}, {true, 0, 0x40}};
    Bytes data = PatternBytes(300000, 7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "temporary " << c.temporary << " type " << c.type);
        std::string path = m_Scratch.File("out" + std::to_string(c.temporary) + std::to_string(c.type));
        ArchiveWriter w;
        ASSERT_TRUE(w.BeginArchive(path.c_str(), c.temporary));
        ASSERT_TRUE(w.BeginBlock(false, c.type, 1, 65536));
        size_t at = 0;
        // The first 10 bytes leave a block open, which the next piece fills and passes. The first
        // four pieces add up to 135547 bytes, so the last is cut from 200000 to the remaining
        // 164453.
        for (size_t piece : {10u, 70000u, 65536u, 1u, 200000u})
        {
            size_t n = std::min(piece, data.size() - at);
            ASSERT_TRUE(w.AddData(data.data() + at, n));
            at += n;
        }
        ASSERT_EQ(at, data.size());
        ASSERT_TRUE(w.AddNode("level0", 4, 0, 1000));
        ASSERT_TRUE(w.AddNode("level0.resS", 0, 1000, data.size() - 1000));
        // Neither 0 nor the checksum of the data, so both expected results show that EndArchive
        // set it.
        uint32_t crc = 1;
        ASSERT_TRUE(w.EndArchive(&crc));
        // The checksum covers the uncompressed data, so it is the same for types 0 and 2.
        EXPECT_EQ(crc, c.temporary ? Crc32Of(data) : 0u);
        EXPECT_FALSE(ExistsOnDisk(path + ".tmp"));

        ReadBack back = ReadArchiveBack(path);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.header.flags, c.expectedFlags);
        EXPECT_EQ(back.header.totalSize, ReadWholeFile(path).size());
        // Equal sizes show that the writer leaves the block info uncompressed.
        EXPECT_EQ(back.header.compressedInfoSize, back.header.uncompressedInfoSize);
        ASSERT_EQ(back.blocks.size(), 5u); // 4 × 65536 + 37856
        for (size_t i = 0; i < back.blocks.size(); ++i)
        {
            EXPECT_EQ(back.blocks[i].uncompressedSize, i < 4 ? 65536u : 37856u);
            EXPECT_EQ(back.blocks[i].flags, c.type);
        }
        ASSERT_EQ(back.nodes.size(), 2u);
        EXPECT_EQ(back.nodes[1].path, "level0.resS");
        EXPECT_EQ(back.nodes[1].offset, 1000u);
        EXPECT_EQ(back.data, data);
    }
}

TEST_F(ArchiveWriterTest, HeaderBytesAreTheCurrentFormat)
{
    std::string path = m_Scratch.File("h");
    ArchiveWriter w;
    // No block and no node is added, which leaves just the header and an empty info to compare.
    ASSERT_TRUE(w.BeginArchive(path.c_str(), false));
    ASSERT_TRUE(w.EndArchive(nullptr));
    Bytes file = ReadWholeFile(path);
    // Signature, version 6, engine version and revision, then the sizes.
    Bytes expected;
    PutString(expected, "ZazavFS");
    PutU32(expected, 6);
    PutString(expected, "5.x.x");
    PutString(expected, "5.5.1p4");
    // The strings count with their closing zero: 8 + 4 + 6 + 8 bytes.
    ASSERT_EQ(expected.size(), 26u);
    // The sizes and flags after the strings take 8 + 4 + 4 + 4 bytes, which makes 46. The empty
    // info is a 16-byte hash and two 4-byte counts.
    ASSERT_EQ(file.size(), 46u + 24u); // header, empty info (hash, 2 counts)
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    Bytes sizes;
    // The total of 70 includes the header itself, 46 + 24.
    PutU64(sizes, 70);
    PutU32(sizes, 24);
    PutU32(sizes, 24);
    PutU32(sizes, 0xC0);
    EXPECT_TRUE(std::equal(sizes.begin(), sizes.end(), file.begin() + 26));
}

TEST_F(ArchiveWriterTest, IncompressibleLz4BlockIsStored)
{
    std::string path = m_Scratch.File("n");
    Bytes data = Noise(5000, 1);
    Bytes text = PatternBytes(5000, 2);
    ArchiveWriter w;
    ASSERT_TRUE(w.BeginArchive(path.c_str(), false));
    // The block size equals the size of each input, so the noise fills the first block exactly and
    // the text the second.
    ASSERT_TRUE(w.BeginBlock(false, 2, 1, 5000));
    ASSERT_TRUE(w.AddData(data.data(), data.size()));
    ASSERT_TRUE(w.AddData(text.data(), text.size()));
    ASSERT_TRUE(w.EndArchive(nullptr));
    ReadBack back = ReadArchiveBack(path);
    ASSERT_EQ(back.result, 0);
    ASSERT_EQ(back.blocks.size(), 2u);
    // The choice is made for each block: the noise is kept raw with flags 0 and its full size,
    // while the text after it is still compressed.
    EXPECT_EQ(back.blocks[0].flags, 0);
    EXPECT_EQ(back.blocks[0].compressedSize, 5000u);
    EXPECT_EQ(back.blocks[1].flags, 2);
    EXPECT_LT(back.blocks[1].compressedSize, 5000u);
    data.insert(data.end(), text.begin(), text.end());
    EXPECT_EQ(back.data, data);
}

// A streamed uncompressed run is one block however the data arrives; runs of
// different kinds follow each other in one archive.
TEST_F(ArchiveWriterTest, StreamedRunAndMixedRuns)
{
    std::string path = m_Scratch.File("s");
    Bytes a = PatternBytes(100000, 3);
    Bytes b = PatternBytes(20000, 4);
    ArchiveWriter w;
    ASSERT_TRUE(w.BeginArchive(path.c_str(), true));
    // The limit lies far above the 100000 bytes added, so nothing splits this run.
    ASSERT_TRUE(w.BeginBlock(true, 0, 1, 0xffffffffull));
    ASSERT_TRUE(w.AddData(a.data(), 3));
    ASSERT_TRUE(w.AddData(a.data() + 3, a.size() - 3));
    // Starting a new run closes the one before it, so no separate call ends a block.
    ASSERT_TRUE(w.BeginBlock(false, 2, 1, 16384));
    ASSERT_TRUE(w.AddData(b.data(), b.size()));
    ASSERT_TRUE(w.BeginBlock(true, 0, 1, 0xffffffffull)); // stays empty: not recorded
    uint32_t crc = 0;
    ASSERT_TRUE(w.EndArchive(&crc));
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(crc, Crc32Of(all));
    ReadBack back = ReadArchiveBack(path);
    ASSERT_EQ(back.result, 0);
    // One streamed block, then 16384 and 3616 bytes of LZ4; the empty last run adds none.
    ASSERT_EQ(back.blocks.size(), 3u);
    EXPECT_EQ(back.blocks[0].flags, 0x40);
    EXPECT_EQ(back.blocks[0].uncompressedSize, 100000u);
    EXPECT_EQ(back.blocks[1].flags, 2);
    EXPECT_EQ(back.blocks[2].uncompressedSize, 20000u - 16384u);
    EXPECT_EQ(back.data, all);
}

TEST_F(ArchiveWriterTest, RefusalsLogTheirMessages)
{
    LogCapture log;
    std::string path = m_Scratch.File("r");
    ArchiveWriter w;
    ASSERT_TRUE(w.BeginArchive(path.c_str(), false));
    uint8_t byte = 1;
    // The archive is open but no run has begun, so there is no type or block size to store the
    // byte with.
    EXPECT_FALSE(w.AddData(&byte, 1));
    EXPECT_EQ(log.Count("BeginBlock must be called before adding any data to the archive '" + path + "'!"), 1u);

    // LZ4 has no streaming form; type 5 has no codec.
    EXPECT_FALSE(w.BeginBlock(true, 2, 1, 0));
    EXPECT_FALSE(w.BeginBlock(false, 5, 1, 4096));
    EXPECT_EQ(log.Count("Compressing this format (5) is not supported on this platform."), 1u);

    ASSERT_TRUE(w.AddNode("a", 4, 0, 100));
    // Bytes 200 to 209 are free, so only the repeated name can be the reason for the refusal.
    EXPECT_FALSE(w.AddNode("a", 4, 200, 10));
    EXPECT_EQ(log.Count("Node 'a' already exists in the archive"), 1u);
    struct Overlap
    {
        uint64_t offset, size;
        bool accepted;
    };
    // Node 'a' holds bytes 0 to 99. Byte 99 collides with it, while 100 to 109 only touches its
    // end and is accepted as n2. Empty nodes collide with nothing, even inside another node. Bytes
    // 109 and 110 then hit the last byte of n2, so the order of the cases matters.
    const Overlap cases[] = {{99, 1, false}, {50, 200, false}, {100, 10, true}, {0, 0, true},
                             {105, 0, true}, {109, 2, false}, {0, 500, false}};
    int i = 0;
    for (const Overlap& c : cases)
    {
        // Every case gets a new name, so its range alone decides the outcome.
        std::string name = "n" + std::to_string(i++);
        EXPECT_EQ(w.AddNode(name.c_str(), 0, c.offset, c.size), c.accepted) << name;
    }
    EXPECT_EQ(log.Count("Node 'n0' overlaps with existing node 'a' in the archive"), 1u);
    EXPECT_EQ(log.Count("Node 'n5' overlaps with existing node 'n2' in the archive"), 1u);

    ArchiveWriter bad;
    // The folder does not exist, and as the archive is temporary the message names the .tmp file
    // that could not be opened.
    std::string missing = m_Scratch.File("no/such/folder/x");
    EXPECT_FALSE(bad.BeginArchive(missing.c_str(), true));
    EXPECT_EQ(log.Count("Unable to open archive file for writing: '" + missing + ".tmp'"), 1u);
}

TEST_F(ArchiveWriterTest, WritesIntoMemoryFiles)
{
    // Needed before any mem:/ path is used; the writer and the file entry of each round are
    // destroyed before the release below.
    GetFileSystem()->AcquireMemoryFileSystem();
    Bytes data = PatternBytes(50000, 9);
    for (bool temporary : {false, true})
    {
        std::string path = temporary ? "mem:/t/archive" : "mem:/p/archive";
        ArchiveWriter w;
        ASSERT_TRUE(w.BeginArchive(path.c_str(), temporary));
        ASSERT_TRUE(w.BeginBlock(false, 2, 1, 8192));
        ASSERT_TRUE(w.AddData(data.data(), data.size()));
        ASSERT_TRUE(w.AddNode("x", 4, 0, data.size()));
        ASSERT_TRUE(w.EndArchive(nullptr));
        ReadBack back = ReadArchiveBack(path);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.data, data);
        // Asks through the file system, since a mem:/ file is not found on disk.
        FileEntry tmp((path + ".tmp").c_str());
        EXPECT_FALSE(tmp.Exists());
    }
    GetFileSystem()->ReleaseMemoryFileSystem();
}
