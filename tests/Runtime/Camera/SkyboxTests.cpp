// The sky a camera draws: the sphere's tessellation, the six-sided cube's
// faces and passes, the far-away placement and its infinite projection, the
// main light it is lit by, and which material a camera takes.

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Adds two things to ShadowTest: a recorder for the sky's draws, and clearing of the render
// settings slot that some tests fill.
class SkyboxTest : public ShadowTest
{
protected:
    void SetUp() override
    {
        ShadowTest::SetUp();
        // Drops any draw hook the base set-up may have installed, so draws are recorded only while
        // Draw runs.
        device.onDraw = nullptr;
    }
    void TearDown() override
    {
        // Done before the base tears down, so the slot does not outlast the settings object a test
        // put there.
        SetManagerInSlot(kManagerRenderSettings, nullptr);
        ShadowTest::TearDown();
    }

    // Copies of the device's state at the moment of a draw. They have to be taken then, because
    // RenderSkybox puts the matrices back before it returns.
    struct SkyDraw
    {
        Matrix4x4f projection;
        Matrix4x4f world;
        int pass; // the pass's stencil reference
    };
    // Renders the sky for `camera`; one record per draw.
    std::vector<SkyDraw> Draw(Material* material, Camera& camera)
    {
        std::vector<SkyDraw> draws;
        // The hook captures the local vector by reference, so it must be removed before this
        // function returns; a later draw would otherwise write to a vector that is gone.
        device.onDraw = [&] { draws.push_back(SkyDraw{device.GetProjectionMatrix(), device.GetWorldMatrix(), device.stencilRef}); };
        RenderSkybox(material, camera);
        device.onDraw = nullptr;
        return draws;
    }
};

TEST(SkyboxSphere, TessellatesToTheKnownVertexCountsOnTheUnitSphere)
{
    dynamic_array<Vector3f> v(kMemTempAlloc);
    // Vertices are not shared, three per triangle. 1536 of them are 512 triangles, or 8 * 4 * 4 *
    // 4, which is what an octahedron split in four three times comes to; the horizon passes add
    // more.
    const int expected[3] = {1536, 2880, 5040};
    for (int passes = 0; passes < 3; ++passes)
    {
        BuildSkyboxSphere(v, passes);
        EXPECT_EQ(int(v.size()), expected[passes]) << passes << " horizon passes";
    }
    // `v` still holds the sphere of the last round, the one with two horizon passes and 5040
    // vertices, so the checks from here on are made on that one.
    for (const Vector3f& p : v)
        ASSERT_NEAR(Magnitude(p), 1.0f, 1e-5f);
    // Every triangle faces outwards the same way it did on the octahedron.
    int inward = 0;
    for (size_t t = 0; t < v.size(); t += 3)
    {
        // The sum of the corners points from the origin through the triangle's middle. A negative
        // product with the winding's normal means the triangle faces the centre.
        const Vector3f n = Cross(v[t + 1] - v[t], v[t + 2] - v[t]);
        inward += Dot(n, v[t] + v[t + 1] + v[t + 2]) < 0 ? 1 : 0;
    }
    // Either winding is accepted as long as all 1680 triangles agree; a mixture would leave holes
    // under back-face culling.
    EXPECT_TRUE(inward == 0 || inward == int(v.size() / 3)) << inward;
}

TEST(SkyboxCube, FacesRunPlusZMinusZPlusXMinusXPlusYMinusY)
{
    Vector3f positions[36];
    float uvs[36][2];
    GetSkyboxCubeVertices(positions, uvs);
    const Vector3f normals[6] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(1, 0, 0),
                                 Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0)};
    // A dot product of exactly 1 puts the vertex on that face's plane of the cube from -1 to 1.
    // Six vertices per face make face 2, for example, vertices 12 to 17.
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(Dot(positions[face * 6 + k], normals[face]), 1.0f) << face << " " << k;
    // TL, TR, BR then TL, BR, BL.
    EXPECT_EQ(positions[0], Vector3f(-1, 1, 1));
    EXPECT_EQ(positions[2], Vector3f(1, -1, 1));
    EXPECT_EQ(positions[5], Vector3f(-1, -1, 1));
    // The top left corner has u 0 and v 1, so v grows upwards; vertex 5, the bottom left, has v 0.
    EXPECT_EQ(uvs[0][0], 0.0f);
    EXPECT_EQ(uvs[0][1], 1.0f);
    EXPECT_EQ(uvs[5][1], 0.0f);
}

