#include "Runtime/iOSPlatform/PluginGraphicsInterface.h"

#include "Runtime/Player/PluginGraphicsEvents.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
IPluginGraphicsInterface g_GraphicsInterface = {};

int CurrentRenderer()
{
    return GetPluginDeviceType();
}

void RegisterDeviceEventCallback(PluginGraphicsDeviceEventCallback callback)
{
    GetGraphicsDeviceEventCallbacks().Register(callback);
}

void UnregisterDeviceEventCallback(PluginGraphicsDeviceEventCallback callback)
{
    GetGraphicsDeviceEventCallbacks().Unregister(callback);
}

void RegisterAtInitialization(void*)
{
    RegisterPluginGraphicsInterface();
}

// After the registry itself (order -1).
RegisterInitializeCleanup s_RegisterGraphicsInterface(&RegisterAtInitialization, nullptr, 0);
} // namespace

void RegisterPluginGraphicsInterface()
{
    g_GraphicsInterface.GetRenderer = &CurrentRenderer;
    g_GraphicsInterface.RegisterDeviceEventCallback = &RegisterDeviceEventCallback;
    g_GraphicsInterface.UnregisterDeviceEventCallback = &UnregisterDeviceEventCallback;
    GetPluginInterfaceRegistry()->AddInterface(kPluginGraphicsInterfaceGUID, &g_GraphicsInterface);
}

const IPluginGraphicsInterface& GetPluginGraphicsInterface()
{
    return g_GraphicsInterface;
}
