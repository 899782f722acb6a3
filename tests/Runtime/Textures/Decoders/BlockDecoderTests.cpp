// The ETC, EAC, ASTC and PVRTC decoders against real peers on seeded random
// blocks, and the fall-back entry's clipping, refusals and warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DecoderPeers.h"
#include "Runtime/Textures/ETC2Decompression.h"
#include "Runtime/Textures/PVRTCDecompression.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "platform/astc/AstcCodec.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_PVRTC_REFERENCE;

namespace
{
constexpr uint32_t kGLRGB8ETC2 = 0x9274, kGLRGB8A1ETC2 = 0x9276, kGLRGBA8ETC2 = 0x9278;
// Entry i here and entry i of kAstcSides describe the same footprint, and the tests pass 48 + i or
// 54 + i as the matching texture format. The three must stay in step.
constexpr uint32_t kGLAstc[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
const int kAstcSides[6] = {4, 5, 6, 8, 10, 12};

// Decodes into a tightly packed RGBA buffer of the image's own size. The 0xAB fill makes skipped
// pixels likely to show up as differences. EXPECT is used because gtest's ASSERT macros need a
// function that returns void, so after a failure the caller still gets a buffer to compare.
Bytes Decode(int format, const Bytes& source, int width, int height)
{
    Bytes out(size_t(width) * size_t(height) * 4, 0xAB);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, source.data(), width, height, out.data()));
    return out;
}

// The first differing pixel, for messages.
std::string FirstDifference(const Bytes& a, const Bytes& b, int width, int tolerance = 0)
{
    // Sizes are compared first because the loop indexes b by the length of a. An empty result
    // means equal, and a difference of exactly the tolerance still passes. With width 64, byte 517
    // is p = 129, reported as pixel (1, 2) channel 1.
    if (a.size() != b.size())
        return "sizes differ: " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
        {
            const size_t p = i / 4;
            return "pixel (" + std::to_string(p % size_t(width)) + ", " + std::to_string(p / size_t(width)) +
                   ") channel " + std::to_string(i % 4) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
        }
    return "";
}

// Random blocks made valid ETC1: a differential block whose sums leave
// 0..31 becomes an individual one (ETC1 readers disagree on overflow).
Bytes RandomEtc1Blocks(uint64_t seed, size_t blocks)
{
    Bytes data = RandomBytes(seed, blocks * 8);
    for (size_t b = 0; b < blocks; ++b)
    {
        uint8_t* p = &data[b * 8];
        // Bit 1 of byte 3 marks a differential block; an individual one has no sums to overflow
        // and stays as it is.
        if ((p[3] & 2) == 0)
            continue;
        for (int c = 0; c < 3; ++c)
        {
            // The top five bits are the base and the low three a signed delta. 0xFC is 31 and -4,
            // which sums to 27 and is kept; 0xFB is 31 and +3, which sums to 34, so the
            // differential bit is cleared and the other bits stay random.
            const int base = p[c] >> 3, delta = (p[c] & 4) ? int(p[c] & 7) - 8 : int(p[c] & 7);
            if (base + delta < 0 || base + delta > 31)
                p[3] &= uint8_t(~2);
        }
    }
    return data;
}

