// Shadow-map jobs and their drawing on the recording device: cascade counts
// and the atlas, split distances, reversed depth, the light matrices against
// glm, the work split, and the order and state of the caster draws.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "Runtime/Camera/LightCommandBuffers.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// glm indexes by column and then row, while Get takes the row first, so the indices are swapped
// here rather than the matrix transposed.
Matrix4x4f FromGlmMatrix(const glm::mat4& g)
{
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = g[c][r];
    return m;
}

// Compares element by element, so a failure names the matrix and the index that is off.
void ExpectNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " element " << i;
}

// Gives each test quality and graphics settings, device limits that allow shadow maps, and a
// caster material. Tests change a setting, place lights and cubes, and call Start to get a
// finished job, whose header they inspect directly or pass to RenderShadowMap.
class ShadowJobTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        // The limits feed the choice of shadow map size and format, so they are set explicitly and
        // results do not depend on the host device.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.videoMemoryMB = 512;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 2048;
        caps.renderTextureFormatSupport[3] = true;
        caps.renderTextureFormatSupport[14] = true;
        caps.hasNativeShadowMap = true;
        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        // One cascade over a distance of 40 is the baseline. Tests that need more cascades change
        // the level before they call Start.
        QualitySetting& q = quality->GetCurrentMutable();
        q.shadows = 2;
        q.shadowDistance = 40;
        q.shadowCascades = 1;
        q.shadowProjection = 1;
        q.shadowResolution = 1;
        graphics = NewTestObject<GraphicsSettings>();
        graphics->Reset();
        SetManagerInSlot(kManagerGraphicsSettings, graphics);
        graphics->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps = true;
        // The material's only pass carries the ShadowCaster light mode, so cubes made with it can
        // be drawn into a shadow map.
        casterShader = MakeShader("Test/Caster", 1, "ShadowCaster");
        casterMaterial = MakeMaterial(casterShader);
    }
    void TearDown() override
    {
        // The fixture holds one reference to each job that Start returned. They are released while
        // the managers and the world still exist.
        for (ShadowMapJobHeader* h : headers)
            h->ReleaseReference();
        // Tests set the number of draw workers here. Restoring the defaults keeps that from
        // leaking into the next test.
        GetShadowCapabilities() = ShadowCapabilities();
        SetManagerInSlot(kManagerQualitySettings, nullptr);
        SetManagerInSlot(kManagerGraphicsSettings, nullptr);
        ShadowTest::TearDown();
    }

    QualitySetting& Quality() { return quality->GetCurrentMutable(); }

    // The mode is 1 for an ordinary caster and 2 for a two-sided one; 0 switches casting off.
    GameObject* Caster(const Vector3f& position, int castMode = 1)
    {
        GameObject* cube = MakeCube("Caster", position, casterMaterial);
        cube->QueryComponent<MeshRenderer>()->SetCastShadows(castMode);
        return cube;
    }

    // Culls `camera` and starts the job of `light`; the job has finished.
    ShadowMapJobHeader* Start(Camera* camera, Light* light)
    {
        // The results are a member because the request points into them. Each call replaces those
        // of the call before, which is possible because the earlier job was waited for before it
        // was returned.
        results = std::make_unique<CameraCullResults>();
        camera->Cull(*results);
        const LightCullResults* lights = GetCameraLightCullResults(*results);
        if (lights == nullptr)
            return nullptr;
        for (const ActiveLight& a : lights->activeLights.lights)
        {
            // Finds the entry that belongs to this light; a negative index means that culling gave
            // it no shadow casters to work with, so there is no job to start.
            if (a.lightData->m_OwnerInstanceID != light->GetInstanceID() || a.shadowedLightIndex < 0)
                continue;
            ShadowMapJobRequest request;
            request.cullData = static_cast<const ShadowCullData*>(results->shadowCulling);
            request.casters = lights->shadowEntries[size_t(a.shadowedLightIndex)];
            request.lod = &results->lod;
            request.light = &a;
            // A generous box around the origin takes the place of real receivers. It must not be
            // empty, since an empty receiver box starts no job.
            request.receiverBounds = MinMaxAABB(Vector3f(-50, -50, -50), Vector3f(50, 50, 50));
            ShadowMapJobHeader* h = StartShadowMapJob(request);
            if (h != nullptr)
            {
                // Waits for the job, so tests can read the header without further synchronisation.
                SyncJobFence(h->fence);
                // Keeps the reference until TearDown; tests must not release the returned header
                // themselves.
                headers.push_back(h);
            }
            return h;
        }
        return nullptr;
    }

    QualitySettings* quality = nullptr;
    GraphicsSettings* graphics = nullptr;
    Shader* casterShader = nullptr;
    Material* casterMaterial = nullptr;
    std::unique_ptr<CameraCullResults> results;
    std::vector<ShadowMapJobHeader*> headers;
    // Turns the forward axis +z to (0, -0.707, 0.707), so a light with this rotation shines
    // forwards and down at 45 degrees.
    const Quaternionf kDown = FromToQuaternion(Vector3f(0, 0, 1), Normalize(Vector3f(0, -1, 1)));
};

