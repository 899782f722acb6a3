// Links across tile borders: portals, heights, diagonal codes, short
// overlaps and the four-neighbour limit.

#include <gtest/gtest.h>

#include <functional>

#include "tests/Runtime/Navigation/NavMeshFixture.h"

namespace
{
using navtest::NavMeshTest;

// Side 255 marks links between polygons of the same tile. Dropping them leaves the links across
// borders, in their original order, which the tests rely on.
std::vector<NavLink> BorderLinks(const std::vector<NavLink>& links)
{
    std::vector<NavLink> out;
    for (const NavLink& l : links)
        if (l.side != 255)
            out.push_back(l);
    return out;
}

TEST_F(NavMeshTest, PortalsCoverTheSharedPartOfAnEdge)
{
    // One polygon covers the whole first tile, while the second has four, two of them along the
    // shared border at x 8.
    NavFloorPlan one;
    one.cells = 1;
    NavFloorPlan two;
    two.tileX = 1;
    two.cells = 2;
    dynamic_array<uint8_t> a = MakeFloorTile(one), b = MakeFloorTile(two);
    NavPolyRef aRef = Insert(a), bRef = Insert(b);
    // The wide polygon's +x edge runs from z 8 to z 0 and meets two polygons.
    std::vector<NavLink> links = BorderLinks(LinksOf(aRef));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].target, bRef | 2); // newest first
    // bmin and bmax give the covered part of the edge in 255ths, counted from its start at z 8.
    // The neighbour over z 8 to 4 gets 0 to 127, as half of 255 is cut down to 127, and the one
    // over z 4 to 0 gets 127 to 255.
    EXPECT_EQ(links[0].bmin, 0);
    EXPECT_EQ(links[0].bmax, 127);
    EXPECT_EQ(links[1].target, bRef | 0);
    EXPECT_EQ(links[1].bmin, 127);
    EXPECT_EQ(links[1].bmax, 255);
    EXPECT_EQ(links[1].edge, 2);
    EXPECT_EQ(links[1].side, 0);
    // Each narrow polygon's -x edge lies wholly on the wide one.
    std::vector<NavLink> back = BorderLinks(LinksOf(bRef | 0));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].target, aRef);
    EXPECT_EQ(back[0].bmin, 0);
    EXPECT_EQ(back[0].bmax, 255);
    // Seen from the other tile the same border is side 4, the opposite of side 0.
    EXPECT_EQ(back[0].side, 4);

    // Erasing the wide tile takes the links on both sides away.
    ASSERT_EQ(mesh->eraseTile(aRef, nullptr, nullptr), kNavSuccess);
    // The second tile was not touched itself; the erase has to clear the links that pointed into
    // the removed tile, or they would dangle.
    EXPECT_TRUE(BorderLinks(LinksOf(bRef | 0)).empty());
}

TEST_F(NavMeshTest, HeightStepsLinkOnlyWithinOneCellSize)
{
    struct Case
    {
        const char* name;
        std::function<float(float, float)> height;
        bool linked;
    };
    // Steps of 0.19 and 0.21 lie on either side of the limit. The slope runs from -1 at z 0 to 1
    // at z 8, so both its ends are too far off, but it passes the level edge at z 4 and that is
    // enough for a link.
    const Case cases[] = {
        {"level", nullptr, true},
        {"step of 0.19", [](float, float) { return 0.19f; }, true},
        {"step of 0.21", [](float, float) { return 0.21f; }, false},
        {"step of -0.5", [](float, float) { return -0.5f; }, false},
        {"crossing slope", [](float, float z) { return (z - 4.0f) * 0.25f; }, true},
    };
    for (const Case& c : cases)
    {
        // A mesh of its own for each case, so the tiles of the last case do not occupy the same
        // places.
        dtNavMesh* local = dtNavMesh::create();
        local->initialize(mesh->params());
        NavFloorPlan left, right;
        left.cells = 1;
        right.cells = 1;
        right.tileX = 1;
        right.height = c.height;
        dynamic_array<uint8_t> a = MakeFloorTile(left), b = MakeFloorTile(right);
        NavPolyRef aRef = 0;
        ASSERT_EQ(local->insertTile(a.data(), int32_t(a.size()), 0, 1, &aRef), kNavSuccess);
        ASSERT_EQ(local->insertTile(b.data(), int32_t(b.size()), 0, 1, nullptr), kNavSuccess);
        int border = 0;
        // With one polygon in the tile, its list holds all the tile's links; side 0 picks those
        // over the +x border.
        for (const NavLink* l = local->firstLink(aRef); l != nullptr; l = local->link(l->next))
            border += l->side == 0 ? 1 : 0;
        EXPECT_EQ(border, c.linked ? 1 : 0) << c.name;
        dtNavMesh::destroy(local);
    }
}

