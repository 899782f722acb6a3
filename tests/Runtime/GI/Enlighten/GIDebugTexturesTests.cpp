/*
 * Checks the textures that show a GI system's data as pictures. Each fixture test writes system
 * files, lists them in the active lightmap settings, and lets a manager load them through
 * SyncSceneGIData before it asks for a picture by input system hash and kind. Lighting reaches the
 * output only through updates and a flush, so these come before any texel is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/GI/Enlighten/GIRuntimeTestSupport.h"

using gitest::Id;

namespace
{
class GIDebugTextures : public gitest::GIRuntimeTest
{
protected:
    // Taken before and after a call, the count shows whether a refused request still left a
    // texture object behind.
    int CountTextures()
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedInstanceIDs(TypeOf<Texture2D>(), ids, false);
        return int(ids.size());
    }
};
} // namespace

TEST(GIDebugTextureSizes, InputPointsFillARoughSquare)
{
    struct Case
    {
        int n, w, h;
    };
    // The sizes fit a width of floor(sqrt(n)), at least 1, and a height of n / width + 1. So 10
    // gives 3 and 10 / 3 + 1 = 4, and the perfect square 16 still gets a fifth row.
    for (const Case& c : {Case{10, 3, 4}, Case{1, 1, 2}, Case{0, 1, 1}, Case{16, 4, 5}, Case{17, 4, 5}})
    {
        int32_t w = 0, h = 0;
        GetGIDebugPointTextureSize(c.n, w, h);
        EXPECT_EQ(w, c.w) << c.n;
        EXPECT_EQ(h, c.h) << c.n;
    }
}

TEST_F(GIDebugTextures, OutputKindsCopyTheSystemsRectangleOthersGiveNone)
{
    gitest::SystemSpec a;
    a.radiosity = Id(0x10);
    a.input = Id(0x50);
    a.offsetX = 4;
    a.offsetY = 8;
    WriteSystemFiles(a);
    MakeSettings({a});
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);
    manager.Update();
    manager.FlushUpdateManager();
    std::vector<float> cube(size_t(8 * 8 * 6 * 4), 1.0f);
    manager.GetUpdateManager()->UpdateEnvironment(manager.GetEnvironmentId(), 8, cube.data());
    // Both stamps are taken before the new environment is processed, so the later comparison shows
    // that kind 3 follows the lighting and kind 1 does not.
    const Hash128 stamp3 = GetGIDebugTextureStamp(manager, a.input, 3);
    const Hash128 stamp1 = GetGIDebugTextureStamp(manager, a.input, 1);
    manager.Update();
    manager.FlushUpdateManager();
    manager.Update();
    EXPECT_NE(GetGIDebugTextureStamp(manager, a.input, 3), stamp3);
    EXPECT_EQ(GetGIDebugTextureStamp(manager, a.input, 1), stamp1);
    EXPECT_NE(GetGIDebugTextureStamp(manager, a.input, 3), GetGIDebugTextureStamp(manager, a.input, 4));

    Texture2D* output = BuildGIDebugTexture(manager, a.input, 3);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetName(), std::string("Zazav GI textype:3 (4x4)"));
    EXPECT_EQ(output->GetDataWidth(), 4);
    // White light on white albedo: RGBM (255, 255, 255, 51) in every texel.
    const uint8_t* texels = output->GetTextureData()->GetData();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(texels[i * 4], 255) << i;
        EXPECT_EQ(texels[i * 4 + 3], 51) << i;
    }

    // Counted after the successful build, so the output texture is in both counts.
    const int before = CountTextures();
    for (int kind : {0, 1, 2, 5, 6, 7})
        EXPECT_EQ(BuildGIDebugTexture(manager, a.input, kind), nullptr) << kind;
    EXPECT_EQ(BuildGIDebugTexture(manager, Id(0x99), 3), nullptr);
    EXPECT_EQ(CountTextures(), before);
}

TEST_F(GIDebugTextures, ATerrainsChunkGridSharesItsBorders)
{
    std::vector<gitest::SystemSpec> chunks;
    for (int i = 0; i < 4; ++i)
    {
        gitest::SystemSpec s;
        s.radiosity = Id(uint8_t(0x10 + i));
        s.input = Id(uint8_t(0x50 + i));
        s.width = s.height = 16;
        // Chunks 16 texels wide start 15 apart, so neighbours overlap by one column or row. The
        // last one ends at 15 + 16 = 31, inside the atlas of 32.
        s.offsetX = (i % 2) * 15;
        s.offsetY = (i / 2) * 15;
        WriteSystemFiles(s);
        chunks.push_back(s);
    }
    LightmapSettings* settings = MakeSettings(chunks, 32);
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 2;
    settings->GetSceneMapping().GetTerrainChunks().push_back(terrain);
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);
    // Asking for one chunk gives the picture of the whole grid: 2 * 16 less the shared texel is 31
    // a side.
    Texture2D* grid = BuildGIDebugTexture(manager, chunks[0].input, 3);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetDataWidth(), 31);
    EXPECT_EQ(grid->GetDataHeight(), 31);
    EXPECT_EQ(grid->GetName(), std::string("Zazav GI textype:3 (31x31)"));
}
