#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ZazavPropertySheet.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
Texture2D* MakeTexture(int w, int h, int format, uint32_t options = 0)
{
    Texture2D* t = NewTestObject<Texture2D>();
    EXPECT_TRUE(t->InitTexture(w, h, format, options, 1, -1, 0));
    return t;
}
} // namespace

typedef TextureTest TextureSettings;

TEST_F(TextureSettings, AnisotropyAndWrapReachTheDevice)
{
    struct Case
    {
        int mode, filter, aniso, expected;
    } cases[] = {{1, 0, 9, 1}, {1, 1, 0, 1}, {2, 1, 1, 9}, {1, 1, 20, 16}, {0, 2, 8, 1}};
    Texture2D* t = MakeTexture(64, 64, 4);
    for (const Case& c : cases)
    {
        SetAnisotropicFilteringMode(c.mode, true);
        t->GetSettings().m_FilterMode = c.filter;
        t->GetSettings().m_Aniso = c.aniso;
        device.params.clear();
        t->ApplySettings();
        ASSERT_EQ(device.params.size(), 1u);
        EXPECT_EQ(device.params[0].params.anisotropy, c.expected) << c.mode << " " << c.filter << " " << c.aniso;
    }
    // 100x64 repeat on a device with limited NPOT support samples clamped.
    SetAnisotropicFilteringMode(1, true);
    GetGraphicsCaps().npot = 1;
    Texture2D* npot = MakeTexture(100, 64, 4);
    device.params.clear();
    npot->ApplySettings();
    EXPECT_EQ(device.params.back().params.wrap, 1);
    GetGraphicsCaps().npot = 2;
    npot->ApplySettings();
    EXPECT_EQ(device.params.back().params.wrap, 0);
    // The same filter mode twice reaches the device once.
    device.params.clear();
    npot->SetFilterMode(2);
    npot->SetFilterMode(2);
    EXPECT_EQ(device.params.size(), 1u);
}

TEST_F(TextureSettings, LimitsAndConsistency)
{
    LogCapture log;
    SetAnisotropicLimits(0, 20);
    EXPECT_EQ(log.Count("gUserMinAniso < 1"), 1u);
    EXPECT_EQ(log.Count("gUserMaxAniso > 16"), 1u);
    int lo = 0, hi = 0;
    GetAnisotropicLimits(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 20);
    GLTextureSettings s;
    s.m_FilterMode = 7;
    s.m_WrapMode = -3;
    s.CheckConsistency();
    EXPECT_EQ(s.m_FilterMode, 2);
    EXPECT_EQ(s.m_WrapMode, 0);
}

typedef TextureTest Texture2DCreation;

TEST_F(Texture2DCreation, ChecksInOrder)
{
    LogCapture log;
    Texture2D* t = NewTestObject<Texture2D>();
    EXPECT_FALSE(t->InitTexture(16385, 4, 4, 0, 1, -1, 0));
    EXPECT_EQ(log.Count("Texture has out of range width / height"), 1u);
    EXPECT_TRUE(t->InitTexture(16384, 1, 4, 0, 1, -1, 0));
    EXPECT_FALSE(t->InitTexture(4, 4, 28, 0, 1, -1, 0));
    EXPECT_EQ(log.Count("TextureFormat is invalid!"), 1u);
    GetGraphicsCaps().textureFormatSupport[17] = false;
    EXPECT_FALSE(t->InitTexture(4, 4, 17, 0, 1, -1, 0));
    EXPECT_EQ(log.Count("TextureFormat 17 is not supported on this platform"), 1u);
    // Negative sides are refused, not sized from.
    EXPECT_FALSE(t->InitTexture(-4, 4, 4, 0, 1, -1, 0));
    // Overflow fails without a message.
    log.Clear();
    EXPECT_FALSE(t->InitTexture(16384, 16384, 20, 0, 2, -1, 0));
    EXPECT_TRUE(log.Entries().empty());
    // Mip count beyond the size's chain becomes 1.
    EXPECT_TRUE(t->InitTexture(64, 64, 4, 1, 1, 20, 0));
    EXPECT_EQ(t->CountMipmaps(), 1);
}

