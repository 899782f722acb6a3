#include "engine-api/UI/PhysicsQueryCache.h"

#include "engine-api/Physics.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
namespace
{
bool Raycast3D(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
{
    return Physics::Raycast(ray, hit, maxDistance, layerMask);
}
script::ArrayOf<RaycastHit> RaycastAll3D(Ray ray, float maxDistance, int32_t layerMask)
{
    return Physics::RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Bound(const char* binding)
{
    return script::ResolveInternalCall(binding) != nullptr;
}
} // namespace

PhysicsQueryCache::PhysicsQueryCache()
{
    // Each query stands alone: one missing leaves the others bound.
    if (Bound("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast"))
        raycast3D = &Raycast3D;
    if (Bound("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll"))
        raycast3DAll = &RaycastAll3D;
    // The 2D queries stay unbound until the engine offers 2D physics.
}

PhysicsQueryCache& PhysicsQueryCache::get_Singleton()
{
    static PhysicsQueryCache cache;
    return cache;
}
} // namespace ZazavEngine::UI
