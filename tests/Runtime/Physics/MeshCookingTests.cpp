// The collision data of meshes (strips, unsupported topologies, welding by
// bit pattern, bad vertices and indices) and the memory stream cooking goes
// through.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Fixture that brings up just enough of the engine to cook meshes. SetUp registers the classes
// between BeginTestObjectWorld and FinishTestObjectWorld, then installs a PhysicsManager in its
// slot and loads it. The tests then build meshes with MakeMesh and either read the extracted
// arrays through Extract or cook them into kit meshes. Kit meshes that a test receives from
// CookMesh or CreateMeshFromCookedData are the test's own to release.
class MeshCookingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Held by pointer rather than by value so that TearDown can end the scope at a chosen
        // point, after the objects are gone.
        m_Scope = new ScopedTestGfxDevice(device);
        // The queue outlives the test: TearDown leaves it running, and the next SetUp finds it
        // here and does not create a second one.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterPhysicsModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        // The manager goes into the slot only after FillManagerContext, and AfterLoad runs once it
        // can be found there.
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
    }
    void TearDown() override
    {
        // Undoes SetUp from the inside out: the objects go first, while the context, the world and
        // the graphics device they were made under still exist.
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        delete m_Scope;
    }
    // Sub-meshes of (topology, indices) over the positions.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions,
                   const std::vector<std::pair<int, std::vector<int32_t>>>& subMeshes)
    {
        // Failures here are reported with EXPECT, because the fatal ASSERT macros return without a
        // value and so do not compile in a function that returns a pointer.
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->SetName("Probe");
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        // The count has to be set first, since the loop below fills the sub-meshes by their
        // number.
        mesh->SetSubMeshCount(int(subMeshes.size()), false);
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndicesFromInt32(subMeshes[s].second.data(), uint32_t(subMeshes[s].second.size()),
                                                  int(s), subMeshes[s].first, false));
        return mesh;
    }
    static std::vector<Vector3f> Row(int count)
    {
        std::vector<Vector3f> v;
        // The points zigzag in the plane z = 0: Row(4) is (0,0,0), (1,1,0), (2,0,0), (3,1,0). No
        // two are equal, so welding keeps them all and indices come through unrenumbered.
        for (int i = 0; i < count; ++i)
            v.push_back(Vector3f(float(i), float(i % 2), 0));
        return v;
    }
    struct Extracted
    {
        // What ExtractCollisionMeshData returned; the arrays are copied out on failure too, so
        // tests can check what a failed call leaves behind.
        bool ok = false;
        std::vector<Vector3f> vertices;
        // The indices refer to the welded vertices, whereas remap has one entry for each vertex of
        // the source mesh and gives its welded number.
        std::vector<uint16_t> indices, remap;
    };
    static Extracted Extract(const Mesh& mesh)
    {
        // The extraction fills temporary arrays that end with this function, so the results are
        // copied into standard vectors, which gtest can compare and print directly.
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
    // Six strip indices make four windows. Window 0 is kept as (0, 1, 2), windows 1 and 2 drop
    // out, and window 3, which is (2, 3, 4), comes out as (3, 2, 4) to keep its facing.
    Extracted e = Extract(*strip);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));

    // The swap depends on the window's place in its own strip. Window 0 of the second sub-mesh is
    // even, so it stays (3, 4, 5); counting on from the triangle before it would give (4, 3, 5).
    Mesh* both = MakeMesh(Row(6), {{kMeshTopologyTriangles, {0, 1, 2}}, {kMeshTopologyTriangleStrip, {3, 4, 5}}});
    e = Extract(*both);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MeshCookingTest, WeldingComparesBitPatternsAndRemapsInFirstOccurrenceOrder)
{
    // 0 and 2 share a position; 0.0 and -0.0 are different bits.
    const std::vector<Vector3f> positions = {{1, 2, 3}, {0.0f, 0, 0}, {1, 2, 3}, {-0.0f, 0, 0}};
    // With the remap {0, 1, 0, 2} the source indices 0, 1, 3, 2, 3, 1 turn into 0, 1, 2, 0, 2, 1.
    Mesh* mesh = MakeMesh(positions, {{kMeshTopologyTriangles, {0, 1, 3, 2, 3, 1}}});
    Extracted e = Extract(*mesh);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.vertices.size(), 3u);
    // New numbers count the survivors: source vertex 2 folds into 0, so source vertex 3 becomes 2.
    EXPECT_EQ(e.remap, (std::vector<uint16_t>{0, 1, 0, 2}));
    EXPECT_EQ(e.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 1}));
    // An ordinary comparison treats 0.0 and -0.0 as equal, so only the sign bit shows that both
    // zeros survived, and in which order.
    EXPECT_FALSE(std::signbit(e.vertices[1].x));
    EXPECT_TRUE(std::signbit(e.vertices[2].x));
}

