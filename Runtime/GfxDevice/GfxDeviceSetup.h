#pragma once

// One graphics device per process: its creation at graphics start-up (the
// threading decision, the client and render thread, the start-up steps that
// follow), the global accessors every subsystem reaches it through, and its
// destruction at shutdown.
//
// The device module sits below the player, the shaders, the textures and the
// renderers, so it reaches them through GfxDeviceEngineServices, which those
// modules fill; the shell's answers (rendering API, processor count) come
// through GfxDevicePlatformQueries; the concrete devices and the client come
// from GfxDeviceFactory, filled by the modules that build them. Any entry may
// be left empty: the step it serves is then skipped.

#include <cstdint>

class GfxDevice;
class Thread;

// Requested threading mode values.
enum GfxThreadingMode : int
{
    kGfxThreadingDirect = 0,
    kGfxThreadingThreaded = 1,
    kGfxThreadingClientNoThread = 2,
    kGfxThreadingAutomatic = 3,
};

// Creation flags.
enum GfxCreateFlags : uint32_t
{
    kGfxCreateThreaded = 1,
    kGfxCreateFactoryFlag = 2,
    kGfxCreateDirect = 4,
    kGfxCreateNoRealDevice = 8,
    kGfxCreateDontStartThread = 16,
    kGfxCreateSecondary = 32,
};

// Renderers that may run behind a client: bit (code - 1).
const uint32_t kGfxThreadableRendererMask = 0x18B803u;
// Whether start-up may put a renderer behind a client: its bit in the mask
// (codes 1 to 21), or any code while tests allow it.
bool IsThreadableGfxRenderer(int renderer);
// Tests only: lets start-up put every renderer behind a client, bypassing the
// mask (the OpenGL ES device on a render thread). The shipped program never
// sets it: the shell keeps the OpenGL ES context current on the main thread.
void SetAllowAnyRendererThreadedForTests(bool allow);

const uint32_t kGfxClientCommandStreamSize = 0x800000u;

// Where InitializeEngineGraphics reports a failed creation.
extern const char* const kGfxDeviceInitializationFailed; // "gfx device intialization failed"

// ---- the shell's answers ----
struct GfxDevicePlatformQueries
{
    // The shell's rendering API: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal.
    // Empty while no shell chose one (the headless player): start-up then
    // runs without a device.
    int (*selectedRenderingAPI)() = nullptr;
    // Processors of the device; empty reads the platform's own count.
    int (*processorCount)() = nullptr;
};
void SetGfxDevicePlatformQueries(const GfxDevicePlatformQueries& queries);
const GfxDevicePlatformQueries& GetGfxDevicePlatformQueries();
bool HasSelectedRenderingAPI();
int GetSelectedRenderingAPI();
int GetGfxProcessorCount();
// 2 -> 8, 3 -> 11, 4 -> 16, anything else 4.
int RendererForRenderingAPI(int api);

// ---- what the device needs of the modules above it ----
struct GfxDeviceEngineServices
{
    // Player settings' graphics jobs (enabled, mode 0 native / 1 legacy).
    bool (*getGraphicsJobs)() = nullptr;
    void (*setGraphicsJobs)(bool enabled) = nullptr;
    void (*setGraphicsJobMode)(int mode) = nullptr;
    // The global callback event run just before the device is created.
    void (*beforeDeviceCreation)() = nullptr;
    // The shader system: capability flags from the new device; release of
    // what it holds for a device going away.
    void (*deriveShaderCapabilities)() = nullptr;
    void (*releaseShaderDeviceResources)() = nullptr;
    // The renderers' texture-object map.
    void (*createTextureObjectMap)() = nullptr;
    void (*destroyTextureObjectMap)() = nullptr;
    // Makes the back buffer the current render target.
    void (*setBackBufferActive)() = nullptr;
    // Writes a player-loop hook.
    void (*setPlayerLoopHook)(int slot, void (*hook)()) = nullptr;
    // The active VR device, if one exists, takes the event.
    void (*forwardVRDeviceEvent)(int eventID, intptr_t data) = nullptr;
    // Calls fn for every registered native plug-in device-event callback.
    void (*forEachPluginDeviceEventCallback)(void (*fn)(void (*callback)(int), void* context), void* context) = nullptr;
    // Tells the native plug-ins of a device's initialisation (event 0, with
    // its API device object and renderer code) or shutdown (event 1).
    void (*notifyPluginsOfDeviceEvent)(void* deviceInterface, int renderer, int eventType) = nullptr;
    // After the API context was recreated: textures and render textures
    // make their device objects again.
    void (*reloadTexturesAndRenderTextures)() = nullptr;
    // The process-wide asynchronous upload queue run on a device.
    void (*runAsyncUploadQueue)(GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t flags) = nullptr;
    bool (*isAsyncUploadDone)(uint32_t fence, void* upload) = nullptr;
};
void SetGfxDeviceEngineServices(const GfxDeviceEngineServices& services);
GfxDeviceEngineServices& GetGfxDeviceEngineServices();

