// The heightmap: its grid and patch tables, the consistency repairs, the
// stored form and its upgrade, the height and normal queries, and the
// physics height field with its users.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Terrain/Heightmap.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// An object holding one heightmap, so the stored form goes through every reader.
class HeightmapHolder : public Object
{
    DECLARE_OBJECT_CLASS(HeightmapHolder)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit HeightmapHolder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Object(label, mode)
    {
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The holder's only field, so the type tree puts it at node 1, right after the root. The
        // version test edits that node by index, and a field added before this one would shift it.
        transfer.Transfer(m_Heightmap, "m_Heightmap");
    }
    Heightmap m_Heightmap;
};
IMPLEMENT_OBJECT_SERIALIZE(HeightmapHolder)

namespace
{
// Gives each test its own object world, so the holders a test creates and the classes it registers
// do not carry over into the next test.
class HeightmapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // Registration has to fall between the begin and finish calls, and the holder's class must
        // be known before a test creates one.
        RegisterObjectClass<HeightmapHolder, Object>("HeightmapHolder", "", 4310, false);
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // Objects go first, while the world they belong to still exists.
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

// Samples of a known shape: a tilted plane plus a bump.
void FillRolling(Heightmap& map)
{
    // The remainder term keeps neighbouring samples off a common plane, so a coarser patch gets a
    // real error. Sample (1, 2) is 100 + 74 + (13 % 11) * 50 = 274. On a 33 x 33 grid the values
    // stay below 5000, well inside int16_t.
    for (int x = 0; x < map.m_Width; ++x)
        for (int z = 0; z < map.m_Height; ++z)
            map.SetSample(x, z, int16_t(100 * x + 37 * z + ((x * 7 + z * 3) % 11) * 50));
}

// Records what the physics module was asked for.
class RecordingPhysics : public IPhysics
{
public:
    // The calls up to the height field ones are inert stubs that return zero, false or null. Only
    // creating and releasing a height field leaves a trace.
    void OverlapBox(const Vector3f&, const Vector3f&, const Quaternionf&, int32_t, int, OverlapCollector&) override {}
    bool GetColliderShapeData(Object*, ColliderShapeData&) override { return false; }
    void GetCollidersInChildren(GameObject&, bool, bool, dynamic_array<Collider*>&) override {}
    void SetRigidbodyState(Rigidbody&, const RigidbodyState&) override {}
    void GetRigidbodyState(Rigidbody&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Rigidbody&) override { return Vector3f(0, 0, 0); }
    Vector3f GetGravity() override { return Vector3f(0, 0, 0); }
    bool IsRigidbodyKinematic(Rigidbody&) override { return false; }
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    void* ConvertCollision(const Collision&) override { return nullptr; }
    int32_t GetInstanceID(Object*) override { return 0; }
    int32_t GetMeshColliderMeshID(MeshCollider&) override { return 0; }
    void* CookMesh(const Mesh&, bool, bool, const Matrix4x4f&, int, float) override { return nullptr; }
    void CookMeshToMemory(const Mesh&, bool, bool, bool, dynamic_array<uint8_t>&) override {}
    void* CreateMeshFromCookedData(bool, const uint8_t*, uint32_t) override { return nullptr; }
    void* CreateHeightField(const HeightFieldDesc& desc) override
    {
        ++created;
        rows = desc.rows;
        columns = desc.columns;
        // The samples are copied as 32-bit words, because the recorder does not own the caller's
        // buffer and the test looks at them after the call has returned. Widening to size_t first
        // keeps the product from wrapping in 32 bits.
        words.assign(reinterpret_cast<const uint32_t*>(desc.samples),
                     reinterpret_cast<const uint32_t*>(desc.samples) + size_t(desc.rows) * desc.columns);
        thickness = desc.thickness;
        edgeThreshold = desc.convexEdgeThreshold;
        // The address of a member serves as a handle that is not null and is never dereferenced
        // here. Each field created gets the same handle, so the counters tell how many were made
        // and released, not which one.
        return &token;
    }
    void ReleaseKitMesh(void*, bool) override {}
    void ReleaseHeightField(void* field) override { released += field == &token ? 1 : 0; }
    void FreeBlock(void*) override {}

