#include "Runtime/iOSPlatform/PlayerEntryPoints.h"

#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/iOSPlatform/CameraSurfaceRegistry.h"
#include "Runtime/iOSPlatform/PlatformInformation.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"

// Sections: start-up stages; first scene and frames; pause and focus;
// shut-down; queries.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/MetalPluginInterface.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/iOSPlatform/AssetCatalogFileSystem.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/FullScreenMovie.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "Runtime/iOSPlatform/PlatformEvents.h"
#include "Runtime/iOSPlatform/PlayerPrefs.h"
#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "Runtime/iOSPlatform/PluginGraphicsInterface.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "Runtime/Textures/SplashScreen.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/process/ProcessArguments.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
AsyncOperation* pendingFirstSceneLoad = nullptr;
AssetCatalogFileSystemHandler* assetCatalogHandler = nullptr;
bool pauseNoticeQueued = false;
bool inputResetDone = false;
bool g_ShutDown = false;
// Started once by the launch; stopped after the engine's clean-up.
bool scriptingRuntimeStarted = false;
int g_VibrateCount = 0;
StartupOrientation g_Orientation;
FirstSceneAsyncLoader g_FirstSceneAsyncLoader = nullptr;
bool g_APIsOverridden = false;
std::vector<int32_t> g_APIsOverride;

[[noreturn]] void FailStartup(const char* reason)
{
    PrintConsole("   %s\n", reason);
    PlayerExitProcess(1);
}

void WarnIfNotMainThread()
{
    if (!CurrentThreadIsMainThread())
        PrintConsole("Warning: Calling ZazavPause functions should be done on the main thread!");
}

// The device module asks the shell for its rendering API and the device's
// processors. The OpenGL ES and Metal devices install their factories when
// the controller picks the renderer; until then, and for an API neither
// claims, the device is the null device.
void InstallGfxDeviceShellQueries()
{
    GfxDevicePlatformQueries queries;
    queries.selectedRenderingAPI = &ZazavSelectedRenderingAPI;
    queries.processorCount = [] { return int(GetProcessorCount()); };
    SetGfxDevicePlatformQueries(queries);
    if (GetGfxDeviceFactory().createRealDevice == nullptr)
    {
        GfxDeviceFactory factory = GetGfxDeviceFactory();
        factory.createRealDevice = [](int, bool) -> GfxDevice* { return new NullGfxDevice(); };
        SetGfxDeviceFactory(factory);
    }
    // Renderers that run on a render thread get the threaded client (the
    // OpenGL ES renderers stay direct: the shell draws them on the main
    // thread).
    InstallThreadedGfxDeviceFactory();
}

// The quality level is remembered in the player preferences; a level change
// that alters the back buffer makes the VR device rebuild its eye textures.
// Installed before the global managers load, whose after-load reads the
// remembered level.
void InstallQualitySettingsHooks()
{
    SetQualityPreferences({&PlayerPrefs::GetInt, &PlayerPrefs::SetInt});
    SetQualityBackBufferHook([] {
        if (VRDevice* device = GetVRDevice())
            device->SetRebuildEyeTextures();
    });
}

void ApplyStartupOrientation()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (settings == nullptr)
        return;
    g_Orientation.enabledMask = (settings->allowedAutorotateToPortrait ? 1u : 0u) |
                                (settings->allowedAutorotateToPortraitUpsideDown ? 2u : 0u) |
                                (settings->allowedAutorotateToLandscapeLeft ? 4u : 0u) |
                                (settings->allowedAutorotateToLandscapeRight ? 8u : 0u);
    static const int kFixed[] = {1, 2, 4, 3};
    int d = settings->defaultScreenOrientation;
    g_Orientation.requested = d == 4 ? 5 : (d >= 0 && d <= 3 ? kFixed[d] : 0);
    ApplyStartupOrientationToScreenManager(g_Orientation.enabledMask, g_Orientation.requested);
}

// Engine start with graphics and the first input step: the touch layer
// becomes the input platform and starts at frame 1.
static void ResetPlayerInput()
{
    InstallTouchInputPlatform();
    ResetInput();
    inputResetDone = true;
}

