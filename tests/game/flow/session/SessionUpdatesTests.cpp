// The session manager's server updates: the statistics record and its
// holder, reward slots and level countdowns, the selection save, the
// guided-progress actions, and answers refused whole.
#include <gtest/gtest.h>

#include "game/data/JsonDict.h"
#include "game/data/json/JsonText.h"
#include "game/data/models/CharacterData.h"
#include "game/flow/EventBus.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/encoding/KernelErrors.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/MatchRoadFixture.h"

namespace
{
using namespace zz::game;

// Keeps the ids of posted events in order of arrival, and for event 9406 also the flags in its
// payload. Both lists grow through the whole test, so a later expectation includes what earlier
// steps posted.
class EventLog : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        // Events with another id or payload shape are only counted; the length and null checks
        // come first because the cast below does not check anything.
        if (id == 9406 && args.Length() == 1 && args[0] != nullptr) {
            script::ArrayOf<int32_t> flags(static_cast<script::Array*>(args[0]));
            for (int32_t i = 0; i < flags.Length(); ++i)
                changed.push_back(flags[i]);
        }
    }
    int Count(int32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
    std::vector<int32_t> ids;
    std::vector<int32_t> changed;
};

// Level rows 1..5 with reward records 100 + level and 200 + level, goal 3;
// everything the model asks outside itself is recorded.
class RecordingServices : public SessionManagerServices
{
public:
    // Outside levels 1 to 5 it returns false and leaves the out values alone. The refused answer
    // with level 9 depends on this.
    bool LevelRewards(int32_t level, int32_t& a, int32_t& b, int32_t& goal) override
    {
        if (level < 1 || level > 5)
            return false;
        a = 100 + level;
        b = 200 + level;
        goal = 3;
        return true;
    }
    int64_t ServerNow() override { return now; }
    void ShowGuideOverlay() override { ++overlays; }
    // Reads the flag and clears it in one step, so setting pending serves a single resume.
    bool TakeGuidePending() override { return std::exchange(pending, false); }
    void StartLocalBattle() override { ++battles; }
    void ShowCharacterState(int32_t id, int32_t) override { states.push_back(id); }
    // Stores the answer callback instead of calling it. The test thereby decides when the server
    // answers and can look at the lock while the request is still open.
    void SendEntryRequest(int32_t index, const std::array<int32_t, 3>& ids,
                          std::function<void(bool, const JsonObjectRef&)> answer) override
    {
        sentIndex = index;
        sentIds = ids;
        entryAnswer = std::move(answer);
    }
    void SendRefreshRequest(std::function<void(bool, const JsonObjectRef&)> answer) override
    {
        refreshAnswer = std::move(answer);
    }
    void ScheduleLevelNotification(int64_t seconds) override { notifications.push_back(seconds); }
    void ClientStateRead(const JsonObject*) override { ++clientReads; }

    // The fixed server time that countdowns are measured against; an end of 1600 is 600 seconds
    // away.
    int64_t now = 1000;
    int overlays = 0;
    bool pending = false;
    int battles = 0;
    int clientReads = 0;
    std::vector<int32_t> states;
    int32_t sentIndex = -1;
    std::array<int32_t, 3> sentIds{};
    std::function<void(bool, const JsonObjectRef&)> entryAnswer;
    std::function<void(bool, const JsonObjectRef&)> refreshAnswer;
    std::vector<int64_t> notifications;
};

class SessionUpdatesTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        SessionManager::SetServices(&services);
        EventBus::get_Instance()->AddListener(&events);
        // Locks outlive a single test: the selection test ends with its last request unanswered
        // and the lock still held, which would make a later send return false.
        LockRegistry::ClearAll();
    }
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&events);
        SessionManager::SetServices(nullptr);
        // The singleton is dropped so that levels, slots and entries set by one test do not show
        // up in the next.
        SessionManager::ResetInstance();
        game_test::MatchRoadTables::Reset();
        FlowWorld::TearDown();
    }
    static JsonObjectRef Json(std::u16string_view text) { return JsonParser::Parse(text).AsObject(); }
    static int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }
    RecordingServices services;
    EventLog events;
};