    int created = 0, released = 0;
    uint32_t rows = 0, columns = 0;
    std::vector<uint32_t> words;
    float thickness = 0, edgeThreshold = 0;
    int token = 0;
};

// A heightmap user that counts its rebuild requests and notes the field visible during the last
// one, which shows whether the new field was already in place when users were called.
class CountingUser : public HeightmapUser
{
public:
    void RebuildShape(Heightmap& map) override
    {
        ++rebuilds;
        sawField = map.GetPhysicsHeightField();
    }
    int rebuilds = 0;
    void* sawField = nullptr;
};
} // namespace

TEST_F(HeightmapTest, LevelsFixGridAndPatchTables)
{
    struct Case
    {
        // Each level doubles the 16 cells of a side, and samples number one more than cells: level
        // 3 gives 16 * 8 + 1 = 129. Patches add up over the levels, 64 + 16 + 4 + 1 = 85 for level
        // 3.
        int levels, side;
        int64_t patches;
    } cases[] = {{0, 17, 1}, {3, 129, 85}, {5, 513, 1365}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        Heightmap map;
        map.m_Levels = c.levels;
        // Only the level count was set, so the sizes and tables checked below all have to come
        // from this call.
        map.CheckConsistency();
        EXPECT_EQ(map.m_Width, c.side);
        EXPECT_EQ(map.m_Height, c.side);
        EXPECT_EQ(map.m_Heights.size(), size_t(c.side) * size_t(c.side));
        EXPECT_EQ(map.m_PrecomputedError.size(), size_t(c.patches));
        // Two entries a patch, the minimum at 2 * i and the maximum at 2 * i + 1.
        EXPECT_EQ(map.m_MinMaxPatchHeights.size(), size_t(2 * c.patches));
        // Flat: every error 0.
        for (float e : map.m_PrecomputedError)
            EXPECT_EQ(e, 0.0f);
    }
    Heightmap one;
    one.Resize(0);
    one.SetSample(3, 4, 16383);
    one.SetSample(9, 9, -200);
    one.PrecomputeError(0, 0, 17, 17, false);
    // A level-0 patch draws each of its samples, so its error stays 0 however rough they are. The
    // minimum and maximum do follow the samples, as fractions of 32766: 16383 is stored as 0.5.
    EXPECT_EQ(one.m_PrecomputedError[0], 0.0f);
    EXPECT_FLOAT_EQ(one.m_MinMaxPatchHeights[0], -200.0f / 32766.0f);
    EXPECT_FLOAT_EQ(one.m_MinMaxPatchHeights[1], 16383.0f / 32766.0f);
}

