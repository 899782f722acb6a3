// An overlay canvas drawn batched through the OpenGL ES device on Mesa
// (surfaceless, llvmpipe) equals, pixel for pixel, the same elements drawn
// one at a time in hierarchy order: 200 half-transparent quads, some
// overlapping, some apart, in 3 materials and 4 textures. Batching may only
// regroup what no overlap orders.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuilding.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

using namespace ShaderLab;

namespace
{
// Vertex colour times the texture times the material's tint, blended over
// what is there.
const char* kCanvasShader =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\nin highp vec2 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "out lowp vec4 color;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; uv = _glesMultiTexCoord0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp sampler2D _MainTex;\nuniform lowp vec4 _Tint;\nin lowp vec4 color;\nin highp vec2 uv;\n"
    "out lowp vec4 c;\n"
    "void main() { c = color * texture(_MainTex, uv) * _Tint; }\n"
    "#endif\n";

constexpr int kElements = 200;

// Sets up a real OpenGL ES device with everything an overlay canvas needs to be drawn: a blending
// shader, three tinted materials, four one-colour textures and a 20 by 20 quad. The test places
// its elements, draws them batched through Draw, then draws them again singly and compares the two
// images. SetUp depends on its order, from registries and classes to the device and then the
// shader, materials and textures built on it. TearDown runs the other way and deletes the device
// last.
class CanvasBatchPixelsGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be in the environment before the display is first opened, because Mesa reads it
        // when it picks its driver.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(EglDisplayAvailable());
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterMeshModuleClasses();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        // Raised to the limit so that no subshader is ruled out for its level of detail.
        SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();

        SerializedShader parsed = GlslOnePassShader("Test/Canvas");
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = 8.0f; // always
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        // This blend makes drawing order visible. At alpha 0.6 over the 0.2 grey, red and then
        // green leaves a red channel of 0.4 * 0.68 = 0.272, while green and then red leaves 0.6 +
        // 0.4 * 0.08 = 0.632. A wrongly swapped overlapping pair therefore changes pixels.
        state.rtBlend[0].srcBlend.val = 5.0f;   // source alpha
        state.rtBlend[0].destBlend.val = 10.0f; // one minus source alpha
        state.rtBlend[0].srcBlendAlpha.val = 1.0f;
        state.rtBlend[0].destBlendAlpha.val = 10.0f;
        // The shader has to declare both properties, so that the materials' tint and the elements'
        // texture have something to bind to.
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        SerializedProperty tint;
        tint.m_Name = "_Tint";
        tint.m_Type = kSerializedPropertyColor;
        tint.m_DefValue[0] = tint.m_DefValue[1] = tint.m_DefValue[2] = tint.m_DefValue[3] = 1;
        parsed.m_PropInfo.m_Props.push_back(tint);
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader("Test/Canvas", parsed, {{kCanvasShader, {}, ""}}), 0);
        shader->AfterLoad(0);
        // Stops here if the shader did not build, since later comparisons of two images without
        // quads would agree.
        ASSERT_TRUE(shader->IsSupported());

        const float tints[3][4] = {{1, 1, 1, 1}, {1, 0.5f, 0.5f, 1}, {0.5f, 1, 0.5f, 1}};
        for (const float* t : tints)
        {
            Material* m = Material::CreateMaterial(shader, 0);
            m->SetColor(PropertyNameToID("_Tint"), t);
            materials.push_back(m);
        }
        const ColorRGBAf colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (const ColorRGBAf& c : colours)
        {
            Texture2D* t = NewTestObject<Texture2D>();
            ASSERT_TRUE(t->InitTexture(2, 2, 4, 0));
            // All four texels are alike, so filtering and texture coordinates cannot add
            // differences between the two images.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    t->SetPixel(0, x, y, c);
            t->Apply(false, false);
            textures.push_back(t);
        }
        quad = NewTestObject<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}};
        ASSERT_TRUE(quad->SetVertices(corners, 4));
        const float uv[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        ASSERT_TRUE(quad->SetUv(0, uv, 2, 4));
        const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
        ASSERT_TRUE(quad->SetIndicesFromInt32(indices, 6, 0, 0, true));

        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        // The screen takes the real display's size, so the canvas is fitted to the very surface
        // that is read back.
        width = display->Width();
        height = display->Height();
        SetScreenManager(new FixedSizeScreen(width, height));
    }
    void TearDown() override
    {
        // Everything that may own device resources is released while the device is still set; only
        // then is it unset and deleted.
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        CleanupTextureState();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }

    // Draws one whole frame from a fresh clear and returns it as four bytes per pixel.
    // WillRenderCanvases must come before the draw, as it brings the batches up to date with the
    // elements.
    std::vector<uint8_t> Draw()
    {
        const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
        device->Clear(kGfxClearAll, grey, 1.0f, 0);
        UI::GetCanvasManager().WillRenderCanvases();
        UI::GetCanvasManager().DrawOverlayCanvases(0);
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }

    // Owned by the fixture through a plain pointer and deleted in TearDown.
    GfxDeviceGLES* device = nullptr;
    std::vector<Material*> materials;
    std::vector<Texture2D*> textures;
    Mesh* quad = nullptr;
    int width = 0, height = 0;
};
} // namespace

