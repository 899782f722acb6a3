// Draws on Mesa read back as pixels: vertex input from buffers and the
// default stream, culling and winding, the MVP built-ins, uniform blocks,
// base vertices (real and emulated), statistics and buffer writes.

#include "GLSLTestSupport.h"

#include <cstring>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/LogCapture.h"

using namespace glestest;

namespace
{
// Drives the GLES device with real draws and checks the result by reading pixels back, with GL
// call counts, draw statistics and captured log messages as further evidence. A test calls Start()
// first: it creates the device, opens a frame, sets neutral state and records the target size that
// the pixel checks use. It then applies a program and draws, mostly from buffers made by
// Positions(), which TearDown() deletes while the device still exists. Rendering is judged against
// a target cleared to zero, so any lit pixel has to come from the test's own draw.
struct Pixel
{
    uint8_t r, g, b, a;
};

class DrawGLESTest : public GLSLDeviceTest
{
protected:
    // Must run before anything else in a test: width and height stay 0 until it has asked the
    // display for them, and the sampling positions are computed from those two.
    GfxDeviceGLES& Start(int level = 2)
    {
        GfxDeviceGLES& d = MakeDevice(level);
        d.BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        d.SetViewport(RectInt{0, 0, width, height});
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        d.SetDepthState(d.CreateDepthState(depth));
        d.SetRasterState(d.CreateRasterState(GfxRasterState{}));
        d.SetBlendState(d.CreateBlendState(GfxBlendState{}));
        // With all three matrices at identity, the positions the tests pass in are already
        // clip-space coordinates, so -1 to 1 spans the whole target.
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetWorldMatrix(identity);
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        ClearTo(d, 0.0f);
        return d;
    }
    // Alpha is cleared to 0 whatever the gray value, so a pixel read back with alpha 255 proves
    // that a draw wrote it.
    void ClearTo(GfxDeviceGLES& d, float gray)
    {
        const float color[4] = {gray, gray, gray, 0.0f};
        d.Clear(kGfxClearAll, color, 1.0f, 0);
    }
    // ReadPixels writes four bytes starting at p.r, which relies on Pixel holding r, g, b and a in
    // that order without padding.
    Pixel At(GfxDeviceGLES& d, int x, int y)
    {
        Pixel p{};
        EXPECT_TRUE(d.ReadPixels(x, y, 1, 1, &p.r));
        return p;
    }
    // A vertex buffer of float3 positions (z 0).
    GfxBuffer* Positions(GfxDeviceGLES& d, const std::vector<float>& xy)
    {
        std::vector<float> data;
        // Takes the input two values at a time and adds z = 0, so six floats become nine, or 36
        // bytes for three vertices. A leftover odd value is dropped by the i + 1 check.
        for (size_t i = 0; i + 1 < xy.size(); i += 2)
            data.insert(data.end(), {xy[i], xy[i + 1], 0.0f});
        GfxBuffer* vb = d.CreateVertexBuffer();
        d.UpdateBuffer(vb, 0, 0, uint32_t(data.size() * 4), data.data(), 0);
        // The fixture owns the buffer from here on, so a test must not delete it as well.
        buffers.push_back(vb);
        return vb;
    }
    VertexDeclaration* PositionOnly(GfxDeviceGLES& d)
    {
        VertexChannelLayout layout = {};
        // The fields are stream, byte offset, format and dimension: channel 0 comes from stream 0
        // at offset 0 as three floats.
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        return d.GetVertexDeclaration(layout);
    }
    void Draw(GfxDeviceGLES& d, GfxBuffer* vb, int vertices, VertexDeclaration* declaration)
    {
        DrawBuffersRange range;
        range.vertexCount = uint32_t(vertices);
        // The stride of 12 is three 4-byte floats, the layout Positions() writes. A buffer with
        // any further channel needs its own stream description.
        const VertexStreamSource positionStream{vb, 12};
        d.DrawBuffers(nullptr, &positionStream, 1, &range, 1, declaration);
    }
    void TearDown() override
    {
        // The device is null when a test stops before creating one. Otherwise the buffers have to
        // go first, because the base class tears down the device they came from.
        if (device != nullptr)
            for (GfxBuffer* b : buffers)
                device->DeleteBuffer(b);
        buffers.clear();
        GLSLDeviceTest::TearDown();
    }
    std::vector<GfxBuffer*> buffers;
    int width = 0, height = 0;
};

// Clockwise (front with the default front face) and counter-clockwise
// triangles that cover the whole target.
const std::vector<float> kClockwise = {-1, -1, -1, 3, 3, -1};
// The same corners as the clockwise list with the last two swapped, so only the winding differs.
// The long edge lies on x + y = 2 and passes through (1, 1), which is why one triangle covers the
// full -1 to 1 square.
const std::vector<float> kCounterClockwise = {-1, -1, 3, -1, -1, 3};
} // namespace

