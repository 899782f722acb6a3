#pragma once

// A camera's culling results: the renderer scene's results (visible lists,
// per-type lists, the render-node snapshot) with what the camera adds: its
// culling parameters, the replacement shader, the shadow-culling record and
// whether the cull completed. They live for one camera render.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Renderers/CullResults.h"

class Shader;

struct CameraCullingParameters
{
    bool isOrthographic = false;
    Vector3f lodPosition{0, 0, 0};
    float lodFieldOfView = 0;
    float orthoSize = 0;
    int32_t cameraPixelHeight = 0;
    Plane cullingPlanes[6];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerFarCullDistances[32] = {};
    int32_t layerCull = 0;
    Matrix4x4f worldToClipMatrix = Matrix4x4f::identity;
    Vector3f position{0, 0, 0};

    // The source's LOD fields, the planes, the mask; no per-layer distances.
    void InitWithPlanes(const CameraCullingParameters& source, uint32_t mask, const Plane* planes, int count);
};

class Camera;
// The terrain module's step of a camera's cull: it adds the terrains'
// one-frame renderers to the camera before the camera gathers its own. Run
// when the culling mask is not 0; none installed skips it.
typedef void (*CameraTerrainCullFunction)(Camera& camera, const CameraCullingParameters& parameters);
// The previous function; null uninstalls.
CameraTerrainCullFunction SetCameraTerrainCullFunction(CameraTerrainCullFunction function);

struct CameraCullResults : CullResults
{
    ~CameraCullResults();

    CameraCullingParameters camera;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    bool cullLights = false;
    bool stereoCombinedCulling = false;
    int32_t renderPath = 1;
    int32_t cameraType = 1;
    bool useOcclusionCulling = false;
    // The lighting module's record; freed through its interface.
    void* shadowCulling = nullptr;
    bool isCulled = false;
    // The camera's one-frame renderers as culling list 3.
    dynamic_array<SceneNode> cameraRendererNodes{kMemTempJobAlloc};
    dynamic_array<AABB> cameraRendererBounds{kMemTempJobAlloc};
};

// Planes of a matrix: left, right, bottom, top, near, far, normalized.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);
