// The splat database at run time: the base map and its companion built on
// the CPU (the gamma blend against a numpy model), the alphamaps made when
// missing, their checks, the colour-space rebuild and hostile sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// These tests build terrain base maps on the CPU and check their pixels, sizes and settings. The
// fixture makes a small TerrainData, and its helpers produce repeatable layer textures, alphamaps
// and layer descriptions for its SplatDatabase. A test fills in the layers and resolutions, calls
// RecalculateBasemap or GetAlphamapWeights, then compares raw texture bytes with hand-computed
// values. The gamma blend is instead compared with the output of an external Python script, which
// these two strings locate. The active colour space is a file-level variable that the code under
// test reads through a callback.
extern const char* const kTerrainPython;
extern const char* const kBaseMapModelScript;

namespace
{
// Set to 1 by a test that wants linear colour; SetUp puts it back to 0 so the choice does not leak
// into the next test.
int g_ColorSpace = 0;
int ActiveColorSpace()
{
    return g_ColorSpace;
}

// Owns the object world for one test and one TerrainData inside it. Textures from the helpers
// belong to that world and are destroyed in TearDown, so tests never free them.
class SplatBaseMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_ColorSpace = 0;
        // Installed before any terrain exists, so whatever asks for the colour space during setup
        // already gets the test's value.
        SetActiveColorSpaceProvider(&ActiveColorSpace);
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TerrainData::RegisterClass();
        FinishTestObjectWorld();
        data = NewTestObject<TerrainData>();
        data->Reset();
        Heightmap& map = data->GetHeightmap();
        map.m_Scale = Vector3f(2.0f, 1.0f, 2.0f);
        map.Resize(1); // 33 samples: a 64 x 64 terrain
    }
    void TearDown() override
    {
        // First: it destroys the base maps it owns, which a sweep of every
        // object would otherwise meet again.
        DestroySingleObject(data);
        // What remains after the terrain is destroyed while the object world is still up, and the
        // colour space callback is removed last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetActiveColorSpaceProvider(nullptr);
    }

    // Fills a texture with pseudo-random bytes that depend only on the seed, so failures repeat.
    // The fill writes w * h * 4 bytes, so format must be one with four bytes per texel.
    Texture2D* MakeTexture(int w, int h, int format, uint32_t seed)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        t->Reset();
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(t->InitTexture(w, h, format, 0, 1, -1, 0));
        uint8_t* p = t->GetTextureData()->GetData();
        for (int i = 0; i < w * h * 4; ++i)
        {
            // Unsigned arithmetic wraps by definition, which the generator relies on. The byte
            // comes from bits 16 to 23, as the low bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            p[i] = uint8_t(seed >> 16);
        }
        return t;
    }
    // An ARGB32 alphamap of the given weights (four per texel, R G B A).
    Texture2D* MakeAlphamap(int side, const std::vector<uint8_t>& rgba)
    {
        Texture2D* t = MakeTexture(side, side, 5, 1);
        uint8_t* p = t->GetTextureData()->GetData();
        for (int i = 0; i < side * side; ++i)
        {
            // ARGB32 keeps alpha in the first byte, so weights R G B A land at bytes 1, 2, 3 and
            // 0. The random fill from MakeTexture is overwritten completely.
            p[4 * i + 0] = rgba[4 * size_t(i) + 3];
            p[4 * i + 1] = rgba[4 * size_t(i) + 0];
            p[4 * i + 2] = rgba[4 * size_t(i) + 1];
            p[4 * i + 3] = rgba[4 * size_t(i) + 2];
        }
        return t;
    }
    // Gives the two axes different values so that swapping them shows: tile 7 and offset 1.5
    // become a tile of 7 by 5.25 and an offset of 1.5 by 3.
    SplatPrototype Layer(Texture2D* texture, float tile, float offset)
    {
        SplatPrototype p;
        p.texture = PPtr<Texture2D>(texture->GetInstanceID());
        p.tileSize = Vector2f(tile, tile * 0.75f);
        p.tileOffset = Vector2f(offset, offset * 2.0f);
        return p;
    }

    TerrainData* data = nullptr;
};

// Two lowercase digits per byte without separators, the form used both in the model's input and in
// the comparison with its output.
std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string out;
    // Two digits and the terminating zero.
    char two[3];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(two, sizeof(two), "%02x", bytes[i]);
        out += two;
    }
    return out;
}

