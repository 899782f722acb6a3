// Cameras with lights: light culling during the camera cull, the per-object
// light lists the forward loop assigns from, and the main light's constants
// in a lit forward-base pass next to an unlit material.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinValues().vectors[index] : Vector4f(0, 0, 0, 0);
}

class CameraLightingTest : public CameraTest
{
protected:
    Light* MakeLight(int type, const Vector3f& position, const Quaternionf& rotation, float range,
                     const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Light* light = NewTestObject<Light>();
        light->Reset();
        SharedLightData& d = light->UnshareLightData();
        d.m_Type = type;
        d.m_Range = range;
        d.m_Color = color;
        GameObject* go = MakeTestGameObject("Light", nullptr, light);
        go->GetTransform()->SetPositionAndRotation(position, rotation);
        light->OnTransformChanged();
        return light;
    }

    // A one-pass shader; `lightMode` null leaves the pass unlit.
    Shader* MakeShader(const char* name, const char* lightMode)
    {
        SerializedShader parsed = GlslOnePassShader(name);
        if (lightMode != nullptr)
            parsed.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[kShaderTagLightMode] =
                ShaderTagRegistry::GetOrCreate(lightMode);
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader(name, parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        return shader;
    }

    // Forward base and forward add passes.
    Shader* MakeTwoPassLitShader()
    {
        SerializedShader parsed = GlslOnePassShader("Test/LitAdd");
        SerializedPass add = parsed.m_SubShaders[0].m_Passes[0];
        add.m_State.m_Name = "ADD";
        parsed.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[kShaderTagLightMode] =
            ShaderTagRegistry::GetOrCreate("ForwardBase");
        add.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardAdd");
        parsed.m_SubShaders[0].m_Passes.push_back(add);
        Shader* shader = NewTestObject<Shader>();
        const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("LitAdd", parsed, {{{color}, {color}}}), 0);
        shader->AfterLoad(0);
        EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        return shader;
    }

    GameObject* MakeShadedCube(const char* name, const Vector3f& position, Shader* shader)
    {
        GameObject* cube = MakeCube(name, position);
        Material* material = Material::CreateMaterial(shader, 0);
        cube->QueryComponent<MeshRenderer>()->SetMaterial(material->GetInstanceID(), 0);
        return cube;
    }

    const Quaternionf kDown = FromToQuaternion(Vector3f(0, 0, 1), Normalize(Vector3f(0, -1, 1)));
};

TEST_F(CameraLightingTest, CullFindsTheDirectionalAndThePointLightInView)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    Light* lamp = MakeLight(kLightPoint, Vector3f(2, 0, 10), Quaternionf::identity(), 3);
    MakeLight(kLightPoint, Vector3f(0, 0, -50), Quaternionf::identity(), 3); // behind the camera
    Camera* camera = MakeCamera("Main");
    CameraCullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);
    const LightCullResults* lights = GetCameraLightCullResults(results);
    ASSERT_NE(lights, nullptr);
    const ActiveLights& active = lights->activeLights;
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.numDirLights, 1);
    EXPECT_EQ(active.numPointLights, 1);
    ASSERT_GE(active.lights.size(), 2u);
    EXPECT_EQ(active.lights[0].lightData, &sun->GetLightData());
    EXPECT_EQ(active.lights[size_t(active.FirstPoint())].lightData, &lamp->GetLightData());

    // A cull without lights keeps no lighting record.
    CameraCullResults unlit;
    camera->CustomCull(0, nullptr, -1, unlit);
    EXPECT_EQ(GetCameraLightCullResults(unlit), nullptr);
}

