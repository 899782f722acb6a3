#include "Runtime/RenderLoops/ForwardRenderLoop.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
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
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
bool g_GraphicsJobs = false;
ForwardShadowHooks g_ShadowHooks;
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

// The loop object: what the jobs read while they draw. The device releases
// it once its last job has run.
struct ForwardShaderRenderLoop : GfxDeviceAsyncCommand::Arg
{
    RenderLoopContext* context = nullptr;
    CullResults* cullResults = nullptr;
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc};
    dynamic_array<uint32_t> lightOffsets{kMemTempJobAlloc};
    dynamic_array<ObjectLightData> lights{kMemTempJobAlloc};
    // Per object: its flags (kObjectNoLights when it draws nothing) and its
    // sub-shader.
    dynamic_array<uint32_t> objectFlags{kMemTempJobAlloc};
    dynamic_array<const ShaderLab::SubShader*> objectSubs{kMemTempJobAlloc};
    dynamic_array<ForwardPassEntry> entries{kMemTempJobAlloc};
    LightingSnapshot snapshot;
    dynamic_array<LightmapTexturePair> lightmapPairs{kMemTempJobAlloc};
    LightmapBindingData lightmaps;
    // Receivers of the main light's shadows, and what they draw with.
    const void* mainShadowLight = nullptr;
    float receiverMin[3] = {kInfinity, kInfinity, kInfinity};
    float receiverMax[3] = {-kInfinity, -kInfinity, -kInfinity};
    ShaderKeywordMask shadowKeywords;
    bool shadowsRendered = false;
    // The further lights' shadows (spot and point lights of additive passes).
    dynamic_array<ShadowLightEntry> shadowLights{kMemTempJobAlloc};
    uint8_t flags = 0;
    bool opaque = true;
};

// Where a render job starts in the queue's callback nodes (left
// uninitialised: up to 1999 of them sit on the stack).
struct ForwardCallbackMark
{
    int first;
    int cursor;
    int queue;
};

