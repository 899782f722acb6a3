#pragma once

// The function table through which native plug-ins reach the Metal device,
// registered with the plug-in interface registry under its identifier. No
// Metal device exists here: every entry answers null.

#include <cstdint>

struct MetalPluginInterface
{
    void* (*MetalBundle)();
    void* (*MetalDevice)();
    void* (*CurrentCommandBuffer)();
    void* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    void* (*RenderBufferToSurface)(void* renderBuffer);
    void* (*TextureFromRenderSurface)(void* surface);
    // The second texture of a colour surface, else null.
    void* (*AATextureFromRenderSurface)(void* surface);
    // The second texture of a surface that is not a colour surface, else null.
    void* (*ResolveTextureFromRenderSurface)(void* surface);
};

constexpr uint64_t kMetalPluginInterfaceGUIDHigh = 0x992C8EAEA95811E5ull;
constexpr uint64_t kMetalPluginInterfaceGUIDLow = 0x9A62C4B5B9876117ull;

// Fills the table and registers it; engine initialisation calls it.
void RegisterMetalPluginInterface();
const MetalPluginInterface& GetMetalPluginInterface();
