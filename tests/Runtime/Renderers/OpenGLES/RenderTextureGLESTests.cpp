// Textures and render textures on the OpenGL ES device over Mesa
// (llvmpipe, surfaceless EGL, framebuffer objects): what lands in GL memory,
// read back through framebuffers, and both made again after the context's
// resources were recreated. A missing display fails, never skips.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/BlitProgramGLES.h"
#include "Runtime/GfxDevice/OpenGLES/ContextGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "platform/gles/EglContext.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Runs each test against a real GLES device at level 2, installed as both the current and the real
// device, with the texture system and a fresh object world on top. SetUp builds these layers in
// order and TearDown takes them down in reverse, because textures and pooled buffers need the
// device to release their GL objects.
class RenderTextureGLES : public testing::Test
{
protected:
    // Mesa reads this variable when it picks a driver, so it has to be set before the first SetUp
    // touches EGL. The last argument overwrites a value already in the environment.
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
    void SetUp() override
    {
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        // Taken before the device is created, so TearDown can put back the caps that other suites
        // in the process saw.
        savedCaps = GetGraphicsCaps();
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        // Both pointers are read before they are replaced, since TearDown hands them back.
        previousCurrent = GetGfxDeviceUnchecked();
        previousReal = GetRealGfxDeviceUnchecked();
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterRenderersModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        // Set last. gtest runs TearDown even when an ASSERT ended SetUp early, and this flag tells
        // it whether there is a world to take down.
        worldUp = true;
    }
    void TearDown() override
    {
        if (worldUp)
        {
            // The active target is dropped first, then the pool, then the remaining objects, all
            // while the device is still installed to delete their GL names.
            RenderTexture::SetActive(nullptr);
            CleanupRenderBufferManager();
            DestroyAllTestObjects();
            EndTestObjectWorld();
            CleanupTextureState();
        }
        if (device != nullptr)
        {
            // The globals go back before the delete, so they never point at a destroyed device.
            SetGfxDevice(previousCurrent);
            SetRealGfxDevice(previousReal);
            delete device;
        }
        GetGraphicsCaps() = savedCaps;
    }

    GLFunctionsGLES& gl() { return device->Wrapper().gl; }
    // Not in the device's table; the process has GL loaded.
    bool IsGLTexture(uint32_t name)
    {
        using IsTexture = GLboolean(GL_APIENTRY*)(GLuint);
        // Looked up once per process through the function-local static. If the symbol is missing,
        // the test fails and the method returns false instead of calling through null.
        static IsTexture isTexture = reinterpret_cast<IsTexture>(dlsym(RTLD_DEFAULT, "glIsTexture"));
        EXPECT_NE(isTexture, nullptr);
        return isTexture != nullptr && isTexture(name) == GL_TRUE;
    }

    // The pixels of level 0 of a GL texture, read through a framebuffer of
    // our own; the device's bindings are put back afterwards.
    std::vector<uint8_t> ReadTexture(uint32_t name, int width, int height)
    {
        // The filler makes a read that wrote nothing visible: bytes of 0xCD stay behind, where
        // zeros could pass for black.
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0xCD);
        // GL keeps separate draw and read bindings, and binding GL_FRAMEBUFFER below replaces
        // both, so both are saved.
        GLint draw = 0, read = 0;
        gl().glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        gl().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        GLuint fb = 0;
        gl().glGenFramebuffers(1, &fb);
        gl().glBindFramebuffer(GL_FRAMEBUFFER, fb);
        gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        EXPECT_EQ(gl().glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // The vector has no room for row padding. A row of 3 RGBA pixels is 12 bytes, which an
        // alignment of 8 would stretch to 16 and so shift the second row.
        gl().glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL keeps an error until it is fetched, so this also catches one left by an earlier call
        // of the test.
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
        // Rebinding comes before the delete, as GL resets a binding to 0 when the framebuffer
        // bound there is deleted.
        gl().glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        gl().glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        gl().glDeleteFramebuffers(1, &fb);
        return pixels;
    }

