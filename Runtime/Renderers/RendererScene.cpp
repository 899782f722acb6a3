#include "Runtime/Renderers/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/UmbraModule.h"

// Sections: one-frame renderer lists; adding and removing; visibility;
// static part; scene culling jobs; occlusion query jobs; the global scene.

namespace
{
RendererScene* g_Scene = nullptr;
RendererSceneOcclusionHooks g_OcclusionHooks;
dynamic_array<AfterSceneCullingCallback> g_AfterCulling(kMemRenderer);

const char* RendererNameForMessage(BaseRenderer* renderer)
{
    return renderer != nullptr ? renderer->GetRendererName() : "<null>";
}
} // namespace

// ---- one-frame renderer lists ----

void IntermediateRendererList::Add(IntermediateRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.occlusionIndex = -1;
    m_Nodes.push_back(node);
    AABB box;
    renderer->GetWorldAABB(box);
    m_Bounds.push_back(box);
}

void IntermediateRendererList::Clear()
{
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        DestroyIntermediateRenderer(static_cast<IntermediateRenderer*>(m_Nodes[i].renderer));
    m_Nodes.clear();
    m_Bounds.clear();
}

// ---- adding and removing ----

RendererScene::RendererScene() = default;

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear();
    if (m_OcclusionGates != nullptr && g_OcclusionHooks.destroyGates != nullptr)
        g_OcclusionHooks.destroyGates(m_OcclusionGates);
    m_OcclusionGates = nullptr;
}

int RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (m_PreventAddRemoveRenderer != 0 || renderer == nullptr)
    {
        // clang-format off
        LogErrorObjectF(renderer != nullptr ? renderer->GetRendererInstanceID() : 0, "Enabling or adding a Renderer during rendering; this is not allowed. Renderer '%s' will not be added.", RendererNameForMessage(renderer));
        // clang-format on
        return -1;
    }
    AABB box;
    renderer->GetWorldAABB(box);
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    int handle = int(m_RendererNodes.size());
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(box);
    m_VisibilityBits.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || handle >= int(m_RendererNodes.size()))
    {
        LogErrorF("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[size_t(handle)];
    BaseRenderer* result = node.renderer;
    if (m_PreventAddRemoveRenderer != 0)
    {
        m_PendingRemovals.push_back(handle);
        node.flags |= kSceneNodeRemovalPending;
        return result;
    }
    if (handle < m_StaticCount)
    {
        node.renderer = nullptr;
        node.flags &= uint8_t(~kSceneNodeBoundsDirty);
        m_VisibilityBits[size_t(handle)] = 0;
        return result;
    }
    RemoveNodeAt(handle);
    return result;
}

void RendererScene::RemoveNodeAt(int handle)
{
    int last = int(m_RendererNodes.size()) - 1;
    if (handle != last)
    {
        // The last node moves into the freed slot, a placeholder too: a
        // slot left as it was would keep the removed renderer's pointer.
        m_RendererNodes[size_t(handle)] = m_RendererNodes[size_t(last)];
        m_BoundingBoxes[size_t(handle)] = m_BoundingBoxes[size_t(last)];
        m_VisibilityBits[size_t(handle)] = m_VisibilityBits[size_t(last)];
        SceneNode& moved = m_RendererNodes[size_t(handle)];
        if (moved.flags & kSceneNodeBoundsDirty)
            m_DirtyRenderers.push_back(handle);
        // A delayed removal follows its node to the new slot.
        if (moved.flags & kSceneNodeRemovalPending)
            for (size_t i = 0; i < m_PendingRemovals.size(); ++i)
                if (m_PendingRemovals[i] == last)
                    m_PendingRemovals[i] = handle;
        if (moved.renderer != nullptr)
            moved.renderer->SetSceneHandle(handle);
    }
    m_RendererNodes.resize_uninitialized(size_t(last));
    m_BoundingBoxes.resize_uninitialized(size_t(last));
    m_VisibilityBits.resize_uninitialized(size_t(last));
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    dynamic_array<int32_t> pending(m_PendingRemovals);
    m_PendingRemovals.clear();
    std::sort(pending.begin(), pending.end());
    for (size_t i = pending.size(); i-- > 0;)
    {
        int handle = pending[i];
        if (i + 1 < pending.size() && pending[i + 1] == handle)
            continue; // asked twice
        if (handle < int(m_RendererNodes.size()))
            m_RendererNodes[size_t(handle)].flags &= uint8_t(~kSceneNodeRemovalPending);
        RemoveRenderer(handle);
    }
}

void RendererScene::SetPreventAddRemoveRenderer(bool prevent)
{
    m_PreventAddRemoveRenderer += prevent ? 1 : -1;
}

void RendererScene::SetDirty(int handle)
{
    if (handle < 0 || handle >= int(m_RendererNodes.size()))
        return;
    SceneNode& node = m_RendererNodes[size_t(handle)];
    if (node.flags & kSceneNodeBoundsDirty)
        return;
    node.flags |= kSceneNodeBoundsDirty;
    m_DirtyRenderers.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (size_t i = 0; i < m_DirtyRenderers.size(); ++i)
    {
        int handle = m_DirtyRenderers[i];
        if (handle >= int(m_RendererNodes.size()))
            continue;
        SceneNode& node = m_RendererNodes[size_t(handle)];
        if ((node.flags & kSceneNodeBoundsDirty) == 0)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_BoundingBoxes[size_t(handle)]);
        node.flags &= uint8_t(~kSceneNodeBoundsDirty);
    }
    m_DirtyRenderers.clear();
}