TEST_F(CameraLightingTest, AnObjectGetsThePointLightOnlyWhenTheLightReachesIt)
{
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    Light* lamp = MakeLight(kLightPoint, Vector3f(2, 0, 10), Quaternionf::identity(), 3);
    Shader* lit = MakeShader("Test/Lit", "ForwardBase");
    MakeShadedCube("Near", Vector3f(1, 0, 10), lit);
    MakeShadedCube("Far", Vector3f(-6, 0, 10), lit);
    Camera* camera = MakeCamera("Main");
    CameraCullResults results;
    camera->Cull(results);
    const RenderNodeQueue& queue = results.GetSharedRendererScene()->nodeQueue;
    ASSERT_EQ(queue.GetNodeCount(), 2);
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    ASSERT_NE(hooks.waitForLightCulling, nullptr);
    ASSERT_NE(hooks.assignObjectLights, nullptr);
    hooks.waitForLightCulling(results);
    for (int i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RenderNode& node = queue.GetNodes()[i];
        ObjectLightRequest request;
        request.cullResults = &results;
        request.node = &node;
        request.nodeIndex = uint32_t(i);
        request.maxPixelLights = 4;
        ObjectLightData out{};
        hooks.assignObjectLights(request, out);
        const bool near = node.worldAABB.center.x > 0;
        ASSERT_NE(out.mainLight, nullptr) << i;
        EXPECT_EQ(static_cast<const ActiveLight*>(out.mainLight)->lightType, kLightDirectional);
        bool hasLamp = false;
        for (int l = 0; l < out.additiveLightCount + out.vertexLightCount; ++l)
            hasLamp = hasLamp || static_cast<const ActiveLight*>(out.lights[l])->lightData == &lamp->GetLightData();
        EXPECT_EQ(hasLamp, near) << (near ? "near" : "far");
        EXPECT_EQ(out.additiveLightCount, near ? 1 : 0);
    }
}

// Objects no light reaches share one collection of their lights; what they
// get must still follow each one's pass kind (a vertex-lit pass takes no
// ambient), and an object a light reaches never takes the shared answer.
TEST_F(CameraLightingTest, ObjectsNoLightReachesGetTheAmbientTheirPassTakes)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    SetManagerInSlot(kManagerRenderSettings, settings);
    SphericalHarmonicsL2 ambient;
    ambient.SetZero();
    ambient.AddAmbient(0.25f, 0.5f, 0.75f);
    settings->SetAmbientMode(kAmbientCustom);
    settings->SetAmbientProbe(ambient);
    MakeLight(kLightPoint, Vector3f(2, 0, 10), Quaternionf::identity(), 3);
    Shader* lit = MakeShader("Test/Lit", "ForwardBase");
    MakeShadedCube("Far", Vector3f(-6, 0, 10), lit);
    MakeShadedCube("FarAgain", Vector3f(-6, 2, 10), lit);
    MakeShadedCube("Near", Vector3f(1, 0, 10), lit);
    Camera* camera = MakeCamera("Main");
    CameraCullResults results;
    camera->Cull(results);
    const RenderNodeQueue& queue = results.GetSharedRendererScene()->nodeQueue;
    ASSERT_EQ(queue.GetNodeCount(), 3);
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    hooks.waitForLightCulling(results);
    auto find = [&](float x, float y)
    {
        for (int i = 0; i < queue.GetNodeCount(); ++i)
            if (queue.GetNodes()[i].worldAABB.center.x == x && queue.GetNodes()[i].worldAABB.center.y == y)
                return i;
        ADD_FAILURE() << x << "," << y;
        return 0;
    };
    const int far = find(-6, 0), farAgain = find(-6, 2), near = find(1, 0);
    struct Case
    {
        int node;
        uint32_t objectFlags;
        bool ambient;
        int lights;
    } cases[] = {
        {far, 0, true, 0},
        {farAgain, 0, true, 0},
        {far, kObjectVertexLit, false, 0},
        {farAgain, 0, true, 0},
        {near, 0, true, 1},
        {far, 0, true, 0},
        {near, kObjectVertexLit, false, 1},
        {farAgain, kObjectVertexLit, false, 0},
    };
    for (const Case& c : cases)
    {
        ObjectLightRequest request;
        request.cullResults = &results;
        request.node = &queue.GetNodes()[c.node];
        request.nodeIndex = uint32_t(c.node);
        request.objectFlags = c.objectFlags;
        request.maxPixelLights = 4;
        ObjectLightData out{};
        hooks.assignObjectLights(request, out);
        SCOPED_TRACE(testing::Message() << "node " << c.node << " flags " << c.objectFlags);
        EXPECT_EQ(out.probeCoefficients[0], c.ambient ? settings->GetAmbientProbeFinal().sh[0] : 0.0f);
        EXPECT_EQ(out.additiveLightCount + out.vertexLightCount, c.lights);
    }

    // The shared answer's tag: the same for objects alike, another once the
    // answer changes, none for a lit object; a caller holding the tag's
    // answer is not written to.
    auto assign = [&](int node, uint32_t flags, uint64_t known, ObjectLightData& out)
    {
        ObjectLightRequest request;
        request.cullResults = &results;
        request.node = &queue.GetNodes()[node];
        request.nodeIndex = uint32_t(node);
        request.objectFlags = flags;
        request.maxPixelLights = 4;
        uint64_t tag = ~0ull;
        request.knownTag = known;
        request.sharedTag = &tag;
        hooks.assignObjectLights(request, out);
        return tag;
    };
    ObjectLightData first{}, second{}, reached{}, vertexLit{};
    const uint64_t t1 = assign(far, 0, 0, first);
    EXPECT_NE(t1, 0u);
    second.probeCoefficients[0] = -1.0f;
    EXPECT_EQ(assign(farAgain, 0, t1, second), t1);
    EXPECT_EQ(second.probeCoefficients[0], -1.0f);
    EXPECT_EQ(assign(near, 0, t1, reached), 0u);
    EXPECT_EQ(reached.additiveLightCount + reached.vertexLightCount, 1);
    const uint64_t t2 = assign(far, kObjectVertexLit, t1, vertexLit);
    EXPECT_NE(t2, 0u);
    EXPECT_NE(t2, t1);
    EXPECT_EQ(vertexLit.probeCoefficients[0], 0.0f);
    SetManagerInSlot(kManagerRenderSettings, nullptr);
}

