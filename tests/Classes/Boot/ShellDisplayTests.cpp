// The shell's frames through the display path on Mesa, one boot per child:
// which frames present, a rotation that changes the size, a script's
// resolution request, the run program saving chosen frames as PNGs, and the
// sample scene's lightmapped quad in a saved frame.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;

namespace
{
class ShellDisplay : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeBootSandbox(m_Sandbox)); }
    ScratchFolder m_Sandbox{"zz-shell-display"};
};

// Frames the device presented (rendered) against frames the displays showed.
struct FrameCounts
{
    int rendered, presented, layer;
};

FrameCounts Counts(ZazavAppController& shell)
{
    return FrameCounts{GetDisplaySurfaceHookCounts().presents, shell.presentedFrames,
                       shell.mainDisplay()->surfaceGLES()->glLayer->PresentCount()};
}

TEST_F(ShellDisplay, OnlyTheFramesAfterShowingTheGameArePresented)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 6);
        ZazavDisplaySurfaceGLES* s = shell.mainDisplay()->surfaceGLES();
        CHILD_CHECK(s != nullptr && s->screenshotAllowed == 1);
        CHILD_CHECK(s->screenWidth == 750 && s->screenHeight == 1334);
        CHILD_CHECK(s->engineColorBuffer != nullptr);
        const FrameCounts c = Counts(shell);
        // showGameUI's frame rendered but did not present; every later one did.
        CHILD_CHECK(c.presented > 0);
        CHILD_CHECK(c.rendered == c.presented + 1);
        CHILD_CHECK(c.layer == c.presented);
        CHILD_CHECK(!suppressPresent);
        // Start-up gave the screen manager the allowed orientations.
        CHILD_CHECK(unsigned(GetScreenManager().GetAutoRotationMask()) == GetStartupOrientation().enabledMask);
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ShellDisplay, ARotationWithASizeChangeRebuildsAndRendersAtOnce)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        ZazavView& view = *shell.zazavView();
        ZazavDisplaySurfaceGLES* s = shell.mainDisplay()->surfaceGLES();
        RenderSurfaceBase* color = s->engineColorBuffer;
        const FrameCounts before = Counts(shell);
        const int changes = GetDisplaySurfaceHookCounts().mainSurfaceChanges;
        // The view controllers (not built here) tell the view first.
        view.willRotateToOrientation(3, 1);
        view.setBounds(CGSize{667, 375});
        view.layoutSubviews();
        CHILD_CHECK(view.recreateViewPending());
        CHILD_CHECK(view.contentOrientation() == 3);
        view.didRotate();
        CHILD_CHECK(!view.recreateViewPending());
        CHILD_CHECK(s->screenWidth == 1334 && s->screenHeight == 750);
        CHILD_CHECK(s->engineColorBuffer == color && color->width == 1334);
        CHILD_CHECK(GetDisplaySurfaceHookCounts().mainSurfaceChanges == changes + 1);
        const FrameCounts after = Counts(shell);
        // Two frames at once: the re-creation's (not presented), then one shown.
        CHILD_CHECK(after.rendered == before.rendered + 2);
        CHILD_CHECK(after.presented == before.presented + 1);
        CHILD_CHECK(after.layer == before.layer + 1);
        CHILD_CHECK(s->glLayer->FrameWidth() == 1334);
        CHILD_CHECK(GetScreenManager().GetWidth() == 1334);
        CHILD_CHECK(!suppressPresent);
        // The same size again changes nothing.
        view.layoutSubviews();
        view.didRotate();
        CHILD_CHECK(Counts(shell).rendered == after.rendered);
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ShellDisplay, AScriptResolutionReachesTheMainSurfaceAtTheNextRepaint)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        // The view controllers (not built here) applied the start-up
        // orientation request and tell the view it stands in portrait.
        OrientationRequestApplied();
        shell.zazavView()->willRotateToOrientation(1, 0);
        shell.zazavView()->layoutSubviews();
        GetScreenManager().RequestResolution(1280, 720, 1, 60);
        CHILD_CHECK(GetScreenManager().GetWidth() == 750);
        Ticks(2);
        ZazavDisplaySurfaceGLES* s = shell.mainDisplay()->surfaceGLES();
        CHILD_CHECK(s->renderWidth == 720 && s->renderHeight == 1280);
        CHILD_CHECK(s->screenWidth == 750);
        CHILD_CHECK(s->targetColorTexture != 0 && s->systemColorBuffer != nullptr);
        CHILD_CHECK(GetScreenManager().GetWidth() == 720);
        const int blits = GetDisplaySurfaceHookCounts().blits;
        Ticks(2);
        CHILD_CHECK(GetDisplaySurfaceHookCounts().blits > blits);
        UIApplication::sharedApplication().SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

