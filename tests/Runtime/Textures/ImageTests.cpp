#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "tests/support/LogCapture.h"

TEST(TextureFormat, TableFacts)
{
    for (int f : {0, 28, 29, 37, 38, 39, 40, 62, 1000})
        EXPECT_FALSE(IsValidTextureFormat(f)) << f;
    for (int f : {1, 27, 30, 36, 41, 61})
        EXPECT_TRUE(IsValidTextureFormat(f)) << f;
    EXPECT_TRUE(IsCompressedTextureFormat(59));
    EXPECT_FALSE(IsCompressedTextureFormat(60));
    EXPECT_FALSE(IsCompressedTextureFormat(37));
    EXPECT_EQ(GetTextureSizeAlignment(30), 1);
    EXPECT_EQ(GetTextureSizeAlignment(34), 4);
    EXPECT_EQ(GetDecompressionBlockSize(31), 16);
    EXPECT_EQ(GetDecompressionBlockSize(60), 8);
    EXPECT_EQ(GetBytesFromTextureFormat(6), 16);
    EXPECT_EQ(GetBytesFromTextureFormat(1000), 0); // outside the table
    EXPECT_TRUE(HasAlphaTextureFormat(61));
    EXPECT_FALSE(HasAlphaTextureFormat(60));
    EXPECT_TRUE(IsHDRTextureFormat(24));
}

