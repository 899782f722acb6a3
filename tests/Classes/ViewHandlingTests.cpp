// Views, root view controllers and orientation without a booted engine:
// the orientation arithmetic, the controllers' masks, requests applied by
// the per-frame check, forced orientation, the rotation handlers on both
// sides of iOS 8.0, and the status-bar settings.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/LifeCycleListener.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ZazavViewControllerBaseiOS.h"
#include "Classes/ZazavAppController.h"
#include "Classes/Zazav/DisplayManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UIViewController.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// At file level because the handler is a plain function. Tests compare the whole list, so an
// unexpected extra assertion fails them too.
std::vector<std::string> g_ViewAssertions;
void RecordViewAssertion(const char* text, const char*, int)
{
    g_ViewAssertions.push_back(text);
}

CGAffineTransform Degrees(double d)
{
    return CGAffineTransformMakeRotation(d * M_PI / 180.0);
}

TEST(OrientationSupport, OrientationAfterTransformTurnsByQuarterTurns)
{
    struct Case
    {
        double degrees;
        // Entry o - 1 is the result for orientation o. At 90 degrees 1 becomes 3, 3 becomes 2, 2
        // becomes 4 and 4 becomes 1, so four quarter turns come back to the start; the -90 row
        // runs the same ring backwards.
        int after[4]; // of 1, 2, 3, 4
    };
    const Case cases[] = {
        {90, {3, 4, 2, 1}}, {-90, {4, 3, 1, 2}}, {180, {2, 1, 4, 3}}, {-180, {2, 1, 4, 3}}, {0, {1, 2, 3, 4}},
        {90.4, {3, 4, 2, 1}}, // rounded to whole degrees
    };
    for (const Case& c : cases)
        for (int o = 1; o <= 4; o++)
            EXPECT_EQ(OrientationAfterTransform(o, Degrees(c.degrees)), c.after[o - 1]) << c.degrees << " from " << o;
    // The transform between two orientations lands on the second.
    for (int from = 1; from <= 4; from++)
        for (int to = 1; to <= 4; to++)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to)
                << from << "->" << to;
}