TEST_F(SplatBaseMapTest, WithoutLayersTheBaseMapIsOpaqueWhiteAndTheCompanionZero)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_BaseMapResolution = 32;
    splat.RecalculateBasemap(false);
    Texture2D* base = splat.GetBasemap();
    ASSERT_NE(base, nullptr);
    EXPECT_NE(base->GetInstanceID(), 0);
    EXPECT_EQ(base->GetHideFlags(), 61);
    EXPECT_EQ(base->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(base->GetDataWidth(), 32);
    EXPECT_TRUE(base->HasMipMap());
    const uint8_t* b = base->GetTextureData()->GetData();
    // All four channels, alpha included, at the top mip level.
    for (int i = 0; i < 32 * 32 * 4; ++i)
        ASSERT_EQ(b[i], 255) << i;
    Texture2D* companion = splat.m_SpecularMetallicMap;
    ASSERT_NE(companion, nullptr);
    EXPECT_EQ(companion->GetDataWidth(), 8); // min(512, 32 / 4)
    for (int i = 0; i < 8 * 8 * 4; ++i)
        ASSERT_EQ(companion->GetTextureData()->GetData()[i], 0) << i;
    // A finished build clears the flag, otherwise the next request would build again.
    EXPECT_FALSE(splat.m_BasemapDirty);
}

// Three layers of odd sizes, tiles and offsets, weights of which some texels
// sum above 255: the build equals the numpy model byte for byte.
TEST_F(SplatBaseMapTest, TheGammaBlendMatchesTheNumpyModel)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_BaseMapResolution = 32;
    splat.m_AlphamapResolution = 16;
    splat.m_MaterialRequiresSmoothness = false;
    // Sizes that are square, oblong and not a power of two, each with its own seed so that
    // mixed-up layers cannot match by chance.
    Texture2D* layers[3] = {MakeTexture(8, 8, 4, 7), MakeTexture(16, 4, 4, 8), MakeTexture(5, 3, 4, 9)};
    splat.m_Splats = {Layer(layers[0], 10.0f, 0.0f), Layer(layers[1], 7.0f, 1.5f), Layer(layers[2], 33.0f, 4.0f)};
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (size_t i = 0; i < 16 * 16; ++i)
    {
        // R and G always add up to 255, so every fifth texel, with 250 in B, totals 505. Texel 10
        // has 70, 185 and 250.
        rgba[4 * i + 0] = uint8_t(i * 7 % 200);
        rgba[4 * i + 1] = uint8_t(255 - i * 7 % 200);
        rgba[4 * i + 2] = uint8_t(i % 5 == 0 ? 250 : 0); // over 255 in total there
        rgba[4 * i + 3] = 99;                            // no layer 3: ignored
    }
    splat.m_AlphaTextures = {PPtr<Texture2D>(MakeAlphamap(16, rgba)->GetInstanceID())};
    splat.RecalculateBasemap(false);
    ASSERT_NE(splat.GetBasemap(), nullptr);

    dynamic_array<uint8_t> weights(kMemTempAlloc);
    // Weights come out interleaved, one byte per layer and texel, so layer k of texel t is at 3 *
    // t + k. The fourth alphamap channel has no layer and takes no room.
    splat.GetAlphamapWeights(weights, false);
    ASSERT_EQ(weights.size(), 16u * 16u * 3u);
    EXPECT_EQ(weights[3 * 6 + 2], 0);    // texel 6: B channel 0
    EXPECT_EQ(weights[3 * 10 + 2], 250); // raw, before the scaling

    // mkstemp replaces the X characters in place, so the array must be writable. It also creates
    // the file, which is then reopened by name as a stdio stream.
    char path[] = "/tmp/zz_basemap_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE* f = std::fopen(path, "w");
    ASSERT_NE(f, nullptr);
    // The header holds the base map resolution, the alphamap resolution, the layer count and the
    // terrain size in both directions. It has to follow the values set above.
    std::fprintf(f, "32 16 3 64 64\n");
    for (int s = 0; s < 3; ++s)
    {
        const SplatPrototype& p = splat.m_Splats[size_t(s)];
        // Nine significant digits are enough to restore a float exactly, so the model computes
        // from the same tile sizes and offsets.
        std::fprintf(f, "%d %d %.9g %.9g %.9g %.9g\n", layers[s]->GetDataWidth(), layers[s]->GetDataHeight(),
                     double(p.tileSize.x), double(p.tileSize.y), double(p.tileOffset.x), double(p.tileOffset.y));
        std::fprintf(f, "%s\n",
                     Hex(layers[s]->GetTextureData()->GetData(), size_t(layers[s]->GetDataWidth()) *
                                                                      size_t(layers[s]->GetDataHeight()) * 4)
                         .c_str());
    }
    std::fprintf(f, "%s\n", Hex(weights.data(), weights.size()).c_str());
    // Closing flushes the data, which must be on file before the script is started.
    std::fclose(f);
    const std::string command = std::string(kTerrainPython) + " " + kBaseMapModelScript + " " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string want;
    char buffer[4096];
    // The hex line is longer than the buffer, so fgets returns it in pieces that are joined here.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        want += buffer;
    // Checked before the output is used: a script that fails to start or exits with an error gives
    // a nonzero status.
    EXPECT_EQ(pclose(pipe), 0);
    std::remove(path);
    while (!want.empty() && (want.back() == '\n' || want.back() == '\r'))
        want.pop_back();
    // 32 * 32 texels of four bytes with two digits each, 8192 characters. A wrong length is
    // reported here instead of as one huge string difference.
    ASSERT_EQ(want.size(), 32u * 32u * 4u * 2u);
    EXPECT_EQ(Hex(splat.m_BaseMap->GetTextureData()->GetData(), 32 * 32 * 4), want);
}

