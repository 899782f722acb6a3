/*
 * Packs real textures into an atlas on a recording device and checks the chosen size and format,
 * the returned rectangles and the pixels or compressed blocks that end up inside them. Solid and
 * Blocks make source textures with known contents, PackTextures fills the atlas and one normalised
 * rectangle per input slot, and the tests scale those rectangles back to pixels to find where each
 * texture went. Uploaded data is read from the device's record, the rest from the atlas's own
 * memory. One test drives the packing tree directly, without textures. The fixture restores the
 * global graphics caps, which several tests change.
 */
#include <gtest/gtest.h>

#include <squish.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Atlas/TextureAtlas.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureKinds.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const int kAlpha8 = 1, kRGBA32 = 4, kARGB32 = 5, kDXT1 = 10, kDXT5 = 12;

class TextureAtlas : public testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything changes, because the tests overwrite the size limit and the format
        // support table in this global object.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        scope = new ScopedTestGfxDevice(device);
        // The classes have to be registered between beginning and finishing the object world,
        // before any test creates a texture.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterTextureKindClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
    }
    void TearDown() override
    {
        // Textures go first, while the object world, the texture state and the test device they
        // were created with still exist. The caps are restored last.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        delete scope;
        GetGraphicsCaps() = savedCaps;
    }

    // A texture of one colour (red in bits 0-7) on every level.
    Texture2D* Solid(int w, int h, int format, uint32_t color, bool mips = false)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, format, mips ? uint32_t(Texture2D::kMipmapMask) : 0u, 1, -1, 0));
        // The lower bound of one makes sure that the base level is filled even if the texture
        // reports no mip levels.
        for (int level = 0; level < std::max(t->CountMipmaps(), 1); ++level)
        {
            ImageReference image = t->GetImageReference(0, level);
            image.Clear(color, 3);
        }
        return t;
    }
    // A DXT texture whose every block of every level is `block` (8 bytes;
    // for DXT5 preceded by eight 0x11 alpha bytes).
    Texture2D* Blocks(int w, int h, int format, const uint8_t* block, bool mips)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, format, mips ? uint32_t(Texture2D::kMipmapMask) : 0u, 1, -1, 0));
        // The data is unshared before its pointer is taken, since everything below writes straight
        // through that pointer.
        t->UnshareTextureData();
        SharedTextureData* data = t->GetTextureData();
        const int blockBytes = format == kDXT1 ? 8 : 16;
        // A mip chain of whole blocks can be filled as one run, without looking at the levels: 8 x
        // 8 DXT1 has 4 + 1 + 1 + 1 blocks, 56 bytes. The bound stops before a partial block at the
        // end.
        for (size_t at = 0; at + blockBytes <= data->GetDataSize(); at += blockBytes)
        {
            if (format == kDXT5)
                std::memset(data->GetData() + at, 0x11, 8);
            // The colour half is the last eight bytes of a block: offset 0 in DXT1 and offset 8 in
            // DXT5, behind the alpha bytes.
            std::memcpy(data->GetData() + at + blockBytes - 8, block, 8);
        }
        return t;
    }
    // Reads one pixel of the base level as a word, to be compared with ARGBWord. It steps four
    // bytes per pixel, so the atlas must be in a 32-bit format and still have its pixels in
    // memory.
    static uint32_t PixelARGB(Texture2D* atlas, int x, int y)
    {
        ImageReference level = atlas->GetImageReference(0, 0);
        uint32_t v;
        std::memcpy(&v, level.GetRowPtr(y) + x * 4, 4);
        return v;
    }

    TextureRecordingGfxDevice device;
    GraphicsCaps savedCaps;
    ScopedTestGfxDevice* scope = nullptr;
};

// ARGB32 bytes A, R, G, B read as one little-endian word.
uint32_t ARGBWord(uint32_t rgba)
{
    // Opaque red, 0xFF0000FF with red in the low byte, becomes 0x0000FFFF: alpha in bits 0-7 and
    // red in bits 8-15.
    const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF, a = rgba >> 24;
    return a | (r << 8) | (g << 16) | (b << 24);
}

// An atlas whose initialisation always fails.
class RefusingAtlas : public Texture2D
{
public:
    RefusingAtlas() : Texture2D(kMemTexture) {}
    // Refuses whatever size and format the packer picks, which makes the failure independent of
    // the packed textures.
    bool InitTexture(int, int, int, uint32_t, int, int, intptr_t) override { return false; }
};

