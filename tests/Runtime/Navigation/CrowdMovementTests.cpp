// The crowd's phases at work: path requests and their budget, corridor
// repairs, neighbours and the velocity sampler, steering, collisions, link
// traversal, and results that do not depend on the job slicing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdInternal.h"
#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/Navigation/NavQueryFixture.h"

// Most tests lay a flat floor of square polygons, put members on it by handle, request targets,
// step Update and read member state back. In the fixture SetUpFloor has to run before the other
// helpers, because it creates the crowd they work on and installs the phase functions Update runs.
// The path queue, sampler and slice tests call those functions directly, without members. The last
// test leaves the fixture aside: it builds one scene twice, with and without a job queue, and
// compares the resulting floats bit by bit.
int CrowdSampleVelocityForTest(const AvoidanceSettings& settings, const float* velocity, const float* desired,
                               float desiredSpeed, float horizon, int circles, const float* circleData, float* out);

namespace
{
using navtest::NavQueryTest;

// A floor of `cells` x `cells` square polygons on tile (0, 0), 8 wide.
class CrowdMoveTest : public NavQueryTest
{
protected:
    // Lays the floor first, because InitQueries is given the finished mesh. A polygon is tileSize
    // / cells wide, so 10 cells on the default tile make squares of 0.8. A failed ASSERT returns
    // from this function only, so the calling test still goes on to its next line.
    void SetUpFloor(int cells, float tileSize = 8.0f)
    {
        NavFloorPlan plan;
        plan.cells = cells;
        plan.tileSize = tileSize;
        Floor(plan);
        crowd = new CrowdSystem();
        ASSERT_TRUE(crowd->Init(4));
        ASSERT_TRUE(crowd->InitQueries(mesh, nullptr, 4096, 1.0f));
        InstallCrowdPhases();
    }
    void TearDown() override
    {
        // The phase functions are set on the class and not on one crowd, so they would outlast
        // this test unless cleared here.
        for (int p = 0; p < kCrowdPhaseCount; ++p)
            CrowdSystem::SetPhaseFunction(p, nullptr);
        // The crowd goes before the base fixture's teardown because its queries were set up on the
        // base's mesh. If a test stopped before SetUpFloor made a crowd, this deletes a null
        // pointer, which does nothing.
        delete crowd;
        NavQueryTest::TearDown();
    }
    // The stored priority runs against avoidancePriority, the two adding up to 99: 40 is stored as
    // 59 and 60 as 39. The default 49 therefore stands for 50.
    static CrowdMemberParams Params(uint8_t priority = 49)
    {
        CrowdMemberParams p;
        p.priority = priority;
        p.updateFlags = kCrowdUpdateAvoidance | kCrowdUpdateTraverseLinks | kCrowdUpdateBraking | kCrowdUpdateRepath;
        return p;
    }
    // Uses EXPECT because an ASSERT cannot return from a function that has a result. The handle
    // starts at -1, so a failed add does not pass on an uninitialised value.
    int32_t Add(float x, float z, CrowdMemberParams params)
    {
        int32_t handle = -1;
        const float p[3] = {x, 0.0f, z};
        EXPECT_TRUE(crowd->AddMember(handle, p, params));
        return handle;
    }
    int32_t Add(float x, float z) { return Add(x, z, Params()); }
    bool Move(int32_t h, float x, float z)
    {
        const float p[3] = {x, 0.0f, z};
        return crowd->RequestMoveTarget(h, p);
    }
    const CrowdMember& M(int32_t h) const { return crowd->GetMember(h); }
    // Copies the corridor's polygons, so a list taken before an Update can be compared with the
    // one after it.
    std::vector<NavPolyRef> Path(int32_t h) const
    {
        const PolygonCorridor& c = M(h).corridor;
        return std::vector<NavPolyRef>(c.path, c.path + c.pathCount);
    }
    // The search box reaches only 0.01 sideways, so the point must lie in the wanted polygon or
    // almost on it. Callers pick points away from shared edges, where two polygons would be
    // equally near.
    NavPolyRef PolyAt(float x, float z) const
    {
        const float p[3] = {x, 0.0f, z}, ext[3] = {0.01f, 1.0f, 0.01f};
        NavPolyRef ref = 0;
        float n[3];
        query->findNearestPoly(p, ext, filter, &ref, n);
        return ref;
    }
    // The tile blob is read in place: closing a polygon is a flags change.
    void SetFlags(NavPolyRef ref, uint32_t flags)
    {
        const dtMeshTile* tile = nullptr;
        const NavTilePoly* poly = nullptr;
        ASSERT_TRUE(NavSucceeded(mesh->resolveRef(ref, &tile, &poly)));
        // Flags of 0 close the polygon and 1 opens it again. The write bypasses the mesh, so no
        // revision change announces it: the crowd has to find the closed polygon by looking at the
        // corridor itself.
        const_cast<NavTilePoly*>(poly)->areaFlags = flags;
    }
    static float Dist2D(const float* a, const float* b)
    {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
    }

