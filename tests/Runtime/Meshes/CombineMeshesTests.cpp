/*
 * Checks how several meshes are joined into one: index offsets, submesh layout, transforms, bones,
 * default values and refused input. A test builds small source meshes through the MeshTest
 * fixture, lists them in a CombineInstances array, calls CombineMeshes and reads the output mesh
 * back. The third argument chooses between one merged submesh and one per instance; the fourth is
 * true in the tests that set an instance transform. The last test also reads the captured log,
 * since the return value alone does not tell which instance was at fault.
 */
#include <cstring>

#include "Runtime/Meshes/CombineMeshes.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// 24 vertices, 36 indices: six faces of four vertices.
void FillCube(Mesh& mesh)
{
    std::vector<Vector3f> positions;
    std::vector<int32_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        // Taken before the four vertices are added, so face 2 starts at 8 and its triangles are 8,
        // 9, 10 and 10, 9, 11.
        const uint32_t base = uint32_t(positions.size());
        for (int k = 0; k < 4; ++k)
            positions.push_back(Vector3f(float(face), float(k & 1), float(k >> 1)));
        indices.insert(indices.end(), {int32_t(base), int32_t(base + 1), int32_t(base + 2), int32_t(base + 2),
                                       int32_t(base + 1), int32_t(base + 3)});
    }
    ASSERT_TRUE(mesh.SetVertices(positions.data(), uint32_t(positions.size())));
    ASSERT_TRUE(mesh.SetIndicesFromInt32(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, true));
}
} // namespace

TEST_F(MeshTest, TwoCubesMergeWithTheSecondHalfOffsetAndSplitWhenAsked)
{
    Mesh* a = NewMesh();
    Mesh* b = NewMesh();
    FillCube(*a);
    FillCube(*b);
    CombineInstances instances(2);
    instances[0].mesh = a;
    instances[1].mesh = b;
    instances[1].transform.SetTranslate(Vector3f(10, 0, 0));
    for (bool merge : {true, false})
    {
        Mesh* out = NewMesh();
        ASSERT_TRUE(CombineMeshes(instances, *out, merge, true));
        EXPECT_EQ(out->GetVertexCount(), 48u);
        std::vector<int32_t> all = Triangles(*out);
        ASSERT_EQ(all.size(), 72u);
        // Holds in both modes: the second cube's indices move up by the first cube's 24 vertices
        // even when it keeps a submesh of its own.
        for (size_t i = 0; i < 36; ++i)
            EXPECT_EQ(all[36 + i], all[i] + 24);
        EXPECT_EQ(out->GetSubMeshCount(), merge ? 1 : 2);
        std::vector<Vector3f> positions(48);
        out->GetVertices(positions.data());
        // Vertex 24 is the second cube's first corner, x = 0 in the source and 10 after its
        // translation.
        EXPECT_EQ(positions[24].x, 10.0f);
        // The largest source x is 5, from the last face; moved by 10 it gives 15, so the bounds
        // must cover the transformed vertices.
        EXPECT_FLOAT_EQ(out->GetBounds().GetMax().x, 15.0f);
    }
}

// A scale of -1 on one axis turns the triangle's facing round. Reversing the index order from 0,
// 1, 2 to 2, 1, 0 turns it back.
TEST_F(MeshTest, MirroredInstancesReverseTheirTriangles)
{
    Mesh* a = MakeMesh(3, {0, 1, 2});
    CombineInstances instances(1);
    instances[0].mesh = a;
    instances[0].transform.SetScale(Vector3f(-1, 1, 1));
    Mesh* out = NewMesh();
    ASSERT_TRUE(CombineMeshes(instances, *out, true, true));
    EXPECT_EQ(Triangles(*out), std::vector<int32_t>({2, 1, 0}));
}

