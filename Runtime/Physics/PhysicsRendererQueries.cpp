/*
 * Holds one shared set of callbacks, replaced as a whole by the setter, and answers false or 0 for
 * an entry left null.
 */
#include "Runtime/Physics/PhysicsRendererQueries.h"

namespace
{
PhysicsRendererQueries g_Queries;
}

void SetPhysicsRendererQueries(const PhysicsRendererQueries& queries)
{
    g_Queries = queries;
}

bool GetRendererLocalBounds(GameObject& go, AABB& out)
{
    if (g_Queries.rendererLocalBounds == nullptr || !g_Queries.rendererLocalBounds(go, out))
        return false;
    // A flat renderer with extents (1, 0, 1) still counts; all three must be zero.
    const Vector3f& e = out.extent;
    return !(e.x == 0 && e.y == 0 && e.z == 0);
}

bool RendererDrawsStaticBatch(GameObject& go)
{
    return g_Queries.rendererDrawsStaticBatch != nullptr && g_Queries.rendererDrawsStaticBatch(go);
}

int32_t GetMeshFilterMesh(GameObject& go)
{
    return g_Queries.meshFilterMesh != nullptr ? g_Queries.meshFilterMesh(go) : 0;
}
