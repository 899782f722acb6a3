/*
 * Runs solver jobs on a fixed set of worker threads and builds the update manager that uses them.
 * Start makes a thread and a slot with two semaphores for each worker, Run posts one job to each
 * slot and waits for all of them, and Stop ends and frees everything. The job pointer in a slot is
 * guarded only by the start and done signals, so Run must not overlap another Run, Start or Stop.
 * On release the manager goes first and its thread group after it.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <new>

#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/gi/GeoCore.h"

// The share is clamped to 0..1 and the product truncated: 25 percent of 8 processors gives 2
// threads, 25 percent of 4 gives 1, and 0 percent still gives 1.
int ComputeEnlightenWorkerThreadCount(int runtimeCPUUsage, int processorCount)
{
    float share = float(runtimeCPUUsage) / 100.0f;
    share = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
    int count = int(share * float(processorCount));
    if (count > processorCount)
        count = processorCount;
    return count < 2 ? 1 : count;
}

// ---- thread group ----
HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount)
{
    return NewWithLabel<HLRTThreadGroup>(kMemGI, threadCount < 1 ? 1 : threadCount);
}

void HLRTThreadGroup::Release()
{
    DeleteObjectWithLabel(this, kMemGI);
}

// Stopping here keeps a group released while running from leaving threads asleep on semaphores
// that no longer exist.
HLRTThreadGroup::~HLRTThreadGroup()
{
    Stop();
}

void HLRTThreadGroup::Start()
{
    // A second Start ends the earlier threads first; on a group that is not running this does
    // nothing.
    Stop();
    m_Threads = static_cast<Thread**>(AllocateWithLabel(sizeof(Thread*) * size_t(m_ThreadCount), kMemGI, 16,
                                                        __FILE__, __LINE__));
    m_Slots = static_cast<Slot**>(AllocateWithLabel(sizeof(Slot*) * size_t(m_ThreadCount), kMemGI, 16, __FILE__,
                                                    __LINE__));
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Threads[i] = NewWithLabel<Thread>(kMemGI);
        m_Slots[i] = NewWithLabel<Slot>(kMemGI);
        m_Slots[i]->start = NewWithLabel<Semaphore>(kMemGI);
        m_Slots[i]->done = NewWithLabel<Semaphore>(kMemGI);
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", m_ThreadCount);
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        Slot& slot = *m_Slots[i];
        // The slot must be complete before the thread runs, because the worker reads its thread
        // pointer at once.
        slot.job = nullptr;
        slot.thread = m_Threads[i];
        slot.start->Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        // Between lowest and normal; set before the start, which applies it
        // (the thread's own handle is written by the start).
        m_Threads[i]->SetPriority(kBelowNormalPriority);
        m_Threads[i]->Run(&WorkerMain, &slot, 0, -1);
    }
    m_Started = m_ThreadCount;
}

void HLRTThreadGroup::Stop()
{
    if (m_Threads == nullptr)
        return;
    for (int32_t i = 0; i < m_Started; ++i)
    {
        // SignalQuit stores with a full barrier before the wake-up.
        m_Threads[i]->SignalQuit();
        // The worker sleeps on this semaphore, so without the signal it would not see the quit
        // flag and the wait below would not end.
        m_Slots[i]->start->Signal();
        m_Threads[i]->WaitForExit(false);
    }
    // Threads, slots and semaphores are freed only after every started worker has exited, since
    // the workers use them to the last.
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        DeleteObjectWithLabel(m_Threads[i], kMemGI);
        DeleteObjectWithLabel(m_Slots[i]->start, kMemGI);
        DeleteObjectWithLabel(m_Slots[i]->done, kMemGI);
        DeleteObjectWithLabel(m_Slots[i], kMemGI);
    }
    FreeWithLabel(m_Threads, kMemGI);
    FreeWithLabel(m_Slots, kMemGI);
    // The null pointers make a second Stop return at once and send a later Run down its path
    // without threads.
    m_Threads = nullptr;
    m_Slots = nullptr;
    m_Started = 0;
}

// The limiter is asked after a piece, not before, so a job with work left does at least one piece
// even if the limiter already says stop.
void RunThreadGroupJob(const Enlighten::ThreadGroupJob& job)
{
    if (job.worker == nullptr)
        return;
    while (job.worker->DoNextPiece(job.threadIndex))
        if (job.limiter != nullptr && job.limiter->ShouldStop())
            break;
}

void* HLRTThreadGroup::WorkerMain(void* userData)
{
    Slot& slot = *static_cast<Slot*>(userData);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)GetCurrentThreadID(),
                 int(kBelowNormalPriority));
    while (!slot.thread->IsQuitSignaled())
    {
        slot.start->WaitForSignal();
        // Stop wakes the worker through the same semaphore as Run, so the flag is tested again
        // before the slot is taken to hold a job.
        if (slot.thread->IsQuitSignaled())
            break;
        if (slot.job != nullptr)
            RunThreadGroupJob(*slot.job);
        // The slot is cleared and the start signal reset before done is signalled. Once done is
        // out, Run may return and the next Run may post a job, which a later clear or reset would
        // wipe out.
        slot.job = nullptr;
        slot.start->Reset();
        slot.done->Signal();
    }
    return nullptr;
}

// The array needs one entry for each thread and must stay alive until the call returns, because
// the slots keep pointers into it.
void HLRTThreadGroup::Run(const Enlighten::ThreadGroupJob* jobs)
{
    if (m_Slots == nullptr)
    {
        // Not started: run the jobs here, in order.
        for (int32_t i = 0; i < m_ThreadCount; ++i)
            RunThreadGroupJob(jobs[i]);
        return;
    }
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        m_Slots[i]->job = &jobs[i];
        // Resetting done after the start signal could erase the signal of a quick worker, and the
        // wait below would hang.
        m_Slots[i]->done->Reset();
        m_Slots[i]->start->Signal();
    }
    for (int32_t i = 0; i < m_ThreadCount; ++i)
        m_Slots[i]->done->WaitForSignal();
}

// ---- manager ----
Enlighten::UpdateManagerProperties HLRTManager::MakeProperties(Enlighten::IThreadGroup* group)
{
    Enlighten::UpdateManagerProperties p;
    p.m_IrradianceOutputFormat = 6;
    p.m_CubemapOutputFormat = 6;
    p.m_OutputFormatByteOrder = 1;
    p.m_SolveType = 1;
    p.reserved2 = 4;
    p.m_StatsProfile = 0;
    // The properties only carry the pointer; the group is freed by the manager's Release.
    p.m_ThreadGroup = group;
    p.m_Limiter = nullptr;
    p.m_ThreadCreationCommand = nullptr;
    p.m_WorkerThreadAffinity = -1;
    p.m_InputLightingPrecisionHint = 0;
    p.m_UseEntireProbeSetSolver = false;
    return p;
}

HLRTManager* HLRTManager::Create(int32_t threadCount)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(threadCount);
    void* memory = Geo::GeoAlloc(sizeof(HLRTManager), alignof(HLRTManager), "HLRTManager (properties)");
    if (memory == nullptr)
    {
        // No manager exists to own the group at this point, so it has to be released here.
        group->Release();
        return nullptr;
    }
    return new (memory) HLRTManager(MakeProperties(group), group);
}

void HLRTManager::Release()
{
    // The base's destructor stops the worker, which still drives the group.
    HLRTThreadGroup* group = m_Group;
    // The memory came from the kit's allocator through placement new, so the destructor is called
    // by hand and the block goes back with GeoFree. The group pointer was copied out because the
    // member is gone after this.
    this->~HLRTManager();
    Geo::GeoFree(this, "HLRTManager (properties)");
    if (group != nullptr)
        group->Release();
}

Enlighten::CpuSystem* HLRTManager::CreateSystem(const Enlighten::InputWorkspace* workspace, const void* visibility)
{
    // A refused allocation is passed on as null instead of constructing into it.
    void* memory = Geo::GeoAlloc(sizeof(AtlasedSystem), alignof(AtlasedSystem), "AtlasedSystem");
    return memory != nullptr ? new (memory) AtlasedSystem(workspace, visibility) : nullptr;
}
