/*
 * Keeps sorted lists of the level's markers and waypoints and answers where the fighter should
 * head next. Scan has to fill both lists before the searches can find anything. PickMarker,
 * through NextMarkerIndex, finds the next marker and weighs it against the target's distance.
 * FindWaypoint returns an unused route point, which MarkWaypointUsed then takes out of later
 * answers. The searches that stop at the first hit rely on the order Scan sorted into.
 */
#include "game/combat/autoinput/AutoInputLevelMap.h"

#include <algorithm>

#include "game/combat/autoinput/AutoInputController.h"
#include "game/scene/FixedTransform.h"
#include "game/simulation/units/Unit.h"

namespace zz::game::combat
{
namespace
{
int32_t Sign(float a, float b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}
} // namespace

int32_t MarkerOrderComparer::Compare(const LevelMarker& a, const LevelMarker& b) const
{
    return Sign(Dot(direction, a.position), Dot(direction, b.position));
}

int32_t WaypointOrderComparer::Compare(const RouteWaypoint& a, const RouteWaypoint& b) const
{
    return Sign(a.point.x, b.point.x);
}

Unit* AutoInputLevelMap::GetUnit() const
{
    return owner->GetUnit();
}

Float3 AutoInputLevelMap::OwnPosition() const
{
    Unit* u = GetUnit();
    return u != nullptr ? FixedVector3::ToVector3(u->GetPosition()) : Float3{};
}

void AutoInputLevelMap::Scan()
{
    markers.clear();
    waypoints.clear();
    scratch.clear();
    IAutoInputWorld::Get().CollectLevelObjects(scratch);
    for (const LevelObject& o : scratch)
    {
        if (o.marker)
            markers.push_back({o.position, o.fixed});
        if (o.waypoint)
            waypoints.push_back({o.point, false});
    }
    // Stable sorts: equal keys keep the engine's order, the same on every device.
    MarkerOrderComparer byProgress{IAutoInputWorld::Get().GetLevelDirection()};
    std::stable_sort(markers.begin(), markers.end(),
                     [&](const LevelMarker& a, const LevelMarker& b) { return byProgress.Compare(a, b) < 0; });
    WaypointOrderComparer byX;
    std::stable_sort(waypoints.begin(), waypoints.end(),
                     [&](const RouteWaypoint& a, const RouteWaypoint& b) { return byX.Compare(a, b) < 0; });
    markerIndex = 0;
}

void AutoInputLevelMap::Clear()
{
    markers.clear();
    waypoints.clear();
}

Unit* AutoInputLevelMap::FindTarget(bool& found, float& distance)
{
    found = false;
    IAutoInputWorld& world = IAutoInputWorld::Get();
    if (world.GetBattleKind() != 1)
    {
        distance = kNoTargetDistance;
        return nullptr;
    }
    // The opponent is the second side's unit, or the local side's when the fighter is itself the
    // second.
    Unit* s = world.GetRosterUnit(world.GetSecondSide());
    if (s != nullptr && s == GetUnit())
        s = world.GetRosterUnit(world.GetLocalSide());
    // An empty roster slot is no target: the fighter walks the level.
    if (s == nullptr)
    {
        distance = kNoTargetDistance;
        return nullptr;
    }
    found = true;
    // Not a measured distance: handed to PickMarker, 0 makes its comparison false whatever the
    // marker.
    distance = 0.0f;
    return s;
}

bool AutoInputLevelMap::PickMarker(FixedTransform*& marker, float targetDistance)
{
    marker = nullptr;
    Float3 p = OwnPosition();
    float c = kNoMarkerDistance;
    if (!markers.empty())
    {
        int32_t i = NextMarkerIndex(p);
        if (i >= 0 && i < static_cast<int32_t>(markers.size()))
        {
            marker = markers[static_cast<size_t>(i)].fixed;
            if (marker != nullptr)
            {
                Float3 d = Sub(FixedVector3::ToVector3(marker->GetPosition()), p);
                // This is squared, so a marker 3 units away gives 9.
                c = Dot(d, d);
            }
        }
    }
    // With kNoTargetDistance this is true even when no marker was found, so the caller must test
    // marker as well.
    return Abs(targetDistance) > Abs(c);
}

int32_t AutoInputLevelMap::NextMarkerIndex(Float3 p)
{
    Float3 dir = IAutoInputWorld::Get().GetLevelDirection();
    float e = Dot(dir, p);
    // The first hit is the nearest one ahead because the list is sorted. With direction +x, p at 5
    // and markers at 4, 6 and 9, 5 + 1.1 passes over 6 and picks index 2. When none is ahead, the
    // last index stands.
    for (size_t i = 0; i < markers.size(); ++i)
    {
        if (e + kMarkerLead < Dot(dir, markers[i].position))
        {
            markerIndex = static_cast<int32_t>(i);
            return markerIndex;
        }
    }
    return markerIndex;
}

Float3 AutoInputLevelMap::FindWaypoint(bool towardGoal, Float3 goal)
{
    Float3 own = OwnPosition();
    Float3 best{};
    float bestCost = kNoCost;
    bool goalSet = !IsZero(goal);
    for (const RouteWaypoint& w : waypoints)
    {
        if (w.used)
            continue;
        if (!towardGoal)
        {
            // In x order, the first unused point at least kRouteLead ahead is also the nearest by
            // x.
            if (w.point.x >= own.x + kRouteLead)
                return w.point;
            continue;
        }
        if (goal.x < own.x)
            return {};
        if (w.point.x > own.x)
        {
            float dx = w.point.x - own.x, dz = w.point.z - own.z;
            // The sum favours points on the way: from x 0 to a goal at 10, a waypoint at 5 costs
            // 25 + 25 = 50 and one at 2 costs 4 + 64 = 68.
            float cost = dx * dx + dz * dz;
            if (goalSet)
            {
                float gx = w.point.x - goal.x, gz = w.point.z - goal.z;
                cost += gx * gx + gz * gz;
            }
            if (cost < bestCost)
            {
                bestCost = cost;
                best = w.point;
            }
        }
    }
    // A zero vector means that no waypoint fits.
    return best;
}

void AutoInputLevelMap::MarkWaypointUsed(Float3 point)
{
    // The first one not yet used: marking a used one again would leave a
    // second waypoint on the same point unmarked for ever.
    for (RouteWaypoint& w : waypoints)
        if (!w.used && Equal(w.point, point))
        {
            w.used = true;
            return;
        }
}

void AutoInputLevelMap::ResetWaypointMarks()
{
    for (RouteWaypoint& w : waypoints)
        w.used = false;
}

} // namespace zz::game::combat
