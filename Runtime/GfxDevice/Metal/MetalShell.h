#pragma once

// What the Metal device takes from the application shell, which installs
// this table when it chooses Metal (the device never includes the shell).
// Read on the device's thread; install it before the device is created.

#include <cstdint>

#include "platform/metal/Metal.h"

class GfxDeviceStats;
struct RenderSurfaceBase;

struct MetalShellHooks
{
    // The system default Metal device the shell created, or none.
    metal::Device* (*device)() = nullptr;
    // The main display's command queue; read at every frame start and present.
    metal::CommandQueue* (*commandQueue)() = nullptr;
    // The main display initialises its rendering (before the device exists).
    void (*initMainDisplayRendering)() = nullptr;
    // Acquire the next drawable of every display / drop the frame's drawable.
    void (*startFrameRendering)() = nullptr;
    void (*endFrameRendering)() = nullptr;
    // The present callback: the frame's statistics; the shell presents its
    // displays on the device's current command buffer.
    void (*present)(const GfxDeviceStats& stats, uint32_t frame) = nullptr;
    // Device-side records (the Metal device's own surface layout) of the
    // current drawable and its depth buffer, or none.
    RenderSurfaceBase* (*mainDisplayColorSurface)() = nullptr;
    RenderSurfaceBase* (*mainDisplayDepthSurface)() = nullptr;
    // Whether the system is iOS 8.1 or later (earlier ones swap the stencil
    // faces with the projection); taken as later when not given.
    bool (*systemVersion81OrLater)() = nullptr;
    // The physical memory in megabytes (the caps' video memory is a quarter
    // of it); 1024 when not given.
    int (*systemMemoryMB)() = nullptr;
};

void SetMetalShellHooks(const MetalShellHooks& hooks);
const MetalShellHooks& GetMetalShellHooks();
