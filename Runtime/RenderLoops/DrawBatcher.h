#pragma once

// The draw batcher every render job draws through: it applies a shader pass,
// collects consecutive nodes that may draw together and draws them through
// the nodes' own callbacks (one node alone, or a run handed to the batch
// callback). It owns the per-draw sheet on which the loops put per-object
// values; every value is written both into the device's built-in block and
// onto the sheet, and a change flushes the pending run first.
//
// Also here: the LOD fade state, the light-probe coefficient push and the
// per-object lighting inputs (lightmap scale-offsets, probes, probe volumes,
// reflection probes) with the state a job keeps to send only changes.

#include <cstdint>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class RenderNodeQueue;
class Shader;
class ShaderPropertySheet;
class SharedMaterialData;
struct RenderNode;
struct ShaderPassContext;
namespace ShaderLab
{
class Pass;
struct ChannelAssigns;
} // namespace ShaderLab

struct DrawBatchEntry
{
    uint32_t nodeIndex;
    uint32_t subsetIndex;
};

class DrawBatcher
{
public:
    DrawBatcher(void* userData, RenderNodeQueue& queue, bool allowDynamicBatching, bool allowInstancing);
    ~DrawBatcher();
    DrawBatcher(const DrawBatcher&) = delete;
    DrawBatcher& operator=(const DrawBatcher&) = delete;

    void ApplyPass(ShaderPassContext& context, SharedMaterialData& material, Shader* shader, ShaderLab::Pass* pass,
                   int passIndex, uint32_t batchFlags, bool multiPass);
    void Add(const DrawBatchEntry& entry)
    {
        // The usual node: it joins the pending run as it is, the run's
        // first node having settled everything else.
        if (m_Appendable && m_Sheet.GetPendingCount() == 0 && entry.subsetIndex == m_RunSubset)
        {
            const RenderNode& node = m_Queue->GetNodes()[entry.nodeIndex];
            if (node.customProperties == m_RunProperties && node.drawFunction == m_CachedDraw &&
                node.batchDrawFunction == m_CachedBatchDraw && node.batchFlag == m_CachedBatchFlags &&
                (!m_AppendNeedsNoFade || node.lodFade == 0.0f))
            {
                if (!m_Direct)
                {
                    m_Pending.push_back(RenderNodeBatchItem{int32_t(entry.nodeIndex), int32_t(entry.subsetIndex)});
                    return;
                }
                if (node.staticBatchInfo.subMeshCount == 0)
                {
                    DrawDirect(node, entry.subsetIndex);
                    return;
                }
            }
        }
        AddNode(entry);
    }
    // What a node needs to join a run drawn node by node at each Add as it
    // is (the fast path of Add, with no static batch).
    struct DirectRunKey
    {
        uint32_t subsetIndex;
        const ShaderPropertySheet* properties;
        RenderNodeDrawFunction draw;
        RenderNodeBatchDrawFunction batchDraw;
        uint32_t batchFlags;
        bool needsNoFade;
    };
    // Whether the pending run is such a run, and its key. Drawing a matching
    // node changes neither: the key holds until the next Add or Flush.
    bool GetDirectRun(DirectRunKey& key)
    {
        if (!m_Appendable || !m_Direct || m_Sheet.GetPendingCount() != 0)
            return false;
        key = DirectRunKey{m_RunSubset,      m_RunProperties,    m_CachedDraw,
                           m_CachedBatchDraw, m_CachedBatchFlags, m_AppendNeedsNoFade};
        return true;
    }
    // What Add does for a node matching the direct run's key.
    void AddToDirectRun(const RenderNode& node, uint32_t subsetIndex) { DrawDirect(node, subsetIndex); }
    void Flush();
    void DrawRange(const DrawBatchEntry* entries, int count);
    void DrawSingle(ShaderPassContext& context, SharedMaterialData& material, Shader* shader, ShaderLab::Pass* pass,
                    int passIndex, uint32_t nodeIndex, uint32_t subsetIndex, bool customDraw);
    // Pushes the pending sheet values to the bound programs and clears them.
    void ApplySheet();

