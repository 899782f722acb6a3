// Block cursors over memory and files: fast and slow paths, bounds checks,
// block-edge behaviour, the memory writer's growth, the file reader's slots.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <vector>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "tests/support/LogCapture.h"

namespace
{
// The whole message is spelled out because the tests count exact log entries, and a reader is
// expected to log it once however many reads fail.
const char* kCorrupted =
    "The file 'MemoryStream' is corrupted! Remove it and launch zazav again!\n[Position out of bounds!]";

// Multiplying by an odd number gives 256 neighbouring bytes 256 different values, so a read that
// is off by a few bytes shows up. The values wrap: element 36 is 253 and element 37 is 4.
dynamic_array<uint8_t> Bytes(size_t n)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_uninitialized(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = uint8_t(i * 7 + 1);
    return data;
}

// The value a correct 4-byte read at this offset must give. It is copied bytewise since the
// offsets are often unaligned, and at + 4 must not exceed the data's size.
uint32_t Expected32(const dynamic_array<uint8_t>& data, size_t at)
{
    uint32_t v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
}
} // namespace

TEST(CachedReader, ValueAcrossBlockEdgeAndPositionedReads)
{
    dynamic_array<uint8_t> data = Bytes(1024);
    MemoryCacheReader source(data);
    CachedReader reader;
    // The third argument is a length, so the range ends at 1024. Starting at 254 makes the very
    // first read take two bytes from block 0 and two from block 1.
    reader.InitRead(source, 254, 1024 - 254);
    uint32_t v = 0;
    reader.Read(v);
    EXPECT_EQ(v, Expected32(data, 254));
    EXPECT_EQ(reader.GetPosition(), 258u);

    // Positioned reads: crossing a block edge, before the current block, inside it.
    for (uint64_t at : {510u, 300u, 258u, 1020u})
    {
        // The read at 510 covers 510 to 513 and so crosses the edge at 512, while the one at 1020
        // ends exactly at the end of the range and must still succeed.
        uint32_t got = 0;
        reader.ReadAt(got, at);
        EXPECT_EQ(got, Expected32(data, at)) << at;
        EXPECT_EQ(reader.GetPosition(), at + 4);
    }
    uint8_t b = 0;
    reader.SetPosition(700);
    reader.ReadByte(b);
    EXPECT_EQ(b, data[700]);
    // ReadByte has moved the position to 701, so skipping 300 gives 1001, and aligning rounds that
    // up to 1004.
    reader.Skip(300);
    EXPECT_EQ(reader.GetPosition(), 1001u);
    reader.Align4();
    EXPECT_EQ(reader.GetPosition(), 1004u);
    EXPECT_EQ(reader.End(), 1004u);
    // End has to release the block the reader held, or the source would still count a lock.
    EXPECT_EQ(source.LockCount(), 0);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, BulkReadBypassesCacheForWholeBlocks)
{
    // Tallies the bytes requested through ReadDirect and passes the call on, which shows how much
    // of a bulk read went around the block cache.
    struct Counting : MemoryCacheReader
    {
        using MemoryCacheReader::MemoryCacheReader;
        bool ReadDirect(void* d, uint64_t p, uint64_t s) override
        {
            directBytes += s;
            return MemoryCacheReader::ReadDirect(d, p, s);
        }
        uint64_t directBytes = 0;
    };
    dynamic_array<uint8_t> data = Bytes(2048);
    Counting source(data);
    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    // Three whole blocks and half of a fourth, 896 bytes: 768 are expected to be read directly and
    // the remaining 128 through the cache.
    std::vector<uint8_t> out(256 * 3 + 128);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(source.directBytes, 768u);
    EXPECT_EQ(0, std::memcmp(out.data(), data.data(), out.size()));
    EXPECT_EQ(reader.GetPosition(), out.size());

    // Unaligned start: head through the cache, then whole blocks, then the tail.
    reader.SetPosition(100);
    // From 100 to 1600: 156 bytes up to the first edge, five whole blocks up to 1536, and 64 bytes
    // of tail. The read of next then proves that the cursor is left usable at 1600.
    std::vector<uint8_t> out2(1500);
    reader.Read(out2.data(), out2.size());
    EXPECT_EQ(0, std::memcmp(out2.data(), data.data() + 100, out2.size()));
    uint32_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, Expected32(data, 1600));
    reader.End();
}

