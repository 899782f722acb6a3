/*
 * Drives the VR module from registration to shutdown with a fake device in place of a headset. A
 * test enables names in the settings, registers descriptors through the host interface and then
 * creates a device, either at once or in two steps with EnsureVRDevice. The fake's callbacks
 * append to a shared event list and read shared flags, so a test can change the hardware's answers
 * between calls and compare what the module sent. The fixture resets this shared state and builds
 * the graphics device, object system and managers before the module, because pausing and rendering
 * reach into them.
 */
#include "Runtime/VR/VRModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSettings.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/LogCapture.h"

namespace
{
// Holds the calls in order. Tests clear it after start-up when they want to compare just the calls
// made by the next step.
std::vector<std::string> g_Events;
bool g_InitializeAnswer = true;
bool g_DisplayPresent = true;
// Read each time the callback runs, so flipping it takes effect at the next UpdateVRPause without
// re-creating the device.
bool g_DisplayUnused = false;

// The attempt is recorded before the answer is given, so a refused initialisation also leaves a
// trace. On refusal the state is left untouched.
bool FakeInitialize(VRDeviceState* state, bool allowPause)
{
    g_Events.push_back(std::string("init ") + (allowPause ? "1" : "0"));
    if (!g_InitializeAnswer)
        return false;
    state->event = [](VRDeviceState*, int code, intptr_t) -> intptr_t {
        g_Events.push_back("event " + std::to_string(code));
        return 0;
    };
    state->isDisplayUnused = [](VRDeviceState*) { return g_DisplayUnused; };
    state->idle = [](VRDeviceState*) { g_Events.push_back("idle"); };
    // Later expectations rest on this 1000 by 800 eye size: a render scale of 1.5 gives a width of
    // 1500, and the mirror cropping starts from the ratio 1.25.
    state->eyeWidth = 1000;
    state->eyeHeight = 800;
    state->eyeTextureCount = 2;
    std::strcpy(state->model, "Fake HMD");
    return true;
}

bool FakePresent(VRDeviceState*) { return g_DisplayPresent; }

VRDeviceDescriptor Descriptor(const char* name)
{
    VRDeviceDescriptor d;
    // Zeroing leaves the callbacks that are not set here null. It also ends both names, since
    // strncpy copies at most one byte less than the field and may write no terminator itself.
    std::memset(&d, 0, sizeof(d));
    std::strncpy(d.deviceName, name, sizeof(d.deviceName) - 1);
    std::strncpy(d.deviceNameSecond, name, sizeof(d.deviceNameSecond) - 1);
    d.initialize = &FakeInitialize;
    d.isDisplayPresent = &FakePresent;
    return d;
}

void SetArgs(std::vector<const char*> args)
{
    // The first argument stands for the program name, as in argv, so the options start at index 1.
    args.insert(args.begin(), "player");
    SetProcessArguments(int(args.size()), args.data());
}

struct VRModuleTest : ::testing::Test
{
    // Settings, arguments, pause state and managers outlive a single test, so each one is put back
    // to a known value here. CreateVRModule comes last because the steps before it supply what the
    // module uses.
    VRModuleTest()
    {
        g_Events.clear();
        g_InitializeAnswer = true;
        g_DisplayPresent = true;
        g_DisplayUnused = false;
        GetVRSettings() = VRSettings();
        SetArgs({});
        SetGfxDevice(&gfx);
        SetPlayerPauseState(0);
        // The pause handling asks the build and player settings.
        InitializeObjectSystem();
        RegisterCoreClasses();
        TypeRegistry::Initialize();
        ClearManagerContext();
        FillManagerContext();
        SetManagerInSlot(kManagerBuildSettings, NewTestObject<BuildSettings>());
        playerSettings = NewTestObject<PlayerSettings>();
        // With this off, an unused display pauses the player; tests turn it on to get the other
        // path, where the eye textures are freed.
        playerSettings->runInBackground = false;
        SetManagerInSlot(kManagerPlayerSettings, playerSettings);
        CreateVRModule();
    }
    // The module goes first, while the graphics device and managers it may use are still in place.
    // The objects are destroyed before the object system that holds them, and the settings are
    // reset for the next test.
    ~VRModuleTest() override
    {
        DestroyVRModule();
        SetPlayerPauseState(0);
        TypeRegistry::CallCleanupClass();
        DestroyAllTestObjects();
        ClearManagerContext();
        CleanupObjectSystem();
        SetGfxDevice(nullptr);
        SetArgs({});
        GetVRSettings() = VRSettings();
    }
    void Register(const char* name)
    {
        // Goes through the host interface, the same entry a plug-in uses, so the enabled-name
        // check applies here too.
        VRDeviceDescriptor d = Descriptor(name);
        GetVRHostInterface()->registerVRDevice(&d);
    }
    NullGfxDevice gfx;
    PlayerSettings* playerSettings = nullptr;
};
} // namespace