int RunCommand(const std::string& command, std::string* output)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        if (output != nullptr)
            *output += buffer;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

TEST_F(ShellDisplay, TheRunSavesChosenPresentedFramesAsPNG)
{
    const std::string pattern = m_Sandbox.File("frame-%d.png");
    std::string output;
    const int status = RunCommand("ZZ_SANDBOX_ROOT='" + m_Sandbox.Path() +
                                      "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" + pattern +
                                      "' ZZ_PRESENT_FRAMES=1,3 '" + ZZ_SHELL_PROGRAM + "' -frames 10",
                                  &output);
    ASSERT_EQ(status, 0) << output;
    const std::string first = m_Sandbox.File("frame-1.png"), third = m_Sandbox.File("frame-3.png");
    ASSERT_TRUE(Exists(first)) << output;
    ASSERT_TRUE(Exists(third));
    EXPECT_FALSE(Exists(m_Sandbox.File("frame-2.png")));
    std::string check;
    EXPECT_EQ(RunCommand("pngcheck '" + first + "' '" + third + "'", &check), 0) << check;
    EXPECT_NE(check.find("750x1334"), std::string::npos) << check;
}
// The pixel (x, y from the top) of a PNG as ImageMagick reads it: r, g, b.
bool PixelOfPNG(const std::string& path, int x, int y, int rgb[3])
{
    std::string text;
    if (RunCommand("convert '" + path + "' -format '%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) +
                       "}]' info:",
                   &text) != 0)
        return false;
    const size_t open = text.find('(');
    return open != std::string::npos &&
           std::sscanf(text.c_str() + open + 1, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

TEST_F(ShellDisplay, TheSampleScenesLightmappedQuadShowsItsLightmap)
{
    const std::string pattern = m_Sandbox.File("frame-%d.png");
    std::string output;
    const int status = RunCommand("ZZ_SANDBOX_ROOT='" + m_Sandbox.Path() +
                                      "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" + pattern +
                                      "' ZZ_PRESENT_FRAMES=4 '" + ZZ_SHELL_PROGRAM + "' -frames 6",
                                  &output);
    ASSERT_EQ(status, 0) << output;
    const std::string frame = m_Sandbox.File("frame-4.png");
    ASSERT_TRUE(Exists(frame)) << output;
    // The quad's centre seen by the camera (60 degrees, looking down +z):
    // half the screen's height covers distance x tan(30 degrees).
    const int width = 750, height = 1334;
    const float distance = kSampleQuadPosition.z - kSampleCameraPosition.z;
    const float halfHeight = distance * std::tan(3.14159265f / 6.0f);
    const int x = width / 2 + int(kSampleQuadPosition.x / halfHeight * height / 2);
    const int y = height / 2 - int(kSampleQuadPosition.y / halfHeight * height / 2);
    int rgb[3] = {};
    ASSERT_TRUE(PixelOfPNG(frame, x, y, rgb));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(rgb[c], kSampleLightmapColor[c], 3) << "channel " << c << " at " << x << "," << y;
    EXPECT_NE(rgb[0], int(kSampleUnlitQuadColor[0] * 255)) << "drawn without its lightmap";
}
} // namespace
