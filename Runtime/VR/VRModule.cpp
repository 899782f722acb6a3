/*
 * Keeps the registered descriptors and creates, drives and deletes the one VR device chosen from
 * them. Plug-ins register through the host interface; a name list is then walked in order of
 * preference until a descriptor matches and, if asked for, its device initialises. Start-up
 * creates the device without initialising it, and EnsureVRDevice completes that before the first
 * scene. Later changes are only recorded by RequestVRDevices and carried out in the frame step.
 * The module, the device pointer, the settings and the services are file-wide state, so
 * CreateVRModule has to run before anything can register or be created.
 */
#include "Runtime/VR/VRModule.h"

#include <cstring>
#include <strings.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "platform/process/ProcessArguments.h"

namespace
{
const char kNoneName[] = "None";
const int kVRFrameStepSlot = 4;
// The graphics device's renderer kind that cannot host VR devices.
const int kRendererNone = 4;

struct VRModule
{
    // Set by RequestVRDevices and cleared by the frame step once the renderer can host a device.
    bool pendingRecreate = false;
    // Stays set until the device reports itself active, so a start that does not take effect is
    // tried again next frame.
    bool deferredStart = false;
    std::vector<std::string> requestedNames;
    // Reads "None" whenever no device exists. Otherwise it holds the name as it was requested,
    // which may differ in case from the descriptor's.
    std::string currentName = kNoneName;
    bool createdWithImmediateInit = false;
    bool initialized = false;
    std::vector<VRDeviceDescriptor> descriptors;
};

VRModule* g_Module = nullptr;
// Owned here and released only through DeleteCurrentDevice. It can be replaced during a frame
// step, so callers should fetch it again instead of keeping it.
VRDevice* g_Device = nullptr;
VRSettings g_Settings;
VRServices g_Services;

std::string DescriptorName(const VRDeviceDescriptor& d)
{
    // The length is bounded because a name that fills all 64 bytes has no terminating NUL.
    return std::string(d.deviceName, strnlen(d.deviceName, sizeof(d.deviceName)));
}

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

void RegisterVRDevice(const VRDeviceDescriptor* descriptor)
{
    // Registrations are dropped while there is no module, since the descriptor list lives in it.
    if (g_Module == nullptr || descriptor == nullptr)
        return;
    const std::string name = DescriptorName(*descriptor);
    bool enabled = false;
    for (const std::string& n : g_Settings.enabledVRDevices)
        enabled |= SameName(n, name);
    // The engine's own "None" is always known.
    if (!enabled && name != kNoneName)
        return;
    // Registering a name again replaces the earlier entry, so the list holds at most one
    // descriptor per name. The new one goes to the end, and pointers into the list are no longer
    // valid afterwards.
    auto& list = g_Module->descriptors;
    for (size_t i = 0; i < list.size(); i++)
    {
        if (SameName(DescriptorName(list[i]), name))
        {
            list.erase(list.begin() + long(i));
            break;
        }
    }
    list.push_back(*descriptor);
}

void SetRebuildEyeTexturesThroughHost()
{
    if (g_Device != nullptr)
        g_Device->SetRebuildEyeTextures();
}

IVRHostInterface g_HostInterface = {&RegisterVRDevice, &SetRebuildEyeTexturesThroughHost};

const VRDeviceDescriptor* FindDescriptor(const std::string& name)
{
    for (const VRDeviceDescriptor& d : g_Module->descriptors)
        if (SameName(DescriptorName(d), name))
            return &d;
    return nullptr;
}

void DeleteCurrentDevice()
{
    if (g_Device == nullptr)
        return;
    VRDevice* device = g_Device;
    // Shutdown runs while the global pointer is still set; the pointer is cleared before the
    // memory is freed, so nothing can reach a deleted device through it.
    device->Shutdown();
    g_Device = nullptr;
    DeleteObjectWithLabel(device, kMemVR);
}

void FrameStepHook() { VRModuleFrameStep(); }

// What the player's pause handling asks of the device.
bool PauseDeviceExists() { return g_Device != nullptr; }
bool PauseCanPlayerRun(int state) { return g_Device == nullptr || g_Device->CanPlayerRun(state); }
void PauseRecreateWindow(bool paused)
{
    if (g_Device == nullptr)
        return;
    g_Device->RecreateWindow();
    g_Device->SendRecreateEvent(paused ? 1 : 0);
}
// Before the first scene loads the device is made sure of.
void EnsureVRDeviceBeforeFirstScene() { EnsureVRDevice(); }
} // namespace

