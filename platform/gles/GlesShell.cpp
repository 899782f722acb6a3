/*
 * Routes the device's OpenGL ES calls to a function the shell has installed or, where that entry
 * is null, to the main display and the EGL context layer. The entry is looked up at each call, so
 * installing another set changes the calls that follow.
 */
#include "platform/gles/GlesShell.h"

#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"

namespace
{
GlesShellHooks g_Hooks;
}

void InstallGlesShellHooks(const GlesShellHooks& hooks)
{
    // The whole set is replaced, so an entry left null in the new set drops a hook installed
    // earlier.
    g_Hooks = hooks;
}

void* GetCurrentEAGLContext()
{
    EglContext* current = EglContext::Current();
    return current != nullptr ? current->NativeHandle() : nullptr;
}

bool InitMainDisplayRenderingGLES(int api)
{
    if (g_Hooks.initRendering != nullptr)
        return g_Hooks.initRendering(api);
    return InitMainGlesDisplay(api);
}

bool MakeMainContextCurrentGLES()
{
    if (g_Hooks.makeCurrent != nullptr)
        return g_Hooks.makeCurrent();
    GlesDisplay* display = GetMainGlesDisplay();
    return display != nullptr && display->MakeCurrent();
}

void ClearCurrentContextGLES()
{
    if (g_Hooks.clearCurrent != nullptr)
        return g_Hooks.clearCurrent();
    EglContext::ClearCurrent();
}

bool QueryDeviceLostGLES(bool* lost)
{
    if (lost != nullptr)
        *lost = false;
    return true;
}

void PresentMainDisplayGLES()
{
    if (g_Hooks.present != nullptr)
        return g_Hooks.present();
    if (GlesDisplay* display = GetMainGlesDisplay())
        display->Present();
}

void ReleasePresentResourcesGLES()
{
    if (g_Hooks.releasePresentResources != nullptr)
        g_Hooks.releasePresentResources();
}
