// Draw-call batching over real meshes on a recording device: the mesh and
// format checks, index copies that keep strip winding, merged static ranges,
// and runs split into static draws, dynamic batches and single draws.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Records what the batching code sends to the device. Draws, batching contexts and shared property
// sheets are stored in call order. Each draw is kept with the world matrix in force at that
// moment, because later draws change it.
class BatchDevice : public RecordingGfxDevice
{
public:
    struct Draw
    {
        // A copy of the ranges, because the array passed to DrawBuffers belongs to the caller.
        std::vector<DrawBuffersRange> ranges;
        Matrix4x4f world;
    };
    std::vector<Draw> draws;
    std::vector<int> contexts;
    // Each shared sheet with the number of draws made before it.
    std::vector<std::pair<const ShaderPropertySheet*, size_t>> sharedSheets;
    // Buffers, streams and declaration are ignored, so a test sees which index ranges were drawn
    // and with which matrix, not from which buffer.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*) override
    {
        draws.push_back({std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), GetWorldMatrix()});
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        // Keeps the sheet's address, not its values: tests compare identity, and the sheet must
        // outlive the comparison. The draw count tells which draw the sheet came before.
        sharedSheets.push_back({&sheet, draws.size()});
    }
    void SetBatchingContext(int kind) override { contexts.push_back(kind); }
};

// Held in a static because a node's draw function is a plain function pointer and cannot reach the
// fixture. SetUp empties it, so ids do not carry over from one test to the next.
std::vector<int>& AloneDraws()
{
    static std::vector<int> draws;
    return draws;
}

// The draw function given to nodes by default. It only notes the node's id, so a node drawn on its
// own shows up here and adds nothing to the device's draws.
void DrawNodeAlone(const RenderNode& node, const ChannelAssigns&, int)
{
    AloneDraws().push_back(node.instanceID);
}

class DrawBatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope = new ScopedTestGfxDevice(device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
        AloneDraws().clear();
    }
    void TearDown() override
    {
        // The records were filled from meshes, so they are released before the meshes are
        // destroyed.
        for (MeshNodeRenderData* d : records)
        {
            d->Release();
            delete d;
        }
        DestroyAllTestObjects();
        EndTestObjectWorld();
        delete scope;
    }

    // A grid-free mesh: n positions (x = i), optional normals and uv0, and
    // the given indices as one sub-mesh.
    Mesh* MakeMesh(uint32_t n, const std::vector<int32_t>& indices, int topology = kMeshTopologyTriangles,
                   bool normals = false, bool uvs = false)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> p, nn;
        std::vector<float> uv;
        for (uint32_t i = 0; i < n; ++i)
        {
            p.push_back(Vector3f(float(i), float(i % 3), 0.0f));
            // Length 2, so a transformed normal and a normalised one can be told apart by their z,
            // 2 against 1.
            nn.push_back(Vector3f(0, 0, 2));
            uv.push_back(float(i) * 0.5f);
            uv.push_back(1.0f);
        }
        EXPECT_TRUE(mesh->SetVertices(p.data(), n));
        if (normals)
        {
            EXPECT_TRUE(mesh->SetNormals(nn.data(), n));
        }
        if (uvs)
        {
            EXPECT_TRUE(mesh->SetUv(0, uv.data(), 2, n));
        }
        // Without indices no sub-mesh is set here. Tests that pass an empty list need only
        // vertices, or write the sub-mesh records themselves.
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, topology, false));
        }
        mesh->UploadToGfxDevice();
        return mesh;
    }
    RenderNode Node(Mesh* mesh, int id, float x = 0.0f)
    {
        RenderNode node;
        // Clears every field first, so whatever is not set below is zero: no custom properties, no
        // static batch and no transform type.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.worldMatrix.SetTRS(Vector3f(x, 0, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
        node.flags = 1; // a mesh renderer
        // Bit 1 permits batching. A test that wants a node left out sets the flag to 2 alone.
        node.batchFlag = 1 | 2;
        node.instanceID = id;
        node.drawFunction = &DrawNodeAlone;
        // A node without a mesh keeps a null record, and the run test relies on it being skipped.
        if (mesh != nullptr)
        {
            MeshNodeRenderData* d = new MeshNodeRenderData;
            d->Fill(*mesh, nullptr, id);
            // The fixture owns the record, since the node holds only a plain pointer to it.
            records.push_back(d);
            node.typeRecord = d;
            // Static items are merged only while this id stays the same, so a test changes it to
            // pretend that a node belongs to another root.
            node.rendererData = mesh->GetRenderID();
        }
        return node;
    }
    // One item per node in node order, all for the same sub-mesh.
    static std::vector<RenderNodeBatchItem> Items(size_t count, int subMesh = 0)
    {
        std::vector<RenderNodeBatchItem> items(count);
        for (size_t i = 0; i < count; ++i)
            items[i] = {int(i), subMesh};
        return items;
    }
    static RenderNodeBatchPass Pass(uint32_t mask, bool dynamic = true)
    {
        RenderNodeBatchPass pass;
        pass.channelMask = mask;
        pass.dynamicBatching = dynamic;
        return pass;
    }
    RecordingDynamicVBO& Vbo() { return device.Recorder(); }

    BatchDevice device;
    ScopedTestGfxDevice* scope = nullptr;
    std::vector<MeshNodeRenderData*> records;
};

