#pragma once

// The player's pause, focus and after-load transitions. Main thread only.
//
//   SetPlayerPause(2, true);   // the application went to the background
//   SetPlayerPause(0, true);   // and came back
//
// Pause states: 0 running, 1 paused by the VR device, 2 paused by the
// application (also while the player shuts down).

// The neighbours a pause change tells; each module fills its entries when it
// initialises and clears them when it goes. Empty entries act as a missing
// module.
struct PlayerPauseServices
{
    // The VR device: whether one exists, whether the player may run in the
    // new state, and the display-window re-creation after a change.
    bool (*vrDeviceExists)() = nullptr;
    bool (*vrCanPlayerRun)(int state) = nullptr;
    void (*vrRecreateWindow)(bool paused) = nullptr;
    // The audio module: pause (true) or resume (false).
    void (*audioSetPaused)(bool paused) = nullptr;
    // The screen manager: the cursor left the screen; its cursor state reset.
    void (*screenCursorOffScreen)() = nullptr;
};
PlayerPauseServices& GetPlayerPauseServices();

// Ignored when the state is unchanged, when state 1 is asked while the
// application paused the player, without build settings, or when the VR
// device says the player may not run. Run-callbacks invokes the pause-change
// callbacks for states 0 and 2.
void SetPlayerPause(int state, bool runCallbacks);
// "OnApplicationFocus" to every active game object (with build settings).
void SendApplicationFocus(bool hasFocus);
// The player settings' "runInBackground".
bool IsRunInBackground();

// What the player does after a scene was loaded: the after-load callbacks,
// the render-texture pool, the device's cached state, the log-once memory,
// a script collection, pending renderer updates, physics, the after-load
// delayed calls and the quality level. Scene loading calls it.
struct AfterSceneLoadServices
{
    void (*invalidateDeviceState)() = nullptr;
    void (*forgetLoggedOnce)() = nullptr;
    void (*collectScriptGarbage)() = nullptr;
    void (*physicsAfterLoad)(int mode) = nullptr;
    void (*reapplyQualityLevel)() = nullptr;
};
AfterSceneLoadServices& GetAfterSceneLoadServices();
void AfterSceneLoadCleanup();
