/*
 * Decides how the graphics device is threaded, creates it and takes it down again.
 * InitializeGfxDevice turns the requested mode, processor count, session kind and renderer into
 * creation flags. CreateClientGfxDevice then returns either a real device alone or a client whose
 * worker drives a real device, perhaps on its own thread. Two globals carry the result: the
 * current device and, behind a client, the real one. The query, service and factory tables must be
 * filled before creation, since a null service is skipped and a null factory entry makes creation
 * fail. DestroyGfxDevice clears the current device, the maps and the frame hook.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// Sections: globals; seams (platform, engine services, factory); switches;
// creation; destruction; accessors; frame hook.

#include <cassert>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/process/ProcessArguments.h"
#include "platform/threads/PlatformThread.h"

const char* const kGfxDeviceInitializationFailed = "gfx device intialization failed";

namespace
{
// The process-wide device globals.
int g_RequestedThreadingMode = kGfxThreadingAutomatic;
int g_LastContextLevel = 12;
int g_ThreadingMode = kGfxThreadingDirect;

GfxDevice* g_GfxDevice = nullptr;
// Only a device made by InitializeGfxDevice is freed by DestroyGfxDevice; one
// installed with SetGfxDevice belongs to whoever installed it.
bool g_OwnsGfxDevice = false;
int g_ActiveColorSpaceAtCreation = -1;
// StartRealGfxDevice records the device behind a client here. While this is null, the accessors
// take the current device as the real one.
GfxDevice* g_RealGfxDevice = nullptr;
PlatformThreadId g_RealGfxDeviceThread{};

bool g_AllowAnyRendererThreaded = false;

GfxDevicePlatformQueries g_PlatformQueries;
GfxDeviceEngineServices g_EngineServices;
GfxDeviceFactory g_Factory;

Mutex& DynamicVBOMutex()
{
    static Mutex mutex;
    return mutex;
}

// The shader system's start-up builds the built-in name tables; until it
// exists, engine start-up does.
void InitializeGfxDeviceModule(void*)
{
    InitBuiltinShaderParamNames();
}
void CleanupGfxDeviceModule(void*)
{
    CleanupBuiltinShaderParamNames();
}
RegisterInitializeCleanup s_RegisterGfxDeviceModule(&InitializeGfxDeviceModule, &CleanupGfxDeviceModule, 0);

// The switches of the graphics device compare the name (and the value)
// exactly, case included.
int FindExactArgument(const char* name)
{
    const int count = GetProcessArgumentCount();
    // Starts at 1 because argument 0 is by convention the program name.
    for (int i = 1; i < count; ++i)
    {
        const char* arg = GetProcessArgument(i);
        if (arg != nullptr && arg[0] == '-' && std::strcmp(arg + 1, name) == 0)
            return i;
    }
    return -1;
}

bool HasExactArgument(const char* name)
{
    return FindExactArgument(name) >= 0;
}

// Returns whatever argument follows the switch, even another switch: "-force-gfx-jobs -batchmode"
// gives "-batchmode". An absent switch and a null next argument both give an empty string, so
// callers can pass the result straight to strcmp.
const char* ExactArgumentValue(const char* name)
{
    const int index = FindExactArgument(name);
    if (index < 0)
        return "";
    const char* value = GetProcessArgument(index + 1);
    return value != nullptr ? value : "";
}

bool IsInteractiveSession()
{
    return !HasExactArgument("batchmode") && !HasExactArgument("automated");
}

// A bare switch, or one with an unknown value, enables graphics jobs and leaves the mode as it
// was, because mode stays -1. "native" and "legacy" enable them and also choose mode 0 or 1; "off"
// disables them without touching the mode.
void ApplyGraphicsJobsSwitch()
{
    if (!HasExactArgument("force-gfx-jobs"))
        return;
    const char* value = ExactArgumentValue("force-gfx-jobs");
    const GfxDeviceEngineServices& s = g_EngineServices;
    bool enable = true;
    int mode = -1;
    if (std::strcmp(value, "native") == 0)
        mode = 0;
    else if (std::strcmp(value, "legacy") == 0)
        mode = 1;
    else if (std::strcmp(value, "off") == 0)
        enable = false;
    if (s.setGraphicsJobs != nullptr)
        s.setGraphicsJobs(enable);
    if (mode >= 0 && s.setGraphicsJobMode != nullptr)
        s.setGraphicsJobMode(mode);
}

void* RenderThreadEntry(void* worker)
{
    static_cast<GfxDeviceWorkerLink*>(worker)->RunMainLoop();
    return nullptr;
}
} // namespace

bool IsThreadableGfxRenderer(int renderer)
{
    if (g_AllowAnyRendererThreaded)
        return true;
    // The range test must come before the shift, which is undefined for a negative or too large
    // count. Metal, code 16, tests bit 15 (0x8000), which the mask has; OpenGL ES 3, code 11,
    // tests bit 10 (0x400), which it lacks.
    return renderer >= 1 && renderer <= 21 && (kGfxThreadableRendererMask & (1u << (renderer - 1))) != 0;
}

void SetAllowAnyRendererThreadedForTests(bool allow)
{
    g_AllowAnyRendererThreaded = allow;
}

// ---- seams ----

void SetGfxDevicePlatformQueries(const GfxDevicePlatformQueries& queries)
{
    g_PlatformQueries = queries;
}

const GfxDevicePlatformQueries& GetGfxDevicePlatformQueries()
{
    return g_PlatformQueries;
}

bool HasSelectedRenderingAPI()
{
    return g_PlatformQueries.selectedRenderingAPI != nullptr;
}

int GetSelectedRenderingAPI()
{
    return g_PlatformQueries.selectedRenderingAPI != nullptr ? g_PlatformQueries.selectedRenderingAPI() : 0;
}

int GetGfxProcessorCount()
{
    return g_PlatformQueries.processorCount != nullptr ? g_PlatformQueries.processorCount() : int(GetProcessorCount());
}

// With no API selected the input is 0 and the result kGfxRendererNone. CreateRealGfxDevice answers
// that with null, so InitializeGfxDevice returns null as well.
int RendererForRenderingAPI(int api)
{
    switch (api)
    {
    case 2:
        return kGfxRendererOpenGLES20;
    case 3:
        return kGfxRendererOpenGLES3x;
    case 4:
        return kGfxRendererMetal;
    default:
        return kGfxRendererNone;
    }
}

void SetGfxDeviceEngineServices(const GfxDeviceEngineServices& services)
{
    g_EngineServices = services;
}

GfxDeviceEngineServices& GetGfxDeviceEngineServices()
{
    return g_EngineServices;
}

void SetGfxDeviceFactory(const GfxDeviceFactory& factory)
{
    g_Factory = factory;
}

const GfxDeviceFactory& GetGfxDeviceFactory()
{
    return g_Factory;
}

// ---- switches ----

void ParseGfxThreadingSwitches()
{
    // The first match wins, so direct beats st and st beats mt when several are given. With none
    // of them the requested mode keeps its earlier value.
    if (HasExactArgument("force-gfx-direct"))
        g_RequestedThreadingMode = kGfxThreadingDirect;
    else if (HasExactArgument("force-gfx-st"))
        g_RequestedThreadingMode = kGfxThreadingClientNoThread;
    else if (HasExactArgument("force-gfx-mt"))
        g_RequestedThreadingMode = kGfxThreadingThreaded;
}

int GetRequestedGfxThreadingMode()
{
    return g_RequestedThreadingMode;
}

void SetRequestedGfxThreadingMode(int mode)
{
    g_RequestedThreadingMode = mode;
}

int GetGfxThreadingMode()
{
    return g_ThreadingMode;
}

void SetGfxThreadingMode(int mode)
{
    g_ThreadingMode = mode;
}

int GetGfxDeviceColorSpaceAtCreation()
{
    return g_ActiveColorSpaceAtCreation;
}

int GetLastGfxContextLevel()
{
    return g_LastContextLevel;
}

void SetLastGfxContextLevel(int level)
{
    g_LastContextLevel = level;
}

// ---- creation ----

GfxDevice* CreateRealGfxDevice(int renderer, bool flag)
{
    // Renderer codes not listed here give null without reaching the factory.
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore:
    case kGfxRendererMetal:
        return g_Factory.createRealDevice != nullptr ? g_Factory.createRealDevice(renderer, flag) : nullptr;
    default:
        return nullptr;
    }
}

GfxDeviceWorkerLink* CreateGfxDeviceWorker(int maxDisplayListNesting, void* commandStream)
{
    return g_Factory.createWorker != nullptr ? g_Factory.createWorker(maxDisplayListNesting, commandStream) : nullptr;
}

// Returns null and leaves the worker untouched when no real device can be made. Without
// startThread the device is still handed to the worker, and the calling thread stays recorded as
// the real device's thread.
GfxDevice* StartRealGfxDevice(GfxDeviceWorkerLink& worker, int renderer, bool startThread, bool flag)
{
    GfxDevice* real = CreateRealGfxDevice(renderer, flag);
    if (real == nullptr)
        return nullptr;
    // Worker and globals get the device before the thread runs, because RunMainLoop may need it at
    // once.
    worker.SetRealDevice(real);
    SetRealGfxDevice(real);
    if (startThread)
    {
        Thread* thread = NewWithLabel<Thread>(kMemGfxDevice);
        thread->SetName("VavudAviRizaduZozido");
        thread->SetTempAllocatorSize(0x40000);
        // This thread must let go of the device before Run, or it would still own it when the
        // render thread starts.
        real->ReleaseThreadOwnership();
        thread->Run(&RenderThreadEntry, &worker, 0, worker.GetThreadProcessor());
        thread->SetPriority(worker.GetThreadPriority());
        worker.SetRenderThread(thread);
    }
    return real;
}

// kGfxCreateDirect is tested first and outranks kGfxCreateThreaded, so flags 1 | 4 = 5 give a
// direct device. That path leaves the threading mode alone. The client path sets the mode before
// it calls the factory and puts it back to direct on failure.
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags)
{
    const bool factoryFlag = (flags & kGfxCreateFactoryFlag) != 0;
    if (flags & kGfxCreateDirect)
        return CreateRealGfxDevice(renderer, factoryFlag);

    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? kGfxThreadingThreaded : kGfxThreadingClientNoThread);
    GfxClientCreation client;
    if (g_Factory.createClientDevice != nullptr)
        client = g_Factory.createClientDevice(threaded, flags, kGfxClientCommandStreamSize);
    if (client.device == nullptr)
    {
        SetGfxThreadingMode(kGfxThreadingDirect);
        return nullptr;
    }
    // The client goes back with no real device started or attached, and the threading mode keeps
    // its client value.
    if (flags & kGfxCreateNoRealDevice)
        return client.device;

    GfxDeviceWorkerLink* worker = client.link != nullptr ? client.link->GetWorker() : nullptr;
    // kGfxCreateDontStartThread holds back only the thread; the recorded mode still says threaded.
    const bool startThread = threaded && (flags & kGfxCreateDontStartThread) == 0;
    GfxDevice* real = worker != nullptr ? StartRealGfxDevice(*worker, renderer, startThread, factoryFlag) : nullptr;
    if (real == nullptr)
    {
        SetGfxThreadingMode(kGfxThreadingDirect);
        // The client has not been handed to the caller yet, so it has to be freed here.
        delete client.device;
        return nullptr;
    }
    // A non-null real device implies a worker, which was reached through the link, so the link
    // cannot be null here.
    client.link->AttachRealDevice(*real);
    // The calling thread owns the client while OnDeviceCreated runs and gives it up afterwards.
    // Real devices that are not a GfxThreadableDevice skip that call.
    client.device->AcquireThreadOwnership();
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated(false);
    client.device->ReleaseThreadOwnership();
    return client.device;
}

// Creates the primary device and makes it current, or with kGfxCreateSecondary returns a device
// that the caller must keep track of. On failure it returns null, but the graphics-jobs switch
// and, for a primary device, beforeDeviceCreation have already taken effect.
GfxDevice* InitializeGfxDevice(uint32_t flags)
{
    ApplyGraphicsJobsSwitch();
    const bool secondary = (flags & kGfxCreateSecondary) != 0;
    if (!secondary && g_EngineServices.beforeDeviceCreation != nullptr)
        g_EngineServices.beforeDeviceCreation();
    GfxDevice* const before = g_GfxDevice;

    const int requested = g_RequestedThreadingMode;
    // Automatic mode with two processors in an interactive session gives 1, a render thread. One
    // processor or a batchmode switch gives 0, a client without a thread. An explicit request for
    // the threaded mode overrides both tests.
    const uint32_t threaded =
        ((GetGfxProcessorCount() > 1 && IsInteractiveSession() && requested != kGfxThreadingClientNoThread) ||
         requested == kGfxThreadingThreaded)
            ? uint32_t(kGfxCreateThreaded)
            : 0u;
    const uint32_t direct = threaded | kGfxCreateDirect;
    const uint32_t candidate = requested == kGfxThreadingDirect ? direct : threaded;
    const int renderer = RendererForRenderingAPI(GetSelectedRenderingAPI());
    // With threaded at 1, Metal is in the mask and keeps 1, so it gets a client. OpenGL ES 3 is
    // not, so it gets 1 | 4 = 5 and runs direct, whatever mode was requested.
    const uint32_t chosen = IsThreadableGfxRenderer(renderer) ? candidate : direct;

    GfxDevice* device = CreateClientGfxDevice(renderer, flags | chosen);
    if (device == nullptr)
        return nullptr;

    if (!secondary)
    {
        // Ownership is set even if the device already made itself current through
        // InstallGfxDeviceForPluginEvents, which marks it as not owned.
        g_GfxDevice = device;
        g_OwnsGfxDevice = true;
    }
    else if (g_GfxDevice != before)
        g_GfxDevice = before; // it was current only while its plug-in event ran
    g_ActiveColorSpaceAtCreation = GetActiveColorSpace();
    if (g_EngineServices.deriveShaderCapabilities != nullptr)
        g_EngineServices.deriveShaderCapabilities();
    // The steps below set up process-wide state for the primary device; repeating them for a
    // secondary one would initialise the maps again.
    if (secondary)
        return device;
    TextureIdMap::Initialize();
    if (g_EngineServices.createTextureObjectMap != nullptr)
        g_EngineServices.createTextureObjectMap();
    if (g_EngineServices.setBackBufferActive != nullptr)
        g_EngineServices.setBackBufferActive();
    if (g_EngineServices.setPlayerLoopHook != nullptr)
        g_EngineServices.setPlayerLoopHook(kEndGfxFramePlayerLoopSlot, &EndGfxFrameHook);
    return device;
}

// ---- destruction ----

void DestroyRealGfxDevice()
{
    if (g_RealGfxDevice == nullptr)
        return;
    // The pointer is cleared only after the delete, so GetRealGfxDevice still answers with this
    // device while its destructor runs.
    delete g_RealGfxDevice;
    g_RealGfxDevice = nullptr;
}

// Does nothing without a current device, so a second call is harmless. A device that is not owned
// is forgotten rather than deleted, but the callbacks, shader release, map and hook steps still
// run.
void DestroyGfxDevice()
{
    if (g_GfxDevice == nullptr)
        return;
    // Buffers and the renderers holding them go while the device can still
    // delete them.
    GetGfxDeviceCallbacks().beforeResourcesReleased.Invoke();
    GfxDevice* device = g_GfxDevice;
    const bool owned = g_OwnsGfxDevice;
    // A direct device stays current through its shutdown event and forgets
    // itself after it; a client's real device is destroyed on its own thread.
    const bool direct = g_RealGfxDevice == nullptr || g_RealGfxDevice == device;
    // For a client, the current pointer goes before the delete, so code reached from its
    // destructor finds no current device.
    if (!direct || !owned)
    {
        g_GfxDevice = nullptr;
        g_OwnsGfxDevice = false;
    }
    if (owned)
        delete device;
    // Covers the owned direct device, whose pointer was kept through the delete and would
    // otherwise dangle.
    g_GfxDevice = nullptr;
    g_OwnsGfxDevice = false;
    if (g_EngineServices.releaseShaderDeviceResources != nullptr)
        g_EngineServices.releaseShaderDeviceResources();
    TextureIdMap::Uninitialize();
    if (g_EngineServices.destroyTextureObjectMap != nullptr)
        g_EngineServices.destroyTextureObjectMap();
    if (g_EngineServices.setPlayerLoopHook != nullptr)
        g_EngineServices.setPlayerLoopHook(kEndGfxFramePlayerLoopSlot, nullptr);
    g_ThreadingMode = kGfxThreadingDirect;
}

// ---- accessors ----

GfxDevice& GetGfxDevice()
{
    // A device must be current. The assert vanishes when NDEBUG is defined, so callers that can
    // run without a device should use GetGfxDeviceUnchecked or IsGfxDevicePresent.
    assert(g_GfxDevice != nullptr && "no graphics device");
    return *g_GfxDevice;
}

GfxDevice* GetGfxDeviceUnchecked()
{
    return g_GfxDevice;
}

bool IsGfxDevicePresent()
{
    return g_GfxDevice != nullptr;
}

// Replaces the current device without deleting the old one. Clearing ownership keeps
// DestroyGfxDevice from deleting the new one, which stays with the caller.
void SetGfxDevice(GfxDevice* device)
{
    g_GfxDevice = device;
    g_OwnsGfxDevice = false;
}

void InstallGfxDeviceForPluginEvents(GfxDevice& device)
{
    if (g_GfxDevice != nullptr)
        return;
    g_GfxDevice = &device;
    g_OwnsGfxDevice = false;
}

void ForgetGfxDeviceAfterPluginEvents(GfxDevice& device)
{
    // Only the device that is current may clear the pointer, so a secondary device shutting down
    // leaves the primary in place.
    if (g_GfxDevice != &device)
        return;
    g_GfxDevice = nullptr;
    g_OwnsGfxDevice = false;
}

GfxDevice& GetRealGfxDevice()
{
    return g_RealGfxDevice != nullptr ? *g_RealGfxDevice : GetGfxDevice();
}

GfxDevice* GetRealGfxDeviceUnchecked()
{
    return g_RealGfxDevice != nullptr ? g_RealGfxDevice : g_GfxDevice;
}

// With no real device recorded, every thread gets true; otherwise only the recorded thread does.
bool IsRealGfxDeviceThread()
{
    return g_RealGfxDevice == nullptr || g_RealGfxDeviceThread == PlatformGetCurrentThreadId();
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealGfxDevice = device;
    g_RealGfxDeviceThread = PlatformGetCurrentThreadId();
}

// Records the calling thread, so it has to be called on the thread that takes over the real
// device.
void SetRealGfxDeviceThreadOwnership()
{
    g_RealGfxDeviceThread = PlatformGetCurrentThreadId();
}

Mutex& GetDynamicVBOCreationMutex()
{
    return DynamicVBOMutex();
}

// ---- frame hook ----

void SyncCurrentGfxDeviceJobs()
{
    if (g_GfxDevice != nullptr)
        g_GfxDevice->SyncAsyncRenderJobs();
}

void EndGfxFrameHook()
{
    GfxDevice* device = g_GfxDevice;
    if (device == nullptr || device->EndsDynamicVBOFrameOnMainThread())
        return;
    // Async render jobs are synced first, so the dynamic buffer frame does not end ahead of them.
    device->SyncAsyncRenderJobs();
    device->EndDynamicVBOFrame(DynamicVBOFrameCounter());
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}