// A list of separate triangles over n vertices, with no vertex shared. A remainder is dropped: 6
// and 7 both give the indices 0 to 5.
std::vector<int32_t> Triangle(uint32_t n)
{
    std::vector<int32_t> t;
    for (uint32_t i = 0; i + 2 < n; i += 3)
        t.insert(t.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
    return t;
}
} // namespace

TEST_F(DrawBatchingTest, MeshSizeAndAttributeLimits)
{
    // Vertices are bounded by 300, and so is their product with the number of mask bits: 300 * 3
    // and 150 * 6 are both 900 and pass, while 300 * 4 = 1200 does not. An empty mesh is refused
    // as well.
    struct Case
    {
        uint32_t vertices;
        uint32_t mask;
        bool batched;
    } cases[] = {{301, 0x1, false}, {300, 0x7, true}, {300, 0xF, false}, {150, 0x3F, true}, {0, 0x1, false}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(c.vertices, {});
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        EXPECT_EQ(CanDynamicBatchMesh(data, c.mask, c.vertices), c.batched) << c.vertices << " " << c.mask;
        // Pairs with the acquire above, once per case.
        data->Release(kMemVertexData);
    }
    EXPECT_FALSE(CanDynamicBatchMesh(nullptr, 1, 3));
}

TEST_F(DrawBatchingTest, FormatsWithHalfPositionsOrUnalignedTexCoordsAreNotBatchable)
{
    // Builds a layout from {channel, format, dimension} triples. Channels not listed stay zero,
    // and the present mask decides which ones count.
    auto layout = [](std::initializer_list<std::tuple<int, int, int>> channels)
    {
        VertexChannelLayout l = {};
        for (auto [c, format, dimension] : channels)
        {
            l.channels[c].format = uint8_t(format);
            l.channels[c].dimension = uint8_t(dimension);
        }
        return l;
    };
    // Texture coordinates have to add up to a multiple of four bytes: a single half is 2 and
    // fails, halves in channels 3 and 4 make 2 + 2 and pass. Channel 7 as four normalised bytes is
    // refused although it is four bytes long.
    struct Case
    {
        VertexChannelLayout layout;
        uint32_t present;
        bool batchable;
    } cases[] = {
        {layout({{0, kChannelFormatFloat, 3}, {3, kChannelFormatFloat, 2}}), 0x9, true},
        {layout({{0, kChannelFormatFloat16, 4}}), 0x1, false},
        {layout({{0, kChannelFormatFloat, 3}, {7, kChannelFormatUNorm8, 4}}), 0x81, false},
        {layout({{0, kChannelFormatFloat, 3}, {3, kChannelFormatFloat16, 1}}), 0x9, false},
        {layout({{0, kChannelFormatFloat, 3}, {3, kChannelFormatFloat16, 1}, {4, kChannelFormatFloat16, 1}}), 0x19,
         true},
        // An absent channel's format does not count.
        {layout({{0, kChannelFormatFloat, 3}, {1, kChannelFormatUNorm8, 4}}), 0x1, true},
        // Colour is outside the texture-coordinate sum.
        {layout({{0, kChannelFormatFloat, 3}, {2, kChannelFormatUNorm8, 1}}), 0x5, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsVertexFormatBatchable(cases[i].layout, cases[i].present), cases[i].batchable) << i;
    // Bits 2 and 5 bring in bits 3 and 4 between them, so 0x25 becomes 0x3D. The mask 0x83 has
    // none of the bits 2 to 5 and stays as it is.
    EXPECT_EQ(WidenBatchChannelMask(0x1 | 0x4 | 0x20), 0x1u | 0x3Cu);
    EXPECT_EQ(WidenBatchChannelMask(0x83), 0x83u);
}

TEST_F(DrawBatchingTest, StripsJoinThroughDegenerateIndicesAndKeepTheirWinding)
{
    // Two strips of 5 and 4 indices, the second placed after 5 vertices.
    const uint16_t a[] = {0, 1, 2, 3, 4};
    const uint16_t b[] = {10, 11, 12, 13};
    std::vector<uint16_t> out(32, 0xFFFF);
    // An odd strip gets its last index repeated, so 5 indices become 6. The next strip then starts
    // at an even position, which its winding depends on.
    uint32_t n = CopyIndicesWithOffset(out.data(), a, 5, 0, 0, true);
    EXPECT_EQ(n, StitchedIndexCount(5, true, false));
    // Indices are rebased by subtracting 10 and adding 5, so 10 becomes 5. In front go the
    // previous strip's last index and the new strip's first one, 4 and 5, which makes 4 indices
    // into 6.
    n += CopyIndicesWithOffset(out.data() + n, b, 4, 10, 5, true);
    EXPECT_EQ(n, 5u + 1u + StitchedIndexCount(4, true, true));
    out.resize(n);
    EXPECT_EQ(out, (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}));

    // The joined strip's triangles are the two strips' own, same winding.
    std::vector<int32_t> joined, own, second;
    ExpandTriangleStrip(out.data(), uint32_t(out.size()), joined);
    ExpandTriangleStrip(a, 5, own);
    const uint16_t shifted[] = {5, 6, 7, 8};
    ExpandTriangleStrip(shifted, 4, second);
    own.insert(own.end(), second.begin(), second.end());
    // Equality holds only if expanding drops the degenerate triangles at the joint. A joint of odd
    // length would turn the second strip's triangles around and fail here.
    EXPECT_EQ(joined, own);

    // Lists only move by the offset, odd counts included.
    const uint16_t tri[] = {3, 4, 5};
    uint16_t moved[3];
    // 3 - 3 + 100 = 100. The odd count of 3 comes back unpadded, since a list has no winding to
    // carry over.
    EXPECT_EQ(CopyIndicesWithOffset(moved, tri, 3, 3, 100, false), 3u);
    EXPECT_EQ(std::vector<uint16_t>(moved, moved + 3), (std::vector<uint16_t>{100, 101, 102}));
    uint16_t quads[6];
    const uint16_t quad[] = {0, 1, 2, 3};
    // The quad is cut along its diagonal from 0 to 2, and both halves keep its winding.
    EXPECT_EQ(ExpandQuadsToTriangles(quads, quad, 4), 6u);
    EXPECT_EQ(std::vector<uint16_t>(quads, quads + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(DrawBatchingTest, StaticRangesMergeWhereTheyTouchAndQuadsStayInTriangleSpace)
{
    Mesh* mesh = MakeMesh(16, {});
    SharedMeshData& data = *mesh->AcquireSharedMeshData();
    // The mesh has vertices but no indices. The ranges are worked out from the sub-mesh records
    // written by hand below.
    data.m_SubMeshes.resize_initialized(5);
    // Starts are in bytes and counts in 16-bit indices, so six indices from byte 0 end at byte 12,
    // where the next sub-mesh begins.
    auto set = [&](int i, int topology, uint32_t first, uint32_t count, uint32_t firstVertex, uint32_t vertices,
                   uint32_t triFirst = 0, uint32_t triCount = 0)
    {
        SubMesh& s = data.m_SubMeshes[size_t(i)];
        s.topology = topology;
        s.firstByte = first;
        s.indexCount = count;
        s.firstVertex = firstVertex;
        s.vertexCount = vertices;
        s.triangleFirstByte = triFirst;
        s.triangleIndexCount = triCount;
    };
    set(0, kMeshTopologyTriangles, 0, 6, 4, 4);
    set(1, kMeshTopologyTriangles, 12, 3, 0, 3); // touches 0
    set(2, kMeshTopologyTriangles, 40, 3, 8, 3); // a gap
    // Two quads whose quad ranges touch but whose triangle ranges do not,
    // then a quad whose triangle range continues the first.
    set(3, kMeshTopologyQuads, 100, 4, 0, 4, 200, 6);
    set(4, kMeshTopologyQuads, 108, 4, 4, 4, 212, 6);
    std::vector<DrawBuffersRange> ranges(5);
    const RenderNodeBatchItem items[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}};
    const int count = BuildStaticBatchRanges(data, items, 5, false, ranges.data());
    ASSERT_EQ(count, 3);
    EXPECT_EQ(ranges[0].firstIndexByte, 0u);
    // 6 + 3 indices. The vertex range becomes the union of 4..7 and 0..2, so it starts at 0 and
    // spans 8 although vertex 3 is in neither.
    EXPECT_EQ(ranges[0].indexCount, 9u);
    EXPECT_EQ(ranges[0].firstVertex, 0u);
    EXPECT_EQ(ranges[0].vertexCount, 8u);
    EXPECT_EQ(ranges[1].firstIndexByte, 40u);
    // The quads are drawn from their triangle ranges, merged as triangles.
    EXPECT_EQ(ranges[2].topology, kMeshTopologyTriangles);
    // The first quad's triangles end at 200 + 6 * 2 = 212, where the second's begin, so both merge
    // into 12 indices.
    EXPECT_EQ(ranges[2].firstIndexByte, 200u);
    EXPECT_EQ(ranges[2].indexCount, 12u);
    EXPECT_EQ(ranges[2].vertexCount, 8u);

    const RenderNodeBatchItem gap[] = {{0, 3}, {0, 1}};
    // The quad ranges still touch at byte 108, but the triangle ranges now end at 212 and start at
    // 300. Two ranges below prove that only the triangle ranges decide.
    data.m_SubMeshes[4].triangleFirstByte = 300;
    const RenderNodeBatchItem apart[] = {{0, 3}, {0, 4}};
    EXPECT_EQ(BuildStaticBatchRanges(data, apart, 2, false, ranges.data()), 2);
    EXPECT_EQ(BuildStaticBatchRanges(data, gap, 2, false, ranges.data()), 2);
    data.Release(kMemVertexData);
}

TEST_F(DrawBatchingTest, SmallMeshesBecomeOneDynamicDrawWithItsStatistics)
{
    Mesh* mesh = MakeMesh(6, Triangle(6), kMeshTopologyTriangles, true);
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 50; ++i)
        nodes.push_back(Node(mesh, i, float(i) * 10.0f));
    // A scaled node gets unit normals.
    nodes[1].worldMatrix.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(3, 3, 3));
    // Marks the node as scaled, which asks for normalised normals. The other nodes keep 0 and get
    // theirs through the matrix alone.
    nodes[1].transformType = 1;
    const std::vector<RenderNodeBatchItem> items = Items(nodes.size());
    // Mask 0x3 is position and normal, 12 + 12 bytes, which gives the stride of 24 checked below.
    RenderMultipleMeshes(nodes.data(), items.data(), int(items.size()), Pass(0x3));

    EXPECT_TRUE(AloneDraws().empty());
    EXPECT_TRUE(device.draws.empty());
    ASSERT_EQ(Vbo().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& d = Vbo().draws[0];
    EXPECT_EQ(d.stride, 24u);
    EXPECT_EQ(d.vertexCount, 300u);
    EXPECT_EQ(d.indexCount, 300u);
    // Mesh 3's first vertex sits at x = 30 and its indices are moved by 18.
    float p[6];
    // Each mesh adds 6 vertices, so mesh 3 starts at vertex 18, and mesh 1, read further down, at
    // vertex 6.
    std::memcpy(p, d.vertices.data() + 18 * 24, 24);
    EXPECT_FLOAT_EQ(p[0], 30.0f);
    EXPECT_FLOAT_EQ(p[5], 2.0f); // normals as directions, not normalised
    std::memcpy(p, d.vertices.data() + 6 * 24, 24);
    EXPECT_FLOAT_EQ(p[0], 10.0f);
    EXPECT_FLOAT_EQ(p[5], 1.0f);
    EXPECT_EQ(d.indices[18], 18);
    // The last of the 50 meshes is moved by 49 * 6 = 294, so its index 5 becomes 299.
    EXPECT_EQ(d.indices[299], 299);
    const GfxDrawStats& s = device.GetFrameStats().draw;
    EXPECT_EQ(s.dynamicBatches, 1);
    EXPECT_EQ(s.dynamicBatchedCalls, 50);
    // Two triangles for each of the 50 meshes. The counters describe the source meshes, while only
    // one draw was made.
    EXPECT_EQ(s.dynamicBatchedTriangles, 100);
    EXPECT_EQ(s.dynamicBatchedVertices, 300);
    // The batching context is set to 2 for the dynamic batch and back to 0 afterwards.
    EXPECT_EQ(device.contexts, (std::vector<int>{2, 0}));
}

TEST_F(DrawBatchingTest, RunsSplitAtTheIndexLimitAndLoneQualifiersDrawAlone)
{
    // 4 meshes of 9000 indices: three fit under 32000, the fourth starts over.
    std::vector<int32_t> many;
    // All triangles use the same three vertices, so the index count reaches its limit long before
    // the vertex count does.
    for (int i = 0; i < 3000; ++i)
        many.insert(many.end(), {0, 1, 2});
    Mesh* heavy = MakeMesh(3, many);
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(Node(heavy, i));
    RenderMultipleMeshes(nodes.data(), Items(4).data(), 4, Pass(0x1));
    ASSERT_EQ(Vbo().draws.size(), 1u);
    // Three meshes make 27000 indices, and a fourth would make 36000. It starts a new run, has no
    // partner there and goes through its own draw function.
    EXPECT_EQ(Vbo().draws[0].indexCount, 27000u);
    EXPECT_EQ(AloneDraws(), (std::vector<int>{3}));

    // Only the first qualifies (the second is too big): both draw alone.
    AloneDraws().clear();
    Mesh* small = MakeMesh(3, Triangle(3));
    Mesh* big = MakeMesh(303, Triangle(303)); // its sub-mesh spans 303 vertices
    std::vector<RenderNode> mixed = {Node(small, 10), Node(big, 11), Node(small, 12)};
    mixed[2].batchFlag = 2; // forbids batching
    RenderMultipleMeshes(mixed.data(), Items(3).data(), 3, Pass(0x1));
    EXPECT_EQ(AloneDraws(), (std::vector<int>{10, 11, 12}));
    // Still the single batch from the first part of the test.
    EXPECT_EQ(Vbo().draws.size(), 1u);

    // Without the caller's permission nothing is batched.
    AloneDraws().clear();
    std::vector<RenderNode> pair = {Node(small, 20), Node(small, 21)};
    RenderMultipleMeshes(pair.data(), Items(2).data(), 2, Pass(0x1, false));
    EXPECT_EQ(AloneDraws(), (std::vector<int>{20, 21}));
}

TEST_F(DrawBatchingTest, StripMeshesBatchAsOneJoinedStrip)
{
    Mesh* mesh = MakeMesh(5, {0, 1, 2, 3, 4}, kMeshTopologyTriangleStrip);
    std::vector<RenderNode> nodes = {Node(mesh, 0), Node(mesh, 1, 10.0f)};
    RenderMultipleMeshes(nodes.data(), Items(2).data(), 2, Pass(0x1));
    ASSERT_EQ(Vbo().draws.size(), 1u);
    // The batch stays a strip. It is not turned into a triangle list.
    EXPECT_EQ(Vbo().draws[0].topology, kPrimitiveTriangleStrip);
    // Each strip of 5 is padded to 6, and the second has two joining indices in front: 6 + 2 + 6 =
    // 14. The second strip's own indices are moved by 5.
    EXPECT_EQ(Vbo().draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 9, 9}));
}