TEST(CachedReader, OutOfBoundsLogsOnceAndYieldsZeros)
{
    dynamic_array<uint8_t> data = Bytes(600);
    MemoryCacheReader source(data);
    LogCapture log;
    CachedReader reader;
    // The allowed range ends inside the first block.
    reader.InitRead(source, 0, 10);
    // Eight of the ten bytes are consumed here, so the 4-byte read after it would end at 12. It is
    // refused as a whole: no partial value, and the position stays at 8.
    uint64_t v64 = 0;
    reader.Read(v64);
    EXPECT_EQ(reader.GetPosition(), 8u);
    uint32_t v = 0xFFFFFFFF;
    reader.Read(v); // would pass the end
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(reader.GetPosition(), 8u);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    // Once out of bounds, the reader keeps yielding zeros and ignores new positions without
    // logging again. The 0xAB fill proves that the zeros are written by the read.
    uint8_t bytes[300];
    std::memset(bytes, 0xAB, sizeof bytes);
    reader.Read(bytes, sizeof bytes);
    for (uint8_t b : bytes)
        ASSERT_EQ(b, 0);
    reader.SetPosition(400);
    EXPECT_EQ(reader.GetPosition(), 8u);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
}

TEST(CachedReader, LaterBlocksAreClampedToTheReaderEnd)
{
    // A fast read in a later block must not pass the reader's end.
    dynamic_array<uint8_t> data = Bytes(1024);
    MemoryCacheReader source(data);
    LogCapture log;
    CachedReader reader;
    // The range ends at 300, inside block 1, which itself reaches to 512. The read at 296 uses up
    // the last four bytes; the next one would still fit the block but not the range.
    reader.InitRead(source, 0, 300);
    reader.SetPosition(296);
    uint32_t ok = 0;
    reader.Read(ok);
    EXPECT_EQ(ok, Expected32(data, 296));
    uint32_t past = 0xFFFFFFFF;
    reader.Read(past);
    EXPECT_EQ(past, 0u);
    EXPECT_EQ(reader.GetPosition(), 300u);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    uint32_t positioned = 0xFFFFFFFF;
    // Needs bytes 298 to 301, so it fails although it begins inside the range.
    reader.ReadAt(positioned, 298);
    EXPECT_EQ(positioned, 0u);
    reader.End();
}

TEST(CachedReader, ReadsBeforeStartAndPastSourceLength)
{
    dynamic_array<uint8_t> data = Bytes(100);
    MemoryCacheReader source(data);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 20, 200); // range passes the source's end
    reader.SetPosition(10);           // before the start
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();

    LogCapture log2;
    // A new reader is needed because the first is already out of bounds and would stay silent.
    // This read ends at 120, within the range up to 220 but past the 100 bytes of the source.
    CachedReader second;
    second.InitRead(source, 20, 200);
    uint8_t buf[100];
    second.Read(buf, sizeof buf); // passes the length of the source, not the range
    EXPECT_EQ(log2.Count(kCorrupted), 1u);
    second.End();
}

