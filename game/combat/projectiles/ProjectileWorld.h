#pragma once
// What a projectile asks of the battle around it. Units are their fixed
// transforms; status effects are simulation objects. The default answers
// are those of an empty arena: no ground, no units, nothing hit.
#include <cstdint>
#include <string>
#include <vector>

#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class FixedTransform;
class HitTemplate;
class ISimObject;
class Mover;
struct ProjectileDefinition;

class IProjectileWorld
{
public:
    virtual ~IProjectileWorld() = default;

    virtual bool PreviewMode() { return false; }
    // A projectile comes into play: it starts listening to the bus.
    virtual void OnEnabled(Mover&) {}
    virtual void LogWarning(const std::string& text);

    // Definitions by key and by id.
    virtual const ProjectileDefinition* FindDefinition(const std::string&) { return nullptr; }
    virtual const ProjectileDefinition* FindDefinitionById(int32_t) { return nullptr; }

    // Units.
    virtual bool IsAlive(FixedTransform*) { return true; }
    virtual Fixed HeightOf(FixedTransform*) { return Fixed::Zero; }
    virtual int32_t SideOf(FixedTransform*) { return 0; }
    virtual int32_t DefaultSide() { return 0; }
    virtual bool FacesRight(FixedTransform* unit);
    virtual std::string NameOf(const FixedTransform*) { return std::string(); }
    virtual const void* TransformOf(FixedTransform* unit) { return unit; }
    // The unit's child transform of that name, or null.
    virtual const void* FindBone(FixedTransform*, const std::string&) { return nullptr; }
    // group 1 and 2: the registry's search groups; 0: the nearest living
    // unit of another side.
    virtual FixedTransform* FindNearest(int32_t, int32_t, const FixedVector3&, Fixed) { return nullptr; }
    virtual FixedTransform* UnitOfContact(ZazavEngine::GameObject*) { return nullptr; }
    virtual bool IsBlocking(FixedTransform*) { return false; }
    // A blocked projectile: the team's counter and event 9802.
    virtual void ReportBlocked(FixedTransform*) {}

    // Hits.
    virtual HitTemplate* FindHitTemplate(FixedTransform*, const std::string&) { return nullptr; }
    virtual int32_t TargetMode(const HitTemplate*) { return 0; }
    virtual bool AcceptsHit(FixedTransform*) { return true; }
    virtual void DeliverHit(Mover&, FixedTransform*) {}
    virtual ISimObject* AddStatusEffect(FixedTransform*, const std::string&, FixedTransform*, Mover*, bool)
    {
        return nullptr;
    }
    virtual FixedTransform* EffectTarget(ISimObject*) { return nullptr; }
    virtual void RemoveEffectSource(ISimObject*, Mover&) {}

    // Presentation.
    virtual Fixed GroundHeight(const FixedVector3&) { return Fixed::FromRaw(INT32_MIN); }
    virtual void* StartEffect(const std::string&, Mover&, bool) { return nullptr; }
    virtual void ReleaseEffect(void*) {}
    virtual void PlaySound(const ProjectileDefinition&, bool, Mover&) {}
    virtual void ShakeCamera(float, float, int32_t) {}
    virtual void PrepareChild(Mover&) {}
    // The projectiles on the objects below the mover's own (not itself),
    // appended to `out`; none by default.
    virtual void ChildMovers(Mover&, std::vector<Mover*>& out) { (void)out; }
    virtual void SetColliderEnabled(Mover& mover, bool enabled);
    // A spawn's collider: no contacts left, the definition's parameter.
    virtual void ResetCollider(Mover& mover, int32_t parameter);
    // The engine transform's position, each coordinate to hundredths.
    virtual FixedVector3 TransformPosition(Mover& mover);
    // The asset manager's release of the mover's cache entry.
    virtual void ReleaseResource(Mover&) {}
    // Layer, owner, side and the contact handlers of the projectile's collider.
    virtual void SetupCollider(Mover&) {}
    // The view looks along the velocity (a frame's presentation).
    virtual void FaceAlong(Mover&, const FixedVector3&) {}
    // Both positions and the engine transform.
    virtual void Place(Mover& mover, const FixedVector3& position);
};

struct ProjectileWorld
{
    static IProjectileWorld& Get();
    // Null restores the default.
    static void Install(IProjectileWorld* world);
};

} // namespace zz::game
