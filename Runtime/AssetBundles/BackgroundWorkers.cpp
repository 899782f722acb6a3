/*
 * Runs jobs on a separate low-priority queue and hands results back to the main thread. The
 * running flag decides the path: while it is set, jobs go to the queue and callbacks to a list
 * under the mutex; otherwise jobs run in the caller and callbacks are dropped.
 */
#include "Runtime/AssetBundles/BackgroundWorkers.h"

#include <utility>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"
#include "platform/ios/DeviceInfo.h"

BackgroundWorkers::BackgroundWorkers() : m_Callbacks(kMemDynamicArray) {}

BackgroundWorkers& BackgroundWorkers::Get()
{
    static BackgroundWorkers* workers = NewWithLabel<BackgroundWorkers>(kMemJobScheduler);
    return *workers;
}

void BackgroundWorkers::Initialize()
{
    if (m_Running)
        return;
    JobQueueSettings settings;
    int processors = GetProcessorCount();
    // A processor count of zero or less still gives one worker.
    settings.workerCount = processors > 0 ? uint32_t(processors) : 1;
    settings.tempAllocatorSize = 0x8000;
    settings.flags = kJobNoDependency;
    settings.name = "Background Workers";
    settings.workerName = "BackgroundWorker";
    m_Queue = CreateJobQueue(settings);
    SetJobQueueWorkerPriority(*m_Queue, kLowPriority);
    // Set last, with release, so that a thread that sees true also sees the queue pointer.
    m_Running.store(true, std::memory_order_release);
}

void BackgroundWorkers::Shutdown()
{
    if (!m_Running)
        return;
    // Cleared first: a job that the destroy runs here and that schedules
    // again runs at once instead of on a queue that is going away.
    {
        // The flag and the list change under one lock: a callback is either queued before and
        // cleared here, or sees false and is dropped.
        Mutex::AutoLock lock(m_Mutex);
        m_Running.store(false, std::memory_order_release);
        m_Callbacks.clear();
    }
    JobQueue* queue = m_Queue;
    m_Queue = nullptr;
    DestroyJobQueue(queue);
}

void BackgroundWorkers::Schedule(Function function, void* userData)
{
    if (!m_Running)
    {
        function(userData);
        return;
    }
    ScheduleJobOnQueue(*m_Queue, function, userData, kJobNoDependency);
}

void BackgroundWorkers::QueueMainThreadCallback(Function function, void* userData)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_Running.load(std::memory_order_acquire))
        return;
    m_Callbacks.push_back(Callback{function, userData});
}

void BackgroundWorkers::RunMainThreadCallbacks()
{
    if (!m_Running)
        return;
    dynamic_array<Callback> callbacks(kMemDynamicArray);
    {
        Mutex::AutoLock lock(m_Mutex);
        // The swap leaves an empty list behind, so callbacks queued during the loop below do not
        // disturb it.
        callbacks.swap(m_Callbacks);
    }
    for (const Callback& callback : callbacks)
        callback.function(callback.userData);
}
