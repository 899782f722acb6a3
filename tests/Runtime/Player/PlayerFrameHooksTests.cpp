#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerLoop.h"
#include "platform/clock/Clock.h"
#include "tests/support/LogCapture.h"

namespace
{
const char* const kDeviceLost = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

std::vector<std::string> g_Trace;
void Trace(const std::string& what)
{
    g_Trace.push_back(what);
}

struct Screen : InputPlatform
{
    int GetScreenWidth() const override { return 320; }
    int GetScreenHeight() const override { return 480; }
};

struct KeyMapReady
{
    KeyMapReady() { CreateKeyNameMap(); }
};

struct FrameHooks : testing::Test
{
    KeyMapReady keyMap;
    VirtualClock clock{10.0};
    TimeManager time{&clock, true};
    InputManager input;
    NullGfxDevice device;
    Screen screen;

    void SetUp() override
    {
        std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
        GetPlayerFrameServices() = PlayerFrameServices();
        CanvasOverlayHook = nullptr;
        GUIRepaintHook = nullptr;
        VRAfterRenderHook = nullptr;
        SetTimeManager(&time);
        SetInputManager(&input);
        SetGfxDevice(&device);
        SetInputPlatform(&screen);
        SetBatchMode(false);
        g_Trace.clear();
        InstallPlayerLoopHooks();
    }
    void TearDown() override
    {
        std::memset(PlayerLoopHooks, 0, sizeof(PlayerLoopHooks));
        GetPlayerFrameServices() = PlayerFrameServices();
        SetTimeManager(nullptr);
        SetInputManager(nullptr);
        SetGfxDevice(nullptr);
        SetInputPlatform(nullptr);
        SetBatchMode(false);
    }
};

TEST_F(FrameHooks, InstallsTheFortyNinePlayerSlots)
{
    int filled = 0;
    for (int s = 0; s < kPlayerLoopSlotCount; s++)
        filled += PlayerLoopHooks[s] != nullptr;
    EXPECT_EQ(filled, 49);
    for (int s : {2, 3, 4, 5, 6, 8, 9, 10, 13, 21, 22, 24, 25, 27, 29, 30, 31, 33, 34, 36, 37, 38, 39, 40, 41, 43,
                  44, 46, 48, 49, 51, 53, 54, 55, 56, 59, 60, 61, 64, 66, 67, 69, 70, 71, 74, 77, 78, 87, 93, 94})
        EXPECT_EQ(PlayerLoopHooks[s], nullptr) << s;
}

TEST_F(FrameHooks, SlotSevenDrainsTheMainThreadQueueWhenInstalled)
{
    PlayerLoopHooks[7](); // no drain installed: nothing happens
    GetPlayerFrameServices().drainMainThreadCallbacks = [] { Trace("drain"); };
    PlayerLoopHooks[7]();
    EXPECT_EQ(g_Trace, std::vector<std::string>{"drain"});
}

TEST_F(FrameHooks, OnePassRendersAndPresentsOnce)
{
    auto& services = GetPlayerFrameServices();
    services.renderOffscreenCameras = [] { Trace("offscreen"); };
    services.renderCameras = [](int display) { Trace("cameras " + std::to_string(display)); };
    services.setBackBufferActive = [] { Trace("backbuffer"); };
    services.drawSplashOverlay = [] { Trace("splash"); };
    services.getDisplayCount = [] { return 3; };
    services.isDisplayActive = [](int display) { return display != 1; };
    CanvasOverlayHook = [](int display) { Trace("overlay " + std::to_string(display)); };
    GUIRepaintHook = [](int display) { Trace("repaint " + std::to_string(display)); };
    device.SetSRGBWrite(true);

    PlayerLoop();
    EXPECT_EQ(device.counts.beginFrame, 1);
    EXPECT_EQ(device.counts.endFrame, 1);
    EXPECT_EQ(device.counts.present, 1);
    EXPECT_EQ(device.counts.invertProjectionCleared, 1);
    EXPECT_EQ(device.counts.resetFrameStats, 1);
    EXPECT_EQ(device.counts.asyncUploads, 1);
    EXPECT_EQ(device.lastAsyncTimeSlice, 2);
    EXPECT_EQ(device.counts.endAllGeometryJobs, 1);
    EXPECT_EQ(device.counts.endDynamicVBOFrame, 1);
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_TRUE(device.GetSRGBWrite()); // restored after the overlays
    std::vector<std::string> expected = {"offscreen", "backbuffer", "cameras 0", "overlay 0", "repaint 0", "splash",
                                         "cameras 2", "overlay 2", "repaint 2", "splash", "backbuffer"};
    EXPECT_EQ(g_Trace, expected);
    EXPECT_EQ(device.lastActiveDisplay, 2);

    // Render frames are numbered by one process-wide counter.
    uint32_t first = device.lastDynamicVBOFrame;
    PlayerLoop();
    EXPECT_EQ(device.lastDynamicVBOFrame, first + 1);
    EXPECT_EQ(device.counts.present, 2);
}

TEST_F(FrameHooks, DeviceLossSkipsDrawingButStillPresents)
{
    LogCapture log;
    device.SetValid(false);
    device.SetInvalidStateHandling(false, false);
    PlayerLoop();
    EXPECT_EQ(log.Count(kDeviceLost), 1u);
    EXPECT_EQ(log.Entries()[0].logType, 3); // a plain log message
    EXPECT_EQ(device.counts.beginFrame, 0);
    EXPECT_EQ(device.counts.present, 1);
    PlayerLoop();
    EXPECT_EQ(log.Count(kDeviceLost), 2u); // once per pass

    // Handling that succeeds and restores the device: the frame draws.
    device.SetInvalidStateHandling(true, true);
    PlayerLoop();
    EXPECT_EQ(log.Count(kDeviceLost), 2u);
    EXPECT_EQ(device.counts.beginFrame, 1);

    // Handling that claims success while the device stays invalid is asked
    // a bounded number of times, then the frame is skipped.
    device.SetValid(false);
    device.SetInvalidStateHandling(true, false);
    int before = device.counts.handleInvalidState;
    PlayerLoop();
    EXPECT_EQ(device.counts.handleInvalidState - before, int(kMaxInvalidStateAttemptsPerFrame));
    EXPECT_EQ(log.Count(kDeviceLost), 3u);
    EXPECT_EQ(device.counts.beginFrame, 1);
    EXPECT_EQ(device.counts.present, 4);
}

TEST_F(FrameHooks, BatchModeRendersAndPresentsNothing)
{
    GetPlayerFrameServices().batchModeRendererUpdate = [] { Trace("batch renderers"); };
    GetPlayerFrameServices().setCursorOnScreen = [](bool) { Trace("cursor"); };
    SetBatchMode(true);
    PlayerLoop();
    EXPECT_EQ(device.counts.beginFrame, 0);
    EXPECT_EQ(device.counts.endFrame, 0);
    EXPECT_EQ(device.counts.present, 0);
    EXPECT_EQ(g_Trace, std::vector<std::string>{"batch renderers"});

    SetBatchMode(false);
    g_Trace.clear();
    PlayerLoop();
    EXPECT_EQ(g_Trace, std::vector<std::string>{"cursor"});
    EXPECT_EQ(device.counts.present, 1);
}

TEST_F(FrameHooks, DelayedCallModesAndScriptUpdatesInOrder)
{
    auto& services = GetPlayerFrameServices();
    services.delayedCallUpdate = [](int mode) { Trace("delayed " + std::to_string(mode)); };
    services.fixedBehaviourUpdate = [] { Trace("FixedUpdate"); };
    services.behaviourUpdate = [] { Trace("Update"); };
    services.lateBehaviourUpdate = [] { Trace("LateUpdate"); };
    VRAfterRenderHook = [] { Trace("vr after render"); };
    PlayerLoop(); // the first pass after a reset takes the one pending step
    std::vector<std::string> expected = {"delayed 4", "FixedUpdate", "delayed 1", "Update",         "delayed 2",
                                         "LateUpdate", "delayed 2",  "delayed 32", "vr after render"};
    EXPECT_EQ(g_Trace, expected);
    EXPECT_EQ(time.GetFrameCount(), 1); // slot 0 ran the time update
}

TEST_F(FrameHooks, InputAndTextFieldReset)
{
    // Slot 23 advances the axes, slot 89 clears the frame's key state.
    input.SetKeyState(KeyCodeFromName("d"), true);
    PlayerLoop();
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.06f, 1e-6);
    EXPECT_FALSE(input.GetKeyDown(KeyCodeFromName("d")));
    EXPECT_TRUE(input.GetKey(KeyCodeFromName("d")));