// PKM headers hold their numbers high byte first, so 64 is written as 00 40.
void PutBigEndian16(Bytes& out, int v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Builds the 16-byte header astcenc expects: four magic bytes, three footprint sides with depth 1,
// and three 24-bit sizes, low byte first. A width of 300 becomes 2C 01 00. The blocks follow
// unchanged.
Bytes AstcFile(int side, int width, int height, const Bytes& blocks)
{
    Bytes out = {0x13, 0xAB, 0xA1, 0x5C, uint8_t(side), uint8_t(side), 1};
    for (int v : {width, height, 1})
        for (int i = 0; i < 3; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}
} // namespace

TEST(BlockDecoderTest, Etc1MatchesEtc1toolAndMesa)
{
    ScratchFolder folder;
    const int width = 64, height = 32;
    const Bytes blocks = RandomEtc1Blocks(1, size_t(width / 4) * size_t(height / 4));
    Bytes pkm = {'P', 'K', 'M', ' ', '1', '0'};
    // A zero, then the padded size and the real size. They are equal here because 64 and 32 are
    // multiples of four.
    for (int v : {0, width, height, width, height})
        PutBigEndian16(pkm, v);
    pkm.insert(pkm.end(), blocks.begin(), blocks.end());
    ASSERT_TRUE(WriteFile(folder.Path("a.pkm"), pkm));
    ASSERT_TRUE(RunCommand("etc1tool " + folder.Path("a.pkm") + " --decode -o " + folder.Path("a.png")));
    int w = 0, h = 0;
    const Bytes peer = ReadPng(folder.Path("a.png"), &w, &h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const Bytes ours = Decode(34, blocks, width, height);
    EXPECT_EQ(FirstDifference(ours, peer, width), "");

    std::string why;
    // Mesa reads the ETC1 blocks as ETC2, which agrees only while no differential sum overflows:
    // ETC2 uses those overflows to select its T, H and planar modes. This is why the blocks come
    // from RandomEtc1Blocks.
    const Bytes mesa = MesaDecode(kGLRGB8ETC2, blocks, width, height, &why);
    ASSERT_FALSE(mesa.empty()) << why;
    EXPECT_EQ(FirstDifference(ours, mesa, width), "");
}

// Every 64-bit pattern is a valid ETC2 block, so random data reaches the
// T, H and planar modes and, for RGBA1, the transparent entries.
TEST(BlockDecoderTest, Etc2AndEacMatchMesaOnRandomBlocks)
{
    struct Case
    {
        int format;
        uint32_t glFormat;
        size_t blockBytes;
    };
    for (const Case& c : {Case{45, kGLRGB8ETC2, 8}, Case{46, kGLRGB8A1ETC2, 8}, Case{47, kGLRGBA8ETC2, 16}})
        for (uint64_t seed : {7u, 8u})
        {
            const int width = 64, height = 64;
            // 64 x 64 pixels are 16 x 16 = 256 blocks. The format is part of the seed, so each
            // case gets its own data, for example seed 745 for format 45 in the first round.
            const Bytes blocks = RandomBytes(seed * 100 + uint64_t(c.format), 256 * c.blockBytes);
            std::string why;
            const Bytes mesa = MesaDecode(c.glFormat, blocks, width, height, &why);
            ASSERT_FALSE(mesa.empty()) << why;
            EXPECT_EQ(FirstDifference(Decode(c.format, blocks, width, height), mesa, width), "")
                << "format " << c.format << " seed " << seed;
        }
}

TEST(BlockDecoderTest, SixBySixEtcWritesTwoColumnsAndRowsFromTheLastBlocks)
{
    // Both sizes cover 2 x 2 blocks, and 16 bytes for each is enough for the largest format; those
    // with 8-byte blocks need only the first half.
    const Bytes blocks = RandomBytes(3, 4 * 16);
    for (int format : {34, 45, 46, 47})
    {
        Bytes full(8 * 8 * 4), clipped(6 * 6 * 4); // exact size: a write past it trips the sanitizer
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 8, 8, blocks.data(), 8, 8, full.data()));
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 6, 6, blocks.data(), 6, 6, clipped.data()));
        // Rows are 24 bytes apart in the clipped image and 32 in the full one, so each is
        // addressed with its own stride.
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(std::memcmp(&clipped[size_t(y) * 24], &full[size_t(y) * 32], 24), 0) << format << " row " << y;
    }
}

