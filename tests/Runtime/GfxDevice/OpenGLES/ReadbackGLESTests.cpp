// Read-back on Mesa: bounds of ReadPixels and CaptureScreenshot, captured
// rows bottom-up in three image formats, texture copies and their checks,
// multisample resolves and grabs into render textures.

#include "GLSLTestSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Textures/Image.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Fixture for the read-back tests. Start makes the device and puts it in a known state, BottomHalf
// draws a two-colour pattern, and TearDown releases what the drawing made. The program and the
// quad are built on first use and kept for the rest of the test.
class ReadbackGLESTest : public GLSLDeviceTest
{
protected:
    // Begins a frame on a new device with depth writes off and the viewport over the whole
    // display. View and projection are identity, so the tests can give vertex positions directly
    // in the -1..1 range of clip space. Call it before using width, height or BottomHalf.
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice();
        d.BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        d.SetViewport(RectInt{0, 0, width, height});
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        d.SetDepthState(d.CreateDepthState(depth));
        d.SetRasterState(d.CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        return d;
    }
    // Fills the bottom half of the current target with `color`, the rest
    // with black.
    void BottomHalf(GfxDeviceGLES& d, const float color[4], int targetWidth, int targetHeight)
    {
        // Alpha is 1 here because the float capture later expects 1.0 in the alpha of a black
        // pixel.
        const float black[4] = {0, 0, 0, 1};
        d.SetViewport(RectInt{0, 0, targetWidth, targetHeight});
        d.Clear(kGfxClearColor, black, 1.0f, 0);
        if (program == nullptr)
            program = std::make_unique<TestProgram>(ColorProgramText());
        ShaderPropertySheet sheet;
        sheet.SetVector(Id("_Color"), color);
        program->Apply(d, &sheet);
        // Two triangles cover x from -1 to 1 and y from -1 to 0. Clip-space y = 0 is the middle of
        // the viewport, so on a target 32 pixels high they fill rows 0 to 15.
        const float positions[18] = {-1, -1, 0, -1, 0, 0, 1, -1, 0, 1, -1, 0, -1, 0, 0, 1, 0, 0};
        if (quad == nullptr)
        {
            quad = d.CreateVertexBuffer();
            d.UpdateBuffer(quad, 0, 0, sizeof(positions), positions, 0);
        }
        VertexChannelLayout layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        DrawBuffersRange range;
        range.vertexCount = 6;
        // The stride of 12 is three 4-byte floats, tightly packed, matching the 18 floats of the
        // six vertices.
        const VertexStreamSource positionStream{quad, 12};
        d.DrawBuffers(nullptr, &positionStream, 1, &range, 1, d.GetVertexDeclaration(layout));
    }
    void TearDown() override
    {
        // The device is null when a test stops before Start. The buffer is deleted through the
        // device, so this has to come before the base class tears down.
        if (device != nullptr && quad != nullptr)
            device->DeleteBuffer(quad);
        quad = nullptr;
        program.reset();
        GLSLDeviceTest::TearDown();
    }
    std::unique_ptr<TestProgram> program;
    GfxBuffer* quad = nullptr;
    // Size of the main display, 0 until Start has run.
    int width = 0, height = 0;
};
} // namespace

TEST_F(ReadbackGLESTest, ReadPixelsRefusesRectanglesOutsideTheTarget)
{
    GfxDeviceGLES& d = Start();
    uint8_t pixels[16];
    // A known fill value shows any write: a refused read must leave all 16 bytes at 0x5A.
    std::memset(pixels, 0x5A, sizeof(pixels));
    // Each rectangle crosses one edge by a single pixel: left, bottom, right, then top. The third,
    // for example, covers columns width - 1 and width, and the last valid column is width - 1.
    const RectInt outside[] = {{-1, 0, 2, 1}, {0, -1, 1, 2}, {width - 1, 0, 2, 1}, {0, height - 1, 1, 2}};
    for (const RectInt& r : outside)
    {
        EXPECT_FALSE(d.ReadPixels(r.x, r.y, r.width, r.height, pixels)) << r.x << "," << r.y;
        for (uint8_t b : pixels)
            ASSERT_EQ(b, 0x5A);
    }
    // The far corner still fits, since width - 2 + 2 equals width. Its 2x2 pixels at 4 bytes each
    // fill the 16-byte array exactly.
    EXPECT_TRUE(d.ReadPixels(width - 2, height - 2, 2, 2, pixels));
}