// The engine run-time's start and end, once per process.
void InitEngineRuntime()
{
    // The plug-in interfaces register through start-up records; naming their
    // tables here keeps those records in a statically linked program.
    volatile const void* tables[] = {&GetPluginGraphicsInterface(), &GetMetalPluginInterface()};
    (void)tables;
    PlayerPreInitialize();
}

void ShutdownEngineRuntime()
{
    PlayerPostCleanup();
}

// Keeps the arguments and derives the start-up flags.
void ParseEngineCommandLine(int argc, char** argv)
{
    ParseStartupArguments(argc, argv);
}

// The display surfaces' sample count: the current quality level's
// anti-aliasing, once the quality settings loaded.
bool CurrentQualityAntiAliasing(int* value)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetLevelCount() == 0)
        return false;
    *value = quality->GetCurrent().antiAliasing;
    return true;
}

} // namespace

// ---- start-up stages ----

void PlayerInitRuntime(int argc, char** argv)
{
    ParseEngineCommandLine(argc, argv);
    ParseGfxThreadingSwitches();
    InstallGfxDeviceShellQueries();
    InstallHandheldServicesIPhone();
    InstallScriptingPlatformServicesIPhone();
    InstallWWWPlatformFunctionsIPhone();
    InstallQualitySettingsHooks();
    InstallOnlineServicesPlatformInfo();
    InitEngineRuntime();
}

bool InitScriptingRuntime(const char* assembliesFolder, const char* configFolder, int argc, const char** argv,
                          const char** error)
{
    if (error != nullptr)
        *error = nullptr;
    if (scriptingRuntimeStarted)
        return true;
    RegisterNotificationInternalCalls();
    RegisterGameCenterInternalCalls();
    scriptingRuntimeStarted = InitializeScriptingRuntime(configFolder, assembliesFolder, argc, argv);
    return scriptingRuntimeStarted;
}

void PlayerInitNoGraphics(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string data = AppendPathName(bundle, "Data");
    const std::string managed = AppendPathName(data, "Managed");
    const char* arguments[] = {""};
    const char* error = nullptr;
    if (!InitScriptingRuntime(managed.c_str(), managed.c_str(), 1, arguments, &error))
        FailStartup(error != nullptr ? error : "scripting runtime initialization failed");

    assetCatalogHandler = new AssetCatalogFileSystemHandler("res:");
    GetFileSystem()->Mount(assetCatalogHandler);

    if (!PlayerInitEngineNoGraphics(data.c_str(), bundle.c_str()))
        FailStartup("engine intialization failed");
    GetPlayerFrameServices().targetFrameRateChanged = &SetFrameRate;
    InstallPlatformEventsHook();
    InstallScreenManagerIPhone();
    InstallCameraSurfaceRegistry();
    SetQualityAntiAliasingSource(&CurrentQualityAntiAliasing);
    InstallScriptMessageHook();
    InstallGameCenterCallbackHook();
    InitializeWWWBundleStreams();
    InstallWWWBundleStreamHook();
    ApplyStartupOrientation();
}

void PlayerInitGraphics(bool forceDirectRendering)
{
    if (forceDirectRendering)
        SetRequestedGfxThreadingMode(kGfxThreadingDirect);
    // No API, no device: the engine would otherwise start without one.
    if (ZazavSelectedRenderingAPI() == 0)
        FailStartup("gfx device intialization failed");
    // The device is created inside the engine's graphics stage, which also
    // prints its own line when that fails.
    NotifyGraphicsInited();
    if (!PlayerInitEngineGraphics())
    {
        if (!IsGfxDevicePresent())
            PlayerExitProcess(1);
        FailStartup("gfx intialization failed");
    }
    if (GetShellEntryPoints().startMotionSensors != nullptr)
        GetShellEntryPoints().startMotionSensors();
    ResetPlayerInput();
    if (IsSplashScreenEnabled())
        BeginSplashScreen();
}