// ---- visibility ----

void RendererScene::NotifyVisible(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    const int total = int(m_VisibilityBits.size());
    for (int i = 0; i < visibleStatic.count; ++i)
        if (visibleStatic.indices[i] >= 0 && visibleStatic.indices[i] < total)
            m_VisibilityBits[size_t(visibleStatic.indices[i])] |= kVisibleThisFrame;
    for (int i = 0; i < visibleDynamic.count; ++i)
    {
        int handle = m_StaticCount + visibleDynamic.indices[i];
        if (visibleDynamic.indices[i] >= 0 && handle < total)
            m_VisibilityBits[size_t(handle)] |= kVisibleThisFrame;
    }
    SetPreventAddRemoveRenderer(true);
    // Callbacks may remove renderers (delayed) but never add: the arrays
    // keep their length during the walk.
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        if (m_VisibilityBits[i] != kVisibleThisFrame)
            continue;
        if (BaseRenderer* r = m_RendererNodes[i].renderer)
            r->BecameVisible();
        m_VisibilityBits[i] |= kBecameVisibleSent;
    }
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::NotifyInvisible()
{
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_VisibilityBits.size(); ++i)
    {
        if (m_VisibilityBits[i] == kVisiblePreviousFrame)
            if (BaseRenderer* r = m_RendererNodes[i].renderer)
                r->BecameInvisible();
        m_VisibilityBits[i] = uint8_t((m_VisibilityBits[i] & kVisibleThisFrame) * 2);
    }
    SetPreventAddRemoveRenderer(false);
    ApplyPendingRemovals();
}

void RendererScene::PrepareForCamera()
{
    ApplyPendingRemovals();
    if (m_RequestStaticRebuild)
    {
        m_RequestStaticRebuild = false;
        UpdateDirtyBounds();
        ClearStaticPart();
        if (g_OcclusionHooks.rebuildStaticPart != nullptr)
            g_OcclusionHooks.rebuildStaticPart(*this);
    }
}

void RendererScene::StorePreviousFrameTransforms()
{
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
        if (BaseRenderer* r = m_RendererNodes[i].renderer)
            r->StorePreviousMatrix();
}

// ---- static part ----