TEST_F(SessionUpdatesTest, StatisticsReplaceTheRecordOnlyWhenTheyCarrySomething)
{
    SessionManager* m = GetSessionManager();
    // There is no record until an answer brings statistics.
    EXPECT_EQ(m->GetSubModel(), nullptr);
    m->ParseProfile(Json(u"{\"progress\":{\"stat13\":7}}").get());
    PlayerStats* first = m->GetSubModel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStat13(), 7);
    // One key in the answer must fill one field only, so the other numbers from 1 to kFieldCount
    // are all read and expected to be 0.
    for (int32_t n = 1; n <= PlayerStats::kFieldCount; ++n)
        if (n != 13)
        {
            EXPECT_EQ(first->GetStat(n), 0) << n;
        }
    // Kind lookup: 1 is stat13, 4 the session's valueA, 11 and outside 1..23 none.
    MatchServerData& holder = SessionManager::GetSubModelB();
    EXPECT_EQ(holder.GetStatByKind(1, 5), 7);
    // Kind 4 gives back the second argument, 5, while kind 1 ignores it and reads 7 from the
    // record. A kind without a statistic gives -1.
    EXPECT_EQ(holder.GetStatByKind(4, 5), 5);
    EXPECT_EQ(holder.GetStatByKind(11, 5), -1);
    EXPECT_EQ(holder.GetStatByKind(0, 5), -1);
    EXPECT_EQ(holder.GetStatByKind(24, 5), -1);

    // An empty statistics dictionary keeps the record; finishing runs anyway.
    std::shared_ptr<PlayerStats> kept = holder.Record;
    // Earlier parses may have raised the count already, so only the difference is checked.
    int32_t finishes = holder.GetFinishCount();
    holder.Parse(Json(u"{\"progress\":{}}").get(), true);
    EXPECT_EQ(holder.Record, kept);
    EXPECT_EQ(holder.GetFinishCount(), finishes + 1);
    // A new one replaces the object: a reader of the old one keeps old values.
    holder.Parse(Json(u"{\"progress\":{\"stat01\":3}}").get(), false);
    EXPECT_NE(holder.Record, kept);
    EXPECT_EQ(kept->GetStat13(), 7);
    // The new record starts from zero and is not merged with the old one: stat13 is missing from
    // this answer and reads 0, not 7.
    EXPECT_EQ(holder.Record->GetStat13(), 0);
    // A text where a number belongs throws instead of falling back to 0.
    EXPECT_THROW(holder.Parse(Json(u"{\"progress\":{\"stat02\":\"many\"}}").get(), false), InvalidCastError);
}

TEST_F(SessionUpdatesTest, SlotsAreAtMostFourAndCountdownsReportTheirStatus)
{
    SessionManager* m = GetSessionManager();
    JsonObjectRef list = Json(
        u"{\"slots\":[{\"record\":4,\"start\":0,\"duration\":60},{\"record\":0},{\"record\":5,\"start\":900,"
        u"\"duration\":60},{\"record\":6,\"start\":900,\"duration\":200},{\"record\":7},{\"record\":8}]}");
    // Only the first four of the six elements have a slot, so records 7 and 8 are dropped. The
    // second has record 0 and stays empty, which leaves three slots.
    m->ParseSlots(JsonDict::GetList(list, u"slots").get(), true);
    ASSERT_EQ(m->GetSlots().size(), 3u);
    // A slot keeps its position in the answer as its index. Record 6 is third in the list of
    // filled slots but has index 3, since index 1 is free.
    EXPECT_EQ(m->GetSlots()[2].GetSlotIndex(), 3);
    EXPECT_EQ(m->FreeSlotCount(), 1);
    EXPECT_FALSE(m->AreSlotsFull());
    EXPECT_EQ(events.Count(3050), 1);
    EXPECT_EQ(events.Count(3054), 1);

    int64_t remaining = -1;
    // Not started: status 1 with the full duration.
    EXPECT_EQ(m->GetCountdownStatus(m->GetSlots()[0], 1000, remaining), 1);
    EXPECT_EQ(remaining, 60);
    // Started at 900 for 60 seconds, it ended at 960, before the time 1000, so it is finished.
    EXPECT_EQ(m->GetCountdownStatus(m->GetSlots()[1], 1000, remaining), 3);
    // Started at 900 for 200 seconds, it ends at 1100 and has 100 left at time 1000.
    EXPECT_EQ(m->GetCountdownStatus(m->GetSlots()[2], 1000, remaining), 2);
    EXPECT_EQ(remaining, 100);
    // Only record 6 is running; the slot not yet started and the finished one do not count.
    EXPECT_EQ(m->CountUnlockingSlots(1000), 1);

    // A kind-1 countdown past its end waits until the progress reaches the goal (3).
    m->SetTargetCountdown(2, 500, false);
    ASSERT_TRUE(m->GetTargetCountdown());
    EXPECT_EQ(m->GetCountdownStatus(*m->GetTargetCountdown(), 1000, remaining), 1);
    m->SetTargetCountdown(3, 500, false);
    EXPECT_EQ(m->GetCountdownStatus(*m->GetTargetCountdown(), 1000, remaining), 3);
    // Asked for time 400, before the end 500, the same countdown is still running with 100 left,
    // although the goal is already reached.
    EXPECT_EQ(m->GetCountdownStatus(*m->GetTargetCountdown(), 400, remaining), 2);
    EXPECT_EQ(remaining, 100);

    // A first argument of 0 adds nothing and returns null, just as a list element with record 0
    // fills no slot.
    EXPECT_EQ(m->AddSlot(0, 0, 1, 60, 0, 0), nullptr);
    ASSERT_NE(m->AddSlot(9, 0, 1, 60, 0, 0), nullptr);
    // The new slot takes the free index 1, and that index is also noted in the battle rewards.
    EXPECT_EQ(m->GetBattleRewards()->slotIndex, 1);
    EXPECT_TRUE(m->AreSlotsFull());
    // No slot has index 7, so the call changes nothing and all four remain.
    m->RemoveSlot(7);
    EXPECT_EQ(m->GetSlots().size(), 4u);
    m->RemoveSlot(1);
    EXPECT_EQ(m->FindSlot(1), nullptr);
}