// Uses the same scene and quality level twice, changing only the camera's projection, so that the
// drop from four cascades to one can come from nothing else.
TEST_F(ShadowJobTest, AnOrthographicCameraGetsOneCascadeWhateverTheQualityLevelSays)
{
    Quality().shadowCascades = 4;
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    Caster(Vector3f(0, 0, 8));
    Camera* perspective = MakeCamera("Perspective");
    ShadowMapJobHeader* h = Start(perspective, sun);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->cascadeCount, 4);
    // Four cascades form a grid of two by two tiles, which makes the whole map square.
    EXPECT_EQ(h->columns, 2);
    EXPECT_EQ(h->rows, 2);
    EXPECT_EQ(h->width, h->height);

    perspective->SetOrthographic(true);
    ShadowMapJobHeader* o = Start(perspective, sun);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->cascadeCount, 1);
    EXPECT_EQ(o->columns * o->rows, 1);
    EXPECT_TRUE(o->cascades[0].valid);
}

// Checks the layout of the atlas and the split distances for two cascades, including the entries
// past the last cascade.
TEST_F(ShadowJobTest, TwoCascadesMakeAHalfHeightAtlasOfSquareTilesAndCompoundTheSplitsBeyond)
{
    Quality().shadowCascades = 2;
    Quality().shadowCascade2Split = 0.25f;
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    // The split lies at 10 + 0.75 * d0, where d0 is the first distance. With a small d0 the caster
    // at 8 is before it and the one at 20 beyond it.
    Caster(Vector3f(0, 0, 8));
    Caster(Vector3f(3, 0, 20));
    ShadowMapJobHeader* h = Start(MakeCamera("Camera"), sun);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->cascadeCount, 2);
    // Two square tiles side by side make the map twice as wide as it is high.
    EXPECT_EQ(h->height, h->width / 2);
    EXPECT_EQ(h->tileWidth, h->tileHeight);
    EXPECT_EQ(h->columns, 2);
    EXPECT_EQ(h->rows, 1);
    const float d0 = h->splitDistances[0], d2 = h->splitDistances[2];
    EXPECT_FLOAT_EQ(d2, 40.0f);
    // The split is a fraction of the range between the first and last distance, not of the last
    // distance alone. With d0 = 0.3 it would be 0.3 + 39.7 * 0.25 = 10.225.
    EXPECT_FLOAT_EQ(h->splitDistances[1], d0 + (d2 - d0) * 0.25f);
    // Entries past the last cascade grow by 1 % each: 40.4 and then 40.804. They remain strictly
    // increasing, and none repeats the end of the real range.
    EXPECT_FLOAT_EQ(h->splitDistances[3], 1.01f * d2);
    EXPECT_NEAR(h->splitDistances[4], 1.0201f * d2, 1e-4f);
    // The second tile's matrix maps into the right half of the atlas.
    ASSERT_TRUE(h->cascades[1].valid);
    // The tile covers half the atlas width, so the x scale is halved. The shift to the right half
    // sits in the translation column and does not affect this element.
    EXPECT_FLOAT_EQ(h->worldToShadow[1].Get(0, 0), 0.5f * h->cascades[1].shadowMatrix.Get(0, 0));
    // A stable-fit cascade never reaches past the shadow distance.
    EXPECT_LE(h->cascades[1].farDistance, 40.0f);
}