TEST(ImageSizes, LevelsAndBytes)
{
    EXPECT_EQ(MipLevelCount(1, 1, 1), 1);
    EXPECT_EQ(MipLevelCount(256, 64, 1), 9);
    EXPECT_EQ(MipLevelCount(5, 3, 1), 3);
    EXPECT_EQ(MipLevelCount(0, 0, 0), 0);
    struct Case
    {
        int w, h, format, bytes;
    } cases[] = {{1, 1, 10, 8},  {8, 8, 30, 32}, {4, 4, 48, 16}, {5, 5, 49, 16}, {3, 2, 3, 18},
                 {5, 5, 34, 13}, {7, 7, 22, 0},  {7, 7, 28, 0},  {0, 5, 4, 0},   {3, 3, 21, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageByteSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " f" << c.format;
    // 5x3, 2x1, 1x1 in RGBA32.
    EXPECT_EQ(MipChainOffset(5, 3, 4, 1), 60);
    EXPECT_EQ(MipChainByteSize(5, 3, 4), 60 + 8 + 4);
}

TEST(ImageReference, ClipRect)
{
    std::vector<uint8_t> pixels(8 * 8 * 4);
    ImageReference image(8, 8, 32, 4, pixels.data());
    ImageReference clip = image.ClipRect(-5, 2, 10, 100);
    EXPECT_EQ(clip.GetWidth(), 8);
    EXPECT_EQ(clip.GetHeight(), 6);
    EXPECT_EQ(clip.GetImageData(), pixels.data() + 2 * 32);
    EXPECT_FALSE(image.ClipRect(9, 0, 4, 4).HasData());
    // A format CPU images do not take gives a view without pixels.
    EXPECT_FALSE(ImageReference(4, 4, 16, 10, pixels.data()).HasData());
    Image owned(4, 4, 9);
    EXPECT_FALSE(owned.HasData());
    Image half(4, 4, 23);
    EXPECT_TRUE(half.HasData());
}

namespace
{
std::vector<uint8_t> Convert(int from, const std::vector<uint8_t>& pixel, int to, int toBytes)
{
    std::vector<uint8_t> src = pixel, dst(toBytes, 0xCD);
    ImageReference s(1, 1, int(src.size()), from, src.data());
    ImageReference d(1, 1, toBytes, to, dst.data());
    d.BlitImage(s, 0);
    return dst;
}

std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}
} // namespace

TEST(ImageBlit, ConversionRules)
{
    // ARGB4444 word: A 0xF, R 0x8, G 0x4, B 0x0.
    EXPECT_EQ(Convert(2, {0x40, 0xF8}, 5, 4), (std::vector<uint8_t>{255, 136, 68, 0}));
    // A red-only float 0.5: missing channels become 255.
    EXPECT_EQ(Convert(18, FloatBytes({0.5f}), 5, 4), (std::vector<uint8_t>{255, 128, 255, 255}));
    // 565 widening repeats the top bits; no alpha reads as 255.
    EXPECT_EQ(Convert(7, {0x1F, 0xF8}, 4, 4), (std::vector<uint8_t>{255, 0, 255, 255}));
    // Alpha-only gives black with that alpha; to alpha-only keeps alpha.
    EXPECT_EQ(Convert(1, {77}, 3, 3), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Convert(4, {1, 2, 3, 99}, 1, 1), (std::vector<uint8_t>{99}));
    // Luminance tables: 255 -> 76 + 149 + 29 = 254.
    EXPECT_EQ(Convert(3, {255, 255, 255}, 1001, 1), (std::vector<uint8_t>{254}));
    EXPECT_EQ(Convert(1001, {9}, 4, 4), (std::vector<uint8_t>{9, 9, 9, 255}));
    // Byte moves between the 4-byte formats.
    EXPECT_EQ(Convert(5, {1, 2, 3, 4}, 4, 4), (std::vector<uint8_t>{2, 3, 4, 1}));
    EXPECT_EQ(Convert(14, {1, 2, 3, 4}, 1000, 4), (std::vector<uint8_t>{4, 1, 2, 3}));
    // Narrowing keeps the top bits.
    EXPECT_EQ(Convert(4, {0xFF, 0x80, 0x0F, 0xF0}, 13, 2), (std::vector<uint8_t>{0x0F, 0xF8}));
    // Byte to half 1.0 and back.
    EXPECT_EQ(Convert(4, {255, 0, 0, 255}, 17, 8), (std::vector<uint8_t>{0x00, 0x3C, 0, 0, 0, 0, 0x00, 0x3C}));
    // Float to float: missing channels 1.0, surplus dropped.
    std::vector<uint8_t> rgba = Convert(18, FloatBytes({0.25f}), 20, 16);
    float f[4];
    std::memcpy(f, rgba.data(), 16);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_EQ(f[3], 1.0f);
}

TEST(ImageBlit, BilinearPositions)
{
    // Enlarging 2 -> 3 samples 0, 0.5, 1; shrinking 4 -> 2 samples 0.5 and 2.5.
    uint8_t two[2] = {0, 200};
    uint8_t three[3] = {};
    ImageReference s(2, 1, 2, 1, two), d(3, 1, 3, 1, three);
    d.BlitImage(s, 2);
    EXPECT_EQ(three[0], 0);
    EXPECT_EQ(three[1], 100);
    EXPECT_EQ(three[2], 200);
    uint8_t four[4] = {0, 100, 200, 240};
    uint8_t out[2] = {};
    ImageReference s4(4, 1, 4, 1, four), d2(2, 1, 2, 1, out);
    d2.BlitImage(s4, 2);
    EXPECT_EQ(out[0], 50);
    EXPECT_EQ(out[1], 220);
    // Nearest: 4 -> 2 picks pixels 1 and 3.
    d2.BlitImage(s4, 1);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 240);
}