TEST_F(Texture2DCreation, GPUSizes)
{
    GetGraphicsCaps().npot = 1;
    Texture2D* etc = MakeTexture(5, 5, 34);
    EXPECT_EQ(etc->GetGPUWidth(), 8);
    EXPECT_EQ(etc->GetGPUHeight(), 8);
    Texture2D* plain = MakeTexture(100, 60, 4);
    EXPECT_EQ(plain->GetGPUWidth(), 100);
    Texture2D* mipped = MakeTexture(100, 60, 4, Texture2D::kMipmapMask);
    EXPECT_EQ(mipped->GetGPUWidth(), 128);
    EXPECT_EQ(mipped->GetGPUHeight(), 64);
}

typedef TextureTest Texture2DUpload;

TEST_F(Texture2DUpload, DirectAndNPOTFallback)
{
    GetGraphicsCaps().npot = 1;
    Texture2D* plain = MakeTexture(100, 60, 4);
    plain->Apply(false, false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 100);
    EXPECT_EQ(device.uploads[0].mipCount, 1);
    EXPECT_EQ(device.uploads[0].flags, 0x11u);
    EXPECT_FALSE(plain->HasUnscaledTexture());

    device.uploads.clear();
    Texture2D* mipped = MakeTexture(100, 60, 4, Texture2D::kMipmapMask);
    // A flat colour survives scaling and padding.
    ImageReference level0 = mipped->GetImageReference(0, 0);
    level0.Clear(0xFF336699u, 3);
    mipped->Apply(true, false);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].id, mipped->GetTextureID());
    EXPECT_EQ(device.uploads[0].width, 128);
    EXPECT_EQ(device.uploads[0].height, 64);
    EXPECT_EQ(device.uploads[0].mipCount, 8);
    EXPECT_EQ(device.uploads[1].id, mipped->GetUnscaledTextureID());
    EXPECT_EQ(device.uploads[1].flags, 0x01u);
    EXPECT_TRUE(mipped->HasUnscaledTexture());
    for (const auto& u : device.uploads)
    {
        EXPECT_EQ(u.data[0], 0x99);
        EXPECT_EQ(u.data[3], 0xFF);
        EXPECT_EQ(u.data[size_t(128 * 64 * 4 - 4)], 0x99); // padded corner
    }
    // The texel size follows the data while the unscaled copy exists.
    EXPECT_FLOAT_EQ(mipped->GetTexelSize().x, 1.0f / 100.0f);
}

TEST_F(Texture2DUpload, MasterLimitSkipsLevels)
{
    SetMasterTextureLimit(2, false);
    Texture2D* big = MakeTexture(256, 256, 4, Texture2D::kMipmapMask);
    big->Apply(false, false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 64);
    EXPECT_EQ(device.uploads[0].mipCount, 7);
    device.uploads.clear();
    Texture2D* small = MakeTexture(16, 16, 4, Texture2D::kMipmapMask);
    small->Apply(false, false);
    EXPECT_EQ(device.uploads[0].width, 8);
    // Too large for the device even after skipping: a 1x1 stand-in.
    SetMasterTextureLimit(0, false);
    GetGraphicsCaps().maxTextureSize = 32;
    device.uploads.clear();
    Texture2D* wide = MakeTexture(64, 8, 4);
    wide->Apply(false, false);
    EXPECT_EQ(device.uploads[0].width, 1);
    EXPECT_EQ(device.uploads[0].format, 5);
}

