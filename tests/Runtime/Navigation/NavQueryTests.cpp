// The query object: filtered nearest polygons, heights, portals, costs, the
// search internals and the sliced path search, against a reachability peer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/Runtime/Navigation/NavQueryFixture.h"
#include "tests/Runtime/Navigation/NavTestHelpers.h"

namespace
{
using navtest::NavQueryTest;

// Polygon (i, j) of a floor tile of n × n cells.
NavPolyRef Cell(NavPolyRef tile, int n, int i, int j)
{
    // Rows run along z and columns along x, so the index is j * n + i: cell (1, 1) of a 2 × 2
    // floor is polygon 3. A tile reference carries polygon index 0, which is why OR is enough to
    // set the index and why the bare tile reference also names cell (0, 0).
    return tile | NavPolyRef(j * n + i);
}

// Takes one query through begin, continue, finish and copy for each way a search can end. The
// order of the blocks matters, because they all share the fixture's query and each begin replaces
// the state left by the block before it.
TEST_F(NavQueryTest, PathSearchCases)
{
    NavFloorPlan a;
    a.cells = 2;
    NavPolyRef t = Floor(a);
    NavFloorPlan island;
    // Tiles 1 and 2 are never inserted, so no link leads from the first floor to this one and a
    // search towards it can only run dry.
    island.tileX = 3;
    island.cells = 2;
    NavPolyRef far = Floor(island);
    const float p0[3] = {1, 0, 1}, p1[3] = {7, 0, 7}, pFar[3] = {26, 0, 2};
    std::vector<NavPolyRef> path;

    // Start equal to end: success at once, the one reference.
    EXPECT_EQ(query->beginPathSearch(t, t, p0, p0, filter), kNavSuccess);
    // Starts at -1 so that the 1 expected below must have been written by the call.
    int count = -1;
    EXPECT_EQ(query->finishPathSearch(&count), kNavSuccess);
    EXPECT_EQ(count, 1);
    NavPolyRef one[4] = {};
    EXPECT_EQ(query->copySearchResult(one, &count, 4), kNavSuccess);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], t);

    // A start refused by the filter: plain failure.
    dtQueryFilter none;
    // With no flag admitted, the start polygon itself is refused. That gives the bare failure bit,
    // while the zero reference below also carries the invalid-parameter bit, so a caller can tell
    // the two apart.
    none.includeFlags = 0;
    EXPECT_EQ(query->beginPathSearch(t, Cell(t, 2, 1, 1), p0, p1, none), kNavFailure);
    EXPECT_EQ(query->beginPathSearch(0, t, p0, p1, filter), kNavFailure | kNavInvalidParam);

    // Unreachable: success, partial, ending where the boundary came nearest.
    EXPECT_EQ(query->beginPathSearch(t, far | 0, p0, pFar, filter), kNavInProgress);
    // The small slice spreads the search over several calls, and the guard turns a search that
    // never ends into a failed expectation instead of a hang.
    NavStatus s = kNavInProgress;
    for (int guard = 0; (s & kNavInProgress) != 0 && guard < 100; ++guard)
        s = query->continuePathSearch(2, nullptr);
    EXPECT_EQ(s, kNavSuccess);
    // The slices end in plain success; the partial bit first appears when the path is finished,
    // and the copy repeats it.
    EXPECT_EQ(query->finishPathSearch(&count), kNavSuccess | kNavPartialResult);
    NavPolyRef out[16];
    EXPECT_EQ(query->copySearchResult(out, &count, 16), kNavSuccess | kNavPartialResult);
    ASSERT_GE(count, 2);
    EXPECT_EQ(out[0], t);
    // pFar has z = 2, in the same row as cell (1, 0), which covers x 4..8 and z 0..4 and so faces
    // the island.
    EXPECT_EQ(out[count - 1], Cell(t, 2, 1, 0));

    // Capacity equal to the path length: all of it, and the too-small bit.
    ASSERT_EQ(Search(t, Cell(t, 2, 1, 1), p0, p1, path, filter), kNavSuccess);
    // The first search ran with room for 256 references and set no extra bit, so this length is
    // the true one. Repeating it with exactly that capacity shows that the too-small bit means the
    // buffer was filled, not that something was lost: a caller needs one spare slot to get a clean
    // success.
    const int length = int(path.size());
    ASSERT_GE(length, 2);
    std::vector<NavPolyRef> exact;
    EXPECT_EQ(Search(t, Cell(t, 2, 1, 1), p0, p1, exact, filter, length), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(exact, path);
    // Copying cleared the state: a second copy fails.
    EXPECT_EQ(query->copySearchResult(out, &count, 16), kNavFailure);
}

