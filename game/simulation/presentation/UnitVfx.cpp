/*
 * Gives units their effects and physics queries through one replaceable IUnitVfx object. Spawning
 * goes to the shared VfxPool, and the casts go to the engine's physics. Secondary effects add a
 * component to the pooled object that remembers which spawn it belongs to, so a late release
 * cannot end a later use of the same object. Get returns the installed object, or the built-in
 * default while none is installed.
 */
#include "game/simulation/presentation/UnitVfx.h"

#include "engine-api/GameObject.h"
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
// Not owned: nothing here deletes it, so whoever installs an object must uninstall it with null
// before destroying it.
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

// The second-kind pool: the effect pool's objects, each with its
// second-kind component (made once per pooled object, kept on reuse).
SecondaryVfxEffect* IUnitVfx::SpawnSecondary(const std::string& name, GameObject* parent, Vector3 offset)
{
    // An empty name counts as no effect and never reaches the pool.
    VfxInstance* effect = name.empty() ? nullptr : SpawnAttached(name, parent, nullptr, offset, 1.0f);
    if (!ZazavEngine::Object::op_Implicit(effect))
        return nullptr;
    GameObject* object = effect->get_gameObject();
    auto* secondary = object->GetComponent<SecondaryVfxEffect>();
    if (!ZazavEngine::Object::op_Implicit(secondary))
        secondary = object->AddComponent<SecondaryVfxEffect>();
    // Without the component the caller would have no handle to release, so the spawned effect is
    // given back at once.
    if (!ZazavEngine::Object::op_Implicit(secondary))
    {
        Release(effect);
        return nullptr;
    }
    // A reused component still carries values from its last use, so every field is set anew.
    secondary->spawnerFlag = false;
    secondary->parameter = 0;
    secondary->instance = effect;
    // Stamps the handle with this spawn; ReleaseSecondary compares it with the instance's current
    // tick.
    secondary->spawnTick = effect->GetSpawnTick();
    return secondary;
}

void IUnitVfx::PlaySecondary(const std::string& name, GameObject* parent)
{
    // Played untracked: it runs out by itself.
    if (!name.empty())
        SpawnAttached(name, parent, nullptr, Vector3{0, 0, 0}, 1.0f);
}

void IUnitVfx::ReleaseSecondary(SecondaryVfxEffect* effect)
{
    if (!ZazavEngine::Object::op_Implicit(effect))
        return;
    VfxInstance* instance = effect->instance;
    // Has to be worked out before the handle is cleared below. If the handle was stamped at tick
    // 100 and the pool has since respawned the instance at tick 140, the ticks differ and the
    // newer effect is left running. A tick of -1 never matches.
    const bool same = ZazavEngine::Object::op_Implicit(instance) && instance->GetSpawnTick() != -1 &&
                      instance->GetSpawnTick() == effect->spawnTick;
    // Clearing the handle makes a second release of it do nothing.
    effect->instance = nullptr;
    effect->spawnTick = -1;
    if (same)
        Release(instance);
}

bool IUnitVfx::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Vector3& hitPoint)
{
    RaycastHit hit{};
    // On a miss hitPoint keeps the caller's value, so it is only meaningful when the result is
    // true.
    if (!Physics::Raycast(origin, direction, hit, maxDistance, layerMask))
        return false;
    hitPoint = hit.get_point();
    return true;
}

bool IUnitVfx::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, int32_t layerMask,
                          float& hitDistance)
{
    RaycastHit hit{};
    // As with Raycast, the output is written only on a hit.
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
    // Null always uninstalls, and a new object is accepted only while the place is empty, so
    // replacing one takes Install(nullptr) first. Installing the current object again changes
    // nothing and gives no warning.
    if (vfx == nullptr || installed == nullptr)
    {
        installed = vfx;
        refused = nullptr;
    }
    else if (installed != vfx && refused != vfx)
    {
        // The object already installed stays. With A installed, two attempts with B log one
        // warning; an attempt with C in between would make B warn again.
        refused = vfx;
        GameDebug::LogWarning(kSecondInstallWarning);
    }
}

} // namespace zz::game
