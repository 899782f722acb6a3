// The container: tile insertion and erasure, references, box and nearest
// queries, and what they allocate.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "tests/Runtime/Navigation/NavMeshFixture.h"

namespace
{
using navtest::CountingCallback;
using navtest::NavMeshTest;

// Checks that an insertion refused for bad input or lack of memory leaves the tile count as it
// was, and that bad input also leaves the caller's reference and the link capacity alone.
TEST_F(NavMeshTest, RefusedTilesLeaveTheContainerUnchanged)
{
    dynamic_array<uint8_t> first = MakeFloorTile(NavFloorPlan{});
    Insert(first);
    // Compared after the refusals, since a tile that is turned away must not have grown the link
    // array.
    const int links = mesh->linkCapacity();
    struct Case
    {
        const char* name;
        NavStatus status;
        void (*breakIt)(dynamic_array<uint8_t>&);
        int32_t surface;
    };
    // The duplicate uses surface 1, where the first tile already stands. The other cases use
    // surface 2, so they can't be refused as duplicates and their own defect decides the status.
    const Case cases[] = {
        {"reversed magic", 0x80000001u, [](dynamic_array<uint8_t>& b) { HeaderOf(b).magic = 0x56414E44u; }, 2},
        {"version 15", 0x80000002u, [](dynamic_array<uint8_t>& b) { HeaderOf(b).version = 15; }, 2},
        {"duplicate place", 0x80000000u, [](dynamic_array<uint8_t>&) {}, 1},
        {"size one short", 0x80000000u, [](dynamic_array<uint8_t>& b) { b.resize_uninitialized(b.size() - 1); }, 2},
        {"negative count", 0x80000008u, [](dynamic_array<uint8_t>& b) { HeaderOf(b).detailVertexCount = -3; }, 2},
        {"polygon of 9 vertices", 0x80000008u,
         [](dynamic_array<uint8_t>& b)
         { reinterpret_cast<NavTilePoly*>(b.data() + ComputeNavTileLayout(HeaderOf(b)).polygons)->vertexCount = 9; },
         2},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob = MakeFloorTile(NavFloorPlan{});
        c.breakIt(blob);
        // An arbitrary value that must survive, because a refused insertion doesn't write the
        // output reference.
        NavPolyRef ref = 77;
        EXPECT_EQ(mesh->insertTile(blob.data(), int32_t(blob.size()), 0, c.surface, &ref), c.status) << c.name;
        EXPECT_EQ(ref, 77u) << c.name;
        EXPECT_EQ(mesh->tileCount(), 1) << c.name;
    }
    EXPECT_EQ(mesh->linkCapacity(), links);

    // Failing memory: the link array, then the tile slot.
    dynamic_array<uint8_t> other = MakeFloorTile(NavFloorPlan{});
    // 0 makes the very next allocation fail, and -1 below turns the failures off again.
    alloc.counts().failAllocateAfter = 0;
    EXPECT_EQ(mesh->insertTile(other.data(), int32_t(other.size()), 0, 2, nullptr), 0x80000004u);
    alloc.counts().failAllocateAfter = -1;
    // Fill the tile pool's free slots so the next insertion must grow it.
    std::vector<dynamic_array<uint8_t>> fill;
    // Stops when the count reaches the capacity. The tiles stand ten columns apart, so they
    // neither repeat a place nor touch each other.
    for (int i = 1; mesh->tileCount() < mesh->tileCapacity(); ++i)
    {
        NavFloorPlan floorPlan;
        floorPlan.tileX = 10 * i;
        fill.push_back(MakeFloorTile(floorPlan));
        Insert(fill.back());
    }
    const int count = mesh->tileCount();
    // The pool is full now, so adding a slot means reallocating it, and that is the step that
    // fails.
    alloc.counts().failReallocateAfter = 0;
    EXPECT_EQ(mesh->insertTile(other.data(), int32_t(other.size()), 0, 2, nullptr), 0x80000004u);
    alloc.counts().failReallocateAfter = -1;
    EXPECT_EQ(mesh->tileCount(), count);
    EXPECT_EQ(mesh->findTile(2, 0, 0), nullptr);
}

// Places are kept per surface: two surfaces may each have a tile at (0, 0), and links are made
// only between tiles of the same surface.
TEST_F(NavMeshTest, AnotherSurfaceAtTheSamePlaceIsAcceptedAndNotLinked)
{
    dynamic_array<uint8_t> a = MakeFloorTile(NavFloorPlan{});
    NavFloorPlan right;
    right.tileX = 1;
    dynamic_array<uint8_t> b = MakeFloorTile(right);
    dynamic_array<uint8_t> c = MakeFloorTile(NavFloorPlan{});
    Insert(a, 1);
    Insert(b, 2); // the neighbour cell, but another surface
    NavPolyRef cRef = Insert(c, 2);
    EXPECT_EQ(mesh->tileCount(), 3);
    EXPECT_EQ(mesh->tileRefAt(2, 0, 0), cRef);
    const dtMeshTile* tiles[4];
    // The lookup by place ignores the surface, so it finds both a and c.
    EXPECT_EQ(mesh->collectTilesAt(0, 0, tiles, 4), 2);
    // Surface 2's tiles link across their border; surface 1's tile links to none.
    const dtMeshTile* t1 = mesh->findTile(1, 0, 0);
    NavPolyRef t1Ref = mesh->tileRefAt(1, 0, 0);
    for (int32_t p = 0; p < t1->header->polygonCount; ++p)
        for (const NavLink* l = mesh->firstLink(t1Ref | NavPolyRef(p)); l != nullptr; l = mesh->link(l->next))
            EXPECT_EQ(l->side, 255) << "a link across surfaces";
    // Counts c's links on side 0, the +x border towards b. Two of its 2 × 2 polygons touch that
    // border, which gives two links.
    int border = 0;
    for (int32_t p = 0; p < 4; ++p)
        for (const NavLink* l = mesh->firstLink(cRef | NavPolyRef(p)); l != nullptr; l = mesh->link(l->next))
            border += l->side == 0 ? 1 : 0;
    EXPECT_EQ(border, 2);
}

// A reference carries the slot's salt, which changes when the tile is erased. An old reference
// therefore stops matching even after the slot is used again.
TEST_F(NavMeshTest, ErasedReferencesStopResolvingAndSaltsSkipZero)
{
    dynamic_array<uint8_t> blob = MakeFloorTile(NavFloorPlan{});
    NavPolyRef tile = Insert(blob);
    // The tile reference has polygon index 0, so OR-ing in a number gives the reference of that
    // polygon.
    const NavPolyRef poly = tile | 3;
    ASSERT_TRUE(mesh->isValidRef(poly));
    EXPECT_FALSE(mesh->isValidRef(tile | 4)); // 2 × 2 polygons
    // The null reference fails plainly, while one that points to no polygon also carries the
    // invalid-parameter bit.
    EXPECT_EQ(mesh->resolveRef(0, nullptr, nullptr), kNavFailure);
    EXPECT_EQ(mesh->resolveRef(tile | 4, nullptr, nullptr), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->polygonFlags(poly), 1u);

    unsigned char* data = nullptr;
    int32_t size = 0;
    ASSERT_EQ(mesh->eraseTile(tile, &data, &size), kNavSuccess);
    // The tile went in without kNavTileFreeData, so erasing it hands the caller's own pointer and
    // size back.
    EXPECT_EQ(data, blob.data());
    EXPECT_EQ(size, int32_t(blob.size()));
    EXPECT_EQ(mesh->tileCount(), 0);
    EXPECT_EQ(mesh->eraseTile(tile, nullptr, nullptr), kNavFailure | kNavInvalidParam);
    NavPolyRef again = Insert(blob); // the same slot, a new salt
    EXPECT_EQ(NavRefSlot(again), NavRefSlot(tile));
    EXPECT_FALSE(mesh->isValidRef(poly));
    EXPECT_EQ(mesh->polygonFlags(poly), 0u);
    EXPECT_TRUE(mesh->isValidRef(again | 3));

    // Salt 0xFFFF wraps to 1.
    NavPolyRef current = again;
    // Each round erases the tile and inserts it into the same slot, raising the salt until the
    // 16-bit limit is reached.
    while (NavRefSalt(current) != 0xFFFF)
    {
        ASSERT_EQ(mesh->eraseTile(current, nullptr, nullptr), kNavSuccess);
        current = Insert(blob);
    }
    ASSERT_EQ(mesh->eraseTile(current, nullptr, nullptr), kNavSuccess);
    current = Insert(blob);
    EXPECT_EQ(NavRefSalt(current), 1u);
}

TEST_F(NavMeshTest, OwnedBlobsAreFreedWithTheirTile)
{
    // Copies a blob into memory from navAllocate, because the mesh will free it itself. The
    // storage of a dynamic_array must not be handed over that way.
    auto owned = [](const dynamic_array<uint8_t>& blob) {
        unsigned char* copy = static_cast<unsigned char*>(navAllocate(blob.size()));
        std::memcpy(copy, blob.data(), blob.size());
        return copy;
    };
    NavFloorPlan floorPlan;
    dynamic_array<uint8_t> first = MakeFloorTile(floorPlan);
    floorPlan.tileX = 1;
    dynamic_array<uint8_t> second = MakeFloorTile(floorPlan);
    NavPolyRef ref = 0;
    ASSERT_EQ(mesh->insertTile(owned(first), int32_t(first.size()), kNavTileFreeData, 1, &ref), kNavSuccess);
    ASSERT_EQ(mesh->insertTile(owned(second), int32_t(second.size()), kNavTileFreeData, 1, nullptr), kNavSuccess);
    // Values that can't be mistaken for a result. For a tile whose blob was freed, eraseTile has
    // to overwrite them with null and 0.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    int32_t size = -1;
    ASSERT_EQ(mesh->eraseTile(ref, &data, &size), kNavSuccess);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    // The second goes with the container (the fixture checks nothing is left).
}

// Runs the same query on a tile without a tree and on one with it; both have to deliver their
// polygons in batches of at most 32.
TEST_F(NavMeshTest, BoxQueriesBatchBy32AndStayInsideTheGrid)
{
    std::vector<dynamic_array<uint8_t>> blobs;
    for (bool tree : {false, true})
    {
        NavFloorPlan floorPlan;
        floorPlan.cells = 6; // 36 polygons, cut to 33
        floorPlan.tileX = tree ? 1 : 0;
        NavTileInput in = MakeFloorInput(floorPlan);
        // 33 is the smallest count that needs a second batch: 32 and then 1.
        in.polygons.resize(33);
        // Neighbour numbers start at 1, so polygons 0 to 32 are numbers 1 to 33. Larger ones would
        // point at polygons just cut off and are cleared, while border edges keep their marking.
        for (NavTilePolygonInput& p : in.polygons)
            for (uint16_t& n : p.neighbours)
                n = n > 33 && !(n & NAV_TILE_BORDER_EDGE) ? 0 : n;
        in.buildTree = tree;
        dynamic_array<uint8_t> tile = WriteNavTile(in, kMemDynamicArray);
        NavPolyRef ref = Insert(tile);
        CountingCallback cb;
        // The box reaches from 0.1 to 7.9 within the tile's 8 units, so it stays clear of the
        // neighbouring tile.
        const float center[] = {in.boundsMin[0] + 4, 0, 4}, half[] = {3.9f, 1, 3.9f};
        EXPECT_EQ(mesh->visitPolygonsInBox(center, half, cb), kNavSuccess);
        EXPECT_EQ(cb.batches, (std::vector<int>{32, 1})) << "tree " << tree;
        // Masking off the low 16 bits removes the polygon index and leaves the tile's reference.
        EXPECT_EQ(cb.seen.back() & ~NavPolyRef(0xFFFF), ref);
        // Keeps the blob past this turn of the loop, since the mesh is queried again below.
        blobs.push_back(std::move(tile));
    }

    struct Case
    {
        const char* name;
        float center[3], half[3];
    };
    // None of these may report a polygon, yet each query still succeeds. A half size of 1e30 gives
    // tile coordinates far beyond an int, NaN fails every comparison, and a negative half size
    // puts the minimum above the maximum.
    const Case outside[] = {
        {"rows beyond the grid", {4, 0, 40}, {1, 1, 1}}, {"columns beyond the grid", {-20, 0, 4}, {1, 1, 1}},
        {"above the floor", {4, 5, 4}, {1, 1, 1}},       {"NaN centre", {__builtin_nanf(""), 0, 4}, {1, 1, 1}},
        {"inverted box", {0, 0, 0}, {1e30f, -1, 1e30f}}, {"huge box above the tiles", {0, 50, 0}, {1e30f, 1, 1e30f}},
    };
    for (const Case& c : outside)
    {
        CountingCallback cb;
        EXPECT_EQ(mesh->visitPolygonsInBox(c.center, c.half, cb), kNavSuccess) << c.name;
        EXPECT_TRUE(cb.batches.empty()) << c.name;
    }
    // Starts with nines to show that a miss writes zeros instead of leaving the point alone.
    float nearest[3] = {9, 9, 9};
    const float far[] = {4, 0, 40}, half[] = {1, 1, 1};
    EXPECT_EQ(mesh->findNearestPoly(far, half, nearest), 0u);
    EXPECT_EQ(nearest[0], 0.0f);
    EXPECT_EQ(nearest[1], 0.0f);
    EXPECT_EQ(nearest[2], 0.0f);
}

// The walk stops before the last stored node, and a tree of one node is treated as none.
TEST_F(NavMeshTest, TheTreeWalkNeverReadsTheTrailingNode)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 2;
    NavTileInput in = MakeFloorInput(floorPlan);
    in.buildTree = true;
    dynamic_array<uint8_t> blob = WriteNavTile(in, kMemDynamicArray);
    NavTileHeader& h = HeaderOf(blob);
    NavTileBVNode* nodes = reinterpret_cast<NavTileBVNode*>(blob.data() + ComputeNavTileLayout(h).treeNodes);
    // A trailing leaf covering everything would add polygon 0 again.
    NavTileBVNode& last = nodes[h.treeNodeCount - 1];
    // Index 0 makes it a leaf for polygon 0, and its bounds span the whole 16-bit range, so any
    // box would hit it if it were read. The result would then be 5 polygons instead of 4.
    last = NavTileBVNode{{0, 0, 0}, {65535, 65535, 65535}, 0};
    Insert(blob);
    CountingCallback cb;
    const float center[] = {4, 0, 4}, half[] = {8, 1, 8};
    mesh->visitPolygonsInBox(center, half, cb);
    EXPECT_EQ(cb.seen.size(), 4u);

