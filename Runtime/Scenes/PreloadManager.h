#pragma once

// Asynchronous loads and unloads run as operations on one background thread,
// the preload manager's "ZazavPreload". An operation reads on that thread
// (Perform), hands what it read to the main thread, which integrates it a few
// milliseconds per frame (IntegrateTimeSliced), and finishes with one
// main-thread step (IntegrateMainThread). The main thread integrates only the
// first operation the thread took, so operations finish in the order taken.
//
// Threads: Perform and the object hand-over run on "ZazavPreload"; all else
// on the main thread. The manager's mutex guards the queue and the
// integration list; status and progress are written with barriers.

#include <atomic>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scenes/IntegrationQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

class Object;
struct TypeRecord;

enum PreloadOperationStatus : int32_t
{
    kPreloadQueued = 0,
    kPreloadPerformed = 1,
    kPreloadDone = 2,
};

// Load timings in platform ticks (nanoseconds of the platform clock).
uint64_t GetPreloadTicks();
uint64_t TicksToNanoseconds(uint64_t ticks);
float TicksToMilliseconds(uint64_t ticks);
// Whole milliseconds since startTicks; 0 when the clock has not moved on.
int ElapsedPreloadMs(uint64_t startTicks);

// Listeners of the load timings of scene loads: (perform, main-thread
// integration, time-sliced integration, total) in ms, and the debug name.
typedef void (*LoadTimingCallback)(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs,
                                   const char* debugName);
bool RegisterLoadTimingCallback(LoadTimingCallback callback);
void UnregisterLoadTimingCallback(LoadTimingCallback callback);
void InvokeLoadTimingCallbacks(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs,
                               const char* debugName);

class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() = default;
    ~PreloadManagerOperation() override = default;

    bool IsDone() const override { return GetStatus() == kPreloadDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    virtual void ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs) {}
    virtual void Perform() = 0;
    // Main-thread work within the budget; true when nothing is left.
    virtual bool IntegrateTimeSliced(int budgetMs) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() const { return false; }
    virtual bool ThreadMayRunAhead() const { return true; }
    virtual const char* GetDebugName() const { return ""; }

    int32_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    void SetStatus(int32_t status) { m_Status.store(status, std::memory_order_seq_cst); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }

    uint64_t m_StartTime = 0;          // loading thread, before Perform
    uint64_t m_TimeSlicedTime = 0;     // main thread
    uint64_t m_PerformTime = 0;        // loading thread, read after status 1

protected:
    // Perform writes progress through this plain float (the persistent
    // manager's progress record); published with the barriers of status.
    float m_PerformProgress = 0.0f;
    void PublishPerformProgress() { SetProgress(m_PerformProgress); }

private:
    std::atomic<int32_t> m_Status{kPreloadQueued};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};

// One entry of the upload queue: an object whose texture upload is in flight.
struct PendingUploadEntry
{
    void* record;
    uint64_t ticket;
    int32_t instanceID;
};

// Loads a list of objects by instance id; the base of resource and scene loads.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    dynamic_array<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }

    // The hand-over of every object read for this operation (loading thread).
    static void ObjectLoadedCallback(Object* object, void* userData);
    // Pushes the ids the persistent manager has read and not integrated,
    // in awake order (loading thread).
    void QueueLoadingIDs();
    void FreeIntegrationQueues();

    // The longest single integration step of any call so far, in ticks, and
    // how many objects the calls integrated (benchmarks and tests).
    uint64_t m_LongestObjectTicks = 0;
    uint64_t m_IntegratedCount = 0;

protected:
    // The classes handed over as soon as they are read: AnimationClip,
    // Texture, Mesh (loading thread, at the start of Perform).
    void CacheEarlyTypes();
    const TypeRecord* m_EarlyTypes[3] = {};
    dynamic_array<int32_t> m_InstanceIDs;
    TypedIntegrationQueue<int32_t> m_IDQueue;
    TypedIntegrationQueue<PendingUploadEntry> m_UploadQueue;
};

class LoadResourceOperation : public LoadOperation
{
};

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(int mode) : m_Mode(mode) {}
    void Perform() override;
    void IntegrateMainThread() override;
    bool ThreadMayRunAhead() const override { return false; }
    int GetMode() const { return m_Mode; }

private:
    int32_t m_Mode;
};

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference; the next main-thread update starts the thread.
    void AddToQueue(PreloadManagerOperation* operation);
    void UpdatePreloading();
    bool UpdatePreloadingSingleStep(int flags, int budgetMs);
    // Finishes every queued and running operation, ignoring scene activation.
    void CompleteAll();
    bool IsLoadingOrQueued();
    // Finishes what the thread has taken, drops what it has not, stops it.
    void Stop();

    // Main thread: a stop has begun; queued operations are never taken again.
    bool IsStopping() const { return m_Stopping; }
    Thread& GetThread() { return m_Thread; }
    size_t GetQueueCount();
    size_t GetIntegrationCount();

    enum StepFlags : int
    {
        kStepStopping = 1,
        kStepIgnoreActivation = 2,
    };

private:
    static void* ThreadEntry(void* self);
    void Run();
    PreloadManagerOperation* TakeNext();
    void StartThreadIfNeeded(bool stopping);
    // Releases every queued operation, marked done (m_Mutex held).
    void DropQueued();

    Thread m_Thread;
    dynamic_array<PreloadManagerOperation*> m_Queue;
    dynamic_array<PreloadManagerOperation*> m_IntegrationList;
    Mutex m_Mutex;
    Semaphore m_WakeSemaphore;
    Semaphore m_IntegrationDoneSemaphore;
    void* m_Domain = nullptr;
    bool m_Started = false;
    bool m_Stopping = false; // main thread
};

PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerIfExists();
void StopPreloadManager();
void DestroyPreloadManager();

// Frame budget of integration by the loading thread's priority.
int GetIntegrationBudgetForPriority(int priority);

// Creators: each queues its operation and answers the caller's reference.
LoadResourceOperation* LoadResourceAsync(const char* path);
UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(int mode);
