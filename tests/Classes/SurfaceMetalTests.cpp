// Metal display surfaces on the recording Metal: formats, labels and sample
// counts of what the builders make, the per-frame drawable and what present
// and the back-buffer blit do without one.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/MetalHelper.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/ios/MetalLayer.h"
#include "platform/metal/Metal.h"
#include "tests/support/cameras/FakeCameraRegistry.h"

namespace
{
int SurfaceSelectsMetal()
{
    return apiMetal;
}

class SurfaceMetal : public ::testing::Test
{
protected:
    // The order matters: the entry points and screen come first, then the API choice, and only
    // then the display manager and the view that depend on them.
    void SetUp() override
    {
        ShellEntryPoints entries;
        entries.selectedRenderingAPI = &SurfaceSelectsMetal;
        InstallShellEntryPoints(entries);
        ResetHostScreens();
        // 375 x 667 points at a scale of 2 give 750 x 1334 pixels, the size the tests expect when
        // they pass -1.
        HostScreen::mainScreen()->bounds = CGSize{375, 667};
        HostScreen::mainScreen()->scale = 2.0;
        HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(2.0);
        ZazavRenderingView::InitializeForAPI(apiMetal);
        InitRenderingMetal();
        DisplayManager::Initialize();
        m_View = ZazavView::initFromMainScreen();
        Main().createWithWindow(std::make_shared<UIWindow>(), m_View);
        // With no callback the device falls back to its own rule, which grants 1 and 4 samples but
        // not 2 or 8.
        metal::SystemDefaultDevice()->supportsTextureSampleCount = nullptr;
        // Cleared last, along with the hook counters, so that a test sees only what it caused
        // itself and not the work of this set-up.
        metal::ClearLog();
        GetDisplaySurfaceHookCounts() = DisplaySurfaceHookCounts();
    }
    void TearDown() override
    {
        // Pending command buffers are completed while the displays still exist; Destroy comes
        // after.
        metal::CompletePending();
        DisplayManager::Destroy();
        metal::SystemDefaultDevice()->supportsTextureSampleCount = nullptr;
        InstallShellEntryPoints(ShellEntryPoints());
        // A process-wide flag like the installed entry points and the screen state, so it is put
        // back for whichever test runs next.
        supportsMSAA = false;
        ResetIOSScreenState();
        ResetHostScreens();
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }
    ZazavDisplaySurfaceMTL& Surface() { return *Main().surfaceMTL(); }
    // The unchecked cast relies on SetUp having chosen Metal before the view, and with it the
    // layer, was made.
    metal::Layer& Layer() { return static_cast<CAMetalLayer&>(*m_View->layer).Metal(); }