// Running out of nodes must degrade the answer, not fail it. Cells joined edge to edge put
// opposite corners of a 6 × 6 floor 11 polygons apart, more than a pool of 6 nodes can hold, so
// the goal cannot be reached.
TEST_F(NavQueryTest, SmallNodePoolStillFinishes)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 6;
    floorPlan.tileSize = 12;
    NavPolyRef t = Floor(floorPlan);
    // A second query on the same mesh, because the fixture's has 4096 nodes. The test owns it and
    // has to destroy it before the fixture tears down.
    dtNavMeshQuery* small = dtNavMeshQuery::createQuery(mesh, 6);
    ASSERT_NE(small, nullptr);
    // Cells are 12 / 6 = 2 wide, so these points lie in cells (0, 0) and (5, 5).
    const float a[3] = {1, 0, 1}, b[3] = {11, 0, 11};
    EXPECT_EQ(small->beginPathSearch(t, Cell(t, 6, 5, 5), a, b, filter), kNavInProgress);
    NavStatus s = kNavInProgress;
    for (int guard = 0; (s & kNavInProgress) != 0 && guard < 100; ++guard)
        s = small->continuePathSearch(4, nullptr);
    EXPECT_TRUE(NavSucceeded(s));
    // The bit comes together with success, so code that tests only for success would miss that the
    // path was cut short.
    EXPECT_NE(s & kNavOutOfNodes, 0u);
    int count = 0;
    EXPECT_TRUE(NavSucceeded(small->finishPathSearch(&count)));
    NavPolyRef out[16];
    // The copy has to report the shortage as well, since a caller may look at no status but the
    // last one.
    NavStatus copied = small->copySearchResult(out, &count, 16);
    EXPECT_TRUE(NavSucceeded(copied));
    EXPECT_NE(copied & kNavOutOfNodes, 0u);
    ASSERT_GE(count, 1);
    EXPECT_EQ(out[0], t);
    // Where the path stops is left open; what is fixed is that it begins at the start polygon and
    // that each step follows a real link.
    for (int i = 1; i < count; ++i)
        EXPECT_TRUE(Linked(out[i - 1], out[i]));
    dtNavMeshQuery::destroyQuery(small);
}

// A sliced search can outlive a change to the mesh. The start tile is erased between two slices,
// and the next slice has to notice.
TEST_F(NavQueryTest, ErasedStartFailsTheNextSlice)
{
    NavFloorPlan a, b;
    a.cells = b.cells = 4;
    b.tileX = 1;
    NavPolyRef ta = Floor(a);
    NavPolyRef tb = Floor(b);
    const float p0[3] = {1, 0, 1}, p1[3] = {15, 0, 7};
    ASSERT_EQ(query->beginPathSearch(ta, Cell(tb, 4, 3, 3), p0, p1, filter), kNavInProgress);
    // A budget of 1 leaves the search unfinished on purpose, as the erase must fall in the middle
    // of it.
    ASSERT_EQ(query->continuePathSearch(1, nullptr), kNavInProgress);
    ASSERT_EQ(mesh->eraseTile(ta, nullptr, nullptr), kNavSuccess);
    // Failure is final: the slice drops the in-progress bit, so polling loops end, and finishing
    // afterwards fails as well instead of returning a path through the erased tile.
    EXPECT_EQ(query->continuePathSearch(16, nullptr), kNavFailure);
    int count = 0;
    EXPECT_EQ(query->finishPathSearch(&count), kNavFailure);
}

