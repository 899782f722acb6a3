// The built-in texture set: contents of the lookup and noise textures, the
// optional kinds, the default ids and bindings, the device's built-in
// properties, and the target clear with its quad fall-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Every texture the tests look at comes from one process-wide set, so each body adjusts the caps
// first, then calls InitBuiltinTextures, and only then reads pixels or bindings.
class BuiltinTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // The caps are written after the base set-up, so they are the last values in place when a
        // test body starts. A body that needs other caps has to change them before it initialises
        // the textures.
        TextureTest::SetUp();
        GetGraphicsCaps().has2DArrayTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 16;
    }
    void TearDown() override
    {
        // The texture set, the id provider, the clear applier and the quad flag are reached
        // through free or static functions and outlive the fixture. Leaving one set would carry it
        // into the next test.
        ForgetBuiltinTexturesForTests();
        SetDefaultTextureIdProvider(nullptr);
        GraphicsHelper::SetClearPassApplier(nullptr);
        GraphicsHelper::SetClearWithQuad(false);
        TextureTest::TearDown();
    }
    // Returns a pointer borrowed from the texture, or null when the name is unknown or the texture
    // has no data. The cast is unchecked, so the name must belong to a Texture2D.
    static const uint8_t* Pixels(const char* name)
    {
        Texture2D* t = static_cast<Texture2D*>(FindBuiltinTexture(name));
        return t != nullptr && t->GetTextureData() != nullptr ? t->GetTextureData()->GetData() : nullptr;
    }
};

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and anything below 0
// gives 0.
uint8_t Q(float v)
{
    return uint8_t(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}
} // namespace

TEST_F(BuiltinTextureTest, LookupAndNoiseContents)
{
    // Has to precede the initialisation, which picks the attenuation format from this cap; with
    // the cap off, the texture comes out in format 1, as a later test checks.
    GetGraphicsCaps().textureFormatSupport[9] = true;
    InitBuiltinTextures();
    const uint8_t* halo = Pixels("ZazavHalo");
    ASSERT_NE(halo, nullptr);
    // One byte per pixel in rows of 64, so this is pixel (32, 32) in the middle, and index 0 is
    // the corner.
    EXPECT_EQ(halo[32 * 64 + 32], 255);
    EXPECT_EQ(halo[0], 0);

    Texture2D* attenuation = GetBuiltinAttenuationTexture();
    ASSERT_EQ(attenuation->GetTextureFormat(), 9);
    // Texels are 16 bits wide, hence the byte offsets times 2. Texel 655 follows the formula,
    // 65535 / 16.991, which rounds to 3857. Texel 1023 does not: the formula would give about
    // 2523, while 7 is expected.
    uint16_t texel[3];
    std::memcpy(&texel[0], attenuation->GetTextureData()->GetData(), 2);
    std::memcpy(&texel[1], attenuation->GetTextureData()->GetData() + 1023 * 2, 2);
    std::memcpy(&texel[2], attenuation->GetTextureData()->GetData() + 655 * 2, 2);
    EXPECT_EQ(texel[0], 65535);
    EXPECT_EQ(texel[1], 7);
    EXPECT_EQ(texel[2], uint16_t(1.0f / (1.0f + 25.0f * (655.0f / 1024.0f)) * 65535.0f + 0.5f));

    const uint8_t* dither = Pixels("ZazavDitherMask2D");
    ASSERT_NE(dither, nullptr);
    // The count of opaque pixels skips 8: tile 7 has 7, tile 8 has 9, and tile 15 has all 16.
    for (int tile = 0; tile < 16; ++tile)
    {
        int opaque = 0;
        for (int i = 0; i < 16; ++i)
            opaque += dither[tile * 16 + i] == 255;
        EXPECT_EQ(opaque, tile <= 7 ? tile : tile + 1) << tile;
    }
    Texture3D* dither3D = static_cast<Texture3D*>(FindBuiltinTexture("ZazavDitherMask3D"));
    ASSERT_NE(dither3D, nullptr);
    EXPECT_EQ(std::memcmp(dither3D->GetData(), dither, 256), 0);
    EXPECT_EQ(dither3D->GetSettings().m_FilterMode, 0);

    const uint8_t* ramp = Pixels("ZazavGrayscaleRamp");
    // Row 1, column 200 of a ramp 256 pixels wide with four bytes per pixel; the last channel
    // equals the column.
    EXPECT_EQ(ramp[(256 + 200) * 4 + 3], 200);
    EXPECT_EQ(Pixels("ZazavNormalMap")[2], 255);
    Texture2D* red = static_cast<Texture2D*>(FindBuiltinTexture("ZazavRed"));
    EXPECT_GT(red->CountMipmaps(), 1);
    EXPECT_EQ(red->GetStoredColorSpace(), 1);
    EXPECT_EQ(red->GetHideFlags(), 125);
    EXPECT_EQ(GetBuiltinHaloTexture()->GetSettings().m_WrapMode, 1);
}

