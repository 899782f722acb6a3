/*
 * Runs load operations in two phases: a loading thread performs them by priority, and update steps
 * on the main thread integrate them in the order they were taken. An operation moves from m_Queue
 * to m_IntegrationList under m_Mutex, becomes kPreloadPerformed after Perform and kPreloadDone
 * after its main-thread step. m_WakeSemaphore wakes the thread for new work or to quit, while
 * m_IntegrationDoneSemaphore holds it back after an operation that does not let it run ahead. The
 * timing callbacks, the persistence slot and the services that operations use are kept here as
 * well.
 */
#include "Runtime/Scenes/PreloadManager.h"

#include <climits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/clock/Clock.h"

// Sections: timings - neighbours - the manager (queue, thread, steps, stop)
// - unused-asset unloads - resource loads.

// ---------------------------------------------------------------------------
// Timings

uint64_t GetPreloadTicks()
{
    // Seconds become nanoseconds, so 1.5 s gives 1500000000; a clock at or below zero gives 0,
    // since a negative value has no unsigned form.
    double seconds = GetPlatformClock().Now();
    return seconds > 0.0 ? uint64_t(seconds * 1e9) : 0;
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    // The platform clock already counts nanoseconds.
    return ticks;
}

float TicksToMilliseconds(uint64_t ticks)
{
    return float(double(TicksToNanoseconds(ticks)) / 1e6);
}

int ElapsedPreloadMs(uint64_t startTicks)
{
    uint64_t now = GetPreloadTicks();
    // Rounds down, so 2999999 ns counts as 2 ms. A clock that has not advanced gives 0 instead of
    // wrapping around in the unsigned subtraction.
    return now > startTicks ? int(TicksToNanoseconds(now - startTicks) / 1000000u) : 0;
}

namespace
{
// Cleared at load time (static storage).
const int kMaxLoadTimingCallbacks = 64;
LoadTimingCallback g_LoadTimingCallbacks[kMaxLoadTimingCallbacks];
int g_LoadTimingCallbackCount = 0;

PreloadManager* g_PreloadManager = nullptr;
IPreloadPersistence* g_Persistence = nullptr;
PreloadServices g_Services;
} // namespace

bool RegisterLoadTimingCallback(LoadTimingCallback callback)
{
    // A full table refuses the callback. Duplicates are accepted: a function registered twice is
    // called twice, and each unregister removes one entry.
    if (g_LoadTimingCallbackCount >= kMaxLoadTimingCallbacks)
        return false;
    g_LoadTimingCallbacks[g_LoadTimingCallbackCount++] = callback;
    return true;
}

void UnregisterLoadTimingCallback(LoadTimingCallback callback)
{
    for (int i = 0; i < g_LoadTimingCallbackCount; ++i)
        if (g_LoadTimingCallbacks[i] == callback)
        {
            // Closes the gap so that the calling order is kept. Removing B from {A, B, C} shifts C
            // into its place, clears the third slot and leaves a count of 2.
            for (int k = i; k + 1 < g_LoadTimingCallbackCount; ++k)
                g_LoadTimingCallbacks[k] = g_LoadTimingCallbacks[k + 1];
            g_LoadTimingCallbacks[--g_LoadTimingCallbackCount] = nullptr;
            return;
        }
}

void InvokeLoadTimingCallbacks(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs,
                               const char* debugName)
{
    for (int i = 0; i < g_LoadTimingCallbackCount; ++i)
        g_LoadTimingCallbacks[i](performMs, mainThreadMs, timeSlicedMs, totalMs, debugName);
}

// ---------------------------------------------------------------------------
// Neighbours

void SetPreloadPersistence(IPreloadPersistence* persistence)
{
    g_Persistence = persistence;
}

IPreloadPersistence* GetPreloadPersistence()
{
    return g_Persistence;
}

PreloadServices& GetPreloadServices()
{
    return g_Services;
}

