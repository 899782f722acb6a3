#pragma once

// ZazavEngine.UI.ReflectionMethodsCache: the physics queries the UI's
// raycasters need, each bound only when its physics module's bindings are
// registered, so the library works in a build without 3D or 2D physics.
// Callers test a query for presence before every call.

#include <cstdint>

#include "engine-api/PlaneRay.h"
#include "engine-api/RaycastHit.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
class PhysicsQueryCache
{
public:
    using Raycast3DCallback = bool (*)(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask);
    using RaycastAllCallback = script::ArrayOf<RaycastHit> (*)(Ray ray, float maxDistance, int32_t layerMask);
    using Raycast2DCallback = RaycastHit2D (*)(Vector2 origin, Vector2 direction, float maxDistance, int32_t layerMask);
    using GetRayIntersectionAllCallback = script::ArrayOf<RaycastHit2D> (*)(Ray ray, float maxDistance,
                                                                            int32_t layerMask);

    Raycast3DCallback raycast3D = nullptr;
    RaycastAllCallback raycast3DAll = nullptr;
    Raycast2DCallback raycast2D = nullptr;
    GetRayIntersectionAllCallback getRayIntersectionAll = nullptr;

    // Made on first use.
    static PhysicsQueryCache& get_Singleton();

private:
    PhysicsQueryCache();
};
} // namespace ZazavEngine::UI
