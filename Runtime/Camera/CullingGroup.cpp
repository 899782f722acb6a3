/*
 * Sorts bounding spheres into distance bands, tests them against a camera's planes and reports the
 * changes through an installed callback. CullGroups lays the spheres of all active groups end to
 * end in one index range, splits that range into jobs and waits for them. It then compares new and
 * previous state bytes, but only for groups that target the culling camera. Active groups sit in
 * one shared list, and each group stores its own position there. A finalizer only queues its group
 * under a lock; the queue is drained at the start of a cull, before any job holds group pointers.
 */
#include "Runtime/Camera/CullingGroup.h"

#include <mutex>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/SceneCulling.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const int kMinSpheresPerJob = 256;

// The function-local static is built on first use, so it does not depend on static initialisation
// order.
dynamic_array<CullingGroup*>& ActiveList()
{
    static dynamic_array<CullingGroup*> list(kMemDynamicArray);
    return list;
}

// Guards g_DeferredFrees alone; the active list has no lock and must be changed from one thread.
std::mutex g_DeferredLock;
std::vector<CullingGroup*> g_DeferredFrees;
CullingGroupEventSender g_Sender = nullptr;
void (*g_ReleaseHandle)(uint32_t) = nullptr;

// Bit flags: a group that needs both queries has kind 3.
enum QueryKind
{
    kQueryNone = 0,
    kQueryVisibility = 1,
    kQueryDistance = 2,
};

struct GroupJob
{
    CullingGroup* group;
    int kind;
    Vector3f reference;
    int firstSphere; // global index of the group's first sphere
};

struct CullingGroupJobData
{
    dynamic_array<GroupJob> groups{kMemTempJobAlloc};
    Plane planes[10];
    int planeCount = 0;
    int total = 0;
    int jobs = 1;
};

void EvaluateRange(const CullingGroupJobData& d, int first, int end)
{
    for (const GroupJob& g : d.groups)
    {
        CullingGroup& group = *g.group;
        const int count = group.GetSphereCount();
        // Converts the job's global range to this group's own indices. With groups of 300 and 500
        // spheres, a range of 256 to 512 covers spheres 256-299 of the first and 0-211 of the
        // second.
        const int lo = first > g.firstSphere ? first - g.firstSphere : 0;
        const int hi = end - g.firstSphere < count ? end - g.firstSphere : count;
        if (lo >= hi)
            continue;
        const float* spheres = group.spheres.data();
        uint8_t* states = group.states.data();
        const int thresholdCount = int(group.thresholds.size());
        // With nothing to compute, the band stays but a visible bit left by an earlier cull is
        // cleared.
        if (g.kind == kQueryNone)
            for (int i = lo; i < hi; ++i)
                states[i] &= 0x7f;
        // Runs before the visibility query because it overwrites the whole byte; in the other
        // order the visible bit would be lost.
        if (g.kind & kQueryDistance)
            for (int i = lo; i < hi; ++i)
            {
                const Vector3f c(spheres[4 * i], spheres[4 * i + 1], spheres[4 * i + 2]);
                const Vector3f v = c - g.reference;
                // A centre 15 away with radius 5 gives 225 - 25 = 200, which exceeds a threshold
                // of 100 but not one of 400, so the band is 1.
                const float t = Dot(v, v) - spheres[4 * i + 3] * spheres[4 * i + 3];
                int band = 0;
                for (int k = 0; k < thresholdCount; ++k)
                    band += t > group.thresholds[size_t(k)];
                states[i] = uint8_t(band);
            }
        if (g.kind & kQueryVisibility)
            MarkVisibleSpheres(spheres, lo, hi, d.planes, d.planeCount, states, 0x80, true);
        // With two thresholds, band 2 lies beyond the last one: the sphere loses its visible bit
        // but keeps its band number.
        if (!group.keepBeyondLastBand)
            for (int i = lo; i < hi; ++i)
                if ((states[i] & 0x7f) >= thresholdCount)
                    states[i] &= 0x7f;
    }
}

void CullingGroupJob(void* userData, unsigned index)
{
    const CullingGroupJobData& d = *static_cast<CullingGroupJobData*>(userData);
    // Each job works out the same split and takes its own block. The array size is why CullGroups
    // caps the job count at 16.
    BlockRange ranges[16];
    const int n = ConfigureBlockRanges(ranges, d.total, d.jobs);
    if (int(index) >= n)
        return;
    EvaluateRange(d, ranges[index].startIndex, ranges[index].startIndex + ranges[index].rangeSize);
}

// Deactivation comes first so the active list never keeps a pointer to freed memory. A handle of
// 0xffffffff means there is none to release.
void FreeGroup(CullingGroup* group)
{
    SetCullingGroupActive(*group, false);
    if (g_ReleaseHandle != nullptr)
    {
        if (group->managedHandle != 0xffffffffu)
            g_ReleaseHandle(group->managedHandle);
        if (group->secondHandle != 0xffffffffu)
            g_ReleaseHandle(group->secondHandle);
    }
    group->managedHandle = group->secondHandle = 0xffffffffu;
    DeleteObjectWithLabel(group, kMemCulling);
}

// The sender is called even for an empty batch, so it must accept a count of 0. Clearing leaves
// the array ready for the next batch.
void Send(CullingGroup& group, dynamic_array<CullingGroupEvent>& events)
{
    if (g_Sender != nullptr)
        g_Sender(group, events.data(), int(events.size()));
    events.clear();
}
} // namespace

