// Batching and instancing on Mesa (llvmpipe), compared by pixels with the
// same nodes drawn one by one.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace glestest;

namespace
{
// Draws a grid of fifty small meshes through the batching code and checks that the pixels equal
// those of the same nodes drawn singly. Start() prepares the device, the object world and a plain
// render state, Square() makes the meshes, and Grid() turns them into render nodes. Each test then
// clears, draws and reads the frame back once per way of drawing, and takes the draw counters
// before and after. The node callback is a plain function, so it finds its mesh through the two
// globals here; they must be set before drawing, and TearDown() empties them.
Mesh* g_DrawnMesh = nullptr;
// Per node (by instance id), when the nodes do not share one mesh.
std::vector<Mesh*> g_NodeMeshes;

// A node's own draw: its matrix, then its mesh.
void DrawNodeMesh(const RenderNode& node, const ChannelAssigns& channels, int subMesh)
{
    // The matrix has to be applied before the mesh is drawn. Instance ids index g_NodeMeshes
    // directly; when that list is empty or too short, the node falls back to g_DrawnMesh.
    ApplyNodeRendererState(GetGfxDevice(), node);
    Mesh* mesh = size_t(node.instanceID) < g_NodeMeshes.size() ? g_NodeMeshes[size_t(node.instanceID)] : g_DrawnMesh;
    DrawMeshSubMesh(channels, *mesh, subMesh);
}

class BatchingGLESTest : public GLSLDeviceTest
{
protected:
    // Must be called first in a test: Square() needs the object world and Frame() needs the width
    // and height set here. TearDown() uses `scope` to tell whether this ran.
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        // Mesh formats cache declarations of the device they met first.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        // Classes are registered between the begin and finish calls, and the world is finished
        // before Square() creates its first Mesh.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
        d.BeginFrame();
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        d.SetViewport(RectInt{0, 0, width, height});
        // Depth writes are off and the squares do not overlap, so the order in which nodes are
        // drawn cannot change the picture.
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        d.SetDepthState(d.CreateDepthState(depth));
        d.SetRasterState(d.CreateRasterState(GfxRasterState{}));
        d.SetBlendState(d.CreateBlendState(GfxBlendState{}));
        // With identity view and projection a node's translation is already a position in the -1
        // to 1 range of the viewport, which is what Grid() lays its squares out in.
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        d.SetWorldMatrix(identity);
        return d;
    }
    // Runs in the reverse order of the set-up: node records first, then the objects and their
    // world, then the device scope, and the base fixture last. A test that never called Start()
    // has a null scope and skips the middle part.
    void TearDown() override
    {
        for (MeshNodeRenderData* r : records)
        {
            r->Release();
            delete r;
        }
        records.clear();
        if (scope != nullptr)
        {
            DestroyAllTestObjects();
            EndTestObjectWorld();
            delete scope;
            scope = nullptr;
        }
        // The globals outlive the fixture, so a later test would otherwise pick up meshes that
        // belonged to this one.
        g_DrawnMesh = nullptr;
        g_NodeMeshes.clear();
        GLSLDeviceTest::TearDown();
    }
    // Two clockwise triangles of a square of side 1/8 at the origin; every
    // coordinate and translation below is a binary fraction, so CPU and GPU
    // transforms give the same positions.
    // With `triangle` only the first triangle (a different draw).
    Mesh* Square(bool triangle = false)
    {
        // Corners are repeated rather than shared, so the first three vertices and indices form a
        // complete triangle and `n` alone chooses between the two shapes.
        Mesh* mesh = NewTestObject<Mesh>();
        const float s = 0.125f;
        const Vector3f p[6] = {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {0, 0, 0}, {s, s, 0}, {s, 0, 0}};
        const int32_t indices[6] = {0, 1, 2, 3, 4, 5};
        const uint32_t n = triangle ? 3 : 6;
        EXPECT_TRUE(mesh->SetVertices(p, n));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(indices, n, 0, kMeshTopologyTriangles, false));
        mesh->AfterLoad(0); // uploads and takes a render id
        // Grid() stores this id in each node as rendererData, so it must be a real one.
        EXPECT_NE(mesh->GetRenderID(), 0u);
        return mesh;
    }
    // Fifty nodes on a 10 x 5 grid with gaps between the squares.
    std::vector<RenderNode> Grid(Mesh* shared)
    {
        // Column 9 starts at -0.875 + 9 * 0.1875 = 0.8125 and ends at 0.9375; row 4 starts at
        // -0.75 + 4 * 0.3125 = 0.5 and ends at 0.625. The whole grid therefore stays inside the
        // viewport, with gaps of 0.0625 across and 0.1875 up.
        std::vector<RenderNode> nodes;
        for (int i = 0; i < 50; ++i)
        {
            // Node i has instance id i + 1, and the mesh is looked up by that id exactly as
            // DrawNodeMesh does. Both must agree, or the record and render id would describe
            // another mesh than the one drawn singly.
            Mesh* mesh = size_t(i + 1) < g_NodeMeshes.size() ? g_NodeMeshes[size_t(i + 1)] : shared;
            RenderNode node;
            // Fields not set below must read as zero or null, customProperties among them. The
            // cast to void* keeps compilers quiet about clearing a class type.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix.SetTRS(Vector3f(-0.875f + 0.1875f * float(i % 10), -0.75f + 0.3125f * float(i / 10), 0),
                                    Quaternionf::identity(), Vector3f(1, 1, 1));
            node.flags = 1;
            node.batchFlag = 1 | 2;
            node.instanceID = i + 1;
            node.drawFunction = &DrawNodeMesh;
            // The fixture owns this record and the node merely points at it, so copies of the node
            // share it and it stays valid until TearDown().
            MeshNodeRenderData* r = new MeshNodeRenderData;
            r->Fill(*mesh, nullptr, node.instanceID);
            records.push_back(r);
            node.typeRecord = r;
            node.rendererData = mesh->GetRenderID();
            nodes.push_back(node);
        }
        return nodes;
    }
    std::vector<uint8_t> Frame(GfxDeviceGLES& d)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }
    void Clear(GfxDeviceGLES& d)
    {
        const float black[4] = {0, 0, 0, 0};
        d.Clear(kGfxClearAll, black, 1.0f, 0);
    }
    // Looks at the first byte of each four-byte pixel, the red channel. A pixel with green or blue
    // but no red is not counted.
    static size_t Lit(const std::vector<uint8_t>& pixels)
    {
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] != 0;
        return n;
    }

    ScopedTestGfxDevice* scope = nullptr;
    std::vector<MeshNodeRenderData*> records;
    int width = 0, height = 0;
};
} // namespace