TEST_F(HeightmapTest, PatchErrorsMinMaxAndBoundsOfACoarserLevel)
{
    Heightmap map;
    map.Resize(1); // 33 x 33: four level-0 patches and one level-1 patch
    map.m_Scale = Vector3f(2, 600, 3);
    // One raised sample at an odd position, which the coarse grid skips.
    map.SetSample(17, 5, 3000);
    map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
    // Patches are numbered level by level from the finest, and within a level by y * patches per
    // side + x. Here (1, 1) is 1 * 2 + 1 = 3, and the single level-1 patch follows the four fine
    // ones at 4.
    EXPECT_EQ(map.PatchIndex(1, 1, 0), 3);
    EXPECT_EQ(map.PatchIndex(0, 0, 1), 4);
    // The coarse grid interpolates 0 where the sample stands at 3000, so the whole height is
    // error. The table holds it as a fraction, about 0.0916, and GetPatchError multiplies by the
    // vertical scale of 600 to give about 54.9.
    EXPECT_FLOAT_EQ(map.m_PrecomputedError[4], 3000.0f / 32766.0f);
    EXPECT_FLOAT_EQ(map.GetPatchError(0, 0, 1), 3000.0f / 32766.0f * 600);
    // x 17 lies in patch (1, 0) only.
    EXPECT_FLOAT_EQ(map.m_MinMaxPatchHeights[2 * 1 + 1], 3000.0f / 32766.0f);
    EXPECT_EQ(map.m_MinMaxPatchHeights[2 * 0 + 1], 0.0f);
    EXPECT_FLOAT_EQ(map.m_MinMaxPatchHeights[2 * 4 + 1], 3000.0f / 32766.0f);
    // Patch (1, 0) covers 16 cells from sample 16 on. At 2 units a cell that is x from 32 to 64,
    // hence centre 48 and extent 16; at 3 units a cell z runs from 0 to 48, centre 24.
    const AABB box = map.GetPatchBounds(1, 0, 0);
    EXPECT_FLOAT_EQ(box.center.x, 48.0f);
    EXPECT_FLOAT_EQ(box.extent.x, 16.0f);
    EXPECT_FLOAT_EQ(box.center.z, 24.0f);
    // A patch without any relief still gets a small vertical extent, so its box is never of zero
    // height.
    const AABB flat = map.GetPatchBounds(0, 1, 0);
    EXPECT_FLOAT_EQ(flat.extent.y, 0.0001f);
    // The infinite flag marks the touched patches only, min-max kept right.
    map.PrecomputeError(0, 0, 2, 2, true);
    // The 2 x 2 region lies in patch 0, and the mark also reaches its parent, patch 4. Patch 3 is
    // outside the region and keeps its finite error. The parent's maximum still includes sample
    // (17, 5), which the region does not cover.
    EXPECT_TRUE(std::isinf(map.m_PrecomputedError[0]));
    EXPECT_TRUE(std::isinf(map.m_PrecomputedError[4]));
    EXPECT_FALSE(std::isinf(map.m_PrecomputedError[3]));
    EXPECT_FLOAT_EQ(map.m_MinMaxPatchHeights[2 * 4 + 1], 3000.0f / 32766.0f);
}

TEST_F(HeightmapTest, ConsistencyRepairsSizesAndLevels)
{
    {
        Heightmap map;
        // Five levels call for 513 samples a side, so the level count wins over the stored 257.
        // The old samples are not resampled or kept: the 7s give way to zeros, and the first
        // patch's maximum is 0, not 7 / 32766.
        map.m_Levels = 5;
        map.m_Width = map.m_Height = 257;
        map.m_Heights.resize_initialized(257 * 257, 7);
        map.CheckConsistency();
        EXPECT_EQ(map.m_Width, 513);
        ASSERT_EQ(map.m_Heights.size(), 513u * 513u);
        for (int16_t h : map.m_Heights)
            ASSERT_EQ(h, 0);
        EXPECT_EQ(map.m_MinMaxPatchHeights[1], 0.0f);
    }
    // One value below the range, one far above it, and 11, the first past the upper limit of 10.
    for (int levels : {-1, 40, 11})
    {
        SCOPED_TRACE(levels);
        LogCapture log;
        Heightmap map;
        map.m_Levels = levels;
        map.CheckConsistency();
        EXPECT_EQ(map.m_Levels, 0);
        EXPECT_EQ(map.m_Width, 17);
        EXPECT_TRUE(log.Contains("levels, outside 0 to 10; using 0"));
    }
    // Right-sized stored tables are kept, even when they disagree with the samples.
    Heightmap kept;
    kept.Resize(0);
    // A level-0 patch would compute to 0, so a surviving 0.5 proves that the check compares table
    // sizes and leaves the contents alone.
    kept.m_PrecomputedError[0] = 0.5f;
    kept.CheckConsistency();
    EXPECT_EQ(kept.m_PrecomputedError[0], 0.5f);
}