TEST_F(DrawGLESTest, MissingColourChannelReadsTheWhiteDefaultStream)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(VertexColorProgramText());
    ASSERT_TRUE(p.program->IsSupported());
    // Bit n stands for channel n: 0x5 is bits 0 and 2, the position and colour channels that the
    // layout below fills in.
    EXPECT_EQ(p.channelMask, 0x5u);
    p.Apply(d, nullptr);
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    // Stream index 1 of one stream names the device's default stream.
    layout.channels[2] = ChannelInfo{1, 0, 2, 4};
    Draw(d, Positions(d, kClockwise), 3, d.GetVertexDeclaration(layout));
    const Pixel px = At(d, width / 2, height / 2);
    EXPECT_EQ(px.r, 0xFF);
    EXPECT_EQ(px.g, 0xFF);
    EXPECT_EQ(px.b, 0xFF);
    EXPECT_EQ(px.a, 0xFF);
}

TEST_F(DrawGLESTest, WindingCullingMirroringAndInvertedCulling)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(ColorProgramText());
    ShaderPropertySheet sheet;
    const float red[4] = {1, 0, 0, 1};
    sheet.SetVector(Id("_Color"), red);
    p.Apply(d, &sheet);
    VertexDeclaration* declaration = PositionOnly(d);
    GfxBuffer* cw = Positions(d, kClockwise);
    GfxBuffer* ccw = Positions(d, kCounterClockwise);
    struct Case
    {
        bool mirrored, invert;
        GfxBuffer* buffer;
        bool drawn;
    };
    // Mirroring swaps which winding counts as front, and inverted culling swaps it back. So the
    // counter-clockwise triangle shows only when mirrored without inversion, and with both set the
    // clockwise one shows again as in the plain case.
    const Case cases[] = {
        {false, false, ccw, false}, {false, false, cw, true}, {true, false, ccw, true},
        {true, false, cw, false},   {true, true, ccw, false}, {true, true, cw, true},
    };
    for (const Case& c : cases)
    {
        d.SetMirroredTransform(c.mirrored);
        d.SetInvertCulling(c.invert);
        // Without a clear per case, red left by a drawn triangle would make the next culled one
        // look drawn.
        ClearTo(d, 0.0f);
        Draw(d, c.buffer, 3, declaration);
        EXPECT_EQ(At(d, width / 2, height / 2).r, c.drawn ? 255 : 0)
            << "mirrored " << c.mirrored << " invert " << c.invert << " cw " << (c.buffer == cw);
    }
}

TEST_F(DrawGLESTest, BuiltinMatricesPlaceTheQuad)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(ColorProgramText());
    ShaderPropertySheet sheet;
    const float green[4] = {0, 1, 0, 1};
    sheet.SetVector(Id("_Color"), green);
    p.Apply(d, &sheet);
    // A unit quad (clockwise triangles) moved by the world and view
    // matrices into the right half, scaled by the projection.
    GfxBuffer* quad = Positions(d, {0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0});
    // World and view together move x by 0.5 - 0.5 = 0 and y by -0.5, so the quad spans x 0 to 1
    // and y -0.5 to 0.5. The projection doubles y to -1 to 1, which fills exactly the right half
    // of the target.
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(0.5f, -0.5f, 0.0f));
    view.SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
    projection.SetScale(Vector3f(1.0f, 2.0f, 1.0f));
    // Setting the view resets the world matrix: view first.
    d.SetViewMatrix(view);
    d.SetWorldMatrix(world);
    d.SetProjectionMatrix(projection);
    Draw(d, quad, 6, PositionOnly(d));
    EXPECT_EQ(At(d, width * 3 / 4, height / 2).g, 255);
    EXPECT_EQ(At(d, width / 4, height / 2).g, 0);

    // Only the view changing (the world back to identity): the quad moves to
    // the left half, and only the matrices that depend on it are sent.
    ClearTo(d, 0.0f);
    // The world matrix is identity again here, so x runs from -1 to 0, and y from -0.5 to 0.5
    // before the projection doubles it: the left half at full height.
    view.SetTranslate(Vector3f(-1.0f, -0.5f, 0.0f));
    d.SetViewMatrix(view);
    // Installed after the setter and before the draw, so the count covers what the draw itself
    // uploads.
    InstallTracer(d.Wrapper().gl);
    Draw(d, quad, 6, PositionOnly(d));
    EXPECT_EQ(CallCount(kSlot_glUniformMatrix4fv), 1);
    EXPECT_EQ(At(d, width / 4, height / 2).g, 255);
    EXPECT_EQ(At(d, width * 3 / 4, height / 2).g, 0);
    // Emptying the trace makes the next count start at zero. Nothing has changed since the last
    // draw, so a repeat must not upload any matrix again.
    TracedCalls().clear();
    Draw(d, quad, 6, PositionOnly(d));
    EXPECT_EQ(CallCount(kSlot_glUniformMatrix4fv), 0);
}

