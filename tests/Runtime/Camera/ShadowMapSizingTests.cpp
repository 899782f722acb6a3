// Shadow-map sizes, the shadow keywords of a light pass, and the camera's
// cache of the shadow maps it drew this frame.

#include <cstring>

#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"

namespace
{
// Fixture for the tests below that need device capabilities. It runs on the full camera world of
// the base fixture and sets known memory and size limits, so the expected sizes don't depend on
// the machine.
class ShadowSizingTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it saves the capabilities that TearDown puts back, so
        // changing them earlier would leak these values into later tests.
        ShadowTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 512;
        // Both limits lie above the largest size the table expects, 4096, so the device limit
        // plays no part unless a test lowers it.
        caps.maxRenderTextureSize = 8192;
        caps.maxCubeMapSize = 8192;
    }
};

// One row of the size table. px and py are the light's projected extent as fractions of the view,
// so 0.01 of 100 pixels is 1 pixel. An explicitSize of 0 means the size is worked out from the
// view.
struct SizeCase
{
    const char* name;
    int lightType;
    float width, height, px, py;
    int shift, explicitSize;
    float memory;
    int expected;
};

TEST_F(ShadowSizingTest, SizesFollowTheLightTypeMemoryAndShift)
{
    // The rows pin down the order of steps as well as the results. With shift 1 the directional
    // light gives 2048: the 8192 is capped to 4096 first and then halved, while shifting first
    // would leave 4096. An explicit 300 is rounded up to 512. Type 7 gives 128 even with an
    // explicit 300, so the light type is decided before the explicit size is looked at.
    const SizeCase cases[] = {
        {"directional, 1136 x 640, shift 0: 8192 capped", kLightDirectional, 1136, 640, 0, 0, 0, 0, 512, 4096},
        {"directional, shift 1", kLightDirectional, 1136, 640, 0, 0, 1, 0, 512, 2048},
        {"directional, low memory", kLightDirectional, 1136, 640, 0, 0, 0, 0, 256, 1024},
        {"directional, tiny view: at least 32", kLightDirectional, 4, 4, 0, 0, 0, 0, 512, 32},
        {"point, 1 % of 100 pixels: at least 16", kLightPoint, 100, 100, 0.01f, 0.01f, 0, 0, 512, 16},
        {"point, whole view", kLightPoint, 800, 600, 1, 1, 0, 0, 512, 1024},
        {"point, low memory", kLightPoint, 800, 600, 1, 1, 0, 0, 256, 512},
        {"spot, half the view, doubled", kLightSpot, 800, 600, 0.5f, 0.25f, 0, 0, 512, 1024},
        {"spot, shift 2", kLightSpot, 800, 600, 0.5f, 0.25f, 2, 0, 512, 256},
        {"spot, explicit 300", kLightSpot, 800, 600, 1, 1, 0, 300, 512, 512},
        {"directional, explicit 300", kLightDirectional, 800, 600, 1, 1, 0, 300, 512, 512},
        {"point, explicit 300", kLightPoint, 800, 600, 1, 1, 0, 300, 512, 512},
        {"area light", kLightArea, 800, 600, 1, 1, 0, 0, 512, 128},
        {"unknown type", 7, 800, 600, 1, 1, 0, 300, 512, 128},
    };
    for (const SizeCase& c : cases)
    {
        // Memory is set per row because the size calculation reads it from the global
        // capabilities, not from its input. It replaces the 512 from SetUp.
        GetGraphicsCaps().videoMemoryMB = c.memory;
        ShadowMapSizeInput in;
        in.targetWidth = c.width;
        in.targetHeight = c.height;
        in.projectedX = c.px;
        in.projectedY = c.py;
        in.resolutionShift = c.shift;
        in.explicitSize = c.explicitSize;
        EXPECT_EQ(CalculateShadowMapSize(in, c.lightType), c.expected) << c.name;
    }
}