void RendererScene::ClearStaticPart()
{
    m_OcclusionData = nullptr;
    if (m_OcclusionGates != nullptr && g_OcclusionHooks.destroyGates != nullptr)
        g_OcclusionHooks.destroyGates(m_OcclusionGates);
    m_OcclusionGates = nullptr;
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
        m_RendererNodes[i].occlusionIndex = -1;
    if (g_OcclusionHooks.clearPortalIndices != nullptr)
        g_OcclusionHooks.clearPortalIndices();
    m_StaticCount = 0;
    for (int i = 0; i < int(m_RendererNodes.size());)
    {
        if (m_RendererNodes[size_t(i)].renderer == nullptr)
            RemoveNodeAt(i); // the same index is examined again
        else
            ++i;
    }
}

void RendererScene::OnOcclusionSettingsChanged()
{
    ClearStaticPart();
    m_RequestStaticRebuild = true;
}

void RendererScene::SetPortalOpen(int portalIndex, bool open)
{
    if (m_OcclusionData != nullptr && g_OcclusionHooks.setPortalGate != nullptr)
        g_OcclusionHooks.setPortalGate(m_OcclusionData, m_OcclusionGates, portalIndex, open);
}

void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_RendererNodes[size_t(a)], m_RendererNodes[size_t(b)]);
    std::swap(m_BoundingBoxes[size_t(a)], m_BoundingBoxes[size_t(b)]);
    std::swap(m_VisibilityBits[size_t(a)], m_VisibilityBits[size_t(b)]);
    if (BaseRenderer* r = m_RendererNodes[size_t(a)].renderer)
        r->SetSceneHandle(a);
    if (BaseRenderer* r = m_RendererNodes[size_t(b)].renderer)
        r->SetSceneHandle(b);
}

void RendererScene::BuildStaticPart(const void* occlusionData, int objectCount, const int32_t* ids, int idCount,
                                    uint32_t (*objectUserIndex)(const void* data, int object))
{
    m_OcclusionData = occlusionData;
    for (int i = 0; i < objectCount; ++i)
    {
        uint32_t user = objectUserIndex(occlusionData, i);
        int32_t id = user < uint32_t(idCount) ? ids[user] : 0;
        int handle = -1;
        if (id != 0)
            if (Object* o = instance_id_map_detail::FindLive(id))
                if (BaseRenderer* r = ObjectAsSceneRenderer(o))
                {
                    handle = SceneHandleOfRenderer(*r);
                    if (handle >= int(m_RendererNodes.size()) ||
                        (handle >= 0 && m_RendererNodes[size_t(handle)].occlusionIndex != -1))
                        handle = -1; // not in the scene, or claimed by an earlier object
                }
        if (handle < 0)
        {
            handle = int(m_RendererNodes.size());
            m_RendererNodes.push_back(SceneNode());
            m_BoundingBoxes.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
            m_VisibilityBits.push_back(0);
        }
        m_RendererNodes[size_t(handle)].occlusionIndex = i;
    }
    // Every node with occlusion index k ends at handle k.
    for (int i = 0; i < int(m_RendererNodes.size()); ++i)
    {
        int p = m_RendererNodes[size_t(i)].occlusionIndex;
        while (p != -1 && p != i)
        {
            SwapNodes(i, p);
            p = m_RendererNodes[size_t(i)].occlusionIndex;
        }
    }
    m_StaticCount = objectCount;
}

void RendererScene::FillCullingLists(SceneCullingParameters& p) const
{
    p.lists[kCullStaticRenderers] = CullingListDescriptor{GetBounds(), GetNodes(), m_StaticCount};
    p.lists[kCullDynamicRenderers] = CullingListDescriptor{GetDynamicBounds(), GetDynamicNodes(), GetDynamicCount()};
    p.lists[kCullSceneIntermediateRenderers] =
        CullingListDescriptor{m_IntermediateRenderers.Bounds(), m_IntermediateRenderers.Nodes(),
                              m_IntermediateRenderers.Count()};
}

// ---- scene culling jobs ----