TEST_F(HeightmapTest, StoredFormPadsSamplesAndRoundTrips)
{
    HeightmapHolder* holder = NewTestObject<HeightmapHolder>();
    Heightmap& map = holder->m_Heightmap;
    // Three samples, a 3 x 1 size and seven levels do not fit together on purpose: writing and
    // reading must carry the fields as they are, since repairs belong to CheckConsistency.
    map.m_Heights.resize_initialized(3, 0);
    map.m_Heights[0] = 1;
    map.m_Heights[1] = -2;
    map.m_Heights[2] = 0x1234;
    map.m_PrecomputedError.push_back(0.25f);
    map.m_Width = 3;
    map.m_Height = 1;
    map.m_Levels = 7;
    map.m_Thickness = 9;
    map.m_Scale = Vector3f(1, 2, 3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*holder, bytes, 0);
    // A little-endian count of 3, then 1, -2 (FE FF) and 0x1234 (34 12). The samples take 6 bytes,
    // and two zero bytes bring the next field to a multiple of four.
    const uint8_t expectSamples[] = {3, 0, 0, 0, 1, 0, 0xFE, 0xFF, 0x34, 0x12, 0, 0};
    ASSERT_GE(bytes.size(), sizeof(expectSamples));
    EXPECT_EQ(std::memcmp(bytes.data(), expectSamples, sizeof(expectSamples)), 0);
    // Then the error table, an empty min-max table, width, height, thickness before levels, scale.
    ASSERT_EQ(bytes.size(), 12u + 8 + 4 + 4 * 4 + 12);
    // The offsets add up from the sizes above: 12 for the samples, 8 for one error with its count
    // and 4 for the empty table put the width at 24, the height at 28, thickness at 32 and levels
    // at 36.
    float thickness = 0;
    int32_t levels = 0;
    std::memcpy(&thickness, bytes.data() + 32, 4);
    std::memcpy(&levels, bytes.data() + 36, 4);
    EXPECT_EQ(thickness, 9.0f);
    EXPECT_EQ(levels, 7);
    ExpectObjectRoundTrips<HeightmapHolder>(*holder,
                                            [](HeightmapHolder& copy, RoundTripReader)
                                            {
                                                EXPECT_EQ(copy.m_Heightmap.m_Heights.size(), 3u);
                                                EXPECT_EQ(copy.m_Heightmap.m_Heights[1], -2);
                                                EXPECT_EQ(copy.m_Heightmap.m_Levels, 7);
                                                EXPECT_EQ(copy.m_Heightmap.m_Scale.z, 3.0f);
                                            });
}

TEST_F(HeightmapTest, VersionOneRecomputesTablesVersionTwoKeepsThem)
{
    HeightmapHolder* holder = NewTestObject<HeightmapHolder>();
    Heightmap& map = holder->m_Heightmap;
    map.Resize(1);
    FillRolling(map);
    map.PrecomputeError(0, 0, map.m_Width, map.m_Height, false);
    // Entry 4 is the level-1 patch, the only one here whose error can differ from 0, so it is the
    // one to make stale.
    const float rightError = map.m_PrecomputedError[4];
    ASSERT_GT(rightError, 0.0f);
    map.m_PrecomputedError[4] = 123.0f; // right-sized but stale
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*holder, bytes, 0);
    TypeTree tree;
    BuildTypeTree(*holder, tree, 0);
    // Confirms that node 1 carries the heightmap's current version before the loop overwrites it.
    ASSERT_EQ(tree.Nodes()[1].version, 2);
    // Both passes read the same bytes, and only the version in the tree differs, so a different
    // result can come only from the upgrade. Version 1 recomputes from the stored samples and must
    // match the earlier error exactly.
    for (int version : {2, 1})
    {
        SCOPED_TRACE(version);
        tree.Nodes()[1].version = int16_t(version);
        HeightmapHolder* copy = NewTestObject<HeightmapHolder>();
        MemoryCacheReader cache(bytes);
        ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
        copy->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(copy->m_Heightmap.m_PrecomputedError[4], version == 2 ? 123.0f : rightError);
        DestroySingleObject(copy);
    }
}

