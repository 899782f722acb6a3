// Start-up picks the Metal device for rendering API 4 and, on two
// processors, puts it behind the client and its render thread. What the
// device asks of Metal is the same as when it runs directly.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "platform/metal/Metal.h"
#include "platform/process/ProcessArguments.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestShell.h"
#include "tests/support/gfxthreaded/Watchdog.h"

namespace
{
int Metal() { return 4; }
int TwoProcessors() { return 2; }
int OneProcessor() { return 1; }

struct ThreadedMetal : ::testing::Test
{
    void SetUp() override
    {
        static const char* const args[] = {"player"};
        SetProcessArguments(1, args);
        SetGfxDeviceFactory(GfxDeviceFactory());
        InstallThreadedGfxDeviceFactory();
        InstallMetalDeviceFactory();
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        metal::SetCompletion(metal::Completion::Immediate);
        TestMetalShell::Install();
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGfxDeviceFactory(GfxDeviceFactory());
        SetGfxDevicePlatformQueries(GfxDevicePlatformQueries());
        TestMetalShell::Remove();
    }

    // Two frames of clears and viewports; the calls Metal saw, with object
    // serials taken out.
    std::vector<std::string> Run(int (*processors)(), bool expectThreaded)
    {
        GfxDevicePlatformQueries queries;
        queries.selectedRenderingAPI = &Metal;
        queries.processorCount = processors;
        SetGfxDevicePlatformQueries(queries);
        GfxDevice* device = InitializeGfxDevice(0);
        EXPECT_NE(device, nullptr);
        if (device == nullptr)
            return {};
        EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
        // One processor gets a client without a render thread.
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
        EXPECT_NE(client, nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), expectThreaded ? kGfxThreadingThreaded : kGfxThreadingClientNoThread);
        EXPECT_NE(dynamic_cast<GfxDeviceMetal*>(&GetRealGfxDevice()), nullptr);
        metal::ClearLog();
        const float color[4] = {0.5f, 0.25f, 0, 1};
        for (int frame = 0; frame < 2; ++frame)
        {
            device->BeginFrame();
            device->SetViewport({0, 0, 8, 8});
            device->Clear(kGfxClearAll, color, 1.0f, 0);
            device->EndFrame();
            device->PresentFrame();
        }
        device->Finish();
        DestroyGfxDevice();
        std::vector<std::string> calls;
        const std::regex serial("#[0-9]+");
        for (const std::string& line : metal::Log())
            calls.push_back(std::regex_replace(line, serial, "#"));
        return calls;
    }
    Watchdog dog{120, "Metal device behind the threaded client"};
};

TEST_F(ThreadedMetal, TheDeviceBehindTheRenderThreadAsksMetalWhatItAsksDirectly)
{
    const std::vector<std::string> direct = Run(&OneProcessor, false);
    const std::vector<std::string> threaded = Run(&TwoProcessors, true);
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(threaded, direct);
    size_t commits = 0;
    for (const std::string& line : threaded)
        commits += line.rfind("commit", 0) == 0 ? 1 : 0;
    // Two presents, and the last frame's buffer when the device goes.
    EXPECT_EQ(commits, 3u);
}

TEST_F(ThreadedMetal, TheRenderThreadDrivesTheShellsFrameCalls)
{
    Run(&TwoProcessors, true);
    const TestMetalShell& shell = TestMetalShell::Get();
    EXPECT_EQ(shell.initRendering, 1);
    // One drawable per frame counter value: two frames, two presents.
    EXPECT_EQ(shell.starts, 2);
    EXPECT_EQ(shell.presents, 2);
    EXPECT_EQ(shell.ends, 2);
    EXPECT_EQ(shell.lastPresentedFrame, 2u);
}
} // namespace
