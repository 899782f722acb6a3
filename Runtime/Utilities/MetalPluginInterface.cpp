/*
 * Fills one static table of function pointers and registers its address under the interface's
 * identifier. A start-up record makes that call; before it runs, the table that
 * GetMetalPluginInterface returns holds null pointers. Calling an entry after that is harmless,
 * because each points at a stub.
 */
#include "Runtime/Utilities/MetalPluginInterface.h"

#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "platform/ios/MetalBundle.h"

namespace
{
void* MetalBundleEntry()
{
    return g_MetalBundle;
}
void* NoObject()
{
    return nullptr;
}
void NoEncoder() {}
void* NoSurfaceObject(void*)
{
    return nullptr;
}

// The registry is given this address, so the table needs static storage and must not move.
MetalPluginInterface g_MetalInterface = {};

void RegisterAtInitialization(void*)
{
    RegisterMetalPluginInterface();
}

// Runs with the engine's initialisation.
RegisterInitializeCleanup s_RegisterMetalPluginInterface(&RegisterAtInitialization, nullptr);
} // namespace

// Repeating the call rewrites the same pointers, and the registry keeps the entry it already has.
void RegisterMetalPluginInterface()
{
    g_MetalInterface.MetalBundle = MetalBundleEntry;
    g_MetalInterface.MetalDevice = NoObject;
    g_MetalInterface.CurrentCommandBuffer = NoObject;
    g_MetalInterface.CurrentCommandEncoder = NoObject;
    g_MetalInterface.EndCurrentCommandEncoder = NoEncoder;
    g_MetalInterface.RenderBufferToSurface = NoSurfaceObject;
    g_MetalInterface.TextureFromRenderSurface = NoSurfaceObject;
    g_MetalInterface.AATextureFromRenderSurface = NoSurfaceObject;
    g_MetalInterface.ResolveTextureFromRenderSurface = NoSurfaceObject;
    GetPluginInterfaceRegistry()->AddInterface({kMetalPluginInterfaceGUIDHigh, kMetalPluginInterfaceGUIDLow},
                                               &g_MetalInterface);
}

const MetalPluginInterface& GetMetalPluginInterface()
{
    return g_MetalInterface;
}
