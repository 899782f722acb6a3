/*
 * Checks how a mesh keeps its state consistent around plain edits: what it starts with, what
 * clearing, loading and deletion leave behind, and what its listeners are told. It also checks
 * that data held by a render node does not change under it: an edit gives the mesh a new block,
 * while the node keeps the old one until it releases it. Bounds with blend shapes and the
 * conversion of vertex formats the device lacks are covered too.
 */
#include <cstring>

#include "Runtime/Meshes/MeshVertexFormat.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"

TEST_F(MeshTest, ANewMeshHasOneEmptyTriangleSubmeshAndUploadsFirst)
{
    Mesh* mesh = NewMesh();
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).topology, kMeshTopologyTriangles);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh->GetBounds().IsZero());
    EXPECT_EQ(mesh->GetChangeFlags(), kMeshVerticesDirty | kMeshIndicesDirty);
    EXPECT_TRUE(mesh->GetIsReadable());
}

TEST_F(MeshTest, ClearSendsOneModifyAndKeepsTheLayoutOnlyWhenAsked)
{
    for (bool keep : {false, true})
    {
        Mesh* mesh = MakeMesh(3, {0, 1, 2});
        const uint8_t colors[12] = {};
        ASSERT_TRUE(mesh->SetColors32(colors, 3));
        // Earlier edits set change flags too; zeroing them means the bits read after Clear come
        // from Clear itself.
        mesh->SetChangeFlags(0);
        MeshListener* listener = Listen(*mesh);
        mesh->Clear(keep);
        EXPECT_EQ(std::count(listener->messages.begin(), listener->messages.end(), "OnDidModifyMesh"), 1) << keep;
        EXPECT_EQ(mesh->GetVertexCount(), 0u);
        EXPECT_EQ(mesh->GetSubMeshCount(), 1);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 0u);
        EXPECT_EQ(mesh->GetChangeFlags() & 3, 3);
        // 0x5 is channel 0, the positions, plus channel 2, the colours.
        EXPECT_EQ(mesh->GetChannelMask(), keep ? 0x5u : 0u) << keep;
    }
}

TEST_F(MeshTest, EditingAMeshANodeHoldsGivesTheMeshANewBlock)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    MeshNodeRenderData node;
    node.Fill(*mesh, nullptr, 7);
    SharedMeshData* held = node.meshData;
    ASSERT_EQ(held, mesh->GetSharedMeshData());
    const Vector3f moved[3] = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    EXPECT_NE(mesh->GetSharedMeshData(), held);
    // The mesh has let go of its reference, so the one left is the node's.
    EXPECT_EQ(held->GetRefCount(), 1);
    Vector3f seen;
    // Positions are 12 bytes apart here, so this reads the second vertex.
    std::memcpy(&seen, held->m_VertexData.GetChannelPointer(kShaderChannelVertex) + 12, 12);
    EXPECT_EQ(seen, Vector3f(1, 1, 0)); // the node still sees the old positions
    std::vector<Vector3f> now(3);
    mesh->GetVertices(now.data());
    EXPECT_EQ(now[1], Vector3f(6, 6, 6));
    node.Release();
}

TEST_F(MeshTest, BlendShapesWidenTheMeshBoundsButNotTheSubmeshBounds)
{
    Mesh* mesh = MakeMesh(3, {0, 1, 2});
    BlendShapeVertex up;
    up.vertex = Vector3f(0, 5, 0);
    up.index = 1;
    mesh->GetBlendShapes().vertices.push_back(up);
    mesh->RecalculateBounds();
    // Vertex 1 sits at y 1 and the shape lifts it by 5, giving 6; the submesh box keeps the
    // highest base position, y 2.
    EXPECT_FLOAT_EQ(mesh->GetBounds().GetMax().y, 6.0f);
    EXPECT_FLOAT_EQ(mesh->GetSubMesh(0).localAABB.GetMax().y, 2.0f);
}

TEST_F(MeshTest, LoadingANonReadableMeshFreesItsCpuDataUnlessSkinned)
{
    for (bool skinned : {false, true})
    {
        Mesh* mesh = MakeMesh(3, {0, 1, 2});
        if (skinned)
        {
            BoneInfluence weights[3];
            for (BoneInfluence& w : weights)
                w.weight[0] = 1;
            ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
        }
        mesh->SetIsReadable(false);
        mesh->AfterLoad(0);
        EXPECT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 3u);
        // Bone weights keep both the vertices and the indices on the CPU. Without them both arrays
        // go once the device buffers exist, while the counts stay.
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, skinned);
        EXPECT_EQ(mesh->GetSharedMeshData()->m_IndexBuffer.empty(), !skinned);
        EXPECT_NE(mesh->GetRenderID(), 0u);
        EXPECT_NE(mesh->GetRenderingData()->indexBuffer, nullptr);
    }
}

TEST_F(MeshTest, UnsupportedFormatsBecomeFloatAndNormalsThreeComponents)
{
    GetMeshDeviceCaps().hasByteVertexChannels = false;
    Mesh* mesh = MakeMesh(2);
    mesh->AddChannelWithFormat(kShaderChannelTexCoord0, kChannelFormatSNorm8, 2);
    mesh->AddChannelWithFormat(kShaderChannelNormal, kChannelFormatFloat, 4);
    mesh->ConvertUnsupportedFormats();
    // Without byte channels on the device, SNorm8 has to widen to float. A normal loses its fourth
    // component even though its format was float already.
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).format, kChannelFormatFloat);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelNormal).dimension, 3);
}

TEST_F(MeshTest, CleanupTellsUsersOfTheDeletion)
{
    Mesh* mesh = MakeMesh(3);
    MeshListener* listener = Listen(*mesh);
    DestroySingleObject(mesh);
    ASSERT_EQ(listener->messages.size(), 1u);
    EXPECT_EQ(listener->messages[0], "OnDidModifyMeshDelete");
    EXPECT_FALSE(listener->node.IsLinked());
}
