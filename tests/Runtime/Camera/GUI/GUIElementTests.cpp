// GUI textures and layers on a recording device: draw order and hit tests,
// screen rectangles, the nine-slice mesh, DrawGUITexture's checks and the
// scale of padded textures.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/shaders/ShaderFixtureWriter.h"

using namespace ShaderLab;

namespace
{
// A fixed 800 by 600 screen, so that normalized positions and sizes turn into pixel values the
// tests can state outright: x 0.5 is pixel 400.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Matches the recorded vertex bytes one for one: 12 for the position, 4 for the colour and 8 for
// the texture coordinates, 24 in all without padding. VerticesOf copies raw memory into it, so a
// changed or reordered field would misread every draw.
struct Vertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

} // namespace

// Builds a small engine world around a recording device for each test: globals and classes first,
// then the scene managers, then a script mapper holding a two-pass GUI shader. Tests make
// textures, cameras and GUI elements with the helpers, draw, and read the recorder's draws.
// TearDown empties the world before it takes the globals away.
class GUIElementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are global and a test may change them, as the padded texture test does with
        // npot; TearDown puts this copy back.
        savedCaps = GetGraphicsCaps();
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new FixedScreen);
        // The classes are registered between BeginTestObjectWorld and FinishTestObjectWorld; the
        // first test object, the mapper, is made only after that.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        ScriptMapper::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRenderersModuleClasses();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        SetMasterTextureLimit(0, false);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        // Two passes are what the tests count on: an element drawn once leaves two draws on the
        // recorder, and pass number 3 is out of range.
        guiShader = MakeGUIShader(2);
        mapper->AddShader(guiShader->GetInstanceID(), "Hidden/Internal-GUITexture");
    }
    void TearDown() override
    {
        // Emptied before the objects go, so that the slot never points at a destroyed mapper.
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        CleanupTextureState();
        SetScreenManager(nullptr);
        // The device scope ends only after the objects and the texture state are gone. The device
        // itself is a member of the fixture and outlives the scope.
        delete m_Scope;
        GetGraphicsCaps() = savedCaps;
    }

    // Builds a shader with the given number of equal passes, writes it out in serialized form and
    // reads it back, so the runtime shader comes from AfterLoad as for loaded data. At least one
    // pass is made, even when passes is 0.
    Shader* MakeGUIShader(int passes)
    {
        SerializedShader parsed = GlslOnePassShader("Hidden/Internal-GUITexture");
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
        // Holds one variant list per pass and has to grow in step with m_Passes; the loop adds to
        // both.
        std::vector<std::vector<GlslVariantDesc>> perPass(1, {color});
        for (int i = 1; i < passes; ++i)
        {
            parsed.m_SubShaders[0].m_Passes.push_back(parsed.m_SubShaders[0].m_Passes[0]);
            perPass.push_back({color});
        }
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("Hidden/Internal-GUITexture", parsed, {perPass}), 0);
        shader->AfterLoad(0);
        EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        return shader;
    }

    // Only the size and the mip flag matter to the tests; no pixels are written here, so the
    // contents must not be relied on.
    Texture2D* MakeTexture(int w, int h, bool mips = false)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, 4, mips ? 1u : 0u, 1, -1, 0));
        t->Apply(false, false);
        return t;
    }

    // The layer sits on the camera's own game object, where the hit test later finds it with
    // QueryComponent.
    Camera* MakeCameraWithLayer()
    {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        GameObject* go = MakeTestGameObject("Camera", nullptr, camera);
        GUILayer* layer = NewTestObject<GUILayer>();
        go->AddComponentInternal(layer);
        return camera;
    }

    // Position and scale are fractions of the screen, with the position at the element's centre.
    // The element joins the manager last, once its texture, layer and transform are set.
    GUITexture* MakeGUITexture(const char* name, Texture* texture, const Vector3f& position, const Vector3f& scale,
                               int layer = 0)
    {
        GUITexture* gui = NewTestObject<GUITexture>();
        gui->Reset();
        gui->SetTexture(texture);
        GameObject* go = MakeTestGameObject(name, nullptr, gui);
        go->SetLayer(layer);
        go->GetTransform()->SetLocalPosition(position);
        go->GetTransform()->SetLocalScale(scale);
        gui->AddToManager();
        return gui;
    }

    // The draw must hold at least vertexCount * sizeof(Vertex) bytes, since the copy does not
    // check the length.
    std::vector<Vertex> VerticesOf(const RecordingDynamicVBO::Draw& draw)
    {
        std::vector<Vertex> out(draw.vertexCount);
        std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(Vertex));
        return out;
    }

    RecordingGfxDevice device;
    GraphicsCaps savedCaps;
    ScriptMapper* mapper = nullptr;
    Shader* guiShader = nullptr;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
};

