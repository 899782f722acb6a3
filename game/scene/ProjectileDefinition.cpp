/*
 * Copies one projectile row into a self-contained struct, turning its UTF-16 texts into plain
 * strings on the way. Numbers and flags are taken over as they are, without scaling or checks.
 */
#include "game/scene/ProjectileDefinition.h"

#include "game/data/tables/DataTables.h"

namespace zz::game
{
namespace
{
std::string Narrow(const Text& text)
{
    std::string out;
    out.reserve(text.size());
    // Works per UTF-16 unit, so the length is kept and a character stored as a surrogate pair
    // becomes two question marks.
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

ProjectileDefinition ProjectileDefinition::FromRecord(const ProjectileRecord& row)
{
    ProjectileDefinition d;
    d.id = row.get_Id();
    d.name = Narrow(row.get_Key());
    d.colliderParam = row.get_BodyParam();
    d.kind = row.get_MoveType();
    const auto& v = row.get_Direction();
    // A row with fewer than three components leaves the rest at 0, and extra ones are ignored.
    for (size_t i = 0; i < 3 && i < v.size(); ++i)
        d.velocity[i] = v[i];
    d.speed = row.get_Speed();
    d.gravity = row.get_Gravity();
    d.orbitRadius = row.get_OrbitRadius();
    d.orbitStep = row.get_OrbitStep();
    // The row's lettered flags and counts get their meaning from these assignments; swapping two
    // flags would still compile.
    d.hitsUnits = row.get_FlagA();
    d.groundImpact = row.get_FlagB();
    d.impactAtLifetimeEnd = row.get_FlagC();
    d.lifetime = row.get_CountA();
    d.ownerOnly = row.get_FlagD();
    d.defaultHitName = Narrow(row.get_SpawnText());
    d.lingering = row.get_FlagE();
    d.impactOnDeadCount = row.get_CountB();
    d.keepFlying = row.get_FlagG();
    d.trailEffectName = Narrow(row.get_LaunchEffect());
    d.endEffectName = Narrow(row.get_ImpactEffect());
    d.launchSoundSet = Narrow(row.get_LaunchResource());
    d.endSoundSet = Narrow(row.get_ImpactResource());
    d.shakeStrength = row.get_ShakeStrength();
    d.shakeTime = row.get_ShakeTime();
    d.shakeCount = row.get_ShakeFade();
    d.childProjectileName = Narrow(row.get_NextKey());
    d.childAtGround = row.get_NextOnGround();
    return d;
}

} // namespace zz::game
