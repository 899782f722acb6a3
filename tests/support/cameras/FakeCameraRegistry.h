#pragma once

// Cameras as the surface hooks see them, until the camera module lands:
// each has target colour and depth buffers and an automatic-aspect flag.
// Installs itself while it lives.

#include <functional>
#include <vector>

#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"

class FakeCameraRegistry final : public SurfaceCameraRegistry
{
public:
    struct Camera
    {
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        bool automaticAspect = true;
        int aspectRecomputes = 0;
    };

    FakeCameraRegistry();
    ~FakeCameraRegistry() override;

    int CameraCount() const override { return int(cameras.size()); }
    RenderSurfaceBase* TargetColorBuffer(int camera) const override { return cameras[size_t(camera)].color; }
    RenderSurfaceBase* TargetDepthBuffer(int camera) const override { return cameras[size_t(camera)].depth; }
    void ResetCameraTargetBuffers(int camera) override;
    void RecomputeCameraAspects() override;

    std::vector<Camera> cameras;
    // Runs inside each reset, before the buffers change (order checks).
    std::function<void(int camera)> onReset;
    int resets = 0;
};