TEST_F(DrawBatchingTest, MeshRendererRunsDrawEachNodeWithItsOwnMatrixMeshAndValues)
{
    Mesh* one = MakeMesh(3, Triangle(3));
    Mesh* two = MakeMesh(6, Triangle(6));
    ShaderPropertySheet values;
    // Draws the nodes as one run and returns what reached the device. The nodes' draw function is
    // replaced with the mesh renderer's, so single draws appear on the device and not in
    // AloneDraws. Earlier records are cleared, so each result covers one run.
    auto run = [&](std::vector<RenderNode>& nodes)
    {
        for (RenderNode& n : nodes)
            SetMeshRendererNodeFunctions(n);
        device.draws.clear();
        device.sharedSheets.clear();
        // The temporary item list lives until the end of this statement, which covers the whole
        // call.
        RenderMultipleMeshes(nodes.data(), Items(nodes.size()).data(), int(nodes.size()), Pass(0x1, false));
        std::vector<std::pair<float, uint32_t>> out; // x of the world matrix, index count
        for (const BatchDevice::Draw& d : device.draws)
            out.push_back({d.world.Get(0, 3), d.ranges.empty() ? 0u : d.ranges[0].indexCount});
        return out;
    };
    // Neighbours switch meshes, one brings its own values, one has no mesh
    // record and a static-batched one sits between the others.
    std::vector<RenderNode> nodes = {Node(one, 0, 1.0f), Node(one, 1, 2.0f), Node(two, 2, 3.0f), Node(nullptr, 3, 4.0f),
                                     Node(one, 4, 5.0f), Node(two, 5, 6.0f), Node(one, 6, 7.0f)};
    nodes[1].customProperties = &values;
    // A non-zero count marks the node as part of a static batch.
    nodes[5].staticBatchInfo.subMeshCount = 1;
    using Draws = std::vector<std::pair<float, uint32_t>>;
    // The node at x = 4 has no mesh record and leaves no draw. The static one at x = 6 is drawn in
    // its place in the order, with its own matrix and all 6 indices.
    EXPECT_EQ(run(nodes), (Draws{{1.0f, 3}, {2.0f, 3}, {3.0f, 6}, {5.0f, 3}, {6.0f, 6}, {7.0f, 3}}));
    // Only the node with its own values shares a sheet. The nodes after it do not share it again.
    ASSERT_EQ(device.sharedSheets.size(), 1u);
    EXPECT_EQ(device.sharedSheets[0].first, &values);
    EXPECT_EQ(device.sharedSheets[0].second, 1u); // just before the second node's draw

    // The next frame: the first mesh got a second triangle, the second
    // node moved. The new records draw what the mesh holds now.
    EXPECT_TRUE(one->SetVertices(std::vector<Vector3f>(6, Vector3f(0, 0, 0)).data(), 6));
    EXPECT_TRUE(one->SetIndicesFromInt32(Triangle(6).data(), 6, 0, kMeshTopologyTriangles, false));
    one->UploadToGfxDevice();
    // New records have to be filled after the upload, since the earlier ones were made from the
    // mesh's former contents. The first mesh now gives 6 indices where it gave 3.
    std::vector<RenderNode> next = {Node(one, 0, 1.0f), Node(one, 1, 8.0f), Node(two, 2, 3.0f)};
    EXPECT_EQ(run(next), (Draws{{1.0f, 6}, {8.0f, 6}, {3.0f, 6}}));
}