// The companion blends each layer's specular colour (metallic: grey of the
// fourth component) with alpha forced to 255.
TEST_F(SplatBaseMapTest, TheCompanionBlendsSpecularOrMetallicColours)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    // The companion is a quarter of this, 64 / 4 = 16, the same side as the alphamap.
    splat.m_BaseMapResolution = 64;
    splat.m_AlphamapResolution = 16;
    Texture2D* texture = MakeTexture(4, 4, 4, 3);
    splat.m_Splats = {Layer(texture, 10.0f, 0.0f), Layer(texture, 10.0f, 0.0f)};
    splat.m_Splats[0].specularMetallic = Vector4f(1.0f, 0.5f, 0.0f, 0.2f);
    splat.m_Splats[1].specularMetallic = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);
    // Every texel gets the same two weights, which add up to 255.
    for (size_t i = 0; i < 16 * 16; ++i)
        rgba[4 * i + 0] = 128, rgba[4 * i + 1] = 127;
    splat.m_AlphaTextures = {PPtr<Texture2D>(MakeAlphamap(16, rgba)->GetInstanceID())};
    struct Case
    {
        bool metallic;
        uint8_t want[4];
    } cases[] = {
        // (255*128>>8) + (0*127>>8), (128*128>>8) + 0, 0 + (255*127>>8), 127 + 126
        {false, {127, 64, 126, 253}},
        // grey 51 and 255: (51*128>>8) + (255*127>>8)
        {true, {25 + 126, 25 + 126, 25 + 126, 253}},
    };
    // Both cases run on the same database, so the second also shows that a rebuild replaces the
    // earlier companion pixels.
    for (const Case& c : cases)
    {
        splat.m_MaterialRequiresMetallic = c.metallic;
        splat.RecalculateBasemap(false);
        ASSERT_EQ(splat.m_SpecularMetallicMap->GetDataWidth(), 16);
        // Texel 37 stands for all of them, since weights and layer colours are uniform. Its alpha
        // is 253 and not 255 because each layer's product is shifted right by 8 and rounded down
        // on its own.
        const uint8_t* p = splat.m_SpecularMetallicMap->GetTextureData()->GetData() + 4 * 37;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p[k], c.want[k]) << "metallic " << c.metallic << " channel " << k;
    }
}

