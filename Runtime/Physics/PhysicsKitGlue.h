#pragma once

// What the physics kit asks of its host: memory under the physics label,
// error reports into the engine log, a CPU dispatcher that runs kit tasks
// as engine jobs, and the task that marks a simulation step finished.
// Module-level singletons, built before any physics code runs.

#include <atomic>

#include "platform/physics/PxPhysicsKit.h"

class ErrorStream : public physx::PxErrorCallback
{
public:
    // Codes 2 and 128 are dropped, 1 is a plain log entry, every other code
    // an error with the kit's file and line.
    void reportError(physx::PxErrorCode code, const char* message, const char* file, int line) override;
};

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    // One engine job per kit task; the fence is dropped, completion is seen
    // through the kit's own task graph.
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;
};

class CompletionTask : public physx::PxLightCpuTask
{
public:
    // Task manager of the scene, no continuation, one reference, flag clear.
    void Prepare(physx::PxScene& scene);
    // The same for a scene known only by its task manager (the cloth scene).
    void Prepare(physx::PxTaskManager& taskManager);
    void run() override;
    const char* getName() const override;
    // It never has a continuation; and once the flag is set the main thread
    // may prepare it again, so the job thread touches nothing after run.
    void release() override {}
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Runs queued engine jobs on the calling thread until the flag is set.
    void Wait();
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    // Written by the job thread that runs the task, polled by the main thread.
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

// The batched sweeps' four-lane epsilon.
extern const float kPhysicsSweepEpsilon4[4];

ErrorStream& GetPhysicsErrorStream();
NovodexAllocator& GetPhysicsAllocator();
PhysxJobDispatcher& GetPhysicsJobDispatcher();
CompletionTask& GetPhysicsCompletionTask();

// The visual-debugger host ("file:" names a file); no writer beyond its
// initial loopback address.
const char* GetVisualDebuggerHost();
// True when a connection attempt was made: never with "batchmode" or
// "automated" on the command line, never when the physics object offers no
// connection manager (the kit in use offers none).
bool TryConnectVisualDebugger(physx::PxPhysics& physics);
bool HasVisualDebuggerConnection();
void DisconnectVisualDebugger();
