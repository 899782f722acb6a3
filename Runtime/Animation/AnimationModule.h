#pragma once

#include <cstdint>

class IAnimationBinding;

// Registers the animation module's classes with the type registry; the
// Animation class's initialisation starts the module (update lists, hooks
// 37 and 55, the clip-change hook, the module interface).
void RegisterAnimationModuleClasses();

// The module's start and stop as the Animation class's initialisation and
// clean-up run them (suites without the type registry's callbacks call them).
void StartAnimationModule();
void StopAnimationModule();
// One run of the update routine hooks 37 and 55 hold.
void RunAnimationUpdateHook();

// Custom bindings other modules register (renderers, lights, blend shapes,
// script fields), by binding kind.
void RegisterAnimationBinding(int32_t classID, int32_t kind, IAnimationBinding* binding);
void UnregisterAnimationBinding(int32_t classID, int32_t kind);
IAnimationBinding* FindAnimationBinding(int32_t kind);
