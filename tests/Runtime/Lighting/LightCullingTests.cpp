// Light culling (groups, main light, validity, off-screen fades, shadow
// entries) and shadow-caster culling (planes, culling sphere, fade values).

#include <cmath>

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// A camera at the origin looking along +z: 60 degrees, square, 0.3 .. 100.
struct TestView
{
    Matrix4x4f projection, view, worldToClip;
    LightCullingParameters p;

    TestView()
    {
        projection.SetPerspective(60, 1, 0.3f, 100);
        // The projection looks down -z, so negating z turns the view towards the world's +z. The
        // matrix is its own inverse, which lets the shadow tests pass it as camera-to-world as
        // well.
        view.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, view, worldToClip);
        ExtractProjectionPlanesNormalized(worldToClip, p.cullingPlanes);
        p.cameraForward = Vector3f(0, 0, 1);
        p.nearDistance = 0.3f;
        p.farDistance = 100;
        p.worldToClip[0] = worldToClip;
        p.shadowDistance = 50;
    }
};

// Fixture that runs each culling test with a job queue and a fresh view, so a test may change
// view.p without affecting others. The queue is created after the base set-up and destroyed before
// the base tear-down, so it exists only while the lighting state does.
class LightCullingTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        CreateJobQueue();
    }
    void TearDown() override
    {
        DestroyJobQueue();
        LightingTest::TearDown();
    }
    TestView view;
};

TEST_F(LightCullingTest, NoLightsGiveEmptyResults)
{
    LightCullResults results;
    CullLights(view.p, results);
    EXPECT_FALSE(results.activeLights.hasMainLight);
    EXPECT_FALSE(results.activeLights.hasDirShadows);
    EXPECT_TRUE(results.activeLights.lights.empty());
    EXPECT_EQ(results.activeLights.numDirLights + results.activeLights.numPointLights, 0);
}

TEST_F(LightCullingTest, DirectionalLightsPutTheMainLightFirst)
{
    // Both lights start equally bright, and then the one made first becomes the main light.
    Light* a = MakeLight(kLightDirectional);
    Light* b = MakeLight(kLightDirectional);
    LightCullResults results;
    CullLights(view.p, results);
    const ActiveLights& al = results.activeLights;
    ASSERT_EQ(al.numDirLights, 2);
    EXPECT_TRUE(al.hasMainLight);
    EXPECT_EQ(al.lights[0].lightData, &a->GetLightData());
    // A directional light reaches everything, so its rectangle spans the full screen width and its
    // bounds are infinite.
    EXPECT_EQ(al.lights[0].screenRect[0].width, 1.0f);
    EXPECT_TRUE(std::isinf(al.lights[0].boundsExtents.x));

    b->SetIntensity(2);
    // A second result object leaves the first one and its references alive for the comparison
    // below.
    LightCullResults again;
    CullLights(view.p, again);
    EXPECT_EQ(again.activeLights.lights[0].lightData, &b->GetLightData());
    EXPECT_EQ(again.activeLights.lights[1].lightData, &a->GetLightData());
    // The records hold references: the first culling keeps the block it saw
    // when the light changed.
    EXPECT_NE(results.activeLights.lights[1].lightData, &b->GetLightData());
    EXPECT_EQ(results.activeLights.lights[1].lightData->m_Intensity, 1.0f);
    // One reference belongs to the light and one to the record in the second result. The first
    // result still holds the older block, with intensity 1, so it does not count here.
    EXPECT_EQ(b->GetLightData().GetRefCount(), 2);
}

