// OpenGL ES display surfaces on Mesa: the objects each shape of surface
// makes, the pixels a present delivers after a clear, and the feature probe.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstdlib>
#include <string>

#include "Classes/Zazav/CVTextureCache.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/GlesHelper.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/corevideo/CoreVideo.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesShell.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"

namespace
{
// Read at each call of SelectedAPI, so a test can change the answer after Start has finished, as
// the Metal refusal test does.
int g_Api = 3;
std::shared_ptr<EAGLContext> g_ShellContext;
// Filled by RecordAssertion, which returns to the caller: code after a failed assertion still
// runs, and tests can check what it did. TearDown empties the list.
std::vector<std::string> g_Assertions;

int SelectedAPI()
{
    return g_Api;
}

void RecordAssertion(const char* text, const char*, int)
{
    g_Assertions.push_back(text);
}

// Says yes to the discard extension alone, so packed depth-stencil and multisampling look absent
// whatever the driver offers.
bool DenyPackedAndMSAA(const char* name)
{
    return std::string(name) == "GL_EXT_discard_framebuffer";
}

// Kept as ints, because gtest prints uint8_t values as characters and a failed expectation would
// be hard to read.
struct Pixel
{
    int r, g, b, a;
};

// Rows of four-byte pixels. For x 749 and y 1333 in a frame 750 wide the offset is (1333 * 750 +
// 749) * 4 = 4001996, the last pixel of 750 x 1334. A frame must have been presented and the point
// must lie inside it, as nothing is checked here.
Pixel PixelAt(const CAEAGLLayer& layer, int x, int y)
{
    const uint8_t* p = layer.LastFrame().data() + (size_t(y) * size_t(layer.FrameWidth()) + size_t(x)) * 4;
    return Pixel{p[0], p[1], p[2], p[3]};
}

class SurfaceGLES : public ::testing::Test
{
protected:
    // Has to be in the environment before the first EGL call of the suite. It replaces any value
    // already set and stays for the rest of the process.
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }

    // Called by each test rather than from SetUp, since the API and device level differ and some
    // tests must replace extension answers or entries before the probe at the end of this method
    // runs.
    void Start(int api, int level)
    {
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        // Set before the entry points are installed and the view's class is initialised, so that
        // whoever asks for the API gets this test's choice.
        g_Api = api;
        ShellEntryPoints entries;
        entries.selectedRenderingAPI = &SelectedAPI;
        InstallShellEntryPoints(entries);
        ResetHostScreens();
        HostScreen::mainScreen()->bounds = CGSize{375, 667};
        HostScreen::mainScreen()->scale = 2.0;
        HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(2.0);
        ZazavRenderingView::InitializeForAPI(api);
        DisplayManager::Initialize();
        m_View = ZazavView::initFromMainScreen();
        m_Window = std::make_shared<UIWindow>();
        Main().createWithWindow(m_Window, m_View);
        g_ShellContext = EAGLContext::initWithAPI(api);
        ASSERT_TRUE(g_ShellContext);
        DisplayShellCallbacks callbacks;
        callbacks.initMainDisplayRendering = &InitMainDisplayRendering;
        callbacks.mainDisplayContext = &MainDisplayContext;
        // Reads the global when called and captures nothing, so it hands out whichever context the
        // running test created.
        callbacks.shellMainContext = [] { return g_ShellContext; };
        InstallDisplaySurfaceHooks(callbacks);
        m_Device = CreateGfxDeviceGLESAtLevel(level);
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
        // Probes the extensions and sets supportsDiscard, supportsMSAA and
        // supportsPackedDepthStencil, so an extension override has to be in place before this.
        InitRenderingGLES();
        GetDisplaySurfaceHookCounts() = DisplaySurfaceHookCounts();
    }

