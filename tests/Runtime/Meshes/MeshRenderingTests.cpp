/*
 * Follows a mesh from its vertex layout to the draw calls that reach the device, using a test
 * device that records them. Formats are interned from layouts and build declarations for the
 * channels a draw asks for. Upload places the indices, then triangle copies of quads and strips,
 * in one buffer, and a draw picks its submesh range from there. Render nodes draw from the blocks
 * they took at Fill, whatever happens to the mesh later. The last test compares separate draws
 * with two ways of reusing state across a run.
 */
#include <cstring>
#include <memory>

#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Bit n of the mask asks for channel n: 0x9 is position and the first UV, 0x5 is position and
// colour.
VertexChannelLayout LayoutOf(uint32_t mask)
{
    VertexChannelLayout layout;
    BuildDefaultSingleStreamLayout(mask, layout);
    return layout;
}
} // namespace

TEST_F(MeshTest, FormatsAreInternedByTheirBytesWithIdsFromOne)
{
    // Formats interned earlier would have used up ids, so the manager is rebuilt to make the count
    // start at 1.
    CleanupMeshVertexFormatManager();
    InitializeMeshVertexFormatManager();
    MeshVertexFormatManager& manager = *GetMeshVertexFormatManager();
    MeshVertexFormat* first = manager.GetMeshVertexFormat(LayoutOf(0x9));
    EXPECT_EQ(first->GetId(), 1);
    EXPECT_EQ(manager.GetMeshVertexFormat(LayoutOf(0x9)), first);
    VertexChannelLayout odd = LayoutOf(0x9);
    // Interning compares the whole layout, so a difference in a channel that is not in use still
    // makes a second format.
    odd.channels[kShaderChannelNormal].stream = 2; // an absent channel's byte
    EXPECT_EQ(manager.GetMeshVertexFormat(odd)->GetId(), 2);
    EXPECT_EQ(first->GetChannelMask(), 0x9u);
}

TEST_F(MeshTest, DeclarationsRepeatLowerUVsAndRouteRequiredChannelsToDefaultStreams)
{
    CleanupMeshVertexFormatManager();
    InitializeMeshVertexFormatManager();
    // Channels 1 and 7, normal and tangent, may be fed from a default stream when a format lacks
    // them.
    GetGraphicsCaps().defaultChannelMask = 0x2 | 0x80;
    MeshVertexFormat* uv0 = GetMeshVertexFormatManager()->GetMeshVertexFormat(LayoutOf(0x9));
    VertexChannelLayout out;
    uv0->BuildDeclarationLayout(1u << kShaderChannelTexCoord2 | 1u << kShaderChannelTexCoord0, nullptr, out);
    // The format has no third UV, so that channel's 4-byte description is a copy of the first UV's
    // and both read the same data.
    EXPECT_EQ(std::memcmp(&out.channels[5], &out.channels[3], 4), 0);

    // A normal and a tangent the format lacks share one new stream.
    MeshVertexFormat* positionColour = GetMeshVertexFormatManager()->GetMeshVertexFormat(LayoutOf(0x5));
    // 0x87 asks for channels 0, 1, 2 and 7, and 0x5 supplies 0 and 2. Stream 0 is taken, so the
    // missing two land in stream 1, four bytes each: normal at 0, tangent at 4.
    positionColour->BuildDeclarationLayout(0x87, nullptr, out);
    EXPECT_EQ(out.channels[1].stream, 1);
    EXPECT_EQ(out.channels[1].offset, 0);
    EXPECT_EQ(out.channels[1].format, 2);
    EXPECT_EQ(out.channels[1].dimension, 4);
    EXPECT_EQ(out.channels[7].stream, 1);
    EXPECT_EQ(out.channels[7].offset, 4);

    // Cached per (mask, extra format).
    VertexChannelLayout extraLayout = LayoutOf(0x10);
    MeshVertexFormat* extra = GetMeshVertexFormatManager()->GetMeshVertexFormat(extraLayout);
    const size_t asked = device.declarationLayouts.size();
    VertexDeclaration* a = uv0->GetVertexDeclaration(0x9, nullptr);
    EXPECT_EQ(uv0->GetVertexDeclaration(0x9, nullptr), a);
    EXPECT_NE(uv0->GetVertexDeclaration(0x9, extra), a);
    // Three requests reach the device twice: the repeat is served from the cache, while the extra
    // format makes a new key.
    EXPECT_EQ(device.declarationLayouts.size(), asked + 2);
    EXPECT_EQ(uv0->GetCachedDeclarationCount(), 2u);

    VertexChannelLayout stream2 = LayoutOf(0);
    stream2.channels[3] = {2, 0, 0, 2};
    // The count is the highest stream index plus one, so a single channel in stream 2 gives 3
    // though 0 and 1 are unused.
    EXPECT_EQ(MeshVertexFormat(9, stream2, false).GetStreamCount(), 3);
}

