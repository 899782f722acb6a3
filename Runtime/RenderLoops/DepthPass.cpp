/*
 * Draws the scene's opaque geometry into the bound target either through shadow-caster passes
 * (depth) or through every pass of a replacement shader. Both paths first turn nodes and their
 * material slots into keyed entries, from the whole node queue or from a ready list of render
 * objects, and hand them to RunPass. RunPass sorts the entries by key in one job, splits the
 * sorted array into contiguous ranges and runs a render job on each. A pass object owns the entry
 * array and must outlive RunPass, so it is released only after that call. Each render job works on
 * its own assigned pass context, so keyword changes stay out of the caller's.
 */
#include "Runtime/RenderLoops/DepthPass.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Read at the start of each RunPass: when false a pass runs as a single job, when true it may be
// split by worker count.
bool g_DepthGraphicsJobs = false;
// Up to this many jobs, RunPass keeps its ranges and record pointers on the stack; above it they
// go to the heap.
constexpr int kMaxStackJobs = 249;

ShaderLab::RuntimeShader* DepthRuntimeOf(const Shader* s)
{
    return s != nullptr ? s->GetRuntimeShader() : nullptr;
}

// Returns null for a missing shader, a shader without runtime data or an index out of range, so
// callers need one null test for all three.
const ShaderLab::SubShader* SubShaderOf(const Shader* s, int index)
{
    ShaderLab::RuntimeShader* r = DepthRuntimeOf(s);
    if (r == nullptr || index < 0 || index >= int(r->subShaders.size()))
        return nullptr;
    return r->subShaders[size_t(index)];
}

// Uses the stored pass index when it lies inside the pass array and searches otherwise. A negative
// result means there is no caster pass. Entry building and DepthPassJob both call this, so the job
// finds the same pass that let the entry in.
int ShadowCasterPassOf(const ShaderLab::SubShader& sub)
{
    return sub.shadowCasterPass >= 0 && sub.shadowCasterPass < int(sub.passes.size()) ? sub.shadowCasterPass
                                                                                        : sub.FindShadowCasterPass();
}

