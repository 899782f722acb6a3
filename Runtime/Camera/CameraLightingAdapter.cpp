// The lighting module as camera culling and the forward loop reach it: one
// record per cull that culls lights holds the shadow-culling data, the light
// culling results, the per-object light lists over the camera's render nodes
// and the probe context. The record lives as long as the camera's culling
// results; the loops find it again by those results.

#include "Runtime/Camera/CameraLightingAdapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLighting.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/PerObjectLightLists.h"
#include "Runtime/Lighting/PerObjectLights.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Renderers/QualitySettings.h"

namespace
{
struct CameraLightingRecord
{
    // First: the loops receive the record as the camera's shadow-cull data.
    ShadowCullData shadowData;
    const CullResults* owner = nullptr;
    LightCullResults lights;
    PerObjectLightLists lists;
    bool listsBuilt = false;
    // Some node got a list (else every node goes without one).
    bool anyList = false;
    int renderingPath = kRenderPathForwardValue;
    LightProbeContext probes;
    // The lights of the last node without a light list and without probe
    // lighting: what such a node gets hangs only on the collection flags and
    // its layer (which decides the main light), so neighbours alike take it
    // as it is.
    struct NoListLights
    {
        bool valid = false;
        // The object flags the collection flags come from.
        uint32_t objectFlags = 0;
        int32_t layer = 0;
        int32_t maxPixelLights = 0;
        uint64_t tag = 0;
        ObjectLightData out;
    } noList;
    // The proxy volumes as this camera draws them (updated once a frame).
    dynamic_array<LightProbeProxyVolumeRenderData> volumes{kMemRenderer};
    CameraLightingRecord* next = nullptr;
};

// Cameras cull and render on the main thread; a handful are live at once.
CameraLightingRecord* g_Records = nullptr;
// Tags of shared light answers, unique for the run of the program.
uint64_t g_SharedLightsTags = 0;
// Blocks of released records, reused by the next cull so that a steady frame
// takes nothing from the heap; as many as were ever live at once.
struct SpareRecordBlock
{
    SpareRecordBlock* next;
};
SpareRecordBlock* g_SpareRecords = nullptr;
static_assert(sizeof(CameraLightingRecord) >= sizeof(SpareRecordBlock));

CameraLightingRecord* NewRecord()
{
    if (SpareRecordBlock* spare = g_SpareRecords)
    {
        g_SpareRecords = spare->next;
        return new (spare) CameraLightingRecord();
    }
    return NewWithLabel<CameraLightingRecord>(kMemRenderer);
}

void RecycleRecord(CameraLightingRecord* record)
{
    record->~CameraLightingRecord();
    SpareRecordBlock* spare = new (record) SpareRecordBlock{g_SpareRecords};
    g_SpareRecords = spare;
}

CameraLightingRecord* FindRecord(const CullResults* results)
{
    for (CameraLightingRecord* r = g_Records; r != nullptr; r = r->next)
        if (r->owner == results)
            return r;
    return nullptr;
}

void ReleaseCameraShadowCulling(void* pointer)
{
    CameraLightingRecord* record = static_cast<CameraLightingRecord*>(pointer);
    for (CameraLightingRecord** link = &g_Records; *link != nullptr; link = &(*link)->next)
        if (*link == record)
        {
            *link = record->next;
            break;
        }
    RecycleRecord(record);
}

void* PrepareCameraShadowCulling(Camera& camera, CameraCullResults& results)
{
    // A second cull into the same results replaces the first one's record.
    if (results.shadowCulling != nullptr)
        ReleaseCameraShadowCulling(results.shadowCulling);
    results.shadowCulling = nullptr;
    CameraLightingRecord* record = NewRecord();
    record->owner = &results;
    record->renderingPath = results.renderPath;
    record->next = g_Records;
    g_Records = record;

    ShadowCullingCamera c;
    c.cameraToWorld = camera.GetCameraToWorldMatrix();
    c.worldToClip = camera.GetWorldToClipMatrix();
    c.stereoWorldToClip[0] = c.stereoWorldToClip[1] = c.worldToClip;
    c.cullingMatrix = camera.GetCullingMatrix();
    c.cullingMask = camera.GetCullingMask();
    c.orthographic = camera.GetOrthographic();
    c.orthographicSize = camera.GetOrthographicSize();
    float rect[4];
    camera.GetCameraTargetRect(rect);
    c.targetWidth = rect[2];
    c.targetHeight = rect[3];
    c.projectionNear = camera.GetProjectionNear();
    c.projectionFar = camera.GetProjectionFar();
    c.nearDistance = camera.GetNear();
    c.farDistance = camera.GetFar();
    c.fieldOfView = camera.GetFov();
    c.aspect = camera.GetAspect();
    c.shadowCullingDistance = camera.GetShadowCullFar();
    if (QualitySettings* quality = GetQualitySettingsPtr())
        c.shadowProjection = quality->GetCurrent().shadowProjection;
    const float* distances = camera.GetLayerCullDistances();
    for (int i = 0; i < kCullingLayerCount && i < 32; ++i)
        c.layerCullDistances[i] = distances[i];
    c.layerCullSpherical = camera.GetLayerCullSpherical();
    PrepareShadowCulling(c, &results.parameters, record->shadowData);
    return record;
}

void CullCameraLights(Camera& camera, CameraCullResults& results)
{
    CameraLightingRecord* record = static_cast<CameraLightingRecord*>(results.shadowCulling);
    if (record == nullptr)
        return;
    const CameraCullingParameters& c = results.camera;
    LightCullingParameters p;
    for (int i = 0; i < 6; ++i)
        p.cullingPlanes[i] = c.cullingPlanes[i];
    p.cullingPlaneCount = 6;
    p.cameraPosition = c.position;
    p.cameraForward = camera.GetForward();
    p.nearDistance = camera.GetNear();
    p.farDistance = camera.GetFar();
    p.shadowDistance = camera.GetShadowCullFar();
    p.cullingMask = c.cullingMask;
    p.worldToClip[0] = p.worldToClip[1] = c.worldToClipMatrix;
    // Casters are culled only when shadow maps can be drawn at all.
    p.cullShadows = ShadowsAvailable(true);
    CullLights(p, record->lights, &record->shadowData);
    record->probes.Init();
    if (LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get())
    {
        const dynamic_array<LightProbeProxyVolumeRenderData>& data = manager->GetRenderData();
        record->volumes.assign(data.begin(), data.end());
    }
}

// Before the forward loop: the per-object lists over the camera's render
// nodes, built once for both passes.
void WaitForCameraLightCulling(const CullResults& results)
{
    CameraLightingRecord* record = FindRecord(&results);
    if (record == nullptr || record->listsBuilt)
        return;
    record->listsBuilt = true;
    if (results.sharedScene == nullptr)
        return;
    const RenderNodeQueue& queue = results.sharedScene->nodeQueue;
    PerObjectLightListParameters p;
    p.nodes = queue.GetNodes();
    p.nodeCount = queue.GetNodeCount();
    p.lights = &record->lights.activeLights;
    p.renderingPath = record->renderingPath;
    BuildPerObjectLightLists(p, record->lists);
    for (uint32_t word : record->lists.hasList)
        record->anyList = record->anyList || word != 0;
}

// The loop's object flags that decide the collection flags.
const uint32_t kCollectionObjectFlags = kObjectLightmapped | kObjectVertexLit | kObjectUsesProbes | kObjectNoAutoForwardAdd;

// Collects the object's lights; an object without a light list and without
// probe lighting becomes the record's shared answer.
__attribute__((noinline)) void CollectObjectLights(const ObjectLightRequest& request, CameraLightingRecord& record,
                                                   const LightListEntry* entries, int count, bool offscreen,
                                                   ObjectLightData& out)
{
    PerObjectLightParameters p;
    if (request.objectFlags & kObjectLightmapped)
        p.flags |= kPerObjectLightmapped;
    if (request.objectFlags & kObjectVertexLit)
        p.flags |= kPerObjectVertexLitPass;
    if (request.objectFlags & kObjectUsesProbes)
        p.flags |= kPerObjectProbeLighting;
    // Without an additive pass every light other than the main one goes to
    // the vertex lights and the SH.
    if (request.objectFlags & kObjectNoAutoForwardAdd)
        p.flags |= kPerObjectNoPixelLights;
    p.maxPixelLights = request.maxPixelLights;
    p.probeContext = &record.probes;

    alignas(16) uint8_t scratch[sizeof(PerObjectLights) + sizeof(const ActiveLight*) * 32];
    PerObjectLightBuffer buffer(scratch, sizeof scratch);
    const size_t at =
        CollectPerObjectLights(buffer, entries, count, record.lights.activeLights, *request.node, offscreen, p);
    const PerObjectLights& block = buffer.At(at);
    std::memcpy(out.probeCoefficients, block.sh.sh, sizeof out.probeCoefficients);
    out.mainLight = block.mainLight;
    const int pixel = std::min<int>(block.pixelLightCount, kMaxObjectLights);
    const int vertex = std::min<int>(block.vertexLightCount, kMaxObjectLights - pixel);
    for (int i = 0; i < pixel; ++i)
        out.lights[i] = block.GetLights()[i];
    for (int i = 0; i < vertex; ++i)
        out.lights[pixel + i] = block.GetVertexLights()[i];
    out.additiveLightCount = pixel;
    out.vertexLightCount = vertex;
    out.lastAdditiveFade = block.pixelLightFade;
    out.vertexLightFade = block.vertexLightFade;
    out.mainLightOcclusion = block.mainLightOcclusion;
    if (count == 0 && (request.objectFlags & kObjectUsesProbes) == 0)
    {
        CameraLightingRecord::NoListLights& memo = record.noList;
        memo.valid = true;
        memo.objectFlags = request.objectFlags & kCollectionObjectFlags;
        memo.layer = request.node->layer;
        memo.maxPixelLights = p.maxPixelLights;
        memo.tag = ++g_SharedLightsTags;
        memo.out = out;
        if (request.sharedTag != nullptr)
            *request.sharedTag = memo.tag;
    }
}

// The node's own light list (none: count 0).
struct NodeLightList
{
    const LightListEntry* entries = nullptr;
    int count = 0;
    bool offscreen = false;
};

inline NodeLightList FindNodeLightList(const CameraLightingRecord& record, int node)
{
    NodeLightList list;
    const PerObjectLightLists& lists = record.lists;
    if (record.anyList && size_t(node) + 1 < lists.offsets.size() && size_t(node >> 5) < lists.hasList.size() &&
        lists.NodeHasList(node))
    {
        const int begin = lists.Begin(node);
        const int end = std::min(lists.End(node), int(lists.entries.size()));
        if (begin < end)
        {
            list.entries = &lists.entries[size_t(begin)];
            list.count = end - begin;
        }
        list.offscreen = lists.HasOffscreenLights(node);
    }
    return list;
}

// Whether the record's shared answer is the one an object without a list of
// its own gets.
inline bool TakesSharedAnswer(const CameraLightingRecord& record, uint32_t objectFlags, const RenderNode& node,
                              int maxPixelLights)
{
    const CameraLightingRecord::NoListLights& memo = record.noList;
    return (objectFlags & kObjectUsesProbes) == 0 && memo.valid &&
           memo.objectFlags == (objectFlags & kCollectionObjectFlags) && memo.layer == node.layer &&
           memo.maxPixelLights == maxPixelLights;
}

void AssignObjectLights(const ObjectLightRequest& request, ObjectLightData& out)
{
    if (request.sharedTag != nullptr)
        *request.sharedTag = 0;
    CameraLightingRecord* record = FindRecord(request.cullResults);
    if (record == nullptr || request.node == nullptr)
        return;
    const NodeLightList list = FindNodeLightList(*record, int(request.nodeIndex));
    if (list.count == 0 && TakesSharedAnswer(*record, request.objectFlags, *request.node, request.maxPixelLights))
    {
        const CameraLightingRecord::NoListLights& memo = record->noList;
        if (request.sharedTag != nullptr)
            *request.sharedTag = memo.tag;
        if (request.knownTag != memo.tag || request.sharedTag == nullptr)
            out = memo.out;
        return;
    }
    CollectObjectLights(request, *record, list.entries, list.count, list.offscreen, out);
}

int AssignObjectLightsBatch(const ObjectLightBatch& batch)
{
    const CameraLightingRecord* record = FindRecord(batch.cullResults);
    ObjectLightRequest request;
    request.cullResults = batch.cullResults;
    request.maxPixelLights = batch.maxPixelLights;
    request.snapshot = batch.snapshot;
    uint64_t tag = 0;
    request.sharedTag = &tag;
    int written = 0;
    uint64_t sharedTag = 0;
    uint32_t sharedOffset = 0;
    for (int i = 0; i < batch.count; ++i)
    {
        // A run of objects taking the shared answer the last ones took: in a
        // cull where no node has a list of its own, an object whose flags
        // and layer are the answer's takes it (the memo never holds probe
        // lighting, so a probe-lit or a skipped object ends the run).
        if (record != nullptr && sharedTag != 0 && record->noList.tag == sharedTag && record->noList.valid &&
            !record->anyList && record->noList.maxPixelLights == batch.maxPixelLights)
        {
            const uint32_t runFlags = record->noList.objectFlags;
            const int32_t runLayer = record->noList.layer;
            const uint32_t* objectFlags = batch.objectFlags;
            const RenderObjectRecord* objects = batch.objects;
            const RenderNode* nodes = batch.nodes;
            uint32_t* offsets = batch.offsets;
            while (i < batch.count &&
                   (objectFlags[i] & (kCollectionObjectFlags | kObjectNoLights)) == runFlags &&
                   nodes[objects[i].nodeIndex].layer == runLayer)
                offsets[i++] = sharedOffset;
            if (i == batch.count)
                break;
        }
        const uint32_t flags = batch.objectFlags[i];
        batch.offsets[i] = 0;
        if (flags & kObjectNoLights)
            continue;
        const uint32_t nodeIndex = batch.objects[i].nodeIndex;
        const RenderNode& node = batch.nodes[nodeIndex];
        // The shared answer the last objects took, still theirs: no call.
        if (record != nullptr && sharedTag != 0 && record->noList.tag == sharedTag &&
            TakesSharedAnswer(*record, flags, node, batch.maxPixelLights) &&
            FindNodeLightList(*record, int(nodeIndex)).count == 0)
        {
            batch.offsets[i] = sharedOffset;
            continue;
        }
        ObjectLightData& out = batch.records[written];
        out = ObjectLightData();
        request.node = &node;
        request.nodeIndex = nodeIndex;
        request.objectFlags = flags;
        request.knownTag = sharedTag;
        tag = 0;
        AssignObjectLights(request, out);
        if (tag != 0 && tag == sharedTag)
            batch.offsets[i] = sharedOffset;
        else
        {
            batch.offsets[i] = uint32_t(written++);
            if (tag != 0)
            {
                sharedTag = tag;
                sharedOffset = batch.offsets[i];
            }
        }
    }
    return written;
}

// A per-object block rebuilt from the loop's light record, its references
// right behind it as the constant set-up reads them.
struct RebuiltLights
{
    PerObjectLights block;
    const ActiveLight* refs[kMaxObjectLights];
};
static_assert(offsetof(RebuiltLights, refs) == sizeof(PerObjectLights), "references follow the block");

void SetMainLight(const ObjectLightData& lights, ShaderPassContext& context)
{
    RebuiltLights r;
    std::memcpy(r.block.sh.sh, lights.probeCoefficients, sizeof lights.probeCoefficients);
    r.block.mainLight = static_cast<const ActiveLight*>(lights.mainLight);
    r.block.pixelLightCount = std::clamp<int>(lights.additiveLightCount, 0, kMaxObjectLights);
    r.block.vertexLightCount = std::clamp<int>(lights.vertexLightCount, 0, kMaxObjectLights - r.block.pixelLightCount);
    r.block.pixelLightFade = lights.lastAdditiveFade;
    r.block.vertexLightFade = lights.vertexLightFade;
    r.block.mainLightOcclusion = lights.mainLightOcclusion;
    for (int i = 0; i < r.block.pixelLightCount + r.block.vertexLightCount; ++i)
        r.refs[i] = static_cast<const ActiveLight*>(lights.lights[i]);
    SetupForwardBaseLightConstants(r.block, GetGfxDevice().GetBuiltinValues(), context, nullptr, nullptr);
}

void SetAdditiveLight(const void* light, float fade, ShaderPassContext& context)
{
    const ActiveLight* active = static_cast<const ActiveLight*>(light);
    if (active == nullptr || active->lightData == nullptr)
        return;
    SetupForwardAddLightConstants(*active->lightData, GetGfxDevice().GetBuiltinValues(), context,
                                  active->hasCookie ? &active->cookie : nullptr, nullptr, nullptr, fade);
}

bool SetAdditiveLightScissor(const void* light, const float viewport[4], GfxDevice& device)
{
    const ActiveLight* active = static_cast<const ActiveLight*>(light);
    if (active == nullptr || active->lightType == kLightDirectional)
        return false;
    SetLightScissorRect(active->screenRect, active->hasTwoRects, viewport, 0, device);
    return true;
}

void SetProbeVolume(const CullResults& results, int volumeIndex, GfxDevice& device)
{
    const CameraLightingRecord* record = FindRecord(&results);
    const bool found = record != nullptr && volumeIndex >= 0 && size_t(volumeIndex) < record->volumes.size();
    if (found)
        SetLightProbeProxyVolumeShaderProperties(record->volumes[size_t(volumeIndex)], true, device.GetBuiltinValues());
    else
        SetLightProbeProxyVolumeShaderProperties(LightProbeProxyVolumeRenderData(), false, device.GetBuiltinValues());
}

void SetVertexLights(const ObjectLightData& lights, ShaderPassContext& context)
{
    const int first = std::clamp<int>(lights.additiveLightCount, 0, kMaxObjectLights);
    const int count = std::clamp<int>(lights.vertexLightCount, 0, kMaxObjectLights - first);
    SetupVertexLights(count, reinterpret_cast<const ActiveLight* const*>(lights.lights + first),
                      GetGfxDevice().GetBuiltinValues(), context);
}

// No main light, no vertex lights.
void ClearLights(ShaderPassContext& context)
{
    RebuiltLights r;
    r.block.sh.SetZero();
    SetupForwardBaseLightConstants(r.block, GetGfxDevice().GetBuiltinValues(), context, nullptr, nullptr);
}
// The render settings' ambient built-ins before a loop draws. No lightmaps
// are loaded in this build, so there are none to bind.
void SetupLightmapsAndGlobals(ShaderPassContext&)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->UpdateDeviceAmbient();
}

