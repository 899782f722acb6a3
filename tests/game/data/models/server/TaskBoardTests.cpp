// The task board: tasks from their dictionaries, the load with its timer,
// new marks and analytics, the four actions under lock 33.
#include <limits>

#include "tests/game/data/models/server/ModelsPeer.h"

namespace zz::game::models {
namespace {

using TaskTest = ModelsTest;
using TaskPeerTest = ModelsPeerTest;
// The due time expected when the board has nothing to wait for.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Takes the tasks as bare JSON objects separated by commas and puts them into the list. The
// default next of 0 lies before the fake's clock, so it schedules nothing.
JsonObjectRef Board(const std::string& tasks, int64_t next = 0)
{
    return Json(R"({"nextActionTime":)" + std::to_string(next) + R"(,"list":[)" + tasks + "]}");
}

TEST_F(TaskTest, ColoursFromHexText)
{
    using C = Colour;
    // Each pair of digits is divided by 255, so 80 is 128/255, and alpha is 1. Upper and lower
    // case both work.
    EXPECT_EQ(TaskTheme::ParseColour("00FF80"), (C{0.0f, 1.0f, 128.0f / 255.0f, 1.0f}));
    EXPECT_EQ(TaskTheme::ParseColour("ff00aA"), (C{1.0f, 0.0f, 170.0f / 255.0f, 1.0f}));
    // The G counts as 15, so "0G" gives 0 * 16 + 15 = 15 and the text is not rejected.
    EXPECT_EQ(TaskTheme::ParseColour("0G0000"), (C{15.0f / 255.0f, 0.0f, 0.0f, 1.0f}));
    TaskTheme theme(Json(R"({"theme":"gold","colour2":"000000"})").get());
    EXPECT_EQ(theme.ThemeName, "task_gold");
    // A colour missing from the dictionary is white. The "task_" prefix is likewise added only
    // when a theme is given.
    EXPECT_EQ(theme.Colour1, (C{1, 1, 1, 1}));
    EXPECT_EQ(theme.Colour2, (C{0, 0, 0, 1}));
    EXPECT_EQ(TaskTheme(Json("{}").get()).ThemeName, "");
}

TEST_F(TaskTest, EntriesAndTheirDeadlines)
{
    // The id and the unlock price come as text and are still read as numbers, and the marker
    // matches in any case: "FIXED" here, "fixed" in the refusals test.
    TaskEntry active(Json(R"({"state":1,"id":"12","title":"T","description":"D","progress":2,"target":5,
        "icon":"star","reward":{"name":"Gold","number":3},"unlockPrice":"7","marker":"FIXED",
        "deadlineActive":50,"deadlineLocked":60,"deadlineFinished":70,"sortOrder":4})")
                         .get());
    EXPECT_EQ(active.Id, 12);
    EXPECT_EQ(active.Title, "L:T");
    EXPECT_EQ(active.IconName, "task_star");
    EXPECT_EQ(active.RewardText, "Gold");
    EXPECT_EQ(active.Reward.Number, 3);
    EXPECT_EQ(active.UnlockPrice, 7);
    EXPECT_TRUE(active.IsFixed);
    // The state picks the deadline: 50 for active (1), 60 for locked (0), 70 for finished (3). An
    // active task that has reached its target has none and gives -1, as the change to 5 of 5
    // shows.
    EXPECT_EQ(active.GetDeadline(), 50);
    active.Progress = 5;
    EXPECT_TRUE(active.IsCompletable());
    EXPECT_EQ(active.GetDeadline(), -1);
    active.State = 0;
    EXPECT_EQ(active.GetDeadline(), 60);
    active.State = 3;
    EXPECT_EQ(active.GetDeadline(), 70);

