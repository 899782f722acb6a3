// The device as the player's graphics start-up makes it: a shell API that
// maps to no renderer ends start-up with the failure line and status 1; a
// shell that chose none runs without a device; OpenGL ES 3 on a device with
// several processors stays direct even when threading is forced; the
// process's first texture and compute-buffer ids; a native plug-in hears the
// OpenGL ES device start and shut down while it is the current device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "Runtime/iOSPlatform/PluginGraphicsInterface.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
int BootGraphics()
{
    const char* argv[] = {"zazav"};
    SetProcessArguments(1, argv);
    PlayerPreInitialize();
    // Without a data folder the managers fail to load afterwards; the device
    // is made (or not) before that.
    PlayerInitEngineGraphics();
    const bool ok = IsEngineGraphicsInitialized();
    const bool device = IsGfxDevicePresent();
    PlayerCleanup();
    PlayerPostCleanup();
    CHILD_CHECK(!IsGfxDevicePresent());
    return ok ? (device ? 0 : 2) : 1;
}

TEST(GfxDeviceStartup, AnApiWithoutRendererEndsStartUpWithStatusOne)
{
    ChildResult r = RunInChild(
        []
        {
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 7; };
            SetGfxDevicePlatformQueries(q);
            return BootGraphics();
        });
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("   gfx device intialization failed\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("PlayerInitEngineGraphics:"), std::string::npos) << r.output;
}

TEST(GfxDeviceStartup, AChosenApiGetsItsDeviceAndHookSixty)
{
    ChildResult r = RunInChild(
        []
        {
            RecordingGfxFactory factory;
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 3; };
            SetGfxDevicePlatformQueries(q);
            const char* argv[] = {"zazav"};
            SetProcessArguments(1, argv);
            PlayerPreInitialize();
            PlayerInitEngineGraphics();
            CHILD_CHECK(IsEngineGraphicsInitialized());
            CHILD_CHECK(IsGfxDevicePresent());
            CHILD_CHECK(GetGfxDevice().GetRenderer() == 11);
            CHILD_CHECK(PlayerLoopHooks[60] == &EndGfxFrameHook);
            PlayerCleanup();
            PlayerPostCleanup();
            CHILD_CHECK(!IsGfxDevicePresent());
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(GfxDeviceStartup, OpenGLES3StaysDirectOnSeveralProcessorsAndPresents)
{
    // The shell keeps the OpenGL ES context current on the main thread around
    // every frame, so the device must not move behind a render thread.
    ChildResult r = RunInChild(
        []
        {
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            InstallGLESDeviceFactory();
            InstallThreadedGfxDeviceFactory();
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 3; };
            q.processorCount = [] { return 4; };
            SetGfxDevicePlatformQueries(q);
            const char* argv[] = {"zazav", "-force-gfx-mt"};
            SetProcessArguments(2, argv);
            ParseGfxThreadingSwitches();
            PlayerPreInitialize();
            PlayerInitEngineGraphics();
            CHILD_CHECK(IsEngineGraphicsInitialized());
            CHILD_CHECK(GetGfxThreadingMode() == kGfxThreadingDirect);
            GfxDevice& device = GetGfxDevice();
            CHILD_CHECK(dynamic_cast<GfxDeviceGLES*>(&device) != nullptr);
            CHILD_CHECK(device.GetRenderer() == 11);
            GlesDisplay* display = GetMainGlesDisplay();
            CHILD_CHECK(display != nullptr);
            const int presents = display->PresentCount();
            device.BeginFrame();
            const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            device.Clear(kGfxClearAll, green, 1.0f, 0);
            device.EndFrame();
            device.PresentFrameToDisplay(nullptr);
            CHILD_CHECK(display->PresentCount() == presents + 1);
            CHILD_CHECK(display->LastFrame().size() > 4 && display->LastFrame()[1] == 255);
            PlayerCleanup();
            PlayerPostCleanup();
            CHILD_CHECK(!IsGfxDevicePresent());
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("GfxDevice: creating device client"), std::string::npos) << r.output;
}

// A native plug-in of the test's own: it records what it hears through the
// graphics interface, as a plug-in finds it in the interface registry.
struct HeardEvent
{
    int event;
    int renderer;
    bool devicePresent;
    bool deviceIsGLES;
};
std::vector<HeardEvent> g_Heard;
const IPluginGraphicsInterface* g_Graphics = nullptr;

void OnGraphicsDeviceEvent(int eventType)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    g_Heard.push_back({eventType, g_Graphics->GetRenderer(), device != nullptr,
                       dynamic_cast<GfxDeviceGLES*>(device) != nullptr});
}

TEST(GfxDeviceStartup, APluginHearsTheOpenGLESDeviceStartAndShutDownWhileItIsCurrent)
{
    ChildResult r = RunInChild(
        []
        {
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            InstallGLESDeviceFactory();
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 3; };
            SetGfxDevicePlatformQueries(q);
            const char* argv[] = {"zazav"};
            SetProcessArguments(1, argv);
            PlayerPreInitialize();
            void* table = GetPluginInterfaceRegistry()->FindInterface(kPluginGraphicsInterfaceGUID);
            CHILD_CHECK(table != nullptr);
            g_Graphics = static_cast<const IPluginGraphicsInterface*>(table);
            g_Graphics->RegisterDeviceEventCallback(&OnGraphicsDeviceEvent);
            PlayerInitEngineGraphics();
            CHILD_CHECK(IsEngineGraphicsInitialized());
            CHILD_CHECK(g_Heard.size() == 1);
            CHILD_CHECK(g_Heard[0].event == 0);
            CHILD_CHECK(g_Heard[0].renderer == 11);
            CHILD_CHECK(g_Heard[0].devicePresent && g_Heard[0].deviceIsGLES);
            CHILD_CHECK(g_Graphics->GetRenderer() == GetGfxDevice().GetRenderer());
            PlayerCleanup();
            CHILD_CHECK(g_Heard.size() == 2);
            CHILD_CHECK(g_Heard[1].event == 1);
            CHILD_CHECK(g_Heard[1].devicePresent && g_Heard[1].deviceIsGLES);
            CHILD_CHECK(!IsGfxDevicePresent());
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(GfxDeviceStartup, WithoutAShellApiTheEngineRunsWithoutADevice)
{
    ChildResult r = RunInChild([] { return BootGraphics(); });
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output.find("gfx device intialization failed"), std::string::npos) << r.output;
}

TEST(GfxDeviceStartup, FirstIdsOfTheProcess)
{
    ChildResult r = RunInChild(
        []
        {
            NullGfxDevice device;
            CHILD_CHECK(device.CreateTextureID() == 11);
            CHILD_CHECK(device.CreateTextureID() == 12);
            CHILD_CHECK(device.CreateComputeBufferID() == 1);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
