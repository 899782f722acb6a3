// Cubemaps, texture arrays, 3D textures and decoded ETC2 levels uploaded on
// the OpenGL ES device and read back from GL, and ReadPixels of a cleared
// target into a Texture2D.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureKinds.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/Runtime/GfxDevice/OpenGLES/GLESTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace glestest;

namespace
{
// Gives each test a GLES device, installed as both the current and the real one, and an object
// world in which the texture classes are registered. Tests fill a texture's CPU copy, upload it,
// and let ReadBack ask GL itself what arrived, so the comparison does not rest on the texture
// classes' own copy.
class TextureKindsGLESTest : public GLESDeviceTest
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
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterTextureKindClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
    }
    void TearDown() override
    {
        // Objects go first, while the texture state and the device they were made with are still
        // in place; the base class tears down last.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        CleanupTextureState();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GLESDeviceTest::TearDown();
    }

    // Reads width x height RGBA8 texels of one image of a GL texture through
    // a framebuffer attachment.
    std::vector<uint8_t> ReadBack(TextureID id, GLenum target, int layer, int width, int height)
    {
        const GLFunctionsGLES& gl = device->Wrapper().gl;
        const GLuint name = GetGLTextureName(id);
        // The binding is put back at the end, so a read-back leaves the device's framebuffer as it
        // found it.
        GLint previous = 0;
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Array layers and volume slices share one target and are picked by index; a cube face or
        // a plain 2D texture is picked by target, and layer is then unused.
        if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
            gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, layer);
        else
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
        // A read that fails leaves 0xEE everywhere, which differs from both a blank texture and
        // the patterns.
        std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
        EXPECT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        gl.glDeleteFramebuffers(1, &fbo);
        return out;
    }
};

// Seeds start at different values: 0 to 5 give 0, 71, 142, 213, 28 and 99 as the first byte, so
// swapped cube faces show. The shift adds one per 64 bytes; without it the bytes would repeat
// after 256, as 256 * 13 wraps to 0, but byte 256 is now 4 more than byte 0.
std::vector<uint8_t> Pattern(size_t n, int seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 13 + size_t(seed) * 71 + (i >> 6));
    return v;
}
} // namespace

TEST_F(TextureKindsGLESTest, CubemapFacesUploadAndReadBack)
{
    Cubemap* cube = NewTestObject<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(8, 8, 4, 0, 1, -1, 0));
    SharedTextureData* data = cube->GetTextureData();
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<uint8_t> p = Pattern(8 * 8 * 4, face);
        std::memcpy(data->GetImage(face), p.data(), p.size());
    }
    cube->UploadTexture();
    ASSERT_NE(GetGLTextureName(cube->GetTextureID()), 0u);
    // The six face targets have consecutive values from POSITIVE_X, so the face index can be
    // added.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(ReadBack(cube->GetTextureID(), GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), 0, 8, 8),
                  Pattern(8 * 8 * 4, face))
            << face;
}

TEST_F(TextureKindsGLESTest, ArraysAndVolumesUploadAndReadBack)
{
    GetGraphicsCaps().has2DArrayTextures = true;
    Texture2DArray* array = NewTestObject<Texture2DArray>();
    // One layer is 8 * 4 pixels of 4 bytes, 128 in all, so layer 1 is bytes 128 to 255; a 4x4
    // slice of the volume below takes 64.
    ASSERT_TRUE(array->InitTexture(8, 4, 3, 4, false));
    const std::vector<uint8_t> layers = Pattern(array->GetDataSize(), 1);
    std::memcpy(array->GetData(), layers.data(), layers.size());
    array->Apply(false);
    ASSERT_TRUE(array->IsUploaded());
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(ReadBack(array->GetTextureID(), GL_TEXTURE_2D_ARRAY, layer, 8, 4),
                  std::vector<uint8_t>(layers.begin() + layer * 128, layers.begin() + (layer + 1) * 128))
            << layer;

    Texture3D* volume = NewTestObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(4, 4, 4, 4, false));
    const std::vector<uint8_t> slices = Pattern(volume->GetDataSize(), 2);
    std::memcpy(volume->GetData(), slices.data(), slices.size());
    volume->Apply(false);
    ASSERT_TRUE(volume->IsUploaded());
    for (int slice = 0; slice < 4; ++slice)
        EXPECT_EQ(ReadBack(volume->GetTextureID(), GL_TEXTURE_3D, slice, 4, 4),
                  std::vector<uint8_t>(slices.begin() + slice * 64, slices.begin() + (slice + 1) * 64))
            << slice;
}

TEST_F(TextureKindsGLESTest, UnsupportedEtc2DecodesOnTheCpuBeforeUpload)
{
    // Turning the format off makes the upload take the CPU path even on a device that supports it.
    GetGLESCaps().textureFormatSupport[45] = false; // MakeDevice reads the caps anew per test
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(16, 8, 45, 0, 1, -1, 0));
    const std::vector<uint8_t> blocks = Pattern(t->GetTextureData()->GetDataSize(), 3);
    std::memcpy(t->GetTextureData()->GetData(), blocks.data(), blocks.size());
    ConsoleCapture console;
    t->UploadTexture();
    EXPECT_NE(console.text().find("WARNING: ETC2 texture format is not supported, decompressing texture\n"),
              std::string::npos);
    std::vector<uint8_t> expected(16 * 8 * 4);
    // The expected pixels come from the same decoder called directly, so this test covers the
    // fallback and the upload, not the decoding itself.
    ASSERT_TRUE(DecompressNativeTextureFormat(45, 16, 8, blocks.data(), 16, 8, expected.data()));
    EXPECT_EQ(ReadBack(t->GetTextureID(), GL_TEXTURE_2D, 0, 16, 8), expected);
    GetGLESCaps().textureFormatSupport[45] = true;
}

TEST_F(TextureKindsGLESTest, ReadPixelsTakesAClearedTargetExactly)
{
    GfxDeviceGLES& d = *device;
    d.BeginFrame();
    GlesDisplay* display = GetMainGlesDisplay();
    ASSERT_NE(display, nullptr);
    d.SetViewport(RectInt{0, 0, display->Width(), display->Height()});
    // These are 51, 102 and 153 out of 255, so the read-back can be compared exactly, without
    // rounding slack.
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    d.Clear(kGfxClearColor, color, 1.0f, 0);
    Texture2D* t = NewTestObject<Texture2D>();
    ASSERT_TRUE(t->InitTexture(16, 8, 4, 0, 1, -1, 0));
    LogCapture log;
    // Destination x past the texture is refused; a width larger than the
    // texture is clipped to it.
    t->ReadPixels(0, 0, 0, 4, 4, 16, 0, false, false);
    EXPECT_EQ(log.Count("Trying to read pixels out of bounds"), 1u);
    // Only 16 of the 64 columns fit; with height 8 the read covers the whole texture, and so each
    // pixel below must hold the clear colour.
    t->ReadPixels(0, 0, 0, 64, 8, 0, 0, false, false);
    EXPECT_EQ(log.Entries().size(), 1u);
    ColorRGBA32 pixels[16 * 8];
    ASSERT_TRUE(t->GetPixels32(0, 0, 16, 8, 0, pixels, 0));
    for (const ColorRGBA32& p : pixels)
        ASSERT_EQ(p, ColorRGBA32(51, 102, 153, 255));
    d.EndFrame();
}
