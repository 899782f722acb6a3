// Metal texture records and their pool, array uploads, the shell's display
// textures and surfaces, surface names, readbacks and the plug-in table.

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/TextureRecordPoolMetal.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Utilities/MetalPluginInterface.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

namespace
{
// Works on a bare pool. The texture is created outside the pool's scope, so its retain count can
// show when records let go of it, including at the pool's end.
TEST(TextureRecordPoolMetal, BlocksHold255RecordsAndFreedSlotsAreReused)
{
    metal::Ref<metal::Texture> texture = metal::Make<metal::Texture>();
    std::vector<TextureRecordMetal*> records;
    {
        TextureRecordPoolMetal pool;
        std::set<TextureRecordMetal*> distinct;
        // Exactly fills one block, so that the block count can be checked at the boundary.
        for (int i = 0; i < 255; ++i)
        {
            records.push_back(pool.Allocate());
            distinct.insert(records.back());
            // Each record's address must be a multiple of 16.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(records.back()) % 16, 0u);
        }
        EXPECT_EQ(distinct.size(), 255u);
        EXPECT_EQ(pool.BlockCount(), 1u);
        records[7]->texture = texture;
        // One reference is the test's own, the other belongs to the record.
        EXPECT_EQ(texture->retainCount(), 2);
        // Freed slots are handed out again, the last freed first.
        EXPECT_TRUE(pool.Free(records[7]));
        // Free gives up the texture at once and does not wait until the slot is used again.
        EXPECT_EQ(texture->retainCount(), 1);
        EXPECT_TRUE(pool.Free(records[100]));
        // 255 records less the two freed.
        EXPECT_EQ(pool.LiveCount(), 253u);
        TextureRecordMetal* again = pool.Allocate();
        EXPECT_EQ(again, records[100]);
        // A reused slot must come back empty, or it would show the texture of its former owner.
        EXPECT_FALSE(again->texture);
        EXPECT_EQ(pool.Allocate(), records[7]);
        EXPECT_EQ(pool.BlockCount(), 1u);
        // The 256th record needs a second block.
        records.push_back(pool.Allocate());
        // A new address shows that the record is not one still in use by somebody else.
        EXPECT_EQ(distinct.count(records.back()), 0u);
        EXPECT_EQ(pool.BlockCount(), 2u);
        EXPECT_EQ(pool.LiveCount(), 256u);
        // A pointer the pool never gave out is refused.
        TextureRecordMetal outside;
        // Both a record on the stack and a null pointer get false and leave the pool as it was.
        EXPECT_FALSE(pool.Free(&outside));
        EXPECT_FALSE(pool.Free(nullptr));
        // Left live on purpose, so that the pool's destructor, at the end of this scope, has
        // something to release.
        records[3]->texture = texture;
        EXPECT_EQ(texture->retainCount(), 2);
    }
    // The pool's end releases what its live records held.
    EXPECT_EQ(texture->retainCount(), 1);
}

using MetalTextureTable = MetalDeviceFixture;

TEST_F(MetalTextureTable, ArrayElementsAreSlicesOfOneTexture)
{
    // Three 4 x 4 RGBA32 elements of two levels: 64 + 16 bytes each.
    const size_t element = 64 + 16;
    std::vector<uint8_t> data(element * 3);
    // Fills each element with its own value, 10, 11 and 12, so a slice that read from the wrong
    // offset would show it.
    for (size_t e = 0; e < 3; ++e)
        std::fill(data.begin() + std::ptrdiff_t(e * element), data.begin() + std::ptrdiff_t((e + 1) * element),
                  uint8_t(10 + e));
    // Byte 2 * 80 + 64 = 224 is the first byte of the last element's second level, which proves
    // that both the element and the level offsets are applied.
    data[2 * element + 64] = 0xEE;
    device->UploadTexture2DArray(70, data.data(), element, 4, 4, 3, 4, 2, 0, 0);
    auto* texture = reinterpret_cast<metal::Texture*>(device->GetNativeTexturePointer(70));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureType, metal::TextureType2DArray);
    EXPECT_EQ(texture->arrayLength, 3);
    EXPECT_EQ(texture->mipmapLevelCount, 2);
    // Level takes the slice first and then the mip level.
    EXPECT_EQ(texture->Level(1, 0)[0], 11);
    EXPECT_EQ(texture->Level(2, 1)[0], 0xEE);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();