namespace
{
enum
{
    kMinItemsPerCullingJob = 256,
    kMaxCullingJobs = 16,
};

struct CullingJobData
{
    const SceneCullingParameters* parameters;
    CullingListDescriptor list;
    IndexList* output;
    const UmbraVisibility* query; // the occlusion query's result, when one ran
    const CullingOutput* cullingOutput; // read when the job runs: a failed query turns occlusion off
    int listIndex;
    bool occlusion;
    int jobCount;
    BlockRange ranges[kMaxCullingJobs];
    int survivors[kMaxCullingJobs];
};

// The culling planes with their normals' magnitudes taken once for a range,
// four planes a vector: each lane is IsBoxInPlanes' step for its plane, in
// the same order of operations, so the answers are the same.
typedef float CullingLanes __attribute__((vector_size(16)));
typedef int32_t CullingMask __attribute__((vector_size(16)));
struct RangePlanes
{
    enum
    {
        kGroups = (kMaxCullingPlanes + 3) / 4
    };
    CullingLanes normal[kGroups][3];
    CullingLanes magnitude[kGroups][3];
    CullingLanes distance[kGroups];
    // Lanes past the last plane pass whatever they compute.
    CullingMask unused[kGroups];
    int groups = 0;

    explicit RangePlanes(const SceneCullingParameters& p)
    {
        const int count = std::max(0, std::min(p.cullingPlaneCount, int(kMaxCullingPlanes)));
        groups = (count + 3) / 4;
        for (int g = 0; g < groups; ++g)
            for (int lane = 0; lane < 4; ++lane)
            {
                const int i = g * 4 + lane;
                const bool used = i < count;
                const Vector3f n = used ? p.cullingPlanes[i].normal : Vector3f(0, 0, 0);
                normal[g][0][lane] = n.x;
                normal[g][1][lane] = n.y;
                normal[g][2][lane] = n.z;
                magnitude[g][0][lane] = std::fabs(n.x);
                magnitude[g][1][lane] = std::fabs(n.y);
                magnitude[g][2][lane] = std::fabs(n.z);
                distance[g][lane] = used ? p.cullingPlanes[i].distance : 0.0f;
                unused[g][lane] = used ? 0 : -1;
            }
    }
    bool Contains(const AABB& box) const
    {
        const CullingLanes cx = {box.center.x, box.center.x, box.center.x, box.center.x};
        const CullingLanes cy = {box.center.y, box.center.y, box.center.y, box.center.y};
        const CullingLanes cz = {box.center.z, box.center.z, box.center.z, box.center.z};
        const CullingLanes ex = {box.extent.x, box.extent.x, box.extent.x, box.extent.x};
        const CullingLanes ey = {box.extent.y, box.extent.y, box.extent.y, box.extent.y};
        const CullingLanes ez = {box.extent.z, box.extent.z, box.extent.z, box.extent.z};
        const CullingLanes zero = {0, 0, 0, 0};
        for (int g = 0; g < groups; ++g)
        {
            const CullingLanes d = distance[g] + normal[g][0] * cx + normal[g][1] * cy + normal[g][2] * cz;
            const CullingLanes r = magnitude[g][0] * ex + magnitude[g][1] * ey + magnitude[g][2] * ez;
            const CullingMask inside = (d + r >= zero) | unused[g];
            uint64_t halves[2];
            std::memcpy(halves, &inside, sizeof halves);
            if ((halves[0] & halves[1]) != ~uint64_t(0))
                return false;
        }
        return true;
    }
};

void CullingJob(void* userData, unsigned index)
{
    CullingJobData& d = *static_cast<CullingJobData*>(userData);
    const SceneCullingParameters& p = *d.parameters;
    const BlockRange& range = d.ranges[index];
    IndexList out;
    out.indices = d.output->indices + range.startIndex;
    out.capacity = range.rangeSize;
    if (d.occlusion && d.cullingOutput->useOcclusion && d.listIndex == kCullStaticRenderers)
    {
        // The occlusion query's visible static objects, then the node and
        // layer-distance tests.
        out.capacity = d.output->capacity;
        if (d.query != nullptr)
        {
            out.count = 0;
            for (int i = 0; i < d.query->objects.count && out.count < out.capacity; ++i)
                if (d.query->objects.indices[i] >= 0 && d.query->objects.indices[i] < d.list.count)
                    out.indices[out.count++] = d.query->objects.indices[i];
        }
        else if (g_OcclusionHooks.queryStatic == nullptr || !g_OcclusionHooks.queryStatic(p, 0, 1, out))
            FrustumCullRange(d.list, p, 0, d.list.count, out);
        EligibleAndLayerDistanceCullList(d.list, p, out);
    }
    else
    {
        // The node, frustum and layer-distance tests in one pass.
        // A layer without a distance passes either test: without any, none
        // is asked.
        bool distances = false;
        if (p.layerCullMode == kLayerCullPlanar || p.layerCullMode == kLayerCullSpherical)
            for (float distance : p.layerCullDistances)
                distances = distances || distance != 0.0f;
        const RangePlanes planes(p);
        int kept = 0;
        for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        {
            const SceneNode& node = d.list.nodes[i];
            const AABB& box = d.list.bounds[i];
            if (IsNodeEligible(node, p) && planes.Contains(box) && (!distances || IsWithinLayerDistance(node, box, p)))
                out.indices[kept++] = i;
        }
        out.count = kept;
    }
    if (p.customCull != nullptr)
        p.customCull(d.list.nodes, d.list.bounds, out, p.customCullUserData);
    d.survivors[index] = out.count;
}

void CullingCombine(void* userData)
{
    CullingJobData* d = static_cast<CullingJobData*>(userData);
    int total = d->survivors[0];
    int* base = d->output->indices;
    for (int j = 1; j < d->jobCount; ++j)
    {
        if (d->survivors[j] > 0 && total != d->ranges[j].startIndex)
            std::memmove(base + total, base + d->ranges[j].startIndex, size_t(d->survivors[j]) * sizeof(int));
        total += d->survivors[j];
    }
    d->output->count = total;
    FreeWithLabel(d, kMemTempJobAlloc);
}
} // namespace

