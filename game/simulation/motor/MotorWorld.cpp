/*
 * Answers the motor's questions from the data tables, the simulation time and the scene query, and
 * picks which world answers: the one in the service slot, or a static default while the slot is
 * empty.
 */
#include "game/simulation/motor/MotorWorld.h"

#include "engine-api/Physics.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/ServiceSlot.h"
#include "game/scene/SceneQuery.h"

namespace zz::game
{

Fixed GameMotorWorld::GetArenaLeft() { return DataTableManager::get_Instance()->ArenaMinX; }
Fixed GameMotorWorld::GetArenaRight() { return DataTableManager::get_Instance()->ArenaMaxX; }
int32_t GameMotorWorld::GetTick() { return GameTime::GetSimTime().GetTick(); }

bool GameMotorWorld::IsInRegion(const FixedVector3& point)
{
    SceneQuery* query = SceneQuery::InstanceIfExists();
    // With no scene query present, each point counts as inside a region, so the test restricts
    // nothing.
    return query == nullptr || query->IsOnSurface(point, false);
}

bool GameMotorWorld::GetSpawnPoint(FixedVector3& position)
{
    SceneSpawnPoint point;
    // On failure the caller's position keeps the value it had.
    if (!SceneQuery::GetFirstSpawnPoint(point))
        return false;
    position = point.position;
    return true;
}

void GameMotorWorld::Warn(const std::string& text) { GameDebug::LogWarning(text.c_str()); }

bool PhysicsMotorWorld::EngineRaycast(const ZazavEngine::Vector3& origin, const ZazavEngine::Vector3& direction,
                                      float distance, int32_t layerMask, ZazavEngine::Vector3& hitPoint)
{
    ZazavEngine::RaycastHit hit{};
    if (!ZazavEngine::Physics::Raycast(origin, direction, hit, distance, layerMask))
        return false;
    hitPoint = hit.get_point();
    return true;
}

namespace
{
ServiceSlot<MotorWorld> s_World("MotorWorld.Set");
} // namespace

MotorWorld& MotorWorld::Get()
{
    // Built on the first call and kept until the program ends, so a reference to it stays valid
    // after Set installs another world.
    static GameMotorWorld s_Default;
    return s_World.Get() != nullptr ? *s_World.Get() : s_Default;
}

void MotorWorld::Set(MotorWorld* world)
{
    s_World.Install(world);
}

} // namespace zz::game