TEST_F(DrawBatchingTest, StaticItemsOfOneRootDrawOnceWithTheFirstMatrix)
{
    Mesh* combined = MakeMesh(9, Triangle(9));
    SharedMeshData& data = *combined->AcquireSharedMeshData();
    data.m_SubMeshes.resize_initialized(3);
    for (int i = 0; i < 3; ++i)
    {
        SubMesh& s = data.m_SubMeshes[size_t(i)];
        s.topology = kMeshTopologyTriangles;
        // Three 16-bit indices are 6 bytes, so the sub-meshes follow each other without a gap and
        // can be merged.
        s.firstByte = uint32_t(i) * 6;
        s.indexCount = 3;
        s.firstVertex = uint32_t(i) * 3;
        s.vertexCount = 3;
    }
    // The sub-meshes are written before the nodes below are made, so the nodes' records are filled
    // from all three.
    data.Release(kMemVertexData);
    std::vector<RenderNode> nodes = {Node(combined, 0, 5.0f), Node(combined, 1, 9.0f), Node(combined, 2)};
    for (RenderNode& n : nodes)
        n.staticBatchInfo.subMeshCount = 1;
    nodes[2].rendererData += 1; // another root
    const RenderNodeBatchItem items[] = {{0, 0}, {1, 1}, {2, 2}};
    RenderMultipleMeshes(nodes.data(), items, 3, Pass(0x1));
    ASSERT_EQ(device.draws.size(), 2u);
    ASSERT_EQ(device.draws[0].ranges.size(), 1u);
    // The first two items touch and share a root, so they become one range of 3 + 3 indices. It is
    // drawn with the first node's matrix, x = 5, and the second node's x = 9 is not used.
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 6u);
    EXPECT_EQ(device.draws[0].world.Get(0, 3), 5.0f);
    // The third sub-mesh starts at 2 * 6 = 12 and would continue the range, but its different root
    // forces a draw of its own.
    EXPECT_EQ(device.draws[1].ranges[0].firstIndexByte, 12u);
    EXPECT_TRUE(Vbo().draws.empty());
}