    void TearDown() override
    {
        // The displays go first, while the device and the shell's context that their GL objects
        // depend on still exist.
        DisplayManager::Destroy();
        // Null when an assertion in Start stopped it before the device was made.
        if (m_Device != nullptr)
        {
            // Deleting the device can issue GL calls, which need a current context.
            MakeShellContextCurrent();
            delete m_Device;
        }
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        InstallGlesShellHooks(GlesShellHooks());
        InstallShellEntryPoints(ShellEntryPoints());
        // The override, the assertion handler and the support flags are process-wide; left in
        // place they would change what the next test's probe finds.
        SetGLExtensionOverride(nullptr);
        SetAssertionHandler(nullptr);
        supportsDiscard = supportsMSAA = supportsPackedDepthStencil = false;
        g_ShellContext.reset();
        ResetIOSScreenState();
        ResetHostScreens();
        g_Assertions.clear();
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }
    ZazavDisplaySurfaceGLES& Surface() { return *Main().surfaceGLES(); }

    // A size of -1 by -1 asks for the screen's 750 x 1334. A smaller size makes the engine render
    // offscreen, and textureCache then picks a CoreVideo texture as that target.
    void Recreate(int samples, int width, int height, bool noDepth = false, bool textureCache = false)
    {
        RenderingSurfaceParams params;
        params.sampleCount = samples;
        params.renderWidth = width;
        params.renderHeight = height;
        params.noDepthStencil = noDepth ? 1 : 0;
        params.useTextureCache = textureCache ? 1 : 0;
        Main().recreateSurface(params);
    }

    // Clears what the engine renders into, presents, and answers the centre
    // pixel of the presented frame.
    Pixel ClearAndPresent(float r, float g, float b)
    {
        // The target has to be set again for each call, because recreating a surface or presenting
        // can leave another framebuffer bound.
        SetEngineRenderTarget(Surface().engineColorBuffer, Surface().engineDepthBuffer);
        const float color[4] = {r, g, b, 1.0f};
        m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
        // Presents the main display alone, without the manager's frame start and end.
        Main().present();
        const CAEAGLLayer& layer = *Surface().glLayer;
        // The centre, for instance 375, 667 in a 750 x 1334 frame, is covered whether or not the
        // image is scaled up from a smaller target.
        return PixelAt(layer, layer.FrameWidth() / 2, layer.FrameHeight() / 2);
    }

    // GL queries with the surface's context current; the device forgets its
    // bindings afterwards.
    GLint RenderbufferParameter(GLuint name, GLenum parameter)
    {
        ContextScope scope(Surface().glContext);
        // GL leaves the value untouched when it rejects a query, so -1 comes back and a check for
        // at least 4 samples fails.
        GLint value = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, parameter, &value);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return value;
    }
    GLint AttachedName(GLuint framebuffer, GLenum attachment)
    {
        ContextScope scope(Surface().glContext);
        GLint type = GL_NONE, name = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The type is asked first because OpenGL ES 2 rejects a name query on an empty attachment
        // point. A result of 0 from this method therefore means nothing is attached.
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                  &name);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The binding was changed behind the device's back; if it trusted its cached state it
        // could skip a bind it needs.
        m_Device->InvalidateState();
        return type == GL_NONE ? 0 : name;
    }
    bool IsRenderbuffer(GLuint name)
    {
        ContextScope scope(Surface().glContext);
        // GL answers true only for a name that has been bound at least once and not deleted since,
        // so this tells a released buffer from a live one.
        return glIsRenderbuffer(name) == GL_TRUE;
    }

    // Owned by the fixture through a plain pointer and deleted in TearDown.
    GfxDeviceGLES* m_Device = nullptr;
    std::shared_ptr<ZazavView> m_View;
    std::shared_ptr<UIWindow> m_Window;
};

