#pragma once

// The player's own hooks in the player-loop table, the frame renderer with
// its per-display overlay pass, the present and the target-frame-rate
// setter. Main thread only.
//
// Many hooks hand the work to a neighbouring subsystem (scripts, delayed
// calls, cameras, the screen manager, ...). Those subsystems reach the hooks
// through PlayerFrameServices: each fills its entries when it initialises;
// an empty entry makes that step a no-op, as a missing module does.

class PlayerFrameServices
{
public:
    // Slot 0: previous-frame matrices of renderers and cameras when an
    // active camera asks for them (the camera module decides).
    void (*updatePreviousFrameMatrices)() = nullptr;
    // Slot 1: the current quality level's upload settings; when empty the
    // quality defaults (2 ms, 4 MB) are used.
    void (*getAsyncUploadSettings)(int* timeSliceMs, int* bufferSizeMB) = nullptr;
    void (*runAssetBundleMainThreadCallbacks)() = nullptr; // 11
    void (*setCursorOnScreen)(bool onScreen) = nullptr;     // 12
    void (*releaseFinishedNativeRequests)() = nullptr;      // 17
    void (*loadOperationStep)() = nullptr;                  // 18
    void (*updateChangedRenderers)() = nullptr;             // 19
    void (*ageRenderTexturePool)(int frameLimit) = nullptr; // 20
    // Delayed calls with a mode: 4, 1, 2, 2, 32 (slots 26, 42, 52, 68, 83).
    void (*delayedCallUpdate)(int mode) = nullptr;
    void (*dispatchPlatformEvents)() = nullptr;       // 28
    void (*fixedBehaviourUpdate)() = nullptr;         // 35
    bool (*usesOnMouseEvents)() = nullptr;            // 47, build settings
    void (*sendMouseEvents)() = nullptr;              // 47, "DoSendMouseEvents"
    void (*behaviourUpdate)() = nullptr;              // 50
    void (*networkManagerUpdate)() = nullptr;         // 57
    void (*masterServerUpdate)() = nullptr;           // 58
    void (*lateBehaviourUpdate)() = nullptr;          // 62
    void (*proceduralMaterialIntegrate)() = nullptr;  // 72
    void (*particlesAndPendingRenderers)() = nullptr; // 73
    void (*skinnedMeshUpdate)() = nullptr;            // 75, only with a valid device
    void (*deliverPluginMessages)() = nullptr;        // 76
    void (*jobSystemFrameStep)() = nullptr;           // 79
    void (*batchModeRendererUpdate)() = nullptr;      // 82
    void (*clearSceneOneFrameRenderers)() = nullptr;  // 86
    void (*applyScreenRequest)() = nullptr;           // 88
    void (*shaderEndOfFrameCleanup)() = nullptr;      // 91
    void (*deliverGameCenterCallback)() = nullptr;    // 96
    // Slot 7: work other threads handed to the main thread.
    void (*drainMainThreadCallbacks)() = nullptr;

    // The frame renderer.
    void (*renderOffscreenCameras)() = nullptr;
    void (*setBackBufferActive)() = nullptr;
    void (*renderCameras)(int displayIndex) = nullptr;
    void (*drawSplashOverlay)() = nullptr;
    // Displays; when empty, one active display.
    int (*getDisplayCount)() = nullptr;
    bool (*isDisplayActive)(int displayIndex) = nullptr;

    // The application delegate's callbackFramerateChange:.
    void (*targetFrameRateChanged)(int fps) = nullptr;
};

PlayerFrameServices& GetPlayerFrameServices();

// Writes the player's 49 slots; run once at the end of engine initialisation.
void InstallPlayerLoopHooks();
// Clears the slots InstallPlayerLoopHooks filled, and only those (shutdown).
void UninstallPlayerLoopHooks();

void PlayerRenderFrame();
void PlayerRenderOverlays(int displayIndex);
void PlayerPresentFrame();
void SetTargetFrameRate(int fps);
void InvokeCanvasPreRenderHooks();
void PlayerSleep();

// How often one frame asks a lost device to recover before it skips drawing.
enum
{
    kMaxInvalidStateAttemptsPerFrame = 3
};