    // One stored node is no tree at all.
    NavTileInput single = MakeFloorInput(floorPlan);
    single.tileX = 1;
    single.buildTree = true;
    single.polygons.resize(1);
    // The neighbours behind edges 1 and 2 were removed with the other polygons, so the edges must
    // not name them.
    single.polygons[0].neighbours[1] = 0;
    single.polygons[0].neighbours[2] = 0;
    dynamic_array<uint8_t> one = WriteNavTile(single, kMemDynamicArray);
    HeaderOf(one).treeNodeCount = 1;
    // Drops one node of 16 bytes, six 16-bit bounds and a 32-bit index, to keep the blob's size in
    // step with the lowered count.
    one.resize_uninitialized(one.size() - 16);
    Insert(one);
    CountingCallback none;
    const float center1[] = {12, 0, 4};
    // The box runs from x = 4 to 20. It touches all four polygons of tile 0, the left pair at
    // their edge x = 4, and covers the polygon of tile 1, which would be the fifth.
    mesh->visitPolygonsInBox(center1, half, none);
    EXPECT_EQ(none.seen.size(), 4u); // only tile 0's polygons
}

TEST_F(NavMeshTest, NearestPolygonUsesTheDetailSurface)
{
    NavFloorPlan floorPlan;
    // The floor rises by half of x, so at x = 6 the expected height is 3.
    floorPlan.height = [](float x, float) { return 0.5f * x; };
    dynamic_array<uint8_t> blob = MakeFloorTile(floorPlan);
    NavPolyRef tile = Insert(blob);
    struct Case
    {
        float center[3];
        NavPolyRef poly;
        float y;
    };
    // Polygons are numbered along x first: index = column + 2 × row. The point (6, 1) lies in
    // column 1, row 0, so it is polygon 1, and (1, 7) is polygon 2.
    const Case cases[] = {
        {{1, 0.5f, 1}, 0, 0.5f},
        {{6, 3, 1}, 1, 3},
        {{1, 0.5f, 7}, 2, 0.5f},
        {{7, 3.5f, 7}, 3, 3.5f},
    };
    const float half[] = {1, 2, 1};
    for (const Case& c : cases)
    {
        float nearest[3];
        NavPolyRef ref = mesh->findNearestPoly(c.center, half, nearest);
        EXPECT_EQ(ref, tile | c.poly) << c.center[0] << "," << c.center[2];
        EXPECT_NEAR(nearest[1], c.y, 1e-4);
        EXPECT_NEAR(nearest[0], c.center[0], 1e-4);
    }
}