TEST(BlockDecoderTest, PunchThroughBlockWithoutOpaqueBitIsClearAtIndexTwo)
{
    // Differential base 16 in every channel, no deltas, opaque bit 0; pixel
    // (0, 0) index 2 (msb 1, lsb 0), every other pixel index 0.
    const Bytes block = {0x80, 0x80, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00};
    Bytes out(16 * 4, 0x55);
    // Pixels are numbered down the columns, and the single set bit belongs to pixel 0 in the high
    // index plane. The five-bit base 16 widens to (16 << 3) | (16 >> 2) = 132, the value expected
    // for the second pixel.
    DecodeETC2RGBA1(out.data(), block.data(), 4, 4, 4, 4);
    // Colour as well as alpha must be zero, so a decoder that clears only alpha fails here.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{0, 0, 0, 0}));
    // Index 0 of a non-opaque block is the base colour, unmodified.
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 8), (Bytes{132, 132, 132, 255}));
}

TEST(BlockDecoderTest, AstcMatchesAstcencOnRandomBlocksForEveryFootprint)
{
    ScratchFolder folder;
    for (int i = 0; i < 6; ++i)
    {
        // These sizes take 4 x 3 blocks at each footprint and leave the last column and row partly
        // used. Side 4 gives 13 x 11 pixels, whose last blocks hold one column and three rows.
        const int side = kAstcSides[i], width = 3 * side + 1, height = 2 * side + 3;
        const Bytes blocks = RandomBytes(50 + uint64_t(i), astc::CompressedSize(side, side, width, height));
        const std::string in = folder.Path("r" + std::to_string(side) + ".astc");
        const std::string out = folder.Path("r" + std::to_string(side) + ".png");
        ASSERT_TRUE(WriteFile(in, AstcFile(side, width, height, blocks)));
        ASSERT_TRUE(RunCommand("astcenc -dl " + in + " " + out));
        int w = 0, h = 0;
        const Bytes peer = ReadPng(out, &w, &h);
        ASSERT_EQ(w, width);
        // Formats 48 + i and 54 + i must decode the same blocks to the same pixels, so both are
        // held against one peer image.
        EXPECT_EQ(FirstDifference(Decode(48 + i, blocks, width, height), peer, width), "") << side;
        EXPECT_EQ(FirstDifference(Decode(54 + i, blocks, width, height), peer, width), "") << side;
    }
}

// Encoded PNGs round-trip through astcenc -cl and decode as astcenc and
// Mesa decode them.
TEST(BlockDecoderTest, AstcencEncodedImagesDecodeAsTheirPeersDo)
{
    ScratchFolder folder;
    const int width = 40, height = 28;
    Bytes image(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &image[(size_t(y) * width + size_t(x)) * 4];
            // Red, green and alpha stay smooth because their extremes, 234, 243 and 138, fit a
            // byte. Only blue wraps, since x * y reaches 1053, and that gives the encoder sharp
            // edges.
            p[0] = uint8_t(x * 6);
            p[1] = uint8_t(y * 9);
            p[2] = uint8_t((x * y) & 255);
            p[3] = uint8_t(255 - x * 3);
        }
    ASSERT_TRUE(WritePng(folder.Path("in.png"), image, width, height));
    for (int i = 0; i < 6; ++i)
    {
        const int side = kAstcSides[i];
        const std::string footprint = std::to_string(side) + "x" + std::to_string(side);
        const std::string astcPath = folder.Path(footprint + ".astc"), pngPath = folder.Path(footprint + ".png");
        ASSERT_TRUE(RunCommand("astcenc -cl " + folder.Path("in.png") + " " + astcPath + " " + footprint + " -fastest"));
        ASSERT_TRUE(RunCommand("astcenc -dl " + astcPath + " " + pngPath));
        const Bytes file = ReadFile(astcPath);
        // The file must be longer than its 16-byte header before the next line skips it to reach
        // the bare blocks.
        ASSERT_GT(file.size(), 16u);
        const Bytes blocks(file.begin() + 16, file.end());
        int w = 0, h = 0;
        const Bytes peer = ReadPng(pngPath, &w, &h);
        const Bytes ours = Decode(54 + i, blocks, width, height);
        // The match with astcenc must be exact, as both decode the same blocks; the tolerances
        // below are for the lossy source and for Mesa.
        EXPECT_EQ(FirstDifference(ours, peer, width), "") << footprint;
        // Lossy, yet close to the source at the smallest footprint.
        if (side == 4)
        {
            EXPECT_EQ(FirstDifference(ours, image, width, 48), "");
        }
        std::string why;
        const Bytes mesa = MesaDecode(kGLAstc[i], blocks, width, height, &why);
        ASSERT_FALSE(mesa.empty()) << why;
        // Mesa rounds the 16-bit interpolation to 8 bits its own way: one
        // step apart at most.
        EXPECT_EQ(FirstDifference(ours, mesa, width, 1), "") << footprint;
    }
}

