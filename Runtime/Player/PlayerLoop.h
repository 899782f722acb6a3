#pragma once

#include "Runtime/Utilities/CommandLine.h"

// The engine's per-frame step: a fixed table of 99 hook slots walked in a
// fixed order, with the fixed-step group (slots 32-42) repeated while the
// time manager grants another fixed step. Each slot has one owner, who
// installs it with a plain store (PlayerLoopHooks[slot] = fn) and removes it
// by storing null; the loop calls whatever a slot holds at the moment of the
// call. Main thread only; the table and flags are plain variables.

typedef void (*PlayerLoopHook)();

enum
{
    kPlayerLoopSlotCount = 99,
    kPlayerLoopFirstPhaseCount = 32,
    kPlayerLoopFixedPhaseCount = 11,
    kPlayerLoopLastPhaseCount = 55,
    // Reached only through slot 98.
    kPlayerLoopVREndOfFrameSlot = 87,
};

extern PlayerLoopHook PlayerLoopHooks[kPlayerLoopSlotCount];

// Extension hooks: kept beside the table, never called by PlayerLoop itself.
extern PlayerLoopHook CanvasUpdateForCameraHook;
extern PlayerLoopHook CanvasWillRenderHook;
extern PlayerLoopHook CanvasOnscreenCamerasHook;
extern PlayerLoopHook CanvasOffscreenCamerasHook;
extern void (*CanvasOverlayHook)(int displayIndex);
extern void (*GUIRepaintHook)(int displayIndex);
extern PlayerLoopHook VRAfterLateUpdateHook;
extern PlayerLoopHook VRAfterRenderHook;
extern PlayerLoopHook TextRenderingFrameHook;

// One pass. A call while a pass runs logs an error and returns at once.
void PlayerLoop();

// Called after the last phase of every frame, outside the slots: the point
// between frames where nothing of the frame holds managed objects in native
// locals, so the scripting bridge may collect its heap there. Null for none.
void SetPlayerLoopSafePoint(PlayerLoopHook hook);
PlayerLoopHook GetPlayerLoopSafePoint();

// The slots in call order: the first phase, the fixed-step group, the last
// phase (slot 87 appears in none).
extern const unsigned char kPlayerLoopFirstPhase[kPlayerLoopFirstPhaseCount];
extern const unsigned char kPlayerLoopFixedPhase[kPlayerLoopFixedPhaseCount];
extern const unsigned char kPlayerLoopLastPhase[kPlayerLoopLastPhaseCount];

// Player values kept beside the loop.
int GetTargetFrameRate();
void SetTargetFrameRateValue(int fps);
// 0 running, 1 paused by the VR device, 2 paused by the application.
int GetPlayerPauseState();
void SetPlayerPauseState(int state);

// "batchmode" on the command line, read once at start-up. The batch flag
// (IsBatchMode, SetBatchMode) comes with the start-up flags.
void InitBatchModeFromCommandLine();

// The object model's play-mode flag as sampled at the start of the current
// pass.
bool GetLoopPlayModeFlag();

// Whether the current pass renders a frame (true unless the shell says so).
bool GetRenderThisPassFlag();
void SetRenderThisPass(bool render);
