/*
 * Raises and delivers application events in two steps. The queue functions only set flags, and
 * DispatchPlatformEvents, installed as a hook in the player's frame services, drains them when the
 * player loop calls it. Focus changes and direct calls skip the flags and go straight through
 * SendMessageToAllActive, which the queued pause and resume notices also end in. UpdateDisplayList
 * is immediate too: it hands the screen list to managed code during the call. The flags are plain
 * globals without a lock, so raising and draining must stay on one thread.
 */
#include "Runtime/iOSPlatform/PlatformEvents.h"

#include <cstring>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
bool g_DisplayListChanged = false;
bool g_PauseNotice = false;
bool g_ResumeNotice = false;
void (*g_Announcer)() = nullptr;
void (*g_Observer)(const char*, bool) = nullptr;

// Before the scripts are loaded there is no managed display list to tell.
ScriptingMethodPtr ManagedDisplayMethod(ScriptingMethodPtr CommonScriptingClasses::* which)
{
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return nullptr;
    return GetCommonScriptingClasses().*which;
}

void FireManagedDisplaysUpdated()
{
    if (ScriptingMethodPtr method = ManagedDisplayMethod(&CommonScriptingClasses::fireDisplaysUpdated))
        ScriptingInvocation(method).Invoke(); // an exception is logged there
}
} // namespace

void UpdateDisplayList(void* const* screens, int count)
{
    ScriptingMethodPtr method = ManagedDisplayMethod(&CommonScriptingClasses::recreateDisplayList);
    if (method == nullptr || count < 0)
        return;
    // Each native screen pointer travels as a System.IntPtr, hence an element size of
    // sizeof(void*). A count of zero still invokes the method, with an empty array.
    ScriptingClassPtr intPtr = ScriptingClassFromImage(ScriptingGetCorlib(), "System", "IntPtr");
    ScriptingArrayPtr array = ScriptingArrayNew(intPtr, sizeof(void*), count);
    if (array == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        *static_cast<void**>(ScriptingArrayElementAddress(array, i, sizeof(void*))) = screens[i];
    ScriptingInvocation invocation(method);
    invocation.AddArray(array);
    invocation.Invoke();
}

void QueueDisplayListChanged()
{
    g_DisplayListChanged = true;
}

void QueueApplicationPauseNotice()
{
    g_PauseNotice = true;
}

void QueueApplicationResumeNotice()
{
    g_ResumeNotice = true;
}

void SendMessageToAllActive(const char* message, bool value)
{
    // The observer hears the message before the settings check, so it is told even when no
    // managers exist and nothing is sent.
    if (g_Observer != nullptr)
        g_Observer(message, value);
    // Without managers there is no scene to tell.
    if (GetPlayerSettingsIfExists() == nullptr)
        return;
    if (std::strcmp(message, "OnApplicationFocus") == 0)
    {
        SendApplicationFocus(value);
        return;
    }
    // The bool travels as an integer, 1 or 0, tagged with the bool type. Every message name other
    // than "OnApplicationFocus" takes this path and goes out as kOnApplicationPause.
    MessageData data(TypeOf<bool>(), value ? 1 : 0);
    BroadcastMessageToActiveGameObjects(kOnApplicationPause, data);
}

void DispatchPlatformEvents()
{
    if (g_DisplayListChanged)
    {
        // Cleared before the calls, so a change raised again by a script or the announcer survives
        // for the next dispatch instead of being wiped.
        g_DisplayListChanged = false;
        FireManagedDisplaysUpdated();
        if (g_Announcer != nullptr)
            g_Announcer();
    }
    // Tested after the display callbacks have run, so a pause they raise is delivered in this same
    // pass. With both notices raised, scripts receive true and then false.
    if (g_PauseNotice)
    {
        g_PauseNotice = false;
        SendMessageToAllActive("OnApplicationPause", true);
    }
    if (g_ResumeNotice)
    {
        g_ResumeNotice = false;
        SendMessageToAllActive("OnApplicationPause", false);
    }
}

void InstallPlatformEventsHook()
{
    GetPlayerFrameServices().dispatchPlatformEvents = &DispatchPlatformEvents;
}

void RemovePlatformEventsHook()
{
    // Another hook installed in the meantime is left in place. Pending flags are dropped, so a
    // later install does not deliver stale events; the announcer and observer stay set.
    if (GetPlayerFrameServices().dispatchPlatformEvents == &DispatchPlatformEvents)
        GetPlayerFrameServices().dispatchPlatformEvents = nullptr;
    g_DisplayListChanged = g_PauseNotice = g_ResumeNotice = false;
}

void SetDisplayListAnnouncer(void (*announce)())
{
    g_Announcer = announce;
}

void SetApplicationNoticeObserver(void (*observe)(const char*, bool))
{
    g_Observer = observe;
}