TEST_F(SurfaceGLES, EqualSizeWithoutMSAARendersStraightIntoTheDrawable)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(s.screenWidth, 750u);
    EXPECT_EQ(s.screenHeight, 1334u);
    EXPECT_EQ(s.renderWidth, 750u);
    EXPECT_NE(s.screenFramebuffer, 0u);
    // No target, no multisampled framebuffer and no system buffers: the engine's own buffers
    // already are the screen framebuffer, so a separate pair for the final copy would have no use.
    EXPECT_EQ(s.targetFramebuffer, 0u);
    EXPECT_EQ(s.targetColorTexture, 0u);
    EXPECT_EQ(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.msaaColorRenderbuffer, 0u);
    EXPECT_EQ(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemDepthBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);
    EXPECT_EQ(s.colorFormat, 0x8058u);
    EXPECT_EQ(s.depthFormat, 0x88F0u);
    // One packed renderbuffer serves both depth and stencil, hence the same name at both
    // attachment points.
    EXPECT_EQ(AttachedName(s.screenFramebuffer, GL_DEPTH_ATTACHMENT), GLint(s.depthRenderbuffer));
    EXPECT_EQ(AttachedName(s.screenFramebuffer, GL_STENCIL_ATTACHMENT), GLint(s.depthRenderbuffer));
    EXPECT_TRUE(s.glLayer->opaque);

    const Pixel p = ClearAndPresent(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(s.glLayer->PresentCount(), 1);
    EXPECT_EQ(s.glLayer->FrameWidth(), 750);
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 0);
}