    DynamicPropertySheet& GetSheet() { return m_Sheet; }
    GfxDevice& GetDevice() { return *m_Device; }
    bool HasPending() const { return !m_Pending.empty(); }
    int PendingCount() const { return int(m_Pending.size()); }
    bool IsInstancingActive() const { return m_InstancingActive; }
    // The per-instance layout of the applied pass (empty when not instancing).
    const InstancingLayout& GetInstancingLayout() const { return m_Layout; }
    bool HasPassState() const { return m_Channels != nullptr; }
    // Draw calls made (single or batch callbacks), for statistics.
    int GetDrawCount() const { return m_Draws; }

private:
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet{kMemTempAlloc};
    dynamic_array<RenderNodeBatchItem> m_Pending{kMemTempAlloc};
    bool m_AllowDynamicBatching;
    bool m_AllowInstancing;
    [[maybe_unused]] void* m_UserData; // kept for the draw callbacks; none reads it yet
    RenderNodeQueue* m_Queue;
    RenderNodeDrawFunction m_CachedDraw = nullptr;
    RenderNodeBatchDrawFunction m_CachedBatchDraw = nullptr;
    uint32_t m_CachedBatchFlags = 0;
    const ShaderLab::ChannelAssigns* m_Channels = nullptr;
    uint8_t m_PassFlags = 0;
    // The run being collected: what a further node joins it by.
    BatchJoinState m_Join;
    // The subset and own values of the pending run's first node.
    uint32_t m_RunSubset = 0;
    const ShaderPropertySheet* m_RunProperties = nullptr;
    // The pending run is a plain one of the applied pass: a node with the
    // run's callbacks, flags, subset and values joins it (with no fade when
    // the shader asks so) without anything else to decide.
    bool m_Appendable = false;
    bool m_AppendNeedsNoFade = false;
    // The run is one of plain mesh renderer nodes drawn alone (no dynamic
    // batching, no instancing, no static batch): each draws at its Add,
    // through the job's run drawer, instead of waiting for the flush. The
    // loops flush before they change anything a draw reads, so a node draws
    // with what was set when it was added, as a flushed run would.
    bool m_Direct = false;
    const RenderNodeDrawFunction m_MeshNodeDraw;
    // Valid from one pass application to the next; forgotten when anything
    // else draws.
    MeshRecordRunDrawer m_Drawer;
    bool m_InstancingActive = false;
    // The layout is rebuilt only when the pass's parameter sets change.
    InstancingLayout m_Layout;
    const void* m_LayoutSets[6] = {};
    // Whether the pending run's first node put its own values in the
    // instance arrays (else it draws alone, its sheet applied directly).
    bool m_PendingFits = true;
    int m_Draws = 0;
    // The node values applied over the pass's own since it was applied (null:
    // none), and what applying the pass again needs: a node with other values
    // or none gets the pass's values back first, so none outlast their node.
    const ShaderPropertySheet* m_AppliedProperties = nullptr;
    SharedMaterialData* m_PassMaterial = nullptr;
    ShaderPassContext* m_PassContext = nullptr;
    Shader* m_PassShader = nullptr;
    ShaderLab::Pass* m_Pass = nullptr;
    int m_PassIndex = 0;
    ShaderKeywordMask m_PassKeywords;

    void AddNode(const DrawBatchEntry& entry);
    void DrawDirect(const RenderNode& node, uint32_t subsetIndex)
    {
        m_Device->SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
        m_Drawer.Draw(static_cast<const MeshNodeRenderData*>(node.typeRecord), node.customProperties, int(subsetIndex));
    }
    void DrawItems(const RenderNodeBatchItem* items, int count);
    void ResetInstancing();
    void KeepPass(ShaderPassContext& context, SharedMaterialData& material, Shader* shader, ShaderLab::Pass* pass,
                  int passIndex);
    // Before a node's draw: the values applied for another node go.
    void UseOwnValues(const ShaderPropertySheet* properties)
    {
        if (m_AppliedProperties != nullptr && properties != m_AppliedProperties)
            RestorePassValues();
    }
    void RestorePassValues();
    void StartRun(const RenderNode& node, bool instancing);
    bool JoinsRun(const RenderNode& node, bool (*compatible)(const void*, const void*));
    static bool FitsInstanceArrays(const void* layout, const void* block);
};

void SetFrontFaceSign(GfxDevice& device, bool oddNegativeScale);