const uint8_t kRedBlock[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}; // colour 0 pure red, all indices 0
const uint8_t kBlueBlock[8] = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
} // namespace

TEST_F(TextureAtlas, FourQuartersRepeatsAndNullsLandOnTheirRectanglesWithTheirPixels)
{
    const uint32_t colors[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};
    Texture2D* t[4];
    for (int i = 0; i < 4; ++i)
        t[i] = Solid(256, 256, kRGBA32, colors[i]);
    Texture2D* atlas = NewTestObject<Texture2D>();
    // Slot 1 is empty and slot 3 repeats slot 0, so six slots hold only four different textures.
    Texture2D* list[6] = {t[0], nullptr, t[1], t[0], t[2], t[3]};
    AtlasRect rects[6];
    // Of the last two arguments, the first asks for the upload checked at the end, and the second,
    // left off here, keeps the atlas readable.
    ASSERT_TRUE(PackTextures(atlas, 2048, 6, list, rects, 0, true, false));

    // Four squares of 256 fill 512 x 512 exactly, so the atlas stays well below the allowed 2048.
    EXPECT_EQ(atlas->GetDataWidth(), 512);
    EXPECT_EQ(atlas->GetDataHeight(), 512);
    EXPECT_EQ(atlas->GetTextureFormat(), kARGB32);
    // The empty slot still gets a rectangle, of zeros.
    EXPECT_EQ(rects[1].x + rects[1].y + rects[1].width + rects[1].height, 0.0f);
    // The repeated texture is placed once and both of its slots get the same rectangle.
    EXPECT_EQ(std::memcmp(&rects[0], &rects[3], sizeof(AtlasRect)), 0);
    std::vector<std::pair<float, float>> corners;
    for (int i : {0, 2, 4, 5})
    {
        EXPECT_EQ(rects[i].width, 0.5f);
        EXPECT_EQ(rects[i].height, 0.5f);
        // Twice the position is a whole number only when the rectangle starts at 0 or 0.5, on the
        // grid of quarters.
        EXPECT_EQ(rects[i].x * 2, float(int(rects[i].x * 2)));
        EXPECT_EQ(rects[i].y * 2, float(int(rects[i].y * 2)));
        corners.push_back({rects[i].x, rects[i].y});
    }
    std::sort(corners.begin(), corners.end());
    // After sorting, unique reaches the end only if no corner occurs twice. Four different corners
    // of half-sized squares mean that nothing overlaps.
    EXPECT_EQ(std::unique(corners.begin(), corners.end()), corners.end());

    // Each rectangle's corners and centre hold its texture's colour.
    const int slotOf[4] = {0, 2, 4, 5};
    for (int i = 0; i < 4; ++i)
    {
        // Scaling by the atlas size of 512 turns a rectangle's start into pixels. The offsets 0
        // and 255 then reach the first and last pixel of a 256 square, so a shift by one pixel
        // would show.
        const int x0 = int(rects[slotOf[i]].x * 512), y0 = int(rects[slotOf[i]].y * 512);
        for (auto [dx, dy] : {std::pair{0, 0}, {255, 255}, {128, 77}})
            EXPECT_EQ(PixelARGB(atlas, x0 + dx, y0 + dy), ARGBWord(colors[i])) << i;
    }
    // Applied: uploaded once, still readable.
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 512);
    EXPECT_TRUE(atlas->GetIsReadable());
}

