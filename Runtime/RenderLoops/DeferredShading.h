#pragma once

// The deferred paths: deferred shading (rendering path 3) and the light
// pre-pass (path 2). Both draw the opaque objects that have a sub-shader of
// their kind once into screen-sized targets, accumulate every visible light
// (and, for deferred shading, the reflection probes) into a light buffer
// with stencil-limited screen quads or light volumes, and hand every other
// opaque object back to the dispatcher for the forward loop.
//
// Like the other loops these sit beneath the camera and lighting modules:
// the camera's values, the visible lights and the reflection probes arrive
// through the hook table below, filled by the camera module. With the slots
// empty a camera renders with no lights and no probes.
//
// Sections: records and hooks; the pure rules (stencil bits, light classes,
// draw plans, probe order) that the loops and the tests share; the entries.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Material;
class Mesh;
class RenderTexture;
struct CullResults;

// ---- records and hooks ----

enum DeferredLightType
{
    kDeferredLightSpot = 0,
    kDeferredLightDirectional = 1,
    kDeferredLightPoint = 2,
    kDeferredLightArea = 3,
};

// One visible light as the deferred loops draw it.
struct DeferredLightRecord
{
    int32_t instanceID = 0;
    int32_t type = kDeferredLightDirectional;
    float range = 10;
    // Cotangent of half the spot angle.
    float spotCotangent = 1;
    float cookieSize = 10;
    int32_t shadowType = 0;
    float shadowStrength = 1;
    // 1 mixed.
    int32_t lightmappingMode = 0;
    // Negative without a baked index.
    int32_t bakedIndex = -1;
    int32_t cookieTextureID = 0;
    Vector3f position{0, 0, 0};
    Vector3f direction{0, 0, 1};
    float color[4] = {1, 1, 1, 1};
    Matrix4x4f worldToLight = Matrix4x4f::identity;
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    // -1: every layer.
    int32_t cullingMask = -1;
    bool intersectsNear = false;
    bool intersectsFar = false;
    // Viewport units: x, y, width, height.
    float screenRect[2][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}};
    bool twoRects = false;
    bool deferredDraw = true;
};

// One reflection probe as the reflections pass reads it.
struct DeferredProbeRecord
{
    int32_t importance = 1;
    Vector3f boxSize{0, 0, 0};
    Vector3f boxCenter{0, 0, 0};
    float blendDistance = 0;
    bool boxProjection = false;
    // 0 baked, 1 realtime, 2 custom; the instance id of its texture (0:
    // none).
    int32_t mode = 0;
    int32_t textureID = 0;
    float decodeValues[4] = {1, 1, 0, 0};
    Vector3f position{0, 0, 0};
};

// What the loops read of the camera being rendered.
struct DeferredCameraData
{
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    // 1 skybox, 2 colour, 3 depth, 4 nothing.
    int32_t clearFlags = 2;
    bool hdr = false;
    bool clearStencilAfterLighting = false;
    bool linearColorSpace = false;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    float ambient[4] = {0, 0, 0, 1};
    // (0, far / shadow distance, fade scale, fade bias).
    float shadowFade[4] = {0, 1, 0, 0};
    float shadowFadeCenterAndType[4] = {0, 0, 0, 0};
    // The main light's shadows are directional (depth of forward objects).
    bool mainLightDirectionalShadows = false;
    // The manager's default reflection (texture instance id, 0: ask the
    // scene hooks) and its decode values.
    int32_t defaultReflectionID = 0;
    float defaultReflectionDecode[4] = {1, 1, 0, 0};
};