// Third component of view * (c, 1), which gives view-space z without transforming the whole point.
// With an unrotated view whose z translation is -10, a centre at z = 3 gives -7.
float ViewDepth(const Matrix4x4f& view, const Vector3f& c)
{
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// Builds a temporary record so that depth and replacement entries get their sort key from the same
// packing function as render objects.
uint64_t PackKey(const RenderNode& node, const SharedMaterialData& material, float distance, int subShader)
{
    RenderObjectRecord r;
    // Only three fields are filled in below; clearing the rest keeps stray stack bytes out of the
    // key, which would make the order vary from run to run.
    std::memset(&r, 0, sizeof r);
    r.sortDistance = distance;
    r.materialSortKey = uint32_t(material.materialInstanceID);
    r.subShaderIndex = int16_t(subShader);
    return PackDepthSortKey(node, r);
}

// The queue that decides whether a slot is opaque. A custom queue of zero or more on the material
// wins, then the sub-shader's queue, or the shader's own queue when subShader is negative; 2000 is
// used when the shader has no runtime data.
int SlotQueue(const RenderNode& node, int slot, const Shader* shader, int subShader)
{
    const int custom = node.materials[slot].customRenderQueue;
    if (custom >= 0)
        return custom;
    ShaderLab::RuntimeShader* r = DepthRuntimeOf(shader);
    return r == nullptr ? 2000 : (subShader >= 0 ? r->GetSubShaderQueue(subShader) : r->queue);
}

// One depth entry for (node, slot), or false when the slot is skipped.
bool MakeDepthEntry(const RenderNode& node, uint32_t nodeIndex, int slot, const ReplacementTag& replacement,
                    float distance, DepthPassEntry& out)
{
    if (node.materials == nullptr || slot >= node.materialCount)
        return false;
    SharedMaterialData* material = node.materials[slot].sharedData;
    if (material == nullptr || material->shader == nullptr)
        return false;
    // With a replacement shader the index refers to that shader, without one to the material's
    // own. A negative index means that nothing matches and the slot is not drawn.
    const int subShader = GetReplacementSubShaderIndex(material->shader, replacement.shader, replacement.tag, material);
    if (subShader < 0)
        return false;
    Shader* shader = replacement.shader != nullptr ? replacement.shader : material->shader;
    // The queue is taken from the material's own shader even under replacement, so a transparent
    // object stays out of the depth pass whatever the replacement's queue is. The -1 is needed
    // because subShader then indexes the replacement shader and would pick an unrelated sub-shader
    // here.
    if (SlotQueue(node, slot, material->shader, replacement.shader != nullptr ? -1 : subShader) > kOpaqueQueueLast)
        return false;
    const ShaderLab::SubShader* sub = SubShaderOf(shader, subShader);
    // Without a shadow-caster pass there is nothing to draw. DepthPassJob indexes the pass array
    // without testing again, so such a slot must be dropped here.
    if (sub == nullptr || ShadowCasterPassOf(*sub) < 0)
        return false;
    out.key = PackKey(node, *material, distance, subShader);
    out.nodeIndex = nodeIndex;
    out.subShaderIndex = subShader;
    out.materialSlot = uint32_t(slot);
    out.shader = shader;
    return true;
}

// Unlike MakeDepthEntry, this needs a replacement shader, and it tests neither the render queue
// nor the presence of a caster pass, so transparent slots can produce entries too.
bool MakeReplacementEntry(const RenderNode& node, uint32_t nodeIndex, int slot, const ReplacementTag& replacement,
                          float distance, ReplacementPassEntry& out)
{
    if (node.materials == nullptr || slot >= node.materialCount || replacement.shader == nullptr)
        return false;
    SharedMaterialData* material = node.materials[slot].sharedData;
    if (material == nullptr)
        return false;
    const int subShader = GetReplacementSubShaderIndex(material->shader, replacement.shader, replacement.tag, material);
    if (subShader < 0 || SubShaderOf(replacement.shader, subShader) == nullptr)
        return false;
    out.key = PackKey(node, *material, distance, subShader);
    out.nodeIndex = nodeIndex;
    out.subShaderIndex = subShader;
    out.shader = replacement.shader;
    out.materialSlot = uint32_t(slot);
    out.lodFade = node.lodFade;
    out.layeringKey = node.layeringKey;
    out.secondaryOrder = GetNodeSecondaryOrder(node);
    return true;
}

// Maps a material slot to the sub-mesh to draw. Outside a static batch the slot is the sub-mesh;
// inside one, slots past the end reuse the last sub-mesh of the node's range. With firstSubMesh 4
// and subMeshCount 2, slot 0 gives 4, and slots 1 and 3 both give 5.
uint32_t SubsetOf(const RenderNode& node, uint32_t slot)
{
    const int count = node.staticBatchInfo.subMeshCount;
    if (count == 0)
        return slot;
    return node.staticBatchInfo.firstSubMesh + std::min<uint32_t>(slot, uint32_t(count - 1));
}

// Negative fades select the percentage variant, positive ones the cross-fade variant and zero
// neither: -0.4, 0.4 and 0 take the three branches in turn. Each branch writes both keywords
// because the context is reused from entry to entry and would otherwise keep the previous choice.
void SetLODFadeKeywords(ShaderPassContext& context, float fade)
{
    const ShaderKeyword percentage = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_PERCENTAGE");
    const ShaderKeyword crossfade = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_CROSSFADE");
    if (fade < 0)
    {
        context.keywords.Enable(percentage);
        context.keywords.Disable(crossfade);
    }
    else if (fade > 0)
    {
        context.keywords.Enable(crossfade);
        context.keywords.Disable(percentage);
    }
    else
    {
        context.keywords.Disable(percentage);
        context.keywords.Disable(crossfade);
    }
}

// What the jobs of one pass read.
template <class Entry> struct PassData
{
    // The queue and the entries are borrowed: they belong to the caller of RunPass and must stay
    // in place until the render jobs are done.
    RenderNodeQueue* queue;
    Entry* entries;
    Matrix4x4f worldToCamera;
    bool dynamicBatching;
    int shadowProjection;
};

// One job's share of a pass: its sheet and keywords, its first entry and
// entry count. Its job-finished operation frees it.
template <class Entry> struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    const PassData<Entry>* pass = nullptr;
    ShaderPassContext passContext;
    int first = 0, count = 0;
    // The block comes from AllocateAligned with placement new, so the destructor is run by hand
    // and the memory returned under the same label. Nothing may touch the record after this call.
    void Release() override
    {
        this->~DepthOrReplacementPassScratch();
        FreeWithLabel(this, kMemTempJobAlloc);
    }
};

