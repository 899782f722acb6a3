#pragma once

// The particle module's one manager: the systems listed for updating and the
// generator of the seeds a system reset draws. Created by the class start-up
// of ParticleSystem, destroyed by its clean-up. Main thread only.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/Threads/JobQueue.h"

class BaseRenderer;
class ParticleSystem;

class ParticleManager
{
public:
    ParticleManager();
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Hook 61: prepares every listed system and starts its update job.
    static void UpdateAllSystems();
    // Hook 71: completes the jobs and unlists the systems that have finished.
    static void FinishFrame();

    // The next reset seed of a system.
    uint32_t NextResetSeed() { return NextXorshift128(random); }

    dynamic_array<ParticleSystem*> systems;
    // The frame's job lists and the systems sharing the ray-cast budget,
    // kept from frame to frame.
    dynamic_array<JobInfoPair> collisionJobs;
    dynamic_array<JobInfoPair> otherJobs;
    dynamic_array<ParticleSystem*> budgetList;
    JobFence collisionJobsFence;
    JobFence otherJobsFence;
    int32_t geometryJobHandle = 0;
    bool jobsRunning = false;
    bool lightCullingRegistered = false;
    Xorshift128 random;
};

ParticleManager* GetParticleManager();
void CreateParticleManager();
void DestroyParticleManager();

// The calendar clock that seeds the manager (seconds since the epoch); null
// restores the system clock.
typedef uint32_t (*CalendarSecondsFunction)();
void SetParticleCalendarClock(CalendarSecondsFunction clock);

// Per camera, the visible particle system renderers.
void PrepareVisibleParticleRenderers(BaseRenderer** renderers, int count, void* camera,
                                     const Matrix4x4f& worldToCamera);

// How other engine parts reach the particle module (through the interface
// slot, null while the module is not initialised).
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    // Completes the particle jobs that may still run and the systems'
    // main-thread work.
    virtual void CompleteJobs() = 0;
};

class ParticlesModule : public IParticleSystem
{
public:
    void CompleteJobs() override;
};

// Waits for the update jobs and completes the systems on the main thread;
// with `finish` also for the device to have run this frame's geometry jobs
// (before anything changes a store again).
void CompleteParticleJobs(bool finish);
void WaitForParticleGeometry(ParticleManager& manager);
// Shares the quality level's ray-cast budget among the systems whose world
// collision is due this frame.
void ScheduleWorldCollisions(ParticleManager& manager, int32_t budget);
void InstallParticleFrameHooks();
void RemoveParticleFrameHooks();

// The module's registration routine (statically linked module list).
void RegisterParticleSystemModuleCallbacks();
// The module's classes (the core class registration).
void RegisterParticleSystemModuleClasses();
// The component's message handlers (class start-up).
void RegisterParticleSystemMessages();
// The class start-up and clean-up of ParticleSystem.
void InitializeParticleSystemModule();
void CleanupParticleSystemModule();
