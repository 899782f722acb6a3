// The navigation manager on its own (no object world): loading and
// unloading data for owners, bake-setting checks, failing tiles and failing
// creation steps with their messages, and the crowd it sets up.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/navigation/NavTestAlloc.h"
#include "tests/support/navigation/NavTestTiles.h"

namespace
{
// In order: tile size, height, radius, climb, cell size.
const NavMeshParams kParams = {8.0f, 2.0f, 0.5f, 0.25f, 0.2f};

// A floor of `columns` tiles along x, starting at tile column `first`.
void MakeFloorData(NavMeshData& data, int columns, int first = 0, NavMeshParams params = kParams)
{
    // Tiles are appended one column apart. Data loaded side by side should use different values of
    // first, so that their tiles don't share places.
    data.m_NavMeshParams = params;
    for (int x = 0; x < columns; ++x)
    {
        NavFloorPlan plan;
        plan.tileX = first + x;
        data.m_NavMeshTiles.emplace_back();
        data.m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
    }
}

// Builds a manager on the counting allocator for each test and checks that deleting it returns all
// navigation memory.
class NavMeshManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counts are shared by all tests, so they are reset before the manager can allocate.
        // Resetting later would lose allocations and unbalance the final check.
        counts = &GetNavAllocCounts();
        *counts = NavAllocCounts();
        manager = new NavMeshManager(&GetCountingNavAllocFunctions());
    }
    void TearDown() override
    {
        // Deletion has to come before the check, as the manager holds its memory until then.
        delete manager;
        EXPECT_EQ(counts->live, 0) << "the manager left navigation memory behind";
    }

    NavAllocCounts* counts = nullptr;
    NavMeshManager* manager = nullptr;
};

