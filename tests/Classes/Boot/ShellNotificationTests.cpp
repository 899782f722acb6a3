// The delegate's notification paths without a booted engine: each delivery
// is posted to listeners first and then handed to the engine's notification
// module; remote registration answers through the delegate; the Game Center
// glue presents from the delegate's root controller.

#include <gtest/gtest.h>

#include "Classes/LifeCycleListener.h"
#include "Classes/ZazavAppController.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/GameCenterPlatform.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
// Feeds the delegate deliveries and registration answers made by the host services, then reads
// what the engine's notification module holds. The fixture makes a new controller the
// application's delegate and offers a listener, whose handlers a test fills before registering it.
// The notification centre, run loop, host services and queues are shared by the process, so they
// are cleared around each test. The launch test needs a running player loop, so it does without
// the fixture and goes through the launch steps in a child.
class ShellNotifications : public testing::Test
{
protected:
    void SetUp() override
    {
        // The state is cleared here as well as in TearDown, because another test in the same
        // process may have left queued notifications, a token or pending run loop work.
        ResetShellState();
        SetDeviceProfile(DeviceProfile());
        RegisterNotificationClasses();
        HostRunLoop::main().Reset();
        HostNotificationServices::shared().Reset();
        ResetNotificationState();
        m_Controller = std::make_shared<ZazavAppController>();
        m_Controller->init();
        UIApplication::sharedApplication().setDelegate(m_Controller);
        // Only created here: the tests that use it set its handlers first and register it
        // afterwards.
        m_Listener = std::make_shared<AppDelegateListener>();
    }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, and those are gone by now, so
        // the listener and all registrations are dropped before anything else could be posted.
        m_Listener.reset();
        UIApplication::sharedApplication().setDelegate(nullptr);
        NSNotificationCenter::defaultCenter().RemoveAll();
        HostRunLoop::main().Reset();
        HostNotificationServices::shared().Reset();
        ResetNotificationState();
        // Takes away the function by which the Game Center glue finds a root controller, so that
        // it does not carry over into the next test.
        SetGameCenterRootControllerFunction(nullptr);
        ResetShellState();
    }
    std::shared_ptr<ZazavAppController> m_Controller;
    std::shared_ptr<AppDelegateListener> m_Listener;
};
} // namespace

TEST_F(ShellNotifications, ReceivedNotificationsArePostedThenQueued)
{
    std::vector<std::string> seen;
    m_Listener->didReceiveLocalNotification = [&](const NSNotification& note) {
        // Each entry joins the name with the queue's length at the moment of posting. A delivery
        // queued before it was posted would read "kZazavDidReceiveLocalNotification 1" and fail
        // the comparison below.
        seen.push_back(note.name + " " + std::to_string(NotificationServices_get_localNotificationCount()));
        EXPECT_EQ(note.object, UIApplication::sharedApplication().delegate());
    };
    m_Listener->didReceiveRemoteNotification = [&](const NSNotification& note) {
        seen.push_back(note.name + " " + std::to_string(GetReceivedRemoteNotificationCount()));
        EXPECT_TRUE(As<NSDictionary>(note.userInfo));
    };
    RegisterAppDelegateListener(m_Listener);

    auto local = UILocalNotification::New();
    local->alertBody = std::make_shared<NSString>("tea");
    HostDeliverLocalNotification(local);
    auto payload = std::make_shared<NSDictionary>();
    auto aps = std::make_shared<NSDictionary>();
    aps->setObject("alert", std::make_shared<NSString>("hi"));
    // The payload is now {"aps": {"alert": "hi"}}; the alert text comes back below as the queued
    // notification's alertBody.
    payload->setObject("aps", aps);
    // Starts at -1 so that a completion handler that is not called cannot be taken for the
    // expected result 1.
    int fetchResult = -1;
    size_t queuedAtFetch = 0;
    HostDeliverRemoteNotificationForFetch(payload, [&](int result) {
        fetchResult = result;
        // Read inside the completion handler: a length of 1 here proves that queueing comes before
        // the completion, which the final count alone could not show.
        queuedAtFetch = GetReceivedRemoteNotificationCount();
    });

    // Comparing the whole vector checks the order too, and that neither delivery was posted twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"kZazavDidReceiveLocalNotification 0",
                                              "kZazavDidReceiveRemoteNotification 0"}));
    EXPECT_EQ(NotificationServices_get_localNotificationCount(), 1);
    // Fatal, because the next line reads entry 0.
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    EXPECT_EQ(std::string(GetReceivedRemoteNotification(0)->alertBody.c_str()), "hi");
    EXPECT_EQ(fetchResult, 1); // no new data, after the notice was queued
    EXPECT_EQ(queuedAtFetch, 1u);
}

