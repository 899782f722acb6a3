// The tile blob's byte-order swaps and the checks of its contents.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Navigation/NavTileData.h"
#include "tests/Runtime/Navigation/NavTestHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// A 3 × 3 floor: 9 polygons on 16 grid vertices, sloped so that heights differ. The broken-content
// cases further down rely on these counts.
dynamic_array<uint8_t> SampleTile(bool tree = true)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 3;
    floorPlan.tree = tree;
    floorPlan.height = [](float x, float z) { return 0.25f * x - 0.125f * z; };
    NavTileInput in = MakeFloorInput(floorPlan);
    // One polygon with its own detail points, so every section is present.
    in.polygons[0].detailVertices = {1.0f, 0.5f, 1.0f, 1.5f, 0.5f, 1.5f};
    // Indices 0 to 3 are the polygon's corners, 4 and 5 its two own points, so 5 is the highest
    // valid index here.
    in.polygons[0].detailTriangles = {{{0, 1, 4}, 1}, {{1, 2, 5}, 1}, {{2, 3, 4}, 1}, {{3, 0, 5}, 1}};
    return WriteNavTile(in, kMemDynamicArray);
}

// The data goes first because its swap reads the section counts from a header that must still be
// in machine order. The way back therefore has to swap the header first.
void ToOtherOrder(dynamic_array<uint8_t>& blob)
{
    ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data(), blob.size()));
}

TEST(NavTileSwap, DataThenHeaderAndBackRestoresEveryByte)
{
    // Without the tree the blob has one section less, so both layouts are swapped.
    for (bool tree : {false, true})
    {
        dynamic_array<uint8_t> original = SampleTile(tree);
        // Polygon padding is never swapped; mark it to see that it stays.
        NavTileLayout l = ComputeNavTileLayout(HeaderOf(original));
        original[size_t(l.polygons) + 30] = 0x5A;
        dynamic_array<uint8_t> blob(original);
        ToOtherOrder(blob);
        // Guards against swaps that do nothing, which would also pass the round trip.
        EXPECT_FALSE(navtest::SameBytes(blob, original));
        EXPECT_EQ(blob[0], 0x44); // magic bytes 44 4E 41 56 in the other order
        EXPECT_EQ(blob[size_t(l.polygons) + 30], 0x5A);
        ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data(), blob.size()));
        ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
        EXPECT_TRUE(navtest::SameBytes(blob, original)) << "tree " << tree;
    }
}

// Magic and version have to agree on one byte order; a header that mixes the two is refused, and a
// refusal leaves the blob as it was.
TEST(NavTileSwap, RefusedHeadersChangeNothing)
{
    struct Case
    {
        const char* name;
        uint32_t magic;
        uint32_t version;
        // 0 stands for the blob's full size.
        size_t size;
    };
    const Case cases[] = {
        {"reversed magic with version 16", 0x56414E44u, 16u, 0},
        {"magic with reversed version", 0x444E4156u, 0x10000000u, 0},
        {"other magic", 0x12345678u, 16u, 0},
        {"shorter than a header", 0x444E4156u, 16u, 71},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob = SampleTile();
        std::memcpy(blob.data(), &c.magic, 4);
        std::memcpy(blob.data() + 4, &c.version, 4);
        // Taken after the bad fields are written, so the comparison sees only what the swap itself
        // changed.
        dynamic_array<uint8_t> before(blob);
        // The last case passes 71 bytes, one less than a header, though the buffer behind it is
        // whole.
        EXPECT_FALSE(dtNavMeshHeaderSwapEndian(blob.data(), c.size != 0 ? c.size : blob.size())) << c.name;
        EXPECT_TRUE(navtest::SameBytes(blob, before)) << c.name;
    }
}

