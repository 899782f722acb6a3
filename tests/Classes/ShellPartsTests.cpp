// The shell's pieces without a booted engine: frame pacing, the extra input
// pass, the rendering-API choice, opened URLs and the listener protocols,
// render plug-in delegates, and the delegate-class overrides.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"

namespace
{
// Filled by the handler below, which is a plain function and so can't reach the fixture. The
// rendering choice also empties it between its rows.
std::vector<std::string> g_Assertions;
void RecordAssertion(const char* text, const char*, int)
{
    g_Assertions.push_back(text);
}

// Gives each test an initialised controller that is the application's delegate, but runs no
// launch, so there is no display link until a test creates one. The shell's state and the
// overrides are process-wide and are put back in TearDown.
class ShellParts : public testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a value that the environment already has.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // The state and the profile are reset before the controller is made, so its init doesn't
        // see what an earlier test left.
        ResetShellState();
        SetDeviceProfile(DeviceProfile());
        HostRunLoop::main().Reset();
        g_Assertions.clear();
        SetAssertionHandler(&RecordAssertion);
        m_Controller = std::make_shared<ZazavAppController>();
        m_Controller->init();
        UIApplication::sharedApplication().setDelegate(m_Controller);
    }
    void TearDown() override
    {
        // The link goes while the controller still exists and before the run loop is reset.
        m_Controller->destroyDisplayLink();
        UIApplication::sharedApplication().setDelegate(nullptr);
        NSNotificationCenter::defaultCenter().RemoveAll();
        SetBuildGraphicsAPIsOverride(nullptr, 0);
        SetProcessorCountOverride(0);
        SetAssertionHandler(nullptr);
        SetTargetFrameRateValue(-1);
        HostRunLoop::main().Reset();
        ResetShellState();
        SetDeviceProfile(DeviceProfile());
    }
    std::shared_ptr<ZazavAppController> m_Controller;
};
} // namespace

TEST_F(ShellParts, FrameIntervalFromTheTargetRate)
{
    SetTargetFrameRateValue(0);
    m_Controller->createDisplayLink();
    auto link = m_Controller->zazavDisplayLink();
    EXPECT_EQ(link->frameInterval, 2) << "0 is clamped to 30 at creation";
    m_Controller->callbackFramerateChange(0);
    EXPECT_EQ(link->frameInterval, 1) << "a later 0 is not clamped";
    // The interval is 60 divided by the rate in whole numbers, and at least 1. So 45 gives 1, 25
    // gives 2 and 15 gives 4, while 120 gives 0 and -5 a negative number, both raised to 1. The
    // link is changed in place, so the pointer taken above stays good.
    const std::pair<int, int> cases[] = {{60, 1}, {45, 1}, {40, 1}, {30, 2}, {25, 2}, {20, 3}, {15, 4}, {120, 1}, {-5, 1}};
    for (auto [rate, interval] : cases)
    {
        m_Controller->callbackFramerateChange(rate);
        EXPECT_EQ(link->frameInterval, interval) << "rate " << rate;
    }
    SetTargetFrameRateValue(200);
    // The clamp works at the upper end too: 200 comes down to 60.
    EXPECT_EQ(GetClampedTargetFrameRate(), 60);
}

TEST_F(ShellParts, InputPassOnlyAtFullRateWithSeveralProcessors)
{
    m_Controller->createDisplayLink();
    // The second and third rows each change one condition of the first, so both are shown to be
    // needed for the extra pass.
    struct Case
    {
        int processors, rate;
        bool pass;
    } cases[] = {{4, 60, true}, {1, 60, false}, {4, 30, false}};
    for (const Case& c : cases)
    {
        SetProcessorCountOverride(c.processors);
        m_Controller->callbackFramerateChange(c.rate);
        // The run loop's counter keeps growing over the rows, so the difference is what counts.
        int before = HostRunLoop::main().InputPassCount();
        m_Controller->processTouchEvents();
        EXPECT_EQ(HostRunLoop::main().InputPassCount() - before, c.pass ? 1 : 0)
            << c.processors << " processors at " << c.rate;
    }
    // While inactive the action only pauses and un-pauses the link.
    appInactive = true;
    // Four processors at 60 gave a pass in the first row, so an unchanged count now comes from the
    // inactive flag alone.
    SetProcessorCountOverride(4);
    m_Controller->callbackFramerateChange(60);
    int before = HostRunLoop::main().InputPassCount();
    m_Controller->repaintDisplayLink();
    EXPECT_EQ(HostRunLoop::main().InputPassCount(), before);
    EXPECT_FALSE(m_Controller->zazavDisplayLink()->paused);
}