TEST_F(CameraLightingTest, ForwardBaseSetsTheMainLightWhileUnlitPassesDrawWithoutLights)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, ColorRGBAf(1, 0.5f, 0.25f, 1));
    Camera* camera = MakeCamera("Main");
    GameObject* cube = MakeShadedCube("Lit", Vector3f(0, 0, 10), MakeShader("Test/Lit", "ForwardBase"));
    struct Seen
    {
        Vector4f color, direction;
    };
    std::vector<Seen> seen;
    device.onDraw = [&] { seen.push_back(Seen{BuiltinVector("_LightColor0"), BuiltinVector("_WorldSpaceLightPos0")}); };
    camera->StandaloneRender(0, nullptr, "");
    ASSERT_EQ(seen.size(), 1u);
    const Vector4f& expected = sun->GetLightData().m_PerObject.color;
    EXPECT_GT(seen[0].color.x, 0.0f);
    EXPECT_GT(seen[0].color.x, seen[0].color.y);
    EXPECT_GT(seen[0].color.y, seen[0].color.z);
    EXPECT_FLOAT_EQ(seen[0].color.x, expected.x);
    EXPECT_FLOAT_EQ(seen[0].color.z, expected.z);
    // Towards the light: minus its forward axis (0, -1, 1) / sqrt 2.
    EXPECT_NEAR(seen[0].direction.x, 0.0f, 1e-5f);
    EXPECT_NEAR(seen[0].direction.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(seen[0].direction.z, -std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(seen[0].direction.w, 0.0f);

    // The same cube unlit draws once, as it did with no lights in the scene.
    Material* unlit = Material::CreateMaterial(MakeShader("Test/Unlit", nullptr), 0);
    cube->QueryComponent<MeshRenderer>()->SetMaterial(unlit->GetInstanceID(), 0);
    seen.clear();
    camera->StandaloneRender(0, nullptr, "");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].color.x, 0.0f);
    EXPECT_EQ(seen[0].direction.y, 0.0f);
}
TEST_F(CameraLightingTest, AdditivePassOfAPointLightDrawsInsideItsScissorRectangle)
{
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    Light* lamp = MakeLight(kLightPoint, Vector3f(1, 0, 10), Quaternionf::identity(), 2);
    lamp->UnshareLightData().m_RenderMode = kLightRenderModeImportant;
    lamp->OnTransformChanged();
    MakeShadedCube("Lit", Vector3f(0, 0, 10), MakeTwoPassLitShader());
    Camera* camera = MakeCamera("Main");
    struct Seen
    {
        bool scissor;
        RectInt rect;
        Vector4f lightPosition;
    };
    std::vector<Seen> seen;
    device.onDraw = [&] {
        seen.push_back(Seen{device.IsScissorEnabled(), device.GetScissorRect(), BuiltinVector("_WorldSpaceLightPos0")});
    };
    camera->StandaloneRender(0, nullptr, "");
    ASSERT_EQ(seen.size(), 2u);
    // Base: the directional light, the whole viewport.
    EXPECT_FALSE(seen[0].scissor);
    EXPECT_EQ(seen[0].lightPosition.w, 0.0f);
    // Add: the point light at its position, clipped to a part of the 800 x 600 view.
    EXPECT_TRUE(seen[1].scissor);
    EXPECT_EQ(seen[1].lightPosition.x, 1.0f);
    EXPECT_EQ(seen[1].lightPosition.w, 1.0f);
    EXPECT_GE(seen[1].rect.x, 0);
    EXPECT_GE(seen[1].rect.y, 0);
    EXPECT_GT(seen[1].rect.width, 0);
    EXPECT_LT(seen[1].rect.width, 800);
    EXPECT_LE(seen[1].rect.x + seen[1].rect.width, 800);
    EXPECT_LE(seen[1].rect.y + seen[1].rect.height, 600);
    // The scissor is back off once the light is drawn.
    EXPECT_FALSE(device.IsScissorEnabled());
}
// The node fill remembers the material it found last for an id: cubes
// taking turns between two materials (one of them twice in a row) still
// carry their own material's data, on the job fill as on the first.
TEST_F(CameraLightingTest, EachNodeCarriesItsOwnMaterialWhenNeighboursAlternate)
{
    Shader* shader = MakeShader("Test/Lit", "ForwardBase");
    Material* a = Material::CreateMaterial(shader, 0);
    Material* b = Material::CreateMaterial(shader, 0);
    b->SetCustomRenderQueue(2100);
    const Material* order[] = {a, b, b, a, b, a, a};
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 7; ++i)
    {
        GameObject* cube = MakeCube("Cube", Vector3f(float(i) - 3.0f, 0, 10));
        renderers.push_back(cube->QueryComponent<MeshRenderer>());
        renderers.back()->SetMaterial(order[i]->GetInstanceID(), 0);
    }
    Camera* camera = MakeCamera("Main");
    for (int pass = 0; pass < 2; ++pass)
    {
        CameraCullResults results;
        camera->Cull(results);
        const RenderNodeQueue& queue = results.GetSharedRendererScene()->nodeQueue;
        ASSERT_EQ(queue.GetNodeCount(), 7);
        if (pass == 1)
        {
            EXPECT_EQ(queue.GetDeferredCount(), 0);
        }
        for (int n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNodes()[n];
            const auto at = std::find(renderers.begin(), renderers.end(), node.renderer);
            ASSERT_NE(at, renderers.end());
            const Material* expected = order[at - renderers.begin()];
            ASSERT_EQ(node.materialCount, 1);
            EXPECT_EQ(node.materials[0].sharedData, expected->GetSharedData()) << pass << " " << n;
            EXPECT_EQ(node.materials[0].customRenderQueue, expected->GetCustomRenderQueue()) << pass << " " << n;
        }
    }
}