bool SetFogEnabled(bool enabled)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return false;
    const bool was = settings->GetFogEnabled();
    if (was != enabled)
        settings->SetFogEnabled(enabled);
    return was;
}

// The ambient probe; probe interpolation in the loops is not used yet (the
// per-object lights already carry each object's probe lighting).
void CaptureLightingSnapshot(LightingSnapshot& out)
{
    out = LightingSnapshot();
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        const SphericalHarmonicsL2 ambient = settings->GetAmbientProbeFinal();
        std::memcpy(out.ambientProbe, ambient.sh, sizeof out.ambientProbe);
    }
}
} // namespace

void InstallCameraLighting()
{
    CameraLightingInterface lighting;
    lighting.cullLights = &CullCameraLights;
    lighting.prepareShadowCulling = &PrepareCameraShadowCulling;
    lighting.releaseShadowCulling = &ReleaseCameraShadowCulling;
    lighting.loops.waitForLightCulling = &WaitForCameraLightCulling;
    lighting.loops.assignObjectLights = &AssignObjectLights;
    lighting.loops.assignObjectLightsBatch = &AssignObjectLightsBatch;
    lighting.loops.setMainLight = &SetMainLight;
    lighting.loops.setAdditiveLight = &SetAdditiveLight;
    lighting.loops.setAdditiveLightScissor = &SetAdditiveLightScissor;
    lighting.loops.setProbeVolume = &SetProbeVolume;
    lighting.loops.setVertexLights = &SetVertexLights;
    lighting.loops.clearLights = &ClearLights;
    lighting.loops.setupLightmapsAndGlobals = &SetupLightmapsAndGlobals;
    lighting.loops.setFogEnabled = &SetFogEnabled;
    lighting.loops.captureLightingSnapshot = &CaptureLightingSnapshot;
    SetCameraLightingInterface(lighting);
}

void UninstallCameraLighting()
{
    // Results still alive keep their records until they are destroyed.
    while (SpareRecordBlock* spare = g_SpareRecords)
    {
        g_SpareRecords = spare->next;
        FreeWithLabel(spare, kMemRenderer);
    }
    CameraLightingInterface none;
    none.releaseShadowCulling = &ReleaseCameraShadowCulling;
    SetCameraLightingInterface(none);
}

const LightCullResults* GetCameraLightCullResults(const CullResults& results)
{
    const CameraLightingRecord* record = FindRecord(&results);
    return record != nullptr ? &record->lights : nullptr;
}
