// Cubemaps, texture arrays, 3D textures and the sparse and lower-resolution
// blit kinds: their creation checks and messages, storage, uploads on a
// recording device, mip rebuilds and their files (sizes from a file are
// checked against the stored sides, format and mips).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// Takes cubemaps, arrays, 3D textures and the two blit-related kinds through creation, upload,
// rebuild or loading against a recording device. Accepted uploads leave an entry in
// device.kindUploads, whose sizes and mip counts are then compared, while refusals appear as log
// messages or error strings. Array tests set the GraphicsCaps flags and slice limit before
// InitTexture, because its checks depend on them. File tests turn an object into bytes, sometimes
// patch one field, and read the result into a fresh object.
typedef TextureTest CubemapTest;

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    Cubemap* cube = NewTestObject<Cubemap>();
    LogCapture log;
    EXPECT_FALSE(cube->InitTexture(64, 32, 4, 0, 1, -1, 0));
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1u);
    EXPECT_FALSE(cube->InitTexture(48, 48, 4, 0, 1, -1, 0));
    EXPECT_EQ(log.Count("Texture has non-power of two size"), 1u);
    // 48 x 48 is square, so the count stays at the one message from the 64 x 32 attempt.
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1u);
    ASSERT_TRUE(cube->InitTexture(16, 16, 4, Texture2D::kMipmapMask, 1, -1, 0));
    // One image was asked for, but a cube holds six whatever count is passed.
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), 4);
}

TEST_F(CubemapTest, UploadIsAClampedCubeAndNonReadableDropsItsData)
{
    Cubemap* cube = NewTestObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(8, 8, 4, Texture2D::kMipmapMask, 1, -1, 0));
    // Starting from 0 makes the later value of 1 proof that the mode was forced to clamp on the
    // way to the device.
    cube->GetSettings().m_WrapMode = 0;
    // The size has to be read now, because the upload below frees the data it comes from.
    const int imageSize = cube->GetTextureData()->GetImageSize();
    // This must come before the upload, which drops the CPU copy of a texture that is not
    // readable.
    cube->SetIsReadable(false);
    cube->UploadTexture();
    ASSERT_EQ(device.kindUploads.size(), 1u);
    const auto& u = device.kindUploads[0];
    EXPECT_EQ(u.kind, 4);
    EXPECT_EQ(u.width, 8);
    EXPECT_EQ(u.dataSize, size_t(imageSize) * 6);
    EXPECT_EQ(u.elementSize, size_t(imageSize));
    // The levels are 8, 4, 2 and 1 wide.
    EXPECT_EQ(u.mipCount, 4);
    EXPECT_EQ(u.flags, 1u);
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    ASSERT_FALSE(device.params.empty());
    // The clamp reaches the device parameters as well as the stored settings.
    EXPECT_EQ(device.params.back().params.wrap, 1);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_EQ(cube->GetTextureData(), nullptr);

    LogCapture log;
    // With its data gone the cube has no faces to work on, so the rebuild logs a message and
    // returns.
    cube->RebuildMipMap();
    EXPECT_EQ(log.Count("Cubemap must have 6 faces"), 1u);
    // Without data the upload stops at its message instead of using it.
    cube->UploadTexture();
    EXPECT_EQ(log.Count("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"), 1u);
    EXPECT_EQ(device.kindUploads.size(), 1u);
}

TEST_F(CubemapTest, MipsRebuildFaceByFaceAndTheFileKeepsSources)
{
    Cubemap* cube = NewTestObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, 4, Texture2D::kMipmapMask, 6, -1, 0));
    SharedTextureData* data = cube->GetTextureData();
    // Only the 64 bytes of each base level are filled, with 0, 40 and so on up to 200, so the
    // smaller levels can get these values only from the rebuild.
    for (int face = 0; face < 6; ++face)
        std::memset(data->GetImage(face), face * 40, 4 * 4 * 4);
    cube->RebuildMipMap();
    // Level 1 begins right after the base level, at byte 4 * 4 * 4 = 64. Averaging a uniform face
    // gives the same byte back, so a different value would mean that faces or offsets were mixed
    // up.
    const int level1 = MipChainOffset(4, 4, 4, 1);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data->GetImage(face)[level1], face * 40) << face;

    Texture2D* source = NewTestObject<Texture2D>();
    cube->GetSourceTextures().push_back(PPtr<Texture2D>(source));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*cube, bytes, 0);
    Cubemap* back = NewTestObject<Cubemap>();
    ReadObjectFromBuffer(*back, bytes, 0);
    ASSERT_EQ(back->GetSourceTextures().size(), 1u);
    // The file holds a reference to the source texture, so the instance ID is compared and not the
    // pixels.
    EXPECT_EQ(back->GetSourceTextures()[0].GetInstanceID(), source->GetInstanceID());
    ASSERT_NE(back->GetTextureData(), nullptr);
    EXPECT_EQ(std::memcmp(back->GetTextureData()->GetData(), data->GetData(), data->GetDataSize()), 0);
}