TEST_F(GUIElementTest, DrawnByLocalZAndHitByTheNearest)
{
    Camera* camera = MakeCameraWithLayer();
    Texture2D* tex = MakeTexture(16, 16);
    // Added z 2 first: the draw order comes from z, not from the registry.
    MakeGUITexture("far", tex, Vector3f(0.25f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1));
    // Centred at 400 and 400 wide, this one spans x 200 to 600, while "far" spans 0 to 400. Their
    // different left edges tell them apart in the recorded draws.
    MakeGUITexture("near", tex, Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    GUITexture* hidden = MakeGUITexture("layer2", tex, Vector3f(0.5f, 0.5f, 5), Vector3f(1, 1, 1), 2);

    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    const auto& draws = device.Recorder().draws;
    // Two passes per element; each element one 16-vertex, 54-index chunk.
    ASSERT_EQ(draws.size(), 6u);
    for (const auto& d : draws)
    {
        EXPECT_EQ(d.vertexCount, 16u);
        EXPECT_EQ(d.indexCount, 54u);
        EXPECT_EQ(d.channelMask, 0x0Du);
    }
    // z 1 (centred at x 400) before z 2 (centred at x 200), then layer 2.
    EXPECT_FLOAT_EQ(VerticesOf(draws[0])[0].x, 200);
    // Each element takes two draws in a row, so draws 0, 2 and 4 are the first passes of the three
    // elements. "far" and the layer 2 element both start at x 0: 200 - 200 and 400 - 400.
    EXPECT_FLOAT_EQ(VerticesOf(draws[2])[0].x, 0);
    EXPECT_FLOAT_EQ(VerticesOf(draws[4])[0].x, 0);

    // Both z 1 and z 2 contain (300, 300): the greater z wins; the layer-2
    // element, though drawn and nearest, never hits.
    GUILayer* layer = camera->GetGameObject().QueryComponent<GUILayer>();
    GUIElement* hit = layer->HitTest(Vector2f(300, 300));
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->GetGameObject().GetName(), "far");
    EXPECT_NE(hit, static_cast<GUIElement*>(hidden));
    // Only the layer 2 element, which fills the screen, covers this point, so null shows that it
    // is skipped and not merely outranked.
    EXPECT_EQ(layer->HitTest(Vector2f(790, 10)), nullptr);

    // Culled by the camera's mask: not drawn.
    camera->SetCullingMask(~(1u << 2));
    device.Recorder().draws.clear();
    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    // Two elements are left, at two passes each.
    EXPECT_EQ(device.Recorder().draws.size(), 4u);
    // Removal takes effect at the next draw.
    hidden->RemoveFromManager();
    // With the mask open again, the count of 4 can only come from the removal.
    camera->SetCullingMask(~0u);
    device.Recorder().draws.clear();
    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    EXPECT_EQ(device.Recorder().draws.size(), 4u);
}

TEST_F(GUIElementTest, InsetPlacesAPixelSquareAndBordersSliceIt)
{
    Texture2D* tex = MakeTexture(64, 32);
    // A zero scale leaves the size to the inset alone: x is 0.5 * 800 - 32 = 368 and y is 0.5 *
    // 600 - 32 = 268, each 64 long.
    GUITexture* gui = MakeGUITexture("square", tex, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0));
    gui->SetPixelInset(GUIRect{-32, -32, 64, 64});
    const GUIRect camera{0, 0, 800, 600};
    const GUIRect r = gui->GetScreenRect(camera);
    EXPECT_FLOAT_EQ(r.x, 368);
    EXPECT_FLOAT_EQ(r.y, 268);
    EXPECT_FLOAT_EQ(r.width, 64);
    EXPECT_FLOAT_EQ(r.height, 64);

    // The order is left, right, top, bottom, in texture pixels. The columns fall at 368 + 8 = 376
    // and 432 - 16 = 416, the rows at 268 + 2 = 270 and 332 - 4 = 328. The bottom border comes
    // first in ys because y grows upwards.
    gui->SetBorders(8, 16, 4, 2);
    gui->Draw(camera, GetDefaultPassContext());
    ASSERT_FALSE(device.Recorder().draws.empty());
    const std::vector<Vertex> v = VerticesOf(device.Recorder().draws[0]);
    const float xs[4] = {368, 376, 416, 432}, us[4] = {0, 8.0f / 64, 1 - 16.0f / 64, 1};
    const float ys[4] = {268, 270, 328, 332}, vs[4] = {0, 2.0f / 32, 1 - 4.0f / 32, 1};
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            // The 16 vertices run row by row from the lowest y, so row 1, column 2 is vertex 6, at
            // (416, 270).
            const Vertex& p = v[row * 4 + c];
            EXPECT_FLOAT_EQ(p.x, xs[c]);
            EXPECT_FLOAT_EQ(p.y, ys[row]);
            EXPECT_FLOAT_EQ(p.u, us[c]);
            EXPECT_FLOAT_EQ(p.v, vs[row]);
            EXPECT_EQ(p.color[0], 128);
            EXPECT_EQ(p.color[3], 128);
        }
}