    // The flag switching on between slot 45 and slot 92 resets the input.
    PlayerLoopHooks[50] = [] { GetInputManager().SetTextFieldInput(true); };
    PlayerLoop();
    EXPECT_FALSE(input.GetKey(KeyCodeFromName("d")));
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    // Already set at the sample: no reset.
    input.SetKeyState(KeyCodeFromName("d"), true);
    PlayerLoop();
    EXPECT_TRUE(input.GetKey(KeyCodeFromName("d")));

    // No axis update while the loop is not in play mode.
    PlayerLoopHooks[50] = nullptr;
    input.SetTextFieldInput(false);
    SetPlayModeFlag(false);
    float before = input.GetAxis("Horizontal");
    PlayerLoop();
    EXPECT_EQ(input.GetAxis("Horizontal"), before);
    SetPlayModeFlag(true);

    // Slot 90 empties the GUI event queue.
    GetGUIEventManager().QueueEvent(EventRecord(0));
    PlayerLoop();
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 0);
}

bool g_OnScreen = false;
TEST_F(FrameHooks, CursorOnScreenBounds)
{
    GetPlayerFrameServices().setCursorOnScreen = [](bool on) { g_OnScreen = on; };
    struct
    {
        float x, y;
        bool on;
    } cases[] = {{320, 480, true}, {0, 0, true}, {-0.5f, 10, false}, {10, -0.5f, false}, {320.5f, 10, false},
                 {10, 480.5f, false}};
    for (const auto& c : cases)
    {
        input.SetMousePosition({c.x, c.y});
        g_OnScreen = !c.on;
        PlayerLoopHooks[12]();
        EXPECT_EQ(g_OnScreen, c.on) << c.x << "," << c.y;
    }
}