TEST_F(TextureAtlas, SidesAboveTheMaximumAreHalvedUntilTheyFit)
{
    // Each side halves on its own until it fits: 4096 goes to 1024 in two steps or to 512 in
    // three, 1500 to 750 in one, and 20 through 10 to 5. The atlases expected here are square, so
    // a height of 64 in an atlas of 1024 is reported as 64 / 1024.
    struct Case
    {
        int width, height, maximum, capsMaximum;
        int atlasWidth, atlasHeight;
        float rectWidth, rectHeight;
    } cases[] = {
        // only the long side halves, and stops at the first half not above 1024
        {4096, 64, 1024, 16384, 1024, 1024, 1.0f, 64.0f / 1024},
        {1500, 40, 1024, 16384, 1024, 1024, 750.0f / 1024, 40.0f / 1024},
        // the device's maximum wins over the caller's
        {4096, 64, 1024, 512, 512, 512, 1.0f, 64.0f / 512},
        // a maximum below 8 counts as 8
        {20, 20, 2, 16384, 8, 8, 5.0f / 8, 5.0f / 8},
    };
    for (const Case& c : cases)
    {
        // Set for each case, because the limit in force is the smaller of this one and the
        // caller's.
        GetGraphicsCaps().maxTextureSize = c.capsMaximum;
        Texture2D* t = Solid(c.width, c.height, kAlpha8, 0xFFFFFFFFu);
        Texture2D* atlas = NewTestObject<Texture2D>();
        AtlasRect rect;
        ASSERT_TRUE(PackTextures(atlas, c.maximum, 1, &t, &rect, 0, false, false)) << c.width;
        EXPECT_EQ(atlas->GetDataWidth(), c.atlasWidth) << c.width;
        EXPECT_EQ(atlas->GetDataHeight(), c.atlasHeight) << c.width;
        EXPECT_FLOAT_EQ(rect.width, c.rectWidth) << c.width;
        EXPECT_FLOAT_EQ(rect.height, c.rectHeight) << c.width;
    }
}

TEST_F(TextureAtlas, TooManyTexturesShrinkByThreeQuartersUntilTheyFit)
{
    // Twenty squares: 4 fit at full size, 4 at 3/4, 9 at 9/16, 16 at
    // 27/64, 36 at the fourth shrink, so every side ends at (3/4)^4.
    struct Case
    {
        // The side after four shrinks: 1024 * 81 / 256 = 324, and 64 * 81 / 256 = 20.25, cut to
        // 20. Six of either fit along the maximum, which gives the 36 places. One shrink earlier
        // the sides are 432 and 27, only four fit along it, and 16 places are too few.
        int side, maximum, format, shrunk;
    } cases[] = {{1024, 2048, kAlpha8, 324}, {64, 128, kRGBA32, 20}};
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> textures;
        for (int i = 0; i < 20; ++i)
            textures.push_back(Solid(c.side, c.side, c.format, 0xFF000000u | uint32_t(i * 10)));
        // The textures differ only in red, 0 to 190 in steps of ten, so a swapped pair of
        // rectangles shows up as a wrong colour.
        Texture2D* atlas = NewTestObject<Texture2D>();
        std::vector<AtlasRect> rects(20);
        ASSERT_TRUE(PackTextures(atlas, c.maximum, 20, textures.data(), rects.data(), 0, false, false));
        EXPECT_EQ(atlas->GetDataWidth(), c.maximum);
        EXPECT_EQ(atlas->GetDataHeight(), c.maximum);
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_FLOAT_EQ(rects[i].width * c.maximum, float(c.shrunk)) << c.side << " " << i;
            EXPECT_FLOAT_EQ(rects[i].height * c.maximum, float(c.shrunk)) << c.side << " " << i;
            if (c.format == kRGBA32) // the scaled copy keeps the texture's colour
            {
                // Ten pixels in is the middle of a shrunk square of 20, away from its borders.
                const int x = int(rects[i].x * c.maximum) + 10, y = int(rects[i].y * c.maximum) + 10;
                EXPECT_EQ(PixelARGB(atlas, x, y), ARGBWord(0xFF000000u | uint32_t(i * 10))) << i;
            }
        }
    }
}