// Neighbours with one shader share their passes only when they are lit
// alike: cubes the point light reaches, listed between ones it does not,
// each get their own additive pass and the others none.
TEST_F(CameraLightingTest, EachObjectGetsTheAdditivePassesOfItsOwnLights)
{
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    Light* lamp = MakeLight(kLightPoint, Vector3f(1, 0, 10), Quaternionf::identity(), 2);
    lamp->UnshareLightData().m_RenderMode = kLightRenderModeImportant;
    lamp->OnTransformChanged();
    Shader* shader = MakeTwoPassLitShader();
    MakeShadedCube("FarA", Vector3f(-6, 0, 10), shader);
    MakeShadedCube("Near", Vector3f(1, 0, 10), shader);
    MakeShadedCube("FarB", Vector3f(-6, 2, 10), shader);
    MakeShadedCube("NearB", Vector3f(1, 1, 10), shader);
    MakeShadedCube("FarC", Vector3f(6, 3, 10), shader);
    Camera* camera = MakeCamera("Main");
    std::vector<float> additiveX;
    int draws = 0;
    device.onDraw = [&] {
        ++draws;
        if (BuiltinVector("_WorldSpaceLightPos0").w == 1.0f)
            additiveX.push_back(device.GetWorldMatrix().GetPosition().x);
    };
    camera->StandaloneRender(0, nullptr, "");
    EXPECT_EQ(draws, 7);
    ASSERT_EQ(additiveX.size(), 2u);
    EXPECT_EQ(additiveX[0], 1.0f);
    EXPECT_EQ(additiveX[1], 1.0f);
}