int g_LastFps = 0;
TEST_F(FrameHooks, TargetFrameRateAndEndOfFrameHook)
{
    GetPlayerFrameServices().targetFrameRateChanged = [](int fps) { g_LastFps = fps; };
    SetTargetFrameRate(-1);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(g_LastFps, -1);
    SetTargetFrameRate(120); // the shell clamps, not the setter
    EXPECT_EQ(GetTargetFrameRate(), 120);
    EXPECT_EQ(g_LastFps, 120);
    SetTargetFrameRate(-1);

    // With graphics jobs the device ends the frame in slot 60 instead.
    PlayerLoopHooks[kEndGfxFramePlayerLoopSlot] = &EndGfxFrameHook;
    device.SetEndsDynamicVBOFrameOnMainThread(false);
    PlayerLoop();
    EXPECT_EQ(device.counts.syncAsyncRenderJobs, 1);
    EXPECT_EQ(device.counts.endDynamicVBOFrame, 1);
    device.SetEndsDynamicVBOFrameOnMainThread(true);
    PlayerLoop();
    EXPECT_EQ(device.counts.syncAsyncRenderJobs, 1);
    EXPECT_EQ(device.counts.endDynamicVBOFrame, 2);
}

TEST_F(FrameHooks, VREndOfFrameOnlyThroughSlot98)
{
    PlayerLoopHooks[87] = [] { Trace("vr end of frame"); };
    PlayerLoopHooks[86] = [] { Trace("86"); };
    PlayerLoopHooks[88] = [] { Trace("88"); };
    PlayerLoop();
    EXPECT_EQ(g_Trace, (std::vector<std::string>{"86", "vr end of frame", "88"}));
}

// Callback arrays.
std::vector<int> g_Invoked;
void A() { g_Invoked.push_back(1); }
void B() { g_Invoked.push_back(2); }
void C() { g_Invoked.push_back(3); }
void WithData(const void* data) { g_Invoked.push_back(*static_cast<const int*>(data)); }
CallbackArray* g_Array = nullptr;
void RegistersC()
{
    g_Invoked.push_back(9);
    g_Array->Register(C, nullptr, nullptr);
}

TEST(CallbackArrays, RegisterUnregisterInvoke)
{
    CallbackArray array;
    g_Invoked.clear();
    array.Register(A, nullptr, nullptr);
    array.Register(B, nullptr, nullptr);
    array.Register(A, nullptr, nullptr);
    array.Invoke();
    EXPECT_EQ(g_Invoked, (std::vector<int>{1, 2, 1}));
    // One unregister removes the earlier A; the later one moves down.
    array.Unregister(&A);
    g_Invoked.clear();
    array.Invoke();
    EXPECT_EQ(g_Invoked, (std::vector<int>{2, 1}));
    // Without user data the record matches whatever the call passes.
    int dummy = 0;
    array.Unregister(&B, &dummy);
    EXPECT_EQ(array.GetCount(), 1u);

    // With user data only the same pointer removes it.
    int seven = 7, eight = 8;
    array.Register(nullptr, WithData, &seven);
    array.Register(nullptr, WithData, &eight);
    array.Unregister(&WithData, &eight);
    g_Invoked.clear();
    array.Invoke();
    EXPECT_EQ(g_Invoked, (std::vector<int>{1, 7}));
    array.Unregister(&C); // no match: nothing
    EXPECT_EQ(array.GetCount(), 2u);

    // Registered during the invocation: called in the same one.
    CallbackArray growing;
    g_Array = &growing;
    growing.Register(RegistersC, nullptr, nullptr);
    g_Invoked.clear();
    growing.Invoke();
    EXPECT_EQ(g_Invoked, (std::vector<int>{9, 3}));
}

TEST(CallbackArrays, SixtyFifthRegistrationIsRefused)
{
    LogCapture log;
    CallbackArray array;
    for (int i = 0; i < 64; i++)
        array.Register(i == 0 ? A : B, nullptr, nullptr);
    array.Register(C, nullptr, nullptr);
    EXPECT_EQ(array.GetCount(), 64u);
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(log.Entries()[0].logType, 0);
    g_Invoked.clear();
    array.Invoke();
    EXPECT_EQ(g_Invoked.size(), 64u);
    EXPECT_EQ(g_Invoked[0], 1);

    CallbackArrayT<int> withArgument;
    static int sum = 0;
    withArgument.Register(+[](int v) { sum += v; }, nullptr, nullptr);
    withArgument.Register(nullptr, +[](const void* d, int v) { sum += v * *static_cast<const int*>(d); }, &sum);
    sum = 1;
    withArgument.Invoke(2); // 1 + 2 = 3, then 3 + 2 * 3
    EXPECT_EQ(sum, 9);
}
} // namespace
