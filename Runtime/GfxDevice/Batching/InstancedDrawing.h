#pragma once

// GPU instancing: many copies of one mesh in one draw, each copy reading its
// own values from arrays in per-instance constant buffers ("ZazavDrawCallInfo"
// or names beginning "ZazavInstancing") at instance id plus
// "zazav_BaseInstanceID". A layout per pass says which values are per
// instance; runs of render nodes, or one mesh with caller arrays, are drawn
// in batches of at most the smallest array size, one property sheet per
// batch. Main thread (the thread recording device commands).

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GpuProgramParamSet;
class ShaderPropertySheet;
struct MeshBuffers;
struct RenderNode;
struct RenderNodeBatchItem;
struct RenderNodeBatchPass;

enum InstancingPropertyKind : int32_t
{
    kInstancingNotPerInstance = 0,
    kInstancingFloat = 1,
    kInstancingVector = 2,
    kInstancingMatrix = 3,
};

struct InstancingLayout
{
    // The smallest non-zero per-instance array size; 0: not instanced.
    int32_t maxInstances = 0;
    uint8_t usesObjectToWorld = 0;
    uint8_t usesWorldToObject = 0;
    uint8_t usesLODFade = 0;
    // Values no node overrides; set by the caller after building.
    const ShaderPropertySheet* materialSheet = nullptr;
    struct Property
    {
        int32_t nameId;
        int32_t kind;
    };
    // Sorted by name id, no duplicates; the three fixed arrays are not in it.
    std::vector<Property> properties;
    uint32_t perInstanceCount = 0;
    uint32_t perInstanceSize = 0;
};

void ResetInstancingLayout(InstancingLayout& layout);
// `stages` holds the pass's six per-stage parameter sets (null where none).
void BuildInstancingLayout(InstancingLayout& layout, const GpuProgramParamSet* const stages[6]);
// Whether a node with this sheet may join an instanced batch.
bool IsInstancingCompatible(const InstancingLayout& layout, const ShaderPropertySheet* nodeSheet);
// Positive fades snap down to sixteenths (at most 15/16); the rest flip sign.
float QuantizeLODFade(float value);

// The device render loops offer instancing only when this is set (copied
// from the capabilities whenever the device starts).
bool IsInstancingSupported();
void RefreshInstancingSupport();

void DrawRenderNodesInstanced(const InstancingLayout& layout, const RenderNode* nodes, const RenderNodeBatchItem* items,
                              int count, const RenderNodeBatchPass& pass);
// Draws the mesh as many times as the caller's "zazav_ObjectToWorldArray"
// has elements.
void DrawMeshInstanced(const InstancingLayout& layout, const ShaderPropertySheet& callerSheet,
                       const MeshBuffers& buffers, const DrawBuffersRange& range, uint32_t passFlags);

// The interned names (valid once the property-name registry exists).
struct InstancingNames
{
    int32_t drawCallInfo, objectToWorld, worldToObject, baseInstanceID, lodFade;
};
const InstancingNames& GetInstancingNames();
// Interns the names and routes instanced runs here from the run batching.
void InitializeInstancing();