TEST_F(LightCullingTest, BakedLightsTakePartOnlyWithLightmapping1)
{
    struct Case
    {
        int lightmapping;
        int expected;
    } cases[] = {{1, 1}, {2, 0}, {4, 0}};
    for (const Case& c : cases)
    {
        Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 20));
        light->SetBakedIndex(0);
        light->SetLightmapping(c.lightmapping);
        LightCullResults results;
        CullLights(view.p, results);
        // On-screen and off-screen counts are added because only taking part matters here, not the
        // group.
        int count = results.activeLights.numPointLights + results.activeLights.numOffScreenPointLights;
        EXPECT_EQ(count, c.expected) << c.lightmapping;
        if (count == 1)
        {
            EXPECT_EQ(results.activeLights.lights[0].lightmapBakeType, 1);
        }
        // Each case makes a new light, so the old one must be switched off or it would be counted
        // in the next case.
        light->SetEnabled(false);
    }
}

TEST_F(LightCullingTest, PointLightsNearTheViewFadeOut)
{
    // On the right plane at z = 50, then f outside it (just past 2r the light
    // is dropped; exactly 2r is left to rounding).
    const Plane& right = view.p.cullingPlanes[1];
    // Half of the 60 degree view is 30 degrees, so at z = 50 the right plane lies at x = 50 *
    // tan(30), about 28.87.
    Vector3f onPlane(50.0f * std::tan(30.0f * float(M_PI) / 180.0f), 0, 50);
    struct Case
    {
        float f;
        int onScreen, offScreen;
        // With range r = 10 the fade is (2r - f) / r: f = 15 gives 0.5 and f = 19 gives 0.1. The
        // column is compared only in the off-screen cases.
        float fade;
    } cases[] = {{5, 1, 0, 1.0f}, {15, 0, 1, 0.5f}, {19, 0, 1, 0.1f}, {20.05f, 0, 0, 0}, {30, 0, 0, 0}};
    for (const Case& c : cases)
    {
        // The plane normal points into the view, so subtracting it moves the light outwards.
        // Adding the measured distance of onPlane cancels its rounding error, which leaves the
        // light f units outside.
        Vector3f p = onPlane - right.normal * (c.f + right.GetDistanceToPoint(onPlane));
        Light* light = MakeLight(kLightPoint, p, Quaternionf::identity(), 10);
        LightCullResults results;
        CullLights(view.p, results);
        const ActiveLights& al = results.activeLights;
        EXPECT_EQ(al.numPointLights, c.onScreen) << c.f;
        EXPECT_EQ(al.numOffScreenPointLights, c.offScreen) << c.f;
        if (c.offScreen == 1)
        {
            const ActiveLight& a = al.lights[size_t(al.FirstOffScreenPoint())];
            EXPECT_NEAR(a.visibilityFade, c.fade, 1e-4f) << c.f;
            EXPECT_TRUE(a.isOffscreenVertexLit);
            EXPECT_FALSE(a.isVisibleInPrepass);
        }
        if (c.onScreen == 1)
        {
            const ActiveLight& a = al.lights[size_t(al.FirstPoint())];
            EXPECT_GT(a.screenRect[0].width, 0.0f);
            // The rectangle is in 0..1 screen units and must not run past the right edge, although
            // the light's sphere does at f = 5; the excess allows for rounding.
            EXPECT_LE(a.screenRect[0].x + a.screenRect[0].width, 1.0001f);
        }
        light->SetEnabled(false);
    }
}

TEST_F(LightCullingTest, GroupsComeInOrderAndBadTypesAreReported)
{
    // The lights are made in the opposite order to the expected groups, so creation order alone
    // cannot pass the test.
    MakeLight(kLightPoint, Vector3f(0, 0, 20));
    MakeLight(kLightSpot, Vector3f(0, 0, 10));
    MakeLight(kLightDirectional);
    Light* odd = MakeLight(kLightPoint, Vector3f(0, 0, 30));
    odd->UnshareLightData().m_Type = 7; // past the consistency rules
    LogCapture log;
    LightCullResults results;
    CullLights(view.p, results);
    const ActiveLights& al = results.activeLights;
    EXPECT_EQ(log.Count("Unsupported light type"), 1u);
    // Four lights were made but only three records exist: the unsupported one is reported once and
    // left out. The assert stops the test before the indexing below could go out of range.
    ASSERT_EQ(al.lights.size(), 3u);
    EXPECT_EQ(al.numDirLights, 1);
    EXPECT_EQ(al.numSpotLights, 1);
    EXPECT_EQ(al.numPointLights, 1);
    EXPECT_EQ(al.lights[0].lightType, kLightDirectional);
    EXPECT_EQ(al.lights[1].lightType, kLightSpot);
    EXPECT_EQ(al.lights[2].lightType, kLightPoint);
    EXPECT_TRUE(al.lights[1].intersectsNear == false);
}

