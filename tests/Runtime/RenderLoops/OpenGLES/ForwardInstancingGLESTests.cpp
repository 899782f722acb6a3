// Instanced drawing through a camera on Mesa: the forward loop hands runs of
// mesh nodes whose pass has an instancing variant to instanced batches; the
// frame must be the one drawn node by node, in fewer draw calls. Nodes with
// their own colours share batches; one whose sheet holds a texture draws in
// a batch of its own.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <climits>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingModule.h"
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
// Eight instances a call.
const char* const kInstancedText =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in highp vec4 _glesVertex;\n"
    "uniform highp float zazav_BaseInstanceID;\n"
    "uniform highp mat4 zazav_MatrixVP;\n"
    "layout(std140) uniform ZazavInstancingProps { highp mat4 zazav_ObjectToWorldArray[8]; "
    "mediump vec4 _Color[8]; };\n"
    "flat out mediump vec4 vColor;\n"
    "void main() { int i = gl_InstanceID + int(zazav_BaseInstanceID);\n"
    "  gl_Position = zazav_MatrixVP * (zazav_ObjectToWorldArray[i] * _glesVertex); vColor = _Color[i]; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nflat in mediump vec4 vColor;\nout mediump vec4 c;\n"
    "void main() { c = vColor; }\n#endif\n";

// Sets up a GLES device and a small engine world with instancing initialized, and supplies a
// material whose single pass has both a plain and an instanced variant. Tests call Start, lay out
// quads that carry their own colours in property blocks, and render the same scene in two modes to
// compare pixels and draw statistics. They choose the mode by writing the instancing capability
// and then calling RefreshInstancingSupport, as the write alone does not update the copy kept by
// the instancing code. TearDown undoes the world and switches dynamic batching back on.
class ForwardInstancingGLESTest : public GLSLDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        // Created straight after the device; from here on TearDown knows there is a world to undo.
        scope = new ScopedTestGfxDevice(d);
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        SetScreenManager(new FixedSizeScreen(width, height));
        // Classes are registered inside this begin and finish pair, before any object of theirs is
        // made.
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
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        CreateGlobalShaderPassContext();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        mapper = NewTestObject<ScriptMapper>();
        // The mapper is itself a test object, so it can be made and put in its slot only once the
        // object world is finished.
        SetManagerInSlot(kManagerScriptMapper, mapper);
        // The device is up: the names and the capability copy.
        InitializeInstancing();
        d.BeginFrame();
        return d;
    }
    void TearDown() override
    {
        // Tests leave this global switch in either state, so it is reset whether or not Start
        // completed.
        SetForwardBuildDynamicBatching(true);
        if (scope != nullptr)
        {
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            ClearShaderPendingLists();
            // Objects go before the scene, the LOD groups and the pass context they were used
            // with, reversing the order in which Start built them.
            DestroyAllTestObjects();
            CleanupCullingGroups();
            UninstallCameraModule();
            ClearManagerContext();
            DestroyRendererScene();
            DestroyLODGroupManager();
            EndTestObjectWorld();
            DestroyGlobalShaderPassContext();
            SetScreenManager(nullptr);
            // Ends before the base class tears down the device that the scope refers to.
            delete scope;
            scope = nullptr;
        }
        GLSLDeviceTest::TearDown();
    }
    // One pass: a plain variant reading _Color and the MVP, and an
    // INSTANCING_ON variant reading both from the instance arrays.
    Material* InstancedMaterial()
    {
        SerializedShader parsed = GlslOnePassShader("Test/Instanced");
        SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
        // The flag is set by hand along with the variant, because this pass is put together in
        // code.
        pass.m_HasInstancingVariant = true;
        SerializedSubProgram plain;
        plain.m_GpuProgramType = kGpuProgramGLES3;
        const std::string plainText = GlslColorText("_Color");
        plain.m_Code.assign(plainText.begin(), plainText.end());
        // A copy keeps the program type; only the code and the keyword set differ between the two
        // variants.
        SerializedSubProgram instanced = plain;
        const std::string instancedText = kInstancedText;
        instanced.m_Code.assign(instancedText.begin(), instancedText.end());
        // The keyword sits on this variant alone, which is how the two are told apart when one is
        // selected.
        instanced.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON"));
        // Both program slots get the two variants in the same order, as each text holds the vertex
        // and the fragment part.
        for (int stage : {1, 2})
        {
            pass.m_Programs[stage].m_SubPrograms.push_back(plain);
            pass.m_Programs[stage].m_SubPrograms.push_back(instanced);
        }
        Shader* shader = NewTestObject<Shader>();
        shader->GetParsedForm() = parsed;
        shader->PrepareForParse();
        shader->AfterLoad(0);
        // No colour is set on the material; the tests give each renderer its own through a
        // property block.
        return Material::CreateMaterial(shader, 0);
    }

    // Owned here; null outside the span between Start and TearDown.
    ScopedTestGfxDevice* scope = nullptr;
    ScriptMapper* mapper = nullptr;
    int width = 0, height = 0;
};
} // namespace