TEST_F(GUIElementTest, DrawGUITextureChecksItsArguments)
{
    Texture2D* tex = MakeTexture(8, 8);
    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPassCount(), 2);
    {
        // Each capture has its own block, so its count covers a single call.
        LogCapture log;
        DrawGUITexture(GUIRect{0, 0, 10, 10}, nullptr, ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1u);
    }
    {
        LogCapture log;
        DrawGUITexture(GUIRect{0, 0, 10, 10}, tex, ColorRGBA32(255, 255, 255, 255), material, 3);
        EXPECT_EQ(log.Count("Invalid pass number (3) for Graphics.DrawTexture. Material=" +
                            std::string(material->GetName()) + ", npasses=2"),
                  1u);
        // Nothing has cleared the recorder, so this shows that neither the null texture nor the
        // bad pass number led to a draw.
        EXPECT_TRUE(device.Recorder().draws.empty());
    }
    // One pass, then all of them; a plain quad of 4 vertices and 6 indices.
    DrawGUITexture(GUIRect{10.4f, 20.6f, 30, 40}, tex, ColorRGBA32(255, 0, 0, 255), material, 1);
    ASSERT_EQ(device.Recorder().draws.size(), 1u);
    EXPECT_EQ(device.Recorder().draws[0].vertexCount, 4u);
    EXPECT_EQ(device.Recorder().draws[0].indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    const std::vector<Vertex> v = VerticesOf(device.Recorder().draws[0]);
    // Corners land on whole pixels: the x edges 10.4 and 40.4 come out as 10 and 40, the y edges
    // 20.6 and 60.6 as 21 and 61. Vertex 0 has the larger y and vertex 3 the smaller.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 61);
    EXPECT_FLOAT_EQ(v[3].x, 40);
    EXPECT_FLOAT_EQ(v[3].y, 21);
    DrawGUITexture(GUIRect{0, 0, 10, 10}, tex, 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255));
    // Without a material and pass both passes are drawn, which adds two to the one draw before.
    // The borders of 1 turn the quad into nine, hence 9 * 6 = 54 indices.
    EXPECT_EQ(device.Recorder().draws.size(), 3u);
    EXPECT_EQ(device.Recorder().draws[2].indexCount, 54u);
}

TEST_F(GUIElementTest, PaddedTexturesDrawWithTheirUsedPart)
{
    // Has to come before the textures are made: with it at 0, a 100 by 60 texture gets 128 by 64
    // on the device.
    GetGraphicsCaps().npot = 0;
    Texture2D* plain = MakeTexture(100, 60);
    ASSERT_EQ(plain->GetGPUWidth(), 128);
    ASSERT_EQ(plain->GetGPUHeight(), 64);
    Vector2f s = GUITextureScale(*plain, 0);
    EXPECT_FLOAT_EQ(s.x, 100.0f / 128);
    EXPECT_FLOAT_EQ(s.y, 60.0f / 64);
    Texture2D* mipped = MakeTexture(100, 60, true);
    ASSERT_GT(mipped->CountMipmaps(), 1);
    s = GUITextureScale(*mipped, 1);
    // Level 1 halves the used size and the padded size alike, so the ratios stay at 0.78125 and
    // 0.9375.
    EXPECT_FLOAT_EQ(s.x, 50.0f / 64);
    EXPECT_FLOAT_EQ(s.y, 30.0f / 32);
    Texture2D* pow2 = MakeTexture(64, 32);
    s = GUITextureScale(*pow2, 0);
    // A power-of-two texture has no padding, so its used part is the whole.
    EXPECT_FLOAT_EQ(s.x, 1);

    // The element's sheet takes the scale at its first draw.
    GUITexture* gui = MakeGUITexture("padded", plain, Vector3f(0.5f, 0.5f, 0), Vector3f(0.1f, 0.1f, 1));
    gui->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    const ShaderPropertySheet* sheet = gui->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    const int mainTex = PropertyNameToID("_MainTex");
    const ShaderTextureValue* value = sheet->GetTextureValue(sheet->FindTexture(mainTex));
    // Besides the scale, the sheet must name the element's own texture under _MainTex.
    EXPECT_EQ(value->textureId, int32_t(plain->GetTextureID()));
}