TEST_F(BuiltinTextureTest, RandomRotationsFollowTheGenerator)
{
    // Replays the generator from its seed: pixel (0, 0) is its first value.
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    // The first call has x = 0, so t is 0 and the result is w ^ (w >> 19) = 0x714AC516. The state
    // words then move down by one.
    auto next = [&]
    {
        const uint32_t t = x ^ (x << 11);
        x = y, y = z, z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    };
    // Each state word is the previous one times 1812433253 plus 1, wrapped to 32 bits. Starting
    // from 0 this gives 1 and then the two constants above.
    EXPECT_EQ(1812433253u * 1u + 1u, 0x6C078966u);
    EXPECT_EQ(1812433253u * 0x6C078966u + 1u, 0x714ACB3Fu);
    InitBuiltinTextures();
    const uint8_t* p = Pixels("ZazavRandomRotation");
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 2; ++i)
    {
        // The low 23 bits divided by 2^23 give a fraction below 1, scaled to a full turn. Cosine
        // and negated sine are then moved from -1..1 to 0..1 before they become bytes.
        const float angle = float(next() & 0x7FFFFF) * (1.0f / 8388608.0f) * 6.2831855f;
        EXPECT_EQ(p[i * 4 + 0], Q(std::cos(angle) * 0.5f + 0.5f)) << i;
        EXPECT_EQ(p[i * 4 + 1], Q(0.5f - std::sin(angle) * 0.5f)) << i;
        EXPECT_EQ(p[i * 4 + 3], p[i * 4 + 0]);
    }
}

TEST_F(BuiltinTextureTest, DefaultsAndDeviceBindings)
{
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().textureFormatSupport[9] = false;
    LogCapture log;
    InitBuiltinTextures();
    InitBuiltinTextures(); // once only
    // The streamed message is evaluated only when the check fails, so Entries()[0] is not read
    // from an empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    EXPECT_EQ(GetBuiltinAttenuationTexture()->GetTextureFormat(), 1);
    EXPECT_EQ(Pixels("ZazavAttenuation")[0], 255);

    EXPECT_EQ(GetDefaultTextureId(3), 0u);
    EXPECT_NE(GetDefaultTextureId(2), 0u);
    EXPECT_EQ(GetDefaultTextureId(1), GetDefaultTextureId(2));
    EXPECT_EQ(GetDefaultTextureBinding(1)->values[0], 0u); // the record was set before id 1
    EXPECT_EQ(GetDefaultTextureBinding(4)->values[0], GetDefaultTextureId(4));
    EXPECT_EQ(GetDefaultTextureBinding(4)->values[1], 4u);
    EXPECT_NE(GetDefaultTextureId(5), 0u);
    EXPECT_EQ(GetDefaultTextureId(6), 0u);

    const BuiltinShaderValues& values = device.GetBuiltinValues();
    EXPECT_EQ(values.textures[15].values[0], 0u); // "_DitherMaskLOD" without 3D support
    EXPECT_EQ(values.textures[15].values[1], 0u);
    EXPECT_EQ(values.textures[0].values[0], GetBuiltinWhiteTexture()->GetTextureID());
    EXPECT_EQ(values.textures[8].values[0], GetBuiltinBlackCubeTextureId());
    EXPECT_EQ(values.textures[8].values[1], 4u);
    EXPECT_EQ(values.textures[19].values[0], GetBuiltinBlackCubeTextureId());
    EXPECT_EQ(values.textures[12].values[0], BuiltinBlackTextureId());
    EXPECT_EQ(values.textures[16].values[4], 0xC0000010u);
    EXPECT_EQ(values.textures[20].values[0], 0u);

    Cubemap* cube = static_cast<Cubemap*>(GetBuiltinBlackCubeTexture());
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetHideFlags(), 61);
}