TEST(BlockDecoderTest, AstcTenByTenOfSixBySixReadsFourBlocksAndClipsToTheDestination)
{
    const Bytes blocks = RandomBytes(9, 64); // exactly 2 x 2 blocks
    const int destWidth = 12, destHeight = 12;
    Bytes out(size_t(destWidth) * destHeight * 4, 0xEE);
    // The format is 56, which is 54 + 2 and so the 6 x 6 footprint. The image is 10 x 10 inside a
    // 12 x 12 destination, and the 0xEE fill must survive in the two extra columns and rows.
    ASSERT_TRUE(DecompressNativeTextureFormat(59 - 3, 10, 10, blocks.data(), destWidth, destHeight, out.data()));
    Bytes reference(10 * 10 * 4);
    ASSERT_TRUE(astc::DecompressImage(6, 6, blocks.data(), blocks.size(), 10, 10, reference.data(), 10, 10));
    for (int y = 0; y < destHeight; ++y)
        for (int x = 0; x < destWidth; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const uint8_t got = out[(size_t(y) * destWidth + size_t(x)) * 4 + size_t(c)];
                if (x < 10 && y < 10)
                    ASSERT_EQ(got, reference[(size_t(y) * 10 + size_t(x)) * 4 + size_t(c)]);
                else
                    ASSERT_EQ(got, 0xEE) << x << "," << y;
            }
    // A destination narrower than the image gets its own width per row.
    Bytes narrow(6 * 10 * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(56, 10, 10, blocks.data(), 6, 10, narrow.data()));
    // Row 1 starts at byte 24 in the narrow output but at byte 40 in the reference. A decoder that
    // stepped by the image width would put it in the wrong place.
    EXPECT_EQ(std::memcmp(&narrow[6 * 4], &reference[10 * 4], 24), 0);
}

TEST(BlockDecoderTest, PvrtcMatchesTheIndependentReference)
{
    ScratchFolder folder;
    struct Case
    {
        int format, width, height;
    };
    // Formats 30 and 31 use two bits per pixel, 32 and 33 four. The list mixes square, wide and
    // tall images, and ends with a level smaller than one block.
    for (const Case& c : {Case{33, 32, 32}, Case{32, 64, 16}, Case{31, 32, 32}, Case{30, 64, 16}, Case{31, 16, 64},
                          Case{33, 2, 2}})
    {
        const bool twoBit = c.format <= 31;
        const Bytes blocks = RandomBytes(uint64_t(c.format * 1000 + c.width), PVRTCDataSize(c.width, c.height, twoBit));
        const std::string in = folder.Path("p.bin"), out = folder.Path("p.rgba");
        ASSERT_TRUE(WriteFile(in, blocks));
        ASSERT_TRUE(RunCommand(std::string("python3 ") + ZZ_PVRTC_REFERENCE + " " + std::to_string(twoBit ? 2 : 4) + " " +
                        std::to_string(c.width) + " " + std::to_string(c.height) + " " + in + " " + out));
        const Bytes reference = ReadFile(out);
        EXPECT_EQ(FirstDifference(Decode(c.format, blocks, c.width, c.height), reference, c.width), "")
            << c.format << " " << c.width << "x" << c.height;
        // The neighbourhood cache changes nothing.
        Bytes uncached(reference.size());
        // The last argument switches the cache off. Comparing with the external reference rather
        // than with the cached result keeps both paths tied to the same answer.
        DecodePVRTC(uncached.data(), blocks.data(), c.width, c.height, c.width, c.height, twoBit, false);
        EXPECT_EQ(uncached, reference);
    }
}

