#pragma once

// Light culling and shadow-caster culling for one camera culling.
//
// CullLights walks the LightManager list and writes the active lights of the
// view: directional lights (main light first), then on-screen spot and point
// lights, then off-screen spot and point lights near the view. Each record
// holds a reference to its light's SharedLightData, so the render loops and
// the render thread read a stable copy for the rest of the frame. Shadowed
// active lights get a shadow-culling entry whose casters are culled in jobs
// against up to ten planes of the volume the frustum sweeps towards the
// light.
//
// Nothing here needs the camera: the camera's culling fills
// LightCullingParameters and ShadowCullData (from its own matrices and
// planes) and owns a LightCullResults beside its renderer culling results.

#include <cstdint>

#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"

class Light;

struct LightScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// The cookie as the render loops bind it.
struct LightCookieBinding
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct ActiveLight
{
    SharedLightData* lightData = nullptr; // one reference, released with the array
    int32_t shadowedLightIndex = -1;
    bool insideShadowRange = false;
    bool isVisibleInPrepass = false;
    int32_t lightmapBakeType = 0;
    uint32_t cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    Vector3f boundsCenter{0, 0, 0};
    Vector3f boundsExtents{0, 0, 0};
    LightScreenRect screenRect[2];
    bool hasTwoRects = false;
    bool hasCookie = false;
    LightCookieBinding cookie;
    int32_t lightRenderMode = 0;
    int32_t lightType = 0;
    Vector4f boundingSphere{0, 0, 0, 0};
    Vector3f position{0, 0, 0};
    float range = 0;
    float luminance = 0;
    bool isOffscreenVertexLit = false;
    float visibilityFade = 1;
};

// The active lights in five consecutive groups. Copies take a reference on
// every light record; destruction and Clear release them.
struct ActiveLights
{
    ActiveLights() = default;
    ActiveLights(const ActiveLights& other);
    ActiveLights& operator=(const ActiveLights& other);
    ~ActiveLights();
    void Clear();

    dynamic_array<ActiveLight> lights{kMemTempJobAlloc};
    bool hasMainLight = false;
    int numDirLights = 0;
    int numSpotLights = 0;
    int numPointLights = 0;
    int numOffScreenSpotLights = 0;
    int numOffScreenPointLights = 0;
    bool hasDirShadows = false;

    int FirstSpot() const { return numDirLights; }
    int FirstPoint() const { return numDirLights + numSpotLights; }
    int FirstOffScreenSpot() const { return FirstPoint() + numPointLights; }
    int FirstOffScreenPoint() const { return FirstOffScreenSpot() + numOffScreenSpotLights; }
};

// One shadowed active light's casters, per renderer list of the culling.
struct ShadowCullingEntry
{
    int32_t activeLightIndex = -1;
    dynamic_array<int> casters[kCullingListCount];
    IndexList output[kCullingListCount];
    JobFence fence;
    SceneCullingParameters parameters;
    Plane planes[kMaxCullingPlanes];
    int planeCount = 0;
    Vector3f lightDirection{0, 0, 0}; // minus the forward axis, directional lights
};

// What the camera gives shadow-caster culling (filled by
// PrepareShadowCulling from the camera's values).
struct ShadowCullData
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    Matrix4x4f shadowCullWorldToClip = Matrix4x4f::identity;
    Matrix4x4f cameraWorldToClip = Matrix4x4f::identity;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f cameraPosition{0, 0, 0};
    Vector3f viewDirection{0, 0, 1};
    float targetWidth = 0, targetHeight = 0;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 0;
    float pixelHeight = 0;
    float farPlaneOffset = 0;
    Plane cameraPlanes[6];
    Plane shadowPlanes[6];
    Vector3f cullingSphereCenter{0, 0, 0};
    float cullingSphereRadius = 1e15f;
    float cullingSphereRadiusSqr = 1e30f;
    bool cullingSphereEnabled = false;
    float shadowCullingDistance = 0;
    float projectionNear = 0.3f, projectionFar = 1000.0f;
    float nearDistance = 0.3f, farDistance = 1000.0f;
    float fieldOfView = 60.0f, aspect = 1.0f;
    float distanceFraction = 1.0f;
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
    const SceneCullingParameters* sceneCulling = nullptr;
    // Set: the custom filter of the culling also filters the casters.
    bool cullShadowCasters = true;
    bool useOcclusion = false;
};

// What light culling reads of the camera.
struct LightCullingParameters
{
    Plane cullingPlanes[6];
    int cullingPlaneCount = 6;
    Vector3f cameraPosition{0, 0, 0};
    Vector3f cameraForward{0, 0, 1};
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The parameters ask for shadows (and shadow-caster culling).
    bool cullShadows = false;
    // Per eye; the second only with `stereo`.
    Matrix4x4f worldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    bool stereo = false;
    // The shadow-culling sphere, when the camera has one.
    bool hasShadowCullingSphere = false;
    Vector3f shadowCullingSphereCenter{0, 0, 0};
    float shadowCullingSphereRadius = 0;
    // The shadow system's caster test for a local light's bounds (true
    // when it can cast into the view); null: every light passes.
    bool (*shadowCasterTest)(const AABB& lightBounds, void* userData) = nullptr;
    void* shadowCasterTestUserData = nullptr;
    // The occlusion module's pass over the visible local lights: narrows
    // `indices` (into `spheres`) in place. Null: none.
    void (*occlusionLightFilter)(const Vector4f* spheres, int* indices, int& count, void* userData) = nullptr;
    void* occlusionUserData = nullptr;
};