TEST(NavTileSwap, DataSwapNeedsAMachineOrderHeaderAndTheWholeBlob)
{
    dynamic_array<uint8_t> blob = SampleTile();
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data(), blob.size()));
    dynamic_array<uint8_t> before(blob);
    // The header is already in the other order, so its counts cannot be used to find the sections
    // and nothing may be touched.
    EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_TRUE(navtest::SameBytes(blob, before));

    // Shorter than its sections: untouched. Longer: swapped, but false.
    dynamic_array<uint8_t> whole = SampleTile();
    dynamic_array<uint8_t> shortCopy(whole);
    EXPECT_FALSE(dtNavMeshDataSwapEndian(shortCopy.data(), shortCopy.size() - 4));
    EXPECT_TRUE(navtest::SameBytes(shortCopy, whole));
    dynamic_array<uint8_t> longer(whole);
    longer.push_back(0);
    longer.push_back(0);
    // False does not mean unchanged here: with two surplus bytes the sections are swapped all the
    // same. A caller that retried after this result would swap them back.
    EXPECT_FALSE(dtNavMeshDataSwapEndian(longer.data(), longer.size()));
    const size_t polygons = size_t(ComputeNavTileLayout(HeaderOf(whole)).polygons);
    // Comparing the first polygon record is enough to show that the swap took place.
    EXPECT_NE(0, std::memcmp(longer.data() + polygons, whole.data() + polygons, 32));
}

// The function that swaps a blob read from a file returns nothing to check here, so the log
// entries, with the exact text of each failed condition, are how a failure is seen.
TEST(NavTileSwap, FailedFileSwapsLogBothSteps)
{
    LogCapture log;
    dynamic_array<uint8_t> blob = SampleTile();
    // A bad magic fails the header swap, and the data swap then finds no
    // machine-order header either; both steps run and log.
    uint32_t bad = 0x01020304u;
    std::memcpy(blob.data(), &bad, 4);
    SwapNavTileBlobFromFile(blob.data(), blob.size());
    EXPECT_EQ(log.Count("!dtNavMeshHeaderSwapEndian (&data[0])"), 1u);
    EXPECT_EQ(log.Count("!dtNavMeshDataSwapEndian (&data[0], data.size ())"), 1u);

    log.Clear();
    dynamic_array<uint8_t> good = SampleTile();
    dynamic_array<uint8_t> original(good);
    // Puts the sample in the order a foreign file would have. Loading it must restore every byte
    // and log nothing.
    ToOtherOrder(good);
    SwapNavTileBlobFromFile(good.data(), good.size());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(navtest::SameBytes(good, original));

    // An empty blob is left alone.
    SwapNavTileBlobFromFile(nullptr, 0);
    EXPECT_TRUE(log.Entries().empty());
}