// Unlit neighbours share one light record within a frame; each frame builds
// its own, so what changed in between shows in the next frame's draws: the
// lamp moved to another cube, the sun's colour, a lamp switched off, a lamp
// added.
TEST_F(CameraLightingTest, SharedLightRecordsFollowTheLightsFromFrameToFrame)
{
    Light* sun = MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, ColorRGBAf(1, 0, 0, 1));
    Light* lamp = MakeLight(kLightPoint, Vector3f(1, 0, 10), Quaternionf::identity(), 2);
    lamp->UnshareLightData().m_RenderMode = kLightRenderModeImportant;
    lamp->OnTransformChanged();
    Shader* shader = MakeTwoPassLitShader();
    MakeShadedCube("FarA", Vector3f(-6, 0, 10), shader);
    MakeShadedCube("Near", Vector3f(1, 0, 10), shader);
    MakeShadedCube("FarB", Vector3f(-6, 2, 10), shader);
    Camera* camera = MakeCamera("Main");
    std::vector<float> additiveX;
    std::vector<float> baseRed;
    device.onDraw = [&] {
        if (BuiltinVector("_WorldSpaceLightPos0").w == 1.0f)
            additiveX.push_back(device.GetWorldMatrix().GetPosition().x);
        else
            baseRed.push_back(BuiltinVector("_LightColor0").x);
    };
    Light* second = nullptr;
    const struct
    {
        const char* change;
        std::vector<float> additive;
        bool red;
    } frames[] = {
        {"first frame", {1.0f}, true},
        {"lamp moved onto FarA", {-6.0f}, true},
        {"sun turned blue", {-6.0f}, false},
        {"lamp switched off", {}, false},
        {"lamp added at Near", {1.0f}, false},
    };
    for (int f = 0; f < int(sizeof frames / sizeof frames[0]); ++f)
    {
        if (f == 1)
        {
            lamp->GetGameObject().GetTransform()->SetPosition(Vector3f(-6, -1, 10));
            lamp->OnTransformChanged();
        }
        if (f == 2)
            sun->SetColor(ColorRGBAf(0, 0, 1, 1));
        if (f == 3)
            lamp->SetEnabled(false);
        if (f == 4)
        {
            second = MakeLight(kLightPoint, Vector3f(1, 0, 10), Quaternionf::identity(), 2);
            second->UnshareLightData().m_RenderMode = kLightRenderModeImportant;
            second->OnTransformChanged();
        }
        SCOPED_TRACE(frames[f].change);
        additiveX.clear();
        baseRed.clear();
        camera->StandaloneRender(0, nullptr, "");
        EXPECT_EQ(additiveX, frames[f].additive);
        ASSERT_EQ(baseRed.size(), 3u);
        for (float red : baseRed)
        {
            EXPECT_EQ(red > 0.0f, frames[f].red);
            EXPECT_FLOAT_EQ(red, sun->GetLightData().m_PerObject.color.x);
        }
    }
}

