/*
 * Drives edits to a mesh's vertices, indices, colours, UVs, bone weights and submeshes, and checks
 * both the stored result and the refusal of bad input. Refused edits return false, usually with a
 * log entry that LogCapture counts, so the capture starts after the valid setup. Offsets into the
 * index data are in bytes, two per index. Further tests cover recalculated normals, the private
 * mesh instance a filter gets and the script-facing submesh calls.
 */
#include <cstring>

#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                              "referenced by the triangles array.";
} // namespace

TEST_F(MeshTest, VertexCountsAndIndexChecksRefuseWithTheirMessages)
{
    // The mesh starts with 6 vertices and a triangle that uses index 5. Three vertices would leave
    // that index dangling and are refused, while 6 just covers it. At the upper end 65535 still
    // passes and 65536 is the first count refused.
    struct Case
    {
        uint32_t count;
        bool accepted;
        const char* message;
    } cases[] = {{65535, true, nullptr}, {65536, false, kTooLarge}, {3, false, kTooSmall}, {6, true, nullptr}};
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(6, {0, 1, 5});
        std::vector<Vector3f> positions(c.count, Vector3f(1, 2, 3));
        LogCapture log;
        EXPECT_EQ(mesh->SetVertices(positions.data(), c.count), c.accepted) << c.count;
        EXPECT_EQ(mesh->GetVertexCount(), c.accepted ? c.count : 6u) << c.count;
        if (c.message != nullptr)
            EXPECT_EQ(log.Count(c.message), 1u) << c.count;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.count;
    }
}

TEST_F(MeshTest, IndicesAreCheckedByTopologyAndReadBackAsTriangles)
{
    struct Case
    {
        int topology;
        std::vector<int32_t> indices;
        // Seven indices are no whole number of triangles, and index 9 lies past the 8 vertices, so
        // both triangle cases are refused.
        bool accepted;
        // Seven quad indices hold one quad, 0 1 2 3, which splits into 0 1 2 and 0 2 3; the last
        // three are dropped. In a strip the second triangle swaps its first two corners to keep
        // the winding, so 0 1 2 3 gives 0 1 2 and 2 1 3. The strip 0 0 1 2 loses its first
        // triangle, which repeats 0, and keeps the second as 1 0 2.
        std::vector<int32_t> triangles;
    } cases[] = {
        {kMeshTopologyTriangles, {0, 1, 2, 0, 2, 3, 1}, false, {}},
        {kMeshTopologyQuads, {0, 1, 2, 3, 4, 5, 6}, true, {0, 1, 2, 0, 2, 3}},
        {kMeshTopologyTriangleStrip, {0, 1, 2, 3}, true, {0, 1, 2, 2, 1, 3}},
        {kMeshTopologyTriangleStrip, {0, 0, 1, 2}, true, {1, 0, 2}},
        {kMeshTopologyTriangles, {0, 1, 9}, false, {}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(8);
        LogCapture log;
        EXPECT_EQ(mesh->SetIndicesFromInt32(c.indices.data(), uint32_t(c.indices.size()), 0, c.topology, true),
                  c.accepted);
        if (c.accepted)
            EXPECT_EQ(Triangles(*mesh), c.triangles);
        else
            EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST_F(MeshTest, SettingIndicesMovesTheLaterSubmeshes)
{
    Mesh* mesh = MakeMesh(8);
    mesh->SetSubMeshCount(2, true);
    const int32_t three[3] = {0, 1, 2}, six[6] = {0, 1, 2, 2, 1, 3}, other[3] = {5, 6, 7};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(three, 3, 0, kMeshTopologyTriangles, true));
    ASSERT_TRUE(mesh->SetIndicesFromInt32(other, 3, 1, kMeshTopologyTriangles, true));
    // Submeshes share one index buffer: three 2-byte indices put the second submesh at byte 6, and
    // growing the first to six indices moves it to 12 with its contents intact.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    ASSERT_TRUE(mesh->SetIndicesFromInt32(six, 6, 0, kMeshTopologyTriangles, true));
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    std::vector<int32_t> second;
    mesh->GetIndices(second, 1);
    EXPECT_EQ(second, std::vector<int32_t>({5, 6, 7}));
    // The vertex range follows the indices used: 5, 6 and 7 start at 5 and span 3.
    EXPECT_EQ(mesh->GetSubMesh(1).firstVertex, 5u);
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 3u);

    mesh->SetSubMeshCount(0, true);
    LogCapture log;
    EXPECT_FALSE(mesh->SetIndicesFromInt32(three, 3, 0, kMeshTopologyTriangles, true));
    EXPECT_EQ(log.Count("Failed setting triangles. Submesh index is out of bounds."), 1u);
}

TEST_F(MeshTest, GrowingAMeshFillsNewColoursWhiteAndKeepsBoundsForEqualCounts)
{
    Mesh* mesh = MakeMesh(3);
    const uint8_t colors[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_TRUE(mesh->SetColors32(colors, 3));
    const Vector3f four[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    ASSERT_TRUE(mesh->SetVertices(four, 4));
    uint8_t read[16];
    mesh->GetColors32(read);
    EXPECT_EQ(std::memcmp(read, colors, 12), 0);
    // The AND gives 0xFF only if all four bytes of the added vertex are 0xFF.
    EXPECT_EQ(read[12] & read[13] & read[14] & read[15], 0xFF);
    const AABB before = mesh->GetBounds();
    const Vector3f far[4] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    ASSERT_TRUE(mesh->SetVertices(far, 4));
    // The count stays at 4, so the old bounds are kept although x now reaches 30.
    EXPECT_EQ(mesh->GetBounds().extent, before.extent);
}

TEST_F(MeshTest, BoneWeightsMoveColoursAndUVsIntoTheSecondStream)
{
    Mesh* mesh = MakeMesh(2);
    const float uv[4] = {0, 0, 1, 1};
    ASSERT_TRUE(mesh->SetUv(0, uv, 2, 2));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 0);
    BoneInfluence weights[2];
    LogCapture log;
    EXPECT_FALSE(mesh->SetBoneWeights(weights, 1));
    EXPECT_EQ(log.Count("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                        "Mesh.vertices array."),
              1u);
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).stream, 1);
    uint32_t stride = 0;
    const float* kept =
        reinterpret_cast<const float*>(mesh->GetChannelRange(kShaderChannelTexCoord0, kChannelFormatFloat, 2, stride));
    ASSERT_NE(kept, nullptr);
    // Floats 2 and 3 are the second vertex's UV, here 1 and 1, which shows that the values moved
    // along with the channel.
    EXPECT_EQ(kept[2], 1.0f);
}

TEST_F(MeshTest, RecalculatedNormalsFaceAwayFromTheWinding)
{
    Mesh* mesh = NewMesh();
    const Vector3f quad[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(quad, 4));
    // Both triangles wind the same way: for 0 1 2, (1,0,0) cross (0,1,0) is (0,0,1), and 2 1 3
    // gives the same, so shared corners get no conflicting directions.
    const int32_t tris[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(tris, 6, 0, kMeshTopologyTriangles, true));
    mesh->RecalculateNormals();
    uint32_t stride = 0;
    const uint8_t* n = mesh->GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, stride);
    ASSERT_NE(n, nullptr);
    for (int v = 0; v < 4; ++v)
    {
        Vector3f normal;
        std::memcpy(&normal, n + v * stride, 12);
        EXPECT_EQ(normal, Vector3f(0, 0, 1)) << v;
    }
}