// Draws one range of sorted entries through their shadow-caster passes. Device state is applied
// only when it differs from the previous entry's, and nodes in between are collected in the
// batcher, which is why entries sorted by key cost fewer state changes.
void DepthPassJob(GfxAsyncJobRecord* record, void* userData)
{
    auto& s = *static_cast<DepthOrReplacementPassScratch<DepthPassEntry>*>(record);
    const PassData<DepthPassEntry>& pass = *s.pass;
    RenderNodeQueue& queue = *pass.queue;
    DrawBatcher batcher(nullptr, queue, pass.dynamicBatching, true);
    GfxDevice& device = batcher.GetDevice();
    device.SetViewMatrix(pass.worldToCamera);
    // The shadow-caster variant of a directional light with hard shadows.
    s.passContext.keywords.Enable(ShaderKeywordRegistry::GetOrCreate("SHADOWS_DEPTH"));
    LODFadeState lod;
    lod.Init(batcher);
    const SharedMaterialData* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    const ShaderLab::Pass* previousPass = nullptr;
    uint32_t previousKey = ~0u;
    for (int e = s.first; e < s.first + s.count; ++e)
    {
        const DepthPassEntry& entry = pass.entries[e];
        const RenderNode& node = queue.GetNode(int(entry.nodeIndex));
        SharedMaterialData* material = node.materials[entry.materialSlot].sharedData;
        const ShaderLab::SubShader* sub = SubShaderOf(entry.shader, entry.subShaderIndex);
        if (material == nullptr || sub == nullptr)
            continue;
        const int passIndex = ShadowCasterPassOf(*sub);
        ShaderLab::Pass* casterPass = sub->passes[size_t(passIndex)];
        const bool oddNegative = (node.transformType & 4) != 0;
        // Packs the state that can differ while material, shader and pass stay equal: sub-shader
        // index in the low 15 bits, mirrored transform in bit 15, fade keyword mode from bit 16.
        // Sub-shader 1, mirrored, with mode 2 gives 0x28001.
        uint32_t key = uint32_t(entry.subShaderIndex) & 0x7fff;
        if (oddNegative)
            key |= 1u << 15;
        key |= uint32_t(LODFadeKeywordMode(node.lodFade)) << 16;
        // Set for every entry, outside the comparison below, because the key holds only the fade
        // mode: fades of 0.3 and 0.7 share their keywords but not their value.
        lod.Set(node.lodFade);
        if (material != previousMaterial || entry.shader != previousShader || casterPass != previousPass ||
            key != previousKey)
        {
            // Nodes already collected belong to the old state, so they must be drawn before the
            // keywords, the front face and the pass change.
            batcher.Flush();
            SetLODFadeKeywords(s.passContext, node.lodFade);
            SetFrontFaceSign(device, oddNegative);
            batcher.ApplyPass(s.passContext, *material, entry.shader, casterPass, passIndex, node.batchFlag, false);
            previousMaterial = material;
            previousShader = entry.shader;
            previousPass = casterPass;
            previousKey = key;
        }
        batcher.Add(DrawBatchEntry{entry.nodeIndex, SubsetOf(node, entry.materialSlot)});
    }
    // Draws what the last state change left collected; without it the final run of entries would
    // be lost. It has to come before the keywords are cleared and the draw count is read.
    batcher.Flush();
    s.passContext.keywords.Disable(ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON"));
    s.passContext.keywords.Disable(ShaderKeywordRegistry::GetOrCreate("SHADOWS_DEPTH"));
    if (userData != nullptr)
        *static_cast<int*>(userData) += batcher.GetDrawCount();
}

// Draws one range of entries with all passes of the replacement sub-shader. Nothing is carried
// from one entry to the next: fade and front face are set each time, and each pass is its own
// DrawSingle call.
void ReplacementPassJob(GfxAsyncJobRecord* record, void* userData)
{
    auto& s = *static_cast<DepthOrReplacementPassScratch<ReplacementPassEntry>*>(record);
    const PassData<ReplacementPassEntry>& pass = *s.pass;
    RenderNodeQueue& queue = *pass.queue;
    DrawBatcher batcher(nullptr, queue, pass.dynamicBatching, true);
    GfxDevice& device = batcher.GetDevice();
    device.SetViewMatrix(pass.worldToCamera);
    for (int e = s.first; e < s.first + s.count; ++e)
    {
        const ReplacementPassEntry& entry = pass.entries[e];
        const RenderNode& node = queue.GetNode(int(entry.nodeIndex));
        SharedMaterialData* material = node.materials[entry.materialSlot].sharedData;
        const ShaderLab::SubShader* sub = SubShaderOf(entry.shader, entry.subShaderIndex);
        if (material == nullptr || sub == nullptr)
            continue;
        SetLODFade(batcher, entry.lodFade);
        SetFrontFaceSign(device, (node.transformType & 4) != 0);
        // Passes go in sub-shader order for one object before the next object starts, so a later
        // pass can build on what an earlier one wrote for the same object.
        for (size_t p = 0; p < sub->passes.size(); ++p)
            batcher.DrawSingle(s.passContext, *material, entry.shader, sub->passes[p], int(p), entry.nodeIndex,
                               SubsetOf(node, entry.materialSlot), false);
    }
    s.passContext.keywords.Disable(ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON"));
    if (userData != nullptr)
        *static_cast<int*>(userData) += batcher.GetDrawCount();
}

// Sorts the entries in place, shares them out and runs the render jobs. The data block, the sort
// job and possibly the record arrays live in this stack frame, and the draw count is read straight
// after ExecuteJobs, so the function counts on the jobs being finished by then.
template <class Entry>
void RunPass(RenderNodeQueue& queue, dynamic_array<Entry>& entries, const Matrix4x4f& worldToCamera,
             ShaderPassContext& context, bool dynamicBatching, GfxAsyncJobFunc job, DepthPassStats* stats,
             const JobFence& dependsOn = JobFence())
{
    // Sorting is a job of its own; the render jobs wait on its fence.
    struct SortJob
    {
        Entry* entries;
        size_t count;
        static void Run(void* user)
        {
            auto* self = static_cast<SortJob*>(user);
            SortRenderObjects(self->entries, self->entries + self->count,
                              [](const Entry& a, const Entry& b) { return a.key < b.key; });
        }
    } sort{entries.data(), entries.size()};
    JobFence sortFence;
    // The sort itself waits on dependsOn, and ExecuteJobs receives the sort's fence, so the chain
    // is dependency, sort, then drawing.
    ScheduleJobDepends(sortFence, &SortJob::Run, &sort, dependsOn);

    PassData<Entry> data{&queue, entries.data(), worldToCamera, dynamicBatching, 0};
    if (QualitySettings* quality = GetQualitySettingsPtr())
        data.shadowProjection = quality->GetCurrent().shadowProjection;
    const int workers = int(GetJobWorkerCount());
    DepthJobRange stackRanges[kMaxStackJobs];
    GfxAsyncJobRecord* stackRecords[kMaxStackJobs];
    // At least one job even if the worker count is zero; the arrays below are sized by this
    // number, and ComputeDepthPassJobRanges is held to it.
    const int maxJobs = std::max(1, g_DepthGraphicsJobs ? workers : 1);
    DepthJobRange* ranges = stackRanges;
    GfxAsyncJobRecord** records = stackRecords;
    void* heap = nullptr;
    if (maxJobs > kMaxStackJobs)
    {
        // One block serves both arrays: the record pointers first, the ranges directly behind
        // them. For 300 jobs the ranges start after 300 pointers. Only the block's start, kept in
        // heap, may be freed.
        heap = ZZ_MALLOC(kMemTempAlloc, size_t(maxJobs) * (sizeof(DepthJobRange) + sizeof(void*)));
        records = static_cast<GfxAsyncJobRecord**>(heap);
        ranges = reinterpret_cast<DepthJobRange*>(records + maxJobs);
    }
    // Only the number of entries matters here, and sorting does not change it, so the ranges can
    // be computed while the sort job is still running.
    const int jobs = ComputeDepthPassJobRanges(int(entries.size()), g_DepthGraphicsJobs, workers, ranges, maxJobs);
    for (int j = 0; j < jobs; ++j)
    {
        void* block = AllocateAligned(sizeof(DepthOrReplacementPassScratch<Entry>), 16, kMemTempJobAlloc,
                                      kAllocateOptionNone, "", __LINE__);
        auto* scratch = new (block) DepthOrReplacementPassScratch<Entry>();
        scratch->pass = &data;
        // Each job gets its own context since it switches keywords while drawing; on a shared one,
        // jobs would disturb each other and the caller.
        scratch->passContext = context;
        scratch->first = ranges[j].first;
        scratch->count = ranges[j].count;
        records[j] = scratch;
    }
    int draws = 0;
    GfxDevice& device = GetGfxDevice();
    device.ExecuteJobs(jobs, job, records, &draws, sortFence);
    // The sort job reads its parameters from this stack frame, so the fence has to be settled
    // before the function returns.
    SyncJobFence(sortFence);
    if (heap != nullptr)
        FreeWithLabel(heap, kMemTempAlloc);
    // The counts replace earlier values rather than adding to them, so a caller that runs several
    // passes must sum them itself.
    if (stats != nullptr)
    {
        stats->entries = int(entries.size());
        stats->jobs = jobs;
        stats->draws = draws;
    }
}

bool DynamicBatchingAllowed(bool callerAllows)
{
    // Dynamic batching is not part of this build.
    return false && callerAllows && !g_DepthGraphicsJobs;
}
} // namespace

void SetDepthPassGraphicsJobs(bool enabled)
{
    g_DepthGraphicsJobs = enabled;
}

// Splits the entries into contiguous ranges that cover all of them in order. `out` must hold
// maxJobs ranges.
int ComputeDepthPassJobRanges(int entries, bool graphicsJobs, int workers, DepthJobRange* out, int maxJobs)
{
    const int available = graphicsJobs ? std::max(1, workers) : 1;
    // One job for each full 256 entries plus one, limited by the workers and by maxJobs, and never
    // below one. With 700 entries and 8 workers this gives 3 jobs; with no entries it gives one
    // job with an empty range.
    const int jobs = std::max(1, std::min({available, entries / 256 + 1, maxJobs}));
    const int per = entries / jobs;
    // The last range takes the remainder of the division. For 700 entries in 3 jobs, per is 233:
    // the ranges start at 0, 233 and 466, and the last one holds 234.
    for (int k = 0; k < jobs; ++k)
        out[k] = DepthJobRange{k * per, k == jobs - 1 ? entries - k * per : per};
    return jobs;
}

// Adds one entry for each drawable material slot of every renderer node. Entries are appended and
// `out` is not cleared, so the caller starts with an empty array unless it wants to add to one.
void BuildDepthEntries(RenderNodeQueue& queue, const ReplacementTag& replacement, const Matrix4x4f& worldToCamera,
                       dynamic_array<DepthPassEntry>& out)
{
    const int count = queue.GetRendererNodeCount();
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (GetNodeShadowCastingMode(node.flags) == 3 || node.materialCount == 0 || node.materials == nullptr)
            continue;
        // Measured once per node from the centre of its bounds, so all slots of a node share one
        // distance and differ only in the other parts of the key.
        const float distance = ViewDepth(worldToCamera, node.worldAABB.center);
        for (int slot = 0; slot < node.materialCount; ++slot)
        {
            DepthPassEntry entry;
            if (MakeDepthEntry(node, uint32_t(i), slot, replacement, distance, entry))
                out.push_back(entry);
        }
    }
}

