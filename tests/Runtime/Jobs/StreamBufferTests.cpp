/*
 * Tests StreamBuffer in its read-only, growable and threaded modes, from the byte layout up to a
 * long stream passed between two threads. What the write calls lay down (values, a size word,
 * aligned chunks with markers) has to be read back by calls with the same types, order, sizes,
 * alignment and chunking. In threaded mode the writer asks for space, fills it and submits, while
 * the reader fetches and releases, and a full ring gets room again only through a release. The
 * last test takes its records from a seeded generator and compares running hashes of both sides.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Threads/StreamBuffer.h"

namespace
{
// Passing the previous result as h chains the calls, so many blocks hash as one stream. With n = 0
// the loop never touches p and h comes back unchanged, so an empty vector with a null data() needs
// no special case.
uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One record of the test stream: a header value, then a data block with
// its own size, alignment and chunking.
struct RecordShape
{
    uint32_t size;
    uint32_t alignment;
    uint32_t chunk;
};

// The same seed gives the same shapes, so a failing run can be repeated. Sizes run from 0 to 19999
// and chunks from 64 to 9063: a record may be empty, fit in one chunk or need many.
std::vector<RecordShape> MakeShapes(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    const uint32_t aligns[] = {1, 4, 8, 16, 64};
    std::vector<RecordShape> shapes(count);
    for (auto& s : shapes)
    {
        s.size = rng() % 20000;
        s.alignment = aligns[rng() % 5];
        s.chunk = 64 + rng() % 9000;
    }
    return shapes;
}

// Global because the hook is a plain function without a context argument, and atomic because it
// may run on another thread than the test body that resets and reads it.
std::atomic<int> g_WriterHookBegins{0};
void CountWriterHook(int begin, double, double)
{
    if (begin == 1)
        g_WriterHookBegins.fetch_add(1);
}
} // namespace

TEST(StreamBuffer, ConstructedStateAndSizes)
{
    StreamBuffer s;
    EXPECT_EQ(s.GetMode(), StreamBuffer::kModeReadOnly);
    EXPECT_EQ(s.GetCurrentSize(), 0u);
    s.Create(StreamBuffer::kModeThreaded, 8u << 20);
    // One chunk may take at most half of the ring: 8 MiB / 2 = 4 MiB.
    EXPECT_EQ(s.GetMaxChunkSize(), 4u << 20);
    EXPECT_EQ(s.GetCurrentSize(), 8u << 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.GetBuffer()) % 64, 0u);
    s.Destroy();
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetMode(), StreamBuffer::kModeReadOnly);
}

TEST(StreamBuffer, GrowableBufferGrowsByTheStep)
{
    StreamBuffer s;
    s.Create(StreamBuffer::kModeGrowable, 16);
    char bytes[26] = {};
    std::memcpy(s.GetWritePointer(26), bytes, 26);
    EXPECT_EQ(s.GetCurrentSize(), 28u); // 26 rounded to 4
    StreamBuffer t;
    t.Create(StreamBuffer::kModeGrowable, 100);
    t.GetWritePointer(100);
    t.GetWritePointer(8); // 8 bytes beyond the size: grows by 8 KiB
    EXPECT_EQ(t.GetCurrentSize(), 108u);
    // The capacity is not visible directly: one more 8 KiB - 8 bytes fit
    // without moving the buffer.
    void* before = t.GetBuffer();
    // The capacity is now 100 + 8192 = 8292 bytes with 108 in use, so these 8184 fill it to the
    // last byte.
    t.GetWritePointer(8192 - 8);
    EXPECT_EQ(t.GetBuffer(), before);
    // The buffer is full, so this forces another growth. A reallocation may or may not move the
    // block, so the address is not compared.
    t.GetWritePointer(4);
    EXPECT_NE(t.GetCurrentSize(), 0u);
}

TEST(StreamBuffer, RecordedStreamReadsBackThroughAView)
{
    StreamBuffer rec;
    rec.Create(StreamBuffer::kModeGrowable, 0);
    std::vector<uint8_t> block(1000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 13);
    rec.WriteValue<uint32_t>(7);
    rec.WriteData(block.data(), uint32_t(block.size()), 16, 300);
    rec.WriteValue<double>(2.5);
    rec.WriteData(block.data(), 10, 4, 3);
    rec.WriteValue<uint32_t>(99);

    StreamBuffer view;
    view.CreateReadOnly(rec.GetBuffer(), rec.GetCurrentSize());
    EXPECT_EQ(view.ReadValue<uint32_t>(), 7u);
    std::vector<uint8_t> back(1000);
    // Size, alignment and chunk repeat those of the WriteData call, since they decide where
    // padding and markers lie.
    view.ReadData(back.data(), 1000, 16, 300);
    EXPECT_EQ(back, block);
    EXPECT_EQ(view.ReadValue<double>(), 2.5);
    view.ReadData(nullptr, 10, 4, 3); // skipped with its markers
    EXPECT_EQ(view.ReadValue<uint32_t>(), 99u);
    EXPECT_TRUE(view.IsReadValid());
    // An overrun yields zero, which a stream could also hold as a real value; only IsReadValid
    // tells the two apart.
    EXPECT_EQ(view.ReadValue<uint32_t>(), 0u); // past the end
    EXPECT_FALSE(view.IsReadValid());
}

TEST(StreamBuffer, ChunksCarryMarkersAndAlignment)
{
    StreamBuffer rec;
    rec.Create(StreamBuffer::kModeGrowable, 0);
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    rec.WriteData(data, 10, 8, 6);
    const uint8_t* b = static_cast<const uint8_t*>(rec.GetBuffer());
    uint32_t word;
    std::memcpy(&word, b, 4);
    EXPECT_EQ(word, 10u); // the size
    EXPECT_EQ(b[8], 1);   // the first chunk starts 8-aligned
    std::memcpy(&word, b + 16, 4);
    EXPECT_EQ(word, StreamBuffer::kChunkMarker); // 6 bytes padded to 8
    EXPECT_EQ(b[24], 7);
    std::memcpy(&word, b + 32, 4);
    EXPECT_EQ(word, StreamBuffer::kChunkMarker);
    // The whole layout: size word at 0, bytes 1 to 6 at 8..13, marker at 16, bytes 7 to 10 at
    // 24..27, marker at 32. The stream ends right behind the last marker, at 32 + 4.
    EXPECT_EQ(rec.GetCurrentSize(), 36u);
}

TEST(StreamBuffer, RequestsThatDoNotFitWrapToTheNextLap)
{
    StreamBuffer s;
    s.Create(StreamBuffer::kModeThreaded, 256);
    char* base = static_cast<char*>(s.GetBuffer());
    EXPECT_EQ(s.GetWritePointer(200), base);
    s.WriteSubmitData();
    EXPECT_EQ(s.GetReadPointer(200), base);
    s.ReadReleaseData();
    EXPECT_EQ(s.GetWritePointer(100), base); // 200 + 100 > 256: offset 0, next lap
    s.WriteSubmitData();
    // Positions count bytes across laps and are not offsets. The 56 bytes left unused at the end
    // of the first lap count too: 200 + 56 + 100 = 356.
    EXPECT_EQ(s.GetWritePosition(), 256u + 100u);
    EXPECT_EQ(s.GetReadPointer(100), base);
    s.ReadReleaseData();
    EXPECT_EQ(s.GetReadPosition(), 356u);
}

TEST(StreamBuffer, WriterBlocksUntilTheReaderReleases)
{
    StreamBuffer s;
    s.Create(StreamBuffer::kModeThreaded, 1024);
    s.SetSpinCount(10);
    g_WriterHookBegins = 0;
    s.SetWriterWaitHook(CountWriterHook);
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (uint32_t i = 0; i < 8; ++i)
        {
            uint32_t* p = static_cast<uint32_t*>(s.GetWritePointer(256));
            p[0] = i;
            s.WriteSubmitData();
            written.fetch_add(1);
        }
    });
    // Time for the writer to fill the ring and block: 1024 / 256 = 4 requests fit, and the fifth
    // has to wait because nothing has been released.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(written.load(), 4); // a full ring ahead
    for (uint32_t i = 0; i < 8; ++i)
    {
        const uint32_t* p = static_cast<const uint32_t*>(s.GetReadPointer(256));
        EXPECT_EQ(p[0], i);
        s.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(written.load(), 8);
    // The writer is blocked for nearly all of the 50 ms sleep; the lower bound leaves slack for a
    // slow thread start.
    EXPECT_GT(s.GetWriterWaitSeconds(), 0.02);
    EXPECT_GE(g_WriterHookBegins.load(), 1);
}

TEST(StreamBuffer, TwoThreadsMoveALargeStream)
{
    for (uint32_t spin : {10000u, 0u})
    {
        StreamBuffer s;
        s.Create(StreamBuffer::kModeThreaded, 64 * 1024);
        s.SetSpinCount(spin);
        const std::vector<RecordShape> shapes = MakeShapes(600, 42 + spin);
        uint64_t writerSum = 0, readerSum = 0;
        std::thread writer([&] {
            std::mt19937 rng(9);
            std::vector<uint8_t> data;
            for (const RecordShape& r : shapes)
            {
                data.resize(r.size);
                for (auto& b : data)
                    b = uint8_t(rng());
                writerSum = Fnv(data.data(), data.size(), writerSum);
                // WriteData begins with the plain size word. The XOR makes the header differ from
                // it, so a reader that has slipped onto that word sees a mismatch.
                s.WriteValue<uint32_t>(r.size ^ 0xA5A5A5A5u);
                s.WriteData(data.data(), r.size, r.alignment, r.chunk);
            }
            // About 600 records of 10000 bytes on average far exceed the 64 KiB ring, so the write
            // calls must publish data along the way. This submit hands over what is still held
            // back at the end.
            s.WriteSubmitData();
        });
        std::vector<uint8_t> data;
        bool headersOk = true;
        for (const RecordShape& r : shapes)
        {
            headersOk = headersOk && s.ReadValue<uint32_t>() == (r.size ^ 0xA5A5A5A5u);
            data.resize(r.size);
            s.ReadData(data.data(), r.size, r.alignment, r.chunk);
            readerSum = Fnv(data.data(), data.size(), readerSum);
            s.ReadReleaseData();
        }
        // Only after the join may writerSum, a plain variable set by the other thread, be read
        // here.
        writer.join();
        EXPECT_TRUE(headersOk);
        EXPECT_EQ(readerSum, writerSum);
        EXPECT_EQ(s.GetReadPosition(), s.GetWritePosition());
    }
}
