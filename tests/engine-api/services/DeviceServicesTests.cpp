// The device services: notification fire dates against the platform's
// reference date, the received list, registration defaults, the release of
// native records, and the movie call's colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine-api/DeviceServices.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using engine_api_test::ClassNameOf;
using engine_api_test::Raised;
using ZazavEngine::iOS::LocalNotification;
using ZazavEngine::iOS::NotificationServices;
using ZazavEngine::iOS::NotificationType;
using script::DateTime;
using script::DateTimeKind;

// Only the address is used, as a non-null native pointer shared by all the fake notifications.
int g_Native = 0;
std::vector<double> g_SetSeconds;
// SetUp does not reset this, so a test that reads a fire date sets it first.
double g_FireSeconds = 0;
int g_Destroyed = 0;
void FakeInitWrapper(LocalNotification* self)
{
    self->m_Ptr = &g_Native;
}
// Counts releases over all notifications, as they share one native address, and clears the pointer
// so the object no longer holds a record.
void FakeDestroy(LocalNotification* self)
{
    ++g_Destroyed;
    self->m_Ptr = nullptr;
}
double FakeGetFireDate(LocalNotification*)
{
    return g_FireSeconds;
}
void FakeSetFireDate(LocalNotification*, double seconds)
{
    g_SetSeconds.push_back(seconds);
}
int32_t g_Received = 0;
int32_t FakeCount()
{
    return g_Received;
}
// Ignores the index and makes a new object per call, so different elements in two lists show that
// the second list was fetched again.
LocalNotification* FakeGetLocal(int32_t)
{
    return LocalNotification::New();
}
std::vector<std::pair<int32_t, int32_t>> g_Registrations;
void FakeRegister(NotificationType types, int32_t remote)
{
    g_Registrations.emplace_back(int32_t(types), remote);
}
ZazavEngine::Color g_MovieColor{};
// Keeps the colour it was given, then spoils its argument. If the binding passed the caller's own
// colour on, the -1 would show up in the test's variable.
int32_t FakePlayMovie(script::String*, ZazavEngine::Color* color, ZazavEngine::FullScreenMovieControlMode,
                      ZazavEngine::FullScreenMovieScalingMode)
{
    g_MovieColor = *color;
    color->r = -1; // the caller's value is a copy
    return 1;
}

class DeviceServicesTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        script::AddInternalCall("ZazavEngine.iOS.LocalNotification::InitWrapper", &FakeInitWrapper);
        script::AddInternalCall("ZazavEngine.iOS.LocalNotification::Destroy", &FakeDestroy);
        script::AddInternalCall("ZazavEngine.iOS.LocalNotification::GetFireDate", &FakeGetFireDate);
        script::AddInternalCall("ZazavEngine.iOS.LocalNotification::SetFireDate", &FakeSetFireDate);
        script::AddInternalCall("ZazavEngine.iOS.NotificationServices::get_localNotificationCount", &FakeCount);
        script::AddInternalCall("ZazavEngine.iOS.NotificationServices::GetLocalNotification", &FakeGetLocal);
        script::AddInternalCall("ZazavEngine.iOS.NotificationServices::RegisterForNotifications", &FakeRegister);
        script::AddInternalCall("ZazavEngine.Handheld::INTERNAL_CALL_PlayFullScreenMovie", &FakePlayMovie);
        // The recorders are globals and would otherwise carry calls over from an earlier test.
        g_SetSeconds.clear();
        g_Destroyed = 0;
        g_Received = 0;
        g_Registrations.clear();
    }
};

