#pragma once

// ZazavEngine.GeometryUtility: frustum planes of a matrix or a camera and the
// test of a box against a set of planes.

#include "engine-api/Bounds.h"
#include "engine-api/Camera.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Matrix4x4.h"
#include "engine-api/PlaneRay.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
#define ZZ_GEOMETRY_UTILITY_INTERNAL_CALLS(ICALL)                                                                      \
    ICALL(s_INTERNAL_CALL_Internal_ExtractPlanes,                                                                      \
          "ZazavEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes(ZazavEngine.Plane[],"                     \
          "ZazavEngine.Matrix4x4&)",                                                                                   \
          void(script::ArrayOf<Plane>, const Matrix4x4*))                                                              \
    ICALL(s_INTERNAL_CALL_TestPlanesAABB,                                                                              \
          "ZazavEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(ZazavEngine.Plane[],ZazavEngine.Bounds&)",        \
          int32_t(script::ArrayOf<Plane>, const Bounds*))

class GeometryUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GEOMETRY_UTILITY_INTERNAL_CALLS)

    // A new array of six planes: left, right, bottom, top, near, far.
    static script::ArrayOf<Plane> CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
    {
        script::ArrayOf<Plane> planes = script::ArrayOf<Plane>::New(6);
        Internal_ExtractPlanes(planes, worldToProjectionMatrix);
        return planes;
    }
    // The planes of the camera's projection times its world-to-camera matrix.
    static script::ArrayOf<Plane> CalculateFrustumPlanes(Camera* camera)
    {
        return CalculateFrustumPlanes(camera->get_projectionMatrix() * camera->get_worldToCameraMatrix());
    }
    static void Internal_ExtractPlanes(script::ArrayOf<Plane> planes, Matrix4x4 worldToProjectionMatrix)
    {
        s_INTERNAL_CALL_Internal_ExtractPlanes(planes, &worldToProjectionMatrix);
    }
    static bool TestPlanesAABB(script::ArrayOf<Plane> planes, Bounds bounds)
    {
        return s_INTERNAL_CALL_TestPlanesAABB(planes, &bounds) != 0;
    }
};

void RegisterGeometryUtility(script::ImageBuilder& image);
} // namespace ZazavEngine
