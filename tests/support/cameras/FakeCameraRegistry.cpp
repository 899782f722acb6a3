/*
 * Publishes the object through the process-wide registry hook for its lifetime and carries out the
 * two mutating calls; destruction installs null, not whichever registry was set before.
 */
#include "tests/support/cameras/FakeCameraRegistry.h"

FakeCameraRegistry::FakeCameraRegistry()
{
    SetSurfaceCameraRegistry(this);
}

FakeCameraRegistry::~FakeCameraRegistry()
{
    SetSurfaceCameraRegistry(nullptr);
}

void FakeCameraRegistry::ResetCameraTargetBuffers(int camera)
{
    if (onReset)
        onReset(camera);
    ++resets;
    cameras[size_t(camera)].color = nullptr;
    cameras[size_t(camera)].depth = nullptr;
}

void FakeCameraRegistry::RecomputeCameraAspects()
{
    for (Camera& camera : cameras)
        if (camera.automaticAspect)
            ++camera.aspectRecomputes;
}
