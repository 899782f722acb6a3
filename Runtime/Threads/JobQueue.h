#pragma once

// The job system: short functions ("jobs") run on a pool of "Worker Thread"
// workers. A group of jobs is scheduled at once and answered by a JobFence;
// waiting on a fence runs other ready jobs until the group is done. Groups
// may depend on another group's fence. Lock-free throughout: group state
// changes by 16-byte compare-and-swap of a {jobs, tag} pair whose tag counts
// the group's generations, so a stale fence compares tags and never reads
// freed memory (groups live as long as the queue).
//
// Sections: fences and flags; scheduling; waiting; work splitting; range
// blocks; batch dispatcher; fence lists.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

struct JobGroup;

// {group, fenceTag}: done once the group's tag is neither fenceTag - 2 nor
// fenceTag - 1. Empty when the group is null.
struct JobFence
{
    JobGroup* group = nullptr;
    uintptr_t fenceTag = 0;

    bool IsEmpty() const { return group == nullptr; }
};

enum JobScheduleFlags : int
{
    kJobFlagsNone = 0,
    kJobReadyAtOnce = 1,  // the jobs go on the ready stack, not the group queue
    kJobNoDependency = 2, // not even on the root group
};

struct JobInfoPair
{
    JobFunc fn;
    void* userData;
};

// Start-up and shutdown. The worker count is the processor count minus 1,
// clamped to 1 ... 128.
void CreateJobQueue();
void DestroyJobQueue();
class JobQueue;
JobQueue* GetJobQueue();
uint32_t GetJobWorkerCount();
// The number of workers a device with this many processors gets.
uint32_t ComputeJobWorkerCount(int32_t processorCount);

// Further queues beside the global one, with workers of their own (the
// asset-bundle loads' background workers). Their jobs are fire and forget:
// no fence comes back, and a job still queued when its queue is destroyed
// runs on the destroying thread, so none is lost. Created and destroyed on
// the thread that owns the global queue.
struct JobQueueSettings
{
    uint32_t workerCount = 1;             // 0 counts as 1
    uint64_t tempAllocatorSize = 0x40000; // per worker
    int flags = 0;                        // added to every job's schedule flags
    const char* name = "";                // not copied: literals
    const char* workerName = "";
};
JobQueue* CreateJobQueue(const JobQueueSettings& settings);
void DestroyJobQueue(JobQueue* queue);
void ScheduleJobOnQueue(JobQueue& queue, JobFunc fn, void* userData, int flags = 0);
void SetJobQueueWorkerPriority(JobQueue& queue, int priority);
uint32_t GetJobQueueWorkerCount(const JobQueue& queue);
const char* GetJobQueueName(const JobQueue& queue);

// Scheduling: each call first waits for the job the output fence still
// holds, then stores the new fence in it. Without a job queue the jobs run at
// once on the calling thread and the fence stays empty.
void ScheduleJob(JobFence& fence, JobFunc fn, void* userData, int flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunc fn, void* userData, const JobFence& dependsOn, int flags = 0);
// count indexed jobs 0 ... count - 1, then completionFn (same userData) once.
void ScheduleJobForEach(JobFence& fence, JobForEachFunc fn, void* userData, int count, JobFunc completionFn = nullptr,
                        int flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc fn, void* userData, int count, const JobFence& dependsOn,
                               JobFunc completionFn = nullptr, int flags = 0);
void ScheduleDifferentJobs(JobFence& fence, const JobInfoPair* jobs, int count, int flags = 0);
void ScheduleDifferentJobsDepends(JobFence& fence, const JobInfoPair* jobs, int count, const JobFence& dependsOn,
                                  int flags = 0);
// A job only the main thread runs (ExecuteMainThreadJob, or a main-thread
// wait on its fence).
JobFence ScheduleMainThreadJob(JobFunc fn, void* userData, const JobFence& dependsOn = JobFence());

// Waiting. SyncJobFence empties the fence; SyncJobFenceKeep leaves it.
void SyncJobFence(JobFence& fence);
void SyncJobFenceKeep(const JobFence& fence);
bool IsFenceDone(const JobFence& fence);

// Runs one ready job, or claims one queued group, on the calling thread.
bool ExecuteOneJob();
// Runs one main-thread group (the player loop calls it once per frame).
bool ExecuteMainThreadJob();
void SetJobWorkerPriority(int priority);

// Work splitting.
struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal;
};
int CalculateJobCount(int count, int minPerJob);
// Splits count items into at most jobCount ranges; answers the number.
int ConfigureBlockRanges(BlockRange* ranges, int count, int jobCount);

// Range blocks: jobs that write variable amounts of output into fixed-size
// blocks. Each batch of new elements is split into ranges that fill the
// current block; a full block starts a new one.
struct RangeBlockRecord
{
    int firstRange; // index of its first range in the ranges array
    int rangeCount;
};
struct RangeBlockRange
{
    int start; // within the elements of its batch
    int count;
};
struct RangeBlockState
{
    explicit RangeBlockState(int capacity) : blockCapacity(capacity), blocks(kMemTempJobAlloc) {}
    int blockCapacity;
    int currentFill = 0; // elements in the current (last) block
    int batch = 0;
    dynamic_array<RangeBlockRecord> blocks;
};
// Appends the ranges of `count` new elements and the batch number of each;
// answers the index of the first range added and stores the number added.
int AppendBlockRanges(RangeBlockState& state, int count, dynamic_array<RangeBlockRange>& ranges,
                      dynamic_array<int>& blockOfRange, int* added);
// start + count of the last range with a non-zero count among the first n, or 0.
int GetBlockRangesEnd(const RangeBlockRange* ranges, int n);
// Takes one element from the last non-empty range whose last index is above
// `above`; answers that former last index, or -1.
int TakeLastFromBlockRanges(RangeBlockRange* ranges, int n, int above);

// Collects single-job groups and hands them to the workers in one go.
class JobBatchDispatcher
{
public:
    // maxJobs: -2 the worker count (at least 1), -1 no limit.
    explicit JobBatchDispatcher(int flags = 0, int maxJobs = -1);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc fn, void* userData, const JobFence& dependsOn = JobFence());
    void KickJobs();

private:
    JobGroup* m_First = nullptr;
    JobGroup* m_Last = nullptr;
    JobGroup* m_Dependency = nullptr;
    uintptr_t m_DependencyTag = 0;
    int m_MaxJobs;
    int m_JobCount = 0;
};

// Fence lists: many groups behind one fence. The list sits in the fence
// until CombineFenceList turns it into one job that waits for them all.
void BeginFenceList(JobFence& fence, int capacity);
void ScheduleForEachIntoFenceList(JobFence& fence, JobForEachFunc fn, void* userData, int count,
                                  const JobFence& dependsOn, JobFunc completionFn = nullptr, int flags = 0);
void CombineFenceList(JobFence& fence, int flags = 0);