// ---- first scene and frames ----

void PlayerStartFirstScene()
{
    if (IsSplashScreenEnabled() && g_FirstSceneAsyncLoader != nullptr)
    {
        pendingFirstSceneLoad = g_FirstSceneAsyncLoader();
        if (pendingFirstSceneLoad != nullptr)
        {
            pendingFirstSceneLoad->SetAllowSceneActivation(false);
            return;
        }
    }
    LoadFirstScene();
}

void PlayerFrameStep(bool headless)
{
    SetBatchMode(headless);
    SetRenderThisPass(!headless);
    PlayerLoop();

    if (IsSplashScreenEnabled() && pendingFirstSceneLoad != nullptr && AreSplashLogosDone())
    {
        AsyncOperation* load = pendingFirstSceneLoad;
        if (load->IsDone() || load->GetAllowSceneActivation())
        {
            if (load->IsDone())
            {
                load->Release();
                pendingFirstSceneLoad = nullptr;
                PauseSplashScreen(false);
            }
        }
        else
        {
            load->SetAllowSceneActivation(true);
            FadeOutSplashScreen();
            PauseSplashScreen(true);
        }
    }

    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    // Scripts' quit sets both flags; an unload only the teardown.
    const bool quitRequested = input->GetShouldQuitRequested();
    const bool teardownRequested = input->GetShouldQuit();
    if (quitRequested)
    {
        PlayerShutdown();
        QuitApplication();
    }
    else if (teardownRequested)
    {
        PlayerShutdown();
        RemoveEngineViews();
    }
}

void PlayerFrame()
{
    PlayerFrameStep(false);
}

void PlayerPrepareFrameInput()
{
    if (GetPlayerPauseState() != 0)
        return;
    if (!IsSplashScreenFinished())
        return;
    if (!inputResetDone)
        ResetPlayerInput();
    ProcessTouchesForFrame();
}

// ---- pause and focus ----

void ZazavPause(int paused)
{
    WarnIfNotMainThread();
    if (!pauseNoticeQueued)
        SendMessageToAllActive("OnApplicationPause", paused == 1);
    pauseNoticeQueued = false;
    SetPlayerPause(paused != 0 ? 2 : 0, true);
    PlayerPrefs::Sync();
}

bool PlayerIsPaused()
{
    return GetPlayerPauseState() == 2;
}

void PlayerWillPause()
{
    WarnIfNotMainThread();
    pauseNoticeQueued = true;
    QueueApplicationPauseNotice();
}

void PlayerWillResume()
{
    WarnIfNotMainThread();
    pauseNoticeQueued = true;
    QueueApplicationResumeNotice();
}

void PlayerSetFocus(bool focused)
{
    if (GetPlayerSettingsIfExists() != nullptr)
        SendMessageToAllActive("OnApplicationFocus", focused);
}

// ---- shut-down ----

void PlayerShutdown()
{
    if (g_ShutDown)
        return;
    g_ShutDown = true;
    if (assetCatalogHandler != nullptr)
    {
        if (GetFileSystem() != nullptr)
            GetFileSystem()->Unmount(assetCatalogHandler);
        delete assetCatalogHandler;
        assetCatalogHandler = nullptr;
    }
    if (pendingFirstSceneLoad != nullptr)
    {
        pendingFirstSceneLoad->Release();
        pendingFirstSceneLoad = nullptr;
    }
    // Streamed bundles still listed hold load operations of the player's.
    RemoveWWWBundleStreamHook();
    CleanupWWWBundleStreams();
    // The clean-up also destroys the graphics device.
    PlayerCleanup();
    ShutdownInput();
    if (scriptingRuntimeStarted)
    {
        CleanupScriptingRuntime();
        scriptingRuntimeStarted = false;
    }
    RemovePlatformEventsHook();
    RemoveScriptMessageHook();
    RemoveGameCenterCallbackHook();
    GetPlayerFrameServices().targetFrameRateChanged = nullptr;
    UninstallScreenManagerIPhone();
    ShutdownEngineRuntime();
}

