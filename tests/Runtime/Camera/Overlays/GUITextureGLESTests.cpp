// A GUI texture drawn through the OpenGL ES device on Mesa: the pixels it
// covers.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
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
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

using namespace ShaderLab;

namespace
{
// Texture times twice the vertex colour, as GUI textures are tinted.
const char* kGUITextureText =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\nin highp vec2 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "out lowp vec4 color;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; uv = _glesMultiTexCoord0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp sampler2D _MainTex;\nin lowp vec4 color;\nin highp vec2 uv;\nout lowp vec4 c;\n"
    "void main() { c = 2.0 * color * texture(_MainTex, uv); }\n"
    "#endif\n";
} // namespace

// SetUp brings up the registries, the object world, a GLES device and a shader under the GUI
// texture's name, then opens a frame with the viewport over the whole display. The test draws
// straight to the display surface and reads pixels back from it, so no camera or render texture is
// involved.
class GUITextureGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa reads this when it sets up its driver, so it has to be set ahead of the first EGL
        // call.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(EglDisplayAvailable());
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterGUIElementClasses();
        FinishTestObjectWorld();
        // Paired with CleanupTextureState in TearDown; the textures live between the two calls.
        InitializeTextureState();
        SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);

        // The same name is used for the description, the serialized data and the mapper entry,
        // since the GUI texture's shader is looked up by it.
        SerializedShader parsed = GlslOnePassShader("Hidden/Internal-GUITexture");
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader("Hidden/Internal-GUITexture", parsed, {{kGUITextureText, {}, ""}}),
                             0);
        shader->AfterLoad(0);
        // A program that the device cannot use stops the test here, instead of showing up later as
        // wrong pixels.
        ASSERT_TRUE(shader->IsSupported());
        mapper->AddShader(shader->GetInstanceID(), "Hidden/Internal-GUITexture");

        // The viewport matches the rectangle that the test passes to Draw, so one unit of that
        // rectangle is one pixel.
        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        device->SetViewport(RectInt{0, 0, width, height});
    }
    void TearDown() override
    {
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        // Objects are destroyed while the texture state and the device still exist. The device is
        // then taken out of both global pointers before it is deleted.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }

    // The shader doubles the vertex colour, so a half tint of 128 gives 2 * 128 / 255, just over
    // 1, which clamps to full white. The threshold of 200 leaves room for low-precision rounding
    // and is still far from the black background. A failed read leaves zeros and counts as not
    // white.
    bool IsWhite(int x, int y)
    {
        uint8_t p[4] = {};
        EXPECT_TRUE(device->ReadPixels(x, y, 1, 1, p));
        return p[0] > 200 && p[1] > 200 && p[2] > 200;
    }

    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    int width = 0, height = 0;
};

TEST_F(GUITextureGLESTest, InsetCoversACentredPixelSquare)
{
    Texture2D* white = NewTestObject<Texture2D>();
    ASSERT_TRUE(white->InitTexture(4, 4, 4, 0, 1, -1, 0));
    // Sixteen texels fill the 4 by 4 texture. They are all white, so filtering cannot change the
    // colour inside the square.
    std::vector<ColorRGBA32> texels(16, ColorRGBA32(255, 255, 255, 255));
    white->SetPixels32(0, texels.data(), int(texels.size()));
    // Hands the texels to the device; SetPixels32 alone changes the texture's data on the CPU
    // side.
    white->Apply(false, false);

    GUITexture* gui = NewTestObject<GUITexture>();
    gui->Reset();
    GameObject* go = MakeTestGameObject("gui", nullptr, gui);
    go->GetTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
    // With a scale of zero the element gets no size from the screen, so the pixel inset alone
    // decides its extent.
    go->GetTransform()->SetLocalScale(Vector3f(0, 0, 0));
    gui->SetTexture(white);
    // The position (0.5, 0.5) puts the anchor at the screen's middle, and the inset runs from 32
    // pixels before it to 32 after it.
    gui->SetPixelInset(GUIRect{-32, -32, 64, 64});

    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    gui->Draw(GUIRect{0, 0, float(width), float(height)}, *GetGlobalShaderPassContextPtr());

    // For an even display size the integer halves equal the anchor exactly.
    const int cx = width / 2, cy = height / 2;
    EXPECT_TRUE(IsWhite(cx, cy));
    // The square covers cx - 32 up to but not including cx + 32, 64 pixels in all, so -32 and 31
    // are the first and last ones inside.
    for (int d : {-32, 31})
    {
        EXPECT_TRUE(IsWhite(cx + d, cy)) << d;
        EXPECT_TRUE(IsWhite(cx, cy + d)) << d;
    }
    // The direct neighbours on either side must stay black, which catches a shift or a growth of a
    // single pixel.
    for (int d : {-33, 32})
    {
        EXPECT_FALSE(IsWhite(cx + d, cy)) << d;
        EXPECT_FALSE(IsWhite(cx, cy + d)) << d;
    }
}
