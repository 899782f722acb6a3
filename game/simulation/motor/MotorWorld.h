#pragma once
// What the motor asks of the battle around it: the arena's bounds, the
// simulation tick, the stage's regions and first spawn marker, warnings and
// the engine's float ray cast. The default reads the game's services; tests
// put in their own.
#include <cstdint>
#include <string>

#include "engine-api/Vector3.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class MotorWorld
{
public:
    virtual ~MotorWorld() = default;
    virtual Fixed GetArenaLeft() = 0;
    virtual Fixed GetArenaRight() = 0;
    virtual int32_t GetTick() = 0;
    // Whether the point lies in one of the stage's regions.
    virtual bool IsInRegion(const FixedVector3& point) = 0;
    // The first spawn marker's fixed position; false when the scene has none.
    virtual bool GetSpawnPoint(FixedVector3& position) = 0;
    virtual void Warn(const std::string& text) = 0;
    // The engine's physics ray; no hit until the physics bindings land.
    virtual bool EngineRaycast(const ZazavEngine::Vector3& origin, const ZazavEngine::Vector3& direction,
                               float distance, int32_t layerMask, ZazavEngine::Vector3& hitPoint)
    {
        (void)origin, (void)direction, (void)distance, (void)layerMask, (void)hitPoint;
        return false;
    }

    // The installed world, or the game's default.
    static MotorWorld& Get();
    static void Set(MotorWorld* world);
};

} // namespace zz::game
