#include "Runtime/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
bool g_GraphicsJobs = false;
int g_GraphicsJobWorkers = 0;
// The build's dynamic-batching flag (on unless the build turns it off).
bool g_BuildEnablesDynamicBatching = true;

enum LoopFlags : uint8_t
{
    kLoopShadows = 1,
    kLoopDynamicBatching = 2,
    kLoopInstancing = 4,
    kLoopSoftShadows = 8,
    kLoopGrabPass = 16,
};

// The loop object: what the jobs read while they draw.
struct ForwardShaderRenderLoop
{
    RenderLoopContext* context = nullptr;
    CullResults* cullResults = nullptr;
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc};
    dynamic_array<uint32_t> lightOffsets{kMemTempJobAlloc};
    dynamic_array<ObjectLightData> lights{kMemTempJobAlloc};
    dynamic_array<ForwardPassEntry> entries{kMemTempJobAlloc};
    LightingSnapshot snapshot;
    uint8_t flags = 0;
    bool opaque = true;
};

struct ForwardRenderScratch : GfxAsyncJobRecord
{
    ForwardShaderRenderLoop* loop = nullptr;
    RenderLoopContext* context = nullptr;
    ShaderPassContext passContext;
    int first = 0, end = 0;
    bool last = false;
    int draws = 0;
    void Release() override
    {
        if (context != nullptr)
            context->ReleaseReference();
        context = nullptr;
        // The counts stay with the loop's caller; the record dies here.
        this->~ForwardRenderScratch();
        FreeWithLabel(this, kMemTempJobAlloc);
    }
};

ShaderLab::RuntimeShader* RuntimeOf(const Shader* s)
{
    return s != nullptr ? s->GetRuntimeShader() : nullptr;
}

// The capability record has no hidden-surface-removal flag: no device here
// removes hidden surfaces, so opaque objects sort front to back.
bool DeviceRemovesHiddenSurfaces()
{
    return false;
}

ShaderKeyword Keyword(const char* name)
{
    return ShaderKeywordRegistry::GetOrCreate(name);
}

void ForwardRenderJob(GfxAsyncJobRecord* record, void*);

// Objects keep their own light records; neighbours lit alike may still batch.
bool SameLights(const ObjectLightData& a, const ObjectLightData& b)
{
    return &a == &b || (std::memcmp(a.probeCoefficients, b.probeCoefficients, sizeof a.probeCoefficients) == 0 &&
                        a.mainLight == b.mainLight && a.additiveLightCount == b.additiveLightCount &&
                        a.vertexLightCount == b.vertexLightCount && a.lastAdditiveFade == b.lastAdditiveFade &&
                        std::memcmp(a.lights, b.lights, sizeof a.lights) == 0 &&
                        a.vertexLightFade == b.vertexLightFade && a.mainLightOcclusion == b.mainLightOcclusion);
}
} // namespace

void SetForwardGraphicsJobs(bool enabled, int workers)
{
    g_GraphicsJobs = enabled;
    g_GraphicsJobWorkers = workers;
}

void SetForwardBuildDynamicBatching(bool enabled)
{
    g_BuildEnablesDynamicBatching = enabled;
}

int ComputeForwardJobRanges(int entries, bool hasGrabPass, bool graphicsJobs, int workers, ForwardJobRange* out,
                            int maxJobs)
{
    int jobs = hasGrabPass ? 1 : (graphicsJobs && workers > 0 ? workers : 1);
    const int perJob = std::max(int(kMinForwardEntriesPerJob), entries / jobs + 1);
    int n = 0;
    for (int start = 0; n < maxJobs && (start < entries || n == 0); start += perJob)
        out[n++] = ForwardJobRange{start, std::min(entries, start + perJob)};
    return n;
}