TEST_F(Texture2DUpload, SkippedLevelsStayInsideTheData)
{
    // Sides and level counts that the data cannot hold: nothing is skipped
    // past its end, and sizes beyond 32 bits do not wrap.
    std::vector<uint8_t> data(2000, 7);
    struct Case
    {
        int dataSize, width, height, mipCount, skip, maxSize;
        int uploadWidth;
    } cases[] = {
        {1000, 64, 64, 7, 2, 4096, 64},            // level 0 alone exceeds the data
        {1000, 65536, 65536, 17, 0, 4096, 1},      // 16 GB level 0: the stand-in pixel
        {-5, 64, 64, 7, 2, 4096, 64},               // negative size skips nothing
        {16 * 16 * 4 + 8 * 8 * 4 + 16, 16, 16, 5, 1, 4096, 8}, // a sound skip still happens
    };
    for (const Case& c : cases)
    {
        device.uploads.clear();
        GetGraphicsCaps().maxTextureSize = c.maxSize;
        UploadTexture2DLevels(TextureID(1), data.data(), c.dataSize, c.width, c.height, c.mipCount, 4, 0, 0, 0,
                              c.skip, device);
        ASSERT_EQ(device.uploads.size(), 1u) << c.width;
        EXPECT_EQ(device.uploads[0].width, c.uploadWidth) << c.width;
    }
}

TEST_F(Texture2DUpload, NonReadableDropsCPUCopy)
{
    LogCapture log;
    Texture2D* t = MakeTexture(8, 8, 4);
    t->Apply(false, true);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(t->GetTextureData(), nullptr);
    EXPECT_FALSE(t->IsReloadable());
    t->UploadTexture();
    EXPECT_EQ(log.Count("No texture data available to upload"), 1u);
    ImageReference dummy;
    EXPECT_FALSE(t->ExtractImage(&dummy));
    EXPECT_EQ(log.Count("Texture is not accessible."), 1u);
    // Unload without force keeps a texture that can not come back.
    t->UnloadFromGfxDevice(false);
    EXPECT_TRUE(device.deleted.empty());
    t->UnloadFromGfxDevice(true);
    EXPECT_EQ(device.deleted.size(), 1u);
}

typedef TextureTest Texture2DFile;

namespace
{
uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

// The same object as the other byte order writes it: every 32-bit field
// reversed, and 16-bit pixels (format 7) stored as big-endian words.
dynamic_array<uint8_t> SwapTexture2DFile(const dynamic_array<uint8_t>& native)
{
    dynamic_array<uint8_t> out(native);
    size_t at = 0;
    auto swapInt = [&]() -> uint32_t
    {
        uint32_t v;
        std::memcpy(&v, native.data() + at, 4);
        const uint32_t s = Swap32(v);
        std::memcpy(out.data() + at, &s, 4);
        at += 4;
        return v;
    };
    auto align = [&]() { at = (at + 3) & ~size_t(3); };
    const uint32_t nameLength = swapInt();
    at += nameLength;
    align();
    for (int i = 0; i < 5; ++i)
        swapInt();
    at += 1; // m_IsReadable
    align();
    for (int i = 0; i < 2 + 4 + 2; ++i)
        swapInt();
    const uint32_t size = swapInt();
    for (size_t i = 0; i + 1 < size; i += 2)
        std::swap(out[at + i], out[at + i + 1]);
    at += size;
    align();
    swapInt();
    swapInt();
    swapInt(); // empty path
    EXPECT_EQ(at, native.size());
    return out;
}
} // namespace

