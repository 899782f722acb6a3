#pragma once

// The engine's GI update manager over the kit's threaded one, the thread
// group whose "EnlightenWorker" threads run the kit's solver jobs, and the
// policy for how many of them there are.

#include <cstdint>

#include "platform/gi/UpdateManager.h"

class Semaphore;
class Thread;

// m_RuntimeCPUUsage percent of the processors, truncated; below 2 is 1.
int ComputeEnlightenWorkerThreadCount(int runtimeCPUUsage, int processorCount);

// Runs one kit job per thread and blocks until every thread is done. Threads
// sleep on their start semaphores between jobs.
class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    static HLRTThreadGroup* Create(int32_t threadCount); // GI memory label
    void Release() override;

    void Start() override;
    void Stop() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void Run(const Enlighten::ThreadGroupJob* jobs) override;

    explicit HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}
    ~HLRTThreadGroup() override;

    struct Slot
    {
        Thread* thread = nullptr;
        const Enlighten::ThreadGroupJob* job = nullptr;
        Semaphore* start = nullptr;
        Semaphore* done = nullptr;
    };

private:
    static void* WorkerMain(void* slot);

    int32_t m_ThreadCount;
    Thread** m_Threads = nullptr;
    Slot** m_Slots = nullptr;
    int32_t m_Started = 0;
};

// Runs a job's worker until it has nothing left or its limiter says stop.
void RunThreadGroupJob(const Enlighten::ThreadGroupJob& job);

// The kit's threaded update manager whose systems are AtlasedSystems. Owns
// its thread group. Allocated through the kit's allocator.
class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // The engine's properties over a new thread group of that many threads;
    // null when the kit's allocator refuses.
    static HLRTManager* Create(int32_t threadCount);
    static Enlighten::UpdateManagerProperties MakeProperties(Enlighten::IThreadGroup* group);

    void Release() override;
    Enlighten::CpuSystem* CreateSystem(const Enlighten::InputWorkspace* workspace, const void* visibility) override;

    HLRTManager(const Enlighten::UpdateManagerProperties& properties, HLRTThreadGroup* group)
        : MultithreadCpuUpdateManager(properties), m_Group(group)
    {
    }
    ~HLRTManager() override = default;
    HLRTThreadGroup* GetThreadGroup() const { return m_Group; }

private:
    HLRTThreadGroup* m_Group;
};
