/*
 * Checks how the scene's lights become GI input: the hash of a light, the list gathered for a
 * mask, and the lookups by instance ID. The tests use real Light components made by the lighting
 * fixture, where the plain-struct tests of the same hashes need no scene.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"

namespace
{
class GILightingInputsTest : public LightingTest
{
protected:
    // Notifies the light by hand after moving its transform; a hash is compared only once both
    // steps are done.
    void MoveTo(Light* light, const Vector3f& position)
    {
        light->GetGameObject().GetTransform()->SetPosition(position);
        light->OnTransformChanged();
    }
};
} // namespace

TEST_F(GILightingInputsTest, LightHashFollowsTheLightsTransform)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    Light* lamp = MakeLight(kLightPoint, Vector3f(0, 0, 0));
    Hash128 sunHash = ComputeLightHash(*sun);
    Hash128 lampHash = ComputeLightHash(*lamp);
    MoveTo(sun, Vector3f(4, 5, 6));
    MoveTo(lamp, Vector3f(4, 5, 6));
    EXPECT_EQ(ComputeLightHash(*sun), sunHash);
    EXPECT_NE(ComputeLightHash(*lamp), lampHash);
    lamp->SetIntensity(3);
    Hash128 brighter = ComputeLightHash(*lamp);
    EXPECT_NE(brighter, lampHash);
}

TEST_F(GILightingInputsTest, GatheringSkipsDisabledLightsAndKeepsTheManagersOrder)
{
    Light* a = MakeLight(kLightPoint);
    Light* area = MakeLight(kLightArea);
    Light* off = MakeLight(kLightSpot);
    off->SetEnabled(false);
    Light* baked = MakeLight(kLightSpot);
    baked->SetLightmapping(2);
    Light* b = MakeLight(kLightDirectional);

    std::vector<Light*> lights;
    // Mask 4 leaves out the area light and the one with lightmapping 2. Mask 6 is 4 | 2 and takes
    // both. The disabled spot light is in neither list.
    EXPECT_EQ(GatherGILights(lights, 4), 2);
    EXPECT_EQ(lights, (std::vector<Light*>{a, b}));
    lights.clear();
    EXPECT_EQ(GatherGILights(lights, 6), 4);
    EXPECT_EQ(lights, (std::vector<Light*>{a, area, baked, b}));
}

TEST_F(GILightingInputsTest, TypedLookupsTakeTheExactClassOnly)
{
    Light* light = MakeLight(kLightPoint);
    EXPECT_EQ(FindLightByInstanceID(light->GetInstanceID()), light);
    EXPECT_EQ(FindObjectByInstanceID(light->GetInstanceID()), light);
    // The ID belongs to a live object, but that object is a GameObject, so the typed lookup must
    // give null and not a wrongly typed pointer.
    EXPECT_EQ(FindLightByInstanceID(light->GetGameObject().GetInstanceID()), nullptr);
    EXPECT_EQ(FindMeshRendererByInstanceID(light->GetInstanceID()), nullptr);
    EXPECT_EQ(FindTerrainByInstanceID(light->GetInstanceID()), nullptr);
    EXPECT_EQ(FindLightByInstanceID(0), nullptr);
    EXPECT_EQ(FindLightByInstanceID(0x7ffffff0), nullptr);
    EXPECT_TRUE(ComputeMaterialHash(nullptr).IsZero());
}
