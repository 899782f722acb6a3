#pragma once

// The shell's OpenGL ES entry points as the device calls them, over the
// main display (GlesDisplay) and the EGL context layer.

// The current context's opaque handle, or null when none is current.
void* GetCurrentEAGLContext();
// Creates the main display's rendering for API 2 or 3 and makes its context
// current; false when there is no context.
bool InitMainDisplayRenderingGLES(int api);
// Makes the main display's context current on the calling thread; false
// without a main display or while the context is current on another thread.
bool MakeMainContextCurrentGLES();
void ClearCurrentContextGLES();
// Devices are never lost here: reports false and answers true.
bool QueryDeviceLostGLES(bool* lost);
// Presents the main display (reads the frame back).
void PresentMainDisplayGLES();
// The shell keeps no present program of its own here.
void ReleasePresentResourcesGLES();

// The shell's own answers to the calls above, once it installs them (its
// display surfaces); an empty entry keeps the main display's behaviour.
struct GlesShellHooks
{
    bool (*initRendering)(int api) = nullptr;
    bool (*makeCurrent)() = nullptr;
    void (*clearCurrent)() = nullptr;
    void (*present)() = nullptr;
    void (*releasePresentResources)() = nullptr;
};
void InstallGlesShellHooks(const GlesShellHooks& hooks);