void RendererScene::ScheduleCulling(JobFence& fence, const JobFence& dependency, const SceneCullingParameters& p,
                                    CullingOutput& o)
{
    int groups = 0;
    for (int k = 0; k < kCullingListCount; ++k)
        if (p.lists[k].count > 0)
            ++groups;
    if (groups == 0)
        return;
    BeginFenceList(fence, groups);
    for (int k = 0; k < kCullingListCount; ++k)
    {
        const CullingListDescriptor& list = p.lists[k];
        if (list.count <= 0)
            continue;
        void* block = AllocateAligned(sizeof(CullingJobData), alignof(CullingJobData), kMemTempJobAlloc,
                                      kAllocateOptionNone, "", __LINE__);
        CullingJobData* d = new (block) CullingJobData();
        d->parameters = &p;
        d->list = list;
        d->output = &o.visible[k];
        d->listIndex = k;
        d->occlusion = o.useOcclusion;
        d->query = o.useOcclusion ? o.occlusionQuery : nullptr;
        d->cullingOutput = &o;
        if (d->output->capacity < list.count)
            d->output->capacity = list.count;
        if (o.useOcclusion && k == kCullStaticRenderers)
        {
            d->jobCount = 1;
            d->ranges[0] = BlockRange{0, list.count, 1};
        }
        else
            d->jobCount = ConfigureBlockRanges(d->ranges, list.count,
                                               CalculateJobCount(list.count, kMinItemsPerCullingJob));
        ScheduleForEachIntoFenceList(fence, &CullingJob, d, d->jobCount, dependency, &CullingCombine);
    }
    CombineFenceList(fence);
}

// ---- occlusion query jobs ----

