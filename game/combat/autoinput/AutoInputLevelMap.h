#pragma once
// AutoInputLevelMap: what a computer-driven fighter knows of the level:
// the tagged markers in the level's direction of progress, the route
// waypoints by x, and the search for its opponent (the other side's roster
// unit in battle kind 1; no target otherwise, so it walks the level).
// One per AutoInputController. Main thread only.
#include <cstdint>
#include <vector>

#include "game/combat/autoinput/AutoInputWorld.h"

namespace zz::game::combat
{
class AutoInputController;

struct RouteWaypoint
{
    Float3 point;
    bool used = false;
};

struct LevelMarker
{
    Float3 position;
    FixedTransform* fixed = nullptr;
};

// Order along the level direction: 1 further along, -1 behind, 0 equal.
struct MarkerOrderComparer
{
    Float3 direction;
    int32_t Compare(const LevelMarker& a, const LevelMarker& b) const;
};

// Ascending x: 1, -1 or 0.
struct WaypointOrderComparer
{
    int32_t Compare(const RouteWaypoint& a, const RouteWaypoint& b) const;
};

class AutoInputLevelMap
{
public:
    static constexpr float kNoMarkerDistance = 999.9f;
    static constexpr float kNoTargetDistance = 3.4028235e38f;
    static constexpr float kMarkerLead = 1.1f;
    static constexpr float kRouteLead = 2.0f;
    static constexpr float kNoCost = 99999.0f;

    explicit AutoInputLevelMap(AutoInputController& owner) : owner(&owner) {}

    void Scan();
    void Clear();
    Unit* FindTarget(bool& found, float& distance);
    bool PickMarker(FixedTransform*& marker, float targetDistance);
    int32_t NextMarkerIndex(Float3 position);
    Float3 FindWaypoint(bool towardGoal, Float3 goal);
    void MarkWaypointUsed(Float3 point);
    void ResetWaypointMarks();
    Unit* GetUnit() const;

    const std::vector<LevelMarker>& GetMarkers() const { return markers; }
    const std::vector<RouteWaypoint>& GetWaypoints() const { return waypoints; }
    int32_t GetMarkerIndex() const { return markerIndex; }

private:
    Float3 OwnPosition() const;

    std::vector<LevelMarker> markers;
    std::vector<RouteWaypoint> waypoints;
    int32_t markerIndex = -1;
    AutoInputController* owner;
    std::vector<LevelObject> scratch; // reused by Scan
};

} // namespace zz::game::combat