TEST_F(ShellParts, RenderingApiChoice)
{
    // The first two rows differ just in the system version, which shows that the kit alone isn't
    // enough for Metal. Without the kit the third row falls back to apiOpenGLES3, although its
    // list also has the entry that gives apiOpenGLES2 in the last row. A list with nothing usable
    // gives apiNone and one assertion.
    struct Case
    {
        std::vector<int32_t> build;
        const char* system;
        std::vector<std::string> kits;
        int chosen;
    } cases[] = {{{16, 11}, "7.1", {"Metal"}, apiOpenGLES3},
                 {{16, 11}, "10.3", {"Metal"}, apiMetal},
                 {{16, 11, 8}, "10.3", {}, apiOpenGLES3},
                 {{16}, "10.3", {}, apiNone},
                 {{8}, "10.3", {}, apiOpenGLES2}};
    for (const Case& c : cases)
    {
        // The choice may be made once per shell state. Without this reset the second row would
        // raise the "called twice" assertion and break the count below.
        ResetShellState();
        DeviceProfile p;
        p.systemVersion = c.system;
        p.kits = c.kits;
        SetDeviceProfile(p);
        // Runs after the row's profile is set, so that the environment is set up for that device
        // and not for the one before.
        InitShellEnvironment();
        SetBuildGraphicsAPIsOverride(c.build.data(), int(c.build.size()));
        g_Assertions.clear();
        m_Controller->selectRenderingAPI();
        EXPECT_EQ(selectedRenderingAPI, c.chosen) << c.system << " with " << c.build.size() << " API(s)";
        EXPECT_EQ(m_Controller->renderingAPI(), c.chosen);
        EXPECT_EQ(g_Assertions.size(), c.chosen == apiNone ? 1u : 0u);
        if (c.chosen == apiOpenGLES2 || c.chosen == apiOpenGLES3)
        {
            // A missing context counts as 0, so the row fails with a message instead of reading
            // through a null pointer.
            EXPECT_EQ(selectionContext ? selectionContext->API() : 0, c.chosen);
        }
        if (c.chosen == apiMetal)
        {
            EXPECT_NE(GetMetalDevice(), nullptr);
        }
    }
    // No reset stands between the last row's choice and this call, which makes it a second one.
    m_Controller->selectRenderingAPI();
    ASSERT_FALSE(g_Assertions.empty());
    EXPECT_EQ(g_Assertions.back(), "[ZazavAppController selectRenderingApi] called twice");
}

TEST_F(ShellParts, OpenedUrlReachesOnlyListenersThatAnswer)
{
    auto listener = std::make_shared<AppDelegateListener>();
    std::shared_ptr<NSDictionary> payload;
    id sender;
    listener->onOpenURL = [&](const NSNotification& note) {
        payload = As<NSDictionary>(note.userInfo);
        sender = note.object;
    };
    // The handler is set before registering. The listener then has one observer in the centre, for
    // its one handler.
    RegisterAppDelegateListener(listener);
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(listener.get()), 1u);
    auto url = std::make_shared<NSURL>("zazav://open");
    EXPECT_TRUE(m_Controller->openURL(UIApplication::sharedApplication(), url, nullptr,
                                      std::make_shared<NSString>("note")));
    ASSERT_TRUE(payload);
    EXPECT_EQ(sender, UIApplication::sharedApplication().delegate());
    // The source application was passed as null, yet its key is there with the null object as
    // value, so a listener can count on three keys in this order.
    ASSERT_EQ(payload->count(), 3u);
    EXPECT_EQ(payload->entries()[0].first, "url");
    EXPECT_EQ(payload->entries()[1].first, "sourceApplication");
    EXPECT_EQ(payload->entries()[2].first, "annotation");
    EXPECT_EQ(payload->objectForKey("url"), url);
    EXPECT_EQ(payload->objectForKey("sourceApplication"), NSNull::null());
    EXPECT_EQ(As<NSString>(payload->objectForKey("annotation"))->str(), "note");

    // A destroyed listener leaves the centre instead of being called.
    listener.reset();
    // The test held the last reference, so registering doesn't keep a listener alive. The count is
    // for the whole centre and shows that nobody else is left in it.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(), 0u);
    m_Controller->openURL(UIApplication::sharedApplication(), url, nullptr, nullptr);
}

