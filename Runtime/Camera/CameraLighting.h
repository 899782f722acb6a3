#pragma once

// How camera culling and the render loops reach lighting: light culling,
// shadow-caster culling and the loops' per-object lights, shadows and
// probes. The lighting module installs one table; until then every slot is
// empty and a scene renders as one without lights (no active lights, no
// per-object lights, no shadow casters).

#include "Runtime/RenderLoops/RenderLoopContext.h"

class Camera;
struct CameraCullResults;

struct CameraLightingInterface
{
    // Light culling for the camera after its scene culling was scheduled.
    void (*cullLights)(Camera& camera, CameraCullResults& results) = nullptr;
    // The shadow-culling record of a cull that culls lights (null: none),
    // and its release with the results.
    void* (*prepareShadowCulling)(Camera& camera, CameraCullResults& results) = nullptr;
    void (*releaseShadowCulling)(void* record) = nullptr;
    // True when a global callback list that light culling serves has
    // entries (culling then waits for the per-type lists first).
    bool (*lightCullingNeedsTypeLists)() = nullptr;
    // The loops' side: installed into the render loops with the table.
    RenderLoopLightingHooks loops;
};

void SetCameraLightingInterface(const CameraLightingInterface& lighting);
const CameraLightingInterface& GetCameraLightingInterface();
