#pragma once

// A threaded device client whose render thread can be held: commands written
// while it is held run only after Release(), long after the calls that wrote
// them returned and their stack frames were reused. Geometry jobs must not
// rely on anything the scheduling call kept on its stack.

#include <atomic>
#include <cstring>
#include <thread>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfxthreaded/RecordingThreadableDevice.h"
#include "tests/support/gfxthreaded/Watchdog.h"

class HeldThreadableDevice : public RecordingThreadableDevice
{
public:
    static constexpr int kHoldEvent = 0x486f6c64;
    std::atomic<bool> held{false};

    void IssuePluginEvent(GfxPluginRenderEvent callback, int eventID) override
    {
        if (eventID != kHoldEvent)
            return RecordingThreadableDevice::IssuePluginEvent(callback, eventID);
        while (held.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    RecordingDynamicVBO& Recorder() { return static_cast<RecordingDynamicVBO&>(GetDynamicVBO()); }
};

// Overwrites a good stretch of the stack below the caller.
[[gnu::noinline]] inline void ScribbleOverStack()
{
    volatile unsigned char bytes[64 * 1024];
    std::memset(const_cast<unsigned char*>(bytes), 0xCD, sizeof bytes);
}

// Makes the client current (and its device the real one) while it lives.
struct HeldThreadedDevice
{
    HeldThreadedDevice() : dog(120, "held threaded device"), previous(GetGfxDeviceUnchecked()),
                           previousReal(GetRealGfxDeviceUnchecked())
    {
        InstallThreadedGfxDeviceFactory();
        GfxDeviceFactory f = GetGfxDeviceFactory();
        f.createRealDevice = [](int, bool) -> GfxDevice* { return new HeldThreadableDevice(); };
        SetGfxDeviceFactory(f);
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererMetal, kGfxCreateThreaded));
        real = static_cast<HeldThreadableDevice*>(GetRealGfxDeviceUnchecked());
        SetGfxDevice(client);
    }
    ~HeldThreadedDevice()
    {
        Release();
        client->Finish();
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
        delete client;
        SetGfxDeviceFactory(GfxDeviceFactory());
        SetGfxDevice(previous);
        SetRealGfxDevice(previousReal);
    }
    // The render thread stops at the next command written.
    void Hold()
    {
        real->held.store(true, std::memory_order_release);
        client->IssuePluginEvent(nullptr, HeldThreadableDevice::kHoldEvent);
    }
    void Release() { real->held.store(false, std::memory_order_release); }
    // Lets the thread go and waits until it ran everything written.
    void ReleaseAndFinish()
    {
        Release();
        client->Finish();
    }

    Watchdog dog;
    GfxDevice* previous;
    GfxDevice* previousReal;
    GfxDeviceClient* client = nullptr;
    HeldThreadableDevice* real = nullptr;
};