TEST_F(SessionUpdatesTest, ServerUpdatesPostTheirEventsAndAnAnswerWithoutALevelRowIsRefusedWhole)
{
    SessionManager* m = GetSessionManager();
    m->ApplyFullUpdate(Json(u"{\"profile\":{\"level\":2},\"levelEnd\":1500,\"targetProgress\":1,\"targetEnd\":1200,"
                            u"\"syncTime\":990,\"stamp\":5}")
                           .get());
    EXPECT_EQ(m->GetLevel(), 2);
    ASSERT_TRUE(m->GetLevelCountdown());
    // The record is 100 + level, and 102 shows that the level 2 from this same answer was applied
    // before the countdown was built; the old level 1 would give 101. The target countdown follows
    // the same way with 200 + 2.
    EXPECT_EQ(m->GetLevelCountdown()->GetRecordIndex(), 102);
    EXPECT_EQ(m->GetLevelCountdown()->GetTime(), 1500);
    EXPECT_EQ(m->GetTargetCountdown()->GetRecordIndex(), 202);
    EXPECT_EQ(m->GetSyncTime(), 990);
    EXPECT_EQ(events.Count(3050), 1);
    EXPECT_EQ(services.clientReads, 1);

    // Level 9 has no row: nothing of the answer is applied.
    m->ApplyFullUpdate(Json(u"{\"profile\":{\"level\":9,\"valueA\":44},\"syncTime\":2000}").get());
    // LevelRewards has no row for 9, and valueA and syncTime stay as they were too. The level must
    // therefore be checked before the first field is written, or the model would be left half
    // updated.
    EXPECT_EQ(m->GetLevel(), 2);
    EXPECT_EQ(m->GetValueA(), 0);
    EXPECT_EQ(m->GetSyncTime(), 990);
    EXPECT_EQ(Warnings(SessionManager::kRefusedAnswerWarning), 1);
    // A refused answer posts no update event; the one counted here came from the first answer.
    EXPECT_EQ(events.Count(3050), 1);

    // An empty characters dictionary never posts 512, even with upgradable characters.
    m->GetCharacter(3).set_Count(99);
    m->ApplyServerUpdate(Json(u"{\"characters\":{}}").get());
    EXPECT_EQ(events.Count(512), 0);
    // A level change rebuilds the countdowns from the new row.
    m->ChangeLevel(3);
    // The record follows the new level, 100 + 3, but the end time 1500 is carried over from the
    // old countdown.
    EXPECT_EQ(m->GetLevelCountdown()->GetRecordIndex(), 103);
    EXPECT_EQ(m->GetLevelCountdown()->GetTime(), 1500);
}