// ---- the render-thread worker and the client, as creation needs them ----
class GfxDeviceWorkerLink
{
public:
    virtual ~GfxDeviceWorkerLink() = default;
    virtual void SetRealDevice(GfxDevice* device) = 0;
    // The render thread's entry.
    virtual void RunMainLoop() = 0;
    virtual int GetThreadProcessor() const { return -1; }
    virtual int GetThreadPriority() const { return 2; }
    // The thread StartRealGfxDevice started for the worker; the worker
    // joins and frees it at shutdown.
    virtual void SetRenderThread(Thread* thread) = 0;
};

class GfxDeviceClientLink
{
public:
    virtual ~GfxDeviceClientLink() = default;
    virtual GfxDeviceWorkerLink* GetWorker() = 0;
    // Copies the renderer code and buffered-frame count, asks the state-cache
    // seed and points the client's back-buffer records at the real device's.
    virtual void AttachRealDevice(GfxDevice& real) = 0;
};

struct GfxClientCreation
{
    GfxDevice* device = nullptr;
    GfxDeviceClientLink* link = nullptr;
};

struct GfxDeviceFactory
{
    // The real device of a renderer code; null when none can be made.
    GfxDevice* (*createRealDevice)(int renderer, bool flag) = nullptr;
    // A client (threaded, flags, command-stream size). Null device when the
    // client is not available.
    GfxClientCreation (*createClientDevice)(bool threaded, uint32_t flags, uint32_t streamSize) = nullptr;
    // The render-thread worker over a command stream; null when workers are
    // not available.
    GfxDeviceWorkerLink* (*createWorker)(int maxDisplayListNesting, void* commandStream) = nullptr;
};
void SetGfxDeviceFactory(const GfxDeviceFactory& factory);
const GfxDeviceFactory& GetGfxDeviceFactory();

// ---- creation and destruction ----
GfxDevice* InitializeGfxDevice(uint32_t flags);
void ParseGfxThreadingSwitches();
GfxDevice* CreateRealGfxDevice(int renderer, bool flag);
GfxDevice* CreateClientGfxDevice(int renderer, uint32_t flags);
// The client passes a nesting depth of 4.
GfxDeviceWorkerLink* CreateGfxDeviceWorker(int maxDisplayListNesting, void* commandStream);
GfxDevice* StartRealGfxDevice(GfxDeviceWorkerLink& worker, int renderer, bool startThread, bool flag);
void DestroyRealGfxDevice();
void DestroyGfxDevice();

// The requested threading mode (3 automatic until the switches are read).
int GetRequestedGfxThreadingMode();
void SetRequestedGfxThreadingMode(int mode);
int GetGfxThreadingMode();
void SetGfxThreadingMode(int mode);

// The active colour space read at creation (-1 without player settings).
int GetGfxDeviceColorSpaceAtCreation();

// The last OpenGL context level an OpenGL ES device initialised with.
int GetLastGfxContextLevel();
void SetLastGfxContextLevel(int level);

// ---- accessors ----
GfxDevice& GetGfxDevice();
GfxDevice* GetGfxDeviceUnchecked();
bool IsGfxDevicePresent();
// Installs a device as the current one (tests and secondary start-up).
void SetGfxDevice(GfxDevice* device);
// A device that tells the plug-ins it exists is the current device while
// they hear it: installed (not owned) when no other device is current, and
// forgotten once it has said it shuts down.
void InstallGfxDeviceForPluginEvents(GfxDevice& device);
void ForgetGfxDeviceAfterPluginEvents(GfxDevice& device);
GfxDevice& GetRealGfxDevice();
GfxDevice* GetRealGfxDeviceUnchecked();
bool IsRealGfxDeviceThread();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();

void SyncCurrentGfxDeviceJobs();
// Player-loop hook 60.
void EndGfxFrameHook();
const int kEndGfxFramePlayerLoopSlot = 60;

// Serialises the lazy creation of every device's DynamicVBO.
class Mutex;
Mutex& GetDynamicVBOCreationMutex();