TEST_F(ReadbackGLESTest, CaptureWritesRowsBottomUpAndRefusesWhatDoesNotFit)
{
    GfxDeviceGLES& d = Start();
    const float red[4] = {1, 0, 0, 1};
    BottomHalf(d, red, width, height);
    struct Case
    {
        // The image format number and the bytes one pixel takes in it; pixelSize sets both the row
        // stride and the buffer size.
        int format, pixelSize;
    };
    for (const Case c : {Case{3, 3}, Case{4, 4}, Case{20, 16}})
    {
        // The 0x33 fill is neither 0 nor 255, and as a float neither 0.0 nor 1.0, so a row the
        // capture skipped cannot pass the checks below.
        std::vector<uint8_t> bytes(size_t(width) * size_t(height) * size_t(c.pixelSize), 0x33);
        ImageReference image(width, height, width * c.pixelSize, c.format, bytes.data());
        ASSERT_TRUE(d.CaptureScreenshot(image, 0, 0, width, height, 0, 0)) << c.format;
        // Row 0 must hold the bottom of the picture, which is red, and the last row the top, which
        // is black. A capture flipped vertically would swap the two.
        const uint8_t* bottom = image.GetRowPtr(0);
        const uint8_t* top = image.GetRowPtr(height - 1);
        // Format 20 holds four floats per pixel, so the bytes are copied into float arrays before
        // comparing. Exact equality works because 0 and 1 convert from 8-bit colour without
        // rounding.
        if (c.format == 20)
        {
            float b[4], t[4];
            std::memcpy(b, bottom, 16);
            std::memcpy(t, top, 16);
            EXPECT_EQ(b[0], 1.0f);
            EXPECT_EQ(t[0], 0.0f);
            EXPECT_EQ(t[3], 1.0f);
        }
        else
        {
            EXPECT_EQ(bottom[0], 255) << c.format;
            EXPECT_EQ(top[0], 0) << c.format;
        }
        // Nothing is written for a destination the rectangle does not fit.
        std::vector<uint8_t> before = bytes;
        // Two columns starting at width - 1 would end one past the row, and the next call starts
        // at row -1. Comparing the whole buffer with its copy catches a partial write as well.
        EXPECT_FALSE(d.CaptureScreenshot(image, 0, 0, 2, 2, width - 1, 0));
        EXPECT_FALSE(d.CaptureScreenshot(image, 0, 0, 2, 2, 0, -1));
        EXPECT_EQ(bytes, before);
    }
    // A narrower image at an offset goes through the temporary buffer.
    std::vector<uint8_t> small(4 * 4 * 4, 0);
    // A 4x4 image with 16 bytes per row, zeroed beforehand so that pixels outside the captured
    // rectangle stay 0.
    ImageReference part(4, 4, 16, 4, small.data());
    ASSERT_TRUE(d.CaptureScreenshot(part, 0, 0, 2, 2, 1, 1));
    // The 2x2 capture lands at column 1, row 1, so its first red byte is byte 4 of row 1 (one
    // pixel of 4 bytes in). Pixel 0 of row 0 lies outside it and keeps its zero.
    EXPECT_EQ(part.GetRowPtr(1)[4], 255);
    EXPECT_EQ(part.GetRowPtr(0)[0], 0);
}