typedef TextureTest TextureArrayTest;

// Walks the creation checks of both array kinds with one bad argument per row, then tries the
// largest accepted counts and finally a device without support.
TEST_F(TextureArrayTest, CreationChecksInOrder)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    // Twelve slices make room for 12 / 6 = 2 cubes, which is where the limit in the cubemap count
    // messages comes from.
    caps.maxTextureArraySlices = 12;
    // The out of range sizes are chosen to get past the earlier power of two check: 32768 is a
    // power of two and 0 is let through as well, so both reach the range check. The count of 13 is
    // one above the limit.
    struct Case
    {
        bool cube;
        int width, height, count, format;
        const char* text;
    } cases[] = {
        {false, 12, 8, 1, 4, "Texture2DArray has non-power of two size"},
        {false, 8, 8, 1, 37, "Invalid texture format (37) for Texture2DArray"},
        {false, 32768, 8, 1, 4, "Texture2DArray has out of range width (got 32768 max supported 16384)"},
        {false, 8, 0, 1, 4, "Texture2DArray has out of range height (got 0 max supported 16384)"},
        {false, 8, 8, 13, 4, "Texture2DArray has out of range depth (got 13 max supported 12)"},
        {true, 8, 6, 1, 4, "TextureCubeArray has non-power of two size"},
        {true, 8, 8, 1, 0, "Invalid texture format (0) for TextureCubeArray"},
        {true, 8, 8, 3, 4, "TextureCubeArray has out of range cubemap count (got 3 max supported 2)"},
        {true, 8, 8, 0, 4, "TextureCubeArray has out of range cubemap count (got 0 max supported 2)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.cube)
            EXPECT_FALSE(NewTestObject<CubemapArray>()->InitTexture(c.width, c.height, c.count, c.format, false));
        else
            EXPECT_FALSE(NewTestObject<Texture2DArray>()->InitTexture(c.width, c.height, c.count, c.format, false));
        EXPECT_EQ(log.Count(c.text), 1u) << c.text;
    }
    // Counts equal to the limit are accepted: 12 slices, or 2 cubes.
    EXPECT_TRUE(NewTestObject<Texture2DArray>()->InitTexture(8, 8, 12, 4, false));
    EXPECT_TRUE(NewTestObject<CubemapArray>()->InitTexture(8, 8, 2, 4, false));
    // The same kind of request now fails on the missing capability alone, since its size, count
    // and format are valid.
    caps.has2DArrayTextures = false;
    LogCapture log;
    EXPECT_FALSE(NewTestObject<Texture2DArray>()->InitTexture(8, 8, 1, 4, false));
    EXPECT_EQ(log.Count("Texture2DArray is not supported on this platform/GPU"), 1u);
}