// Checks both consequences of reversed depth: what the unused matrices hold, and how the spot
// light's own matrix is put together.
TEST_F(ShadowJobTest, UnderReversedDepthEmptyMatricesReadUnshadowedAndTheSpotProjectionFlips)
{
    // Set before Start, because the job stores the depth direction in its header.
    GetGraphicsCaps().usesReverseZ = true;
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 5, 0), kDown, 30, 1);
    Caster(Vector3f(0, 0, 8));
    ShadowMapJobHeader* h = Start(MakeCamera("Camera"), spot);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->reversedDepth);
    // A spot light fills only matrix 0. Element 14 is the depth translation in column-major order,
    // so with a zero scale the others yield a constant depth of 1, the unshadowed result under
    // reversed depth.
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(h->worldToShadow[i][14], 1.0f) << i;
        EXPECT_EQ(h->worldToShadow[i][0], 0.0f) << i;
    }
    Matrix4x4f flipped = ApplyReversedDepth(true, h->spotProjection), expected, pv;
    // These four elements are the depth row of a column-major matrix. Reversing negates that row
    // and nothing else.
    for (int i : {2, 6, 10, 14})
        EXPECT_EQ(flipped[i], -h->spotProjection[i]);
    // The order matters: the view is applied first, then the flipped projection, and last the bias
    // matrix that moves clip space to texture space.
    MultiplyMatrices4x4(flipped, h->spotView, pv);
    MultiplyMatrices4x4(GetShadowTextureBiasMatrix(), pv, expected);
    ExpectNear(h->worldToShadow[0], expected, 1e-6f, "spot world-to-shadow");
}

// Compares the projection helpers and the six face matrices of a point light with an independent
// implementation, glm's right-handed versions with depth from -1 to 1.
TEST_F(ShadowJobTest, LightMatricesMatchGlm)
{
    const float fov = 50.0f, aspect = 1.5f, n = 0.3f, f = 70.0f;
    // The helper takes the cotangent of half the field of view, not the angle. For 50 degrees that
    // is 1 / tan(25°), about 2.145.
    ExpectNear(ShadowPerspective(1.0f / std::tan(glm::radians(fov) / 2), aspect, n, f),
               FromGlmMatrix(glm::perspectiveRH_NO(glm::radians(fov), aspect, n, f)), 1e-5f, "perspective");
    ExpectNear(ShadowOrthographic(-3, 5, -2, 4, 0.5f, 30), FromGlmMatrix(glm::orthoRH_NO(-3.f, 5.f, -2.f, 4.f, 0.5f, 30.f)),
               1e-6f, "orthographic");

    Light* lamp = MakeLight(kLightPoint, Vector3f(1, 2, 9), Quaternionf::identity(), 12, 1);
    // Deliberately below the lower limit: 1 % of the range 12 is 0.12, capped at 0.1, so the
    // light's 0.05 is raised to 0.1. The far plane is 1 % past the range, at 12.12.
    lamp->UnshareLightData().m_Shadows.m_NearPlane = 0.05f;
    Caster(Vector3f(1, 0, 9));
    ShadowMapJobHeader* h = Start(MakeCamera("Camera"), lamp);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->isCube);
    const glm::vec3 eye(1, 2, 9);
    // The near plane is the light's, or 1 % of the range up to 0.1.
    const glm::mat4 projection = glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, 0.1f, 1.01f * 12.0f);
    for (int face = 0; face < 6; ++face)
    {
        Vector3f a, b, c;
        GetShadowCubeFaceAxes(face, a, b, c);
        // The third axis points backwards, as usual for a right-handed view, so the face looks
        // along its negative; the second axis is up.
        const glm::mat4 view = glm::lookAtRH(eye, eye + glm::vec3(-c.x, -c.y, -c.z), glm::vec3(b.x, b.y, b.z));
        ExpectNear(h->faceView[face], FromGlmMatrix(view), 1e-5f, "face view");
        ExpectNear(h->faceProjection[face], FromGlmMatrix(projection), 1e-5f, "face projection");
    }
}