TEST_F(SkyboxTest, ASixPassSkyDrawsEachFaceWithItsPassAndOtherCountsUseTheSphere)
{
    Camera* camera = MakeCamera("Camera");
    Material* six = MakeMaterial(MakeShader("Test/Sky6", 6, nullptr, true));
    // The device keeps adding to its list of ranges, so it is emptied before each draw whose
    // ranges are counted.
    device.ranges.clear();
    std::vector<SkyDraw> draws = Draw(six, *camera);
    ASSERT_EQ(draws.size(), 6u);
    ASSERT_EQ(device.ranges.size(), 6u);
    // The cube's faces run +Z, -Z, +X, -X, +Y, -Y (see the cube test), so
    // face i drawn through pass i keeps the sky's six images in that order.
    for (uint32_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(device.ranges[face].firstVertex, face * 6);
        EXPECT_EQ(device.ranges[face].vertexCount, 6u);
        // `pass` is the stencil reference in force at the draw, so this needs a shader whose
        // passes carry their own index there.
        EXPECT_EQ(draws[face].pass, int(face));
    }

    // Five and seven sit on either side of six, which shows that the cube is chosen for exactly
    // six passes and not for six or more.
    for (int passes : {5, 7})
    {
        Material* other = MakeMaterial(MakeShader(passes == 5 ? "Test/Sky5" : "Test/Sky7", passes, nullptr));
        device.ranges.clear();
        EXPECT_EQ(Draw(other, *camera).size(), size_t(passes)) << passes << " passes, one sphere draw each";
        ASSERT_FALSE(device.ranges.empty());
        // 5040 is the vertex count of the sphere with two horizon passes, as in the tessellation
        // test.
        EXPECT_EQ(device.ranges[0].vertexCount, 5040u);
    }
    // Only passes of light mode Always, Vertex and ForwardBase draw the sphere.
    Material* shadowOnly = MakeMaterial(MakeShader("Test/SkyCaster", 2, "ShadowCaster"));
    EXPECT_TRUE(Draw(shadowOnly, *camera).empty());
    // A null material must return without drawing, and without failing.
    EXPECT_TRUE(Draw(nullptr, *camera).empty());
}

TEST_F(SkyboxTest, TheSkySitsFarOutWithAnInfiniteFarPlane)
{
    Camera* camera = MakeCamera("Camera", Vector3f(1, 2, 3));
    camera->SetFar(1000);
    camera->SetNear(0.5f);
    Material* sky = MakeMaterial(MakeShader("Test/Sky1", 1, nullptr));
    const Matrix4x4f before = device.GetProjectionMatrix();
    std::vector<SkyDraw> draws = Draw(sky, *camera);
    ASSERT_EQ(draws.size(), 1u);
    // Ten times the far distance of 1000. The sphere has radius 1, so the scale is also its radius
    // in the world.
    EXPECT_FLOAT_EQ(GetLastSkyboxDrawInfo().scale, 10000.0f);
    EXPECT_FLOAT_EQ(draws[0].world.Get(0, 0), 10000.0f);
    // The sky is centred on the camera, so moving the camera brings no part of it closer.
    EXPECT_EQ(draws[0].world.GetPosition(), Vector3f(1, 2, 3));
    const Matrix4x4f& p = draws[0].projection;
    // The sky's projection uses a hundredth of the camera's near distance: 0.005 for 0.5.
    const float n = 0.5f * 0.01f;
    // An infinite far plane would give -1 here. The millionth taken off keeps the farthest depths
    // just below 1, so they still pass against a cleared depth buffer.
    EXPECT_FLOAT_EQ(p.Get(2, 2), -0.999999f);
    EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(p.Get(2, 3), n * -1.999999f);
    // Up to the sky's own radius and beyond it.
    for (float d : {0.01f, 1.0f, 100.0f, 1e4f, 5e4f})
    {
        // A point at distance d has view z -d and w d, so its depth is 0.999999 - 0.01 / d: about
        // 0.99 at distance 1, closing in on 0.999999 without reaching it.
        const float depth = (p.Get(2, 2) * -d + p.Get(2, 3)) / d;
        EXPECT_LT(depth, 0.999999f) << d;
    }
    // The device's matrices come back.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(device.GetProjectionMatrix()[i], before[i]);
}