VRSettings& GetVRSettings() { return g_Settings; }
VRServices& GetVRServices() { return g_Services; }
VRDevice* GetVRDevice() { return g_Device; }
IVRHostInterface* GetVRHostInterface() { return &g_HostInterface; }

const std::string& GetCurrentVRDeviceName()
{
    // The function returns a reference, so the fallback needs a string that outlives the call.
    static const std::string none = kNoneName;
    return g_Module != nullptr ? g_Module->currentName : none;
}

size_t GetVRDescriptorCount() { return g_Module != nullptr ? g_Module->descriptors.size() : 0; }
const VRDeviceDescriptor* GetVRDescriptor(size_t index)
{
    return index < GetVRDescriptorCount() ? &g_Module->descriptors[index] : nullptr;
}

void CreateVRModule()
{
    if (g_Module != nullptr)
        return;
    g_Module = NewWithLabel<VRModule>(kMemVR);
    PlayerLoopHooks[kVRFrameStepSlot] = &FrameStepHook;
    // Plug-ins find the host under its identifier and register their devices.
    GetPluginInterfaceRegistry()->AddInterface(PluginInterfaceGUID{kVRHostInterfaceGUIDHigh, kVRHostInterfaceGUIDLow},
                                               &g_HostInterface);
    PlayerPauseServices& pause = GetPlayerPauseServices();
    pause.vrDeviceExists = &PauseDeviceExists;
    pause.vrCanPlayerRun = &PauseCanPlayerRun;
    pause.vrRecreateWindow = &PauseRecreateWindow;
    GetGlobalCallbacks().beforeLoadSceneByBuildIndex.Register(&EnsureVRDeviceBeforeFirstScene);
}

void DestroyVRModule()
{
    if (g_Module == nullptr)
        return;
    // The device goes first, while the module and its hooks still exist.
    DeleteCurrentDevice();
    PlayerLoopHooks[kVRFrameStepSlot] = nullptr;
    PlayerPauseServices& pause = GetPlayerPauseServices();
    pause.vrDeviceExists = nullptr;
    pause.vrCanPlayerRun = nullptr;
    pause.vrRecreateWindow = nullptr;
    GetGlobalCallbacks().beforeLoadSceneByBuildIndex.Unregister(&EnsureVRDeviceBeforeFirstScene);
    DeleteObjectWithLabel(g_Module, kMemVR);
    g_Module = nullptr;
}

bool InitializeVRDevice(bool allowPause)
{
    return g_Device != nullptr && g_Device->Initialize(allowPause);
}

bool StartVRRendering()
{
    return g_Device != nullptr && g_Device->StartRendering();
}

void SetVRRenderScale(float scale)
{
    if (g_Device != nullptr)
        g_Device->SetRenderScale(scale);
}

void SetVRViewportScale(float scale)
{
    if (g_Device != nullptr)
        g_Device->SetViewportScale(scale);
}

void UpdateVRControllers()
{
    if (g_Device != nullptr && g_Device->GetActive())
        g_Device->UpdateControllers();
}

bool IsVRModuleInitialized()
{
    return g_Module != nullptr && g_Module->initialized;
}

namespace
{
void CreateVRModuleCallback() { CreateVRModule(); }
void DestroyVRModuleCallback() { DestroyVRModule(); }
} // namespace

void RegisterVRModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    registry.initializeModule.Register(&CreateVRModuleCallback);
    registry.cleanupModule.Register(&DestroyVRModuleCallback);
}

bool StartVRSplashForFirstScene()
{
    if (g_Device == nullptr || !g_Device->ShouldShowSplash())
        return false;
    g_Device->StartSplash();
    return g_Device->GetSplash() != nullptr;
}

// Names from the vrmode switch go in front of the enabled ones: with C enabled, "A,,B" gives A, B,
// C. With nothing enabled the switch is not read and the result is just "None".
std::vector<std::string> BuildVRDeviceList()
{
    std::vector<std::string> list = g_Settings.enabledVRDevices;
    if (list.empty())
        return {kNoneName};
    const char* vrmode = GetProcessSwitchValue("vrmode");
    if (vrmode != nullptr && vrmode[0] != '\0')
    {
        std::vector<std::string> front;
        std::string piece;
        for (const char* c = vrmode;; c++)
        {
            // The terminator counts as a separator too, so the last piece is stored before the
            // loop ends.
            if (*c == ',' || *c == '\0')
            {
                if (!piece.empty())
                    front.push_back(piece);
                piece.clear();
                if (*c == '\0')
                    break;
            }
            else
                piece += *c;
        }
        list.insert(list.begin(), front.begin(), front.end());
    }
    return list;
}