TEST(ImageBlit, RescaleAcrossFormatsAndFloatMismatch)
{
    // RGB24 2x2 -> RGBA32 1x1 bilinear, working format RGBA32.
    uint8_t src[12] = {0, 0, 0, 100, 100, 100, 200, 200, 200, 100, 100, 100};
    uint8_t dst[4] = {};
    ImageReference s(2, 2, 6, 3, src), d(1, 1, 4, 4, dst);
    d.BlitImage(s, 2);
    EXPECT_EQ(dst[3], 255);
    EXPECT_NEAR(dst[0], 100, 1);

    LogCapture log;
    float r[4] = {1, 2, 3, 4};
    float rgba[4] = {9, 9, 9, 9};
    ImageReference fs(2, 2, 8, 18, r), fd(1, 1, 16, 20, rgba);
    fd.BlitImage(fs, 2);
    EXPECT_EQ(log.Count("Bilinear floating-point blitter is not supported for different pixel formats"), 1u);
    EXPECT_EQ(rgba[0], 9.0f);
    // Same float format rescales.
    float one[1] = {0};
    ImageReference fd1(1, 1, 4, 18, one);
    fd1.BlitImage(fs, 2);
    EXPECT_FLOAT_EQ(one[0], 2.5f);
}

TEST(ImageReference, ClearFlipBlitAt)
{
    uint8_t p[2 * 2 * 4];
    for (int i = 0; i < 16; ++i)
        p[i] = uint8_t(i);
    ImageReference argb(2, 2, 8, 5, p);
    argb.Clear(0x11223344u, 2); // alpha only: byte 0 of each ARGB pixel
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[4], 0x11);
    argb.FlipVertical();
    EXPECT_EQ(p[8], 0x11);
    EXPECT_EQ(p[9], 1);

    // Luminance images clear to the colour's luminance.
    uint8_t lum[2] = {1, 2};
    ImageReference l(2, 1, 2, 1001, lum);
    l.Clear(0xFFFFFFFFu, 1);
    EXPECT_EQ(lum[0], 254);

    LogCapture log;
    float f[4] = {};
    ImageReference fimg(1, 1, 16, 20, f);
    fimg.Clear(0xFFFFFFFFu, 3);
    EXPECT_EQ(log.Count("Clearing float images not supported in player"), 1u);

    uint8_t big[4 * 4] = {};
    uint8_t small[2 * 2] = {1, 2, 3, 4};
    ImageReference b(4, 4, 4, 1, big), s(2, 2, 2, 1, small);
    ImageReference::BlitAt(s, 3, -1, b); // only source pixel (0, 1) lands, at (3, 0)
    EXPECT_EQ(big[3], 3);
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[7], 0);
}

TEST(ImageMipChain, BuildsLevelsAndWarns)
{
    std::vector<uint8_t> chain(size_t(MipChainByteSize(4, 2, 1)), 0);
    for (int i = 0; i < 8; ++i)
        chain[size_t(i)] = uint8_t(i * 10);
    BuildMipChain(chain.data(), 4, 2, 1, 1);
    // 2x1: bilinear halving of the 4x2 level.
    EXPECT_EQ(chain[8], 25);
    EXPECT_EQ(chain[9], 45);
    EXPECT_EQ(chain[10], 35);

    // A 3D chain of depth 3: level 1 averages halved slices 0 and 1.
    std::vector<uint8_t> vol(2 * 2 * 3 + 1 * 1 * 1 + 8, 0);
    std::memset(vol.data(), 100, 4);
    std::memset(vol.data() + 4, 50, 4);
    std::memset(vol.data() + 8, 255, 4);
    BuildMipChain(vol.data(), 2, 2, 3, 1);
    EXPECT_EQ(vol[12], 75);

    // Storage for two levels of a 16x1 chain: level 1 is built, nothing
    // after it is written (a file may store fewer levels than the chain).
    std::vector<uint8_t> partial(16 + 8 + 4, 0xAB);
    for (int i = 0; i < 16; ++i)
        partial[size_t(i)] = uint8_t(i * 10);
    BuildMipChain(partial.data(), 16, 1, 1, 1, 2);
    EXPECT_EQ(partial[16], 5);
    EXPECT_EQ(partial[23], 145);
    for (size_t i = 24; i < partial.size(); ++i)
        EXPECT_EQ(partial[i], 0xAB) << i;

    LogCapture log;
    BuildMipChain(chain.data(), 0, 4, 1, 4);
    EXPECT_EQ(log.Count("Invalid width (0) or height (4) used for creating mipmaps."), 1u);
}