TEST_F(TextureAtlas, DXTSetsStayCompressedAndCopyBlocksUndecoded)
{
    // All DXT1 with mip maps: DXT1 atlas, each level's blocks at the placed
    // block position.
    Texture2D* red = Blocks(16, 16, kDXT1, kRedBlock, true);
    Texture2D* blue = Blocks(8, 8, kDXT1, kBlueBlock, true);
    Texture2D* atlas = NewTestObject<Texture2D>();
    Texture2D* list[2] = {red, blue};
    AtlasRect rects[2];
    // Both flags are set: the atlas is uploaded and then gives up its readable copy.
    ASSERT_TRUE(PackTextures(atlas, 1024, 2, list, rects, 0, true, true));
    ASSERT_EQ(atlas->GetTextureFormat(), kDXT1);
    const int W = atlas->GetDataWidth(), H = atlas->GetDataHeight();
    EXPECT_TRUE(atlas->HasMipMap());
    // A compressed atlas is uploaded as it is and, asked to, stops being
    // readable; the blocks are checked in what was uploaded.
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].format, kDXT1);
    EXPECT_FALSE(atlas->GetIsReadable());
    // The upload holds the whole mip chain, so the block offsets computed below for level 1 stay
    // inside it.
    ASSERT_EQ(device.uploads[0].data.size(), size_t(MipChainByteSize(W, H, kDXT1)));
    const uint8_t* data = device.uploads[0].data.data();
    // Finds the block covering a pixel, given in the coordinates of that level. Blocks per row are
    // rounded up for levels narrower than a block. In a level 8 wide, pixel (4, 4) is in block 1 *
    // 2 + 1 = 3, 24 bytes after the start of the level.
    auto blockAt = [&](int level, int px, int py)
    {
        const int levelWidth = std::max(W >> level, 1);
        return data + MipChainOffset(W, H, kDXT1, level) + (size_t(py / 4) * ((levelWidth + 3) / 4) + px / 4) * 8;
    };
    const int bx = int(rects[1].x * W), by = int(rects[1].y * H);
    // Both remainders are non-negative, so a zero sum means that both coordinates lie on a block
    // border. Copying undecoded blocks depends on that.
    EXPECT_EQ(bx % 4 + by % 4, 0);
    EXPECT_EQ(std::memcmp(blockAt(0, bx, by), kBlueBlock, 8), 0);
    // Four pixels further on both axes is the last block of the 8 x 8 texture, so the first and
    // last blocks are both checked.
    EXPECT_EQ(std::memcmp(blockAt(0, bx + 4, by + 4), kBlueBlock, 8), 0);
    const int rx = int(rects[0].x * W), ry = int(rects[0].y * H);
    EXPECT_EQ(std::memcmp(blockAt(0, rx + 12, ry + 12), kRedBlock, 8), 0);
    // On level 1 positions and sizes halve: the red texture covers 8 x 8 there, and the offset of
    // 4 below reaches its last block.
    EXPECT_EQ(std::memcmp(blockAt(1, rx / 2, ry / 2), kRedBlock, 8), 0);
    EXPECT_EQ(std::memcmp(blockAt(1, rx / 2 + 4, ry / 2 + 4), kRedBlock, 8), 0);

    // DXT1 beside DXT5: a DXT5 atlas, the DXT1 blocks widened with opaque
    // alpha, the DXT5 blocks kept.
    Texture2D* five = Blocks(8, 8, kDXT5, kBlueBlock, false);
    Texture2D* one = Blocks(8, 8, kDXT1, kRedBlock, false);
    Texture2D* atlas5 = NewTestObject<Texture2D>();
    Texture2D* list5[2] = {five, one};
    ASSERT_TRUE(PackTextures(atlas5, 1024, 2, list5, rects, 0, false, false));
    ASSERT_EQ(atlas5->GetTextureFormat(), kDXT5);
    const int W5 = atlas5->GetDataWidth();
    const uint8_t* d5 = atlas5->GetTextureData()->GetData();
    // Finds the 16-byte block at a rectangle's start. The first eight bytes are its alpha half and
    // the next eight its colour half, which the checks below compare separately.
    auto block5 = [&](const AtlasRect& r)
    { return d5 + (size_t(int(r.y * atlas5->GetDataHeight()) / 4) * (W5 / 4) + int(r.x * W5) / 4) * 16; };
    const uint8_t opaque[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t kept[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(std::memcmp(block5(rects[1]), opaque, 8), 0);
    EXPECT_EQ(std::memcmp(block5(rects[1]) + 8, kRedBlock, 8), 0);
    EXPECT_EQ(std::memcmp(block5(rects[0]), kept, 8), 0);
    EXPECT_EQ(std::memcmp(block5(rects[0]) + 8, kBlueBlock, 8), 0);
}

TEST_F(TextureAtlas, MixedOrScaledSetsAreDecodedIntoAColourAtlas)
{
    // DXT1 with and without mip maps: a 32-bit atlas with decoded pixels.
    Texture2D* mipped = Blocks(16, 16, kDXT1, kRedBlock, true);
    Texture2D* plain = Blocks(8, 8, kDXT1, kBlueBlock, false);
    Texture2D* atlas = NewTestObject<Texture2D>();
    Texture2D* list[2] = {mipped, plain};
    AtlasRect rects[2];
    ASSERT_TRUE(PackTextures(atlas, 1024, 2, list, rects, 0, false, false));
    // One missing mip chain is enough to lose block copying, although both textures are DXT1.
    EXPECT_EQ(atlas->GetTextureFormat(), kARGB32);
    const int W = atlas->GetDataWidth(), H = atlas->GetDataHeight();
    // Offsets (5, 9) and, below, (7, 0) lie inside blocks other than the first, so the decoder has
    // to place more than the first block correctly.
    EXPECT_EQ(PixelARGB(atlas, int(rects[0].x * W) + 5, int(rects[0].y * H) + 9), ARGBWord(0xFF0000FFu));
    EXPECT_EQ(PixelARGB(atlas, int(rects[1].x * W) + 7, int(rects[1].y * H)), ARGBWord(0xFFFF0000u));

    // A DXT1 texture halved to fit is no longer copied by blocks either.
    Texture2D* big = Blocks(32, 16, kDXT1, kRedBlock, false);
    Texture2D* scaledAtlas = NewTestObject<Texture2D>();
    AtlasRect rect;
    ASSERT_TRUE(PackTextures(scaledAtlas, 16, 1, &big, &rect, 0, false, false));
    EXPECT_EQ(scaledAtlas->GetTextureFormat(), kARGB32);
    // Only the width of 32 is above the limit of 16. The texture becomes 16 x 16 and fills the
    // atlas, so pixel (15, 15) is its last one.
    EXPECT_FLOAT_EQ(rect.width, 1.0f);
    EXPECT_EQ(PixelARGB(scaledAtlas, 15, 15), ARGBWord(0xFF0000FFu));
}

TEST_F(TextureAtlas, DecodedDXTPixelsMatchAnIndependentDecoder)
{
    // Blocks using every index, both DXT1 colour modes and both DXT5 alpha
    // modes, packed beside a plain texture so that they are decoded.
    const uint8_t blocks1[2][8] = {{0x1F, 0xF8, 0xE0, 0x07, 0x1B, 0xE4, 0x4E, 0xB1},  // c0 > c1
                                   {0xE0, 0x07, 0x1F, 0xF8, 0xC6, 0x39, 0x93, 0x6C}}; // c0 <= c1
    const uint8_t blocks5[2][16] = {
        {0xF0, 0x10, 0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77, 0x1F, 0xF8, 0xE0, 0x07, 0x1B, 0xE4, 0x4E, 0xB1},
        {0x20, 0xE0, 0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77, 0xE0, 0x07, 0x1F, 0xF8, 0xC6, 0x39, 0x93, 0x6C}};
    struct Case
    {
        int format;
        const uint8_t* block;
        int squishFlags;
    } cases[] = {{kDXT1, blocks1[0], squish::kDxt1},
                 {kDXT1, blocks1[1], squish::kDxt1},
                 {kDXT5, blocks5[0], squish::kDxt5},
                 {kDXT5, blocks5[1], squish::kDxt5}};
    for (const Case& c : cases)
    {
        Texture2D* dxt = NewTestObject<Texture2D>();
        // A 4 x 4 texture without mip maps is exactly one block, 8 or 16 bytes, so the copy below
        // fills all of its data.
        ASSERT_TRUE(dxt->InitTexture(4, 4, c.format, 0, 1, -1, 0));
        dxt->UnshareTextureData();
        std::memcpy(dxt->GetTextureData()->GetData(), c.block, c.format == kDXT1 ? 8 : 16);
        // The RGBA32 neighbour is what forces decoding. Two DXT textures could have stayed
        // compressed.
        Texture2D* list[2] = {dxt, Solid(4, 4, kRGBA32, 0)};
        Texture2D* atlas = NewTestObject<Texture2D>();
        AtlasRect rects[2];
        ASSERT_TRUE(PackTextures(atlas, 64, 2, list, rects, 0, false, false));
        ASSERT_EQ(atlas->GetTextureFormat(), kARGB32);
        uint8_t expected[64];
        // Writes 16 pixels row by row as R, G, B, A bytes. Read as a little-endian word, this has
        // red in the low bits, the form ARGBWord takes.
        squish::Decompress(expected, c.block, c.squishFlags);
        const int x0 = int(rects[0].x * atlas->GetDataWidth()), y0 = int(rects[0].y * atlas->GetDataHeight());
        for (int p = 0; p < 16; ++p)
        {
            uint32_t rgba;
            std::memcpy(&rgba, expected + p * 4, 4);
            EXPECT_EQ(PixelARGB(atlas, x0 + p % 4, y0 + p / 4), ARGBWord(rgba)) << c.format << " pixel " << p;
        }
    }
}

TEST_F(TextureAtlas, SixteenBitSetsKeepSixteenBitsWhereTheDeviceHasThem)
{
    // Two 16-bit formats together give format 2 if the device has it, otherwise 13, and 32-bit
    // colour if it has neither. One 32-bit texture makes the atlas 32-bit whatever is supported.
    struct Case
    {
        bool support2, support13;
        int formatA, formatB, expected;
    } cases[] = {
        {true, true, 2, 13, 2},
        {false, true, 2, 13, 13},
        {false, false, 13, 13, kARGB32},
        {true, true, 2, kRGBA32, kARGB32},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().textureFormatSupport[2] = c.support2;
        GetGraphicsCaps().textureFormatSupport[13] = c.support13;
        Texture2D* list[2] = {Solid(8, 8, c.formatA, 0xFFFFFFFFu), Solid(8, 8, c.formatB, 0xFFFFFFFFu)};
        Texture2D* atlas = NewTestObject<Texture2D>();
        AtlasRect rects[2];
        ASSERT_TRUE(PackTextures(atlas, 64, 2, list, rects, 0, false, false));
        EXPECT_EQ(atlas->GetTextureFormat(), c.expected) << c.formatA << " " << c.formatB << " " << c.support2;
    }
}

TEST_F(TextureAtlas, PaddingIsLeftEmptyBesideEachTexture)
{
    Texture2D* list[2] = {Solid(8, 8, kRGBA32, 0xFFFFFFFFu), Solid(8, 8, kRGBA32, 0xFFFFFFFFu)};
    Texture2D* atlas = NewTestObject<Texture2D>();
    AtlasRect rects[2];
    ASSERT_TRUE(PackTextures(atlas, 64, 2, list, rects, 2, false, false));
    const int W = atlas->GetDataWidth(), H = atlas->GetDataHeight();
    for (const AtlasRect& r : rects)
    {
        const int x = int(r.x * W), y = int(r.y * H);
        // The rectangle still spans the texture's full 8 pixels, although only 6 x 6 of them are
        // covered with a padding of 2.
        EXPECT_FLOAT_EQ(r.width * W, 8.0f);
        EXPECT_EQ(PixelARGB(atlas, x, y), 0xFFFFFFFFu);
        EXPECT_EQ(PixelARGB(atlas, x + 5, y + 5), 0xFFFFFFFFu);
        // the texture was fitted into 6 x 6: the last two columns stay clear
        EXPECT_EQ(PixelARGB(atlas, x + 7, y + 3), 0u);
        EXPECT_EQ(PixelARGB(atlas, x + 3, y + 7), 0u);
    }
    // the two rectangles do not touch: at least the padding between them
    const float gapX = std::abs(rects[0].x - rects[1].x) * W, gapY = std::abs(rects[0].y - rects[1].y) * H;
    // The gaps are measured from start to start, so 10 is the rectangle's size of 8 plus the
    // padding of 2. One axis is enough to keep the two apart.
    EXPECT_GE(std::max(gapX, gapY), 10.0f);
}

TEST_F(TextureAtlas, PackingTreeSplitsPadsAndAligns)
{
    // Right and top atlas edges need no padding.
    {
        AtlasPackingNode edge(0, 0, 10, 10, AtlasPackingNode::kEdgeRight | AtlasPackingNode::kEdgeTop);
        // At the atlas's right and top edges the padding of 2 is waived, so 10 x 10 fits exactly.
        // The same request in a node without edges needs 12 x 12 and fails.
        EXPECT_EQ(InsertPackingNode(&edge, 10, 10, false, false, 2, 2), &edge);
        AtlasPackingNode inner(0, 0, 10, 10, 0);
        EXPECT_EQ(InsertPackingNode(&inner, 10, 10, false, false, 2, 2), nullptr);
        // 8 + 2 fills the node's 10 exactly, so the node itself is returned instead of being
        // split.
        EXPECT_EQ(InsertPackingNode(&inner, 8, 8, false, false, 2, 2), &inner);
        EXPECT_EQ(InsertPackingNode(&inner, 1, 1, false, false, 0, 0), nullptr); // used
    }
    // A wide leftover splits across, rounded up to 4 when aligned; the
    // children share the edges of the other axis.
    {
        AtlasPackingNode root(0, 0, 64, 16, 0xF);
        // 10 plus a padding of 1 is 11, which alignment rounds up to 12. The second child starts
        // there and gets the remaining 64 - 12 = 52.
        AtlasPackingNode* leaf = InsertPackingNode(&root, 10, 16, true, false, 1, 0);
        ASSERT_NE(root.first, nullptr);
        EXPECT_EQ(root.first->width, 12.0f);
        EXPECT_EQ(root.second->x, 12.0f);
        EXPECT_EQ(root.second->width, 52.0f);
        // The first child loses the right edge and the second the left one, since those sides now
        // face each other. Keeping them would waive padding between neighbours.
        EXPECT_EQ(root.first->edges,
                  uint32_t(AtlasPackingNode::kEdgeLeft | AtlasPackingNode::kEdgeBottom | AtlasPackingNode::kEdgeTop));
        EXPECT_EQ(root.second->edges,
                  uint32_t(AtlasPackingNode::kEdgeRight | AtlasPackingNode::kEdgeBottom | AtlasPackingNode::kEdgeTop));
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->x, 0.0f);
        EXPECT_TRUE(leaf->used);
        // the next one goes into the second child
        AtlasPackingNode* next = InsertPackingNode(&root, 10, 16, true, false, 1, 0);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->x, 12.0f);
    }
    // A tall leftover splits up.
    {
        AtlasPackingNode root(0, 0, 16, 64, 0);
        AtlasPackingNode* leaf = InsertPackingNode(&root, 16, 20, false, false, 0, 0);
        ASSERT_NE(leaf, nullptr);
        // Without alignment or padding the split is exactly at 20, which leaves 64 - 20 = 44 above
        // it.
        EXPECT_EQ(root.first->height, 20.0f);
        EXPECT_EQ(root.second->y, 20.0f);
        EXPECT_EQ(root.second->height, 44.0f);
    }
    // Scaling to fit shrinks along the marked edges.
    {
        AtlasPackingNode node(0, 0, 32, 32, AtlasPackingNode::kEdgeLeft);
        AtlasPackingNode* leaf = InsertPackingNode(&node, 64, 16, false, true, 0, 0);
        ASSERT_NE(leaf, nullptr);
        // 64 x 16 is halved to fit the width of 32, which gives a height of 8. The height is read
        // from the first child if the node was split, otherwise from the node.
        EXPECT_EQ(node.first != nullptr ? node.first->height : node.height, 8.0f);
    }
}