TEST_F(LightCullingTest, ShadowedLightsGetEntriesWithCasterPlanes)
{
    Light* sun = MakeLight(kLightDirectional);
    sun->SetShadowType(1);
    Light* spot = MakeLight(kLightSpot, Vector3f(0, 0, 10));
    spot->SetShadowType(1);
    ShadowCullingCamera camera;
    camera.worldToClip = view.worldToClip;
    camera.cameraToWorld = view.view; // its own inverse
    camera.shadowCullingDistance = 50;
    camera.projectionFar = 100;
    camera.farDistance = 100;
    ShadowCullData data;
    // Has to come before CullLights, which takes the filled data for its shadow entries.
    PrepareShadowCulling(camera, nullptr, data);
    view.p.cullShadows = true;
    LightCullResults results;
    CullLights(view.p, results, &data);
    // The plane counts of the entries may be read only after this wait.
    results.SyncShadowCulling();
    EXPECT_TRUE(results.activeLights.hasDirShadows);
    ASSERT_EQ(results.shadowEntries.size(), 2u);
    EXPECT_EQ(results.shadowEntries[0]->activeLightIndex, 0);
    // The indices link both ways: an entry names its light record, and the record names its entry.
    EXPECT_EQ(results.activeLights.lights[0].shadowedLightIndex, 0);
    EXPECT_EQ(results.activeLights.lights[1].shadowedLightIndex, 1);
    for (const ShadowCullingEntry* e : results.shadowEntries)
    {
        EXPECT_GT(e->planeCount, 0);
        EXPECT_LE(e->planeCount, kMaxCullingPlanes);
    }
}

// ---- shadow-caster planes and values ----

TEST_F(LightCullingTest, CasterPlanesOfDirectionalAndPointLights)
{
    ShadowCullingCamera camera;
    camera.worldToClip = view.worldToClip;
    camera.cameraToWorld = view.view; // its own inverse
    camera.shadowCullingDistance = 100;
    ShadowCullData data;
    PrepareShadowCulling(camera, nullptr, data);
    const uint8_t none[6] = {};
    Plane planes[kMaxCullingPlanes];

    // Shining along the view from behind the camera: the far plane and its
    // four edges with the sides.
    int n = CalculateShadowCasterCullingPlanes(false, data.cameraPlanes, data.clipToWorld, data.cameraPosition,
                                               kLightDirectional, Vector3f(0, 0, 1), none, 1.0f, 1.0f, planes);
    // The near plane is missing because casters behind the camera can still throw shadows into the
    // view. The sides are replaced by planes through the far edges, which run along the light
    // direction.
    EXPECT_EQ(n, 5);
    EXPECT_NEAR(planes[0].normal.z, -1.0f, 1e-5f);
    // Every plane keeps the frustum's far corners inside.
    Vector3f corners[8];
    GetFrustumPoints(data.clipToWorld, corners);
    for (int i = 0; i < n; ++i)
        for (int k = 4; k < 8; ++k)
            EXPECT_GE(planes[i].GetDistanceToPoint(corners[k]), -0.1f) << i << " " << k;

    // A point light inside keeps the six planes and adds none.
    n = CalculateShadowCasterCullingPlanes(false, data.cameraPlanes, data.clipToWorld, data.cameraPosition,
                                           kLightPoint, Vector3f(0, 0, 20), none, 1.0f, 1.0f, planes);
    // Whatever shadows a visible point lies between that point and the light. With both inside the
    // convex frustum, the caster is inside too, so the six planes lose nothing.
    EXPECT_EQ(n, 6);

    // Sideways light: never more than ten.
    n = CalculateShadowCasterCullingPlanes(false, data.cameraPlanes, data.clipToWorld, data.cameraPosition,
                                           kLightDirectional, Normalize(Vector3f(1, -1, 0.2f)), none, 1.0f, 1.0f,
                                           planes);
    EXPECT_GT(n, 0);
    // The caller's array has exactly this many elements, so a larger count would mean writes past
    // its end.
    EXPECT_LE(n, kMaxCullingPlanes);
}

