/*
 * Describes the frustum and box-test functions to the script runtime.
 */
#include "engine-api/GeometryUtility.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterGeometryUtility(script::ImageBuilder& image)
{
    using G = GeometryUtility;
    // CalculateFrustumPlanes appears twice under one name; the casts separate the matrix form from
    // the camera form. The extraction helper is marked private.
    image.Class<G>("ZazavEngine", "GeometryUtility")
        .Sealed()
        .Method("CalculateFrustumPlanes", static_cast<script::ArrayOf<Plane> (*)(Matrix4x4)>(&G::CalculateFrustumPlanes))
        .Method("CalculateFrustumPlanes", static_cast<script::ArrayOf<Plane> (*)(Camera*)>(&G::CalculateFrustumPlanes))
        .Method("Internal_ExtractPlanes", &G::Internal_ExtractPlanes, script::kMethodPrivate)
        .Method("TestPlanesAABB", &G::TestPlanesAABB);
}
} // namespace ZazavEngine