TEST_F(ShellNotifications, RemoteRegistrationAnswersReachTheEngine)
{
    int tokens = 0, failures = 0;
    m_Listener->didRegisterForRemoteNotificationsWithDeviceToken = [&](const NSNotification& note) {
        ++tokens;
        EXPECT_TRUE(As<NSData>(note.userInfo));
    };
    m_Listener->didFailToRegisterForRemoteNotificationsWithError = [&](const NSNotification& note) {
        ++failures;
        EXPECT_TRUE(As<NSError>(note.userInfo));
    };
    RegisterAppDelegateListener(m_Listener);
    HostNotificationServices& app = HostNotificationServices::shared();
    // The host service will answer the next registration with this four-byte token.
    app.answerToken = std::make_shared<NSData>(std::vector<uint8_t>{1, 2, 3, 4});
    NotificationServices_RegisterForNotifications(7, 1);
    EXPECT_EQ(GetDeviceToken(), nullptr); // the answer comes on the main queue
    // Runs the main queue once, which delivers the waiting answer to the delegate.
    HostRunLoop::main().Tick();
    EXPECT_EQ(tokens, 1);
    ASSERT_NE(GetDeviceToken(), nullptr);
    EXPECT_EQ(GetDeviceToken()->length(), 4u);

    // With the token taken out and an error put in, the same registration call now takes the
    // failure path.
    app.answerToken.reset();
    app.answerError = std::make_shared<NSError>(nullptr);
    NotificationServices_RegisterForNotifications(7, 1);
    HostRunLoop::main().Tick();
    EXPECT_EQ(failures, 1);
    // The token from the first registration must not survive the failed second one.
    EXPECT_EQ(GetDeviceToken(), nullptr);
    // The error was built from a null argument and so brings no text of its own; the engine still
    // has to report a readable one.
    EXPECT_EQ(std::string(GetRemoteRegistrationError().c_str()), "unknown error");
}

TEST_F(ShellNotifications, GameCenterViewsPresentFromTheRootController)
{
    // The fixture does not install this table, and the glue reaches the delegate's root controller
    // through it.
    InstallShellEntryPointTable();
    std::shared_ptr<UIViewController> root = GameCenterRootViewController();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, m_Controller->rootViewController());
    UIApplication::sharedApplication().setDelegate(nullptr);
    // Without a delegate the answer turns null at once, so the controller is looked up at each
    // call and not kept from the first.
    EXPECT_EQ(GameCenterRootViewController(), nullptr);
}

// A launch by a notification, on the sample data in a child: both launch
// notifications are queued for scripts without a kZazav notification, and
// the player loop delivers one queued Game Center callback per frame.
TEST(ShellNotificationLaunch, LaunchOptionsQueueAndFramesDrainGameCenter)
{
    ScratchFolder sandbox("zz-shell-notify");
    ASSERT_TRUE(MakeBootSandbox(sandbox));
    ChildResult r = RunInChild([&] {
        // The launch steps are written out instead of using BootShellInChild, because the listener
        // must be registered before didFinishLaunchingWithOptions and the options must be passed
        // to it.
        SetSandboxRoot(sandbox.Path().c_str());
        InitShellEnvironment();
        InstallShellEntryPointTable();
        // A writable static array, since argv takes char* and a string literal does not convert to
        // that in C++. The count passed is 1 and leaves out the closing null.
        static char program[] = "zazav";
        static char* argv[] = {program, nullptr};
        PlayerInitRuntime(1, argv);
        RegisterShellClasses();
        RegisterSystemClasses();
        UIApplication& app = UIApplication::sharedApplication();
        app.setDelegate(As<UIApplicationDelegate>(MakeHostObject(appDelegateClassName)));
        // The cast is unchecked and relies on appDelegateClassName naming ZazavAppController or a
        // class derived from it.
        auto* controller = static_cast<ZazavAppController*>(app.delegate().get());
        auto listener = std::make_shared<AppDelegateListener>();
        // One counter serves both handlers, as the expected total is 0: launch notifications are
        // queued but not posted.
        int posted = 0;
        listener->didReceiveLocalNotification = [&](const NSNotification&) { ++posted; };
        listener->didReceiveRemoteNotification = [&](const NSNotification&) { ++posted; };
        RegisterAppDelegateListener(listener);

        auto options = std::make_shared<NSDictionary>();
        auto local = UILocalNotification::New();
        CHILD_CHECK(local != nullptr);
        options->setObject(UIApplicationLaunchOptionsLocalNotificationKey, local);
        auto payload = std::make_shared<NSDictionary>();
        payload->setObject("aps", std::make_shared<NSDictionary>());
        // An entry beside "aps", so that the payload has something of its own for the queued
        // notification's userInfo.
        payload->setObject("level", std::make_shared<NSString>("7"));
        options->setObject(UIApplicationLaunchOptionsRemoteNotificationKey, payload);
        controller->didFinishLaunchingWithOptions(app, options);
        CHILD_CHECK(posted == 0);
        CHILD_CHECK(NotificationServices_get_localNotificationCount() == 1);
        CHILD_CHECK(GetReceivedRemoteNotificationCount() == 1);
        CHILD_CHECK(GetReceivedRemoteNotification(0)->userInfo != nullptr);

        // The launch alone does not make the player ready; the activation and the vsyncs after it
        // do, and callbacks drain only in player frames.
        app.SendDidBecomeActive();
        Ticks(4);
        CHILD_CHECK(playerReady);
        // Entries for a method scripts do not have: delivered (to nobody),
        // one per frame.
        for (int i = 0; i < 3; ++i)
            GameCenterQueueCallback("NoSuchCallback", kScriptingGCHandleNone, GameCenterArgs().Int(i));
        // Queueing delivers nothing by itself, so all three entries wait for frames.
        CHILD_CHECK(GameCenterQueuedCallbackCount() == 3);
        // One frame is one firing of the display link.
        CHILD_CHECK(controller->zazavDisplayLink() != nullptr);
        // A frame takes frameInterval vsyncs. With an interval of 2, two ticks run one frame and
        // leave 2 of 3 entries, and four more run two frames and leave none.
        const int interval = controller->zazavDisplayLink()->frameInterval;
        Ticks(interval);
        CHILD_CHECK(GameCenterQueuedCallbackCount() == 2);
        Ticks(2 * interval);
        CHILD_CHECK(GameCenterQueuedCallbackCount() == 0);
        app.SendWillTerminate();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