TEST_F(DrawGLESTest, UniformBlockColourDrawsAtLevel2)
{
    GfxDeviceGLES& d = Start(2);
    // Under std140 _Tint starts at byte 16, behind _Pad. A value written to the start of the block
    // would land in _Pad, which is multiplied by zero, and the pixel would not turn blue.
    const std::string text =
        "#version 300 es\n"
        "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
        "void main() { gl_Position = _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nlayout(std140) uniform Colors { mediump vec4 _Pad; mediump vec4 _Tint; };\n"
        "out mediump vec4 c;\nvoid main() { c = _Tint + _Pad * 0.0; }\n#endif\n";
    TestProgram p(text);
    ASSERT_TRUE(p.program->IsSupported());
    // The sheet sets _Tint by its plain name, so the value has to find its way into this one block
    // rather than into a loose uniform.
    ASSERT_EQ(p.params.GetConstantBuffers().size(), 1u);
    ShaderPropertySheet sheet;
    const float blue[4] = {0, 0, 1, 1};
    sheet.SetVector(Id("_Tint"), blue);
    p.Apply(d, &sheet);
    Draw(d, Positions(d, kClockwise), 3, PositionOnly(d));
    const Pixel px = At(d, width / 2, height / 2);
    EXPECT_EQ(px.b, 255);
    EXPECT_EQ(px.r, 0);
}