TEST_F(SplatBaseMapTest, MissingAlphamapsAreMadeAndTheFirstWeighsLayerZeroFully)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_AlphamapResolution = 16;
    splat.m_BaseMapResolution = 16;
    Texture2D* texture = MakeTexture(4, 4, 4, 3);
    // Five layers at four per alphamap need two textures, and the two list entries below start out
    // null.
    splat.m_Splats.assign(5, Layer(texture, 10.0f, 0.0f));
    splat.m_AlphaTextures.resize(2);
    splat.m_BasemapDirty = false;
    splat.CreateMissingAlphaTextures();
    EXPECT_TRUE(splat.m_BasemapDirty);
    for (int i = 0; i < 2; ++i)
    {
        // The cast gives null both for an entry that was not made and for an object of another
        // type, and the assertion catches either.
        Texture2D* made = dynamic_cast<Texture2D*>(static_cast<Object*>(splat.m_AlphaTextures[size_t(i)]));
        ASSERT_NE(made, nullptr) << i;
        // Both textures carry the same name, so it does not tell the entries apart.
        EXPECT_EQ(std::string(made->GetName()), "SplatAlpha 2");
        EXPECT_EQ(made->GetTextureFormat(), 5);
        EXPECT_EQ(made->GetDataWidth(), 16);
        EXPECT_EQ(made->GetHideFlags(), 61);
        EXPECT_EQ(made->GetSettings().m_WrapMode, 1);
        const uint8_t* p = made->GetTextureData()->GetData();
        EXPECT_EQ(p[0], 0);               // A
        // Only the first texture has red at 255. Layer 0 therefore covers the terrain, while layer
        // 4, the red channel of the second texture, starts at zero.
        EXPECT_EQ(p[1], i == 0 ? 255 : 0); // R
    }
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    splat.GetAlphamapWeights(weights, false);
    ASSERT_EQ(weights.size(), 16u * 16u * 5u);
    for (size_t p = 0; p < 16 * 16; ++p)
        ASSERT_EQ(weights[p * 5], 255) << p;
    // Entries the list lacks are not made.
    splat.m_AlphaTextures.resize(1);
    // One null entry for five layers: the pass may fill it, but must not grow the list to the two
    // that the layers would need.
    splat.m_AlphaTextures[0] = PPtr<Texture2D>();
    splat.CreateMissingAlphaTextures();
    EXPECT_EQ(splat.m_AlphaTextures.size(), 1u);
}

TEST_F(SplatBaseMapTest, AlphamapSizesAreCheckedAgainstTheResolution)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_AlphamapResolution = 16;
    Texture2D* texture = MakeTexture(4, 4, 4, 3);
    splat.m_Splats.assign(5, Layer(texture, 10.0f, 0.0f));
    std::vector<uint8_t> full32(32 * 32 * 4, 0), full16(16 * 16 * 4, 0);
    // Only the red channel is set, which is layer 0 in the first alphamap and layer 4 in the
    // second.
    for (size_t i = 0; i < 32 * 32; ++i)
        full32[4 * i] = 200;
    for (size_t i = 0; i < 16 * 16; ++i)
        full16[4 * i] = 55;
    splat.m_AlphaTextures = {PPtr<Texture2D>(MakeAlphamap(32, full32)->GetInstanceID()),
                             PPtr<Texture2D>(MakeAlphamap(16, full16)->GetInstanceID())};
    LogCapture log;
    dynamic_array<uint8_t> weights(kMemTempAlloc);
    // The first alphamap decides: its side of 32 replaces the setting of 16, and the second is
    // then measured against 32 and rejected.
    splat.GetAlphamapWeights(weights, false);
    EXPECT_EQ(splat.m_AlphamapResolution, 32);
    EXPECT_EQ(log.Count("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please "
                        "resave the terrain asset."),
              1u);
    EXPECT_EQ(log.Count("splatdatabase alphamap 1 texture size doesn't match to other alphamap textures."), 1u);
    EXPECT_EQ(log.Count("splatdatabase alphamap 1 is invalid"), 1u);
    ASSERT_EQ(weights.size(), 32u * 32u * 5u);
    EXPECT_EQ(weights[0], 200);
    // The rejected texture holds 55 in this channel, so a zero shows that its pixels were not
    // used.
    EXPECT_EQ(weights[4], 0); // layer 4 of the invalid alphamap

    log.Clear();
    // Five layers need only two alphamaps, yet the null third entry is reported as well.
    splat.m_AlphaTextures.push_back(PPtr<Texture2D>());
    splat.GetAlphamapWeights(weights, false);
    EXPECT_EQ(log.Count("splatdatabase alphamap 2 is null"), 1u);
}