TEST_F(TextureAtlas, ScriptFrontSkipsUnreadableTexturesAndFinishesTheAtlas)
{
    LogCapture log;
    Texture2D* readable = Solid(16, 16, kRGBA32, 0xFFFFFFFFu);
    Texture2D* locked = Solid(16, 16, kRGBA32, 0xFFFFFFFFu);
    locked->SetIsReadable(false);
    Texture2D* atlas = NewTestObject<Texture2D>();
    std::vector<AtlasRect> rects = PackTexturesForScript(atlas, {locked, readable}, 0, 2048, true);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(log.Count("Texture atlas needs textures to have Readable flag set!"), 1u);
    // The skipped texture keeps its slot with an empty rectangle, so results still match the input
    // by index.
    EXPECT_EQ(rects[0].width, 0.0f);
    // The readable texture is alone in the atlas and fills all of its 16 pixels.
    EXPECT_EQ(rects[1].width, 1.0f);
    EXPECT_EQ(atlas->GetDataWidth(), 16);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_FALSE(atlas->GetIsReadable());

    // An atlas that cannot be initialised fails the packing, logged.
    {
        // Lives on the stack, so it is gone at the end of this block, before TearDown destroys the
        // test objects.
        RefusingAtlas refusing;
        Texture2D* one = Solid(8, 8, kRGBA32, 0xFFFFFFFFu);
        AtlasRect r;
        EXPECT_FALSE(PackTextures(&refusing, 64, 1, &one, &r, 0, false, false));
        EXPECT_EQ(log.Count("Unable to init atlas texture"), 1u);
    }

    // Nothing to pack: still finished, and not a failure.
    Texture2D* empty = NewTestObject<Texture2D>();
    Texture2D* none = nullptr;
    // Preset to ones, so the zero width below proves that the empty slot was written.
    AtlasRect rect{1, 1, 1, 1};
    EXPECT_TRUE(PackTextures(empty, 2048, 1, &none, &rect, 0, false, false));
    EXPECT_EQ(rect.width, 0.0f);
}
