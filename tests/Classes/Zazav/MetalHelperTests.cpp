// The engine's Metal device reaches the shell through the table the shell
// installs when it chooses Metal: the shell's device and queue, the frame
// calls and the present callback.

#include <gtest/gtest.h>

#include <memory>

#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "platform/metal/Metal.h"

namespace
{
TEST(MetalHelper, TheEngineDeviceRendersOnTheShellsDeviceAndQueue)
{
    void* shellDevice = TakeSystemMetalDevice();
    ASSERT_NE(shellDevice, nullptr);
    InstallMetalShellHooks();
    const MetalShellHooks& hooks = GetMetalShellHooks();
    ASSERT_NE(hooks.device, nullptr);
    EXPECT_EQ(hooks.device(), shellDevice);
    // One queue for the main display, made on the shell's device.
    metal::CommandQueue* queue = hooks.commandQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(hooks.commandQueue(), queue);

    metal::ClearLog();
    std::unique_ptr<GfxDeviceMetal> device(CreateMetalGfxDevice());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetNativeGfxDevice(), shellDevice);
    // Without displays or an application delegate the frame calls are
    // no-ops; the frame still runs on the shell's queue.
    device->BeginFrame();
    device->PresentFrame();
    bool fromShellQueue = false;
    for (const std::string& line : metal::Log())
        fromShellQueue |= line.find("commandBuffer") != std::string::npos &&
                          line.find("queue #" + std::to_string(queue->serial)) != std::string::npos;
    EXPECT_TRUE(fromShellQueue);
    device.reset();
    SetMetalShellHooks(MetalShellHooks());
    metal::CompletePending();
}
} // namespace