TEST(MemoryCacheSources, ReaderBlocksAndBlockArrays)
{
    dynamic_array<uint8_t> data = Bytes(300);
    MemoryCacheReader source(data);
    uint8_t* s;
    uint8_t* e;
    // Block 1 is the last one and holds 300 - 256 = 44 bytes, so the end pointer marks the data
    // and not the full block. Block 2 starts past the data and yields null.
    source.LockBlock(1, &s, &e);
    EXPECT_EQ(e - s, 44);
    source.LockBlock(2, &s, &e);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(source.GetAddressOfMemory(), data.data());

    uint8_t b0[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t b1[8] = {9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t b2[8] = {17, 18, 19};
    uint8_t* blocks[] = {b0, b1, b2};
    // Nineteen bytes in blocks of 8 are two full blocks and three bytes of the last, whose
    // remaining bytes lie outside the stated length.
    MemoryCacherReadBlocks chain(blocks, 19, 8);
    CachedReader reader;
    reader.InitRead(chain, 0, 19);
    uint8_t out[19];
    reader.Read(out, sizeof out);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(out[i], i + 1);
    uint64_t v = 0;
    // Takes two bytes from b0 and six from b1. It leaves the position at 14, which is what End
    // returns below even though the earlier read had reached 19.
    reader.ReadAt(v, 6); // spans two small blocks
    uint64_t expected;
    uint8_t flat[19];
    for (int i = 0; i < 19; ++i)
        flat[i] = uint8_t(i + 1);
    std::memcpy(&expected, flat + 6, 8);
    EXPECT_EQ(v, expected);
    EXPECT_EQ(reader.End(), 14u);
    EXPECT_EQ(chain.GetAddressOfMemory(), b0);
}

TEST(CachedWriter, BlockEdgesGrowthAndExactFinish)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    MemoryCacheWriter sink(out);
    uint8_t* s;
    uint8_t* e;
    // Locking block 3 grows the output to the end of that block, 4 * 256 bytes, though no earlier
    // block was locked. FinishWriting then cuts size and capacity to the stated length.
    sink.LockBlock(3, &s, &e);
    EXPECT_EQ(out.size(), 1024u);
    sink.UnlockBlock(3);
    EXPECT_TRUE(sink.FinishWriting(1000));
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(out.capacity(), 1000u);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink2(bytes);
    CachedWriter writer;
    writer.InitWrite(sink2);
    // The 252 bytes leave room for exactly one 4-byte value in the first block.
    std::vector<uint8_t> chunk(252, 5);
    writer.Write(chunk.data(), chunk.size());
    writer.Write(uint32_t(0x01020304)); // ends exactly on the block end
    EXPECT_EQ(writer.GetPosition(), 256u);
    writer.WriteByte(9);
    // Together with the 9 before them these bytes fill 256 to 510, which leaves 511 as the last
    // free byte of the second block.
    for (int i = 0; i < 254; ++i)
        writer.WriteByte(uint8_t(i));
    writer.WriteByte(0xEE); // the last byte of a block goes through the slow path
    EXPECT_EQ(writer.GetPosition(), 512u);
    writer.WriteByte(1);
    // Pads from 513 to 516 with zeros. The 700 bytes that follow end at 1216, the exact size
    // expected after completion.
    writer.Align4();
    EXPECT_EQ(writer.GetPosition(), 516u);
    std::vector<uint8_t> big(700, 3);
    writer.Write(big.data(), big.size());
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(sink2.LockCount(), 0);
    ASSERT_EQ(bytes.size(), 1216u);
    EXPECT_EQ(bytes.capacity(), 1216u);
    EXPECT_EQ(Expected32(bytes, 252), 0x01020304u);
    EXPECT_EQ(bytes[256], 9);
    EXPECT_EQ(bytes[511], 0xEE);
    EXPECT_EQ(bytes[512], 1);
    EXPECT_EQ(bytes[513], 0);
    EXPECT_EQ(bytes[1215], 3);

    LogCapture log;
    EXPECT_EQ(sink2.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"), 1u);
}

// ---- FileCacherRead ----------------------------------------------------

namespace
{
// Requests stay pending until waited for or completed explicitly.
class ScriptedBlockReader : public AsyncBlockReader
{
public:
    // Only notes the request and moves no data. The pointer is kept, so the request and its buffer
    // must stay alive until Complete has run.
    void Request(AsyncBlockRequest& request) override
    {
        request.status = kAsyncReadPending;
        issued.push_back(request.offset);
        pending.push_back(&request);
    }
    // A request that is already finished returns at once, so waits counts only the calls that
    // really had to wait.
    void WaitForCompletion(AsyncBlockRequest& request) override
    {
        if (request.status != kAsyncReadPending)
            return;
        ++waits;
        Complete(request);
    }
    void CloseCachedFile(const char*) override { ++closes; }
    // Takes the request off the pending list and carries it out on a copy with the synchronous
    // reader. The caller's request keeps its pending status until the outcome is settled, and an
    // offset listed in failOffsets turns even a successful read into a failure.
    void Complete(AsyncBlockRequest& request)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (*it == &request)
            {
                pending.erase(it);
                break;
            }
        AsyncBlockRequest copy;
        copy.path = request.path;
        copy.buffer = request.buffer;
        copy.length = request.length;
        copy.offset = request.offset;
        GetSynchronousBlockReader().Request(copy);
        request.status = failOffsets.count(request.offset) ? kAsyncReadFailed : copy.status;
        // Half of the buffer is filled with a recognisable value, so a cacher that handed on a
        // failed block without clearing it would be noticed.
        if (request.status == kAsyncReadFailed)
            std::memset(request.buffer, 0xCD, size_t(request.length / 2)); // partly written
    }
    std::deque<AsyncBlockRequest*> pending;
    std::vector<uint64_t> issued;
    std::set<uint64_t> failOffsets;
    int waits = 0;
    int closes = 0;
};

// Gives each test its own temporary file of 1000 known bytes. That is no multiple of the block
// sizes used, so the last block is short: with blocks of 256 it starts at 768 and holds 232 bytes.
class FileCacherReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // mkstemp writes the final name into this array, so it cannot be a string literal, and
        // path is set only afterwards.
        char name[] = "/tmp/zz_filecacher_XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        path = name;
        content.resize(1000);
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = uint8_t(i * 13 + 5);
        ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
    }
    void TearDown() override { unlink(path.c_str()); }
    std::string path;
    std::vector<uint8_t> content;
};
} // namespace