// Finishing to a corridor ends the path at the last corridor polygon the search has a node for,
// rather than at the goal given to begin.
TEST_F(NavQueryTest, FinishToCorridorClosesOnTheLastKnownPolygon)
{
    NavFloorPlan a, island;
    a.cells = 3;
    island.tileX = 4;
    NavPolyRef t = Floor(a);
    NavPolyRef far = Floor(island);
    const float p0[3] = {1, 0, 1}, p1[3] = {7, 0, 7};
    ASSERT_EQ(query->beginPathSearch(t, Cell(t, 3, 2, 2), p0, p1, filter), kNavInProgress);
    while ((query->continuePathSearch(16, nullptr) & kNavInProgress) != 0)
    {
    }
    // No reference of this corridor has a node: failure, the state kept.
    const NavPolyRef unknown[2] = {far | 0, far | 1};
    int count = 0;
    EXPECT_EQ(query->finishPathSearchToCorridor(unknown, 2, &count), kNavFailure);
    // Only the failure bit is compared here, so an empty corridor may add detail bits without
    // breaking the test.
    EXPECT_EQ(query->finishPathSearchToCorridor(unknown, 0, &count) & kNavFailure, kNavFailure);
    // The last entry lies on the unlinked island and was never visited, so the path has to fall
    // back to the entry before it, cell (2, 0). The two refused calls above must have left the
    // search intact for this one to work.
    const NavPolyRef corridor[3] = {Cell(t, 3, 1, 0), Cell(t, 3, 2, 0), far | 0};
    EXPECT_EQ(query->finishPathSearchToCorridor(corridor, 3, &count), kNavSuccess);
    NavPolyRef out[16];
    int copied = 0;
    EXPECT_EQ(query->copySearchResult(out, &copied, 16), kNavSuccess);
    // The count given by the finish call is the one a caller sizes its buffer with, so the copy
    // has to agree with it.
    EXPECT_EQ(copied, count);
    ASSERT_GE(copied, 2);
    EXPECT_EQ(out[0], t);
    EXPECT_EQ(out[copied - 1], Cell(t, 3, 2, 0));
}

// One 8 × 8 polygon sits beside a tile of 2 × 2 cells, so the wide polygon's +x edge is shared by
// four neighbours and each portal covers just a part of it.
TEST_F(NavQueryTest, PortalsOfInternalAndBorderLinks)
{
    NavFloorPlan wide, narrow;
    wide.cells = 1;
    narrow.tileX = 1;
    narrow.cells = 4;
    NavPolyRef w = Floor(wide);
    NavPolyRef n = Floor(narrow);
    float left[3], right[3];
    // Internal link: the edge's two vertices (edge 3 of (0, 1) is the -z side).
    ASSERT_EQ(query->portalBetween(Cell(n, 4, 0, 1), Cell(n, 4, 0, 0), left, right), kNavSuccess);
    // Cell (0, 1) of the second tile covers x 8..10 and z 2..4, so the edge it shares with cell
    // (0, 0) runs along z = 2.
    EXPECT_FLOAT_EQ(left[0], 10.0f);
    EXPECT_FLOAT_EQ(left[2], 2.0f);
    EXPECT_FLOAT_EQ(right[0], 8.0f);
    EXPECT_FLOAT_EQ(right[2], 2.0f);
    // Border links: bmin / 255 and bmax / 255 along the wide polygon's +x edge
    // (z 8 down to 0), one in 1/255 taken as 0.003921569.
    int border = 0;
    bool sawQuarter = false;
    for (const NavLink* l = mesh->firstLink(w); l != nullptr; l = mesh->link(l->next))
    {
        // Side 255 marks a link inside a tile. Such a portal is the whole edge, so the bmin and
        // bmax formula below does not apply to it.
        if (l->side == 255)
            continue;
        ++border;
        ASSERT_EQ(query->portalBetween(w, l->target, left, right), kNavSuccess);
        // The edge runs from z = 8 down, so bmin 0 gives z = 8 and bmin 64 gives 8 - 8 × 64 ×
        // 0.003921569, about 5.99. The test uses the same rounded constant as the query so that
        // the floats agree.
        EXPECT_FLOAT_EQ(left[2], 8.0f - 8.0f * (float(l->bmin) * 0.003921569f));
        EXPECT_FLOAT_EQ(right[2], 8.0f - 8.0f * (float(l->bmax) * 0.003921569f));
        EXPECT_FLOAT_EQ(left[0], 8.0f);
        // A quarter of 255 is 63.75, which may be stored as 63 or 64. Seeing it proves that the
        // links carry real sub-ranges and not the full edge.
        sawQuarter = sawQuarter || (l->bmin >= 63 && l->bmin <= 64);
    }
    EXPECT_EQ(border, 4);
    EXPECT_TRUE(sawQuarter);
    // No link between them: invalid parameter.
    EXPECT_EQ(query->portalBetween(w, Cell(n, 4, 3, 3), left, right), kNavFailure | kNavInvalidParam);
}