// A layer without a texture blends as opaque white; a switch of the player's
// colour space to linear rebuilds on the next request, with linear blending
// when a layer texture is linear.
TEST_F(SplatBaseMapTest, AColourSpaceChangeRebuildsAndLinearLayersBlendLinearly)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    splat.m_BaseMapResolution = 16;
    splat.m_AlphamapResolution = 16;
    splat.m_MaterialRequiresSmoothness = false;
    Texture2D* grey = MakeTexture(1, 1, 4, 0);
    // One texel with equal bytes makes the result independent of tiling, filtering and channel
    // order.
    std::memset(grey->GetTextureData()->GetData(), 128, 4);
    grey->SetStoredColorSpaceNoApply(1);
    // Left without a texture on purpose; its weight is 127.
    SplatPrototype missing;
    splat.m_Splats = {Layer(grey, 10.0f, 0.0f), missing};
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);
    for (size_t i = 0; i < 16 * 16; ++i)
        rgba[4 * i + 0] = 128, rgba[4 * i + 1] = 127;
    splat.m_AlphaTextures = {PPtr<Texture2D>(MakeAlphamap(16, rgba)->GetInstanceID())};
    LogCapture log;
    splat.RecalculateBasemap(false);
    EXPECT_EQ(log.Count("TerrainData is missing splat texture 1."), 1u);
    const uint8_t* p = splat.m_BaseMap->GetTextureData()->GetData();
    // In gamma space this is 64 + 126 = 190, with the missing layer counted as 255.
    EXPECT_EQ(p[0], (128 * 128 >> 8) + (255 * 127 >> 8));
    EXPECT_EQ(splat.m_BaseMap->GetStoredColorSpace(), 1);

    g_ColorSpace = 1;
    // No rebuild is asked for explicitly. GetBasemap has to notice that the active colour space
    // differs from the one the map was built for.
    ASSERT_NE(splat.GetBasemap(), nullptr);
    EXPECT_EQ(splat.m_ColorSpace, 1);
    const float g = 128.0f / 255.0f;
    // Linear blending squares the colours, weighs them as fractions of 255 and takes the root:
    // 0.252 * 0.502 + 0.498 is about 0.6245, whose root times 255 is about 201.5, stored as 201.
    const float linear = 255.0f * std::sqrt(g * g * (128.0f / 255.0f) + 1.0f * (127.0f / 255.0f));
    EXPECT_EQ(p[0], uint8_t(uint32_t(linear)));
}

// Sizes from a damaged file: resolutions 0, 3 and 65536, tile sizes 0 and
// negative, a 1 x 1 layer. The build neither divides by zero nor allocates
// past the largest terrain texture.
TEST_F(SplatBaseMapTest, HostileSizesBuildWithinBounds)
{
    SplatDatabase& splat = data->GetSplatDatabase();
    Texture2D* tiny = MakeTexture(1, 1, 4, 5);
    std::vector<uint8_t> rgba(16 * 16 * 4, 255);
    Texture2D* alphamap = MakeAlphamap(16, rgba);
    // wantBase shows the limits: 0 and 3 are raised to 16, 65536 is cut to 4096, and 512 passes
    // unchanged. madeAlphamap leaves the list entry null so that CreateMissingAlphaTextures has to
    // create a texture from the bad resolution.
    struct Case
    {
        int base, alpha;
        float tile;
        bool madeAlphamap;
        int wantBase;
    } cases[] = {{0, 16, 0.0f, false, 16},
                 {3, 0, -2.0f, true, 16},
                 {65536, 16, 1e-30f, false, 4096},
                 {512, 65536, 1e30f, false, 512}};
    // The cases share one database, so the base map has to change size between builds, from 16 to
    // 4096 and then down to 512.
    for (const Case& c : cases)
    {
        splat.m_BaseMapResolution = c.base;
        splat.m_AlphamapResolution = c.alpha;
        // The offset is 1e20 by 2e20, far beyond the range of an int, so it also tests how texture
        // coordinates are wrapped.
        splat.m_Splats = {Layer(tiny, c.tile, 1e20f)};
        splat.m_AlphaTextures.assign(1, PPtr<Texture2D>(c.madeAlphamap ? 0 : alphamap->GetInstanceID()));
        splat.CreateMissingAlphaTextures();
        splat.RecalculateBasemap(false);
        ASSERT_NE(splat.m_BaseMap, nullptr);
        EXPECT_EQ(splat.m_BaseMap->GetDataWidth(), c.wantBase) << c.base;
        // Dividing the base map side by four must not leave an empty companion.
        EXPECT_GE(splat.m_SpecularMetallicMap->GetDataWidth(), 1) << c.base;
        EXPECT_FALSE(splat.m_BasemapDirty) << c.base;
    }
}
} // namespace
