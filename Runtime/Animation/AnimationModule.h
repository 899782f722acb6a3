#pragma once

// Registers the animation module's classes with the type registry.
void RegisterAnimationModuleClasses();
