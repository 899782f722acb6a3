#pragma once

// The forward loop: per record it chooses the forward (or vertex-lit)
// sub-shader, has the lighting module assign the object's lights, and
// expands the object into one entry per usable pass; it sorts the entries in
// a job and draws them in one or more render jobs, each through its own
// draw batcher.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"

struct CullResults;
struct ShaderKeywordMask;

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
};

// One forward pass over `list`: the opaque pass when `opaque`, else the
// transparent one. `renderingPath` 0 draws every object vertex-lit.
void RenderForward(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& list, CullResults& cullResults,
                   bool opaque, bool disableDynamicBatching, bool clearTarget, uint32_t setupFlags,
                   int renderingPath = kRenderPathForwardValue, ForwardLoopStats* stats = nullptr);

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
};
void SetForwardShadowHooks(const ForwardShadowHooks& hooks);
const ForwardShadowHooks& GetForwardShadowHooks();

// Graphics jobs split forward drawing over the workers (off by default: the
// OpenGL ES device draws from the main thread).
void SetForwardGraphicsJobs(bool enabled, int workers);
// Whether the build allows dynamic batching of small meshes (the build
// settings' flag; on by default).
void SetForwardBuildDynamicBatching(bool enabled);