TEST_F(NavMeshTest, DiagonalCodesNeverLink)
{
    // Every border edge of the first tile says "corner side 1".
    NavFloorPlan floorPlan;
    floorPlan.cells = 1;
    NavTileInput in = MakeFloorInput(floorPlan);
    // Only edges already marked as border are recoded.
    for (uint16_t& n : in.polygons[0].neighbours)
        if (n & NAV_TILE_BORDER_EDGE)
            n = NAV_TILE_BORDER_EDGE | 1;
    dynamic_array<uint8_t> a = WriteNavTile(in, kMemDynamicArray);
    NavFloorPlan corner = floorPlan, beside = floorPlan;
    corner.tileX = 1;
    corner.tileY = 1;
    beside.tileX = 1;
    NavTileInput cornerIn = MakeFloorInput(corner);
    // 5 is the side opposite 1, so the two corner tiles name each other correctly and a missing
    // link cannot be blamed on codes that do not match.
    for (uint16_t& n : cornerIn.polygons[0].neighbours)
        if (n & NAV_TILE_BORDER_EDGE)
            n = NAV_TILE_BORDER_EDGE | 5;
    dynamic_array<uint8_t> c = WriteNavTile(cornerIn, kMemDynamicArray), b = MakeFloorTile(beside);
    NavPolyRef aRef = Insert(a);
    Insert(c);
    // This tile really shares the +x border and has its usual codes, but the first tile's edge
    // there now says 1 instead of 0.
    Insert(b);
    // No filter is needed, since a single polygon has no links inside its tile either.
    EXPECT_TRUE(LinksOf(aRef).empty());
}

TEST_F(NavMeshTest, OverlapsShorterThanTwoHundredthsNeverLink)
{
    struct Case
    {
        float overlap;
        bool linked;
    };
    // The overlaps lie on either side of 0.02: the second polygon starts at z 7.985 or 7.97, and
    // the first tile ends at 8.
    for (Case c : {Case{0.015f, false}, Case{0.03f, true}})
    {
        dtNavMesh* local = dtNavMesh::create();
        local->initialize(mesh->params());
        NavFloorPlan floorPlan;
        floorPlan.cells = 1;
        dynamic_array<uint8_t> a = MakeFloorTile(floorPlan);
        // One polygon beside the tile whose -x edge reaches `overlap` into
        // the z range of the first tile's +x edge.
        const float z0 = 8.0f - c.overlap;
        NavTileInput in = MakePolygonsInput(1, 0, {{8, 0, z0, 8, 0, 9, 9, 0, 9, 9, 0, z0}}, false);
        // Edge 0 runs from the first vertex to the second, both at x 8, and so is the one facing
        // the first tile. It is marked as a border toward side 4 by hand.
        in.polygons[0].neighbours[0] = NAV_TILE_BORDER_EDGE | 4;
        dynamic_array<uint8_t> b = WriteNavTile(in, kMemDynamicArray);
        NavPolyRef aRef = 0;
        ASSERT_EQ(local->insertTile(a.data(), int32_t(a.size()), 0, 1, &aRef), kNavSuccess);
        ASSERT_EQ(local->insertTile(b.data(), int32_t(b.size()), 0, 1, nullptr), kNavSuccess);
        int border = 0;
        for (const NavLink* l = local->firstLink(aRef); l != nullptr; l = local->link(l->next))
            border += l->side == 0 ? 1 : 0;
        EXPECT_EQ(border, c.linked ? 1 : 0) << c.overlap;
        dtNavMesh::destroy(local);
    }
}

TEST_F(NavMeshTest, AnEdgeLinksToTheFirstFourOfFiveNeighbours)
{
    NavFloorPlan floorPlan;
    floorPlan.cells = 1;
    dynamic_array<uint8_t> a = MakeFloorTile(floorPlan);
    std::vector<std::vector<float>> strips;
    for (int i = 0; i < 5; ++i)
    {
        // Five strips of 1.6 fill the 8 long edge exactly, so each of them overlaps it far beyond
        // the minimum length.
        float z0 = 1.6f * float(i), z1 = 1.6f * float(i + 1);
        strips.push_back({8, 0, z0, 8, 0, z1, 9, 0, z1, 9, 0, z0});
    }
    NavTileInput in = MakePolygonsInput(1, 0, strips, true);
    for (NavTilePolygonInput& p : in.polygons)
        p.neighbours[0] = NAV_TILE_BORDER_EDGE | 4;
    dynamic_array<uint8_t> b = WriteNavTile(in, kMemDynamicArray);
    NavPolyRef aRef = Insert(a), bRef = Insert(b);
    std::vector<NavLink> links = BorderLinks(LinksOf(aRef));
    ASSERT_EQ(links.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(links[size_t(i)].target, bRef | NavPolyRef(3 - i));
    // The fifth still links back to the wide polygon from its own side.
    EXPECT_EQ(BorderLinks(LinksOf(bRef | 4)).size(), 1u);
}

TEST(NavEdgeProfile, RunsAlongTheBorderAxisInGrowingOrder)
{
    const float points[] = {8, 1, 6, 8, 2, 3, 8, 3, 0};
    float pairs[6];
    edgeProfile(points, 3, 0, pairs);
    // For side 0 each pair is z and then height. The points come with z falling from 6 to 0, so
    // they are written backwards as (0, 3), (3, 2), (6, 1).
    EXPECT_EQ(pairs[0], 0);
    EXPECT_EQ(pairs[1], 3);
    EXPECT_EQ(pairs[4], 6);
    edgeProfile(points, 3, 2, pairs); // along x: all 8, first not below last
    // With equal ends the order is reversed too, so the first pair carries the last point's height
    // of 3.
    EXPECT_EQ(pairs[1], 3);
    // Side 3 is a diagonal and has no border axis. The array still holds the values of the call
    // before, so the zeros must have been written by this one.
    edgeProfile(points, 3, 3, pairs);
    for (float v : pairs)
        EXPECT_EQ(v, 0);
}
} // namespace