bool IsForwardPassUsable(int mode, uint32_t objectFlags, int additiveLights, bool rgbm)
{
    const bool lightmapped = (objectFlags & kObjectLightmapped) != 0;
    if ((objectFlags & kObjectVertexLit) != 0)
    {
        switch (mode)
        {
        case ShaderLab::kLightModeAlways:
            return true;
        case ShaderLab::kLightModeVertex:
            return !lightmapped;
        case ShaderLab::kLightModeVertexLM:
            return lightmapped && !rgbm;
        case ShaderLab::kLightModeVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
        }
    }
    if (mode == ShaderLab::kLightModeAlways || mode == ShaderLab::kLightModeForwardBase)
        return true;
    return mode == ShaderLab::kLightModeForwardAdd && additiveLights > 0;
}

void RenderForward(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& list, CullResults& cullResults,
                   bool opaque, bool disableDynamicBatching, bool clearTarget, uint32_t setupFlags, int renderingPath,
                   ForwardLoopStats* stats)
{
    const RenderLoopLightingHooks& lighting = GetRenderLoopLightingHooks();
    const RenderLoopCameraHooks& cameraHooks = GetRenderLoopCameraHooks();
    const bool vertexLit = renderingPath == kRenderPathVertexLit;
    const bool shadows =
        opaque && !vertexLit && lighting.shadowsEnabled != nullptr && lighting.shadowsEnabled(cullResults);
    QualitySettings* quality = GetQualitySettingsPtr();
    const int maxPixelLights = vertexLit || quality == nullptr ? 0 : quality->GetCurrent().pixelLightCount;
    const bool softVegetation = GetSoftVegetationSetting();
    const bool rgbm = false;

    ForwardShaderRenderLoop* loop = NewWithLabel<ForwardShaderRenderLoop>(kMemTempJobAlloc);
    loop->context = &context;
    loop->cullResults = &cullResults;
    loop->opaque = opaque;
    loop->flags = shadows ? kLoopShadows : 0;
    loop->objects.assign(list.begin(), list.end());
    loop->lightOffsets.resize_uninitialized(list.size());
    loop->lights.reserve(list.size());
    if (lighting.captureLightingSnapshot != nullptr)
        lighting.captureLightingSnapshot(loop->snapshot);
    if (lighting.waitForLightCulling != nullptr)
        lighting.waitForLightCulling(cullResults);

    RenderNodeQueue& queue = *context.nodeQueue;
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        RenderObjectRecord& record = loop->objects[i];
        const RenderNode& node = queue.GetNode(int(record.nodeIndex));
        ShaderLab::RuntimeShader* runtime = RuntimeOf(record.shader);
        loop->lightOffsets[i] = uint32_t(loop->lights.size());
        ObjectLightData lights;
        std::memset(&lights, 0, sizeof lights);
        if (runtime == nullptr)
        {
            loop->lights.push_back(lights);
            continue;
        }
        uint32_t objectFlags = 0;
        if (node.lightmapIndex < 0xFFFE)
            objectFlags |= kObjectLightmapped;
        if (UsesLightProbes(node, int(loop->snapshot.flags & 1), int(loop->snapshot.flags)))
            objectFlags |= kObjectUsesProbes;
        if (record.subShaderIndex == -1)
        {
            const int forward = runtime->pathSubShaders[ShaderLab::kRenderPathForward];
            if (vertexLit || forward == -1)
                record.subShaderIndex = int16_t(
                    runtime->pathSubShaders[(objectFlags & kObjectLightmapped) ? ShaderLab::kRenderPathVertexLightmapped
                                                                               : ShaderLab::kRenderPathVertex]);
            else
                record.subShaderIndex = int16_t(forward);
            if (vertexLit || forward == -1)
                objectFlags |= kObjectVertexLit;
        }
        if (record.subShaderIndex < 0 || record.subShaderIndex >= int(runtime->subShaders.size()))
        {
            loop->lights.push_back(lights);
            continue;
        }
        const ShaderLab::SubShader& sub = *runtime->subShaders[size_t(record.subShaderIndex)];
        if ((objectFlags & kObjectVertexLit) == 0)
        {
            if (sub.forwardBaseOnlyDirectional)
                objectFlags |= kObjectOnlyDirectionalBase;
            if (!sub.hasForwardAddPass)
                objectFlags |= kObjectNoAutoForwardAdd;
        }
        if (lighting.assignObjectLights != nullptr)
        {
            ObjectLightRequest request;
            request.cullResults = &cullResults;
            request.node = &node;
            request.nodeIndex = record.nodeIndex;
            request.objectFlags = objectFlags;
            request.maxPixelLights = maxPixelLights;
            request.snapshot = &loop->snapshot;
            lighting.assignObjectLights(request, lights);
        }
        loop->lights.push_back(lights);

        int usable = 0;
        for (size_t p = 0; p < sub.passes.size() && usable < 2; ++p)
        {
            const ShaderLab::Pass& pass = *sub.passes[p];
            if ((pass.passFlags & ShaderLab::kPassFlagSoftVegetation) && !softVegetation)
                continue;
            usable += IsForwardPassUsable(pass.state.lightMode, objectFlags, lights.additiveLightCount, rgbm);
        }
        bool first = true;
        for (size_t p = 0; p < sub.passes.size(); ++p)
        {
            const ShaderLab::Pass& pass = *sub.passes[p];
            if ((pass.passFlags & ShaderLab::kPassFlagSoftVegetation) && !softVegetation)
                continue;
            if (!IsForwardPassUsable(pass.state.lightMode, objectFlags, lights.additiveLightCount, rgbm))
                continue;
            uint32_t flags = uint32_t(p & 0xff) | uint32_t(pass.state.lightMode & 0xff) << kPassEntryLightModeShift;
            if (first)
                flags |= kPassEntryFirstPass;
            if (usable >= 2)
                flags |= kPassEntryMultiPass;
            if (pass.kind == ShaderLab::kPassGrab)
            {
                flags |= kPassEntryGrabPass;
                loop->flags |= kLoopGrabPass;
            }
            if (objectFlags & (kObjectLightmapped | kObjectUsesProbes))
                flags |= kPassEntryLightmappedOrProbes;
            loop->entries.push_back(ForwardPassEntry{&pass, uint32_t(i), flags});
            first = false;
        }
    }

    // Sort: opaque front to back unless the device removes hidden surfaces.
    RenderSortContext sortContext;
    sortContext.records = loop->objects.data();
    sortContext.nodes = queue.GetNodes();
    const int sortMode = context.parameters.opaqueSortMode;
    sortContext.frontToBack = sortMode == 1 || (sortMode == 0 && !DeviceRemovesHiddenSurfaces());
    JobFence sortFence;
    ScheduleForwardSort(sortFence, JobFence(), loop->entries.data(), int(loop->entries.size()), sortContext, opaque);

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    if (lighting.clearLights != nullptr)
        lighting.clearLights(passContext);
    if (lighting.setupLightmapsAndGlobals != nullptr)
        lighting.setupLightmapsAndGlobals(passContext);
    device.SetViewMatrix(context.worldToCamera);
    if (clearTarget && cameraHooks.clear != nullptr)
        cameraHooks.clear(context.camera, false);
    if ((setupFlags & 128) == 0 && opaque && cameraHooks.setVRViewport != nullptr)
        cameraHooks.setVRViewport(context.viewport);
    if (cameraHooks.executeCommandBuffers != nullptr)
        cameraHooks.executeCommandBuffers(context.camera, opaque ? 10 : 16, context.nodeQueue);
    loop->flags |= kLoopInstancing;
    if (g_BuildEnablesDynamicBatching && !disableDynamicBatching && !g_GraphicsJobs)
        loop->flags |= kLoopDynamicBatching;

    ForwardJobRange ranges[16];
    const int jobs = ComputeForwardJobRanges(int(loop->entries.size()), (loop->flags & kLoopGrabPass) != 0,
                                             g_GraphicsJobs, g_GraphicsJobWorkers, ranges, 16);
    GfxAsyncJobRecord* records[16];
    int draws = 0;
    for (int j = 0; j < jobs; ++j)
    {
        void* block =
            AllocateAligned(sizeof(ForwardRenderScratch), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
        ForwardRenderScratch* scratch = new (block) ForwardRenderScratch();
        context.AddRef();
        scratch->context = &context;
        scratch->loop = loop;
        scratch->passContext = passContext;
        scratch->first = ranges[j].first;
        scratch->end = ranges[j].end;
        scratch->last = j == jobs - 1;
        scratch->draws = 0;
        records[j] = scratch;
    }
    device.ExecuteAsync(jobs, &ForwardRenderJob, records, &draws, sortFence);
    SyncJobFence(sortFence);
    device.SetViewMatrix(context.worldToCamera);
    if (cameraHooks.executeCommandBuffers != nullptr)
        cameraHooks.executeCommandBuffers(context.camera, opaque ? 11 : 17, context.nodeQueue);
    if (stats != nullptr)
    {
        stats->entries = int(loop->entries.size());
        stats->jobs = jobs;
        stats->draws = draws;
    }
    DeleteObjectWithLabel(loop, kMemTempJobAlloc);
}

