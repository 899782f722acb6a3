#pragma once

// A shell for the Metal device in tests: the stand-in's system default
// device, one command queue, display surfaces the test sets, and counts of
// the frame calls the device made.

#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "platform/metal/Metal.h"

struct TestMetalShell
{
    static TestMetalShell& Get()
    {
        static TestMetalShell shell;
        return shell;
    }
    metal::Ref<metal::CommandQueue> queue;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    int initRendering = 0, starts = 0, ends = 0, presents = 0;
    uint32_t lastPresentedFrame = 0;

    // Installs the hooks; the queue is made now (a queue the shell owns).
    static void Install(RenderSurfaceBase* color = nullptr, RenderSurfaceBase* depth = nullptr)
    {
        TestMetalShell& s = Get();
        s = TestMetalShell();
        s.color = color;
        s.depth = depth;
        if (metal::Ref<metal::Device> device = metal::SystemDefaultDevice())
            s.queue = device->newCommandQueue();
        MetalShellHooks hooks;
        hooks.device = [] { return metal::SystemDefaultDevice().get(); };
        hooks.commandQueue = [] { return Get().queue.get(); };
        hooks.initMainDisplayRendering = [] { ++Get().initRendering; };
        hooks.startFrameRendering = [] { ++Get().starts; };
        hooks.endFrameRendering = [] { ++Get().ends; };
        hooks.present = [](const GfxDeviceStats&, uint32_t frame) {
            ++Get().presents;
            Get().lastPresentedFrame = frame;
        };
        hooks.mainDisplayColorSurface = [] { return Get().color; };
        hooks.mainDisplayDepthSurface = [] { return Get().depth; };
        SetMetalShellHooks(hooks);
    }
    static void Remove()
    {
        SetMetalShellHooks(MetalShellHooks());
        Get() = TestMetalShell();
    }
};