TEST(WeldVertexArrayTest, TellsWhetherAnythingWentAndRefusesIndicesPastTheVertices)
{
    dynamic_array<Vector3f> v(kMemTempAlloc);
    dynamic_array<uint16_t> i(kMemTempAlloc), r(kMemTempAlloc);
    // Nothing to weld: everything as it was, an identity remap.
    v.push_back(Vector3f(0.0f, 1, 2));
    v.push_back(Vector3f(-0.0f, 1, 2));
    i.push_back(1);
    i.push_back(0);
    // False here means that no vertex was merged. The remap is filled all the same, so a caller
    // can use it without looking at the result.
    EXPECT_FALSE(WeldVertexArray(v, i, r));
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.end()), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(std::vector<uint16_t>(r.begin(), r.end()), (std::vector<uint16_t>{0, 1}));

    // An index past the vertices would read beyond the remap.
    v.push_back(Vector3f(0.0f, 1, 2));
    // There are now three vertices, so 3 is the first index out of range. The new vertex repeats
    // vertex 0, which means there would have been something to weld.
    i.push_back(3);
    // A refusal returns false just as the call with nothing to weld did. The difference is in the
    // remap, which is emptied here although it still held {0, 1} from the first call.
    EXPECT_FALSE(WeldVertexArray(v, i, r));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(i.back(), 3u);

    // With the index in range the same arrays weld: vertex 2 folds into vertex 0, and the indices
    // 1, 0, 2 become 1, 0, 0.
    i.back() = 2;
    EXPECT_TRUE(WeldVertexArray(v, i, r));
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.end()), (std::vector<uint16_t>{1, 0, 0}));
}

// numpy's unique over the raw 12-byte positions, put back in first-occurrence
// order, is the peer for the compacted array and the remap.
TEST(WeldVertexArrayTest, AgreesWithNumpyOverRawPositionBytes)
{
    // The arrays travel to Python and back as raw files in this directory. Python with numpy is
    // required: the test fails, and is not skipped, when the script cannot run.
    const std::string dir = testing::TempDir() + "/weld_peer";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    dynamic_array<Vector3f> v(kMemTempAlloc);
    dynamic_array<uint16_t> i(kMemTempAlloc), r(kMemTempAlloc);
    // Few distinct values so that duplicates are common; signed zeros and a
    // NaN-free spread of magnitudes.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f};
    // A fixed seed gives the same cloud on each run. Unsigned arithmetic wraps at 32 bits by
    // definition, which the generator relies on.
    uint32_t seed = 12345;
    for (int k = 0; k < 3000; ++k)
    {
        float c[3];
        for (float& x : c)
        {
            seed = seed * 1664525u + 1013904223u;
            // The choice uses the upper bits because the low bits of such a generator repeat after
            // short periods. Six values on three axes allow 216 positions, so at least 2784 of the
            // 3000 vertices are duplicates.
            x = values[(seed >> 16) % 6];
        }
        v.push_back(Vector3f(c[0], c[1], c[2]));
    }
    // 7 and 3000 share no factor, so each vertex is named exactly once, out of order. For k = 429
    // the product is 3003 and the index 3.
    for (uint16_t k = 0; k < 3000; ++k)
        i.push_back(uint16_t((k * 7u) % 3000u));
    {
        // The script reads twelve bytes per position, so this depends on Vector3f being three
        // packed floats. The file is closed before the script starts, as buffered data might
        // otherwise be missing from it.
        FILE* f = std::fopen((dir + "/in.bin").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(v.data(), sizeof(Vector3f), v.size(), f);
        std::fclose(f);
    }
    // Welding compacts v in place, so the source positions are copied first for the last check of
    // the test.
    const std::vector<Vector3f> original(v.begin(), v.end());
    ASSERT_TRUE(WeldVertexArray(v, i, r));

    // Viewing each row as 12 opaque bytes makes unique compare bits, not numbers. It sorts its
    // results, so rank turns sorted places into first-occurrence numbers. If the sorted entries
    // first occur at 5, 0 and 2, order is 1, 2, 0 and rank is 2, 0, 1. The script quotes with
    // single quotes because the shell command wraps it in double ones.
    const std::string script =
        "import numpy as np; a=np.fromfile('" + dir + "/in.bin',dtype='<f4').reshape(-1,3);"
        "b=a.view('V12').ravel(); u,first,inv=np.unique(b,return_index=True,return_inverse=True);"
        "order=np.argsort(first,kind='stable'); rank=np.empty_like(order); rank[order]=np.arange(len(order));"
        "a[np.sort(first)].astype('<f4').tofile('" + dir + "/kept.bin');"
        "rank[inv].astype('<u2').tofile('" + dir + "/remap.bin')";
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\"").c_str()), 0);
    auto readAll = [&](const std::string& name)
    {
        // A file that cannot be opened gives an empty vector, which the size checks below then
        // report.
        std::vector<uint8_t> bytes;
        FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
        if (f == nullptr)
            return bytes;
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
        return bytes;
    };
    const std::vector<uint8_t> kept = readAll("kept.bin"), remap = readAll("remap.bin");
    // The sizes are asserted before the bytes are compared, so memcmp cannot run past the shorter
    // buffer.
    ASSERT_EQ(kept.size(), v.size() * sizeof(Vector3f));
    EXPECT_EQ(std::memcmp(kept.data(), v.data(), kept.size()), 0);
    // The script wrote little-endian 16-bit numbers, so comparing them with the array's memory
    // presumes a little-endian host.
    ASSERT_EQ(remap.size(), r.size() * 2);
    EXPECT_EQ(std::memcmp(remap.data(), r.data(), remap.size()), 0);
    // The rewritten indices still name the same positions, bit for bit.
    for (uint16_t k = 0; k < 3000; ++k)
        EXPECT_EQ(std::memcmp(&v[i[k]], &original[(k * 7u) % 3000u], sizeof(Vector3f)), 0) << k;
}

