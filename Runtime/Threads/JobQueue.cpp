#include "Runtime/Threads/JobQueue.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicContainers.h"
#include "Runtime/Threads/AtomicTaggedPointer.h"
#include "Runtime/Threads/JobQueueCappedSemaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/threads/PlatformThread.h"

// Group life cycle, by the tag of its {jobs, tag} pair (T even):
//   {first job, T}      allocated or queued: nobody runs it yet
//   {waiters, T + 1}    claimed: its jobs are ready or attached; waiters are
//                       dependent job chains and sleeping main-thread waiters
//   {null, T + 2}       finished; its fence {group, T + 2} reads done from now
//                       on, also after the group is reused at T + 2
// `remaining` counts unfinished jobs (+1 for a completion function); bit 31
// is set while the group's handle sits in a queue, and the group returns to
// the free list only when the whole word reaches 0.

namespace
{
constexpr uint32_t kQueuedBit = 0x80000000u;
constexpr uint32_t kCountMask = 0x7FFFFFFFu;
constexpr uint32_t kFromQueueDecrement = 0x80000001u;
constexpr uintptr_t kFenceListTag = ~uintptr_t(0);

enum JobGroupType : int32_t
{
    kGroupWorkerQueue = 0,
    kGroupReadyAtOnce = 1,
    kGroupMainThread = 4,
};

union JobFunction
{
    JobFunc plain;
    JobForEachFunc indexed;
};

// One cache line per node: a node freed on one thread and taken on another
// moves one line, not two. Job nodes never pass through an AtomicQueue, so
// the node's payload slots are free: data[0] chains every node ever made,
// for the final clean-up.
struct alignas(64) JobInfo : AtomicNode
{
    JobFunction fn;
    void* userData;
    JobGroup* group;
    uint32_t index; // bit 31: indexed job

    JobInfo* NextAllocated() const { return static_cast<JobInfo*>(GetData(0)); }
};
static_assert(sizeof(JobInfo) == 64, "a job node is one cache line");

void SignalSemaphoreJob(void* semaphore);
} // namespace

// The first line holds what every schedule writes; the second what most
// schedules leave as it was (AllocGroup stores there only on a change, so
// that the line of a group recycled on another thread stays shared).
struct alignas(64) JobGroup
{
    AtomicTaggedPointer jobsAndTag;
    uint32_t remaining;
    int32_t type; // read by stale fences too: atomic
    JobInfo* lastJob;
    AtomicNode* handle;
    alignas(64) JobFunc completionFn;
    void* completionData;
    JobGroup* dependency;
    uintptr_t dependencyTag;
    // Indexed groups: a few runner jobs take the indices from nextIndex in
    // chunks, instead of one job node per index going through the ready
    // stack and the free list (each of those a contended compare-and-swap).
    // indexCount 0: the group's jobs are ordinary nodes.
    uint32_t indexCount;
    uint32_t indexChunk;
    JobGroup* allocated; // every group ever made, for the final clean-up
    alignas(64) uint32_t nextIndex; // its own line: runners bump it
};

class JobQueue
{
public:
    explicit JobQueue(uint32_t count) : workerCount(count), idleSemaphore(count) {}
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    AtomicStack* readyJobs = nullptr;
    AtomicQueue* workerGroups = nullptr;
    AtomicQueue* mainThreadGroups = nullptr;
    JobGroup* rootGroup = nullptr;
    uintptr_t rootFenceTag = 0;
    uint32_t workerCount;
    Thread* workers = nullptr;
    int32_t quitMode = 0; // 0 running, 1 stop now, 2 stop when no work is left
    const char* name = "Zazav Job System";
    const char* workerName = "Worker Thread";
    int scheduleFlags = 0; // added to every job scheduled on a further queue
    // Pending jobs (handed to workers, not yet started) are kept as two
    // counts whose difference they are: schedules add to one, starts to the
    // other, so that the scheduling thread and the workers do not take one
    // cache line from each other on every job. A worker counts its starts on
    // a line of its own; other threads share one count. Only an idle worker
    // deciding whether to sleep reads them all.
    alignas(64) uint32_t scheduledJobs = 0;
    alignas(64) uint32_t startedElsewhere = 0;
    struct alignas(64) StartCount
    {
        uint32_t value = 0;
        JobQueue* queue = nullptr; // the worker's start argument
    };
    StartCount* startedByWorker = nullptr;
    alignas(64) int32_t activeWorkers = 0;
    alignas(64) CappedSemaphore idleSemaphore;
};

