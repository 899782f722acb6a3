// The local queries: corners, sliding, ray casts, local polygons and wall
// segments, against shapely where a peer can say more, and without
// allocating.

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

// Reference to cell (i, j) of a floor with n cells a side, counted row by row along x: with n = 3,
// cell (2, 1) is polygon 5. The OR only works because tile is the reference to polygon 0, whose
// index bits are all clear.
NavPolyRef At(NavPolyRef tile, int n, int i, int j)
{
    return tile | NavPolyRef(j * n + i);
}

// The bottom row and the right column of a 3 × 3 floor of 3-unit cells.
std::vector<NavPolyRef> BendCorridor(NavPolyRef t)
{
    return {At(t, 3, 0, 0), At(t, 3, 1, 0), At(t, 3, 2, 0), At(t, 3, 2, 1), At(t, 3, 2, 2)};
}

NavFloorPlan NineCells()
{
    NavFloorPlan floorPlan;
    floorPlan.tileSize = 9.0f;
    floorPlan.cells = 3;
    return floorPlan;
}

// Walks findCorners through one polygon, a bend, short buffers, a broken corridor and an invalid
// one. The output buffers are shared between the calls, so each check must come before the next
// call overwrites them.
TEST_F(NavQueryTest, FindCornersCases)
{
    NavPolyRef t = Floor(NineCells());
    float pts[8 * 3];
    uint8_t flags[8];
    NavPolyRef refs[8];
    int n = 0;
    const float a[3] = {1, 0, 1}, b[3] = {2, 0, 2};

    // One polygon: start then end; start equal to end: only the end.
    EXPECT_EQ(query->findCorners(a, b, &t, 1, pts, flags, refs, &n, 8), kNavSuccess);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(flags[0], kNavCornerStart);
    EXPECT_EQ(refs[0], t);
    EXPECT_EQ(flags[1], kNavCornerEnd);
    // The end corner carries reference 0 when the goal is reached; in the broken corridor below it
    // names the last polygon reached instead.
    EXPECT_EQ(refs[1], 0u);
    EXPECT_EQ(std::memcmp(&pts[3], b, sizeof(b)), 0);
    EXPECT_EQ(query->findCorners(a, a, &t, 1, pts, flags, refs, &n, 8), kNavSuccess);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(flags[0], kNavCornerEnd);

    // A bending corridor: the inner corner; capacity 2 stops after it.
    std::vector<NavPolyRef> bend = BendCorridor(t);
    // The corridor covers z 0..3 along the bottom and x 6..9 up the right side. A straight line
    // from s to e would leave it at (3, 3), so the shortest way turns at (6, 3).
    const float s[3] = {1.5f, 0, 1.5f}, e[3] = {7.5f, 0, 7.5f};
    EXPECT_EQ(query->findCorners(s, e, bend.data(), 5, pts, flags, refs, &n, 8), kNavSuccess);
    ASSERT_EQ(n, 3);
    EXPECT_FLOAT_EQ(pts[3], 6.0f);
    EXPECT_FLOAT_EQ(pts[5], 3.0f);
    // A plain turn has no flag set; only the start, the end and connection entrances are marked.
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(query->findCorners(s, e, bend.data(), 5, pts, flags, refs, &n, 2), kNavSuccess | kNavBufferTooSmall);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(flags[0], kNavCornerStart);
    EXPECT_FLOAT_EQ(pts[3], 6.0f);

    // Capacity 0 writes nothing; a broken path ends at the boundary, partial.
    pts[0] = -7.0f;
    // The -7 put into pts just before shows that the refused call left the buffer alone, while the
    // count is still set to 0.
    EXPECT_EQ(query->findCorners(s, e, bend.data(), 5, pts, flags, refs, &n, 0), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(pts[0], -7.0f);
    EXPECT_EQ(n, 0);
    // Cells (0, 0) and (2, 2) share no edge, so there is no way through from the first to the
    // second, and the answer stops on the first.
    const NavPolyRef broken[2] = {At(t, 3, 0, 0), At(t, 3, 2, 2)};
    EXPECT_EQ(query->findCorners(s, e, broken, 2, pts, flags, refs, &n, 8), kNavSuccess | kNavPartialResult);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(refs[1], At(t, 3, 0, 0));
    const NavPolyRef nothing = 0;
    EXPECT_EQ(query->findCorners(s, e, &nothing, 1, pts, flags, refs, &n, 8), kNavFailure | kNavInvalidParam);
}

// Two floors joined only by an off-mesh connection: the corridor a, c, b is first given by hand to
// findCorners and then has to come out of a search.
TEST_F(NavQueryTest, FindCornersEntersAConnectionAtOnce)
{
    NavFloorPlan left, right;
    right.tileX = 3; // apart: only the connection joins them
    NavPolyRef a = Floor(left), b = Floor(right);
    OffMeshConnectionParams p;
    const float s[3] = {2, 0, 2}, e[3] = {26, 0, 2};
    std::memcpy(p.start, s, sizeof(s));
    std::memcpy(p.end, e, sizeof(e));
    p.radius = 0.5f;
    p.flags = 1;
    NavPolyRef c = mesh->addOffMeshConnection(p);
    ASSERT_NE(c, 0u);
    const NavOffMeshConnection* rec = mesh->offMeshConnectionByRef(c);
    // The hand-made corridor is valid only if the connection attached to exactly these two
    // polygons, so this is asserted before the path is built.
    ASSERT_EQ(rec->polygons[0], a);
    ASSERT_EQ(rec->polygons[1], b);
    const NavPolyRef path[3] = {a, c, b};
    const float end[3] = {27, 0, 3};
    float pts[8 * 3];
    uint8_t flags[8];
    NavPolyRef refs[8];
    int n = 0;
    // Starting exactly on the connection's snapped entrance makes the start and the first corner
    // the same point. The result must then open with the connection's corner, not with a separate
    // start corner.
    EXPECT_EQ(query->findCorners(rec->snapped[0], end, path, 3, pts, flags, refs, &n, 8), kNavSuccess);
    ASSERT_GE(n, 2);
    EXPECT_EQ(flags[0], kNavCornerOffMesh);
    EXPECT_EQ(refs[0], c);
    EXPECT_EQ(std::memcmp(pts, rec->snapped[0], sizeof(float) * 3), 0);
    EXPECT_EQ(flags[n - 1], kNavCornerEnd);
    // A search across them uses the connection.
    std::vector<NavPolyRef> found;
    EXPECT_EQ(Search(a, b, s, end, found, filter), kNavSuccess);
    EXPECT_EQ(found, std::vector<NavPolyRef>(path, path + 3));
}

// Moves from (2, 2) towards targets inside and outside the floor. Besides the final position, the
// visited polygons must form a chain from the start polygon in which each is linked to the one
// before it.
TEST_F(NavQueryTest, SlideAlongSurfaceStopsAtWalls)
{
    NavFloorPlan floorPlan; // 8 × 8 in 2 × 2 cells, walls all round
    NavPolyRef t = Floor(floorPlan);
    const float start[3] = {2, 0, 2};
    const struct
    {
        float target[3];
        float expect[3];
    } cases[] = {
        {{12, 0, 2}, {8, 0, 2}},   // through the +x wall: its nearest point
        {{6, 0, 6}, {6, 0, 6}},    // inside: the target itself
        {{-3, 0, 11}, {0, 0, 8}},  // past a corner
        {{3, 0, -5}, {3, 0, 0}},   // through the -z wall of the start polygon
    };
    for (const auto& c : cases)
    {
        float out[3];
        NavPolyRef visited[8];
        int n = 0;
        EXPECT_EQ(query->slideAlongSurface(t, start, c.target, filter, out, visited, &n, 8), kNavSuccess);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expect[k], 1e-5f) << c.target[0] << " " << c.target[2];
        ASSERT_GE(n, 1);
        EXPECT_EQ(visited[0], t);
        for (int i = 1; i < n; ++i)
            EXPECT_TRUE(Linked(visited[i - 1], visited[i]));
    }
    float out[3];
    int n = 0;
    NavPolyRef visited[1];
    const float far[3] = {6, 0, 6};
    // The target lies in the diagonally opposite cell, so the move visits more than one polygon;
    // with room for one, the call still succeeds but reports the short buffer.
    EXPECT_EQ(query->slideAlongSurface(t, start, far, filter, out, visited, &n, 1), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 1);
    dtQueryFilter none;
    none.includeFlags = 0;
    // A start polygon the filter refuses gives a plain failure, while the reference 0 below also
    // sets the invalid parameter bit.
    EXPECT_EQ(query->slideAlongSurface(t, start, far, none, out, visited, &n, 1), kNavFailure);
    EXPECT_EQ(query->slideAlongSurface(0, start, far, filter, out, visited, &n, 1), kNavFailure | kNavInvalidParam);
}