TEST_F(SessionUpdatesTest, SavingTheSelectionPostsWhichIdsChangedAndHoldsItsLockUntilTheAnswer)
{
    SessionManager* m = GetSessionManager();
    // Gives the session a current entry to compare with, since the flags in event 9406 tell which
    // ids differ from the entry held before the answer.
    m->ParseEntries(JsonDict::GetList(Json(u"{\"e\":[{\"ids\":[0,3,5]}]}"), u"e").get(), 0);
    m->GetSelection().ids = {0, 3, 5};
    ASSERT_TRUE(m->SendCurrentEntry());
    EXPECT_EQ(services.sentIds, (std::array<int32_t, 3>{0, 3, 5}));
    // The first send still waits for its answer and holds the lock, so a second one is refused and
    // returns false.
    EXPECT_FALSE(m->SendCurrentEntry());
    services.entryAnswer(false, Json(u"{\"entries\":[{\"ids\":[0,3,5]}]}"));
    // The answer repeats the ids 0, 3, 5, so all three flags are 0; the event is posted even when
    // nothing changed.
    EXPECT_EQ(events.changed, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(events.Count(9400), 1);

    // This send can only succeed because the previous answer freed the lock.
    ASSERT_TRUE(m->SendCurrentEntry());
    services.entryAnswer(false, Json(u"{\"entries\":[{\"ids\":[0,4,5]}]}"));
    // The first three flags are left from the earlier answer. The new ones are 0, 1, 0, because
    // only the middle id went from 3 to 4.
    EXPECT_EQ(events.changed, (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));
    // An error answer and one without an entry list change nothing and free the lock.
    ASSERT_TRUE(m->SendCurrentEntry());
    services.entryAnswer(true, nullptr);
    ASSERT_TRUE(m->SendCurrentEntry());
    services.entryAnswer(false, Json(u"{}"));
    EXPECT_EQ(m->GetCurrentEntry()->ids, (std::array<int32_t, 3>{0, 4, 5}));
    // Still the two from the good answers; neither of the failed ones posted it.
    EXPECT_EQ(events.Count(9406), 2);
    // Shows that the answer without an entry list freed the lock as well.
    EXPECT_TRUE(m->SendCurrentEntry());
}

TEST_F(SessionUpdatesTest, TheRefreshAppliesAFullUpdateAndAtTheLastStepSchedulesTheLevelNotification)
{
    SessionManager* m = GetSessionManager();
    int called = 0;
    m->StartRefresh([&] { ++called; });
    EXPECT_TRUE(LockRegistry::IsLocked(LockKind::PlayerRefresh, nullptr));
    // Checked before the call below, because calling an empty std::function throws.
    ASSERT_TRUE(services.refreshAnswer);
    services.refreshAnswer(false, Json(u"{\"progress\":{\"step\":20},\"levelEnd\":1600}"));
    EXPECT_FALSE(LockRegistry::IsLocked(LockKind::PlayerRefresh, nullptr));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(events.Count(500), 1);
    // The level ends at 1600 and the server time is 1000, so the notification is due in 600
    // seconds.
    EXPECT_EQ(services.notifications, (std::vector<int64_t>{600}));
    // An error answer only frees the lock.
    m->StartRefresh(nullptr);
    services.refreshAnswer(true, nullptr);
    // The count stays at the one from the first refresh, so an error answer posts no 500.
    EXPECT_EQ(events.Count(500), 1);
}

TEST_F(SessionUpdatesTest, EachGuidedProgressStepRunsItsAction)
{
    SessionManager* m = GetSessionManager();
    // One row per step: how many overlays resuming shows, how many the hint refresh shows, and how
    // many battles resuming starts.
    struct Case
    {
        int32_t step;
        int overlaysResume;
        int overlaysHints;
        int battles;
    };
    // Step 0 starts the battle on resume and shows its overlay only with the hints, step 12 shows
    // it on resume only, and step 13 with the hints only. Steps 18 and -1 do none of this.
    for (Case c : {Case{0, 0, 1, 1}, Case{12, 1, 0, 0}, Case{13, 0, 1, 0}, Case{18, 0, 0, 0}, Case{-1, 0, 0, 0}}) {
        services.overlays = 0;
        services.battles = 0;
        m->SetProgressStep(c.step);
        m->ResumeProgress();
        EXPECT_EQ(services.overlays, c.overlaysResume) << c.step;
        EXPECT_EQ(services.battles, c.battles) << c.step;
        // Cleared between the two calls so that an overlay from resuming is not counted for the
        // hints.
        services.overlays = 0;
        m->RefreshProgressHints();
        EXPECT_EQ(services.overlays, c.overlaysHints) << c.step;
    }
    // Steps 13..17 without the pending flag post 511 for the first guide row at or past the step.
    int before = events.Count(511);
    m->SetProgressStep(15);
    m->ResumeProgress();
    EXPECT_EQ(events.Count(511), before + 1);
    // Steps 7 and 8 with the flag walk every owned character whose first flag is clear.
    m->GetCharacter(0).set_Count(1);
    m->GetCharacter(3).set_Count(1);
    // TakeGuidePending clears the flag when it is read, so it has to be set right before the
    // resume that should see it.
    services.pending = true;
    m->SetProgressStep(7);
    m->ResumeProgress();
    // Characters 0 and 3 are both owned but only 3 is shown, so owning a character is not enough
    // to be walked.
    EXPECT_EQ(services.states, (std::vector<int32_t>{3}));
}

} // namespace