    // Returns a square render texture that is set up but has no surfaces yet; the caller decides
    // whether to call Create. Size and sample count are set before AfterLoad so that it sees the
    // final values.
    RenderTexture* MakeRT(int size, int antiAliasing)
    {
        RenderTexture* rt = NewTestObject<RenderTexture>();
        rt->SetWidth(size);
        rt->SetHeight(size);
        rt->SetAntiAliasing(antiAliasing);
        rt->AfterLoad(4);
        return rt;
    }

    GfxDeviceGLES* device = nullptr;
    GfxDevice* previousCurrent = nullptr;
    GfxDevice* previousReal = nullptr;
    GraphicsCaps savedCaps;
    bool worldUp = false;
};

// Compares RGBA bytes channel by channel and prints at most four mismatches, then the total.
// Because of the short circuit, bad++ runs for each channel out of tolerance and for no other: a
// 64x64 image that is wrong throughout counts 16384 but prints four lines. The size must be a
// multiple of 4, since each step reads four bytes.
void ExpectAllNear(const std::vector<uint8_t>& pixels, const uint8_t (&want)[4], int tolerance, const char* what)
{
    int bad = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixels[i + c]) - int(want[c])) > tolerance && bad++ < 4)
                ADD_FAILURE() << what << ": pixel " << i / 4 << " channel " << c << " is " << int(pixels[i + c])
                              << ", want " << int(want[c]);
    EXPECT_EQ(bad, 0) << what;
}
} // namespace