TEST_F(NavQueryTest, CastRayCases)
{
    NavTileInput in = MakeFloorInput(NavFloorPlan{});
    in.polygons[1].area = 1; // cell (1, 0) refused below
    NavPolyRef t = Tile(in);
    dtQueryFilter groundOnly;
    groundOnly.includeFlags = 1;
    groundOnly.areaCosts[0] = 2.0f;
    NavRayHit hit;
    NavPolyRef path[8];
    int n = 0;

    // The ray passes through (4, 4), where all four cells meet, so which cells lie between is a
    // matter of rounding; only the first and last polygon of the path are checked.
    const float a[3] = {1, 0, 1}, b[3] = {7, 0, 7};
    EXPECT_EQ(query->castRay(t, a, b, filter, &hit, path, &n, 8), kNavSuccess);
    // A ray that reaches its end reports t = 1 and a zero normal, since no wall was hit.
    EXPECT_EQ(hit.t, 1.0f);
    EXPECT_EQ(hit.normal[0], 0.0f);
    EXPECT_EQ(hit.normal[2], 0.0f);
    EXPECT_EQ(path[0], t);
    EXPECT_EQ(path[n - 1], At(t, 2, 1, 1));

    // Against the +x wall: the exit parameter and the edge's normal.
    const float c[3] = {1, 0, 6}, d[3] = {11, 0, 6};
    EXPECT_EQ(query->castRay(At(t, 2, 0, 1), c, d, filter, &hit, path, &n, 8), kNavSuccess);
    // The ray is 10 long from x = 1 and the wall stands at x = 8, so it stops after 7 / 10.
    EXPECT_NEAR(hit.t, 0.7f, 1e-6f);
    EXPECT_FLOAT_EQ(hit.normal[0], -1.0f);
    EXPECT_FLOAT_EQ(hit.normal[2], 0.0f);
    EXPECT_EQ(hit.lastPolygon, At(t, 2, 1, 1));
    EXPECT_EQ(hit.nextPolygon, 0u);
    EXPECT_EQ(n, 2);

    // Through a refused polygon: stops at its edge, naming it next; the cost
    // is the crossed share times the area cost times the length.
    const float e[3] = {1, 0, 2}, f[3] = {7, 0, 2};
    EXPECT_EQ(query->castRay(t, e, f, groundOnly, &hit, path, &n, 8), kNavSuccess);
    // From x = 1 to 7 the shared edge at x = 4 is half way, which makes the cost 0.5 * 2 * 6 = 6.
    EXPECT_NEAR(hit.t, 0.5f, 1e-6f);
    EXPECT_EQ(hit.lastPolygon, t);
    EXPECT_EQ(hit.nextPolygon, At(t, 2, 1, 0));
    EXPECT_NEAR(hit.pathCost, 0.5f * 2.0f * 6.0f, 1e-5f);

    // A full path buffer sets the bit; a bad start is refused.
    EXPECT_EQ(query->castRay(t, a, b, filter, &hit, path, &n, 1), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(query->castRay(0, a, b, filter, &hit, path, &n, 8), kNavFailure | kNavInvalidParam);
}

TEST_F(NavQueryTest, CastRayThroughALinkCycleStops)
{
    // B's far edge leads back into A: the walk would go round for ever.
    NavTileInput in = MakePolygonsInput(0, 0,
                                        {{0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0}, {4, 0, 0, 4, 0, 4, 8, 0, 4, 8, 0, 0}},
                                        true);
    // Neighbours are stored as polygon index + 1, so 2 means B and 1 means A. Edge 2 is the +x
    // side of both squares, so the ray leaves B at x = 8 and finds itself back in A.
    in.polygons[0].neighbours[2] = 2;
    in.polygons[1].neighbours[2] = 1;
    NavPolyRef t = Tile(in);
    const float a[3] = {1, 0, 2}, b[3] = {20, 0, 2};
    NavRayHit hit;
    NavPolyRef path[16];
    int n = 0;
    NavStatus s = query->castRay(t, a, b, filter, &hit, path, &n, 16);
    // Only the failure bit is compared, so any detail bits may come with it.
    EXPECT_EQ(s & kNavFailure, kNavFailure);
    // The buffer holds 16, so a count of at most 3 shows that the walk ended early and not because
    // the path was full.
    EXPECT_LE(n, 3);
}

TEST_F(NavQueryTest, CollectLocalPolygonsCases)
{
    NavFloorPlan floorPlan;
    NavPolyRef t = Floor(floorPlan);
    NavPolyRef refs[16], parents[16];
    int n = 0;
    const float centre[3] = {2, 0, 2};
    // Radius 0 keeps the start polygon alone, and it has no parent; radius 100 takes in all four
    // cells.
    EXPECT_EQ(query->collectLocalPolygons(t, centre, filter, refs, parents, &n, 16, 0.0f), kNavSuccess);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(refs[0], t);
    EXPECT_EQ(parents[0], 0u);
    EXPECT_EQ(query->collectLocalPolygons(t, centre, filter, refs, parents, &n, 16, 100.0f), kNavSuccess);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(query->collectLocalPolygons(t, centre, filter, refs, parents, &n, 2, 100.0f),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 2);
    // Zero capacity counts here as a buffer that is too small and still succeeds, unlike
    // findCorners, which refuses it.
    EXPECT_EQ(query->collectLocalPolygons(t, centre, filter, refs, parents, &n, 0, 100.0f),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 0);
}

TEST_F(NavQueryTest, CollectLocalPolygonsLeavesStackedFloorsOut)
{
    // A stair round a square: A, B, C, D climbing, then E right above A.
    auto square = [](float x, float z, float y) {
        // The corners run from the low x, low z corner along -x, +z, +x and -z, which gives the
        // edge numbers used below.
        return std::vector<float>{x, y, z, x, y, z + 4, x + 4, y, z + 4, x + 4, y, z};
    };
    NavTileInput in = MakePolygonsInput(0, 0,
                                        {square(0, 0, 0), square(4, 0, 1), square(4, 4, 2), square(0, 4, 3),
                                         square(0, 0, 4)},
                                        true);
    // Edges: 0 the -x side, 1 +z, 2 +x, 3 -z.
    in.polygons[0].neighbours[2] = 2;
    in.polygons[1].neighbours[0] = 1;
    in.polygons[1].neighbours[1] = 3;
    in.polygons[2].neighbours[3] = 2;
    in.polygons[2].neighbours[0] = 4;
    in.polygons[3].neighbours[2] = 3;
    // D's -z side leads up to E (index 4, stored as 5), the only way to E, so the chain A, B, C,
    // D, E follows the links although E covers the same x-z square as A.
    in.polygons[3].neighbours[3] = 5;
    in.polygons[4].neighbours[1] = 4;
    NavPolyRef t = Tile(in);
    NavPolyRef refs[16];
    int n = 0;
    const float centre[3] = {2, 0, 2};
    // The radius of 100 takes in everything, so distance cannot be what drops E; only its overlap
    // with A in x-z can. The parents are optional and left out here.
    EXPECT_EQ(query->collectLocalPolygons(t, centre, filter, refs, nullptr, &n, 16, 100.0f), kNavSuccess);
    std::vector<NavPolyRef> got(refs, refs + n);
    EXPECT_EQ(got, (std::vector<NavPolyRef>{t, t | 1, t | 2, t | 3}));
}

// A border edge only half covered by the next tile must be split: a portal where the neighbour
// lies and a wall for the rest.
TEST_F(NavQueryTest, WallSegmentsOfAHalfCoveredBorder)
{
    NavFloorPlan wide;
    wide.cells = 1;
    NavPolyRef w = Floor(wide);
    // One polygon east of it covering z 0..4 of its 8-long +x edge.
    NavTileInput half = MakePolygonsInput(1, 0, {{8, 0, 0, 8, 0, 4, 12, 0, 4, 12, 0, 0}}, true);
    // Edge 0 is the polygon's -x side at x = 8. It has to be marked as a border edge for the tile
    // to link to w across the boundary.
    half.polygons[0].neighbours[0] = uint16_t(NAV_TILE_BORDER_EDGE | 4);
    NavPolyRef h = Tile(half);
    float seg[16 * 6];
    NavPolyRef segRefs[16];
    int n = 0;
    ASSERT_EQ(query->polygonWallSegments(w, filter, seg, segRefs, &n, 16), kNavSuccess);
    // Three whole walls, and the +x edge in two pieces: z 0..4 leading to h and z 4..8 as wall.
    ASSERT_EQ(n, 5);
    int portals = 0;
    for (int i = 0; i < n; ++i)
    {
        const float* s = &seg[i * 6];
        if (segRefs[i] == h)
        {
            ++portals;
            EXPECT_NEAR(s[0], 8.0f, 1e-5f);
            // The order of a segment's two ends is not assumed, hence the larger and smaller z.
            // The split point at 4 has a wider tolerance than the outer ends.
            EXPECT_NEAR(std::fmax(s[2], s[5]), 4.0f, 0.05f);
            EXPECT_NEAR(std::fmin(s[2], s[5]), 0.0f, 1e-5f);
        }
        else if (s[0] == 8.0f && s[3] == 8.0f)
        {
            EXPECT_EQ(segRefs[i], 0u);
            EXPECT_NEAR(std::fmax(s[2], s[5]), 8.0f, 1e-5f);
            EXPECT_NEAR(std::fmin(s[2], s[5]), 4.0f, 0.05f);
        }
    }
    EXPECT_EQ(portals, 1);
    // Walls only: the covered half is left out.
    ASSERT_EQ(query->polygonWallSegments(w, filter, seg, nullptr, &n, 16), kNavSuccess);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(query->polygonWallSegments(w, filter, seg, nullptr, &n, 2), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 2);
    // Inside a tile: an admitted neighbour is no wall, a refused one is.
    NavFloorPlan grid;
    // Keeps this floor away from the tiles already placed in rows 0, so its outer edges stay
    // walls.
    grid.tileY = 2;
    NavTileInput g = MakeFloorInput(grid);
    g.polygons[1].area = 1;
    NavPolyRef gt = Tile(g);
    dtQueryFilter groundOnly;
    groundOnly.includeFlags = 1;
    ASSERT_EQ(query->polygonWallSegments(gt, groundOnly, seg, nullptr, &n, 16), kNavSuccess);
    EXPECT_EQ(n, 3); // two outer edges and the refused neighbour
    ASSERT_EQ(query->polygonWallSegments(gt, groundOnly, seg, segRefs, &n, 16), kNavSuccess);
    // With room for references, the open edge to the admitted neighbour is returned too, next to
    // the three walls.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(query->polygonWallSegments(0, filter, seg, segRefs, &n, 16), kNavFailure | kNavInvalidParam);
}

// Corners against the Euclidean shortest path inside the corridor's union
// (a visibility graph the peer builds with shapely), and the ray's t against
// the segment's crossing of the passable union.
TEST_F(NavQueryTest, CornersAndRaysMatchShapelyPeer)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 4;
    NavPolyRef t = Floor(floorPlan);
    std::mt19937 rng(225);
    const std::string in = navtest::PeerOutput("local_in.txt"), out = navtest::PeerOutput("local_out.txt");
    struct Case
    {
        std::vector<NavPolyRef> corridor;
        float a[3], b[3];
    };
    std::vector<Case> cases;
    // The cells are 2 units wide, so this keeps both ends at least 0.2 from any cell edge; the end
    // point adds 6 to land in cell (3, 3).
    std::uniform_real_distribution<float> inCell(0.2f, 1.8f);
    {
        // The inner block closes the file before the peer runs, so that everything written has
        // reached it.
        std::ofstream f(in);
        for (int k = 0; k < 12; ++k)
        {
            // A monotone staircase of cells from (0, 0) to (3, 3).
            Case c;
            int i = 0, j = 0;
            c.corridor.push_back(At(t, 4, 0, 0));
            while (i < 3 || j < 3)
            {
                // At the top row the step must go right and at the last column it must go up;
                // otherwise a random bit decides. Each corridor is therefore six steps and seven
                // cells long.
                bool right = j == 3 || (i < 3 && rng() % 2 == 0);
                (right ? i : j)++;
                c.corridor.push_back(At(t, 4, i, j));
            }
            c.a[0] = inCell(rng);
            c.a[1] = 0.0f;
            c.a[2] = inCell(rng);
            c.b[0] = 6.0f + inCell(rng);
            c.b[1] = 0.0f;
            c.b[2] = 6.0f + inCell(rng);
            f << "path " << c.a[0] << " " << c.a[2] << " " << c.b[0] << " " << c.b[2];
            for (NavPolyRef r : c.corridor)
            {
                float v[6 * 3];
                int nv = mesh->polygonOutline(r, v, nullptr, 0);
                f << " |";
                for (int q = 0; q < nv; ++q)
                    f << " " << v[q * 3] << " " << v[q * 3 + 2];
            }
            f << "\n";
            cases.push_back(c);
        }
    }
    ASSERT_TRUE(navtest::RunPeer("corridor " + in + " " + out));
    std::ifstream answers(out);
    for (const Case& c : cases)
    {
        std::string line;
        // The peer answers with one line per case, in the order written, as x z pairs of the
        // corners.
        ASSERT_TRUE(static_cast<bool>(std::getline(answers, line)));
        std::istringstream row(line);
        std::vector<float> expect;
        for (float v; row >> v;)
            expect.push_back(v);
        float pts[32 * 3];
        int n = 0;
        ASSERT_TRUE(NavSucceeded(query->findCorners(c.a, c.b, c.corridor.data(), int(c.corridor.size()), pts,
                                                    nullptr, nullptr, &n, 32)));
        // Must stop the test on a mismatch, because the loop below indexes expect by the corner
        // count.
        ASSERT_EQ(size_t(n) * 2, expect.size()) << line;
        for (int q = 0; q < n; ++q)
        {
            // The input went out with the stream's six significant digits, so a coordinate near
            // 7.8 may be off by up to 5e-6, well inside this tolerance.
            EXPECT_NEAR(pts[q * 3], expect[size_t(q) * 2], 1e-4f);
            EXPECT_NEAR(pts[q * 3 + 2], expect[size_t(q) * 2 + 1], 1e-4f);
        }
    }

    // Rays from inside the floor outward, cut by the union's boundary.
    std::uniform_real_distribution<float> anywhere(-4.0f, 12.0f), inside(0.5f, 7.5f);
    std::vector<std::vector<float>> rays;
    {
        // Opening the same file again empties it, so the path cases are gone and only rays go to
        // the peer.
        std::ofstream f(in);
        for (int k = 0; k < 40; ++k)
        {
            // The braces fix the order of the four draws from left to right, so the start always
            // takes the first two numbers.
            std::vector<float> r = {inside(rng), inside(rng), anywhere(rng), anywhere(rng)};
            rays.push_back(r);
            // The floor is given as one 8 × 8 outline, since the edges between its cells do not
            // stop a ray.
            f << "ray " << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " | 0 0 0 8 8 8 8 0\n";
        }
    }
    ASSERT_TRUE(navtest::RunPeer("corridor " + in + " " + out));
    std::ifstream tAnswers(out);
    for (const std::vector<float>& r : rays)
    {
        float expect = 0.0f;
        ASSERT_TRUE(static_cast<bool>(tAnswers >> expect));
        const float a[3] = {r[0], 0, r[1]}, b[3] = {r[2], 0, r[3]}, ext[3] = {0.1f, 1, 0.1f};
        NavPolyRef start = 0;
        float q[3];
        query->findNearestPoly(a, ext, filter, &start, q);
        ASSERT_NE(start, 0u);
        NavRayHit hit;
        // The path is optional: with null and capacity 0 the cast must still succeed and give t.
        ASSERT_TRUE(NavSucceeded(query->castRay(start, a, b, filter, &hit, nullptr, nullptr, 0)));
        EXPECT_NEAR(hit.t, expect, 1e-4f) << r[0] << " " << r[1] << " -> " << r[2] << " " << r[3];
    }
}