TEST_F(HeightmapTest, InterpolatedHeightFollowsTheCellDiagonal)
{
    Heightmap map;
    map.Resize(0);
    map.m_Scale = Vector3f(1, 600, 1);
    // The four corners of cell (0, 0) are deliberately not in one plane, so choosing the wrong
    // triangle changes the result. Scaled, they are 0, 600, 300 and about 146.5; the first case
    // gives 450 - 113.4 = 336.6.
    map.SetSample(0, 0, 0);
    map.SetSample(1, 0, 32766);
    map.SetSample(0, 1, 16383);
    map.SetSample(1, 1, 8000);
    map.SetSample(16, 16, -1);
    const float H = 600.0f / 32766.0f;
    const float h00 = 0, h10 = 32766 * H, h01 = 16383 * H, h11 = 8000 * H;
    struct Case
    {
        float a, b, want;
    } cases[] = {
        {0.75f, 0.25f, h00 + 0.75f * (h10 - h00) + 0.25f * (h11 - h10)}, // a > b
        {0.25f, 0.75f, h00 + 0.75f * (h01 - h00) + 0.25f * (h11 - h01)}, // a < b
        {0.5f, 0.5f, h00 + 0.5f * (h01 - h00) + 0.5f * (h11 - h01)},     // on the diagonal
        {1.0f, 0.0f, 600.0f},
    };
    // Queries take 0 to 1 across the whole terrain, so a position within the first of 16 cells is
    // divided by 16.
    for (const Case& c : cases)
        EXPECT_NEAR(map.GetInterpolatedHeight(c.a / 16, c.b / 16), c.want, 1e-3f) << c.a << " " << c.b;
    // Both formulas agree on the diagonal.
    EXPECT_NEAR(h00 + 0.5f * (h10 - h00) + 0.5f * (h11 - h10), cases[2].want, 1e-3f);
    // The corner sample of -1 is about -0.018 after scaling: negative heights must come through
    // with their sign.
    EXPECT_LT(map.GetInterpolatedHeight(1, 1), 0.0f);
    EXPECT_GT(map.GetInterpolatedHeight(1, 1), -0.1f);
    // Outside 0..1 and NaN read the edges.
    EXPECT_EQ(map.GetInterpolatedHeight(-3, 0), 0.0f);
    EXPECT_EQ(map.GetInterpolatedHeight(5, 5), map.GetInterpolatedHeight(1, 1));
    EXPECT_EQ(map.GetInterpolatedHeight(NAN, NAN), 0.0f);
    EXPECT_EQ(Heightmap().GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
}

TEST_F(HeightmapTest, NormalsFlatAndSloped)
{
    Heightmap map;
    map.Resize(0);
    map.m_Scale = Vector3f(2, 32766, 2); // one unit per sample value
    for (float u : {0.0f, 0.3f, 1.0f})
    {
        const Vector3f n = map.GetInterpolatedNormal(u, 0.6f);
        EXPECT_FLOAT_EQ(n.x, 0.0f);
        EXPECT_FLOAT_EQ(n.y, 1.0f);
        EXPECT_FLOAT_EQ(n.z, 0.0f);
    }
    // A slope of 1 along x: dx = 4 * (2 * 2) / 2 = 8, the normal (-8, 8, 0) normalised.
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            map.SetSample(x, z, int16_t(2 * x));
    const Vector3f n = map.ComputeSampleNormal(8, 8);
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-6f);
    // 0.5 * 16 lands on sample 8, and the samples around it share its normal, so blending must
    // return it unchanged.
    const Vector3f blended = map.GetInterpolatedNormal(0.5f, 0.5f);
    EXPECT_NEAR(blended.x, n.x, 1e-6f);
}