TEST_F(SurfaceGLES, FourSamplesAtEqualSizeResolveIntoTheScreenFramebuffer)
{
    Start(apiOpenGLES3, 2);
    Recreate(4, -1, -1);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_NE(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.targetFramebuffer, 0u);
    EXPECT_EQ(s.targetColorTexture, 0u);
    // At least 4 and not exactly 4, since GL lets a driver allocate more samples than were asked
    // for.
    EXPECT_GE(RenderbufferParameter(s.msaaColorRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
    EXPECT_GE(RenderbufferParameter(s.depthRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
    EXPECT_EQ(AttachedName(s.msaaFramebuffer, GL_DEPTH_ATTACHMENT), GLint(s.depthRenderbuffer));
    // Depth belongs to the framebuffer the engine draws into. The screen framebuffer only receives
    // the resolved colour.
    EXPECT_EQ(AttachedName(s.screenFramebuffer, GL_DEPTH_ATTACHMENT), 0);
    // The engine's buffer is now the multisampled one, so the screen needs a system buffer of its
    // own. No resolved buffer is made, as the resolve goes directly to the screen.
    EXPECT_NE(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);

    const Pixel p = ClearAndPresent(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 0);
}

// The longest path to the screen: 4 samples at 375 x 667 are resolved into a plain texture of that
// size, which a blit then stretches to 750 x 1334.
TEST_F(SurfaceGLES, FourSamplesAtASmallerSizeResolveIntoTheTargetThenBlit)
{
    Start(apiOpenGLES3, 2);
    Recreate(4, 375, 667);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(s.renderWidth, 375u);
    EXPECT_EQ(s.screenWidth, 750u);
    EXPECT_NE(s.msaaFramebuffer, 0u);
    EXPECT_NE(s.targetFramebuffer, 0u);
    EXPECT_NE(s.targetColorTexture, 0u);
    ASSERT_NE(s.resolvedColorBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer->width, 375);
    ASSERT_NE(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemColorBuffer->width, 750);
    EXPECT_EQ(s.engineColorBuffer->samples, 4);

    const Pixel p = ClearAndPresent(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(p.b, 255);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, 1);
    // The blit covers the whole drawable.
    const Pixel corner = PixelAt(*s.glLayer, 749, 1333);
    // The pixel at 749, 1333 is the last one of the drawable. A copy that kept the 375 x 667 size
    // would not cover both this corner and the centre.
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(ScreenManagerBackBufferTexture().width, 375);
    // Taken from the rendering height of 667, not from the drawable's 1334.
    EXPECT_FLOAT_EQ(ScreenManagerBackBufferTexture().texelHeight, 1.0f / 667.0f);
}

// The CoreVideo target: the engine renders into a cache texture over a BGRA
// pixel buffer of the rendering size, and the frame reaches the drawable.
TEST_F(SurfaceGLES, ATextureCacheTargetRendersIntoItsPixelBuffersTexture)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, 300, 500, false, true);
    ZazavDisplaySurfaceGLES& s = Surface();
    ASSERT_TRUE(s.textureCache);
    ASSERT_TRUE(s.textureCacheTexture);
    ASSERT_TRUE(s.pixelBuffer);
    EXPECT_EQ(s.pixelBuffer->width, 300);
    EXPECT_EQ(s.pixelBuffer->height, 500);
    EXPECT_EQ(s.pixelBuffer->pixelFormat, kCVPixelFormatType_32BGRA);
    EXPECT_TRUE(s.pixelBuffer->attributes.openGLESCompatibility);
    const GLuint name = CVOpenGLESTextureGetName(std::static_pointer_cast<CVOpenGLESTexture>(s.textureCacheTexture));
    ASSERT_NE(name, 0u);
    // The surface draws into the cache's own texture and not into a copy of it.
    EXPECT_EQ(s.targetColorTexture, name);
    EXPECT_EQ(AttachedName(s.targetFramebuffer, GL_COLOR_ATTACHMENT0), GLint(name));

    const Pixel shown = ClearAndPresent(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(shown.r, 255);
    EXPECT_EQ(shown.g, 0);
    EXPECT_EQ(shown.b, 255);
    {
        // Read back from the cache texture itself.
        ContextScope scope(s.glContext);
        // Checks the offscreen target apart from the drawable: 299, 499 is the last pixel of the
        // 300 x 500 buffer, so the clear must have covered all of it.
        glBindFramebuffer(GL_FRAMEBUFFER, s.targetFramebuffer);
        uint8_t pixel[4] = {};
        glReadPixels(299, 499, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_Device->InvalidateState();
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 255);
    }

    // Without the cache the texture goes back to it, and the cache away.
    std::weak_ptr<void> cache = s.textureCache;
    // The weak pointer owns nothing, so it expires only if recreation gives up the last strong
    // reference to the cache.
    Recreate(0, 300, 500);
    EXPECT_TRUE(cache.expired());
    EXPECT_FALSE(s.pixelBuffer);
    EXPECT_NE(s.targetColorTexture, 0u);
    EXPECT_EQ(ClearAndPresent(0.0f, 1.0f, 0.0f).g, 255);
}

TEST_F(SurfaceGLES, ACacheTextureThatCannotBeMadeLeavesAPlainTarget)
{
    Start(apiOpenGLES3, 2);
    testing::internal::CaptureStdout();
    // Armed after Start, so the one failure falls on the texture that Recreate asks for.
    CVTextureCacheFailNextCreations(1);
    Recreate(0, 300, 500, false, true);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6660"), std::string::npos)
        << printed;
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_FALSE(s.textureCache);
    EXPECT_FALSE(s.pixelBuffer);
    // The offscreen target survives the failure with an ordinary texture, and frames still reach
    // the screen.
    ASSERT_NE(s.targetColorTexture, 0u);
    EXPECT_EQ(ClearAndPresent(0.0f, 0.0f, 1.0f).b, 255);
}

TEST_F(SurfaceGLES, NoDepthStencilGivesABufferlessDepthPlaceholder)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1, true);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(s.depthRenderbuffer, 0u);
    // The engine gets a depth handle even without a buffer. It is marked as having no texture and
    // its renderbuffer is 0, so it can be passed on like any other, as the clear below does.
    ASSERT_NE(s.engineDepthBuffer, nullptr);
    EXPECT_NE(s.engineDepthBuffer->flags & kSurfaceFlagNoTexture, 0u);
    EXPECT_EQ(static_cast<RenderSurfaceRecordGLES*>(s.engineDepthBuffer)->renderbuffer, 0u);
    EXPECT_EQ(ClearAndPresent(1.0f, 1.0f, 0.0f).g, 255);
}

TEST_F(SurfaceGLES, TurningTheDepthBufferOffRewrapsTheEngineDepth)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1);
    // The same pointer is followed through three states: a real renderbuffer, a placeholder with
    // 0, and a new renderbuffer. The engine's copy of the handle must stay valid in each.
    RenderSurfaceBase* depth = Surface().engineDepthBuffer;
    ASSERT_NE(static_cast<RenderSurfaceRecordGLES*>(depth)->renderbuffer, 0u);
    Recreate(0, -1, -1, true);
    EXPECT_EQ(Surface().depthRenderbuffer, 0u);
    EXPECT_EQ(Surface().engineDepthBuffer, depth) << "same handle, now a placeholder";
    EXPECT_EQ(static_cast<RenderSurfaceRecordGLES*>(depth)->renderbuffer, 0u);
    EXPECT_EQ(ClearAndPresent(1.0f, 0.0f, 0.0f).r, 255);
    Recreate(0, -1, -1, false);
    EXPECT_EQ(static_cast<RenderSurfaceRecordGLES*>(depth)->renderbuffer, Surface().depthRenderbuffer);
}