TEST_F(VRModuleTest, EmptyEnabledListMeansNoneAndNoDevice)
{
    SetArgs({"-vrmode", "Fake"});
    Register("Fake"); // not enabled: ignored
    EXPECT_EQ(BuildVRDeviceList(), (std::vector<std::string>{"None"})); // vrmode ignored too
    InitializeVRModule();
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_FALSE(EnsureVRDevice());
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(GetCurrentVRDeviceName(), "None");
    // The "Fake" registration left no entry behind, which shows that the enabled list is checked
    // on registration and not just when a device is chosen.
    EXPECT_EQ(GetVRDescriptorCount(), 1u); // only the engine's "None"
    EXPECT_NE(PlayerLoopHooks[4], nullptr);
    PlayerLoopHooks[4]();                  // the frame step with no device does nothing
    // Hook 4 is present without a device, whereas hook 25 comes with a started device and goes
    // away when it is destroyed.
    EXPECT_EQ(PlayerLoopHooks[25], nullptr);
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(VRModuleTest, VrmodeNamesGoFirstInTheirOrder)
{
    GetVRSettings().enabledVRDevices = {"Oculus", "None"};
    SetArgs({"-vrmode", "cardboard,,daydream"});
    // The empty piece between the two commas is dropped. The named devices need not be in the
    // enabled list themselves; the list only has to be non-empty for them to count.
    EXPECT_EQ(BuildVRDeviceList(), (std::vector<std::string>{"cardboard", "daydream", "Oculus", "None"}));
    SetArgs({"-vrmode", ""});
    EXPECT_EQ(BuildVRDeviceList(), (std::vector<std::string>{"Oculus", "None"}));
}

TEST_F(VRModuleTest, RegistrationKeepsEnabledNamesAndTheLatestCopy)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Other");
    // Names are compared without regard to case, so "fake" passes for the enabled "Fake". The
    // later "FAKE" then replaces that entry instead of adding a second one, and its spelling and
    // flag are the ones kept.
    Register("fake");
    VRDeviceDescriptor second = Descriptor("FAKE");
    second.activeFlag = 1;
    GetVRHostInterface()->registerVRDevice(&second);
    ASSERT_EQ(GetVRDescriptorCount(), 1u);
    EXPECT_STREQ(GetVRDescriptor(0)->deviceName, "FAKE");
    EXPECT_EQ(GetVRDescriptor(0)->activeFlag, 1);
}

TEST_F(VRModuleTest, DeviceIsCreatedThenInitialisedAndStarted)
{
    // "Missing" has no descriptor and is passed over, so "Fake" is chosen before the list reaches
    // "None".
    GetVRSettings().enabledVRDevices = {"Missing", "Fake", "None"};
    Register("Fake");
    InitializeVRModule();
    VRDevice* device = GetVRDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->IsInitialized());
    EXPECT_EQ(GetCurrentVRDeviceName(), "Fake");
    // Creating the device calls nothing in the plug-in; the first callback comes from
    // EnsureVRDevice below.
    EXPECT_TRUE(g_Events.empty());

    // Successful creation prints a line to stdout. It is captured and dropped here;
    // ImmediateCreationSkipsFailingDevicesAndPrints checks the text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(EnsureVRDevice());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(GetVRDevice(), device); // initialised in place
    EXPECT_TRUE(device->GetActive());
    EXPECT_EQ(device->GetDeviceModel(), "Fake HMD");
    EXPECT_EQ(PlayerLoopHooks[25] != nullptr && PlayerLoopHooks[38] != nullptr && PlayerLoopHooks[87] != nullptr &&
                  VRAfterLateUpdateHook != nullptr && VRAfterRenderHook != nullptr,
              true);
    // The "1" shows that the plug-in was told pausing is allowed, and event 9 must come after
    // initialisation since the event callback is set there.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"init 1", "event 9"}));
    EXPECT_EQ(gfx.lastVREvent, 4);
    // Separate eye textures, eye size x render scale.
    ASSERT_EQ(device->GetEyeTextures().size(), 2u);
    EXPECT_EQ(device->GetEyeTextures()[0].name, "RTEyeTextureLeft0");
    EXPECT_EQ(device->GetEyeTextures()[1].name, "RTEyeTextureRight0");
    EXPECT_EQ(device->GetEyeTextures()[1].width, 1000);

    // One call of this hook moves the eye counter on by one.
    PlayerLoopHooks[87]();
    EXPECT_EQ(device->GetEyeCounter(), 1);
    DestroyVRDevice();
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(GetCurrentVRDeviceName(), "None");
    // Hooks left behind would be called with no device to serve them, so destroying the device has
    // to clear them as well.
    EXPECT_EQ(PlayerLoopHooks[25], nullptr);
    EXPECT_EQ(VRAfterRenderHook, nullptr);
    EXPECT_EQ(g_Events.back(), "event 14");
}