TEST_F(Texture2DFile, NativeAndSwappedLoadTheSamePixels)
{
    Texture2D* source = MakeTexture(3, 3, 7);
    source->SetName("odd");
    uint8_t* pixels = source->GetTextureData()->GetData();
    for (int i = 0; i < 18; ++i)
        pixels[i] = uint8_t(i * 13 + 1);
    dynamic_array<uint8_t> native(kMemTempAlloc);
    WriteObjectToBuffer(*source, native, 0);
    // Name "odd" and 18 image bytes are each padded to 4.
    EXPECT_EQ(native.size() % 4, 0u);

    Texture2D* a = NewTestObject<Texture2D>();
    ReadObjectFromBuffer(*a, native, 0);
    ASSERT_NE(a->GetTextureData(), nullptr);
    EXPECT_EQ(std::memcmp(a->GetTextureData()->GetData(), pixels, 18), 0);
    EXPECT_EQ(a->GetDataWidth(), 3);

    const dynamic_array<uint8_t> swapped = SwapTexture2DFile(native);
    Texture2D* b = NewTestObject<Texture2D>();
    MemoryCacheReader reader(swapped);
    SwappedStreamReadTransfer transfer(kSwapEndianess, b->GetMemoryLabel());
    transfer.GetCachedReader().InitRead(reader, 0, swapped.size());
    b->VirtualRedirectTransfer(transfer);
    ASSERT_NE(b->GetTextureData(), nullptr);
    EXPECT_EQ(std::memcmp(b->GetTextureData()->GetData(), pixels, 18), 0);
}

TEST_F(Texture2DFile, SizesFromTheFileAreChecked)
{
    Texture2D* source = MakeTexture(4, 4, 4);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    // m_CompleteImageSize is the third int after the (empty) name.
    const size_t imageSizeAt = 4 + 8;
    struct Case
    {
        int32_t imageSize;
        bool loads;
    } cases[] = {{64, true}, {1 << 30, false}, {32, false}, {-8, false}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> edited(bytes);
        std::memcpy(edited.data() + imageSizeAt, &c.imageSize, 4);
        LogCapture log;
        Texture2D* t = NewTestObject<Texture2D>();
        ReadObjectFromBuffer(*t, edited, 0);
        EXPECT_EQ(t->GetTextureData() != nullptr, c.loads) << c.imageSize;
        EXPECT_EQ(log.Entries().empty(), c.loads) << c.imageSize;
    }
    // Size 0 and not readable: sizes but no storage.
    Texture2D* empty = NewTestObject<Texture2D>();
    empty->InitTexture(4, 4, 4, 0, 1, -1, 0);
    empty->SetIsReadable(false);
    dynamic_array<uint8_t> none(kMemTempAlloc);
    Texture2D* unread = NewTestObject<Texture2D>();
    unread->SetIsReadable(false);
    // Written with data, then the data block emptied by hand is too fiddly:
    // a texture without CPU data writes size 0.
    empty->Apply(false, true);
    WriteObjectToBuffer(*empty, none, 0);
    ReadObjectFromBuffer(*unread, none, 0);
    ASSERT_NE(unread->GetTextureData(), nullptr);
    EXPECT_EQ(unread->GetTextureData()->GetData(), nullptr);
    EXPECT_EQ(unread->GetDataWidth(), 4);
}

TEST_F(Texture2DFile, ZeroSideAndHugeMipCountAreHarmless)
{
    // A file's zero width with a tall height: no view of pixels that the
    // (empty) image does not have.
    Texture2D* source = MakeTexture(4, 4, 4);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    // Fields: name 0-3, sizes from 4, "image data" size at 60, its 64
    // bytes, then the stream info at 128.
    ASSERT_EQ(bytes.size(), 128u + 12u);
    dynamic_array<uint8_t> edited(kMemTempAlloc);
    edited.assign(bytes.data(), bytes.data() + 60);
    const int32_t zero = 0, tall = 16384;
    std::memcpy(edited.data() + 4, &zero, 4);
    std::memcpy(edited.data() + 8, &tall, 4);
    std::memcpy(edited.data() + 12, &zero, 4);
    for (int i = 0; i < 4; ++i)
        edited.push_back(0);
    for (size_t i = 128; i < bytes.size(); ++i)
        edited.push_back(bytes[i]);
    Texture2D* t = NewTestObject<Texture2D>();
    LogCapture log;
    ReadObjectFromBuffer(*t, edited, 0);
    ASSERT_NE(t->GetTextureData(), nullptr);
    EXPECT_EQ(t->GetDataHeight(), 16384);
    EXPECT_FALSE(t->GetImageReference(0, 0).HasData());
    t->Apply(true, false);
    EXPECT_TRUE(device.uploads.empty());
    // A level count from a file does not make the chain sum loop for long.
    EXPECT_EQ(MipChainOffset64(4, 4, 4, 2000000000), 64 + 16 + 4 + int64_t(2000000000 - 3) * 4);
}

