// Pixel encoding and decoding per format, the coordinate rules, rectangle
// checks and their messages, compressed regions (ETC, ASTC footprints,
// whole-image PVRTC) and Texture2D's pixel operations on top of them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Utilities/StaticObject.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Both texts are compared with what LogCapture records, so they must match the runtime's wording
// exactly. The first belongs to the encoders and pixel writers, the second to the decoders and
// readers.
const char kFloatFormats[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char kCompressedFormats[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                  "RGBAFloat, RGBAHalf or one of supported compressed formats.";

// Fills a buffer from a 32-bit linear congruential generator. Unsigned overflow wraps by
// definition, so a given seed yields the same bytes on every run and a failing block can be
// reproduced.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of a generator modulo 2^32 repeat after very
        // short periods.
        v[i] = uint8_t(seed >> 24);
    }
    return v;
}

// Decodes one pixel into a colour preset to (1, 2, 3, 4), so a decoder that leaves a channel
// unwritten shows up as one of those values. The caller supplies at least one whole pixel of bytes
// for the format.
ColorRGBA32 Decode32(const std::vector<uint8_t>& bytes, int format)
{
    ColorRGBA32 c(1, 2, 3, 4);
    DecodePixel32(bytes.data(), format, c);
    return c;
}
} // namespace

