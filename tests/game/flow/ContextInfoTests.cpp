// The event window: its ids, the events of each change, what it schedules
// and how it answers the server.
#include <gtest/gtest.h>

#include "game/data/json/JsonText.h"
#include "game/flow/ContextInfo.h"
#include "game/flow/EventBus.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

// Drives the window by hand: the fake services hold the clock, keep the scheduled callback and the
// request's answer callback, and run neither on their own. A test sets the time, calls the stored
// callback and then reads the window's ids, the posted event ids and the latest due time. The
// window and the event bus are global, so the fixture connects its own members to them in SetUp
// and disconnects them in TearDown.
class EventLog : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

class WindowServices : public ContextInfoServices
{
public:
    int64_t ServerNow() override { return now; }
    void ScheduleAtServerTime(int32_t id, int64_t due, std::function<void()> callback) override
    {
        scheduled.emplace_back(id, due);
        last = std::move(callback);
    }
    // Keeps the answer callback, so a test can reply when it likes and with several different
    // answers to one request.
    void SendRequest(std::function<void(bool, const JsonObjectRef&)> answer) override
    {
        ++requests;
        pending = std::move(answer);
    }
    void ShowWindowStarted() override { ++started; }
    int64_t now = 1000;
    int requests = 0;
    int started = 0;
    std::vector<std::pair<int32_t, int64_t>> scheduled;
    std::function<void()> last;
    std::function<void(bool, const JsonObjectRef&)> pending;
};

class ContextInfoTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        ContextInfo::SetServices(&services);
        ContextInfo::Main().Clear();
        // Has to follow the base SetUp, which resets the bus and would drop the registration;
        // coming after Clear, it also keeps any events of that call out of the log.
        EventBus::get_Instance()->AddListener(&events);
    }
    void TearDown() override
    {
        // The bus and the window hold pointers to members of this fixture, so both are released
        // before the members are destroyed.
        EventBus::get_Instance()->RemoveListener(&events);
        ContextInfo::Main().Clear();
        ContextInfo::SetServices(nullptr);
        FlowWorld::TearDown();
    }
    static int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }
    WindowServices services;
    EventLog events;
};

TEST_F(ContextInfoTest, SetStoresThePeriodPostsChangesAndSchedulesByOpenState)
{
    ContextInfo& w = ContextInfo::Main();
    // With 0 as the secondary id the window derives one: 900 - 600 = 300. A closed window is due
    // at the end of its period, 900 + 600 = 1500, which is 500 seconds after the current 1000.
    w.Set(900, 600, false, 0);
    EXPECT_EQ(w.PrimaryId(), 900);
    EXPECT_EQ(w.SecondaryId(), 300);
    EXPECT_EQ(events.ids, (std::vector<int32_t>{3301}));
    EXPECT_EQ(services.scheduled.back(), std::make_pair(2, int64_t{1500}));
    EXPECT_EQ(w.GetRemainingSeconds(), 500);
    services.now = 2000;
    // The period ended 500 seconds ago; the remainder stops at 0 and does not go negative.
    EXPECT_EQ(w.GetRemainingSeconds(), 0);

    // Opening posts 3302 ahead of the usual 3301, and closing below posts 3303 ahead of it. While
    // open, the next call is due 30 seconds from now, 2000 + 30, and not at the period's end.
    w.Set(900, 600, true, 77);
    EXPECT_EQ(w.SecondaryId(), 77);
    EXPECT_EQ(events.ids, (std::vector<int32_t>{3301, 3302, 3301}));
    EXPECT_EQ(services.scheduled.back(), std::make_pair(2, int64_t{2030}));
    w.Set(900, 600, false, 0);
    EXPECT_EQ(events.ids, (std::vector<int32_t>{3301, 3302, 3301, 3303, 3301}));

    // A non-positive start or length changes nothing and schedules nothing.
    size_t before = services.scheduled.size();
    // Both calls ask for an open window, so IsOpen staying false shows that the flag is rejected
    // together with the numbers.
    w.Set(0, 600, true, 0);
    w.Set(900, -1, true, 0);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(services.scheduled.size(), before);
    EXPECT_EQ(Warnings(ContextInfo::kBadPeriodWarning), 2);
}

TEST_F(ContextInfoTest, ThePeriodEndOpensTheWindowAndAnswersAreAskedAgainUntilTheyCarryAWindow)
{
    ContextInfo& w = ContextInfo::Main();
    w.Set(900, 600, false, 0);
    ASSERT_TRUE(services.last);
    services.now = 1500;
    services.last();
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(w.PrimaryId(), 1500);
    // 900 is the start of the period that just ended, and also 1500 less the length of 600.
    EXPECT_EQ(w.SecondaryId(), 900);
    EXPECT_EQ(services.started, 1);
    EXPECT_EQ(services.scheduled.back(), std::make_pair(2, int64_t{1530}));

    // Now that the window is open, the same callback asks the server instead of opening it again.
    services.last();
    ASSERT_EQ(services.requests, 1);
    services.pending(true, nullptr);
    EXPECT_EQ(services.scheduled.back(), std::make_pair(2, int64_t{1530}));
    // An answer marked pending is not applied, even though it carries a valid start and length.
    services.pending(false, JsonParser::Parse(u"{\"start\":3000,\"length\":60,\"pending\":true}").AsObject());
    EXPECT_EQ(w.PrimaryId(), 1500);
    services.pending(false,
                     JsonParser::Parse(u"{\"start\":3000,\"length\":60,\"secondary\":5,\"valueA\":8}").AsObject());
    EXPECT_EQ(w.PrimaryId(), 3000);
    EXPECT_EQ(w.SecondaryId(), 5);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(ContextInfo::answerValueA, 8);
}

} // namespace
