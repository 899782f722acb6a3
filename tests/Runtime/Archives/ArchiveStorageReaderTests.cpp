#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ArchiveTestChecks.h"
#include "ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/support/LogCapture.h"

namespace
{
class ArchiveReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateFileSystem(); }
    void TearDown() override
    {
        for (ArchiveStorageReader* r : m_Readers)
            r->Release();
        m_Readers.clear();
        DestroyFileSystem();
    }

    // Opens an archive written to the scratch folder; the reader is released
    // by the fixture.
    ArchiveStorageReader* Open(const Bytes& archive, int* result = nullptr, uint64_t base = 0)
    {
        std::string path = m_Scratch.Write(std::string("a").append(std::to_string(m_Count++)), archive);
        ArchiveStorageReader* r = ArchiveStorageReader::Create();
        int res = r->OpenArchive(path.c_str(), base);
        if (result)
            *result = res;
        m_Readers.push_back(r);
        return r;
    }

    static Bytes ReadRange(ArchiveStorageReader* r, uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t got = 0;
        bool res = r->ReadAt(offset, size, out.data(), &got);
        if (ok)
            *ok = res;
        out.resize(got);
        return out;
    }

    ScratchFolder m_Scratch;
    std::vector<ArchiveStorageReader*> m_Readers;
    int m_Count = 0;
};

struct LayoutCase
{
    const char* name;
    FSLayout layout;
};
} // namespace

TEST_F(ArchiveReaderTest, AnyRangeReadsBackAcrossLayoutsAndBlockKinds)
{
    Bytes data = PatternBytes(300000, 1);
    std::vector<std::pair<const char*, std::vector<TestBlock>>> kinds;
    kinds.push_back({"stored", StoredBlocks(data, 65536)});
    kinds.push_back({"lz4", Lz4Blocks(data, 40000)});
    kinds.push_back({"lz4 tool", Lz4ToolBlocks(data, false)});
    kinds.push_back({"lz4hc tool", Lz4ToolBlocks(data, true)});
    // LZMA from xz: two whole blocks, then a streamed one.
    {
        std::vector<TestBlock> lz;
        lz.push_back(XzLzmaBlock(Slice(data, 0, 100000), false));
        lz.push_back(XzLzmaBlock(Slice(data, 100000, 50000), false));
        lz.push_back(XzLzmaBlock(Slice(data, 150000, 150000), true));
        kinds.push_back({"lzma xz", lz});
    }
    const LayoutCase layouts[] = {
        {"info after header", FSLayout{}},
        {"info at end", FSLayout{true}},
        {"lz4 info", FSLayout{false, 2}},
        {"lz4 info at end", FSLayout{true, 2}},
    };
    std::vector<TestNode> nodes = {{0, 1000, 4, "CAB-1"}, {1000, data.size() - 1000, 0, "CAB-1.resS"}};
    for (const auto& kind : kinds)
        for (const LayoutCase& lc : layouts)
        {
            SCOPED_TRACE(std::string(kind.first) + ", " + lc.name);
            int res = 99;
            ArchiveStorageReader* r = Open(BuildFSArchive(kind.second, nodes, lc.layout), &res);
            ASSERT_EQ(res, 0);
            ASSERT_EQ(r->GetNodes().size(), 2u);
            EXPECT_EQ(r->GetNodes()[1].path, "CAB-1.resS");
            EXPECT_TRUE(r->IsDirectoryKnown());
            EXPECT_EQ(r->GetUncompressedOffsets().back(), data.size());
            ASSERT_TRUE(r->AcquireFile());
            EXPECT_EQ(ReadRange(r, 0, data.size()), data);
            const uint64_t ranges[][2] = {{0, 1}, {65535, 2}, {39999, 40002}, {149990, 20}, {299999, 1}, {123, 200000}};
            for (const auto& range : ranges)
                EXPECT_TRUE(IsSlice(ReadRange(r, range[0], range[1]), data, range[0], range[1])) << range[0];
            // Backwards in a streamed block: decoded again from its start.
            EXPECT_EQ(ReadRange(r, 290000, 100), Slice(data, 290000, 100));
            EXPECT_EQ(ReadRange(r, 160000, 100), Slice(data, 160000, 100));
            // Past the end: the bytes up to the end; at the end: failure.
            EXPECT_EQ(ReadRange(r, 299990, 100), Slice(data, 299990, 10));
            bool ok = true;
            EXPECT_TRUE(ReadRange(r, data.size(), 1, &ok).empty());
            EXPECT_FALSE(ok);
            EXPECT_TRUE(ReadRange(r, 5, 0, &ok).empty());
            EXPECT_TRUE(ok);
            r->ReleaseFile(); // the open's use
            r->ReleaseFile();
        }
}

