/*
 * Makes the threaded client and worker available through the device factory:
 * InstallThreadedGfxDeviceFactory registers two creation functions, and the worker's expects its
 * untyped commandStream to point to a StreamBuffer.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/StreamBuffer.h"

namespace
{
GfxClientCreation CreateClient(bool threaded, uint32_t flags, uint32_t streamSize)
{
    GfxDeviceClient* client = new GfxDeviceClient(threaded, flags, streamSize);
    GfxClientCreation c;
    c.device = client;
    c.link = client;
    return c;
}

GfxDeviceWorkerLink* CreateWorker(int maxDisplayListNesting, void* commandStream)
{
    return new GfxDeviceWorker(maxDisplayListNesting, static_cast<StreamBuffer*>(commandStream));
}
} // namespace

void InstallThreadedGfxDeviceFactory()
{
    // Starts from the current factory, so anything else set in it is kept.
    GfxDeviceFactory factory = GetGfxDeviceFactory();
    factory.createClientDevice = &CreateClient;
    factory.createWorker = &CreateWorker;
    SetGfxDeviceFactory(factory);
}
