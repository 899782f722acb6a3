#pragma once
// What the automatic input asks of the battle around it: the battle kind,
// the sides and their roster units, the fight phase and the hold, the
// simulation tick, the frame time, the level's direction and its tagged
// markers and route waypoints, the game root's battle mode and the battle
// screen's stage flag. The default answers from the battle services, the
// match road, the scene query, the unit registry and the engine scene; a
// test or the game root installs its own. Main thread only.
#include <cstdint>
#include <vector>

#include "engine-api/Vector3.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{
class BoxCollisionBody;
class FixedTransform;
class Unit;
} // namespace zz::game

namespace zz::game::combat
{

// A scene object the level map keeps: a marker (tagged) and/or a route
// waypoint (named and layered after the keyword, with a query collider).
struct LevelObject
{
    bool marker = false;
    Float3 position;                    // the object's transform position
    FixedTransform* fixed = nullptr;    // its fixed transform, when it has one
    bool waypoint = false;
    Float3 point;                       // the centre of its query collider
};

class IAutoInputWorld
{
public:
    // The marker tag and the waypoint keyword (name fragment and layer name).
    static constexpr const char* kMarkerTag = "LevelMarker";
    static constexpr const char* kWaypointKeyword = "RouteWaypoint";
    static constexpr const char* kChaseLimitKey = "AutoInputChaseLimit";

    virtual ~IAutoInputWorld() = default;
    virtual int32_t GetBattleKind();
    virtual int32_t GetLocalSide();
    virtual int32_t GetSecondSide();
    // The game root's roster unit of a side (its active fighter), or null.
    virtual Unit* GetRosterUnit(int32_t side);
    // Battle phase 6 of the scene query.
    virtual bool IsFighting();
    // The hold flag or a paused simulation time.
    virtual bool IsHeld();
    virtual int32_t GetTick();
    virtual float GetDeltaTime();
    virtual Float3 GetLevelDirection();
    // Every loaded transform's object, active or not, in the engine's order.
    virtual void CollectLevelObjects(std::vector<LevelObject>& out);
    virtual int32_t GetBattleMode();
    // The fighter's second box body (its reach), or null when its prefab has none.
    virtual BoxCollisionBody* FindReachBody(Unit* unit, BoxCollisionBody* ownBody);
    // The game constant of the squared chase limit, in hundredths.
    virtual int32_t GetChaseLimitRaw();
    virtual bool GetStageFlag() { return false; }

    static IAutoInputWorld& Get();
    // Null restores the default; the caller keeps ownership.
    static void Install(IAutoInputWorld* world);
};

// The float helpers of the steering: + - * / and square roots only, so
// every CPU gets the same answers.
inline Float3 Sub(Float3 a, Float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(Float3 a, Float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Abs(float v) { return v < 0.0f ? -v : v; }
inline bool IsZero(Float3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// The engine's Vector3 equality (a tiny squared distance counts as equal).
inline bool Equal(Float3 a, Float3 b)
{
    return ZazavEngine::Vector3::op_Equality({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

} // namespace zz::game::combat