struct ForwardShaderRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ForwardShaderRenderLoop* loop = nullptr;
    RenderLoopContext* context = nullptr;
    // A copy for this frame's job: its properties take the job allocator.
    ShaderPassContext passContext{kMemTempJobAlloc};
    int first = 0, end = 0;
    // Where this job starts in the queue's callback nodes, the queue it
    // starts at, and the queue the pass ends before.
    int callbackCursor = 0;
    int startQueue = 0, endQueue = 0;
    // Filled by the callback-start job when it runs (else null).
    const ForwardCallbackMark* mark = nullptr;
    bool last = false;
    int draws = 0;
    // The opaque pass's runs of this job (null: none kept), the sort that
    // ordered the entries, its fill, and whether the rest of what decided
    // the runs is as when they were drawn.
    ForwardJoinHistory::JobRuns* joins = nullptr;
    const ForwardSortHistory* sortHistory = nullptr;
    uint64_t sortFill = 0;
    bool joinsHold = false;
    void Release() override
    {
        if (context != nullptr)
            context->ReleaseReference();
        context = nullptr;
        // The counts stay with the loop's caller; the record dies here.
        this->~ForwardShaderRenderLoopScratch();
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

// Runs the callback nodes from `cursor` on while their queue is at most
// `maxQueue`; returns the cursor past them.
int RunCallbackNodes(RenderNodeQueue& queue, int cursor, int maxQueue, ShaderPassContext& context)
{
    const int count = queue.GetNodeCount();
    for (; cursor < count; ++cursor)
    {
        RenderNode& node = queue.GetNode(cursor);
        if (node.GetCallbackQueue() > maxQueue)
            break;
        if (node.IsCallbackNode() && node.GetCallback() != nullptr)
        {
            context.keywords.Disable(Keyword("INSTANCING_ON"));
            node.GetCallback()(queue, uint32_t(cursor), context);
        }
    }
    return cursor;
}

// Each job's first callback node and current queue, walking the sorted
// entries the way the jobs will.
struct ForwardCallbackStartsJob
{
    const ForwardShaderRenderLoop* loop;
    const RenderNodeQueue* queue;
    ForwardCallbackMark* marks;
    int jobCount;
    bool skipCallbackNodes;
};

void ForwardFindCallbackStarts(void* data)
{
    const ForwardCallbackStartsJob& job = *static_cast<const ForwardCallbackStartsJob*>(data);
    const ForwardShaderRenderLoop& loop = *job.loop;
    const RenderNodeQueue& queue = *job.queue;
    ForwardCallbackMark* marks = job.marks;
    int cursor = marks[0].cursor;
    int current = marks[0].queue;
    const int count = queue.GetNodeCount();
    int next = 0;
    for (size_t e = 0; e < loop.entries.size(); ++e)
    {
        while (next < job.jobCount && int(e) == marks[next].first)
        {
            marks[next].cursor = cursor;
            marks[next].queue = current;
            ++next;
        }
        const int entryQueue = loop.objects[loop.entries[e].objectIndex].renderQueue;
        if (entryQueue > current)
        {
            if (!job.skipCallbackNodes)
                while (cursor < count && queue.GetNodes()[cursor].GetCallbackQueue() <= entryQueue)
                    ++cursor;
            current = entryQueue;
        }
    }
}

// Field by field: a block clear of the record compiles to a string store,
// slow to start for a record this size.
void ClearObjectLights(ObjectLightData& lights)
{
    // The coefficients in vector stores too: a memset of them joins the
    // fields around into one string store.
    typedef float Four __attribute__((vector_size(16)));
    static_assert(sizeof lights.probeCoefficients == 6 * sizeof(Four) + 3 * sizeof(float), "27 coefficients");
    const Four zero = {0, 0, 0, 0};
    float* c = lights.probeCoefficients;
    std::memcpy(c + 0, &zero, sizeof zero);
    std::memcpy(c + 4, &zero, sizeof zero);
    std::memcpy(c + 8, &zero, sizeof zero);
    std::memcpy(c + 12, &zero, sizeof zero);
    std::memcpy(c + 16, &zero, sizeof zero);
    std::memcpy(c + 20, &zero, sizeof zero);
    c[24] = 0.0f;
    c[25] = 0.0f;
    c[26] = 0.0f;
    lights.mainLight = nullptr;
    lights.additiveLightCount = 0;
    lights.vertexLightCount = 0;
    lights.lastAdditiveFade = 0.0f;
    for (const void*& light : lights.lights)
        light = nullptr;
    lights.vertexLightFade = 0.0f;
    lights.mainLightOcclusion = 0.0f;
}

// Objects keep their own light records; neighbours lit alike may still batch.
bool SameLights(const ObjectLightData& a, const ObjectLightData& b)
{
    return &a == &b || (std::memcmp(a.probeCoefficients, b.probeCoefficients, sizeof a.probeCoefficients) == 0 &&
                        a.mainLight == b.mainLight && a.additiveLightCount == b.additiveLightCount &&
                        a.vertexLightCount == b.vertexLightCount && a.lastAdditiveFade == b.lastAdditiveFade &&
                        std::memcmp(a.lights, b.lights, sizeof a.lights) == 0 &&
                        a.vertexLightFade == b.vertexLightFade && a.mainLightOcclusion == b.mainLightOcclusion);
}

ShadowLightEntry* FindShadowLightEntry(dynamic_array<ShadowLightEntry>& entries, const void* light)
{
    for (ShadowLightEntry& e : entries)
        if (e.light == light)
            return &e;
    return nullptr;
}

// Grows the entry of every additive light of the object that shadows it;
// a spot or point light whose reach stays beyond the shadow distance gets
// no entry.
void AddAdditiveShadowReceiver(ForwardShaderRenderLoop& loop, const ObjectLightData& lights, const RenderNode& node,
                               float shadowDistance, const Matrix4x4f& worldToCamera)
{
    const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    const int count = std::min<int>(lights.additiveLightCount, kMaxObjectLights);
    for (int i = 0; i < count; ++i)
    {
        const void* light = lights.lights[i];
        if (light == nullptr || light == loop.mainShadowLight)
            continue;
        ShadowLightEntry* entry = FindShadowLightEntry(loop.shadowLights, light);
        if (entry == nullptr)
        {
            ForwardShadowLightInfo info;
            if (!g_ShadowHooks.getLightInfo(light, info) || !info.castsShadows || info.lightType == 1 ||
                !ForwardLightReachesShadowDistance(info, worldToCamera, shadowDistance))
                continue;
            ShadowLightEntry fresh;
            fresh.light = light;
            for (int a = 0; a < 3; ++a)
            {
                fresh.receiverMin[a] = kInfinity;
                fresh.receiverMax[a] = -kInfinity;
            }
            loop.shadowLights.push_back(fresh);
            entry = &loop.shadowLights.back();
        }
        for (int a = 0; a < 3; ++a)
        {
            entry->receiverMin[a] = std::min(entry->receiverMin[a], l[a]);
            entry->receiverMax[a] = std::max(entry->receiverMax[a], h[a]);
        }
    }
}

// What a receiver's pass samples of a light's shadows, as the device and
// the job's sheet hold it: saved before an additive light's values replace
// the main light's, put back after.
struct ReceiverShadowValues
{
    Matrix4x4f worldToShadow;
    Vector4f shadowData;
    Vector4f positionRange;
    ShaderTextureValue texture;
    bool hasTexture = false;
    uint64_t keywords[4];
};

struct ReceiverShadowSlots
{
    int worldToShadow = -1;
    int shadowData = -1;
    int positionRange = -1;
    int texture = -1;
};

const ReceiverShadowSlots& GetReceiverShadowSlots()
{
    static const ReceiverShadowSlots slots = []
    {
        ReceiverShadowSlots s;
        if (!FindBuiltinMatrixParam("zazav_WorldToShadow0", s.worldToShadow))
            s.worldToShadow = -1;
        if (!FindBuiltinVectorParam("_LightShadowData", s.shadowData))
            s.shadowData = -1;
        if (!FindBuiltinVectorParam("_LightPositionRange", s.positionRange))
            s.positionRange = -1;
        s.texture = FastPropertyName("_ShadowMapTexture").index;
        return s;
    }();
    return slots;
}

void SaveReceiverShadowValues(GfxDevice& device, const ShaderPassContext& context, ReceiverShadowValues& out)
{
    const ReceiverShadowSlots& slots = GetReceiverShadowSlots();
    BuiltinShaderValues& values = device.GetBuiltinValues();
    if (slots.worldToShadow >= 0)
        out.worldToShadow = values.matrices[slots.worldToShadow];
    if (slots.shadowData >= 0)
        out.shadowData = values.vectors[slots.shadowData];
    if (slots.positionRange >= 0)
        out.positionRange = values.vectors[slots.positionRange];
    const int offset = context.properties.FindTexture(slots.texture);
    out.hasTexture = offset >= 0;
    if (out.hasTexture)
        out.texture = *context.properties.GetTextureValue(offset);
    for (int w = 0; w < 4; ++w)
        out.keywords[w] = context.keywords.words[w];
}

void PutReceiverShadowValues(GfxDevice& device, ShaderPassContext& context, const Matrix4x4f& worldToShadow,
                             const Vector4f& shadowData, const Vector4f& positionRange,
                             const ShaderTextureValue* texture)
{
    const ReceiverShadowSlots& slots = GetReceiverShadowSlots();
    BuiltinShaderValues& values = device.GetBuiltinValues();
    if (slots.worldToShadow >= 0)
        values.matrices[slots.worldToShadow] = worldToShadow;
    if (slots.shadowData >= 0)
        values.vectors[slots.shadowData] = shadowData;
    if (slots.positionRange >= 0)
        values.vectors[slots.positionRange] = positionRange;
    if (texture != nullptr)
        context.properties.SetTextureValue(slots.texture, *texture);
}

// An additive light's shadow values for the draw of a receiver: its entry's
// map, matrix and keywords, or no shadow keywords at all.
void SetAdditiveShadowValues(GfxDevice& device, ShaderPassContext& context, const ShadowLightEntry* entry,
                             const ShaderKeywordMask& shadowKeywords)
{
    for (int w = 0; w < 4; ++w)
        context.keywords.words[w] &= ~shadowKeywords.words[w];
    if (entry == nullptr || !entry->ready)
        return;
    for (int w = 0; w < 4; ++w)
        context.keywords.words[w] |= entry->keywords.words[w];
    PutReceiverShadowValues(device, context, entry->worldToShadow[0], entry->shadowData, entry->positionRange,
                            &entry->shadowTextureValue);
}

// Only the shadow keywords go back: the light keywords stay the last
// light's, as without shadows.
void RestoreReceiverShadowValues(GfxDevice& device, ShaderPassContext& context, const ReceiverShadowValues& saved,
                                 const ShaderKeywordMask& shadowKeywords)
{
    PutReceiverShadowValues(device, context, saved.worldToShadow, saved.shadowData, saved.positionRange,
                            saved.hasTexture ? &saved.texture : nullptr);
    for (int w = 0; w < 4; ++w)
        context.keywords.words[w] =
            (context.keywords.words[w] & ~shadowKeywords.words[w]) | (saved.keywords[w] & shadowKeywords.words[w]);
}
} // namespace

void SetForwardShadowHooks(const ForwardShadowHooks& hooks)
{
    g_ShadowHooks = hooks;
}

const ForwardShadowHooks& GetForwardShadowHooks()
{
    return g_ShadowHooks;
}

bool ForwardLightReachesShadowDistance(const ForwardShadowLightInfo& info, const Matrix4x4f& m, float shadowDistance)
{
    if (info.lightType == 1) // directional
        return true;
    const float* p = info.position;
    const float alongView = -(m.Get(2, 0) * p[0] + m.Get(2, 1) * p[1] + m.Get(2, 2) * p[2] + m.Get(2, 3));
    return !(shadowDistance < alongView - info.range);
}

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