    // Null until SetUpFloor has run.
    CrowdSystem* crowd = nullptr;
};

// ---- paths ----

TEST_F(CrowdMoveTest, AQueuedSearchSpendsAtMostTheBudgetPerUpdate)
{
    SetUpFloor(16);
    dtNavMeshQuery* own = dtNavMeshQuery::createQuery(mesh, 4096);
    ASSERT_NE(own, nullptr);
    const float a[3] = {0.25f, 0.0f, 0.25f}, b[3] = {7.75f, 0.0f, 7.75f};
    const NavPolyRef from = PolyAt(a[0], a[2]), to = PolyAt(b[0], b[2]);

    // How many iterations the whole search takes.
    PathRequestQueue probe;
    probe.query = own;
    ASSERT_NE(probe.Request(a, b, from, to, filter), 0u);
    // Update returns the iterations it spent. The budget here is far above what 256 polygons need,
    // so one call finishes the search and yields its full cost.
    const int needed = probe.Update(100000);
    ASSERT_TRUE(NavSucceeded(probe.status));
    ASSERT_GT(needed, 100);
    navRelease(probe.pathBuffer);

    // The probe's search has finished by now, so this queue can use the same query object.
    PathRequestQueue q;
    q.query = own;
    const uint32_t id = q.Request(a, b, from, to, filter);
    // A pending request holds the only slot, so another one is refused with id 0 and the first
    // goes on undisturbed.
    EXPECT_EQ(q.Request(a, b, from, to, filter), 0u) << "one slot";
    int updates = 0;
    // The cap of 100 updates ends the loop if the search fails or stalls.
    while (!NavSucceeded(q.status) && updates < 100)
    {
        const int used = q.Update(100);
        ++updates;
        if (!NavSucceeded(q.status))
        {
            // An update that leaves the search unfinished must have used its whole budget.
            EXPECT_EQ(used, 100);
        }
    }
    // Rounds up: a search of 250 iterations takes (250 + 99) / 100 = 3 updates, the last one
    // spending only 50.
    EXPECT_EQ(updates, (needed + 99) / 100);
    NavPolyRef out[64];
    int n = 0;
    float end[3];
    uint32_t stamp = 0;
    // Asking with the wrong id fails and leaves the result in place, which the next fetch with the
    // right id shows.
    EXPECT_TRUE(NavFailed(q.Fetch(id + 1, out, 64, &n, end, &stamp)));
    EXPECT_TRUE(NavSucceeded(q.Fetch(id, out, 64, &n, end, &stamp)));
    EXPECT_EQ(out[0], from);
    EXPECT_EQ(out[n - 1], to);
    EXPECT_EQ(stamp, mesh->revision());
    // A successful fetch gives the slot back.
    EXPECT_EQ(q.id, 0u);
    navRelease(q.pathBuffer);
    dtNavMeshQuery::destroyQuery(own);
}

TEST_F(CrowdMoveTest, AnUnfetchedResultIsDroppedAfterTwoMoreUpdates)
{
    SetUpFloor(2);
    dtNavMeshQuery* own = dtNavMeshQuery::createQuery(mesh, 64);
    PathRequestQueue q;
    q.query = own;
    const float a[3] = {1, 0, 1}, b[3] = {7, 0, 7};
    q.Request(a, b, PolyAt(1, 1), PolyAt(7, 7), filter);
    // Four polygons fit well within 100 iterations, so this call completes the search. The updates
    // after it only age the result.
    q.Update(100);
    ASSERT_TRUE(NavSucceeded(q.status));
    q.Update(100);
    q.Update(100);
    // Two updates after completion the result is still held, and the third one drops it.
    EXPECT_NE(q.id, 0u);
    q.Update(100);
    EXPECT_EQ(q.id, 0u);
    navRelease(q.pathBuffer);
    dtNavMeshQuery::destroyQuery(own);
}

TEST_F(CrowdMoveTest, TwoShortSearchesShareOneUpdate)
{
    SetUpFloor(8);
    const int32_t a = Add(0.5f, 0.5f), b = Add(0.5f, 7.5f);
    ASSERT_TRUE(Move(a, 7.5f, 0.5f));
    ASSERT_TRUE(Move(b, 7.5f, 7.5f));
    EXPECT_EQ(crowd->requestQueueCount(), 2);
    crowd->Update(0.01f);
    // Both requests were pending before this single Update, so the second search must have started
    // in the same call on what the first left of the budget.
    EXPECT_EQ(crowd->requestQueueCount(), 0);
    // Cells are 1 wide here, so going from x = 0.5 to x = 7.5 along one row crosses 8 polygons,
    // both ends included.
    EXPECT_EQ(Path(a).size(), 8u);
    EXPECT_EQ(Path(b).size(), 8u);
    EXPECT_EQ(Path(a).back(), PolyAt(7.5f, 0.5f));
    EXPECT_EQ(M(a).state, kCrowdMemberMoving);
}

TEST_F(CrowdMoveTest, RequestsInsideTheLastPolygonOrWhileQueuedMakeNoNewSearch)
{
    SetUpFloor(8);
    const int32_t h = Add(0.5f, 0.5f);
    ASSERT_TRUE(Move(h, 3.5f, 0.5f));
    crowd->Update(0.01f);
    ASSERT_EQ(Path(h).back(), PolyAt(3.5f, 0.5f));

    // Same end polygon, current stamp: only the target moves.
    ASSERT_TRUE(Move(h, 3.2f, 0.8f));
    EXPECT_EQ(crowd->requestQueueCount(), 0);
    EXPECT_EQ(M(h).corridor.target[0], 3.2f);
    EXPECT_EQ(M(h).remainingDistance, -1.0f);

    // A stale stamp stops the retarget.
    mesh->setRevisionForTest(mesh->revision() + 1);
    ASSERT_TRUE(Move(h, 3.3f, 0.8f));
    EXPECT_EQ(crowd->requestQueueCount(), 1);
    EXPECT_EQ(M(h).targetState, kCrowdTargetQueued);

    // Queued: the polygon changes, nothing else.
    ASSERT_TRUE(Move(h, 6.5f, 6.5f));
    EXPECT_EQ(crowd->requestQueueCount(), 1);
    EXPECT_EQ(M(h).targetPolygon, PolyAt(6.5f, 6.5f));
    // meshTarget still holds the point of the request that queued the search; only targetPolygon
    // follows the later one.
    EXPECT_EQ(M(h).meshTarget[0], 3.3f);
    crowd->Update(0.01f);
    // The path ends in the later request's polygon, so the queued search took targetPolygon as it
    // stood when the search ran.
    EXPECT_EQ(Path(h).back(), PolyAt(6.5f, 6.5f));

    // Far from every polygon: false, the corridor untouched.
    const std::vector<NavPolyRef> before = Path(h);
    EXPECT_FALSE(Move(h, 50.0f, 50.0f));
    // The failed request clears the target polygon, while the path the member already has stays as
    // it was.
    EXPECT_EQ(M(h).targetPolygon, 0u);
    EXPECT_EQ(Path(h), before);
}

TEST_F(CrowdMoveTest, AClosedPolygonNearTheStartIsBridgedAndAFarBreakWaits)
{
    SetUpFloor(10); // 0.8 wide cells; the corridor runs along rows 0 and 1
    const int32_t h = Add(0.4f, 0.4f);
    ASSERT_TRUE(Move(h, 7.6f, 0.4f));
    // The tiny time step runs the phases while the member practically stands still, so it does not
    // walk out of its first polygons and the path indices below stay valid.
    crowd->Update(1e-6f);
    const std::vector<NavPolyRef> path = Path(h);
    ASSERT_EQ(path.size(), 10u);

    // Index 8 is the ninth polygon, just past the part that is checked.
    SetFlags(path[8], 0); // beyond the first 8: not looked at
    crowd->Update(1e-6f);
    EXPECT_EQ(Path(h), path);
    SetFlags(path[8], 1);

    // Index 3 is within the checked part. The repair keeps the three polygons before it, goes
    // round it and joins the old end again.
    SetFlags(path[3], 0);
    crowd->Update(1e-6f);
    const std::vector<NavPolyRef> repaired = Path(h);
    // The floor has ten columns between start and end, so no detour can have fewer than ten
    // polygons.
    ASSERT_GE(repaired.size(), 10u);
    EXPECT_EQ(std::vector<NavPolyRef>(repaired.begin(), repaired.begin() + 3),
              std::vector<NavPolyRef>(path.begin(), path.begin() + 3));
    EXPECT_EQ(std::find(repaired.begin(), repaired.end(), path[3]), repaired.end());
    EXPECT_EQ(repaired.back(), path.back());
    for (size_t i = 1; i < repaired.size(); ++i)
        EXPECT_NE(mesh->polygonFlags(repaired[i]), 0u);
}

TEST_F(CrowdMoveTest, AWhollyClosedCorridorIsRepairedTowardTheTargetsNearestPolygon)
{
    SetUpFloor(10);
    const int32_t h = Add(0.4f, 0.4f);
    ASSERT_TRUE(Move(h, 7.6f, 0.4f));
    crowd->Update(1e-6f);
    const std::vector<NavPolyRef> path = Path(h);
    // Ten polygons for ten columns means the path runs straight along row 0. Closing all but the
    // first therefore leaves row 1 open.
    ASSERT_EQ(path.size(), 10u);
    for (size_t i = 1; i < path.size(); ++i)
        SetFlags(path[i], 0);
    crowd->Update(1e-6f);
    const std::vector<NavPolyRef> repaired = Path(h);
    ASSERT_GT(repaired.size(), 1u);
    // The target's own square is closed, so the repair aims at the one above it: column 9, x 7.2
    // to 8.0, in row 1, z 0.8 to 1.6.
    EXPECT_EQ(repaired.back(), PolyAt(7.6f, 1.2f)) << "the open polygon next to the target";
    EXPECT_TRUE(M(h).corridor.flags & kCorridorValid);
}

TEST_F(CrowdMoveTest, AtThePartialEndAMemberReplansOnlyWhenTheMeshChanged)
{
    NavFloorPlan island; // unreachable from the first floor
    island.cells = 4;
    // Tile 2 begins at x = 16 and the first floor ends at x = 8, so a whole empty tile lies
    // between them.
    island.tileX = 2;
    Floor(island);
    SetUpFloor(4);
    // It stops short of the end, inside its radius (no braking snap).
    CrowdMemberParams p = Params();
    p.updateFlags = kCrowdUpdateAvoidance | kCrowdUpdateRepath;
    p.maxSpeed = 1.0f;
    p.maxAcceleration = 100.0f;
    p.stoppingDistance = 0.4f;
    const int32_t h = Add(1.0f, 4.0f, p);
    ASSERT_TRUE(Move(h, 20.0f, 4.0f));
    // Twelve seconds at speed 1 are ample for the 7 units from x = 1 to the floor's edge at x = 8.
    for (int i = 0; i < 120; ++i)
        crowd->Update(0.1f);
    ASSERT_GT(M(h).cornerCount, 0);
    ASSERT_TRUE(M(h).corridor.flags & kCorridorPartial);
    ASSERT_LT(Dist2D(M(h).position, M(h).corridor.target), M(h).params.radius);
    // The request id counter shows whether a search was asked for, even one that is queued and
    // answered within a single Update.
    const uint32_t stamp = M(h).corridor.stamp, requests = crowd->nextRequestId();
    ASSERT_EQ(stamp, mesh->revision());
    crowd->Update(0.1f);
    EXPECT_EQ(crowd->nextRequestId(), requests) << "an unchanged mesh: no new search";

    mesh->setRevisionForTest(mesh->revision() + 1);
    crowd->Update(0.1f);
    EXPECT_EQ(crowd->nextRequestId(), requests + 1);
    EXPECT_EQ(M(h).corridor.stamp, mesh->revision()) << "searched again on the changed mesh";
    // The gap is still there, so the new search ends in a partial path again.
    EXPECT_TRUE(M(h).corridor.flags & kCorridorPartial);
}

// ---- neighbours and sampling ----

TEST_F(CrowdMoveTest, MembersListOnlyTheirEqualsAndBetters)
{
    SetUpFloor(8);
    // Slow members: each pair is out of the other's reach.
    CrowdMemberParams p = Params(49), lowParams = Params(59), highParams = Params(39);
    p.maxSpeed = lowParams.maxSpeed = highParams.maxSpeed = 0.2f;
    const int32_t a = Add(2.0f, 2.0f, p), b = Add(2.0f, 2.0f, p);
    // These two stand 0.2 apart, well within reach of each other, so only priority can keep one
    // out of the other's list. The higher stored value is the one that yields to nobody below it.
    const int32_t low = Add(5.0f, 5.0f, lowParams), high = Add(5.2f, 5.0f, highParams);
    crowd->Update(0.01f);
    ASSERT_EQ(M(a).neighbourCount, 1);
    ASSERT_EQ(M(b).neighbourCount, 1);
    // Grid ids are the places in the active list: handles here.
    EXPECT_EQ(M(a).neighbours[0].id, b);
    EXPECT_EQ(M(b).neighbours[0].id, a);
    // avoidancePriority 40 (stored 59) ignores 60 (stored 39); 60 lists 40.
    EXPECT_EQ(M(low).neighbourCount, 0);
    ASSERT_EQ(M(high).neighbourCount, 1);
    EXPECT_EQ(M(high).neighbours[0].id, low);
}

TEST(CrowdSampler, CandidateCountsFollowTheSettingsAndAnEmptySceneKeepsTheDesiredVelocity)
{
    struct Case
    {
        uint8_t divisions, rings, depth;
        // The upper bound is (divisions x rings + 1) x depth: 5 x 2 + 1 = 11 for one level, (7 x 3
        // + 1) x 3 = 66 for three.
        int most;
    };
    const Case cases[] = {{5, 2, 1, 11}, {7, 3, 3, 66}, {5, 2, 2, 22}};
    const float u[3] = {1, 0, 0}, w[3] = {1.5f, 0, 0.2f};
    const float circle[6] = {50, 50, 0, 0, 1, 1}; // far away
    for (const Case& c : cases)
    {
        AvoidanceSettings s;
        s.divisions = c.divisions;
        s.rings = c.rings;
        s.depth = c.depth;
        float out[3];
        const int n = CrowdSampleVelocityForTest(s, u, w, 2.0f, 2.0f, 1, circle, out);
        // The first level's pattern lies inside the speed for a desired
        // speed below the limit; later levels may lose rim candidates.
        if (c.depth == 1)
        {
            EXPECT_EQ(n, c.most);
        }
        EXPECT_LE(n, c.most);
        // Dividing by the depth gives one level's full pattern, 22 out of 66, which is the least
        // the first level alone must contribute.
        EXPECT_GE(n, c.most / c.depth);
        EXPECT_EQ(out[1], 0.0f);
    }
    AvoidanceSettings s;
    float out[3];
    // With no circles nothing is sampled, and the desired velocity comes back bit for bit.
    EXPECT_EQ(CrowdSampleVelocityForTest(s, u, w, 2.0f, 2.0f, 0, nullptr, out), 0);
    EXPECT_EQ(out[0], w[0]);
    EXPECT_EQ(out[2], w[2]);
}

TEST(CrowdSampler, AnObstacleAheadTurnsTheVelocity)
{
    AvoidanceSettings s;
    const float u[3] = {2, 0, 0}, w[3] = {2, 0, 0};
    // The circle sits 1.5 ahead on the x axis, straight in the path of the desired velocity.
    const float circle[6] = {1.5f, 0, 0, 0, 1.0f, 1.0f};
    float out[3];
    EXPECT_GT(CrowdSampleVelocityForTest(s, u, w, 2.0f, 2.0f, 1, circle, out), 0);
    // Adds the sideways part to the forward speed lost, so turning to either side and slowing down
    // both count. An output of x = 1.9, z = 0.15 would give 0.25.
    EXPECT_GT(std::fabs(out[2]) + (2.0f - out[0]), 0.2f) << out[0] << ", " << out[2];
    // The result must stay within the speed limit of 2, with a little slack for rounding.
    EXPECT_LE(out[0] * out[0] + out[2] * out[2], 2.001f * 2.001f);
}

TEST(CrowdSlices, ACapsuleSliceAtItsEdgeHeightTakesFractionZero)
{
    // A lying capsule (axis x): L = 0. lo - B.y - k = 0 here: 0 / 0 gives B.
    CrowdObstacle o = {};
    o.kind = kCrowdObstacleCapsule;
    o.centre[1] = 1.0f;
    o.extents[0] = o.extents[2] = 0.5f;
    o.extents[1] = 1.5f;
    o.axisX[1] = 1.0f;
    o.axisY[0] = 1.0f;
    o.axisZ[2] = 1.0f;
    // The radius starts at -1, so reading 0 below proves that the call wrote it.
    float pts[4], r = -1.0f;
    // The centre is at height 1 and the radius is 0.5, so the capsule's top just touches the
    // slab's lower edge at 1.5. The slice shrinks to the bare segment: half length 1.5 - 0.5 = 1,
    // hence ends at x = 1 and x = -1 with radius 0.
    ASSERT_EQ(crowd::SliceCapsule(o, 1.5f, 3.5f, pts, r), 2);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(pts[0], 1.0f); // E
    EXPECT_EQ(pts[2], -1.0f); // B, not NaN
    EXPECT_FALSE(std::isnan(pts[3]));
    // Wholly above its reach: nothing.
    EXPECT_EQ(crowd::SliceCapsule(o, 2.0f, 4.0f, pts, r), 0);
}

TEST(CrowdSlices, ABoxOutlineIsItsHullAndABoxBelowTheFeetHasNone)
{
    CrowdObstacle o = {};
    o.kind = kCrowdObstacleBox;
    o.extents[0] = 1.0f;
    o.extents[1] = 0.5f;
    o.extents[2] = 2.0f;
    o.centre[1] = 0.5f;
    o.axisX[0] = o.axisY[1] = o.axisZ[2] = 1.0f;
    float hull[132];
    // The box spans heights 0 to 1, so a slab from 0.2 to 2.2 cuts it and the outline is its full
    // rectangle.
    const int n = crowd::SliceBox(o, 0.2f, 2.2f, hull);
    ASSERT_EQ(n, 4);
    float minx = 9, maxx = -9, minz = 9, maxz = -9;
    for (int i = 0; i < n; ++i)
        minx = std::min(minx, hull[i * 2]), maxx = std::max(maxx, hull[i * 2]),
        minz = std::min(minz, hull[i * 2 + 1]), maxz = std::max(maxz, hull[i * 2 + 1]);
    EXPECT_EQ(minx, -1.0f);
    EXPECT_EQ(maxx, 1.0f);
    EXPECT_EQ(minz, -2.0f);
    EXPECT_EQ(maxz, 2.0f);
    // The inside of every edge is where the cross product is negative.
    for (int i = 0; i < n; ++i)
    {
        const float* a = &hull[i * 2];
        const float* b = &hull[((i + 1) % n) * 2];
        // The box is centred on the origin in x and z, so the vector from a corner to the origin,
        // minus a, points inside. A negative sign on every edge fixes the winding order.
        EXPECT_LT(crowd::Cross2(b[0] - a[0], b[1] - a[1], -a[0], -a[1]), 0.0f);
    }
    // The slab starts at 1.5, above the box's top at 1.0.
    EXPECT_EQ(crowd::SliceBox(o, 1.5f, 3.5f, hull), 0);
}

// ---- steering and collisions ----

TEST_F(CrowdMoveTest, OverlapsArePushedApartByPriority)
{
    SetUpFloor(8);
    struct Case
    {
        uint8_t first, second;
        float firstShare; // of the separation gained
    };
    // Equal: 0.5 x 0.7 of the overlap each per pass; stored 99 against 0:
    // the first stays, the second takes the full 0.7.
    const Case cases[] = {{49, 49, 0.5f}, {99, 0, 0.0f}};
    for (const Case& c : cases)
    {
        // The two touch at a distance of 1.0 and start 0.8 apart, an overlap of 0.2.
        const int32_t a = Add(3.0f, 4.0f, Params(c.first)), b = Add(3.8f, 4.0f, Params(c.second));
        crowd->Update(0.01f);
        const float gap = M(b).position[0] - M(a).position[0];
        // Four passes, each leaving 0.3 of the overlap.
        EXPECT_NEAR(gap, 1.0f - 0.2f * 0.3f * 0.3f * 0.3f * 0.3f, 1e-5f);
        // The gap grows by about 0.198. With equal priorities the first member gives way by half
        // of that, about 0.099, toward negative x; with stored 99 against 0 it does not move.
        EXPECT_NEAR(3.0f - M(a).position[0], c.firstShare * (gap - 0.8f), 1e-5f);
        int32_t ha = a, hb = b;
        // Both leave before the next case, which puts its pair on the same spots.
        crowd->RemoveMember(ha);
        crowd->RemoveMember(hb);
    }
}

TEST_F(CrowdMoveTest, NonFiniteParametersAndPositionsNeverReachTheMembers)
{
    SetUpFloor(8);
    CrowdMemberParams bad = Params();
    bad.maxSpeed = NAN;
    bad.maxAcceleration = INFINITY;
    bad.radius = -NAN;
    bad.stoppingDistance = -1.0f;
    // The two start 0.5 apart and overlap, so a bad value in the first could also reach the second
    // through the collision push.
    const int32_t a = Add(3.0f, 4.0f, bad), b = Add(3.5f, 4.0f);
    ASSERT_TRUE(Move(a, 6.0f, 6.0f));
    ASSERT_TRUE(Move(b, 1.0f, 1.0f));
    const float nan[3] = {NAN, 0.0f, 1.0f};
    EXPECT_FALSE(crowd->RequestMoveTarget(b, nan));
    crowd->MoveMember(a, nan);
    for (int i = 0; i < 30; ++i)
        crowd->Update(0.05f);
    for (int32_t h : {a, b})
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(std::isfinite(M(h).position[k])) << h;
            EXPECT_TRUE(std::isfinite(M(h).velocity[k])) << h;
        }
    // The unusable radius was replaced by 0.5 and the unusable maximum speed by 0.
    EXPECT_EQ(M(a).params.radius, 0.5f);
    EXPECT_EQ(M(a).params.maxSpeed, 0.0f);
}