// Reads back what the last sky draw left in the device's built-in values, so it has to be called
// after Draw.
Vector4f MainLightDirection()
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam("_WorldSpaceLightPos0", index));
    return GetGfxDevice().GetBuiltinValues().vectors[index];
}

TEST_F(SkyboxTest, WithoutASunTheMainLightPointsDownMinusZ)
{
    Camera* camera = MakeCamera("Camera");
    Material* sky = MakeMaterial(MakeShader("Test/Sky1", 1, nullptr));
    Draw(sky, *camera);
    // No render settings are in the slot yet, so this is the fallback direction. A w of 0 marks a
    // direction rather than a position.
    const Vector4f d = MainLightDirection();
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, -1.0f);
    EXPECT_EQ(d.w, 0.0f);

    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    // The sun is found through the settings in this slot, so they must be in place before the
    // second draw.
    SetManagerInSlot(kManagerRenderSettings, settings);
    // Turns the light's forward, +Z, to -Y. The shader value points the other way, from the scene
    // to the light, hence the y of 1 below.
    const Quaternionf down = FromToQuaternion(Vector3f(0, 0, 1), Vector3f(0, -1, 0));
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), down, 10, 0);
    settings->SetSun(sun->GetInstanceID());
    Draw(sky, *camera);
    const Vector4f s = MainLightDirection();
    EXPECT_NEAR(s.y, 1.0f, 1e-5f); // towards the sun
    EXPECT_EQ(s.w, 0.0f);
}

TEST_F(SkyboxTest, ACameraTakesItsEnabledSkyboxMaterialElseTheRenderSettingsOne)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    SetManagerInSlot(kManagerRenderSettings, settings);
    Material* sceneSky = MakeMaterial(MakeShader("Test/Sky1", 1, nullptr));
    settings->SetSkyboxMaterial(sceneSky->GetInstanceID());
    Material* ownSky = MakeMaterial(MakeShader("Test/Sky6", 6, nullptr));

    Camera* camera = MakeCamera("Camera");
    // With no Skybox component on the camera, the scene's material is used. The steps below add
    // the component, give it a material, disable it and take the material away.
    EXPECT_EQ(GetCameraSkyboxMaterial(*camera), sceneSky);
    Skybox* skybox = NewTestObject<Skybox>();
    camera->GetGameObjectPtr()->AddComponentInternal(skybox);
    EXPECT_EQ(GetCameraSkyboxMaterial(*camera), sceneSky) << "no material of its own";
    skybox->SetMaterial(ownSky);
    EXPECT_EQ(GetCameraSkyboxMaterial(*camera), ownSky);
    skybox->SetEnabled(false);
    EXPECT_EQ(GetCameraSkyboxMaterial(*camera), sceneSky) << "disabled";
    // Clearing the material stores instance ID 0, the mark for none.
    skybox->SetMaterial(nullptr);
    EXPECT_EQ(skybox->GetMaterialInstanceID(), 0);
}

// Stored as the behaviour's fields then the material; the stream brings the
// material back.
TEST_F(SkyboxTest, StoresTheBehaviourFieldsThenItsMaterial)
{
    Skybox* skybox = NewTestObject<Skybox>();
    MakeTestGameObject("Sky", nullptr, skybox);
    TypeTree tree;
    BuildTypeTree(*skybox, tree, 0);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "Skybox");
    std::vector<std::string> names;
    // Walks the root's direct children by sibling, so fields nested inside them do not appear. The
    // order counts as well as the names, since the stream is written in it.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_CustomSkybox"};
    EXPECT_EQ(names, expected);

    Material* sky = MakeMaterial(MakeShader("Test/Sky6", 6, nullptr));
    skybox->SetMaterial(sky);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*skybox, bytes, 0);
    Skybox* copy = NewTestObject<Skybox>();
    // The copy is read before it gets a game object of its own. The material must come back as the
    // same instance ID, which works because the original material is still alive.
    ReadObjectFromBuffer(*copy, bytes, 0);
    MakeTestGameObject("Copy", nullptr, copy);
    EXPECT_EQ(copy->GetMaterialInstanceID(), sky->GetInstanceID());
}
} // namespace