TEST_F(VRModuleTest, ImmediateCreationSkipsFailingDevicesAndPrints)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    g_InitializeAnswer = false;
    // The only candidate refuses to initialise, so the module must end with no device and the name
    // "None", not with a half-made device.
    CreateVRDevice({"Fake"}, true);
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(GetCurrentVRDeviceName(), "None");

    g_InitializeAnswer = true;
    testing::internal::CaptureStdout();
    // "nothing" matches no descriptor and is skipped. "fake" finds the descriptor registered as
    // "Fake", and the printed line uses the spelling that was asked for.
    CreateVRDevice({"nothing", "fake"}, true);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_NE(out.find("[VRDevice] Successfully created device fake.\n"), std::string::npos);
}

TEST_F(VRModuleTest, ScalesAndInterpupillaryDistance)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    VRDevice& d = *GetVRDevice();
    ASSERT_TRUE(d.StartRendering());
    EXPECT_FLOAT_EQ(d.GetInterpupillaryDistance(), 0.064f);

    LogCapture log;
    struct
    {
        // Values outside 0 to 1 are clamped: 1.5 becomes 1 and -0.2 becomes 0. The rows run in
        // order on one device, so the last starts from the 0.5 stored by the row before it.
        float in, stored;
    } viewport[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {0.5000001f, 0.5f}};
    for (const auto& c : viewport)
    {
        d.SetViewportScale(c.in);
        EXPECT_FLOAT_EQ(d.GetViewportScale(), c.stored) << c.in;
    }
    // The refused change further down is expected to leave 1.0, so the scale is put back first.
    d.SetViewportScale(1.0f);

    g_Events.clear();
    d.SetRenderScale(1.0000005f); // within 1e-6: nothing
    EXPECT_TRUE(g_Events.empty());
    // A real change sends event 11 once, and the eye width follows as 1000 x 1.5 = 1500.
    d.SetRenderScale(1.5f);
    EXPECT_FLOAT_EQ(d.GetRenderScale(), 1.5f);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"event 11"}));
    EXPECT_EQ(d.GetEyeTextureWidth(), 1500);
    d.SetRenderScale(1e9f); // the eye textures would not fit
    // A failed change must restore the last scale that worked, here 1.5, and the log names both
    // the requested and the restored value.
    EXPECT_FLOAT_EQ(d.GetRenderScale(), 1.5f);
    EXPECT_TRUE(log.Contains("The Requested Render Scale: 1000000000.000000, is too large. Not enough memory to "
                             "allocate Eye Textures. VRSettings.renderScale reverted to 1.500000."));

    // While cameras render the viewport scale is fixed.
    VRRect rect = {0, 0, 1, 1};
    // Setting up a camera for an eye starts the span in which the viewport scale is locked;
    // AfterRender ends it, and the same request for 0.3 then succeeds.
    d.SetupCameraForEye(1, 0, rect);
    EXPECT_TRUE(d.AreCamerasRendering());
    d.SetViewportScale(0.3f);
    EXPECT_FLOAT_EQ(d.GetViewportScale(), 1.0f);
    EXPECT_TRUE(log.Contains("Cannot change renderViewportScale while cameras are rendering!"));
    d.AfterRender();
    d.SetViewportScale(0.3f);
    EXPECT_FLOAT_EQ(d.GetViewportScale(), 0.3f);
}