TEST_F(ArchiveReaderTest, ArchivesHeldInMemoryDecodeFromTheirOwnBytesWithTheSameChecks)
{
    // A "mem:/" file over one block hands its bytes out in place; the reads
    // must be those of a file on disk, and cut or damaged blocks must fail
    // the same way.
    Bytes data = PatternBytes(300000, 3);
    std::vector<TestBlock> blocks = Lz4Blocks(data, 65536);
    std::vector<Bytes> keep; // the memory files use these bytes in place
    MemoryFileSystem* memory = GetFileSystem()->AcquireMemoryFileSystem();
    auto openInMemory = [&](const Bytes& archive, int* res) {
        keep.push_back(archive);
        std::string path = "mem:/archive" + std::to_string(keep.size());
        memory->AddFileOverBytes(path.c_str(), keep.back().data(), keep.back().size());
        ArchiveStorageReader* r = ArchiveStorageReader::Create();
        *res = r->OpenArchive(path.c_str(), 0);
        m_Readers.push_back(r);
        return r;
    };
    keep.reserve(4);
    int res = 99;
    Bytes whole = BuildFSArchive(blocks, {});
    ArchiveStorageReader* r = openInMemory(whole, &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(ReadRange(r, 0, data.size()), data);
    EXPECT_EQ(ReadRange(r, 65530, 70000), Slice(data, 65530, 70000));

    // The last block cut short in memory: the blocks before it read, the cut
    // one yields nothing and the read ends short but succeeds.
    Bytes cut(whole.begin(), whole.end() - long(blocks.back().stored.size() / 2));
    r = openInMemory(cut, &res);
    ASSERT_EQ(res, 0);
    bool ok = false;
    size_t lastStart = data.size() - blocks.back().uncompressedSize;
    EXPECT_EQ(ReadRange(r, lastStart - 10, 100, &ok), Slice(data, lastStart - 10, 10));
    EXPECT_TRUE(ok);

    // A damaged block fails the read instead of producing bytes.
    std::vector<TestBlock> damaged = blocks;
    for (size_t i = 0; i < damaged[1].stored.size(); i += 7)
        damaged[1].stored[i] = 0xff;
    r = openInMemory(BuildFSArchive(damaged, {}), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(ReadRange(r, 0, 100), Slice(data, 0, 100));
    ReadRange(r, 65536, 100, &ok);
    EXPECT_FALSE(ok);
    GetFileSystem()->ReleaseMemoryFileSystem();
}

TEST_F(ArchiveReaderTest, HeaderErrorsAnswerMinusOneWithTheMessageAndTruncationOne)
{
    std::vector<TestBlock> blocks = Lz4Blocks(PatternBytes(1000, 2), 1000);
    {
        LogCapture log;
        FSLayout v7;
        v7.version = 7;
        int res = 0;
        ArchiveStorageReader* r = Open(BuildFSArchive(blocks, {}, v7), &res);
        EXPECT_EQ(res, -1);
        EXPECT_EQ(log.Count("Unable to read header from archive file: " + std::string(r->GetFileEntry().path)), 1u);
    }
    {
        // Compressed info size larger than the uncompressed one.
        Bytes a = BuildFSArchive(blocks, {});
        size_t at = 8 + 4 + 6 + 8 + 8;
        a[at + 3] = uint8_t(a[at + 3] + 1);
        LogCapture log;
        int res = 0;
        Open(a, &res);
        EXPECT_EQ(res, -1);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    {
        LogCapture log;
        FSLayout zero;
        zero.infoAtEnd = true;
        zero.lieTotalSizeZero = true;
        int res = 0;
        Open(BuildFSArchive(blocks, {}, zero), &res);
        EXPECT_EQ(res, 1);
        Bytes a = BuildFSArchive(blocks, {{0, 1000, 4, "x"}});
        for (size_t cut : {size_t(3), size_t(20), size_t(50), a.size() - blocks[0].stored.size() - 2})
        {
            Open(Bytes(a.begin(), a.begin() + long(cut)), &res);
            EXPECT_NE(res, 0) << cut;
        }
        Open(Bytes{'Z', 'a', 'z', 0}, &res);
        EXPECT_EQ(res, -1);
        Open(Bytes{}, &res);
        EXPECT_EQ(res, -1);
        EXPECT_EQ(log.Count("Unable to read header from archive file: "), 0u);
    }
    {
        LogCapture log;
        ArchiveStorageReader* r = ArchiveStorageReader::Create();
        EXPECT_EQ(r->OpenArchive(m_Scratch.File("missing").c_str()), -1);
        EXPECT_TRUE(log.Contains("Unable to open archive file: "));
        r->Release();
    }
}

TEST_F(ArchiveReaderTest, CountsThatTheBytesCannotHoldAreReadErrors)
{
    // A block table that claims more blocks than the info holds.
    std::vector<TestBlock> blocks = StoredBlocks(PatternBytes(100, 1), 100);
    Bytes a = BuildFSArchive(blocks, {{0, 100, 0, "n"}});
    size_t headerSize = 8 + 4 + 6 + 8 + 8 + 4 + 4 + 4;
    a[headerSize + 16] = 0x7f; // block count high byte
    int res = 0;
    Open(a, &res);
    EXPECT_EQ(res, 1);
    Bytes b = BuildFSArchive(blocks, {{0, 100, 0, "n"}});
    size_t nodeCountAt = headerSize + 16 + 4 + 10;
    b[nodeCountAt] = 0xff;
    Open(b, &res);
    EXPECT_EQ(res, 1);
    // An LZ4 block that claims a 4 GiB output is refused without allocating.
    std::vector<TestBlock> lz = Lz4Blocks(PatternBytes(1000, 1), 1000);
    lz[0].uncompressedSize = 0xfffffff0u;
    ArchiveStorageReader* r = Open(BuildFSArchive(lz, {}), &res);
    ASSERT_EQ(res, 0);
    bool ok = true;
    ReadRange(r, 0, 10, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ArchiveReaderTest, BlockEdgeCases)
{
    Bytes data = PatternBytes(5000, 9);
    // An LZ4 block whose stored size equals its size is copied as stored.
    std::vector<TestBlock> blocks = StoredBlocks(data, 5000);
    blocks[0].flags = 2;
    int res = 0;
    ArchiveStorageReader* r = Open(BuildFSArchive(blocks, {}), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(ReadRange(r, 100, 50), Slice(data, 100, 50));

    // Types 4 and 5: the factory's message, and the read fails.
    for (uint16_t type : {uint16_t(4), uint16_t(5)})
    {
        std::vector<TestBlock> bad = Lz4Blocks(data, 5000);
        bad[0].flags = type;
        LogCapture log;
        r = Open(BuildFSArchive(bad, {}), &res);
        ASSERT_EQ(res, 0);
        bool ok = true;
        ReadRange(r, 0, 10, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.Count("Decompressing this format (" + std::to_string(type) +
                            ") is not supported on this platform."),
                  1u);
    }

    // No blocks: opens with hint 0; every read fails.
    r = Open(BuildFSArchive({}, {}), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(r->GetMaxBlockSizeHint(), 0u);
    bool ok = true;
    ReadRange(r, 0, 1, &ok);
    EXPECT_FALSE(ok);

    // A block whose stored size is 0 must not divide the hint by zero.
    std::vector<TestBlock> empty = {TestBlock{{}, 0, 2}, TestBlock{{}, 100, 2}};
    r = Open(BuildFSArchive(empty, {}), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(r->GetMaxBlockSizeHint(), 0xffffffffu);
    std::vector<TestBlock> lz = Lz4Blocks(PatternBytes(200000, 4), 131072);
    r = Open(BuildFSArchive(lz, {}), &res);
    EXPECT_GT(r->GetMaxBlockSizeHint(), 131072u);

    // A streamed LZ4 block cannot be read.
    std::vector<TestBlock> streamed = Lz4Blocks(data, 5000);
    streamed[0].flags |= 0x40;
    r = Open(BuildFSArchive(streamed, {}), &res);
    EXPECT_TRUE(r->HasStreamedCompressedBlocks());
    ReadRange(r, 0, 10, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ArchiveReaderTest, WebSignatureVersionSixHeaderCountsTheSignatureAsNineBytes)
{
    Bytes data = PatternBytes(3000, 8);
    FSLayout web;
    web.webSignature = true;
    for (bool atEnd : {false, true})
    {
        web.infoAtEnd = atEnd;
        int res = 0;
        ArchiveStorageReader* r = Open(BuildFSArchive(Lz4Blocks(data, 1000), {{0, 3000, 4, "n"}}, web), &res);
        ASSERT_EQ(res, 0);
        EXPECT_EQ(r->GetHeader().signature, "ZazavFS");
        // One byte follows the header fields.
        EXPECT_EQ(GetArchiveHeaderSize(r->GetHeader()), 36u + 5 + 7);
        EXPECT_EQ(ReadRange(r, 0, data.size()), data);
    }
}

TEST_F(ArchiveReaderTest, OldFormats)
{
    Bytes payload = PatternBytes(20000, 6);
    std::vector<TestNode> nodes = {{0, 0, 0, "CAB-main"}, {0, 0, 0, "res/tex.resource"}, {0, 0, 0, "level.sharedAssets"}};
    // Node offsets address the data, the directory included.
    uint32_t dirSize = uint32_t(OldDirectory(nodes).size());
    nodes[0] = {dirSize, 8000, 0, "CAB-main"};
    nodes[1] = {dirSize + 8000, 7000, 0, "res/tex.resource"};
    nodes[2] = {dirSize + 15000, 5000, 0, "level.sharedAssets"};
    Bytes region = OldDirectory(nodes);
    region.insert(region.end(), payload.begin(), payload.end());

    int res = 0;
    ArchiveStorageReader* raw = Open(BuildOldWebOrRaw(true, region, uint32_t(region.size())), &res);
    ASSERT_EQ(res, 0);
    ASSERT_TRUE(raw->IsDirectoryKnown());
    ASSERT_EQ(raw->GetNodes().size(), 3u);
    EXPECT_EQ(raw->GetNodes()[0].flags, 4u);
    EXPECT_EQ(raw->GetNodes()[1].flags, 0u);
    EXPECT_EQ(raw->GetNodes()[2].flags, 4u);
    EXPECT_EQ(ReadRange(raw, dirSize + 100, 50), Slice(payload, 100, 50));

    // Old web archive: the data region is an .lzma file from xz; nodes are
    // known only after the first read.
    for (uint32_t version : {2u, 3u, 4u})
    {
        ArchiveStorageReader* web = Open(BuildOldWebOrRaw(false, XzLzmaFile(region), uint32_t(region.size()), version), &res);
        ASSERT_EQ(res, 0) << version;
        EXPECT_FALSE(web->IsDirectoryKnown());
        EXPECT_TRUE(web->GetNodes().empty());
        ASSERT_TRUE(web->AcquireFile());
        // Piece by piece: the directory parses once it has all arrived.
        EXPECT_EQ(ReadRange(web, 0, 10).size(), 10u);
        EXPECT_FALSE(web->IsDirectoryKnown());
        EXPECT_EQ(ReadRange(web, 10, dirSize), Slice(region, 10, dirSize));
        EXPECT_TRUE(web->IsDirectoryKnown());
        EXPECT_EQ(web->GetNodes().size(), 3u);
        EXPECT_EQ(ReadRange(web, 0, region.size()), region);
        web->ReleaseFile();
        web->ReleaseFile();
    }
    // Out of order: bytes past what was collected are kept at their offset,
    // and the directory parses once the gap before them is filled.
    {
        ArchiveStorageReader* web = Open(BuildOldWebOrRaw(false, XzLzmaFile(region), uint32_t(region.size()), 3), &res);
        ASSERT_EQ(res, 0);
        ASSERT_TRUE(web->AcquireFile());
        EXPECT_EQ(ReadRange(web, 0, 4).size(), 4u);
        EXPECT_EQ(ReadRange(web, 20, dirSize - 20), Slice(region, 20, dirSize - 20));
        EXPECT_FALSE(web->IsDirectoryKnown());
        EXPECT_EQ(ReadRange(web, 4, 16), Slice(region, 4, 16));
        EXPECT_TRUE(web->IsDirectoryKnown());
        EXPECT_EQ(web->GetNodes().size(), 3u);
        web->ReleaseFile();
        web->ReleaseFile();
    }

    // Levels to download beyond the level count.
    Open(BuildOldWebOrRaw(true, region, uint32_t(region.size()), 3, 2), &res);
    EXPECT_EQ(res, 1);

    // "ZazavArchive" with block tables.
    Bytes data = PatternBytes(90000, 12);
    std::vector<TestBlock> blocks = Lz4Blocks(data, 30000);
    blocks.push_back(XzLzmaBlock(Slice(data, 0, 10000), true));
    Bytes all = data;
    all.insert(all.end(), data.begin(), data.begin() + 10000);
    ArchiveStorageReader* old = Open(BuildOldArchive(blocks, {{0, 100000, 4, "CAB-x"}}), &res);
    ASSERT_EQ(res, 0);
    EXPECT_EQ(old->GetNodes()[0].path, "CAB-x");
    EXPECT_EQ(old->GetBlocks().size(), 4u);
    EXPECT_EQ(ReadRange(old, 0, all.size()), all);
}

TEST_F(ArchiveReaderTest, ThreadsReadOneArchiveAndShareDecodedBlocks)
{
    Bytes data = PatternBytes(1 << 20, 13);
    std::vector<TestBlock> blocks = Lz4Blocks(data, 65536);
    int res = 0;
    ArchiveStorageReader* r = Open(BuildFSArchive(blocks, {}), &res);
    ASSERT_EQ(res, 0);
    r->ReleaseFile();

    // Many threads want one block at the same moment: it is decoded once.
    const int kThreads = 4;
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            if (!r->AcquireFile())
                ++failures;
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            Bytes out = ReadRange(r, 70000, 1000);
            if (!IsSlice(out, data, 70000, 1000))
                ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(r->GetWholeBlockDecompressions(), 1u);

    // Random ranges across block boundaries from several threads.
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            uint32_t x = 12345u + uint32_t(t);
            for (int i = 0; i < 60; ++i)
            {
                x = x * 1664525u + 1013904223u;
                uint64_t at = x % data.size();
                uint64_t n = 1 + (x >> 8) % 150000;
                if (!IsSlice(ReadRange(r, at, n), data, at, n))
                    ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        r->ReleaseFile();
}

TEST_F(ArchiveReaderTest, AFailedFirstOpenOfTheFileLeavesNoUserBehind)
{
    Bytes data = PatternBytes(4000, 3);
    std::string path = m_Scratch.Write("moving", BuildFSArchive(Lz4Blocks(data, 1000), {}));
    ArchiveStorageReader* r = ArchiveStorageReader::Create();
    ASSERT_EQ(r->OpenArchive(path.c_str()), 0);
    r->ReleaseFile();
    std::string aside = path + ".aside";
    ASSERT_EQ(rename(path.c_str(), aside.c_str()), 0);
    {
        LogCapture log;
        EXPECT_FALSE(r->AcquireFile());
        EXPECT_EQ(log.Count("Unable to open archive file: " + path), 1u);
    }
    ASSERT_EQ(rename(aside.c_str(), path.c_str()), 0);
    // The next user opens the file again instead of finding a closed one.
    ASSERT_TRUE(r->AcquireFile());
    EXPECT_EQ(ReadRange(r, 0, data.size()), data);
    r->ReleaseFile();
    r->Release();
}

// Readers are shared objects: whichever thread drops the last reference
// destroys the reader and frees it under label File.
TEST_F(ArchiveReaderTest, TheLastReferenceOnAnyThreadFreesTheReader)
{
    Bytes data = PatternBytes(3000, 5);
    std::string path = m_Scratch.Write("shared", BuildFSArchive(Lz4Blocks(data, 1000), {}));
    ArchiveStorageReader* r = ArchiveStorageReader::Create();
    ASSERT_EQ(r->OpenArchive(path.c_str()), 0);
    BaseAllocator* owner = GetMemoryManager().FindOwner(r);
    ASSERT_NE(owner, nullptr);
    const int kThreads = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        r->AddRef(); // taken for each thread before it starts
    EXPECT_EQ(r->GetRefCount(), kThreads + 1);
    r->ReleaseFile();
    r->Release(); // the creator lets go first
    std::atomic<int> failures{0};
    threads.reserve(kThreads);
    // Freed, counted by the owner: the production heap answers Contains by
    // address range, so a freed block may still be "contained". The threads'
    // own blocks are freed by the time they are joined; the reader's block
    // (and what it holds) goes with the last reference.
    const int held = owner->GetNumberOfAllocations();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([r, &data, &failures] {
            if (!r->AcquireFile())
                failures++;
            else
            {
                if (ReadRange(r, 500, 1000) != Bytes(data.begin() + 500, data.begin() + 1500))
                    failures++;
                r->ReleaseFile();
            }
            r->Release();
        });
    for (std::thread& t : threads)
        t.join();
    const int left = owner->GetNumberOfAllocations();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LT(left, held);
}

// Regenerates the fuzz corpus seeds: ZZ_WRITE_FUZZ_SEEDS=<folder>.
TEST(ArchiveFuzzSeeds, WriteWhenAsked)
{
    const char* folder = std::getenv("ZZ_WRITE_FUZZ_SEEDS");
    if (folder == nullptr)
        GTEST_SKIP();
    Bytes data = PatternBytes(3000, 21);
    std::vector<TestNode> nodes = {{0, 1000, 4, "CAB-a"}, {1000, 2000, 0, "CAB-a.resS"}};
    auto write = [&](const char* name, const Bytes& b) {
        FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    };
    write("fs_lz4", BuildFSArchive(Lz4Blocks(data, 1024), nodes));
    write("fs_lz4_info_end", BuildFSArchive(Lz4Blocks(data, 1024), nodes, FSLayout{true, 2}));
    write("fs_lzma_streamed", BuildFSArchive({XzLzmaBlock(data, true)}, nodes));
    write("fs_stored", BuildFSArchive(StoredBlocks(data, 700), nodes));
    Bytes region = OldDirectory({{20, 100, 0, "a"}});
    region.insert(region.end(), data.begin(), data.begin() + 200);
    write("old_web", BuildOldWebOrRaw(false, XzLzmaFile(region), uint32_t(region.size())));
    write("old_raw", BuildOldWebOrRaw(true, region, uint32_t(region.size())));
    write("old_archive", BuildOldArchive(Lz4Blocks(data, 1500), nodes));
}
