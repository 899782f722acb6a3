#pragma once

// The background workers of the asynchronous bundle loads: a job queue of
// its own ("Background Workers", one lowest-priority "BackgroundWorker" per
// processor) beside the engine's job system, so that a slow conversion or
// cache read never holds up frame jobs; and a list of callbacks that a
// worker (or an online service) leaves for the main thread, run once per
// frame by the player loop.
//
// Initialize and Shutdown run on the main thread (graphics start-up, player
// shutdown). Without running workers Schedule runs the job on the calling
// thread, so no load is ever left unscheduled.

#include <atomic>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"

class JobQueue;

class BackgroundWorkers
{
public:
    typedef void (*Function)(void* userData);

    // Created on first use; lives for the process.
    static BackgroundWorkers& Get();
    BackgroundWorkers(); // Get's; one object for the process
    BackgroundWorkers(const BackgroundWorkers&) = delete;
    BackgroundWorkers& operator=(const BackgroundWorkers&) = delete;

    void Initialize();
    // Jobs still queued run before it returns (on the worker or here).
    void Shutdown();
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    JobQueue* GetQueue() const { return m_Queue; }

    void Schedule(Function function, void* userData);
    // Dropped while the workers do not run.
    void QueueMainThreadCallback(Function function, void* userData);
    // Main thread: runs what was queued so far, in order, outside the mutex
    // (a callback may queue the next one, which then runs next frame).
    void RunMainThreadCallbacks();

private:
    struct Callback
    {
        Function function;
        void* userData;
    };

    JobQueue* m_Queue = nullptr;
    dynamic_array<Callback> m_Callbacks;
    Mutex m_Mutex;
    // Read by any thread that queues a callback.
    std::atomic<bool> m_Running{false};
};