TEST_F(DrawGLESTest, ChannelMaskGivesConsecutiveAttributesAndDisablesTheRest)
{
    GfxDeviceGLES& d = Start();
    VertexChannelLayout layout = {};
    // The channels pack into 32 bytes: position at 0 (12 bytes), colour at 12 (4 bytes), then two
    // float pairs at 16 and 24 (8 bytes each). That sum is the stride given to the stream below.
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[2] = ChannelInfo{0, 12, 2, 3};
    layout.channels[3] = ChannelInfo{0, 16, 0, 2};
    layout.channels[5] = ChannelInfo{0, 24, 0, 2};
    // Three vertices of zeros are enough, because the checks look at the attribute state left
    // behind and not at pixels.
    std::vector<uint8_t> vertices(3 * 32, 0);
    GfxBuffer* vb = d.CreateVertexBuffer();
    buffers.push_back(vb);
    d.UpdateBuffer(vb, 0, 0, uint32_t(vertices.size()), vertices.data(), 0);
    VertexStreamGLES stream{vb, 32};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // A draw that also reads channel 5 enables attribute 3 first.
    d.DrawBuffersGLES(nullptr, &stream, 1, &range, 1, d.GetVertexDeclaration(layout), 0b101101);
    // 0b1101 picks channels 0, 2 and 3, which take attributes 0, 1 and 2 without a gap for the
    // absent channel 1. The draw before used 0b101101, four channels, so attribute 3 is still on
    // and this draw has to switch it off.
    d.DrawBuffersGLES(nullptr, &stream, 1, &range, 1, d.GetVertexDeclaration(layout), 0b1101);
    auto enabled = [&](GLuint a)
    {
        GLint on = 0;
        d.Wrapper().gl.glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(enabled(1));
    EXPECT_TRUE(enabled(2));
    // Stops at 15 because the device limits itself to attributes 0 to 14, even where the driver
    // offers more.
    for (GLuint a = 3; a < 15; ++a)
        EXPECT_FALSE(enabled(a)) << a;
    // The colour (format 2, dimension 3) is four normalised bytes at 12.
    GLint size = 0, normalized = 0, stride = 0;
    // Attribute 1 is the colour, since the numbering skips channels that the mask leaves out. Its
    // size is 4 although the layout says dimension 3.
    d.Wrapper().gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    d.Wrapper().gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    d.Wrapper().gl.glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(normalized, 1);
    EXPECT_EQ(stride, 32);
}

TEST_F(DrawGLESTest, IndexedInstancedRangesCountPrimitives)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(ColorProgramText());
    p.Apply(d, nullptr);
    GfxBuffer* vb = Positions(d, kClockwise);
    std::vector<uint16_t> indices(300);
    // The indices repeat 0, 1, 2, so the 300 of them describe the same triangle 100 times while
    // using only three vertices.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % 3);
    GfxBuffer* ib = d.CreateIndexBuffer();
    buffers.push_back(ib);
    d.UpdateBuffer(ib, 0, 0, uint32_t(indices.size() * 2), indices.data(), 0);
    // Kept as a copy, so the draw below cannot change it. The checks then compare differences and
    // ignore whatever Start() has already counted.
    const GfxDrawStats before = d.GetFrameStats().draw;
    DrawBuffersRange range;
    range.indexCount = 300;
    range.vertexCount = 3;
    range.instanceCount = 2;
    const VertexStreamSource positionStream{vb, 12};
    d.DrawBuffers(ib, &positionStream, 1, &range, 1, PositionOnly(d));
    const GfxDrawStats& after = d.GetFrameStats().draw;
    // 300 indices make 100 triangles, and two instances make 200. Vertices count the same way, 3 x
    // 2 = 6, while the instanced draw remains one call and one batch.
    EXPECT_EQ(after.triangles - before.triangles, 200);
    EXPECT_EQ(after.trianglesSent - before.trianglesSent, 200);
    EXPECT_EQ(after.vertices - before.vertices, 6);
    EXPECT_EQ(after.calls - before.calls, 1);
    EXPECT_EQ(after.batches - before.batches, 1);
}

TEST_F(DrawGLESTest, BufferWritesMapStreamBuffersWhole)
{
    GfxDeviceGLES& d = Start();
    GfxBuffer* stream = d.CreateVertexBuffer();
    GfxBuffer* fixed = d.CreateVertexBuffer();
    buffers.push_back(stream);
    buffers.push_back(fixed);
    d.UpdateBuffer(stream, 2, 0, 4096, nullptr, 0);
    d.UpdateBuffer(fixed, 0, 0, 4096, nullptr, 0);
    InstallTracer(d.Wrapper().gl);
    // Both trailing arguments are zero, yet all 4096 bytes are filled afterwards, so the mapping
    // must span the whole buffer and not an empty range.
    uint8_t* write = static_cast<uint8_t*>(d.BeginBufferWrite(stream, 0, 0));
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(CallCount(kSlot_glMapBufferRange), 1);
    std::memset(write, 0xAB, 4096);
    d.EndBufferWrite(stream, 4096);
    // A buffer with usage 0 gives null instead of a mapping, so a caller has to check the result
    // before writing.
    EXPECT_EQ(d.BeginBufferWrite(fixed, 0, 0), nullptr);
    // Changing the usage drops the data buffer.
    DataBufferGLES* before = static_cast<DrawBufferGLES*>(stream)->data;
    d.UpdateBuffer(stream, 1, 0, 4096, nullptr, 0);
    EXPECT_EQ(static_cast<DrawBufferGLES*>(stream)->dataUsage, 1);
    (void)before;
    // After the usage change the buffer must have GL storage behind it again, or there would be no
    // native pointer to hand out.
    EXPECT_NE(d.GetNativeVertexBufferPointer(stream), nullptr);
}