TEST_F(RenderTextureGLES, ClearReadsBackSingleAndMultisampled)
{
    const float color[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    // The clear colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153. The comparisons
    // allow 1 either way for rounding in the driver.
    const uint8_t want[4] = {51, 102, 153, 255};
    for (int antiAliasing : {1, 4})
    {
        SCOPED_TRACE(antiAliasing);
        RenderTexture* rt = MakeRT(64, antiAliasing);
        ASSERT_TRUE(rt->Create());
        RenderTexture::SetActive(rt);
        EXPECT_EQ(RenderTexture::GetActive(), rt);
        device->Clear(kGfxClearAll, color, 1.0f, 0);
        if (antiAliasing == 1)
        {
            std::vector<uint8_t> direct(64 * 64 * 4, 0);
            // With one sample the bound target can be read directly, which checks the clear apart
            // from the texture path below.
            ASSERT_TRUE(device->ReadPixels(0, 0, 64, 64, direct.data()));
            ExpectAllNear(direct, want, 1, "read from the active target");
            EXPECT_EQ(rt->GetResolveSurface(), nullptr);
        }
        else
        {
            // Mesa multisamples and does not resolve by itself: the colour
            // surface is multisampled and a resolve surface holds the texture.
            ASSERT_EQ(rt->GetColorSurface()->samples, 4);
            ASSERT_NE(rt->GetResolveSurface(), nullptr);
            EXPECT_EQ(rt->GetResolveSurface()->samples, 1);
        }
        // Leaving the target resolves a multisampled texture.
        RenderTexture::SetActive(nullptr);
        // ReadTexture attaches this name as a plain 2D texture, so for the multisampled case it
        // sees the resolved pixels and not the samples.
        const uint32_t name = GetGLTextureName(rt->GetTextureID());
        ASSERT_NE(name, 0u);
        ExpectAllNear(ReadTexture(name, 64, 64), want, 1, "texture after leaving the target");
        DestroySingleObject(rt);
    }
}

// Clears to a new colour in each step and reads the texture without leaving the target, so an old
// colour proves that no resolve has happened yet. The channels are 0 or 1, which convert exactly,
// hence the tolerance of 0.
TEST_F(RenderTextureGLES, MultisampledTextureResolvesOnlyWhenLeavingTheTarget)
{
    RenderTexture* rt = MakeRT(16, 4);
    ASSERT_TRUE(rt->Create());
    ASSERT_NE(rt->GetResolveSurface(), nullptr);
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    RenderTexture::SetActive(rt);
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    const uint32_t name = GetGLTextureName(rt->GetTextureID());
    const uint8_t wantRed[4] = {255, 0, 0, 255}, wantGreen[4] = {0, 255, 0, 255};
    ExpectAllNear(ReadTexture(name, 16, 16), wantRed, 0, "first resolve");
    // Setting the same target again keeps it bound: no resolve in between.
    RenderTexture::SetActive(rt);
    device->Clear(kGfxClearColor, green, 1.0f, 0);
    RenderTexture::SetActive(rt);
    ExpectAllNear(ReadTexture(name, 16, 16), wantRed, 0, "still bound");
    RenderTexture::SetActive(nullptr);
    ExpectAllNear(ReadTexture(name, 16, 16), wantGreen, 0, "second resolve");
    // A source no longer bound is resolved from its own framebuffer.
    const float blue[4] = {0, 0, 1, 1};
    const uint8_t wantBlue[4] = {0, 0, 255, 255};
    RenderTexture::SetActive(rt);
    device->Clear(kGfxClearColor, blue, 1.0f, 0);
    // Switching through the device goes round RenderTexture::SetActive, the call that resolved in
    // the steps above. The texture therefore still shows green although the samples are blue.
    RenderSurfaceSetup back;
    back.color[0] = device->GetBackBufferColorSurface();
    back.depth = device->GetBackBufferDepthSurface();
    device->SetRenderTargets(back);
    ExpectAllNear(ReadTexture(name, 16, 16), wantGreen, 0, "left without a resolve");
    // The explicit resolve has to work while the back buffer is bound, so the device cannot rely
    // on the source being the current framebuffer.
    device->ResolveColorSurface(rt->GetColorSurface(), rt->GetResolveSurface());
    ExpectAllNear(ReadTexture(name, 16, 16), wantBlue, 0, "resolved while not bound");
}

TEST_F(RenderTextureGLES, Texture2DUploadEqualsItsData)
{
    struct Case
    {
        int format;
        int bytesPerPixel;
    };
    // RGB24, RGBA32 and ARGB32 (which the device uploads as RGBA).
    for (Case c : {Case{3, 3}, Case{4, 4}, Case{5, 4}})
    {
        SCOPED_TRACE(c.format);
        Texture2D* tex = NewTestObject<Texture2D>();
        // Three pixels of RGB24 take 9 bytes, not a multiple of GL's default unpack alignment of
        // 4, so a wrong row stride would show up in the second row.
        ASSERT_TRUE(tex->InitTexture(3, 2, c.format, 0));
        ImageReference image = tex->GetImageReference(0, 0);
        ASSERT_EQ(image.GetWidth(), 3);
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
            {
                // The values differ between channels and between texels, so a swapped channel, row
                // or column cannot pass. At x=2, y=1 they are r=97, g=80, b=95 and a=161. RGB24
                // stores no alpha, and GL returns 255 for it.
                const uint8_t r = uint8_t(10 + 40 * x + 7 * y), g = uint8_t(200 - 30 * x - 60 * y),
                              b = uint8_t(3 + 90 * y + x), a = uint8_t(c.bytesPerPixel == 3 ? 255 : 60 + 50 * x + y);
                rgba.insert(rgba.end(), {r, g, b, a});
                uint8_t* p = image.GetRowPtr(y) + x * c.bytesPerPixel;
                // Alpha comes first in this format: texel (0, 0) is stored as 60, 10, 200, 3 and
                // must read back as 10, 200, 3, 60.
                if (c.format == 5)
                    p[0] = a, p[1] = r, p[2] = g, p[3] = b;
                else
                {
                    p[0] = r, p[1] = g, p[2] = b;
                    if (c.bytesPerPixel == 4)
                        p[3] = a;
                }
            }
        tex->Apply(false, false);
        const uint32_t name = GetGLTextureName(tex->GetTextureID());
        ASSERT_NE(name, 0u);
        // Compared exactly and in memory order: row 0 of the image is row 0 in GL, with no flip in
        // between.
        EXPECT_EQ(ReadTexture(name, 3, 2), rgba);
        DestroySingleObject(tex);
    }
}

// Sets up a texture with data, a created render texture and one that was never created, then
// checks what each of them is after the device has remade its resources.
TEST_F(RenderTextureGLES, RecreatingResourcesReloadsTexturesAndRenderTextures)
{
    Texture2D* tex = NewTestObject<Texture2D>();
    ASSERT_TRUE(tex->InitTexture(2, 2, 4, 0));
    ImageReference image = tex->GetImageReference(0, 0);
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const uint8_t p[4] = {uint8_t(20 + 100 * x), uint8_t(40 + 100 * y), 7, 255};
            std::copy(p, p + 4, image.GetRowPtr(y) + x * 4);
            rgba.insert(rgba.end(), p, p + 4);
        }
    tex->Apply(false, false);
    RenderTexture* rt = MakeRT(16, 1);
    ASSERT_TRUE(rt->Create());
    RenderTexture* never = MakeRT(16, 1);

    // The expected message may go to either stream, so both are captured and joined. The capture
    // ends before the checks so that their output is not swallowed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    device->RecreateResources();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("Cannot reload shaders on this platform"), std::string::npos) << out;

    // The texture is in GL again with its pixels; the created render texture
    // is created again and draws (its new surfaces may reuse the old ones'
    // addresses, so only what they do is compared); the one never created
    // stays so.
    const uint32_t name = GetGLTextureName(tex->GetTextureID());
    ASSERT_TRUE(IsGLTexture(name));
    EXPECT_EQ(ReadTexture(name, 2, 2), rgba);
    ASSERT_TRUE(rt->IsCreated());
    ASSERT_NE(rt->GetColorSurface(), nullptr);
    EXPECT_FALSE(never->IsCreated());
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const uint8_t want[4] = {0, 255, 0, 255};
    // A fresh clear is what shows that the recreated surfaces work, so nothing here depends on the
    // old contents.
    RenderTexture::SetActive(rt);
    device->Clear(kGfxClearAll, color, 1.0f, 0);
    RenderTexture::SetActive(nullptr);
    ExpectAllNear(ReadTexture(GetGLTextureName(rt->GetTextureID()), 16, 16), want, 0, "after the reload");
}

