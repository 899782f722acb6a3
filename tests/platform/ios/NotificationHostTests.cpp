// The host's notification and game-service stand-ins: which classes the
// device offers, time zones, dates, remote-registration answers, and the
// game-service server's completion modes.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/LocalNotifications.h"

namespace
{
// Fixture for tests that change process-wide state: the device profile, the host's class table and
// the shared notification, game-service and run-loop objects. Each test may change them freely
// because TearDown puts them back, even after a failed ASSERT.
class NotificationHost : public testing::Test
{
protected:
    void TearDown() override
    {
        // The profile goes back first. The two registrations below rebuild the class lists from
        // whichever profile is current, so in the other order they would register classes for the
        // profile the test left behind.
        SetDeviceProfile(DeviceProfile());
        RegisterNotificationClasses();
        RegisterGameKitClasses();
        HostNotificationServices::shared().Reset();
        GameKitServer::shared().Reset();
        HostRunLoop::main().Reset();
    }
};

// Keeps each answer in arrival order, so a test can check how many came as well as what they
// carried.
struct Registrations : UIApplicationDelegate, UIApplicationRemoteNotificationDelegate
{
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::shared_ptr<NSData>& t) override
    {
        tokens.push_back(t);
    }
    void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::shared_ptr<NSError>& e) override
    {
        errors.push_back(e);
    }
    std::vector<std::shared_ptr<NSData>> tokens;
    std::vector<std::shared_ptr<NSError>> errors;
};
} // namespace

TEST_F(NotificationHost, ClassesFollowTheSystemVersionAndKits)
{
    struct Case
    {
        const char* version;
        bool local, settings;
    };
    // Each row moves one threshold: 3.2 has neither class, 4.0 gains local notifications, and 8.0
    // gains the settings class as well.
    for (Case c : {Case{"3.2", false, false}, Case{"4.0", true, false}, Case{"8.0", true, true}})
    {
        DeviceProfile p;
        p.systemVersion = c.version;
        SetDeviceProfile(p);
        RegisterNotificationClasses();
        EXPECT_EQ(HostClassExists("UILocalNotification"), c.local) << c.version;
        EXPECT_EQ(HostClassExists("UIUserNotificationSettings"), c.settings) << c.version;
        EXPECT_EQ(UILocalNotification::New() != nullptr, c.local) << c.version;
        // The newer registration call appears together with the settings class, so it is checked
        // against the same column.
        EXPECT_EQ(HostNotificationServices::shared().respondsToRegisterForRemoteNotifications(), c.settings);
    }
    DeviceProfile kit;
    kit.kits = {"GameKit"};
    SetDeviceProfile(kit);
    RegisterGameKitClasses();
    EXPECT_TRUE(HostClassExists("GKLocalPlayer"));
    EXPECT_NE(NSBundle::bundleWithPath("/System/Library/Frameworks/GameKit.framework"), nullptr);
    // The default profile lists no GameKit. Registering again must therefore take the class away,
    // not merely add what is new, and New() must then answer null.
    SetDeviceProfile(DeviceProfile());
    RegisterGameKitClasses();
    EXPECT_FALSE(HostClassExists("GKLocalPlayer"));
    EXPECT_EQ(GKGameCenterViewController::New(), nullptr);
}

TEST_F(NotificationHost, FloatingNumbersReadAsIntegersSaturate)
{
    // A push payload's "badge" may be any number; reading one as an integer
    // never leaves the integer's range.
    EXPECT_EQ(NSNumber::numberWithDouble(1e300)->intValue(), INT32_MAX);
    EXPECT_EQ(NSNumber::numberWithDouble(-1e300)->longLongValue(), INT64_MIN);
    // 9.3e18 is just above the largest 64-bit value, about 9.22e18. A plain cast of such a double
    // is undefined in C++, so the range has to be checked before converting.
    EXPECT_EQ(NSNumber::numberWithDouble(9.3e18)->longLongValue(), INT64_MAX);
    // NaN compares false with both limits, so clamping alone would not catch it; it reads as 0.
    EXPECT_EQ(NSNumber::numberWithFloat(std::nanf(""))->intValue(), 0);
    // Conversion cuts toward zero; rounding down would give -3.
    EXPECT_EQ(NSNumber::numberWithDouble(-2.9)->intValue(), -2);
    // For code 'f' the value comes from the last argument, not from the integer 0 before it, and
    // it saturates in the same way.
    EXPECT_EQ(NSNumber::numberWithCode('f', 0, 5e20)->longLongValue(), INT64_MAX);
}

