/*
 * Checks how ambient settings and lights travel from the scene objects into the lighting kit. The
 * fixture registers one system with a runtime manager; most tests then change a render setting or
 * a light, run a frame, and read the result back from both the manager and the kit's worker.
 * Stamps, state hashes and send counters show whether a change was noticed and whether a quiet
 * frame stays quiet. The light record test skips the frame and calls the conversion functions
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GI/Enlighten/GIRuntimeTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using gitest::Id;

namespace
{
class GIInputUpdates : public gitest::GIRuntimeTest
{
protected:
    // The order matters: the system's files and the lightmap and render settings must be in place
    // before the manager synchronises, since that call registers the system from them.
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        gitest::SystemSpec system;
        system.radiosity = Id(0x10);
        system.input = Id(0x50);
        WriteSystemFiles(system);
        settings = MakeSettings({system});
        render = NewTestObject<RenderSettings>();
        render->Reset();
        SetRenderSettings(render);
        manager = new EnlightenRuntimeManager();
        manager->SyncSceneGIData(gitest::kFolder);
    }
    // The manager goes first, while the settings it works with are still set. The global render
    // settings pointer is then cleared so that it does not outlive this test's objects.
    void TearDown() override
    {
        delete manager;
        SetRenderSettings(nullptr);
        GIRuntimeTest::TearDown();
    }

    // Updates reach the kit on the manager's worker, so the flush is needed before a test may read
    // the worker's state.
    void Frame()
    {
        manager->Update();
        manager->FlushUpdateManager();
    }

    // Builds a light on its own game object at (1, 2, 3), a position the spotlight test checks
    // again. The type is written straight into the light's unshared data, and the transform change
    // is reported by hand once position and rotation are final.
    Light* MakeLight(int type, float bounce, const Quaternionf& rotation = Quaternionf::identity())
    {
        Light* light = NewTestObject<Light>();
        light->Reset();
        SharedLightData& d = light->UnshareLightData();
        d.m_Type = type;
        d.m_Lightmapping = 4;
        light->SetBounceIntensity(bounce);
        GameObject* go = MakeTestGameObject("Light", nullptr, light);
        go->GetTransform()->SetPositionAndRotation(Vector3f(1, 2, 3), rotation);
        light->OnTransformChanged();
        return light;
    }

    const Enlighten::CpuWorker& Worker() { return manager->GetUpdateManager()->GetWorker(); }

    LightmapSettings* settings = nullptr;
    RenderSettings* render = nullptr;
    EnlightenRuntimeManager* manager = nullptr;
};
} // namespace

TEST_F(GIInputUpdates, FlatAmbientReachesTheKitLinearAndOnlyOnChange)
{
    render->SetAmbientMode(kAmbientFlat);
    render->SetAmbientSkyColor(ColorRGBAf{0.5f, 0.5f, 0.5f, 1});
    Frame();
    const float* buffer = manager->GetEnvironmentBuffer();
    ASSERT_NE(buffer, nullptr);
    // Samples the first texel, one in between and the last one. Six faces of 8 x 8 make 384 texels
    // of four floats, so the last index is 383.
    for (int i : {0, 100, 8 * 8 * 6 - 1})
    {
        // The sRGB value 0.5 is 0.2140 in linear light: ((0.5 + 0.055) / 1.055) raised to 2.4.
        EXPECT_NEAR(buffer[i * 4 + 0], 0.2140f, 1e-4f);
        EXPECT_NEAR(buffer[i * 4 + 2], 0.2140f, 1e-4f);
        EXPECT_EQ(buffer[i * 4 + 3], 1.0f);
    }
    const uint64_t sent = manager->GetUpdateManager()->GetEnvironmentUpdateCount();
    EXPECT_EQ(sent, 1u);
    // Two frames with the same ambient colour must not send the environment again.
    Frame();
    Frame();
    EXPECT_EQ(manager->GetUpdateManager()->GetEnvironmentUpdateCount(), sent);

    // The kit lights the system with it.
    float constant[3];
    Worker().GetEnvironmentConstant(manager->GetEnvironmentId(), constant);
    EXPECT_NEAR(constant[0], 0.2140f, 1e-4f);

    render->SetAmbientSkyColor(ColorRGBAf{0.1f, 0.2f, 0.9f, 1});
    Frame();
    EXPECT_EQ(manager->GetUpdateManager()->GetEnvironmentUpdateCount(), sent + 1);
    Worker().GetEnvironmentConstant(manager->GetEnvironmentId(), constant);
    // The raw ratio of blue to red is only 9, so a factor of 10 is reached just because the
    // colours were made linear: about 0.787 against 0.010.
    EXPECT_GT(constant[2], constant[0] * 10);
}

TEST_F(GIInputUpdates, TrilightFacesAndAFailedCaptureTakesNoStamp)
{
    render->SetAmbientMode(kAmbientTrilight);
    // Components of 0 and 1 are the same in sRGB and linear, which allows the exact comparison
    // below.
    render->SetAmbientSkyColor(ColorRGBAf{1, 0, 0, 1});
    render->SetAmbientEquatorColor(ColorRGBAf{0, 1, 0, 1});
    render->SetAmbientGroundColor(ColorRGBAf{0, 0, 1, 1});
    Frame();
    const float* buffer = manager->GetEnvironmentBuffer();
    const int faceTexels = 8 * 8;
    // Sky colour is expected on face 2, ground on face 3 and the equator colour on the four
    // others.
    const float expected[6][3] = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(buffer[(face * faceTexels + 5) * 4 + c], expected[face][c]) << face << " " << c;
    const Hash128 stamp = manager->GetEnvironmentStamp();
    EXPECT_FALSE(stamp.IsZero());
    const uint64_t sent = manager->GetUpdateManager()->GetEnvironmentUpdateCount();
    Frame();
    EXPECT_EQ(manager->GetUpdateManager()->GetEnvironmentUpdateCount(), sent);

    // A sky this player cannot capture: the kit's environment is cleared and
    // the stamp stays behind, so the capture is tried again.
    render->SetAmbientMode(kAmbientSkybox);
    Frame();
    EXPECT_EQ(manager->GetEnvironmentStamp(), stamp);
    float constant[3];
    // Green came from the equator colour before, so a zero here shows that the old environment
    // really left the kit.
    Worker().GetEnvironmentConstant(manager->GetEnvironmentId(), constant);
    EXPECT_EQ(constant[1], 0.0f);

    // Without realtime GI for the environment the stamp is zero and the kit's
    // environment is cleared.
    render->SetAmbientMode(kAmbientFlat);
    settings->GetGISettings().m_EnvironmentLightingMode = 1;
    settings->GetGISettings().m_EnableBakedLightmaps = true;
    Frame();
    EXPECT_TRUE(manager->GetEnvironmentStamp().IsZero());
}

TEST_F(GIInputUpdates, LightRecordsCarryLinearColoursAndConesInRadians)
{
    Light* spot = MakeLight(kLightSpot, 1.0f);
    spot->SetSpotAngle(60.0f);
    const Enlighten::Spotlight s = MakeGISpotlight(*spot, Geo::GeoGuid{1, 2}, nullptr);
    // 60 degrees are 1.0472 radians: the record holds the full cone angle, not half of it. The
    // inner angle is about 45 degrees.
    EXPECT_NEAR(s.outerAngle, 1.0472f, 1e-4f);
    EXPECT_NEAR(s.innerAngle, 0.7867f, 1e-4f);
    EXPECT_EQ(s.position[0], 1.0f);
    EXPECT_EQ(s.position[3], 1.0f);
    EXPECT_NEAR(s.direction[2], 1.0f, 1e-6f); // unrotated: along +z
    EXPECT_EQ(s.kind, 0);

    Light* sun = MakeLight(kLightDirectional, 2.0f);
    sun->SetColor(ColorRGBAf{1, 0.5f, 0, 1});
    const Enlighten::DirectionalLight d = MakeGIDirectionalLight(*sun, Geo::GeoGuid{3, 4});
    EXPECT_NEAR(d.color[0], 4.595f, 1e-3f); // 2.0 raised to 2.2
    // Scaling comes before the power: 0.5 times 2 is 1, and 1 raised to 2.2 is still 1.
    EXPECT_EQ(d.color[1], 1.0f);             // exactly 1 stays
    EXPECT_EQ(d.color[3], 2.0f);             // alpha only scaled
    EXPECT_EQ(d.kind, 2);
    EXPECT_EQ(d.unused, -1);
}

TEST_F(GIInputUpdates, LightsEnterTheKitUnderTheirStateHash)
{
    // Pointing down: the toy's up-facing surfaces see it.
    Light* sun = MakeLight(kLightDirectional, 0.0f, Quaternionf(0.7071068f, 0, 0, 0.7071068f));
    MakeLight(kLightArea, 1.0f);
    Frame();
    // Bounce 0: known to the manager, never sent. An area light: nothing.
    EXPECT_EQ(manager->GetLights().size(), 1u);
    EXPECT_EQ(Worker().LightCount(), 0);

    // Its bounce changes the hash: removed under the old id, sent under the new.
    const Hash128 before = manager->GetLights()[0].key;
    sun->SetBounceIntensity(1.0f);
    Frame();
    ASSERT_EQ(manager->GetLights().size(), 1u);
    EXPECT_NE(manager->GetLights()[0].key, before);
    EXPECT_EQ(Worker().LightCount(), 1);

    // Disabling the light must drop it from the manager's list and from the kit alike.
    sun->SetEnabled(false);
    Frame();
    EXPECT_TRUE(manager->GetLights().empty());
    EXPECT_EQ(Worker().LightCount(), 0);
}