TEST_F(MeshCookingTest, MeshesWithoutCollisionDataFailWithTheirMessages)
{
    // The messages end in a space and this suffix starts with a comma, so the expected text holds
    // ". , Mesh asset path". The comparison is exact, punctuation included.
    const std::string probe = ", Mesh asset path \"\" Mesh name \"Probe\"";
    struct Case
    {
        // Names the row in failure output, since all rows run in one test.
        const char* what;
        std::vector<Vector3f> positions;
        std::vector<std::pair<int, std::vector<int32_t>>> subMeshes;
        std::string message;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // In the quads row sub-mesh 0 is valid and only sub-mesh 1 is refused, so the empty index
    // array expected below shows that a failure also drops what earlier sub-meshes gave. The
    // advice about "Keep Quads" belongs to quads alone; the lines row must not carry it.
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
        // Starts after MakeMesh, so the count below covers the extraction and not the building of
        // the mesh.
        LogCapture log;
        Extracted e = Extract(*mesh);
        EXPECT_FALSE(e.ok) << c.what;
        EXPECT_TRUE(e.indices.empty()) << c.what;
        // Asserted because the next line reads entry 0.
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
    // Multiplying by 7 and cutting to a byte gives a sequence that repeats only after 256 entries,
    // so a block copied to a slightly wrong place shows up in the comparison.
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    // Without a source pointer the second argument is the starting capacity, and these 10 bytes
    // fit into its 16.
    EXPECT_EQ(out.write(bytes.data(), 10), 10u);
    EXPECT_EQ(out.write(bytes.data() + 10, 4990), 4990u); // grows by twice the write
    EXPECT_EQ(out.GetWrittenLength(), 5000u);
    EXPECT_EQ(out.GetCapacity(), 16u + 9980u);
    EXPECT_EQ(out.write(bytes.data(), 1), 1u); // room left: no growth
    EXPECT_EQ(out.GetCapacity(), 16u + 9980u);
    MemoryStream small(nullptr, 0);
    // Twice this write would be only 200 bytes, so the minimum step decides the capacity.
    small.write(bytes.data(), 100); // small writes grow by 4096
    EXPECT_EQ(small.GetCapacity(), 4096u);
    // Reads stop at the written bytes, not at the grown capacity.
    std::vector<uint8_t> back(out.GetCapacity(), 0xEE);
    // Writing does not move the read position: the first read starts at byte 0 and returns 10 +
    // 4990 + 1 bytes, although 9996 were asked for.
    EXPECT_EQ(out.read(back.data(), uint32_t(back.size())), 5001u);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), 5000), 0);
    EXPECT_EQ(back[5000], bytes[0]);
    // Still the fill value, so nothing was copied past the reported length.
    EXPECT_EQ(back[5001], 0xEE);
    // The read position stays at the end, and a further read returns 0.
    EXPECT_EQ(out.read(back.data(), 1), 0u);

    // Over given bytes: they are the data; a stream of its own holds none yet.
    MemoryStream given(bytes.data(), 8);
    uint8_t eight[16] = {};
    // A request for more than is there is cut to the 8 bytes given.
    EXPECT_EQ(given.read(eight, 16), 8u);
    EXPECT_EQ(eight[7], bytes[7]);
    MemoryStream empty(nullptr, 64);
    EXPECT_EQ(empty.read(eight, 16), 0u);
}
// A unit cube's corners (8) plus points inside it.
std::vector<Vector3f> CubeWithInterior()
{
    std::vector<Vector3f> v;
    // The three low bits of i choose the sign on x, y and z: i = 5 is binary 101 and gives (0.5,
    // -0.5, 0.5). The corners are therefore vertices 0 to 7, and the inner points are 8 and 9.
    for (int i = 0; i < 8; ++i)
        v.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    v.push_back(Vector3f(0, 0, 0));
    v.push_back(Vector3f(0.1f, -0.2f, 0.3f));
    return v;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

TEST_F(MeshCookingTest, CookedTrianglesRoundTripThroughExactlyTheBytesWritten)
{
    // Two triangles over four vertices, one of them welded away.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    // Vertex 3 repeats vertex 1, which makes the remap {0, 1, 2, 1, 3} and the second triangle (2,
    // 1, 3).
    Mesh* mesh = MakeMesh(positions, {{kMeshTopologyTriangles, {0, 1, 2, 2, 3, 4}}});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The expected size is 28 + 48 + 24 = 100 bytes. Each triangle takes 12 of them, so the
    // indices are stored with 32 bits although the extraction yields 16.
    CookMeshToMemory(*mesh, false, false, false, bytes);
    // Header of 7 words, 4 vertices, 2 triangles.
    ASSERT_EQ(bytes.size(), 7u * 4 + 4u * 12 + 2u * 12);
    EXPECT_EQ(std::memcmp(bytes.data(), "ZZCK", 4), 0);
    uint32_t target = 99;
    // The fourth header word. The variable starts at 99 so that its expected 0 has to come from
    // the bytes.
    std::memcpy(&target, bytes.data() + 12, 4);
    EXPECT_EQ(target, 0u); // this target's layout
    physx::PxPhysics* sdk = GetPhysicsSDK();
    // Counts are compared with this value to show that creating adds one mesh and releasing
    // removes exactly that one.
    const uint32_t before = sdk->getNbTriangleMeshes();
    // The result is an untyped pointer, so the first argument, the cast and the flag given to
    // ReleaseKitMesh must all agree on triangle mesh or hull.
    auto* kit = static_cast<physx::PxTriangleMesh*>(CreateMeshFromCookedData(false, bytes.data(), bytes.size()));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getNbVertices(), 4u);
    ASSERT_EQ(kit->getNbTriangles(), 2u);
    const physx::PxU32* t = kit->getTriangles();
    EXPECT_EQ(std::vector<uint32_t>(t, t + 6), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_FALSE(kit->getFlipsNormals());
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before + 1);
    ReleaseKitMesh(kit, false);
    EXPECT_EQ(sdk->getNbTriangleMeshes(), before);

    // A transform with an odd number of negative factors bakes the scale in
    // and flips the normals.
    Matrix4x4f flip = Identity();
    // Scales y by -3, so vertex 2 at (0, 1, 0) must end up with y = -3 in the cooked mesh.
    flip.Get(1, 1) = -3;
    auto* flipped = static_cast<physx::PxTriangleMesh*>(
        CookMesh(*mesh, false, false, flip, kCookNonUniformScale | kCookOddNegativeScale, 0));
    ASSERT_NE(flipped, nullptr);
    // One negative factor mirrors the mesh and reverses the winding of its triangles, so their
    // normals have to be turned back.
    EXPECT_TRUE(flipped->getFlipsNormals());
    EXPECT_EQ(flipped->getVertices()[2].y, -3);
    ReleaseKitMesh(flipped, false);
}