// Checks the layout against a writer that shares no code with this one. The peer writes the same
// tile in both byte orders, so a mistake made alike by the C++ writer and reader would still show.
TEST(NavTileSwap, BlobsOfAPythonStructWriterReadEqualInBothOrders)
{
    std::string dir = testing::TempDir();
    ASSERT_TRUE(navtest::RunPeer("tile " + dir));
    dynamic_array<uint8_t> little = navtest::ReadFileBytes(dir + "/tile_le.bin");
    dynamic_array<uint8_t> big = navtest::ReadFileBytes(dir + "/tile_be.bin");
    ASSERT_EQ(little.size(), 316u);
    ASSERT_EQ(big.size(), 316u);

    // The little-endian file is read without any swap, so these checks take the machine to be
    // little-endian.
    const NavTileHeader& h = HeaderOf(little);
    EXPECT_EQ(h.tileX, 3);
    EXPECT_EQ(h.tileY, -2);
    EXPECT_EQ(h.reserved, 0xA5A5A5A5u);
    EXPECT_EQ(ValidateNavTileContents(little.data(), little.size()), kNavSuccess);
    NavTileLayout l = ComputeNavTileLayout(h);
    EXPECT_EQ(l.total, 316u);
    const NavTilePoly* polys = reinterpret_cast<const NavTilePoly*>(little.data() + l.polygons);
    EXPECT_EQ(polys[1].neighbours[1], 0x8000);
    // Area 3 goes with flag 1 << 3 = 8.
    EXPECT_EQ(polys[1].areaFlags, 8u);
    EXPECT_EQ(polys[1].area, 3);
    const NavTilePolyDetail* details = reinterpret_cast<const NavTilePolyDetail*>(little.data() + l.polyDetails);
    EXPECT_EQ(details[1].vertexBase, 1u);
    // Polygon 1's triangles start at 3, so the triangle at index 3, read below, is its first.
    EXPECT_EQ(details[1].triangleBase, 3u);
    const NavTileDetailTriangle* tris =
        reinterpret_cast<const NavTileDetailTriangle*>(little.data() + l.detailTriangles);
    EXPECT_EQ(tris[3].edgeFlags, 21);
    const NavTileBVNode* nodes = reinterpret_cast<const NavTileBVNode*>(little.data() + l.treeNodes);
    // A negative index marks an inner node and gives how far to step to skip what lies under it;
    // leaves hold a polygon index of 0 or more.
    EXPECT_EQ(nodes[0].index, -3);
    EXPECT_EQ(nodes[0].quantMax[1], 4);

    // Both directions are compared byte for byte with the peer's files: header first when coming
    // to machine order, data first when leaving it.
    dynamic_array<uint8_t> fromBig(big);
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(fromBig.data(), fromBig.size()));
    ASSERT_TRUE(dtNavMeshDataSwapEndian(fromBig.data(), fromBig.size()));
    EXPECT_TRUE(navtest::SameBytes(fromBig, little));
    dynamic_array<uint8_t> toBig(little);
    ASSERT_TRUE(dtNavMeshDataSwapEndian(toBig.data(), toBig.size()));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(toBig.data(), toBig.size()));
    EXPECT_TRUE(navtest::SameBytes(toBig, big));
}

