// A pixel-correct GUIText drawn through the OpenGL ES device on Mesa over a
// black clear: each pixel equals, within 2 per channel, the test's own
// source-over blend of FreeType's glyph bitmaps placed where the layout puts
// each glyph (its quad less the one-pixel padding), in the text's colour.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Camera/GUIElements.h"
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
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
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
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The vertex colour with the glyph coverage as alpha, blended over what is there.
const char* kTextShader =
    "#version 300 es\n"
    "#ifdef VERTEX\n"
    "in highp vec4 _glesVertex;\nin lowp vec4 _glesColor;\nin highp vec2 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "out lowp vec4 color;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; color = _glesColor; uv = _glesMultiTexCoord0; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp sampler2D _MainTex;\nin lowp vec4 color;\nin highp vec2 uv;\nout lowp vec4 c;\n"
    "void main() { c = vec4(color.rgb, color.a * texture(_MainTex, uv).a); }\n"
    "#endif\n";

// Runs text through the real ES device instead of a recording one. SetUp goes from registries to
// classes, device, shader, font and material, since each stage uses the earlier ones; TearDown
// destroys the objects while the device is still set and deletes it at the end.
class GUITextPixelsGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        // Selects Mesa's software rasteriser, which keeps results independent of the machine's
        // GPU. It has to be set before the first display query below; the last argument replaces a
        // value already in the environment.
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
        RegisterMeshModuleClasses();
        RegisterGUIElementClasses();
        RegisterTextModuleClasses();
        RegisterGUITextClass();
        FinishTestObjectWorld();
        InitializeTextureState();
        SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        // Only ever raises the limit: a device that reports more than 1024 keeps its own value.
        GetGraphicsCaps().maxTextureSize = std::max(GetGraphicsCaps().maxTextureSize, 1024);

        SerializedShader parsed = GlslOnePassShader("GUI/Text Shader");
        SerializedShaderState& state = parsed.m_SubShaders[0].m_Passes[0].m_State;
        state.zTest.val = 8.0f; // always
        state.zWrite.val = 0.0f;
        state.culling.val = 0.0f;
        // These factors must agree with the blend computed by hand in the test: colour * a +
        // destination * (1 - a). With a channel of 200, half coverage over black gives 100.
        state.rtBlend[0].srcBlend.val = 5.0f;   // source alpha
        state.rtBlend[0].destBlend.val = 10.0f; // one minus source alpha
        state.rtBlend[0].srcBlendAlpha.val = 5.0f;
        state.rtBlend[0].destBlendAlpha.val = 10.0f;
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        parsed.m_PropInfo.m_Props.push_back(mainTex);
        Shader* shader = NewTestObject<Shader>();
        // The shader goes through its serialized form, as a stored one would, and needs AfterLoad
        // before IsSupported is asked.
        ReadObjectFromBuffer(*shader, WriteGlslShader("GUI/Text Shader", parsed, {{kTextShader, {}, ""}}), 0);
        shader->AfterLoad(0);
        ASSERT_TRUE(shader->IsSupported());

        std::ifstream in(kLiberationSans, std::ios::binary);
        const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Stops here when the font is not installed, so that the test does not go on to compare
        // text from some other face.
        ASSERT_FALSE(file.empty());
        font = NewTestObject<Font>();
        font->Reset();
        font->SetFontSize(16);
        Texture2D* texture = NewTestObject<Texture2D>();
        font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
        TextRendering::FontState& s = font->GetState();
        s.m_ConvertCase = TextRendering::kDynamicFont;
        s.m_FontData.assign(file.data(), file.data() + file.size());
        s.m_FontNames.push_back(CoreString("Liberation Sans"));
        font->AfterLoad(0);
        // Bound once the glyph texture exists, as a stored material finds it.
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetTextureInstanceID(PropertyNameToID("_MainTex"), texture->GetInstanceID());
        font->SetMaterial(PPtr<Material>(material->GetInstanceID()));

        device->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        device->SetViewport(RectInt{0, 0, width, height});
    }
    void TearDown() override
    {
        // Cached text meshes go before the objects they are made of, and the texture state is
        // cleaned up while the device is still current. The global pointers are cleared before the
        // delete so that they never dangle.
        TextRendering::TextMeshGenerator::Flush();
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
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

    GfxDeviceGLES* device = nullptr;
    Font* font = nullptr;
    int width = 0, height = 0;
};
} // namespace