struct DeferredRenderHooks
{
    void (*getCameraData)(void* camera, DeferredCameraData& out) = nullptr;
    // Appends the visible lights, the main light (when there is one) first
    // with `*mainLightIndex` set to its position (else -1).
    void (*getVisibleLights)(CullResults& results, dynamic_array<DeferredLightRecord>& out,
                             int* mainLightIndex) = nullptr;
    void (*getReflectionProbes)(dynamic_array<DeferredProbeRecord>& out) = nullptr;
    // A built-in mesh by name ("icosahedron.fbx", ...), null when missing.
    Mesh* (*loadBuiltinMesh)(const char* name) = nullptr;
    // The camera's point at viewport (x, y) and eye depth z.
    Vector3f (*viewportToWorldPoint)(void* camera, float x, float y, float z) = nullptr;
};
void SetDeferredRenderHooks(const DeferredRenderHooks& hooks);
const DeferredRenderHooks& GetDeferredRenderHooks();

// A light's shadow map as the deferred light pass samples it.
struct DeferredLightShadows
{
    RenderTexture* shadowMap = nullptr;
    // The shadow keywords the light pass draws with.
    ShaderKeywordMask keywords;
    // The map goes back to the temporary pool after the light; otherwise
    // the camera's shadow cache holds it.
    bool releaseAfterDraw = false;
};

// What the camera module adds for the deferred lights' shadows and the
// reflections pass (installed at the module's start-up, apart from the
// table above, which the first camera fills).
struct DeferredSceneHooks
{
    // Starts the shadow-map job of the light `lightInstanceID` for
    // receivers in the box: an opaque job holding one reference (released
    // through releaseShadowMapJob), or null when the camera's shadow cache
    // has the light's map or the light casts none.
    void* (*startShadowMapJob)(RenderLoopContext& context, CullResults& cullResults, int32_t lightInstanceID,
                               const float receiverMin[3], const float receiverMax[3]) = nullptr;
    // The light's shadow map (shadow type 1 hard or 2 soft): from the
    // camera's cache, or drawn now by finishing `job` (then stored in the
    // cache when `storeInCache`). Puts the world-to-shadow and cascade
    // built-ins on the device. False when the light has none.
    bool (*finishShadowMapJob)(RenderLoopContext& context, CullResults& cullResults, int32_t lightInstanceID,
                               int shadowType, void* job, bool storeInCache, ShaderPassContext& passContext,
                               DeferredLightShadows& out) = nullptr;
    void (*releaseShadowMapJob)(void* job) = nullptr;
    // The reflection probes of the scene's probe manager.
    void (*getReflectionProbes)(dynamic_array<DeferredProbeRecord>& out) = nullptr;
    // The default reflection (false: none) and its decode values.
    bool (*getDefaultReflection)(int32_t& textureID, float decode[4]) = nullptr;
};
void SetDeferredSceneHooks(const DeferredSceneHooks& hooks);
const DeferredSceneHooks& GetDeferredSceneHooks();

// ---- rules ----

// Stencil bits of the deferred paths.
enum
{
    kStencilDeferredObject = 128,
    kStencilNotLightmapped = 64,
    kStencilBeyondShadows = 32,
    kStencilLightVolumeMark = 16,
    kStencilGBufferWriteMask = 0xEF,
};

struct LightLayerStencilTable
{
    uint32_t excludedMask = 0;
    int32_t layerBit[32];
    int32_t excludedCount = 0;
};
void BuildLightLayerStencilTable(const DeferredLightRecord* lights, int count, LightLayerStencilTable& out);
// The stencil layer bits (OR of 1 << bit) of the layers a culling mask
// excludes.
uint32_t GetLightLayerStencilBits(int32_t cullingMask, const LightLayerStencilTable& table);
// The reference a deferred object writes.
int GetGBufferStencilRef(int layer, bool lightmapped, bool insideShadowDistance, const LightLayerStencilTable& table);

// 0 no baked index, 1 mixed, 2 baked (and area lights).
int GetDeferredLightClass(const DeferredLightRecord& light);

enum DeferredLightShape
{
    kLightShapeQuad = 0,
    kLightShapePyramid = 1,
    kLightShapeIcosahedron = 2,
    kLightShapeIcosphere = 3,
};

