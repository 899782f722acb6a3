#include "platform/gles/GlesShell.h"

#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"

void* GetCurrentEAGLContext()
{
    EglContext* current = EglContext::Current();
    return current != nullptr ? current->NativeHandle() : nullptr;
}

bool InitMainDisplayRenderingGLES(int api)
{
    return InitMainGlesDisplay(api);
}

bool MakeMainContextCurrentGLES()
{
    GlesDisplay* display = GetMainGlesDisplay();
    return display != nullptr && display->MakeCurrent();
}

void ClearCurrentContextGLES()
{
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
    if (GlesDisplay* display = GetMainGlesDisplay())
        display->Present();
}

void ReleasePresentResourcesGLES() {}
