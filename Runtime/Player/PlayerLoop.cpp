/*
 * Runs one frame by calling the functions found in a slot table, in the order given by three lists
 * of slot numbers: the first phase once, the fixed phase once per granted time step, the last
 * phase once, then the safe point. A flag guards the pass against being entered again from one of
 * its own hooks. The remaining functions keep small pieces of player state, such as the pause
 * state and target frame rate, which they store or return without acting on them.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Utilities/CommandLine.h"

#include "Runtime/Objects/Object.h"

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/process/ProcessArguments.h"

// Static storage starts as null, so a slot nobody has filled is skipped.
PlayerLoopHook PlayerLoopHooks[kPlayerLoopSlotCount];

PlayerLoopHook CanvasUpdateForCameraHook;
PlayerLoopHook CanvasWillRenderHook;
PlayerLoopHook CanvasOnscreenCamerasHook;
PlayerLoopHook CanvasOffscreenCamerasHook;
void (*CanvasOverlayHook)(int displayIndex);
void (*GUIRepaintHook)(int displayIndex);
PlayerLoopHook VRAfterLateUpdateHook;
PlayerLoopHook VRAfterRenderHook;
PlayerLoopHook TextRenderingFrameHook;

// Slot 3 runs before slot 2.
const unsigned char kPlayerLoopFirstPhase[kPlayerLoopFirstPhaseCount] = {
    0,  1,  3,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
// May run no times or several times in a pass. The three lists hold 32 + 11 + 55 = 98 numbers for
// the 99 slots.
const unsigned char kPlayerLoopFixedPhase[kPlayerLoopFixedPhaseCount] = {32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
// 67 and 68 run before 64-66; 98 between 86 and 88.
const unsigned char kPlayerLoopLastPhase[kPlayerLoopLastPhaseCount] = {
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61,
    62, 63, 67, 68, 64, 65, 66, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80,
    81, 82, 83, 84, 85, 86, 98, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97};

namespace
{
bool g_InPlayerLoop = false;
// Stays -1 until SetTargetFrameRateValue stores something else.
int g_TargetFrameRate = -1;
int g_PlayerPauseState = 0;
bool g_LoopPlayModeFlag = true;
bool g_RenderThisPass = true;
PlayerLoopHook g_SafePoint = nullptr;

const char* const kRecursionMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
    "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";

// Clears the guard however the pass ends, a throwing hook included.
struct LoopGuard
{
    LoopGuard() { g_InPlayerLoop = true; }
    ~LoopGuard() { g_InPlayerLoop = false; }
};

template <int N>
inline void CallSlots(const unsigned char (&order)[N])
{
    // The slot is read just before its call, so a hook can install or clear a later slot and the
    // change counts in the same pass.
    for (int i = 0; i < N; i++)
        if (PlayerLoopHook hook = PlayerLoopHooks[order[i]])
            hook();
}
} // namespace

void PlayerLoop()
{
    // This test must come before the guard is built. A nested call that owned a guard would clear
    // the flag on return while the outer pass was still running.
    if (g_InPlayerLoop)
    {
        WriteLogMessage(kRecursionMessage, 0, "", 0, kLogError);
        return;
    }
    LoopGuard guard;
    // Sampled once, so hooks that ask GetLoopPlayModeFlag get one answer for the whole pass even
    // if the object model's flag changes meanwhile.
    g_LoopPlayModeFlag = GetPlayModeFlag();

    CallSlots(kPlayerLoopFirstPhase);
    // Before the managers exist there is nobody to grant a fixed step.
    if (GetTimeManagerPtr() != nullptr)
        while (GetTimeManagerPtr()->StepFixedTime())
            CallSlots(kPlayerLoopFixedPhase);
    CallSlots(kPlayerLoopLastPhase);
    // Still under the guard, so a PlayerLoop call made from the safe point is refused as
    // recursive.
    if (g_SafePoint != nullptr)
        g_SafePoint();
}

void SetPlayerLoopSafePoint(PlayerLoopHook hook)
{
    g_SafePoint = hook;
}

PlayerLoopHook GetPlayerLoopSafePoint()
{
    return g_SafePoint;
}

int GetTargetFrameRate()
{
    return g_TargetFrameRate;
}

void SetTargetFrameRateValue(int fps)
{
    g_TargetFrameRate = fps;
}

int GetPlayerPauseState()
{
    return g_PlayerPauseState;
}

void SetPlayerPauseState(int state)
{
    g_PlayerPauseState = state;
}

// The batch flag itself lies with the start-up flags (CommandLine.h).
void InitBatchModeFromCommandLine()
{
    SetBatchMode(HasProcessSwitch("batchmode"));
}

bool GetLoopPlayModeFlag()
{
    return g_LoopPlayModeFlag;
}

bool GetRenderThisPassFlag()
{
    return g_RenderThisPass;
}

void SetRenderThisPass(bool render)
{
    g_RenderThisPass = render;
}