void InitializeVRModule()
{
    if (g_Module == nullptr)
        return;
    VRDeviceDescriptor none;
    // Zeroing leaves every function pointer null.
    std::memset(&none, 0, sizeof(none));
    std::strcpy(none.deviceName, kNoneName);
    std::strcpy(none.deviceNameSecond, kNoneName);
    g_HostInterface.registerVRDevice(&none);
    g_Module->requestedNames = BuildVRDeviceList();
    CreateVRDevice(g_Module->requestedNames, false);
    g_Module->initialized = true;
}

// With initializeNow the list acts as a chain of fallbacks: a device that fails to initialise is
// deleted and the next name is tried. Without it the first name with a descriptor wins, untested.
// If no name succeeds there is no device and the current name remains "None".
void CreateVRDevice(const std::vector<std::string>& names, bool initializeNow)
{
    if (g_Module == nullptr)
        return;
    if (g_Device != nullptr)
    {
        DeleteCurrentDevice();
        g_Module->currentName = kNoneName;
    }
    for (const std::string& name : names)
    {
        const VRDeviceDescriptor* descriptor = FindDescriptor(name);
        if (descriptor == nullptr)
            continue;
        // The descriptor's own spelling is tested, so a request for "none" also ends the search
        // here, and names after it are not tried.
        if (std::strncmp(descriptor->deviceName, kNoneName, sizeof(descriptor->deviceName)) == 0)
        {
            g_Module->currentName = kNoneName;
            return;
        }
        g_Device = NewWithLabel<VRDevice>(kMemVR, *descriptor);
        if (!initializeNow)
        {
            g_Module->currentName = name;
            g_Module->createdWithImmediateInit = false;
            return;
        }
        if (!g_Device->Initialize(true))
        {
            DeleteCurrentDevice();
            continue;
        }
        g_Module->currentName = name;
        g_Module->createdWithImmediateInit = true;
        PrintConsole("[VRDevice] Successfully created device %s.\n", name.c_str());
        return;
    }
}

bool EnsureVRDevice()
{
    if (g_Module == nullptr)
        return false;
    const std::vector<std::string>& requested = g_Module->requestedNames;
    const bool isFirst = g_Device != nullptr && !requested.empty() && SameName(requested.front(), g_Module->currentName);
    // A running first choice is kept, and a device created but not yet initialised is initialised
    // in place. Anything else rebuilds the list and starts over: if A was requested first but B is
    // running, B is deleted and A gets another try.
    if (!(isFirst && g_Device->IsInitialized()))
    {
        if (g_Device == nullptr || g_Device->IsInitialized() || !g_Device->Initialize(true))
        {
            g_Module->requestedNames = BuildVRDeviceList();
            CreateVRDevice(g_Module->requestedNames, true);
        }
    }
    return g_Device != nullptr && g_Device->StartRendering();
}

void DestroyVRDevice()
{
    if (g_Module == nullptr)
        return;
    // Descriptors stay registered, so EnsureVRDevice can create a device again later.
    DeleteCurrentDevice();
    g_Module->currentName = kNoneName;
}

void StopVRRendering()
{
    if (g_Device != nullptr)
        g_Device->StopRendering();
}

void UpdateVRPause()
{
    if (g_Device != nullptr)
        g_Device->UpdatePause();
}

void ApplyVRAudioOutput()
{
    if (g_Device != nullptr)
        g_Device->ApplyAudioOutput();
}

// Nothing changes until the next frame step that finds a suitable renderer; a second request
// before then replaces the first.
void RequestVRDevices(const std::vector<std::string>& names, bool startRendering)
{
    if (g_Module == nullptr)
        return;
    g_Module->pendingRecreate = true;
    g_Module->requestedNames = names;
    g_Module->deferredStart = startRendering;
}

void VRModuleFrameStep()
{
    if (g_Module == nullptr)
        return;
    UpdateVRPause();
    if (g_Device != nullptr)
        g_Device->UpdatePresence();

    const bool rendererCanHost = IsGfxDevicePresent() && GetGfxDevice().GetRenderer() != kRendererNone;
    if (g_Module->pendingRecreate && rendererCanHost)
    {
        // The flag is cleared and the names copied before creation, so a request made meanwhile
        // neither gets lost nor alters the list being walked.
        g_Module->pendingRecreate = false;
        const std::vector<std::string> names = g_Module->requestedNames;
        CreateVRDevice(names, true);
    }
    // Comes after the recreation so that a newly created device can start in the same frame.
    if (g_Module->deferredStart && g_Device != nullptr)
    {
        g_Device->StartRendering();
        if (g_Device->GetActive())
            g_Module->deferredStart = false;
    }
    if (g_Device != nullptr)
        g_Device->UpdateSplash();
}