    // A width and height of -1 ask for the screen's own size. Sample count 0 means no multisampled
    // target.
    void Recreate(int samples, int width, int height, int srgb = 0, int noDepth = 0)
    {
        RenderingSurfaceParams p;
        p.sampleCount = samples;
        p.renderWidth = width;
        p.renderHeight = height;
        p.sRGB = srgb;
        p.noDepthStencil = noDepth;
        Main().recreateSurface(p);
    }
    // One whole frame in the order the surface needs: the start fetches the drawable, present
    // shows it, and the end lets go of it. Tests that look at the drawable call the three steps
    // themselves, because nothing is left of it afterwards.
    void Frame()
    {
        DisplayManager::Instance().startFrameRendering();
        DisplayManager::Instance().present();
        DisplayManager::Instance().endFrameRendering();
    }
    // Matches a whole log line, not a part of one, so the serial numbers in the expected text must
    // be exact.
    bool Logged(const std::string& line)
    {
        const auto& log = metal::Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::shared_ptr<ZazavView> m_View;
};

// At 300 x 500 with 4 samples the surface needs two colour textures: the multisampled one that is
// drawn into and a plain one that it resolves to. Both must take the layer's format.
TEST_F(SurfaceMetal, SRGBTargetsAndTheLayerUseFormat81)
{
    Recreate(4, 300, 500, 1);
    ZazavDisplaySurfaceMTL& s = Surface();
    EXPECT_EQ(Layer().pixelFormat, 81u);
    EXPECT_EQ(s.colorFormat, 81u);
    EXPECT_FALSE(Layer().presentsWithTransaction);
    EXPECT_TRUE(Layer().drawsAsynchronously);
    EXPECT_FALSE(Layer().framebufferOnly);
    EXPECT_EQ(Layer().backgroundColor[3], 1.0f);
    EXPECT_EQ(Layer().device, metal::SystemDefaultDevice());
    ASSERT_TRUE(s.targetColorRT);
    ASSERT_TRUE(s.targetAAColorRT);
    EXPECT_EQ(s.targetColorRT->pixelFormat, 81u);
    EXPECT_EQ(s.targetAAColorRT->pixelFormat, 81u);
    EXPECT_EQ(s.targetColorRT->label, "targetColorRT");
    EXPECT_EQ(s.targetAAColorRT->label, "targetAAColorRT");
    EXPECT_EQ(s.targetColorRT->width, 300);
    EXPECT_EQ(s.targetAAColorRT->textureType, metal::TextureType2DMultisample);
    EXPECT_EQ(s.targetAAColorRT->sampleCount, 4);
    // The target is smaller than the drawable, so the resolve ends in targetColorRT. At equal size
    // it would end in the drawable's texture instead.
    EXPECT_EQ(MetalSurfaceResolveTexture(s.engineColorBuffer), s.targetColorRT);

    EXPECT_EQ(GetMainCommandQueue(), s.commandQueue);
    EXPECT_TRUE(s.commandQueue);
    // The reference s is read again after this, which relies on recreation keeping the surface
    // object. Without samples and at the screen's size neither offscreen texture is needed, so
    // both must be gone.
    Recreate(0, -1, -1, 0);
    EXPECT_EQ(Layer().pixelFormat, 80u);
    EXPECT_FALSE(s.targetColorRT);
    EXPECT_FALSE(s.targetAAColorRT);
}

TEST_F(SurfaceMetal, DepthAndStencilAreMadeEvenWithoutDepthStencil)
{
    Recreate(0, -1, -1, 0, 1);
    ZazavDisplaySurfaceMTL& s = Surface();
    ASSERT_TRUE(s.depthTexture);
    ASSERT_TRUE(s.stencilTexture);
    EXPECT_EQ(s.depthTexture->pixelFormat, 252u);
    EXPECT_EQ(s.stencilTexture->pixelFormat, 253u);
    EXPECT_EQ(s.depthTexture->width, 750);
    // Depth and stencil are two textures here, yet the engine reaches both through a single depth
    // handle.
    EXPECT_EQ(MetalSurfaceTexture(s.engineDepthBuffer), s.depthTexture);
    EXPECT_EQ(MetalSurfaceStencilTexture(s.engineDepthBuffer), s.stencilTexture);
}

TEST_F(SurfaceMetal, DeniedSampleCountsFallBackToFour)
{
    const metal::Device& device = *metal::SystemDefaultDevice();
    // No callback is installed yet, so this checks the device's own rule.
    for (int count : {1, 2, 4, 8})
        EXPECT_EQ(SupportsSampleCount(device, count), count == 1 || count == 4) << count;

    // Now 2 is granted and 3 is refused, so a request for 3 becomes 4. The callback would refuse 4
    // as well, which shows that the fallback is used whatever it answers.
    metal::SystemDefaultDevice()->supportsTextureSampleCount = [](int count) { return count <= 2; };
    Recreate(2, -1, -1);
    EXPECT_EQ(Surface().targetAAColorRT->sampleCount, 2);
    Recreate(3, -1, -1);
    EXPECT_EQ(Surface().targetAAColorRT->sampleCount, 4);
    // Depth has to carry the same sample count as colour, or the two could not be attached to one
    // render pass.
    EXPECT_EQ(Surface().depthTexture->sampleCount, 4);
    EXPECT_EQ(Surface().depthTexture->textureType, metal::TextureType2DMultisample);
}

TEST_F(SurfaceMetal, EachFrameWrapsTheNewDrawable)
{
    Recreate(0, -1, -1);
    ZazavDisplaySurfaceMTL& s = Surface();
    // Kept to show later that a new drawable changes what the handle wraps and not the handle
    // itself, since the engine may hold on to the pointer.
    RenderSurfaceBase* color = s.engineColorBuffer;
    DisplayManager::Instance().startFrameRendering();
    ASSERT_TRUE(s.currentDrawable);
    // Holding a reference keeps the first texture alive, so the second frame's texture cannot turn
    // up at the same address and the comparison below stays meaningful.
    metal::Ref<metal::Texture> first = s.drawableTexture;
    EXPECT_EQ(MetalSurfaceTexture(s.engineColorBuffer), first);
    EXPECT_EQ(MetalSurfaceTexture(s.systemColorBuffer), first);
    EXPECT_EQ(first->width, 750);
    DisplayManager::Instance().present();
    EXPECT_TRUE(Logged("presentDrawable #" + std::to_string(s.currentDrawable->serial)));
    DisplayManager::Instance().endFrameRendering();
    EXPECT_FALSE(s.currentDrawable);
    EXPECT_FALSE(s.drawableTexture);
    // Without an engine device the shell commits its own buffer.
    EXPECT_EQ(std::count_if(metal::Log().begin(), metal::Log().end(),
                            [](const std::string& l) { return l.rfind("commit #", 0) == 0; }),
              1);

    DisplayManager::Instance().startFrameRendering();
    EXPECT_NE(s.drawableTexture, first);
    EXPECT_EQ(s.engineColorBuffer, color) << "the handle is re-wrapped in place";
    EXPECT_EQ(MetalSurfaceTexture(color), s.drawableTexture);
    // The engine drew straight into the drawable, so there was nothing to copy.
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 0);
}

// At the drawable's size the multisampled texture resolves into the drawable itself, so no plain
// target and no blit come between.
TEST_F(SurfaceMetal, MSAAAtEqualSizeResolvesIntoTheDrawable)
{
    Recreate(4, -1, -1);
    ZazavDisplaySurfaceMTL& s = Surface();
    DisplayManager::Instance().startFrameRendering();
    EXPECT_EQ(MetalSurfaceTexture(s.engineColorBuffer), s.targetAAColorRT);
    EXPECT_EQ(MetalSurfaceResolveTexture(s.engineColorBuffer), s.drawableTexture);
    DisplayManager::Instance().present();
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 0);
}

