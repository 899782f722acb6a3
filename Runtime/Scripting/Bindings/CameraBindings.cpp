// Native side of ZazavEngine.Camera: so far the two matrices a script reads,
// each recomputed by the camera first when it is marked, copied as a block.

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
static_assert(sizeof(Matrix4x4f) == 64, "managed Matrix4x4 layout");

void Camera_INTERNAL_get_worldToCameraMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    const Matrix4x4f& m = ManagedObjectToNative<Camera>(self)->GetWorldToCameraMatrix();
    std::memcpy(out, &m, sizeof m);
}

void Camera_INTERNAL_get_projectionMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    const Matrix4x4f& m = ManagedObjectToNative<Camera>(self)->GetProjectionMatrix();
    std::memcpy(out, &m, sizeof m);
}
} // namespace

#define ZZ_CAMERA_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.Camera::INTERNAL_get_worldToCameraMatrix", Camera_INTERNAL_get_worldToCameraMatrix)               \
    ROW("ZazavEngine.Camera::INTERNAL_get_projectionMatrix", Camera_INTERNAL_get_projectionMatrix)

ZZ_DEFINE_BINDING_TABLE(GetCameraBindings, ZZ_CAMERA_BINDINGS)