// A lamp reaching one cube of a row of one material gives that cube lights of
// its own: it alone takes the lamp's additive pass, its neighbours the shared
// answer, frame after frame as the lamp comes, moves and goes; by the list
// assignment and by the one-object one alike.
TEST_F(CameraLightingTest, AnObjectLitApartFromItsNeighboursDrawsWithItsOwnLights)
{
    Light* lamp = MakeLight(kLightPoint, Vector3f(3, 0, 10), Quaternionf::identity(), 1.2f);
    lamp->UnshareLightData().m_RenderMode = kLightRenderModeImportant;
    Material* material = Material::CreateMaterial(MakeTwoPassLitShader(), 0);
    for (int x = 1; x <= 5; x += 2)
        MakeCube("Cube", Vector3f(float(x), 0, 10))->QueryComponent<MeshRenderer>()->SetMaterial(
            material->GetInstanceID(), 0);
    Camera* camera = MakeCamera("Main");
    int draws = 0;
    std::vector<float> additiveX;
    device.onDraw = [&] {
        ++draws;
        if (BuiltinVector("_WorldSpaceLightPos0").w == 1.0f)
            additiveX.push_back(device.GetWorldMatrix().GetPosition().x);
    };
    // Batched cubes draw from the dynamic buffer, past onDraw: one draw each.
    SetForwardBuildDynamicBatching(false);
    const RenderLoopLightingHooks installed = GetRenderLoopLightingHooks();
    ASSERT_NE(installed.assignObjectLightsBatch, nullptr);
    for (bool byList : {true, false})
    {
        SCOPED_TRACE(byList ? "list assignment" : "one by one");
        RenderLoopLightingHooks hooks = installed;
        if (!byList)
            hooks.assignObjectLightsBatch = nullptr;
        SetRenderLoopLightingHooks(hooks);
        const struct
        {
            bool on;
            float lampX;
        } frames[] = {{false, 3}, {true, 3}, {true, 5}, {true, 1}, {false, 1}};
        for (const auto& f : frames)
        {
            lamp->SetEnabled(f.on);
            lamp->GetGameObject().GetTransform()->SetPosition(Vector3f(f.lampX, 0, 10));
            lamp->OnTransformChanged();
            draws = 0;
            additiveX.clear();
            camera->StandaloneRender(0, nullptr, "");
            EXPECT_EQ(draws, f.on ? 4 : 3) << f.lampX;
            EXPECT_EQ(additiveX, f.on ? std::vector<float>{f.lampX} : std::vector<float>{}) << f.lampX;
        }
    }
    SetRenderLoopLightingHooks(installed);
    SetForwardBuildDynamicBatching(true);
}

// Cubes of one lit material draw as one run; a cube given an unlit material
// between frames leaves the run and draws without the sun, and back in the
// lit material it joins again.
TEST_F(CameraLightingTest, ACubeGivenAnotherMaterialLeavesItsNeighboursRun)
{
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10, ColorRGBAf(1, 0.5f, 0.25f, 1));
    Material* lit = Material::CreateMaterial(MakeShader("Test/Lit", "ForwardBase"), 0);
    Material* unlit = Material::CreateMaterial(MakeShader("Test/Unlit", nullptr), 0);
    std::vector<MeshRenderer*> cubes;
    for (int x = -2; x <= 2; x += 2)
    {
        cubes.push_back(MakeCube("Cube", Vector3f(float(x), 0, 10))->QueryComponent<MeshRenderer>());
        cubes.back()->SetMaterial(lit->GetInstanceID(), 0);
    }
    Camera* camera = MakeCamera("Main");
    std::vector<std::pair<float, float>> seen; // drawn x, the sun's red
    device.onDraw = [&] {
        seen.emplace_back(device.GetWorldMatrix().GetPosition().x, BuiltinVector("_LightColor0").x);
    };
    SetForwardBuildDynamicBatching(false);
    for (const Material* middle : {lit, unlit, lit})
    {
        cubes[1]->SetMaterial(middle->GetInstanceID(), 0);
        seen.clear();
        camera->StandaloneRender(0, nullptr, "");
        ASSERT_EQ(seen.size(), 3u);
        for (const auto& [x, red] : seen)
            EXPECT_EQ(red > 0.0f, x != 0.0f || middle == lit) << "cube " << x;
    }
    SetForwardBuildDynamicBatching(true);
}

