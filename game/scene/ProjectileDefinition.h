#pragma once
// A projectile's definition as the step logic reads it: a copy of its data
// row taken at spawn, so a step touches no table.
#include <array>
#include <cstdint>
#include <string>

namespace zz::game
{

class ProjectileRecord;

struct ProjectileDefinition
{
    int32_t id = 0;
    std::string name;
    int32_t colliderParam = 0;
    int32_t kind = 0;
    std::array<int32_t, 3> velocity{0, 0, 0};
    int32_t speed = 0;
    int32_t gravity = 0;
    int32_t orbitRadius = 0;
    int32_t orbitStep = 0;
    bool hitsUnits = false;
    bool groundImpact = false;
    bool impactAtLifetimeEnd = false;
    int32_t lifetime = 0;
    bool ownerOnly = false;
    std::string defaultHitName;
    bool lingering = false;
    int32_t impactOnDeadCount = 0;
    bool keepFlying = false;
    std::string trailEffectName;
    std::string endEffectName;
    // The sound sets played at launch and at the end.
    std::string launchSoundSet;
    std::string endSoundSet;
    float shakeStrength = 0;
    float shakeTime = 0;
    int32_t shakeCount = 0;
    std::string childProjectileName;
    bool childAtGround = false;

    static ProjectileDefinition FromRecord(const ProjectileRecord& row);
};

} // namespace zz::game
