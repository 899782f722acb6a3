// The delegate's life cycle on the sample data, driven vsync by vsync in a
// child per boot: pausing on resign by the background behaviour, a pause
// that predates the resign, scripts' quit with and without a handler, and a
// build that asks only for Metal on a device without it.

#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
// Each test boots the shell in a child process, sends it application events and ticks vsyncs by
// hand, and the parent then judges the child's exit status and output. The lambda's return value
// is that status, so a clean run returns 0 or the leak check's result, and 7 marks a point that
// must not be reached. Flags such as playerReady and appInactive and the list of notices belong to
// the whole process, which is why a boot gets a child of its own.
class ShellLifeCycle : public testing::Test
{
protected:
    // A fatal assertion in SetUp keeps googletest from running the test body, so nothing boots on
    // a half-made sandbox.
    void SetUp() override { ASSERT_TRUE(MakeBootSandbox(m_Sandbox)); }
    // googletest builds a new fixture for each test, so a test has its own folder, but the four
    // children of the behaviour test share one.
    ScratchFolder m_Sandbox{"zz-shell"};
};

// A global because the counter is fed by a plain function registered by address, which cannot
// capture a local of the test. It is read in the child, where the increments happen.
int g_Quits = 0;
void CountQuit()
{
    ++g_Quits;
}
} // namespace

TEST_F(ShellLifeCycle, ResignPausesOnlyForBackgroundBehaviourZeroOrOne)
{
    // Two values that pause and two that do not, each in a new child, so that a pause or notice
    // left by one value cannot reach the next.
    for (int behaviour : {0, 1, 2, -1})
    {
        ChildResult r = RunInChild([&] {
            ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
            CHILD_CHECK(playerReady);
            CHILD_CHECK(IsGfxDevicePresent());
            // Set after the boot, so that it wins over what the boot loaded, and before the resign
            // it has to govern.
            GetPlayerSettings().iosAppInBackgroundBehavior = behaviour;
            UIApplication& app = UIApplication::sharedApplication();
            // The counts below are exact, so notices recorded during the boot must not be among
            // them.
            ShellNotices().clear();
            app.SendWillResignActive();
            // For behaviour 1 this is true and one OnApplicationPause(true) is expected; for 2 it
            // is false and none is. The focus notice is expected once either way.
            const bool pauses = behaviour == 0 || behaviour == 1;
            CHILD_CHECK(appInactive);
            CHILD_CHECK(CountNotices("OnApplicationFocus", false) == 1);
            // The extra frame delivered the queued notice; the pause sent none.
            CHILD_CHECK(CountNotices("OnApplicationPause", true) == (pauses ? 1 : 0));
            CHILD_CHECK(PlayerIsPaused() == pauses);
            Ticks(6); // inactive: nothing renders
            // The same count as before the six vsyncs: an inactive shell must not repeat the pause
            // notice.
            CHILD_CHECK(CountNotices("OnApplicationPause", true) == (pauses ? 1 : 0));
            app.SendDidBecomeActive();
            CHILD_CHECK(!PlayerIsPaused());
            // Activation lifts the pause at once, but its notice waits for a frame, so the count
            // is still 0 for all four behaviours.
            CHILD_CHECK(CountNotices("OnApplicationPause", false) == 0);
            Ticks(2); // the next frame tells the scene
            CHILD_CHECK(CountNotices("OnApplicationPause", false) == (pauses ? 1 : 0));
            // Resuming must not add a second pause notice to the one from the resign.
            CHILD_CHECK(CountNotices("OnApplicationPause", true) == (pauses ? 1 : 0));
            CHILD_CHECK(shell.snapshotView() == nullptr);
            app.SendWillTerminate();
            return ChildLeakCheck();
        });
        // The message carries the behaviour because a bare status would not tell which pass of the
        // loop failed.
        EXPECT_EQ(r.status, 0) << "behaviour " << behaviour << "\n" << r.output;
    }
}