TEST_F(TextureArrayTest, StorageLevelsUploadAndUnload)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 4;
    Texture2DArray* array = NewTestObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(256, 64, 3, 4, true));
    EXPECT_EQ(array->CountMipmaps(), 9);
    // Nine levels exist, numbered 0 to 8, so the offset of level 9 is the length of the whole
    // chain and therefore of one slice.
    EXPECT_EQ(array->GetSliceSize(), uint32_t(MipChainOffset(256, 64, 4, 9)));
    EXPECT_EQ(array->GetDataSize(), array->GetSliceSize() * 3);
    // New storage is filled with 0xFF.
    EXPECT_TRUE(std::all_of(array->GetData(), array->GetData() + array->GetDataSize(),
                            [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(array->GetImageCount(), 3);
    EXPECT_EQ(array->GetDimension(), 5);

    array->Apply(false);
    ASSERT_EQ(device.kindUploads.size(), 1u);
    EXPECT_EQ(device.kindUploads[0].kind, 5);
    // Depth carries the slice count, while the element size covers one slice with all its mips.
    EXPECT_EQ(device.kindUploads[0].depth, 3);
    EXPECT_EQ(device.kindUploads[0].elementSize, size_t(array->GetSliceSize()));
    EXPECT_TRUE(array->IsUploaded());
    EXPECT_NE(array->GetData(), nullptr); // the CPU copy stays

    // A texture marked as not reloadable survives an ordinary unload; passing true overrides the
    // mark and deletes it from the device.
    array->SetNotReloadable(true);
    array->UnloadFromGfxDevice(false);
    EXPECT_TRUE(array->IsUploaded());
    array->UnloadFromGfxDevice(true);
    EXPECT_FALSE(array->IsUploaded());
    EXPECT_EQ(device.deleted.back(), array->GetTextureID());

    // Losing support after creation must not cause an upload: Apply leaves the recorded count at
    // one and the array stays not uploaded.
    caps.has2DArrayTextures = false;
    array->Apply(false);
    EXPECT_EQ(device.kindUploads.size(), 1u);
    EXPECT_FALSE(array->IsUploaded());
}

TEST_F(TextureArrayTest, FileSizesMustMatchTheStoredFields)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has2DArrayTextures = caps.hasCubeArrayTextures = true;
    caps.maxTextureArraySlices = 12;
    Texture2DArray* array = NewTestObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(8, 4, 2, 4, true));
    // The marker 7 differs from the 0xFF fill, so finding it in the second object shows that the
    // bytes came through the file.
    array->GetData()[5] = 7;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*array, bytes, 0);
    Texture2DArray* back = NewTestObject<Texture2DArray>();
    ReadObjectFromBuffer(*back, bytes, 0);
    ASSERT_EQ(back->GetDataSize(), array->GetDataSize());
    EXPECT_EQ(back->GetSliceSize(), array->GetSliceSize());
    EXPECT_EQ(back->GetData()[5], 7);

    // A depth claiming more slices than the bytes hold is refused.
    const size_t depthAt = 4 + 4 + 4; // empty name, width, height
    // Patching a copy keeps the good bytes intact and leaves depth as the only field that
    // disagrees with the data.
    dynamic_array<uint8_t> lying = bytes;
    uint32_t depth;
    std::memcpy(&depth, &lying[depthAt], 4);
    // Guards the hand-computed offset: if the layout changed, the test would stop here and not
    // patch some other field.
    ASSERT_EQ(depth, 2u);
    depth = 3;
    std::memcpy(&lying[depthAt], &depth, 4);
    Texture2DArray* refused = NewTestObject<Texture2DArray>();
    LogCapture log;
    ReadObjectFromBuffer(*refused, lying, 0);
    EXPECT_EQ(log.Count("Texture2DArray data in the file does not match its size, format or mip count"), 1u);
    EXPECT_EQ(refused->GetData(), nullptr);
    // A refused read leaves no data and a slice size of 0, so AfterLoad has nothing to upload and
    // must cope with that.
    EXPECT_EQ(refused->GetSliceSize(), 0u);
    refused->AfterLoad(0);
    EXPECT_FALSE(refused->IsUploaded());

    CubemapArray* cubes = NewTestObject<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, 1, false));
    dynamic_array<uint8_t> cubeBytes(kMemTempAlloc);
    WriteObjectToBuffer(*cubes, cubeBytes, 0);
    CubemapArray* cubesBack = NewTestObject<CubemapArray>();
    ReadObjectFromBuffer(*cubesBack, cubeBytes, 0);
    // A slice is one face: 4 x 4 at one byte per pixel gives 16 bytes, and two cubes give 2 * 6 =
    // 12 images.
    EXPECT_EQ(cubesBack->GetSliceSize(), 16u);
    EXPECT_EQ(cubesBack->GetImageCount(), 12);
}

typedef TextureTest Texture3DTest;

