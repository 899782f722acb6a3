/*
 * Builds an object world on a recording graphics device for each overlay test and takes it apart
 * afterwards. OverlayTest::SetUp installs the device, the registries, a fixed screen and the
 * classes, then the managers and a script mapper that knows the GUI shader. The Make helpers
 * create shaders, textures, cameras and GUI elements in that world, and what gets drawn is kept in
 * the recorder of `device`, where VerticesOf decodes it. A derived fixture calls the base SetUp
 * first and the base TearDown last, because its own objects live in this world.
 */
#pragma once

// Cameras, GUI elements and halos on a recording device: the object world
// with the camera module, textures and the shader name map holding a
// two-pass "Hidden/Internal-GUITexture".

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
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"


using namespace ShaderLab;

namespace overlay_test
{
// A constant 800 x 600, so tests can state positions in pixels.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// A 24-byte vertex with its colour as four separate bytes. The size serves as the stride when
// recorded draws are decoded, so it has to match what the GUI code writes.
struct Vertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

} // namespace overlay_test
using overlay_test::Vertex;

class OverlayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Taken before the test device is installed and put back after it is deleted, so no change
        // to the global caps leaks into the next test.
        savedCaps = GetGraphicsCaps();
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new overlay_test::FixedScreen);
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        ScriptMapper::RegisterClass();
        RegisterRenderersModuleClasses();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        // Classes are registered between BeginTestObjectWorld and FinishTestObjectWorld. A derived
        // SetUp runs its own lines after this one has returned, too late to register, hence the
        // virtual call.
        RegisterMoreClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        SetMasterTextureLimit(0, false);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        // Two passes mean that one GUI element is recorded as two draws, which tests counting
        // draws have to allow for.
        guiShader = MakeGUIShader(2);
        mapper->AddShader(guiShader->GetInstanceID(), "Hidden/Internal-GUITexture");
    }
    void TearDown() override
    {
        // The teardown goes from users to what they use: the slot lets go of the mapper, pending
        // renderers are processed while they exist, then the objects go, and after them the
        // modules and the world. The device scope is deleted near the end, once the texture state
        // is cleaned up.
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
        delete m_Scope;
        GetGraphicsCaps() = savedCaps;
    }

    // Classes a derived fixture needs besides these.
    virtual void RegisterMoreClasses() {}

    Shader* MakeGUIShader(int passes)
    {
        SerializedShader parsed = GlslOnePassShader("Hidden/Internal-GUITexture");
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
        // Holds one list of variants per pass and has to stay as long as the pass list, so the
        // loop adds to both; with passes = 2 each ends up with two entries.
        std::vector<std::vector<GlslVariantDesc>> perPass(1, {color});
        for (int i = 1; i < passes; ++i)
        {
            parsed.m_SubShaders[0].m_Passes.push_back(parsed.m_SubShaders[0].m_Passes[0]);
            perPass.push_back({color});
        }
        Shader* shader = NewTestObject<Shader>();
        // The shader is written to a buffer and read back, so the tests get one that was loaded
        // from data rather than put together in memory.
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("Hidden/Internal-GUITexture", parsed, {perPass}), 0);
        shader->AfterLoad(0);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(shader->GetRuntimeShader(), nullptr);
        return shader;
    }

    Texture2D* MakeTexture(int w, int h, bool mips = false)
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(w, h, 4, mips ? 1u : 0u, 1, -1, 0));
        t->Apply(false, false);
        return t;
    }

    Camera* MakeCameraWithLayer()
    {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        GameObject* go = MakeTestGameObject("Camera", nullptr, camera);
        GUILayer* layer = NewTestObject<GUILayer>();
        go->AddComponentInternal(layer);
        return camera;
    }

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
        // Added last, when the texture, layer and transform are already in place.
        gui->AddToManager();
        return gui;
    }

    std::vector<Vertex> VerticesOf(const RecordingDynamicVBO::Draw& draw)
    {
        // Sized by the draw's vertex count; the copy needs that many 24-byte vertices in the
        // recorded data.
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