// Draws twenty quads with instancing off and then on, and expects identical pixels from far fewer
// draw calls. One quad carries a texture in its sheet, which keeps it out of the shared batches.
TEST_F(ForwardInstancingGLESTest, InstancedNodesDrawTheSamePixelsAsSingleDrawsInFewerCalls)
{
    GfxDeviceGLES& d = Start();
    // Checked before anything else, since the test writes this capability itself later on and
    // could no longer tell what the context reported.
    ASSERT_TRUE(GetGraphicsCaps().hasInstancing) << "this Mesa context reports no instancing";
    ASSERT_TRUE(IsInstancingSupported());
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
    cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -5));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));

    // Square corners and grid steps are binary fractions, so the CPU and GPU
    // products of the transforms agree.
    Mesh* mesh = NewTestObject<Mesh>();
    // Quads are 0.125 wide on a grid of 0.25, so neighbours never touch and draw order cannot
    // affect the pixels.
    const float s = 0.0625f;
    const Vector3f p[4] = {{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateBounds();
    Material* material = InstancedMaterial();

    const int kNodes = 20;
    // Node 7 sits in column 2 of row 1, at (-0.25, -0.25), with plain coloured nodes before and
    // after it.
    const int kTextured = 7;
    ShaderTextureInfo texture;
    texture.ownTextureId = texture.reportedTextureId = GetDefaultTextureId(2);
    for (int i = 0; i < kNodes; ++i)
    {
        GameObject* go = MakeTestGameObject("Quad");
        // Five columns and four rows: node 19 has column 4 and row 3, which puts it at (0.25,
        // 0.25).
        go->GetTransform()->SetPosition(Vector3f(-0.75f + 0.25f * float(i % 5), -0.5f + 0.25f * float(i / 5), 0));
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetLightProbeUsage(0);
        filter->SetSharedMeshObject(mesh);
        ShaderPropertySheet block(kMemTempAlloc);
        // Red is at least 0.25, so no node is black and each counts as lit. Node 7, for example,
        // gets (1, 0.25, 1): 7 % 4 is 3, 7 / 4 is 1, and 7 is odd.
        const float color[4] = {float(i % 4) * 0.25f + 0.25f, float((i / 4) % 4) * 0.25f, float(i % 2), 1};
        block.SetVector(FastPropertyName("_Color").index, color);
        // A texture cannot go into the instance arrays.
        if (i == kTextured)
            block.SetTexture(FastPropertyName("_Unused").index, &texture);
        // Handed over only once the block is complete, including the texture of the one special
        // node.
        renderer->SetPropertyBlock(block);
    }

    auto frame = [&](bool instancing, int& calls)
    {
        // Dynamic batching stays off in both frames, so a drop in calls can only come from
        // instancing.
        SetForwardBuildDynamicBatching(false);
        GetGraphicsCaps().hasInstancing = instancing;
        // Must follow the write to the capability and come before the render, or the frame would
        // still be drawn in the previous mode.
        RefreshInstancingSupport();
        const GfxDrawStats before = d.GetFrameStats().draw;
        GetRenderManager().RenderCameras(0);
        // The statistics run on across renders, so the calls of this frame are the difference.
        calls = d.GetFrameStats().draw.calls - before.calls;
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    };
    int singleCalls = 0, instancedCalls = 0;
    const std::vector<uint8_t> single = frame(false, singleCalls);
    const std::vector<uint8_t> instanced = frame(true, instancedCalls);
    // Put back once both frames are drawn; the capability was asserted to be true at the start of
    // the test.
    GetGraphicsCaps().hasInstancing = true;
    RefreshInstancingSupport();

    // Nineteen coloured nodes in batches of at most eight (one or two runs,
    // split where the textured node sorts) and the textured one alone.
    EXPECT_GE(singleCalls, kNodes);
    // Nineteen nodes in one run make batches of 8, 8 and 3, which with the textured node is four
    // calls. A split into runs of 9 and 10 needs two batches each, so five calls, and no other
    // split into two runs needs more.
    EXPECT_GE(instancedCalls, 4);
    EXPECT_LE(instancedCalls, 5);

    size_t differing = 0, lit = 0;
    for (size_t i = 0; i < single.size(); i += 4)
    {
        differing += single[i] != instanced[i] || single[i + 1] != instanced[i + 1] || single[i + 2] != instanced[i + 2];
        lit += single[i] != 0 || single[i + 1] != 0 || single[i + 2] != 0;
    }
    // More than 320 lit pixels, an average above 16 a node, so agreement between nearly empty
    // frames cannot pass.
    EXPECT_GT(lit, size_t(kNodes) * 16);
    // Every node shows its own colour at its centre.
    const double aspect = double(width) / double(height);
    for (int i = 0; i < kNodes; ++i)
    {
        const float x = -0.75f + 0.25f * float(i % 5), y = -0.5f + 0.25f * float(i / 5);
        // Byte offset of the pixel at the node's centre. In a square target of 100 by 100, x =
        // 0.25 gives 1.25 * 0.5 * 100 = 62.5, cut to column 62, and y = -0.5 gives row 25.
        const size_t at = (size_t(int((y + 1.0) * 0.5 * height)) * width + size_t((x / aspect + 1.0) * 0.5 * width)) * 4;
        // The expected byte is rounded, not cut: a red of 0.5 is 127.5 and becomes 128, and 0.25
        // is 63.75 and becomes 64.
        EXPECT_EQ(instanced[at], uint8_t(std::lround((float(i % 4) * 0.25f + 0.25f) * 255))) << i;
        EXPECT_EQ(instanced[at + 2], i % 2 != 0 ? 255 : 0) << i;
    }
    // Checked over the whole frame, so edges, gaps and the green channel are covered as well as
    // the centres.
    EXPECT_EQ(differing, 0u) << "instanced frame differs from the single draws";
}

// Without instancing, nodes whose own values differ never share a dynamic
// batch (it would draw them all with the first node's values); equal values
// still batch.
TEST_F(ForwardInstancingGLESTest, DynamicBatchesKeepToNodesWithEqualValues)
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
    const float s = 0.0625f;
    const Vector3f p[4] = {{-s, -s, 0}, {-s, s, 0}, {s, s, 0}, {s, -s, 0}};
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(p, 4));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateBounds();
    Material* material = InstancedMaterial();
    for (int i = 0; i < 8; ++i)
    {
        GameObject* go = MakeTestGameObject("Quad");
        // A single row from x = -0.75 in steps of 0.25, so equal colours stand next to each other.
        go->GetTransform()->SetPosition(Vector3f(-0.75f + 0.25f * float(i), 0, 0));
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetLightProbeUsage(0);
        filter->SetSharedMeshObject(mesh);
        // Four red, then four green; hashed, so equal values are known equal.
        ShaderPropertySheet block(kMemTempAlloc);
        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
        // Nodes 0 to 3 are red and 4 to 7 are green, so there are two groups of equal values.
        block.SetVector(FastPropertyName("_Color").index, i >= 4 ? green : red);
        // The hash has to come after the colour is set, or it would not cover it.
        block.ComputeHash();
        renderer->SetPropertyBlock(block);
    }
    // Off for both frames; the pass has an instanced variant, and with instancing on these nodes
    // would go to instanced batches instead of the dynamic path under test.
    GetGraphicsCaps().hasInstancing = false;
    RefreshInstancingSupport();
    // Renders with dynamic batching on or off and reports how many dynamic batches this frame
    // added.
    auto frame = [&](bool batching, int& batches)
    {
        SetForwardBuildDynamicBatching(batching);
        const GfxDrawStats before = d.GetFrameStats().draw;
        GetRenderManager().RenderCameras(0);
        batches = d.GetFrameStats().draw.dynamicBatches - before.dynamicBatches;
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    };
    int batchesAlone = 0, batches = 0;
    const std::vector<uint8_t> alone = frame(false, batchesAlone);
    const std::vector<uint8_t> batched = frame(true, batches);
    GetGraphicsCaps().hasInstancing = true;
    RefreshInstancingSupport();
    EXPECT_EQ(batchesAlone, 0);
    // One batch for the four red nodes and one for the four green. A single batch would mean
    // colours had been mixed, and more than two that equal values had been kept apart.
    EXPECT_EQ(batches, 2);
    size_t differing = 0, red = 0, green = 0;
    for (size_t i = 0; i < alone.size(); i += 4)
    {
        // Counts a pixel once if any colour channel differs between the frames.
        differing += alone[i] != batched[i] || alone[i + 1] != batched[i + 1] || alone[i + 2] != batched[i + 2];
        red += batched[i] > 200;
        green += batched[i + 1] > 200;
    }
    // Both colours must be present: a batch drawn wholly with its first node's values would lose
    // the other one.
    EXPECT_GT(red, 0u);
    EXPECT_GT(green, 0u);
    EXPECT_EQ(differing, 0u) << "batched frame differs from the single draws";
}
