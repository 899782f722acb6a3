#pragma once

// ZazavEngine.Camera: the managed face of the engine's camera component. So
// far its two matrices, which the frustum planes of a camera are made from
// (each one call that writes into a local of the getter's own), and the
// three entry points the engine calls around culling and rendering, which
// run the handler chains of their lists.

#include "engine-api/Behaviour.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Matrix4x4.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Camera;

// clang-format off
#define ZZ_CAMERA_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_INTERNAL_get_worldToCameraMatrix,                                                                          \
          "ZazavEngine.Camera::INTERNAL_get_worldToCameraMatrix(ZazavEngine.Matrix4x4&)", void(Camera*, Matrix4x4*))   \
    ICALL(s_INTERNAL_get_projectionMatrix,                                                                             \
          "ZazavEngine.Camera::INTERNAL_get_projectionMatrix(ZazavEngine.Matrix4x4&)", void(Camera*, Matrix4x4*))
// clang-format on

class Camera : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_CAMERA_INTERNAL_CALLS)

    Matrix4x4 get_worldToCameraMatrix()
    {
        Matrix4x4 result{};
        s_INTERNAL_get_worldToCameraMatrix(this, &result);
        return result;
    }
    Matrix4x4 get_projectionMatrix()
    {
        Matrix4x4 result{};
        s_INTERNAL_get_projectionMatrix(this, &result);
        return result;
    }

    // Chains of Camera/CameraEventHandler, null when empty. A handler that
    // raises ends its invocation; the exception goes on to the engine.
    static inline script::Delegate* preCullHandlers = nullptr;
    static inline script::Delegate* preRenderHandlers = nullptr;
    static inline script::Delegate* postRenderHandlers = nullptr;
    static void FireOnPreCull(Camera* camera) { Fire(preCullHandlers, camera); }
    static void FireOnPreRender(Camera* camera) { Fire(preRenderHandlers, camera); }
    static void FireOnPostRender(Camera* camera) { Fire(postRenderHandlers, camera); }

private:
    static void Fire(script::Delegate* handlers, Camera* camera);
};

void RegisterCamera(script::ImageBuilder& image);
} // namespace ZazavEngine