// The surface is y = 0.25 × z, so each expected height on the ground can be read off the point's
// z.
TEST_F(NavQueryTest, HeightsOfPolygonsAndConnections)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 2;
    floorPlan.height = [](float, float z) { return 0.25f * z; };
    NavPolyRef t = Floor(floorPlan);
    // Outside every detail triangle: along the nearest edge (x = 0, z 0..4).
    const float outside[3] = {-1.0f, 0.0f, 1.0f};
    float h = 0.0f;
    EXPECT_EQ(query->polygonHeight(t, outside, &h), kNavSuccess);
    EXPECT_NEAR(h, 0.25f, 1e-5f);
    // z = 3 gives 0.75. The point's own y of 0 plays no part in the result.
    const float inside[3] = {2.0f, 0.0f, 3.0f};
    EXPECT_EQ(query->polygonHeight(t, inside, &h), kNavSuccess);
    EXPECT_NEAR(h, 0.75f, 1e-5f);
    // The floor has four polygons, so index 9 does not exist and is a bad parameter, unlike a
    // point outside the polygon, which still gets a height.
    EXPECT_EQ(query->polygonHeight(t | 9, inside, &h), kNavFailure | kNavInvalidParam);

    // A connection: the distance blend of its snapped ends.
    OffMeshConnectionParams p;
    // Both ends lie on the sloped surface (0.25 × 1 and 0.25 × 7), so each finds a polygon to snap
    // to within the radius.
    const float s[3] = {1.0f, 0.25f, 1.0f}, e[3] = {7.0f, 1.75f, 7.0f};
    std::memcpy(p.start, s, sizeof(s));
    std::memcpy(p.end, e, sizeof(e));
    p.radius = 0.5f;
    p.flags = 1;
    NavPolyRef c = mesh->addOffMeshConnection(p);
    ASSERT_NE(c, 0u);
    const NavOffMeshConnection* rec = mesh->offMeshConnectionByRef(c);
    // The end must be attached to a polygon, otherwise its snapped position would mean nothing to
    // the checks below.
    ASSERT_NE(rec->polygons[1], 0u);
    const float at[3] = {3.0f, 0.0f, 2.0f};
    auto dist = [](const float* a, const float* b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    // These are full 3D distances, y included. With ends snapped where they were given, d0 is 2.25
    // and d1 about 6.64, so the height is 0.25 + 0.253 × 1.5, about 0.63.
    float d0 = dist(at, rec->snapped[0]), d1 = dist(at, rec->snapped[1]);
    EXPECT_EQ(query->polygonHeight(c, at, &h), kNavSuccess);
    EXPECT_NEAR(h, rec->snapped[0][1] + d0 / (d0 + d1) * (rec->snapped[1][1] - rec->snapped[0][1]), 1e-5f);

    // Nearest points: a connection gives its nearer snapped end; a ground
    // polygon the position (inside) on the surface.
    float q[3];
    EXPECT_EQ(query->nearestPointOnPolygon(c, e, q), kNavSuccess);
    EXPECT_FLOAT_EQ(q[0], rec->snapped[1][0]);
    // Flipping bits 48 to 50 yields a reference that no longer matches the connection. The two
    // functions report this differently: this one with the bare failure bit, the boundary version
    // with the invalid-parameter bit too.
    EXPECT_EQ(query->nearestPointOnPolygon(c ^ (NavPolyRef(7) << 48), e, q), kNavFailure);
    EXPECT_EQ(query->nearestPointOnPolygonBoundary(c ^ (NavPolyRef(7) << 48), e, q), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(query->nearestPointOnPolygon(t, inside, q), kNavSuccess);
    EXPECT_NEAR(q[1], 0.75f, 1e-5f);
}

TEST_F(NavQueryTest, PolygonWithoutDetailTrianglesHasNoHeight)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 1;
    dynamic_array<uint8_t> blob = MakeFloorTile(floorPlan);
    NavTileLayout layout = ComputeNavTileLayout(HeaderOf(blob));
    // Patched in the blob before insertion. The floor has a single polygon, so the first detail
    // record is the one the query will read.
    reinterpret_cast<NavTilePolyDetail*>(blob.data() + layout.polyDetails)->triangleCount = 0;
    NavPolyRef t = Keep(std::move(blob));
    const float p[3] = {2.0f, 1.0f, 2.0f};
    float h = 0.0f;
    EXPECT_EQ(query->polygonHeight(t, p, &h), kNavSuccess);
    // The largest float stands for "no height" and comes with a success status, so callers have to
    // test the value and not the status.
    EXPECT_EQ(h, 3.4028235e38f);
    // The nearest point then keeps its own height.
    float q[3];
    EXPECT_EQ(query->nearestPointOnPolygon(t, p, q), kNavSuccess);
    // The marker must not leak into positions: q keeps the y of 1 that was passed in.
    EXPECT_EQ(q[1], 1.0f);
}

