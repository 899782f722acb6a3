// The models' default neighbours on the game's own: the event bus with
// boxed arguments, the lock registry, the server clock and preferences.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/server/ServerModelServices.h"
#include "game/data/models/server/TaskBoard.h"
#include "game/flow/client/ClientModels.h"
#include "game/flow/session/SessionManager.h"
#include "tests/support/game/MatchRoadFixture.h"
#include "tests/game/flow/FlowWorld.h"

namespace zz::game::models {
namespace {

// Keeps two parallel lists, one entry per event in arrival order, so a test can check ids and
// argument counts separately.
class EventLog : public IEventListener {
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        lengths.push_back(args.Length());
        // The cast holds only if 3502 carries a boxed int32 first; the length and null checks come
        // before the unboxing. Other events leave firstInt as it was.
        if (id == 3502 && args.Length() == 2 && args[0] != nullptr)
            firstInt = *static_cast<int32_t*>(script::Unbox(args[0]));
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> lengths;
    int32_t firstInt = 0;
};

class DefaultServicesTest : public flow_test::FlowWorld {
protected:
    // The lock registry is static and outlives a test, so it is emptied here as well as in
    // TearDown.
    void SetUp() override
    {
        FlowWorld::SetUp();
        SetServerModelServices(nullptr);
        EventBus::get_Instance()->AddListener(&events);
        LockRegistry::ClearAll();
    }
    // The bus was given a pointer to the events member, so the listener must come off before the
    // fixture is destroyed.
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&events);
        LockRegistry::ClearAll();
        FlowWorld::TearDown();
    }
    EventLog events;
};

TEST_F(DefaultServicesTest, EventsLocksClockAndPreferencesReachTheGame)
{
    ServerModelServices& s = ServerModels();
    s.PostEvent(3401, {});
    // An empty shared pointer still counts as an argument, which is why the expected length for
    // 3502 is 2.
    s.PostEvent(3502, {12, std::shared_ptr<const void>()});
    s.PostEvent(3404, {std::string("n1")});
    EXPECT_EQ(events.ids, (std::vector<int32_t>{3401, 3502, 3404}));
    EXPECT_EQ(events.lengths, (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(events.firstInt, 12);

    // Lock numbers map to registry kinds: 33 is ServerDataScreen, 32 ServerDataBatch and 28
    // ServerData. A second acquire of 33 is refused, and one release then frees it. 32 and 28 stay
    // held until TearDown clears the registry.
    EXPECT_TRUE(s.AcquireLock(33));
    EXPECT_TRUE(LockRegistry::IsLocked(LockKind::ServerDataScreen, nullptr));
    EXPECT_FALSE(s.AcquireLock(33));
    s.ReleaseLock(33);
    EXPECT_FALSE(s.IsLocked(33));
    EXPECT_TRUE(s.AcquireLock(32));
    EXPECT_TRUE(LockRegistry::IsLocked(LockKind::ServerDataBatch, nullptr));
    EXPECT_TRUE(s.AcquireLock(28));
    EXPECT_TRUE(LockRegistry::IsLocked(LockKind::ServerData, nullptr));

    s.SetServerClock(1234567);
    EXPECT_EQ(s.ServerNow(), GameTime::GetServerClock().Now());
    // At least, not equal: the clock may have moved on since it was set.
    EXPECT_GE(s.ServerNow(), 1234567);

    s.SetPrefString("models.test.text", "42");
    EXPECT_EQ(s.GetPrefString("models.test.text", ""), "42");
    // A key that was never set gives back the caller's fallback.
    EXPECT_EQ(s.GetPrefString("models.test.none", "d"), "d");
    s.SetPrefInt("models.test.int", 1);
    EXPECT_EQ(s.GetPrefInt("models.test.int", -1), 1);
    EXPECT_EQ(s.GetPrefInt("models.test.missing", -1), -1);
    // No game main, no menu: both are quiet.
    s.ScheduleAt(3, 99, [] {});
    RefreshMenuCounters();
}

// Follows an update from parsed JSON through the session manager to the task board and on to event
// 3501 on the bus. The tables and client models are installed first, and the board is reset so
// that the count of one task starts from nothing.
TEST_F(DefaultServicesTest, APlayerUpdateWithATaskListReachesTheTaskBoard)
{
    game_test::MatchRoadTables::Install();
    ClientModels::Install();
    ServerDataHandler::ResetInstance();
    JsonObjectRef update = JsonParser::Parse(
        u"{\"tasks\":{\"nextActionTime\":0,\"list\":[{\"id\":4,\"state\":1,\"progress\":1,\"target\":1}]}}")
                               .AsObject();
    GetSessionManager()->ApplyServerUpdate(update.get());
    ASSERT_EQ(ServerDataHandler::get_Instance()->Tasks.size(), 1u);
    EXPECT_TRUE(ServerDataHandler::get_Instance()->NeedsAttention);
    // Counts 3501 alone, because the log takes in other ids from the bus too.
    EXPECT_EQ(std::count(events.ids.begin(), events.ids.end(), 3501), 1);
    // An update without one leaves the board alone.
    GetSessionManager()->ApplyServerUpdate(JsonParser::Parse(u"{}").AsObject().get());
    EXPECT_EQ(ServerDataHandler::get_Instance()->Tasks.size(), 1u);
    // These are process-wide, so they are undone here to keep the next test from seeing this task.
    ClientModels::Uninstall();
    SessionManager::ResetInstance();
    ServerDataHandler::ResetInstance();
    game_test::MatchRoadTables::Reset();
}

} // namespace
} // namespace zz::game::models
