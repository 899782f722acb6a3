// Meshes drawn on Mesa (llvmpipe) into a 64x64 render texture: a cube
// uploaded through its rendering data and drawn with DrawBuffers, and a quad
// through the device's dynamic VBO, each covering exactly the pixels a
// reference rasteriser gives for its projected triangles; a quad's 32-bit
// vertex colours drawn through a pass's vertex-colour program.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/sample-data/PrimitiveMeshes.h"

using namespace glestest;

namespace
{
constexpr int kSize = 64;

// One colour; it also reads the cube's normal and texture coordinate (scaled
// by a zero uniform), so its declaration covers more of the stream than
// ColorProgramText's, which reads positions only.
std::string MeshColorProgramText()
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\n"
           "in highp vec3 _glesNormal;\n"
           "in highp vec2 _glesMultiTexCoord0;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "uniform highp float _Zero;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex\n"
           "  + vec4(_glesNormal, 0.0) * _Zero + vec4(_glesMultiTexCoord0, 0.0, 0.0) * _Zero; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform mediump vec4 _Color;\n"
           "out mediump vec4 fragColor;\n"
           "void main() { fragColor = _Color; }\n"
           "#endif\n";
}

struct Point2
{
    double x, y;
};

// Pixel-centre coverage of triangles in window coordinates; a pixel whose
// centre lies too close to an edge to decide counts in `ambiguous`.
class Coverage
{
public:
    void Add(Point2 a, Point2 b, Point2 c) { m_Triangles.push_back({a, b, c}); }
    std::vector<uint8_t> Mask(int& ambiguous) const
    {
        std::vector<uint8_t> mask(size_t(kSize) * kSize, 0);
        ambiguous = 0;
        const double e = 0.004; // about Mesa's sub-pixel step
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const double cx = x + 0.5, cy = y + 0.5;
                const bool centre = Inside(cx, cy);
                for (Point2 o : {Point2{e, 0}, Point2{-e, 0}, Point2{0, e}, Point2{0, -e}})
                    ambiguous += Inside(cx + o.x, cy + o.y) != centre;
                mask[size_t(y) * kSize + x] = centre;
            }
        return mask;
    }

private:
    struct Triangle
    {
        Point2 a, b, c;
    };
    static double Edge(Point2 p, Point2 q, double x, double y)
    {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    }
    bool Inside(double x, double y) const
    {
        for (const Triangle& t : m_Triangles)
        {
            const double e0 = Edge(t.a, t.b, x, y), e1 = Edge(t.b, t.c, x, y), e2 = Edge(t.c, t.a, x, y);
            if ((e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0))
                return true;
        }
        return false;
    }
    std::vector<Triangle> m_Triangles;
};

class MeshGLESTest : public GLSLDeviceTest
{
protected:
    void SetUp() override
    {
        GLSLDeviceTest::SetUp();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
        GfxDeviceGLES& d = MakeDevice();
        m_PreviousDevice = GetGfxDeviceUnchecked();
        m_PreviousReal = GetRealGfxDeviceUnchecked();
        SetGfxDevice(&d);
        SetRealGfxDevice(&d);
        d.BeginFrame();
        target = d.CreateRenderColorSurface(d.CreateTextureID(), kSize, kSize, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceSetup setup;
        setup.color[0] = target;
        d.SetRenderTargets(setup);
        d.SetViewport(RectInt{0, 0, kSize, kSize});
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        d.SetDepthState(d.CreateDepthState(depth));
        d.SetRasterState(d.CreateRasterState(GfxRasterState{}));
        d.SetBlendState(d.CreateBlendState(GfxBlendState{}));
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetViewMatrix(identity);
        d.SetWorldMatrix(identity);
        d.SetProjectionMatrix(identity);
        const float black[4] = {0, 0, 0, 0};
        d.Clear(kGfxClearAll, black, 1.0f, 0);
        // A one-colour program of the test's own; it reads positions only.
        program = std::make_unique<TestProgram>(ColorProgramText());
        ASSERT_TRUE(program->program->IsSupported());
        const float white[4] = {1, 1, 1, 1};
        sheet.SetVector(Id("_Color"), white);
        program->Apply(d, &sheet);
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
        if (device != nullptr)
        {
            device->SetRenderTargets(RenderSurfaceSetup{});
            device->DestroyRenderSurface(target);
        }
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousReal);
        program.reset();
        GLSLDeviceTest::TearDown();
    }
    std::vector<uint8_t> LitMask()
    {
        std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(device->ReadPixels(0, 0, kSize, kSize, pixels.data()));
        std::vector<uint8_t> mask(size_t(kSize) * kSize);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = pixels[i * 4] == 255;
        return mask;
    }
    static Point2 Window(const Matrix4x4f& mvp, const Vector3f& p)
    {
        const Vector3f ndc = mvp.MultiplyPoint3(p);
        return {(double(ndc.x) + 1.0) * kSize / 2, (double(ndc.y) + 1.0) * kSize / 2};
    }
    static int Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    static int Count(const std::vector<uint8_t>& mask)
    {
        int n = 0;
        for (uint8_t m : mask)
            n += m;
        return n;
    }