// Covers the two jobs of a filter: deciding which polygons may be picked, and pricing the ones
// that are.
TEST_F(NavQueryTest, FilteredNearestPolygonAndCosts)
{
    NavTileInput in = MakeFloorInput(NavFloorPlan{});
    in.polygons[0].area = 3; // cell (0, 0) in area 3
    NavPolyRef t = Tile(in);
    const float p[3] = {1.0f, 0.5f, 1.0f}, ext[3] = {4.0f, 1.0f, 4.0f};
    NavPolyRef ref = 0;
    float q[3];
    EXPECT_EQ(query->findNearestPoly(p, ext, filter, &ref, q), kNavSuccess);
    EXPECT_EQ(ref, t);
    EXPECT_FLOAT_EQ(q[1], 0.0f);
    dtQueryFilter notThree;
    // An area number is the index of its flag bit, so clearing bit 3 refuses area 3 and leaves the
    // other areas admitted. The search must then settle for a neighbouring cell inside the same
    // box.
    notThree.includeFlags = ~(1u << 3);
    EXPECT_EQ(query->findNearestPoly(p, ext, notThree, &ref, q), kNavSuccess);
    EXPECT_NE(ref, t);
    EXPECT_NE(ref, 0u);
    const float away[3] = {100, 0, 100};
    // Finding nothing is no error. The status is success and ref is overwritten with 0, so the
    // reference is what has to be tested.
    EXPECT_EQ(query->findNearestPoly(away, ext, filter, &ref, q), kNavSuccess);
    EXPECT_EQ(ref, 0u);

    dtQueryFilter costs;
    costs.areaCosts[3] = 7.0f;
    costs.areaCosts[2] = 5.0f;
    // Polygon 0 was put in area 3 and pays that area's 7; polygon 1 stays in an area whose cost is
    // still the default 1.
    EXPECT_EQ(areaCostOf(*mesh, costs, t), 7.0f);
    EXPECT_EQ(areaCostOf(*mesh, costs, t | 1), 1.0f);
    OffMeshConnectionParams own, fromArea;
    const float s[3] = {1, 0, 1}, e[3] = {7, 0, 7};
    for (OffMeshConnectionParams* c : {&own, &fromArea})
    {
        std::memcpy(c->start, s, sizeof(s));
        std::memcpy(c->end, e, sizeof(e));
        c->radius = 0.5f;
        c->area = 2;
        c->flags = 4;
    }
    // A connection's own modifier wins over its area: this one costs 3 although area 2 costs 5.
    // The other keeps the default modifier and falls back to the area's 5.
    own.costModifier = 3.0f;
    EXPECT_EQ(areaCostOf(*mesh, costs, mesh->addOffMeshConnection(own)), 3.0f);
    EXPECT_EQ(areaCostOf(*mesh, costs, mesh->addOffMeshConnection(fromArea)), 5.0f);
}

