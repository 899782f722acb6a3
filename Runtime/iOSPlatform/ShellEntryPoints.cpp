/*
 * Holds one process-wide table of shell callbacks and forwards the engine's calls through it.
 * Installing copies the whole table, so an entry left empty in the new one is empty from then on.
 * Each forwarder tests its own entry before calling it.
 */
#include "Runtime/iOSPlatform/ShellEntryPoints.h"

namespace
{
ShellEntryPoints g_Shell;
}

void InstallShellEntryPoints(const ShellEntryPoints& entries)
{
    g_Shell = entries;
}

const ShellEntryPoints& GetShellEntryPoints()
{
    return g_Shell;
}

void NotifyGraphicsInited()
{
    if (g_Shell.notifyGraphicsInited != nullptr)
        g_Shell.notifyGraphicsInited();
}

void PresentFrame(const ZazavFrameStats* stats)
{
    if (g_Shell.presentFrame != nullptr)
        g_Shell.presentFrame(stats);
}

void SetFrameRate(int rate)
{
    if (g_Shell.setFrameRate != nullptr)
        g_Shell.setFrameRate(rate);
}

void QuitApplication()
{
    if (g_Shell.quitApplication != nullptr)
        g_Shell.quitApplication();
}

void RemoveEngineViews()
{
    if (g_Shell.removeEngineViews != nullptr)
        g_Shell.removeEngineViews();
}

int ZazavSelectedRenderingAPI()
{
    return g_Shell.selectedRenderingAPI != nullptr ? g_Shell.selectedRenderingAPI() : 0;
}