// Splitting needs enough casters, and the result is never above the worker count. For a point
// light the items share six faces evenly, so with 769 casters six workers give 6 items but five
// give only 3. With two workers 256 casters still make one item and 300 make two, and a light
// without casters also gets one item.
TEST(ShadowMapWorkSplit, ItemCountsFollowLightTypeWorkersAndCasters)
{
    struct Case
    {
        int type, workers, casters, items;
    } cases[] = {
        {kLightPoint, 2, 300, 2}, {kLightPoint, 1, 300, 1}, {kLightPoint, 2, 256, 1}, {kLightPoint, 3, 385, 3},
        {kLightPoint, 6, 769, 6}, {kLightPoint, 5, 769, 3}, {kLightDirectional, 4, 100, 1},
        {kLightDirectional, 4, 300, 3}, {kLightSpot, 2, 1000, 2}, {kLightSpot, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadowMapItemCount(c.type, c.workers, c.casters), c.items)
            << c.type << " " << c.workers << " " << c.casters;
}

// The key is a single integer, so the order of its fields decides the draw order. The pairs below
// set a low field high and a higher field low to show which of them wins.
TEST(ShadowCasterSorting, TwoSidedCastersSortAfterEveryOneSidedOne)
{
    // Large values in the other fields against zeros: the two-sided flag must outweigh all of them
    // together.
    const uint64_t oneSidedFar = ShadowCasterSortKey(false, 0x7FFFFF, 0xFFFF, 255, false, 0, 16383);
    const uint64_t twoSidedNear = ShadowCasterSortKey(true, 0, 0, 0, false, 0, 0);
    EXPECT_LT(oneSidedFar, twoSidedNear);
    // Material before node, node before depth.
    EXPECT_LT(ShadowCasterSortKey(false, 1, 9, 0, false, 0, 900), ShadowCasterSortKey(false, 2, 0, 0, false, 0, 0));
    // With equal materials node 1 sorts first, although its depth is 900 against 0.
    EXPECT_LT(ShadowCasterSortKey(false, 1, 1, 0, false, 0, 900), ShadowCasterSortKey(false, 1, 2, 0, false, 0, 0));
    // Static batches sort by their first sub-mesh and drop the part's.
    EXPECT_EQ(ShadowCasterSortKey(false, 1, 1, 7, true, 5, 900) & 0xFFFFFF, 5u);

    // The depth is a 14-bit number from 0 to 16383. The view looks along -z with planes at 1 and
    // 100, so -0.5 clamps to 0, -500 clamps to 16383 and -50 falls strictly between.
    Matrix4x4f clip;
    clip.SetPerspective(60, 1, 1, 100);
    EXPECT_EQ(ShadowCasterCameraDepth(clip, Vector3f(0, 0, -0.5f)), 0); // in front of the near plane
    const int middle = ShadowCasterCameraDepth(clip, Vector3f(0, 0, -50));
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 16383);
    EXPECT_EQ(ShadowCasterCameraDepth(clip, Vector3f(0, 0, -500)), 16383); // past the far plane
}

// Renders one map with two draw workers and again with one, and checks which faces each work item
// was given.
TEST_F(ShadowJobTest, APointLightSplitsItsFacesOverTheWorkers)
{
    Light* lamp = MakeLight(kLightPoint, Vector3f(0, 0, 10), Quaternionf::identity(), 40, 1);
    // A grid of 20 by 15 cubes, 4 units in front of the lamp and within its range. The count of
    // 300 matters: it is enough to give two items for two workers, while 256 would give one.
    for (int i = 0; i < 300; ++i)
        Caster(Vector3f(float(i % 20) - 10.0f, float(i / 20) - 7.0f, 14.0f));
    ShadowMapJobHeader* h = Start(MakeCamera("Camera"), lamp);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->casters.size(), 300u);
    // Creates the global pass context only if none exists, and remembers the old flag, so that
    // both can be put back at the end and other tests are not affected.
    const bool created = GetGlobalShaderPassContextPtr() == nullptr;
    if (created)
        CreateGlobalShaderPassContext();
    ShaderPassContext& global = *GetGlobalShaderPassContextPtr();
    const bool jobified = global.jobifiedRendering;

    // The split is asked for through two settings: this flag turns threaded drawing on, and the
    // worker count below sets the upper limit.
    global.jobifiedRendering = true;
    GetShadowCapabilities().drawWorkers = 2;
    RenderTexture* map = RenderShadowMap(*h, GetDefaultPassContext());
    ASSERT_NE(map, nullptr);
    // The records describe the latest RenderShadowMap call, so these checks come before the second
    // one.
    const dynamic_array<ShadowMapItemRecord>& items = GetLastShadowMapItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].firstFace, 0);
    EXPECT_EQ(items[0].lastFace, 2);
    EXPECT_EQ(items[1].firstFace, 3);
    EXPECT_EQ(items[1].lastFace, 5);
    // Work is divided by faces and not by casters, so each item still goes through the full list
    // of 300.
    EXPECT_EQ(items[0].casterCount, 300);
    GetRenderBufferManager().ReleaseTempBuffer(map);

    GetShadowCapabilities().drawWorkers = 1;
    map = RenderShadowMap(*h, GetDefaultPassContext());
    ASSERT_EQ(GetLastShadowMapItems().size(), 1u);
    EXPECT_EQ(GetLastShadowMapItems()[0].firstFace, 0);
    // The face range is inclusive, so 0 to 5 covers all six faces in the one remaining item.
    EXPECT_EQ(GetLastShadowMapItems()[0].lastFace, 5);
    GetRenderBufferManager().ReleaseTempBuffer(map);
    global.jobifiedRendering = jobified;
    if (created)
        DestroyGlobalShaderPassContext();
}

