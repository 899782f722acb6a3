// The level map: markers in the level's direction, waypoints ahead and
// toward a goal, their used marks, and the opponent search by battle kind.
#include "tests/game/combat/autoinput/AutoInputTestWorld.h"

namespace
{
using namespace autoinput_test;

class LevelMapTest : public AutoInputWorld
{
protected:
    // Marker objects at progress x, each with a fixed transform of its own.
    void Markers(std::initializer_list<float> xs)
    {
        for (float x : xs)
        {
            Unit* u = MakeUnit("Marker" + std::to_string(static_cast<int>(x)));
            u->SetPosition(FixedVector3::FromRaw(static_cast<int32_t>(x * 100), 0, 0));
            LevelObject o;
            o.marker = true;
            o.position = F(x, 0);
            o.fixed = u;
            world.objects.push_back(o);
        }
    }
    void Waypoints(std::initializer_list<Float3> points)
    {
        for (Float3 p : points)
        {
            LevelObject o;
            o.waypoint = true;
            o.point = p;
            world.objects.push_back(o);
        }
    }
    AutoInputLevelMap& Map() { return controller->GetLevelMap(); }
};

TEST_F(LevelMapTest, NoTaggedObjectsGiveNoMarker)
{
    Map().Scan();
    FixedTransform* marker = own;
    EXPECT_FALSE(Map().PickMarker(marker, 999.0f)); // 999 is not beyond 999.9
    EXPECT_EQ(marker, nullptr);
    EXPECT_TRUE(Map().PickMarker(marker, 1000.0f));
}

TEST_F(LevelMapTest, MarkersAreSortedAndTheIndexOnlyMovesToOneMoreThanALeadAhead)
{
    Markers({10, 0, 5}); // scanned out of order
    Map().Scan();
    ASSERT_EQ(Map().GetMarkers().size(), 3u);
    EXPECT_EQ(Map().GetMarkers()[0].position.x, 0.0f);
    EXPECT_EQ(Map().GetMarkers()[2].position.x, 10.0f);
    EXPECT_EQ(Map().NextMarkerIndex(F(3.8f, 0)), 1);
    EXPECT_EQ(Map().NextMarkerIndex(F(8.8f, 0)), 2);
    EXPECT_EQ(Map().NextMarkerIndex(F(9.5f, 0)), 2); // none more than 1.1 ahead: unchanged
    EXPECT_EQ(Map().NextMarkerIndex(F(4.0f, 0)), 2); // 5 is only 1.0 ahead
    // The direction of progress decides the order: along -x the marker at 10 comes first.
    world.direction = {-1.0f, 0.0f, 0.0f};
    Map().Scan();
    EXPECT_EQ(Map().GetMarkers()[0].position.x, 10.0f);
}

TEST_F(LevelMapTest, PickMarkerAnswersWhetherTheTargetIsFurtherThanTheMarker)
{
    Markers({0, 5});
    Map().Scan();
    Place(own, 100, 0);
    FixedTransform* marker = nullptr;
    EXPECT_TRUE(Map().PickMarker(marker, 16.5f)); // squared distance to 5 is 16
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetPosition().x.raw, 500);
    EXPECT_FALSE(Map().PickMarker(marker, 15.5f));
}

TEST_F(LevelMapTest, WaypointsAheadTowardAGoalAndTheirMarks)
{
    Place(own, 0, 0);
    Waypoints({F(3.0f, 0), F(1.5f, 0), F(-1.0f, 0)});
    Map().Scan();
    // Not toward a goal: the first one at least 2.0 ahead.
    Float3 w = Map().FindWaypoint(false, Float3{});
    EXPECT_EQ(w.x, 3.0f);
    // Toward a goal on the left: zero even with unused waypoints.
    EXPECT_TRUE(IsZero(Map().FindWaypoint(true, F(-2.0f, 0))));
    // Toward a goal on the right: the cheapest ahead, the goal's distance counted.
    w = Map().FindWaypoint(true, F(4.0f, 0));
    EXPECT_EQ(w.x, 1.5f); // 2.25 + 6.25 beats 9 + 1
    // A waypoint behind the unit is never chosen.
    Place(own, 160, 0);
    EXPECT_EQ(Map().FindWaypoint(true, F(4.0f, 0)).x, 3.0f);
}

TEST_F(LevelMapTest, MarkWaypointUsedMarksOnlyTheFirstOfTwoOnOnePoint)
{
    Waypoints({F(3.0f, 1.0f), F(3.0f, 1.0f), F(6.0f, 0)});
    Map().Scan();
    Map().MarkWaypointUsed(F(3.0f, 1.0f));
    ASSERT_EQ(Map().GetWaypoints().size(), 3u);
    EXPECT_TRUE(Map().GetWaypoints()[0].used);
    EXPECT_FALSE(Map().GetWaypoints()[1].used);
    EXPECT_EQ(Map().FindWaypoint(false, Float3{}).z, 1.0f); // the second is found next
    // Reaching the second marks it, not the first again (which would leave
    // the fighter walking to it for ever).
    Map().MarkWaypointUsed(F(3.0f, 1.0f));
    EXPECT_TRUE(Map().GetWaypoints()[1].used);
    EXPECT_EQ(Map().FindWaypoint(false, Float3{}).x, 6.0f);
    controller->ResetWaypointMarks(true); // the marker and route tasks keep them
    EXPECT_EQ(Map().FindWaypoint(false, Float3{}).x, 6.0f);
    controller->ResetWaypointMarks(false);
    EXPECT_EQ(Map().FindWaypoint(false, Float3{}).x, 3.0f);
}

TEST_F(LevelMapTest, TargetSearchByBattleKind)
{
    bool found = true;
    float distance = 0;
    world.battleKind = 0;
    EXPECT_EQ(Map().FindTarget(found, distance), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(distance, AutoInputLevelMap::kNoTargetDistance);

    world.battleKind = 1;
    EXPECT_EQ(Map().FindTarget(found, distance), foe);
    EXPECT_TRUE(found);
    EXPECT_EQ(distance, 0.0f);
    // The second side's slot holds the own unit: the local side's unit is the target.
    world.roster[1] = own;
    world.roster[0] = foe;
    EXPECT_EQ(Map().FindTarget(found, distance), foe);
    // An empty slot is no target.
    world.roster[1] = nullptr;
    EXPECT_EQ(Map().FindTarget(found, distance), nullptr);
    EXPECT_FALSE(found);
}

} // namespace