// Runs each kind of query once on a mesh of two tiles and compares the allocator's count before
// and after. All result buffers are local arrays, so only the query object could add to the count.
TEST_F(NavQueryTest, WarmQueriesAllocateNothing)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 4;
    NavPolyRef t = Floor(floorPlan);
    NavFloorPlan next = floorPlan;
    next.tileX = 1;
    NavPolyRef u = Floor(next);
    const float a[3] = {1, 0, 1}, b[3] = {15, 0, 7}, ext[3] = {1, 1, 1};
    std::vector<NavPolyRef> path;
    // Polygon 15 is cell (3, 3) of the second tile, the one holding b, so the first search already
    // crosses the tile boundary.
    ASSERT_EQ(Search(t, u | 15, a, b, path, filter), kNavSuccess); // warm; the vector grows here
    const int64_t before = alloc.counts().allocations;
    NavPolyRef refs[64];
    NavPolyRef parents[64];
    float pts[64 * 3], seg[64 * 6], out[3];
    uint8_t flags[64];
    int n = 0, count = 0;
    NavRayHit hit;
    NavPolyRef nearest = 0;
    query->findNearestPoly(a, ext, filter, &nearest, out);
    query->beginPathSearch(t, u | 15, a, b, filter);
    // Runs the search in slices of 4 until the in-progress bit clears; only then may it be
    // finished and its path copied out for findCorners.
    while ((query->continuePathSearch(4, nullptr) & kNavInProgress) != 0)
    {
    }
    query->finishPathSearch(&count);
    query->copySearchResult(refs, &count, 64);
    // refs is the corridor being read here, so the corner references go to parents; the later
    // calls are free to overwrite both.
    query->findCorners(a, b, refs, count, pts, flags, parents, &n, 64);
    query->slideAlongSurface(t, a, b, filter, out, refs, &n, 64);
    query->castRay(t, a, b, filter, &hit, refs, &n, 64);
    query->collectLocalPolygons(t, a, filter, refs, parents, &n, 64, 5.0f);
    query->polygonWallSegments(t, filter, seg, refs, &n, 64);
    EXPECT_EQ(alloc.counts().allocations, before);
}

TEST_F(NavQueryTest, QueryCreationFailsCleanly)
{
    // The object, two pools of three blocks and the open list: any one
    // failing gives null and frees the rest (the fixture checks live == 0).
    for (int failAt = 0; failAt < 8; ++failAt)
    {
        alloc.counts().failAllocateAfter = failAt;
        dtNavMeshQuery* q = dtNavMeshQuery::createQuery(mesh, 128);
        // Put back at once, so that nothing after the creation call is made to fail.
        alloc.counts().failAllocateAfter = -1;
        EXPECT_EQ(q, nullptr) << failAt;
        // After a failed creation this passes null, which destroyQuery has to accept.
        dtNavMeshQuery::destroyQuery(q);
    }
    // Letting eight allocations through must be enough. If creation came to need a ninth, this
    // would give null and show that the loop above has to grow.
    alloc.counts().failAllocateAfter = 8;
    dtNavMeshQuery* q = dtNavMeshQuery::createQuery(mesh, 128);
    alloc.counts().failAllocateAfter = -1;
    EXPECT_NE(q, nullptr);
    dtNavMeshQuery::destroyQuery(q);
}
} // namespace