TEST_F(SurfaceGLES, OpenGLES2WithoutPackedDepthStencilHasDepthOnly)
{
    // Installed before Start, whose last steps probe the extensions; later it would no longer
    // affect the support flags.
    SetGLExtensionOverride(&DenyPackedAndMSAA);
    Start(apiOpenGLES2, 1);
    EXPECT_TRUE(supportsDiscard);
    EXPECT_FALSE(supportsMSAA);
    EXPECT_FALSE(supportsPackedDepthStencil);
    Recreate(4, -1, -1);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_EQ(s.sampleCount, 0) << "without MSAA support the samples are dropped";
    EXPECT_EQ(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.depthFormat, 0x81A6u);
    EXPECT_EQ(AttachedName(s.screenFramebuffer, GL_DEPTH_ATTACHMENT), GLint(s.depthRenderbuffer));
    // Without the packed format only a depth buffer is made, so nothing is attached for stencil.
    EXPECT_EQ(AttachedName(s.screenFramebuffer, GL_STENCIL_ATTACHMENT), 0);
    EXPECT_EQ(ClearAndPresent(1.0f, 0.0f, 1.0f).b, 255);
}

// The reverse of the other override: it accepts every name except the discard extension, which
// separates the two features.
bool MSAAWithoutDiscard(const char* name)
{
    return std::string(name) != "GL_EXT_discard_framebuffer";
}
// Globals, so that the replacement entries in the next test can record calls without capturing
// anything.
std::vector<int> g_StorageSamples;
int g_Discards = 0;

TEST_F(SurfaceGLES, OpenGLES2MultisampleStorageNeedsOnlyMSAASupport)
{
    // A copy, not a reference: the table is process-wide and TearDown does not restore it, so the
    // test writes this back at its end.
    GLESExtensionEntries saved = GetGLESExtensionEntries();
    GetGLESExtensionEntries().storageMultisampleAPPLE = [](unsigned, int samples, unsigned, int, int) {
        g_StorageSamples.push_back(samples);
    };
    GetGLESExtensionEntries().discardFramebufferEXT = [](unsigned, int, const unsigned*) { ++g_Discards; };
    // Does nothing, so no resolved image exists and the test counts calls instead of reading
    // pixels.
    GetGLESExtensionEntries().resolveMultisampleAPPLE = [] {};
    SetGLExtensionOverride(&MSAAWithoutDiscard);
    Start(apiOpenGLES2, 1);
    ASSERT_TRUE(supportsMSAA);
    ASSERT_FALSE(supportsDiscard);
    Recreate(4, -1, -1);
    ZazavDisplaySurfaceGLES& s = Surface();
    EXPECT_NE(s.msaaFramebuffer, 0u);
    // Colour and depth both get multisampled storage without the discard
    // extension.
    EXPECT_EQ(g_StorageSamples, (std::vector<int>{4, 4}));
    SetEngineRenderTarget(s.engineColorBuffer, s.engineDepthBuffer);
    // Runs the resolve path with discard unsupported; the counter must still be 0 afterwards.
    Main().present();
    EXPECT_EQ(g_Discards, 0);
    GetGLESExtensionEntries() = saved;
    g_StorageSamples.clear();
}