// Each case breaks one rule a reader relies on; all fail with the
// invalid-parameter detail.
TEST(NavTileContents, BrokenCountsShapesAndIndicesAreRefused)
{
    dynamic_array<uint8_t> good = SampleTile();
    ASSERT_EQ(ValidateNavTileContents(good.data(), good.size()), kNavSuccess);
    // Worked out once from the good blob. Cases that damage the header's counts therefore still
    // write at the right offsets.
    const NavTileLayout l = ComputeNavTileLayout(HeaderOf(good));
    struct Case
    {
        const char* name;
        // A plain function pointer, so only lambdas without captures can be stored here.
        void (*breakIt)(dynamic_array<uint8_t>&, const NavTileLayout&);
    };
    auto poly = [](dynamic_array<uint8_t>& b, const NavTileLayout& l, int i)
    { return reinterpret_cast<NavTilePoly*>(b.data() + l.polygons) + i; };
    // The cases cannot capture poly, but a static local can be used without a capture, which is
    // why this copy exists.
    static decltype(poly) s_poly = poly;
    // Most values sit just past a limit: vertices end at 15, so 16 is refused; polygon 0's points
    // end at 5, so 6 is; vertex base 1 plus its two points runs past a section of two. 0x8104 is a
    // border code (bit 15) with bit 8 set, which has to be clear. The wrapping case adds
    // 0x10000000 nodes; at 16 bytes each that is 2^32 bytes, which a 32-bit sum would see as
    // nothing.
    const Case cases[] = {
        {"negative vertex count",
         [](dynamic_array<uint8_t>& b, const NavTileLayout&) { HeaderOf(b).vertexCount = -1; }},
        {"counts whose 32-bit size wraps",
         [](dynamic_array<uint8_t>& b, const NavTileLayout&) { HeaderOf(b).treeNodeCount += 0x10000000; }},
        {"polygon of 0 vertices",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 1)->vertexCount = 0; }},
        {"polygon of 9 vertices",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 1)->vertexCount = 9; }},
        {"area 32", [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 2)->area = 32; }},
        {"vertex index past the vertices",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 0)->vertexIndices[2] = 16; }},
        {"neighbour past the polygons",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 0)->neighbours[1] = 10; }},
        {"border code with bits 8-14",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l) { s_poly(b, l, 0)->neighbours[0] = 0x8104; }},
        {"detail vertices past their section", [](dynamic_array<uint8_t>& b, const NavTileLayout& l)
         { reinterpret_cast<NavTilePolyDetail*>(b.data() + l.polyDetails)[0].vertexBase = 1; }},
        {"detail triangles past their section", [](dynamic_array<uint8_t>& b, const NavTileLayout& l)
         { reinterpret_cast<NavTilePolyDetail*>(b.data() + l.polyDetails)[8].triangleCount = 3; }},
        {"detail triangle naming a missing point", [](dynamic_array<uint8_t>& b, const NavTileLayout& l)
         { reinterpret_cast<NavTileDetailTriangle*>(b.data() + l.detailTriangles)[0].vertices[2] = 6; }},
        {"tree leaf past the polygons",
         [](dynamic_array<uint8_t>& b, const NavTileLayout& l)
         {
             NavTileBVNode* n = reinterpret_cast<NavTileBVNode*>(b.data() + l.treeNodes);
             // The first node with an index of 0 or more is a leaf; it is pointed at polygon 9,
             // one past the last. Inner nodes are passed over because their negative index is
             // covered by the next case.
             for (int i = 0; i < HeaderOf(b).treeNodeCount; ++i)
                 if (n[i].index >= 0)
                 {
                     n[i].index = 9;
                     break;
                 }
         }},
        {"tree escape past the section", [](dynamic_array<uint8_t>& b, const NavTileLayout& l)
         { reinterpret_cast<NavTileBVNode*>(b.data() + l.treeNodes)[0].index = -1000; }},
        {"NaN bounds",
         [](dynamic_array<uint8_t>& b, const NavTileLayout&) { HeaderOf(b).boundsMin[1] = __builtin_nanf(""); }},
        {"inverted bounds",
         [](dynamic_array<uint8_t>& b, const NavTileLayout&) { HeaderOf(b).boundsMax[0] = -100.0f; }},
        {"one detail record short",
         [](dynamic_array<uint8_t>& b, const NavTileLayout&) { HeaderOf(b).polyDetailCount -= 1; }},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so one break cannot hide another.
        dynamic_array<uint8_t> blob(good);
        c.breakIt(blob, l);
        EXPECT_EQ(ValidateNavTileContents(blob.data(), blob.size()), kNavFailure | kNavInvalidParam) << c.name;
    }
}
} // namespace

namespace
{
// A fan splits a polygon into corners - 2 triangles around corner 0, and marks which triangle
// edges lie on the polygon's outline.
TEST(NavTileWriter, FansMarkTheirBoundaryEdges)
{
    struct Case
    {
        int corners;
        // One value per triangle, so comparing the lists also checks the number of triangles.
        std::vector<uint16_t> flags;
    };
    // Each edge has two bits, adding 1, 4 or 16 when it lies on the outline. A lone triangle has
    // all three: 21. In a quad, triangle 0-1-2 has its first two (1 + 4 = 5) and 0-2-3 its last
    // two (4 + 16 = 20). Triangles in the middle of a longer fan touch the outline with their
    // second edge alone: 4.
    const Case cases[] = {{3, {21}}, {4, {5, 20}}, {6, {5, 4, 4, 20}}};
    for (const Case& c : cases)
    {
        std::vector<NavTileDetailTriangle> fan;
        NavFanTriangles(c.corners, fan);
        std::vector<uint16_t> flags;
        for (const NavTileDetailTriangle& t : fan)
        {
            EXPECT_EQ(t.vertices[0], 0);
            flags.push_back(t.edgeFlags);
        }
        EXPECT_EQ(flags, c.flags) << c.corners;
        // The last triangle has to reach the last corner, or the fan would leave part of the
        // polygon uncovered.
        EXPECT_EQ(fan.back().vertices[2], c.corners - 1);
    }
}
} // namespace