TEST_F(VRModuleTest, UnusedDisplayPausesThePlayer)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(GetVRDevice()->StartRendering());

    // Drops the events of initialising and starting, so the list compared below holds just what
    // the pause caused.
    g_Events.clear();
    g_DisplayUnused = true;
    UpdateVRPause();
    EXPECT_EQ(GetPlayerPauseState(), 1);
    EXPECT_TRUE(GetVRDevice()->IsPausedByDevice());
    // While the display is unused the device refuses state 0, which is the answer that
    // PauseAsksTheDevice relies on.
    EXPECT_FALSE(GetVRDevice()->CanPlayerRun(0));
    EXPECT_EQ(g_Events, (std::vector<std::string>{"idle"}));

    g_DisplayUnused = false;
    UpdateVRPause();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_FALSE(GetVRDevice()->IsPausedByDevice());

    // Running in the background frees the eye textures instead.
    playerSettings->runInBackground = true;
    // The display is unused as before, but the player stays in state 0 and the textures go. They
    // must come back, one per eye, once the display is in use.
    g_DisplayUnused = true;
    UpdateVRPause();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(GetVRDevice()->GetEyeTextures().empty());
    g_DisplayUnused = false;
    UpdateVRPause();
    EXPECT_EQ(GetVRDevice()->GetEyeTextures().size(), 2u);
}

// Plug-ins reach the host through the interface registry; a lost graphics
// device while re-creating the window is told in the log.
TEST_F(VRModuleTest, HostInterfaceRegisteredAndLostDeviceLogged)
{
    void* host = GetPluginInterfaceRegistry()->FindInterface(
        PluginInterfaceGUID{4332444146124017253ULL, 9280997780995190259ULL});
    // The lookup has to give the very pointer the engine uses, so a plug-in that registers through
    // it reaches the same descriptor list.
    ASSERT_EQ(host, GetVRHostInterface());

    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(GetVRDevice()->StartRendering());
    LogCapture log;
    // Made invalid after StartRendering so that start-up succeeds and the loss is met only when
    // the window is re-created.
    gfx.SetValid(false);
    // The application pauses: the device re-creates its window.
    SetPlayerPause(2, true);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    EXPECT_EQ(log.Count("Could not recreate Oculus VR window because GfxDevice is in an invalid state (device lost)"),
              1u);
    // Event 6 is still the last one the graphics device received, so the lost device is reported
    // without cutting the sequence short.
    EXPECT_EQ(gfx.lastVREvent, 6);
    // Made valid again before the fixture destroys the module, which still uses this graphics
    // device.
    gfx.SetValid(true);
}

// An unused display keeps a device-paused player paused: the resume is
// refused while the display stays unused.
TEST_F(VRModuleTest, PauseAsksTheDevice)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(GetVRDevice()->StartRendering());
    g_DisplayUnused = true;
    UpdateVRPause();
    ASSERT_EQ(GetPlayerPauseState(), 1);
    // This asks for state 0 directly, without going through UpdateVRPause, so the refusal has to
    // come from the pause code consulting the device.
    SetPlayerPause(0, true);
    EXPECT_EQ(GetPlayerPauseState(), 1);
    // State 1 never overrides the application's pause.
    g_DisplayUnused = false;
    // Brings the player back to state 0 first, so that the next two calls start from a running
    // player.
    UpdateVRPause();
    EXPECT_EQ(GetPlayerPauseState(), 0);
    SetPlayerPause(2, false);
    SetPlayerPause(1, false);
    EXPECT_EQ(GetPlayerPauseState(), 2);
}

