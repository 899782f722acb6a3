/*
 * Finds, for each render node, the lights that reach it and ranks them by importance.
 * SchedulePerObjectLightLists marks the nodes that need a list, prepares one matrix per spot light
 * and splits the nodes into ranges. ListJobFunc fills private arrays for one range, and
 * CombineLists joins them in node order and frees the shared ListWork. The nodes, the lights and
 * the output are held by pointer, so they have to outlive the fence.
 */
#include "Runtime/Lighting/PerObjectLightLists.h"

#include <algorithm>

#include "Runtime/Math/Intersection.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/LightmapSettings.h"

namespace
{
LightListMaterialQueries g_Queries;

int MaterialQueue(const RenderNodeMaterial& m)
{
    if (g_Queries.renderQueue != nullptr)
        return g_Queries.renderQueue(m);
    return m.customRenderQueue >= 0 ? m.customRenderQueue : 2000;
}

bool HasDeferredPass(const RenderNodeMaterial& m, int path)
{
    return g_Queries.hasDeferredPass != nullptr ? g_Queries.hasDeferredPass(m, path) : true;
}

void ExtractPlanes(const Matrix4x4f& m, Plane out[6])
{
    ExtractProjectionPlanesNormalized(m, out);
}

// The input and output of one job. Each job appends only to its own arrays, so the jobs need no
// lock, and its offsets count from the start of its own entries until CombineLists shifts them.
struct ListJob
{
    const PerObjectLightListParameters* p;
    int first, count;
    dynamic_array<LightListEntry> entries{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
    // Per spot light: P × S × world-to-light.
    const Matrix4x4f* spotMatrices;
};

struct ListWork
{
    PerObjectLightListParameters p;
    PerObjectLightLists* out;
    dynamic_array<Matrix4x4f> spotMatrices{kMemTempJobAlloc};
    // One per block range (at most 16): the whole record is one job-memory
    // block, so scheduling takes nothing from the heap.
    ListJob jobs[16];
    int jobCount = 0;
};

bool IsRealtimeNode(const RenderNode& n, const PerObjectLightListParameters& p)
{
    // Both lightmap indices have to reach the threshold. After that each flag group counts only
    // together with its own scene condition.
    if (n.lightmapIndex < kFirstUnshiftedLightmapIndex || n.lightmapIndexDynamic < kFirstUnshiftedLightmapIndex)
        return false;
    return ((n.flags & 0x30000u) != 0 && p.lightingDataCondition1) || ((n.flags & 0x2000u) != 0 && p.lightingDataCondition2);
}

void ListJobFunc(void* userData, unsigned index)
{
    ListWork& work = *static_cast<ListWork*>(userData);
    ListJob& job = work.jobs[index];
    const PerObjectLightListParameters& p = *job.p;
    const ActiveLights& al = *p.lights;
    // The lights lie in five consecutive groups: directional, spot, point, off-screen spot and
    // off-screen point. These are the end indices. With 1 directional light, 2 spots and 3 points
    // the first ends are 1, 3 and 6, so light 4 falls in group 2 and is a point light.
    const int groupEnds[5] = {al.numDirLights, al.FirstPoint(), al.FirstOffScreenSpot(), al.FirstOffScreenPoint(),
                              al.FirstOffScreenPoint() + al.numOffScreenPointLights};
    job.entries.reserve(size_t(job.count) * 5);
    job.offsets.resize_uninitialized(size_t(job.count));
    for (int k = 0; k < job.count; ++k)
    {
        int ni = job.first + k;
        uint32_t start = uint32_t(job.entries.size());
        // A node without a list still gets an offset. It equals the start of the next node's
        // entries, so Begin and End give an empty range.
        if (!work.out->NodeHasList(ni))
        {
            job.offsets[size_t(k)] = start;
            continue;
        }
        const RenderNode& node = p.nodes[ni];
        uint32_t layerBit = 1u << (uint32_t(node.layer) & 31);
        bool realtime = p.renderingPath != 0 && IsRealtimeNode(node, p);
        bool offscreenAdded = false;
        int group = 0;
        for (int li = 0; li < int(al.lights.size()); ++li)
        {
            // A loop and not a single step, because an empty group has the same end as the one
            // before it and has to be passed over as well.
            while (group < 5 && li >= groupEnds[group])
                ++group;
            const ActiveLight& light = al.lights[size_t(li)];
            if (light.lightmapBakeType == 1 && (node.lightmapIndex < kFirstUnshiftedLightmapIndex || realtime))
                continue;
            if ((light.cullingMask & layerBit) == 0)
                continue;
            const SharedLightData& d = *light.lightData;
            bool spot = group == 1 || group == 3;
            bool point = group == 2 || group == 4;
            if (spot)
            {
                // A cheap box test first, to spare most misses the matrix product and the plane
                // test below.
                AABB lightBox(light.boundsCenter, light.boundsExtents);
                if (!IntersectAABBAABB(lightBox, node.worldAABB))
                    continue;
                Matrix4x4f m;
                // The node's world matrix is folded in, so the planes come out in the node's local
                // space and can be tested against its unrotated local box. That is tighter than
                // using the world box, which grows when the node is rotated.
                MultiplyMatrices4x4(job.spotMatrices[li], node.worldMatrix, m);
                Plane planes[6];
                ExtractPlanes(m, planes);
                if (!IntersectAABBPlanes(node.localAABB, planes, 6))
                    continue;
            }
            else if (point)
            {
                Vector3f c(light.boundingSphere.x, light.boundingSphere.y, light.boundingSphere.z);
                float r = light.boundingSphere.w;
                // A sphere that just touches the box does not count. Written as a negated "less
                // than", the test also rejects a distance that is not a number.
                if (!(SqrDistancePointAABB(c, node.worldAABB) < r * r))
                    continue;
                if (!IntersectTransformedAABBSphere(node.localAABB, node.worldMatrix, int(node.transformType),
                                                    Sphere{c, r}))
                    continue;
            }
            float importance = light.luminance;
            // Directional lights have no distance, so only a shadow type other than 0 raises them,
            // by a factor of 16.
            if (group == 0)
            {
                if (d.m_Shadows.m_Type != 0)
                    importance *= 16.0f;
            }
            else
            {
                Vector3f delta = d.GetPosition() - node.worldAABB.center;
                float range = d.GetEffectiveRange();
                // The falloff is taken at the centre of the node's box. At half the range the
                // factor is 1 / (1 + 25 × 0.25), about 0.14, and at the full range it is 1 / 26,
                // about 0.04.
                importance *= 1.0f / (1.0f + 25.0f * SqrMagnitude(delta) / (range * range));
            }
            // Added after the scaling, so distance does not weaken the bias. Lights of different
            // render modes stay apart as long as their scaled luminances are small beside 1000.
            importance += LightRenderModeImportanceBias(light.lightRenderMode);
            job.entries.push_back(LightListEntry{li, importance});
            if (group >= 3)
                offscreenAdded = true;
        }
        // Most important first, ties in light order. The lists are short, so
        // an insertion sort beats std::stable_sort and its buffer allocation.
        LightListEntry* first = job.entries.data() + start;
        LightListEntry* last = job.entries.data() + job.entries.size();
        // The first entry is already in place, so sorting starts at the second. For an empty list
        // the start stays at first, which equals last, and the loop does not run.
        for (LightListEntry* i = first + (first != last ? 1 : 0); i < last; ++i)
        {
            LightListEntry e = *i;
            LightListEntry* j = i;
            for (; j > first && (j - 1)->importance < e.importance; --j)
                *j = *(j - 1);
            *j = e;
        }
        // Bit 31 shares the word with the offset, so a job's entry count has to stay below 2^31.
        job.offsets[size_t(k)] = start | (offscreenAdded ? kLightListOffscreenBit : 0u);
    }
}

// Runs as the combine step after the list jobs. Block ranges follow one another in node order, so
// appending job after job keeps the entries in the order of the offsets.
void CombineLists(void* userData)
{
    ListWork* work = static_cast<ListWork*>(userData);
    PerObjectLightLists& out = *work->out;
    size_t total = 0;
    for (int j = 0; j < work->jobCount; ++j)
        total += work->jobs[j].entries.size();
    out.entries.clear();
    out.entries.reserve(total);
    out.offsets.resize_uninitialized(size_t(work->p.nodeCount) + 1);
    for (int j = 0; j < work->jobCount; ++j)
    {
        ListJob& job = work->jobs[j];
        uint32_t base = uint32_t(out.entries.size());
        for (int k = 0; k < job.count; ++k)
        {
            uint32_t o = job.offsets[size_t(k)];
            // The flag is masked off before the base is added and put back afterwards. If job 0
            // produced 12 entries, offset 3 of job 1 becomes 15, with its flag unchanged.
            out.offsets[size_t(job.first + k)] = ((o & kLightListOffsetMask) + base) | (o & kLightListOffscreenBit);
        }
        for (const LightListEntry& e : job.entries)
            out.entries.push_back(e);
    }
    // One more offset than there are nodes, so that End also works for the last node.
    out.offsets[size_t(work->p.nodeCount)] = uint32_t(out.entries.size());
    // The jobs and their arrays belong to this record, so nothing may use it after this point.
    DeleteObjectWithLabel(work, kMemTempJobAlloc);
}
} // namespace

void SetLightListMaterialQueries(const LightListMaterialQueries& queries)
{
    g_Queries = queries;
}

float LightRenderModeImportanceBias(int renderMode)
{
    switch (renderMode)
    {
    case 1: return 1000.0f;
    case 2: return -1000.0f;
    default: return 0.0f;
    }
}

void SchedulePerObjectLightLists(const PerObjectLightListParameters& p, PerObjectLightLists& out, JobFence& fence)
{
    if (p.nodeCount <= 0 || p.lights == nullptr || p.lights->lights.empty())
        return;
    const int n = p.nodeCount;
    const int lightCount = int(p.lights->lights.size());

    // Which nodes get a list.
    out.hasList.resize_initialized((size_t(n) + 31) / 32, 0u);
    // The bits are complete before any job is scheduled, because ListJobFunc reads them through
    // NodeHasList.
    for (int i = 0; i < n; ++i)
    {
        bool get = true;
        if (p.renderingPath >= 2)
        {
            const RenderNode& node = p.nodes[i];
            get = false;
            for (int m = 0; m < node.materialCount && !get; ++m)
            {
                const RenderNodeMaterial& mat = node.materials[m];
                // One material that the deferred pass can't draw is enough, either because its
                // queue is above 2500 or because the pass is missing. On these paths a node
                // without materials gets no list.
                if (MaterialQueue(mat) > 2500 || !HasDeferredPass(mat, p.renderingPath))
                    get = true;
            }
        }
        if (get)
            out.hasList[size_t(i) >> 5] |= 1u << (i & 31);
    }

    ListWork* work = NewWithLabel<ListWork>(kMemTempJobAlloc);
    work->p = p;
    work->out = &out;
    // Indexed by light index, so the jobs can look a matrix up directly. Entries of other light
    // types stay identity and are not read.
    work->spotMatrices.resize_initialized(size_t(lightCount), Matrix4x4f::identity);
    for (int li = 0; li < lightCount; ++li)
    {
        const ActiveLight& light = p.lights->lights[size_t(li)];
        if (light.lightType != kLightSpot)
            continue;
        const SharedLightData& d = *light.lightData;
        float range = d.GetEffectiveRange();
        Matrix4x4f projection, flip, tmp;
        // The near distance scales with the range but has a floor: a range of 100 gives 0.001, a
        // range of 5 gives 0.0001. It therefore never reaches zero.
        projection.SetPerspectiveCotan(d.m_CotanHalfSpotAngle, std::max(range * 0.00001f, 0.0001f), range);
        flip.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, flip, tmp);
        MultiplyMatrices4x4(tmp, d.m_WorldToLight, work->spotMatrices[size_t(li)]);
    }
    // The product is taken in 64 bits, since nodes times lights can exceed an int. For 1000 nodes
    // and 8 lights there are 8000 pairs, c is 16 and perJob is 62. With more than 500 lights c can
    // exceed the node count, and perJob is then held at 1.
    int64_t pairs = int64_t(n) * lightCount;
    int c = int((pairs + 499) / 500);
    int perJob = std::max(1, n / std::max(c, 1));
    int jobCount = CalculateJobCount(n, perJob);
    BlockRange ranges[16];
    jobCount = ConfigureBlockRanges(ranges, n, jobCount);
    work->jobCount = jobCount;
    for (int j = 0; j < jobCount; ++j)
    {
        // The jobs point into the copy held by the work record, not at the caller's parameters,
        // which may be gone before the jobs run.
        work->jobs[j].p = &work->p;
        work->jobs[j].first = ranges[j].startIndex;
        work->jobs[j].count = ranges[j].rangeSize;
        work->jobs[j].spotMatrices = work->spotMatrices.data();
    }
    ScheduleJobForEach(fence, &ListJobFunc, work, jobCount, &CombineLists);
}

void BuildPerObjectLightLists(const PerObjectLightListParameters& parameters, PerObjectLightLists& out)
{
    JobFence fence;
    SchedulePerObjectLightLists(parameters, out, fence);
    SyncJobFence(fence);
}