namespace
{
struct OcclusionQueryData
{
    const SceneCullingParameters* parameters;
    CullingOutput* output;
    int jobCount;
    IndexList lists[6];
    bool failed[6];
};

void OcclusionQueryJob(void* userData, unsigned index)
{
    OcclusionQueryData& d = *static_cast<OcclusionQueryData*>(userData);
    d.failed[index] = g_OcclusionHooks.queryStatic == nullptr ||
                      !g_OcclusionHooks.queryStatic(*d.parameters, int(index), d.jobCount, d.lists[index]);
}

void OcclusionQueryCombine(void* userData)
{
    OcclusionQueryData* d = static_cast<OcclusionQueryData*>(userData);
    bool failed = false;
    for (int i = 0; i < d->jobCount; ++i)
        failed |= d->failed[i];
    if (failed)
        d->output->useOcclusion = false;
    else if (UmbraVisibility* query = d->output->occlusionQuery)
    {
        // The slices' visible objects, in slice order.
        query->objects.count = 0;
        for (int i = 0; i < d->jobCount; ++i)
            for (int k = 0; k < d->lists[i].count && query->objects.count < query->objects.capacity; ++k)
                query->objects.indices[query->objects.count++] = d->lists[i].indices[k];
    }
    for (int i = 0; i < d->jobCount; ++i)
        FreeWithLabel(d->lists[i].indices, kMemTempJobAlloc);
    FreeWithLabel(d, kMemTempJobAlloc);
}
} // namespace

void RendererScene::ScheduleOcclusionQuery(JobFence& fence, const SceneCullingParameters& p, CullingOutput& o)
{
    int count = p.lists[kCullStaticRenderers].count;
    void* block = AllocateAligned(sizeof(OcclusionQueryData), alignof(OcclusionQueryData), kMemTempJobAlloc,
                                  kAllocateOptionNone, "", __LINE__);
    OcclusionQueryData* d = new (block) OcclusionQueryData();
    d->parameters = &p;
    d->output = &o;
    d->jobCount = GetJobWorkerCount() < 3 || p.extra != 0 ? 1 : 6;
    for (int i = 0; i < d->jobCount; ++i)
    {
        d->lists[i].capacity = count;
        d->lists[i].indices = static_cast<int*>(AllocateAligned(sizeof(int) * size_t(count > 0 ? count : 1), 16,
                                                                kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__));
    }
    ScheduleJobForEach(fence, &OcclusionQueryJob, d, d->jobCount, &OcclusionQueryCombine);
}

// ---- the global scene ----

RendererScene* GetRendererScene()
{
    return g_Scene;
}

RendererScene& GetRendererSceneChecked()
{
    if (g_Scene == nullptr)
        CreateRendererScene();
    return *g_Scene;
}

namespace
{
void NotifyVisibleOfScene(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    if (g_Scene != nullptr)
        g_Scene->NotifyVisible(visibleStatic, visibleDynamic);
}
} // namespace

void CreateRendererScene()
{
    if (g_Scene != nullptr)
        return;
    g_Scene = NewWithLabel<RendererScene>(kMemRenderer);
    RegisterAfterSceneCullingCallback(&NotifyVisibleOfScene);
}

void DestroyRendererScene()
{
    if (g_Scene == nullptr)
        return;
    UnregisterAfterSceneCullingCallback(&NotifyVisibleOfScene);
    RendererScene* scene = g_Scene;
    g_Scene = nullptr;
    DeleteObjectWithLabel(scene, kMemRenderer);
}

RendererSceneOcclusionHooks& GetRendererSceneOcclusionHooks()
{
    return g_OcclusionHooks;
}

void RegisterAfterSceneCullingCallback(AfterSceneCullingCallback callback)
{
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        if (g_AfterCulling[i] == callback)
            return;
    g_AfterCulling.push_back(callback);
}

void UnregisterAfterSceneCullingCallback(AfterSceneCullingCallback callback)
{
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        if (g_AfterCulling[i] == callback)
        {
            g_AfterCulling.erase(g_AfterCulling.begin() + i);
            break;
        }
    // The list's storage goes with the last callback, before the engine's
    // heap ends at shut-down.
    if (g_AfterCulling.empty())
    {
        decltype(g_AfterCulling) none(kMemRenderer);
        g_AfterCulling.swap(none);
    }
}

void InvokeAfterSceneCullingCallbacks(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    for (size_t i = 0; i < g_AfterCulling.size(); ++i)
        g_AfterCulling[i](visibleStatic, visibleDynamic);
}