TEST_F(NotificationHost, TimeZonesAndDates)
{
    EXPECT_NE(NSTimeZone::timeZoneWithName("UTC"), nullptr);
    // The last two name a real file on a Unix system if used as a path, so existing on disk is not
    // enough to make a name a time zone.
    for (const char* bad : {"", "Nowhere/Atlantis", "/etc/passwd", "../../etc/passwd"})
        EXPECT_EQ(NSTimeZone::timeZoneWithName(bad), nullptr) << bad;
    // NSDate counts from the start of 2001, while the factory below takes seconds since 1970: 100
    // seconds is one minute and forty.
    EXPECT_EQ(NSDate(0.0).description(), "2001-01-01 00:00:00 +0000");
    EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(100.0)->description(), "1970-01-01 00:01:40 +0000");
    EXPECT_EQ(NSCalendar::initWithCalendarIdentifier("lunar"), nullptr);
    EXPECT_EQ(NSCalendar::initWithCalendarIdentifier(NSISO8601Calendar)->calendarIdentifier(), "iso8601");
}

TEST_F(NotificationHost, RemoteRegistrationIsAnsweredOnTheMainQueue)
{
    auto delegate = std::make_shared<Registrations>();
    UIApplication::sharedApplication().setDelegate(delegate);
    HostNotificationServices& app = HostNotificationServices::shared();
    app.answerToken = std::make_shared<NSData>(std::vector<uint8_t>{5, 6});
    app.registerForRemoteNotifications();
    // Registering just queues the answer. Nothing reaches the delegate until the main run loop
    // ticks.
    EXPECT_TRUE(delegate->tokens.empty());
    HostRunLoop::main().Tick();
    ASSERT_EQ(delegate->tokens.size(), 1u);
    EXPECT_NE(delegate->tokens[0], app.answerToken); // a copy, as the system hands over
    // answerToken is still set here, so this also shows that an error takes precedence over a
    // token.
    app.answerError = NSError::errorWithDescription("denied");
    app.registerForRemoteNotificationTypes(3);
    HostRunLoop::main().Tick();
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0]->localizedDescription()->str(), "denied");
    EXPECT_EQ(app.olderRegistrations, (std::vector<uint32_t>{3}));
    // TearDown does not itself clear the delegate, so the test detaches its own.
    UIApplication::sharedApplication().setDelegate(nullptr);
}

TEST_F(NotificationHost, ServerCompletionModes)
{
    GameKitServer& s = GameKitServer::shared();
    std::vector<int> order;
    s.completion = GameKitCompletion::Deferred;
    for (int i = 0; i < 3; ++i)
        s.Complete([&order, i] { order.push_back(i); });
    // The list holds positions in the queue. Running position 2 leaves 0 and 1 waiting in their
    // old order, so the full run below ends with {2, 0, 1}.
    s.RunDeferred({2});
    EXPECT_EQ(order, (std::vector<int>{2}));
    EXPECT_EQ(s.DeferredCount(), 2u);
    s.RunDeferred();
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));

    s.completion = GameKitCompletion::Worker;
    std::thread::id ran;
    // The outer block runs on a worker and asks for another completion from there, so the inner
    // block is queued while workers are already running.
    s.Complete([&] { s.Complete([&] { ran = std::this_thread::get_id(); }); });
    s.JoinWorkers(); // also the worker's own
    // A default id stands for no thread, so this line proves that the inner block ran and the next
    // that it did not run on the test's thread.
    EXPECT_NE(ran, std::thread::id());
    EXPECT_NE(ran, std::this_thread::get_id());
}

TEST_F(NotificationHost, LeaderboardLoadsPickTheRange)
{
    GameKitServer& s = GameKitServer::shared();
    GameKitLeaderboardData data;
    for (int rank = 1; rank <= 5; ++rank)
    {
        auto score = GKScore::initWithLeaderboardIdentifier("b");
        score->rank = rank;
        score->SetPlayer(std::make_shared<GKPlayer>("p", "G:" + std::to_string(rank)));
        data.scores.push_back(score);
    }
    s.leaderboards.push_back({"b", data});
    auto board = GKLeaderboard::init();
    board->setIdentifier("b");
    // Location 2 with length 2 means ranks 2 and 3. Ranks start at 1, so reading the location as
    // an array index would return rank 3 first.
    board->setRange(NSRange{2, 2});
    std::shared_ptr<NSArray> got;
    // No tick or join follows, so the test relies on the handler having run before this call
    // returns.
    board->loadScoresWithCompletionHandler([&](const std::shared_ptr<NSArray>& a, const std::shared_ptr<NSError>&) {
        got = a;
    });
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->count(), 2u);
    EXPECT_EQ(As<GKScore>(got->objectAtIndex(0))->rank, 2);
    EXPECT_FALSE(board->isLoading());
}
