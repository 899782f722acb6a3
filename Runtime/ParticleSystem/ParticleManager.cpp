/*
 * Brings the particle module up and takes it down again. Initialisation creates the one manager
 * before it installs the frame hooks and the property binding. Clean-up removes the hooks first
 * and completes the jobs before it destroys the manager. Separately, the registered module
 * callbacks put a module object into the interface slot, through which CompleteJobs reaches the
 * same job completion.
 */
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleLights.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <ctime>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"

namespace
{
ParticleManager* g_Manager = nullptr;
CalendarSecondsFunction g_Clock = nullptr;

uint32_t CalendarSeconds()
{
    if (g_Clock != nullptr)
        return g_Clock();
    return uint32_t(uint64_t(std::time(nullptr)));
}

void* PreparationFunction()
{
    return reinterpret_cast<void*>(&PrepareVisibleParticleRenderers);
}

void CreateParticlesModuleInterface()
{
    SetIParticleSystem(NewWithLabel<ParticlesModule>(kMemParticles));
}

void NothingToRegister() {}

void ReleaseParticlesModuleInterface()
{
    IParticleSystem* module = GetIParticleSystem();
    // The slot is emptied before the object is deleted, so nothing can fetch a dying module
    // through it.
    SetIParticleSystem(nullptr);
    DeleteObjectWithLabel(module, kMemParticles);
}
} // namespace

ParticleManager::ParticleManager()
    : systems(kMemParticles), collisionJobs(kMemParticles), otherJobs(kMemParticles), budgetList(kMemParticles),
      random(SeedXorshift128(0))
{
    systems.reserve(32);
    // A full list logs and leaves the module without render preparation.
    RegisterRendererTypeCallback(kRendererParticleSystem, &PrepareVisibleParticleRenderers);
    // The clock is read here once, so SetParticleCalendarClock affects the seed only when it is
    // called before CreateParticleManager.
    random = SeedXorshift128(CalendarSeconds());
}

ParticleManager::~ParticleManager()
{
    UnregisterRendererTypeCallback(kRendererParticleSystem, PreparationFunction());
    // The manager doesn't own the listed systems; they are told to drop their slots, not deleted.
    for (ParticleSystem* system : systems)
        system->ForgetUpdateListSlot();
}

ParticleManager* GetParticleManager()
{
    return g_Manager;
}

void CreateParticleManager()
{
    if (g_Manager == nullptr)
        g_Manager = NewWithLabel<ParticleManager>(kMemParticles);
}

void DestroyParticleManager()
{
    ParticleManager* manager = g_Manager;
    // Cleared first, so GetParticleManager returns null while the destructor runs.
    g_Manager = nullptr;
    DeleteObjectWithLabel(manager, kMemParticles);
}

void SetParticleCalendarClock(CalendarSecondsFunction clock)
{
    g_Clock = clock;
}

void ParticlesModule::CompleteJobs()
{
    CompleteParticleJobs(true);
}

void RegisterParticleSystemModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&CreateParticlesModuleInterface);
    registry.registerModuleClasses.Register(&NothingToRegister);
    registry.cleanupModule.Register(&ReleaseParticlesModuleInterface);
}

void RegisterParticleSystemModuleClasses()
{
    ParticleSystem::RegisterClass();
    RegisterParticleSystemRendererClass();
}

void InitializeParticleSystemModule()
{
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    CreateParticleManager();
    RegisterParticleSystemMessages();
    InstallParticleFrameHooks();
    CreateParticleSystemPropertyBinding();
}

void CleanupParticleSystemModule()
{
    // The manager holds the job fences and lists, so hooks and jobs must be finished with before
    // it is destroyed.
    RemoveParticleFrameHooks();
    CompleteParticleJobs(true);
    UnregisterParticleLightCulling();
    DestroyParticleSystemPropertyBinding();
    DestroyParticleManager();
}