TEST_F(ShadowSizingTest, TheDeviceLimitCapsEverySize)
{
    // The two limits differ so that the test shows which one applies: the directional map stops at
    // 2048, while the point light's map stops at the cube limit of 256 although the other limit
    // would allow more.
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    GetGraphicsCaps().maxCubeMapSize = 256;
    ShadowMapSizeInput in;
    in.targetWidth = 1136;
    in.targetHeight = 640;
    in.projectedX = in.projectedY = 1;
    EXPECT_EQ(CalculateShadowMapSize(in, kLightDirectional), 2048);
    EXPECT_EQ(CalculateShadowMapSize(in, kLightPoint), 256);
}

// The fraction is dropped before rounding up. So 4096.9 becomes 4096, already a power of two,
// where rounding up first would give 8192. Anything that truncates to zero or below gives 0, not
// 1.
TEST(ShadowPowerOfTwo, TruncatesThenRoundsUp)
{
    EXPECT_EQ(ShadowPowerOfTwo(4316.8f), 8192);
    EXPECT_EQ(ShadowPowerOfTwo(4096.9f), 4096);
    EXPECT_EQ(ShadowPowerOfTwo(0.9f), 0);
    EXPECT_EQ(ShadowPowerOfTwo(1.0f), 1);
    EXPECT_EQ(ShadowPowerOfTwo(-3.0f), 0);
}

// Translates a shadow keyword index into the registered keyword before testing the mask; the two
// numberings must not be mixed.
bool On(const ShaderKeywordMask& k, int index)
{
    return k.IsEnabled(GetShadowKeyword(index));
}

TEST_F(ShadowSizingTest, KeywordsPickExactlyOneSamplingMode)
{
    // The first three fields and the two flags are inputs, the rest is what the mask must hold.
    // Split spheres need a directional light with shadows on: the row with shadow type 0 and the
    // point light both ask for them and get none. Soft needs shadow type 2 as well as permission.
    struct Case
    {
        int lightType, shadowType, splitSpheres;
        bool screen, softAllowed;
        int mode;
        bool soft, spheres;
    } cases[] = {
        {kLightDirectional, 2, 1, true, true, kShadowKeywordScreen, true, true},
        {kLightDirectional, 2, 1, false, false, kShadowKeywordDepth, false, true},
        {kLightDirectional, 0, 1, false, true, kShadowKeywordDepth, false, false},
        {kLightPoint, 1, 1, false, true, kShadowKeywordCube, false, false},
        {kLightSpot, 2, 0, false, true, kShadowKeywordDepth, true, false},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordMask k;
        // Two sampling modes are switched on beforehand, as if left over from an earlier light.
        // SetShadowKeywords must turn off the ones it doesn't choose, or the loop below finds more
        // than one mode.
        k.Enable(GetShadowKeyword(kShadowKeywordCube));
        k.Enable(GetShadowKeyword(kShadowKeywordScreen));
        SetShadowKeywords(k, c.lightType, c.shadowType, c.splitSpheres, c.screen, c.softAllowed);
        for (int mode : {kShadowKeywordDepth, kShadowKeywordScreen, kShadowKeywordCube})
            EXPECT_EQ(On(k, mode), mode == c.mode) << c.lightType << " " << c.shadowType;
        EXPECT_EQ(On(k, kShadowKeywordSoft), c.soft);
        EXPECT_EQ(On(k, kShadowKeywordSplitSpheres), c.spheres);
        // A count of zero covers the whole mask, so the soft and split-sphere keywords must go
        // too, not just the sampling mode.
        ClearShadowKeywords(k);
        EXPECT_EQ(k.Count(), 0);
    }
}

TEST_F(ShadowSizingTest, SoftShadowsNeedBothFlagsQualityAndNoVeto)
{
    // The baseline that passes. The next three calls each change a single argument from it, so a
    // failure points to one condition.
    EXPECT_TRUE(SoftShadowsAvailable(true, true, 2, 50));
    EXPECT_FALSE(SoftShadowsAvailable(true, false, 2, 50));
    EXPECT_FALSE(SoftShadowsAvailable(true, true, 1, 50));
    EXPECT_FALSE(SoftShadowsAvailable(true, true, 2, 0));
    // This flag is global and the fixture's TearDown restores only the graphics capabilities, so
    // the test resets it itself. The checks are EXPECT, not ASSERT, so a failure still reaches the
    // reset.
    GetShadowCapabilities().softShadowsExcluded = true;
    EXPECT_FALSE(SoftShadowsAvailable(true, true, 2, 50));
    GetShadowCapabilities().softShadowsExcluded = false;
}