TEST_F(BuiltinTextureTest, BindingsOfTheWrongKindAreLoggedAndKept)
{
    BuiltinTextureSlot slot{};
    // The slot expects dimension 4, a cubemap, and is handed dimension 2. The mismatch is logged,
    // yet the id 12 is still stored.
    slot.values[2] = 4;
    LogCapture log;
    AssignTextureBinding(slot, 12, 2, "_Cube");
    EXPECT_EQ(log.Count("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match"), 1u);
    EXPECT_EQ(slot.values[0], 12u);
    // Clearing with id 0 logs nothing, and neither does a slot whose expected dimension is 1, so
    // the total stays at one entry.
    AssignTextureBinding(slot, 0, 0, "_Cube");
    slot.values[2] = 1;
    AssignTextureBinding(slot, 12, 3, "_Any");
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(BuiltinTextureTest, SubViewportClearDrawsTheQuadWithoutPartialClears)
{
    // Static, so that the lambda can write it without a capture; -1 means that no pass was
    // applied.
    static int appliedPass = -1;
    GraphicsHelper::SetClearPassApplier([](GfxDevice&, int pass, const ShaderPropertySheet*)
                                        { return appliedPass = pass, true; });
    const float color[4] = {1, 0, 0, 1};
    device.SetViewport(RectInt{0, 0, 64, 64});
    GetGraphicsCaps().hasClearLimitedToViewport = false;
    const int clears = device.counts.clears;
    GraphicsHelper::Clear(7, color, 0, nullptr, 1.0f);
    EXPECT_EQ(device.counts.clears, clears + 1); // the whole target: a device clear

    device.SetViewport(RectInt{8, 8, 16, 16});
    // A copy taken before the quad is drawn, so the comparison at the end proves that the
    // projection is put back.
    const Matrix4x4f projection = device.GetProjectionMatrix();
    GraphicsHelper::Clear(3, color, 0, nullptr, 1.0f);
    EXPECT_EQ(device.counts.clears, clears + 1);
    EXPECT_EQ(appliedPass, 3);
    // One Begin and four vertices of three floats: the corners of the unit square at depth -100.
    ASSERT_EQ(device.immediateBegins.size(), 1u);
    EXPECT_EQ(device.immediateBegins[0], 2);
    EXPECT_EQ(device.immediateVertices, (std::vector<float>{0, 0, -100, 0, 1, -100, 1, 1, -100, 1, 0, -100}));
    EXPECT_EQ(std::memcmp(&device.GetProjectionMatrix(), &projection, sizeof(projection)), 0);

    // A device that clears partial viewports clears them itself; without the
    // shader the quad draws nothing.
    GetGraphicsCaps().hasClearLimitedToViewport = true;
    GraphicsHelper::Clear(1, color, 0, nullptr, 1.0f);
    EXPECT_EQ(device.counts.clears, clears + 2);
    GetGraphicsCaps().hasClearLimitedToViewport = false;
    GraphicsHelper::SetClearPassApplier(nullptr);
    GraphicsHelper::Clear(1, color, 0, nullptr, 1.0f);
    EXPECT_EQ(device.immediateBegins.size(), 1u);
}