namespace
{
// What a shader, a record's sub-shader index and the node's lighting kind
// (lightmapped, probe-lit) decide of an object in this loop.
struct ForwardObjectClass
{
    bool hasRuntime = false;
    int16_t subShaderIndex = -1;
    // Null when the index names no sub-shader.
    const ShaderLab::SubShader* sub = nullptr;
    uint32_t flags = 0;
};

ForwardObjectClass ResolveForwardObjectClass(const Shader* shader, int16_t subShaderIndex, uint32_t nodeFlags,
                                             bool vertexLit)
{
    ForwardObjectClass c;
    ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return c;
    c.hasRuntime = true;
    c.flags = nodeFlags;
    c.subShaderIndex = subShaderIndex;
    if (subShaderIndex == -1)
    {
        const int forward = runtime->pathSubShaders[ShaderLab::kRenderPathForward];
        if (vertexLit || forward == -1)
        {
            c.subShaderIndex =
                int16_t(runtime->pathSubShaders[(nodeFlags & kObjectLightmapped) ? ShaderLab::kRenderPathVertexLightmapped
                                                                                  : ShaderLab::kRenderPathVertex]);
            c.flags |= kObjectVertexLit;
        }
        else
            c.subShaderIndex = int16_t(forward);
    }
    if (c.subShaderIndex < 0 || c.subShaderIndex >= int(runtime->subShaders.size()))
        return c;
    c.sub = runtime->subShaders[size_t(c.subShaderIndex)];
    if ((c.flags & kObjectVertexLit) == 0)
    {
        if (c.sub->forwardBaseOnlyDirectional)
            c.flags |= kObjectOnlyDirectionalBase;
        if (!c.sub->hasForwardAddPass)
            c.flags |= kObjectNoAutoForwardAdd;
    }
    return c;
}
} // namespace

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
    const float shadowDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;

    ForwardShaderRenderLoop* loop = new (AllocateAligned(sizeof(ForwardShaderRenderLoop), 16, kMemTempJobAlloc,
                                                         kAllocateOptionNone, "", __LINE__)) ForwardShaderRenderLoop();
    loop->context = &context;
    loop->cullResults = &cullResults;
    loop->opaque = opaque;
    loop->flags = shadows ? kLoopShadows : 0;
    loop->objects.assign(list.begin(), list.end());
    // One light record per object, written in place.
    loop->lightOffsets.resize_uninitialized(list.size());
    loop->lights.resize_uninitialized(list.size());
    // Mostly one pass per object: one block instead of a doubling series.
    loop->entries.reserve(list.size());
    if (lighting.captureLightingSnapshot != nullptr)
        lighting.captureLightingSnapshot(loop->snapshot);
    if (lighting.waitForLightCulling != nullptr)
        lighting.waitForLightCulling(cullResults);

    RenderNodeQueue& queue = *context.nodeQueue;
    const RenderNode* nodes = queue.GetNodes();
    const size_t objectCount = loop->objects.size();
    loop->objectFlags.resize_uninitialized(objectCount);
    loop->objectSubs.resize_uninitialized(objectCount);
    uint32_t* allFlags = loop->objectFlags.data();
    const ShaderLab::SubShader** subs = loop->objectSubs.data();

    // Each object's sub-shader and flags. Neighbours of one shader and
    // sub-shader whose nodes are lit alike resolve alike: one lookup a run.
    {
        // Both probe tests of a node need the probes in use.
        const bool probesInUse = (loop->snapshot.flags & 1) != 0;
        const uint32_t snapshotFlags = loop->snapshot.flags;
        RenderObjectRecord* records = loop->objects.data();
        // The class: its inputs (node flags never all ones, so the first
        // object resolves) and what it resolved to.
        const Shader* classShader = nullptr;
        int16_t classSubShader = 0;
        uint32_t classNodeFlags = ~0u;
        int16_t classSubOut = 0;
        bool classRuntime = false;
        const ShaderLab::SubShader* classSub = nullptr;
        uint32_t classFlags = 0;
        for (size_t i = 0; i < objectCount; ++i)
        {
            RenderObjectRecord& record = records[i];
            const RenderNode& node = nodes[record.nodeIndex];
            uint32_t nodeFlags = node.lightmapIndex < 0xFFFE ? uint32_t(kObjectLightmapped) : 0u;
            if (probesInUse && UsesLightProbes(node, 1, int(snapshotFlags)))
                nodeFlags |= kObjectUsesProbes;
            if (record.shader != classShader || record.subShaderIndex != classSubShader || nodeFlags != classNodeFlags)
            {
                classShader = record.shader;
                classSubShader = record.subShaderIndex;
                classNodeFlags = nodeFlags;
                const ForwardObjectClass c =
                    ResolveForwardObjectClass(record.shader, record.subShaderIndex, nodeFlags, vertexLit);
                classRuntime = c.hasRuntime;
                classSubOut = c.subShaderIndex;
                classSub = c.sub;
                classFlags = c.sub != nullptr ? c.flags : uint32_t(kObjectNoLights);
            }
            if (classRuntime)
                record.subShaderIndex = classSubOut;
            subs[i] = classSub;
            allFlags[i] = classFlags;
        }
    }

    // The lights. Records are packed: objects given one shared light answer
    // point at one record of it, so the draws see them lit alike at a glance.
    ObjectLightData* lightRecords = loop->lights.data();
    uint32_t* lightOffsets = loop->lightOffsets.data();
    if (lighting.assignObjectLightsBatch != nullptr)
    {
        ObjectLightBatch batch;
        batch.cullResults = &cullResults;
        batch.nodes = nodes;
        batch.objects = loop->objects.data();
        batch.objectFlags = allFlags;
        batch.count = int(objectCount);
        batch.maxPixelLights = maxPixelLights;
        batch.snapshot = &loop->snapshot;
        batch.records = lightRecords;
        batch.offsets = lightOffsets;
        lighting.assignObjectLightsBatch(batch);
    }
    else if (lighting.assignObjectLights != nullptr)
    {
        ObjectLightRequest request;
        request.cullResults = &cullResults;
        request.maxPixelLights = maxPixelLights;
        request.snapshot = &loop->snapshot;
        uint64_t tag = 0;
        request.sharedTag = &tag;
        // The next free record is zeroed once and stays so until an answer
        // is written into it (a known shared answer leaves it untouched).
        uint32_t lightCount = 0;
        bool nextRecordClear = false;
        uint64_t sharedTag = 0;
        uint32_t sharedOffset = 0;
        for (size_t i = 0; i < objectCount; ++i)
        {
            lightOffsets[i] = 0;
            if (allFlags[i] & kObjectNoLights)
                continue;
            const RenderObjectRecord& record = loop->objects[i];
            if (!nextRecordClear)
            {
                ClearObjectLights(lightRecords[lightCount]);
                nextRecordClear = true;
            }
            request.node = &nodes[record.nodeIndex];
            request.nodeIndex = record.nodeIndex;
            request.objectFlags = allFlags[i];
            request.knownTag = sharedTag;
            tag = 0;
            lighting.assignObjectLights(request, lightRecords[lightCount]);
            if (tag != 0 && tag == sharedTag)
                lightOffsets[i] = sharedOffset;
            else
            {
                lightOffsets[i] = lightCount++;
                nextRecordClear = false;
                if (tag != 0)
                {
                    sharedTag = tag;
                    sharedOffset = lightOffsets[i];
                }
            }
        }
    }
    else
    {
        // Without an assignment every object is unlit: one zeroed record.
        if (objectCount != 0)
            ClearObjectLights(lightRecords[0]);
        for (size_t i = 0; i < objectCount; ++i)
            lightOffsets[i] = 0;
    }

    // Entries written through a local pointer: stores into them cannot then
    // alias the array's own fields.
    ForwardPassEntry* entries = loop->entries.data();
    size_t entryCount = 0, entryCapacity = loop->entries.capacity();
    auto pushEntry = [&](const ForwardPassEntry& e)
    {
        if (entryCount == entryCapacity)
        {
            loop->entries.resize_uninitialized(entryCount);
            loop->entries.reserve(std::max<size_t>(16, entryCapacity * 2));
            entries = loop->entries.data();
            entryCapacity = loop->entries.capacity();
            if (entryCount == entryCapacity)
                return;
        }
        entries[entryCount++] = e;
    };
    const ShaderLab::SubShader* previousSub = nullptr;
    uint32_t previousFlags = 0;
    int previousAdditive = 0;
    size_t previousFirst = 0, previousEnd = 0;
    uint32_t previousOffset = ~0u;
    for (size_t i = 0; i < objectCount; ++i)
    {
        // The usual neighbours: one pass, as the previous object, with its
        // light record; no receiver box to grow. They copy its entry.
        if (!shadows && previousEnd - previousFirst == 1)
        {
            ForwardPassEntry model = entries[previousFirst];
            const size_t runStart = entryCount;
            while (i < objectCount && entryCount < entryCapacity && allFlags[i] == previousFlags &&
                   lightOffsets[i] == previousOffset && subs[i] == previousSub)
            {
                model.objectIndex = uint32_t(i++);
                entries[entryCount++] = model;
            }
            if (entryCount != runStart)
            {
                previousFirst = entryCount - 1;
                previousEnd = entryCount;
            }
            if (i == objectCount)
                break;
        }
        const uint32_t objectFlags = allFlags[i];
        if (objectFlags & kObjectNoLights)
            continue;
        const uint32_t offset = lightOffsets[i];
        previousOffset = offset;
        const ShaderLab::SubShader& sub = *subs[i];
        const ObjectLightData& lights = lightRecords[offset];
        const RenderNode& node = nodes[loop->objects[i].nodeIndex];
        if (shadows && lights.mainLight != nullptr && (node.flags & kReceiveShadowsBit) != 0 &&
            (loop->mainShadowLight == nullptr || loop->mainShadowLight == lights.mainLight))
        {
            loop->mainShadowLight = lights.mainLight;
            const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
            const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
            for (int a = 0; a < 3; ++a)
            {
                loop->receiverMin[a] = std::min(loop->receiverMin[a], l[a]);
                loop->receiverMax[a] = std::max(loop->receiverMax[a], h[a]);
            }
        }
        // The object's additive lights that cast shadows on it: its box
        // joins each one's entry.
        if (shadows && sub.hasForwardAddPass && lights.additiveLightCount > 0 && (node.flags & kReceiveShadowsBit) != 0 &&
            g_ShadowHooks.getLightInfo != nullptr)
            AddAdditiveShadowReceiver(*loop, lights, node, shadowDistance, context.worldToCamera);

        // Neighbours drawn with one sub-shader, flags and light count get the
        // previous object's passes: copy its entries instead of asking every
        // pass again.
        const int additive = lights.additiveLightCount;
        if (&sub == previousSub && objectFlags == previousFlags && additive == previousAdditive)
        {
            for (size_t k = previousFirst; k < previousEnd; ++k)
            {
                ForwardPassEntry e = entries[k];
                e.objectIndex = uint32_t(i);
                pushEntry(e);
            }
            previousFirst = previousEnd;
            previousEnd = entryCount;
            continue;
        }
        previousSub = &sub;
        previousFlags = objectFlags;
        previousAdditive = additive;
        previousFirst = entryCount;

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
            pushEntry(ForwardPassEntry{&pass, uint32_t(i), flags});
            first = false;
        }
        previousEnd = entryCount;
    }
    loop->entries.resize_uninitialized(entryCount);

    // The further lights' shadows: each takes its cached map or starts its
    // job now, so that caster culling overlaps the sort.
    if (g_ShadowHooks.startLightShadows != nullptr)
        for (ShadowLightEntry& entry : loop->shadowLights)
            g_ShadowHooks.startLightShadows(context, cullResults, entry);

    // Sort: opaque front to back unless the device removes hidden surfaces.
    RenderSortContext sortContext;
    sortContext.records = loop->objects.data();
    sortContext.nodes = queue.GetNodes();
    const int sortMode = context.parameters.opaqueSortMode;
    sortContext.frontToBack = sortMode == 1 || (sortMode == 0 && !DeviceRemovesHiddenSurfaces());
    sortContext.history = opaque && context.loop != nullptr ? &context.loop->opaqueSort : nullptr;
    sortContext.recordCount = int(loop->objects.size());
    sortContext.fill = queue.GetFillSerial();
    sortContext.keptFromFill = queue.GetKeptFromFill();
    JobFence sortFence;
    ScheduleForwardSort(sortFence, JobFence(), loop->entries.data(), int(loop->entries.size()), sortContext, opaque);

    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    // The further lights' maps first: drawing them moves the device values
    // the main light's receivers read, which the main light then sets.
    int shadowLightsDrawn = 0;
    bool drewShadowMaps = false;
    for (ShadowLightEntry& entry : loop->shadowLights)
    {
        if ((entry.cachedShadowMap == nullptr && entry.shadowMapJob == nullptr) ||
            g_ShadowHooks.finishLightShadows == nullptr)
            continue;
        drewShadowMaps = true;
        g_ShadowHooks.finishLightShadows(context, cullResults, entry, passContext);
        shadowLightsDrawn += entry.ready ? 1 : 0;
    }
    if (loop->mainShadowLight != nullptr && g_ShadowHooks.renderMainLightShadows != nullptr)
    {
        drewShadowMaps = true;
        loop->shadowsRendered = g_ShadowHooks.renderMainLightShadows(context, cullResults, loop->mainShadowLight,
                                                                     loop->receiverMin, loop->receiverMax,
                                                                     passContext, loop->shadowKeywords);
    }
    // Drawing the shadow maps changed the target and the matrices.
    if (drewShadowMaps && cameraHooks.restoreRenderSetup != nullptr)
        cameraHooks.restoreRenderSetup(context.camera, setupFlags, true);
    if (lighting.clearLights != nullptr)
        lighting.clearLights(passContext);
    if (lighting.setupLightmapsAndGlobals != nullptr)
        lighting.setupLightmapsAndGlobals(passContext);
    CaptureLightmapBindingData(loop->lightmapPairs, loop->lightmaps);
    device.SetViewMatrix(context.worldToCamera);
    if (clearTarget && cameraHooks.clear != nullptr)
        cameraHooks.clear(context.camera, false);
    else if (!clearTarget)
        device.MarkCurrentTargetsKept();
    if ((setupFlags & 128) == 0 && opaque && cameraHooks.setVRViewport != nullptr)
        cameraHooks.setVRViewport(context.viewport);
    if (cameraHooks.executeCommandBuffers != nullptr)
        cameraHooks.executeCommandBuffers(context.camera, opaque ? 10 : 16, context.nodeQueue);
    loop->flags |= kLoopInstancing;
    if (g_BuildEnablesDynamicBatching && !disableDynamicBatching && !g_GraphicsJobs)
        loop->flags |= kLoopDynamicBatching;

    // One range per worker at most, and at least one.
    const bool grabPass = (loop->flags & kLoopGrabPass) != 0;
    const int maxJobs = grabPass || !g_GraphicsJobs ? 1 : std::max(1, g_GraphicsJobWorkers);
    const int kStackJobs = 16;
    ForwardJobRange stackRanges[kStackJobs];
    GfxDeviceAsyncCommand::ArgScratch* stackRecords[kStackJobs];
    ForwardShaderRenderLoopScratch* stackScratches[kStackJobs];
    dynamic_array<uint8_t> jobBlock(kMemTempAlloc);
    ForwardJobRange* ranges = stackRanges;
    GfxDeviceAsyncCommand::ArgScratch** records = stackRecords;
    ForwardShaderRenderLoopScratch** scratches = stackScratches;
    if (maxJobs > kStackJobs)
    {
        const size_t perJob = sizeof(ForwardJobRange) + 2 * sizeof(void*);
        jobBlock.resize_uninitialized(perJob * size_t(maxJobs) + sizeof(void*));
        uint8_t* at = jobBlock.data();
        records = reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(at);
        scratches = reinterpret_cast<ForwardShaderRenderLoopScratch**>(at + sizeof(void*) * size_t(maxJobs));
        ranges = reinterpret_cast<ForwardJobRange*>(at + 2 * sizeof(void*) * size_t(maxJobs));
    }
    const int jobs = ComputeForwardJobRanges(int(loop->entries.size()), grabPass, g_GraphicsJobs, g_GraphicsJobWorkers,
                                             ranges, maxJobs);
    // The opaque runs of the last frame hold when its sort's kept order is
    // given again (the jobs see it after the sort) and the jobs, light
    // offsets, shadows and flags are the same; the history then takes this
    // frame's, which the jobs draw or record.
    ForwardJoinHistory* joins = nullptr;
    bool joinsHold = false;
    if (opaque && context.loop != nullptr && sortContext.fill != 0 && jobs <= ForwardJoinHistory::kJobs)
    {
        joins = &context.loop->opaqueJoins;
        const size_t objectCount = loop->lightOffsets.size();
        joinsHold = joins->fill != 0 && joins->fill == sortContext.keptFromFill &&
                    joins->shadowsRendered == loop->shadowsRendered && joins->loopFlags == loop->flags &&
                    joins->jobs == jobs && joins->lightOffsets.size() == objectCount &&
                    (objectCount == 0 || std::memcmp(joins->lightOffsets.data(), loop->lightOffsets.data(),
                                                     sizeof(uint32_t) * objectCount) == 0);
        for (int j = 0; j < jobs && joinsHold; ++j)
            joinsHold = joins->jobRuns[j].complete && joins->jobRuns[j].first == ranges[j].first &&
                        joins->jobRuns[j].end == ranges[j].end;
        joins->fill = sortContext.fill;
        joins->shadowsRendered = loop->shadowsRendered;
        joins->loopFlags = loop->flags;
        joins->jobs = jobs;
        if (!joinsHold)
        {
            joins->lightOffsets.resize_uninitialized(objectCount);
            if (joins->lightOffsets.size() != objectCount)
                joins->fill = 0;
            else if (objectCount != 0)
                std::memcpy(joins->lightOffsets.data(), loop->lightOffsets.data(), sizeof(uint32_t) * objectCount);
        }
    }
    int draws = 0;
    const int firstCallback = queue.GetRendererNodeCount();
    for (int j = 0; j < jobs; ++j)
    {
        void* block = AllocateAligned(sizeof(ForwardShaderRenderLoopScratch), 16, kMemTempJobAlloc,
                                      kAllocateOptionNone, "", __LINE__);
        ForwardShaderRenderLoopScratch* scratch = new (block) ForwardShaderRenderLoopScratch();
        context.AddRef();
        scratch->context = &context;
        scratch->loop = loop;
        scratch->passContext = passContext;
        scratch->first = ranges[j].first;
        scratch->end = ranges[j].end;
        scratch->last = j == jobs - 1;
        scratch->draws = 0;
        scratch->callbackCursor = firstCallback;
        scratch->startQueue = opaque ? 0 : kTransparentQueueFirst;
        scratch->endQueue = opaque ? kTransparentQueueFirst : kQueueEnd;
        if (joins != nullptr)
        {
            ForwardJoinHistory::JobRuns& runs = joins->jobRuns[j];
            if (!joinsHold)
                runs.complete = false;
            runs.first = ranges[j].first;
            runs.end = ranges[j].end;
            scratch->joins = &runs;
            scratch->sortHistory = &context.loop->opaqueSort;
            scratch->sortFill = sortContext.fill;
            scratch->joinsHold = joinsHold;
        }
        records[j] = scratch;
        scratches[j] = scratch;
    }
    // Later jobs need to know where the sorted order leaves the callback
    // nodes: a small job walks the sorted entries after the sort, and the
    // render jobs wait for it. Its marks stay on this stack (the device
    // waits for the jobs before the call returns) up to 1999 jobs.
    JobFence renderFence = sortFence;
    const int kStackMarks = 1999;
    ForwardCallbackMark stackMarks[kStackMarks];
    dynamic_array<ForwardCallbackMark> heapMarks(kMemTempAlloc);
    ForwardCallbackStartsJob startsJob{loop, &queue, nullptr, jobs, context.skipCallbackNodes};
    const bool findStarts = jobs >= 2 && !loop->entries.empty() && queue.GetNodeCount() > firstCallback;
    if (findStarts)
    {
        ForwardCallbackMark* marks = stackMarks;
        if (jobs > kStackMarks)
        {
            heapMarks.resize_uninitialized(size_t(jobs));
            marks = heapMarks.data();
        }
        for (int j = 0; j < jobs; ++j)
        {
            marks[j] = ForwardCallbackMark{ranges[j].first, firstCallback, scratches[0]->startQueue};
            scratches[j]->mark = &marks[j];
        }
        startsJob.marks = marks;
        if (GetJobQueue() != nullptr)
        {
            JobFence startsFence;
            ScheduleJobDepends(startsFence, &ForwardFindCallbackStarts, &startsJob, sortFence);
            renderFence = startsFence;
        }
        else
        {
            SyncJobFence(sortFence);
            ForwardFindCallbackStarts(&startsJob);
        }
    }
    device.ExecuteJobs(jobs, &ForwardRenderJob, records, &draws, renderFence);
    SyncJobFence(renderFence);
    SyncJobFence(sortFence);
    device.SetViewMatrix(context.worldToCamera);
    if (cameraHooks.executeCommandBuffers != nullptr)
        cameraHooks.executeCommandBuffers(context.camera, opaque ? 11 : 17, context.nodeQueue);
    if (loop->mainShadowLight != nullptr && g_ShadowHooks.finishShadows != nullptr)
        g_ShadowHooks.finishShadows(context, passContext);
    if (g_ShadowHooks.releaseLightShadows != nullptr)
        for (ShadowLightEntry& entry : loop->shadowLights)
            g_ShadowHooks.releaseLightShadows(entry);
    if (stats != nullptr)
    {
        stats->entries = int(loop->entries.size());
        stats->jobs = jobs;
        stats->draws = draws;
        stats->shadowLights = int(loop->shadowLights.size());
        stats->shadowLightsDrawn = shadowLightsDrawn;
        stats->callbackStartsJob = findStarts;
    }
    device.ReleaseAsyncObject(loop);
}

