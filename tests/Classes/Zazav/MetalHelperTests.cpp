// The engine's Metal device reaches the shell through the table the shell
// installs when it chooses Metal: the shell's device and queue, the frame
// calls and the present callback.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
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

int SelectedMetal() { return apiMetal; }

size_t CountMetalLog(const std::string& fragment)
{
    size_t n = 0;
    for (const std::string& line : metal::Log())
        n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

// A main display on the shell's Metal surface layer and the engine's device
// made on the shell's objects, as start-up makes them.
class MetalHelperFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellEntryPoints entries;
        entries.selectedRenderingAPI = &SelectedMetal;
        InstallShellEntryPoints(entries);
        ResetHostScreens();
        HostScreen::mainScreen()->bounds = CGSize{160, 120};
        HostScreen::mainScreen()->scale = 1.0;
        HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(1.0);
        ZazavRenderingView::InitializeForAPI(apiMetal);
        InitRenderingMetal();
        DisplayManager::Initialize();
        m_View = ZazavView::initFromMainScreen();
        Main().createWithWindow(std::make_shared<UIWindow>(), m_View);
        Recreate(-1, -1);
        TakeSystemMetalDevice();
        InstallMetalShellHooks();
        // What the delegate's callbackPresent: does: present every display.
        MetalShellHooks hooks = GetMetalShellHooks();
        hooks.present = [](const GfxDeviceStats&, uint32_t) { DisplayManager::Instance().present(); };
        SetMetalShellHooks(hooks);
        m_Device = CreateMetalGfxDevice();
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        metal::ClearLog();
        GetDisplaySurfaceHookCounts() = DisplaySurfaceHookCounts();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        SetMetalShellHooks(MetalShellHooks());
        metal::CompletePending();
        DisplayManager::Destroy();
        InstallShellEntryPoints(ShellEntryPoints());
        supportsMSAA = false;
        ResetIOSScreenState();
        ResetHostScreens();
    }
    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }
    ZazavDisplaySurfaceMTL& Surface() { return *Main().surfaceMTL(); }
    void Recreate(int width, int height)
    {
        RenderingSurfaceParams p;
        p.renderWidth = width;
        p.renderHeight = height;
        Main().recreateSurface(p);
    }
    RenderSurfaceMetal* BackBuffer() const
    {
        return static_cast<RenderSurfaceMetal*>(m_Device->GetActiveRenderColorSurface(0));
    }
    void Frame()
    {
        m_Device->BeginFrame();
        const float black[4] = {};
        m_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
    }

    std::shared_ptr<ZazavView> m_View;
    GfxDeviceMetal* m_Device = nullptr;
};

TEST_F(MetalHelperFrames, EachFrameRendersIntoTheShellsDrawableAndPresentsItOnce)
{
    m_Device->BeginFrame();
    // One drawable a frame, the shell's; the engine's back buffer is its
    // texture, of the display's size.
    EXPECT_EQ(CountMetalLog("nextDrawable"), 1u);
    ASSERT_NE(BackBuffer(), nullptr);
    ASSERT_TRUE(BackBuffer()->texture);
    ASSERT_TRUE(Surface().currentDrawable);
    EXPECT_EQ(BackBuffer()->texture, Surface().drawableTexture);
    const std::string presented = "presentDrawable #" + std::to_string(Surface().currentDrawable->serial);
    EXPECT_EQ(BackBuffer()->texture->width, 160);
    EXPECT_EQ(BackBuffer()->texture->height, 120);
    EXPECT_EQ(BackBuffer()->texture->pixelFormat, uint64_t(metal::PixelFormatBGRA8Unorm));
    metal::Ref<metal::Texture> first = BackBuffer()->texture;
    m_Device->EndFrame();
    m_Device->PresentFrame();
    EXPECT_EQ(CountMetalLog("presentDrawable"), 1u);
    EXPECT_EQ(CountMetalLog(presented), 1u);
    EXPECT_EQ(CountMetalLog("Final Blit"), 0u);
    EXPECT_EQ(BackBuffer()->width, 160);
    // The next frame has a new drawable.
    m_Device->BeginFrame();
    EXPECT_NE(BackBuffer()->texture, first);
    EXPECT_EQ(BackBuffer()->texture, Surface().drawableTexture);
    m_Device->PresentFrame();
    EXPECT_EQ(CountMetalLog("nextDrawable"), 2u);
    EXPECT_EQ(CountMetalLog("presentDrawable"), 2u);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();
}

TEST_F(MetalHelperFrames, AnOffscreenFrameIsCopiedOntoTheDrawableByTheFinalBlit)
{
    Recreate(80, 60);
    // The engine renders at the rendering size, off the drawable.
    m_Device->BeginFrame();
    ASSERT_TRUE(BackBuffer()->texture);
    EXPECT_EQ(BackBuffer()->texture, Surface().targetColorRT);
    EXPECT_EQ(BackBuffer()->texture->width, 80);
    EXPECT_EQ(BackBuffer()->texture->height, 60);
    ASSERT_TRUE(Surface().drawableTexture);
    EXPECT_EQ(Surface().drawableTexture->width, 160);
    // The back-buffer blit draws the target onto the drawable through the
    // device's own pass.
    const std::string onto = "renderCommandEncoder color0 #" + std::to_string(Surface().drawableTexture->serial);
    m_Device->EndFrame();
    m_Device->PresentFrame();
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 1);
    EXPECT_EQ(CountMetalLog(onto), 1u);
    EXPECT_EQ(CountMetalLog("newRenderPipelineState Final Blit"), 1u);
    EXPECT_EQ(CountMetalLog("setRenderPipelineState Final Blit"), 1u);
    EXPECT_EQ(CountMetalLog("drawIndexedPrimitives"), 1u);
    EXPECT_EQ(CountMetalLog("presentDrawable"), 1u);
    // Same format, other frame: the pipeline stays.
    Frame();
    EXPECT_EQ(CountMetalLog("newRenderPipelineState Final Blit"), 1u);
    EXPECT_EQ(CountMetalLog("setRenderPipelineState Final Blit"), 2u);
    EXPECT_EQ(CountMetalLog("presentDrawable"), 2u);
    EXPECT_TRUE(metal::Errors().empty()) << metal::Errors().front();
}
} // namespace