    // In state 2 the title, progress and reward text are not taken from the dictionary even when
    // it has them. They keep their defaults, with a target of 1.
    TaskEntry finished(Json(R"({"state":2,"title":"T","progress":9,"reward":{"name":"G"}})").get());
    EXPECT_EQ(finished.Title, "");
    EXPECT_EQ(finished.Progress, 0);
    EXPECT_EQ(finished.Target, 1);
    EXPECT_EQ(finished.RewardText, "");
    EXPECT_EQ(finished.GetDeadline(), -1);
    // A null dictionary is allowed and leaves the defaults, without the icon prefix.
    TaskEntry empty(nullptr);
    EXPECT_EQ(empty.IconName, "");
    EXPECT_FALSE(empty.IsFixed);
}

TEST_F(TaskTest, TheRefreshTimer)
{
    ServerDataHandler* h = ServerDataHandler::get_Instance();
    fake.now = 1000;
    struct Case {
        const char* name;
        std::string tasks;
        int64_t next, requestedAt, due;
    };
    // The due time is the earliest of the tasks' deadlines and the next action time, the latter
    // only if it is still ahead of now (1000), and at least RequestedAt + 30. Deadlines 1500 and
    // 1200 with action time 2000 give 1200. A deadline of 1010 after a request at 1000 is raised
    // to 1030. A deadline of 0 is a real one, not "none", and is raised to 30.
    const Case cases[] = {
        {"no deadlines, action time past", R"({"state":0},{"state":2})", 900, 0, kNever},
        {"action time ahead", R"({"state":0})", 2000, 0, 2000},
        {"a deadline of 0 counts", R"({"state":0,"deadlineLocked":0},{"state":0})", 900, 0, 30},
        {"the earliest deadline", R"({"state":0,"deadlineLocked":1500},{"state":2,"deadlineFinished":1200})", 2000, 0,
         1200},
        {"never sooner than 30 s after the request", R"({"state":1,"deadlineActive":1010})", 0, 1000, 1030},
    };
    for (const Case& c : cases) {
        // Set by hand because Load is called here without Request, which normally stores it.
        h->RequestedAt = c.requestedAt;
        h->Load(Board(c.tasks, c.next).get());
        EXPECT_EQ(fake.timers.at(4).due, c.due) << c.name;
    }
    fake.timers.clear();
    fake.events.clear();
    // Without a list the load stops before it touches the timer or posts an event.
    h->Load(Json(R"({"nextActionTime":5})").get());
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(TaskTest, NewMarksSortAttentionAndAnalytics)
{
    ServerDataHandler* h = ServerDataHandler::get_Instance();
    h->Load(Board(R"({"state":1,"id":1,"progress":1,"target":3,"sortOrder":1},{"state":1,"id":2,"sortOrder":5})").get());
    ASSERT_EQ(h->Tasks.size(), 2u);
    // Higher sortOrder comes first, so task 2 (5) stands before task 1 (1).
    EXPECT_EQ(h->Tasks[0]->Id, 2);
    // The first load has nothing to compare with, so it marks no task as new.
    EXPECT_FALSE(h->Tasks[0]->IsNew || h->Tasks[1]->IsNew);
    EXPECT_FALSE(h->NeedsAttention);
    EXPECT_EQ(h->Tasks[1]->SeenProgress, 1);
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{516, 3501}));

    // Progress 1 -> 3 on task 1 reports once; task 2 unchanged, task 3 new.
    h->Load(Board(R"({"state":1,"id":1,"progress":3,"target":3},{"state":1,"id":2},{"state":0,"id":3})").get());
    ASSERT_EQ(fake.tracked.size(), 1u);
    const AnalyticsProperties& p = fake.tracked[0].properties;
    EXPECT_EQ(p.at("taskId"), "1");
    // Progress 3 has reached the target of 3.
    EXPECT_EQ(p.at("completed"), "true");
    EXPECT_EQ(p.at("kind"), "free");
    EXPECT_TRUE(h->NeedsAttention);
    for (const auto& t : h->Tasks)
        EXPECT_EQ(t->IsNew, t->Id == 3) << t->Id;
    for (const auto& t : h->Tasks)
        if (t->Id == 1)
        {
            // The seen value is carried over from the old entry, so it stays at 1 although
            // progress is now 3.
            EXPECT_EQ(t->SeenProgress, 1);
        }