TEST_F(VRModuleTest, DoubleWideViewportAndMirrorCropping)
{
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    VRDevice& d = *GetVRDevice();
    ASSERT_TRUE(d.StartRendering());
    // Separate eye textures: no double-wide adjustment.
    VRRect r{0, 0, 1, 1};
    // Eye 1 is the one a double-wide texture would shift, so an unchanged x of 0 and width of 1
    // show that nothing was adjusted.
    d.AdjustDoubleWideViewport(1, r);
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.width, 1.0f);

    // Both eyes side by side on a 2:1 screen: each 1000x800 eye image is cut
    // to the 1:1 half it fills, centred.
    GetVRServices().getScreenSize = [](int* w, int* h) {
        *w = 2000;
        *h = 1000;
    };
    // Mode 3 yields one blit for each eye, left first; mode 2 below yields the right eye alone.
    d.GetState().mirrorMode = 3;
    std::vector<VRMirrorBlit> blits = d.ComputeMirrorBlits();
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].texture->name, "RTEyeTextureLeft0");
    EXPECT_EQ(blits[1].texture->name, "RTEyeTextureRight0");
    EXPECT_FLOAT_EQ(blits[1].destination.x, 0.5f);
    // Each half of the 2000x1000 screen is 1000x1000, ratio 1, and the image ratio is 1000/800 =
    // 1.25. The full height is kept and the width is cut to 1/1.25 = 0.8, leaving (1 - 0.8)/2 =
    // 0.1 on each side.
    EXPECT_FLOAT_EQ(blits[0].source.width, 0.8f);
    EXPECT_FLOAT_EQ(blits[0].source.x, 0.1f);
    EXPECT_FLOAT_EQ(blits[0].source.height, 1.0f);
    d.GetState().mirrorMode = 2;
    blits = d.ComputeMirrorBlits();
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].texture->name, "RTEyeTextureRight0");
    // The fixture does not reset the services, so the screen size set above would otherwise carry
    // over into later tests.
    GetVRServices() = VRServices();

    // Without a rig each eye sits half the default distance to its side.
    Vector3f p;
    Quaternionf q;
    d.GetEyePose(1, Vector3f(0, 0, 0), Quaternionf::identity(), p, q);
    // Half of the default 0.064 is 0.032, and eye 1 lies on the positive x side.
    EXPECT_FLOAT_EQ(p.x, 0.032f);
}

// The early frame hands the controllers' buttons and axes to the input
// manager, under the pad's joystick number and as any joystick.
TEST_F(VRModuleTest, ControllersReachTheInputManager)
{
    // The input manager is looked up by key codes here, so the name map is made before it and
    // destroyed after it has left its slot.
    CreateKeyNameMap();
    InputManager* input = NewTestObject<InputManager>();
    SetManagerInSlot(kManagerInputManager, input);
    GetVRSettings().enabledVRDevices = {"Fake"};
    Register("Fake");
    testing::internal::CaptureStdout();
    CreateVRDevice({"Fake"}, true);
    testing::internal::GetCapturedStdout();
    VRDevice& d = *GetVRDevice();
    ASSERT_TRUE(d.StartRendering());
    // Fills both records with -1 and 255, then sets one button and one axis, so the values checked
    // below can come from nowhere else. Button 4 keeps its -1 and must read as not pressed.
    d.GetState().readControllers = [](VRDeviceState*, VRControllerRecord* out, int capacity) {
        for (int i = 0; i < 2; i++)
        {
            for (float& b : out[i].buttons)
                b = -1.0f;
            for (float& a : out[i].axes)
                a = 255.0f;
        }
        std::strcpy(out[0].name, "VR Pad");
        out[0].buttons[3] = 1.0f;
        out[0].axes[2] = 0.5f;
        return 2; // the second record has no name
    };
    d.EarlyFrame();
    // Joystick numbers start at 1, and 0 stands for any joystick. The pad's number is thus its
    // registry index plus one, and the assertion on the next line stops the test if that gives 0.
    const int joystick = GetJoystickNameRegistry().Find("VR Pad") + 1;
    ASSERT_GT(joystick, 0);
    ASSERT_GT(JoystickButtonKeyCode(joystick, 3), 0) << joystick;
    EXPECT_TRUE(input->GetKey(JoystickButtonKeyCode(joystick, 3)));
    EXPECT_TRUE(input->GetKey(JoystickButtonKeyCode(0, 3)));
    EXPECT_FALSE(input->GetKey(JoystickButtonKeyCode(joystick, 4)));
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(joystick, 2), 0.5f);
    // Taken out of its slot here because the fixture later destroys the test objects, and a
    // manager left in the slot would point to a destroyed one.
    SetManagerInSlot(kManagerInputManager, nullptr);
    DestroyKeyNameMap();
}