// Cubes that share everything draw one after another from values the first
// of them settled: a cube moved between frames, or given another material of
// the same shader, draws where and with what it has now, its neighbours as
// before.
TEST_F(CameraLightingTest, AMovedOrRepaintedCubeInARunDrawsAsItIsNow)
{
    Shader* shader = MakeShader("Test/Unlit", nullptr);
    Material* red = Material::CreateMaterial(shader, 0);
    Material* blue = Material::CreateMaterial(shader, 0);
    std::vector<GameObject*> cubes;
    for (int x = -2; x <= 2; ++x)
    {
        cubes.push_back(MakeCube("Cube", Vector3f(float(x), 0, 10)));
        cubes.back()->QueryComponent<MeshRenderer>()->SetMaterial(red->GetInstanceID(), 0);
    }
    Camera* camera = MakeCamera("Main");
    std::vector<Vector3f> seen;
    device.onDraw = [&] { seen.push_back(device.GetWorldMatrix().GetPosition()); };
    SetForwardBuildDynamicBatching(false);
    Transform& middle = *cubes[2]->GetTransform();
    const struct
    {
        const char* what;
        float y;
        const Material* material;
    } frames[] = {
        {"as made", 0, red},
        {"moved up", 1, red},
        {"repainted", 1, blue},
        {"back", 0, red},
    };
    for (const auto& frame : frames)
    {
        middle.SetPosition(Vector3f(0, frame.y, 10));
        cubes[2]->QueryComponent<MeshRenderer>()->SetMaterial(frame.material->GetInstanceID(), 0);
        seen.clear();
        camera->StandaloneRender(0, nullptr, "");
        ASSERT_EQ(seen.size(), 5u) << frame.what;
        for (const Vector3f& p : seen)
            EXPECT_EQ(p.y, std::fabs(p.x) < 0.5f ? frame.y : 0.0f) << frame.what << " cube " << p.x;
    }
    SetForwardBuildDynamicBatching(true);
}

TEST_F(CameraLightingTest, ProbeVolumeValuesComeFromTheCamerasCopyOfTheVolumes)
{
    LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get();
    ASSERT_NE(manager, nullptr);
    LightProbeProxyVolume* volume = NewTestObject<LightProbeProxyVolume>();
    MakeTestGameObject("Volume", nullptr, volume);
    manager->Update();
    ASSERT_EQ(manager->GetRenderData().size(), 1u);
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    Camera* camera = MakeCamera("Main");
    CameraCullResults results;
    camera->Cull(results);
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    ASSERT_NE(hooks.setProbeVolume, nullptr);
    const struct
    {
        int index;
        float enabled;
    } cases[] = {{0, 1.0f}, {-1, 0.0f}, {1, 0.0f}, {0, 1.0f}};
    for (const auto& c : cases)
    {
        hooks.setProbeVolume(results, c.index, GetGfxDevice());
        EXPECT_EQ(BuiltinVector("zazav_ProbeVolumeParams").x, c.enabled) << c.index;
    }
    // Other results than a camera's cull with lights: the default record.
    CameraCullResults unlit;
    hooks.setProbeVolume(unlit, 0, GetGfxDevice());
    EXPECT_EQ(BuiltinVector("zazav_ProbeVolumeParams").x, 0.0f);
}
} // namespace

// Frame after frame a camera keeps what it can (its nodes, its sorted order,
// the runs it drew entry by entry); whatever changes between two frames,
// its draws are those of a camera that renders the scene for the first
// time: the same cubes in the same order, under the same pass changes and
// built-in values (lights among them).
// With an unlit pass every object takes the one shared light answer, so
// the runs are long; with a lit one each object has its own.
class KeptFramesTest : public CameraLightingTest, public testing::WithParamInterface<bool>
{
};