// Takes node, slot and distance from the records instead of walking the queue. The shadow casting
// mode is not tested here, so the list must already hold only nodes that belong in the pass.
void BuildDepthEntriesFromList(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                               const ReplacementTag& replacement, dynamic_array<DepthPassEntry>& out)
{
    for (const RenderObjectRecord& r : records)
    {
        DepthPassEntry entry;
        if (MakeDepthEntry(queue.GetNode(int(r.nodeIndex)), r.nodeIndex, r.materialSlot, replacement, r.sortDistance,
                           entry))
            out.push_back(entry);
    }
}

// Nodes are not filtered by shadow casting mode as they are for depth; a node without materials
// adds nothing because its slots fail in MakeReplacementEntry.
void BuildReplacementEntries(RenderNodeQueue& queue, const ReplacementTag& replacement,
                             const Matrix4x4f& worldToCamera, dynamic_array<ReplacementPassEntry>& out)
{
    const int count = queue.GetRendererNodeCount();
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        const float distance = ViewDepth(worldToCamera, node.worldAABB.center);
        for (int slot = 0; slot < node.materialCount; ++slot)
        {
            ReplacementPassEntry entry;
            if (MakeReplacementEntry(node, uint32_t(i), slot, replacement, distance, entry))
                out.push_back(entry);
        }
    }
}

