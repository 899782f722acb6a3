#pragma once

// The forward loop: per record it chooses the forward (or vertex-lit)
// sub-shader, has the lighting module assign the object's lights, and
// expands the object into one entry per usable pass; it sorts the entries in
// a job and draws them in one or more render jobs, each through its own
// draw batcher.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct CullResults;
class RenderTexture;

enum
{
    kMaxObjectLights = 8,
    kMinForwardEntriesPerJob = 128,
};

// What the light assignment writes per object.
struct ObjectLightData
{
    float probeCoefficients[27];
    const void* mainLight;
    int32_t additiveLightCount;
    int32_t vertexLightCount;
    float lastAdditiveFade;
    const void* lights[kMaxObjectLights];
    // Fade of the last vertex light, and how much of the main light the
    // probes let through.
    float vertexLightFade;
    float mainLightOcclusion;
};

enum ForwardObjectFlags : uint32_t
{
    kObjectLightmapped = 1,
    kObjectVertexLit = 2,
    kObjectUsesProbes = 4,
    kObjectNoAutoForwardAdd = 8,
    kObjectOnlyDirectionalBase = 16,
    // The object draws nothing in this loop and takes no lights.
    kObjectNoLights = 1u << 31,
};

struct ForwardJobRange
{
    int first;
    int end;
};

// The render jobs' ranges over `entries` pass entries; the job count.
int ComputeForwardJobRanges(int entries, bool hasGrabPass, bool graphicsJobs, int workers, ForwardJobRange* out,
                            int maxJobs);

// Pass usability of a light mode for an object (flags as above).
bool IsForwardPassUsable(int lightMode, uint32_t objectFlags, int additiveLights, bool rgbmLightmaps);

struct ForwardLoopStats
{
    int entries = 0;
    int jobs = 0;
    int draws = 0;
    // Further lights given a shadow entry, and of those drawn with a map.
    int shadowLights = 0;
    int shadowLightsDrawn = 0;
    // The callback-start job ran after the sort.
    bool callbackStartsJob = false;
};


// One forward pass over `list`: the opaque pass when `opaque`, else the
// transparent one. `renderingPath` 0 draws every object vertex-lit.
void RenderForward(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& list, CullResults& cullResults,
                   bool opaque, bool disableDynamicBatching, bool clearTarget, uint32_t setupFlags,
                   int renderingPath = kRenderPathForwardValue, ForwardLoopStats* stats = nullptr);

// The shadows of one light whose receivers draw in this loop: the box of
// those receivers, the shadow map from the camera's cache or the job that
// draws it, and, once drawn, what a receiver's pass samples.
struct ShadowLightEntry
{
    const void* light = nullptr;
    float receiverMin[3];
    float receiverMax[3];
    // The camera's cached map (the entry then copies its values) or the
    // running shadow-map job, both null when the light gets none.
    const void* cachedShadowMap = nullptr;
    void* shadowMapJob = nullptr;
    RenderTexture* shadowTexture = nullptr;
    Matrix4x4f worldToShadow[4];
    float splitsNear[4] = {0, 0, 0, 0};
    int32_t cascadeCount = 1;
    Vector4f splitSpheres[4];
    // The texture as the receivers' sheet binds it, "_LightShadowData" and,
    // for a point light, "_LightPositionRange".
    ShaderTextureValue shadowTextureValue;
    Vector4f shadowData{0, 0, 0, 0};
    Vector4f positionRange{0, 0, 0, 0};
    // The light's shadow keywords; ready once the map is drawn and bound.
    ShaderKeywordMask keywords;
    bool ready = false;
    // The map goes back to the pool after the loop (no cache holds it).
    bool releaseAfterLoop = false;
};

// What the loop asks of a light before it makes an entry for it.
struct ForwardShadowLightInfo
{
    // The light casts shadows and its casters are visible.
    bool castsShadows = false;
    int lightType = 0;
    float position[3] = {0, 0, 0};
    float range = 0;
};

// Whether the light of `info` can cast a shadow inside the shadow distance:
// no entry for a spot or point light whose nearest reach along the view is
// beyond it.
bool ForwardLightReachesShadowDistance(const ForwardShadowLightInfo& info, const Matrix4x4f& worldToCamera,
                                       float shadowDistance);

// Shadows as the forward loop reaches them; the camera module installs the
// slots. The loop collects the box of the objects that receive the main
// light's shadows; renderMainLightShadows draws (or finds) that light's
// shadow map for it, binds it and answers the shadow keywords the
// receivers draw with (false: no shadows this pass). finishShadows runs
// after the pass and returns what renderMainLightShadows took.
struct ForwardShadowHooks
{
    bool (*renderMainLightShadows)(RenderLoopContext& context, CullResults& cullResults, const void* mainLight,
                                   const float receiverMin[3], const float receiverMax[3], ShaderPassContext& passContext,
                                   ShaderKeywordMask& receiverKeywords) = nullptr;
    void (*finishShadows)(RenderLoopContext& context, ShaderPassContext& passContext) = nullptr;
    // Further lights (spot and point lights of the additive passes).
    bool (*getLightInfo)(const void* light, ForwardShadowLightInfo& out) = nullptr;
    // Takes the light's map from the camera's cache, or widens the
    // receiver box by 0.01 and starts the light's shadow-map job.
    void (*startLightShadows)(RenderLoopContext& context, CullResults& cullResults, ShadowLightEntry& entry) = nullptr;
    // Draws (or takes) the map and fills what the receivers sample.
    void (*finishLightShadows)(RenderLoopContext& context, CullResults& cullResults, ShadowLightEntry& entry,
                               ShaderPassContext& passContext) = nullptr;
    // After the loop: drops the job and returns a map no cache holds.
    void (*releaseLightShadows)(ShadowLightEntry& entry) = nullptr;
};
void SetForwardShadowHooks(const ForwardShadowHooks& hooks);
const ForwardShadowHooks& GetForwardShadowHooks();

// Graphics jobs split forward drawing over the workers (off by default: the
// OpenGL ES device draws from the main thread).
void SetForwardGraphicsJobs(bool enabled, int workers);
// Whether the build allows dynamic batching of small meshes (the build
// settings' flag; on by default).
void SetForwardBuildDynamicBatching(bool enabled);
