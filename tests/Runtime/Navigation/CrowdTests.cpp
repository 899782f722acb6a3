// The crowd's registry (members, obstacles, free chains, growth and its
// failure), placement, parameter updates and the update's phases and slices.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Navigation/Crowd.h"
#include "tests/Runtime/Navigation/NavQueryFixture.h"

namespace
{
using navtest::NavQueryTest;

// Fixture with a flat floor and a crowd that starts with four member slots and queries the
// inherited mesh. Tests place members through Add, drive the crowd by its public calls and read
// the result back from its members, counters and stamps. Phase functions belong to the class
// rather than to one crowd, so a test may swap them without a handle to clean up, and TearDown
// clears them all.
class CrowdTest : public NavQueryTest
{
protected:
    void SetUp() override
    {
        NavQueryTest::SetUp();
        NavFloorPlan plan; // one 8 x 8 tile of 2 x 2 cells at the origin, area 0
        Floor(plan);
        crowd = new CrowdSystem();
        ASSERT_TRUE(crowd->Init(4));
        ASSERT_TRUE(crowd->InitQueries(mesh, nullptr, 4096, 1.0f)); // placement box (2, 1.5, 2)
    }
    void TearDown() override
    {
        // A phase function left installed would still be called by the next test's update, after
        // the vector it records into is gone.
        for (int p = 0; p < kCrowdPhaseCount; ++p)
            CrowdSystem::SetPhaseFunction(p, nullptr);
        // The crowd was set up on the base fixture's mesh, so it has to go before the base tears
        // that down.
        delete crowd;
        NavQueryTest::TearDown();
    }

    int32_t Add(float x, float z, const CrowdMemberParams& params = CrowdMemberParams())
    {
        // Neither a slot nor the -1 of a refused add, so an output that was never written stands
        // out.
        int32_t handle = -2;
        const float p[3] = {x, 0.0f, z};
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(crowd->AddMember(handle, p, params));
        return handle;
    }

