// A sprite, a line and a trail drawn on Mesa (llvmpipe) through an
// orthographic camera's view and projection: each lands on the pixels its
// geometry predicts and leaves the pixels around it untouched.

#include <cmath>
#include <vector>

#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"

using namespace glestest;

namespace
{
// Position through the MVP built-in, one colour.
std::string FlatProgramText()
{
    // One text serves both stages, with the stage's define choosing its half. The output is white,
    // so a covered pixel has a red byte other than zero, which is what LitAt looks for.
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

class SpriteLineTrailGLESTest : public GraphicsTestWorld
{
protected:
    static void SetUpTestSuite()
    {
        // Set before a display is opened, because Mesa reads the variable from the environment at
        // that point; the last argument overwrites a value already there.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The registry outlives a suite, so another one in the same process may have made it
        // already.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
    }
    void RegisterClasses() override
    {
        RegisterSpriteRendererClasses();
        RegisterLineRendererClasses();
        RegisterTrailRendererClasses();
    }
    void SetUp() override
    {
        // A failed assert leaves SetUp at once with gles still null, which is why TearDown tests
        // the pointer before ending the frame.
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
        // No draw leaves depth behind, so an earlier shape cannot hide a later one.
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        gles->SetDepthState(gles->CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = 0;
        gles->SetRasterState(gles->CreateRasterState(raster));
        gles->SetBlendState(gles->CreateBlendState(GfxBlendState{}));
        // The camera: at the origin looking along z, orthographic over
        // x and y in [-5, 5].
        worldToCamera = Matrix4x4f::identity;
        Matrix4x4f projection;
        // Ten world units span the frame in both directions. LitAt inverts exactly this mapping,
        // so the two must change together.
        projection.SetOrtho(-5, 5, -5, 5, -10, 10);
        gles->SetViewMatrix(worldToCamera);
        gles->SetProjectionMatrix(projection);
        const float black[4] = {0, 0, 0, 0};
        gles->Clear(kGfxClearAll, black, 1.0f, 0);
    }
    void TearDown() override
    {
        if (gles != nullptr)
            gles->EndFrame();
        GraphicsTestWorld::TearDown();
        // The formats are rebuilt while the GLES device still exists, so none of them keeps a
        // declaration of a device that is deleted two lines on. The scope goes first because it
        // refers to that device.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        delete glesScope;
        delete gles;
        SetArguments({});
    }
    std::vector<uint8_t> Frame()
    {
        // Four bytes per pixel, with the rows running from the bottom up as OpenGL reads them, so
        // a larger y means a later row.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        EXPECT_TRUE(gles->ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }
    // Whether the pixel under world point (x, y) is lit.
    bool LitAt(const std::vector<uint8_t>& pixels, float x, float y) const
    {
        // With a width of 100, x = -3 gives (2 / 10) * 100 = column 20. The point must lie below 5
        // on both axes, since 5 itself maps one past the last column or row.
        const int px = int(std::floor((x + 5) / 10 * float(width)));
        const int py = int(std::floor((y + 5) / 10 * float(height)));
        return pixels[(size_t(py) * size_t(width) + size_t(px)) * 4] != 0;
    }
    // Lit at the box's centre and just inside its corners, dark a little
    // outside each edge.
    void ExpectBox(const std::vector<uint8_t>& pixels, float x0, float y0, float x1, float y1, const char* what)
    {
        // Both distances are in world units. They keep the samples off the edge itself, where
        // rounding and the fill rule decide whether a pixel is lit.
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

    GfxDeviceGLES* gles = nullptr;
    ScopedTestGfxDevice* glesScope = nullptr;
    Matrix4x4f worldToCamera;
    int width = 0, height = 0;
};
} // namespace

// All three shapes share one frame, so a draw that strays into a neighbour's place or leaves wrong
// state for the next one shows up too.
TEST_F(SpriteLineTrailGLESTest, SpriteLineAndTrailLandOnTheirPredictedPixels)
{
    TestProgram program(FlatProgramText());
    ASSERT_TRUE(program.program->IsSupported());
    program.Apply(*gles, nullptr);
    ChannelAssigns channels;
    // The attributes the program really uses decide which vertex format the draw functions write.
    channels.channelMask = program.channelMask;

    // A unit quad sprite at (-3, 1), scaled by 2: covers [-3, -1] x [1, 3].
    Sprite* sprite = NewTestObject<Sprite>();
    SharedSpriteRenderData& d = sprite->GetRenderData().MakeUnique();
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners)
        d.vertices.push_back(SpriteVertex{Vector3f(c[0], c[1], 0), Vector2f(c[0], c[1])});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        d.indices.push_back(i);
    GameObject* go = MakeTestGameObject("Sprite");
    go->GetTransform()->SetPosition(Vector3f(-3, 1, 0));
    go->GetTransform()->SetLocalScale(Vector3f(2, 2, 1));
    SpriteRenderer* s = NewTestObject<SpriteRenderer>();
    go->AddComponentInternal(s);
    s->SetMaterialCount(1);
    s->SetSprite(sprite->GetInstanceID());

    // A line along y = -3 from x = -1 to 3, width 1: [-1, 3] x [-3.5, -2.5].
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    line->SetMaterialCount(1);
    const Vector3f points[2] = {Vector3f(-1, -3, 0), Vector3f(3, -3, 0)};
    line->SetPositions(points, 2);
    line->AfterLoad(0);

    // A trail from (1, 2) to (4, 2), width 1: [1, 4] x [1.5, 2.5].
    TrailRenderer* trail = AddRenderer<TrailRenderer>("Trail", Vector3f(1, 2, 0));
    trail->SetMaterialCount(1);
    trail->Reset();
    // The trail takes its points from where the object is at each update: the first fixes (1, 2),
    // and after the move the second adds (4, 2). The transform change is reported by hand in
    // between.
    trail->UpdateAtTime(0);
    trail->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(4, 2, 0));
    trail->OnTransformChanged();
    trail->UpdateAtTime(0.1f);

    BaseRenderer* lines[1] = {line};
    BaseRenderer* trails[1] = {trail};
    int camera = 0;
    // Geometry is prepared before the nodes are written and needs the view matrix, since lines and
    // trails are widened to face the camera.
    LineRenderer::PrepareGeometry(lines, 1, &camera, worldToCamera);
    TrailRenderer::PrepareGeometry(trails, 1, &camera, worldToCamera);
    RenderNodeQueue queue;
    // The queue is filled completely before a reference to a node is taken, so a later growth
    // cannot move the node under it.
    const int sn = WriteNode(*s, queue), ln = WriteNode(*line, queue), tn = WriteNode(*trail, queue);
    ASSERT_GE(sn, 0);
    ASSERT_GE(ln, 0);
    ASSERT_GE(tn, 0);

    // What the render loop does per node: its matrix, then its draw.
    const RenderNode& spriteNode = queue.GetNode(sn);
    gles->SetWorldMatrixAndType(spriteNode.worldMatrix, int(spriteNode.transformType));
    spriteNode.drawFunction(spriteNode, channels, 0);
    queue.GetNode(ln).drawFunction(queue.GetNode(ln), channels, 0);
    queue.GetNode(tn).drawFunction(queue.GetNode(tn), channels, 0);

    const std::vector<uint8_t> pixels = Frame();
    // The boxes lie further apart than the 0.15 outer margin. A dark sample beside one of them
    // therefore cannot fall on another shape.
    ExpectBox(pixels, -3, 1, -1, 3, "sprite");
    ExpectBox(pixels, -1, -3.5f, 3, -2.5f, "line");
    ExpectBox(pixels, 1, 1.5f, 4, 2.5f, "trail");
    // Nothing else was drawn.
    EXPECT_FALSE(LitAt(pixels, 0, 0));
    EXPECT_FALSE(LitAt(pixels, -4, -4));
}
