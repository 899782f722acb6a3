// Printable ASCII at 12, 16 and 33 pixels in every style packed on the
// OpenGL ES device: the texture read back from Mesa equals the CPU image
// byte for byte, and each glyph's rectangle holds FreeType's own rendering
// (synthetic styles: no installed face is found).
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/ios/SystemFonts.h"
#include "tests/Runtime/GfxDevice/OpenGLES/GLESTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace glestest;

namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reports no match and leaves the output untouched, so bold and italic have to be derived from the
// embedded face. An installed bold face would draw different outlines from the ones the test
// computes.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}

// Puts the object world on top of the base class's device. The base SetUp has to come first and
// the base TearDown last, so that textures are created and released while the device exists.
class GlyphTextureGLES : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        GfxDeviceGLES& d = MakeDevice();
        SetGfxDevice(&d);
        SetRealGfxDevice(&d);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Font::RegisterClass();
        FinishTestObjectWorld();
        InitializeTextureState();
        TextRendering::SetSystemFontQuery(&NoSystemFonts);
    }
    void TearDown() override
    {
        TextRendering::SetSystemFontQuery(nullptr);
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    // The red channel of the texture through a framebuffer attachment
    // (single-channel textures are R8 on ES 3).
    std::vector<uint8_t> ReadBack(TextureID id, int width, int height)
    {
        const GLFunctionsGLES& gl = device->Wrapper().gl;
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetGLTextureName(id), 0);
        // An expectation instead of an assertion, because a function that returns a value cannot
        // use ASSERT.
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // The filler makes a read that writes nothing show up as 0xEE, where zeros could pass for
        // blank texture.
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0xEE);
        // ES guarantees RGBA with unsigned bytes for reading a normalized colour buffer, so four
        // channels are read and red is picked out afterwards.
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &fbo);
        std::vector<uint8_t> red(size_t(width) * size_t(height));
        for (size_t i = 0; i < red.size(); ++i)
            red[i] = rgba[i * 4];
        return red;
    }
};
} // namespace

TEST_F(GlyphTextureGLES, MesaHoldsTheGlyphsFreeTypeRenders)
{
    GetGraphicsCaps().maxTextureSize = std::max(GetGraphicsCaps().maxTextureSize, 1024);
    std::ifstream in(kDejaVuSans, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty());
    Font* font = NewTestObject<Font>();
    font->Reset();
    font->SetName("DejaVu");
    font->SetFontSize(16);
    Texture2D* texture = NewTestObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture->GetInstanceID()));
    TextRendering::FontState& s = font->GetState();
    s.m_ConvertCase = TextRendering::kDynamicFont;
    s.m_FontData.assign(file.data(), file.data() + file.size());
    s.m_FontNames.push_back(CoreString("DejaVu Sans"));
    font->AfterLoad(0);

    std::vector<uint16_t> text;
    // Codes 33 to 126 are 94 characters; the space is left out because it has no pixels to
    // compare.
    for (uint16_t c = 33; c < 127; ++c)
        text.push_back(c);
    for (int32_t size : {12, 16, 33})
        for (int32_t style = 0; style < 4; ++style)
            ASSERT_TRUE(s.RequestCharacters(text.data(), int32_t(text.size()), size, style)) << size << " " << style;

    // Fetched only after the last request, so that size and pixels describe the finished texture
    // with all twelve size and style combinations in it.
    ImageReference image = texture->GetImageReference(0, 0);
    const int w = image.GetWidth(), h = image.GetHeight();
    // One byte per pixel without row padding, which the whole-image comparison and the index
    // arithmetic below depend on.
    ASSERT_EQ(image.GetRowBytes(), w);
    const std::vector<uint8_t> gpu = ReadBack(texture->GetTextureID(), w, h);
    ASSERT_EQ(std::memcmp(gpu.data(), image.GetImageData(), gpu.size()), 0);

    // Spot checks against FreeType itself, and no two rectangles overlap.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans, 0, &face), 0);
    std::vector<TextRendering::CharacterInfo> records(s.m_CharacterRects.begin(), s.m_CharacterRects.end());
    // Three sizes, four styles and 94 characters make 1128 records, so no combination was dropped
    // or stored twice.
    ASSERT_EQ(records.size(), size_t(3 * 4 * 94));
    for (const TextRendering::CharacterInfo& rec : records)
    {
        // The matrix is in 16.16 fixed point: style bit 1 widens by 0x14000 = 1.25, and bit 2
        // slants by adding 0x4000 = 0.25 of y to x. In style 3 the point (8, 20) moves to x = 10 +
        // 5 = 15.
        FT_Matrix m = {rec.style & 1 ? 0x14000 : 0x10000, rec.style & 2 ? 0x4000 : 0, 0, 0x10000};
        // The transform stays on the face until replaced, so it is set for plain records too.
        FT_Set_Transform(face, &m, nullptr);
        FT_Set_Char_Size(face, 0, rec.size * 64, 72, 72);
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(rec.index), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        // Rounding removes the float error of going through uv; adding the padding steps from the
        // rectangle's corner to the first glyph pixel.
        const int x0 = int(std::lround(rec.uv.x * w)) + s.m_CharacterPadding;
        // The height is treated as negative, so y + height is the smaller row. With h = 256, y =
        // 0.25 and height = -0.125 this gives row 32, plus the padding.
        const int top = int(std::lround((rec.uv.y + rec.uv.height) * h)) + s.m_CharacterPadding;
        const int sw = rec.flipped ? int(bm.rows) : int(bm.width), sh = rec.flipped ? int(bm.width) : int(bm.rows);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
            {
                // A flipped glyph is stored with its axes swapped and both reversed. A bitmap 5
                // wide and 7 high takes 7 by 5 pixels: stored (0, 0) is source row 6, column 4,
                // and stored (6, 4) is row 0, column 0.
                const uint8_t want = rec.flipped ? bm.buffer[size_t(int(bm.rows) - 1 - x) * size_t(bm.pitch) +
                                                             size_t(int(bm.width) - 1 - y)]
                                                 : bm.buffer[size_t(y) * size_t(bm.pitch) + size_t(x)];
                ASSERT_EQ(gpu[size_t(top + y) * size_t(w) + size_t(x0 + x)], want)
                    << char(rec.index) << " " << rec.size << " " << rec.style;
            }
    }
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = i + 1; j < records.size(); ++j)
        {
            const TextRendering::Rectf& a = records[i].uv;
            const TextRendering::Rectf& b = records[j].uv;
            const float ay0 = a.y + a.height, by0 = b.y + b.height;
            // Two rectangles overlap when they do so on both axes. The small tolerance lets them
            // share an edge; even in a 4096 texture a pixel is about 0.00024, far above 1e-6.
            EXPECT_FALSE(a.x < b.x + b.width - 1e-6f && ay0 < b.y - 1e-6f && b.x < a.x + a.width - 1e-6f &&
                         by0 < a.y - 1e-6f)
                << i << " " << j;
        }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