TEST(OrientationSupport, UnknownCodesAndOddAnglesAreReported)
{
    testing::internal::CaptureStdout();
    // 0 is outside 1 to 4, so no turn applies: the code comes back unchanged and the angle is
    // printed.
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(90)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(0)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no angle, nothing to handle";

    g_ViewAssertions.clear();
    // 45 degrees is no quarter turn. The handler records the failed check, and the call still
    // returns the orientation it was given.
    SetAssertionHandler(&RecordViewAssertion);
    EXPECT_EQ(OrientationAfterTransform(1, Degrees(45)), 1);
    SetAssertionHandler(nullptr);
    ASSERT_EQ(g_ViewAssertions.size(), 1u);
    EXPECT_EQ(g_ViewAssertions[0], "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    // Values above 4 become 1, while 0 passes through and is not raised to 1.
    EXPECT_EQ(ClampOrientation(5), 1);
    EXPECT_EQ(ClampOrientation(4), 4);
    EXPECT_EQ(ClampOrientation(0), 0);
}

TEST(OrientationSupport, ApplyingAnOrientationSwapsTheBounds)
{
    // The version flag is process-wide, so it is saved here and put back after both passes. The
    // two passes expect the same sizes.
    const bool was = ios80OrLater;
    for (bool ios8 : {true, false})
    {
        ios80OrLater = ios8;
        UIViewController controller;
        controller.interfaceOrientation = 1;
        UIView view;
        view.frameSize = {375, 667};
        // From 1 to 3 is a quarter turn, so 375x667 becomes 667x375.
        ApplyOrientationToView(controller, view, 3);
        EXPECT_NEAR(view.frameSize.width, 667, 1e-9);
        EXPECT_NEAR(view.frameSize.height, 375, 1e-9);
        // b is the sine of the angle, 1 at 90 degrees.
        EXPECT_NEAR(view.transform.b, 1.0, 1e-12) << "a quarter turn";
        // Turning on to upside down keeps the swapped size: from 3 it is
        // another quarter turn.
        ApplyOrientationToView(controller, view, 2);
        EXPECT_NEAR(view.frameSize.width, 375, 1e-9);
        // From 2 to 1 is a half turn, which leaves width and height as they are.
        ApplyOrientationToView(controller, view, 1);
        EXPECT_NEAR(view.frameSize.width, 375, 1e-9);
        EXPECT_NEAR(view.frameSize.height, 667, 1e-9);
    }
    ios80OrLater = was;
}

// A delegate with a window and a game view but no engine.
class ViewTestController final : public ZazavAppController
{
public:
    // Fills in the window and the game view, which the tests need before createUI can build
    // controllers around them. Sizes are in points, at a scale of 2.
    void Prepare()
    {
        _window = std::make_shared<UIWindow>();
        _window->frameSize = {375, 667};
        _zazavView = ZazavView::initWithFrame(CGSize{375, 667}, 2.0);
    }
    const std::shared_ptr<UIViewController>& root() const { return _rootController; }
    int repaints = 0;
    // Counts the request in place of the base class's repaint, as no engine runs to draw.
    void repaint() override { ++repaints; }
};

// Resets the shell, screen, method-table and status-bar state both before and after a test, since
// all of it is shared by the process. A test normally calls StartWith and then works on the root
// controller it produced.
class ViewHandling : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellState();
        // Tests run as iOS 8 or later by default. One that wants the older path clears the flag
        // before it creates a controller, because creating one installs the rotation handlers for
        // the version.
        ios70OrLater = ios80OrLater = true;
        // Forgets handlers installed by earlier tests, so HostMethodChanges counts from a known
        // start.
        HostResetMethodTable();
        ResetStatusBarSettings();
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
        g_ViewAssertions.clear();
        SetAssertionHandler(&RecordViewAssertion);
        app = std::make_shared<ViewTestController>();
        app->init();
        app->Prepare();
        UIApplication::sharedApplication().setDelegate(app);
        // Names are appended in the order they are posted, so a test can check sequence as well as
        // presence. The callback captures the fixture, which is why TearDown removes the
        // observers.
        for (const char* name : {kZazavInterfaceWillChangeOrientation, kZazavInterfaceDidChangeOrientation,
                                 kZazavViewWillAppear})
            NSNotificationCenter::defaultCenter().addObserver(
                observer, [this](const NSNotification& n) { posted.push_back(n.name); }, name);
    }
    void TearDown() override
    {
        HideActivityIndicator();
        HideSplashScreen();
        UIApplication::sharedApplication().setDelegate(nullptr);
        NSNotificationCenter::defaultCenter().RemoveAll();
        SetAssertionHandler(nullptr);
        SetScreenManager(nullptr);
        ResetIOSScreenState();
        HostResetMethodTable();
        ResetStatusBarSettings();
        ResetShellState();
    }
    // Start-up with these enabled orientations (bit o-1) and request.
    void StartWith(unsigned enabled, int requested)
    {
        // Enabled bits count from 0: 15 allows all four orientations and 4 | 8 allows 3 and 4. A
        // request of 1 to 4 is fixed, 5 asks for automatic rotation. The screen manager must know
        // both before createUI picks the root controller.
        ApplyStartupOrientationToScreenManager(enabled, requested);
        app->createUI();
    }
    std::shared_ptr<ViewTestController> app;
    std::shared_ptr<NSObject> observer = std::make_shared<NSObject>();
    std::vector<std::string> posted;
};

TEST_F(ViewHandling, ControllersAnswerTheirMasks)
{
    for (int o = 1; o <= 4; o++)
    {
        std::shared_ptr<UIViewController> c = app->createZazavViewControllerForOrientation(o);
        ASSERT_TRUE(c);
        // A controller's mask uses bit o, one place higher than the enabled bits: orientation 3
        // answers 8.
        EXPECT_EQ(c->supportedInterfaceOrientations(), 1u << o);
        EXPECT_TRUE(c->shouldAutorotate());
    }
    EXPECT_EQ(app->createZazavViewControllerForOrientation(5), nullptr);
    EXPECT_EQ(g_ViewAssertions, std::vector<std::string>{"bad UIInterfaceOrientation provided"});

    // Landscape both ways enabled, automatic rotation requested.
    ApplyStartupOrientationToScreenManager(4 | 8, 5);
    std::shared_ptr<UIViewController> autorotating = app->createAutorotatingZazavViewController();
    // Enabled bits 4 | 8 for orientations 3 and 4 come out as 8 | 16, each moved up one place.
    EXPECT_EQ(autorotating->supportedInterfaceOrientations(), 8u | 16u);
    g_ViewAssertions.clear();
    OrientationRequestApplied();
    // A fixed request ends automatic rotation, so asking the autorotating controller for its mask
    // now breaks its precondition. The assertion is recorded, and the mask stays the same.
    GetScreenManager().RequestOrientation(1);
    EXPECT_EQ(autorotating->supportedInterfaceOrientations(), 8u | 16u) << "still answers";
    EXPECT_EQ(g_ViewAssertions,
              std::vector<std::string>{"ZazavDefaultViewController should be used only if zazav is set to autorotate"});
}

