#pragma once

// The shell's functions as the engine calls them. The engine never includes
// the shell: the shell fills this table at process entry, and an empty
// entry makes that call do nothing (answering 0 or false).

struct ZazavFrameStats
{
    unsigned frameNumber = 0;
};

struct ShellEntryPoints
{
    // The delegate's callbackGfxInited (surfaces set up before the engine's
    // graphics stage).
    void (*notifyGraphicsInited)() = nullptr;
    // The engine's present step: the delegate's callbackPresent:.
    void (*presentFrame)(const ZazavFrameStats* stats) = nullptr;
    // Scripts changed the target frame rate: callbackFramerateChange:,
    // with the stored rate, unclamped.
    void (*setFrameRate)(int rate) = nullptr;
    // Scripts quit (after PlayerShutdown): stop rendering, end the process
    // unless a quit handler takes over.
    void (*quitApplication)() = nullptr;
    // Scripts unloaded the engine (after PlayerShutdown): remove its views.
    void (*removeEngineViews)() = nullptr;
    // The shell's selected rendering-API code (0, 2, 3 or 4).
    int (*selectedRenderingAPI)() = nullptr;
    // The on-screen keyboard's pending show (at each repaint).
    void (*applyPendingKeyboardShow)() = nullptr;
    // Engine start with graphics: the motion sensors start.
    void (*startMotionSensors)() = nullptr;
};

void InstallShellEntryPoints(const ShellEntryPoints& entries);
const ShellEntryPoints& GetShellEntryPoints();

// Calls through the table.
void NotifyGraphicsInited();
void PresentFrame(const ZazavFrameStats* stats);
void SetFrameRate(int rate);
void QuitApplication();
void RemoveEngineViews();
int ZazavSelectedRenderingAPI();
