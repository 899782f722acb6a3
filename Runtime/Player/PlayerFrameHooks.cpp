/*
 * Fills the player's slots of the player loop with small hooks and draws and presents the frame.
 * Most hooks forward to an entry of the shared PlayerFrameServices table, and an entry left null
 * makes its step do nothing. Slot 81 renders the frame through PlayerRenderFrame and leaves it
 * open; slot 85 ends and presents it. Other hooks drive the time, input, GUI event and memory
 * managers directly. InstallPlayerLoopHooks and UninstallPlayerLoopHooks must name the same slots.
 */
#include "Runtime/Player/PlayerFrameHooks.h"

#include <thread>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerLoop.h"

namespace
{
// Filled from outside through GetPlayerFrameServices and read at each call, so an entry can be set
// before or after the hooks are installed.
PlayerFrameServices g_Services;
// Slot 45's sample of the text-field input flag, compared by slot 92.
bool g_TextFieldInputAtSample = false;

// Delayed-call modes.
enum
{
    kDelayedRunFixed = 1,
    kDelayedRunAfterUpdate = 2,
    kDelayedRunBeforeUpdate = 4,
    kDelayedRunEndOfFrame = 32,
};

// A null entry means the service was not supplied, and the step is skipped. Arguments are passed
// by value, so a service that hands back results needs pointers, as in AsyncUploadHook.
template <class F, class... Args>
inline void CallService(F* fn, Args... args)
{
    if (fn != nullptr)
        fn(args...);
}

inline void CallHook(PlayerLoopHook hook)
{
    if (hook != nullptr)
        hook();
}

bool DeviceValid()
{
    // Presence is tested first because GetGfxDevice requires a device.
    return IsGfxDevicePresent() && GetGfxDevice().IsValidState();
}

void DelayedCalls(int mode)
{
    CallService(g_Services.delayedCallUpdate, mode);
}

// Fills slots in which the player has nothing to do, so that they hold a callable hook and not
// null.
void DoNothing() {}

void TimeUpdateHook() // 0
{
    // Runs before the time manager advances to the new frame.
    CallService(g_Services.updatePreviousFrameMatrices);
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void AsyncUploadHook() // 1
{
    if (!IsGfxDevicePresent())
        return;
    // These values stand when no settings service is supplied; otherwise the service can overwrite
    // them through the pointers.
    int timeSlice = 2, bufferSize = 4;
    CallService(g_Services.getAsyncUploadSettings, &timeSlice, &bufferSize);
    GetGfxDevice().AsyncResourceUpload(timeSlice, bufferSize, 0);
}

void AssetBundleCallbacksHook() { CallService(g_Services.runAssetBundleMainThreadCallbacks); } // 11

void CursorOnScreenHook() // 12
{
    if (IsBatchMode())
        return;
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr)
        return;
    const InputManager::Vector2& pos = input->GetMousePosition();
    const InputPlatform& platform = GetInputPlatform();
    // Both edges count as on screen: with a width of 1920, x = 0 and x = 1920 pass, while x = -1
    // and x = 1921 do not.
    bool onScreen = pos.x >= 0.0f && pos.y >= 0.0f && pos.x <= float(platform.GetScreenWidth()) &&
                    pos.y <= float(platform.GetScreenHeight());
    CallService(g_Services.setCursorOnScreen, onScreen);
}

void MainThreadCallbacksHook() { CallService(g_Services.drainMainThreadCallbacks); }  // 7
void NativeRequestsHook() { CallService(g_Services.releaseFinishedNativeRequests); } // 17
void LoadOperationHook() { CallService(g_Services.loadOperationStep); }              // 18
void ChangedRenderersHook() { CallService(g_Services.updateChangedRenderers); }      // 19

void RenderTexturePoolHook() // 20
{
    CallService(g_Services.ageRenderTexturePool, 15);
    CallHook(TextRenderingFrameHook);
}

void ProcessInputHook() // 23
{
    // Outside play mode the input is left unprocessed, though InputEndFrameHook still runs.
    if (!GetLoopPlayModeFlag())
        return;
    if (InputManager* input = GetInputManagerIfExists())
        input->ProcessInput();
}

void DelayedBeforeUpdateHook() { DelayedCalls(kDelayedRunBeforeUpdate); }             // 26
void PlatformEventsHook() { CallService(g_Services.dispatchPlatformEvents); }          // 28
void FixedBehaviourHook() { CallService(g_Services.fixedBehaviourUpdate); }            // 35
void DelayedFixedHook() { DelayedCalls(kDelayedRunFixed); }                            // 42

// Without an input manager the sample is false, so a stale value from an earlier frame cannot
// reach slot 92.
void TextFieldSampleHook() // 45
{
    InputManager* input = GetInputManagerIfExists();
    g_TextFieldInputAtSample = input != nullptr && input->GetTextFieldInput();
}

void MouseEventsHook() // 47
{
    // A missing query counts as "no", so mouse events are sent only when the query exists and
    // answers true.
    if (g_Services.usesOnMouseEvents != nullptr && g_Services.usesOnMouseEvents())
        CallService(g_Services.sendMouseEvents);
}

void BehaviourHook() { CallService(g_Services.behaviourUpdate); }                // 50
// One function serves two slots, so the after-update calls get two chances to run when the loop
// passes both.
void DelayedAfterUpdateHook() { DelayedCalls(kDelayedRunAfterUpdate); }          // 52, 68
void NetworkManagerHook() { CallService(g_Services.networkManagerUpdate); }      // 57
void MasterServerHook() { CallService(g_Services.masterServerUpdate); }          // 58
void LateBehaviourHook() { CallService(g_Services.lateBehaviourUpdate); }        // 62
void VRAfterLateUpdate() { CallHook(VRAfterLateUpdateHook); }                    // 63
void CanvasPreRenderHook() { InvokeCanvasPreRenderHooks(); }                     // 65
void ProceduralMaterialHook() { CallService(g_Services.proceduralMaterialIntegrate); } // 72
void ParticlesHook() { CallService(g_Services.particlesAndPendingRenderers); }   // 73

void SkinnedMeshHook() // 75
{
    // Skipped for a lost device as well as for a missing one.
    if (DeviceValid())
        CallService(g_Services.skinnedMeshUpdate);
}

void PluginMessagesHook() { CallService(g_Services.deliverPluginMessages); } // 76
void JobSystemHook() { CallService(g_Services.jobSystemFrameStep); }         // 79

void CanvasCamerasHook() // 80
{
    CallHook(CanvasOffscreenCamerasHook);
    CallHook(CanvasOnscreenCamerasHook);
}

void RenderFrameHook() // 81
{
    if (!IsBatchMode())
        PlayerRenderFrame();
}

// The counterpart of slot 81: in batch mode nothing is rendered, and the renderers get this update
// instead.
void BatchModeRenderersHook() // 82
{
    if (IsBatchMode())
        CallService(g_Services.batchModeRendererUpdate);
}

void EndOfFrameCallsHook() // 83
{
    DelayedCalls(kDelayedRunEndOfFrame);
    CallHook(VRAfterRenderHook);
}

void PresentHook() // 85
{
    if (IsBatchMode() || !IsGfxDevicePresent())
        return;
    // The frame must be closed before it is presented, since PlayerRenderFrame leaves it open.
    GetGfxDevice().EndFrame();
    PlayerPresentFrame();
}

void OneFrameRenderersHook() { CallService(g_Services.clearSceneOneFrameRenderers); } // 86
void ScreenRequestHook() { CallService(g_Services.applyScreenRequest); }              // 88

void InputEndFrameHook() // 89
{
    if (InputManager* input = GetInputManagerIfExists())
        input->EndFrame();
}

void GUIEventsClearHook() { GetGUIEventManager().Clear(); }                  // 90
void ShaderCleanupHook() { CallService(g_Services.shaderEndOfFrameCleanup); } // 91

void TextFieldResetHook() // 92
{
    InputManager* input = GetInputManagerIfExists();
    // Resets the input only if a text field began taking it between slots 45 and 92. If the flag
    // was already true at the sample, typing was under way and the state is kept.
    if (input != nullptr && input->GetTextFieldInput() && !g_TextFieldInputAtSample)
        input->ResetInputState();
}

void MemoryMaintenanceHook() { GetMemoryManager().FrameMaintenance(false); } // 95
void GameCenterHook() { CallService(g_Services.deliverGameCenterCallback); } // 96

void FrameStatsHook() // 97
{
    if (IsGfxDevicePresent())
        GetGfxDevice().ResetFrameStats();
}

// The target slot is read at call time, so it may be filled or cleared after installation; an
// empty one is skipped.
void VREndOfFrameHook() { CallHook(PlayerLoopHooks[kPlayerLoopVREndOfFrameSlot]); } // 98

const char* const kDeviceLostMessage = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

// True when the device can draw this frame. A device whose handling keeps
// succeeding while it stays invalid is asked a bounded number of times.
bool RecoverDevice(GfxDevice& device)
{
    // Validity is tested again before each attempt, so a true answer alone does not end the loop.
    // If the limit were 3, a device that stays invalid would be handled three times and given up
    // at the fourth test. A false answer gives up at once.
    for (int attempt = 0; !device.IsValidState(); attempt++)
        if (attempt == kMaxInvalidStateAttemptsPerFrame || !device.HandleInvalidState())
        {
            WriteLogMessage(kDeviceLostMessage, 0, "", 0, kLogMessage);
            return false;
        }
    return true;
}
} // namespace