// The sort distance is the one stored in each record, so no view matrix is needed. A record whose
// slot has no matching sub-shader is left out without notice.
void BuildReplacementEntriesFromList(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                                     const ReplacementTag& replacement, dynamic_array<ReplacementPassEntry>& out)
{
    for (const RenderObjectRecord& r : records)
    {
        ReplacementPassEntry entry;
        if (MakeReplacementEntry(queue.GetNode(int(r.nodeIndex)), r.nodeIndex, r.materialSlot, replacement,
                                 r.sortDistance, entry))
            out.push_back(entry);
    }
}

// The caller's array is reordered by the sort and must not be changed during the call.
void RenderDepthEntries(RenderNodeQueue& queue, dynamic_array<DepthPassEntry>& entries,
                        const Matrix4x4f& worldToCamera, ShaderPassContext& context, bool allowDynamicBatching,
                        DepthPassStats* stats)
{
    RunPass(queue, entries, worldToCamera, context, DynamicBatchingAllowed(allowDynamicBatching), &DepthPassJob,
            stats);
}

// Same contract as RenderDepthEntries: `entries` comes back sorted by key.
void RenderReplacementEntries(RenderNodeQueue& queue, dynamic_array<ReplacementPassEntry>& entries,
                              const Matrix4x4f& worldToCamera, ShaderPassContext& context, bool allowDynamicBatching,
                              DepthPassStats* stats)
{
    RunPass(queue, entries, worldToCamera, context, DynamicBatchingAllowed(allowDynamicBatching),
            &ReplacementPassJob, stats);
}