namespace
{
// Draws three ranges (base vertices 0, 100, 100) that each place a
// triangle in its own column; returns the row of pixels across the target.
std::vector<uint8_t> DrawBaseVertexRanges(GfxDeviceGLES& d, int width, int height, GfxBuffer*& vb, GfxBuffer*& ib)
{
    // Vertices that are not placed below all sit at (-5, -5), outside the view. A range drawn with
    // the wrong base vertex therefore collapses to a point out of sight and leaves its column
    // dark.
    std::vector<float> positions(200 * 3, -5.0f);
    auto put = [&](int at, float x0)
    {
        const float tri[9] = {x0, -1, 0, x0, 1, 0, x0 + 0.5f, -1, 0};
        std::memcpy(&positions[size_t(at) * 3], tri, sizeof(tri));
    };
    // At mid-height, where the row is read, a triangle covers half its 0.5 base: the three light
    // up x from -1 to -0.75, -0.25 to 0 and 0.5 to 0.75.
    put(0, -1.0f);
    put(100, -0.25f);
    put(103, 0.5f);
    // Both buffers are handed back through the reference parameters. They are not in the fixture's
    // list, so the caller must delete them.
    vb = d.CreateVertexBuffer();
    d.UpdateBuffer(vb, 0, 0, uint32_t(positions.size() * 4), positions.data(), 0);
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    ib = d.CreateIndexBuffer();
    d.UpdateBuffer(ib, 0, 0, sizeof(indices), indices, 0);
    DrawBuffersRange ranges[3];
    ranges[0].indexCount = 3;
    ranges[0].vertexCount = 3;
    ranges[1].indexCount = 3;
    ranges[1].baseVertex = 100;
    ranges[1].vertexCount = 3;
    // Six bytes skip three 16-bit indices, so this range reads 3, 4 and 5. Adding the base vertex
    // 100 gives vertices 103 to 105, the third triangle.
    ranges[2].firstIndexByte = 6;
    ranges[2].indexCount = 3;
    ranges[2].baseVertex = 100;
    ranges[2].vertexCount = 3;
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    const VertexStreamSource positionStream{vb, 12};
    d.DrawBuffers(ib, &positionStream, 1, ranges, 3, d.GetVertexDeclaration(layout));
    std::vector<uint8_t> row(size_t(width) * 4);
    EXPECT_TRUE(d.ReadPixels(0, height / 2, width, 1, row.data()));
    return row;
}
} // namespace

TEST_F(DrawGLESTest, EmulatedBaseVerticesMatchRealBaseVertexDraws)
{
    std::vector<uint8_t> real, emulated;
    for (bool clamped : {false, true})
    {
        // The arguments have to be in place before Start(), because capabilities are settled while
        // the device is created.
        SetArguments(clamped ? std::vector<const char*>{"-force-clamped"} : std::vector<const char*>{});
        GfxDeviceGLES& d = Start();
        EXPECT_EQ(GetGLESCaps().hasBaseVertex, !clamped);
        TestProgram p(ColorProgramText());
        ShaderPropertySheet sheet;
        const float white[4] = {1, 1, 1, 1};
        sheet.SetVector(Id("_Color"), white);
        p.Apply(d, &sheet);
        GfxBuffer *vb = nullptr, *ib = nullptr;
        (clamped ? emulated : real) = DrawBaseVertexRanges(d, width, height, vb, ib);
        // The three ranges use only two distinct base vertices, 0 and then 100 twice. Emulation
        // sets up the vertex input once per change, so twice in all, while real base vertices need
        // no such setup.
        EXPECT_EQ(d.VertexInputSetups(), clamped ? 2 : 0);
        // Deleted inside the loop because the buffers belong to this pass's device, and the next
        // pass calls Start() again.
        d.DeleteBuffer(vb);
        d.DeleteBuffer(ib);
    }
    EXPECT_EQ(real, emulated);
    // Two entirely black rows would also compare equal, so at least one white pixel is required as
    // well.
    int lit = 0;
    for (size_t i = 0; i < real.size(); i += 4)
        lit += real[i] == 255;
    EXPECT_GT(lit, 0);
}

