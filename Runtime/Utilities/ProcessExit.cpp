/*
 * Ends the process through std::exit, or passes the status to an installed handler and records the
 * request if that handler returns. Both globals are atomic.
 */
#include "Runtime/Utilities/ProcessExit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<ProcessExitHandler> g_Handler{nullptr};
std::atomic<bool> g_Requested{false};
} // namespace

void SetProcessExitHandler(ProcessExitHandler handler)
{
    g_Handler.store(handler);
}

void ExitProcess(int status)
{
    // Loaded once, so the null test and the call see the same handler.
    ProcessExitHandler handler = g_Handler.load();
    if (handler == nullptr)
    {
        std::fflush(nullptr);
        std::exit(status);
    }
    handler(status);
    g_Requested.store(true);
}

bool IsProcessExitRequested()
{
    return g_Requested.load();
}

void ClearProcessExitRequest()
{
    g_Requested.store(false);
}
