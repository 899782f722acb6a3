#pragma once

// The graphics interface that native plug-ins find in the plug-in interface
// registry: the current renderer and the graphics-device event callbacks.

#include "Runtime/Utilities/PluginInterfaceRegistry.h"

typedef void (*PluginGraphicsDeviceEventCallback)(int eventType);

// Slot order is fixed: plug-ins index the table.
struct IPluginGraphicsInterface
{
    int (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginGraphicsDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginGraphicsDeviceEventCallback callback);
};

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {8987507674268415300ULL, 10113629638601308945ULL};

// Fills the table and adds it to the registry (start-up does this).
void RegisterPluginGraphicsInterface();
const IPluginGraphicsInterface& GetPluginGraphicsInterface();