TEST_F(MeshCookingTest, HullsKeepTheirCornersAndInflateBySkinWidth)
{
    // The triangles name the two inner points but not corners 4 to 7. That all eight corners
    // appear in the hull shows it is built from the vertices, whatever the indices name.
    Mesh* mesh = MakeMesh(CubeWithInterior(), {{kMeshTopologyTriangles, {0, 1, 2, 8, 9, 3}}});
    physx::PxCooking* cooking = GetPhysicsCooking();
    const float skinBefore = cooking->getParams().skinWidth;
    for (float skin : {0.0f, 0.1f})
    {
        // Inflation is a flag of its own beside the width; the pass with width 0 cooks without it.
        auto* hull = static_cast<physx::PxConvexMesh*>(CookMesh(*mesh, true, skin > 0, Identity(), 0, skin));
        ASSERT_NE(hull, nullptr) << skin;
        // Asserted because the loop below reads eight vertices.
        ASSERT_EQ(hull->getNbVertices(), 8u) << skin; // the interior points are gone
        for (uint32_t i = 0; i < 8; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(std::fabs(hull->getVertices()[i][axis]), 0.5f + skin, 1e-5f) << skin;
        ReleaseKitMesh(hull, true);
    }
    EXPECT_EQ(cooking->getParams().skinWidth, skinBefore); // restored after each cook

    // Points in one plane span no volume.
    Mesh* flat = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {{kMeshTopologyTriangles, {0, 1, 2, 2, 1, 3}}});
    LogCapture log;
    // A hull needs volume, and these four points all have y = 0. The failure comes back as null
    // together with a message that names the mesh.
    EXPECT_EQ(CookMesh(*flat, true, false, Identity(), 0, 0), nullptr);
    EXPECT_TRUE(log.Contains("Failed to create Convex Mesh from source mesh \"Probe\". Source mesh is likely have too "
                             "many smooth surface regions."));
}