// The two-sided cube is created first, so its last place in the draw order comes from the sort key
// and not from the order of creation.
TEST_F(ShadowJobTest, TwoSidedCastersDrawWithCullingOffAfterTheOthers)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    Caster(Vector3f(0, 0, 8), 2);
    Caster(Vector3f(2, 0, 8), 1);
    Caster(Vector3f(-2, 0, 12), 1);
    ShadowMapJobHeader* h = Start(MakeCamera("Camera"), sun);
    ASSERT_NE(h, nullptr);
    std::vector<int> cullModes;
    // Runs at every draw and notes the cull override in force: -1 means that the material's own
    // culling applies, 0 forces culling off.
    device.onDraw = [&] { cullModes.push_back(device.GetForceCullMode()); };
    RenderTexture* map = RenderShadowMap(*h, GetDefaultPassContext());
    // The callback refers to a local variable, so it is removed before that variable goes away and
    // before anything else draws.
    device.onDraw = nullptr;
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(cullModes.size(), 3u);
    EXPECT_EQ(cullModes[0], -1);
    EXPECT_EQ(cullModes[1], -1);
    EXPECT_EQ(cullModes[2], 0);
    // Drawing leaves the device as it found it.
    EXPECT_EQ(device.GetForceCullMode(), -1);
    // The bias set for the casters must not remain on the device either, or it would shift later
    // draws.
    EXPECT_EQ(device.GetGlobalDepthBias(), 0.0f);
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// Reads the value that the last shadow pass left in the device's built-in parameters, so it is
// called after RenderShadowMap.
float BiasX()
{
    int index = -1;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that has to return one.
    EXPECT_TRUE(FindBuiltinVectorParam("zazav_LightShadowBias", index));
    return GetGfxDevice().GetBuiltinValues().vectors[index].x;
}

// Runs both light types in both depth directions with the same bias of 0.05. Without reversed
// depth each gives 0.1, twice the setting. With it the spot light gives -0.05, while the point
// light keeps its sign and gives 0.05.
TEST_F(ShadowJobTest, TheSpotBiasFlipsUnderReversedDepthAndThePointBiasDoesNot)
{
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 5, 0), kDown, 30, 1);
    spot->UnshareLightData().m_Shadows.m_Bias = 0.05f;
    Light* lamp = MakeLight(kLightPoint, Vector3f(0, 0, 10), Quaternionf::identity(), 20, 1);
    lamp->UnshareLightData().m_Shadows.m_Bias = 0.05f;
    Caster(Vector3f(0, 0, 8));
    Camera* camera = MakeCamera("Camera");
    struct Case
    {
        Light* light;
        bool reversed;
        float bias;
    } cases[] = {{spot, false, 0.1f}, {spot, true, -0.05f}, {lamp, false, 0.1f}, {lamp, true, 0.05f}};
    for (const Case& c : cases)
    {
        // Changed before each Start, because both the matrices and the bias follow the direction
        // that the job recorded.
        GetGraphicsCaps().usesReverseZ = c.reversed;
        ShadowMapJobHeader* h = Start(camera, c.light);
        ASSERT_NE(h, nullptr);
        RenderTexture* map = RenderShadowMap(*h, GetDefaultPassContext());
        ASSERT_NE(map, nullptr);
        EXPECT_FLOAT_EQ(BiasX(), c.bias) << (c.light == spot ? "spot" : "point") << " reversed " << c.reversed;
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
}

// Returns a reference into the device's parameter block, so the same helper serves to plant a
// value before a render and to read it during or after.
Vector4f& ShadowBuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index));
    return GetGfxDevice().GetBuiltinValues().vectors[index];
}