TEST_F(CrowdMoveTest, AWalkerArrivesExactlyOnItsTargetAndStops)
{
    SetUpFloor(8);
    const int32_t h = Add(0.5f, 4.0f);
    ASSERT_TRUE(Move(h, 6.5f, 4.3f));
    float lastGap = 100.0f;
    int steps = 0;
    // A velocity of 0 also holds before the walk begins, so the loop wants a zero gap as well.
    // lastGap starts at 100, which rules out stopping before an Update has measured it.
    for (; steps < 100 && !(M(h).velocity[0] == 0.0f && steps > 2 && lastGap == 0.0f); ++steps)
    {
        crowd->Update(0.1f);
        lastGap = Dist2D(M(h).position, M(h).corridor.target);
    }
    EXPECT_LT(steps, 100);
    // Exact equality is intended: braking puts the member on the target itself, not merely close
    // to it.
    EXPECT_EQ(M(h).position[0], 6.5f);
    EXPECT_EQ(M(h).position[2], 4.3f);
    EXPECT_EQ(M(h).velocity[0], 0.0f);
    // Standing: later updates keep it there.
    crowd->Update(0.1f);
    EXPECT_EQ(M(h).position[0], 6.5f);
}

// ---- links ----

class CrowdLinkTest : public CrowdMoveTest
{
protected:
    void SetUp() override
    {
        CrowdMoveTest::SetUp();
        NavFloorPlan far;
        far.cells = 8;
        far.tileX = 2;
        Floor(far);
        // Runs after the far floor is laid, so the crowd is initialised on a mesh that holds both.
        // The far floor begins at x = 16, which leaves the connection from x = 7 to x = 17 as the
        // only way across.
        SetUpFloor(8);
        OffMeshConnectionParams p;
        const float s[3] = {7.0f, 0.0f, 4.0f}, e[3] = {17.0f, 0.0f, 4.0f};
        std::memcpy(p.start, s, sizeof(s));
        std::memcpy(p.end, e, sizeof(e));
        p.radius = 0.5f;
        p.flags = 1;
        link = mesh->addOffMeshConnection(p);
        ASSERT_NE(link, 0u);
    }
    NavPolyRef link = 0;
};