TEST_F(HeightmapTest, NeighboursLendTheirSamplesAcrossTheBorders)
{
    // Three terrains in a row along x, and one above the middle along z:
    // heights 2x (left), 2(x + 16) (middle), 2(x + 32) (right): one slope
    // across all, so a border sample's normal equals an inner one's.
    Heightmap left, middle, right, top;
    Heightmap* maps[] = {&left, &middle, &right, &top};
    // Offsets step by 16, not 17, because adjoining terrains share their border samples: left's x
    // 16 and the middle's x 0 both hold 32. This is why position -1 reads left's x 15 and position
    // 17 reads right's x 1.
    const int offsets[] = {0, 16, 32, 16};
    for (int m = 0; m < 4; ++m)
    {
        maps[m]->Resize(0);
        maps[m]->m_Scale = Vector3f(2, 32766, 2);
        for (int x = 0; x < 17; ++x)
            for (int z = 0; z < 17; ++z)
                maps[m]->SetSample(x, z, int16_t(2 * (x + offsets[m])));
    }
    HeightmapNeighbors all;
    all.left = &left;
    all.right = &right;
    all.top = &top;
    EXPECT_EQ(middle.GetSampleHeightWithNeighbors(-1, 5, &all), 2.0f * 15);  // left's x 15
    EXPECT_EQ(middle.GetSampleHeightWithNeighbors(17, 5, &all), 2.0f * 33);  // right's x 1
    EXPECT_EQ(middle.GetSampleHeightWithNeighbors(4, 17, &all), 2.0f * 20);  // top's (4, 1)
    EXPECT_EQ(middle.GetSampleHeightWithNeighbors(4, -1, &all), 2.0f * 20);  // no bottom: clamped
    EXPECT_EQ(middle.GetSampleHeightWithNeighbors(-1, 5, nullptr), 2.0f * 16);

    const Vector3f inner = middle.ComputeSampleNormal(8, 8);
    for (auto [x, z] : {std::pair{0, 8}, std::pair{16, 8}})
    {
        // With neighbours the border sees a rise of 4 over two cells, as inside. Clamped it sees
        // only 2, so the normal goes from (-8, 8, 0) to (-4, 8, 0), and its normalised y from
        // about 0.71 to 0.89, which clears the 0.1 margin.
        const Vector3f n = middle.ComputeSampleNormalWithNeighbors(x, z, &all);
        EXPECT_NEAR(n.x, inner.x, 1e-6f) << x;
        EXPECT_NEAR(n.y, inner.y, 1e-6f) << x;
        // Alone, the clamped edge sees half the slope.
        EXPECT_GT(middle.ComputeSampleNormalWithNeighbors(x, z, nullptr).y, inner.y + 0.1f) << x;
    }

    // A level-1 patch's vertices: every other grid sample, i-major, with
    // uvs over the whole terrain and the normals above; strided outputs.
    Heightmap big;
    big.Resize(1); // 33 x 33, two patches a side at level 0, one at level 1
    // Different x and z scales make swapped axes show up in the positions.
    big.m_Scale = Vector3f(2, 32766, 3);
    for (int x = 0; x < 33; ++x)
        for (int z = 0; z < 33; ++z)
            big.SetSample(x, z, int16_t(x * z));
    struct Vertex
    {
        Vector3f position;
        Vector2f uv;
        Vector3f normal;
    };
    std::vector<Vertex> vertices(17 * 17);
    big.FillPatchVertices(0, 0, 1, &vertices[0].position, sizeof(Vertex), &vertices[0].uv, sizeof(Vertex),
                          &vertices[0].normal, sizeof(Vertex), nullptr);
    // At level 1 each vertex step is two samples, so i 3 and j 5 become (6, 10), with height 6 *
    // 10 = 60 and position x 12, z 30.
    const Vertex& v = vertices[3 * 17 + 5]; // i 3, j 5: grid sample (6, 10)
    EXPECT_EQ(v.position.x, 2.0f * 2.0f * 3.0f);
    EXPECT_EQ(v.position.z, 2.0f * 3.0f * 5.0f);
    EXPECT_EQ(v.position.y, 60.0f);
    EXPECT_FLOAT_EQ(v.uv.x, 6.0f / 32.0f);
    EXPECT_FLOAT_EQ(v.uv.y, 10.0f / 32.0f);
    const Vector3f n = big.ComputeSampleNormal(6, 10);
    EXPECT_EQ(v.normal.x, n.x);
    EXPECT_EQ(v.normal.z, n.z);
    // The last vertex is sample 32 of 32 cells, so uvs divide by the cell count and reach exactly
    // 1.
    EXPECT_FLOAT_EQ(vertices.back().uv.x, 1.0f);
    // Only the normals asked: the other outputs are left alone.
    std::vector<Vector3f> normals(17 * 17);
    // Patch (1, 1) at level 0 starts at sample (16, 16), so its first normal is that sample's.
    big.FillPatchVertices(1, 1, 0, nullptr, 0, nullptr, 0, normals.data(), sizeof(Vector3f), nullptr);
    EXPECT_EQ(normals[0].x, big.ComputeSampleNormal(16, 16).x);
}