// Sets TZ for the scope of a test.
struct ScopedTimeZone
{
    // TZ belongs to the whole process, so the old value is saved and put back. It is copied into a
    // string before setenv, which may invalidate the pointer getenv returned; tzset makes the C
    // library take up the change.
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld = old != nullptr;
        if (hadOld)
            previous = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ and an empty one mean different things, so a variable that was absent is
        // removed again rather than set to an empty text.
        if (hadOld)
            setenv("TZ", previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool hadOld = false;
    std::string previous;
};

TEST_F(DeviceServicesTest, FireDatesCountSecondsFromTheReferenceDate)
{
    ScopedTimeZone utc("UTC0");
    LocalNotification* n = LocalNotification::New();
    const DateTime reference = DateTime::FromParts(2001, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(reference.get_Ticks(), LocalNotification::kReferenceDateTicks);
    n->set_fireDate(reference);
    n->set_fireDate(reference.AddSeconds(1));
    EXPECT_EQ(g_SetSeconds, (std::vector<double>{0.0, 1.0}));

    // Reading back: whole ticks cut toward zero, unspecified kind.
    const std::pair<double, int64_t> reads[] = {
        {0.0, 0}, {1.0, 10000000}, {12.34567891, 123456789}, {-0.00000019, -1}, {86400.5, 864005000000}};
    // A tick is 100 ns. 12.34567891 s is 123456789.1 ticks and gives 123456789; -0.00000019 s is
    // -1.9 ticks and gives -1, where rounding down would give -2.
    for (const auto& [seconds, ticks] : reads)
    {
        g_FireSeconds = seconds;
        const DateTime read = n->get_fireDate();
        EXPECT_EQ(read.get_Ticks(), LocalNotification::kReferenceDateTicks + ticks) << seconds;
        EXPECT_EQ(read.get_Kind(), DateTimeKind::Unspecified);
    }
    // Seconds outside the runtime's dates never reach the integer conversion.
    for (double bad : {1e300, -1e300, std::nan(""), -1e11})
    {
        // -1e11 seconds is -1e18 ticks, which still fits a 64-bit integer but lies some 3,100
        // years before 2001, ahead of year 1. NaN compares false with any bound, so a range check
        // has to be written to catch it.
        g_FireSeconds = bad;
        EXPECT_EQ(ClassNameOf(Raised([&] { n->get_fireDate(); })), "System.ArgumentOutOfRangeException") << bad;
    }
}

TEST_F(DeviceServicesTest, AnUnspecifiedDateIsTakenAsLocalTimeWhenSetAgain)
{
    LocalNotification* n = LocalNotification::New();
    g_FireSeconds = 3600.0;
    DateTime read;
    {
        ScopedTimeZone utc("UTC0");
        // The date read has no kind, so it carries only the clock time 01:00 and no memory of the
        // zone it was read in.
        read = n->get_fireDate();
        n->set_fireDate(read);
    }
    {
        // A POSIX zone gives the offset to add to local time to reach UTC, hence the minus sign
        // for a zone east of it.
        ScopedTimeZone india("IST-5:30"); // UTC+05:30, no zone files needed
        n->set_fireDate(read);
    }
    // 01:00 at UTC+05:30 is 19:30 UTC on the day before: 3600 - 19800 = -16200 seconds. Under UTC
    // the same date gives back 3600.
    EXPECT_EQ(g_SetSeconds, (std::vector<double>{3600.0, 3600.0 - 5.5 * 3600}));
}

TEST_F(DeviceServicesTest, ListsAreFreshOnEveryReadAndRegistrationDefaultsToRemote)
{
    g_Received = 2;
    script::ArrayOf<LocalNotification*> first = NotificationServices::get_localNotifications();
    script::ArrayOf<LocalNotification*> second = NotificationServices::get_localNotifications();
    ASSERT_EQ(first.Length(), 2);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_NE(first[0], second[0]);
    EXPECT_NE(first[0], first[1]);
    g_Received = 0;
    EXPECT_EQ(NotificationServices::get_localNotifications().Length(), 0);

    NotificationServices::RegisterForNotificationTypes(NotificationType::Badge);
    NotificationServices::RegisterForNotifications(NotificationType::Alert, false);
    // The first call names no remote flag and arrives with 1; the second passes false and arrives
    // with 0. Badge is 1 and Alert is 4.
    EXPECT_EQ(g_Registrations, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {4, 0}}));
}

TEST_F(DeviceServicesTest, TheCollectorReleasesEachNativeNotificationOnce)
{
    // Not stored anywhere, so the collector is free to take it.
    LocalNotification::New();
    LocalNotification* released = LocalNotification::New();
    released->Finalize();
    EXPECT_EQ(g_Destroyed, 1);
    released = nullptr;
    // One release comes from the notification dropped above. The one already finalized must not be
    // counted again, or the total would be 3.
    script::Collect();
    EXPECT_EQ(g_Destroyed, 2);
}

TEST_F(DeviceServicesTest, TheMovieGetsACopyOfTheColour)
{
    ZazavEngine::Color color{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_TRUE(ZazavEngine::Handheld::PlayFullScreenMovie(script::StringNew("m.mp4"), color,
                                                           ZazavEngine::FullScreenMovieControlMode::Hidden,
                                                           ZazavEngine::FullScreenMovieScalingMode::Fill));
    // The green value shows the colour reached the native call; the unchanged red shows the fake's
    // -1 did not come back.
    EXPECT_EQ(g_MovieColor.g, 0.5f);
    EXPECT_EQ(color.r, 0.25f);
}
} // namespace
