// Reads that cover whole blocks: decoded straight into the caller's buffer,
// and with the job system running, shared out among its workers. Each must
// give the bytes liblz4 itself decodes from the file, end short and fail
// exactly as the block-by-block read does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <lz4.h>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ArchiveTestChecks.h"
#include "ArchiveTestSupport.h"
#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Equal to the lz4 tool's frame block size, so the same ranges and block numbers hold for the
// tool's blocks and the library's.
const uint32_t kBlock = 65536;

// Each case runs on the caller and on the workers over the same data; the
// pattern (and the lz4 tool's blocks of it) is made once per process, since
// making it costs more than the reads under the sanitizers.
const Bytes& Pattern(size_t size, uint32_t seed)
{
    // A std::map leaves its elements in place when others are added, so references handed out
    // earlier stay valid. There is no lock: call this from the test's own thread, not from threads
    // it starts.
    static std::map<std::pair<size_t, uint32_t>, Bytes> made;
    auto it = made.find({size, seed});
    if (it == made.end())
        it = made.emplace(std::make_pair(size, seed), PatternBytes(size, seed)).first;
    return it->second;
}

const std::vector<TestBlock>& Lz4ToolBlocksOfPattern(size_t size, uint32_t seed)
{
    static std::map<std::pair<size_t, uint32_t>, std::vector<TestBlock>> made;
    auto it = made.find({size, seed});
    if (it == made.end())
        it = made.emplace(std::make_pair(size, seed), Lz4ToolBlocks(Pattern(size, seed), false)).first;
    return it->second;
}

// The parameter decides only whether a job queue exists while the test runs. The reader is opened
// and read the same way in both cases, so one set of assertions holds for both paths.
class WholeBlockReadTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        if (Parallel())
            CreateJobQueue();
    }
    void TearDown() override
    {
        // Readers go first, while the job queue and the file system they were used with still
        // exist; the rest is undone in the reverse order of SetUp.
        for (ArchiveStorageReader* r : m_Readers)
            r->Release();
        if (Parallel())
            DestroyJobQueue();
        DestroyFileSystem();
    }
    static bool Parallel() { return GetParam(); }

    ArchiveStorageReader* Open(const Bytes& archive, std::string* pathOut = nullptr)
    {
        // The number of readers so far makes the name unique, so a second archive in a test does
        // not overwrite the first one's file.
        std::string path = m_Scratch.Write(std::string("w").append(std::to_string(m_Readers.size())), archive);
        ArchiveStorageReader* r = ArchiveStorageReader::Create();
        // Recorded before opening, so that TearDown releases it even when the open fails. That
        // failure does not stop the test: the reader is returned all the same.
        m_Readers.push_back(r);
        EXPECT_EQ(r->OpenArchive(path.c_str()), 0);
        if (pathOut)
            *pathOut = path;
        return r;
    }

    static Bytes ReadRange(ArchiveStorageReader* r, uint64_t offset, uint64_t size, bool* ok = nullptr,
                           uint64_t* reported = nullptr)
    {
        // The fill bytes and the odd starting count make it show when the read leaves the buffer
        // or the count unwritten.
        Bytes out(size, 0xcd);
        uint64_t got = 12345;
        bool res = r->ReadAt(offset, size, out.data(), &got);
        if (ok)
            *ok = res;
        if (reported)
            *reported = got;
        // Cut to the reported count, but never grown past the request. A count that is too large
        // is still visible through reported.
        out.resize(std::min<uint64_t>(got, size));
        return out;
    }

    // Destroyed with the fixture, after TearDown has released the readers of its files.
    ScratchFolder m_Scratch;
    std::vector<ArchiveStorageReader*> m_Readers;
};

// liblz4 decoding every block of the archive file itself, by the reader's
// own block table.
Bytes Liblz4Decode(const Bytes& file, const ArchiveStorageReader& r)
{
    Bytes out;
    for (size_t i = 0; i < r.GetBlocks().size(); ++i)
    {
        const ArchiveBlock& b = r.GetBlocks()[i];
        Bytes block(b.uncompressedSize);
        // Stored offsets count from the start of the data region, so both are added to find the
        // block in the file.
        const char* src = reinterpret_cast<const char*>(file.data() + r.GetDataStart() + r.GetStoredOffsets()[i]);
        int n = LZ4_decompress_safe(src, reinterpret_cast<char*>(block.data()), int(b.compressedSize),
                                    int(block.size()));
        // A block that decodes short keeps its full size in the output, so later blocks stay at
        // their right offsets.
        EXPECT_EQ(n, int(b.uncompressedSize)) << "block " << i;
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}
} // namespace

