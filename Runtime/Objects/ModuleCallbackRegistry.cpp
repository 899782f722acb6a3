/*
 * Creates the registry on first use and runs start-up through it once. SetStaticModuleList and
 * SetPendingInitializeRunner only store what RunStartup reads later, so both have to be called
 * before it.
 */
#include "Runtime/Objects/ModuleCallbackRegistry.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
ModuleCallbackRegistry* g_Registry = nullptr;
const ModuleRegistrationRoutine* g_Modules = nullptr;
int g_ModuleCount = 0;
void (*g_PendingInitializeRunner)() = nullptr;
} // namespace

ModuleCallbackRegistry& ModuleCallbackRegistry::Get()
{
    if (g_Registry == nullptr)
        g_Registry = NewWithLabel<ModuleCallbackRegistry>(kMemManager);
    return *g_Registry;
}

void ModuleCallbackRegistry::SetStaticModuleList(const ModuleRegistrationRoutine* routines, int count)
{
    g_Modules = routines;
    g_ModuleCount = count;
}

void ModuleCallbackRegistry::SetPendingInitializeRunner(void (*runner)())
{
    g_PendingInitializeRunner = runner;
}

void ModuleCallbackRegistry::RunStartup(ModuleCallbackRegistry& registry)
{
    if (registry.done)
        return;
    // Modules go first, so whatever they and the pending runner add to firstStartup is in place
    // when it is raised.
    for (int i = 0; i < g_ModuleCount; ++i)
        g_Modules[i]();
    if (g_PendingInitializeRunner != nullptr)
        g_PendingInitializeRunner();
    registry.firstStartup.Invoke(registry);
    registry.done = true;
}
