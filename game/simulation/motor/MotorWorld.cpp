#include "game/simulation/motor/MotorWorld.h"

#include "game/flow/DataTableManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/scene/SceneQuery.h"

namespace zz::game
{

namespace
{

class GameMotorWorld final : public MotorWorld
{
public:
    Fixed GetArenaLeft() override { return DataTableManager::get_Instance()->ArenaMinX; }
    Fixed GetArenaRight() override { return DataTableManager::get_Instance()->ArenaMaxX; }
    int32_t GetTick() override { return GameTime::GetSimTime().GetTick(); }
    bool IsInRegion(const FixedVector3& point) override
    {
        SceneQuery* query = SceneQuery::InstanceIfExists();
        return query == nullptr || query->IsOnSurface(point, false);
    }
    bool GetSpawnPoint(FixedVector3& position) override
    {
        SceneSpawnPoint point;
        if (!SceneQuery::GetFirstSpawnPoint(point))
            return false;
        position = point.position;
        return true;
    }
    void Warn(const std::string& text) override { GameDebug::LogWarning(text.c_str()); }
};

MotorWorld* s_World = nullptr;

} // namespace

MotorWorld& MotorWorld::Get()
{
    static GameMotorWorld s_Default;
    return s_World != nullptr ? *s_World : s_Default;
}

void MotorWorld::Set(MotorWorld* world)
{
    s_World = world;
}

} // namespace zz::game