struct DeferredLightPassPlan
{
    int stencilRef = 0;
    uint8_t readMask = 0, writeMask = 0xFF;
    // GfxStencilOp: 0 keep, 1 zero.
    uint8_t stencilOp = 0;
    // CompareFunction codes: 3 Equal, 4 LessEqual, 5 Greater.
    int depthCompare = 4;
    // CullMode: 1 front, 2 back.
    int cull = 2;
    float lightmapFade[4] = {0, 0, 0, 0};
    float shadowData[4] = {0, 0, 0, 0};
};

struct DeferredLightPlan
{
    int lightClass = 0;
    bool asQuad = false;
    int shape = kLightShapeQuad;
    bool stencilMark = false;
    uint32_t layerBits = 0;
    int passCount = 1;
    DeferredLightPassPlan passes[2];
    // Eye depth of the quads.
    float quadDepth = 0;
};
void PlanDeferredLight(const DeferredLightRecord& light, const LightLayerStencilTable& table,
                       const float shadowFade[4], float nearPlane, DeferredLightPlan& out);

// True when probe a is drawn before b (a null probe has importance 1 and no
// extent).
bool CompareReflectionProbes(const DeferredProbeRecord* a, const DeferredProbeRecord* b);

// The shader values and volume of one probe.
struct DeferredProbeDraw
{
    Matrix4x4f volume = Matrix4x4f::identity;
    float probePosition[4] = {0, 0, 0, 0};
    float boxMin[4] = {0, 0, 0, 1};
    float boxMax[4] = {0, 0, 0, 1};
    float probe1Position[4] = {0, 0, 0, 0};
    bool crossesNear = false;
    bool crossesFar = false;
};
// `depth` is the probe centre's eye depth.
void PlanReflectionProbe(const DeferredProbeRecord& probe, float depth, float nearPlane, float farPlane,
                         DeferredProbeDraw& out);

// (srcBlend, dstBlend) of the light and composite passes.
inline void GetDeferredBlend(bool hdr, int& src, int& dst)
{
    src = hdr ? 1 : 2;
    dst = hdr ? 1 : 0;
}

// ---- entries ----

// What a deferred loop did, for the camera's statistics and the tests.
struct DeferredLoopStats
{
    bool ran = false;
    // The loop gave up for a missing target and drew everything forward.
    bool fellBackToForward = false;
    uint32_t gbufferClearFlags = 0;
    bool finalPass = false;
    int gbufferObjects = 0;
    int lightsDrawn = 0;
    int probesDrawn = 0;
    bool reflections = false;
    bool depthResolved = false;
    // The widened box of the shadow receivers inside the shadow distance,
    // and whether one of them was left to the forward loop.
    float receiverMin[3] = {0, 0, 0};
    float receiverMax[3] = {0, 0, 0};
    bool receiversInForward = false;
    // Camera events in the order they ran.
    int events[24] = {};
    int eventCount = 0;
};

struct DeferredOutputs
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthResolved = false;
};

// Path 3. `forwardObjects` receives the objects the forward loop draws
// afterwards. Returns false when the loop could not run for want of a
// G-buffer target: the caller then renders the whole opaque list forward.
bool RenderDeferred(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                    dynamic_array<RenderObjectRecord>& forwardObjects, CullResults& cullResults,
                    DeferredOutputs& outputs, DeferredLoopStats* stats = nullptr);

// Path 2, with the same outputs.
void RenderLightPrepass(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                        dynamic_array<RenderObjectRecord>& forwardObjects, CullResults& cullResults,
                        DeferredOutputs& outputs, DeferredLoopStats* stats = nullptr);

// The depth-normals texture from the G-buffer or pre-pass textures bound
// on the global sheet; null without "Hidden/Internal-CombineDepthNormals".
RenderTexture* RenderCameraDepthNormals(RenderLoopContext& context, int width, int height);

// The statistics of the camera's last deferred or pre-pass loop.
const DeferredLoopStats& GetLastDeferredLoopStats();
// Forgets the cached materials (tests that destroy every object).
void CleanupDeferredShading();