// qconvex (qhull) names the extreme points of the same cloud: the cooked
// hull keeps exactly those.
TEST_F(MeshCookingTest, HullVerticesAreTheExtremePointsQconvexFinds)
{
    // The tool is optional, so its absence skips the test.
    if (std::system("command -v qconvex > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qconvex (Debian qhull-bin) is not installed";
    const std::string dir = testing::TempDir() + "/hull_peer";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    for (int shape = 0; shape < 2; ++shape)
    {
        // A ball's interior with points on an ellipsoid around it, then a
        // box's corners among points inside it.
        std::vector<Vector3f> points;
        uint32_t seed = 777u + uint32_t(shape);
        auto next = [&]
        {
            seed = seed * 1664525u + 1013904223u;
            // 24 bits fit a float exactly, so the quotient lies in [0, 1) and the result in [-1,
            // 1). A shifted seed of 0x800000 gives 0.5 and then 0.
            return float(seed >> 8) / float(1u << 24) * 2 - 1;
        };
        for (int k = 0; k < 150; ++k)
        {
            Vector3f p(next(), next(), next());
            const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            // Every third point is scaled to unit length and stretched to an ellipsoid with
            // half-axes 2, 1 and 0.5; the length test avoids dividing by almost nothing. The
            // others shrink to at most 0.4 per axis. Even (0.4, 0.4, 0.4) lies inside the
            // ellipsoid, since 0.04 + 0.16 + 0.64 = 0.84 is below 1, and inside the box too.
            if (shape == 0 && len > 0.01f && (k % 3) == 0)
                p = Vector3f(p.x / len * 2, p.y / len, p.z / len * 0.5f);
            else
                p = p * 0.4f;
            points.push_back(p);
        }
        if (shape == 1)
            for (int i = 0; i < 8; ++i)
                points.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.7f : -0.7f, i & 4 ? 0.9f : -0.9f));
        // One triangle is enough to get past the extraction, since the hull takes in all the
        // vertices.
        std::vector<int32_t> triangle = {0, 1, 2};
        Mesh* mesh = MakeMesh(points, {{kMeshTopologyTriangles, triangle}});
        auto* hull = static_cast<physx::PxConvexMesh*>(CookMesh(*mesh, true, false, Identity(), 0, 0));
        ASSERT_NE(hull, nullptr) << shape;
        // Copied before the release, because the vertex pointer belongs to the kit mesh.
        const std::vector<physx::PxVec3> hullVertices(hull->getVertices(), hull->getVertices() + hull->getNbVertices());
        ReleaseKitMesh(hull, true);

        {
            FILE* f = std::fopen((dir + "/in.txt").c_str(), "w");
            ASSERT_NE(f, nullptr);
            // The input format wants the dimension first, then the number of points. The points
            // below are written with nine significant digits, which is enough to restore a float
            // exactly, so both sides work on the same cloud.
            std::fprintf(f, "3\n%zu\n", points.size());
            for (const Vector3f& p : points)
                std::fprintf(f, "%.9g %.9g %.9g\n", p.x, p.y, p.z);
            std::fclose(f);
        }
        // Fx prints the number of extreme points and then their indices, counted in input order
        // and so directly comparable with places in the points vector.
        ASSERT_EQ(std::system(("qconvex Fx < " + dir + "/in.txt > " + dir + "/out.txt").c_str()), 0);
        FILE* f = std::fopen((dir + "/out.txt").c_str(), "r");
        ASSERT_NE(f, nullptr);
        unsigned count = 0;
        ASSERT_EQ(std::fscanf(f, "%u", &count), 1);
        std::vector<int> expected(count);
        for (int& index : expected)
            ASSERT_EQ(std::fscanf(f, "%d", &index), 1);
        std::fclose(f);
        // The box alone has 8 corners, and this also keeps two empty lists from counting as
        // agreement.
        ASSERT_GE(count, 8u) << shape;

        // Each hull vertex stands for one of the cloud's points; as a set they
        // are qconvex's.
        std::vector<int> cooked;
        for (size_t v = 0; v < hullVertices.size(); ++v)
        {
            const physx::PxVec3 h = hullVertices[v];
            int match = -1;
            float nearest = 1e30f;
            for (size_t k = 0; k < points.size(); ++k)
            {
                // The distance is the largest difference on a single axis, which suits an error
                // that comes from rounding each coordinate.
                const float d = std::max(
                    {std::fabs(points[k].x - h.x), std::fabs(points[k].y - h.y), std::fabs(points[k].z - h.z)});
                if (d < nearest)
                {
                    nearest = d;
                    match = int(k);
                }
            }
            // Bullet's hull computer rounds its output to an integer grid
            // over the cloud's extent (4 here): about 1e-4 of it.
            EXPECT_LT(nearest, 1e-3f) << shape << " vertex " << v;
            // If two hull vertices matched the same point, its index would appear twice and the
            // sorted lists would differ, so the comparison also proves one vertex per point.
            cooked.push_back(match);
        }
        std::sort(cooked.begin(), cooked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(cooked, expected) << shape;
    }
}

TEST_F(MeshCookingTest, DamagedOrMissingCookedBytesGiveNoMeshAndNeverReadBeyondThem)
{
    // Four distinct vertices and two triangles give the same 100-byte layout as in the round trip
    // test, which the offsets below rely on.
    Mesh* mesh = MakeMesh(Row(4), {{kMeshTopologyTriangles, {0, 1, 2, 1, 2, 3}}});
    dynamic_array<uint8_t> good(kMemTempAlloc);
    CookMeshToMemory(*mesh, false, false, false, good);
    ASSERT_FALSE(good.empty());
    dynamic_array<uint8_t> hull(kMemTempAlloc);
    CookMeshToMemory(*MakeMesh(CubeWithInterior(), {{kMeshTopologyTriangles, {0, 1, 2}}}), true, false, false, hull);
    ASSERT_FALSE(hull.empty());
    physx::PxPhysics* sdk = GetPhysicsSDK();
    LogCapture quiet; // the kit reports each refusal
    // The claimed size is large, so the null pointer itself has to be noticed before anything is
    // read.
    EXPECT_EQ(CreateMeshFromCookedData(false, nullptr, 4096), nullptr);
    EXPECT_EQ(CreateMeshFromCookedData(true, nullptr, 4096), nullptr);
    EXPECT_EQ(CreateMeshFromCookedData(false, hull.data(), hull.size()), nullptr); // the other kind
    // Every cut of the bytes is refused.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // Each cut gets a buffer of exactly n bytes, so a memory checker can notice a read past
        // the end, which it could not inside the full array.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_EQ(CreateMeshFromCookedData(false, cut.data(), uint32_t(n)), nullptr) << n;
    }
    // An index beyond the vertices, a vertex that is not finite, a count
    // larger than the data.
    auto patched = [&](size_t offset, uint32_t value)
    {
        // Patches a fresh copy each time, so every result comes from one damaged word alone.
        std::vector<uint8_t> b(good.begin(), good.end());
        std::memcpy(b.data() + offset, &value, 4);
        return CreateMeshFromCookedData(false, b.data(), uint32_t(b.size()));
    };
    // Header and vertices take 28 + 48 bytes, which puts the first index at byte 76.
    const size_t firstIndex = 7 * 4 + 4 * 12;
    // With 4 vertices the valid indices are 0 to 3, so 4 is the smallest wrong one.
    EXPECT_EQ(patched(firstIndex, 4), nullptr);
    // The bit pattern of a quiet NaN, written over the x of the first vertex.
    EXPECT_EQ(patched(7 * 4, 0x7FC00000u), nullptr);
    // Entries of 12 bytes in that number would need about 200 million bytes, and the data has 100.
    EXPECT_EQ(patched(4 * 4, 0x00FFFFFFu), nullptr);
    // Random damage never crashes and leaves no mesh alive that was refused.
    uint32_t seed = 12345;
    for (int round = 0; round < 500; ++round)
    {
        std::vector<uint8_t> b(good.begin(), good.end());
        for (int k = 0; k < 3; ++k)
        {
            seed = seed * 1664525u + 1013904223u;
            // The change may be zero or fall on the same byte twice, so a round can leave valid
            // data. That is why an accepted mesh is allowed here, as long as its indices stay
            // within its vertices.
            b[(seed >> 8) % b.size()] ^= uint8_t(seed >> 24);
        }
        if (void* kit = CreateMeshFromCookedData(false, b.data(), uint32_t(b.size())))
        {
            auto* m = static_cast<physx::PxTriangleMesh*>(kit);
            for (uint32_t i = 0; i < m->getNbTriangles() * 3; ++i)
                EXPECT_LT(m->getTriangles()[i], m->getNbVertices());
            ReleaseKitMesh(kit, false);
        }
    }
    // Nothing else in this test keeps a triangle mesh, so a nonzero count would mean that a
    // refused one was left behind.
    EXPECT_EQ(sdk->getNbTriangleMeshes(), 0u);
}