TEST_F(ViewHandling, StartUpPicksTheRequestedControllerAndItsOrientation)
{
    StartWith(15, 3);
    EXPECT_EQ(std::string(app->root()->ClassName()), "ZazavLandscapeRightOnlyViewController");
    // The request for 3 chose the controller, but the interface orientation stays 1 until a
    // rotation happens.
    EXPECT_EQ(app->interfaceOrientation(), 1) << "the controller's interface orientation, before any rotation";
    EXPECT_EQ(app->root()->view, app->rootView());
    EXPECT_EQ(app->rootView(), std::static_pointer_cast<UIView>(app->zazavView()));
    EXPECT_EQ(app->zazavView()->autoresizingMask, 18u);
    EXPECT_TRUE(app->root()->wantsFullScreenLayout);
    EXPECT_TRUE(app->window()->keyWindow);
    // Start-up leaves animations off; the end of a rotation turns them on again.
    EXPECT_FALSE(UIViewAreAnimationsEnabled());
    EXPECT_TRUE(g_ViewAssertions.empty());
}

TEST_F(ViewHandling, RequestsAreAppliedByThePerFrameCheck)
{
    StartWith(15, 5);
    // Slot 0 holds the autorotating controller, slots 1 to 4 the fixed ones.
    ASSERT_EQ(app->root(), app->viewControllerForOrientation(0));
    // Automatic rotation while the autorotating controller is root: the
    // request is only cleared.
    const int attempts = UIViewController::AttemptRotationCount();
    app->checkOrientationRequest();
    EXPECT_FALSE(OrientationRequestPending());
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(0));
    EXPECT_EQ(UIViewController::AttemptRotationCount(), attempts);

    // A fixed request, then automatic rotation again.
    GetScreenManager().RequestOrientation(4);
    app->checkOrientationRequest();
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(4));
    // Window and delegate must agree on the root after the switch.
    EXPECT_EQ(app->window()->rootViewController, app->root());
    EXPECT_EQ(app->interfaceOrientation(), 4);
    EXPECT_EQ(UIApplicationStatusBarOrientation(), 4);
    // Depth 0 shows that the transaction opened around the switch was also committed.
    EXPECT_EQ(CATransactionDepth(), 0);
    EXPECT_EQ(app->viewControllerForOrientation(1), nullptr) << "made on first use only";
    EXPECT_FALSE(app->viewControllerForOrientation(0)->view) << "the old controller gave up the view";
    EXPECT_EQ(app->root()->view, app->rootView());

    GetScreenManager().RequestOrientation(5);
    app->checkOrientationRequest();
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(0));
    // This time the root really changed from fixed to autorotating, so the system is asked once to
    // rotate. The first check in this test found the right root in place and did not ask.
    EXPECT_EQ(UIViewController::AttemptRotationCount(), attempts + 1);

    // A fixed request above 4 is portrait.
    OrientationRequestApplied();
    GetScreenManager().RequestOrientation(1);
    app->checkOrientationRequest();
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(1));
}

TEST_F(ViewHandling, ForcedOrientationSkipsOnlyAFixedControllerAlreadyThere)
{
    StartWith(15, 5);
    // Records portrait without changing the root, so the call below asks for an orientation the
    // app already has.
    app->updateAppOrientation(1);
    // The same orientation under the autorotating root still switches.
    app->orientInterface(1);
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(1));
    // A switch of controllers commits a transaction, so an unchanged count proves that the second
    // call returned without one.
    const int commits = CATransactionCommits();
    app->orientInterface(1);
    EXPECT_EQ(CATransactionCommits(), commits) << "already fixed in portrait";
    EXPECT_EQ(app->root(), app->viewControllerForOrientation(1));
}