TEST_F(MeshTest, QuadAndStripSubmeshesUploadTriangleCopiesAfterTheIndices)
{
    Mesh* mesh = MakeMesh(8);
    mesh->SetSubMeshCount(2, true);
    const int32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7}, strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(quads, 8, 0, kMeshTopologyQuads, true));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(strip, 4, 1, kMeshTopologyTriangleStrip, true));
    mesh->UploadToGfxDevice();
    const SubMesh& q = mesh->GetSubMesh(0);
    // The 12 source indices take 24 bytes. Two quads become four triangles, 12 indices, so the
    // strip's copy of 6 follows at 24 + 24 = 48.
    EXPECT_EQ(q.triangleFirstByte, 24u); // after the 8 + 4 indices
    EXPECT_EQ(q.triangleIndexCount, 12u);
    const SubMesh& s = mesh->GetSubMesh(1);
    EXPECT_EQ(s.triangleFirstByte, 48u);
    EXPECT_EQ(s.triangleIndexCount, 6u);
    RecordingBuffer* ib = static_cast<RecordingBuffer*>(mesh->GetRenderingData()->indexBuffer);
    ASSERT_NE(ib, nullptr);
    ASSERT_EQ(ib->data.size(), (12u + 12u + 6u) * 2);
    const uint16_t* uploaded = reinterpret_cast<const uint16_t*>(ib->data.data());
    const uint16_t expectedStrip[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::memcmp(uploaded + 24, expectedStrip, 12), 0);

    const MeshSubMeshDrawRange quadRange = mesh->GetSubMeshDrawRange(0, false);
    // Quads are drawn from the copy even without tessellation; a strip switches to it when the
    // second argument is true.
    EXPECT_EQ(quadRange.topology, kMeshTopologyTriangles);
    EXPECT_EQ(quadRange.firstIndexByte, 24u);
    EXPECT_EQ(quadRange.indexCount, 12u);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, false).topology, kMeshTopologyTriangleStrip);
    EXPECT_EQ(mesh->GetSubMeshDrawRange(1, true).indexCount, 6u);
    EXPECT_EQ(mesh->GetChangeFlags() & 3, 0);
}

TEST_F(MeshTest, OneQuadSubmeshOfEightIndicesUploadsTwentyIndices)
{
    Mesh* mesh = MakeMesh(8);
    const int32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(quads, 8, 0, kMeshTopologyQuads, true));
    mesh->UploadToGfxDevice();
    EXPECT_EQ(mesh->GetSubMesh(0).triangleFirstByte, 16u);
    // 8 quad indices plus 12 for the copy make 20, at 2 bytes each.
    EXPECT_EQ(static_cast<RecordingBuffer*>(mesh->GetRenderingData()->indexBuffer)->data.size(), 40u);
    // An empty index buffer releases the device's.
    mesh->SetSubMeshCount(0, false);
    mesh->SetChangeFlags(kMeshIndicesDirty);
    mesh->UploadToGfxDevice();
    EXPECT_EQ(mesh->GetRenderingData()->indexBuffer, nullptr);
}

TEST_F(MeshTest, TwoBoneSkinRenormalisesAndBadBonesAreReported)
{
    Mesh* mesh = MakeMesh(2);
    BoneInfluence weights[2];
    weights[0].weight[0] = 0.3f;
    weights[0].weight[1] = 0.1f;
    weights[1].boneIndex[0] = 5;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinData(2));
    ASSERT_NE(two, nullptr);
    // The two-bone form keeps the first two weights and scales them to a sum of 1: 0.3 / 0.4 =
    // 0.75 and 0.1 / 0.4 = 0.25.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.75f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.25f);
    // All weights 0: the first bone takes the vertex instead of a division by 0.
    EXPECT_EQ(two[1].weight[0], 1.0f);
    EXPECT_EQ(two[1].weight[1], 0.0f);
    // The one-bone form is a plain bone index per vertex, so entry 1 is the second vertex's bone.
    EXPECT_EQ(static_cast<const int32_t*>(mesh->GetSkinData(1))[1], 5);
    // Three bones per vertex is not a form the mesh offers, and asking for it answers null.
    EXPECT_EQ(mesh->GetSkinData(3), nullptr);

    Matrix4x4f poses[4] = {Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity};
    mesh->SetBindposes(poses, 4);
    LogCapture log;
    // Four bind poses allow bones 0 to 3. Vertex 1 still names bone 5, so the bounds come back
    // empty with one log entry.
    EXPECT_TRUE(mesh->GetBoneBounds().empty());
    EXPECT_EQ(log.Count("Bone influences index is not within the number of bones."), 1u);
    weights[1].boneIndex[0] = 3;
    weights[1].weight[0] = 1.0f;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    EXPECT_EQ(mesh->GetBoneBounds().size(), 4u);
    EXPECT_TRUE(mesh->GetBoneBounds()[3].IsValid());
    // Slot 2 has weight 0, yet its index is checked as well, and -1 fails even under a limit of
    // 100.
    weights[1].boneIndex[2] = -1;
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    EXPECT_FALSE(mesh->ValidateBoneIndices(100));
}