TEST_F(MeshCookingTest, MeshesCookTheirSharedKitMeshesThroughTheModule)
{
    Mesh* mesh = MakeMesh(CubeWithInterior(), {{kMeshTopologyTriangles, {0, 1, 2, 3, 4, 5}}});
    // The failure is not remembered: the same mesh cooks its hull once the module exists.
    EXPECT_EQ(mesh->GetCookedConvexMesh(), nullptr); // no module, no cooking
    CreatePhysicsModule();
    auto* hull = static_cast<physx::PxConvexMesh*>(mesh->GetCookedConvexMesh());
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);
    // The same pointer comes back, so colliders that share the mesh share one hull, and the test
    // must not release it itself.
    EXPECT_EQ(mesh->GetCookedConvexMesh(), hull); // kept
    ASSERT_NE(mesh->GetCookedTriangleMesh(), nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The last flag picks the layout, and the word at byte 12 then reads 2 where the round trip
    // test found 0.
    GetIPhysics()->CookMeshToMemory(*mesh, false, false, true, bytes);
    uint32_t target = 0;
    std::memcpy(&target, bytes.data() + 12, 4);
    EXPECT_EQ(target, 2u); // the other target's layout
    // The cache owns both kit meshes and gives them back here, before the module goes away.
    mesh->GetCollisionCache().Release();
    EXPECT_EQ(GetPhysicsSDK()->getNbConvexMeshes(), 0u);
    EXPECT_EQ(GetPhysicsSDK()->getNbTriangleMeshes(), 0u);
    GetIPhysics()->FreeBlock(nullptr);
    DestroyPhysicsModule();
}
} // namespace