TEST_F(NavMeshTest, BoxAndNearestQueriesAllocateNothing)
{
    std::vector<dynamic_array<uint8_t>> blobs;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            NavFloorPlan floorPlan;
            floorPlan.tileX = x;
            floorPlan.tileY = y;
            floorPlan.cells = 4;
            blobs.push_back(MakeFloorTile(floorPlan));
            Insert(blobs.back());
        }
    // Taken after the insertions, which do allocate, so the comparison covers the queries alone.
    const int64_t before = alloc.counts().allocations;
    CountingCallback cb;
    cb.seen.reserve(1000);
    cb.batches.reserve(100);
    const float center[] = {8, 0, 8}, half[] = {8, 1, 8};
    mesh->visitPolygonsInBox(center, half, cb);
    float nearest[3];
    for (int i = 0; i < 50; ++i)
    {
        // The points run diagonally from (0, 16) to (14.7, 1.3) and so pass over several tiles.
        const float p[] = {float(i) * 0.3f, 0.2f, 16 - float(i) * 0.3f};
        EXPECT_NE(mesh->findNearestPoly(p, half, nearest), 0u);
    }
    EXPECT_EQ(alloc.counts().allocations, before);
    // Four tiles of 4 × 4 polygons each.
    EXPECT_EQ(cb.seen.size(), 64u);
}

