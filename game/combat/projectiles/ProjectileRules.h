#pragma once
// Projectile (the mover with a definition): motion by kind, gravity,
// homing, sticking, orbiting, lingering areas, impacts and children. All of
// it decides in Fixed and whole ticks; the world interface carries the
// units, hits, effects and sounds. Main thread only; a step allocates
// nothing.
#include <cstdint>
#include <string>

#include "game/scene/Mover.h"
#include "game/scene/ProjectileDefinition.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class ProjectileRules final : public IMoverLogic
{
public:
    static constexpr int32_t kUnitRemovedEvent = 202;
    static constexpr int32_t kUnitDefeatedEvent = 207;
    static constexpr int32_t kBlockedEvent = 9802;
    static constexpr int32_t kLayer = 5;
    static constexpr int32_t kEnemySearchRadius = 200;
    static constexpr const char* kNoOwnerWarning = "Projectile: no owner for ";
    static constexpr const char* kOwnerOnlyWarning = "Projectile: owner-only without an owner: ";
    static constexpr const char* kNoHitWarning = "Projectile: the owner has no hit ";
    static constexpr const char* kNoBoneWarning = "Projectile: no bone ";
    static constexpr const char* kMaxAgeWarning = "Projectile: age beyond the limit: ";
    static constexpr const char* kOrbitWithoutOwnerWarning = "Projectile: an orbit without an owner ends: ";

    // Makes these the rules of every mover with a definition.
    static void Install();

    static Mover* Spawn(FixedTransform* owner, const ProjectileDefinition& definition, const FixedVector3& position,
                        const std::string& hitName, int32_t ownerStat, uint8_t ownerTeamFlag);
    // By definition key; the owner's stat and team flag are the world's.
    static Mover* Spawn(FixedTransform* owner, const std::string& key, const FixedVector3& position,
                        const std::string& hitName, int32_t ownerStat = 0, uint8_t ownerTeamFlag = 0);

    static void Launch(Mover& p);
    static void SetupCollider(Mover& p) { ProjectileWorldSetup(p); }
    static void SetOwner(Mover& p, FixedTransform* unit);
    static void SetHit(Mover& p, const std::string& name, int32_t ownerStat, uint8_t ownerTeamFlag);
    static void SetFrozen(Mover& p, bool value) { p.SetFrozen(value); }
    static void PlaceFromTransform(Mover& p, const FixedVector3& enginePosition);
    static void OnContact(Mover& p, ZazavEngine::GameObject* other);
    static void OnContactEnd(Mover& p, ZazavEngine::GameObject* other);
    static void OnBusEvent(Mover& p, int32_t id, FixedTransform* unit);
    // Hands a bus event to every active projectile.
    static void BroadcastBusEvent(int32_t id, FixedTransform* unit);
    static void Impact(Mover& p, FixedTransform* body);
    static void Finish(Mover& p);
    static int32_t GetSide(Mover& p);
    // Editor-time checks; the count of warnings.
    static int32_t Validate(Mover& p);
    static int32_t NameId(const std::string& name);
    static const std::string& NameOfId(int32_t id);

    // The pool's hooks.
    void OnSpawn(Mover& p) override;
    void OnDespawn(Mover& p) override;
    void Step(Mover& p, int32_t ticks) override;
    void Present(Mover& p, float alpha) override;
    void AfterRead(Mover& p) override;
    // A scene-placed projectile's engine start.
    void Start(Mover& p) override;
    void ReleaseResourceEntry(Mover& p) override;
    // An engine coordinate to hundredths, ties to even.
    static Fixed RoundToHundredths(float value);

private:
    static void Move(Mover& p);
    static bool Steer(Mover& p);
    static void ApplyGravity(Mover& p);
    static void StraightMove(Mover& p);
    static void Orbit(Mover& p);
    static void AttachTo(Mover& p, FixedTransform* unit);
    static void HitOnce(Mover& p, FixedTransform* unit);
    static void ApplyHit(Mover& p, FixedTransform* unit);
    static void RecordEffect(Mover& p, FixedTransform* unit, bool lingering);
    static void StartFlightEffects(Mover& p);
    static void Warn(const std::string& text);
    static void ProjectileWorldSetup(Mover& p);
};

} // namespace zz::game