struct LightCullResults
{
    LightCullResults() = default;
    LightCullResults(const LightCullResults&) = delete;
    LightCullResults& operator=(const LightCullResults&) = delete;
    // Waits for every shadow entry's jobs.
    ~LightCullResults();
    void SyncShadowCulling();

    ActiveLights activeLights;
    dynamic_array<ShadowCullingEntry*> shadowEntries{kMemTempJobAlloc};
};

// The additional-lights callbacks: other modules append their own active
// lights of a type (0 spot, 2 point) and raise the count.
typedef void (*AdditionalLightsCallback)(const LightCullingParameters& view, LightCullResults& results,
                                         ActiveLights& lights, int& count, int lightType);
bool RegisterAdditionalLightsCallback(AdditionalLightsCallback callback);
void UnregisterAdditionalLightsCallback(AdditionalLightsCallback callback);

bool IsValidLightForCulling(const SharedLightData& light, uint32_t layerMask);
// Index of the brightest light (shadows ×16, render mode 2 never), -1 when
// none; the first of equals wins.
int FindBrightestLight(const SharedLightData* const* lights, int count);

// Culls the LightManager's lights into `results`. With `shadowData` and
// `parameters.cullShadows` the shadowed lights' casters are culled too (in
// jobs; `results.SyncShadowCulling` or the entries' fences wait for them).
void CullLights(const LightCullingParameters& parameters, LightCullResults& results,
                const ShadowCullData* shadowData = nullptr);

ActiveLight SetupDirectionalActiveLight(SharedLightData& light);
ActiveLight SetupLocalActiveLight(const LightCullingParameters& view, SharedLightData& light, const Vector4f& sphere,
                                  const LightScreenRect rects[2], bool twoRects, bool onScreen, float fade);
// The screen rectangles of a spot or point light; eye bits in the mask.
void CalculateLightScreenRects(const LightCullingParameters& view, const SharedLightData& light,
                               LightScreenRect rects[2], uint32_t& eyeMask);

// ---- shadow-caster culling ----

// What PrepareShadowCulling reads of a camera.
struct ShadowCullingCamera
{
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f stereoWorldToClip[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    Matrix4x4f cullingMatrix = Matrix4x4f::identity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 5;
    float targetWidth = 0, targetHeight = 0;
    float projectionNear = 0.3f, projectionFar = 1000.0f;
    float nearDistance = 0.3f, farDistance = 1000.0f;
    float fieldOfView = 60.0f, aspect = 1.0f;
    // min(far, the quality level's shadow distance)
    float shadowCullingDistance = 0;
    int shadowProjection = 1; // the quality level's
    float layerCullDistances[kCullingLayerCount] = {};
    bool layerCullSpherical = false;
};

void PrepareShadowCulling(const ShadowCullingCamera& camera, const SceneCullingParameters* sceneCulling,
                          ShadowCullData& out);
// False when the sphere is disabled (shadow projection 0).
bool CalculateShadowCullingSphere(const ShadowCullingCamera& camera, Vector3f& center, float& radius);
Vector4f CalculateShadowFadeParameters(float farDistance, float strength, float shadowDistance, float fadeEnd);

enum ShadowPlaneIndex
{
    kPlaneLeft = 0,
    kPlaneRight = 1,
    kPlaneBottom = 2,
    kPlaneTop = 3,
    kPlaneNear = 4,
    kPlaneFar = 5,
};
// At most kMaxCullingPlanes planes; `planeMask` bytes of 1 mask a camera
// plane out. Answers the count.
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                       const uint8_t planeMask[6], float nearFraction, float farFraction,
                                       Plane out[kMaxCullingPlanes]);

// Local lights' entries [first, end): their caster jobs are started.
void CullShadowCasters(int first, int end, LightCullResults& results, const ShadowCullData& data);
// Directional lights' entries [0, count).
void CullShadowCastersWithOcclusion(int count, LightCullResults& results, const ShadowCullData& data);

struct ShadowCascadeInfo
{
    bool enabled = true;
    Vector3f sphereCenter{0, 0, 0};
    float sphereRadius = 0;
    float nearDistance = 0, farDistance = 0;
};
struct ShadowCasterRecord
{
    AABB worldBounds;
    uint8_t cascadeMask = 0;
};
void CalculateCascadeMasks(ShadowCasterRecord* casters, int casterCount, const ShadowCascadeInfo* cascades,
                           int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                           const ShadowCullData& data, bool directional);

// The six planes of a clip matrix, normalised (left, right, bottom, top,
// near, far).
void ExtractProjectionPlanesNormalized(const Matrix4x4f& m, Plane out[6]);