TEST_F(ShellParts, LifeCycleAndViewListeners)
{
    auto active = std::make_shared<LifeCycleListener>();
    int calls = 0;
    active->didBecomeActive = [&](const NSNotification&) { ++calls; };
    RegisterLifeCycleListener(active);
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(active.get()), 1u);
    // With the delegate gone the controller hears nothing of the two events, and the listener
    // still gets its call through the notification centre.
    UIApplication::sharedApplication().setDelegate(nullptr);
    UIApplication::sharedApplication().SendDidBecomeActive();
    UIApplication::sharedApplication().SendWillResignActive();
    // The listener has no handler for resigning, so the second event adds nothing.
    EXPECT_EQ(calls, 1);

    auto view = std::make_shared<ZazavViewControllerListener>();
    view->viewDidAppear = [](const NSNotification&) {};
    view->viewWillLayoutSubviews = [](const NSNotification&) {};
    auto stranger = std::make_shared<ZazavViewControllerListener>();
    UnregisterViewControllerListener(stranger); // never registered: nothing happens
    RegisterViewControllerListener(view);
    // Two handlers are set, so there are two observers; removing the listener takes both away.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(view.get()), 2u);
    UnregisterViewControllerListener(view);
    EXPECT_EQ(NSNotificationCenter::defaultCenter().ObserverCount(view.get()), 0u);
}

TEST_F(ShellParts, RenderDelegateArrayForwardsWhatElementsAnswer)
{
    auto plain = std::make_shared<RenderPluginDelegate>();
    auto busy = std::make_shared<RenderPluginDelegate>();
    int resolved = 0, active = 0;
    busy->onFrameResolved = [&] { ++resolved; };
    busy->didBecomeActive = [&](const NSNotification&) { ++active; };
    auto array = std::make_shared<RenderPluginArrayDelegate>();
    // The first element has no handlers and has to be passed over, since calling an empty
    // std::function throws.
    array->delegateArray = {plain, busy};
    m_Controller->renderDelegate = array;
    // The delegate is in place before this call, which reports the graphics as ready and brings
    // the render delegate into play.
    m_Controller->callbackGfxInited();
    EXPECT_TRUE(graphicsReady);
    // No launch ran: there is no main display, so no surface to hand on.
    EXPECT_EQ(plain->mainDisplaySurface, nullptr);
    array->onFrameResolved();
    UIApplication::sharedApplication().setDelegate(nullptr);
    UIApplication::sharedApplication().SendDidBecomeActive();
    // The frame call goes straight to the array and is forwarded once. The activation comes
    // through the notification centre, where the element is reached in two ways.
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(active, 2) << "once through the array, once as its own listener";
}

TEST_F(ShellParts, PresentIsGatedAndDelegateOverridesAreOrdered)
{
    // Three presents are asked for and one is counted: the second meets the suppress flag and the
    // third the inactive flag, each set while the other is off.
    m_Controller->callbackPresent(nullptr);
    suppressPresent = true;
    m_Controller->callbackPresent(nullptr);
    suppressPresent = false;
    appInactive = true;
    m_Controller->callbackPresent(nullptr);
    EXPECT_EQ(m_Controller->presentedFrames, 1);

    // Empty subclasses, told apart by their type alone, which the dynamic_cast below checks.
    struct First : ZazavAppController
    {
    };
    struct Second : ZazavAppController
    {
    };
    // A class is made from its name, so the names have to be registered before MakeHostObject
    // looks one up.
    RegisterShellClasses();
    RegisterAppControllerClass<First>("First");
    RegisterAppControllerClass<Second>("Second");
    // The later override wins, so the order of these two calls decides which class is made.
    OverrideAppDelegate("First");
    OverrideAppDelegate("Second");
    EXPECT_EQ(appDelegateClassName, "Second");
    EXPECT_NE(dynamic_cast<Second*>(MakeHostObject(appDelegateClassName).get()), nullptr);

    // The exception logger hands on to the handler that was there before.
    static int previousCalls = 0;
    // The counter is static because the lambda has to convert to a plain function pointer, which
    // one with captures can't do.
    NSSetUncaughtExceptionHandler([](const NSException&) { ++previousCalls; });
    InstallUncaughtExceptionHandler();
    // If the second install took the logger itself for the earlier handler, the logger would end
    // up calling itself.
    InstallUncaughtExceptionHandler(); // twice: still one hand-on
    // Calls the installed handler directly; a real uncaught exception would end the process.
    NSGetUncaughtExceptionHandler()(NSException{"NSRangeException", "index 3 beyond bounds", {"0 zazav"}});
    EXPECT_EQ(previousCalls, 1);
    NSSetUncaughtExceptionHandler(nullptr);

    // A separate controller, because init is where the old hook is noticed and the fixture's own
    // has already run it. A count of exactly one also shows that the steps above raised no
    // assertion.
    auto retired = std::make_shared<ZazavAppController>();
    retired->createViewHierarchy = [] {};
    retired->init();
    ASSERT_EQ(g_Assertions.size(), 1u);
    EXPECT_EQ(g_Assertions[0], "createViewHierarchy is deprecated and will not be implemented. Use createUI");
}