// Pins inner details that other results depend on: pool sizes, the reference hash and the first
// node's estimate.
TEST_F(NavQueryTest, SearchInternals)
{
    // Buckets: the smallest power of two not below maxNodes / 4.
    const int cases[][2] = {{1, 1}, {4, 1}, {8, 2}, {12, 4}, {13, 4}, {100, 32}, {4096, 1024}, {65535, 16384}};
    for (const auto& c : cases)
    {
        dtNavMeshQuery* q = dtNavMeshQuery::createQuery(mesh, c[0]);
        ASSERT_NE(q, nullptr);
        // For 100 nodes, 100 / 4 = 25 rounds up to 32 buckets. For a single node the quotient is
        // below 1, and one bucket is still made.
        EXPECT_EQ(q->mainPool().bucketCount(), c[1]) << c[0];
        dtNavMeshQuery::destroyQuery(q);
    }
    // 65535 in the table above is the largest accepted pool. Beyond it, or below zero, creation
    // returns null, while zero nodes still gives a query object.
    EXPECT_EQ(dtNavMeshQuery::createQuery(mesh, 65536), nullptr);
    EXPECT_EQ(dtNavMeshQuery::createQuery(mesh, -1), nullptr);
    dtNavMeshQuery* noSearch = dtNavMeshQuery::createQuery(mesh, 0);
    ASSERT_NE(noSearch, nullptr);
    dtNavMeshQuery::destroyQuery(noSearch);

    // The hash against a model of the 64-bit mix.
    const std::string out = navtest::PeerOutput("hash.txt");
    ASSERT_TRUE(navtest::RunPeer("hash " + out));
    std::ifstream in(out);
    uint64_t key = 0, expected = 0;
    int lines = 0;
    // The peer writes pairs of a reference and its expected hash, and reading stops at the first
    // pair that cannot be parsed.
    while (in >> key >> expected)
    {
        EXPECT_EQ(SearchNodePool::hashRef(key), expected) << key;
        ++lines;
    }
    // Without this minimum an empty file would skip the loop and let the test pass with nothing
    // compared.
    EXPECT_GE(lines, 8);

    // The heuristic: 0.999 × the distance from the start polygon to the end.
    NavFloorPlan floorPlan;
    floorPlan.cells = 2;
    NavPolyRef t = Floor(floorPlan);
    const float a[3] = {1, 0, 1}, b[3] = {7, 0, 7};
    ASSERT_EQ(query->beginPathSearch(t, Cell(t, 2, 1, 1), a, b, filter), kNavInProgress);
    // The start node has to be in the pool as soon as begin returns, before any slice has run.
    const SearchNode* start = query->mainPool().existingNode(t);
    ASSERT_NE(start, nullptr);
    // The start polygon covers x and z 0..4, so its point nearest to (7, 7) is (4, 4), leaving 3
    // on each axis: sqrt(18) × 0.999, about 4.24. Measuring from the start position (1, 1) would
    // give twice that. No cost has been paid yet, so the total is the estimate alone.
    EXPECT_FLOAT_EQ(start->total, 0.999f * std::sqrt(2.0f * 3.0f * 3.0f));
}