TEST_F(DrawBatchingTest, FixedLayoutVerticesMoveDirectionsAndKeepColourAndUv)
{
    // Colour and uv are in the layout whatever the mask says: 12 + 4 + 8 = 24. A normal adds 12,
    // and a tangent 16 more, which makes 36 and 52. A tangent without a normal, 0x81, adds nothing
    // and stays at 24.
    struct Case
    {
        uint32_t channels, stride;
    } cases[] = {{0x1, 24}, {0x3, 36}, {0x83, 52}, {0x81, 24}};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), Vector3f(2, 2, 2));
    for (const Case& c : cases)
    {
        ASSERT_EQ(FixedLayoutVertexStride(c.channels), c.stride) << c.channels;
        // Two vertices: position (1, 2, 3), normal (0, 0, 1), tangent
        // (1, 0, 0, -1), colour bytes 1 2 3 4, uv (0.25, 0.75).
        std::vector<uint8_t> source(size_t(c.stride) * 2), out(source.size(), 0xEE);
        for (int v = 0; v < 2; ++v)
        {
            uint8_t* s = source.data() + size_t(v) * c.stride;
            // The second vertex has z = 4, so the results read back below cannot come from the
            // first one.
            const float p[3] = {1, 2, 3 + float(v)}, n[3] = {0, 0, 1}, t[4] = {1, 0, 0, -1}, uv[2] = {0.25f, 0.75f};
            std::memcpy(s, p, 12);
            if (c.stride >= 36)
                std::memcpy(s + 12, n, 12);
            if (c.stride == 52)
                std::memcpy(s + 24, t, 16);
            const uint8_t color[4] = {1, 2, 3, 4};
            // Colour and uv are placed from the end of the vertex, so the same offsets hold for
            // all three strides.
            std::memcpy(s + c.stride - 12, color, 4);
            std::memcpy(s + c.stride - 8, uv, 8);
        }
        const uint16_t indices[3] = {0, 1, 1};
        uint16_t moved[3] = {}, kept[3] = {};
        EXPECT_EQ(TransformFixedLayoutVertices(out.data(), moved, c.channels, source.data(), m, 2, indices, 3, 0, 5),
                  2u);
        // With no vertices both vertex pointers may be null, and the indices are still copied,
        // here moved by 0.
        TransformFixedLayoutVertices(nullptr, kept, c.channels, nullptr, m, 0, indices, 3, 0, 0);
        EXPECT_EQ(std::vector<uint16_t>(moved, moved + 3), (std::vector<uint16_t>{5, 6, 6}));
        EXPECT_EQ(std::vector<uint16_t>(kept, kept + 3), (std::vector<uint16_t>{0, 1, 1}));
        float f[13];
        // Reads the second vertex, leaving out its last four bytes. At most 48 bytes are copied,
        // which fits the 13 floats.
        std::memcpy(f, out.data() + c.stride, c.stride - 4);
        // x is 1 * 2 + 10 = 12, and z is 4 * 2 = 8.
        EXPECT_FLOAT_EQ(f[0], 12.0f) << c.channels;
        EXPECT_FLOAT_EQ(f[2], 8.0f) << c.channels;
        if (c.stride >= 36)
        {
            EXPECT_FLOAT_EQ(f[5], 2.0f) << c.channels; // a direction: scaled, not moved
        }
        if (c.stride == 52)
        {
            EXPECT_FLOAT_EQ(f[6], 2.0f);
            // The tangent's direction is scaled to 2, but its fourth component is a sign and
            // passes through unchanged.
            EXPECT_FLOAT_EQ(f[9], -1.0f);
        }
        // The last twelve bytes, colour and uv, must arrive bit for bit.
        EXPECT_EQ(std::memcmp(out.data() + 2 * c.stride - 12, source.data() + 2 * c.stride - 12, 12), 0) << c.channels;
    }
}

