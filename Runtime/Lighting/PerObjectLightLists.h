#pragma once

// Per-object light lists: for each visible render node that is lit per
// object, the active lights that touch it, most important first. Built in
// jobs of about 500 node-light pairs while the camera prepares its shared
// scene data; the render loops read the combined output.

#include <cstdint>

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Threads/JobQueue.h"

struct LightListEntry
{
    int32_t lightIndex;
    float importance;
};

enum : uint32_t
{
    kLightListOffscreenBit = 0x80000000u,
    kLightListOffsetMask = 0x7FFFFFFFu,
};

struct PerObjectLightLists
{
    dynamic_array<LightListEntry> entries{kMemTempJobAlloc};
    // One per node plus the total; bit 31: off-screen lights added entries.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
    // One bit per node: the node got a list.
    dynamic_array<uint32_t> hasList{kMemTempJobAlloc};

    bool NodeHasList(int node) const { return (hasList[size_t(node) >> 5] >> (node & 31)) & 1; }
    int Begin(int node) const { return int(offsets[size_t(node)] & kLightListOffsetMask); }
    int End(int node) const { return int(offsets[size_t(node) + 1] & kLightListOffsetMask); }
    bool HasOffscreenLights(int node) const { return (offsets[size_t(node)] & kLightListOffscreenBit) != 0; }
};

// How the deferred paths pick nodes: a material's render queue and whether
// its shader has a pass for the path's deferred light mode. The render
// loops install the shader side; by default a material without its own
// queue is opaque (2000) and every shader has the pass.
struct LightListMaterialQueries
{
    int (*renderQueue)(const RenderNodeMaterial& material) = nullptr;
    bool (*hasDeferredPass)(const RenderNodeMaterial& material, int renderingPath) = nullptr;
};
void SetLightListMaterialQueries(const LightListMaterialQueries& queries);

struct PerObjectLightListParameters
{
    const RenderNode* nodes = nullptr;
    int nodeCount = 0;
    const ActiveLights* lights = nullptr;
    int renderingPath = 1; // 0 to 3; 2 and 3 are deferred
    // The scene lighting-data conditions of the realtime test.
    bool lightingDataCondition1 = false;
    bool lightingDataCondition2 = false;
};

// Starts the jobs (the fence receives them); `out` is filled when the fence
// is done. No nodes or no lights: nothing is scheduled, `out` is left as it
// is.
void SchedulePerObjectLightLists(const PerObjectLightListParameters& parameters, PerObjectLightLists& out,
                                 JobFence& fence);
// The same, waiting for the result.
void BuildPerObjectLightLists(const PerObjectLightListParameters& parameters, PerObjectLightLists& out);

// The ranking bias of a render mode: 0, +1000 (important), −1000 (not).
float LightRenderModeImportanceBias(int renderMode);
