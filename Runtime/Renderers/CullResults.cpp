/*
 * Takes the visible indices that culling leaves for each scene list and turns them into what later
 * rendering steps use. PrepareOutput gives culling its index buffers, and after the culling fence
 * a chain of jobs sorts the visible renderers into the will-render list and the per-type lists.
 * Separately, the first request for the shared scene waits for culling and fills a render node
 * queue from the same indices. The jobs work through raw pointers into the CullResults, so it must
 * stay in place until both of its fences have completed.
 */
#include "Runtime/Renderers/CullResults.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

CullResults::CullResults()
{
    for (int i = 0; i < kCullingListCount; ++i)
        visibleStorage[i] = dynamic_array<int>(kMemTempJobAlloc);
    for (int t = 0; t < kRendererTypeListCount; ++t)
        typeLists[t] = dynamic_array<BaseRenderer*>(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // Both waits come before any member goes away, since culling writes into visibleStorage and
    // the list jobs append to willRenderList and typeLists.
    SyncJobFence(cullingFence);
    SyncJobFence(typeListFence);
    // Gives up only this object's reference; the snapshot outlives it while someone else holds
    // one.
    if (sharedScene != nullptr)
        sharedScene->ReleaseReference();
    sharedScene = nullptr;
}

void CullResults::PrepareOutput(const SceneCullingParameters& p)
{
    for (int i = 0; i < kCullingListCount; ++i)
    {
        // The output keeps bare pointers into this storage, so it must not be resized again while
        // the output is in use. Each list gets room for all its nodes, the case where nothing is
        // culled.
        visibleStorage[i].resize_uninitialized(size_t(p.lists[i].count > 0 ? p.lists[i].count : 0));
        output.visible[i].indices = visibleStorage[i].data();
        output.visible[i].capacity = p.lists[i].count;
        output.visible[i].count = 0;
    }
}

// ---- per-type lists ----

namespace
{
const int kMinNodesPerTypeListJob = 500;
// Sizes the range, output and split arrays, so it must not be smaller than the largest count
// CalculateJobCount can return.
const int kMaxTypeListJobs = 16;

// Shared by the whole job chain and freed by its last step, CombineTypeLists. Each range job
// writes only its own entry of outputs, which is why no lock is needed.
struct TypeListWork
{
    CullResults* results = nullptr;
    bool typeHasCallbacks[kRendererTypeListCount] = {};
    bool anyTypeCallbacks = false;
    int rangeCount = 0;
    // Job `slot` of `jobs` over a list; the split is taken from the list's
    // count when the job runs, after culling.
    struct Range
    {
        int list;
        int slot;
        int jobs;
    } ranges[kCullingListCount * kMaxTypeListJobs];
    dynamic_array<int> outputs[kCullingListCount * kMaxTypeListJobs];
};

// Two lookups: position counts within the visible list, whose entry is the index into the scene's
// node array.
const SceneNode& NodeAt(const CullResults& r, int list, int position)
{
    return r.parameters.lists[list].nodes[r.output.visible[list].indices[position]];
}

// Runs once before the range jobs, so they and the combine step all decide by the same answers.
void PrepareTypeFlags(void* userData)
{
    TypeListWork& w = *static_cast<TypeListWork*>(userData);
    for (int t = 0; t < kRendererTypeListCount; ++t)
    {
        w.typeHasCallbacks[t] = HasRendererTypeCallbacks(t);
        w.anyTypeCallbacks = w.anyTypeCallbacks || w.typeHasCallbacks[t];
    }
}

void CollectTypeRange(void* userData, unsigned index)
{
    TypeListWork& w = *static_cast<TypeListWork*>(userData);
    TypeListWork::Range& range = w.ranges[index];
    dynamic_array<int>& out = w.outputs[index];
    const CullResults& r = *w.results;
    // Without typed callbacks only will-render nodes are collected, and the
    // culling tells which lists kept none.
    if (!w.anyTypeCallbacks && (r.output.visibleNodeFlags[range.list] & kSceneNodeWillRenderObject) == 0)
        return;
    const int n = r.output.visible[range.list].count;
    BlockRange split[kMaxTypeListJobs];
    // The slots were handed out from the full node count, but the split uses the visible count.
    // When culling leaves few nodes there can be fewer blocks than slots, and the surplus jobs
    // return with empty outputs.
    const int jobs = ConfigureBlockRanges(split, n, CalculateJobCount(n, kMinNodesPerTypeListJob));
    if (range.slot >= jobs)
        return;
    for (int k = split[range.slot].startIndex; k < split[range.slot].startIndex + split[range.slot].rangeSize; ++k)
    {
        const SceneNode& node = NodeAt(r, range.list, k);
        if (node.renderer == nullptr)
            continue;
        // A node wanted by both kinds of list is stored once here; CombineTypeLists tests both
        // conditions again and appends it to each.
        if (node.flags & kSceneNodeWillRenderObject)
            out.push_back(k);
        else if (w.anyTypeCallbacks)
        {
            const int type = node.renderer->GetRendererType();
            if (type < kRendererTypeListCount && w.typeHasCallbacks[type])
                out.push_back(k);
        }
    }
}

// Merges in range order, not in the order the jobs finished, so the resulting lists do not depend
// on job timing.
void CombineTypeLists(void* userData)
{
    TypeListWork* w = static_cast<TypeListWork*>(userData);
    CullResults& r = *w->results;
    for (int i = 0; i < w->rangeCount; ++i)
    {
        const dynamic_array<int>& out = w->outputs[i];
        for (size_t k = 0; k < out.size(); ++k)
        {
            const SceneNode& node = NodeAt(r, w->ranges[i].list, out[k]);
            int type = node.renderer->GetRendererType();
            if (node.flags & kSceneNodeWillRenderObject)
                r.willRenderList.push_back(node.renderer);
            // The bound protects typeLists, which has 10 entries (types 0 to 9), while
            // kRendererTypeCount allows numbers up to 15.
            if (type < kRendererTypeListCount && w->typeHasCallbacks[type])
                r.typeLists[type].push_back(node.renderer);
        }
    }
    DeleteObjectWithLabel(w, kMemTempJobAlloc);
}
} // namespace

// Must follow the setting of parameters and the scheduling of culling, whose fence it depends on.
// The lists are appended to and not cleared, so scheduling twice for the same results would enter
// renderers twice.
void ScheduleRendererTypeLists(CullResults& results)
{
    TypeListWork* w = NewWithLabel<TypeListWork>(kMemTempJobAlloc);
    w->results = &results;
    // A list holds at most its descriptor's count: as many jobs as that
    // count would get, each taking its share of the real count.
    for (int list = 0; list < kCullingListCount; ++list)
    {
        int most = results.parameters.lists[list].count;
        if (most <= 0)
            continue;
        int jobs = CalculateJobCount(most, kMinNodesPerTypeListJob);
        for (int j = 0; j < jobs; ++j)
            w->ranges[w->rangeCount++] = TypeListWork::Range{list, j, jobs};
    }
    // With no nodes at all no job is scheduled, so the work block, normally freed by the combine
    // step, is freed here.
    if (w->rangeCount == 0)
    {
        DeleteObjectWithLabel(w, kMemTempJobAlloc);
        return;
    }
    // Only the ranges' outputs are used (and may allocate).
    for (int i = 0; i < w->rangeCount; ++i)
        w->outputs[i] = dynamic_array<int>(kMemTempJobAlloc);
    JobFence prepared;
    ScheduleJobDepends(prepared, &PrepareTypeFlags, w, results.cullingFence);
    ScheduleJobForEachDepends(results.typeListFence, &CollectTypeRange, w, w->rangeCount, prepared,
                              &CombineTypeLists);
}

// The caller must have waited for typeListFence before passing willRenderList, which the jobs
// fill.
void InvokeOnWillRenderObject(const dynamic_array<BaseRenderer*>& list)
{
    RendererScene* scene = GetRendererScene();
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->IsComponentRenderer())
        {
            Renderer* r = static_cast<Renderer*>(list[i]);
            MessageData none;
            if (r->GetGameObjectPtr() != nullptr)
                r->SendMessageAny(kOnWillRenderObject, none);
        }
    if (scene != nullptr)
        scene->SetPreventAddRemoveRenderer(false);
}