    // After the placeholders every task whose id is not 0 is new.
    h->FillPlaceholders();
    EXPECT_EQ(h->Tasks.size(), 3u);
    h->Load(Board(R"({"state":1,"id":0},{"state":1,"id":8})").get());
    for (const auto& t : h->Tasks)
        EXPECT_EQ(t->IsNew, t->Id == 8) << t->Id;
    EXPECT_TRUE(h->NeedsAttention);
    // Still the one report from before: this load reported no progress.
    EXPECT_EQ(fake.tracked.size(), 1u);
}

TEST_F(TaskTest, ProgressUpdates)
{
    ServerDataHandler* h = ServerDataHandler::get_Instance();
    h->Load(Board(R"({"state":1,"id":1,"progress":1,"target":2},{"state":1,"id":2,"progress":4,"target":9})").get());
    fake.events.clear();
    // An empty or null update posts no events.
    h->UpdateProgress(Json("{}").get());
    h->UpdateProgress(nullptr);
    EXPECT_TRUE(fake.events.empty());
    // Entries are keyed by task id. Task 1 goes from 1 to 2 and is reported; task 2 drops from 4
    // to 3, which is stored but not reported; 9 is not on the board and is ignored. The new values
    // add up to 2 + 3 = 5, and the pair of events is posted once for the whole update.
    h->UpdateProgress(Json(R"({"1":{"progress":2},"2":{"progress":3},"9":{"progress":1}})").get());
    EXPECT_EQ(h->Tasks[0]->Progress + h->Tasks[1]->Progress, 5);
    ASSERT_EQ(fake.tracked.size(), 1u);
    EXPECT_EQ(fake.tracked[0].properties.at("taskId"), "1");
    EXPECT_TRUE(h->NeedsAttention);
    EXPECT_EQ(fake.EventIds(), (std::vector<int32_t>{516, 3501}));
    // The same progress again is no gain, so the count of reports stays at one.
    h->UpdateProgress(Json(R"({"1":{"progress":2}})").get());
    EXPECT_EQ(fake.tracked.size(), 1u);
    h->MarkProgressSeen();
    EXPECT_EQ(h->Tasks[1]->SeenProgress, 3);
}