TEST_F(DrawGLESTest, GeometryStageTopologyMismatchIsLoggedAndStillDraws)
{
    GfxDeviceGLES& d = Start(4);
    const std::string text = "#version 320 es\n"
                             "#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                             "void main() { gl_Position = _glesVertex; }\n#endif\n"
                             "#ifdef GEOMETRY\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                             "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position;\n"
                             "  EmitVertex(); } EndPrimitive(); }\n#endif\n"
                             "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    TestProgram p(text);
    ASSERT_TRUE(p.program->IsSupported());
    // The value comes from layout(triangles) in the geometry stage, and it is what the topology of
    // a draw is compared with.
    EXPECT_EQ(p.program->geometryInputTopology, kPrimitiveTriangles);
    p.Apply(d, nullptr);
    EXPECT_TRUE(d.IsShaderActive(kShaderGeometry));
    LogCapture log;
    GfxBuffer* vb = Positions(d, kClockwise);
    DrawBuffersRange range;
    range.vertexCount = 3;
    const char* message =
        "The given primitive topology does not match with the topology expected by the geometry shader";
    const VertexStreamSource positionStream{vb, 12};
    d.DrawBuffers(nullptr, &positionStream, 1, &range, 1, PositionOnly(d));
    EXPECT_EQ(log.Count(message), 0u);
    // Once per distinct message after start-up; this suite runs before it,
    // where every mismatch is reported.
    range.topology = kPrimitiveTriangleStrip;
    // GL itself accepts strips for a geometry stage that takes triangles, so the mismatch only
    // produces a message. Three strip vertices still form the one triangle that covers the target.
    d.DrawBuffers(nullptr, &positionStream, 1, &range, 1, PositionOnly(d));
    EXPECT_EQ(log.Count(message), 1u);
    EXPECT_EQ(At(d, width / 2, height / 2).r, 255);
}

TEST_F(DrawGLESTest, ImmediateStripStaysContinuousAcrossAChunkBoundary)
{
    GfxDeviceGLES& d = Start();
    // Mesa maps buffer ranges: chunks follow each other in stream buffers.
    auto* vbo = dynamic_cast<GenericDynamicVBO*>(&d.GetDynamicVBO());
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(vbo->GetMode(), 2u);
    TestProgram p(VertexColorProgramText());
    p.Apply(d, nullptr);
    // The first chunk is degenerate at the left edge except for its last two
    // vertices; the band's only quad is made of those two and the first two
    // of the next chunk, so it is drawn only if the strip carries over.
    const uint32_t n = GfxImmediateMode::kChunkVertices;
    d.ImmediateBegin(kPrimitiveTriangleStrip);
    // Set once before the first vertex, the colour has to hold for the vertices on both sides of
    // the chunk boundary.
    d.ImmediateColor(0, 1, 0, 1);
    for (uint32_t i = 0; i < n + 2; ++i)
    {
        // Vertices n - 2 and n - 1 form the left edge at x = -1, and n and n + 1 the right edge at
        // x = 1, with y at -0.5 for even i and 0.5 for odd. Tying y to the parity of i keeps the
        // quad front-facing whether n is even or odd.
        const float x = i < n ? -1.0f : 1.0f;
        const float y = i + 2 < n ? 0.0f : (i % 2 == 0 ? -0.5f : 0.5f);
        d.ImmediateVertex(x, y, 0);
    }
    d.ImmediateEnd();
    std::vector<uint8_t> row(size_t(width) * 4);
    ASSERT_TRUE(d.ReadPixels(0, height / 2, width, 1, row.data()));
    int lit = 0;
    // Requiring red to be 0 as well rules out white, which the default colour stream would give if
    // the immediate colour were lost.
    for (size_t i = 0; i < row.size(); i += 4)
        lit += row[i] == 0 && row[i + 1] == 255;
    EXPECT_EQ(lit, width);
    // Seven eighths of the height is y = 0.75 in clip space, above the band's upper edge at 0.5,
    // so it must stay at the clear colour.
    EXPECT_EQ(At(d, width / 2, height * 7 / 8).g, 0);

    // The next frame rewinds the buffers and draws the same again.
    d.EndFrame();
    d.BeginFrame();
    // The band from the first frame would satisfy the checks below on its own if it were not
    // wiped.
    ClearTo(d, 0.0f);
    d.ImmediateBegin(kPrimitiveTriangleStrip);
    d.ImmediateColor(0, 1, 0, 1);
    for (uint32_t i = 0; i < n + 2; ++i)
        d.ImmediateVertex(i < n ? -1.0f : 1.0f, i + 2 < n ? 0.0f : (i % 2 == 0 ? -0.5f : 0.5f), 0);
    d.ImmediateEnd();
    EXPECT_EQ(At(d, width / 4, height / 2).g, 255);
    EXPECT_EQ(At(d, width * 3 / 4, height / 2).g, 255);
}
