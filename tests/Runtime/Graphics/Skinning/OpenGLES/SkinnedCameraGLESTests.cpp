// A skinned quad rendered by a camera on Mesa: the render manager culls the
// renderer, the forward loop draws its node with an unlit colour shader, and
// the frame shows the quad where its bones put it.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <climits>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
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
// Setup lives in Start, which the test calls itself, so a non-null scope is what tells TearDown
// that there is anything to undo.
class SkinnedCameraGLESTest : public GLSLDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        // Rebuilt after the device is put in place, so no vertex format made earlier is carried
        // over to it.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        GlesDisplay* display = GetMainGlesDisplay();
        // The size comes from the real display, so the screen, the camera's aspect and the pixel
        // read-back agree.
        width = display->Width();
        height = display->Height();
        SetScreenManager(new FixedSizeScreen(width, height));
        // Class registration has to fall between this call and FinishTestObjectWorld. Objects such
        // as the script mapper are created only after that.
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
        SkinnedMeshRenderer::RegisterClass();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        // Lifts the global LOD limit so that no subshader is passed over because of it.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        CreateGlobalShaderPassContext();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        d.BeginFrame();
        return d;
    }
    void TearDown() override
    {
        if (scope != nullptr)
        {
            // Objects go first, while the scene and managers they may still refer to exist. The
            // managers follow, then the object world, and the device scope last.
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
            delete scope;
            scope = nullptr;
        }
        GLSLDeviceTest::TearDown();
    }
    // Assembles a one-pass shader in memory, loads it and sets its colour to pure red, which the
    // pixel test can tell from the black background.
    Material* RedMaterial()
    {
        SerializedShader parsed = GlslOnePassShader("Test/SkinnedRed");
        SerializedSubProgram sub;
        sub.m_GpuProgramType = kGpuProgramGLES3;
        const std::string text = GlslColorText("_Color");
        sub.m_Code.assign(text.begin(), text.end());
        // The same subprogram goes under program indices 1 and 2, so its one text has to serve
        // both.
        parsed.m_SubShaders[0].m_Passes[0].m_Programs[1].m_SubPrograms.push_back(sub);
        parsed.m_SubShaders[0].m_Passes[0].m_Programs[2].m_SubPrograms.push_back(sub);
        Shader* shader = NewTestObject<Shader>();
        shader->GetParsedForm() = parsed;
        // The parsed form must be filled in before this and AfterLoad, which work from it, and the
        // material is made only once the shader is loaded.
        shader->PrepareForParse();
        shader->AfterLoad(0);
        Material* m = Material::CreateMaterial(shader, 0);
        const float red[4] = {1, 0, 0, 1};
        m->SetColor(FastPropertyName("_Color").index, red);
        return m;
    }

    ScopedTestGfxDevice* scope = nullptr;
    ScriptMapper* mapper = nullptr;
    int width = 0, height = 0;
};
} // namespace

// Checks skinning by position: it works out in world units where the bones should put the quad,
// converts that rectangle to pixels, and compares it with the rendered frame.
TEST_F(SkinnedCameraGLESTest, ACameraDrawsTheQuadWhereItsBonesPutIt)
{
    GfxDeviceGLES& d = Start();
    // An orthographic camera 5 units before the origin looking down +z, one
    // unit of half height.
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    // Clearing to solid black means a red pixel can come only from the quad.
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    // A unit square at the origin; its left edge follows bone 0, its right
    // edge bone 1, both moved up by 0.5 and bone 1 also right by 0.25.
    Mesh* mesh = NewTestObject<Mesh>();
    // Vertices 0 and 1 form the left edge and 2 and 3 the right. The weight loop below relies on
    // this order.
    const Vector3f p[4] = {{0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    // With identity bind poses, each bone's world transform applies directly to the vertices.
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindposes(poses, 2);
    BoneInfluence w[4];
    for (int i = 0; i < 4; ++i)
    {
        w[i].boneIndex[0] = i < 2 ? 0 : 1;
        // One full weight per vertex, so each edge moves rigidly with its own bone.
        w[i].weight[0] = 1.0f;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(w, 4));
    mesh->RecalculateBounds();
    mesh->AfterLoad(0);
    GameObject* b0 = MakeTestGameObject("Bone0");
    b0->GetTransform()->SetPosition(Vector3f(0, 0.5f, 0));
    GameObject* b1 = MakeTestGameObject("Bone1");
    // The right edge lands at x = 0.5 + 0.25 = 0.75, and both edges span y from 0.5 to 1.0.
    b1->GetTransform()->SetPosition(Vector3f(0.25f, 0.5f, 0));

    GameObject* go = MakeTestGameObject("Skinned");
    SkinnedMeshRenderer* r = NewTestObject<SkinnedMeshRenderer>();
    go->AddComponentInternal(r);
    r->SetMaterialCount(1);
    r->SetMaterial(RedMaterial()->GetInstanceID(), 0);
    r->SetMesh(mesh);
    // The bones move the quad out of the bounds stored in the mesh, which cover y from 0 to 0.5.
    // With this on, the bounds used for culling follow the bones.
    r->SetUpdateWhenOffscreen(true);
    dynamic_array<PPtr<Transform>> bones;
    // The order must match the bone indices in the weights and the bind poses: entry 0 is the left
    // bone, entry 1 the right.
    bones.push_back(PPtr<Transform>(b0->GetTransform()->GetInstanceID()));
    bones.push_back(PPtr<Transform>(b1->GetTransform()->GetInstanceID()));
    r->SetBones(bones);
    r->AfterLoad(0);

    GetRenderManager().RenderCameras(0);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    ASSERT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));

    // World x in [0, 0.75] and y in [0.5, 1.0]; the view spans
    // [-aspect, aspect] x [-1, 1].
    const double aspect = double(width) / double(height);
    // Maps world units to pixel positions. In a 200 by 100 view the aspect is 2, so x = 0.75 gives
    // (0.375 + 1) * 0.5 * 200 = 137.5, and y = 0.5 gives row 75, counted from the bottom as the
    // read-back is.
    auto column = [&](double x) { return (x / aspect + 1.0) * 0.5 * width; };
    auto row = [&](double y) { return (y + 1.0) * 0.5 * height; };
    size_t lit = 0, stray = 0, expected = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Sampled at the pixel's centre, hence the half.
            const double cx = x + 0.5, cy = y + 0.5;
            const double left = column(0.0), right = column(0.75), bottom = row(0.5), top = row(1.0);
            // Rounding decides whether a pixel on an edge is filled, so centres within one pixel
            // of an edge line are left out. The lines run across the whole image, so this also
            // skips some pixels far from the quad.
            if (std::fabs(cx - left) < 1 || std::fabs(cx - right) < 1 || std::fabs(cy - bottom) < 1 ||
                std::fabs(cy - top) < 1)
                continue;
            const bool inside = cx > left && cx < right && cy > bottom && cy < top;
            const uint8_t* px = &pixels[(size_t(y) * width + x) * 4];
            // Loose thresholds leave room for colour rounding.
            const bool red = px[0] > 200 && px[1] < 50 && px[2] < 50;
            expected += inside;
            lit += red && inside;
            stray += red && !inside;
        }
    // Without this, an empty rectangle would pass the next check with 0 equal to 0.
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(lit, expected);
    // Catches a quad drawn in the wrong place: left unskinned, it would light y from 0 to 0.5,
    // below the expected area.
    EXPECT_EQ(stray, 0u);
}