// An asset with no tiles is no error: the load returns 0, no mesh is created and nothing is
// logged.
TEST_F(NavMeshManagerTest, DataWithoutTilesLoadsNothingAndSaysNothing)
{
    NavMeshData empty;
    empty.m_NavMeshParams = kParams;
    LogCapture log;
    EXPECT_EQ(manager->LoadData(&empty), 0u);
    EXPECT_EQ(manager->GetNavMesh(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(NavMeshManagerTest, LaterDataMustShareTheBakeSettingsButTheCellSize)
{
    NavMeshData first, radius, cell;
    MakeFloorData(first, 1, 0);
    NavMeshParams p = kParams;
    // Twice the tolerance of 1e-5, so this radius counts as a different bake setting.
    p.walkableRadius += 2e-5f;
    MakeFloorData(radius, 1, 1, p);
    p = kParams;
    p.cellSize = 0.7f;
    MakeFloorData(cell, 1, 2, p);
    LogCapture log;
    EXPECT_EQ(manager->LoadData(&first), 1u);
    EXPECT_EQ(manager->LoadData(&radius), 0u);
    EXPECT_EQ(log.Count("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."),
              1u);
    // The refused data used up no ID: the third call gets surface 2. A load that fails at one of
    // its tiles does use one up.
    EXPECT_EQ(manager->LoadData(&cell), 2u);
    EXPECT_EQ(manager->GetNavMesh()->tileCount(), 2);
}

// Two owners of the same data share one surface. It goes with its last owner, and since no other
// data is loaded, the mesh goes with it.
TEST_F(NavMeshManagerTest, OwnersShareOneLoadAndTheLastOneUnloadsIt)
{
    NavMeshData data;
    MakeFloorData(data, 2);
    manager->AddDataForOwner(10, &data);
    manager->AddDataForOwner(11, &data);
    EXPECT_EQ(manager->GetSurfaceCount(), 1);
    EXPECT_EQ(manager->GetOwnerCount(), 2u);
    manager->RemoveDataOfOwner(10);
    EXPECT_EQ(manager->GetSurfaceCount(), 1);
    EXPECT_NE(manager->GetNavMesh(), nullptr);
    manager->RemoveDataOfOwner(11);
    EXPECT_EQ(manager->GetSurfaceCount(), 0);
    EXPECT_EQ(manager->GetNavMesh(), nullptr);
    // After the last unload the mesh starts again from surface 1.
    EXPECT_EQ(manager->LoadData(&data), 1u);
    // A null asset makes no owner entry.
    manager->AddDataForOwner(5, nullptr);
    EXPECT_EQ(manager->GetOwnerCount(), 0u);
}

// Unloading data overrides its owners: the surface goes at once, although two owners still hold
// it.
TEST_F(NavMeshManagerTest, UnloadingDataRemovesItsSurfacesAndEveryOwnerEntry)
{
    NavMeshData a, b;
    MakeFloorData(a, 1, 0);
    MakeFloorData(b, 1, 3);
    manager->AddDataForOwner(1, &a);
    manager->AddDataForOwner(2, &a);
    manager->AddDataForOwner(2, &b);
    manager->UnloadData(&a);
    EXPECT_EQ(manager->GetSurfaceCount(), 1);
    // Owner 1 held only a, so its entry is gone. Owner 2 stays because of b.
    EXPECT_EQ(manager->GetOwnerCount(), 1u);
    EXPECT_EQ(manager->GetNavMesh()->tileCount(), 1);
    // Removing the owners later changes nothing more for `a`.
    manager->RemoveDataOfOwner(1);
    EXPECT_EQ(manager->GetSurfaceCount(), 1);
}

// A load takes either all of its tiles or none, and a failure leaves earlier data alone.
TEST_F(NavMeshManagerTest, ARepeatedTileFailsTheLoadAndTakesOutWhatWentIn)
{
    NavMeshData keep, broken;
    MakeFloorData(keep, 1, 5);
    MakeFloorData(broken, 2, 0);
    NavFloorPlan plan; // record 2 repeats tile (0, 0)
    broken.m_NavMeshTiles.emplace_back();
    broken.m_NavMeshTiles.back().m_MeshData = MakeFloorTile(plan);
    ASSERT_EQ(manager->LoadData(&keep), 1u);
    LogCapture log;
    EXPECT_EQ(manager->LoadData(&broken), 0u);
    // Tiles are numbered from 0, so #2 is the third record. The code is the returned status in
    // hexadecimal.
    EXPECT_EQ(log.Count("Loading NavMesh tile #2 failed. Error code: 80000000"), 1u);
    // The two tiles added before the failing one are gone again.
    EXPECT_EQ(manager->GetNavMesh()->tileCount(), 1);
    // Surface 2 is the ID the failed load was using, so its tile at (0, 0) must not be found.
    EXPECT_EQ(manager->GetNavMesh()->tileRefAt(2, 0, 0), 0u);
    // The failed load used up id 2.
    NavMeshData next;
    MakeFloorData(next, 1, 7);
    EXPECT_EQ(manager->LoadData(&next), 3u);
}

TEST_F(NavMeshManagerTest, AFailingFirstLoadCleansTheMeshUp)
{
    NavMeshData bad;
    MakeFloorData(bad, 1);
    // Flipping the bits of one byte is enough to make the header's magic number wrong.
    bad.m_NavMeshTiles[0].m_MeshData[0] ^= 0xFF; // magic
    LogCapture log;
    EXPECT_EQ(manager->LoadData(&bad), 0u);
    EXPECT_EQ(log.Count("Loading NavMesh failed - wrong format. Please rebake the NavMesh."), 1u);
    // This load had created the mesh. With no other data loaded, the failure takes the mesh down
    // again and the ID counter is back at 0.
    EXPECT_EQ(manager->GetNavMesh(), nullptr);
    EXPECT_EQ(manager->GetNextSurfaceId(), 0u);
}

// A link's area becomes one bit of a 32-bit flag word, so area 3 gives 1 << 3 = 8 and area 40 has
// no bit to use.
TEST_F(NavMeshManagerTest, BakedLinksJoinTheMeshAndAreasFrom32OnAreSkipped)
{
    NavMeshData data;
    MakeFloorData(data, 2);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 1);
    link.m_End = Vector3f(15, 0, 7);
    link.m_Radius = 0.5f;
    link.m_Area = 3;
    data.m_OffMeshLinks.push_back(link);
    link.m_Area = 40;
    data.m_OffMeshLinks.push_back(link);
    const uint32_t id = manager->LoadData(&data);
    ASSERT_EQ(id, 1u);
    const LoadedNavMeshSurface& s = manager->GetSurfaces().at(id);
    // Two links went in, but only the one with area 3 became a connection.
    ASSERT_EQ(s.connections.size(), 1u);
    uint32_t flags = 0;
    uint8_t area = 0;
    manager->GetNavMesh()->polygonFlagsAndArea(s.connections[0], &flags, &area);
    EXPECT_EQ(flags, 1u << 3);
    EXPECT_EQ(area, 3);
    // Deactivating clears the flags and leaves the connection in place. Activating it again sets
    // the area's bit once more, so the flags return to 8.
    manager->SetLinkConnectionActive(s.connections[0], false);
    manager->GetNavMesh()->polygonFlagsAndArea(s.connections[0], &flags, &area);
    EXPECT_EQ(flags, 0u);
    manager->SetLinkConnectionActive(s.connections[0], true);
    manager->GetNavMesh()->polygonFlagsAndArea(s.connections[0], &flags, &area);
    EXPECT_EQ(flags, 1u << 3);
}

TEST_F(NavMeshManagerTest, TheCrowdGetsFourAvoidanceSetsAndThePlacementExtent)
{
    NavMeshData data;
    MakeFloorData(data, 1);
    ASSERT_EQ(manager->LoadData(&data), 1u);
    CrowdSystem* crowd = manager->GetCrowd();
    ASSERT_NE(crowd, nullptr);
    // The columns are divisions, rings and depth, one row for each index checked below.
    const uint8_t expected[5][3] = {{7, 3, 3}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i)
    {
        const AvoidanceSettings& s = crowd->GetAvoidanceSettings(i);
        EXPECT_EQ(s.divisions, expected[i][0]) << i;
        EXPECT_EQ(s.rings, expected[i][1]) << i;
        EXPECT_EQ(s.depth, expected[i][2]) << i;
        EXPECT_EQ(s.sampleBias, 0.7f);
        EXPECT_EQ(s.impactTimeWeight, 2.0f);
    }
    // The expected extents come to 10 in the first component and 7.5 in the second.
    EXPECT_FLOAT_EQ(crowd->placementExtent()[0], 2.0f * 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(crowd->placementExtent()[1], 1.5f * 10.0f * 0.5f);
    EXPECT_EQ(crowd->predictionTime, 2.0f);
    EXPECT_EQ(crowd->iterationBudget, 100);
}

// Lets the first allocation fail, then the second and so on, until a load succeeds. Along the way
// each of the five creation messages must turn up, and after each of them the manager must hold no
// mesh and no queries.
TEST(NavMeshManagerCreation, EveryFailingStepHasItsMessageAndLeavesNoMesh)
{
    NavMeshData data;
    MakeFloorData(data, 1);
    std::set<std::string> texts;
    for (int64_t failAt = 0; failAt < 200; ++failAt)
    {
        // Starts each round from clean counts; the last round's manager is already destroyed by
        // then.
        GetNavAllocCounts() = NavAllocCounts();
        GetNavAllocCounts().failAllocateAfter = failAt;
        NavMeshManager manager(&GetCountingNavAllocFunctions());
        LogCapture log;
        const uint32_t id = manager.LoadData(&data);
        for (const char* text : {"Out of memory", "Initialization", "Query allocation", "Height query allocation",
                                 "Crowd initialization"})
            if (log.Count(std::string("Creating NavMesh failed: '") + text + "'") != 0)
            {
                // A set, because several failing allocations may lead to the same message.
                texts.insert(text);
                EXPECT_EQ(id, 0u);
                EXPECT_EQ(manager.GetNavMesh(), nullptr);
                EXPECT_EQ(manager.GetQuery(), nullptr);
                EXPECT_EQ(manager.GetHeightMeshQuery(), nullptr);
            }
        // The first successful load ends the search: the chosen allocation lies beyond what a load
        // needs. The limit of 200 only keeps a load that fails every time from looping forever.
        if (id != 0)
            break;
    }
    EXPECT_EQ(texts, (std::set<std::string>{"Out of memory", "Initialization", "Query allocation",
                                            "Height query allocation", "Crowd initialization"}));
}
} // namespace
