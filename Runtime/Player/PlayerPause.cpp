/*
 * Carries the player through pause changes, focus messages and the clean-up after a scene load.
 * Other modules take part through two tables of optional function pointers, and an empty entry
 * skips that step. A pause change first passes its checks, then tells audio and time, stores the
 * new state and only then informs listeners. The pause state itself is kept beside the player
 * loop, not here.
 */
#include "Runtime/Player/PlayerPause.h"

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
PlayerPauseServices g_PauseServices;
AfterSceneLoadServices g_AfterLoadServices;

bool VRDeviceExists()
{
    return g_PauseServices.vrDeviceExists != nullptr && g_PauseServices.vrDeviceExists();
}
} // namespace

PlayerPauseServices& GetPlayerPauseServices()
{
    return g_PauseServices;
}

AfterSceneLoadServices& GetAfterSceneLoadServices()
{
    return g_AfterLoadServices;
}

void SetPlayerPause(int state, bool runCallbacks)
{
    const int current = GetPlayerPauseState();
    // The application's pause outranks the VR one: 2 followed by a request for 1 stays 2, while 1
    // followed by 2 goes through.
    if (state == current || (state == 1 && current == 2))
        return;
    if (GetBuildSettingsIfExists() == nullptr)
        return;
    // The last check before anything changes, so a refused request leaves audio, time and the
    // stored state as they were. A device without this entry cannot refuse.
    if (VRDeviceExists() && g_PauseServices.vrCanPlayerRun != nullptr && !g_PauseServices.vrCanPlayerRun(state))
        return;
    if (g_PauseServices.audioSetPaused != nullptr)
        g_PauseServices.audioSetPaused(state != 0);
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkPauseChange();
    if (state == 2 && g_PauseServices.screenCursorOffScreen != nullptr)
        g_PauseServices.screenCursorOffScreen();
    // Stored before the callbacks run, so a listener that asks GetPlayerPauseState sees the new
    // state.
    SetPlayerPauseState(state);
    // A VR pause ends here: audio and time have been told, but no pause callback runs and no
    // window is re-created.
    if (state == 1)
        return;
    // False means state 0, which can be reached from 1 as well as from 2.
    const bool paused = state == 2;
    if (runCallbacks)
        GetGlobalCallbacks().playerPaused.Invoke(paused);
    if (VRDeviceExists() && g_PauseServices.vrRecreateWindow != nullptr)
        g_PauseServices.vrRecreateWindow(paused);
}

void SendApplicationFocus(bool hasFocus)
{
    if (GetBuildSettingsIfExists() == nullptr)
        return;
    // The flag travels as the integer 1 or 0, tagged with the type bool.
    MessageData data(TypeOf<bool>(), intptr_t(hasFocus ? 1 : 0));
    BroadcastMessageToActiveGameObjects(kOnApplicationFocus, data);
}

bool IsRunInBackground()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->runInBackground;
}

void AfterSceneLoadCleanup()
{
    GetGlobalCallbacks().afterSceneLoad.Invoke();
    PlayerFrameServices& frame = GetPlayerFrameServices();
    // Limit 0: every pooled texture not used in this frame goes.
    if (frame.ageRenderTexturePool != nullptr)
        frame.ageRenderTexturePool(0);
    const AfterSceneLoadServices& s = g_AfterLoadServices;
    if (s.invalidateDeviceState != nullptr)
        s.invalidateDeviceState();
    if (s.forgetLoggedOnce != nullptr)
        s.forgetLoggedOnce();
    if (s.collectScriptGarbage != nullptr)
        s.collectScriptGarbage();
    if (frame.particlesAndPendingRenderers != nullptr)
        frame.particlesAndPendingRenderers();
    if (s.physicsAfterLoad != nullptr)
        s.physicsAfterLoad(0);
    // These delayed calls come after the collection and the physics step, and before the quality
    // level is applied again.
    if (frame.delayedCallUpdate != nullptr)
        frame.delayedCallUpdate(kRunAfterSceneLoad);
    if (s.reapplyQualityLevel != nullptr)
        s.reapplyQualityLevel();
}