TEST_F(ReadbackGLESTest, CopyTextureChecksFormatsAndCopiesMipSizes)
{
    GfxDeviceGLES& d = Start();
    const TextureID floats = d.CreateTextureID(), halves = d.CreateTextureID();
    std::vector<uint8_t> data(4 * 4 * 16, 0);
    // Format 20 takes 16 bytes a pixel and format 17 takes 8. The sizes of the two textures agree,
    // so the pixel size is what makes the copy below fail.
    d.UploadTexture2D(floats, kTexDim2D, data.data(), int(data.size()), 4, 4, 20, 1, 0, 0, 0);
    d.UploadTexture2D(halves, kTexDim2D, data.data(), 4 * 4 * 8, 4, 4, 17, 1, 0, 0, 0);
    LogCapture log;
    d.CopyTexture(floats, halves);
    EXPECT_EQ(log.Count("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                        "formats: src=34836, blockSize=16 ; dst=34842, blockSize=8)"),
              1u)
        << (log.Entries().empty() ? "" : log.Entries()[0].message) << log.Entries().size();
    // No texture was made under id 999, so the copy fails at looking up the source. The log still
    // holds the first message, hence a search for the text instead of a count of entries.
    d.CopyTexture(999, halves);
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture could not find source GL texture object."));

    const TextureID big = d.CreateTextureID(), small = d.CreateTextureID();
    // Room for the full chain of seven levels: 64x16 down to 1x1 is 1367 pixels or 5468 bytes, and
    // the buffer has 8192.
    std::vector<uint8_t> pixels(64 * 16 * 4 * 2, 0x80);
    d.UploadTexture2D(big, kTexDim2D, pixels.data(), int(pixels.size()), 64, 16, 4, 7, 0, 0, 0);
    d.UploadTexture2D(small, kTexDim2D, pixels.data(), 8 * 2 * 4, 8, 2, 4, 1, 0, 0, 0);
    log.Clear();
    // Level 3 of 64x16 is 8x2 (64 >> 3 and 16 >> 3), exactly the size of the small texture.
    d.CopyTextureElement(big, 0, 3, small, 0, 0);
    EXPECT_EQ(d.LastCopySize()[0], 8);
    EXPECT_EQ(d.LastCopySize()[1], 2);
    // At level 5 the width is 64 >> 5 = 2, but 16 >> 5 is 0, so the height has to be held at 1.
    // Without that the copy would cover no rows.
    d.CopyTextureElement(big, 0, 5, small, 0, 0);
    EXPECT_EQ(d.LastCopySize()[0], 2);
    EXPECT_EQ(d.LastCopySize()[1], 1);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(d.Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    for (TextureID id : {floats, halves, big, small})
        d.DeleteTexture(id);
}

TEST_F(ReadbackGLESTest, MultisampleResolvesAndGrabs)
{
    GfxDeviceGLES& d = Start();
    ASSERT_TRUE(GetGLESCaps().hasMultisample);
    const int size = 32;
    // Multisampled colour lives in a renderbuffer (no texture id).
    RenderSurfaceBase* msaa = d.CreateRenderColorSurface(0, size, size, 4, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* resolved = d.CreateRenderColorSurface(d.CreateTextureID(), size, size, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* grab = d.CreateRenderColorSurface(d.CreateTextureID(), size, size, 1, 1, kTexDim2D, 0, 0);
    // The edge check further down depends on real multisampling, so stop here if the surface got
    // another sample count.
    ASSERT_EQ(msaa->samples, 4);
    RenderSurfaceSetup setup;
    setup.color[0] = msaa;
    d.SetRenderTargets(setup);
    // A diagonal edge: pixels it crosses are partly covered.
    const float black[4] = {0, 0, 0, 1};
    d.SetViewport(RectInt{0, 0, size, size});
    d.Clear(kGfxClearColor, black, 1.0f, 0);
    program = std::make_unique<TestProgram>(ColorProgramText());
    ShaderPropertySheet sheet;
    const float white[4] = {1, 1, 1, 1};
    sheet.SetVector(Id("_Color"), white);
    program->Apply(d, &sheet);
    // The base spans the whole bottom edge and the apex is at x = -0.3 on the top edge, which
    // gives two slanted sides crossing all 32 rows.
    const float triangle[9] = {-1, -1, 0, -0.3f, 1, 0, 1, -1, 0};
    quad = d.CreateVertexBuffer();
    d.UpdateBuffer(quad, 0, 0, sizeof(triangle), triangle, 0);
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    DrawBuffersRange range;
    range.vertexCount = 3;
    const VertexStreamSource positionStream{quad, 12};
    d.DrawBuffers(nullptr, &positionStream, 1, &range, 1, d.GetVertexDeclaration(layout));

    d.ResolveColorSurface(msaa, resolved);
    // ReadPixels reads the current target, so the resolved surface has to be bound before the
    // read.
    setup.color[0] = resolved;
    d.SetRenderTargets(setup);
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(d.ReadPixels(0, 0, size, size, pixels.data()));
    int partial = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint8_t v = pixels[(size_t(y) * size + x) * 4];
            // Samples averaged along an edge give values between black and white. Without
            // multisampling each pixel would be 0 or 255 and this count would stay 0.
            partial += v > 0 && v < 255;
        }
    EXPECT_GT(partial, size / 2);
    // Pixel (4, 2) lies well inside the triangle: its centre is at x = -0.72, while the left side
    // is at about -0.95 on that row. The top right pixel, checked next, is far outside.
    EXPECT_EQ(pixels[(size_t(2) * size + 4) * 4], 255);
    EXPECT_EQ(pixels[(size_t(size - 1) * size + size - 1) * 4], 0);

    // Grabs from the multisampled target: whole resolves at once, a part
    // goes through a temporary surface that is freed again.
    setup.color[0] = msaa;
    d.SetRenderTargets(setup);
    // Calls are counted from here on; clearing the list before each later grab keeps the counts
    // separate.
    InstallTracer(d.Wrapper().gl);
    d.GrabIntoRenderTexture(grab, nullptr, 0, 0, size, size);
    EXPECT_EQ(d.TemporarySurfacesCreated(), 0);
    EXPECT_EQ(CallCount(kSlot_glCopyTexSubImage2D), 0);
    EXPECT_EQ(CallCount(kSlot_glBlitFramebuffer), 1);
    TracedCalls().clear();
    // glCopyTexSubImage2D cannot read from a multisampled framebuffer, so the 8x8 part is resolved
    // into a temporary surface first and copied from there.
    d.GrabIntoRenderTexture(grab, nullptr, 4, 4, 8, 8);
    EXPECT_EQ(d.TemporarySurfacesCreated(), 1);
    EXPECT_EQ(d.TemporarySurfacesFreed(), 1);
    EXPECT_EQ(CallCount(kSlot_glCopyTexSubImage2D), 1);

    // A single-sampled target copies straight into the texture.
    setup.color[0] = resolved;
    d.SetRenderTargets(setup);
    TracedCalls().clear();
    d.GrabIntoRenderTexture(grab, nullptr, 0, 0, size, size);
    EXPECT_EQ(CallCount(kSlot_glCopyTexSubImage2D), 1);
    EXPECT_EQ(CallCount(kSlot_glBlitFramebuffer), 0);
    // The counter runs over the device's lifetime: still 1 means this grab made no temporary
    // surface.
    EXPECT_EQ(d.TemporarySurfacesCreated(), 1);
    EXPECT_EQ(d.Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));

    // Go back to the default target first, so that no surface is destroyed while it is bound.
    d.SetRenderTargets(RenderSurfaceSetup{});
    for (RenderSurfaceBase* s : {msaa, resolved, grab})
        d.DestroyRenderSurface(s);
}

TEST_F(ReadbackGLESTest, VolumeAndLayeredUploadsCopyLayerByLayer)
{
    GfxDeviceGLES& d = Start();
    LogCapture log;
    // 256 bytes, exactly one 4x4x4 volume at 4 bytes a pixel, with a different value in every
    // byte.
    std::vector<uint8_t> texels(4 * 4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i);
    const TextureID volume = d.CreateTextureID(), array = d.CreateTextureID(), copy = d.CreateTextureID();
    d.UploadTexture3D(volume, texels.data(), int(texels.size()), 4, 4, 4, 4, 1, 0);
    // The third argument is the size of one layer, 64 bytes, so three layers use 192 of the 256
    // bytes.
    d.UploadTexture2DArray(array, texels.data(), 4 * 4 * 4, 4, 4, 3, 4, 1, 0, 0);
    // Null data makes the texture without contents, as a destination for the copy.
    d.UploadTexture2DArray(copy, nullptr, 4 * 4 * 4, 4, 4, 3, 4, 1, 0, 0);
    ASSERT_NE(FindTextureRecordGLES(volume), nullptr);
    EXPECT_EQ(FindTextureRecordGLES(volume)->depth, 4);
    EXPECT_EQ(FindTextureRecordGLES(array)->depth, 3);
    d.CopyTexture(array, copy);
    EXPECT_EQ(d.Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty());
    // Data shorter than the texture is refused.
    const TextureID shortData = d.CreateTextureID();
    // Ten bytes are offered where 256 are needed. The upload must stop before it makes a record,
    // which is why this id is not among those deleted below.
    d.UploadTexture3D(shortData, texels.data(), 10, 4, 4, 4, 4, 1, 0);
    EXPECT_EQ(FindTextureRecordGLES(shortData), nullptr);
    EXPECT_EQ(log.Count("GLES: texture data is smaller than its size and mip count"), 1u);
    for (TextureID id : {volume, array, copy})
        d.DeleteTexture(id);
}