TEST(BlockDecoderTest, SmallPvrtcLevelDecodesFromATwoByTwoBlockGrid)
{
    const Bytes blocks = RandomBytes(77, 32); // 2 x 2 blocks of 4 bpp
    // The 2 x 2 level must equal the top left corner of the 8 x 8 decode of the same four blocks.
    // Its second row starts at byte 8, the grid's at byte 32.
    Bytes grid(8 * 8 * 4), small(2 * 2 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(32, 8, 8, blocks.data(), 8, 8, grid.data()));
    ASSERT_TRUE(DecompressNativeTextureFormat(32, 2, 2, blocks.data(), 2, 2, small.data()));
    EXPECT_EQ(std::memcmp(&small[0], &grid[0], 8), 0);
    EXPECT_EQ(std::memcmp(&small[8], &grid[32], 8), 0);
}

// Morton order needs sides of the form 2^n; a 24 x 24 level from a file
// reads only its own 6 x 6 blocks (exactly sized: the sanitizer sees more).
TEST(BlockDecoderTest, PvrtcOfOtherSidesStaysInsideItsBlocks)
{
    for (int format : {30, 33})
    {
        const Bytes blocks = RandomBytes(81, PVRTCDataSize(24, 24, format <= 31));
        Bytes out(24 * 24 * 4);
        // Only success and the bounds of the reads and writes are tested here; the decoded pixels
        // are not compared with anything.
        EXPECT_TRUE(DecompressNativeTextureFormat(format, 24, 24, blocks.data(), 24, 24, out.data()));
    }
}

TEST(BlockDecoderTest, FormatsWithoutADecoderAnswerFalseAndLeaveTheDestination)
{
    // 1024 bytes cover 16 x 16 pixels even at four bytes each, so a refusal cannot be put down to
    // short input.
    const Bytes source(64 * 16, 0x5A);
    for (int format : {10, 12, 24, 25, 26, 28, 29, 35, 36, 41, 44, 60, 61, 4, -1, 200})
    {
        Bytes out(16 * 16 * 4, 0x11);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 16, 16, source.data(), 16, 16, out.data())) << format;
        // A refusal must leave the destination as it was, so the caller's pixels are still intact
        // after a false answer.
        EXPECT_EQ(out, Bytes(16 * 16 * 4, 0x11)) << format;
    }
}

TEST(BlockDecoderTest, DecompressionWarningsByFormat)
{
    struct Case
    {
        int format;
        const char* text;
    };
    // The text depends on the format's family, not on whether a decoder exists: 24, 28, 36 and 60
    // are refused by the decoder yet have a warning. A number outside the named families gets the
    // general text with the number in it.
    const Case cases[] = {
        {11, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {43, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {46, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        // Created anew in each round and before the call, so the text holds just the one warning.
        ConsoleCapture console;
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(console.Text(), c.text);
    }
}

TEST(BlockDecoderTest, AstcLayerRefusesOddFootprintsAndShortData)
{
    // Three refusals: a footprint that is not square, 15 bytes where one block needs 16, and a
    // width of 5 that needs two blocks when one is given. Each has to come before the first write,
    // as the buffer holds only 4 x 4 pixels and must keep its fill.
    Bytes out(16 * 4, 0x33);
    const Bytes blocks(16, 0);
    EXPECT_FALSE(astc::DecompressImage(5, 4, blocks.data(), blocks.size(), 4, 4, out.data(), 4, 4));
    EXPECT_FALSE(astc::DecompressImage(4, 4, blocks.data(), 15, 4, 4, out.data(), 4, 4));
    EXPECT_FALSE(astc::DecompressImage(4, 4, blocks.data(), blocks.size(), 5, 4, out.data(), 5, 4));
    EXPECT_EQ(out, Bytes(16 * 4, 0x33));
}