void SetCullingPlanes(SceneCullingParameters& p, const Plane* planes, int count, OptimizedPlaneBlock* packed)
{
    if (count > kMaxCullingPlanes)
        count = kMaxCullingPlanes;
    p.cullingPlaneCount = count;
    for (int i = 0; i < count; ++i)
        p.cullingPlanes[i] = planes[i];
    // Uses the clamped count, so the packed form covers the same planes as the stored copy.
    if (packed != nullptr)
        PrepareOptimizedPlanes(planes, count, packed);
}

// ---- shared renderer scene ----

SharedRendererScene::SharedRendererScene() = default;

SharedRendererScene::~SharedRendererScene()
{
    // The wait runs before the members are destroyed, so work behind the fence can still use the
    // queues and arrays.
    SyncJobFence(fence);
}

void render_node_queue::FillFromResults(CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    // The visible counts and indices copied below are final only once culling has completed.
    SyncJobFence(results.cullingFence);
    RenderNodeSourceList lists[kCullingListCount];
    for (int i = 0; i < kCullingListCount; ++i)
        lists[i] = RenderNodeSourceList{results.parameters.lists[i].nodes, results.output.visible[i].indices,
                                        results.output.visible[i].count};
    RenderNodeQueue::FinishFill(queue.ScheduleFill(lists, &results.lod, flags));
}

void RenderNodeQueue::Fill(CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    render_node_queue::FillFromResults(results, flags, queue);
}

// Built on first use, then the same pointer is returned. No reference is added for the caller: one
// that keeps the scene beyond these results must take its own. Nothing guards the creation, so
// first calls must not run in parallel.
SharedRendererScene* CullResults::GetSharedRendererScene()
{
    if (sharedScene != nullptr)
        return sharedScene;
    // The label has to match the one ReleaseReference passes when the last reference goes.
    void* block = AllocateAligned(sizeof(SharedRendererScene), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
    sharedScene = new (block) SharedRendererScene();
    // The store is lent before the fill that uses it, so nodeStore must be set before the first
    // call; setting it later has no effect on this scene.
    sharedScene->nodeQueue.BorrowStore(nodeStore);
    RenderNodeQueue::Fill(*this, kFillProjectorNodes | kFillProbeData, sharedScene->nodeQueue);
    return sharedScene;
}
