// Local notifications by game id: whole-second fire dates, cancelling the
// first match (delivered before scheduled), and the push token's text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine-api/DeviceServices.h"
#include "game/flow/notify/LocalNotifications.h"
#include "platform/ios/LocalNotifications.h"
#include "tests/support/iosscripting/IosScriptingWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::iOS::LocalNotification;
using ZazavEngine::iOS::NotificationServices;

// Schedules and cancels notifications by id, then checks the outcome in the list that
// NotificationServices hands back. ScheduledIds turns that list into ids in list order, so a test
// can compare the whole sequence, repeats included. The scheduled list and the registrar's token
// are static state shared between tests, which is why the fixture clears them around each one.
class NotificationTest : public IosScriptingWorld
{
protected:
    void SetUp() override
    {
        IosScriptingWorld::SetUp();
        LocalNotifications::CancelAll();
    }
    void TearDown() override
    {
        // These calls still need the scripting world, so they come before the base class takes it
        // down.
        LocalNotifications::CancelAll();
        PushTokenRegistrar::ResetStatics();
        IosScriptingWorld::TearDown();
    }
    static std::vector<int32_t> ScheduledIds()
    {
        std::vector<int32_t> ids;
        auto list = NotificationServices::get_scheduledLocalNotifications();
        for (int32_t i = 0; i < list.Length(); ++i)
            ids.push_back(LocalNotifications::IdOf(list[i]->get_userInfo()));
        return ids;
    }
};

TEST_F(NotificationTest, FireDatesDropTheMillisecondsBelowASecond)
{
    int64_t before = script::DateTime::get_Now().get_Ticks();
    LocalNotifications::Schedule(1, 999, "t", "body", "open");
    LocalNotifications::Schedule(2, 1999, "t", "body", "open");
    int64_t after = script::DateTime::get_Now().get_Ticks();
    auto list = NotificationServices::get_scheduledLocalNotifications();
    ASSERT_EQ(list.Length(), 2);
    // Ticks are 100 ns long, so 10,000,000 make a second and the slack is 0.1 s.
    const int64_t second = 10000000;
    // 999 ms is 0 whole seconds: the first fires now, not 0.999 s later.
    int64_t first = list[0]->get_fireDate().get_Ticks();
    int64_t next = list[1]->get_fireDate().get_Ticks();
    const int64_t slack = second / 10;
    EXPECT_GE(first, before - slack);
    EXPECT_LE(first, after + slack);
    // The gap alone can't prove the cut, since 0.999 s and 1.999 s are also one second apart. The
    // upper bound on the first date does: a delay of 0.999 s would overshoot the 0.1 s slack.
    EXPECT_GE(next - first, second - slack);
    EXPECT_LE(next - first, second + slack);
    EXPECT_EQ(ScheduledIds(), (std::vector<int32_t>{1, 2}));
}

TEST_F(NotificationTest, CancelRemovesTheFirstMatchOnlyAndIgnoresUnknownIds)
{
    LocalNotifications::Schedule(7, 60000, "", "a", "");
    LocalNotifications::Schedule(8, 60000, "", "b", "");
    LocalNotifications::Schedule(7, 90000, "", "c", "");
    LocalNotifications::Cancel(99);
    EXPECT_EQ(ScheduledIds(), (std::vector<int32_t>{7, 8, 7}));
    LocalNotifications::Cancel(7);
    // Ids may repeat. Of the two entries with id 7 the one with body "a" goes, and the body "c"
    // read below shows which one stayed.
    ASSERT_EQ(ScheduledIds(), (std::vector<int32_t>{8, 7}));
    auto list = NotificationServices::get_scheduledLocalNotifications();
    char* body = script::StringToCString(list[1]->get_alertBody());
    EXPECT_STREQ(body, "c");
    // The C string is a copy owned by the caller.
    free(body);
    // Not a dictionary, or no id under the key: -1, never a match.
    EXPECT_EQ(LocalNotifications::IdOf(nullptr), -1);
    EXPECT_EQ(LocalNotifications::IdOf(script::Hashtable::New()), -1);
}

TEST_F(NotificationTest, TheTokenIsUpperCaseHexAndSetOnce)
{
    // Each byte gives two digits with its leading zero kept, so 0x00 becomes "00" and four bytes
    // make eight characters.
    EXPECT_EQ(PushTokenRegistrar::FormatToken({0x00, 0xab, 0x7f, 0xff}), "00AB7FFF");
    PushTokenRegistrar::SetToken("00AB", PushTokenRegistrar::kIosPlatformCode);
    EXPECT_EQ(PushTokenRegistrar::get_deviceToken(), "00AB");
    EXPECT_EQ(PushTokenRegistrar::get_platformCode(), 2);
    EXPECT_TRUE(PushTokenRegistrar::get_supportClient());
}

} // namespace