TEST_P(WholeBlockReadTest, ReadsOfWholeAndPartBlocksGiveLiblz4sBytes)
{
    // 41 blocks, the last of only 1234 bytes, so reads to the end also meet a short block.
    const Bytes& data = Pattern(40 * kBlock + 1234, 5);
    // Blocks from the lz4 tool and from liblz4, one stored as it is (its
    // stored size equals its size) among them.
    const std::vector<TestBlock>& tool = Lz4ToolBlocksOfPattern(40 * kBlock + 1234, 5);
    std::vector<TestBlock> lib = Lz4Blocks(data, kBlock);
    // The flags still say LZ4; only the equal sizes tell the reader that this block is to be
    // copied.
    lib[7].stored = Slice(data, 7 * kBlock, kBlock);
    // The cast gives both pointers the same const type, which the braced list needs.
    for (const std::vector<TestBlock>* blocks : {&tool, static_cast<const std::vector<TestBlock>*>(&lib)})
    {
        std::string path;
        ArchiveStorageReader* r = Open(BuildFSArchive(*blocks, {}), &path);
        Bytes file = ReadFileBytes(path);
        if (blocks == &tool)
        {
            // Only the tool's archive is checked this way: block 7 of the other holds plain bytes,
            // which liblz4 cannot decode.
            EXPECT_EQ(Liblz4Decode(file, *r), data);
        }
        const uint64_t n = data.size();
        struct Range
        {
            uint64_t offset, size;
        } const ranges[] = {
            {0, n},                            // everything
            {kBlock * 3, kBlock * 5},          // aligned to blocks at both ends
            {kBlock * 3 + 7, kBlock * 10},     // part blocks at both ends
            {1, n - 2},                        // nearly everything
            {kBlock - 1, 2},                   // two part blocks, none whole
            {kBlock * 6, kBlock * 2 + 10},     // across the stored block
            {n - kBlock - 100, kBlock + 5000}, // past the end: up to the end
        };
        // For the third range, blocks 4 to 12 are whole, while 3 and 13 are read in part. The last
        // range asks for 70536 bytes but only 65636 remain; IsSlice clamps its expectation in the
        // same way.
        for (const Range& range : ranges)
        {
            SCOPED_TRACE(std::to_string(range.offset) + "+" + std::to_string(range.size));
            bool ok = false;
            EXPECT_TRUE(IsSlice(ReadRange(r, range.offset, range.size, &ok), data, range.offset, range.size));
            EXPECT_TRUE(ok);
        }
        // The counters add up over all the ranges, so these lines say that some read took each
        // path, not which one. Without a job queue no read may count as parallel.
        EXPECT_GT(r->GetBlocksDecodedInPlace(), 0u);
        EXPECT_EQ(r->GetParallelReads() > 0, Parallel());
    }
}

TEST_P(WholeBlockReadTest, ABlockTheCacheHoldsIsCopiedNotDecodedAgain)
{
    const Bytes& data = Pattern(8 * kBlock, 6);
    ArchiveStorageReader* r = Open(BuildFSArchive(Lz4Blocks(data, kBlock), {}));
    // A read of part of block 5 decodes the whole block and leaves it in the cache. It counts as a
    // decompression, but not as one in place.
    EXPECT_TRUE(IsSlice(ReadRange(r, 5 * kBlock + 10, 100), data, 5 * kBlock + 10, 100));
    EXPECT_EQ(r->GetWholeBlockDecompressions(), 1u);
    EXPECT_TRUE(IsSlice(ReadRange(r, 4 * kBlock, 3 * kBlock), data, 4 * kBlock, 3 * kBlock));
    // One from the first read plus two now. Decoding block 5 again would make it 4.
    EXPECT_EQ(r->GetWholeBlockDecompressions(), 3u); // blocks 4 and 6
    EXPECT_EQ(r->GetBlocksDecodedInPlace(), 2u);
}