TEST_F(ViewHandling, SystemRotationsFromIOS8PostNoOrientationNotifications)
{
    StartWith(15, 5);
    std::shared_ptr<UIViewController> root = app->root();
    app->updateAppOrientation(1);
    // Start-up may have posted names of its own; drop them so that the list shows the rotation
    // alone.
    posted.clear();
    HostRotateInterface(*root, 3, CGSize{667, 375}, true);
    EXPECT_EQ(app->interfaceOrientation(), 3);
    EXPECT_EQ(app->zazavView()->contentOrientation(), 3);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(root->baseRotationCalls, 1) << "the system's own handler still runs";
    EXPECT_TRUE(UIViewAreAnimationsEnabled()) << "the completion switched animations on";
    EXPECT_TRUE(app->zazavView()->needsLayout) << "the completion asks for a layout";
    // The layout pass fulfils the request made by the completion and clears the mark.
    HostLayoutPass();
    EXPECT_FALSE(app->zazavView()->needsLayout);

    // An orientation the controller does not support: nothing changes, even
    // when the system calls the handler anyway.
    OrientationRequestApplied();
    // Narrows the allowed set to landscape while the same controller stays root, so portrait is no
    // longer in its mask.
    ApplyStartupOrientationToScreenManager(4 | 8, 5);
    root->interfaceOrientation = 3;
    UIViewControllerTransitionCoordinator c;
    // Leads from 3 to 1, the portrait just ruled out. Calling the handler directly gets past any
    // check the host's own rotation makes.
    c.targetTransform = TransformBetweenOrientations(3, 1);
    root->viewWillTransitionToSize(CGSize{375, 667}, &c);
    c.Finish();
    EXPECT_EQ(app->interfaceOrientation(), 3);
    // The handler added nothing to run alongside the transition, so Finish had nothing of the
    // app's to change.
    EXPECT_EQ(c.alongsideCount, 0);
}

TEST_F(ViewHandling, SystemRotationsBeforeIOS8PostBothNotifications)
{
    // Must come before StartWith, since creating the controllers decides which handlers are
    // installed.
    ios80OrLater = false;
    StartWith(15, 5);
    std::shared_ptr<UIViewController> root = app->root();
    posted.clear();
    HostRotateInterface(*root, 4, CGSize{667, 375}, false);
    // The whole list is compared, so the order counts: the will notification first, then the did
    // notification.
    EXPECT_EQ(posted, (std::vector<std::string>{kZazavInterfaceWillChangeOrientation,
                                                kZazavInterfaceDidChangeOrientation}));
    EXPECT_EQ(app->interfaceOrientation(), 4);
    // The older path has two handlers, one before and one after the rotation, and each passes on
    // to the system's own. From iOS 8.0 the single transition handler gives 1.
    EXPECT_EQ(root->baseRotationCalls, 2);
}

TEST_F(ViewHandling, RotationHandlersInstallOnce)
{
    app->createZazavViewControllerForOrientation(1);
    // The count covers the class hierarchy: the handler goes into the shared base class, so the
    // first controller made installs it for the others.
    EXPECT_EQ(HostMethodChanges(), 1) << "from iOS 8.0 only the transition handler";
    for (int o = 1; o <= 4; o++)
        app->createZazavViewControllerForOrientation(o);
    app->createAutorotatingZazavViewController();
    EXPECT_EQ(HostMethodChanges(), 1) << "a later init installs nothing new";
    // Looked up through a leaf class but found on its base. The type encoding has to equal that of
    // the UIKit method it overrides.
    const HostMethod* m = HostGetInstanceMethod("ZazavLandscapeLeftOnlyViewController", kSelWillTransition);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owner, "ZazavViewControllerBase");
    EXPECT_EQ(m->types, HostGetInstanceMethod("UIViewController", kSelWillTransition)->types);
}

TEST_F(ViewHandling, FixedControllersTellTheDelegateWhenTheyAppear)
{
    std::shared_ptr<UIViewController> c = app->createZazavViewControllerForOrientation(2);
    // No StartWith here: the controller is not the root, and its appearance alone moves the app's
    // orientation to 2.
    c->viewWillAppear(false);
    EXPECT_EQ(app->interfaceOrientation(), 2);
    EXPECT_EQ(posted, std::vector<std::string>{kZazavViewWillAppear});
}