TEST_F(CrowdLinkTest, ACrossingTakesItsApproachThenTheLineAndASecondMemberWaits)
{
    // The first member is 1.5 from the connection's start and the second about 2.1, so the first
    // gets there earlier and the second finds it taken.
    const int32_t a = Add(5.5f, 4.0f), b = Add(5.5f, 2.5f, Params(48));
    ASSERT_TRUE(Move(a, 20.0f, 4.0f));
    ASSERT_TRUE(Move(b, 20.0f, 4.0f));
    const float dt = 0.01f;
    int started = -1, onLine = -1, done = -1;
    bool bWaited = false;
    for (int i = 0; i < 600 && done < 0; ++i)
    {
        crowd->Update(dt);
        const LinkTraversal& t = crowd->GetLinkTraversal(a);
        if (started < 0 && M(a).state == kCrowdMemberOnLink)
        {
            started = i;
            EXPECT_FLOAT_EQ(t.length, 10.0f);
            EXPECT_TRUE(crowd->isConnectionInUse(link));
        }
        // Takes the first step at which progress reaches 1.125 as the end of the approach. If that
        // is not seen, onLine stays -1 and the timing check below fails.
        if (started >= 0 && onLine < 0 && t.connection != 0 && t.progress >= 1.125f)
            onLine = i;
        if (started >= 0 && done < 0 && M(a).state != kCrowdMemberOnLink)
            done = i;
        if (M(a).state == kCrowdMemberOnLink && M(b).state == kCrowdMemberWaitingAtLink)
            bWaited = true;
    }
    ASSERT_GE(started, 0);
    ASSERT_GE(done, 0);
    // A step is 0.01 long, so the tolerance of 0.015 allows the 16 expected steps to be off by
    // one.
    EXPECT_NEAR(float(onLine - started) * dt, 0.16f, 0.015f);
    EXPECT_NEAR(float(done - started) * dt, 1.43f, 0.015f);
    EXPECT_GT(M(a).position[0], 16.0f);
    // Once the first member is off, the connection may be in use only if the second has already
    // taken it.
    EXPECT_FALSE(crowd->isConnectionInUse(link) && crowd->GetLinkTraversal(b).connection == 0);
    EXPECT_TRUE(bWaited) << "the second member waits while the first is on the connection";
}