int GetIntegrationBudgetForPriority(int priority)
{
    // Milliseconds per update, indexed by the loading thread's priority: 2 gives 10 ms, and a
    // value outside 0 to 4 falls back to 4 ms.
    static const int kBudgets[5] = {2, 4, 10, 4, 50};
    return priority >= 0 && priority <= 4 ? kBudgets[priority] : 4;
}

// ---------------------------------------------------------------------------
// The manager

PreloadManager::PreloadManager() : m_Queue(kMemDynamicArray), m_IntegrationList(kMemDynamicArray)
{
    // Only configures the thread; it starts with the first update step that finds something
    // queued.
    m_Thread.SetName("ZazavPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    if (m_Thread.IsRunning() || !m_IntegrationList.empty())
        Stop();
    // Anything queued after the stop was never performed.
    Mutex::AutoLock lock(m_Mutex);
    DropQueued();
}

// The caller must hold m_Mutex. Coroutines are cleared, not invoked, and the reference taken by
// AddToQueue is given back.
void PreloadManager::DropQueued()
{
    for (PreloadManagerOperation* op : m_Queue)
    {
        op->ClearCoroutine();
        // Never performed; marked done so that nobody polling it waits forever.
        op->SetStatus(kPreloadDone);
        op->Release();
    }
    m_Queue.clear();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    // Taken before the operation becomes visible, because the loading thread may pick it up as
    // soon as the mutex is free. It is released at the end of the main-thread step or by
    // DropQueued.
    operation->AddRef();
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Queue.push_back(operation);
    }
    m_WakeSemaphore.Signal();
}

size_t PreloadManager::GetQueueCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Queue.size();
}

size_t PreloadManager::GetIntegrationCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IntegrationList.size();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Queue.empty() || !m_IntegrationList.empty();
}

PreloadManagerOperation* PreloadManager::TakeNext()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        int p = m_Queue[i]->GetPriority();
        // The strict comparison keeps the earliest of equal priorities: with 0, 2, 2 the second
        // entry wins.
        if (p > bestPriority)
        {
            best = i;
            bestPriority = p;
        }
    }
    PreloadManagerOperation* op = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + best);
    // Both moves happen under one lock, so IsLoadingOrQueued cannot catch the operation between
    // lists. Being listed before Perform also lets the main thread integrate parts while the
    // thread is still reading.
    m_IntegrationList.push_back(op);
    return op;
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    PreloadServices& services = GetPreloadServices();
    if (services.scriptingThreadAttach != nullptr)
        services.scriptingThreadAttach(m_Domain);
    m_Domain = nullptr;
    for (;;)
    {
        m_WakeSemaphore.WaitForSignal();
        GetGlobalCallbacks().loadingThreadWake.Invoke();
        // Checked before taking work, so operations still queued at a quit are not performed and
        // are left to DropQueued.
        if (m_Thread.IsQuitSignaled())
        {
            if (services.scriptingThreadDetach != nullptr)
                services.scriptingThreadDetach();
            return;
        }
        if (PreloadManagerOperation* op = TakeNext())
        {
            op->m_StartTime = GetPreloadTicks();
            op->Perform();
            op->m_PerformTime = GetPreloadTicks() - op->m_StartTime;
            // Asked before the status changes: from then on the main thread may finish and release
            // the operation, and op must not be touched again.
            bool mayRunAhead = op->ThreadMayRunAhead();
            op->SetStatus(kPreloadPerformed);
            // Waits for the signal after IntegrateMainThread, so the next operation is not
            // performed while this one still awaits its main-thread step.
            if (!mayRunAhead)
                m_IntegrationDoneSemaphore.WaitForSignal();
        }
        GetMemoryManager().ThreadFrameMaintenance();
    }
}

