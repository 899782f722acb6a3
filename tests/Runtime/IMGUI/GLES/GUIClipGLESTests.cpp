/*
 * Draws IMGUI quads and styles on a real GLES device and judges them by the alpha read back from
 * the framebuffer. The fixture builds its runtime afresh for each test: registries and object
 * classes first, then the device, a shader that goes through the serializer, the mapper that finds
 * it by name, and a screen as large as the display. Tests create objects in that world, draw
 * between BeginOnEvent and EndOnEvent, and compare pixels with GUI coordinates. Teardown unhooks
 * each global before the object behind it is destroyed.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIClipResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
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
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/SampleGui.h"

namespace
{
class GUIClipGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        // Mesa looks at this variable when it picks a driver, so it has to be set ahead of the
        // first EGL call. The last argument replaces a value already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ASSERT_TRUE(EglDisplayAvailable());
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        InitBuiltinShaderParamNames();
        // Class registration sits between the Begin and Finish calls, with general classes such as
        // NamedObject and Texture ahead of Texture2D. A class added for a new test belongs inside
        // this bracket.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterGUIElementClasses();
        RegisterTextModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        // The highest possible limit, so no subshader is passed over because of its LOD.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        // The same device fills both slots, so TearDown has to clear both before deleting it.
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();

        SerializedShader parsed = GlslOnePassShader("Hidden/Internal-GUITextureClip");
        // A reference into parsed: the edits below reach the shader only because they come before
        // WriteGlslShader serializes it.
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = 8.0f;
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        // A material that sets neither texture falls back to the default named here.
        for (const char* name : {"_MainTex", "_GUIClipTexture"})
        {
            SerializedProperty p;
            p.m_Name = name;
            p.m_Type = kSerializedPropertyTexture;
            p.m_DefTexture.m_TexDim = 2;
            p.m_DefTexture.m_DefaultName = "white";
            parsed.m_PropInfo.m_Props.push_back(p);
        }
        Shader* shader = NewTestObject<Shader>();
        // The shader is written to a buffer and read back, so it takes the loading path instead of
        // being filled in by hand. AfterLoad needs the fields this read restores, and IsSupported
        // is asked only after both.
        ReadObjectFromBuffer(*shader,
                             WriteGlslShader("Hidden/Internal-GUITextureClip", parsed,
                                             {{GUIClipShaderProgram(false, false), {}, ""}}),
                             0);
        shader->AfterLoad(0);
        ASSERT_TRUE(shader->IsSupported());
        mapper = NewTestObject<ScriptMapper>();
        // Registered under the name it was built with, since the mapper is asked for shaders by
        // name.
        mapper->AddShader(shader->GetInstanceID(), "Hidden/Internal-GUITextureClip");
        SetManagerInSlot(kManagerScriptMapper, mapper);

        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        // The screen reports the display's own size, so one GUI point is one framebuffer pixel and
        // the tests can compare the two directly.
        screen = std::make_unique<FixedSizeScreen>(width, height);
        SetScreenManager(screen.get());
    }
    void TearDown() override
    {
        // The manager holds a raw pointer to an object owned by the fixture's unique_ptr, so it is
        // cleared while that object still exists.
        SetScreenManager(nullptr);
        // The clip texture is kept between calls, so it is let go before the test objects are
        // destroyed.
        ResetGUIClipResources();
        // The slot is emptied before DestroyAllTestObjects takes the mapper away.
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        DestroyGlobalShaderPassContext();
        // Both globals are cleared before the delete, so neither is left pointing at a freed
        // device.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
    }

    // Returns void because it uses ASSERT_TRUE. A fatal failure leaves only this helper, and the
    // calling test goes on to its next check.
    void CheckDisabledGUIDrawsBackgroundsAtHalfAlpha();
    // Run inside the drawing test: in a test of its own, followed by the
    // line-height test, the Release build's allocator breaks at the object
    // world's end (not under ASan).
    void CheckOnlyStatesWithABackgroundShow();
    // Makes an opaque 4 by 4 texture, hence the 16 pixels. The object belongs to the test world
    // and goes with it in TearDown, so callers don't delete it. EXPECT is used since ASSERT can't
    // return from a function with a result.
    Texture2D* White()
    {
        Texture2D* t = NewTestObject<Texture2D>();
        EXPECT_TRUE(t->InitTexture(4, 4, 4, 0, 1, 1, 0));
        std::vector<ColorRGBA32> pixels(16, ColorRGBA32(255, 255, 255, 255));
        t->SetPixels32(0, pixels.data(), int(pixels.size()));
        t->Apply(false, false);
        return t;
    }

    // Starts as null, so the delete in TearDown does nothing if SetUp stopped before creating a
    // device.
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    std::unique_ptr<FixedSizeScreen> screen;
    int width = 0, height = 0;
};

TEST_F(GUIClipGLES, ClipTextureIsSixteenSquareWithATransparentBorder)
{
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "ZazavGUIClip");
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip->GetDataHeight(), 16);
    EXPECT_EQ(GetGUIClipTexture(), clip) << "made once";
    ImageReference image = clip->GetImageReference(0, 0);
    ASSERT_NE(image.GetImageData(), nullptr);
    int inner = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The row is indexed by x alone, which relies on the clip texture storing one byte per
            // pixel.
            const uint8_t a = image.GetRowPtr(y)[x];
            EXPECT_EQ(a, GUIClipTexturePixel(x, y, 16, 16)) << x << "," << y;
            inner += a == 255;
        }
    // A border one texel wide leaves 14 by 14 opaque texels.
    EXPECT_EQ(inner, 196);
}

// A quad larger than the visible rect of a group: drawn alpha only inside.
TEST_F(GUIClipGLES, QuadThroughTheTextureClipMaterialIsTransparentOutsideTheVisibleRect)
{
    // Cleared to alpha 0, so any other alpha found later was put there by the quad.
    const float clear[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);
    GUIClipState clip;
    EventRecord e;
    // The clip state programs the clip matrix for this event type and not for type 0, as
    // OnlyRepaintProgramsTheDevice checks.
    e.type = 7;
    clip.BeginOnEvent(e);
    // In absolute points the group covers x 20 to 60 and y 16 to 40, while the quad reaches x 10
    // to 70 and y 6 to 50. A missing clip would therefore show on all four sides.
    const GUIRectf group{20, 16, 40, 24};
    clip.Push(e, group, Vector2f(0, 0), Vector2f(0, 0), false);
    // The quad spans the group and 10 points around it, in local points.
    DrawGUITextureClipped(GUIRectf{-10, -10, 60, 44}, White(), ColorRGBAf(1, 1, 1, 1), 0, 0, 0, 0);
    clip.Pop(e);
    clip.EndOnEvent(e);
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    ASSERT_TRUE(device->ReadPixels(0, 0, width, height, pixels.data()));

    int insideOpaque = 0, outsideDrawn = 0, inside = 0;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
        {
            // GL returns the bottom row first. With a height of 100, GUI y 16 would be row 83.
            const int y = height - 1 - row; // GUI y from the top
            const uint8_t a = pixels[(size_t(row) * size_t(width) + size_t(x)) * 4 + 3];
            const bool in = x >= 20 && x < 60 && y >= 16 && y < 40;
            inside += in;
            if (in)
                insideOpaque += a == 255;
            else
                outsideDrawn += a != 0;
        }
    // Guards the next check: on a display too small to hold the group, fewer pixels would count as
    // inside and the comparison below would prove less.
    EXPECT_EQ(inside, 40 * 24);
    EXPECT_EQ(insideOpaque, inside);
    EXPECT_EQ(outsideDrawn, 0);

    CheckDisabledGUIDrawsBackgroundsAtHalfAlpha();
    CheckOnlyStatesWithABackgroundShow();
}

void GUIClipGLES::CheckOnlyStatesWithABackgroundShow()
{
    GUIKeyboardState keyboard;
    GUIState state(0, keyboard);
    GUIStyle style;
    // States name their background by instance ID. Normal and Hover are left without one, so rows
    // that end at Normal show the fallback.
    const int32_t white = White()->GetInstanceID();
    style.states[kStyleHover].textColor = ColorRGBAf(1, 0, 0, 1); // a colour alone never selects it
    style.states[kStyleActive].background = white;
    style.states[kStyleFocused].background = white;
    style.states[kStyleOnHover].background = white;
    style.states[kStyleOnNormal].background = white;
    struct Row
    {
        bool enabled, hover, active, on, focused;
        int expected;
    };
    // The fourth row sets hover, active and focused together, yet being disabled sends it to
    // Normal. The sixth does the same with on set and ends at OnNormal.
    const Row rows[] = {
        {true, true, false, false, false, kStyleNormal},   {true, true, true, false, false, kStyleActive},
        {true, false, false, false, true, kStyleFocused},  {false, true, true, false, true, kStyleNormal},
        {true, true, false, true, false, kStyleOnHover},   {false, true, false, true, false, kStyleOnNormal},
        {true, false, true, false, false, kStyleNormal}, // active needs hover
    };
    for (const Row& r : rows)
    {
        state.enabled = r.enabled ? 1 : 0;
        const GUIStyleState& s = style.SelectState(state, r.hover, r.active, r.on, r.focused);
        // The index is the distance from the start of the array, which works only because
        // SelectState returns a reference into style.states and not a copy.
        EXPECT_EQ(&s - style.states, r.expected) << r.enabled << r.hover << r.active << r.on << r.focused;
    }
}

// Drawn in the same test as the clip check: one drawing test per suite run,
// as the GUI texture drawing keeps state of the first device for the process.
void GUIClipGLES::CheckDisabledGUIDrawsBackgroundsAtHalfAlpha()
{
    GUIKeyboardState keyboard;
    GUIState state(0, keyboard);
    GUIStyle style;
    style.states[kStyleNormal].background = White()->GetInstanceID();
    // Left empty, so the background is all that Draw can put on the screen.
    NativeGUIContent content;
    for (int enabled = 1; enabled >= 0; --enabled)
    {
        const float clear[4] = {0, 0, 0, 0};
        // Cleared on each pass, or the 255 from the enabled pass could be read again in the
        // disabled one.
        device->Clear(kGfxClearAll, clear, 1.0f, 0);
        // A reference to the state's own event, so the type set here is what Draw sees.
        EventRecord& e = state.GetCurrentEvent();
        e.type = kGUIRepaint;
        state.clip.BeginOnEvent(e);
        state.enabled = enabled;
        style.Draw(state, GUIRectf{4, 4, 8, 8}, content, false, false, false, false);
        state.clip.EndOnEvent(e);
        uint8_t pixel[4] = {};
        // Point (6, 6) from the top lies inside the rect, which spans 4 to 12 both ways. The row
        // is flipped as ReadPixels counts from the bottom.
        ASSERT_TRUE(device->ReadPixels(6, height - 1 - 6, 1, 1, pixel));
        // The fixture's shader writes without blending: the alpha as drawn.
        const int expected = enabled ? 255 : 128;
        // Half of 255 is 127.5, so the tolerance accepts rounding either way.
        EXPECT_NEAR(int(pixel[3]), expected, 2) << "enabled " << enabled;
    }
}

TEST_F(GUIClipGLES, LineHeightCountsSizesAbove500As500)
{
    TextRendering::Font* font = NewTestObject<TextRendering::Font>();
    font->Reset();
    font->SetFontSize(16);
    font->SetLineSpacing(20.0f);
    font->AfterLoad(0);
    GUIStyle style;
    style.font = font->GetInstanceID();
    // With no size set on the style, the font's own spacing comes back unscaled.
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 20.0f);
    style.fontSize = 32;
    // Spacing grows with the size: 20 * 32 / 16 = 40.
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 40.0f);
    style.fontSize = 600;
    // Gives 625; without the cap, 600 would give 750.
    EXPECT_FLOAT_EQ(style.GetLineHeight(), 500.0f * 20.0f / 16.0f);
}
} // namespace