TEST_F(CanvasBatchPixelsGLES, BatchedEqualsEachElementAloneInHierarchyOrder)
{
    UI::Canvas* canvas = NewTestObject<UI::Canvas>();
    canvas->m_RenderMode = UI::kScreenSpaceOverlay;
    GameObject* root = MakeTestGameObject("canvas", nullptr, canvas);
    std::vector<UI::CanvasRenderer*> elements;
    for (int i = 0; i < kElements; ++i)
    {
        UI::CanvasRenderer* r = NewTestObject<UI::CanvasRenderer>();
        GameObject* go = MakeTestGameObject("element", root, r);
        // Rows of 10: every third element overlaps the one before it, the
        // others stand apart.
        const float x = float((i % 10) * 30 + (i % 3 == 0 ? -12 : 0)) + 20, y = float((i / 10) * 30) + 10;
        go->GetTransform()->SetLocalPosition(Vector3f(x, y, 0));
        r->SetMesh(quad);
        r->SetMaterialCount(1);
        // An element that overlaps the one before it has material 0 and its neighbour material 2,
        // so the two can never share a batch and their order must be kept.
        r->SetMaterial(materials[size_t(i % 3)], 0);
        // The texture changes every third element, so 12 elements in a row cover all 12 pairs of
        // material and texture.
        r->SetTexture(textures[size_t((i / 3) % 4)]);
        const float colour[4] = {1, 1, 1, 0.6f};
        r->SetColor(colour);
        r->FindCanvas();
        elements.push_back(r);
    }
    // The counter is a running total, so the frame's own draws are the difference around it.
    const int64_t drawsBefore = UI::GetCanvasDrawCounters().overlayDraws;
    const std::vector<uint8_t> batched = Draw();
    const int64_t batchedDraws = UI::GetCanvasDrawCounters().overlayDraws - drawsBefore;
    // The batch data may be read only once the canvas's jobs are complete.
    canvas->CompleteBatchJobs();
    const int32_t batches = canvas->GetBatchData().usedBatches;
    EXPECT_EQ(batchedDraws, batches); // one pass, one draw per batch
    // Fewer than 50 batches for 200 elements, which shows that elements apart from each other were
    // really merged.
    EXPECT_LT(batches, kElements / 4);
    EXPECT_GE(batches, 12); // 3 materials x 4 textures at least

    // The reference: one element at a time, in hierarchy order, over the
    // same clear (no clear in between).
    const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
    device->Clear(kGfxClearAll, grey, 1.0f, 0);
    // All elements are hidden first, so that each pass below shows exactly one.
    for (UI::CanvasRenderer* r : elements)
        r->SetCull(true);
    for (UI::CanvasRenderer* r : elements)
    {
        r->SetCull(false);
        // Runs for each element because the cull change has to reach the batches before the draw.
        // Each pass blends over the result of those before it, which gives plain hierarchy order.
        UI::GetCanvasManager().WillRenderCanvases();
        UI::GetCanvasManager().DrawOverlayCanvases(0);
        r->SetCull(true);
    }
    std::vector<uint8_t> alone(size_t(width) * size_t(height) * 4);
    ASSERT_TRUE(device->ReadPixels(0, 0, width, height, alone.data()));

    size_t differing = 0, coloured = 0;
    for (size_t p = 0; p < batched.size(); p += 4)
    {
        // Each comparison adds 0 or 1, so this counts pixels and not channels. Alpha is left out.
        differing += batched[p] != alone[p] || batched[p + 1] != alone[p + 1] || batched[p + 2] != alone[p + 2];
        // The clear colour has three equal channels and so does not count; only pixels reached by
        // a quad do.
        coloured += batched[p] != batched[p + 1] || batched[p + 1] != batched[p + 2];
    }
    EXPECT_EQ(differing, 0u);
    // Guards against two equal but empty images: at least 20,000 pixels must be coloured, about a
    // quarter of the 400 square units of each quad.
    EXPECT_GT(coloured, size_t(kElements) * 100); // the quads did draw
}