PlayerFrameServices& GetPlayerFrameServices()
{
    return g_Services;
}

// Overwrites whatever the slots held. A slot added or removed here needs the same change in
// UninstallPlayerLoopHooks, or its hook would stay behind after uninstalling.
void InstallPlayerLoopHooks()
{
    PlayerLoopHook* h = PlayerLoopHooks;
    h[0] = TimeUpdateHook;
    h[1] = AsyncUploadHook;
    h[7] = MainThreadCallbacksHook;
    h[11] = AssetBundleCallbacksHook;
    h[12] = CursorOnScreenHook;
    h[14] = DoNothing;
    h[15] = DoNothing;
    h[16] = DoNothing;
    h[17] = NativeRequestsHook;
    h[18] = LoadOperationHook;
    h[19] = ChangedRenderersHook;
    h[20] = RenderTexturePoolHook;
    h[23] = ProcessInputHook;
    h[26] = DelayedBeforeUpdateHook;
    h[28] = PlatformEventsHook;
    h[32] = DoNothing;
    h[35] = FixedBehaviourHook;
    h[42] = DelayedFixedHook;
    h[45] = TextFieldSampleHook;
    h[47] = MouseEventsHook;
    h[50] = BehaviourHook;
    h[52] = DelayedAfterUpdateHook;
    h[57] = NetworkManagerHook;
    h[58] = MasterServerHook;
    h[62] = LateBehaviourHook;
    h[63] = VRAfterLateUpdate;
    h[65] = CanvasPreRenderHook;
    h[68] = DelayedAfterUpdateHook;
    h[72] = ProceduralMaterialHook;
    h[73] = ParticlesHook;
    h[75] = SkinnedMeshHook;
    h[76] = PluginMessagesHook;
    h[79] = JobSystemHook;
    h[80] = CanvasCamerasHook;
    h[81] = RenderFrameHook;
    h[82] = BatchModeRenderersHook;
    h[83] = EndOfFrameCallsHook;
    h[84] = DoNothing;
    h[85] = PresentHook;
    h[86] = OneFrameRenderersHook;
    h[88] = ScreenRequestHook;
    h[89] = InputEndFrameHook;
    h[90] = GUIEventsClearHook;
    h[91] = ShaderCleanupHook;
    h[92] = TextFieldResetHook;
    h[95] = MemoryMaintenanceHook;
    h[96] = GameCenterHook;
    h[97] = FrameStatsHook;
    h[98] = VREndOfFrameHook;
}

