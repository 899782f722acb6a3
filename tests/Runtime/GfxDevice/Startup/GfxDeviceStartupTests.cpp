// The device as the player's graphics start-up makes it: a shell API that
// maps to no renderer ends start-up with the failure line and status 1; a
// shell that chose none runs without a device; the process's first texture
// and compute-buffer ids.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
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