class StatusBar : public ViewHandling
{
protected:
    void TearDown() override
    {
        // The sandbox path and the loaded property list go back to their defaults before the base
        // class resets the rest.
        SetSandboxRoot(nullptr);
        ReloadInfoPlist();
        ViewHandling::TearDown();
    }
    // Replaces the bundle's Info.plist and makes the shell see it. On later calls mkdir finds the
    // folder in place and changes nothing. The stream is a temporary, closed at the end of its
    // statement, so the file is complete before the reload.
    void WritePlist(const std::string& json)
    {
        const std::string bundle = folder.Path() + "/Zazav.app";
        mkdir(bundle.c_str(), 0755);
        std::ofstream(bundle + "/Info.plist") << json;
        SetSandboxRoot(folder.Path().c_str());
        ReloadInfoPlist();
        // The status-bar settings are remembered apart from the property list, so reloading the
        // list alone would not refresh them.
        ResetStatusBarSettings();
    }
    ScratchFolder folder{"zz-status-bar"};
};

TEST_F(StatusBar, HiddenUnlessSaidOtherwiseAndLightOnBlackStyles)
{
    struct Case
    {
        const char* plist;
        bool hidden;
        int style;
    };
    // A missing hidden key counts as hidden and a missing style as 0. Both black styles map to 1.
    const Case cases[] = {
        {"{}", true, 0},
        {R"({"UIStatusBarHidden": false, "UIStatusBarStyle": "UIStatusBarStyleBlackTranslucent"})", false, 1},
        {R"({"UIStatusBarHidden": true, "UIStatusBarStyle": "UIStatusBarStyleBlackOpaque"})", true, 1},
        {R"({"UIStatusBarStyle": "UIStatusBarStyleDefault"})", true, 0},
    };
    ZazavViewControllerBase controller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plist);
        WritePlist(c.plist);
        EXPECT_EQ(controller.prefersStatusBarHidden(), c.hidden);
        EXPECT_EQ(controller.preferredStatusBarStyle(), c.style);
    }
    // Read once per process: a changed file is not seen again.
    WritePlist("{}");
    // This query also fixes the remembered value that the check after the file change relies on.
    EXPECT_TRUE(controller.prefersStatusBarHidden());
    ReloadInfoPlist();
    // Written directly, because WritePlist would also reset the remembered settings and hide what
    // is being tested.
    std::ofstream(folder.Path() + "/Zazav.app/Info.plist") << R"({"UIStatusBarHidden": false})";
    ReloadInfoPlist();
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}
} // namespace

namespace
{
// Adds nothing of its own; it gives these tests a suite name with the property-list writer and the
// clean-up of StatusBar.
class Indicator : public StatusBar
{
};

TEST_F(Indicator, ShownOnlyForAStyleAndOnlyOnce)
{
    struct Case
    {
        const char* plist;
        bool shown;
    };
    // A missing key and -1 both mean no indicator; style 2 is handed on unchanged.
    const Case cases[] = {
        {"{}", false},
        {R"({"Zazav_LoadingActivityIndicatorStyle": -1})", false},
        {R"({"Zazav_LoadingActivityIndicatorStyle": 2})", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plist);
        WritePlist(c.plist);
        app->createUI();
        ASSERT_TRUE(app->launchScreen());
        EXPECT_EQ(GetActivityIndicator() != nullptr, c.shown);
        if (c.shown)
        {
            EXPECT_EQ(GetActivityIndicator()->activityIndicatorViewStyle, 2);
            EXPECT_TRUE(GetActivityIndicator()->isAnimating());
            // Centred on a cover 375 points wide, at 187.5.
            EXPECT_EQ(GetActivityIndicator()->center.x, 375 / 2.0);
            // The last subview is drawn on top, so the indicator is not covered by the splash
            // picture.
            EXPECT_EQ(app->launchScreen()->subviews.back().get(), GetActivityIndicator());
            // A second call leaves the first indicator.
            ActivityIndicator* first = GetActivityIndicator();
            // Asks for style 0 while one of style 2 is showing: the call has no effect.
            ShowActivityIndicator(app->launchScreen(), 0);
            EXPECT_EQ(GetActivityIndicator(), first);
        }
        std::shared_ptr<UIView> cover = app->launchScreen();
        // The number of subviews without the indicator. Hiding must remove exactly that one, and
        // with none shown it must leave the cover as it was.
        const size_t pictures = cover->subviews.size() - (c.shown ? 1 : 0);
        HideActivityIndicator();
        EXPECT_EQ(GetActivityIndicator(), nullptr);
        EXPECT_EQ(cover->subviews.size(), pictures);
    }
}
} // namespace