TEST_F(Texture3DTest, CreationChecksLevelsAndFill)
{
    // 4096 is a power of two, so only the range check can refuse it. Format 34 gets its own
    // message for compressed formats, while 40 is reported as invalid.
    struct Case
    {
        int w, h, d, format;
        const char* text;
    } cases[] = {
        {4096, 1, 1, 4, "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {3, 4, 4, 4, "Texture3D has non-power of two size (3x4x4)"},
        {4, 4, 4, 34, "Texture3D does not support compressed formats (format 34)"},
        {4, 4, 4, 40, "Invalid texture format (40) for Texture3D"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(NewTestObject<Texture3D>()->InitTexture(c.w, c.h, c.d, c.format, false));
        EXPECT_EQ(log.Count(c.text), 1u) << c.text;
    }
    Texture3D* t = NewTestObject<Texture3D>();
    ASSERT_TRUE(t->InitTexture(16, 4, 2, 4, true));
    EXPECT_EQ(t->CountMipmaps(), 5);
    // Each side halves on its own and stops at 1, giving 128 + 16 + 4 + 2 + 1 = 151 pixels, or 604
    // bytes at four bytes each.
    EXPECT_EQ(t->GetDataSize(), uint32_t(4 * (16 * 4 * 2 + 8 * 2 * 1 + 4 * 1 * 1 + 2 + 1)));
    // The scan runs four bytes past GetDataSize, so the allocation must hold at least four extra
    // bytes, filled with 0xCD like the rest.
    EXPECT_TRUE(std::all_of(t->GetData(), t->GetData() + t->GetDataSize() + 4, [](uint8_t b) { return b == 0xCD; }));
    // A side of exactly 2048 is still allowed.
    EXPECT_TRUE(NewTestObject<Texture3D>()->InitTexture(2048, 2048, 1, 1, false));
    Texture3D* flat = NewTestObject<Texture3D>();
    // A width of 0 is accepted and counts as 1, which gives 4 * 1 * 4 * 4 = 64 bytes.
    ASSERT_TRUE(flat->InitTexture(0, 4, 4, 4, false));
    EXPECT_EQ(flat->GetDataSize(), 4u * 4 * 4);
}

TEST_F(Texture3DTest, PixelsApplyAndNoLongerReadable)
{
    Texture3D* t = NewTestObject<Texture3D>();
    ASSERT_TRUE(t->InitTexture(4, 2, 2, 4, true));
    // Sixteen colours are exactly what level 0 needs: 4 * 2 * 2.
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0, 0, 1));
    EXPECT_FALSE(t->SetPixels(colors.data(), 0, 0));
    ASSERT_TRUE(t->SetPixels(colors.data(), 16, 0));
    EXPECT_EQ(t->GetData()[0], 255);
    EXPECT_EQ(t->GetData()[1], 0);
    LogCapture log;
    // The longest side of 4 gives levels 0, 1 and 2, so 3 is the first invalid one.
    EXPECT_FALSE(t->SetPixels(colors.data(), 16, 3));
    EXPECT_EQ(log.Count("Invalid mip level"), 1u);
    ASSERT_TRUE(t->SetPixels(colors.data(), 1, 2)); // the 1 x 1 x 1 level
    // The first two levels hold 16 + 2 = 18 pixels, so the last level starts at byte 72.
    const size_t last = size_t(Texture3DMipChainSize(2, 4, 2, 2, 4));
    EXPECT_EQ(t->GetData()[last], 255);

    std::string error;
    ASSERT_TRUE(t->ScriptApply(true, true, &error));
    ASSERT_EQ(device.kindUploads.size(), 1u);
    EXPECT_EQ(device.kindUploads[0].kind, 3);
    EXPECT_EQ(device.kindUploads[0].mipCount, 3);
    EXPECT_EQ(t->GetData(), nullptr);
    // With the CPU data released, SetPixels logs its refusal, while the script entry point returns
    // an error text that includes the texture's name.
    EXPECT_FALSE(t->SetPixels(colors.data(), 16, 0));
    EXPECT_EQ(log.Count("Texture has no data"), 1u);
    t->SetName("vol");
    EXPECT_FALSE(t->ScriptSetPixels(colors.data(), 16, 0, &error));
    EXPECT_EQ(error, "Texture 'vol' is not readable, the texture memory can not be accessed from scripts. You can "
                     "make the texture readable in the Texture Import Settings.");
    std::string createError;
    // Scripts get a null result and one general message, not the specific reason, which here is
    // that 3 is not a power of two.
    EXPECT_EQ(Texture3D::ScriptCreate(3, 3, 3, 4, false, &createError), nullptr);
    EXPECT_EQ(createError, "Failed to create texture because of invalid parameters.");
}