namespace
{
// A null or empty name gives -1 without touching the registry, whose GetOrCreate would otherwise
// be asked for a nameless tag.
int TagID(const char* tagName)
{
    return tagName == nullptr || *tagName == 0 ? -1 : int(ShaderTagRegistry::GetOrCreate(tagName));
}

// Creates a pass in temporary job memory and fills in what both kinds share. Callers have checked
// that the context has a node queue, and they give the pass up through ReleaseAsyncObject.
template <class Pass> Pass* NewPass(RenderLoopContext& context)
{
    Pass* pass = new (AllocateAligned(sizeof(Pass), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__)) Pass();
    pass->queue = context.nodeQueue;
    pass->worldToCamera = context.parameters.worldToCamera;
    return pass;
}
} // namespace

// Without a node queue nothing is drawn and `stats` keeps its old contents, so callers should
// initialise it. The order is fixed: view matrix from NewPass, then entries, whose distances
// depend on that matrix, then drawing.
void DepthPass::Prepare(RenderLoopContext& context, const ReplacementTag& replacement, bool fromRenderLoop,
                        ShaderPassContext& passContext, DepthPassStats* stats)
{
    if (context.nodeQueue == nullptr)
        return;
    DepthPass* pass = NewPass<DepthPass>(context);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        pass->shadowProjection = quality->GetCurrent().shadowProjection;
    pass->dynamicBatching = DynamicBatchingAllowed(!fromRenderLoop);
    BuildDepthEntries(*pass->queue, replacement, pass->worldToCamera, pass->entries);
    RunPass(*pass->queue, pass->entries, pass->worldToCamera, passContext, pass->dynamicBatching, &DepthPassJob, stats);
    // RunPass works directly on pass->entries, so the pass can be given up only after it returns.
    GetGfxDevice().ReleaseAsyncObject(pass);
}