void UninstallPlayerLoopHooks()
{
    // Exactly the slots InstallPlayerLoopHooks fills; the modules' slots are
    // theirs to clear.
    static const unsigned char kPlayerSlots[] = {0,  1,  7,  11, 12, 14, 15, 16, 17, 18, 19, 20, 23, 26, 28, 32, 35,
                                                 42, 45, 47, 50, 52, 57, 58, 62, 63, 65, 68, 72, 73, 75, 76, 79, 80,
                                                 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 95, 96, 97, 98};
    // Checks the length of the list only; that the numbers match those installed has to be kept by
    // hand.
    static_assert(sizeof(kPlayerSlots) == 49, "the player's 49 slots");
    for (unsigned char slot : kPlayerSlots)
        PlayerLoopHooks[slot] = nullptr;
}

// Draws every active display into one device frame and returns without ending it, because
// PresentHook does that later. Without a usable device nothing is drawn for this frame.
void PlayerRenderFrame()
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!RecoverDevice(device))
        return;

    CallService(g_Services.renderOffscreenCameras);
    // Comes after the offscreen cameras, which may have selected other targets, so that the
    // displays are drawn to the back buffer.
    CallService(g_Services.setBackBufferActive);
    // A frame may already be open, so one is begun only when the device is outside a frame.
    if (!device.IsInsideFrame())
        device.BeginFrame();

    int displays = g_Services.getDisplayCount != nullptr ? g_Services.getDisplayCount() : 1;
    for (int display = 0; display < displays; display++)
    {
        // Without this query only display 0 is active: a count of 3 then still draws a single
        // display.
        bool active = g_Services.isDisplayActive != nullptr ? g_Services.isDisplayActive(display) : display == 0;
        if (!active)
            continue;
        // The display is selected before anything is drawn for it. Cameras come first, then the
        // canvas overlay, then the GUI and splash, so later layers lie on top.
        device.SetActiveDisplay(display);
        CallService(g_Services.renderCameras, display);
        if (CanvasOverlayHook != nullptr)
            CanvasOverlayHook(display);
        PlayerRenderOverlays(display);
    }

    // Geometry jobs are ended before the dynamic vertex buffer frame is closed, as they may still
    // be writing geometry for it.
    device.EndAllGeometryJobs();
    if (device.EndsDynamicVBOFrameOnMainThread())
    {
        // Pending render jobs are synchronised first, so that none is outstanding when the
        // buffers' frame ends.
        if (device.HasPendingAsyncRenderJobs())
            device.SyncAsyncRenderJobs();
        device.EndDynamicVBOFrame(DynamicVBOFrameCounter());
    }
    CallService(g_Services.setBackBufferActive);
}

