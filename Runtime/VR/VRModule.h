#pragma once

// VR support: picks at most one VR device from the build settings'
// "enabledVRDevices" (optionally preceded by the command line's "vrmode"),
// owns it and drives it from engine events and player-loop hooks. With no
// device every hook and query does nothing. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class VRDevice;
struct VRDeviceDescriptor;
class VRSplashScene;

// What VR reads of the settings managers; they fill it when they load.
struct VRSettings
{
    std::vector<std::string> enabledVRDevices; // build settings
    int stereoRenderingPath = 0;               // player settings "m_StereoRenderingPath"
    bool showZazavSplashScreen = true;         // "m_ShowZazavSplashScreen"
    void* vrSplashTexture = nullptr;           // "m_VirtualRealitySplashScreen", null for none
};
VRSettings& GetVRSettings();

// Neighbours VR talks to; each fills its entries when it initialises. Empty
// entries act as a missing module.
struct VRServices
{
    double (*getTimeSinceStartup)() = nullptr;
    void (*getScreenSize)(int* width, int* height) = nullptr;
    int (*getRequestedOrientation)() = nullptr;
    int (*getStartupOrientation)() = nullptr;
    void (*setRequestedOrientation)(int orientation) = nullptr;
    // Audio: whether a module exists that has not fixed its output, and how
    // it takes device ids.
    bool (*audioOutputSelectable)() = nullptr;
    bool (*selectAudioOutput)(const uint8_t* id) = nullptr;
    void (*setAudioInput)(const uint8_t* id) = nullptr;
    void (*resetAudioOutput)() = nullptr;
    bool (*graphicsSupportsDoubleWide)() = nullptr;
    bool (*graphicsSupportsTextureArrays)() = nullptr;
    // The mirror to the screen: whether a mirror target texture exists, and
    // the drawing of one eye image with the copy material.
    bool (*hasMirrorTarget)() = nullptr;
    void (*drawMirrorBlit)(const struct VRMirrorBlit& blit) = nullptr;
    // The scene side of the splash (objects, textures, scene loading).
    VRSplashScene* splashScene = nullptr;
};
VRServices& GetVRServices();

// Module lifetime: created when the engine modules initialise (installs
// player-loop slot 4), destroyed at module clean-up.
void CreateVRModule();
void DestroyVRModule();
// The module's registration routine: module start-up creates it, module
// clean-up destroys it.
void RegisterVRModuleCallbacks();

// Start of graphics initialisation: registers "None", builds the list and
// creates the first device without initialising it.
void InitializeVRModule();
bool IsVRModuleInitialized();
// Before the first scene loads: answers whether rendering started.
bool EnsureVRDevice();
void DestroyVRDevice();
void StopVRRendering();
void UpdateVRPause();
void ApplyVRAudioOutput();
void VRModuleFrameStep();
void RequestVRDevices(const std::vector<std::string>& names, bool startRendering);
// The first scene's load: when a device exists and shows the VR splash, the
// splash starts and loads the scene itself (true); false otherwise.
bool StartVRSplashForFirstScene();

// The current device's operations (nothing without a device).
bool InitializeVRDevice(bool allowPause);
bool StartVRRendering();
void SetVRRenderScale(float scale);
void SetVRViewportScale(float scale);
void UpdateVRControllers();

std::vector<std::string> BuildVRDeviceList();
void CreateVRDevice(const std::vector<std::string>& names, bool initializeNow);
const std::string& GetCurrentVRDeviceName();

// The single device; null when none.
VRDevice* GetVRDevice();

// The VR host interface of the native plug-in interface registry.
struct IVRHostInterface
{
    void (*registerVRDevice)(const VRDeviceDescriptor* descriptor);
    void (*setRebuildEyeTextures)();
};
// Its GUID's two 64-bit halves.
constexpr uint64_t kVRHostInterfaceGUIDHigh = 4332444146124017253ULL;
constexpr uint64_t kVRHostInterfaceGUIDLow = 9280997780995190259ULL;
IVRHostInterface* GetVRHostInterface();

// Registered descriptors, for diagnostics and tests.
size_t GetVRDescriptorCount();
const VRDeviceDescriptor* GetVRDescriptor(size_t index);
