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
    // The engine's physics ray; the bare world has none (no hit).
    virtual bool EngineRaycast(const ZazavEngine::Vector3& origin, const ZazavEngine::Vector3& direction,
                               float distance, int32_t layerMask, ZazavEngine::Vector3& hitPoint)
    {
        (void)origin, (void)direction, (void)distance, (void)layerMask, (void)hitPoint;
        return false;
    }

    // The installed world, or the game's default. A second world is
    // refused (warned once) while one is installed; null puts the default back.
    static MotorWorld& Get();
    static void Set(MotorWorld* world);
};

// The game's world: the data tables' arena edges, the simulation tick, the
// scene query's regions and first spawn marker, the game's log. The
// default world is one of these without the engine's ray.
class GameMotorWorld : public MotorWorld
{
public:
    Fixed GetArenaLeft() override;
    Fixed GetArenaRight() override;
    int32_t GetTick() override;
    bool IsInRegion(const FixedVector3& point) override;
    bool GetSpawnPoint(FixedVector3& position) override;
    void Warn(const std::string& text) override;
};

// The running program's: the game's world with the engine's ray through
// the physics bindings (the wall probe of the engine transform only; the
// simulation's own walls are the fixed-point collider queries).
class PhysicsMotorWorld final : public GameMotorWorld
{
public:
    bool EngineRaycast(const ZazavEngine::Vector3& origin, const ZazavEngine::Vector3& direction, float distance,
                       int32_t layerMask, ZazavEngine::Vector3& hitPoint) override;
};

} // namespace zz::game