namespace
{
std::string Temp(const std::string& name)
{
    // Per process: other runs of this suite may share the folder.
    return testing::TempDir() + "zz_renderers_gles_" + std::to_string(getpid()) + "_" + name;
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which the
// caller has to check for.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// A PNG ImageMagick wrote, loaded through the texture's PNG path with and
// without compression: GL holds its rows bottom-up.
TEST_F(RenderTextureGLES, PngFromImageMagickUploadsItsPixels)
{
    const int w = 5, h = 3;
    std::vector<uint8_t> raw;
    // Rows are written top-down. Red depends on the column, green on the row (255, 175, 95) and
    // blue on both, so a flip in either direction is detected.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raw.insert(raw.end(), {uint8_t(50 * x), uint8_t(255 - 80 * y), uint8_t(17 * (x + y)), 255});
    const std::string rawPath = Temp("image.rgba"), pngPath = Temp("image.png");
    {
        // The inner scope closes the stream, which flushes the file before the command below reads
        // it.
        std::ofstream out(rawPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    }
    // Raw RGBA has no header, so size and depth must be on the command line. PNG32 forces 8-bit
    // RGBA output, where the tool might otherwise choose a smaller colour type.
    const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                " -depth 8 rgba:" + rawPath + " -strip PNG32:" + pngPath + " > /dev/null 2>&1";
    // A missing tool also gives a nonzero status, so the test fails instead of passing without a
    // check.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> png = ReadFile(pngPath);
    std::remove(rawPath.c_str());
    std::remove(pngPath.c_str());
    ASSERT_FALSE(png.empty());
    std::vector<uint8_t> bottomUp;
    // Each row is 5 * 4 = 20 bytes, so the first one copied is y=2, bytes 40 to 59 of the raw
    // data.
    for (int y = h - 1; y >= 0; --y)
        bottomUp.insert(bottomUp.end(), raw.begin() + ptrdiff_t(y) * w * 4, raw.begin() + ptrdiff_t(y + 1) * w * 4);
    // Mesa has DXT5: asking for compression must still keep the pixels.
    ASSERT_TRUE(GetGraphicsCaps().textureFormatSupport[12]);
    for (bool compress : {false, true})
    {
        SCOPED_TRACE(compress);
        Texture2D* tex = NewTestObject<Texture2D>();
        ASSERT_TRUE(LoadImageIntoTextureAndUpload(*tex, png.data(), png.size(), compress, false));
        ASSERT_EQ(tex->GetDataWidth(), w);
        ASSERT_EQ(tex->GetDataHeight(), h);
        EXPECT_FALSE(IsCompressedTextureFormat(tex->GetTextureFormat()));
        const uint32_t name = GetGLTextureName(tex->GetTextureID());
        ASSERT_NE(name, 0u);
        EXPECT_EQ(ReadTexture(name, w, h), bottomUp);
        DestroySingleObject(tex);
    }
}

// The pool on the real device: a hit keeps the GL texture, a collection
// that kills a free buffer deletes it.
TEST_F(RenderTextureGLES, PoolKeepsAndFreesGLTextures)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* rt = pool.GetTempBuffer(32, 32, 2, 0, 0, 1);
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(rt->Create());
    const uint32_t name = GetGLTextureName(rt->GetTextureID());
    ASSERT_NE(name, 0u);
    pool.ReleaseTempBuffer(rt);
    // The same arguments as the first request, so the released buffer matches and the very same
    // object comes back.
    EXPECT_EQ(pool.GetTempBuffer(32, 32, 2, 0, 0, 1), rt);
    EXPECT_EQ(GetGLTextureName(rt->GetTextureID()), name);
    EXPECT_TRUE(IsGLTexture(name));
    // The buffer must be free again, or the collection would have nothing to delete. Afterwards rt
    // may be gone, so the check uses the name saved earlier.
    pool.ReleaseTempBuffer(rt);
    pool.GarbageCollect(0);
    EXPECT_FALSE(IsGLTexture(name));
}

// The device's sample-count masks cap what a render texture asks for.
TEST_F(RenderTextureGLES, AntiAliasingFollowsTheDeviceSampleCounts)
{
    ASSERT_TRUE(GetGraphicsCaps().hasMultiSample);
    EXPECT_FALSE(GetGraphicsCaps().hasAutoMultiSampleResolve);
    GLint maxSamples = 0;
    gl().glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    ASSERT_GE(maxSamples, 4);
    // The largest power of two within both the requested 8 and the driver's limit: a limit of 4
    // gives 4, 6 also gives 4, and 16 gives 8.
    int expected = 1;
    while (expected * 2 <= std::min(8, int(maxSamples)))
        expected *= 2;
    RenderTexture* rt = MakeRT(8, 8);
    ASSERT_TRUE(rt->Create());
    EXPECT_EQ(rt->GetColorSurface()->samples, expected);
    // GL needs the same sample count on all attachments of a framebuffer, so depth has to follow
    // colour.
    EXPECT_EQ(rt->GetDepthSurface()->samples, expected);
    // Cubes stay single-sampled.
    RenderTexture* cube = NewTestObject<RenderTexture>();
    cube->SetWidth(8);
    cube->SetHeight(8);
    cube->SetDimension(4);
    cube->SetAntiAliasing(4);
    cube->AfterLoad(4);
    ASSERT_TRUE(cube->Create());
    EXPECT_EQ(cube->GetColorSurface()->samples, 1);
    EXPECT_EQ(cube->GetResolveSurface(), nullptr);
}

// A 5x5 ETC texture (13 bytes of data) gets an 8x8 padded copy with its
// block in the corner, the texture's unscaled one; Mesa decodes it when the
// device's blit program draws it into a render texture.
TEST_F(RenderTextureGLES, EtcTextureOfOddSizeUploadsItsBlockPadded)
{
    ASSERT_TRUE(GetGraphicsCaps().textureFormatSupport[34]);
    Texture2D* tex = NewTestObject<Texture2D>();
    ASSERT_TRUE(tex->InitTexture(5, 5, 34, 0));
    tex->UnshareTextureData();
    ASSERT_NE(tex->GetTextureData(), nullptr);
    // 25 texels at half a byte are 12.5 bytes, rounded up to 13. That holds one whole 8-byte
    // block, while GL needs four blocks to cover 5x5.
    ASSERT_EQ(tex->GetTextureData()->GetImageSize(), 13);
    // Individual mode, both halves colour (3, 6, 9) in 4 bits, table 0, all
    // pixel indices 0: each texel is the colour expanded to 8 bits plus 2.
    const uint8_t block[8] = {0x33, 0x66, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::copy(block, block + 8, tex->GetTextureData()->GetData());
    tex->Apply(false, false);
    // 5 rounded up to the next multiple of the 4-texel block size is 8.
    EXPECT_EQ(tex->GetGPUWidth(), 8);
    EXPECT_EQ(tex->GetGPUHeight(), 8);
    ASSERT_TRUE(tex->HasUnscaledTexture());
    const TextureID padded = tex->GetUnscaledTextureID();
    const TextureRecordGLES* record = FindTextureRecordGLES(padded);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 8);
    // The record must name the translation of format 34 itself, which shows that the copy was
    // uploaded still compressed.
    EXPECT_EQ(record->formatIndex, device->Wrapper().Translation().TextureFormatIndex(34, false));
    // 8x8 texels are 2 by 2 blocks of 8 bytes each, 32 in total.
    EXPECT_EQ(device->LastUploadBytes(), 32u);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));

