/*
 * Exercises the codec factories and the LZ4 and LZMA codecs they hand out, by round trip and with
 * blocks made by the lz4 and xz tools. Each codec comes from a factory with a memory label and
 * goes back through DeleteCodec with that same label. Sizes are passed by pointer: the caller sets
 * the bytes available and the call replaces them with the bytes used, so the tests set them again
 * before reusing them.
 */
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Runtime/Archives/Compression.h"
#include "tests/support/LogCapture.h"

TEST(Compression, FactoriesRefuseUnsupportedTypesWithTheirMessage)
{
    LogCapture log;
    EXPECT_EQ(CreateCompressor(0, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
    // Type 0 gives a null codec silently, while the other refused types below must each log a
    // message.
    EXPECT_TRUE(log.Entries().empty());
    for (uint32_t type : {1u, 3u, 4u})
        EXPECT_EQ(CreateCompressor(type, kMemFile), nullptr);
    EXPECT_EQ(log.Count("Compressing this format (1) is not supported on this platform."), 1u);
    EXPECT_EQ(log.Count("Compressing this format (3) is not supported on this platform."), 1u);
    EXPECT_EQ(CreateDecompressor(4, kMemFile), nullptr);
    EXPECT_EQ(CreateDecompressor(63, kMemFile), nullptr);
    EXPECT_EQ(log.Count("Decompressing this format (4) is not supported on this platform."), 1u);
    EXPECT_EQ(log.Count("Decompressing this format (63) is not supported on this platform."), 1u);

    // Type 3 was refused for compression above, yet it can be decompressed, and its codec reports
    // itself as kCompressionLz4.
    IDecompressor* hc = CreateDecompressor(3, kMemFile);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->GetCompressionType(), kCompressionLz4);
    DeleteCodec(hc, kMemFile);
}

TEST(Compression, Lz4RoundTripAndExactCapacity)
{
    ICompressor* c = CreateCompressor(2, kMemFile);
    IDecompressor* d = CreateDecompressor(2, kMemFile);
    Bytes data = PatternBytes(100000, 7);
    Bytes packed(c->GetCompressBound(data.size()));
    // Goes in as the capacity of packed and comes back as the length of the compressed data.
    size_t packedSize = packed.size();
    ASSERT_TRUE(c->Compress(data.data(), data.size(), packed.data(), &packedSize, 0));
    Bytes out(data.size());
    size_t src = packedSize, dst = out.size();
    ASSERT_TRUE(d->Decompress(packed.data(), &src, out.data(), &dst));
    EXPECT_EQ(dst, data.size());
    EXPECT_EQ(out, data);
    src = packedSize;
    // One byte less than the data needs: the call has to fail rather than return 99999 bytes as a
    // success.
    dst = data.size() - 1;
    EXPECT_FALSE(d->Decompress(packed.data(), &src, out.data(), &dst));
    // Sizes the library cannot take are refused before it is called.
    src = 0x7fffffff;
    dst = out.size();
    // The packed buffer is far shorter than src claims, so a decoder that went ahead could read
    // beyond its end.
    EXPECT_FALSE(d->Decompress(packed.data(), &src, out.data(), &dst));
    void* state = nullptr;
    // LZ4 works on whole blocks here, so both directions refuse to create a stream state.
    EXPECT_FALSE(c->CreateStreamState(&state, 1));
    EXPECT_FALSE(d->CreateStreamState(&state));
    DeleteCodec(c, kMemFile);
    DeleteCodec(d, kMemFile);
}

TEST(Compression, Lz4DecodesBlocksOfTheLz4Tool)
{
    IDecompressor* d = CreateDecompressor(3, kMemFile);
    Bytes data = PatternBytes(200000, 3);
    for (bool hc : {false, true})
    {
        Bytes out;
        for (const TestBlock& b : Lz4ToolBlocks(data, hc))
        {
            Bytes chunk(b.uncompressedSize);
            size_t src = b.stored.size(), dst = chunk.size();
            // Flags of 0 mark a block that was kept uncompressed, so its bytes are taken as they
            // are.
            if (b.flags == 0)
                chunk = b.stored;
            else
                ASSERT_TRUE(d->Decompress(b.stored.data(), &src, chunk.data(), &dst));
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(out, data) << hc;
    }
    DeleteCodec(d, kMemFile);
}

TEST(Compression, LzmaWholeBlockFromXz)
{
    IDecompressor* d = CreateDecompressor(1, kMemFile);
    EXPECT_EQ(d->GetCompressionType(), kCompressionLzma);
    Bytes data = PatternBytes(150000, 11);
    TestBlock b = XzLzmaBlock(data, false);
    Bytes out(data.size());
    size_t src = b.stored.size(), dst = out.size();
    ASSERT_TRUE(d->Decompress(b.stored.data(), &src, out.data(), &dst));
    EXPECT_EQ(dst, data.size());
    EXPECT_EQ(out, data);
    EXPECT_LE(src, b.stored.size());

    // A shorter output stops at the capacity (finish-any).
    src = b.stored.size();
    dst = 1000;
    ASSERT_TRUE(d->Decompress(b.stored.data(), &src, out.data(), &dst));
    EXPECT_EQ(dst, 1000u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1000, data.begin()));

    // Input that ends before the output is full fails; so do 4 bytes.
    src = b.stored.size() / 2;
    dst = out.size();
    EXPECT_FALSE(d->Decompress(b.stored.data(), &src, out.data(), &dst));
    // Four bytes cannot even hold the 5 property bytes that start the LZMA data.
    src = 4;
    EXPECT_FALSE(d->Decompress(b.stored.data(), &src, out.data(), &dst));
    DeleteCodec(d, kMemFile);
}

TEST(Compression, LzmaStreamInSmallStepsStopsAtEndMarkAndResets)
{
    IDecompressor* d = CreateDecompressor(1, kMemFile);
    Bytes data = PatternBytes(70000, 5);
    TestBlock b = XzLzmaBlock(data, true); // xz writes an end mark
    void* state = nullptr;
    ASSERT_TRUE(d->CreateStreamState(&state));
    // Both rounds use one state, so the second passes only if the reset at the end of the first
    // worked.
    for (int round = 0; round < 2; ++round)
    {
        Bytes out(data.size() + 4096); // room past the end: the mark stops it
        size_t inAt = 0, outAt = 0;
        for (int guard = 0; guard < 100000; ++guard)
        {
            size_t src = std::min<size_t>(777, b.stored.size() - inAt);
            size_t dst = std::min<size_t>(1000, out.size() - outAt);
            // Only the consumed bytes advance inAt, so unread input is offered again. Once the
            // rest fits in one step final stays true, also for later calls that have no input left
            // and only drain output.
            bool final = inAt + src == b.stored.size();
            ASSERT_TRUE(d->DecompressStream(state, b.stored.data() + inAt, &src, out.data() + outAt, &dst, final));
            inAt += src;
            outAt += dst;
            // A call that neither reads nor writes ends the round; the guard bounds the loop in
            // case that never happens.
            if (src == 0 && dst == 0)
                break;
        }
        EXPECT_EQ(outAt, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
        // Reset: the next call reads the 5 property bytes again.
        ASSERT_TRUE(d->CreateStreamState(&state));
    }
    // The state was just reset, so 4 final bytes fall short of the properties and the call fails.
    size_t src = 4, dst = 10;
    uint8_t out[10];
    EXPECT_FALSE(d->DecompressStream(state, b.stored.data(), &src, out, &dst, true));
    EXPECT_FALSE(d->DecompressStream(nullptr, b.stored.data(), &src, out, &dst, true));
    d->DestroyStreamState(state);
    // Destroying a null state has to be harmless.
    d->DestroyStreamState(nullptr);
    DeleteCodec(d, kMemFile);
}
