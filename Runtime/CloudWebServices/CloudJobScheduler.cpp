#include "Runtime/CloudWebServices/CloudJobScheduler.h"

#include "Runtime/Threads/Thread.h"

namespace ZazavEngine
{
namespace CloudWebService
{
CloudJobScheduler::~CloudJobScheduler()
{
    Stop();
}

bool CloudJobScheduler::Start()
{
    if (started)
        return false;
    JobQueueSettings settings;
    settings.workerCount = 1;
    // The worker's scratch stands for the 32 KiB stack the service asks for:
    // our workers' stacks are the platform's.
    settings.tempAllocatorSize = 0x8000;
    settings.flags = kJobNoDependency;
    settings.name = "CloudJobScheduler";
    settings.workerName = "Worker Thread";
    queue = CreateJobQueue(settings);
    SetJobQueueWorkerPriority(*queue, kBelowNormalPriority);
    started = true;
    return true;
}

bool CloudJobScheduler::Stop()
{
    if (!started)
        return false;
    JobQueue* q = queue;
    queue = nullptr;
    // Drains: the worker finishes what is queued, the rest runs here.
    DestroyJobQueue(q);
    started = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(JobFunc fn, void* userData)
{
    if (queue == nullptr)
        return false;
    ScheduleJobOnQueue(*queue, fn, userData);
    return true;
}
} // namespace CloudWebService
} // namespace ZazavEngine