TEST_F(Texture2DCreation, ScriptEntries)
{
    const char* error = nullptr;
    EXPECT_EQ(Texture2D::ScriptCreate(4, 4, 28, false, false, 0, &error), nullptr);
    EXPECT_STREQ(error, "Failed to create texture because of invalid parameters.");
    Texture2D* t = Texture2D::ScriptCreate(4, 4, 4, true, false, 0, &error);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetStoredColorSpace(), 1);
    EXPECT_EQ(device.uploads.size(), 1u); // after-load uploads the CPU data
    std::string message;
    EXPECT_TRUE(t->ScriptApply(true, true, &message));
    t->SetName("hud");
    EXPECT_FALSE(t->ScriptApply(true, false, &message));
    EXPECT_EQ(message, "Texture 'hud' is not readable, the texture memory can not be accessed from scripts. You can "
                       "make the texture readable in the Texture Import Settings.");
}

TEST_F(Texture2DFile, LevelCountsBeyondTheDataStayInside)
{
    // A 6x6 RGBA32 file that claims 20 levels: reads, uploads and views
    // stay inside its three levels.
    GetGraphicsCaps().npot = 1;
    Texture2D* source = MakeTexture(6, 6, 4, Texture2D::kMipmapMask);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    const int32_t levels = 20;
    std::memcpy(bytes.data() + 4 + 16, &levels, 4);
    Texture2D* t = NewTestObject<Texture2D>();
    ReadObjectFromBuffer(*t, bytes, 0);
    ASSERT_NE(t->GetTextureData(), nullptr);
    EXPECT_EQ(t->CountMipmaps(), 20);
    EXPECT_FALSE(t->GetImageReference(0, 5).HasData());
    EXPECT_TRUE(t->GetImageReference(0, 2).HasData());
    t->Apply(false, false);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].width, 8);
}

TEST_F(TextureSettings, MaterialSheetsReachTheDeviceTextureOfAReference)
{
    Texture2D* t = MakeTexture(8, 4, 4);
    t->Apply(false, false);
    ASSERT_NE(t->GetTextureID(), 0u);

    ShaderTextureInfo info;
    ASSERT_TRUE(ResolveShaderTexture(t->GetInstanceID(), info));
    EXPECT_EQ(info.ownTextureId, int32_t(t->GetTextureID()));
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.height, 4);
    EXPECT_FLOAT_EQ(info.texelWidth, 1.0f / 8);
    EXPECT_FALSE(ResolveShaderTexture(0, info));
    // A live object that is no texture.
    Object* other = NewTestObject<GameObject>();
    EXPECT_FALSE(ResolveShaderTexture(other->GetInstanceID(), info));

    // The saved properties of a material carry the reference into the sheet
    // with its placement; a dangling reference leaves the slot empty.
    const int mainTex = 7001, missing = 7002;
    ZazavPropertySheet saved;
    saved.m_TexEnvs[mainTex].m_Texture.instanceID = t->GetInstanceID();
    saved.m_TexEnvs[mainTex].m_Scale = Vector2f(2, 3);
    saved.m_TexEnvs[missing].m_Texture.instanceID = 123456789;
    ShaderPropertySheet sheet;
    sheet.GetOrAddTextureProperty(mainTex);
    sheet.GetOrAddTextureProperty(missing);
    saved.AssignToPropertySheet(sheet);
    EXPECT_EQ(sheet.GetTextureValue(sheet.FindTexture(mainTex))->textureId, int32_t(t->GetTextureID()));
    EXPECT_EQ(sheet.GetTextureValue(sheet.FindTexture(missing))->textureId, 0);
}