void PreloadManager::StartThreadIfNeeded(bool stopping)
{
    // Once a stop has begun the thread is never started again: a load queued
    // from inside the stop's integration would otherwise restart it and keep
    // the stop waiting for a thread nobody tells to quit.
    if (stopping || m_Stopping || m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Queue.empty())
            return;
    }
    if (m_Started)
        m_Thread.WaitForExit(false); // a thread that ended on its own
    PreloadServices& services = GetPreloadServices();
    m_Domain = services.scriptingDomainGet != nullptr ? services.scriptingDomainGet() : nullptr;
    m_Thread.SetTempAllocatorSize(256 * 1024);
    m_Thread.Run(&PreloadManager::ThreadEntry, this, 128 * 1024, 1);
    m_Started = true;
}

bool PreloadManager::UpdatePreloadingSingleStep(int flags, int budgetMs)
{
    StartThreadIfNeeded((flags & kStepStopping) != 0);
    PreloadServices& services = GetPreloadServices();
    if (services.applyUploadSettings != nullptr)
        services.applyUploadSettings();
    if (services.proceduralMaterialManager != nullptr && services.proceduralMaterialManager->HasPendingWork())
        services.proceduralMaterialManager->ProcessMainThreadWork(true);

    PreloadManagerOperation* op;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_IntegrationList.empty())
            return false;
        // Only the front operation is worked on, so one that is waiting for activation holds up
        // those behind it. The pointer stays valid outside the lock because the list still has its
        // reference and entries are removed only in this function.
        op = m_IntegrationList[0];
    }
    // Read before the slice on purpose. If Perform finishes during the slice, its last queued work
    // may have been missed, so the old status makes this step return and the next one look again.
    int32_t status = op->GetStatus();
    uint64_t start = GetPreloadTicks();
    bool finished = op->IntegrateTimeSliced(budgetMs);
    op->m_TimeSlicedTime += GetPreloadTicks() - start;
    if (!finished)
        return false;
    bool allow = op->GetAllowSceneActivation();
    // A load whose activation is held back stays here in normal updates, while CompleteAll and
    // Stop push it through with their flags.
    if (status != kPreloadPerformed || !((flags & (kStepStopping | kStepIgnoreActivation)) != 0 || allow))
        return false;

    {
        Mutex::AutoLock lock(m_Mutex);
        // Removed before integrating, so an update started from inside IntegrateMainThread cannot
        // pick the same operation again. The index is still right because the thread only appends.
        m_IntegrationList.erase(m_IntegrationList.begin());
    }
    uint64_t mainStart = GetPreloadTicks();
    op->IntegrateMainThread();
    if (!op->ThreadMayRunAhead())
        m_IntegrationDoneSemaphore.Signal();
    uint64_t mainTime = GetPreloadTicks() - mainStart;
    op->ReportTimings(TicksToMilliseconds(op->m_PerformTime), TicksToMilliseconds(mainTime),
                      TicksToMilliseconds(op->m_TimeSlicedTime), TicksToMilliseconds(GetPreloadTicks() - op->m_StartTime));
    // The status is set first so that code resumed by the coroutine already sees the operation as
    // done. Release comes last, as it may delete the operation.
    op->SetStatus(kPreloadDone);
    op->InvokeCoroutine();
    op->Release();
    return true;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (PreloadManagerOperation* op : m_Queue)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
        for (PreloadManagerOperation* op : m_IntegrationList)
            mustComplete = mustComplete || op->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        // One urgent operation makes this update finish everything queued, not just that
        // operation.
        CompleteAll();
        return;
    }
    uint64_t start = GetPreloadTicks();
    int budget = GetIntegrationBudgetForPriority(m_Thread.GetPriority());
    int remaining = budget;
    // A step answers true only when it completed an operation, so the loop ends as soon as the
    // front one has to wait. With a budget of 10 ms and 7 used, the next step gets 3.
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        remaining = budget - ElapsedPreloadMs(start);
        if (remaining <= 0)
            break;
    }
}

