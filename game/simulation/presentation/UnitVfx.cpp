#include "game/simulation/presentation/UnitVfx.h"

#include "engine-api/Physics.h"
#include "engine-api/RaycastHit.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/GameDebug.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Physics;
using ZazavEngine::Quaternion;
using ZazavEngine::RaycastHit;
using ZazavEngine::Vector3;

namespace
{
IUnitVfx defaultVfx;
IUnitVfx* installed = nullptr;
} // namespace

VfxInstance* IUnitVfx::SpawnAt(const std::string& name, IVfxListener* listener, Vector3 position, Quaternion rotation,
                               float speed)
{
    return VfxPool::get_Instance()->SpawnAt(name, listener, position, rotation, speed);
}

VfxInstance* IUnitVfx::SpawnAttached(const std::string& name, GameObject* parent, IVfxListener* listener,
                                     Vector3 offset, float speed)
{
    return VfxPool::get_Instance()->SpawnAttached(name, parent, listener, offset, speed);
}

void IUnitVfx::Release(VfxInstance* effect)
{
    if (ZazavEngine::Object::op_Implicit(effect))
        effect->Release();
}

// The second-kind pool is not built: nothing spawns and nothing plays.
SecondaryVfxEffect* IUnitVfx::SpawnSecondary(const std::string&, GameObject*, Vector3)
{
    return nullptr;
}
void IUnitVfx::PlaySecondary(const std::string&, GameObject*) {}
void IUnitVfx::ReleaseSecondary(SecondaryVfxEffect*) {}

bool IUnitVfx::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Vector3& hitPoint)
{
    RaycastHit hit{};
    if (!Physics::Raycast(origin, direction, hit, maxDistance, layerMask))
        return false;
    hitPoint = hit.get_point();
    return true;
}

bool IUnitVfx::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int32_t layerMask,
                          float& hitDistance)
{
    RaycastHit hit{};
    if (!Physics::SphereCast(origin, radius, direction, hit, maxDistance, layerMask,
                             ZazavEngine::QueryTriggerInteraction::UseGlobal))
        return false;
    hitDistance = hit.get_distance();
    return true;
}

IUnitVfx& IUnitVfx::Get()
{
    return installed != nullptr ? *installed : defaultVfx;
}
void IUnitVfx::Install(IUnitVfx* vfx)
{
    // The one refused last: warned about once until the next change.
    static IUnitVfx* refused = nullptr;
    if (vfx == nullptr || installed == nullptr)
    {
        installed = vfx;
        refused = nullptr;
    }
    else if (installed != vfx && refused != vfx)
    {
        refused = vfx;
        GameDebug::LogWarning(kSecondInstallWarning);
    }
}

} // namespace zz::game