// The snapshot is a view in front of the root view while inactive, gone
// again after activation; the foreground re-creates a surface whose size
// no longer fits; the unload request takes the engine's views away.
TEST_F(ShellLifeCycle, SnapshotForegroundAndUnloadChangeTheViews)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        UIApplication& app = UIApplication::sharedApplication();
        GetPlayerSettings().iosAppInBackgroundBehavior = 0;
        app.SendWillResignActive();
        Ticks(1);
        // Holding a reference keeps the view alive after the shell drops it, so the later search
        // by pointer cannot match another view at a reused address.
        const std::shared_ptr<UIView> snapshot = shell.snapshotView();
        CHILD_CHECK(snapshot != nullptr);
        // A reference to the live list, not a copy, so the same name shows the snapshot present
        // now and gone after activation.
        const auto& inRoot = shell.rootView()->subviews;
        CHILD_CHECK(std::count(inRoot.begin(), inRoot.end(), snapshot) == 1);
        app.SendDidBecomeActive();
        Ticks(1);
        CHILD_CHECK(shell.snapshotView() == nullptr);
        CHILD_CHECK(std::count(inRoot.begin(), inRoot.end(), snapshot) == 0);

        const ZazavDisplaySurfaceBase* surface = shell.mainDisplay()->surface();
        CHILD_CHECK(surface != nullptr && surface->renderWidth == 750);
        // Half of 750 x 1334 on both sides, so the surface checked just above no longer fits when
        // the foreground comes.
        SetReportedScreenSize(375, 667);
        app.SendDidEnterBackground();
        app.SendWillEnterForeground();
        // The surface is asked for again instead of read through the earlier pointer, so the check
        // holds whether the re-creation keeps the object or replaces it.
        CHILD_CHECK(shell.mainDisplay()->surface()->renderWidth == 375);
        CHILD_CHECK(shell.mainDisplay()->surface()->renderHeight == 667);
        SetReportedScreenSize(750, 1334);
        app.SendWillEnterForeground();
        Ticks(2);

        // Taken before the unload so that the window can still be inspected once the engine's
        // views are out of it.
        std::shared_ptr<UIWindow> window = shell.mainDisplay()->window();
        CHILD_CHECK(window->rootViewController == shell.rootViewController());
        RemoveEngineViews();
        CHILD_CHECK(window->rootViewController == nullptr);
        const auto& inWindow = window->subviews;
        CHILD_CHECK(std::count(inWindow.begin(), inWindow.end(), shell.rootView()) == 0);
        CHILD_CHECK(shell.zazavDisplayLink() == nullptr);
        CHILD_CHECK(!playerReady);
        // Termination must also get through after an unload, with no display link left and
        // playerReady already false.
        app.SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ShellLifeCycle, PausedBeforeResignStaysPausedWithoutNotices)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        shell.setPaused(true);
        // No tick comes before this check: setPaused(true) sends its notice directly, unlike a
        // resume by activation, which waits for a frame.
        CHILD_CHECK(CountNotices("OnApplicationPause", true) == 1);
        ShellNotices().clear();
        UIApplication& app = UIApplication::sharedApplication();
        app.SendWillResignActive();
        app.SendDidBecomeActive();
        // A wrong resume notice would only show up with a frame, so frames must run before the
        // notices are counted.
        Ticks(4);
        CHILD_CHECK(shell.paused());
        CHILD_CHECK(CountNotices("OnApplicationPause", true) + CountNotices("OnApplicationPause", false) == 0);
        app.SendWillTerminate();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ShellLifeCycle, QuitWithAHandlerShutsDownOnce)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), 4);
        int handled = 0;
        shell.quitHandler = [&] { ++handled; };
        // Counts the player's shut-downs from inside, apart from the handler's own count, so a
        // second shut-down would show as 2.
        GetGlobalCallbacks().playerQuit.Register(&CountQuit);
        GetInputManager().QuitApplication();
        Ticks(2);
        // The quit is only requested above and carried out by the ticks; two vsyncs must still
        // call the handler once.
        CHILD_CHECK(handled == 1);
        CHILD_CHECK(PlayerIsShutDown() && appInactive);
        CHILD_CHECK(g_Quits == 1);
        // Activation after the quit renders nothing; termination does not
        // shut the player down a second time.
        UIApplication::sharedApplication().SendDidBecomeActive();
        Ticks(4);
        UIApplication::sharedApplication().SendWillTerminate();
        CHILD_CHECK(g_Quits == 1);
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // The log must hold one termination line, the one for the explicit send, so the quit itself
    // may not go through applicationWillTerminate.
    EXPECT_EQ(CountOccurrences(r.output, "-> applicationWillTerminate()"), 1u);
}

TEST_F(ShellLifeCycle, QuitWithoutAHandlerEndsTheProcessThatFrame)
{
    ChildResult r = RunInChild([&] {
        BootShellInChild(m_Sandbox.Path(), 4);
        GetInputManager().QuitApplication();
        Ticks(2);
        std::puts("still running");
        // Reached only if the process outlives the quit; 7 differs from the 0 expected of a
        // process that ended itself.
        return 7;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("still running"), std::string::npos);
}

TEST_F(ShellLifeCycle, MetalOnlyBuildWithoutMetalFailsTheGraphicsStart)
{
    ChildResult r = RunInChild([&] {
        const int32_t metal[] = {16};
        // The override must be in place before the boot, since the graphics start during the boot
        // is what it steers.
        SetBuildGraphicsAPIsOverride(metal, 1);
        BootShellInChild(m_Sandbox.Path(), 2);
        return 7;
    });
    // Status 1 means the process ended inside the boot; had the boot returned, the child would
    // have answered 7.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("   gfx device intialization failed\n"), std::string::npos) << r.output;
}

TEST_F(ShellLifeCycle, AHeadlessFrameStepRendersNothingAndTheNextRendersAgain)
{
    ChildResult r = RunInChild([&] {
        BootShellInChild(m_Sandbox.Path(), 4);
        // The player loop's hooks read the pass flag: off for a headless step.
        PlayerFrameStep(true);
        CHILD_CHECK(IsBatchMode() && !GetRenderThisPassFlag());
        PlayerFrameStep(false);
        // Both flags must flip back, so a headless step may not leave batch mode on for the step
        // after it.
        CHILD_CHECK(!IsBatchMode() && GetRenderThisPassFlag());
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