    // A compressed texture cannot be a colour attachment, so ReadTexture is no use here. The
    // target has the size of the padded copy, so one texel lands on one pixel.
    RenderTexture* rt = MakeRT(8, 1);
    ASSERT_TRUE(rt->Create());
    RenderTexture::SetActive(rt);
    // Alpha 0 matters: both expected colours are opaque, so pixels the blit missed cannot pass.
    const float black[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    GfxTextureParams params;
    params.filter = 0;
    params.wrap = 1;
    device->SetTextureParams(padded, params);
    BlitProgramGLES& blit = device->GetCurrentFramebufferCache()->GetBlitProgram();
    ASSERT_NE(blit.Program(), 0u);
    blit.Blit(*device, padded);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    std::vector<uint8_t> corner(4 * 4 * 4, 0), rest(4 * 4 * 4, 0);
    // The two reads take diagonally opposite 4x4 blocks, the one with data at the origin and one
    // that is padding.
    ASSERT_TRUE(device->ReadPixels(0, 0, 4, 4, corner.data()));
    ASSERT_TRUE(device->ReadPixels(4, 4, 4, 4, rest.data()));
    // The 4-bit values are expanded by repeating the digit: 3 becomes 0x33 = 51, 6 becomes 102 and
    // 9 becomes 153. Adding the modifier 2 gives 53, 104 and 155.
    const uint8_t want[4] = {53, 104, 155, 255};
    ExpectAllNear(corner, want, 1, "the block's texels");
    // Zero-filled blocks: colour 0 plus the smallest modifier, opaque.
    const uint8_t zeroBlock[4] = {2, 2, 2, 255};
    ExpectAllNear(rest, zeroBlock, 1, "the padding");
    RenderTexture::SetActive(nullptr);
}