// Draws the GUI and then the splash with sRGB writes off, and puts the previous setting back so
// that the next display's cameras are not affected. Needs a current device.
void PlayerRenderOverlays(int displayIndex)
{
    GfxDevice& device = GetGfxDevice();
    bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (GUIRepaintHook != nullptr)
        GUIRepaintHook(displayIndex);
    CallService(g_Services.drawSplashOverlay);
    device.SetSRGBWrite(srgb);
}

// Needs a current device, which PresentHook checks first. The projection inversion is cleared
// beforehand so that it does not carry over into the present.
void PlayerPresentFrame()
{
    GfxDevice& device = GetGfxDevice();
    device.SetInvertProjectionMatrix(false);
    device.PresentFrameToDisplay(nullptr);
}

void SetTargetFrameRate(int fps)
{
    SetTargetFrameRateValue(fps);
    // The listener gets the value read back from the setting, not the argument, so it sees the
    // rate that is in force.
    CallService(g_Services.targetFrameRateChanged, GetTargetFrameRate());
}

// The per-camera canvas update runs before the will-render hook, so the latter sees canvases
// already updated.
void InvokeCanvasPreRenderHooks()
{
    CallHook(CanvasUpdateForCameraHook);
    CallHook(CanvasWillRenderHook);
}

// Blocks the calling thread for at least 10 milliseconds; the scheduler may make it longer.
void PlayerSleep()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