TEST_F(NavMeshTest, OutlinesKeepTheFirstLinksOfAnEdge)
{
    // Five narrow polygons along the +x border of the neighbour meet one
    // edge of a single wide polygon.
    NavFloorPlan wide;
    wide.cells = 1;
    dynamic_array<uint8_t> a = MakeFloorTile(wide);
    NavTileInput in;
    in.tileX = 1;
    for (int i = 0; i < 5; ++i)
    {
        float z0 = 8.0f * float(i) / 5.0f, z1 = 8.0f * float(i + 1) / 5.0f;
        // Each polygon is a strip 8 / 5 = 1.6 deep in z and 1 wide in x. Its first edge lies on x
        // = 8, the border shared with the wide polygon.
        in.vertices.insert(in.vertices.end(), {8, 0, z0, 8, 0, z1, 9, 0, z1, 9, 0, z0});
        NavTilePolygonInput p;
        p.vertexCount = 4;
        for (int k = 0; k < 4; ++k)
            p.vertices[k] = uint16_t(i * 4 + k);
        // Marks edge 0 as a border edge on side 4, which faces the +x side of tile a.
        p.neighbours[0] = NAV_TILE_BORDER_EDGE | 4;
        in.polygons.push_back(p);
    }
    in.boundsMin[0] = 8;
    in.boundsMax[0] = 16;
    in.boundsMax[2] = 8;
    dynamic_array<uint8_t> b = WriteNavTile(in, kMemDynamicArray);
    NavPolyRef aRef = Insert(a);
    NavPolyRef bRef = Insert(b);
    float vertices[18];
    NavPolyRef neighbours[4 * 4];
    // There is room for four neighbours per edge, one fewer than the five strips. The return value
    // is the number of corners.
    ASSERT_EQ(mesh->polygonOutline(aRef, vertices, neighbours, 4), 4);
    EXPECT_EQ(vertices[6], 8.0f); // third corner (8, 0, 8)
    // Edge 2 is the +x border: the first four found in polygon order, but
    // the list runs newest first.
    std::vector<NavPolyRef> row(neighbours + 8, neighbours + 12);
    EXPECT_EQ(row, (std::vector<NavPolyRef>{bRef | 3, bRef | 2, bRef | 1, bRef | 0}));
    // Edge 0 of the wide polygon has no tile beside it, so its entries are zero.
    EXPECT_EQ(neighbours[0], 0u);
    // A connection reference yields no outline, and the call returns 0.
    EXPECT_EQ(mesh->polygonOutline(NavConnectionRef(1, 0), vertices, neighbours, 4), 0);
}
} // namespace