// Random floors with refused cells: every path is a chain of linked,
// admitted polygons, and whole versus partial matches the peer's
// reachability over the same graph.
TEST_F(NavQueryTest, PathsMatchReachabilityPeer)
{
    // A fixed seed gives the same floors and pairs on each run, so a failure can be repeated.
    std::mt19937 rng(222);
    std::vector<NavPolyRef> polys;
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
        {
            NavFloorPlan floorPlan;
            floorPlan.tileX = tx;
            floorPlan.tileY = ty;
            floorPlan.cells = 4;
            NavTileInput in = MakeFloorInput(floorPlan);
            for (NavTilePolygonInput& p : in.polygons)
                p.area = (rng() % 100) < 35 ? 1 : 0;
            NavPolyRef t = Tile(in);
            for (int k = 0; k < 16; ++k)
                polys.push_back(t | NavPolyRef(k));
        }
    dtQueryFilter groundOnly;
    // Bit 0 admits area 0 only, so the cells given area 1 above, about 35 in 100, act as holes.
    groundOnly.includeFlags = 1;
    std::vector<NavPolyRef> open;
    const std::string graph = navtest::PeerOutput("graph_in.txt"), answer = navtest::PeerOutput("graph_out.txt");
    {
        // The inner block closes the stream at its end, so the whole graph is on disk before the
        // peer opens it.
        std::ofstream g(graph);
        for (NavPolyRef p : polys)
        {
            if (!groundOnly.passes(mesh->polygonFlags(p)))
                continue;
            open.push_back(p);
            // Each open polygon gets its own row, so one with no open neighbour is still known to
            // the peer. Edges are written once per link and in the link's direction, just as the
            // search sees them.
            g << "n " << p << "\n";
            for (const NavLink* l = mesh->firstLink(p); l != nullptr; l = mesh->link(l->next))
                if (groundOnly.passes(mesh->polygonFlags(l->target)))
                    g << "e " << p << " " << l->target << "\n";
        }
        ASSERT_GE(open.size(), 20u);
        for (int k = 0; k < 60; ++k)
            g << "q " << open[rng() % open.size()] << " " << open[rng() % open.size()] << "\n";
    }
    ASSERT_TRUE(navtest::RunPeer("reach " + graph + " " + answer));
    // The graph file is read again for its q rows, and the peer's answers are taken in the same
    // order, one per q row.
    std::ifstream pairs(graph), results(answer);
    std::string kind;
    int checked = 0, partial = 0;
    for (std::string line; std::getline(pairs, line);)
    {
        std::istringstream row(line);
        NavPolyRef a = 0, b = 0;
        row >> kind >> a >> b;
        // Node and edge rows have no answer, so they must be skipped before the next result is
        // read or the pairing would shift.
        if (kind != "q")
            continue;
        int reachable = -1;
        results >> reachable;
        float pa[3], pb[3];
        // Projecting two far-apart points onto the polygons gives a start and an end position that
        // lie on a and b.
        query->nearestPointOnPolygon(a, std::vector<float>{0, 0, 0}.data(), pa);
        query->nearestPointOnPolygon(b, std::vector<float>{32, 0, 32}.data(), pb);
        std::vector<NavPolyRef> path;
        NavStatus s = Search(a, b, pa, pb, path, groundOnly);
        ASSERT_TRUE(NavSucceeded(s)) << std::hex << s;
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), a);
        for (size_t i = 1; i < path.size(); ++i)
        {
            EXPECT_TRUE(Linked(path[i - 1], path[i]));
            EXPECT_TRUE(groundOnly.passes(mesh->polygonFlags(path[i])));
        }
        // Both directions matter: a whole path for a pair the peer calls cut off is as wrong as a
        // partial one for a connected pair.
        EXPECT_EQ((s & kNavPartialResult) == 0, reachable == 1) << a << " -> " << b;
        if (reachable == 1)
        {
            EXPECT_EQ(path.back(), b);
        }
        partial += (s & kNavPartialResult) != 0 ? 1 : 0;
        ++checked;
    }
    // Shows that all 60 queries were read back and none was lost in parsing.
    EXPECT_EQ(checked, 60);
    EXPECT_GT(partial, 0) << "the random floors should cut some pairs apart";
}
} // namespace
