/*
 * Ends the process after an unhandled managed exception on the main thread, through the installed
 * function or else by abort.
 */
#include "Runtime/Scripting/UnhandledExceptionTermination.h"

#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
ProcessTerminateFunction g_Terminate = nullptr;
}

void HandleUnhandledManagedException()
{
    if (!CurrentThreadIsMainThread())
        return;
    LogFormatted(int(kLogModeError) | int(kLogModeFatal), 0, "%s",
                 "An unhandled managed exception on the main thread ends the process.");
    if (g_Terminate != nullptr)
    {
        g_Terminate();
        return;
    }
    // abort, so the platform's crash report records it.
    std::abort();
}

void SetUnhandledExceptionTerminateFunction(ProcessTerminateFunction terminate)
{
    g_Terminate = terminate;
}