void PreloadManager::CompleteAll()
{
    int priority = m_Thread.GetPriority();
    // Raised only while the main thread is blocked waiting for the loads, then restored.
    m_Thread.SetPriority(kHighPriority);
    for (;;)
    {
        {
            // While stopping, queued operations are never performed: only
            // what the thread took can still finish.
            Mutex::AutoLock lock(m_Mutex);
            if (m_IntegrationList.empty() && (m_Queue.empty() || m_Stopping))
                break;
        }
        UpdatePreloadingSingleStep(kStepIgnoreActivation, INT_MAX);
        ThreadSleep(0.010);
        ThreadSleep(0.001);
    }
    m_Thread.SetPriority(priority);
}

void PreloadManager::Stop()
{
    // Set before anything else, so no step below can start the thread again. The signal that
    // follows wakes a thread that is idle in its wait, letting it see the quit request.
    m_Stopping = true;
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();
    for (;;)
    {
        bool busy = m_Thread.IsRunning();
        if (!busy)
        {
            Mutex::AutoLock lock(m_Mutex);
            busy = !m_IntegrationList.empty();
        }
        if (!busy)
            break;
        // Stepping has to go on while the thread runs, because it may be waiting for a main-thread
        // integration and could not exit without that signal.
        UpdatePreloadingSingleStep(kStepStopping, INT_MAX);
        ThreadSleep(0.010);
    }
    m_Thread.WaitForExit(true);
    // Drops signals left over from operations that were queued but never taken.
    m_WakeSemaphore.Reset();
    Mutex::AutoLock lock(m_Mutex);
    DropQueued();
    m_Domain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (g_PreloadManager == nullptr)
        g_PreloadManager = NewWithLabel<PreloadManager>(kMemManager);
    return *g_PreloadManager;
}

PreloadManager* GetPreloadManagerIfExists()
{
    return g_PreloadManager;
}

void StopPreloadManager()
{
    if (g_PreloadManager != nullptr)
        g_PreloadManager->Stop();
}

void DestroyPreloadManager()
{
    DeleteObjectWithLabel(g_PreloadManager, kMemManager);
    g_PreloadManager = nullptr;
}

// ---------------------------------------------------------------------------
// Unused-asset unloads

void UnloadUnusedAssetsOperation::Perform()
{
    // Streams are freed on the loading thread, and the sweep over the assets follows in the
    // main-thread step.
    if (IPreloadPersistence* pm = GetPreloadPersistence())
        pm->UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    if (GetPreloadServices().unloadUnusedAssetsSweep != nullptr)
        GetPreloadServices().unloadUnusedAssetsSweep(m_Mode);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(int mode)
{
    UnloadUnusedAssetsOperation* op = NewWithLabel<UnloadUnusedAssetsOperation>(kMemAsyncOperation, mode);
    GetPreloadManager().AddToQueue(op);
    return op;
}

// ---------------------------------------------------------------------------
// Resource loads

LoadResourceOperation* LoadResourceAsync(const char* path)
{
    PreloadServices& services = GetPreloadServices();
    dynamic_array<int32_t> matches(kMemTempAlloc);
    if (services.findResources != nullptr)
        services.findResources(path != nullptr ? path : "", matches);
    LoadResourceOperation* op = NewWithLabel<LoadResourceOperation>(kMemAsyncOperation);
    if (matches.empty())
    {
        // Nothing matched, so the operation is returned already done and is not queued; a caller
        // that polls it does not wait.
        op->SetProgress(1.0f);
        op->SetStatus(kPreloadPerformed);
        op->SetStatus(kPreloadDone);
        return op;
    }
    dynamic_array<int32_t>& ids = op->GetInstanceIDs();
    for (int32_t id : matches)
    {
        if (services.collectResourceDependencies != nullptr)
            services.collectResourceDependencies(id, ids);
        else
        {
            // Without a dependency collector, each match is added once in the order found: 7, 9, 7
            // gives 7, 9.
            bool seen = false;
            for (int32_t have : ids)
                seen = seen || have == id;
            if (!seen)
                ids.push_back(id);
        }
    }
    // Queued only after the id list is complete, since the loading thread may perform the
    // operation at once.
    GetPreloadManager().AddToQueue(op);
    return op;
}