TEST_F(Texture3DTest, FileSizeIsCheckedAgainstTheSides)
{
    Texture3D* t = NewTestObject<Texture3D>();
    ASSERT_TRUE(t->InitTexture(4, 4, 4, 1, false));
    t->GetData()[9] = 42;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*t, bytes, 0);
    Texture3D* back = NewTestObject<Texture3D>();
    ReadObjectFromBuffer(*back, bytes, 0);
    ASSERT_NE(back->GetData(), nullptr);
    EXPECT_EQ(back->GetData()[9], 42);

    // Depth 4 -> 8 in the file with the same 64 bytes: refused.
    dynamic_array<uint8_t> lying = bytes;
    const size_t depthAt = 4 + 4 + 4; // empty name, width, height
    uint32_t depth;
    std::memcpy(&depth, &lying[depthAt], 4);
    ASSERT_EQ(depth, 4u);
    // 8 is a valid side in itself, so only the size comparison can refuse it: 4 * 4 * 8 needs 128
    // bytes.
    depth = 8;
    std::memcpy(&lying[depthAt], &depth, 4);
    Texture3D* refused = NewTestObject<Texture3D>();
    LogCapture log;
    ReadObjectFromBuffer(*refused, lying, 0);
    EXPECT_EQ(log.Count("Texture3D data in the file does not match its size, format or mip count"), 1u);
    EXPECT_EQ(refused->GetData(), nullptr);
}

typedef TextureTest SparseTextureTest;

TEST_F(SparseTextureTest, LoadsWithoutADeviceTexture)
{
    SparseTexture* s = NewTestObject<SparseTexture>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The file is built by hand, so the values must stand in the order the texture reads them. The
    // leading 0 is the length of an empty name, and 10 mips match 512 halved down to 1.
    const int32_t fields[] = {0, 512, 256, 10, 47, 1, 2, 8, 0, 1};
    bytes.resize_uninitialized(sizeof(fields));
    std::memcpy(bytes.data(), fields, sizeof(fields)); // name, sides, mips, format, colour space, settings
    ReadObjectFromBuffer(*s, bytes, 0);
    EXPECT_EQ(s->GetDataWidth(), 512);
    EXPECT_EQ(s->GetDataHeight(), 256);
    EXPECT_EQ(s->CountMipmaps(), 10);
    EXPECT_EQ(s->GetFormat(), 47);
    EXPECT_EQ(s->GetStoredColorSpace(), 1);
    EXPECT_EQ(s->GetSettings().m_FilterMode, 2);
    EXPECT_EQ(s->GetSettings().m_Aniso, 8);
    EXPECT_EQ(s->GetSettings().m_WrapMode, 1);
    // The upload call is harmless for this kind: it creates no device texture and records nothing
    // in either upload list.
    s->UploadToGfxDevice();
    EXPECT_FALSE(s->IsDeviceTextureCreated());
    EXPECT_TRUE(device.uploads.empty() && device.kindUploads.empty());
}

TEST_F(SparseTextureTest, LowerResBlitTextureForgetsOnlyItsSurface)
{
    LowerResBlitTexture* blit = CreateLowerResBlitTexture(0, kMemBaseObject);
    ASSERT_NE(blit, nullptr);
    blit->SetHideFlags(61);
    // The ID is saved first, because the object no longer exists when the check needs it.
    const TextureID id = blit->GetTextureID();
    // Drawing an ID here sets a baseline. If destroying the texture returned its own ID for reuse,
    // the next draw would not be before + 1.
    const TextureID before = device.CreateTextureID();
    DestroySingleObject(blit);
    EXPECT_EQ(device.unregisteredNative, std::vector<TextureID>{id});
    EXPECT_EQ(device.CreateTextureID(), before + 1); // no id handed back
}

TEST_F(CubemapTest, AFileWithFlatFacesIsNotRebuiltPastItsData)
{
    // Six 8x2 images with their chains, read as a cube: the rebuild works
    // on width x width faces, which these images cannot hold.
    Texture2D* flat = NewTestObject<Texture2D>();
    ASSERT_TRUE(flat->InitTexture(8, 2, 4, Texture2D::kMipmapMask, 6, -1, 0));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*flat, bytes, 0);
    // A cubemap's file continues after the 2D texture fields with its list of sources, so four
    // zero bytes stand for a count of 0.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(0); // no source textures
    Cubemap* cube = NewTestObject<Cubemap>();
    ReadObjectFromBuffer(*cube, bytes, 0);
    // Loading accepts the flat images; it is the rebuild that turns them down.
    ASSERT_NE(cube->GetTextureData(), nullptr);
    ASSERT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    LogCapture log;
    // An 8 x 8 base level needs 256 bytes, but each stored image has only 16 + 4 + 2 + 1 = 23
    // pixels, or 92 bytes, so the shape must be checked before any pixel is touched.
    cube->RebuildMipMap();
    EXPECT_EQ(log.Count("Cubemap faces must be square"), 1u);
}
