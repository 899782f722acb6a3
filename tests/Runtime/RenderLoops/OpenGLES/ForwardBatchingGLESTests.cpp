// Small meshes drawn by a camera on Mesa: the forward loop hands runs of
// mesh nodes that share a material to the run batching, which transforms
// them into one dynamic chunk; the frame must be the one drawn node by node.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <climits>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

using namespace glestest;

namespace
{
// Builds a small engine world on a real GLES device and draws quads through a camera, reading the
// frame back to judge it by its pixels and draw counters. Each test calls Start first, which
// brings up the device, the registered classes, the scene and the camera module in that order. The
// test then makes its camera, mesh, material and renderers, renders, and samples the frame using
// the width and height that Start stored. TearDown takes the world apart and puts the global
// batching switch back to on, so a test may leave that switch either way.
class ForwardBatchingGLESTest : public GLSLDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        // Cleaned up and initialized again, so vertex formats start fresh with this test's device.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        SetScreenManager(new FixedSizeScreen(width, height));
        // The class registrations stand between the begin and finish calls, and objects are made
        // with NewTestObject only after the finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        PlayerSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        // No subshader can have a LOD above INT_MAX, so the limit rules none out.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        CreateGlobalShaderPassContext();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        // This is the only BeginFrame a test gets, so the frame statistics keep adding up over its
        // renders and have to be read as differences.
        d.BeginFrame();
        return d;
    }
    void TearDown() override
    {
        // The switch is global and outlives the fixture, so it is reset even when Start never got
        // as far as creating the scope.
        SetForwardBuildDynamicBatching(true);
        // A null scope means Start did not get past making the device, so there is no world to
        // take down.
        if (scope != nullptr)
        {
            // Pending renderers are worked off while the scene and their objects still exist; the
            // hierarchies go next, then the remaining objects, and only after those the scene and
            // the managers.
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            ClearShaderPendingLists();
            DestroyAllTestObjects();
            CleanupCullingGroups();
            UninstallCameraModule();
            ClearManagerContext();
            DestroyRendererScene();
            DestroyLODGroupManager();
            EndTestObjectWorld();
            DestroyGlobalShaderPassContext();
            SetScreenManager(nullptr);
            // The scope was built around the device, so it ends before the base class tears the
            // device down.
            delete scope;
            scope = nullptr;
        }
        GLSLDeviceTest::TearDown();
    }
    // Each call builds a new shader and a new material, so two calls give materials that look the
    // same but count as different ones and can be recoloured apart.
    Material* RedMaterial()
    {
        SerializedShader parsed = GlslOnePassShader("Test/BatchedRed");
        SerializedSubProgram sub;
        sub.m_GpuProgramType = kGpuProgramGLES3;
        const std::string text = GlslColorText("_Color");
        sub.m_Code.assign(text.begin(), text.end());
        // One GLSL text serves both program slots, so the same subprogram is pushed twice.
        parsed.m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms.push_back(sub);
        parsed.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms.push_back(sub);
        Shader* shader = NewTestObject<Shader>();
        // The parsed form is filled in by hand in place of loaded data; it must be there before
        // the shader is prepared, and the shader must be loaded before a material is created from
        // it.
        shader->GetParsedForm() = parsed;
        shader->PrepareForParse();
        shader->AfterLoad(0);
        Material* m = Material::CreateMaterial(shader, 0);
        const float red[4] = {1, 0, 0, 1};
        m->SetColor(FastPropertyName("_Color").index, red);
        return m;
    }

    // Owned by the fixture: created in Start, deleted in TearDown, and null whenever no world is
    // up.
    ScopedTestGfxDevice* scope = nullptr;
    ScriptMapper* mapper = nullptr;
    // Size in pixels of the display, zero until Start has run; both the readback and the mapping
    // from world to pixel rely on it.
    int width = 0, height = 0;
};
} // namespace