TEST_F(SurfaceGLES, ReleasingSystemBuffersWithoutATargetDeletesTheDepthBuffer)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1);
    ZazavDisplaySurfaceGLES& s = Surface();
    // The name is copied because releasing sets the surface's field to 0, and GL is then asked
    // about the old name.
    const GLuint depth = s.depthRenderbuffer;
    ASSERT_TRUE(IsRenderbuffer(depth));
    // With no offscreen target the depth buffer hangs on the screen framebuffer, so it has to be
    // deleted along with it.
    ReleaseSystemBuffersGLES(&s);
    EXPECT_EQ(s.depthRenderbuffer, 0u);
    EXPECT_EQ(s.screenFramebuffer, 0u);
    EXPECT_EQ(s.screenColorRenderbuffer, 0u);
    EXPECT_FALSE(IsRenderbuffer(depth));

    // With a target, the depth buffer belongs to it and stays.
    Recreate(0, 300, 500);
    ASSERT_NE(s.targetFramebuffer, 0u);
    ReleaseSystemBuffersGLES(&s);
    EXPECT_NE(s.depthRenderbuffer, 0u);
}

TEST_F(SurfaceGLES, RecreatingKeepsTheEngineHandles)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1);
    RenderSurfaceBase* color = Surface().engineColorBuffer;
    RenderSurfaceBase* depth = Surface().engineDepthBuffer;
    // A smaller target, then MSAA at the drawable's size: both re-wrap.
    Recreate(0, 200, 300);
    EXPECT_EQ(Surface().engineColorBuffer, color);
    EXPECT_EQ(Surface().engineDepthBuffer, depth);
    // Read through the pointer taken before the change: 200 here and 750 after the next recreation
    // show that the record behind the handle was updated in place.
    EXPECT_EQ(color->width, 200);
    Recreate(4, -1, -1);
    EXPECT_EQ(Surface().engineColorBuffer, color);
    EXPECT_EQ(Surface().engineDepthBuffer, depth);
    EXPECT_EQ(color->width, 750);
    EXPECT_EQ(color->samples, 4);
    // The registered framebuffers survived the re-wraps: frames still land.
    EXPECT_EQ(ClearAndPresent(0.0f, 1.0f, 1.0f).g, 255);
    // Back to drawing straight into the screen framebuffer, the shape the test began with.
    Recreate(0, -1, -1);
    EXPECT_EQ(ClearAndPresent(1.0f, 0.0f, 0.0f).r, 255);
}

int g_Captured[4] = {};
// Cleared by the capture hook alone, so a false value after a present shows that the capture ran.
bool g_ScreenshotPending = false;