// ---- slicing ----

struct Snapshot
{
    // Holds six floats per member in the order they were added: position x, y, z, then velocity x,
    // y, z.
    std::vector<float> values;
};

// Builds mesh, crowd and members from scratch and tears them down again, so the job queue is the
// only thing that differs between two runs.
Snapshot RunTwoHundred(bool workers)
{
    if (workers)
        CreateJobQueue();
    Snapshot out;
    {
        // Declared first in this block, so it is destroyed last, after the tile arrays and after
        // the crowd and mesh deleted by hand below.
        ScopedNavCountingAlloc alloc;
        dtNavMesh* mesh = dtNavMesh::create();
        NavMeshParams params;
        params.tileSize = 8.0f;
        params.walkableHeight = 2.0f;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.25f;
        params.cellSize = 0.2f;
        mesh->initialize(params);
        std::vector<dynamic_array<uint8_t>> blobs;
        // The mesh is handed pointers into these arrays, so the vector must not reallocate while
        // tiles are added. 4 x 4 tiles fill exactly the 16 reserved places.
        blobs.reserve(16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                NavFloorPlan plan;
                plan.cells = 4;
                plan.tileX = x;
                plan.tileY = y;
                blobs.push_back(MakeFloorTile(plan));
                mesh->insertTile(blobs.back().data(), int32_t(blobs.back().size()), 0, 1, nullptr);
            }
        CrowdSystem* crowd = new CrowdSystem();
        crowd->Init(4);
        crowd->InitQueries(mesh, nullptr, 4096, 1.0f);
        InstallCrowdPhases();
        std::vector<int32_t> handles;
        CrowdMemberParams p;
        p.updateFlags = 15;
        for (int i = 0; i < 200; ++i)
        {
            // Fifteen members to a row, so x runs from 1 to 29 and z from 1 to 29.6, inside the 32
            // wide floor.
            const float pos[3] = {1.0f + float(i % 15) * 2.0f, 0.0f, 1.0f + float(i / 15) * 2.2f};
            int32_t h = -1;
            p.priority = uint8_t(i % 3 + 40);
            crowd->AddMember(h, pos, p);
            handles.push_back(h);
            // Mirrors the start through (15.5, 15.5): a member at x = 1 heads for x = 30. Opposite
            // members must pass each other around the middle, which brings avoidance and
            // collisions into play.
            const float target[3] = {31.0f - pos[0], 0.0f, 31.0f - pos[2]};
            crowd->RequestMoveTarget(h, target);
        }
        for (int f = 0; f < 300; ++f)
            crowd->Update(1.0f / 30.0f);
        // Makes sure the run with workers was cut into the expected slices; otherwise the
        // comparison could pass without testing slicing.
        EXPECT_EQ(crowd->lastSliceCount(), workers ? CrowdSystem::CountSlices(GetJobWorkerCount(), 200) : 1);
        for (int32_t h : handles)
        {
            const CrowdMember& m = crowd->GetMember(h);
            out.values.insert(out.values.end(), m.position, m.position + 3);
            out.values.insert(out.values.end(), m.velocity, m.velocity + 3);
        }
        for (int pp = 0; pp < kCrowdPhaseCount; ++pp)
            CrowdSystem::SetPhaseFunction(pp, nullptr);
        delete crowd;
        dtNavMesh::destroy(mesh);
    }
    // The queue is taken down only after the block above has destroyed the crowd that used it.
    if (workers)
        DestroyJobQueue();
    return out;
}

TEST(CrowdDeterminism, TwoHundredMembersEndBitwiseEqualWithAndWithoutWorkers)
{
    const Snapshot alone = RunTwoHundred(false);
    const Snapshot sliced = RunTwoHundred(true);
    ASSERT_EQ(alone.values.size(), sliced.values.size());
    // Compares bits, so even 0 and -0 would count as a difference.
    EXPECT_EQ(std::memcmp(alone.values.data(), sliced.values.data(), alone.values.size() * sizeof(float)), 0);
    bool moved = false;
    for (size_t i = 0; i < alone.values.size(); i += 6)
        moved = moved || alone.values[i + 3] != 0.0f || alone.values[i] > 16.0f;
    EXPECT_TRUE(moved);
    // Two identical NaN patterns would pass the bitwise comparison, so finite values are checked
    // separately.
    for (float v : alone.values)
        ASSERT_TRUE(std::isfinite(v));
}
} // namespace
