// The collision data of meshes (strips, unsupported topologies, welding by
// bit pattern, bad vertices and indices) and the memory stream cooking goes
// through.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/MeshCooking.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class MeshCookingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Scope = new ScopedTestGfxDevice(device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
        delete m_Scope;
    }
    // Sub-meshes of (topology, indices) over the positions.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions,
                   const std::vector<std::pair<int, std::vector<int32_t>>>& subMeshes)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->SetName("Probe");
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        mesh->SetSubMeshCount(int(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndicesFromInt32(subMeshes[s].second.data(), uint32_t(subMeshes[s].second.size()),
                                                  int(s), subMeshes[s].first, false));
        return mesh;
    }
    static std::vector<Vector3f> Row(int count)
    {
        std::vector<Vector3f> v;
        for (int i = 0; i < count; ++i)
            v.push_back(Vector3f(float(i), float(i % 2), 0));
        return v;
    }
    struct Extracted
    {
        bool ok = false;
        std::vector<Vector3f> vertices;
        std::vector<uint16_t> indices, remap;
    };
    static Extracted Extract(const Mesh& mesh)
    {
        dynamic_array<Vector3f> v(kMemTempAlloc);
        dynamic_array<uint16_t> i(kMemTempAlloc), r(kMemTempAlloc);
        Extracted e;
        e.ok = ExtractCollisionMeshData(mesh, v, i, r);
        e.vertices.assign(v.begin(), v.end());
        e.indices.assign(i.begin(), i.end());
        e.remap.assign(r.begin(), r.end());
        return e;
    }

    RecordingGfxDevice device;
    ScopedTestGfxDevice* m_Scope = nullptr;
};

TEST_F(MeshCookingTest, StripsBecomeTrianglesAndEverySubMeshAppends)
{
    // Windows (1, 2, 2) and (2, 2, 3) are degenerate; the odd window at 3
    // swaps its first two indices.
    Mesh* strip = MakeMesh(Row(5), {{kMeshTopologyTriangleStrip, {0, 1, 2, 2, 3, 4}}});
    Extracted e = Extract(*strip);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));

    Mesh* both = MakeMesh(Row(6), {{kMeshTopologyTriangles, {0, 1, 2}}, {kMeshTopologyTriangleStrip, {3, 4, 5}}});
    e = Extract(*both);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MeshCookingTest, WeldingComparesBitPatternsAndRemapsInFirstOccurrenceOrder)
{
    // 0 and 2 share a position; 0.0 and -0.0 are different bits.
    const std::vector<Vector3f> positions = {{1, 2, 3}, {0.0f, 0, 0}, {1, 2, 3}, {-0.0f, 0, 0}};
    Mesh* mesh = MakeMesh(positions, {{kMeshTopologyTriangles, {0, 1, 3, 2, 3, 1}}});
    Extracted e = Extract(*mesh);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.vertices.size(), 3u);
    EXPECT_EQ(e.remap, (std::vector<uint16_t>{0, 1, 0, 2}));
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 1}));
    EXPECT_FALSE(std::signbit(e.vertices[1].x));
    EXPECT_TRUE(std::signbit(e.vertices[2].x));
}

TEST_F(MeshCookingTest, MeshesWithoutCollisionDataFailWithTheirMessages)
{
    const std::string probe = ", Mesh asset path \"\" Mesh name \"Probe\"";
    struct Case
    {
        const char* what;
        std::vector<Vector3f> positions;
        std::vector<std::pair<int, std::vector<int32_t>>> subMeshes;
        std::string message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"quads",
         Row(4),
         {{kMeshTopologyTriangles, {0, 1, 2}}, {kMeshTopologyQuads, {0, 1, 2, 3}}},
         "Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's "
         "Import Settings. " +
             probe},
        {"lines",
         Row(4),
         {{kMeshTopologyLines, {0, 1, 2, 3}}},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". " +
             probe},
        {"non-finite vertex",
         {{0, 0, 0}, {1, inf, 0}, {0, 1, 0}},
         {{kMeshTopologyTriangles, {0, 1, 2}}},
         "Failed extracting collision mesh because vertex at index 1 contains a non-finite value (1.000000, inf, "
         "0.000000). " +
             probe},
        {"no indices", Row(3), {{kMeshTopologyTriangles, {}}},
         "Failed getting triangles. Submesh 0 has no indices. " + probe},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(c.positions, c.subMeshes);
        LogCapture log;
        Extracted e = Extract(*mesh);
        EXPECT_FALSE(e.ok) << c.what;
        EXPECT_TRUE(e.indices.empty()) << c.what;
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.what;
    }
    // A mesh without vertices has nothing to say.
    LogCapture log;
    EXPECT_FALSE(Extract(*NewTestObject<Mesh>()).ok);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshCookingTest, AMemoryStreamReadsBackExactlyWhatWasWrittenOrGiven)
{
    MemoryStream out(nullptr, 16);
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    EXPECT_EQ(out.write(bytes.data(), 10), 10u);
    EXPECT_EQ(out.write(bytes.data() + 10, 4990), 4990u); // grows by twice the write
    EXPECT_EQ(out.GetWrittenLength(), 5000u);
    EXPECT_EQ(out.GetCapacity(), 16u + 9980u);
    EXPECT_EQ(out.write(bytes.data(), 1), 1u); // room left: no growth
    EXPECT_EQ(out.GetCapacity(), 16u + 9980u);
    MemoryStream small(nullptr, 0);
    small.write(bytes.data(), 100); // small writes grow by 4096
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // Reads stop at the written bytes, not at the grown capacity.
    std::vector<uint8_t> back(out.GetCapacity(), 0xEE);
    EXPECT_EQ(out.read(back.data(), uint32_t(back.size())), 5001u);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), 5000), 0);
    EXPECT_EQ(back[5000], bytes[0]);
    EXPECT_EQ(back[5001], 0xEE);
    EXPECT_EQ(out.read(back.data(), 1), 0u);

    // Over given bytes: they are the data; a stream of its own holds none yet.
    MemoryStream given(bytes.data(), 8);
    uint8_t eight[16] = {};
    EXPECT_EQ(given.read(eight, 16), 8u);
    EXPECT_EQ(eight[7], bytes[7]);
    MemoryStream empty(nullptr, 64);
    EXPECT_EQ(empty.read(eight, 16), 0u);
}
} // namespace
