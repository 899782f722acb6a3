/*
 * Supplies the base answers of the projectile world and the slot that decides which world is
 * asked: Get returns the installed one, or the built-in default while none is set.
 */
#include "game/combat/projectiles/ProjectileWorld.h"

#include "game/flow/GameDebug.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/Mover.h"
#include "game/simulation/collision/CollisionBody.h"

namespace zz::game
{
namespace
{
IProjectileWorld defaultWorld;
IProjectileWorld* installed = nullptr;
} // namespace

void IProjectileWorld::LogWarning(const std::string& text)
{
    GameDebug::LogWarning(text.c_str());
}

bool IProjectileWorld::FacesRight(FixedTransform* unit)
{
    return unit == nullptr || unit->GetFacingRight();
}

void IProjectileWorld::SetColliderEnabled(Mover& mover, bool enabled)
{
    if (mover.collider != nullptr)
        mover.collider->set_enabled(enabled);
}

void IProjectileWorld::ResetCollider(Mover& mover, int32_t parameter)
{
    // The cast yields null for a missing collider as well as for another collider type, so both
    // are left alone.
    if (auto* body = dynamic_cast<CollisionBody*>(mover.collider))
    {
        body->ClearContacts();
        body->SetParameter(parameter);
    }
}

FixedVector3 IProjectileWorld::TransformPosition(Mover& mover)
{
    return mover.GetPosition();
}

void IProjectileWorld::Place(Mover& mover, const FixedVector3& position)
{
    mover.SetPosition(position);
}

IProjectileWorld& ProjectileWorld::Get()
{
    return installed != nullptr ? *installed : defaultWorld;
}

void ProjectileWorld::Install(IProjectileWorld* world)
{
    // Only the pointer is kept, so the caller's world must live for as long as it is installed.
    installed = world;
}

} // namespace zz::game
