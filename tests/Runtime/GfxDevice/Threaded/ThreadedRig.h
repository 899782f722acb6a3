#pragma once

// A device client over a recording threadable device, made the way device
// creation makes it (factory, worker, render thread), with a watchdog.

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "tests/support/gfxthreaded/RecordingThreadableDevice.h"
#include "tests/support/gfxthreaded/Watchdog.h"

struct ThreadedRig
{
    explicit ThreadedRig(bool threaded, uint32_t extraFlags = 0) : dog(120, "threaded device test")
    {
        InstallThreadedGfxDeviceFactory();
        GfxDeviceFactory f = GetGfxDeviceFactory();
        f.createRealDevice = [](int, bool) -> GfxDevice* { return new RecordingThreadableDevice(); };
        SetGfxDeviceFactory(f);
        GfxDevice* d = CreateClientGfxDevice(kGfxRendererMetal, (threaded ? kGfxCreateThreaded : 0u) | extraFlags);
        client = static_cast<GfxDeviceClient*>(d);
        real = static_cast<RecordingThreadableDevice*>(GetRealGfxDeviceUnchecked());
        if (real != nullptr)
            real->ClearLog();
    }
    ~ThreadedRig()
    {
        delete client;
        SetGfxDeviceFactory(GfxDeviceFactory());
    }
    // Waits until the worker ran everything written so far.
    void Sync()
    {
        client->Finish();
    }
    // The real device's log without the wait's own call.
    std::vector<std::string> Log()
    {
        Sync();
        std::vector<std::string> log = real->TakeLog();
        if (!log.empty() && log.back() == "Finish()")
            log.pop_back();
        return log;
    }
    GfxDeviceWorker& Worker() { return *client->GetDeviceWorker(); }

    Watchdog dog;
    GfxDeviceClient* client = nullptr;
    RecordingThreadableDevice* real = nullptr;
};