TEST(PixelAccessTest, EncodesAndDecodesTheTableCases)
{
    std::vector<uint8_t> p(16, 0);
    // Out-of-range channels clamp and the rest round to nearest: 1.2 becomes 255, -0.1 becomes 0,
    // and 0.5 * 255 = 127.5 becomes 128.
    EncodePixelFloat(p.data(), ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f), 4);
    EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4), (std::vector<uint8_t>{255, 0, 128, 255}));
    // 16-bit pixels are stored low byte first. These bytes form 0xF800, whose top five bits are
    // red, and the full value 31 must widen to 255 rather than 248.
    EXPECT_EQ(Decode32({0x00, 0xF8}, 7), ColorRGBA32(255, 0, 0, 255));
    // The word 0xF0F0 splits into nibbles alpha F, red 0, green F, blue 0. Format 13 below puts
    // alpha in the last nibble instead, and a nibble n widens to n * 0x11, so 0x1234 gives 0x11,
    // 0x22, 0x33, 0x44.
    EXPECT_EQ(Decode32({0xF0, 0xF0}, 2), ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(Decode32({0x34, 0x12}, 13), ColorRGBA32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(Decode32({9}, 1), ColorRGBA32(255, 255, 255, 9));
    EXPECT_EQ(Decode32({1, 2, 3}, 8), ColorRGBA32(3, 2, 1, 255));
    EXPECT_EQ(Decode32({1, 2, 3, 4}, 5), ColorRGBA32(2, 3, 4, 1));
    EXPECT_EQ(Decode32({1, 2, 3, 4}, 14), ColorRGBA32(3, 2, 1, 4));

    // Byte layouts of a 32-bit colour per format.
    struct Case
    {
        // The packed rows keep only the high bits of each channel. For format 7, red 0x10 >> 3 =
        // 2, green 0x20 >> 2 = 8 and blue 0x30 >> 3 = 6 pack to 0x1106, stored as 06 11. For
        // format 2 the nibbles 4, 1, 2, 3 make 0x4123, stored as 23 41.
        int format;
        std::vector<uint8_t> bytes;
    } cases[] = {{1, {0x40}},          {3, {0x10, 0x20, 0x30}}, {4, {0x10, 0x20, 0x30, 0x40}},
                 {5, {0x40, 0x10, 0x20, 0x30}}, {8, {0x30, 0x20, 0x10}}, {14, {0x30, 0x20, 0x10, 0x40}},
                 {1000, {0x40, 0x30, 0x20, 0x10}}, {2, {0x23, 0x41}}, {13, {0x34, 0x12}}, {7, {0x06, 0x11}}};
    for (const Case& c : cases)
    {
        // The buffer is exactly one pixel long and preset to 0xEE, a value in none of the expected
        // layouts, so a byte the encoder skips fails the comparison.
        std::vector<uint8_t> out(c.bytes.size(), 0xEE);
        EncodePixel32(out.data(), ColorRGBA32(0x10, 0x20, 0x30, 0x40), c.format);
        EXPECT_EQ(out, c.bytes) << c.format;
    }
}

TEST(PixelAccessTest, FloatFormatsRoundTripTheirChannels)
{
    // The four values are exact in half precision as well as in float, which is why the results
    // can be compared with EXPECT_EQ. -2 and 3.5 lie outside 0 to 1 and would be changed by any
    // clamping.
    const ColorRGBAf c(0.25f, -2.0f, 3.5f, 0.75f);
    struct Case
    {
        int format;
        // Channels a format does not store come back as 1, not 0. Format 18, for instance, keeps
        // red alone and returns (0.25, 1, 1, 1).
        ColorRGBAf expected;
    } cases[] = {{6, c},
                 {20, c},
                 {17, c},
                 {23, ColorRGBAf(0.25f, -2.0f, 3.5f, 1)},
                 {18, ColorRGBAf(0.25f, 1, 1, 1)},
                 {19, ColorRGBAf(0.25f, -2.0f, 1, 1)},
                 {15, ColorRGBAf(0.25f, 1, 1, 1)},
                 {16, ColorRGBAf(0.25f, -2.0f, 1, 1)}};
    for (const Case& k : cases)
    {
        uint8_t p[16] = {};
        EncodePixelFloat(p, c, k.format);
        // Starting from 9 shows that the decoder assigns all four channels, including those the
        // format lacks.
        ColorRGBAf back(9, 9, 9, 9);
        DecodePixelFloat(p, k.format, back);
        EXPECT_EQ(back, k.expected) << k.format;
    }
}

TEST(PixelAccessTest, UnsupportedFormatsLogTheirTextAndWriteNothing)
{
    LogCapture log;
    uint8_t p[16] = {7, 7, 7, 7};
    EncodePixel32(p, ColorRGBA32(1, 2, 3, 4), 9);
    EncodePixelFloat(p, ColorRGBAf(1, 1, 1, 1), 21);
    // The 32-bit and the float encoder share one message, so two refused calls with different
    // formats add up to a count of 2.
    EXPECT_EQ(log.Count(kFloatFormats), 2u);
    EXPECT_EQ(p[0], 7);
    ColorRGBA32 c(5, 6, 7, 8);
    DecodePixel32(p, 34, c);
    // A refused decode leaves the caller's colour as it was, so callers that need a defined result
    // have to preset it.
    EXPECT_EQ(c, ColorRGBA32(5, 6, 7, 8));
    EXPECT_EQ(log.Count(kCompressedFormats), 1u);
}

TEST(PixelAccessTest, CoordinatesClampOrWrap)
{
    struct Case
    {
        // Wrapping must give a non-negative result although the C++ remainder takes the sign of
        // the dividend: -5 % 4 is -1, which becomes 3, and -2147483647 % 3 is -1, which becomes 2.
        // A size of 0 answers 0 in both modes, as a remainder by zero is undefined.
        int v, size;
        bool clamp;
        int expected;
    } cases[] = {{-1, 4, false, 3}, {-1, 4, true, 0}, {-5, 4, false, 3}, {9, 4, false, 1}, {9, 4, true, 3},
                 {-8, 4, false, 0}, {3, 0, false, 0}, {3, 0, true, 0}, {-2147483647, 3, false, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePixelCoordinate(c.v, c.size, c.clamp), c.expected) << c.v << " " << c.size << " " << c.clamp;
}

TEST(PixelAccessTest, SinglePixelsAndBilinearSamples)
{
    // 4 x 2 RGBA32: red grows with x, green with y.
    std::vector<uint8_t> data(4 * 2 * 4);
    // Column x holds red x * 60, so columns 0 to 3 read 0, 60, 120 and 180, and a result tells
    // which columns were sampled.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EncodePixel32(&data[size_t(y * 4 + x) * 4], ColorRGBA32(uint8_t(x * 60), uint8_t(y * 200), 0, 255), 4);
    // Column -1 wraps to column 3, red 180, without clamp and sticks to column 0, red 0, with it.
    EXPECT_EQ(GetImagePixel(data.data(), 4, 2, 4, false, -1, 0).r, 180 / 255.0f);
    EXPECT_EQ(GetImagePixel(data.data(), 4, 2, 4, true, -1, 0).r, 0.0f);
    // The coordinate (0, 0) falls exactly on pixel (0, 0), because samples are placed at u * width
    // with no half-pixel shift. The next case follows the same rule: 0.375 * 4 = 1.5.
    const ColorRGBAf corner = GetImagePixelBilinear(data.data(), 4, 2, 4, false, 0, 0);
    EXPECT_EQ(corner, GetImagePixel(data.data(), 4, 2, 4, false, 0, 0));
    // Half way between columns 1 and 2 of row 0.
    const ColorRGBAf mid = GetImagePixelBilinear(data.data(), 4, 2, 4, true, 0.375f, 0.0f);
    EXPECT_FLOAT_EQ(mid.r, (60 / 255.0f) * 0.5f + (120 / 255.0f) * 0.5f);
    // The right edge wraps onto column 0 without clamp.
    const ColorRGBAf wrapped = GetImagePixelBilinear(data.data(), 4, 2, 4, false, 0.875f, 0.0f);
    // 0.875 * 4 = 3.5 weighs column 3 and the wrapped column 0 equally. Column 0 has no red, so
    // only half of 180 remains.
    EXPECT_FLOAT_EQ(wrapped.r, (180 / 255.0f) * 0.5f);

    LogCapture log;
    // A format that cannot be read gives opaque white plus one log entry, so the return value
    // alone does not reveal the failure.
    EXPECT_EQ(GetImagePixel(data.data(), 4, 2, 10, false, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count(kCompressedFormats), 1u);
}

TEST(PixelAccessTest, RectangleChecksLogTheLastFailingTest)
{
    std::vector<uint8_t> data(4 * 4 * 4, 0);
    ColorRGBAf out[16];
    struct Case
    {
        // The first row breaks both axes, x = -1 and y = 5, yet only the y message may appear: a
        // later failing test replaces the earlier text. The row with 2147483647 needs a sum that
        // does not overflow int, since a wrapped negative sum would pass the comparison with 4.
        int x, y, w, h;
        const char* text;
    } cases[] = {
        {-1, 5, 1, 1, "Texture rectangle is out of bounds (5 + 1 > 4)"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {2147483647, 0, 1, 1, "Texture rectangle is out of bounds (2147483647 + 1 > 4)"},
        {0, 0, 0, 1, "Width and height must be positive"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, 4, c.x, c.y, c.w, c.h, out));
        EXPECT_EQ(log.Count(c.text), 1u) << c.text;
        // Exactly one entry overall, so a rectangle with several faults does not log once per
        // fault.
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST(PixelAccessTest, RectangleWritesCheckInOrderAndChangeNothingOnFailure)
{
    std::vector<uint8_t> data(4 * 4 * 4, 0x5A);
    const std::vector<uint8_t> before = data;
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    struct Case
    {
        // Each row breaks a single check and satisfies the others. With w = -1 the product is -4,
        // which 16 colours cover, so the array size test passes and the complaint is about the
        // sign. Format 14 is refused here although the single-pixel write at the end accepts it.
        int format, x, y, w, h, count;
        const char* text;
    } cases[] = {
        {34, 0, 0, 4, 4, 16, kFloatFormats},
        {4, 0, 0, 4, 4, 15, "Array size must be at least width*height"},
        {4, 0, 0, -1, 4, 16, "Width and height must be positive"},
        {4, 1, 0, 4, 4, 16, "Texture rectangle is out of bounds"},
        {14, 0, 0, 4, 4, 16, kFloatFormats},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colors.data()));
        EXPECT_EQ(log.Count(c.text), 1u) << c.text;
        // A refusal must come before the first write; a partly written rectangle would differ from
        // the 0x5A fill.
        EXPECT_EQ(data, before);
    }
    // Writes two pixels at x = 1, y = 2. The first starts at byte (2 * 4 + 1) * 4 = 36, where red
    // becomes 255 and green drops from 0x5A to 0.
    ASSERT_TRUE(SetImagePixels(data.data(), 4, 4, 4, 1, 2, 2, 1, 2, colors.data()));
    EXPECT_EQ(data[(2 * 4 + 1) * 4], 255);
    EXPECT_EQ(data[(2 * 4 + 1) * 4 + 1], 0);
    // A single BGRA32 pixel is writable.
    ImageReference bgra(4, 4, 16, 14, data.data());
    // Red is the third byte in this layout, hence the check on data[2]. The row pitch of 16 is 4
    // pixels of 4 bytes.
    SetImagePixel(bgra, 0, 0, true, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(data[2], 255);
}

TEST(PixelAccessTest, CompressedPixelsReadTheirOwnBlock)
{
    // ASTC 6x6 over 18 x 12: pixel (7, 7) lies in block (1, 1), off its
    // corner; a one-pixel granularity would decode block (0, 0) rows.
    struct Case
    {
        int format, width, height;
        // Sizes are blocks times bytes per block, counting whole footprints. 18 x 12 in 6x6 blocks
        // is 3 * 2 = 6 blocks of 16 bytes, 24 x 24 in 12x12 blocks is 4, and 16 x 8 in 4x4 blocks
        // is 8 blocks of 8 or 16 bytes.
        size_t bytes;
    } cases[] = {{56, 18, 12, 6 * 16}, {50, 18, 12, 6 * 16}, {59, 24, 24, 4 * 16}, {34, 16, 8, 8 * 8},
                 {47, 16, 8, 8 * 16}, {46, 8, 8, 4 * 8}};
    for (const Case& c : cases)
    {
        // Pseudo-random blocks make neighbouring blocks differ, so reading the wrong block changes
        // the result. Using the format as seed gives the formats different data.
        const std::vector<uint8_t> blocks = Noise(c.bytes, uint32_t(c.format));
        std::vector<uint8_t> whole(size_t(c.width) * c.height * 4);
        // The whole image decoded in one go is the yardstick; single pixels and rectangles below
        // must agree with it bit for bit.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, blocks.data(), c.width, c.height,
                                                  whole.data()));
        // Steps of 3 and 5 visit different positions inside the blocks without testing every
        // pixel. Across 18 columns of 6-wide blocks, x = 0, 5, 10, 15 lands on block columns 0, 5,
        // 4, 3.
        for (int y = 0; y < c.height; y += 3)
            for (int x = 0; x < c.width; x += 5)
            {
                const ColorRGBAf p = GetImagePixel(blocks.data(), c.width, c.height, c.format, true, x, y);
                const uint8_t* q = &whole[(size_t(y) * c.width + size_t(x)) * 4];
                ASSERT_EQ(p, ColorRGBAf(q[0] / 255.0f, q[1] / 255.0f, q[2] / 255.0f, q[3] / 255.0f))
                    << c.format << " at " << x << "," << y;
            }
        ColorRGBA32 rect[5 * 3];
        // The rectangle covers columns 3 to 7 and rows 4 to 6, so with 6x6 blocks it straddles a
        // boundary on both axes and is assembled from four blocks.
        ASSERT_TRUE(GetImagePixels32(blocks.data(), c.width, c.height, c.format, 3, 4, 5, 3, rect));
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 5; ++i)
                ASSERT_EQ(std::memcmp(&rect[j * 5 + i], &whole[(size_t(4 + j) * c.width + size_t(3 + i)) * 4], 4), 0);
    }
}

TEST(PixelAccessTest, PvrtcReadsOnlyWholeImages)
{
    // At 4 bits per pixel an 8 x 8 image takes 8 * 8 / 2 = 32 bytes.
    const std::vector<uint8_t> blocks = Noise(8 * 8 / 2, 5);
    std::vector<ColorRGBA32> all(64);
    ASSERT_TRUE(GetImagePixels32(blocks.data(), 8, 8, 33, 0, 0, 8, 8, all.data()));
    std::vector<uint8_t> whole(8 * 8 * 4);
    DecompressNativeTextureFormat(33, 8, 8, blocks.data(), 8, 8, whole.data());
    EXPECT_EQ(std::memcmp(all.data(), whole.data(), whole.size()), 0);
    LogCapture log;
    // PVRTC blends data from neighbouring blocks, so a part cannot be decoded on its own. A
    // sub-rectangle returns false and a single pixel returns white, each adding one message to the
    // final count of 2.
    EXPECT_FALSE(GetImagePixels32(blocks.data(), 8, 8, 33, 0, 0, 4, 4, all.data()));
    EXPECT_EQ(GetImagePixel(blocks.data(), 8, 8, 33, true, 1, 1), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count(kCompressedFormats), 2u);
}

typedef TextureTest Texture2DPixelTest;

TEST_F(Texture2DPixelTest, ReadabilityMessagesAreLoggedOncePerTexture)
{
    Texture2D* t = NewTestObject<Texture2D>();
    t->SetName("Nope");
    t->SetIsReadable(false);
    RunInitializeCallbacks(); // creates the log-once set
    const std::string text = "Texture 'Nope' is not readable, the texture memory can not be accessed from scripts. "
                             "You can make the texture readable in the Texture Import Settings.";
    LogCapture log;
    // Two different readers hit the same unreadable texture, but the message is counted once, so
    // the once-only rule spans the operations and not just repeated calls of one.
    EXPECT_EQ(t->GetPixel(0, 1, 1), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(t->GetPixelBilinear(0, 0.5f, 0.5f), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count(text), 1u);
    EXPECT_TRUE(t->GetPixels(0, 0, 0, 4, 0, nullptr, 0)); // width 0: true before any check
    // Once readable, the texture gets past the first check and stops at the next: InitTexture was
    // not called, so there are no pixels to read.
    t->SetIsReadable(true);
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, nullptr, 0));
    EXPECT_EQ(log.Count("Texture 'Nope' has no data"), 1u);
    // Empties the shared set so that texts remembered here are not suppressed in a later test.
    ClearLogMessageOnceSet();
}