// The built-in vector ids of the names the loops write.
int GetBuiltinVectorID(const char* name);
// Writes a built-in vector into the device block and onto the sheet.
void SetBuiltinVector(DrawBatcher& batcher, int builtinIndex, const Vector4f& value, bool toSheet = true);

class LODFadeState
{
public:
    void Init(DrawBatcher& batcher);
    // Asked for every draw: the usual object (no fade, none before, no
    // instancing) returns here.
    void Set(float fade)
    {
        if (fade == 0 && m_Fade == 0 && m_Batcher != nullptr && !m_Batcher->IsInstancingActive())
            return;
        Change(fade);
    }

private:
    void Change(float fade);
    DrawBatcher* m_Batcher = nullptr;
    float m_Fade = 0;
};

// 27 coefficients, nine per colour channel (red, green, blue).
void SetLightProbeSH(DrawBatcher& batcher, const float coefficients[27], bool toSheet = true);

// ---- per-object lighting inputs ----

// The ambient and probe inputs of one camera's loop.
struct LightingSnapshot
{
    float ambientProbe[27] = {};
    float secondSetIntensity = 0;
    // Probe data; null without tetrahedra.
    const int32_t* tetrahedra = nullptr; // four probe indices per cell, -1 fourth for an outer cell
    int tetrahedronCount = 0;
    const float* probeCoefficients = nullptr; // 27 per probe
    int probeCount = 0;
    const float* probeOcclusion = nullptr;
    const int32_t* probeLightIDs = nullptr;
    const float* secondSetCoefficients = nullptr;
    int secondSetCount = 0;
    uint32_t flags = 0; // bit 0 probes in use, bit 1 second set in use
};

struct LightProbeSample
{
    int32_t tetrahedronIndex = -1;
    float weights[4] = {0, 0, 0, 0};
};

// A light probe proxy volume as drawing reads it.
struct ProbeVolumeRecord
{
    int32_t textureID = 0;
    float w = 1.0f;
    Vector3f center{0, 0, 0};
    Vector3f extents{0, 0, 0};
    Matrix4x4f worldToObject = Matrix4x4f::identity;
    uint8_t flag = 1;
};
void ResetProbeVolumeRecord(ProbeVolumeRecord& record);

struct ReflectionProbePair
{
    struct Probe
    {
        int32_t cubemapID = 0;
        Vector4f decode{1, 1, 0, 0};
        Vector3f boxCenter{0, 0, 0};
        Vector3f boxExtents{0, 0, 0};
        Vector4f position{0, 0, 0, 0};
        float blend = 1;
    } probes[2];
};

struct ObjectLightingState
{
    bool defaultsSent = false;
    float coefficients[27] = {};
    bool coefficientsSent = false;
    uint16_t probeVolumeIndex = 0xFFFF;
    ProbeVolumeRecord probeVolume;
    float lodFade = 0;
    ReflectionProbePair reflection;
    bool reflectionSent = false;
};

void InitObjectLightingState(ObjectLightingState& state, DrawBatcher& batcher);
void SetLightmapScaleOffset(ObjectLightingState& state, DrawBatcher& batcher, const RenderNode& node);
void SetLODFade(DrawBatcher& batcher, float fade);
// Two-bit keyword mode of a fade sign: -1 gives 1, +1 gives 2, else 0.
int LODFadeKeywordMode(float fade);
void SetObjectLightProbes(ObjectLightingState& state, DrawBatcher& batcher, const LightingSnapshot& snapshot,
                          const RenderNode& node, bool usesProbes);
void InterpolateLightProbes(const LightingSnapshot& snapshot, const LightProbeSample& sample, float out[27]);
void GetLightProbeCoefficients(const LightingSnapshot& snapshot, int probeIndex, float out[27]);
// With a light id: the occlusion towards that light (1 without data).
float ComputeLightProbeOcclusion(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t lightID);
float GetProbeOcclusion(const LightingSnapshot& snapshot, int probeIndex, int32_t lightID);
void SetProbeVolume(DrawBatcher& batcher, const ProbeVolumeRecord& record, bool enabled);
// The pair's box, position and decode built-ins and its two cubemaps.
void SetObjectReflectionProbes(DrawBatcher& batcher, const ReflectionProbePair& pair);
bool SameReflectionProbePair(const ReflectionProbePair& a, const ReflectionProbePair& b);