// Draws depth for a ready list, without shader replacement. The fence holds back the sort and the
// drawing, but the records are read on the calling thread before that, so the list must be
// complete when this is called.
void DepthPass::PrepareFromList(const dynamic_array<RenderObjectRecord>& records, RenderLoopContext& context,
                                const JobFence& fence, bool noDynamicBatching, ShaderPassContext& passContext,
                                DepthPassStats* stats)
{
    if (context.nodeQueue == nullptr)
        return;
    DepthPass* pass = NewPass<DepthPass>(context);
    // Replaces the matrix that NewPass took from context.parameters with the context's own. The
    // jobs draw with this one, while sorting uses the distances stored in the records.
    pass->worldToCamera = context.worldToCamera;
    if (QualitySettings* quality = GetQualitySettingsPtr())
        pass->shadowProjection = quality->GetCurrent().shadowProjection;
    pass->dynamicBatching = DynamicBatchingAllowed(!noDynamicBatching);
    BuildDepthEntriesFromList(records, *pass->queue, ReplacementTag(), pass->entries);
    RunPass(*pass->queue, pass->entries, pass->worldToCamera, passContext, pass->dynamicBatching, &DepthPassJob, stats,
            fence);
    GetGfxDevice().ReleaseAsyncObject(pass);
}

// Draws every renderer node with `shader`; does nothing, and leaves `stats` alone, when the shader
// or the node queue is missing.
void ReplacementPass::Prepare(RenderLoopContext& context, Shader* shader, const char* tagName,
                              ShaderPassContext& passContext, DepthPassStats* stats)
{
    if (context.nodeQueue == nullptr || shader == nullptr)
        return;
    ReplacementPass* pass = NewPass<ReplacementPass>(context);
    pass->dynamicBatching = DynamicBatchingAllowed(true);
    BuildReplacementEntries(*pass->queue, ReplacementTag{shader, TagID(tagName)}, pass->worldToCamera, pass->entries);
    RunPass(*pass->queue, pass->entries, pass->worldToCamera, passContext, pass->dynamicBatching, &ReplacementPassJob,
            stats);
    GetGfxDevice().ReleaseAsyncObject(pass);
}

// List form of the replacement pass. It takes no fence, so the sort can start at once and the
// records must be ready beforehand.
void ReplacementPass::PrepareFromList(const dynamic_array<RenderObjectRecord>& records, RenderLoopContext& context,
                                      Shader* shader, const char* tagName, ShaderPassContext& passContext,
                                      DepthPassStats* stats)
{
    if (context.nodeQueue == nullptr || shader == nullptr)
        return;
    ReplacementPass* pass = NewPass<ReplacementPass>(context);
    pass->worldToCamera = context.worldToCamera;
    pass->dynamicBatching = DynamicBatchingAllowed(false);
    BuildReplacementEntriesFromList(records, *pass->queue, ReplacementTag{shader, TagID(tagName)}, pass->entries);
    RunPass(*pass->queue, pass->entries, pass->worldToCamera, passContext, pass->dynamicBatching, &ReplacementPassJob,
            stats);
    GetGfxDevice().ReleaseAsyncObject(pass);
}

// Takes the tag as a ready id, whereas RenderReplacementPass takes a name and has it looked up. A
// null replacementShader draws each material with its own shader's caster pass.
void RenderDepthPass(RenderLoopContext& context, Shader* replacementShader, int replacementTag, DepthPassStats* stats)
{
    DepthPass::Prepare(context, ReplacementTag{replacementShader, replacementTag}, false, GetDefaultPassContext(),
                       stats);
}

void RenderReplacementPass(RenderLoopContext& context, Shader* shader, const char* tagName, DepthPassStats* stats)
{
    ReplacementPass::Prepare(context, shader, tagName, GetDefaultPassContext(), stats);
}
