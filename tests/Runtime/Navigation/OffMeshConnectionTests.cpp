// Off-mesh connections: references, revisions, attaching and detaching.

#include <gtest/gtest.h>

#include "tests/Runtime/Navigation/NavMeshFixture.h"

namespace
{
using navtest::NavMeshTest;

// Only the endpoints and the direction vary between tests. The start's height keeps the struct's
// default, and the flags, area and user id are fixed values that the first test reads back.
OffMeshConnectionParams Jump(float sx, float sz, float ex, float ey, float ez, bool both)
{
    OffMeshConnectionParams p;
    p.start[0] = sx;
    p.start[2] = sz;
    p.end[0] = ex;
    p.end[1] = ey;
    p.end[2] = ez;
    p.radius = 0.4f;
    p.direction = both ? 1 : 0;
    p.flags = 1u << 4;
    p.area = 4;
    p.linkType = 2;
    p.userId = 99;
    return p;
}

// Looks for one target in a polygon's or a connection's links, so the tests depend neither on link
// order nor on how many other links there are.
bool HasLinkTo(const std::vector<NavLink>& links, NavPolyRef target)
{
    for (const NavLink& l : links)
        if (l.target == target)
            return true;
    return false;
}

TEST_F(NavMeshTest, ConnectionReferencesAndRevisions)
{
    // With no polygon to attach its start to, the connection is refused: the reference is 0 and
    // the revision does not move.
    EXPECT_EQ(mesh->addOffMeshConnection(Jump(1, 1, 6, 0, 6, true)), 0u) << "no tile yet";
    EXPECT_EQ(mesh->revision(), 1u);
    dynamic_array<uint8_t> floor = MakeFloorTile(NavFloorPlan{});
    Insert(floor);

    NavPolyRef first = mesh->addOffMeshConnection(Jump(1, 1, 6, 0, 6, true));
    // The salt sits from bit 48 up, bit 16 is set for a connection, and the lowest bits hold the
    // slot. The first one is therefore salt 1, slot 0, and the second below is salt 1, slot 1.
    EXPECT_EQ(first, 0x0001000000010000ull);
    EXPECT_EQ(mesh->revision(), 2u);
    NavPolyRef second = mesh->addOffMeshConnection(Jump(1, 6, 6, 0, 1, false));
    EXPECT_EQ(second, (1ull << 48) | 0x10000u | 1u);
    EXPECT_EQ(mesh->polygonFlags(second), 1u << 4);
    EXPECT_EQ(mesh->polygonArea(second), 4);
    uint32_t user = 0;
    EXPECT_EQ(mesh->offMeshConnectionUserId(second, &user), kNavSuccess);
    EXPECT_EQ(user, 99u);

    struct Step
    {
        const char* name;
        NavStatus (*apply)(dtNavMesh&, NavPolyRef);
    };
    // Each change must raise the revision by exactly one. Removal has to stay last because it
    // makes the reference used by the other steps invalid.
    const Step steps[] = {
        {"cost", [](dtNavMesh& m, NavPolyRef r) { return m.setOffMeshConnectionCost(r, 2.5f); }},
        {"negative cost", [](dtNavMesh& m, NavPolyRef r) { return m.setOffMeshConnectionCost(r, -5.0f); }},
        {"flags", [](dtNavMesh& m, NavPolyRef r) { return m.setOffMeshConnectionFlags(r, 0); }},
        {"remove", [](dtNavMesh& m, NavPolyRef r) { return m.removeOffMeshConnection(r); }},
    };
    for (const Step& s : steps)
    {
        uint32_t before = mesh->revision();
        EXPECT_EQ(s.apply(*mesh, second), kNavSuccess) << s.name;
        EXPECT_EQ(mesh->revision(), before + 1) << s.name;
        // Comparing the function pointer picks out the negative-cost row: -5 is accepted but
        // stored as -1.
        if (s.apply == steps[1].apply)
        {
            EXPECT_EQ(mesh->offMeshConnectionByRef(second)->costModifier, -1.0f);
        }
    }
    // The removed reference fails everywhere; its slot comes back salted.
    EXPECT_EQ(mesh->removeOffMeshConnection(second), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->setOffMeshConnectionCost(second, 1), kNavFailure | kNavInvalidParam);
    EXPECT_FALSE(mesh->isValidRef(second));
    EXPECT_EQ(mesh->polygonFlags(second), 0u);
    NavPolyRef reused = mesh->addOffMeshConnection(Jump(1, 6, 6, 0, 1, false));
    // The new connection gets slot 1 again with salt 2 in place of 1, so the old reference cannot
    // be mistaken for it.
    EXPECT_EQ(reused, (2ull << 48) | 0x10000u | 1u);

    // The counter skips 0 when it wraps.
    mesh->setRevisionForTest(0xFFFFFFFFu);
    mesh->setOffMeshConnectionFlags(first, 1);
    EXPECT_EQ(mesh->revision(), 1u);
}

TEST_F(NavMeshTest, OneWayConnectionsAreEnteredOnlyFromTheirStart)
{
    dynamic_array<uint8_t> floor = MakeFloorTile(NavFloorPlan{});
    NavPolyRef tile = Insert(floor);
    // A polygon reference is the tile's reference with the polygon index in its low bits. In the 2
    // x 2 floor, (1, 1) falls in polygon 0 and (7, 7) in polygon 3.
    const NavPolyRef startPoly = tile | 0, endPoly = tile | 3;
    NavPolyRef oneWay = mesh->addOffMeshConnection(Jump(1, 1, 7, 0, 7, false));
    NavPolyRef both = mesh->addOffMeshConnection(Jump(1, 1, 7, 0, 7, true));
    EXPECT_TRUE(HasLinkTo(LinksOf(startPoly), oneWay));
    EXPECT_FALSE(HasLinkTo(LinksOf(endPoly), oneWay));
    EXPECT_TRUE(HasLinkTo(LinksOf(endPoly), both));
    // Either way it can be left toward both endpoints.
    EXPECT_TRUE(HasLinkTo(LinksOf(oneWay), startPoly));
    EXPECT_TRUE(HasLinkTo(LinksOf(oneWay), endPoly));

    float from[3], to[3];
    // The endpoints are ordered by the polygon one comes from: entering at the far end swaps them,
    // so the path runs from x = 7 to x = 1.
    ASSERT_EQ(mesh->offMeshConnectionEndPoints(endPoly, both, from, to), kNavSuccess);
    EXPECT_EQ(from[0], 7.0f);
    EXPECT_EQ(to[0], 1.0f);
    ASSERT_EQ(mesh->offMeshConnectionEndPoints(startPoly, oneWay, from, to), kNavSuccess);
    EXPECT_EQ(from[0], 1.0f);
    // Polygon 1 touches neither end, which is a plain failure. A reference to a connection that
    // does not exist also carries the invalid-parameter bit.
    EXPECT_EQ(mesh->offMeshConnectionEndPoints(tile | 1, oneWay, from, to), kNavFailure);
    EXPECT_EQ(mesh->offMeshConnectionEndPoints(startPoly, NavConnectionRef(7, 0), from, to),
              kNavFailure | kNavInvalidParam);
    const NavOffMeshConnection* c = mesh->offMeshConnectionByRef(both);
    EXPECT_EQ(c->polygons[1], endPoly);
    EXPECT_NEAR(c->snapped[1][0], 7.0f, 1e-5);
}

TEST_F(NavMeshTest, EndpointsAttachWithinTheClimbAndFollowTheirTiles)
{
    NavMeshParams params = mesh->params();
    params.walkableClimb = 0.05f;
    // The smaller climb is set before any tile goes in, so each attachment below is judged by it.
    mesh->initialize(params);
    dynamic_array<uint8_t> a = MakeFloorTile(NavFloorPlan{});
    NavFloorPlan lowPlan;
    lowPlan.tileX = 1;
    dynamic_array<uint8_t> low = MakeFloorTile(lowPlan);
    NavFloorPlan highPlan = lowPlan;
    highPlan.height = [](float, float) { return 0.1f; };
    dynamic_array<uint8_t> high = MakeFloorTile(highPlan);
    NavPolyRef aRef = Insert(a);

    // The end lies over the next tile's place, 0.1 up.
    NavPolyRef link = mesh->addOffMeshConnection(Jump(1, 1, 12, 0.1f, 2, true));
    ASSERT_NE(link, 0u);
    const uint32_t revision = mesh->revision();
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[0], aRef);
    // An attached start is enough for the connection to exist; the open end is kept as reference 0
    // until a fitting tile arrives.
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[1], 0u);
    Insert(low); // too far below with a climb of 0.05
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[1], 0u);
    // The end is at x = 12, inside column 1, at height 0.1. The low floor at 0 is 0.1 away, more
    // than the climb of 0.05, while this floor lies exactly at that height.
    NavPolyRef highRef = Insert(high, 2); // another surface at the same place
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[1], highRef | 0);
    EXPECT_TRUE(HasLinkTo(LinksOf(highRef), link));

    // Erasing the tile detaches the end and takes both links away;
    // inserting it again attaches it with a new polygon reference.
    ASSERT_EQ(mesh->eraseTile(highRef, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[1], 0u);
    EXPECT_FALSE(HasLinkTo(LinksOf(link), highRef));
    EXPECT_TRUE(HasLinkTo(LinksOf(link), aRef));
    NavPolyRef again = Insert(high, 2);
    EXPECT_NE(again, highRef);
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[1], again | 0);
    EXPECT_TRUE(HasLinkTo(LinksOf(again), link));
    EXPECT_EQ(mesh->revision(), revision) << "tile changes are not connection changes";

    // Erasing the start's tile detaches the start the same way.
    ASSERT_EQ(mesh->eraseTile(aRef, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(mesh->offMeshConnectionByRef(link)->polygons[0], 0u);
    // Only the link to the end's polygon remains, so the connection outlives the tile it started
    // on. Removing it afterwards must also clear the link stored on that polygon.
    EXPECT_EQ(LinksOf(link).size(), 1u);
    EXPECT_EQ(mesh->removeOffMeshConnection(link), kNavSuccess);
    EXPECT_FALSE(HasLinkTo(LinksOf(again), link));
}
} // namespace