namespace
{
JobQueue* g_JobQueue = nullptr;
// Shared by every queue: created with the first, drained with the last
// (queues are created and destroyed on one thread). Stacks of full
// magazines of free group handles and job nodes (below).
AtomicStack* g_FreeGroups = nullptr;
AtomicStack* g_FreeJobs = nullptr;
int g_QueueCount = 0;
// The start count of the worker running on this thread, when it is one.
thread_local JobQueue* t_WorkerQueue = nullptr;
thread_local uint32_t* t_WorkerStarts = nullptr;

void CountScheduled(JobQueue* q, int32_t n)
{
    __atomic_add_fetch(&q->scheduledJobs, uint32_t(n), __ATOMIC_SEQ_CST);
}

void CountStarted(JobQueue* q)
{
    if (t_WorkerQueue == q)
        __atomic_store_n(t_WorkerStarts, __atomic_load_n(t_WorkerStarts, __ATOMIC_RELAXED) + 1, __ATOMIC_RELEASE);
    else
        __atomic_add_fetch(&q->startedElsewhere, 1u, __ATOMIC_SEQ_CST);
}

// Starts are read before schedules, so that a start is never counted
// without its schedule (which would make the difference negative).
int32_t PendingJobs(JobQueue* q)
{
    uint32_t started = __atomic_load_n(&q->startedElsewhere, __ATOMIC_SEQ_CST);
    for (uint32_t i = 0; i < q->workerCount; ++i)
        started += __atomic_load_n(&q->startedByWorker[i].value, __ATOMIC_ACQUIRE);
    uint32_t scheduled = __atomic_load_n(&q->scheduledJobs, __ATOMIC_SEQ_CST);
    return int32_t(scheduled - started);
}

// Every node and group made since the free lists were created: the clean-up
// frees them from here, wherever they sit.
JobInfo* g_AllJobs = nullptr;
AtomicNode* g_SpareHandles = nullptr; // dummies of destroyed queues, through data[1]
JobGroup* g_AllGroups = nullptr;
// Changes whenever the free lists are created anew; a thread's cache from
// an earlier generation was freed with its queue and is dropped unread.
uint32_t g_FreeListGeneration = 0;

// Free nodes travel between threads in magazines: arrays of up to
// kMagazineSize nodes. Each thread fills one with what it frees and hands it
// to the shared stack when full, and takes one full magazine when it runs
// out. A compare-and-swap on a shared stack per job and per group is what
// kept the scheduling thread and the workers waiting on each other; and
// unlike a linked chain, an array names the nodes ahead, so the lines of
// the next few (last written on other threads) are fetched in parallel
// rather than one miss after another. No thread holds more than two
// magazines per kind, so a thread that comes and goes strands no more than
// that while it lives.
const int kMagazineSize = 32;
// Nodes fetched ahead when taking: the node (distance kFetchAhead), and for
// group handles the group a little later, once the handle's line is in.
const int kFetchAhead = 4;
const int kFetchGroupAhead = 2;

struct alignas(64) Magazine : AtomicNode
{
    uint32_t count = 0;
    Magazine* allocated = nullptr; // every magazine ever made
    AtomicNode* items[kMagazineSize];
};

AtomicStack* g_EmptyMagazines = nullptr;
Magazine* g_AllMagazines = nullptr;

struct LocalFreeList
{
    Magazine* filling = nullptr; // what this thread frees goes here
    Magazine* taking = nullptr;  // a full one taken from the shared stack
};

struct LocalFreeLists
{
    LocalFreeList jobs;
    LocalFreeList groups;
    uint32_t generation = 0;
};
thread_local LocalFreeLists t_Free;

LocalFreeLists& LocalFree()
{
    uint32_t generation = __atomic_load_n(&g_FreeListGeneration, __ATOMIC_ACQUIRE);
    if (t_Free.generation != generation)
    {
        t_Free = LocalFreeLists();
        t_Free.generation = generation;
    }
    return t_Free;
}

void PushMagazine(Magazine* m, AtomicStack* shared)
{
    if (m == nullptr)
        return;
    if (m->count == 0)
        g_EmptyMagazines->Push(m);
    else
        shared->Push(m);
}

// A thread gives its magazines back when it ends, so that threads coming
// and going do not strand nodes.
struct LocalFreeListsAtExit
{
    ~LocalFreeListsAtExit()
    {
        if (t_Free.generation != __atomic_load_n(&g_FreeListGeneration, __ATOMIC_ACQUIRE) || g_FreeJobs == nullptr)
            return;
        for (auto [local, shared] : {std::pair{&t_Free.jobs, g_FreeJobs}, std::pair{&t_Free.groups, g_FreeGroups}})
        {
            PushMagazine(local->filling, shared);
            PushMagazine(local->taking, shared);
        }
        t_Free = LocalFreeLists();
    }
};
thread_local LocalFreeListsAtExit t_FreeAtExit;

Magazine* NewEmptyMagazine()
{
    if (AtomicNode* n = g_EmptyMagazines->Pop())
        return static_cast<Magazine*>(n);
    void* p = AllocateAligned(sizeof(Magazine), alignof(Magazine), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    Magazine* m = new (p) Magazine();
    m->allocated = __atomic_load_n(&g_AllMagazines, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&g_AllMagazines, &m->allocated, m, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
    {
    }
    return m;
}

// Asks for the line in a state that lets this thread write it: the nodes
// were last written on another thread, and a plain prefetch would bring a
// shared copy that the first store must then take over again. (GCC emits
// the write hint only with -mprfchw; the instruction is a no-op on x86
// processors without it.)
inline void PrefetchForWrite(const void* p)
{
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// The nodes this thread freed itself come first (their lines are here);
// then a full magazine from the shared stack, fetched ahead as it is used.
AtomicNode* TakeLocal(LocalFreeList& local, AtomicStack* shared, bool fetchGroup)
{
    if (Magazine* f = local.filling; f != nullptr && f->count != 0)
        return f->items[--f->count];
    Magazine* m = local.taking;
    if (m == nullptr || m->count == 0)
    {
        static_cast<void>(&t_FreeAtExit); // registers the thread's hand-back
        AtomicNode* full = shared->Pop();
        if (full == nullptr)
            return nullptr;
        if (m != nullptr)
            g_EmptyMagazines->Push(m);
        m = static_cast<Magazine*>(full);
        local.taking = m;
        for (uint32_t i = 1; i < kFetchAhead && i <= m->count; ++i)
            PrefetchForWrite(m->items[m->count - i]);
        if (fetchGroup && m->count >= 2)
            PrefetchForWrite(m->items[m->count - 2]->GetData(0));
    }
    const uint32_t k = --m->count;
    if (k >= kFetchAhead)
        PrefetchForWrite(m->items[k - kFetchAhead]);
    if (fetchGroup && k >= kFetchGroupAhead)
        PrefetchForWrite(m->items[k - kFetchGroupAhead]->GetData(0));
    return m->items[k];
}

void FlushLocal(LocalFreeList& local, AtomicStack* shared)
{
    if (local.filling != nullptr && local.filling->count != 0)
    {
        shared->Push(local.filling);
        local.filling = nullptr;
    }
}

// A part-filled magazine from the shared stack, to fill up before an empty
// one is taken: an idle thread hands its part-filled magazine back, and
// without this each hand-back would leave one magazine holding a few nodes
// for good while the freeing threads keep asking for (and making) new empty
// ones.
Magazine* TakePartFilled(AtomicStack* shared)
{
    AtomicNode* n = shared->Pop();
    if (n == nullptr)
        return nullptr;
    Magazine* m = static_cast<Magazine*>(n);
    if (m->count < kMagazineSize)
        return m;
    shared->Push(m);
    return nullptr;
}

void PutLocal(LocalFreeList& local, AtomicNode* n, AtomicStack* shared)
{
    Magazine* f = local.filling;
    if (f == nullptr)
    {
        static_cast<void>(&t_FreeAtExit);
        f = TakePartFilled(shared);
        if (f == nullptr)
            f = NewEmptyMagazine();
        local.filling = f;
    }
    f->items[f->count++] = n;
    if (f->count == kMagazineSize)
    {
        shared->Push(f);
        local.filling = nullptr;
    }
}

// An idle thread hands what it kept back to the others.
void FlushLocalFreeLists()
{
    LocalFreeLists& local = LocalFree();
    FlushLocal(local.jobs, g_FreeJobs);
    FlushLocal(local.groups, g_FreeGroups);
}

JobQueue* Queue()
{
    return __atomic_load_n(&g_JobQueue, __ATOMIC_ACQUIRE);
}

int32_t LoadType(const JobGroup* g)
{
    return __atomic_load_n(&g->type, __ATOMIC_RELAXED);
}

uintptr_t LoadTag(const JobGroup* g)
{
    return AtomicLoadTag(&g->jobsAndTag);
}

bool IsDoneTag(uintptr_t tag, uintptr_t fenceTag)
{
    return tag != fenceTag - 2 && tag != fenceTag - 1;
}

// Done: the finisher publishes with a 16-byte exchange (a full barrier), so
// an acquire load of the tag that sees the new tag sees the group's results
// too, on x86 and on ARM alike. ThreadSanitizer models only accesses of the
// same size: there the pair is read whole (a locked instruction that takes
// the group's line from the finisher, which the waiter otherwise saves).
bool IsGroupDone(JobGroup* g, uintptr_t fenceTag)
{
    if (!IsDoneTag(LoadTag(g), fenceTag))
        return false;
#if defined(ZZ_TSAN_BUILD)
    return IsDoneTag(AtomicLoad(&g->jobsAndTag).tag, fenceTag);
#else
    return true;
#endif
}

// Checks for work an idle thread makes before it sleeps (some tens of
// microseconds in all); between two checks it pauses a little, so that
// idle threads do not keep taking the queues' cache lines from the thread
// that fills them.
const int kIdleSpins = 500;

// A worker that lost the queue's head to another thread pauses a random
// number of times below kBackoffPauses << losses (at most kBackoffDoublings
// doublings, about 20 us): with seven idle workers every queued group
// otherwise sets all of them fighting for the head's line, and 1,000 small
// jobs took three times as long. Measured on 8 threads, windows from 64
// pauses up to 1,024 gave about 2.9x a task group's time, from 256 up to
// 1,024 about 2.4x.
const uint32_t kBackoffPauses = 256;
const int kBackoffDoublings = 2;

// Now and then the spinning thread gives its processor away: on a busy
// device the thread it waits for may be the one that cannot run.
void IdlePause(int spin)
{
    if ((spin & 31) == 31)
    {
        PlatformThreadYield();
        return;
    }
    for (int i = 0; i < 16; ++i)
        PlatformCpuPause();
}

void Yield()
{
    ThreadSleep(0);
}

void Wake(JobQueue* q, int32_t n)
{
    if (n > 0)
        q->idleSemaphore.Signal(n < int32_t(q->workerCount) ? n : int32_t(q->workerCount));
}

JobInfo* MakeJobNode()
{
    void* p = AllocateAligned(sizeof(JobInfo), alignof(JobInfo), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    JobInfo* made = new (p) JobInfo();
    JobInfo* before = __atomic_load_n(&g_AllJobs, __ATOMIC_RELAXED);
    do
        made->SetData(0, before);
    while (!__atomic_compare_exchange_n(&g_AllJobs, &before, made, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED));
    return made;
}

AtomicNode* MakeGroupHandle()
{
    // A line of its own: the handle is written by whichever thread
    // holds the group, and must not share a line with another group's.
    void* hp = AllocateAligned(64, 64, kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    AtomicNode* h = new (hp) AtomicNode();
    void* gp = AllocateAligned(sizeof(JobGroup), alignof(JobGroup), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(gp, 0, sizeof(JobGroup));
    JobGroup* g = static_cast<JobGroup*>(gp);
    h->SetData(0, g);
    g->handle = h;
    g->allocated = __atomic_load_n(&g_AllGroups, __ATOMIC_RELAXED);
    while (!__atomic_compare_exchange_n(&g_AllGroups, &g->allocated, g, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
    {
    }
    return h;
}

// Nodes freed on a thread wait in its part-filled magazine, so the free
// lists only stop growing once every thread's slack is covered: made up
// front, steady frames find the nodes they need.
void PrewarmFreeLists(uint32_t workerCount)
{
    const uint32_t magazines = std::min<uint32_t>(2 * (workerCount + 2), 64);
    for (uint32_t m = 0; m < magazines; ++m)
    {
        Magazine* jobs = NewEmptyMagazine();
        for (int i = 0; i < kMagazineSize; ++i)
            jobs->items[i] = MakeJobNode();
        jobs->count = kMagazineSize;
        g_FreeJobs->Push(jobs);
        Magazine* groups = NewEmptyMagazine();
        for (int i = 0; i < kMagazineSize; ++i)
            groups->items[i] = MakeGroupHandle();
        groups->count = kMagazineSize;
        g_FreeGroups->Push(groups);
    }
    // And empty magazines for the threads that free them to fill.
    for (uint32_t m = 0; m < 2 * magazines; ++m)
    {
        void* p = AllocateAligned(sizeof(Magazine), alignof(Magazine), kMemThread, kAllocateOptionNone, __FILE__, __LINE__);
        Magazine* e = new (p) Magazine();
        e->allocated = __atomic_load_n(&g_AllMagazines, __ATOMIC_RELAXED);
        while (!__atomic_compare_exchange_n(&g_AllMagazines, &e->allocated, e, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
        {
        }
        g_EmptyMagazines->Push(e);
    }
}

JobInfo* AllocJob()
{
    AtomicNode* n = TakeLocal(LocalFree().jobs, g_FreeJobs, false);
    if (n == nullptr)
        n = MakeJobNode();
    JobInfo* j = static_cast<JobInfo*>(n);
    j->Link(nullptr);
    return j;
}

void FreeJob(JobInfo* j)
{
    PutLocal(LocalFree().jobs, j, g_FreeJobs);
}

// A store that leaves the line alone when the value is there already.
template <typename T>
void StoreIfChanged(T& field, T value)
{
    if (field != value)
        field = value;
}

// A group with `jobCount` chained job nodes (fn and userData still to fill).
JobGroup* AllocGroup(int jobCount, JobGroup* dependency, uintptr_t dependencyTag)
{
    AtomicNode* h = TakeLocal(LocalFree().groups, g_FreeGroups, true);
    JobGroup* g;
    if (h == nullptr)
        h = MakeGroupHandle();
    g = static_cast<JobGroup*>(h->GetData(0));
    h->Link(nullptr);
    g->handle = h;
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobInfo* j = AllocJob();
        j->group = g;
        j->index = 0;
        if (last != nullptr)
            last->Link(j);
        else
            first = j;
        last = j;
    }
    __atomic_store_n(&g->remaining, uint32_t(jobCount), __ATOMIC_RELAXED);
    __atomic_store_n(&g->type, int32_t(kGroupWorkerQueue), __ATOMIC_RELAXED);
    g->lastJob = last;
    StoreIfChanged(g->completionFn, JobFunc(nullptr));
    StoreIfChanged(g->completionData, static_cast<void*>(nullptr));
    StoreIfChanged(g->dependency, dependency);
    StoreIfChanged(g->dependencyTag, dependencyTag);
    StoreIfChanged(g->indexCount, 0u);
    StoreIfChanged(g->indexChunk, 0u);
    // The tag stays; until the group is scheduled only this thread changes
    // the pair (stale fences only read its tag).
    AtomicStorePointer(&g->jobsAndTag, first);
    return g;
}

JobInfo* FirstJob(JobGroup* g)
{
    return static_cast<JobInfo*>(AtomicLoadPointer(&g->jobsAndTag));
}

// A group of one plain job.
JobGroup* AllocSingleJobGroup(JobFunc fn, void* userData, JobGroup* dependency, uintptr_t dependencyTag)
{
    JobGroup* g = AllocGroup(1, dependency, dependencyTag);
    JobInfo* j = FirstJob(g);
    j->fn.plain = fn;
    j->userData = userData;
    return g;
}

bool HasRealDependency(JobQueue* q, const JobGroup* g)
{
    return g->dependency != nullptr && g->dependency != q->rootGroup;
}

void ExecuteJob(JobQueue* q, JobInfo* job, uintptr_t completedTag, uint32_t decrement);
bool ExecuteMainThreadJobOn(JobQueue* q);

void RecycleGroup(JobGroup* g)
{
    PutLocal(LocalFree().groups, g->handle, g_FreeGroups);
}

// Clears the in-queue bit; the one who brings the word to 0 recycles.
void ClearQueuedBit(JobGroup* g)
{
    uint32_t r = __atomic_and_fetch(&g->remaining, kCountMask, __ATOMIC_SEQ_CST);
    if (r != 0)
        return;
    // The finisher may still be between its last count and its tag exchange.
    while ((AtomicLoad(&g->jobsAndTag).tag & 1) != 0)
        Yield();
    RecycleGroup(g);
}

// Hands first ... last to run after group d (at fence tag dTag) is done,
// walking down d's own dependencies when d is still queued.
void AttachJobs(JobQueue* q, JobInfo* first, JobInfo* last, JobGroup* d, uintptr_t dTag)
{
    for (;;)
    {
        if (d == nullptr || d == q->rootGroup)
            break;
        AtomicTaggedPointer seen = AtomicLoad(&d->jobsAndTag);
        if (seen.tag == dTag - 2)
        {
            // A main-thread group is never claimed off the main thread: the
            // jobs wait for it when they run.
            if (LoadType(d) == kGroupMainThread || seen.pointer == nullptr)
                break;
            // Claim d and make our chain its waiter list in one step; then
            // d's own jobs go on down d's dependency.
            last->Link(nullptr);
            AtomicTaggedPointer expected = seen;
            if (AtomicCompareExchange(&d->jobsAndTag, &expected, AtomicTaggedPointer{first, dTag - 1}))
            {
                first = static_cast<JobInfo*>(seen.pointer);
                last = d->lastJob;
                JobGroup* next = d->dependency;
                dTag = d->dependencyTag;
                d = next;
            }
            continue;
        }
        if (seen.tag == dTag - 1)
        {
            last->Link(static_cast<AtomicNode*>(seen.pointer));
            AtomicTaggedPointer expected = seen;
            if (AtomicCompareExchange(&d->jobsAndTag, &expected, AtomicTaggedPointer{first, dTag - 1}))
                return;
            continue;
        }
        break; // d is done
    }
    q->readyJobs->PushAll(first, last);
}

// Claims a group that sits at {first, tag}. False when someone else did.
bool ClaimGroup(JobQueue* q, JobGroup* g, JobInfo* first, uintptr_t tag, uint32_t decrement, bool runFirst)
{
    AtomicTaggedPointer expected = {first, tag};
    if (!AtomicCompareExchange(&g->jobsAndTag, &expected, AtomicTaggedPointer{nullptr, tag + 1}))
        return false;
    JobInfo* last = g->lastJob;
    if (HasRealDependency(q, g))
        AttachJobs(q, first, last, g->dependency, g->dependencyTag);
    else if (runFirst)
    {
        if (first != last)
            q->readyJobs->PushAll(static_cast<JobInfo*>(first->Next()), last);
        ExecuteJob(q, first, tag + 2, decrement);
        return true;
    }
    else
        q->readyJobs->PushAll(first, last);
    if ((decrement & kQueuedBit) != 0)
        ClearQueuedBit(g);
    return true;
}

bool RunOneReadyJob(JobQueue* q)
{
    JobInfo* j = static_cast<JobInfo*>(q->readyJobs->Pop());
    if (j == nullptr)
        return false;
    // The group of a ready job is claimed (odd tag).
    ExecuteJob(q, j, (LoadTag(j->group) | 1) + 1, 1);
    return true;
}

void ClaimDequeuedGroup(JobQueue* q, AtomicNode* h);

bool ClaimQueuedGroup(JobQueue* q)
{
    AtomicNode* h = q->workerGroups->Dequeue();
    if (h == nullptr)
        return false;
    ClaimDequeuedGroup(q, h);
    return true;
}

void ClaimDequeuedGroup(JobQueue* q, AtomicNode* h)
{
    JobGroup* g = static_cast<JobGroup*>(h->GetData(0));
    g->handle = h;
    // A guess from two plain loads: the claim's compare-and-swap checks it,
    // and only a failed one pays for reading the pair whole (a locked
    // instruction on the group's line).
    AtomicTaggedPointer seen = {AtomicLoadPointer(&g->jobsAndTag), AtomicLoadTag(&g->jobsAndTag)};
    for (;;)
    {
        if ((seen.tag & 1) != 0 || seen.pointer == nullptr)
            break;
        if (ClaimGroup(q, g, static_cast<JobInfo*>(seen.pointer), seen.tag, kFromQueueDecrement, true))
            return;
        AtomicTaggedPointer now = AtomicLoad(&g->jobsAndTag);
        if (now.pointer == seen.pointer && now.tag == seen.tag)
            break;
        seen = now;
    }
    ClearQueuedBit(g); // someone claimed it first
}

void ReleaseWaiters(JobQueue* q, JobInfo* list)
{
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    int32_t count = 0;
    while (list != nullptr)
    {
        JobInfo* next = static_cast<JobInfo*>(list->Next());
        if (list->fn.plain == SignalSemaphoreJob)
        {
            Semaphore* s = static_cast<Semaphore*>(list->userData);
            FreeJob(list);
            s->Signal();
        }
        else
        {
            list->Link(nullptr);
            if (last != nullptr)
                last->Link(list);
            else
                first = list;
            last = list;
            ++count;
        }
        list = next;
    }
    if (first != nullptr)
    {
        q->readyJobs->PushAll(first, last);
        Wake(q, count);
    }
}

void WaitForDependency(JobQueue* q, JobGroup* d, uintptr_t dTag)
{
    for (;;)
    {
        if (IsGroupDone(d, dTag))
            return;
        uintptr_t tag = LoadTag(d);
        if (tag == dTag - 2)
        {
            if (LoadType(d) == kGroupMainThread)
            {
                if (!(CurrentThreadIsMainThread() && ExecuteMainThreadJobOn(q)) && !RunOneReadyJob(q))
                    Yield();
                continue;
            }
            AtomicTaggedPointer seen = AtomicLoad(&d->jobsAndTag);
            if (seen.tag == dTag - 2 && seen.pointer != nullptr)
                ClaimGroup(q, d, static_cast<JobInfo*>(seen.pointer), seen.tag, 1, true);
            continue;
        }
        if (!RunOneReadyJob(q))
            Yield();
    }
}

// A runner of an indexed group: claims chunks of indices until none is
// left. Every index is handed out exactly once by the atomic add; the
// results reach the waiter through the runner's count on `remaining`.
void RunIndices(JobGroup* g, JobForEachFunc fn, void* userData)
{
    const uint32_t count = g->indexCount;
    const uint32_t chunk = g->indexChunk;
    for (;;)
    {
        uint32_t begin = __atomic_fetch_add(&g->nextIndex, chunk, __ATOMIC_RELAXED);
        if (begin >= count)
            return;
        uint32_t end = count - begin > chunk ? begin + chunk : count;
        for (uint32_t i = begin; i < end; ++i)
            fn(userData, i);
    }
}

void ExecuteJob(JobQueue* q, JobInfo* job, uintptr_t completedTag, uint32_t decrement)
{
    JobGroup* g = job->group;
    if (LoadType(g) != kGroupMainThread)
        CountStarted(q);
    if (HasRealDependency(q, g))
        WaitForDependency(q, g->dependency, g->dependencyTag);

    if (g->indexCount != 0)
        RunIndices(g, job->fn.indexed, job->userData);
    else if ((job->index & kQueuedBit) != 0)
        job->fn.indexed(job->userData, job->index & kCountMask);
    else
        job->fn.plain(job->userData);

    // Read before the count drops: once it does, the last job may finish the
    // group elsewhere and the group be handed out again.
    const JobFunc completionFn = g->completionFn;
    uint32_t r = __atomic_sub_fetch(&g->remaining, decrement, __ATOMIC_SEQ_CST);
    if ((r & kCountMask) == 1 && completionFn != nullptr)
    {
        completionFn(g->completionData);
        r = __atomic_sub_fetch(&g->remaining, 1, __ATOMIC_SEQ_CST);
    }
    if ((r & kCountMask) == 0)
    {
        JobInfo* waiters = static_cast<JobInfo*>(AtomicExchangeTag(&g->jobsAndTag, completedTag));
        ReleaseWaiters(q, waiters);
        if (r == 0)
            RecycleGroup(g);
    }
    FreeJob(job);
}

bool ExecuteMainThreadJobOn(JobQueue* q)
{
    AtomicNode* h = q->mainThreadGroups->Dequeue();
    if (h == nullptr)
        return false;
    JobGroup* g = static_cast<JobGroup*>(h->GetData(0));
    g->handle = h;
    AtomicTaggedPointer seen = AtomicLoad(&g->jobsAndTag);
    AtomicStore(&g->jobsAndTag, nullptr, seen.tag);
    ExecuteJob(q, static_cast<JobInfo*>(seen.pointer), seen.tag + 2, kFromQueueDecrement);
    return true;
}

// Hands a prepared group over; answers its fence.
JobFence ScheduleGroup(JobQueue* q, JobGroup* g, int32_t type)
{
    uintptr_t tag = LoadTag(g);
    JobFence fence;
    fence.group = g;
    fence.fenceTag = tag + 2;
    __atomic_store_n(&g->type, type, __ATOMIC_RELAXED);
    if (type == kGroupMainThread)
    {
        __atomic_or_fetch(&g->remaining, kQueuedBit, __ATOMIC_SEQ_CST);
        q->mainThreadGroups->Enqueue(g->handle);
        return fence;
    }
    int32_t n = int32_t(__atomic_load_n(&g->remaining, __ATOMIC_RELAXED) & kCountMask) -
                (g->completionFn != nullptr ? 1 : 0);
    CountScheduled(q, n);
    if (type == kGroupReadyAtOnce)
    {
        JobInfo* first = FirstJob(g);
        JobInfo* last = g->lastJob;
        bool depends = HasRealDependency(q, g);
        JobGroup* d = g->dependency;
        uintptr_t dTag = g->dependencyTag;
        AtomicStore(&g->jobsAndTag, nullptr, tag + 1);
        if (depends)
            AttachJobs(q, first, last, d, dTag);
        else
            q->readyJobs->PushAll(first, last);
    }
    else
    {
        // Not handed out yet: nobody else touches the count.
        __atomic_store_n(&g->remaining, __atomic_load_n(&g->remaining, __ATOMIC_RELAXED) | kQueuedBit,
                         __ATOMIC_RELAXED);
        q->workerGroups->Enqueue(g->handle);
    }
    Wake(q, n);
    return fence;
}

void ResolveDependency(JobQueue* q, const JobFence& dependsOn, int flags, JobGroup*& d, uintptr_t& dTag)
{
    if (!dependsOn.IsEmpty())
    {
        d = dependsOn.group;
        dTag = dependsOn.fenceTag;
    }
    else if ((flags & kJobNoDependency) != 0)
    {
        d = nullptr;
        dTag = 0;
    }
    else
    {
        d = q->rootGroup;
        dTag = q->rootFenceTag;
    }
}

int32_t TypeFromFlags(int flags)
{
    return (flags & kJobReadyAtOnce) != 0 ? kGroupReadyAtOnce : kGroupWorkerQueue;
}

void SignalSemaphoreJob(void* semaphore)
{
    static_cast<Semaphore*>(semaphore)->Signal();
}

// The main thread sleeps on its own semaphore as a waiter of the group.
void SleepUntilGroupDone(JobQueue* q, JobGroup* g, uintptr_t fenceTag)
{
    static thread_local Semaphore s_WaitSemaphore;
    JobInfo* waiter = AllocJob();
    waiter->fn.plain = SignalSemaphoreJob;
    waiter->userData = &s_WaitSemaphore;
    waiter->index = 0;
    waiter->group = nullptr;
    for (;;)
    {
        AtomicTaggedPointer seen = AtomicLoad(&g->jobsAndTag);
        if (seen.tag == fenceTag - 1)
        {
            waiter->Link(static_cast<AtomicNode*>(seen.pointer));
            AtomicTaggedPointer expected = seen;
            if (AtomicCompareExchange(&g->jobsAndTag, &expected, AtomicTaggedPointer{waiter, fenceTag - 1}))
            {
                s_WaitSemaphore.WaitForSignal();
                return;
            }
            continue;
        }
        if (seen.tag == fenceTag - 2)
        {
            if (seen.pointer != nullptr)
                ClaimGroup(q, g, static_cast<JobInfo*>(seen.pointer), seen.tag, 1, false);
            continue;
        }
        FreeJob(waiter);
        return;
    }
}

// 32 bytes of header, then `capacity` fences of 16 bytes.
struct FenceList
{
    uint32_t capacity;
    uint32_t count;
    uint64_t reserved[3];

    JobFence* Entries() { return reinterpret_cast<JobFence*>(reinterpret_cast<char*>(this) + 32); }
};
static_assert(sizeof(FenceList) == 32 && sizeof(JobFence) == 16, "fence list layout");

size_t FenceListBytes(uint32_t capacity)
{
    return 16 * size_t(capacity) + 32;
}

void SyncFenceList(FenceList* list);

// Groups a waiter takes from the queue's head before it claims its own
// still-queued group directly (older groups run first, as the queue's
// order has it, but a group deep in the queue does not wait for all).
const int kWaitFromQueueHead = 16;

void SyncImpl(const JobFence& fence)
{
    JobGroup* g = fence.group;
    if (g == nullptr)
        return;
    if (fence.fenceTag == kFenceListTag)
    {
        SyncFenceList(reinterpret_cast<FenceList*>(g));
        return;
    }
    JobQueue* q = Queue();
    if (q == nullptr)
        return;
    const uintptr_t ft = fence.fenceTag;
    const bool mainThread = CurrentThreadIsMainThread();
    int spins = 0;
    int fromQueue = 0;
    for (;;)
    {
        if (IsGroupDone(g, ft))
            return;
        uintptr_t tag = LoadTag(g);
        if (LoadType(g) == kGroupMainThread)
        {
            if (!(mainThread && ExecuteMainThreadJobOn(q)) && !RunOneReadyJob(q))
                Yield();
            continue;
        }
        if (tag == ft - 2)
        {
            // Still queued: take groups from the head of the queue first, as
            // a worker would. Claimed out of turn, the group would leave its
            // handle in the queue for a worker to dequeue for nothing; a
            // thread that schedules and waits faster than the workers
            // dequeue would then grow the queue (and the node pool) without
            // end.
            if (fromQueue < kWaitFromQueueHead && ClaimQueuedGroup(q))
            {
                ++fromQueue;
                continue;
            }
            AtomicTaggedPointer seen = AtomicLoad(&g->jobsAndTag);
            if (seen.tag == ft - 2 && seen.pointer != nullptr)
                ClaimGroup(q, g, static_cast<JobInfo*>(seen.pointer), seen.tag, 1, true);
            continue;
        }
        if (RunOneReadyJob(q))
            continue;
        // A job of this group may wait for a main-thread job: run those
        // before sleeping, or the two would wait for each other.
        if (mainThread && ExecuteMainThreadJobOn(q))
            continue;
        // The group's last jobs are usually running on workers: waiting a
        // little saves the sleep and the wake-up.
        if (mainThread && spins < kIdleSpins)
        {
            IdlePause(spins++);
            continue;
        }
        if (mainThread)
            SleepUntilGroupDone(q, g, ft);
        else
            Yield();
    }
}

void SyncFenceList(FenceList* list)
{
    for (uint32_t i = 0; i < list->count; ++i)
        SyncImpl(list->Entries()[i]);
    FreeWithLabel(list, kMemTempJobAlloc);
}

void CombineFenceListJob(void* userData)
{
    SyncFenceList(static_cast<FenceList*>(userData));
}

void* WorkerLoop(void* userData)
{
    JobQueue::StartCount* starts = static_cast<JobQueue::StartCount*>(userData);
    JobQueue* q = starts->queue;
    t_WorkerQueue = q;
    t_WorkerStarts = &starts->value;
    __atomic_add_fetch(&q->activeWorkers, 1, __ATOMIC_SEQ_CST);
    int idleSpins = 0;
    int losses = 0;
    uint32_t random = 0x9e3779b9u ^ uint32_t(uintptr_t(&idleSpins) >> 6);
    while (__atomic_load_n(&q->quitMode, __ATOMIC_SEQ_CST) != 1)
    {
        if (RunOneReadyJob(q))
        {
            idleSpins = 0;
            continue;
        }
        bool lost = false;
        if (AtomicNode* h = q->workerGroups->TryDequeue(&lost))
        {
            ClaimDequeuedGroup(q, h);
            idleSpins = 0;
            losses = 0;
            continue;
        }
        if (lost)
        {
            // Idle workers all see a group the moment it is queued; those
            // that lost the head wait a random while, growing with each
            // loss, so the head's line is not fought over for every group
            // and the scheduling thread's own takes get through.
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            uint32_t window = kBackoffPauses << (losses < kBackoffDoublings ? losses : kBackoffDoublings);
            ++losses;
            for (uint32_t i = random & (window - 1); i > 0; --i)
                PlatformCpuPause();
            continue;
        }
        losses = 0;
        if (__atomic_load_n(&q->quitMode, __ATOMIC_SEQ_CST) == 2)
            break;
        if (idleSpins == 0)
            FlushLocalFreeLists();
        // Jobs come in bursts: a worker that stays awake a little finds the
        // next one without the schedule paying a wake-up call.
        if (idleSpins < kIdleSpins)
        {
            IdlePause(idleSpins++);
            continue;
        }
        idleSpins = 0;
        if (PendingJobs(q) < __atomic_load_n(&q->activeWorkers, __ATOMIC_SEQ_CST))
        {
            __atomic_sub_fetch(&q->activeWorkers, 1, __ATOMIC_SEQ_CST);
            q->idleSemaphore.Wait();
            __atomic_add_fetch(&q->activeWorkers, 1, __ATOMIC_SEQ_CST);
        }
        else
            Yield();
    }
    __atomic_sub_fetch(&q->activeWorkers, 1, __ATOMIC_SEQ_CST);
    return nullptr;
}
} // namespace

// ---- start-up and shutdown ----

uint32_t ComputeJobWorkerCount(int32_t processorCount)
{
    int32_t n = processorCount - 1;
    if (n > 128)
        n = 128;
    if (n < 1)
        n = 1;
    return uint32_t(n);
}

namespace
{
JobQueue* NewQueue(uint32_t workerCount)
{
    if (g_QueueCount++ == 0)
    {
        g_FreeGroups = CreateAtomicStack();
        g_FreeJobs = CreateAtomicStack();
        g_EmptyMagazines = CreateAtomicStack();
        __atomic_add_fetch(&g_FreeListGeneration, 1, __ATOMIC_RELEASE);
        PrewarmFreeLists(workerCount);
    }
    JobQueue* q = new JobQueue(workerCount);
    q->readyJobs = CreateAtomicStack();
    q->workerGroups = CreateAtomicQueue();
    q->mainThreadGroups = CreateAtomicQueue();
    q->rootGroup = AllocGroup(0, nullptr, 0);
    q->rootFenceTag = LoadTag(q->rootGroup) + 2;
    q->workers = new Thread[q->workerCount];
    q->startedByWorker = new JobQueue::StartCount[q->workerCount];
    for (uint32_t i = 0; i < q->workerCount; ++i)
        q->startedByWorker[i].queue = q;
    return q;
}

void StartWorkers(JobQueue* q, uint64_t tempAllocatorSize)
{
    for (uint32_t i = 0; i < q->workerCount; ++i)
    {
        q->workers[i].SetName(q->workerName);
        q->workers[i].SetTempAllocatorSize(tempAllocatorSize);
        q->workers[i].Run(WorkerLoop, &q->startedByWorker[i], 0, -1);
    }
}

// Stops the workers, runs what nobody ran yet, frees the queue; the last
// queue takes the free lists with it.
void StopAndFreeQueue(JobQueue* q)
{
    __atomic_store_n(&q->quitMode, 1, __ATOMIC_SEQ_CST);
    for (uint32_t i = 0; i < q->workerCount; ++i)
        q->idleSemaphore.Signal(1);
    for (uint32_t i = 0; i < q->workerCount; ++i)
        q->workers[i].WaitForExit(true);
    delete[] q->workers;
    q->workers = nullptr;

    // Work nobody ran yet runs here, so that no waiter hangs and every node
    // comes back to the free lists.
    while (ExecuteMainThreadJobOn(q) || RunOneReadyJob(q) || ClaimQueuedGroup(q))
    {
    }

    RecycleGroup(q->rootGroup);
    // A queue's dummy is a group handle that has been through other
    // queues, whose consumers may still read it stale: kept until the last
    // queue goes.
    for (AtomicQueue* used : {q->workerGroups, q->mainThreadGroups})
    {
        AtomicNode* dummy = ReleaseAtomicQueue(used);
        dummy->SetData(1, g_SpareHandles);
        g_SpareHandles = dummy;
    }
    DestroyAtomicStack(q->readyJobs);
    if (g_JobQueue == q)
        __atomic_store_n(&g_JobQueue, static_cast<JobQueue*>(nullptr), __ATOMIC_RELEASE);
    delete[] q->startedByWorker;
    delete q;
    if (--g_QueueCount != 0)
        return;
    // Every group is at rest now, holding its handle (in the free list or in
    // some thread's cache of it); the queues took their own dummies.
    for (JobGroup* g = g_AllGroups; g != nullptr;)
    {
        JobGroup* next = g->allocated;
        FreeWithLabel(g->handle, kMemThread);
        FreeWithLabel(g, kMemThread);
        g = next;
    }
    for (JobInfo* j = g_AllJobs; j != nullptr;)
    {
        JobInfo* next = j->NextAllocated();
        FreeWithLabel(j, kMemThread);
        j = next;
    }
    g_AllGroups = nullptr;
    while (AtomicNode* spare = g_SpareHandles)
    {
        g_SpareHandles = static_cast<AtomicNode*>(spare->GetData(1));
        FreeWithLabel(spare, kMemThread);
    }
    g_AllJobs = nullptr;
    // The calling thread's cache is gone with them.
    t_Free = LocalFreeLists();
    t_Free.generation = __atomic_add_fetch(&g_FreeListGeneration, 1, __ATOMIC_RELEASE);
    for (Magazine* m = g_AllMagazines; m != nullptr;)
    {
        Magazine* next = m->allocated;
        FreeWithLabel(m, kMemThread);
        m = next;
    }
    g_AllMagazines = nullptr;
    DestroyAtomicStack(g_FreeGroups);
    DestroyAtomicStack(g_FreeJobs);
    DestroyAtomicStack(g_EmptyMagazines);
    g_FreeGroups = nullptr;
    g_FreeJobs = nullptr;
    g_EmptyMagazines = nullptr;
}
} // namespace

void CreateJobQueue()
{
    if (Queue() != nullptr)
        return;
    JobQueue* q = NewQueue(ComputeJobWorkerCount(GetProcessorCount()));
    __atomic_store_n(&g_JobQueue, q, __ATOMIC_RELEASE);
    StartWorkers(q, 0x40000);
}

void DestroyJobQueue()
{
    JobQueue* q = Queue();
    if (q == nullptr)
        return;
    StopAndFreeQueue(q);
}

JobQueue* CreateJobQueue(const JobQueueSettings& settings)
{
    JobQueue* q = NewQueue(settings.workerCount > 0 ? settings.workerCount : 1);
    q->name = settings.name;
    q->workerName = settings.workerName;
    q->scheduleFlags = settings.flags;
    StartWorkers(q, settings.tempAllocatorSize);
    return q;
}

void DestroyJobQueue(JobQueue* queue)
{
    if (queue != nullptr)
        StopAndFreeQueue(queue);
}

void ScheduleJobOnQueue(JobQueue& queue, JobFunc fn, void* userData, int flags)
{
    flags |= queue.scheduleFlags;
    JobGroup* d;
    uintptr_t dTag;
    ResolveDependency(&queue, JobFence(), flags, d, dTag);
    JobGroup* g = AllocSingleJobGroup(fn, userData, d, dTag);
    ScheduleGroup(&queue, g, TypeFromFlags(flags));
}

void SetJobQueueWorkerPriority(JobQueue& queue, int priority)
{
    for (uint32_t i = 0; i < queue.workerCount; ++i)
        queue.workers[i].SetPriority(priority);
}

uint32_t GetJobQueueWorkerCount(const JobQueue& queue)
{
    return queue.workerCount;
}

const char* GetJobQueueName(const JobQueue& queue)
{
    return queue.name;
}

JobQueue* GetJobQueue()
{
    return Queue();
}

uint32_t GetJobWorkerCount()
{
    JobQueue* q = Queue();
    return q != nullptr ? q->workerCount : 0;
}

// ---- scheduling ----

void ScheduleJobDepends(JobFence& fence, JobFunc fn, void* userData, const JobFence& dependsOn, int flags)
{
    const JobFence dependency = dependsOn;
    SyncJobFence(fence);
    JobQueue* q = Queue();
    if (q == nullptr)
    {
        fn(userData);
        return;
    }
    JobGroup* d;
    uintptr_t dTag;
    ResolveDependency(q, dependency, flags, d, dTag);
    JobGroup* g = AllocSingleJobGroup(fn, userData, d, dTag);
    fence = ScheduleGroup(q, g, TypeFromFlags(flags));
}

void ScheduleJob(JobFence& fence, JobFunc fn, void* userData, int flags)
{
    ScheduleJobDepends(fence, fn, userData, JobFence(), flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc fn, void* userData, int count,
                               const JobFence& dependsOn, JobFunc completionFn, int flags)
{
    const JobFence dependency = dependsOn;
    SyncJobFence(fence);
    if (count <= 0)
    {
        // No jobs: the completion still runs once, after the dependency.
        if (completionFn != nullptr)
            ScheduleJobDepends(fence, completionFn, userData, dependency, flags);
        return;
    }
    JobQueue* q = Queue();
    if (q == nullptr)
    {
        for (int i = 0; i < count; ++i)
            fn(userData, unsigned(i));
        if (completionFn != nullptr)
            completionFn(userData);
        return;
    }
    JobGroup* d;
    uintptr_t dTag;
    ResolveDependency(q, dependency, flags, d, dTag);
    // One runner per thread that can take part (the workers and a waiter);
    // chunks small enough that a slow index leaves others to the rest.
    const uint32_t threads = q->workerCount + 1;
    const uint32_t runners = uint32_t(count) < threads ? uint32_t(count) : threads;
    uint32_t chunk = uint32_t(count) / (runners * 8);
    if (chunk == 0)
        chunk = 1;
    JobGroup* g = AllocGroup(int(runners), d, dTag);
    g->indexCount = uint32_t(count);
    g->indexChunk = chunk;
    __atomic_store_n(&g->nextIndex, 0u, __ATOMIC_RELAXED);
    JobInfo* j = FirstJob(g);
    for (uint32_t i = 0; i < runners; ++i, j = static_cast<JobInfo*>(j->Next()))
    {
        j->fn.indexed = fn;
        j->userData = userData;
        j->index = i | kQueuedBit;
    }
    if (completionFn != nullptr)
    {
        g->completionFn = completionFn;
        g->completionData = userData;
        __atomic_add_fetch(&g->remaining, 1, __ATOMIC_RELAXED);
    }
    fence = ScheduleGroup(q, g, TypeFromFlags(flags));
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunc fn, void* userData, int count, JobFunc completionFn,
                        int flags)
{
    ScheduleJobForEachDepends(fence, fn, userData, count, JobFence(), completionFn, flags);
}

void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfoPair* jobs, int count, const JobFence& dependsOn,
                                  int flags)
{
    const JobFence dependency = dependsOn;
    SyncJobFence(fence);
    if (count <= 0)
        return;
    JobQueue* q = Queue();
    if (q == nullptr)
    {
        for (int i = 0; i < count; ++i)
            jobs[i].fn(jobs[i].userData);
        return;
    }
    JobGroup* d;
    uintptr_t dTag;
    ResolveDependency(q, dependency, flags, d, dTag);
    JobGroup* g = AllocGroup(count, d, dTag);
    JobInfo* j = FirstJob(g);
    for (int i = 0; i < count; ++i, j = static_cast<JobInfo*>(j->Next()))
    {
        j->fn.plain = jobs[i].fn;
        j->userData = jobs[i].userData;
    }
    fence = ScheduleGroup(q, g, TypeFromFlags(flags));
}

void ScheduleDifferentJobs(JobFence& fence, const JobInfoPair* jobs, int count, int flags)
{
    ScheduleDifferentJobsDepends(fence, jobs, count, JobFence(), flags);
}

JobFence ScheduleMainThreadJob(JobFunc fn, void* userData, const JobFence& dependsOn)
{
    JobQueue* q = Queue();
    if (q == nullptr)
    {
        fn(userData);
        return JobFence();
    }
    JobGroup* d;
    uintptr_t dTag;
    ResolveDependency(q, dependsOn, 0, d, dTag);
    JobGroup* g = AllocSingleJobGroup(fn, userData, d, dTag);
    return ScheduleGroup(q, g, kGroupMainThread);
}

// ---- waiting ----

void SyncJobFence(JobFence& fence)
{
    SyncImpl(fence);
    fence = JobFence();
}

void SyncJobFenceKeep(const JobFence& fence)
{
    if (fence.fenceTag == kFenceListTag)
    {
        // A fence list is consumed by waiting on it; keep only plain fences.
        FenceList* list = reinterpret_cast<FenceList*>(fence.group);
        for (uint32_t i = 0; i < list->count; ++i)
            SyncImpl(list->Entries()[i]);
        return;
    }
    SyncImpl(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    if (fence.fenceTag == kFenceListTag)
    {
        FenceList* list = reinterpret_cast<FenceList*>(fence.group);
        for (uint32_t i = 0; i < list->count; ++i)
            if (!IsFenceDone(list->Entries()[i]))
                return false;
        return true;
    }
    return IsGroupDone(fence.group, fence.fenceTag);
}

bool ExecuteOneJob()
{
    JobQueue* q = Queue();
    if (q == nullptr)
        return false;
    return RunOneReadyJob(q) || ClaimQueuedGroup(q);
}

bool ExecuteMainThreadJob()
{
    JobQueue* q = Queue();
    return q != nullptr && ExecuteMainThreadJobOn(q);
}

void SetJobWorkerPriority(int priority)
{
    if (JobQueue* q = Queue())
        SetJobQueueWorkerPriority(*q, priority);
}

// ---- work splitting ----

int CalculateJobCount(int count, int minPerJob)
{
    uint32_t workers = GetJobWorkerCount();
    if (workers == 0)
        return 1;
    if (minPerJob < 1)
        minPerJob = 1;
    int64_t jobs = (int64_t(count) + minPerJob - 1) / minPerJob;
    int64_t cap = 2 * int64_t(workers) + 2;
    if (jobs > cap)
        jobs = cap;
    if (jobs > 16)
        jobs = 16;
    return int(jobs);
}

int ConfigureBlockRanges(BlockRange* ranges, int count, int jobCount)
{
    if (count <= 0)
        return 0;
    if (jobCount < 1)
        jobCount = 1;
    int perJob = (count + jobCount - 1) / jobCount;
    int n = (count + perJob - 1) / perJob;
    for (int i = 0; i < n; ++i)
    {
        ranges[i].startIndex = i * perJob;
        ranges[i].rangeSize = i == n - 1 ? count - i * perJob : perJob;
        ranges[i].rangesTotal = n;
    }
    return n;
}

// ---- range blocks ----

int AppendBlockRanges(RangeBlockState& state, int count, dynamic_array<RangeBlockRange>& ranges,
                      dynamic_array<int>& blockOfRange, int* added)
{
    const int first = int(ranges.size());
    int n = 0;
    int start = 0;
    if (state.blocks.empty())
    {
        state.blocks.push_back(RangeBlockRecord{first, 0});
        state.currentFill = 0;
    }
    while (count > 0)
    {
        if (state.blockCapacity > 0 && state.currentFill >= state.blockCapacity)
        {
            state.blocks.push_back(RangeBlockRecord{int(ranges.size()), 0});
            state.currentFill = 0;
        }
        int room = state.blockCapacity > 0 ? state.blockCapacity - state.currentFill : count;
        int take = count < room ? count : room;
        ranges.push_back(RangeBlockRange{start, take});
        blockOfRange.push_back(state.batch);
        state.blocks.back().rangeCount++;
        state.currentFill += take;
        start += take;
        count -= take;
        ++n;
    }
    state.batch++;
    if (added != nullptr)
        *added = n;
    return first;
}

int GetBlockRangesEnd(const RangeBlockRange* ranges, int n)
{
    for (int i = n - 1; i >= 0; --i)
        if (ranges[i].count != 0)
            return ranges[i].start + ranges[i].count;
    return 0;
}

int TakeLastFromBlockRanges(RangeBlockRange* ranges, int n, int above)
{
    for (int i = n - 1; i >= 0; --i)
    {
        if (ranges[i].count == 0)
            continue;
        int lastIndex = ranges[i].start + ranges[i].count - 1;
        if (lastIndex <= above)
            return -1;
        ranges[i].count--;
        return lastIndex;
    }
    return -1;
}

// ---- batch dispatcher ----

JobBatchDispatcher::JobBatchDispatcher(int flags, int maxJobs)
{
    JobQueue* q = Queue();
    if (q != nullptr && (flags & kJobNoDependency) == 0)
    {
        m_Dependency = q->rootGroup;
        m_DependencyTag = q->rootFenceTag;
    }
    if (maxJobs == -2)
    {
        uint32_t workers = GetJobWorkerCount();
        maxJobs = workers > 0 ? int(workers) : 1;
    }
    m_MaxJobs = maxJobs;
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunc fn, void* userData, const JobFence& dependsOn)
{
    const JobFence dependency = dependsOn;
    SyncJobFence(fence);
    JobQueue* q = Queue();
    if (q == nullptr)
    {
        fn(userData);
        return;
    }
    JobGroup* d = m_Dependency;
    uintptr_t dTag = m_DependencyTag;
    if (!dependency.IsEmpty())
    {
        d = dependency.group;
        dTag = dependency.fenceTag;
    }
    JobGroup* g = AllocSingleJobGroup(fn, userData, d, dTag);
    __atomic_or_fetch(&g->remaining, kQueuedBit, __ATOMIC_SEQ_CST);
    if (m_Last != nullptr)
        m_Last->handle->Link(g->handle);
    else
        m_First = g;
    m_Last = g;
    fence.group = g;
    fence.fenceTag = LoadTag(g) + 2;
    if (++m_JobCount == m_MaxJobs)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    JobQueue* q = Queue();
    if (q == nullptr || m_First == nullptr)
        return;
    AtomicNode* first = m_First->handle;
    AtomicNode* last = m_Last->handle;
    int32_t sum = m_JobCount; // one job per group
    CountScheduled(q, sum);
    q->workerGroups->EnqueueAll(first, last);
    Wake(q, sum);
    m_First = m_Last = nullptr;
    m_JobCount = 0;
}

// ---- fence lists ----

void BeginFenceList(JobFence& fence, int capacity)
{
    SyncJobFence(fence);
    if (capacity < 1)
        capacity = 1;
    FenceList* list = static_cast<FenceList*>(
        AllocateAligned(FenceListBytes(uint32_t(capacity)), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    std::memset(static_cast<void*>(list), 0, FenceListBytes(uint32_t(capacity)));
    list->capacity = uint32_t(capacity);
    fence.group = reinterpret_cast<JobGroup*>(list);
    fence.fenceTag = kFenceListTag;
}

void ScheduleForEachIntoFenceList(JobFence& fence, JobForEachFunc fn, void* userData, int count,
                                  const JobFence& dependsOn, JobFunc completionFn, int flags)
{
    if (fence.fenceTag != kFenceListTag)
        BeginFenceList(fence, 4);
    FenceList* list = reinterpret_cast<FenceList*>(fence.group);
    JobFence added;
    ScheduleJobForEachDepends(added, fn, userData, count, dependsOn, completionFn, flags);
    if (added.IsEmpty())
        return;
    if (list->count == list->capacity)
    {
        // Full: grow rather than lose a fence.
        uint32_t capacity = list->capacity * 2;
        list = static_cast<FenceList*>(ReallocateAligned(list, FenceListBytes(capacity), 16, kMemTempJobAlloc,
                                                         kAllocateOptionNone, __FILE__, __LINE__));
        list->capacity = capacity;
        fence.group = reinterpret_cast<JobGroup*>(list);
    }
    list->Entries()[list->count++] = added;
}

void CombineFenceList(JobFence& fence, int flags)
{
    if (fence.fenceTag != kFenceListTag)
        return;
    FenceList* list = reinterpret_cast<FenceList*>(fence.group);
    fence = JobFence();
    if (list->count == 0)
    {
        FreeWithLabel(list, kMemTempJobAlloc);
        return;
    }
    JobFence first = list->Entries()[0];
    ScheduleJobDepends(fence, CombineFenceListJob, list, first, flags);
}
