#include "Runtime/Scripting/ScriptingRuntime.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ManagedHeapCollection.h"
#include "Runtime/Scripting/PhysicsScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "platform/scriptruntime/ScriptRuntime.h"

bool InitializeScriptingRuntime(const char* configDirectory, const char* dataDirectory, int argc,
                                const char* const* argv)
{
    // Registration comes first: no managed code may run before every binding is known.
    RegisterAllInternalCalls();
    script::SetUnhandledExceptionPolicy(0);
    script::SetCommandLine(argc, argv);
    script::SetConfigDirectory(configDirectory);
    script::SetDataDirectory(dataDirectory);
    script::Initialize("AOT Root Domain");
    InstallScriptingWrapperHooks();
    InstallScriptingPlayerHooks();
    InstallCullingGroupScripting();
    InstallManagedHeapSafePoint();
    InstallManagedCollisionBuilder();
    return true;
}

void CleanupScriptingRuntime()
{
    RemoveManagedCollisionBuilder();
    RemoveManagedHeapSafePoint();
    RemoveLogStackTraceHook();
    RemoveScriptingPlayerHooks();
    RemoveCullingGroupScripting();
    // Engine objects that outlive the runtime drop their wrapper links
    // without touching the runtime's freed heap.
    RemoveScriptingWrapperHooks();
    // The module tables' classes die with the runtime.
    RunScriptingClassesCleanups();
    ResetCommonScriptingClasses();
    script::Shutdown();
}