TEST(BatchVertexTransformTest, NormalsFromAnotherStreamAreGatheredAndFixedForScale)
{
    // Positions and normals in two streams; the node wants unit normals
    // under a non-uniform scale of (2, 1, 1).
    const float positions[6] = {1, 1, 1, 2, 0, 0};
    const float normals[6] = {1, 1, 0, 0, 0, 3};
    BatchChannelSources s;
    s.position = reinterpret_cast<const uint8_t*>(positions);
    s.positionStride = 12;
    s.normal = reinterpret_cast<const uint8_t*>(normals);
    s.normalStride = 12;
    BatchVertexLayout layout;
    // The output is interleaved, with the normal 12 bytes after the position, although the two
    // come from separate streams.
    layout.channelMask = 0x3;
    layout.stride = 24;
    layout.normalOffset = 12;
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 1, 1));
    // Without the flag the normal (1, 1, 0) goes through the matrix and becomes (2, 1, 0). With it
    // the scale is inverted, giving (0.5, 1, 0) of length sqrt(1.25), which is then made unit
    // length. Positions are the same in both cases.
    for (uint32_t flags : {0u, uint32_t(kBatchMeshFlagNormalizeNormals)})
    {
        float out[12];
        ASSERT_EQ(TransformBatchVertices(reinterpret_cast<uint8_t*>(out), s, 0, 2, layout, flags, m), 2u);
        EXPECT_FLOAT_EQ(out[0], 2.0f);
        EXPECT_FLOAT_EQ(out[6], 4.0f);
        if (flags == 0)
        {
            EXPECT_FLOAT_EQ(out[3], 2.0f); // the 3 x 3 itself, not renormalised
            // z is not scaled by this matrix, so the second normal keeps its length of 3.
            EXPECT_FLOAT_EQ(out[11], 3.0f);
        }
        else
        {
            // (0.5, 1, 0) normalised; (0, 0, 3) becomes unit length.
            EXPECT_NEAR(out[3], 0.5f / std::sqrt(1.25f), 1e-6f);
            EXPECT_NEAR(out[4], 1.0f / std::sqrt(1.25f), 1e-6f);
            EXPECT_FLOAT_EQ(out[11], 1.0f);
        }
    }
}
