/*
 * Gives GUIText tests a complete scene whose drawing can be inspected. SetUp installs the
 * recording device and a fixed screen, registers the classes, creates the scene managers, then
 * builds shader, material, font and GUI layer in that order. Tests add texts with MakeGUIText,
 * which share the fixture's font, and look at what the device recorded. TearDown empties caches
 * and destroys objects before it removes the scene, screen and device they depend on.
 */
#pragma once

// GUIText's world on a recording device that also keeps every view and
// projection matrix set: transforms, the GUI element classes, fonts on
// FreeType, mesh renderers and TextMesh, an 800 x 600 screen and a GUI
// layer, with a dynamic DejaVu Sans whose material has a two-pass shader.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

inline const char* const kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Each override stores the matrix and then forwards it, so the base class's own recording still
// takes place. The lists grow for the whole test; one that wants a single draw's matrices has to
// clear them or remember their sizes.
class MatrixRecordingGfxDevice : public RecordingGfxDevice
{
public:
    std::vector<Matrix4x4f> views, projections;
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        views.push_back(m);
        RecordingGfxDevice::SetViewMatrix(m);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        projections.push_back(m);
        RecordingGfxDevice::SetProjectionMatrix(m);
    }
};

// Constant sizes let tests work out pixel positions by hand: a position of (0.5, 0.5) is pixel
// (400, 300).
class GUITextFixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

class GUITextFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new GUITextFixedScreen);
        // Class registration belongs between this call and FinishTestObjectWorld, with base
        // classes ahead of derived ones, such as Texture before Texture2D.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterRenderersModuleClasses();
        RegisterRendererSceneModuleClasses();
        RegisterGUIElementClasses();
        RegisterTextModuleClasses();
        RegisterGUITextClass();
        FinishTestObjectWorld();
        InitializeTextureState();
        CreateRendererScene();
        CreateLODGroupManager();

        SerializedShader parsed = GlslOnePassShader("GUI/Text Shader");
        const GlslVariantDesc color{GlslColorText("_Color"), {}, ""};
        // Copies the first pass so that the shader has two. The variant list below needs a
        // matching entry for each pass, hence color twice.
        parsed.m_SubShaders[0].m_Passes.push_back(parsed.m_SubShaders[0].m_Passes[0]);
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShaderPasses("GUI/Text Shader", parsed, {{{color}, {color}}}), 0);
        shader->AfterLoad(0);
        material = Material::CreateMaterial(shader, 0);
        font = MakeDynamicFont(kDejaVuSansPath, material);

        GameObject* camera = MakeTestGameObject("Camera");
        layer = NewTestObject<GUILayer>();
        camera->AddComponentInternal(layer);
        // Static, so a value left by an earlier test would still be here.
        s_Builtin = nullptr;
    }
    void TearDown() override
    {
        // Flushed while the cached meshes still exist as objects; the builtin font hook is global
        // and is cleared for the next test.
        TextRendering::TextMeshGenerator::Flush();
        TextRendering::SetBuiltinFontProvider(nullptr);
        // Handles queued renderer work before the renderers and the scene it refers to are
        // destroyed.
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        CleanupTextureState();
        SetScreenManager(nullptr);
        delete m_Scope;
        GetGraphicsCaps() = savedCaps;
    }

    Font* MakeDynamicFont(const char* path, Material* fontMaterial)
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Font* f = NewTestObject<Font>();
        f->Reset();
        f->SetFontSize(16);
        Texture2D* texture = NewTestObject<Texture2D>();
        f->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        // A null material is stored as instance ID 0, which leaves the font without one.
        f->SetMaterial(PPtr<Material>(fontMaterial != nullptr ? fontMaterial->GetInstanceID() : 0));
        TextRendering::FontState& s = f->GetState();
        s.m_ConvertCase = TextRendering::kDynamicFont;
        s.m_FontData.assign(file.data(), file.data() + file.size());
        s.m_FontNames.push_back(CoreString("Test Sans"));
        // Comes last because loading works from the texture, font data and names set above.
        f->AfterLoad(0);
        return f;
    }

    // An enabled, registered GUIText on a game object at `position`.
    TextRenderingPrivate::GUIText* MakeGUIText(const char* text, const Vector3f& position)
    {
        TextRenderingPrivate::GUIText* gui = NewTestObject<TextRenderingPrivate::GUIText>();
        gui->Reset();
        gui->m_Text = CoreString(text);
        gui->m_Font = PPtr<Font>(font->GetInstanceID());
        GameObject* go = MakeTestGameObject("text", nullptr, gui);
        go->GetTransform()->SetLocalPosition(position);
        // Registers the text by hand, once its text, font and position are set, so it is ready
        // when the manager first sees it.
        gui->AddToManager();
        return gui;
    }

    MatrixRecordingGfxDevice device;
    // A full copy of the global caps, since SetUp changes them and tests may change more.
    GraphicsCaps savedCaps;
    Material* material = nullptr;
    Font* font = nullptr;
    GUILayer* layer = nullptr;
    static inline Font* s_Builtin = nullptr;

private:
    // Owned by the fixture and held by pointer, so that TearDown can end the device's scope at a
    // chosen point: after the objects are gone and while the device member is still alive.
    ScopedTestGfxDevice* m_Scope = nullptr;
};
