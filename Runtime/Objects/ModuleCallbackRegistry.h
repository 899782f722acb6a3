#pragma once

// Module life-cycle callbacks: every engine module registers one callback on
// each of arrays 0 (initialize module), 1 (register module classes) and 2
// (cleanup module) from its registration routine. Created on first access.

#include "Runtime/Objects/CallbackArray.h"

class ModuleCallbackRegistry;
typedef void (*ModuleRegistrationRoutine)();

class ModuleCallbackRegistry
{
public:
    CallbackArray initializeModule;                      // 0
    CallbackArray registerModuleClasses;                 // 1: not raised by the core
    CallbackArray cleanupModule;                         // 2
    CallbackArrayT<ModuleCallbackRegistry&> firstStartup; // 3: raised once, with the registry
    bool done = false;

    // Created on first call (label Manager, alignment 16).
    static ModuleCallbackRegistry& Get();
    // The first call runs the statically linked module list, the pending
    // start-up records and array 3, then sets the done flag; later calls do
    // nothing.
    static void RunStartup(ModuleCallbackRegistry& registry);

    // The statically linked module list (each module's registration routine).
    static void SetStaticModuleList(const ModuleRegistrationRoutine* routines, int count);
    // Runs the pending initialize records of the start-up record list.
    static void SetPendingInitializeRunner(void (*runner)());
};