TEST_F(HeightmapTest, PhysicsHeightFieldWordsUsersAndOutOfMemory)
{
    RecordingPhysics physics;
    IPhysics* previous = GetIPhysics();
    SetIPhysics(&physics);
    {
        Heightmap map;
        map.Resize(0);
        map.SetSample(0, 0, -1);
        map.SetSample(0, 1, 32766);
        map.SetSample(2, 0, -32768);
        CountingUser a, b;
        map.AddUser(a);
        map.AddUser(b);
        EXPECT_EQ(map.CountUsers(), 2u);
        map.AfterLoad();
        EXPECT_EQ(physics.created, 1);
        EXPECT_EQ(physics.rows, 17u);
        ASSERT_EQ(physics.words.size(), 17u * 17u);
        // A negative sample keeps material 0 with the flag: never the hole 0x7F.
        EXPECT_EQ(physics.words[0], 0x80FFFFu);
        EXPECT_EQ(physics.words[1], 0x807FFEu);
        EXPECT_EQ(physics.words[2 * 17], 0x808000u);
        EXPECT_EQ(physics.words[5], 0x800000u);
        // The collision thickness reaches down; the kit's edge threshold 4.
        EXPECT_EQ(physics.thickness, -1.0f);
        EXPECT_EQ(physics.edgeThreshold, 4.0f);
        EXPECT_EQ(a.rebuilds, 1);
        EXPECT_EQ(b.sawField, map.GetPhysicsHeightField());
        // A rebuild releases the previous field first.
        map.AfterLoad();
        EXPECT_EQ(physics.released, 1);

        LogCapture log;
        // The switch is static and not tied to this map, so it is turned off again straight after
        // the one call it is meant for.
        Heightmap::SetPhysicsSampleAllocationFails(true);
        map.AfterLoad();
        Heightmap::SetPhysicsSampleAllocationFails(false);
        // 17 * 17 samples of 4 bytes each make 1156.
        EXPECT_TRUE(log.Contains("Insufficient memory for allocating terrain physics data of 1156 bytes"));
        EXPECT_EQ(map.GetPhysicsHeightField(), nullptr);
        // Users are called even when no field could be made, so they can see the null instead of
        // holding on to the released one.
        EXPECT_EQ(a.rebuilds, 3); // still asked
        // Removal takes only the user, without naming the heightmap it is linked to.
        Heightmap::RemoveUser(a);
        EXPECT_EQ(map.CountUsers(), 1u);
        EXPECT_FALSE(a.IsLinked());
    }
    // The heightmap's end unlinked b and released its field.
    SetIPhysics(previous);
}