// Billboard casters face the light: a point light's passes see the vectors
// of the identity view at the light, a directional light's those of its
// cascade view (a horizontal tangent across the light, at the origin); the
// values from before come back afterwards.
TEST_F(ShadowJobTest, CasterPassesSeeTheLightsBillboardVectorsAndTheOldOnesReturn)
{
    Light* lamp = MakeLight(kLightPoint, Vector3f(0, 0, 10), Quaternionf::identity(), 20, 1);
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    Caster(Vector3f(0, 0, 8));
    Camera* camera = MakeCamera("Camera");
    // The order matters: the index into this list is also the index into the arrays of seen values
    // below.
    const char* names[3] = {"zazav_BillboardNormal", "zazav_BillboardTangent", "zazav_BillboardCameraParams"};
    // A value that no unit vector can have, so an untouched parameter is easily told from one that
    // the pass wrote.
    const Vector4f sentinel(7, 7, 7, 7);
    // The billboard module's set-up, as its start-up installs it.
    SetBillboardCameraSetup(static_cast<BillboardCameraSetupFunction>(&SetupBillboardCamera));
    for (Light* light : {lamp, sun})
    {
        // Planted anew for each light, so that the second round does not rely on what the first
        // one left behind.
        for (const char* name : names)
            ShadowBuiltinVector(name) = sentinel;
        ShadowMapJobHeader* h = Start(camera, light);
        ASSERT_NE(h, nullptr);
        std::vector<Vector4f> seen[3];
        // The values are sampled during the draws, since they are gone again once RenderShadowMap
        // returns.
        device.onDraw = [&] {
            for (int i = 0; i < 3; ++i)
                seen[i].push_back(ShadowBuiltinVector(names[i]));
        };
        RenderTexture* map = RenderShadowMap(*h, GetDefaultPassContext());
        device.onDraw = nullptr;
        ASSERT_NE(map, nullptr);
        ASSERT_FALSE(seen[0].empty());
        const Vector4f n = seen[0][0], t = seen[1][0], params = seen[2][0];
        if (light == lamp)
        {
            // With the identity view the tangent is -x, the normal -z, and the position is the
            // lamp's own. The angle is a quarter turn, in agreement with sin(w) = -t.x = 1.
            EXPECT_EQ(t, Vector4f(-1, 0, 0, 0));
            EXPECT_EQ(n, Vector4f(0, 0, -1, 0));
            EXPECT_EQ(Vector3f(params.x, params.y, params.z), Vector3f(0, 0, 10));
            EXPECT_FLOAT_EQ(params.w, 0.5f * float(M_PI));
        }
        else
        {
            // The sign of the horizontal axis is left open here, as either direction lies across
            // the light.
            EXPECT_NEAR(std::fabs(t.x), 1.0f, 1e-5f);
            EXPECT_NEAR(t.y, 0.0f, 1e-5f);
            EXPECT_NEAR(t.z, 0.0f, 1e-5f);
            EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-5f);
            EXPECT_EQ(Vector3f(params.x, params.y, params.z), Vector3f(0, 0, 0));
            // Ties the angle to whichever sign the tangent took, so the two cannot contradict each
            // other.
            EXPECT_NEAR(std::sin(params.w), -t.x, 1e-5f);
        }
        for (const char* name : names)
            EXPECT_EQ(ShadowBuiltinVector(name), sentinel) << name;
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    // The hook is global; removing it keeps it from running in later tests.
    SetBillboardCameraSetup(nullptr);
}