// Draws one string, reads the frame back, then builds the same picture on the CPU. Quad positions
// come from the text's own mesh and coverage from a separate FreeType face, so the test checks
// rendering and placement against the layout, but not whether the layout itself chose good
// advances or kerning.
TEST_F(GUITextPixelsGLES, PixelCorrectTextIsFreeTypesGlyphsBlendedAtTheLayoutsPositions)
{
    const std::string text = "AVaw; Zq";
    const int size = 29;
    const uint8_t color[3] = {255, 200, 40};
    TextRenderingPrivate::GUIText* gui = NewTestObject<TextRenderingPrivate::GUIText>();
    gui->Reset();
    gui->m_Text = CoreString(text.c_str());
    gui->m_Font = PPtr<Font>(font->GetInstanceID());
    // Differs from the font's own size of 16, so the glyphs must be rasterised at 29 and not
    // scaled up from the default size; the quad size checks below would catch scaling.
    gui->m_FontSize = size;
    gui->m_Color = ColorRGBA32(color[0], color[1], color[2], 255);
    GameObject* go = MakeTestGameObject("text", nullptr, gui);
    go->GetTransform()->SetLocalPosition(Vector3f(0.2f, 0.6f, 0));
    // Moves the text 3 pixels right and 2 up; both are added again when the expected origin is
    // worked out.
    gui->m_PixelOffset = Vector2f(3, 2);

    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    gui->Draw(GUIRect{0, 0, float(width), float(height)}, *GetGlobalShaderPassContextPtr());
    std::vector<uint8_t> drawn(size_t(width) * size_t(height) * 4);
    ASSERT_TRUE(device->ReadPixels(0, 0, width, height, drawn.data()));

    // The expected image, rows from the bottom as GL reads them.
    std::vector<float> expected(size_t(width) * size_t(height) * 3, 0.0f);
    // Fetches the generator for the same text and font, whose mesh holds the quads the expected
    // image is placed by.
    TextRendering::TextMeshGenerator* entry = gui->GetEntry(*font);
    ASSERT_NE(entry, nullptr);
    Mesh& mesh = *entry->GetMesh();
    std::vector<Vector3f> vertices(mesh.GetVertexCount());
    mesh.GetVertices(vertices.data());
    // Four vertices for each character, spaces included, plus one further quad at the end: 8
    // characters give 36. The loop below relies on character i owning vertices 4 * i to 4 * i + 3.
    ASSERT_EQ(vertices.size(), 4 * (text.size() + 1));
    // Adding 0.5 before floor rounds to the nearest whole pixel. On a width of 641, 128.2 + 3 +
    // 0.5 = 131.7 gives 131.
    const int originX = int(std::floor(0.2f * float(width) + 3 + 0.5f));
    const int originY = int(std::floor(0.6f * float(height) + 2 + 0.5f));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kLiberationSans, 0, &face), 0);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel, so 29 * 64 = 1856
    // asks for 29 pixels. A width of 0 means the same as the height.
    ASSERT_EQ(FT_Set_Char_Size(face, 0, size * 64, 72, 72), 0);
    const int pad = font->GetState().m_CharacterPadding;
    int glyphs = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Hinting would alter the outlines and so the coverage bytes; these flags have to stay in
        // step with the way the font renders its glyphs.
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(uint8_t(text[i])), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        // The space has no bitmap and adds nothing to the image, so its quad is not checked.
        if (bm.width == 0 || bm.rows == 0)
            continue;
        // Taking the extremes of the four corners makes the check independent of the order in
        // which the quad's vertices are written.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (size_t k = 4 * i; k < 4 * i + 4; ++k)
        {
            minX = std::min(minX, vertices[k].x), maxX = std::max(maxX, vertices[k].x);
            minY = std::min(minY, vertices[k].y), maxY = std::max(maxY, vertices[k].y);
        }
        // Whole layout units, the bitmap and its padding on each side.
        ASSERT_EQ(minX, std::floor(minX)) << i;
        ASSERT_EQ(minY, std::floor(minY)) << i;
        // The quad covers the padding on both sides: a bitmap 18 wide with a padding of 1 needs a
        // quad 20 wide.
        ASSERT_EQ(int(maxX - minX), int(bm.width) + 2 * pad) << i;
        ASSERT_EQ(int(maxY - minY), int(bm.rows) + 2 * pad) << i;
        ++glyphs;
        // Layout y goes down from the origin; screen rows go up.
        const int left = originX + int(minX) + pad, top = originY - int(minY) - pad;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c)
            {
                // Bitmap row 0 is the top one, while y grows upwards here, so rows count down from
                // just below top. With originY 290, minY -20 and pad 1, top is 309 and row 0 lands
                // on y = 308. Pixels off the screen are skipped, as the device clips them too.
                const int x = left + int(c), y = top - 1 - int(r);
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                // Rows are pitch bytes apart, which may be more than the bitmap's width.
                const float a = float(bm.buffer[r * unsigned(std::abs(bm.pitch)) + c]) / 255.0f;
                float* e = &expected[(size_t(y) * size_t(width) + size_t(x)) * 3];
                // Blends over what earlier glyphs left, in text order, because neighbouring
                // bitmaps may overlap. Two half-covered pixels of a 200 channel give 100, then
                // 150.
                for (int ch = 0; ch < 3; ++ch)
                    e[ch] = float(color[ch]) * a + e[ch] * (1 - a);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // All of the string's characters but the space have to be compared; a glyph skipped as empty
    // would otherwise go unnoticed.
    ASSERT_EQ(glyphs, 7);

    int worst = 0, lit = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = &drawn[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const float* e = &expected[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // The text's red is 255, so this counts pixels covered by a little more than half.
            lit += p[0] > 128;
            for (int ch = 0; ch < 3; ++ch)
            {
                const int d = std::abs(int(p[ch]) - int(std::lround(e[ch])));
                // The strict comparison keeps the position of the first pixel that reaches the
                // largest difference, for the failure message.
                if (d > worst)
                    worst = d, worstX = x, worstY = y;
            }
        }
    EXPECT_LE(worst, 2) << "at (" << worstX << ", " << worstY << ")";
    // Guards against an empty match: if the text fell outside the screen, both images would be
    // black and the comparison above would still pass.
    EXPECT_GT(lit, 300);
}
