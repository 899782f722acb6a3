/*
 * Hands the graphics device layer a table of plain functions through which it reaches the player
 * settings, the player-loop table and the plug-in event callbacks. The settings adapters look the
 * settings object up on each call, so the table can be filled before that object exists.
 */
#include "Runtime/Player/PlayerGfxDeviceServices.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PluginGraphicsEvents.h"

namespace
{
bool GetGraphicsJobs()
{
    // Without a settings object graphics jobs count as off.
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->graphicsJobs;
}

void SetGraphicsJobs(bool enabled)
{
    // With no settings object the new value is dropped, not kept for later.
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->graphicsJobs = enabled;
}

void SetGraphicsJobMode(int mode)
{
    if (PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->graphicsJobMode = mode;
}

void SetPlayerLoopHook(int slot, void (*hook)())
{
    // Accepts slots 0 to 98; other numbers are ignored, which keeps the store inside the table. A
    // null hook empties the slot.
    if (slot >= 0 && slot < kPlayerLoopSlotCount)
        PlayerLoopHooks[slot] = hook;
}

void InvokeDeviceEventCallbacks(int eventType)
{
    GetGraphicsDeviceEventCallbacks().Invoke(eventType);
}

// The registered callbacks run as one bracket of plug-in rendering.
void ForEachPluginDeviceEventCallback(void (*fn)(void (*callback)(int), void* context), void* context)
{
    // With no callback registered fn is not called at all. Otherwise it runs once and gets a
    // single function that passes the event on to the registered callbacks.
    if (GetGraphicsDeviceEventCallbacks().GetCount() > 0)
        fn(&InvokeDeviceEventCallbacks, context);
}
} // namespace

void InstallPlayerGfxDeviceServices()
{
    GfxDeviceEngineServices& s = GetGfxDeviceEngineServices();
    s.getGraphicsJobs = &GetGraphicsJobs;
    s.setGraphicsJobs = &SetGraphicsJobs;
    s.setGraphicsJobMode = &SetGraphicsJobMode;
    s.setPlayerLoopHook = &SetPlayerLoopHook;
    s.forEachPluginDeviceEventCallback = &ForEachPluginDeviceEventCallback;
    s.notifyPluginsOfDeviceEvent = &SendGraphicsDeviceEvent;
}