TEST_F(MeshTest, SkinnedSourcesConcatenateBindPosesAndShiftBones)
{
    CombineInstances instances(2);
    const uint32_t bones[2] = {3, 2};
    for (int m = 0; m < 2; ++m)
    {
        Mesh* mesh = MakeMesh(3, {0, 1, 2});
        BoneInfluence weights[3];
        for (int v = 0; v < 3; ++v)
        {
            weights[v].weight[0] = 1;
            // The modulo keeps each index inside its own mesh's bone list: 0, 1, 2 with three
            // bones and 0, 1, 0 with two.
            weights[v].boneIndex[0] = v % int(bones[m]);
        }
        ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
        std::vector<Matrix4x4f> poses(bones[m], Matrix4x4f::identity);
        mesh->SetBindposes(poses.data(), bones[m]);
        instances[size_t(m)].mesh = mesh;
    }
    Mesh* out = NewMesh();
    ASSERT_TRUE(CombineMeshes(instances, *out, true, false));
    EXPECT_EQ(out->GetBindposes().size(), 5u);
    ASSERT_EQ(out->GetBoneWeights().size(), 6u);
    EXPECT_EQ(out->GetBoneWeights()[2].boneIndex[0], 2);
    // Output vertex 4 is vertex 1 of the second mesh. Its bone 1 moves past the first mesh's three
    // bind poses and becomes 4.
    EXPECT_EQ(out->GetBoneWeights()[4].boneIndex[0], 1 + 3);
    // With skin the vertices move to the two-stream layout.
    EXPECT_EQ(out->GetVertexData().GetStream(0).channelMask, 1u);
}

// The output takes the widest UV and any channel that one source has. The plain mesh comes first,
// so reading vertex 0 shows what was filled in for it: its UV (1, 2) gains a third component of 0,
// and its missing normal becomes (0, 1, 0).
TEST_F(MeshTest, MixedSourcesGetDefaultsAndWidenedUVs)
{
    Mesh* plain = MakeMesh(3, {0, 1, 2});
    const float uv2[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(plain->SetUv(0, uv2, 2, 3));
    Mesh* rich = MakeMesh(3, {0, 1, 2});
    const float uv3[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    ASSERT_TRUE(rich->SetUv(0, uv3, 3, 3));
    const Vector3f normals[3] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    ASSERT_TRUE(rich->SetNormals(normals, 3));
    CombineInstances instances(2);
    instances[0].mesh = plain;
    instances[1].mesh = rich;
    Mesh* out = NewMesh();
    ASSERT_TRUE(CombineMeshes(instances, *out, true, false));
    EXPECT_EQ(out->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension, 3);
    uint32_t stride = 0;
    const uint8_t* uv = out->GetChannelRange(kShaderChannelTexCoord0, kChannelFormatFloat, 3, stride);
    ASSERT_NE(uv, nullptr);
    float first[3];
    std::memcpy(first, uv, 12);
    EXPECT_EQ(first[1], 2.0f);
    EXPECT_EQ(first[2], 0.0f);
    const uint8_t* n = out->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride);
    Vector3f up;
    std::memcpy(&up, n, 12);
    EXPECT_EQ(up, Vector3f(0, 1, 0));
}

TEST_F(MeshTest, BadInstancesAreSkippedOrStopTheCombine)
{
    Mesh* good = MakeMesh(3, {0, 1, 2});
    good->SetName("good");
    Mesh* out = NewMesh();
    out->SetName("out");
    CombineInstances instances(3);
    instances[0].mesh = good;
    // The mesh itself is fine, but it has no submesh 5. Instance 1 keeps its null mesh, so only
    // instance 2 contributes, and the combine still succeeds with its three vertices.
    instances[0].subMeshIndex = 5;
    instances[2].mesh = good;
    {
        LogCapture log;
        ASSERT_TRUE(CombineMeshes(instances, *out, true, false));
        EXPECT_EQ(log.Count("Submesh index 5 is invalid for mesh good."), 1u);
        EXPECT_EQ(log.Count("Combine mesh instance 1 is null."), 1u);
        EXPECT_EQ(out->GetVertexCount(), 3u);
    }
    // Unlike a null mesh or a bad submesh index, the output used as its own source ends the whole
    // combine, although instance 2 is still usable.
    instances[1].mesh = out;
    {
        LogCapture log;
        EXPECT_FALSE(CombineMeshes(instances, *out, true, false));
        EXPECT_EQ(log.Count("Cannot combine into a mesh that is also in the CombineInstances input: out"), 1u);
    }
    // More vertices than 16-bit indices reach: refused, the mesh unchanged.
    Mesh* big = MakeMesh(40000, {0, 1, 39999});
    // One such mesh still fits 16-bit indices, its highest being 39999; two of them make 80000
    // vertices.
    CombineInstances two(2);
    two[0].mesh = big;
    two[1].mesh = big;
    LogCapture log;
    EXPECT_FALSE(CombineMeshes(two, *out, true, false));
    EXPECT_TRUE(log.Contains("more than 65535"));
    // These three vertices are left from the first combine, so the refusal came before the output
    // was touched.
    EXPECT_EQ(out->GetVertexCount(), 3u);
}