TEST_F(BatchingGLESTest, DynamicBatchOfFiftyMeshesMatchesSingleDrawsInOneCall)
{
    GfxDeviceGLES& d = Start();
    TestProgram p(ColorProgramText());
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet;
    const float red[4] = {1, 0, 0, 1};
    sheet.SetVector(Id("_Color"), red);
    p.Apply(d, &sheet);
    g_DrawnMesh = Square();
    const std::vector<RenderNode> nodes = Grid(g_DrawnMesh);
    std::vector<RenderNodeBatchItem> items(nodes.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {int(i), 0};
    RenderNodeBatchPass pass;
    pass.channelMask = p.channelMask;

    Clear(d);
    // The reference goes through the same function with batching off, so the flag is the one
    // difference between the two frames.
    pass.dynamicBatching = false;
    // A copy is needed here: GetFrameStats() returns the live counters, and a reference would move
    // along with the draws and always give a difference of zero.
    const GfxDrawStats before = d.GetFrameStats().draw;
    RenderMultipleMeshes(nodes.data(), items.data(), int(items.size()), pass);
    const int singleCalls = d.GetFrameStats().draw.calls - before.calls;
    const std::vector<uint8_t> single = Frame(d);

    Clear(d);
    pass.dynamicBatching = true;
    const GfxDrawStats middle = d.GetFrameStats().draw;
    RenderMultipleMeshes(nodes.data(), items.data(), int(items.size()), pass);
    const GfxDrawStats& after = d.GetFrameStats().draw;
    const std::vector<uint8_t> batched = Frame(d);

    EXPECT_EQ(singleCalls, 50);
    EXPECT_EQ(after.calls - middle.calls, 1);
    EXPECT_EQ(after.dynamicBatches - middle.dynamicBatches, 1);
    EXPECT_EQ(after.dynamicBatchedCalls - middle.dynamicBatchedCalls, 50);
    // Fifty separate squares were drawn, and the frames agree everywhere.
    EXPECT_GT(Lit(single), size_t(width) * height / 20);
    // One square covers (1/8 * 1/8) / (2 * 2) = 1/256 of the viewport, so fifty cover about a
    // fifth. The two limits rule out an empty frame and a flooded one, either of which could match
    // its counterpart by accident.
    EXPECT_LT(Lit(single), size_t(width) * height / 2);
    EXPECT_TRUE(single == batched) << "batched frame differs from the single draws";

    // Later frames batch the same way (the dynamic buffer and its pool
    // recycle at the frame's end).
    for (int frame = 0; frame < 3; ++frame)
    {
        d.EndFrame();
        // The dynamic buffer's new frame is begun between the device's EndFrame() and
        // BeginFrame(), before anything is batched again.
        d.GetDynamicVBO().BeginFrame(DynamicVBOFrameCounter());
        d.BeginFrame();
        d.SetViewport(RectInt{0, 0, width, height});
        Clear(d);
        const GfxDrawStats start = d.GetFrameStats().draw;
        RenderMultipleMeshes(nodes.data(), items.data(), int(items.size()), pass);
        EXPECT_EQ(d.GetFrameStats().draw.calls - start.calls, 1) << "frame " << frame;
        EXPECT_TRUE(Frame(d) == single) << "frame " << frame;
    }
}

TEST_F(BatchingGLESTest, InstancedBatchesMatchSingleDrawsPixelForPixel)
{
    GfxDeviceGLES& d = Start();
    ASSERT_TRUE(GetGraphicsCaps().hasInstancing) << "this Mesa context reports no instancing";
    // Comes before the instancing layout is built and used below.
    InitializeInstancing();
    // Sixteen instances a call: 50 nodes are four batches. Nodes 1-20 draw a
    // square, 21-50 a triangle, so the second batch draws 4 instances at
    // base 0 and 12 at base 4.
    const std::string instanced =
        "#version 300 es\n"
        "#ifdef VERTEX\n"
        "in highp vec4 _glesVertex;\n"
        "uniform highp float zazav_BaseInstanceID;\n"
        "uniform highp mat4 glstate_matrix_vp;\n"
        "layout(std140) uniform ZazavInstancingProps { highp mat4 zazav_ObjectToWorldArray[16]; "
        "highp vec4 _Color[16]; };\n"
        "flat out highp vec4 vColor;\n"
        "void main() { int i = gl_InstanceID + int(zazav_BaseInstanceID);\n"
        "  gl_Position = glstate_matrix_vp * (zazav_ObjectToWorldArray[i] * _glesVertex); vColor = _Color[i]; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\nflat in highp vec4 vColor;\nout mediump vec4 fragColor;\n"
        "void main() { fragColor = vColor; }\n#endif\n";
    // gl_InstanceID starts again at 0 in each draw call. For the twelve triangles of the second
    // batch the base of 4 makes the shader read entries 4 to 15; without it they would take the
    // matrices and colours of entries 0 to 11.
    TestProgram inst(instanced, "Instanced");
    ASSERT_TRUE(inst.program->IsSupported());
    TestProgram single(ColorProgramText());
    ASSERT_TRUE(single.program->IsSupported());

    Mesh* square = Square();
    Mesh* triangle = Square(true);
    // Ids run from 1 to 50, so 51 entries are needed and entry 0 is not used by a node. The list
    // has to be complete before Grid() reads it.
    g_NodeMeshes.assign(51, square);
    for (int i = 21; i <= 50; ++i)
        g_NodeMeshes[size_t(i)] = triangle;
    std::vector<RenderNode> nodes = Grid(square);
    std::vector<ShaderPropertySheet> sheets(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Green is at least 0.25, so no node disappears into the black background. Node index 5
        // gets red 0.25, green 0.5 and blue 1, and neighbours in a row always differ.
        const float color[4] = {float(i % 4) * 0.25f, float((i / 4) % 4) * 0.25f + 0.25f, float(i % 2), 1};
        sheets[i].SetVector(Id("_Color"), color);
        // The nodes keep pointers into `sheets`, which is sized up front and must not be resized
        // while they are in use.
        nodes[i].customProperties = &sheets[i];
    }
    std::vector<RenderNodeBatchItem> items(nodes.size());
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {int(i), 0};

    // One by one, each with its own colour.
    Clear(d);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // The sheet is applied anew before each draw because the plain program holds one _Color,
        // not an array.
        single.Apply(d, &sheets[i]);
        nodes[i].drawFunction(nodes[i], ChannelAssigns{single.channelMask}, 0);
    }
    const std::vector<uint8_t> reference = Frame(d);

    Clear(d);
    Matrix4x4f identity;
    identity.SetIdentity();
    // Single draws leave the last node's matrix on the device; the instanced pass starts from
    // identity and takes its matrices from the array.
    d.SetWorldMatrix(identity);
    // No sheet is passed: the colours have to come from each node's customProperties.
    inst.Apply(d, nullptr);
    // The array is indexed by shader stage. Stages left null have no parameters to look through.
    const GpuProgramParamSet* stages[6] = {};
    stages[kShaderVertex] = &inst.params;
    InstancingLayout layout;
    BuildInstancingLayout(layout, stages);
    // The limit follows from the array length of 16 declared in the shader block.
    ASSERT_EQ(layout.maxInstances, 16);
    ASSERT_TRUE(layout.usesObjectToWorld);
    RenderNodeBatchPass pass;
    pass.channelMask = inst.channelMask;
    pass.instancing = &layout;
    const GfxDrawStats before = d.GetFrameStats().draw;
    DrawRenderNodesInstanced(layout, nodes.data(), items.data(), int(items.size()), pass);
    const int calls = d.GetFrameStats().draw.calls - before.calls;
    const std::vector<uint8_t> drawn = Frame(d);

    EXPECT_EQ(calls, 5); // 16, 4 + 12, 16, 2
    // Thirteen nodes have no red and are not counted by Lit(). The other 15 squares and 22
    // triangles cover 26/256, about a tenth of the viewport, well above this limit.
    EXPECT_GT(Lit(reference), size_t(width) * height / 40);
    size_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        differing += reference[i] != drawn[i];
    EXPECT_EQ(differing, 0u) << "instanced frame differs from the single draws";
}