TEST_F(FileCacherReadTest, SequentialReadWithReadAhead)
{
    ScriptedBlockReader async;
    {
        // Blocks of 256 bytes in two slots. The inner scope ends the cacher's life before the
        // count of closed files is checked.
        FileCacherRead file(path.c_str(), 256, 2, &async);
        EXPECT_EQ(file.FileLength(), 1000u);
        CachedReader reader;
        reader.InitRead(file, 0, 1000);
        // Locking block 0 started block 1 into the other slot.
        EXPECT_EQ(async.issued, (std::vector<uint64_t>{0, 256}));
        std::vector<uint8_t> out(1000);
        // The block size is a multiple of 4, so no value spans two blocks and the reader moves
        // from one to the next at exact edges.
        for (size_t i = 0; i < out.size(); i += 4)
        {
            uint32_t v;
            reader.Read(v);
            std::memcpy(&out[i], &v, 4);
        }
        EXPECT_EQ(out, content);
        EXPECT_EQ(reader.End(), 1000u);
        // Every block was requested once: reading ahead neither repeats a block nor asks for one
        // at 1024, past the end of the file.
        EXPECT_EQ(async.issued, (std::vector<uint64_t>{0, 256, 512, 768}));
    }
    EXPECT_EQ(async.closes, 1);
    LogCapture log;
    FileCacherRead file(path.c_str(), 256, 2, &async);
    EXPECT_EQ(file.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1u);
}