TEST_F(TaskTest, ActionRefusals)
{
    ServerDataHandler* h = ServerDataHandler::get_Instance();
    fake.now = 1000;
    h->Load(Board(R"({"id":1,"state":1,"progress":0,"target":2},{"id":2,"state":0,"marker":"fixed","unlockPrice":5},
        {"id":3,"state":2,"renewPrice":0},{"id":4,"state":0},{"id":5,"state":3,"renewPrice":9})",
                  2000)
                .get());
    // Returns a pointer owned by the board, or null for an unknown id. Another Load may replace
    // the entries, so it should not be kept across one.
    auto task = [&](int32_t id) {
        for (auto& t : h->Tasks)
            if (t->Id == id)
                return t.get();
        return static_cast<TaskEntry*>(nullptr);
    };
    // Below both prices, 5 and 9. It has to be set before the table, because the actions run while
    // the table is being built.
    fake.balance = 4;
    struct Case {
        const char* name;
        int32_t code, expected;
    };
    // The order of the checks shows in the codes. Task 2 is both fixed and locked, and Replace
    // says 7, so fixed is tested before the state. Task 3 is not active and the next action time
    // (2000) is still ahead of 1000, and Replace says 6, so the state is tested before the time. A
    // price that is 0 or missing gives 9, whatever the balance.
    const Case cases[] = {
        {"claim none", h->Claim(nullptr), 1},
        {"claim locked", h->Claim(task(2)), 4},
        {"claim short", h->Claim(task(1)), 3},
        {"replace none", h->Replace(nullptr), 1},
        {"replace fixed, not active", h->Replace(task(2)), 7},
        {"replace not active", h->Replace(task(3)), 6},
        {"replace too soon", h->Replace(task(1)), 5},
        {"unlock active", h->Unlock(task(1)), 8},
        {"unlock free", h->Unlock(task(4)), 9},
        {"unlock poor", h->Unlock(task(2)), 10},
        {"renew active", h->Renew(task(1)), 8},
        {"renew free", h->Renew(task(3)), 9},
        {"renew poor", h->Renew(task(5)), 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.expected) << c.name;
    // All these refusals come before the lock is tried, so none of them can leave it held.
    EXPECT_TRUE(fake.acquires.empty());
    // Now enough for either price, and task 1 is brought to its target below, so the held lock is
    // the one thing left to refuse with 2.
    fake.balance = 9;
    fake.locks.insert(33);
    EXPECT_EQ(h->Renew(task(5)), 2);
    EXPECT_EQ(h->Unlock(task(2)), 2);
    task(1)->Progress = 2;
    EXPECT_EQ(h->Claim(task(1)), 2);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(TaskPeerTest, ActionsThroughTheServer)
{
    ServerDataHandler* h = ServerDataHandler::get_Instance();
    fake.now = 1000;
    Answer("task/list", R"({"code":0,"data":{"tasks":{"nextActionTime":10,"list":[
        {"id":1,"state":1,"progress":2,"target":2,"reward":{"number":6}},{"id":2,"state":0,"unlockPrice":5},
        {"id":3,"state":1}]}}})");
    h->Request();
    // Stored when the request is sent, before any answer, as the coroutines have not been pumped
    // yet.
    EXPECT_EQ(h->RequestedAt, 1000);
    ASSERT_TRUE(PumpUntil([&] { return h->Tasks.size() == 3; }));
    // The action time 10 is already past at 1000 and no task has a deadline.
    EXPECT_EQ(fake.timers.at(4).due, kNever);
    TaskEntry* claim = h->Tasks[0].get();

    Answer("task/claim", R"({"code":0,"serverTime":1500,"data":{"player":{"a":1},"rewards":{"g":1}}})");
    // Here the list sits directly under data, while the task/list answer has it under data.tasks.
    Answer("task/unlock", R"({"code":99,"data":{"list":[{"id":9,"state":1}]}})");
    fake.balance = 5;
    fake.events.clear();
    EXPECT_EQ(h->Claim(claim), 0);
    // Task 3 is active and the action time is past, so the 2 comes from the claim still holding
    // lock 33, which the actions share.
    EXPECT_EQ(h->Replace(h->Tasks[2].get()), 2);
    Drain();
    EXPECT_FALSE(fake.IsLocked(33));
    // The 6 is the reward's number from the list answer.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"reward screen 6", "show rewards", "counters"}));
    ASSERT_EQ(fake.EventIds(), (std::vector<int32_t>{3502}));
    EXPECT_EQ(std::get<int32_t>(fake.events[0].args.at(0)), 1);
    EXPECT_EQ(fake.parsedPlayers.size(), 1u);
    EXPECT_EQ(fake.clockSets, (std::vector<int64_t>{1500}));
    // The body carries the task's id as a number, here 1.
    EXPECT_EQ(JsonDict::GetInt(Requests("task/claim").at(0), u"taskId", 0), 1);

    // Unlock with the balance exactly the price is sent; 99 reloads the board.
    fake.calls.clear();
    EXPECT_EQ(h->Unlock(h->Tasks[1].get()), 0);
    Drain();
    // Wallet and profile updates are both called although this answer's data holds nothing but the
    // list.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"wallet", "profile", "counters"}));
    ASSERT_EQ(h->Tasks.size(), 1u);
    EXPECT_EQ(h->Tasks[0]->Id, 9);

    // Another code changes nothing.
    Answer("task/replace", R"({"code":4,"data":{"list":[]}})");
    // Puts the next action time in the past, so that Replace is not refused with 5 and the request
    // really goes out.
    h->NextActionTime = 0;
    fake.events.clear();
    EXPECT_EQ(h->Replace(h->Tasks[0].get()), 0);
    Drain();
    // The lock is released for a refused action too; otherwise each later action would return 2.
    EXPECT_FALSE(fake.IsLocked(33));
    EXPECT_EQ(h->Tasks.size(), 1u);
    EXPECT_TRUE(fake.events.empty());
}

} // namespace
} // namespace zz::game::models