TEST_P(WholeBlockReadTest, ACorruptBlockFailsTheReadWithNoBytes)
{
    // Damage goes in before the archive is built, so the block table agrees with the damaged
    // sizes. The archive therefore still opens, and the fault shows only when block 9 is decoded.
    const Bytes& data = Pattern(12 * kBlock, 7);
    const size_t kBad = 9;
    struct Damage
    {
        const char* name;
        void (*apply)(TestBlock&);
    } const damages[] = {
        {"garbage", [](TestBlock& b) {
             for (size_t i = 0; i < b.stored.size(); i += 5)
                 b.stored[i] = 0xff;
         }},
        {"decodes to fewer bytes than its size", [](TestBlock& b) { b.uncompressedSize += 1; }},
        {"cut stored bytes", [](TestBlock& b) { b.stored.resize(b.stored.size() / 2); }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        std::vector<TestBlock> blocks = Lz4Blocks(data, kBlock);
        damage.apply(blocks[kBad]);
        ArchiveStorageReader* r = Open(BuildFSArchive(blocks, {}));
        bool ok = true;
        uint64_t reported = 1;
        // Nine good blocks come before the bad one, yet none of their bytes may be reported. Both
        // outputs start with values that would fail the checks if left unset.
        EXPECT_TRUE(ReadRange(r, 100, data.size(), &ok, &reported).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(reported, 0u);
        // Whole blocks before it still read, on every path.
        EXPECT_TRUE(IsSlice(ReadRange(r, 0, kBad * kBlock, &ok), data, 0, kBad * kBlock));
        EXPECT_TRUE(ok);
        // Blocks 8 to 10, with the bad one in the middle: the good read just before must not hide
        // the failure.
        ReadRange(r, (kBad - 1) * kBlock, 3 * kBlock, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST_P(WholeBlockReadTest, AFileCutInsideABlockEndsTheReadShortAtThatBlock)
{
    const Bytes& data = Pattern(10 * kBlock, 8);
    std::vector<TestBlock> blocks = Lz4Blocks(data, kBlock);
    Bytes archive = BuildFSArchive(blocks, {});
    // Cut in block 6's stored bytes: blocks 0-5 read, the rest is missing.
    size_t tail = 0;
    for (size_t i = 6; i < blocks.size(); ++i)
        tail += blocks[i].stored.size();
    // Works because the default layout puts the blocks last in the archive. A third of block 6 is
    // left, so its start is present but it cannot be decoded.
    archive.resize(archive.size() - tail + blocks[6].stored.size() / 3);
    for (bool inMemory : {false, true})
    {
        SCOPED_TRACE(inMemory ? "memory file" : "disk file");
        ArchiveStorageReader* r = nullptr;
        if (inMemory)
        {
            MemoryFileSystem* memory = GetFileSystem()->AcquireMemoryFileSystem();
            memory->AddFileOverBytes("mem:/cut", archive.data(), archive.size());
            r = ArchiveStorageReader::Create();
            m_Readers.push_back(r);
            ASSERT_EQ(r->OpenArchive("mem:/cut"), 0);
        }
        else
            r = Open(archive);
        bool ok = false;
        // Missing bytes are an end of file, not an error: the read succeeds with 6 * 65536 - 3 =
        // 393213 bytes. A corrupt block, by contrast, fails the whole read.
        EXPECT_TRUE(IsSlice(ReadRange(r, 3, data.size(), &ok), data, 3, 6 * kBlock - 3));
        EXPECT_TRUE(ok);
        // Starting at the cut block itself gives success with no bytes, not the part that is
        // there.
        EXPECT_EQ(ReadRange(r, 6 * kBlock, 2 * kBlock, &ok), Bytes());
        EXPECT_TRUE(ok);
        // Pairs with the acquire above, once for each pass that used the memory file.
        if (inMemory)
            GetFileSystem()->ReleaseMemoryFileSystem();
    }
}

TEST_P(WholeBlockReadTest, ThreadsReadingLargeRangesAtOnceGetTheirOwnBytes)
{
    const Bytes& data = Pattern(48 * kBlock, 9);
    ArchiveStorageReader* r = Open(BuildFSArchive(Lz4Blocks(data, kBlock), {}));
    // Called before the threads start; each of them then brackets its reads with its own
    // AcquireFile and ReleaseFile.
    r->ReleaseFile();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            if (!r->AcquireFile())
                ++failures;
            for (int i = 0; i < 6; ++i)
            {
                // Starts run from 0 to 20 * 3001 = 60020, all inside block 0, so the threads'
                // ranges overlap and need the same blocks at once. The furthest end is well inside
                // the 48 blocks, so no read comes back short.
                uint64_t at = uint64_t(t * 5 + i) * 3001u % (8 * kBlock);
                uint64_t n = 20 * kBlock + uint64_t(t) * 777u;
                // Threads only count failures; the one assertion is made after all of them have
                // joined.
                if (!IsSlice(ReadRange(r, at, n), data, at, n))
                    ++failures;
            }
            r->ReleaseFile();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Archive, WholeBlockReadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs in the test output, in place of the parameter's
                             // index.
                             return info.param ? std::string("OnWorkers") : std::string("OnCaller");
                         });
