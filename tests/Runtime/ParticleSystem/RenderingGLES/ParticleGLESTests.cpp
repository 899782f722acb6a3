// Billboard particles, a mesh particle and a particle trail drawn on Mesa
// (llvmpipe) through an orthographic camera: each lands on the pixels its
// geometry predicts and leaves the pixels around it untouched.

#include <cmath>
#include <vector>

#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrails.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"

using namespace glestest;

namespace
{
// Position through the MVP built-in, one colour.
std::string FlatProgramText()
{
    // Both stages share one text and are picked by the VERTEX and FRAGMENT defines. The output is
    // white whatever the particle colour, so a lit pixel says something about coverage and nothing
    // about shading.
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "out mediump vec4 fragColor;\n"
           "void main() { fragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n"
           "#endif\n";
}

// Runs the graphics test world on a real GLES device with a fixed orthographic camera. The pixel
// helpers take world coordinates, so the test can state its expected boxes in the same units as
// its particles.
class ParticleGLESTest : public GraphicsTestWorld
{
protected:
    static void SetUpTestSuite()
    {
        // Set before the first display is opened, so that Mesa picks its software renderer and the
        // pixels don't depend on the machine's graphics hardware.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
    }
    void RegisterClasses() override
    {
        ParticleSystem::RegisterClass();
        RegisterParticleSystemRendererClass();
    }
    void SetUp() override
    {
        // A failed assertion leaves SetUp early, but gtest still runs TearDown, which is why the
        // pointers start out null and TearDown tests the device.
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        SetArguments({});
        GraphicsTestWorld::SetUp();
        gles = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(gles, nullptr);
        glesScope = new ScopedTestGfxDevice(*gles);
        // Mesh formats cache declarations of the device they met first.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        gles->BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        gles->SetViewport(RectInt{0, 0, width, height});
        GfxDepthState depth;
        // Depth is not written, so no shape can hide one drawn after it.
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        gles->SetDepthState(gles->CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = 0;
        gles->SetRasterState(gles->CreateRasterState(raster));
        gles->SetBlendState(gles->CreateBlendState(GfxBlendState{}));
        // The camera: at the origin looking along z, orthographic over x and
        // y in [-5, 5].
        Matrix4x4f projection;
        projection.SetOrtho(-5, 5, -5, 5, -10, 10);
        gles->SetViewMatrix(Matrix4x4f::identity);
        gles->SetProjectionMatrix(projection);
        // The clear colour is zero in each channel, which lets LitAt take any nonzero red value as
        // drawn.
        const float black[4] = {0, 0, 0, 0};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        if (gles != nullptr)
            gles->EndFrame();
        GraphicsTestWorld::TearDown();
        // The format manager is renewed before the device is deleted, so that no cached
        // declaration outlives the device it came from. The scope is deleted before the device it
        // refers to.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        delete glesScope;
        delete gles;
        SetArguments({});
    }
    std::vector<uint8_t> Frame()
    {
        // Four bytes per pixel, with the bottom row first as GL returns it, so a higher y means a
        // later row.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        EXPECT_TRUE(gles->ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }
    // Maps [-5, 5) to the pixel grid: (-3, 2) falls at 0.2 of the width and 0.7 of the height. A
    // coordinate of 5 or more would index past the row or the buffer, so callers must stay below
    // it.
    bool LitAt(const std::vector<uint8_t>& pixels, float x, float y) const
    {
        const int px = int(std::floor((x + 5) / 10 * float(width)));
        const int py = int(std::floor((y + 5) / 10 * float(height)));
        return pixels[(size_t(py) * size_t(width) + size_t(px)) * 4] != 0;
    }
    // Tests the centre and two opposite corners 0.1 inside the box, then one point 0.15 outside
    // each side. An edge may be off by about a tenth of a unit before a check fails. The box must
    // keep 0.15 away from the edge of the view.
    void ExpectBox(const std::vector<uint8_t>& pixels, float x0, float y0, float x1, float y1, const char* what)
    {
        const float in = 0.1f, out = 0.15f;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        EXPECT_TRUE(LitAt(pixels, cx, cy)) << what;
        EXPECT_TRUE(LitAt(pixels, x0 + in, y0 + in)) << what;
        EXPECT_TRUE(LitAt(pixels, x1 - in, y1 - in)) << what;
        EXPECT_FALSE(LitAt(pixels, x0 - out, cy)) << what;
        EXPECT_FALSE(LitAt(pixels, x1 + out, cy)) << what;
        EXPECT_FALSE(LitAt(pixels, cx, y0 - out)) << what;
        EXPECT_FALSE(LitAt(pixels, cx, y1 + out)) << what;
    }

    // A world-space system with one particle of `size` at `position`.
    ParticleSystemRenderer* Effect(const char* name, const Vector3f& position, float size)
    {
        GameObject* go = MakeTestGameObject(name);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        go->AddComponentInternal(system);
        system->GetMainSettings().moveWithTransform = 1;
        ParticleArrays& p = system->GetParticles();
        p.reserve(4);
        p.resize(1);
        for (int a = 0; a < 3; ++a)
        {
            // Reads x, y and z as three consecutive floats, so one loop fills the per-axis arrays.
            p.position[a][0] = (&position.x)[a];
            p.velocity[a][0] = p.animatedVelocity[a][0] = 0.0f;
        }
        p.rotation[2][0] = 0.0f;
        p.size[0][0] = size;
        p.color[0] = 0xFFFFFFFFu;
        p.randomSeed[0] = 3;
        p.agePercent[0] = 10.0f;
        p.inverseStartLifetime[0] = 1.0f;
        ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
        go->AddComponentInternal(r);
        // Two material slots: pass 0 is for the particles and pass 1 for the trails.
        r->SetMaterialCount(2);
        return r;
    }

    GfxDeviceGLES* gles = nullptr;
    ScopedTestGfxDevice* glesScope = nullptr;
    int width = 0, height = 0;
};
} // namespace

TEST_F(ParticleGLESTest, BillboardsMeshesAndTrailsLandOnTheirPredictedPixels)
{
    TestProgram program(FlatProgramText());
    ASSERT_TRUE(program.program->IsSupported());
    program.Apply(*gles, nullptr);
    ChannelAssigns channels;
    // The mask comes from the compiled program, so the draws bind the channels its shader reads.
    channels.channelMask = program.channelMask;

    // A billboard of size 2 at (-3, 2): [-4, -2] x [1, 3].
    ParticleSystemRenderer* billboard = Effect("Billboard", Vector3f(-3, 2, 0), 2.0f);

    // A unit quad mesh at (2, 3): [2, 3] x [3, 4].
    ParticleSystemRenderer* mesh = Effect("Mesh", Vector3f(2, 3, 0), 1.0f);
    Mesh* quad = NewTestObject<Mesh>();
    // The quad starts at its local origin and is not centred on it, so the particle position
    // becomes the lower left corner. A billboard is centred instead and reaches half its size to
    // each side.
    const Vector3f v[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    quad->SetVertices(v, 4);
    const uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
    quad->SetSubMeshCount(1, false);
    quad->SetIndicesFromUInt16(tri, 6, 0, kMeshTopologyTriangles, false);
    quad->RecalculateBounds();
    mesh->GetSettings().m_RenderMode = kParticleRenderMesh;
    mesh->SetMesh(0, quad->GetInstanceID());

    // A trail from (1, -2) to (4, -2), width 1, behind a particle drawn as
    // nothing: [1, 4] x [-2.5, -1.5].
    ParticleSystemRenderer* trailed = Effect("Trail", Vector3f(1, -2, 0), 1.0f);
    trailed->GetSettings().m_RenderMode = kParticleRenderNone;
    ParticleSystem* system = trailed->GetParticleSystem();
    system->GetTrailModule().enabled = true;
    ParticleArrays& p = system->GetParticles();
    p.ensureTrailHistory();
    // The single history point is the far end of the trail and the particle itself, at (1, -2),
    // the near end. The trail takes its width from the particle size of 1, half above and half
    // below y = -2.
    p.trailHistory.Push(0, ParticleTrailPoint{4.0f, -2.0f, 0.0f, 0.0f});
    CountTrailVertices(system->GetTrailModule(), p);

    ParticleCameraView view;
    view.orthographic = true;
    // Matches the projection, which spans -5 to 5.
    view.viewWidth = 10.0f;
    ParticleSystemRenderer* list[3] = {billboard, mesh, trailed};
    PrepareParticleRenderers(list, 3, view);
    RenderNodeQueue queue;
    const int bn = WriteNode(*billboard, queue), mn = WriteNode(*mesh, queue), tn = WriteNode(*trailed, queue);
    ASSERT_GE(bn, 0);
    ASSERT_GE(mn, 0);
    ASSERT_GE(tn, 0);
    queue.GetNode(bn).drawFunction(queue.GetNode(bn), channels, 0);
    queue.GetNode(mn).drawFunction(queue.GetNode(mn), channels, 0);
    // Pass 0 must draw nothing for this renderer. A billboard of size 1 at (1, -2) would reach
    // left to x = 0.5 and light the point at 0.85 that must stay dark beside the trail.
    queue.GetNode(tn).drawFunction(queue.GetNode(tn), channels, 0);
    queue.GetNode(tn).drawFunction(queue.GetNode(tn), channels, 1);

    // The frame is read once, after all the draws, so each box is also checked against what the
    // other shapes may have spilled.
    const std::vector<uint8_t> pixels = Frame();
    ExpectBox(pixels, -4, 1, -2, 3, "billboard");
    ExpectBox(pixels, 2, 3, 3, 4, "mesh");
    ExpectBox(pixels, 1, -2.5f, 4, -1.5f, "trail");
    // Nothing else was drawn.
    EXPECT_FALSE(LitAt(pixels, 0, 0));
    EXPECT_FALSE(LitAt(pixels, -4, -4));
    EXPECT_FALSE(LitAt(pixels, 4, 4.5f));
}