namespace
{
void ForwardRenderJob(GfxAsyncJobRecord* record, void* userData)
{
    ForwardRenderScratch& s = *static_cast<ForwardRenderScratch*>(record);
    ForwardShaderRenderLoop& loop = *s.loop;
    RenderLoopContext& context = *s.context;
    const RenderLoopLightingHooks& lighting = GetRenderLoopLightingHooks();
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawBatcher batcher(nullptr, queue, (loop.flags & kLoopDynamicBatching) != 0, (loop.flags & kLoopInstancing) != 0);
    LODFadeState lod;
    lod.Init(batcher);
    ObjectLightingState state;
    InitObjectLightingState(state, batcher);
    const ShaderKeyword fadePercentage = Keyword("LOD_FADE_PERCENTAGE");
    const ShaderKeyword fadeCrossfade = Keyword("LOD_FADE_CROSSFADE");
    const float zeros[27] = {};
    const float* pushed = nullptr;

    uint32_t previousKey = ~0u;
    const SharedMaterialData* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    const void* previousPass = nullptr;
    const ObjectLightData* previousLights = nullptr;
    for (int e = s.first; e < s.end; ++e)
    {
        const ForwardPassEntry& entry = loop.entries[size_t(e)];
        const RenderObjectRecord& object = loop.objects[entry.objectIndex];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        if (node.materials == nullptr || int(object.materialSlot) >= node.materialCount)
            continue;
        SharedMaterialData* material = node.materials[object.materialSlot].sharedData;
        if (material == nullptr)
            continue;
        const ObjectLightData& lights = loop.lights[loop.lightOffsets[entry.objectIndex]];
        ShaderLab::Pass* pass = const_cast<ShaderLab::Pass*>(static_cast<const ShaderLab::Pass*>(entry.pass));
        const int passIndex = int(entry.flags & kPassEntryIndexMask);
        const int mode = int((entry.flags >> kPassEntryLightModeShift) & 0xff);
        const bool oddNegative = (node.transformType & 4) != 0;

        uint32_t key = uint32_t(object.subShaderIndex) & 0x7fff;
        if (oddNegative)
            key |= 1u << 15;
        if (node.lodFade != 0)
            key |= 1u << 16;
        if (node.lodFade < 0)
            key |= 1u << 17;
        uint32_t batchFlags = node.batchFlag;
        if (entry.flags & kPassEntryLightmappedOrProbes)
            batchFlags &= ~2u;
        const bool same = key == previousKey && material == previousMaterial && object.shader == previousShader &&
                          pass == previousPass && previousLights != nullptr && SameLights(lights, *previousLights);
        if (!same)
        {
            batcher.Flush();
            if (node.lodFade < 0)
            {
                s.passContext.keywords.Enable(fadePercentage);
                s.passContext.keywords.Disable(fadeCrossfade);
            }
            else if (node.lodFade > 0)
            {
                s.passContext.keywords.Enable(fadeCrossfade);
                s.passContext.keywords.Disable(fadePercentage);
            }
            else
            {
                s.passContext.keywords.Disable(fadePercentage);
                s.passContext.keywords.Disable(fadeCrossfade);
            }
            SetFrontFaceSign(batcher.GetDevice(), oddNegative);
        }
        lod.Set(node.lodFade);
        const float* sh = mode == ShaderLab::kLightModeForwardBase ? lights.probeCoefficients : zeros;
        if (pushed == nullptr || std::memcmp(sh, pushed, sizeof zeros) != 0)
        {
            SetLightProbeSH(batcher, sh, mode == ShaderLab::kLightModeForwardBase);
            pushed = sh;
        }
        const uint16_t volume = uint16_t(node.lightProbeProxyVolumeIndex);
        if (volume != state.probeVolumeIndex && lighting.setProbeVolume != nullptr)
        {
            batcher.Flush();
            lighting.setProbeVolume(*loop.cullResults, node.lightProbeProxyVolumeIndex, batcher.GetDevice());
            state.probeVolumeIndex = volume;
        }
        if (mode == ShaderLab::kLightModeForwardAdd)
        {
            GfxDevice& device = batcher.GetDevice();
            for (int l = 0; l < lights.additiveLightCount && l < kMaxObjectLights; ++l)
            {
                const float fade = l == lights.additiveLightCount - 1 ? lights.lastAdditiveFade : 1.0f;
                if (lighting.setAdditiveLight != nullptr)
                    lighting.setAdditiveLight(lights.lights[l], fade, s.passContext);
                // A local light only touches its screen rectangle; the
                // scissor goes back to what it was after the draw.
                const bool scissorWasOn = device.IsScissorEnabled();
                const RectInt scissorWas = device.GetScissorRect();
                const bool scissored = lighting.setAdditiveLightScissor != nullptr &&
                                       lighting.setAdditiveLightScissor(lights.lights[l], context.viewport, device);
                batcher.DrawSingle(s.passContext, *material, object.shader, pass, passIndex, object.nodeIndex,
                                   object.subsetIndex, false);
                if (scissored)
                {
                    if (scissorWasOn)
                        device.SetScissorRect(scissorWas);
                    else
                        device.DisableScissor();
                }
            }
        }
        else
        {
            if (!same)
            {
                if (mode >= ShaderLab::kLightModeVertex && mode <= ShaderLab::kLightModeVertexLMRGBM)
                {
                    batcher.GetDevice().SetWorldMatrix(Matrix4x4f::identity);
                    if (lighting.setVertexLights != nullptr)
                        lighting.setVertexLights(lights, s.passContext);
                }
                else if (mode == ShaderLab::kLightModeForwardBase)
                {
                    if (lighting.setMainLight != nullptr)
                        lighting.setMainLight(lights, s.passContext);
                }
                else if (lighting.clearLights != nullptr)
                    lighting.clearLights(s.passContext);
                SetLightmapScaleOffset(state, batcher, node);
                batcher.ApplyPass(s.passContext, *material, object.shader, pass, passIndex, batchFlags,
                                  (entry.flags & kPassEntryMultiPass) != 0);
            }
            batcher.Add(DrawBatchEntry{object.nodeIndex, object.subsetIndex});
        }
        previousKey = key;
        previousMaterial = material;
        previousShader = object.shader;
        previousPass = pass;
        previousLights = &lights;
    }
    batcher.Flush();
    s.passContext.keywords.Disable(Keyword("INSTANCING_ON"));
    if (userData != nullptr)
        *static_cast<int*>(userData) += batcher.GetDrawCount();
}
} // namespace