TEST_F(SurfaceMetal, WithoutADrawableNothingIsWrappedAndPresentSkips)
{
    Recreate(0, -1, -1);
    ZazavDisplaySurfaceMTL& s = Surface();
    RenderSurfaceBase* color = s.engineColorBuffer;
    // A script answer of 1 gives no drawable at all; the next test uses 2, which gives a drawable
    // that has no texture.
    Layer().drawableScript = [] { return 1; };
    metal::ClearLog();
    Frame();
    EXPECT_FALSE(s.currentDrawable);
    EXPECT_EQ(MetalSurfaceTexture(color), nullptr) << "still the placeholder";
    for (const std::string& line : metal::Log())
        EXPECT_EQ(line.rfind("presentDrawable", 0), std::string::npos) << line;
}

TEST_F(SurfaceMetal, ADrawableWithoutTextureDetachesTheCameras)
{
    Recreate(0, -1, -1);
    ZazavDisplaySurfaceMTL& s = Surface();
    FakeCameraRegistry cameras;
    // Camera 0 draws into the engine's colour buffer. After the failed wrap one reset is expected
    // and its colour must be null, so that it no longer points at a buffer with nothing behind it.
    cameras.cameras.resize(2);
    cameras.cameras[0].color = s.engineColorBuffer;
    cameras.cameras[1].depth = nullptr;
    Layer().drawableScript = [] { return 2; };
    DisplayManager::Instance().startFrameRendering();
    EXPECT_TRUE(s.currentDrawable);
    EXPECT_FALSE(s.drawableTexture);
    EXPECT_EQ(cameras.resets, 1);
    EXPECT_EQ(cameras.cameras[0].color, nullptr);
    EXPECT_EQ(MetalSurfaceTexture(s.systemColorBuffer), nullptr) << "nothing wrapped";
}

TEST_F(SurfaceMetal, ASmallerTargetBlitsItsResolveTexture)
{
    Recreate(4, 300, 500);
    ZazavDisplaySurfaceMTL& s = Surface();
    DisplayManager::Instance().startFrameRendering();
    EXPECT_EQ(MetalSurfaceTexture(s.engineColorBuffer), s.targetAAColorRT) << "kept across frames";
    // Cleared after the frame start, so the blit line found below was written by present.
    metal::ClearLog();
    DisplayManager::Instance().present();
    // The 300 x 500 resolve texture is copied once to the 750 x 1334 drawable.
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 1);
    EXPECT_TRUE(Logged("blit " + std::to_string(s.targetColorRT->serial) + " -> " +
                       std::to_string(s.drawableTexture->serial)));
    EXPECT_EQ(ScreenManagerBackBufferTexture().width, 300);
    // The back-buffer texture describes the 300 x 500 source and not the drawable. Its texel
    // height is negative on Metal, while the OpenGL ES tests expect a positive one.
    EXPECT_FLOAT_EQ(ScreenManagerBackBufferTexture().texelHeight, -1.0f / 500.0f);
    DisplayManager::Instance().endFrameRendering();
}
} // namespace