// A camera's forward pass draws the sun's shadow map before its objects and
// hands the receivers the light's shadow values; with no receiver in view
// it draws none.
TEST_F(ShadowJobTest, TheForwardPassDrawsTheSunsShadowMapOnlyForReceivers)
{
    // Builds a shader with two passes that differ only in their light mode. The first pass is
    // tagged ForwardBase and copied, and the copy is then tagged ShadowCaster, so one material can
    // both be lit and cast a shadow.
    SerializedShader parsed = GlslOnePassShader("Test/LitCaster");
    parsed.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[kShaderTagLightMode] =
        ShaderTagRegistry::GetOrCreate("ForwardBase");
    parsed.m_SubShaders[0].m_Passes.push_back(parsed.m_SubShaders[0].m_Passes[0]);
    parsed.m_SubShaders[0].m_Passes[1].m_State.m_Tags.tags[kShaderTagLightMode] =
        ShaderTagRegistry::GetOrCreate("ShadowCaster");
    const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
    Shader* shader = NewTestObject<Shader>();
    // The shader goes through its serialized form: it is written to bytes, read back, and
    // completed by AfterLoad before a material uses it.
    ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("Test/LitCaster", parsed, {{{color}, {color}}}), 0);
    shader->AfterLoad(0);
    Material* material = MakeMaterial(shader);
    TierGraphicsSettings& tier = graphics->GetTierSettings(GetGraphicsCaps().graphicsTier);
    // Without cascaded maps the sun has a single map with no screen-space mask pass, which keeps
    // the number of draws small enough to count exactly.
    tier.useCascadedShadowMaps = false;
    tier.renderingPath = kRenderPathForwardValue;

    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    MeshRenderer* caster = MakeCube("Caster", Vector3f(0, 1, 8), material)->QueryComponent<MeshRenderer>();
    caster->SetCastShadows(1);
    // The caster does not receive and the ground does not cast, so the ground's flag alone decides
    // whether there is a receiver.
    caster->SetReceiveShadows(false);
    // A material of its own keeps the ground out of the caster's dynamic batch.
    MeshRenderer* ground =
        MakeCube("Ground", Vector3f(0, -1, 8), MakeMaterial(shader))->QueryComponent<MeshRenderer>();
    ground->SetCastShadows(0);
    Camera* camera = MakeCamera("Camera");

    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightShadowData", index));
    for (bool receives : {true, false})
    {
        ground->SetReceiveShadows(receives);
        const Vector4f sentinel(7, 7, 7, 7);
        // Planted again in each round, because the round with a receiver overwrites it.
        GetGfxDevice().GetBuiltinValues().vectors[index] = sentinel;
        std::vector<Vector4f> seen;
        device.onDraw = [&] { seen.push_back(GetGfxDevice().GetBuiltinValues().vectors[index]); };
        camera->StandaloneRender(0, nullptr, "");
        device.onDraw = nullptr;
        if (receives)
        {
            // One caster draw into the map, then the two objects.
            ASSERT_EQ(seen.size(), 3u);
            // The map is drawn before the light's shadow values are handed out, so its caster
            // still sees the old value.
            EXPECT_EQ(seen[0], sentinel);
            EXPECT_NE(seen[2], sentinel) << "the receiver sees the light's shadow data";
        }
        else
        {
            // Only the two objects are drawn, and the shadow data is never written, so the second
            // draw still sees the planted value.
            ASSERT_EQ(seen.size(), 2u) << "no shadow map without receivers";
            EXPECT_EQ(seen[1], sentinel);
        }
    }
}

// Covers the two ways to get no job: a scene without casters, and casters with an empty receiver
// box.
TEST_F(ShadowJobTest, NoReceiversOrNoCastersStartNoJob)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    Camera* camera = MakeCamera("Camera");
    EXPECT_EQ(Start(camera, sun), nullptr); // nothing casts

    Caster(Vector3f(0, 0, 8));
    // Builds the request by hand, since Start would supply a receiver box. The results are a local
    // that outlives the request pointing into them.
    CameraCullResults culled;
    camera->Cull(culled);
    const LightCullResults* lights = GetCameraLightCullResults(culled);
    ASSERT_NE(lights, nullptr);
    ASSERT_FALSE(lights->activeLights.lights.empty());
    const ActiveLight& a = lights->activeLights.lights[0];
    // Shows that the light does have casters now, so the null result below can only come from the
    // receivers.
    ASSERT_GE(a.shadowedLightIndex, 0);
    ShadowMapJobRequest request;
    request.cullData = static_cast<const ShadowCullData*>(culled.shadowCulling);
    request.casters = lights->shadowEntries[size_t(a.shadowedLightIndex)];
    request.light = &a;
    // receiverBounds was never set and keeps its default, which is an empty box.
    EXPECT_EQ(StartShadowMapJob(request), nullptr); // the receiver box is empty
}
} // namespace