TEST_F(SurfaceGLES, APendingScreenshotReadsTheResolvedTargetBeforeTheBlit)
{
    Start(apiOpenGLES3, 2);
    ScreenshotHooks hooks;
    hooks.pending = [] { return g_ScreenshotPending; };
    hooks.capture = [] {
        uint8_t pixel[4] = {};
        // Reads from whichever framebuffer is bound when the hook is called. A multisampled one
        // cannot be read with glReadPixels, so the resolve must come first.
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        for (int i = 0; i < 4; ++i)
            g_Captured[i] = pixel[i];
        g_ScreenshotPending = false;
    };
    SetScreenshotHooks(hooks);
    Recreate(4, 300, 500);
    g_ScreenshotPending = true;
    ClearAndPresent(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(g_ScreenshotPending) << "not allowed yet: the request waits";
    g_ScreenshotPending = true;
    Surface().screenshotAllowed = 1;
    ClearAndPresent(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(g_ScreenshotPending);
    EXPECT_EQ(g_Captured[1], 255);
    EXPECT_EQ(g_Captured[0], 0);
    // TearDown does not reset these hooks, so the test removes them itself.
    SetScreenshotHooks(ScreenshotHooks());
}

TEST_F(SurfaceGLES, AnOffscreenTargetWithoutSystemBuffersIsAnAssertion)
{
    Start(apiOpenGLES3, 2);
    SetAssertionHandler(&RecordAssertion);
    Recreate(0, 300, 500);
    ZazavDisplaySurfaceGLES& s = Surface();
    // Only the depth half of the pair is removed, as the assertion demands both. The pointer is
    // cleared too, because the check looks for null and the display teardown must not meet a
    // destroyed buffer.
    DestroyEngineSurface(s.systemDepthBuffer);
    s.systemDepthBuffer = nullptr;
    const int blits = GetDisplaySurfaceHookCounts().blits;
    PreparePresentGLES(&s);
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
    // The recording handler let the call carry on after the assertion, and it still must not have
    // blitted.
    EXPECT_EQ(GetDisplaySurfaceHookCounts().blits, blits);
}

TEST_F(SurfaceGLES, ASecondaryScreenGetsASurfaceOfItsOwnContext)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, -1, -1);
    std::shared_ptr<HostScreen> external = ConnectHostScreen(640, 360, 2.0);
    // The size counts pixels: 640 x 360 at a scale of 2 gives 1280 x 720.
    int width = 0, height = 0;
    GetDisplayRenderingSize(external.get(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    ZazavDisplaySurfaceGLES* s = DisplayManager::Instance().display(external)->surfaceGLES();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->screenFramebuffer, 0u);
    EXPECT_NE(s->glContext, Surface().glContext);
    // A shared group lets both contexts use the same textures and renderbuffers. Framebuffer
    // objects are not shared between contexts, so each surface needs its own.
    EXPECT_EQ(s->glContext->sharegroup(), Surface().glContext->sharegroup());
    EXPECT_EQ(CurrentContext(), Surface().glContext) << "activation leaves the main context current";
    // Goes through the manager rather than Main(), so both displays present, once each.
    DisplayManager::Instance().present();
    EXPECT_EQ(s->glLayer->PresentCount(), 1);
    EXPECT_EQ(s->glLayer->FrameWidth(), 1280);
    EXPECT_EQ(Surface().glLayer->PresentCount(), 1);
    DisconnectHostScreen(external);
    EXPECT_EQ(DisplayCount(), 1);
}

TEST_F(SurfaceGLES, FeatureProbeRefusesMetal)
{
    Start(apiOpenGLES3, 2);
    SetAssertionHandler(&RecordAssertion);
    // Changed only now: Start had to succeed with OpenGL ES, and the second probe below then reads
    // Metal from SelectedAPI.
    g_Api = apiMetal;
    InitRenderingGLES();
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "api == apiOpenGLES2 || api == apiOpenGLES3");
}

TEST_F(SurfaceGLES, MainSurfaceChangeReportsTheEngineColourSize)
{
    Start(apiOpenGLES3, 2);
    Recreate(0, 320, 480);
    MainSurfaceChanged(Surface().engineColorBuffer, Surface().engineDepthBuffer);
    // The reported size is that of the 320 x 480 colour buffer, not the screen's 750 x 1334.
    EXPECT_EQ(GetIOSScreenState().reportedWidth, 320);
    EXPECT_EQ(GetIOSScreenState().reportedHeight, 480);
    // The same call also makes the buffer the device's active colour target.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), Surface().engineColorBuffer);
}
} // namespace
