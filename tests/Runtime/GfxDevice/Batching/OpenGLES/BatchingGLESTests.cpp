// Batching and instancing on Mesa (llvmpipe), compared by pixels with the
// same nodes drawn one by one.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace glestest;

namespace
{
Mesh* g_DrawnMesh = nullptr;

// A node's own draw: its matrix, then its mesh.
void DrawNodeMesh(const RenderNode& node, const ChannelAssigns& channels, int subMesh)
{
    ApplyNodeRendererState(GetGfxDevice(), node);
    DrawMeshSubMesh(channels, *g_DrawnMesh, subMesh);
}

class BatchingGLESTest : public GLSLDeviceTest
{
protected:
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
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
        Matrix4x4f identity;
        identity.SetIdentity();
        d.SetViewMatrix(identity);
        d.SetProjectionMatrix(identity);
        d.SetWorldMatrix(identity);
        return d;
    }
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
        g_DrawnMesh = nullptr;
        GLSLDeviceTest::TearDown();
    }
    // Two clockwise triangles of a square of side 1/8 at the origin; every
    // coordinate and translation below is a binary fraction, so CPU and GPU
    // transforms give the same positions.
    Mesh* Square()
    {
        Mesh* mesh = NewTestObject<Mesh>();
        const float s = 0.125f;
        const Vector3f p[6] = {{0, 0, 0}, {0, s, 0}, {s, s, 0}, {0, 0, 0}, {s, s, 0}, {s, 0, 0}};
        const int32_t indices[6] = {0, 1, 2, 3, 4, 5};
        EXPECT_TRUE(mesh->SetVertices(p, 6));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(indices, 6, 0, kMeshTopologyTriangles, false));
        mesh->UploadToGfxDevice();
        return mesh;
    }
    // Fifty nodes on a 10 x 5 grid with gaps between the squares.
    std::vector<RenderNode> Grid(Mesh* mesh)
    {
        std::vector<RenderNode> nodes;
        for (int i = 0; i < 50; ++i)
        {
            RenderNode node;
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix.SetTRS(Vector3f(-0.875f + 0.1875f * float(i % 10), -0.75f + 0.3125f * float(i / 10), 0),
                                    Quaternionf::identity(), Vector3f(1, 1, 1));
            node.flags = 1;
            node.batchFlag = 1 | 2;
            node.instanceID = i + 1;
            node.drawFunction = &DrawNodeMesh;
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
    pass.dynamicBatching = false;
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
    EXPECT_LT(Lit(single), size_t(width) * height / 2);
    EXPECT_TRUE(single == batched) << "batched frame differs from the single draws";
}