// A light's command buffers run around its shadow map: event 0 after the
// map's clear and before the casters, event 1 after them; a buffer attached
// to the light lives as long as the light holds it.
TEST_F(ShadowJobTest, TheLightsBeforeAndAfterShadowMapBuffersRunAroundTheCasters)
{
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 5, 0), kDown, 30, 1);
    Caster(Vector3f(0, 0, 8));
    Camera* camera = MakeCamera("Camera");
    // Two colours that differ from each other and from the map's own white clear, so each recorded
    // clear can be traced to its source.
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    RenderingCommandBuffer* before = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    before->AddClearRenderTarget(kGfxClearColor, green, 1.0f, 0);
    RenderingCommandBuffer* after = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    after->AddClearRenderTarget(kGfxClearColor, red, 1.0f, 0);
    SharedLightData& data = spot->UnshareLightData();
    ASSERT_TRUE(AddLightCommandBuffer(data, kLightEventBeforeShadowMap, before));
    ASSERT_TRUE(AddLightCommandBuffer(data, kLightEventAfterShadowMap, after));
    // The count is one past the last valid event, so it must be refused.
    EXPECT_FALSE(AddLightCommandBuffer(data, kLightEventCount, after)) << "only four light events";
    // Attaching took a reference for the light. Once the creator's are released the light is the
    // sole owner, hence the count of 1.
    before->ReleaseReference();
    after->ReleaseReference();
    EXPECT_EQ(before->GetRefCount(), 1) << "the light holds the buffer";

    ShadowMapJobHeader* h = Start(camera, spot);
    ASSERT_NE(h, nullptr);
    auto colorOf = [](const ClearRecordingDevice::ClearCall& c) { return c.color; };
    std::vector<size_t> clearsAtDraw;
    // Drops clears recorded earlier, so the indices below count from the start of the map's
    // rendering.
    device.clears.clear();
    // Notes at each caster draw how many clears have gone before, which places the draws in
    // relation to the two buffers.
    device.onDraw = [&] { clearsAtDraw.push_back(device.clears.size()); };
    RenderTexture* map = RenderShadowMap(*h, GetDefaultPassContext());
    device.onDraw = nullptr;
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(clearsAtDraw.empty());
    ASSERT_EQ(device.clears.size(), 3u) << "the map's clear, then each buffer's";
    EXPECT_EQ(colorOf(device.clears[0]), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(colorOf(device.clears[1]), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(colorOf(device.clears[2]), ColorRGBAf(1, 0, 0, 1));
    // Two clears before each draw: the map's own and the green one. The red clear must still be to
    // come.
    for (size_t seen : clearsAtDraw)
        EXPECT_EQ(seen, 2u) << "the casters draw between the two events";
    GetRenderBufferManager().ReleaseTempBuffer(map);

    // Removes the buffer from this event only; the other event keeps its own. The light held the
    // last known reference, so the pointer is not used after this.
    RemoveLightCommandBuffer(data, kLightEventBeforeShadowMap, before);
    EXPECT_EQ(GetLightCommandBufferCount(data, kLightEventBeforeShadowMap), 0);
    EXPECT_EQ(GetLightCommandBufferCount(data, kLightEventAfterShadowMap), 1);
}

// Events 2 and 3 run around the screen-space shadow mask.
TEST_F(ShadowJobTest, TheLightsScreenspaceMaskBuffersRunAroundTheMask)
{
    // The mask pass takes its shader from the graphics settings, so one has to be assigned there
    // before the mask can be drawn.
    Shader* maskShader = MakeShader("Test/ScreenSpaceShadows", 1, "");
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(maskShader);
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, 1);
    Camera* camera = MakeCamera("Camera");
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    RenderingCommandBuffer* before = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    before->AddClearRenderTarget(kGfxClearColor, green, 1.0f, 0);
    RenderingCommandBuffer* after = NewWithLabel<RenderingCommandBuffer>(kMemRenderer);
    after->AddClearRenderTarget(kGfxClearColor, red, 1.0f, 0);
    SharedLightData& data = sun->UnshareLightData();
    ASSERT_TRUE(AddLightCommandBuffer(data, kLightEventBeforeScreenspaceMask, before));
    ASSERT_TRUE(AddLightCommandBuffer(data, kLightEventAfterScreenspaceMask, after));
    before->ReleaseReference();
    after->ReleaseReference();

    // An empty 64 by 64 texture is enough as the shadow map, since the test looks at the order of
    // the clears and not at the mask's contents.
    RenderTexture* shadowMap = GetRenderBufferManager().GetTempBuffer(64, 64, 1, 0, 0, 0);
    ASSERT_NE(shadowMap, nullptr);
    device.clears.clear();
    ShaderKeywordMask keywords;
    // The light's data is passed in as the last argument; this is how the pass gets at the buffers
    // attached above.
    RenderTexture* mask = RenderScreenSpaceShadowMap(*camera, shadowMap, 1, 0, keywords, &data);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(device.clears.size(), 3u) << "the mask's clear, then each buffer's";
    // Green before red shows that the two events ran in order, both after the mask's own clear.
    EXPECT_EQ(device.clears[1].color, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(device.clears[2].color, ColorRGBAf(1, 0, 0, 1));
    GetRenderBufferManager().ReleaseTempBuffer(mask);
    CleanupLightCommandBuffersAfterRender();
}