    RenderSurfaceBase* target = nullptr;
    std::unique_ptr<TestProgram> program;
    ShaderPropertySheet sheet;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    GfxDevice* m_PreviousReal = nullptr;
};
} // namespace

// The cube's one stream interleaves position, normal, tangent and texture
// coordinates; a shader that reads fewer channels gets a shorter declaration
// but must still step by the stream's own stride.
TEST_F(MeshGLESTest, UploadedCubeCoversItsProjectedTrianglesWhateverTheShaderReads)
{
    Mesh* cube = NewTestObject<Mesh>();
    ASSERT_TRUE(BuildPrimitiveMesh("Cube.fbx", *cube));
    ASSERT_GT(cube->GetVertexData().GetChannelStride(0), 12u);
    // Turned to show three faces, off centre so that a flipped target shows.
    Matrix4x4f world;
    world.SetTRS(Vector3f(0.173f, -0.111f, 0.0f), EulerToQuaternion(Vector3f(0.53f, 0.71f, 0.0f)),
                 Vector3f(0.97f, 0.93f, 0.5f));
    std::vector<Vector3f> positions(cube->GetVertexCount());
    cube->GetVertices(positions.data());
    std::vector<int32_t> triangles;
    cube->GetTriangles(triangles);
    ASSERT_EQ(triangles.size(), 36u);
    Coverage reference;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        reference.Add(Window(world, positions[size_t(triangles[t])]),
                      Window(world, positions[size_t(triangles[t + 1])]),
                      Window(world, positions[size_t(triangles[t + 2])]));
    int ambiguous = 0;
    const std::vector<uint8_t> expected = reference.Mask(ambiguous);
    ASSERT_EQ(ambiguous, 0) << "the fixture puts a pixel centre on an edge";
    ASSERT_GT(Count(expected), 600);

    struct Case
    {
        const char* name;
        std::string text;
        uint32_t channels;
    };
    const Case cases[] = {{"position only", ColorProgramText(), 0x1u},
                          {"position, normal, uv", MeshColorProgramText(), 0xBu}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        program = std::make_unique<TestProgram>(c.text);
        ASSERT_TRUE(program->program->IsSupported());
        EXPECT_EQ(program->channelMask, c.channels);
        program->Apply(*device, &sheet);
        ChannelAssigns channels;
        channels.channelMask = program->channelMask;
        DrawMeshWithMatrix(channels, *cube, world, -1, 0);
        ASSERT_NE(cube->GetRenderingData(), nullptr);
        const std::vector<uint8_t> lit = LitMask();
        EXPECT_EQ(Differences(lit, expected), 0) << Count(lit) << " lit, " << Count(expected) << " expected";
        EXPECT_EQ(device->Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Chunks of packed positions and of positions padded to 20 bytes (room for
// channels the shader does not read): the draw steps by the chunk's stride.
TEST_F(MeshGLESTest, DynamicVBOQuadCoversItsProjectedTriangles)
{
    DynamicVBO& vbo = device->GetDynamicVBO();
    ASSERT_NE(dynamic_cast<GenericDynamicVBO*>(&vbo), nullptr);
    // Quads are turned into triangles at release; the corners are clockwise.
    const float corners[4][3] = {
        {-0.6137f, -0.3741f, 0}, {-0.4313f, 0.7127f, 0}, {0.517f, 0.583f, 0}, {0.3861f, -0.4933f, 0}};
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    Matrix4x4f identity;
    identity.SetIdentity();
    auto at = [&](int i) { return Window(identity, Vector3f(corners[i][0], corners[i][1], corners[i][2])); };
    Coverage reference;
    reference.Add(at(0), at(1), at(2));
    reference.Add(at(0), at(2), at(3));
    int ambiguous = 0;
    const std::vector<uint8_t> expected = reference.Mask(ambiguous);
    ASSERT_EQ(ambiguous, 0) << "the fixture puts a pixel centre on an edge";
    ASSERT_GT(Count(expected), 1000);

    for (uint32_t stride : {12u, 20u})
    {
        SCOPED_TRACE(stride);
        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        // A first chunk of the frame, so the quad does not start at byte 0.
        DynamicVBOChunkHandle first, quad;
        ASSERT_TRUE(vbo.GetChunk(stride, 5, 0, kPrimitiveTriangles, first));
        std::memset(first.vertices, 0, size_t(stride) * 5);
        vbo.ReleaseChunk(first, 5, 0);
        ASSERT_TRUE(vbo.GetChunk(stride, 4, 0, kPrimitiveQuads, quad));
        // Padding far off screen: read as a position it lands nowhere near.
        std::vector<float> vertices(size_t(stride) / 4 * 4, 50.0f);
        for (int v = 0; v < 4; ++v)
            std::memcpy(&vertices[size_t(v) * stride / 4], corners[v], sizeof(corners[v]));
        std::memcpy(quad.vertices, vertices.data(), vertices.size() * 4);
        vbo.ReleaseChunk(quad, 4, 0);
        vbo.DrawChunk(quad, program->channelMask, declaration, nullptr, 0);
        const std::vector<uint8_t> lit = LitMask();
        EXPECT_EQ(Differences(lit, expected), 0) << Count(lit) << " lit, " << Count(expected) << " expected";
    }
}

// The path a renderer takes: the pass is applied, its vertex sub-program's
// channel mask picks the mesh's channels, the mesh draws. The sub-program
// comes as from a GLSL blob entry with no source map, so only the program
// itself knows it reads the colour; without it the colour attribute stays
// unbound and reads (0, 0, 0, 1). A mesh without colours gets the device's
// white default stream.
TEST_F(MeshGLESTest, Colors32ReachTheVertexColourOfAnAppliedPass)
{
    ShaderLab::Pass* pass = ShaderLab::CreatePass();
    const std::string text = VertexColorProgramText();
    for (int stage : {1, 2})
    {
        ShaderLab::Program* p = ShaderLab::CreateProgram(stage);
        p->AddSubProgram(new ShaderLab::SubProgram("Test/VertexColor", kGpuProgramGLES3, text.data(), text.size(),
                                                   nullptr, ShaderKeywordMask()));
        pass->state.SetProgram(stage, p);
        p->ReleaseReference();
    }
    ShaderLab::RTBlendValues& blend = pass->state.rtBlend[0];
    blend.colMask.val = 15;
    blend.srcBlend.val = 1;
    blend.srcBlendAlpha.val = 1;
    pass->state.AddStateKey(0, nullptr, nullptr);

    struct Case
    {
        const char* name;
        bool withColors;
        uint8_t rgba[4];
    };
    const Case cases[] = {{"opaque red", true, {255, 0, 0, 255}},
                          {"half blue", true, {0, 0, 255, 128}},
                          {"no colours", false, {255, 255, 255, 255}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* quad = NewTestObject<Mesh>();
        const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
        ASSERT_TRUE(quad->SetVertices(corners, 4));
        if (c.withColors)
        {
            uint8_t colors[16];
            for (int v = 0; v < 4; ++v)
                std::memcpy(colors + 4 * v, c.rgba, 4);
            ASSERT_TRUE(quad->SetColors32(colors, 4));
        }
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(quad->SetIndicesFromInt32(triangles, 6, 0, kMeshTopologyTriangles, true));

        const float black[4] = {0, 0, 0, 0};
        device->Clear(kGfxClearAll, black, 1.0f, 0);
        ShaderPassContext context;
        ShaderLab::SubProgram* applied[kShaderTypeCount] = {};
        const ShaderLab::ChannelAssigns* channels = pass->ApplyPass(0, &sheet, context, nullptr, 0, nullptr, applied);
        ASSERT_NE(channels, nullptr);
        EXPECT_EQ(channels->sourceMap & 0x5u, 0x5u) << std::hex << channels->sourceMap;
        ChannelAssigns assigns;
        assigns.channelMask = channels->sourceMap;
        Matrix4x4f identity;
        identity.SetIdentity();
        DrawMeshWithMatrix(assigns, *quad, identity, -1, 0);
        uint8_t pixel[4] = {};
        ASSERT_TRUE(device->ReadPixels(kSize / 2, kSize / 2, 1, 1, pixel));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(int(pixel[i]), int(c.rgba[i])) << "component " << i;
        EXPECT_EQ(device->Wrapper().gl.glGetError(), GLenum(GL_NO_ERROR));
    }
    pass->Release();
}