TEST_F(MeshTest, DrawingEverySubmeshRestoresTheWorldMatrix)
{
    Mesh* mesh = MakeMesh(6);
    mesh->SetSubMeshCount(3, true);
    for (int s = 0; s < 3; ++s)
    {
        const int32_t tri[3] = {s, s + 1, s + 2};
        ASSERT_TRUE(mesh->SetIndicesFromInt32(tri, 3, s, kMeshTopologyTriangles, true));
    }
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(before);
    Matrix4x4f moved;
    moved.SetScale(Vector3f(2, 2, 2));
    // Submesh -1 stands for the whole mesh and gives one draw per submesh.
    DrawMeshWithMatrix(ChannelAssigns{1}, *mesh, moved, -1, 0);
    ASSERT_EQ(device.draws.size(), 3u);
    for (int s = 0; s < 3; ++s)
    {
        // Three 2-byte indices per submesh put the starts at 0, 6 and 12.
        EXPECT_EQ(device.draws[s].ranges[0].firstIndexByte, uint32_t(6 * s));
        EXPECT_EQ(device.draws[s].world.m_Data[0], 2.0f);
        EXPECT_NE(device.draws[s].declaration, nullptr);
    }
    EXPECT_EQ(device.GetWorldMatrix().GetPosition(), Vector3f(1, 2, 3));
    // A submesh past the end draws the last one.
    DrawMeshSubMesh(ChannelAssigns{1}, *mesh, 9);
    EXPECT_EQ(device.draws.back().ranges[0].firstIndexByte, 12u);
}

TEST_F(MeshTest, RenderNodesDrawTheBlocksTheyHold)
{
    Mesh* mesh = MakeMesh(8);
    const int32_t strip[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(strip, 4, 0, kMeshTopologyTriangleStrip, true));
    // Uploaded before Fill, so that the node takes rendering data whose buffers already exist.
    mesh->UploadToGfxDevice();
    MeshNodeRenderData data;
    data.Fill(*mesh, nullptr, 1);
    MeshRenderNode node{&data, nullptr, nullptr};
    // With tessellation the strip draws from its triangle copy.
    device.tessellation = true;
    DrawMeshNode(&node, 0, ChannelAssigns{1}, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].topology, kMeshTopologyTriangles);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 6u);
    // Editing the mesh afterwards leaves the node's buffers as they were.
    GfxBuffer* nodeBuffer = data.renderingData->streams[0].buffer;
    // Nine vertices instead of 8 give the upload real work. The node still holds the old rendering
    // data, so the mesh has to move to a new one rather than refill the shared buffers.
    const Vector3f more[9] = {};
    ASSERT_TRUE(mesh->SetVertices(more, 9));
    mesh->UploadToGfxDevice();
    EXPECT_NE(mesh->GetRenderingData(), data.renderingData);
    EXPECT_EQ(data.renderingData->streams[0].buffer, nodeBuffer);
    data.Release();
}