bool PlayerIsShutDown()
{
    return g_ShutDown;
}

void PlayerFinishRendering()
{
    // The null device has no queued work; the OpenGL ES device finishes here.
}

void ApplyPendingKeyboardShow()
{
    if (GetShellEntryPoints().applyPendingKeyboardShow != nullptr)
        GetShellEntryPoints().applyPendingKeyboardShow();
}

[[noreturn]] void PlayerExitProcess(int status)
{
#if defined(__SANITIZE_ADDRESS__)
    // Only an orderly end has shut everything down; a failed start-up leaves
    // the engine up on purpose.
    if (status == 0)
        __lsan_do_leak_check();
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// ---- queries ----

int MapRenderingAPIs(const int32_t* codes, int count, int maxCount, int* out)
{
    int written = 0;
    for (int i = 0; i < count && i < maxCount; ++i)
    {
        int api = codes[i] == 16 ? 4 : codes[i] == 11 ? 3 : codes[i] == 8 ? 2 : 0;
        if (api != 0)
            out[written++] = api;
    }
    if (written == 0 && maxCount > 0)
    {
        out[0] = 2;
        written = 1;
    }
    return written;
}

void SetBuildGraphicsAPIsOverride(const int32_t* codes, int count)
{
    g_APIsOverridden = codes != nullptr;
    g_APIsOverride.assign(codes, codes != nullptr ? codes + count : codes);
}

int GetRequestedRenderingAPIs(int maxCount, int* out)
{
    if (g_APIsOverridden)
        return MapRenderingAPIs(g_APIsOverride.data(), int(g_APIsOverride.size()), maxCount, out);
    BuildSettings* build = GetBuildSettingsIfExists();
    if (build == nullptr)
        return MapRenderingAPIs(nullptr, 0, maxCount, out);
    const auto& list = build->GetGraphicsAPIs();
    return MapRenderingAPIs(list.data(), int(list.size()), maxCount, out);
}

void SetLogEntryHandler(LogEntryHandler handler)
{
    SetConsoleHook(handler);
}

int ReachabilityFromFlags(bool flagsRead, uint32_t flags)
{
    const uint32_t kReachable = 2, kConnectionRequired = 4, kCarrierData = 0x40000;
    if (!flagsRead || (flags & kReachable) == 0)
        return 0;
    if ((flags & kConnectionRequired) != 0 && (flags & kCarrierData) == 0)
        return 0;
    return (flags & kCarrierData) != 0 ? 1 : 2;
}

int GetInternetReachability()
{
    uint32_t flags = 0;
    bool read = HostReachabilityFlags(flags);
    return ReachabilityFromFlags(read, flags);
}

void Vibrate()
{
    // System sound 4095; the host has no speaker, so it is counted.
    ++g_VibrateCount;
}

int GetVibrateCount()
{
    return g_VibrateCount;
}

bool ShellConstantTrue()
{
    return true;
}

int GetRelativeMouse(int, int, int* relativeX, int* relativeY)
{
    if (relativeX != nullptr)
        *relativeX = 0;
    if (relativeY != nullptr)
        *relativeY = 0;
    return 0;
}

bool IsMainDisplayIndex(int displayIndex)
{
    return displayIndex == 0;
}

int GetBackgroundBehavior()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

bool GetAnimatedAutorotation()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr && settings->useOSAutorotation;
}

int GetAccelerometerFrequency()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}

int GetClampedTargetFrameRate()
{
    int rate = GetTargetFrameRate();
    return rate < 1 ? 30 : rate > 60 ? 60 : rate;
}

const StartupOrientation& GetStartupOrientation()
{
    return g_Orientation;
}

void SetFirstSceneAsyncLoader(FirstSceneAsyncLoader loader)
{
    g_FirstSceneAsyncLoader = loader;
}

bool HasPendingFirstSceneLoad()
{
    return pendingFirstSceneLoad != nullptr;
}

FileSystemHandler* GetAssetCatalogHandler()
{
    return assetCatalogHandler;
}