TEST_F(FileCacherReadTest, SlotChoiceAndReadAhead)
{
    // Declared before the cacher and therefore destroyed after it, since the cacher uses this
    // reader for as long as it lives.
    ScriptedBlockReader async;
    FileCacherRead file(path.c_str(), 256, 2, &async);
    uint8_t* s;
    uint8_t* e;
    // The last slot not in flight takes block 0; block 1 is read ahead into the other.
    file.LockBlock(0, &s, &e);
    file.UnlockBlock(0);
    EXPECT_EQ(file.SlotBlock(1), 0);
    EXPECT_EQ(file.SlotBlock(0), 1);
    // Block 0 was waited for by the lock, so only the read-ahead of block 1 is still pending.
    ASSERT_EQ(async.pending.size(), 1u);
    // Block 1 is found in slot 0 (waited for); block 2 goes ahead into slot 1.
    file.LockBlock(1, &s, &e);
    EXPECT_EQ(0, std::memcmp(s, content.data() + 256, 256));
    file.UnlockBlock(1);
    EXPECT_EQ(file.SlotBlock(1), 2);
    // Block 3 while slot 1 is in flight: slot 0 is the free one.
    file.LockBlock(3, &s, &e);
    EXPECT_EQ(file.SlotBlock(0), 3);
    // The last block ends with the file: 1000 - 768 = 232.
    EXPECT_EQ(e - s, 232);
    EXPECT_EQ(0, std::memcmp(s, content.data() + 768, 232));
    file.UnlockBlock(3);
    // Nothing is requested past the end of the file.
    EXPECT_EQ(async.issued, (std::vector<uint64_t>{0, 256, 512, 768}));
}

TEST_F(FileCacherReadTest, FailedBlockReadIsReportedAndZeroFilled)
{
    ScriptedBlockReader async;
    // Fails block 1 alone. The read at 254 then gets two good bytes from block 0 and two from the
    // failed block.
    async.failOffsets.insert(256);
    FileCacherRead file(path.c_str(), 256, 2, &async);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(file, 0, 1000);
    reader.SetPosition(254);
    uint32_t v = 0xFFFFFFFF;
    reader.Read(v);
    // Starts at zero and receives only two bytes, so the other two stand for the cleared part of
    // block 1.
    uint32_t expected = 0;
    std::memcpy(&expected, content.data() + 254, 2);
    EXPECT_EQ(v, expected); // the two bytes of block 1 are zero, not garbage
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(log.Contains("Could not read 256 bytes at offset 256 of file"));
    EXPECT_TRUE(log.Contains("is corrupted!"));
    reader.End();

    // A bulk read whose whole blocks fail comes back as zeros.
    async.failOffsets = {0};
    // The fill differs from zero, so a buffer that was left untouched would fail the check as
    // well.
    std::vector<uint8_t> out(512, 0xAA);
    EXPECT_FALSE(file.ReadDirect(out.data(), 0, 512));
    for (uint8_t b : out)
        ASSERT_EQ(b, 0);
}

TEST_F(FileCacherReadTest, ThroughTheAsynchronousReadManager)
{
    // No block reader is passed to the cacher here, so the manager must exist before it is built.
    // The inner scope destroys the cacher before the manager goes.
    CreateAsyncReadManager();
    {
        FileCacherRead file(path.c_str(), 128, 2);
        CachedReader reader;
        reader.InitRead(file, 0, 1000);
        std::vector<uint8_t> out(1000);
        // Forty single bytes leave the position inside the first block of 128, so the bulk read
        // after them starts unaligned: 88 bytes complete that block, and four whole blocks reach
        // 640.
        for (size_t i = 0; i < 40; ++i)
            reader.ReadByte(out[i]);
        reader.Read(out.data() + 40, 600); // whole blocks go straight to the file
        // The last 360 bytes are read as 4-byte values, which shows that the cursor continues
        // correctly after the direct read.
        for (size_t i = 640; i < out.size(); i += 4)
        {
            uint32_t v;
            reader.Read(v);
            std::memcpy(&out[i], &v, 4);
        }
        EXPECT_EQ(out, content);
        EXPECT_EQ(reader.End(), 1000u);
    }
    DestroyAsyncReadManager();
}
