#pragma once

// Registration of the engine core's classes in the type registry, run once
// during engine start without graphics, before the registry numbers them.

// The twelve non-object value types, then the core classes' own
// registration routines, then every other module's classes through the
// module registration routine (when one is installed).
void RegisterCoreClasses();

// Runs every other engine module's class registrations in a fixed order;
// installed by the module list of the application.
typedef void (*ModuleClassRegistration)();
void SetModuleClassRegistration(ModuleClassRegistration registration);