TEST(ImageMode3, SameSizeIsMode0AndIntermediate)
{
    uint8_t rgba[4 * 4 * 4];
    for (int i = 0; i < 64; ++i)
        rgba[i] = uint8_t(i * 3);
    uint8_t a[4 * 4 * 3], b[4 * 4 * 3];
    ImageReference s(4, 4, 16, 4, rgba), da(4, 4, 12, 3, a), db(4, 4, 12, 3, b);
    da.BlitImage(s, 3);
    db.BlitImage(s, 0);
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    // Smaller destination: filtered in RGBA32 then converted; a flat image
    // stays flat.
    std::memset(rgba, 77, sizeof(rgba));
    uint8_t small[2 * 2 * 3] = {};
    ImageReference ds(2, 2, 6, 3, small);
    ds.BlitImage(s, 3);
    for (uint8_t v : small)
        EXPECT_EQ(v, 77);
}

TEST(ImageBlocks, CopyRowsPadAndUnpack)
{
    // ETC1 (8-byte blocks): 8x4 source into an 8x8 destination with zero fill.
    std::vector<uint8_t> src(16, 0xAB), dst(32, 0xCD);
    CopyBlockRows(34, src.data(), src.size(), 8, 4, dst.data(), dst.size(), 8, 8, true);
    EXPECT_EQ(dst[15], 0xAB);
    EXPECT_EQ(dst[16], 0);
    // A destination narrower than the source is never overrun.
    std::vector<uint8_t> narrow(8 + 16, 0xEE);
    CopyBlockRows(34, src.data(), src.size(), 8, 4, narrow.data(), 8, 4, 4, true);
    EXPECT_EQ(narrow[8], 0xEE);
    // Odd sides: a 5x5 level holds 13 bytes of its four blocks, an 8x8 one 32,
    // a 2x2 one 2. Nothing past either is touched; missing bytes copy as 0.
    std::vector<uint8_t> odd(13, 0xAB), big(32 + 8, 0xCD);
    CopyBlockRows(34, odd.data(), odd.size(), 5, 5, big.data(), 32, 8, 8, true);
    EXPECT_EQ(big[12], 0xAB);
    for (int i = 13; i < 32; ++i)
        EXPECT_EQ(big[i], 0) << i;
    EXPECT_EQ(big[32], 0xCD);
    std::vector<uint8_t> tiny(2 + 8, 0xEE);
    CopyBlockRows(34, src.data(), src.size(), 8, 4, tiny.data(), 2, 2, 2, false);
    EXPECT_EQ(tiny[1], 0xAB);
    EXPECT_EQ(tiny[2], 0xEE);

    uint8_t p[3 * 2] = {1, 2, 0, 3, 4, 0};
    ImageReference img(3, 2, 3, 1, p);
    PadImageEdges(img, 2, 1);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 1);
    EXPECT_EQ(p[5], 2);

    uint8_t n[4] = {0, 128, 0, 255};
    ImageReference normal(1, 1, 4, 4, n);
    UnpackNormalMapAG(normal);
    EXPECT_EQ(n[0], 255);
    EXPECT_EQ(n[3], 255);
    EXPECT_EQ(n[1], 128);
}

TEST(ImageHalf, RoundAndTruncate)
{
    EXPECT_EQ(FloatToHalfRounded(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalfRounded(0.0f), 0);
    EXPECT_EQ(FloatToHalfRounded(-0.0f), 0x8000);
    // 1 + 3/2048 lies between two halves: rounding goes up, truncation down.
    const float between = 1.0f + 3.0f / 2048.0f;
    EXPECT_EQ(FloatToHalfRounded(between), 0x3C02);
    EXPECT_EQ(FloatToHalfTruncated(between), 0x3C01);
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0x0001), 5.9604645e-08f);
}