TEST_F(Texture2DPixelTest, ImageAndMipChecksNameTheirOperation)
{
    Texture2D* t = NewTestObject<Texture2D>();
    // One image with a full chain of 4x4, 2x2 and 1x1. Image 0 and mips 0 to 2 are therefore the
    // valid indices, and the calls below go past them.
    ASSERT_TRUE(t->InitTexture(4, 4, 4, Texture2D::kMipmapMask, 1, -1, 0));
    LogCapture log;
    t->SetPixel(1, 0, 0, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count("SetPixel called on an undefined image (valid values are 0 - 0"), 1u);
    EXPECT_EQ(t->GetPixel(2, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count("GetPixel called on an undefined image (valid values are 0 - 0"), 1u);
    ColorRGBAf out[16];
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 3, out, 0));
    EXPECT_EQ(log.Count("Invalid mip level"), 1u);
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, out, 1));
    EXPECT_EQ(log.Count("GetPixels called on an undefined image (valid values are 0 - 0"), 1u);

    // Writes wrap with the repeat mode and land in the CPU copy only.
    const size_t uploads = device.uploads.size();
    // On a 4 x 4 image x = 5 wraps to 1 and y = -1 wraps to 3, which is the pixel read back next.
    t->SetPixel(0, 5, -1, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(t->GetPixel(0, 1, 3), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(device.uploads.size(), uploads);
    std::vector<ColorRGBAf> colors(4, ColorRGBAf(0, 0, 1, 1));
    // Mip 1 is 2 x 2, so four colours fill it completely, and the last one is checked to prove
    // that the whole level was written.
    t->SetPixels(0, 0, 2, 2, colors.data(), 4, 1, 0);
    ColorRGBA32 level1[4];
    ASSERT_TRUE(t->GetPixels32(0, 0, 2, 2, 1, level1, 0));
    EXPECT_EQ(level1[3], ColorRGBA32(0, 0, 255, 255));
}

TEST_F(Texture2DPixelTest, SetPixels32NeedsTheExactCount)
{
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(2, 2, 3, 0, 1, -1, 0));
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(10, 20, 30, 40));
    LogCapture log;
    // Three colours for four pixels are ignored as a whole and without a message, as the empty log
    // at the end confirms. Callers get no sign that nothing was written.
    t->SetPixels32(0, colors.data(), 3);
    EXPECT_NE(t->GetPixel(0, 0, 0), ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1));
    t->SetPixels32(0, colors.data(), 4);
    // Format 3 stores no alpha, so the 40 passed in is dropped and alpha reads back as 1.
    EXPECT_EQ(t->GetPixel(0, 1, 1), ColorRGBAf(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1));
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Texture2DPixelTest, RawPixelsOfASmallPvrtcLevelFillABlock)
{
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(2, 2, 33, 0, 1, -1, 0));
    const std::vector<uint8_t> blocks = Noise(32, 9);
    // Though the texture is 2 x 2, PVRTC at 4 bits stores at least an 8 x 8 area, so its data
    // holds 32 bytes.
    std::memcpy(t->GetTextureData()->GetData(), blocks.data(), 32);
    std::vector<ColorRGBA32> out(64);
    LogCapture log;
    // The buffer has to hold the padded 8 x 8 grid, not the 2 x 2 level: 63 is one short of the 64
    // needed.
    EXPECT_FALSE(t->GetPixels32Raw(0, out.data(), 63));
    EXPECT_EQ(log.Count("GetPixels32 failed: insufficent pixel buffer size (63), must be at least 8 x 8"), 1u);
    ASSERT_TRUE(t->GetPixels32Raw(0, out.data(), 64));
    std::vector<uint8_t> grid(8 * 8 * 4);
    DecompressNativeTextureFormat(33, 8, 8, blocks.data(), 8, 8, grid.data());
    EXPECT_EQ(std::memcmp(out.data(), grid.data(), grid.size()), 0);
}

TEST_F(Texture2DPixelTest, ReadPixelsChecksItsRectangleAndFormat)
{
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(8, 8, 4, 0, 1, -1, 0));
    LogCapture log;
    // The destination is what goes out of bounds: starting at column 8, a 4-wide rectangle ends at
    // 12 in an 8-wide texture.
    t->ReadPixels(0, 0, 0, 4, 4, 8, 0, false, false);
    EXPECT_EQ(log.Count("Trying to read pixels out of bounds"), 1u);
    t->ReadPixels(0, 0, 0, -1, 4, 0, 0, false, false);
    EXPECT_EQ(log.Count("Negative read pixels rectangle width|height"), 1u);
    Texture2D* alpha = NewTestObject<Texture2D>();
    ASSERT_TRUE(alpha->InitTexture(8, 8, 1, 0, 1, -1, 0));
    // The remaining refusals are tested with the device inside a frame. The two rectangle checks
    // above already answered before this was set.
    device.SetInsideFrame(true);
    alpha->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(log.Count("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or "
                        "RGBAHalf"),
              1u);
    t->ReadPixels(3, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(log.Count("ReadPixels called on undefined image 3 (valid values are 0 - 0"), 1u);
}