    // 24-bit RGB levels become RGBA before they reach Metal.
    const uint8_t rgb[2 * 2 * 3 + 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // The levels are packed without padding: 2 * 2 * 3 = 12 bytes, then 3 for the 1 x 1 level.
    device->UploadTexture2D(71, 2, rgb, int(sizeof(rgb)), 2, 2, 3, 2, 0, 0, 0);
    auto* converted = reinterpret_cast<metal::Texture*>(device->GetNativeTexturePointer(71));
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->pixelFormat, uint64_t(metal::PixelFormatRGBA8Unorm));
    const std::vector<uint8_t>& top = converted->Level(0, 0);
    EXPECT_EQ(std::vector<uint8_t>(top.begin(), top.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    // The second level starts at source byte 12, whose value is 13. Stepping by the converted
    // size, 16 bytes, would run past the data.
    EXPECT_EQ(converted->Level(0, 1)[0], 13);
}

TEST_F(MetalTextureTable, AnUnsupportedCompressedFormatIsDecodedOnTheCpu)
{
    // One ETC1 block (format 34) on a device without ETC: the level reaches
    // Metal as the software decoder's RGBA.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The support table is shared by the process, so the entry is put back right after the upload,
    // before an assertion can leave the test early.
    const bool supported = caps.textureFormatSupport[34];
    caps.textureFormatSupport[34] = false;
    const uint8_t block[8] = {0x8A, 0x4C, 0x1F, 0x52, 0xC3, 0x96, 0x2D, 0x71};
    device->UploadTexture2D(72, 2, block, int(sizeof(block)), 4, 4, 34, 1, 0, 0, 0);
    caps.textureFormatSupport[34] = supported;
    auto* texture = reinterpret_cast<metal::Texture*>(device->GetNativeTexturePointer(72));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat, uint64_t(metal::PixelFormatRGBA8Unorm));
    std::vector<uint8_t> expected(4 * 4 * 4, 0);
    // The expected pixels come from the same decoder, so this checks that the upload uses it and
    // keeps its output, not that the decoding is right.
    ASSERT_TRUE(DecompressNativeTextureFormat(34, 4, 4, block, 4, 4, expected.data()));
    const std::vector<uint8_t>& level = texture->Level(0, 0);
    ASSERT_GE(level.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(level.begin(), level.begin() + std::ptrdiff_t(expected.size())), expected);
    // Guards the comparison above: if the decoder gave nothing but zeros, an untouched level would
    // match as well.
    EXPECT_NE(expected, std::vector<uint8_t>(expected.size(), 0));
}

TEST_F(MetalTextureTable, TheShellsTexturesAndSurfacesAreRegisteredAsItAsks)
{
    metal::TextureDescriptor d;
    d.width = d.height = 8;
    metal::Ref<metal::Texture> texture = mtl->newTextureWithDescriptor(d);
    // Id 0 asks the device to choose one, and the id it returns must not be 0.
    const TextureID id = device->RegisterExternalTexture(0, texture);
    ASSERT_NE(id, 0u);
    ASSERT_NE(FindTextureRecordMetal(id), nullptr);
    EXPECT_EQ(FindTextureRecordMetal(id)->texture, texture);
    EXPECT_EQ(FindTextureRecordMetal(id)->sampler.flags & 2, 2);
    // No texture, no record: 0 is the answer for failure.
    EXPECT_EQ(device->RegisterExternalTexture(0, nullptr), 0u);
    // This removes the record; the texture itself lives on through the test's own reference.
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(FindTextureRecordMetal(id), nullptr);

    GfxDeviceMetal::ExternalSurfaceDescription desc;
    desc.width = 30;
    desc.height = 20;
    // An unusual count on purpose: 9 comes out as 4, and the 0 tried later comes out as 1.
    desc.samples = 9;
    desc.backBuffer = true;
    // A null surface asks for a new one. The later calls pass the same surface back in and set it
    // up afresh.
    RenderSurfaceBase* surface = device->SetupExternalRenderSurface(nullptr, true, 2, 90, 80, 0x4, desc);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->textureID, 90u);
    EXPECT_EQ(surface->samples, 4);
    EXPECT_EQ(surface->flags, 0x4u);
    EXPECT_EQ(surface->width, 30);
    desc.samples = 0;
    device->SetupExternalRenderSurface(surface, true, 2, 90, 80, 0x4, desc);
    EXPECT_EQ(surface->samples, 1);
    // A placeholder: zeroed, one sample, no platform objects.
    device->SetupExternalRenderSurface(surface, true, 4, 90, 80, kSurfaceNoAPIObjects, desc);
    // The call passed texture id 90 and dimension 4, but a placeholder drops both: the id becomes
    // 0 and the dimension 2. The back buffer and colour marks are kept.
    EXPECT_EQ(surface->textureID, 0u);
    EXPECT_EQ(surface->dim, 2);
    EXPECT_EQ(surface->flags, uint32_t(kSurfaceNoAPIObjects));
    EXPECT_EQ(surface->backBuffer, 1);
    EXPECT_EQ(surface->colorSurface, 1);
    // The surface came from the device, so it goes back there.
    device->DeallocRenderSurface(surface);

