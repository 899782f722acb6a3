/*
 * Passes graphics device events and render events on to plug-ins. A device event goes first to the
 * run-time callbacks, which get only the event type, and then to the linked table, whose entries
 * also get the device object and type. A render event goes to the linked table alone. The table is
 * a heap array behind a global pointer, and a null pointer counts as an empty table.
 */
#include "Runtime/Player/PluginGraphicsEvents.h"

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
CallbackArrayT<int> g_DeviceEventCallbacks;
int g_DeviceType = 0;
dynamic_array<LinkedPlugin>* g_LinkedPlugins = nullptr;

int LinkedCount()
{
    return g_LinkedPlugins != nullptr ? int(g_LinkedPlugins->size()) : 0;
}
} // namespace

CallbackArrayT<int>& GetGraphicsDeviceEventCallbacks()
{
    return g_DeviceEventCallbacks;
}

void SendGraphicsDeviceEvent(void* deviceInterface, int deviceType, int eventType)
{
    // Stored before the callbacks run, so one that calls GetPluginDeviceType during initialise
    // already sees the new device. Shutdown leaves the last type in place.
    if (eventType == kGfxDeviceEventInitialize)
        g_DeviceType = deviceType;
    g_DeviceEventCallbacks.Invoke(eventType);
    for (int i = 0; i < LinkedCount(); i++)
    {
        const LinkedPlugin& p = (*g_LinkedPlugins)[i];
        if (p.graphicsDeviceEvent != nullptr)
            p.graphicsDeviceEvent(deviceInterface, deviceType, eventType);
    }
}

int GetPluginDeviceType()
{
    return g_DeviceType;
}

void IssuePluginRenderEvent(int eventID)
{
    if (!IsGfxDevicePresent())
        return;
    for (int i = 0; i < LinkedCount(); i++)
    {
        const LinkedPlugin& p = (*g_LinkedPlugins)[i];
        if (p.renderEvent == nullptr)
            continue;
        GfxDevice& device = GetRealGfxDevice();
        // Each plug-in gets its own before and after pair, and entries without a render function
        // cause neither call.
        device.BeforePluginRender();
        p.renderEvent(eventID);
        device.AfterPluginRender();
    }
}

void InitializeLinkedPlugins()
{
    if (g_LinkedPlugins == nullptr)
        g_LinkedPlugins = NewWithLabel<dynamic_array<LinkedPlugin>>(kMemDefault, kMemDefault);
}

void CleanupLinkedPlugins()
{
    DeleteObjectWithLabel(g_LinkedPlugins, kMemDefault);
    // With the pointer null the count is 0 again, and a later registration creates a new table.
    g_LinkedPlugins = nullptr;
}

void RegisterLinkedPlugin(const LinkedPlugin& plugin)
{
    InitializeLinkedPlugins();
    g_LinkedPlugins->push_back(plugin);
}

int GetLinkedPluginCount()
{
    return LinkedCount();
}

int GetLinkedPluginAudioEffects(int index, void*** definitionsOut)
{
    if (index < 0 || index >= LinkedCount())
        return 0;
    const LinkedPlugin& p = (*g_LinkedPlugins)[index];
    return p.getAudioEffectDefinitions != nullptr ? p.getAudioEffectDefinitions(definitionsOut) : 0;
}