// Inside a draw run, nodes that share a mesh reuse one node's buffers and
// range; every draw must still be the one the node makes on its own.
TEST_F(MeshTest, DrawRunsGiveEachNodeItsOwnDraw)
{
    Mesh* a = MakeMesh(6);
    a->SetSubMeshCount(2, true);
    const int32_t first[3] = {0, 1, 2}, second[4] = {2, 3, 4, 5};
    ASSERT_TRUE(a->SetIndicesFromInt32(first, 3, 0, kMeshTopologyTriangles, true));
    ASSERT_TRUE(a->SetIndicesFromInt32(second, 4, 1, kMeshTopologyTriangleStrip, true));
    a->UploadToGfxDevice();
    Mesh* b = MakeMesh(4, {0, 1, 2, 1, 3, 2});
    b->UploadToGfxDevice();
    Mesh* empty = NewMesh(); // nothing to draw
    MeshNodeRenderData da, db, de;
    da.Fill(*a, nullptr, 1);
    db.Fill(*b, nullptr, 2);
    de.Fill(*empty, nullptr, 3);
    const MeshRenderNode nodes[3] = {{&da, nullptr, nullptr}, {&db, nullptr, nullptr}, {&de, nullptr, nullptr}};
    struct Step
    {
        int node, submesh;
        uint32_t channels;
        bool tessellation;
    };
    // Repeats of one draw, a change of mesh, submesh, channels and stage,
    // and back again; the empty mesh between keeps drawing nothing.
    const Step steps[] = {{0, 0, 1, false}, {0, 0, 1, false}, {0, 1, 1, false}, {0, 1, 1, true}, {1, 0, 1, true},
                          {2, 0, 1, true},  {2, 0, 1, true},  {0, 0, 1, true},  {0, 0, 3, true}, {1, 0, 1, false}};
    auto run = [&](bool scoped)
    {
        device.draws.clear();
        // The scope has to span the whole step loop, since reuse happens between draws; the heap
        // lets one lambda run with or without it.
        MeshNodeDrawRunScope* scope = scoped ? new MeshNodeDrawRunScope : nullptr;
        for (const Step& s : steps)
        {
            device.tessellation = s.tessellation;
            DrawMeshNode(nodes, s.node, ChannelAssigns{s.channels}, s.submesh);
        }
        delete scope;
        return device.draws;
    };
    // A run drawer holds one pass's channels; it is told when the bound
    // programs change.
    auto runDrawer = [&]()
    {
        device.draws.clear();
        std::unique_ptr<MeshRecordRunDrawer> drawer;
        // Matches no step's mask, so the first step creates the drawer.
        uint32_t channels = ~0u;
        bool stage = false;
        for (const Step& s : steps)
        {
            device.tessellation = s.tessellation;
            // New channels need a new drawer, which starts with nothing remembered. A change of
            // stage alone keeps the drawer, but it must forget, or the strip could be drawn again
            // from its plain range.
            if (s.channels != channels)
                drawer = std::make_unique<MeshRecordRunDrawer>(device, s.channels);
            else if (s.tessellation != stage)
                drawer->Forget();
            channels = s.channels;
            stage = s.tessellation;
            drawer->Draw(nodes[s.node].meshData, nullptr, s.submesh);
        }
        return device.draws;
    };
    const std::vector<MeshTestDevice::DrawCall> alone = run(false);
    const std::vector<MeshTestDevice::DrawCall> inRun = run(true);
    const std::vector<MeshTestDevice::DrawCall> byDrawer = runDrawer();
    // Ten steps less the two on the empty mesh leave 8 draws. These size checks have to end the
    // test on a mismatch, as the loop indexes the three lists together.
    ASSERT_EQ(alone.size(), 8u);
    ASSERT_EQ(inRun.size(), alone.size());
    ASSERT_EQ(byDrawer.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(byDrawer[i].indexBuffer, alone[i].indexBuffer);
        EXPECT_EQ(byDrawer[i].declaration, alone[i].declaration);
        EXPECT_EQ(byDrawer[i].streams.size(), alone[i].streams.size());
        ASSERT_EQ(byDrawer[i].ranges.size(), 1u);
        // The drawer's range has to match byte for byte; the scoped run is compared field by field
        // below.
        EXPECT_EQ(std::memcmp(&byDrawer[i].ranges[0], &alone[i].ranges[0], sizeof(DrawBuffersRange)), 0);
        EXPECT_EQ(inRun[i].indexBuffer, alone[i].indexBuffer);
        EXPECT_EQ(inRun[i].declaration, alone[i].declaration);
        ASSERT_EQ(inRun[i].streams.size(), alone[i].streams.size());
        for (size_t k = 0; k < alone[i].streams.size(); ++k)
            EXPECT_EQ(inRun[i].streams[k].buffer, alone[i].streams[k].buffer);
        ASSERT_EQ(inRun[i].ranges.size(), 1u);
        const DrawBuffersRange &x = inRun[i].ranges[0], &y = alone[i].ranges[0];
        EXPECT_EQ(x.topology, y.topology);
        EXPECT_EQ(x.firstIndexByte, y.firstIndexByte);
        EXPECT_EQ(x.indexCount, y.indexCount);
        EXPECT_EQ(x.baseVertex, y.baseVertex);
        EXPECT_EQ(x.firstVertex, y.firstVertex);
        EXPECT_EQ(x.vertexCount, y.vertexCount);
    }
    // The second submesh's strip draws from its triangle copy only under
    // tessellation: the change of stage must not reuse the plain draw.
    EXPECT_EQ(inRun[2].ranges[0].topology, kMeshTopologyTriangleStrip);
    EXPECT_EQ(inRun[3].ranges[0].topology, kMeshTopologyTriangles);
    // Draws 3 and 4 share channels and stage but not the mesh, so the change of mesh alone must
    // bring in the other index buffer.
    EXPECT_NE(inRun[4].indexBuffer, inRun[3].indexBuffer);
    da.Release();
    db.Release();
    de.Release();
}