    CrowdSystem* crowd = nullptr;
};

TEST_F(CrowdTest, AFifthMemberGrowsEveryArrayAndTheFirstFourKeepTheirPlaces)
{
    std::vector<int32_t> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(Add(1.0f + float(i), 1.0f));
    // Four members fill the capacity exactly; growth waits for the fifth.
    EXPECT_EQ(crowd->memberCapacity(), 4);
    handles.push_back(Add(6.0f, 6.0f));
    EXPECT_EQ(crowd->memberCapacity(), 8);
    // Handles are slot numbers given out from 0, and the growth between 3 and 4 must not renumber
    // them.
    EXPECT_EQ(handles, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(crowd->IsActiveMember(handles[size_t(i)]));
        // The x values 1 to 4 show that the members' data came along into the larger arrays.
        EXPECT_FLOAT_EQ(crowd->GetMember(handles[size_t(i)]).position[0], 1.0f + float(i));
        EXPECT_EQ(crowd->GetMember(handles[size_t(i)]).corridor.pathCount, 1);
    }
    // The grid has to follow the growth as well: with 8 member slots it is 8 * 12 = 96.
    EXPECT_EQ(crowd->gridCapacity(), 8 * (8 + 4));
}

TEST_F(CrowdTest, FreedSlotsComeBackMostRecentlyFreedFirst)
{
    // Six members push the capacity past 4, so slots freed here lie on both sides of the first
    // growth.
    std::vector<int32_t> handles;
    for (int i = 0; i < 6; ++i)
        handles.push_back(Add(1.0f + float(i), 2.0f));
    // RemoveMember resets the handle it is given to -1, so it gets copies with the slot numbers
    // written out.
    int32_t two = 2, five = 5;
    crowd->RemoveMember(two);
    crowd->RemoveMember(five);
    EXPECT_EQ(two, -1);
    EXPECT_EQ(five, -1);
    EXPECT_FALSE(crowd->IsActiveMember(2));
    // The free chain works as a stack. After freeing 2 and then 5 it reads 5, 2, 6, so the slot
    // never used comes last.
    EXPECT_EQ(Add(3.0f, 3.0f), 5);
    EXPECT_EQ(Add(4.0f, 3.0f), 2);
    EXPECT_EQ(Add(5.0f, 3.0f), 6);
}

TEST_F(CrowdTest, PlacementLooksOnlyInsideTheBoxAndUnderTheAreaMask)
{
    struct Case
    {
        const char* name;
        float position[3];
        uint32_t mask;
        bool placed;
    };
    // The floor lies at y 0 and ends at x 8. A height of 1.4 is within the 1.5 reach and 1.6 is
    // not; x 9.9 is 1.9 from the edge, within 2, and 10.1 is 2.1 away. The last mask clears bit 0,
    // which is the floor's own area.
    const Case cases[] = {
        {"on the floor", {4.0f, 0.0f, 4.0f}, 0xFFFFFFFFu, true},
        {"1.4 above (box 1.5 high)", {4.0f, 1.4f, 4.0f}, 0xFFFFFFFFu, true},
        {"1.6 above", {4.0f, 1.6f, 4.0f}, 0xFFFFFFFFu, false},
        {"1.9 beyond the edge (box 2 wide)", {9.9f, 0.0f, 4.0f}, 0xFFFFFFFFu, true},
        {"2.1 beyond the edge", {10.1f, 0.0f, 4.0f}, 0xFFFFFFFFu, false},
        {"area 0 excluded", {4.0f, 0.0f, 4.0f}, 0xFFFFFFFEu, false},
    };
    for (const Case& c : cases)
    {
        CrowdMemberParams params;
        params.areaMask = c.mask;
        // Starts as a valid looking handle, so a refused placement that left it alone would fail
        // the check below.
        int32_t handle = 7;
        EXPECT_EQ(crowd->AddMember(handle, c.position, params), c.placed) << c.name;
        EXPECT_EQ(handle >= 0, c.placed) << c.name;
        if (c.placed)
        {
            // The member is put on the surface, not where it was asked for: the point at 1.4 also
            // ends at 0.
            EXPECT_NEAR(crowd->GetMember(handle).position[1], 0.0f, 1e-4f) << c.name;
            EXPECT_EQ(crowd->GetMemberFilter(handle).includeFlags, c.mask) << c.name;
            // Frees the slot so that each case starts with an empty crowd.
            crowd->RemoveMember(handle);
        }
    }
}

TEST_F(CrowdTest, AFailedGrowthKeepsTheOldArraysAndHandsOutNoHandle)
{
    for (int i = 0; i < 4; ++i)
        Add(1.0f + float(i), 1.0f);
    // Two arrays have already been enlarged when the third fails, so the capacity must still read
    // 4 although some arrays are larger.
    alloc.counts().failReallocateAfter = 2; // the third of the five arrays
    // 3 is a live member here; the call has to replace it with -1, or the caller would go on with
    // someone else's handle.
    int32_t handle = 3;
    const float p[3] = {6.0f, 0.0f, 6.0f};
    EXPECT_FALSE(crowd->AddMember(handle, p, CrowdMemberParams()));
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(crowd->memberCapacity(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(crowd->GetMember(i).position[0], 1.0f + float(i));
    // Switches the failure off. The same add then succeeds in slot 4, so the half finished growth
    // can simply be repeated.
    alloc.counts().failReallocateAfter = -1;
    EXPECT_EQ(Add(6.0f, 6.0f), 4);
    EXPECT_EQ(crowd->memberCapacity(), 8);
}

TEST(CrowdSlices, SliceCountsAndSizes)
{
    struct Case
    {
        uint32_t workers;
        int members;
        int slices;
    };
    // These rows fit one slice per 50 members, rounded down but at least 1: 49 gives 1, 100 and
    // 130 give 2. Large crowds stop at 16, one worker stops 1000 members at 8 instead of 20, and
    // no workers means a single slice.
    const Case cases[] = {
        {0, 5000, 1}, {7, 49, 1}, {3, 100, 2}, {3, 130, 2}, {7, 5000, 16}, {1, 1000, 8}, {100, 100000, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrowdSystem::CountSlices(c.workers, c.members), c.slices) << c.workers << " workers, " << c.members;

    struct Split
    {
        int members;
        int slices;
        std::vector<int32_t> sizes;
    };
    // The remainder goes one each to the last slices: 130 / 3 is 43 with 1 left, so the last gets
    // 44; 5000 / 16 is 312 with 8 left, so the last eight get 313.
    const Split splits[] = {
        {100, 2, {50, 50}},
        {130, 3, {43, 43, 44}},
        {5000, 16, {312, 312, 312, 312, 312, 312, 312, 312, 313, 313, 313, 313, 313, 313, 313, 313}},
        {7, 1, {7}},
    };
    for (const Split& c : splits)
    {
        std::vector<int32_t> sizes(c.sizes.size(), -1);
        CrowdSystem::SplitSlices(c.members, c.slices, sizes.data());
        EXPECT_EQ(sizes, c.sizes) << c.members << " in " << c.slices;
    }
}

// A phase function is a plain function pointer with no user data, so the recorder finds its vector
// here. Set it before Update and clear it before the vector goes out of scope.
std::vector<std::pair<int, int>>* g_Calls = nullptr;

void RecordPhase(CrowdJobContext& context, int phase, int slice)
{
    g_Calls->push_back({phase, slice});
}

TEST_F(CrowdTest, TheUpdateRunsElevenPhasesInOrderJobsOverTheSlices)
{
    std::vector<std::pair<int, int>> calls;
    g_Calls = &calls;
    for (int p = 0; p < kCrowdPhaseCount; ++p)
        CrowdSystem::SetPhaseFunction(p, &RecordPhase);
    // Without an active member the update would run no phase at all.
    Add(2.0f, 2.0f);
    crowd->Update(0.1f);
    // No job queue here: one slice, every job phase run as slice 0.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, 0},
                                                       {6, 0},  {7, 0},  {8, -1}, {9, 0},  {10, -1}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(crowd->lastSliceCount(), 1);
    g_Calls = nullptr;
}

// Stands in for phase 0 and gives each member of the slice a path of two polygons, the same one
// twice, with a stamp of 7 that a later reset to 0 makes visible.
void LengthenCorridor(CrowdJobContext& context, int, int slice)
{
    const CrowdSlice& s = context.slices[slice];
    for (int32_t k = 0; k < s.count; ++k)
    {
        // A slice lists handles, not members: k counts within the slice and handles[k] is the slot
        // in the shared member array.
        PolygonCorridor& c = s.members[s.handles[k]].corridor;
        c.path[1] = c.path[0];
        c.pathCount = 2;
        c.stamp = 7;
    }
}

TEST_F(CrowdTest, OnlyAnAreaMaskChangeMakesALongCorridorStale)
{
    CrowdSystem::SetPhaseFunction(0, &LengthenCorridor);
    CrowdMemberParams params;
    const int32_t h = Add(2.0f, 2.0f, params);
    crowd->Update(0.1f);
    // The later phases ran after the replaced one, so this makes sure the long path is still there
    // before its stamp is tested.
    ASSERT_EQ(crowd->GetMember(h).corridor.pathCount, 2);

    params.maxSpeed = 9.0f;
    params.radius = 0.25f;
    params.priority = 3;
    crowd->UpdateMemberParams(h, params);
    // Speed, radius and priority do not decide which polygons may be crossed, so the path stays
    // valid.
    EXPECT_EQ(crowd->GetMember(h).corridor.stamp, 7u);
    EXPECT_EQ(crowd->GetMember(h).params.maxSpeed, 9.0f);

    // 0x5 allows areas 0 and 2. The floor is area 0 and still permitted, yet the stamp drops to 0:
    // the change of mask alone is enough.
    params.areaMask = 0x5;
    crowd->UpdateMemberParams(h, params);
    EXPECT_EQ(crowd->GetMember(h).corridor.stamp, 0u);
    EXPECT_EQ(crowd->GetMemberFilter(h).includeFlags, 0x5u);
}

TEST_F(CrowdTest, AMaskChangeDuringItsOwnSearchMakesTheSearchStale)
{
    const int32_t waiting = Add(2.0f, 2.0f), searching = Add(3.0f, 3.0f);
    crowd->QueueRequestForTest(waiting, kCrowdTargetQueued);
    crowd->QueueRequestForTest(searching, kCrowdTargetSearching);
    CrowdMemberParams params;
    params.areaMask = 0x3;
    crowd->UpdateMemberParams(waiting, params);
    // The waiting member's search has not begun, so its new mask leaves the running search's stamp
    // alone.
    EXPECT_EQ(crowd->pathQueueStamp(), 1u);
    crowd->UpdateMemberParams(searching, params);
    EXPECT_EQ(crowd->pathQueueStamp(), 0u);
    // Removing the searching member drops its queue entry and the search.
    int32_t h = searching;
    crowd->RemoveMember(h);
    EXPECT_EQ(crowd->requestQueueCount(), 1);
    EXPECT_EQ(crowd->runningRequest(), 0u);
}

TEST_F(CrowdTest, AnUpdateWithoutActiveMembersOnlyEmptiesTheInUseSet)
{
    int32_t obstacle = -1;
    ASSERT_TRUE(crowd->AddObstacle(obstacle));
    const float centre[3] = {1, 2, 3}, velocity[3] = {0.5f, 0, 0};
    crowd->SetObstaclePose(obstacle, centre, velocity);
    int32_t h = Add(2.0f, 2.0f);
    crowd->SetLinkConnectionRef(h, 0x10001ull | (1ull << 48));
    crowd->Update(0.1f);
    // The update gathers the connections held by active members; the one set above is the only
    // entry.
    EXPECT_EQ(crowd->inUseCount(), 1);
    EXPECT_TRUE(crowd->isConnectionInUse(0x10001ull | (1ull << 48)));
    EXPECT_EQ(crowd->activeObstacleCount(), 1);

    // Leaves the obstacle as the only thing active, which is not enough to make the update run its
    // phases.
    crowd->RemoveMember(h);
    // Copied by value, since GetObstacle refers to the live slot; the comparison after the update
    // covers the whole struct.
    CrowdObstacle before = crowd->GetObstacle(obstacle);
    std::vector<std::pair<int, int>> calls;
    g_Calls = &calls;
    for (int p = 0; p < kCrowdPhaseCount; ++p)
        CrowdSystem::SetPhaseFunction(p, &RecordPhase);
    crowd->Update(0.1f);
    // The set is emptied even on this early way out, or the removed member's connection would stay
    // in use.
    EXPECT_EQ(crowd->inUseCount(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(crowd->lastSliceCount(), 0);
    EXPECT_EQ(0, std::memcmp(&before, &crowd->GetObstacle(obstacle), sizeof(before)));
    g_Calls = nullptr;
}

TEST_F(CrowdTest, ObstacleShapesAndTheirWorldBoxes)
{
    int32_t a = -1, b = -1;
    ASSERT_TRUE(crowd->AddObstacle(a));
    ASSERT_TRUE(crowd->AddObstacle(b));
    EXPECT_EQ(crowd->GetObstacle(a).kind, kCrowdObstacleCapsule);
    // Tilted 90 degrees about z: local y along world x.
    const float x[3] = {0, -1, 0}, y[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    const float capsule[3] = {0.5f, 2.0f, 0.5f};
    crowd->SetObstacleCapsule(a, capsule, x, y, z);
    EXPECT_FLOAT_EQ(crowd->GetObstacle(a).worldExtents[0], 2.0f);
    EXPECT_FLOAT_EQ(crowd->GetObstacle(a).worldExtents[1], 0.5f);
    // Each world extent is the sum of the half sizes weighted by the axes' absolute components.
    // Local y (2) lands on world x, local x (1) on world y, and z stays 3; the capsule above
    // follows the same pattern.
    const float box[3] = {1.0f, 2.0f, 3.0f};
    crowd->SetObstacleBox(b, box, x, y, z);
    EXPECT_EQ(crowd->GetObstacle(b).kind, kCrowdObstacleBox);
    EXPECT_FLOAT_EQ(crowd->GetObstacle(b).worldExtents[0], 2.0f);
    EXPECT_FLOAT_EQ(crowd->GetObstacle(b).worldExtents[1], 1.0f);
    EXPECT_FLOAT_EQ(crowd->GetObstacle(b).worldExtents[2], 3.0f);
    crowd->RemoveObstacle(a);
    EXPECT_EQ(a, -1);
    int32_t again = -1;
    ASSERT_TRUE(crowd->AddObstacle(again));
    EXPECT_EQ(again, 0);
    // With b and the reused slot this makes six live obstacles, and the capacity ends at 8.
    for (int i = 0; i < 4; ++i)
    {
        int32_t more = -1;
        ASSERT_TRUE(crowd->AddObstacle(more));
    }
    EXPECT_EQ(crowd->obstacleCapacity(), 8);
}

TEST_F(CrowdTest, AMovedIdleMemberStartsAfreshWhereItWasPut)
{
    const int32_t h = Add(1.0f, 1.0f);
    const float to[3] = {6.0f, 0.0f, 5.0f};
    crowd->MoveMember(h, to);
    const CrowdMember& m = crowd->GetMember(h);
    EXPECT_NEAR(m.position[0], 6.0f, 1e-4f);
    EXPECT_NEAR(m.position[2], 5.0f, 1e-4f);
    EXPECT_EQ(m.remainingDistance, -1.0f);
    // The new place is in another floor cell, yet the corridor holds one polygon: it is restarted
    // there, not extended from the old position.
    EXPECT_EQ(m.corridor.pathCount, 1);
    EXPECT_EQ(m.cornerCount, 0);
}

TEST_F(CrowdTest, AreaCostsCopyAtMost32)
{
    const int32_t h = Add(1.0f, 1.0f);
    float costs[40];
    // Costs start at 2 so that a copied value differs from the default of 1.
    for (int i = 0; i < 40; ++i)
        costs[i] = float(i) + 2.0f;
    // A count of 0 copies nothing, so entry 0 keeps its default.
    crowd->SetMemberAreaCosts(h, costs, 0);
    EXPECT_EQ(crowd->GetMemberFilter(h).areaCosts[0], 1.0f);
    crowd->SetMemberAreaCosts(h, costs, 40);
    EXPECT_EQ(crowd->GetMemberFilter(h).areaCosts[0], 2.0f);
    // Index 31 is the last one taken from the 40 offered: 31 + 2 = 33.
    EXPECT_EQ(crowd->GetMemberFilter(h).areaCosts[31], 33.0f);
}
} // namespace