namespace
{
// What of an entry's object and node decides its keywords, face order and
// shadow receiving: entries of one key draw with one set-up.
inline uint32_t EntryStateKey(const RenderObjectRecord& object, const RenderNode& node, bool shadowsRendered)
{
    const bool receives = shadowsRendered && (node.flags & kReceiveShadowsBit) != 0;
    return (uint32_t(object.subShaderIndex) & 0x7fff) | (node.transformType & 4) << 13 |
           uint32_t(node.lodFade != 0) << 16 | uint32_t(node.lodFade < 0) << 17 | uint32_t(receives) << 18;
}

// The fields the key is made of as they are: equal raw states give equal
// keys (the fade by its bits, not its sign).
inline uint64_t RawEntryState(const RenderObjectRecord& object, const RenderNode& node, bool shadowsRendered)
{
    uint32_t fade;
    std::memcpy(&fade, &node.lodFade, sizeof fade);
    const bool receives = shadowsRendered && (node.flags & kReceiveShadowsBit) != 0;
    return uint64_t(fade) << 32 | uint64_t(uint16_t(object.subShaderIndex)) << 16 | (node.transformType & 4) |
           uint32_t(receives);
}

inline uint32_t NodeLightmapKey(const RenderNode& node)
{
    // The two indices side by side: one load.
    static_assert(offsetof(RenderNode, lightmapIndexDynamic) == offsetof(RenderNode, lightmapIndex) + 2);
    uint32_t key;
    std::memcpy(&key, &node.lightmapIndex, sizeof key);
    return key;
}

// What an entry must share with the previous one to join it, while the
// batcher draws its run node by node at each Add (with no fade: the raw
// state's fade bits are zero).
struct DirectJoin
{
    const ForwardPassEntry* entries;
    const RenderObjectRecord* objects;
    const uint32_t* lightOffsets;
    const RenderNode* nodes;
    int end;
    int currentQueue;
    const void* pass;
    const Shader* shader;
    const SharedMaterialData* material;
    uint64_t rawState;
    // The previous object's queue, subset, sub-shader and material slot.
    uint64_t objectKey;
    uint32_t lightOffset;
    uint32_t lightmaps;
    uint16_t volume;
    bool anyVolume;
    bool shadowsRendered;
};

// An object's queue, subset, sub-shader and material slot side by side: one
// load.
inline uint64_t ObjectJoinKey(const RenderObjectRecord& object)
{
    static_assert(offsetof(RenderObjectRecord, subsetIndex) == offsetof(RenderObjectRecord, renderQueue) + 2 &&
                  offsetof(RenderObjectRecord, subShaderIndex) == offsetof(RenderObjectRecord, renderQueue) + 4 &&
                  offsetof(RenderObjectRecord, materialSlot) == offsetof(RenderObjectRecord, renderQueue) + 6);
    uint64_t key;
    std::memcpy(&key, &object.renderQueue, sizeof key);
    return key;
}

// The node's part of the raw state (the object's sub-shader is in the object
// key) equal to the previous one's, whose fade is zero.
inline bool SameNodeState(const RenderNode& node, const DirectJoin& j)
{
    uint32_t fade;
    std::memcpy(&fade, &node.lodFade, sizeof fade);
    if (fade != 0 || (node.transformType & 4) != (j.rawState & 4))
        return false;
    return !j.shadowsRendered || ((node.flags & kReceiveShadowsBit) != 0) == ((j.rawState & 1) != 0);
}

// Draws the joining entries from `first` on as Add's fast path would,
// asking the join and the run together; returns the first entry not drawn.
// A function of its own, so that few values live across the device calls.
// Without kDraw it only finds that entry.
template <bool kDraw>
[[gnu::noinline]] int DrawDirectJoins(const DirectJoin& j, const DrawBatcher::DirectRunKey& run, DrawBatcher& batcher,
                                      int first)
{
    const ForwardPassEntry* const end = j.entries + j.end;
    const ForwardPassEntry* entry = j.entries + first;
    // The sorted order visits nodes out of memory order: the node a few
    // entries ahead is asked for while this one draws.
    const int kAhead = 6;
    const int kAheadRecord = 3;
    for (; entry != end; ++entry)
    {
        if (end - entry > kAhead)
        {
            const RenderNode& ahead = j.nodes[j.objects[entry[kAhead].objectIndex].nodeIndex];
            __builtin_prefetch(&ahead.worldMatrix);
            __builtin_prefetch(&ahead.transformType);
            __builtin_prefetch(&ahead.materials);
        }
        // Three entries ahead that node is in: its material entry and the
        // mesh record after it live in the queue's pages, asked for now.
        if (end - entry > kAheadRecord)
        {
            const RenderNode& ahead = j.nodes[j.objects[entry[kAheadRecord].objectIndex].nodeIndex];
            if (const RenderNodeMaterial* materials = ahead.materials)
            {
                __builtin_prefetch(materials);
                __builtin_prefetch(reinterpret_cast<const char*>(materials) + 64);
            }
        }
        const RenderObjectRecord& object = j.objects[entry->objectIndex];
        // The previous object's queue (so within the current one), subset
        // (the run's), sub-shader and slot: others take the general path.
        if (ObjectJoinKey(object) != j.objectKey || entry->pass != j.pass || object.shader != j.shader ||
            j.lightOffsets[entry->objectIndex] != j.lightOffset)
            break;
        const RenderNode& node = j.nodes[object.nodeIndex];
        if (node.materials == nullptr || int(object.materialSlot) >= node.materialCount ||
            node.materials[object.materialSlot].sharedData != j.material ||
            !SameNodeState(node, j) || NodeLightmapKey(node) != j.lightmaps ||
            (uint16_t(node.lightProbeProxyVolumeIndex) != j.volume && !j.anyVolume))
            break;
        if (node.customProperties != run.properties || node.drawFunction != run.draw ||
            node.batchDrawFunction != run.batchDraw || node.batchFlag != run.batchFlags ||
            node.staticBatchInfo.subMeshCount != 0)
            break;
        if (kDraw)
            batcher.AddToDirectRun(node, object.subsetIndex);
    }
    return int(entry - j.entries);
}

// Draws entries [first, end) of a run known to join, as DrawDirectJoins
// would.
[[gnu::noinline]] void DrawKnownJoins(const DirectJoin& j, DrawBatcher& batcher, int first, int end)
{
    const int kAhead = 6;
    const int kAheadRecord = 3;
    for (int e = first; e < end; ++e)
    {
        if (end - e > kAhead)
        {
            const RenderNode& ahead = j.nodes[j.objects[j.entries[e + kAhead].objectIndex].nodeIndex];
            __builtin_prefetch(&ahead.worldMatrix);
            __builtin_prefetch(&ahead.transformType);
        }
        // The mesh record the draw reads, once that node is in.
        if (end - e > kAheadRecord)
            if (const void* record = j.nodes[j.objects[j.entries[e + kAheadRecord].objectIndex].nodeIndex].typeRecord)
                __builtin_prefetch(record);
        const RenderObjectRecord& object = j.objects[j.entries[e].objectIndex];
        batcher.AddToDirectRun(j.nodes[object.nodeIndex], object.subsetIndex);
    }
}

void ForwardRenderJob(GfxAsyncJobRecord* record, void* userData)
{
    ForwardShaderRenderLoopScratch& s = *static_cast<ForwardShaderRenderLoopScratch*>(record);
    ForwardShaderRenderLoop& loop = *s.loop;
    RenderLoopContext& context = *s.context;
    const RenderLoopLightingHooks& lighting = GetRenderLoopLightingHooks();
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawBatcher batcher(nullptr, queue, (loop.flags & kLoopDynamicBatching) != 0, (loop.flags & kLoopInstancing) != 0);
    LODFadeState lod;
    lod.Init(batcher);
    ObjectLightingState state;
    InitObjectLightingState(state, batcher);
    const auto probes = GetRenderLoopCameraHooks().getObjectReflectionProbes;
    const auto probesUniform = GetRenderLoopCameraHooks().reflectionProbesUniform;
    // One answer for the whole job when no node's position matters: asked
    // for the first drawn node, then no more.
    const bool uniformProbes = probes != nullptr && probesUniform != nullptr && probesUniform();
    bool askProbes = probes != nullptr;
    const auto setProbeVolume = lighting.setProbeVolume;
    const bool shadowsRendered = loop.shadowsRendered;
    // Every light's shadow keywords: an additive light's draw has only its
    // own of them.
    bool anyShadowLights = false;
    ShaderKeywordMask allShadowKeywords = loop.shadowKeywords;
    for (const ShadowLightEntry& entry : loop.shadowLights)
    {
        anyShadowLights = anyShadowLights || entry.ready;
        for (int w = 0; w < 4; ++w)
            allShadowKeywords.words[w] |= entry.keywords.words[w];
    }
    // Runs drawn at each Add are the unbatched ones: with dynamic batching
    // the direct loop is not tried (multi-pass runs then take Add's path).
    const bool directRuns = (loop.flags & kLoopDynamicBatching) == 0;
    // Built-in keywords keep their index for the run: looked up once.
    static const ShaderKeyword fadePercentage = Keyword("LOD_FADE_PERCENTAGE");
    static const ShaderKeyword fadeCrossfade = Keyword("LOD_FADE_CROSSFADE");
    static const ShaderKeyword instancingOn = Keyword("INSTANCING_ON");
    const float zeros[27] = {};
    const float* pushed = nullptr;

    const ForwardPassEntry* entries = loop.entries.data();
    const RenderObjectRecord* objects = loop.objects.data();
    const uint32_t* lightOffsets = loop.lightOffsets.data();
    const ObjectLightData* lightRecords = loop.lights.data();
    // Callback nodes may grow the queue: the pointer is taken again after them.
    const RenderNode* nodes = queue.GetNodes();
    uint32_t previousKey = ~0u;
    const SharedMaterialData* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    const void* previousPass = nullptr;
    const ObjectLightData* previousLights = nullptr;
    uint32_t previousLightmaps = ~0u;
    bool previousJoinable = false;
    // The previous entry's light record and raw node state, for the join.
    uint32_t previousLightOffset = 0;
    uint64_t previousRawState = 0;
    uint64_t previousObjectKey = 0;
    int callbackCursor = s.mark != nullptr ? s.mark->cursor : s.callbackCursor;
    const int startQueue = s.mark != nullptr ? s.mark->queue : s.startQueue;
    while (callbackCursor < queue.GetNodeCount() && queue.GetNode(callbackCursor).GetCallbackQueue() < startQueue)
        ++callbackCursor;
    int currentQueue = startQueue;
    // The kept runs: drawn again when this frame's sort gave the kept order
    // they were drawn in (and the rest held), else recorded when the sort
    // keeps this frame's order.
    ForwardJoinHistory::JobRuns* const joins = s.joins;
    const bool sortKept = joins != nullptr && s.sortHistory->fill == s.sortFill;
    bool replay = sortKept && s.joinsHold && s.sortHistory->reusedFill == s.sortFill;
    const bool recordRuns = sortKept && !replay;
    size_t joinCursor = 0;
    if (joins != nullptr)
    {
        if (recordRuns)
            joins->runs.clear();
        joins->complete = false;
    }
    // The sorted order visits nodes out of memory order: ask for a node a
    // few entries ahead while this one draws.
    const int kPrefetchAhead = 4;
    const int prefetchEnd = s.end - kPrefetchAhead;
    for (int e = s.first; e < s.end; ++e)
    {
        if (e < prefetchEnd)
        {
            const RenderNode& aheadNode = nodes[objects[entries[e + kPrefetchAhead].objectIndex].nodeIndex];
            __builtin_prefetch(&aheadNode.materials);
            __builtin_prefetch(&aheadNode.worldMatrix);
        }
        // The usual entries draw with all the previous one applied: same
        // pass, material, light record, node state and probe volume, and
        // nothing asked per draw. They join the batch.
        if (previousJoinable)
        {
            for (; e < s.end; ++e)
            {
                // Without fade (and so with the LOD state as it is) into a
                // run the batcher draws at each Add: the direct loop.
                DrawBatcher::DirectRunKey run;
                if (directRuns && (previousRawState >> 32) == 0 && batcher.GetDirectRun(run) &&
                    (previousObjectKey >> 16 & 0xffff) == run.subsetIndex)
                {
                    const DirectJoin join{entries,          objects,          lightOffsets,
                                          nodes,            s.end,            currentQueue,
                                          previousPass,     previousShader,   previousMaterial,
                                          previousRawState, previousObjectKey, previousLightOffset, previousLightmaps,
                                          state.probeVolumeIndex, setProbeVolume == nullptr, shadowsRendered};
                    int next;
                    if (replay && 2 * joinCursor + 1 < joins->runs.size() && joins->runs[2 * joinCursor] == e &&
                        joins->runs[2 * joinCursor + 1] <= s.end)
                    {
                        next = joins->runs[2 * joinCursor + 1];
                        assert(next == DrawDirectJoins<false>(join, run, batcher, e) && "a kept run joins otherwise");
                        DrawKnownJoins(join, batcher, e, next);
                        ++joinCursor;
                    }
                    else
                    {
                        replay = false;
                        next = DrawDirectJoins<true>(join, run, batcher, e);
                        if (recordRuns)
                        {
                            joins->runs.push_back(e);
                            joins->runs.push_back(next);
                        }
                    }
                    e = next;
                    if (e == s.end)
                        break;
                }
                const ForwardPassEntry& entry = entries[e];
                const RenderObjectRecord& object = objects[entry.objectIndex];
                if (!(object.renderQueue <= currentQueue && entry.pass == previousPass &&
                      object.shader == previousShader && lightOffsets[entry.objectIndex] == previousLightOffset))
                    break;
                const RenderNode& node = nodes[object.nodeIndex];
                if (!(node.materials != nullptr && int(object.materialSlot) < node.materialCount &&
                      node.materials[object.materialSlot].sharedData == previousMaterial &&
                      RawEntryState(object, node, shadowsRendered) == previousRawState &&
                      NodeLightmapKey(node) == previousLightmaps &&
                      (uint16_t(node.lightProbeProxyVolumeIndex) == state.probeVolumeIndex ||
                       setProbeVolume == nullptr)))
                    break;
                if (e < prefetchEnd)
                {
                    const RenderNode& aheadNode = nodes[objects[entries[e + kPrefetchAhead].objectIndex].nodeIndex];
                    __builtin_prefetch(&aheadNode.materials);
                    __builtin_prefetch(&aheadNode.worldMatrix);
                }
                lod.Set(node.lodFade);
                batcher.Add(DrawBatchEntry{object.nodeIndex, object.subsetIndex});
            }
            if (e == s.end)
                break;
        }
        const ForwardPassEntry& entry = entries[e];
        const RenderObjectRecord& object = objects[entry.objectIndex];
        if (object.renderQueue > currentQueue)
        {
            batcher.Flush();
            if (!context.skipCallbackNodes && callbackCursor < queue.GetNodeCount())
            {
                callbackCursor = RunCallbackNodes(queue, callbackCursor, object.renderQueue, s.passContext);
                nodes = queue.GetNodes();
                previousKey = ~0u;
                previousMaterial = nullptr;
                previousShader = nullptr;
                previousPass = nullptr;
                previousLights = nullptr;
                previousLightmaps = ~0u;
                previousJoinable = false;
                pushed = nullptr;
            }
            currentQueue = object.renderQueue;
        }
        const RenderNode& node = nodes[object.nodeIndex];
        if (node.materials == nullptr || int(object.materialSlot) >= node.materialCount)
            continue;
        SharedMaterialData* material = node.materials[object.materialSlot].sharedData;
        if (material == nullptr)
            continue;
        const ObjectLightData& lights = lightRecords[lightOffsets[entry.objectIndex]];
        ShaderLab::Pass* pass = const_cast<ShaderLab::Pass*>(static_cast<const ShaderLab::Pass*>(entry.pass));
        const int mode = int((entry.flags >> kPassEntryLightModeShift) & 0xff);
        const bool oddNegative = (node.transformType & 4) != 0;
        const float lodFade = node.lodFade;
        const bool receives = shadowsRendered && (node.flags & kReceiveShadowsBit) != 0;
        const uint32_t key = EntryStateKey(object, node, shadowsRendered);
        const uint32_t lightmapKey = NodeLightmapKey(node);
        const bool same = pass == previousPass && material == previousMaterial && key == previousKey &&
                          lightmapKey == previousLightmaps && object.shader == previousShader &&
                          previousLights != nullptr && SameLights(lights, *previousLights);
        if (!same)
        {
            batcher.Flush();
            if (lodFade < 0)
            {
                s.passContext.keywords.Enable(fadePercentage);
                s.passContext.keywords.Disable(fadeCrossfade);
            }
            else if (lodFade > 0)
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
            if (shadowsRendered)
                for (int w = 0; w < 4; ++w)
                    s.passContext.keywords.words[w] = receives
                                                          ? s.passContext.keywords.words[w] | loop.shadowKeywords.words[w]
                                                          : s.passContext.keywords.words[w] & ~loop.shadowKeywords.words[w];
        }
        lod.Set(lodFade);
        const float* sh = mode == ShaderLab::kLightModeForwardBase ? lights.probeCoefficients : zeros;
        if (sh != pushed && (pushed == nullptr || std::memcmp(sh, pushed, sizeof zeros) != 0))
        {
            SetLightProbeSH(batcher, sh, mode == ShaderLab::kLightModeForwardBase);
            pushed = sh;
        }
        const uint16_t volume = uint16_t(node.lightProbeProxyVolumeIndex);
        if (volume != state.probeVolumeIndex && setProbeVolume != nullptr)
        {
            batcher.Flush();
            setProbeVolume(*loop.cullResults, node.lightProbeProxyVolumeIndex, batcher.GetDevice());
            state.probeVolumeIndex = volume;
        }
        if (askProbes)
        {
            askProbes = !uniformProbes;
            ReflectionProbePair pair;
            if (probes(node, pair) && (!state.reflectionSent || !SameReflectionProbePair(pair, state.reflection)))
            {
                SetObjectReflectionProbes(batcher, pair);
                state.reflection = pair;
                state.reflectionSent = true;
            }
        }
        const int passIndex = int(entry.flags & kPassEntryIndexMask);
        if (mode == ShaderLab::kLightModeForwardAdd)
        {
            GfxDevice& device = batcher.GetDevice();
            // Receivers draw each shadowing light with its own map; the main
            // light's values come back after the object's additive draws.
            const bool additiveShadows = anyShadowLights && (node.flags & kReceiveShadowsBit) != 0;
            ReceiverShadowValues saved;
            if (additiveShadows)
                SaveReceiverShadowValues(device, s.passContext, saved);
            for (int l = 0; l < lights.additiveLightCount && l < kMaxObjectLights; ++l)
            {
                const float fade = l == lights.additiveLightCount - 1 ? lights.lastAdditiveFade : 1.0f;
                if (lighting.setAdditiveLight != nullptr)
                    lighting.setAdditiveLight(lights.lights[l], fade, s.passContext);
                if (additiveShadows)
                    SetAdditiveShadowValues(device, s.passContext,
                                            FindShadowLightEntry(loop.shadowLights, lights.lights[l]),
                                            allShadowKeywords);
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
            if (additiveShadows)
                RestoreReceiverShadowValues(device, s.passContext, saved, allShadowKeywords);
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
                BindNodeLightmaps(loop.lightmaps, node.lightmapIndex, node.lightmapIndexDynamic,
                                  s.passContext.keywords);
                uint32_t batchFlags = node.batchFlag;
                if (entry.flags & kPassEntryLightmappedOrProbes)
                    batchFlags &= ~2u;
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
        previousLightOffset = lightOffsets[entry.objectIndex];
        previousRawState = RawEntryState(object, node, shadowsRendered);
        previousObjectKey = ObjectJoinKey(object);
        previousLightmaps = lightmapKey;
        previousJoinable = mode != ShaderLab::kLightModeForwardAdd && !askProbes;
    }
    batcher.Flush();
    // Runs drawn again in full, or recorded, serve the next frame.
    if (joins != nullptr)
        joins->complete = (replay && 2 * joinCursor == joins->runs.size()) || recordRuns;
    s.passContext.keywords.Disable(instancingOn);
    if (s.last && !context.skipCallbackNodes)
        RunCallbackNodes(queue, callbackCursor, s.endQueue - 1, s.passContext);
    if (userData != nullptr)
        *static_cast<int*>(userData) += batcher.GetDrawCount();
}
} // namespace
