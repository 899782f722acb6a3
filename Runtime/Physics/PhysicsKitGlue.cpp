/*
 * Supplies the kit with memory, logging and worker threads from the engine, and lets the main
 * thread wait for a simulation step. A kit task given to submitTask becomes an engine job that
 * runs and releases it. The step's end is signalled by the completion task: Prepare clears its
 * flag, a job sets it in run, and Wait executes queued jobs until it sees the flag.
 */
#include "Runtime/Physics/PhysicsKitGlue.h"

#include <sched.h>

#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Constructed in this order before any physics code runs (the sweeps'
// four-lane epsilon, kPhysicsSweepEpsilon4, is constant-initialised first).
std::string g_VisualDebuggerHost = "127.0.0.1";
CompletionTask g_CompletionTask;
ErrorStream g_ErrorStream;
NovodexAllocator g_Allocator;
PhysxJobDispatcher g_Dispatcher;
void* g_DebuggerConnection = nullptr;

void RunKitTask(void* userData)
{
    // The release must follow run: it tells the kit's task graph that this task is finished, which
    // lets dependent tasks start. The task may be reused after that, so nothing touches it
    // afterwards.
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    task->release();
}
} // namespace

alignas(16) const float kPhysicsSweepEpsilon4[4] = {0.00001f, 0.00001f, 0.00001f, 0.00001f};

void ErrorStream::reportError(physx::PxErrorCode code, const char* message, const char* file, int line)
{
    if (code == physx::eDEBUG_WARNING || code == physx::ePERF_WARNING)
        return;
    if (code == physx::eDEBUG_INFO)
    {
        WriteLogMessage(message, 0, "", 0, kLogMessage);
        return;
    }
    WriteLogMessage(message, 0, file != nullptr ? file : "", line, kLogError);
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // PhysX requires 16-byte aligned blocks from its allocator.
    return ZZ_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    ZZ_FREE(kMemPhysics, ptr);
}

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    JobFence fence;
    ScheduleJob(fence, &RunKitTask, &task);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return GetJobWorkerCount();
}

void CompletionTask::Prepare(physx::PxScene& scene)
{
    // Setting the continuation gives the task one reference, which keeps it from running until the
    // caller drops it with removeReference. The relaxed store is enough because no job can have
    // the task yet.
    setContinuation(*scene.getTaskManager(), nullptr);
    m_Done.store(false, std::memory_order_relaxed);
    m_Scene = &scene;
}

void CompletionTask::Prepare(physx::PxTaskManager& taskManager)
{
    setContinuation(taskManager, nullptr);
    m_Done.store(false, std::memory_order_relaxed);
    m_Scene = nullptr;
}

void CompletionTask::run()
{
    // Pairs with the acquire load in IsDone, so a thread that sees true also sees what this thread
    // wrote before it.
    m_Done.store(true, std::memory_order_release);
}

const char* CompletionTask::getName() const
{
    return "Completion Task";
}

void CompletionTask::Wait()
{
    // Helping with the queue means the wait can end even when no worker is free to take the kit's
    // tasks. The thread yields only when it found no job to run.
    while (!IsDone())
        if (!ExecuteOneJob())
            sched_yield();
}

ErrorStream& GetPhysicsErrorStream()
{
    return g_ErrorStream;
}
NovodexAllocator& GetPhysicsAllocator()
{
    return g_Allocator;
}
PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    return g_Dispatcher;
}
CompletionTask& GetPhysicsCompletionTask()
{
    return g_CompletionTask;
}

const char* GetVisualDebuggerHost()
{
    return g_VisualDebuggerHost.c_str();
}

bool TryConnectVisualDebugger(physx::PxPhysics& physics)
{
    if (g_DebuggerConnection != nullptr)
        return false;
    if (HasCommandLineArgument("batchmode") || HasCommandLineArgument("automated"))
        return false;
    if (physics.getPvdConnectionManager() == nullptr)
        return false;
    // A kit with a connection manager would connect to the file after
    // "file:" or to the host on port 5425 (10 ms time-out), flags 7; ours
    // never offers one.
    return true;
}

bool HasVisualDebuggerConnection()
{
    return g_DebuggerConnection != nullptr;
}

void DisconnectVisualDebugger()
{
    g_DebuggerConnection = nullptr;
}