TEST(ShadowValues, CullingSphereAndFadeParameters)
{
    ShadowCullingCamera camera;
    camera.fieldOfView = 60;
    camera.shadowCullingDistance = 100;
    Vector3f centre;
    float radius = 0;
    camera.shadowProjection = 0;
    // With shadowProjection 0 no sphere is used, and the false result says that centre and radius
    // are not to be relied on.
    EXPECT_FALSE(CalculateShadowCullingSphere(camera, centre, radius));
    camera.shadowProjection = 1;
    ASSERT_TRUE(CalculateShadowCullingSphere(camera, centre, radius));
    // Centre distance and radius add up to the culling distance, 26.6667 + 73.3333 = 100, so the
    // sphere just reaches the end of the shadow range.
    EXPECT_NEAR(radius, 73.3333f, 1e-3f);
    // Identity camera-to-world: the view direction is -z.
    EXPECT_NEAR(centre.z, -26.6667f, 1e-3f);
    camera.orthographic = true;
    ASSERT_TRUE(CalculateShadowCullingSphere(camera, centre, radius));
    EXPECT_NEAR(radius, 60.0f, 1e-4f);

    Vector4f fade = CalculateShadowFadeParameters(250, 1, 100, 100);
    // x is one minus the second argument: 1 gives 0 here, and 0.25 gives 0.75 below.
    EXPECT_FLOAT_EQ(fade.x, 0.0f);
    EXPECT_FLOAT_EQ(fade.y, 2.5f);
    EXPECT_FLOAT_EQ(fade.z, 0.05f);
    // Read as a ramp z * d + w, the pair gives 0.05 * 80 - 4 = 0 at d = 80 and 0.05 * 100 - 4 = 1
    // at d = 100, so the change falls in the last fifth of the distance.
    EXPECT_FLOAT_EQ(fade.w, -4.0f);
    Vector4f off = CalculateShadowFadeParameters(250, 0.25f, 100, 0);
    EXPECT_FLOAT_EQ(off.x, 0.75f);
    // y is the first argument over the last, 250 / 100 = 2.5 above; a last argument of zero makes
    // it infinite.
    EXPECT_TRUE(std::isinf(off.y));
    EXPECT_EQ(off.w, 1.0f);
}

TEST(ShadowValues, CascadeMaskDropsFarCasters)
{
    ShadowCullData data;
    ShadowCascadeInfo cascades[1];
    cascades[0].sphereCenter = Vector3f(0, 0, 0);
    cascades[0].sphereRadius = 5;
    ShadowCasterRecord casters[2];
    casters[0].worldBounds = AABB(Vector3f(1, 1, 0), Vector3f(1, 1, 1));
    casters[1].worldBounds = AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1));
    // The light runs along z, so a shadow keeps its caster's x and y. The second box starts at x =
    // 49, far outside the sphere of radius 5, and no shift along the light can bring it in.
    CalculateCascadeMasks(casters, 2, cascades, 1, Matrix4x4f::identity, Vector3f(0, 0, 1), data, true);
    // Bit 0 stands for the first cascade, so a caster that touches only that one has mask 1, and a
    // mask of 0 means it is needed in none.
    EXPECT_EQ(casters[0].cascadeMask, 1);
    EXPECT_EQ(casters[1].cascadeMask, 0);
}
} // namespace