// The three arrays must change size together, as the jobs index them by the same sphere number.
void CullingGroup::SetSphereCount(int count)
{
    spheres.resize_initialized(size_t(count) * 4, 0.0f);
    states.resize_initialized(size_t(count), 0);
    previousStates.resize_initialized(size_t(count), 0);
}

CullingGroup* CreateCullingGroup()
{
    return NewWithLabel<CullingGroup>(kMemCulling);
}

void SetCullingGroupActive(CullingGroup& group, bool on)
{
    dynamic_array<CullingGroup*>& list = ActiveList();
    if (on && group.index == -1)
    {
        group.index = int32_t(list.size());
        list.push_back(&group);
    }
    else if (!on && group.index != -1)
    {
        // Removal moves the last group into the gap: taking A out of A, B, C leaves C, B. The
        // group's own index is reset last, because when it is itself the last entry the line above
        // has just written to it.
        CullingGroup* last = list[list.size() - 1];
        list[size_t(group.index)] = last;
        last->index = group.index;
        list.resize_uninitialized(list.size() - 1);
        group.index = -1;
    }
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (group != nullptr)
        FreeGroup(group);
}

void CullingGroupFinalizerFailure(CullingGroup* group)
{
    WriteLogMessage("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This "
                    "will likely result in a crash.",
                    0, "", 0, kLogError);
    if (group == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_DeferredLock);
    g_DeferredFrees.push_back(group);
}

void ProcessDeferredCullingGroupFrees()
{
    // Swapping under the lock keeps it short, and the handle releaser then runs without the lock
    // held.
    std::vector<CullingGroup*> frees;
    {
        std::lock_guard<std::mutex> lock(g_DeferredLock);
        frees.swap(g_DeferredFrees);
    }
    for (CullingGroup* group : frees)
        FreeGroup(group);
}

int GetActiveCullingGroupCount()
{
    return int(ActiveList().size());
}

CullingGroup* GetActiveCullingGroup(int index)
{
    // The index is not checked and must be below GetActiveCullingGroupCount. Positions can change
    // whenever a group is deactivated.
    return ActiveList()[size_t(index)];
}

void CullGroups(int32_t camera, const Plane* planes, int planeCount, const Vector3f&)
{
    ProcessDeferredCullingGroupFrees();
    dynamic_array<CullingGroup*>& list = ActiveList();
    if (list.empty())
        return;
    CullingGroupJobData* d = NewWithLabel<CullingGroupJobData>(kMemTempJobAlloc);
    d->planeCount = planeCount < 10 ? planeCount : 10;
    for (int i = 0; i < d->planeCount; ++i)
        d->planes[i] = planes[i];
    for (CullingGroup* group : list)
    {
        GroupJob job;
        job.group = group;
        // Groups of other cameras still get their bands updated, but no visibility query.
        job.kind =
            (group->targetCamera == camera ? kQueryVisibility : 0) | (!group->thresholds.empty() ? kQueryDistance : 0);
        job.reference = group->fallbackPoint;
        if (job.kind & kQueryDistance)
        {
            // The fallback point is used when the id does not lead to a Transform.
            Object* o = DereferenceInstanceID(group->referenceTransform);
            if (o != nullptr && o->Is<Transform>())
                job.reference = static_cast<Transform*>(o)->GetPosition();
        }
        job.firstSphere = d->total;
        d->total += group->GetSphereCount();
        d->groups.push_back(job);
    }
    if (d->total > 0)
    {
        d->jobs = CalculateJobCount(d->total, kMinSpheresPerJob);
        if (d->jobs > 16)
            d->jobs = 16;
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &CullingGroupJob, d, d->jobs);
            // The jobs read d and write into the groups, so they must finish before d is deleted
            // and the states are compared.
            SyncJobFence(fence);
        }
        else
            for (int j = 0; j < d->jobs; ++j)
                CullingGroupJob(d, unsigned(j));
    }
    DeleteObjectWithLabel(d, kMemTempJobAlloc);

    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (size_t g = 0; g < list.size(); ++g)
    {
        CullingGroup& group = *list[g];
        if (group.targetCamera != camera)
            continue;
        const int n = group.GetSphereCount();
        // First batch: changed spheres that are visible now, such as 0x01 to 0x81. Storing the new
        // state here keeps them out of the second batch.
        for (int i = 0; i < n; ++i)
        {
            const uint8_t now = group.states[size_t(i)], before = group.previousStates[size_t(i)];
            if ((now & 0x80) && now != before)
            {
                events.push_back(CullingGroupEvent{i, before, now, {0, 0}});
                group.previousStates[size_t(i)] = now;
            }
        }
        Send(group, events);
        // Second batch: the remaining changes, all on spheres that are not visible now, such as
        // 0x81 to 0x02.
        for (int i = 0; i < n; ++i)
        {
            const uint8_t now = group.states[size_t(i)], before = group.previousStates[size_t(i)];
            if (now != before)
            {
                events.push_back(CullingGroupEvent{i, before, now, {0, 0}});
                group.previousStates[size_t(i)] = now;
            }
        }
        Send(group, events);
    }
}

// With no sender, changes are dropped but still recorded as seen, so a sender installed later does
// not receive them.
void SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    g_Sender = sender;
}

void SetCullingGroupHandleReleaser(void (*release)(uint32_t))
{
    g_ReleaseHandle = release;
}

void CleanupCullingGroups()
{
    // Must precede the clear, because freeing an active group uses its index into the list.
    ProcessDeferredCullingGroupFrees();
    ActiveList().clear();
}