TEST_P(KeptFramesTest, DrawWhatAFreshCameraDraws)
{
    SetForwardBuildDynamicBatching(false);
    Shader* shader = MakeShader("Test/Kept", GetParam() ? "ForwardBase" : nullptr);
    MakeLight(kLightDirectional, Vector3f(0, 10, 0), kDown, 10);
    std::vector<Material*> materials;
    for (int m = 0; m < 3; ++m)
        materials.push_back(Material::CreateMaterial(shader, 0));
    std::vector<GameObject*> cubes;
    Mesh* mesh = nullptr;
    for (int i = 0; i < 30; ++i)
    {
        GameObject* cube = MakeCube("Cube", Vector3f(float(i % 6) - 2.5f, float(i / 6) - 2.0f, 8.0f + float(i % 3)));
        MeshFilter* filter = cube->QueryComponent<MeshFilter>();
        if (mesh == nullptr)
            mesh = filter->GetSharedMesh();
        filter->SetSharedMeshObject(mesh);
        MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
        renderer->SetMaterial(materials[size_t(i % 3)]->GetInstanceID(), 0);
        // Nodes are kept where their probe data is plain.
        renderer->SetLightProbeUsage(0);
        renderer->SetReflectionProbeUsage(0);
        cubes.push_back(cube);
    }
    Camera* kept = MakeCamera("Kept");
    struct Draw
    {
        Vector3f position;
        int passes;
        uint64_t builtins;
        bool operator==(const Draw& o) const
        {
            return position == o.position && passes == o.passes && builtins == o.builtins;
        }
    };
    std::vector<Draw> draws;
    int passBase = 0;
    device.onDraw = [&] {
        // The built-in vectors as bytes (FNV-1a).
        uint64_t h = 1469598103934665603ull;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(device.GetBuiltinValues().vectors);
        for (size_t k = 0; k < sizeof(device.GetBuiltinValues().vectors); ++k)
            h = (h ^ b[k]) * 1099511628211ull;
        draws.push_back(
            Draw{device.GetWorldMatrix().GetPosition(), device.GetFrameStats().draw.setPassCalls - passBase, h});
    };
    auto frameOf = [&](Camera& camera) {
        draws.clear();
        passBase = device.GetFrameStats().draw.setPassCalls;
        camera.StandaloneRender(0, nullptr, "");
        return draws;
    };
    // A camera made for the frame, where the kept one stands: nothing kept.
    auto fresh = [&]() {
        Camera* camera = MakeCamera("Fresh", kept->GetGameObjectPtr()->GetTransform()->GetPosition());
        std::vector<Draw> d = frameOf(*camera);
        camera->SetEnabled(false);
        return d;
    };
    for (int f = 0; f < 6; ++f)
        frameOf(*kept);
    // Steady: the sort gave its kept order, and the runs drawn are kept.
    CameraRenderLoop& loop = *kept->GetRenderLoop();
    EXPECT_NE(loop.opaqueSort.reusedFill, 0u);
    EXPECT_TRUE(loop.opaqueJoins.jobRuns[0].complete);
    const std::vector<Draw> steady = frameOf(*kept);
    EXPECT_EQ(steady.size(), 30u);
    EXPECT_TRUE(steady == fresh());

    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    Light* lamp = nullptr;
    const Case cases[] = {
        {"nothing", [] {}},
        {"point light added", [&] { lamp = MakeLight(kLightPoint, Vector3f(-1.5f, 0, 8), Quaternionf::identity(), 2); }},
        {"point light moved",
         [&] {
             lamp->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(1.5f, 1, 9));
             lamp->OnTransformChanged();
         }},
        {"point light off", [&] { lamp->SetEnabled(false); }},
        {"cube moved", [&] { cubes[7]->GetTransform()->SetPosition(Vector3f(0.2f, 0.1f, 7.5f)); }},
        {"material swapped", [&] { cubes[4]->QueryComponent<MeshRenderer>()->SetMaterial(materials[0]->GetInstanceID(), 0); }},
        {"material's queue", [&] { materials[1]->SetCustomRenderQueue(1990); }},
        {"camera moved", [&] { kept->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0.5f, 0, -1)); }},
        {"cube disabled", [&] { cubes[12]->QueryComponent<MeshRenderer>()->SetEnabled(false); }},
        {"cube enabled", [&] { cubes[12]->QueryComponent<MeshRenderer>()->SetEnabled(true); }},
        {"dynamic batching on", [] { SetForwardBuildDynamicBatching(true); }},
        {"dynamic batching off", [] { SetForwardBuildDynamicBatching(false); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        // The frame after the change and the ones that keep it again.
        for (int f = 0; f < 5; ++f)
        {
            SCOPED_TRACE(f);
            const std::vector<Draw> a = frameOf(*kept);
            const std::vector<Draw> b = fresh();
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(a[i] == b[i]) << "draw " << i;
        }
    }
    SetForwardBuildDynamicBatching(true);
    device.onDraw = nullptr;
}
INSTANTIATE_TEST_SUITE_P(UnlitAndLit, KeptFramesTest, testing::Bool());