    // The placeholder texture: one 4 x 4 texture for every id that asks.
    device->RegisterPlaceholderTexture(91);
    device->RegisterPlaceholderTexture(92);
    ASSERT_NE(FindTextureRecordMetal(91), nullptr);
    // The two ids have records of their own that share one texture.
    EXPECT_EQ(FindTextureRecordMetal(91)->texture, FindTextureRecordMetal(92)->texture);
    EXPECT_EQ(FindTextureRecordMetal(91)->texture->width, 4);
    EXPECT_EQ(FindTextureRecordMetal(91)->sampler.filter, 1);
    EXPECT_EQ(FindTextureRecordMetal(91)->sampler.wrap, 1);
    EXPECT_EQ(FindTextureRecordMetal(91)->sampler.anisotropy, 1);
}

TEST_F(MetalTextureTable, SurfaceNamesLabelTheirResolveTwins)
{
    RenderSurfaceBase* color = device->CreateRenderColorSurface(60, 8, 8, 4, 1, 2, 0, 0);
    device->CreateColorSurfacePlatform(color, 0);
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(61, 8, 8, 4, 2, 2, 0);
    device->CreateDepthSurfacePlatform(depth, 2);
    device->SetRenderSurfaceName(color, "Camera");
    device->SetRenderSurfaceName(depth, "Camera depth");
    auto* c = static_cast<RenderSurfaceMetal*>(color);
    auto* z = static_cast<RenderSurfaceMetal*>(depth);
    ASSERT_TRUE(c->resolveTexture);
    // For a colour surface resolveTexture is the single-sample copy, so it gets the suffix.
    EXPECT_EQ(c->resolveTexture->label, "Camera resolved");
    EXPECT_EQ(c->resolveTexture->sampleCount, 1);
    EXPECT_EQ(c->texture->textureType, metal::TextureType2DMultisample);
    // A multisampled depth surface keeps its stencil in resolveTexture and has two further
    // single-sample textures, one for depth and one for stencil.
    ASSERT_TRUE(z->resolveTexture && z->singleSampleDepth && z->singleSampleStencil);
    // This is the stencil plane, not a copy, so it takes the plain name; the two single-sample
    // twins below get the suffix.
    EXPECT_EQ(z->resolveTexture->label, "Camera depth");
    EXPECT_EQ(z->singleSampleDepth->label, "Camera depth resolved");
    EXPECT_EQ(z->singleSampleStencil->label, "Camera depth resolved");
    EXPECT_EQ(z->singleSampleStencil->pixelFormat, uint64_t(metal::PixelFormatStencil8));

    // With the single-sample flag a multisampled surface gets a plain 2D texture.
    RenderSurfaceBase* single = device->AllocRenderSurface(true);
    single->width = single->height = 8;
    single->samples = 4;
    single->dim = 2;
    // The flag has to be set before the platform surface is created, because that is when the
    // texture type is chosen. The four samples asked for then lead to a texture with one.
    device->SetRenderSurfaceFlags(single, kMetalSurfaceSingleSample, 0xFF);
    device->CreateColorSurfacePlatform(single, 0);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(single)->texture->textureType, metal::TextureType2D);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(single)->texture->sampleCount, 1);
    device->DestroyRenderSurface(single);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(MetalTextureTable, ReadPixelsReadsTheDisplayWhateverTargetIsActive)
{
    // The same byte everywhere, so the result does not depend on BGRA and RGBA order.
    std::fill(display->texture->Level(0, 0).begin(), display->texture->Level(0, 0).end(), 0x42);
    RenderSurfaceBase* color = device->CreateRenderColorSurface(62, 8, 8, 1, 1, 2, 0, 0);
    device->CreateColorSurfacePlatform(color, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = color;
    device->SetRenderTargets(setup);
    const float black[4] = {};
    // Clearing opens a pass on the other target, which ReadPixels then has to leave.
    device->Clear(kGfxClearColor, black, 1, 0);
    std::vector<uint8_t> rgba(4 * 4 * 4, 0);
    EXPECT_TRUE(device->ReadPixels(0, 0, 4, 4, rgba.data()));
    EXPECT_EQ(rgba[0], 0x42);
    // The read leaves the back buffer active and does not restore the former target, so a caller
    // that still needs it must set it again.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    // A rectangle past the surface reads zeros, not memory beside it.
    std::fill(rgba.begin(), rgba.end(), 0xFF);
    // Starts at column 62 and would reach column 65 of a surface that is 64 wide.
    EXPECT_TRUE(device->ReadPixels(kWidth - 2, 0, 4, 4, rgba.data()));
    // Column 62 lies inside the surface and still reads zero: the rectangle is not clipped to its
    // valid part, and the call reports success all the same.
    EXPECT_EQ(rgba[0], 0);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();
    device->DestroyRenderSurface(color);
}

TEST_F(MetalTextureTable, AGrabIntoAnotherFormatArrivesAsHalfFloats)
{
    // The display (BGRA8) holds 0x80 everywhere; the destination is RGBAHalf.
    std::fill(display->texture->Level(0, 0).begin(), display->texture->Level(0, 0).end(), 0x80);
    RenderSurfaceBase* half = device->CreateRenderColorSurface(63, 4, 4, 1, 1, 2, 2, 0);
    device->CreateColorSurfacePlatform(half, 2);
    auto* destination = static_cast<RenderSurfaceMetal*>(half);
    ASSERT_EQ(destination->texture->pixelFormat, uint64_t(metal::PixelFormatRGBA16Float));
    const float black[4] = {};
    // Opens a pass, so that the grab has one to end.
    device->Clear(kGfxClearColor, black, 1, 0);
    // Holding a reference keeps the old buffer alive, so a new one cannot have the same address
    // and the comparison below means something.
    metal::Ref<metal::CommandBuffer> before = device->GetCurrentCommandBuffer();
    device->GrabIntoRenderTexture(half, nullptr, 0, 0, 4, 4);
    uint16_t texel[4];
    std::memcpy(texel, destination->texture->Level(0, 0).data(), 8);
    // 0x80 / 255 as a half float, every channel.
    EXPECT_EQ(texel[0], texel[3]);
    // 128 / 255 is about 0.50196. Halves from 0.5 (0x3800) step by 1/2048, which puts it about
    // four steps up, near 0x3804; the tolerance accepts 0x3804 to 0x3808.
    EXPECT_NEAR(double(texel[0]), 0x3806, 2.0);
    EXPECT_FALSE(device->IsPassOpen());
    // The grab closes the pass and moves on to another command buffer, so code that kept the
    // earlier buffer or encoder must fetch it again.
    EXPECT_NE(device->GetCurrentCommandBuffer(), before);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();
    device->DestroyRenderSurface(half);
}

TEST_F(MetalTextureTable, ThePluginTableAnswersTheDevicesObjects)
{
    // Fills the table, so it comes before the entries are read.
    PublishMetalPluginInterface();
    const MetalPluginInterface& table = GetMetalPluginInterface();
    ASSERT_NE(table.MetalDevice, nullptr);
    EXPECT_EQ(table.MetalDevice(), mtl.get());
    EXPECT_EQ(table.CurrentCommandBuffer(), device->GetCurrentCommandBuffer().get());
    const float black[4] = {};
    // The clear opens a pass, which gives the device an encoder for the table to return.
    device->Clear(kGfxClearColor, black, 1, 0);
    EXPECT_EQ(table.CurrentCommandEncoder(), device->GetRenderEncoder().get());
    table.EndCurrentCommandEncoder();
    // Ending the encoder through the table must also update the device, or it would go on encoding
    // into an encoder that has ended.
    EXPECT_FALSE(device->IsPassOpen());
    EXPECT_EQ(table.TextureFromRenderSurface(display), display->texture.get());
    // For this surface the resolve texture is the stencil plane set up by the fixture.
    EXPECT_EQ(table.ResolveTextureFromRenderSurface(displayDepth), displayDepth->resolveTexture.get());
    // The surface is not multisampled, so there is no antialiased texture to give.
    EXPECT_EQ(table.AATextureFromRenderSurface(displayDepth), nullptr);
    // The render buffer handle is the surface pointer itself, so the conversion returns it
    // unchanged.
    EXPECT_EQ(table.RenderBufferToSurface(display), display);
}
} // namespace
