#include "game/combat/projectiles/ProjectileWorld.h"

#include "game/flow/GameDebug.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/Mover.h"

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
    installed = world;
}

} // namespace zz::game