TEST_F(ShadowSizingTest, CacheKeepsTheFirstEntryAndClearReturnsMapsToThePool)
{
    ShadowMapCache* cache = CreateShadowMapCache();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Counts are compared with this starting value, so buffers already taken from the pool don't
    // matter.
    const size_t takenBefore = pool.GetTakenCount();
    RenderTexture* first = pool.GetTempBuffer(64, 64, 1, 0, 0, 1);
    RenderTexture* second = pool.GetTempBuffer(32, 32, 1, 0, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CachedShadowMap a;
    a.shadowMap = first;
    a.worldToShadow[0].SetScale(Vector3f(2, 2, 2));
    CachedShadowMap b;
    b.shadowMap = second;
    InsertCachedShadowMap(*cache, a, 7);
    // Same key as the entry before. The insert must leave the first entry in place and must not
    // take over the second map, which the test releases itself at the end.
    InsertCachedShadowMap(*cache, b, 7);
    CachedShadowMap none;
    // An entry without a map is still stored under its key. That is why the size below is 2, for
    // keys 7 and 9, and why clearing has to cope with a null map.
    InsertCachedShadowMap(*cache, none, 9);
    ASSERT_NE(FindCachedShadowMap(*cache, 7), nullptr);
    EXPECT_EQ(FindCachedShadowMap(*cache, 7)->shadowMap, first);
    // The scale of 2 set on the first entry shows that its matrices were kept along with its map.
    EXPECT_EQ(FindCachedShadowMap(*cache, 7)->worldToShadow[0][0], 2.0f);
    EXPECT_EQ(FindCachedShadowMap(*cache, 8), nullptr);
    EXPECT_EQ(GetShadowMapCacheSize(*cache), 2);

    ClearShadowMapCache(*cache);
    EXPECT_EQ(GetShadowMapCacheSize(*cache), 0);
    // The first map went back; the discarded second entry's map is still ours.
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
    pool.ReleaseTempBuffer(second);
    DestroyShadowMapCache(cache);
}

TEST_F(ShadowSizingTest, ACameraClearsItsCacheWhenItFinishesRendering)
{
    Camera* camera = MakeCamera("Camera");
    ASSERT_NE(camera->GetShadowMapCache(), nullptr);
    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(16, 16, 1, 0, 0, 1);
    CachedShadowMap entry;
    entry.shadowMap = map;
    InsertCachedShadowMap(*camera->GetShadowMapCache(), entry, 3);
    // Read after the map was taken, so a count one lower after the cleanup means the camera's
    // cache gave that map back. The cache object itself stays usable and is only emptied.
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    camera->CleanupAfterRendering();
    EXPECT_EQ(GetShadowMapCacheSize(*camera->GetShadowMapCache()), 0);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), taken - 1);
}

TEST_F(ShadowSizingTest, TextureBindingOfNoTextureWritesOnlyTheID)
{
    TextureBinding b;
    std::memset(&b, 0xAB, sizeof b);
    b = MakeTextureBinding(nullptr, true);
    EXPECT_EQ(b.textureID, 0);

    // Width and height differ so that swapping them in the binding would show.
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(64, 32, 1, 0, 0, 1);
    ASSERT_NE(texture, nullptr);
    const TextureBinding t = MakeTextureBinding(texture, true);
    EXPECT_EQ(t.textureID, int32_t(texture->GetTextureID()));
    EXPECT_EQ(t.dimension, 2);
    EXPECT_EQ(t.size[0], 64.0f);
    EXPECT_EQ(t.size[1], 32.0f);
    GetRenderBufferManager().ReleaseTempBuffer(texture);
}
} // namespace