// Renders one unchanged scene twice, first with batching off and then with it on, and compares the
// batch counters and each pixel of the two frames.
TEST_F(ForwardBatchingGLESTest, BatchedQuadsDrawTheSamePixelsAsQuadsDrawnOneByOne)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    camera->SetOrthographic(true);
    // The orthographic size is half the view height, so y runs from -1 to 1 and x from -aspect to
    // aspect. The pixel lookup further down depends on this.
    camera->SetOrthographicSize(1.0f);
    camera->SetClearFlags(kClearSolidColor);
    // Black has no red in it, so red in a pixel can only come from a quad.
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    // One small quad mesh under four transforms: moved, scaled unevenly,
    // turned and scaled, and scaled uniformly.
    Mesh* mesh = NewTestObject<Mesh>();
    // The corners run clockwise as the camera sees them and are centred on the origin, so a quad's
    // centre stays at its transform's position however it is scaled or turned.
    const Vector3f p[4] = {{-0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}, {0.1f, -0.1f, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateBounds();
    Material* red = RedMaterial();
    struct Placement
    {
        Vector3f position, scale;
        float degrees;
    };
    // The four quads do not overlap, so each centre shows one quad and draw order cannot change
    // the picture.
    const Placement placements[4] = {{{-0.6f, 0.5f, 0}, {1, 1, 1}, 0},
                                     {{0.5f, 0.4f, 0}, {2.0f, 0.5f, 1}, 0},
                                     {{-0.4f, -0.5f, 0}, {1.5f, 1, 1}, 30},
                                     {{0.6f, -0.5f, 0}, {1.5f, 1.5f, 1.5f}, 0}};
    for (const Placement& at : placements)
    {
        GameObject* go = MakeTestGameObject("Quad");
        go->GetTransform()->SetPosition(at.position);
        go->GetTransform()->SetLocalScale(at.scale);
        // The angle is converted to radians first: 30 degrees becomes about 0.524.
        go->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0, at.degrees * 3.14159265f / 180.0f)));
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        // All four renderers name the same material instance, which is what lets their nodes form
        // a single run.
        renderer->SetMaterial(red->GetInstanceID(), 0);
        filter->SetSharedMeshObject(mesh);
    }

    // Renders once and returns the pixels; the two counts are what this render alone added to the
    // running statistics.
    auto frame = [&](bool batching, int& dynamicBatches, int& batchedCalls)
    {
        SetForwardBuildDynamicBatching(batching);
        const GfxDrawStats before = d.GetFrameStats().draw;
        GetRenderManager().RenderCameras(0);
        dynamicBatches = d.GetFrameStats().draw.dynamicBatches - before.dynamicBatches;
        batchedCalls = d.GetFrameStats().draw.dynamicBatchedCalls - before.dynamicBatchedCalls;
        // Four bytes a pixel; the cast makes the whole product a size_t rather than an int.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    };
    int batchesAlone = 0, callsAlone = 0, batches = 0, calls = 0;
    // The unbatched frame is the reference. The camera clears to a solid colour, so nothing of it
    // can linger in the batched frame.
    const std::vector<uint8_t> alone = frame(false, batchesAlone, callsAlone);
    const std::vector<uint8_t> batched = frame(true, batches, calls);
    // All four share one material and lighting: one batch of four.
    EXPECT_EQ(batchesAlone, 0);
    // One batch holding four calls shows that all the quads were merged; matching pixels alone
    // would not tell whether batching had happened at all.
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(calls, 4);

    // Every quad shows at its centre, and both frames agree pixel for pixel.
    const double aspect = double(width) / double(height);
    for (const Placement& at : placements)
    {
        // Maps world to pixel by undoing the camera's view. In a square target of 100 by 100, x =
        // 0.5 gives (0.5 + 1) * 0.5 * 100 = 75, and y = -0.5 gives 25, counted from the bottom row
        // as GL does.
        const int x = int((at.position.x / aspect + 1.0) * 0.5 * width);
        const int y = int((at.position.y + 1.0) * 0.5 * height);
        const uint8_t* px = &batched[(size_t(y) * width + x) * 4];
        EXPECT_GT(px[0], 200) << at.position.x << ", " << at.position.y;
    }
    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < alone.size(); i += 4)
    {
        // The joined comparison adds at most one per pixel, however many channels differ; alpha is
        // not compared.
        differing += alone[i] != batched[i] || alone[i + 1] != batched[i + 1] || alone[i + 2] != batched[i + 2];
        lit += batched[i] > 200;
    }
    // Two black frames would also agree, so some red must be present before the comparison means
    // anything.
    EXPECT_GT(lit, 0u);
    EXPECT_EQ(differing, 0u);
}