TEST_F(MeshTest, EachFilterGetsOneInstanceOfASharedMesh)
{
    Mesh* shared = MakeMesh(3, {0, 1, 2});
    shared->SetName("rock");
    MeshListener* first = NewTestObject<MeshListener>();
    MeshListener* second = NewTestObject<MeshListener>();
    Mesh* a = GetInstantiatedMesh(shared, *first, "First");
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, shared);
    EXPECT_STREQ(a->GetName(), "rock Instance");
    EXPECT_EQ(Triangles(*a), Triangles(*shared));
    // An instance that already belongs to this filter comes back as it is; handed to another
    // filter, it is copied again.
    EXPECT_EQ(GetInstantiatedMesh(a, *first, "First"), a);
    Mesh* b = GetInstantiatedMesh(a, *second, "Second");
    EXPECT_NE(b, a);
    // Without a mesh the filter gets a new empty one named after it.
    Mesh* fresh = GetInstantiatedMesh(nullptr, *second, "Second");
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetName(), "Second");
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
}

TEST_F(MeshTest, ScriptSubmeshCountsRefuseNegativesAndMinusOneMeansTheOnlySubmesh)
{
    Mesh* mesh = MakeMesh(3);
    LogCapture log;
    EXPECT_FALSE(mesh->ScriptSetSubMeshCount(-1));
    EXPECT_EQ(log.Count("subMeshCount can't be set to negative value"), 1u);
    ASSERT_TRUE(mesh->ScriptSetSubMeshCount(0));
    const int32_t tri[3] = {0, 1, 2};
    // With no submeshes, index 0 is out of range, whereas -1 brings the count to 1 and fills that
    // submesh.
    EXPECT_FALSE(mesh->ScriptSetIndices(tri, 3, 0, kMeshTopologyTriangles, true));
    EXPECT_TRUE(mesh->ScriptSetIndices(tri, 3, -1, kMeshTopologyTriangles, true));
    EXPECT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetPrimitiveCount(), 1);
}