// Without batching each quad draws alone out of runs the loop keeps while
// nothing tells their nodes apart; what changes between two frames must
// still show: a material's colour, a move, a renderer switched off and an
// edited mesh.
TEST_F(ForwardBatchingGLESTest, UnbatchedRunsFollowChangesBetweenFrames)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Mesh* mesh = NewTestObject<Mesh>();
    const Vector3f p[4] = {{-0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}, {0.1f, -0.1f, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateBounds();
    Material* red = RedMaterial();
    // A second material with the same red: the first frame cannot tell them apart, but a later
    // colour change reaches only the quad that uses this one.
    Material* other = RedMaterial();
    const Vector3f at[4] = {{-0.6f, 0.5f, 0}, {0.5f, 0.4f, 0}, {-0.4f, -0.5f, 0}, {0.6f, -0.5f, 0}};
    std::vector<MeshRenderer*> renderers;
    std::vector<GameObject*> objects;
    for (const Vector3f& position : at)
    {
        GameObject* go = MakeTestGameObject("Quad");
        go->GetTransform()->SetPosition(position);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        // The list holds one renderer while the second quad is being built, so quad 1 gets the
        // other material and quads 0, 2 and 3 share the first.
        renderer->SetMaterial((renderers.size() == 1 ? other : red)->GetInstanceID(), 0);
        filter->SetSharedMeshObject(mesh);
        // Both lists stay parallel to the positions, so index 2 means the same quad in each of
        // them.
        renderers.push_back(renderer);
        objects.push_back(go);
    }
    // Off for the whole test, so each frame goes through the unbatched path; TearDown switches it
    // on again.
    SetForwardBuildDynamicBatching(false);
    const double aspect = double(width) / double(height);
    auto frame = [&]()
    {
        GetRenderManager().RenderCameras(0);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    };
    // Reduces the pixel at a world position to three flags, one per channel, set when the channel
    // is above 127. Red reads as {1, 0, 0}, and small rounding differences do not matter.
    auto colourAt = [&](const std::vector<uint8_t>& pixels, const Vector3f& position)
    {
        const int x = int((position.x / aspect + 1.0) * 0.5 * width);
        const int y = int((position.y + 1.0) * 0.5 * height);
        const uint8_t* px = &pixels[(size_t(y) * width + x) * 4];
        return std::vector<int>{px[0] > 127, px[1] > 127, px[2] > 127};
    };
    const std::vector<int> black{0, 0, 0}, redOnly{1, 0, 0}, greenOnly{0, 1, 0};
    const std::vector<uint8_t> first = frame();
    for (const Vector3f& position : at)
        EXPECT_EQ(colourAt(first, position), redOnly);

    const float green[4] = {0, 1, 0, 1};
    other->SetColor(FastPropertyName("_Color").index, green);
    // The origin is clear of all four starting places, so red there can only be the moved quad.
    const Vector3f moved(0.0f, 0.0f, 0.0f);
    objects[2]->GetTransform()->SetPosition(moved);
    // All three changes are made before one render, each on a different quad; quad 0 is left alone
    // as the control.
    renderers[3]->SetEnabled(false);
    const std::vector<uint8_t> second = frame();
    EXPECT_EQ(colourAt(second, at[0]), redOnly);
    EXPECT_EQ(colourAt(second, at[1]), greenOnly);
    // The old place must be empty as well, or the quad would have been drawn with its former
    // transform.
    EXPECT_EQ(colourAt(second, at[2]), black);
    EXPECT_EQ(colourAt(second, moved), redOnly);
    EXPECT_EQ(colourAt(second, at[3]), black);

    // The shared mesh edited: every quad draws the new vertices, 0.3 higher.
    const Vector3f raised[4] = {{-0.1f, 0.2f, 0}, {-0.1f, 0.4f, 0}, {0.1f, 0.4f, 0}, {0.1f, 0.2f, 0}};
    // The vertex count stays at four, so the indices set earlier still fit; only the bounds have
    // to be worked out again.
    ASSERT_TRUE(mesh->SetVertices(raised, 4));
    mesh->RecalculateBounds();
    const std::vector<uint8_t> third = frame();
    const Vector3f up(0.0f, 0.3f, 0.0f);
    // Quad 0 now spans y from 0.7 to 0.9, so its old centre at 0.5 shows the background.
    EXPECT_EQ(colourAt(third, at[0]), black);
    EXPECT_EQ(colourAt(third, at[0] + up), redOnly);
    // The recolouring and the move from the second frame must survive the mesh edit too.
    EXPECT_EQ(colourAt(third, at[1] + up), greenOnly);
    EXPECT_EQ(colourAt(third, moved + up), redOnly);
}

// A node's own values last for its draw only: the quads without a block draw
// in the material's red whatever block-carrying quad drew before them, in
// either order, and a block given or taken away between frames shows.
TEST_F(ForwardBatchingGLESTest, OwnValuesStayWithTheirNode)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Mesh* mesh = NewTestObject<Mesh>();
    const Vector3f p[4] = {{-0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}, {0.1f, -0.1f, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateBounds();
    Material* red = RedMaterial();
    // Nearer quads first: the blocks sit on every other one.
    const Vector3f at[4] = {{-0.6f, 0.5f, -1.0f}, {0.5f, 0.4f, -0.5f}, {-0.4f, -0.5f, 0.0f}, {0.6f, -0.5f, 0.5f}};
    // Kept in the order of the positions, so blocks can be given and taken away by index. The
    // camera is orthographic, so the differing depths do not shift where the quads appear.
    std::vector<MeshRenderer*> renderers;
    for (const Vector3f& position : at)
    {
        GameObject* go = MakeTestGameObject("Quad");
        go->GetTransform()->SetPosition(position);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(red->GetInstanceID(), 0);
        filter->SetSharedMeshObject(mesh);
        renderers.push_back(renderer);
    }
    // Gives a renderer its own colour, or takes its sheet away when the colour is null, after
    // which the material's red applies again.
    auto setBlock = [](MeshRenderer* renderer, const float colour[4])
    {
        if (colour == nullptr)
        {
            renderer->ReleasePropertySheet();
            return;
        }
        ShaderPropertySheet block(kMemTempAlloc);
        // The same property the material sets to red, so the block overrides it for this renderer.
        block.SetVector(FastPropertyName("_Color").index, colour);
        renderer->SetPropertyBlock(block);
    };
    const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
    setBlock(renderers[0], green);
    // Quad 2 keeps this block to the end of the test, which is why the third expected colour is
    // blue throughout.
    setBlock(renderers[2], blue);
    const double aspect = double(width) / double(height);
    // Renders a frame and returns one triple of channel flags per quad, in the order of the
    // positions.
    auto colours = [&]()
    {
        GetRenderManager().RenderCameras(0);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        std::vector<std::vector<int>> out;
        for (const Vector3f& position : at)
        {
            const int x = int((position.x / aspect + 1.0) * 0.5 * width);
            const int y = int((position.y + 1.0) * 0.5 * height);
            const uint8_t* px = &pixels[(size_t(y) * width + x) * 4];
            out.push_back({px[0] > 127, px[1] > 127, px[2] > 127});
        }
        return out;
    };
    const std::vector<int> redOnly{1, 0, 0}, greenOnly{0, 1, 0}, blueOnly{0, 0, 1};
    for (bool batching : {false, true})
    {
        // Names the mode in a failure message, since both passes run the same expectations.
        SCOPED_TRACE(batching ? "dynamic batching" : "node by node");
        SetForwardBuildDynamicBatching(batching);
        // The first pass ends with the green block on quad 1, so both quads are set again here to
        // start each pass from the same state.
        setBlock(renderers[0], green);
        setBlock(renderers[1], nullptr);
        // The inner parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(colours(), (std::vector<std::vector<int>>{greenOnly, redOnly, blueOnly, redOnly}));
        // The block moves to the next quad between frames.
        setBlock(renderers[0], nullptr);
        // Quads 0 and 1 have now swapped roles, so a colour left over from the earlier frame or
        // from a neighbouring node would show on one of them.
        setBlock(renderers[1], green);
        EXPECT_EQ(colours(), (std::vector<std::vector<int>>{redOnly, greenOnly, blueOnly, redOnly}));
    }
}
