// The match sessions on the 2x3 test battle: a local match from
// StartLocalMatch to the end of its end routine (twice, equal hashes), the
// round's two ends, the round length, side results and outcomes, the
// result report's retries, the heartbeat and the lost connection.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <unistd.h>

#include <filesystem>

#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "game/data/json/JsonText.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/session/SessionManager.h"
#include "game/simulation/brain/BrainInputController.h"
#include "game/simulation/brain/TeamBrain.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

namespace
{
using namespace zz::game;

// Ids are kept in posting order and never cleared, so Has answers for the whole test: an id posted
// by an earlier match of the same test still counts.
class Events : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    bool Has(int32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<int32_t> ids;
};

// Each call appends, so comparing a whole vector checks the number and the order of the calls at
// once. computerIndex stays -1 until the session configures a computer player.
class RecordingMatchPresentation : public IMatchPresentation
{
public:
    void SetWaitingChild(bool shown) override { waiting.push_back(shown); }
    void OpenResultScreen(const MatchResult& r) override { results.push_back(r); }
    void ConfigureComputer(int32_t index) override { computerIndex = index; }
    std::vector<bool> waiting;
    std::vector<MatchResult> results;
    int32_t computerIndex = -1;
};

// The autoplay driver's view of the test battle: fighting in the round.
class AutoPlayOnSession : public combat::IAutoPlayWorld
{
public:
    int32_t GetAppState() override { return 13; }
    // Asked anew on each call: it is true only in mode 2, so it turns false by itself during the
    // countdown (mode 1) and after the end (mode 4). The null test covers the time when no session
    // exists.
    bool IsFighting() override { return BattleSession::current != nullptr && BattleSession::current->GetMode() == 2; }
    bool IsHeld() override { return false; }
    int32_t GetLocalSide() override { return 0; }
};

class MatchSessionTest : public battle_test::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        // The preference store in a scratch sandbox (the result answer writes it).
        char pattern[] = "/tmp/zz-match-session-XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array and
        // is read only after this call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sandbox = pattern;
        // The former root is read before it is replaced, because TearDown has to put it back. The
        // reload follows the change of root both here and there.
        previousSandbox = GetSandboxRoot();
        SetSandboxRoot(sandbox.c_str());
        UserDefaultsReload();
        InstallScriptingPlatformServicesIPhone();
        BattleFlowHooks::SetMain(&runner);
        MatchContext::Create();
        MatchContext::SetServices(&services);
        MatchSession::SetPresentation(nullptr); // the installer keeps the first
        MatchSession::SetPresentation(&presentation);
        EventBus::get_Instance()->AddListener(&events);
        SessionManager* m = GetSessionManager();
        m->SetPlayerId("me");
        // Step 20 is past 12, the last step with an unlimited round. Only then does the override
        // of 2 seconds below decide the round's length; at step 12 GetRoundSeconds would give
        // 36000.
        m->SetProgressStep(20);
        DataTableManager::get_Instance()->overrides = DataTableManager::IntMap{{MatchSession::kRoundSecondsKey, 2}};
        // The session's real-time clock stands still unless a test adds to realNow. The lambda
        // holds the fixture's pointer in a static, so TearDown has to clear it.
        LiveMatchSession::realClock = [this] { return realNow; };
        InstallMatchSessions();
    }
    void TearDown() override
    {
        // The match goes first, while the factory, the services, the context and the presentation
        // it was built with are still in place.
        DropMatch();
        SetBattleSessionFactory(nullptr);
        // These hooks are statics whose lambdas refer to the fixture or to locals of a test body.
        // Left set, they would point at dead objects in the next test.
        LiveMatchSession::realClock = nullptr;
        LiveMatchSession::sendReport = nullptr;
        LiveMatchSession::onEndSequenceDone = nullptr;
        DataTableManager::get_Instance()->overrides.reset();
        EventBus::get_Instance()->RemoveListener(&events);
        MatchSession::SetPresentation(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        SessionManager::ResetInstance();
        SetSandboxRoot(previousSandbox.c_str());
        UserDefaultsReload();
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw out of
        // the teardown.
        std::filesystem::remove_all(sandbox, ignored);
        BattleWorld::TearDown();
    }

    // StartLocalMatch, StartBattle, three fighters a side, Init; not started.
    LiveMatchSession& MakeMatch(std::shared_ptr<IMatchConnection> connection = nullptr)
    {
        BattleStartRecord r = GetMatchContext()->StartLocalMatch();
        if (connection)
        {
            // A networked match: the same record under a matchmaking set-up.
            auto setup = std::make_unique<MatchmakingSetup>();
            // Copied and not moved, since the same record still goes to StartBattle below.
            setup->participants = r.participants;
            setup->matchId = "m-1";
            GetMatchContext()->SetSetup(std::move(setup));
            GetMatchContext()->SetConnection(connection);
        }
        StartBattle(r);
        // StartBattle leaves the new session in BattleSession::current. From here the fixture owns
        // it, and DropMatch deletes it.
        live = dynamic_cast<LiveMatchSession*>(BattleSession::current);
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a reference.
        EXPECT_NE(live, nullptr);
        std::vector<Unit*> primaries;
        for (int32_t side = 0; side < 2; ++side)
        {
            Team& team = *live->ownedTeams[side];
            for (int32_t j = 0; j < 3; ++j)
            {
                // Names are side then place, so the third fighter of side 1 is "M12". The first
                // fighter of each side gets 1 as second argument and the other two get 0.
                Unit* u = MakeMember("M" + std::to_string(side) + std::to_string(j), j == 0 ? 1 : 0);
                team.AddUnit(u);
                UnitRegistry::get_Instance()->Register(u);
            }
            // The team is set up only after all three fighters are in it, and its primary unit is
            // read last. The primaries end up in side order, which is the order Init receives them
            // in.
            team.SetUp(0);
            team.ResetGauges();
            primaries.push_back(team.GetPrimaryUnit());
        }
        live->Init(0, {BattleSlotRecord{}, BattleSlotRecord{}}, primaries);
        return *live;
    }
    // Takes the match down from the users inwards: the brain refers to one of the session's teams
    // and perTick calls the brain, so both go before the session is deleted, and the simulation
    // tables go after it. It may be called twice, as PlayLocalMatch calls it and TearDown calls it
    // again; the second time live is null and the session part is skipped.
    void DropMatch()
    {
        brain.reset();
        runner.perTick = nullptr;
        runner.Clear();
        if (live != nullptr)
        {
            live->Dispose();
            delete live;
            live = nullptr;
        }
        SimObjectTable::Teardown();
        SimulationGlobals::Destroy();
        // Deleting a null pointer does nothing, so no test is needed for a registry that was never
        // made.
        delete UnitRegistry::InstanceIfExists();
    }
    void MatchFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The extra microsecond keeps rounding from leaving a frame just short of a tick. Even
            // over the 480 frames PlayLocalMatch allows it adds up to 0.00048 s, far below one
            // tick of a 60th of a second.
            Frame(1.0 / 60.0 + 1e-6);
            live->Update();
            runner.Frame(1.0f / 60.0f);
        }
    }
    // Counts over the whole log so far. A caller that wants the warnings of one step has to take
    // the difference of two calls.
    int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }

    // One whole local match: the brain plays the computer's team, the
    // autoplay driver the player's (its random inputs every 0.1 s of
    // fight, as its host steps it); the per-tick hash lines up to the
    // frozen tick and the trace of the end.
    std::vector<std::string> PlayLocalMatch(int32_t seed, std::vector<std::string>& trace)
    {
        // Set afresh for each run, so the second match draws the same first random number as the
        // first.
        services.randoms = {seed};
        LiveMatchSession& m = MakeMatch();
        // The first line in trace is also the signal that stops the frame loop below. The end tick
        // is copied to the fixture because it limits the lines read back and the test checks it
        // after the match is gone.
        LiveMatchSession::onEndSequenceDone = [&](LiveMatchSession& s, int32_t outcome)
        {
            trace.push_back("done " + std::to_string(outcome) + " phase " + std::to_string(s.GetPhase()) + " mode " +
                            std::to_string(s.GetMode()) + " reason " + std::to_string(s.GetEndReason()));
            trace.push_back("end tick " + std::to_string(GameTime::GetSimTime().GetEndTick()));
            endTick = GameTime::GetSimTime().GetEndTick();
        };
        // Brain and driver get the same seed in every run. Without that the two runs would choose
        // different moves and their hashes would part.
        brain = BrainInputController::ForKind(*m.ownedTeams[1], TeamBrain::kBaseKind, 0);
        brain->Seed(seed);
        brain->Start();
        // The driver is static and outlives a match, so it is reset before it is seeded for the
        // next one.
        combat::AutoPlayDriver::Reset();
        combat::AutoPlayDriver::Seed(static_cast<uint32_t>(seed));
        combat::AutoPlayDriver::SetWorld(&autoplay);
        // Counted from this match's start: a second match in the process
        // presses on the same ticks as the first.
        const int32_t firstTick = runner.ticks;
        // The brain steps before the driver on every tick, which keeps the order of their inputs
        // the same in both runs. With firstTick at 100 the driver presses when the count stands at
        // 106, 112 and so on, ten times a second.
        runner.perTick = [&, firstTick]
        {
            brain->Tick();
            if ((runner.ticks - firstTick) % 6 == 0)
                combat::AutoPlayDriver::PressRandomInputs();
        };
        m.Start();
        // The process id keeps test processes running side by side from writing the same file.
        // Both runs of one process use the same path, so the file is removed after each.
        std::string path = "/tmp/zz-match-hash-" + std::to_string(getpid()) + ".txt";
        EXPECT_TRUE(BattleStateHash::StartRecording(path));
        // At most 480 frames, or 8 seconds. A match that never ends leaves the trace empty and
        // fails the caller's size check instead of hanging.
        for (int i = 0; i < 60 * 8 && trace.empty(); ++i)
            MatchFrames(1);
        // Recording is stopped before the file is read back below.
        BattleStateHash::StopRecording();
        std::vector<std::string> lines;
        std::ifstream in(path);
        // The simulation up to the frozen tick; the frames after it follow
        // the wall clock of the end routine.
        for (std::string line; std::getline(in, line) && static_cast<int32_t>(lines.size()) < endTick;)
            lines.push_back(line);
        std::remove(path.c_str());
        runner.perTick = nullptr;
        combat::AutoPlayDriver::SetWorld(nullptr);
        DropMatch();
        return lines;
    }

    game_test::RunningMainHooks runner;
    AutoPlayOnSession autoplay;
    game_test::RecordingMatchServices services;
    RecordingMatchPresentation presentation;
    Events events;
    // Owned by the fixture and null when no match exists. A test that deletes the session itself
    // must set this to null, or DropMatch would delete it again.
    LiveMatchSession* live = nullptr;
    std::unique_ptr<BrainInputController> brain;
    // Stays 0 until a match reports its end, and then no hash line is read back at all.
    int32_t endTick = 0;
    float realNow = 5.0f;
    std::string sandbox;
    std::string previousSandbox;
};

TEST_F(MatchSessionTest, ALocalMatchEndsThroughItsEndRoutineWithEqualHashesOnTwoRuns)
{
    std::vector<std::string> firstTrace;
    std::vector<std::string> first = PlayLocalMatch(12345, firstTrace);
    // Both lines come from one call of the end callback, so exactly two means that it ran once.
    ASSERT_EQ(firstTrace.size(), 2u);
    // Time-up froze the round, Finish ran (phase 2), the end routine set mode 4.
    EXPECT_EQ(firstTrace[0].substr(firstTrace[0].find(" phase")), " phase 2 mode 4 reason 1");
    // One second of countdown and two of round.
    EXPECT_EQ(endTick, 180);
    EXPECT_TRUE(events.Has(1119));
    EXPECT_TRUE(events.Has(2013));
    EXPECT_EQ(services.ranges.front(), (std::pair<int32_t, int32_t>{0, 2147483647}));
    // Not networked: no report, no connection to close.
    EXPECT_EQ(presentation.waiting.size(), 0u);
    // One line for each tick up to the frozen one: 60 of countdown and 120 of round.
    ASSERT_EQ(first.size(), 180u);

    std::vector<std::string> secondTrace;
    std::vector<std::string> second = PlayLocalMatch(12345, secondTrace);
    // Checked before the loop, which indexes the second run by the first run's size. The loop
    // stops at the first tick that differs, which is where the runs parted.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "tick line " << i;
    EXPECT_EQ(firstTrace, secondTrace);
}

TEST_F(MatchSessionTest, ALocalStartUsesARandomSeedAndTheComputerSource)
{
    services.randoms = {77};
    LiveMatchSession& m = MakeMatch();
    EXPECT_FALSE(m.IsNetworked());
    ASSERT_NE(m.GetComputer(), nullptr);
    EXPECT_EQ(m.GetComputer()->playerIndex, 1);
    EXPECT_EQ(presentation.computerIndex, 1);
    ASSERT_NE(m.GetLink(), nullptr);
    EXPECT_FALSE(m.GetLink()->IsNetworked());
    // A local match has no opponent to wait for, so Start goes straight to phase 1 with the
    // countdown in mode 1. A connected match stays in phase 0 at this point.
    m.Start();
    EXPECT_EQ(m.GetPhase(), 1);
    EXPECT_EQ(m.GetMode(), 1);
    EXPECT_EQ(GetMatchContext()->GetMatchNumber(), 0);
    EXPECT_EQ(services.ranges.back(), (std::pair<int32_t, int32_t>{0, 2147483647}));
    EXPECT_EQ(m.roundSeconds, 2);
}

TEST_F(MatchSessionTest, ADecisiveUnitEventPosts404AndFreezesTheRound)
{
    LiveMatchSession& m = MakeMatch();
    m.Start();
    // 60 frames of countdown and 10 of fight, well before the round's two seconds are over, so
    // time-up cannot be what ends it.
    MatchFrames(70);
    ASSERT_EQ(m.GetMode(), 2);
    auto args = script::ArrayOf<script::Object*>::New(2);
    EventBus::get_Instance()->Post(2011, args);
    EXPECT_TRUE(events.Has(404));
    // 1119 goes with the end by time-up, as in the full match above. Its absence and reason 2 show
    // that the unit event ended this round.
    EXPECT_FALSE(events.Has(1119));
    EXPECT_EQ(m.GetEndReason(), 2);
    // The round is frozen at the very tick of the event, not at the one where its time would have
    // run out.
    EXPECT_EQ(GameTime::GetSimTime().GetEndTick(), GameTime::GetSimTime().GetTick());
    EXPECT_FALSE(TimeUtil::IsTimeScaleAllowed());
    // The next frame finishes the battle.
    MatchFrames(1);
    EXPECT_EQ(m.GetPhase(), 2);
}

TEST_F(MatchSessionTest, TheRoundLengthIsUnlimitedUntilThePastStep12)
{
    struct Case
    {
        int32_t step;
        bool unlimitedSwitch;
        int32_t seconds;
    };
    // Steps 12 and 13 are the two sides of the limit. The last case shows that the services'
    // switch wins over a step that would otherwise give the table's 2 seconds. "Unlimited" is in
    // fact a round of 36000 seconds, or ten hours.
    for (const Case& c : {Case{0, false, 36000}, Case{12, false, 36000}, Case{13, false, 2}, Case{13, true, 36000}})
    {
        SCOPED_TRACE(c.step);
        GetSessionManager()->SetProgressStep(c.step);
        services.unlimited = c.unlimitedSwitch;
        EXPECT_EQ(MatchSession::GetRoundSeconds(), c.seconds);
        EXPECT_EQ(MatchSession::IsUnlimitedTime(), c.seconds == 36000);
    }
}

TEST_F(MatchSessionTest, SideResultsCompareRatiosIn64Bits)
{
    struct Case
    {
        SideResult a;
        SideResult b;
        int32_t outcome;
    };
    // Outcome 0 is the first side, 1 the second and -1 a tie. 30000 of 40000 gives 75000 against
    // 50000; the product on the way, 30000 * 100000, is 3000000000 and does not fit in a signed
    // 32-bit number. 5 of 10 and 50 of 100 both give 50000 and tie.
    for (const Case& c : {Case{{30000, 40000}, {20000, 40000}, 0}, Case{{1, 3}, {2, 3}, 1}, Case{{5, 10}, {50, 100}, -1},
                          Case{{5, 0}, {0, 10}, -1}, Case{{0, 0}, {1, 10}, 1}})
    {
        SCOPED_TRACE(c.a.value);
        SideResults r;
        r.sides = {c.a, c.b};
        EXPECT_EQ(r.ComputeOutcome(), c.outcome);
    }
    EXPECT_EQ(SideResults::Ratio(30000, 40000), 75000);
    // A maximum of zero gives the ratio 0 instead of a division by zero, which is why 5 of 0 ties
    // with 0 of 10 above.
    EXPECT_EQ(SideResults::Ratio(7, 0), 0);
}

TEST_F(MatchSessionTest, EndReasonsDecideTheOutcomeForTheLocalPlayer)
{
    LiveMatchSession& m = MakeMatch();
    m.remoteSide = 1;
    struct Case
    {
        int32_t reason;
        int32_t kind;
        int warnings;
    };
    // Reason 4 gives kind 0 silently, while 2 and 3 fall back to the same kind with one warning
    // each. Only the count of warnings tells the two apart.
    for (const Case& c : {Case{0, 1, 0}, Case{1, 2, 0}, Case{8, 2, 0}, Case{4, 0, 0}, Case{2, 0, 1}, Case{3, 0, 1}})
    {
        SCOPED_TRACE(c.reason);
        // The log keeps growing from case to case, so each case compares with the count taken just
        // before it.
        int before = Warnings(MatchSession::kUnknownReasonWarning);
        EXPECT_EQ(m.DecideOutcome(c.reason), c.kind);
        EXPECT_EQ(Warnings(MatchSession::kUnknownReasonWarning) - before, c.warnings);
    }
}

TEST_F(MatchSessionTest, ARetryAnswerReportsAgainTwoSecondsLater)
{
    LiveMatchSession& m = MakeMatch();
    std::vector<int32_t> attempts;
    LiveMatchSession::sendReport = [&](const std::string&, int32_t n, std::function<void(int32_t, const JsonObjectRef&)> answer)
    {
        // The attempt is stored before the size is tested, so the first two reports get the retry
        // code 8 and the third gets the result. The answer is called from inside the report
        // itself, with no frame between.
        attempts.push_back(n);
        if (attempts.size() < 3)
            answer(8, nullptr);
        else
            answer(0, JsonParser::Parse(uR"({"code":0,"data":{"outcome":1,"gained":5,"profile":{"level":3}}})").AsObject());
    };
    auto runFor = [&](float seconds)
    {
        // The margin keeps float error in the sum from adding a frame: 1.9 s is 38 frames of 0.05
        // s.
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f)
            runner.Frame(0.05f);
    };
    m.ReportResult();
    EXPECT_EQ(attempts, std::vector<int32_t>{0});
    // 1.9 s is still inside the two seconds of delay; the next 0.2 s brings the total to 2.1 s and
    // lets the second attempt out.
    runFor(1.9f);
    EXPECT_EQ(attempts.size(), 1u);
    runFor(0.2f);
    EXPECT_EQ(attempts, (std::vector<int32_t>{0, 1}));
    runFor(2.1f);
    EXPECT_EQ(attempts, (std::vector<int32_t>{0, 1, 2}));
    // Each retry shows the waiting sign again and the final answer hides it.
    EXPECT_EQ(presentation.waiting, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(GetSessionManager()->GetLevel(), 3);
    EXPECT_EQ(GetSessionManager()->GetBattleRewards()->currencyGained, 5);
    EXPECT_EQ(GetSessionManager()->GetBattleRewards()->outcome, 1);
    // The result sequence opens the result screen after its announcements.
    runFor(4.0f);
    ASSERT_EQ(presentation.results.size(), 1u);
    EXPECT_EQ(presentation.results[0].outcomeKind, 1);
}

// The player leaves while the report is out and the result sequence waits:
// the session is freed, then the late answer (a retry, then a result) and
// the sequence's next steps find it gone and do nothing (under ASan: nothing
// reads the freed session).
TEST_F(MatchSessionTest, AnAnswerOrARoutineAfterTheMatchHasGoneDoesNothing)
{
    LiveMatchSession& m = MakeMatch();
    std::function<void(int32_t, const JsonObjectRef&)> late;
    // The stub only stores the answer, so the test can deliver it after the session is gone.
    LiveMatchSession::sendReport = [&](const std::string&, int32_t,
                                       std::function<void(int32_t, const JsonObjectRef&)> answer) { late = answer; };
    m.ReportResult();
    ASSERT_TRUE(late);
    MatchResult result;
    result.outcomeKind = 1;
    m.PlayResult(result);
    runner.Frame(0.1f);
    // Proves that the sequence is really suspended here. Were nothing pending, the empty checks at
    // the end would prove nothing.
    ASSERT_EQ(runner.Pending(), 1u);
    // Freed by hand, since DropMatch would also clear the runner and with it the routine under
    // test. The reference m is dead after this.
    live->Dispose();
    delete live;
    live = nullptr;
    EXPECT_EQ(BattleSession::current, nullptr);

    late(8, nullptr);
    late(0, JsonParser::Parse(uR"({"code":0,"data":{"outcome":1}})").AsObject());
    // 200 frames make 10 seconds, longer than the two-second retry delay and the waits of the
    // result sequence.
    for (int i = 0; i < 200; ++i)
        runner.Frame(0.05f);
    EXPECT_TRUE(presentation.waiting.empty());
    EXPECT_TRUE(presentation.results.empty());
    // The routine has ended by itself and does not linger in the runner.
    EXPECT_EQ(runner.Pending(), 0u);
}

TEST_F(MatchSessionTest, TheHeartbeatGoesAtMostOncePerSecondAndALostConnectionErrsOnce)
{
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    conn->state = 1; // not connected at start: the round is played locally
    LiveMatchSession& m = MakeMatch(conn);
    m.Start();
    ASSERT_TRUE(m.IsNetworked());
    EXPECT_EQ(m.GetPhase(), 1);
    conn->state = IMatchConnection::kConnected;
    auto heartbeats = [&] { return std::count(conn->sent.begin(), conn->sent.end(), "heartbeat"); };
    m.UpdateConnection();
    EXPECT_EQ(heartbeats(), 1);
    // The steps put the clock 0.5, 0.99 and 1.01 s after the first heartbeat, and only the last is
    // past the full second. No frames run here, so the clock in realNow alone decides.
    realNow += 0.5f;
    m.UpdateConnection();
    realNow += 0.49f;
    m.UpdateConnection();
    EXPECT_EQ(heartbeats(), 1);
    realNow += 0.02f;
    m.UpdateConnection();
    EXPECT_EQ(heartbeats(), 2);
    conn->state = 0;
    // The second call finds the connection still lost but must not raise the error again.
    m.UpdateConnection();
    m.UpdateConnection();
    EXPECT_EQ(services.sessionErrors.size(), 1u);
    EXPECT_EQ(services.sessionErrors[0], std::string("11 L:") + LiveMatchSession::kConnectionLostKey);
}

} // namespace

namespace
{
TEST_F(MatchSessionTest, TheOpponentWaitPlaysLocallyWhenItsBudgetRunsOutOrTheConnectionGoes)
{
    // Added to the map that SetUp made, so the two-second round stays in force beside the wait
    // budget of 10.
    DataTableManager::get_Instance()->overrides->emplace(LiveMatchSession::kWaitBudgetKey, 10);
    auto runFor = [&](float seconds)
    {
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f)
            runner.Frame(0.05f);
    };
    {
        auto conn = std::make_shared<game_test::RecordingMatchConnection>();
        LiveMatchSession& m = MakeMatch(conn);
        m.Start();
        runFor(0.05f);
        EXPECT_EQ(conn->sent, std::vector<std::string>{"ready 100"});
        EXPECT_TRUE(events.Has(2618));
        EXPECT_EQ(m.GetPhase(), 0);
        // 9.05 s of waiting is still inside the budget of 10 and leaves the phase at 0. The next
        // 6.5 s make 15.55 s, by which time the wait has been given up and the connection closed
        // once.
        runFor(9.0f);
        EXPECT_EQ(m.GetPhase(), 0);
        runFor(6.5f);
        EXPECT_EQ(m.GetPhase(), 1);
        EXPECT_EQ(conn->closes, 1);
        ASSERT_EQ(services.sessionErrors.size(), 1u);
        EXPECT_EQ(services.sessionErrors[0], std::string("11 L:") + LiveMatchSession::kConnectionFailedKey);
        EXPECT_EQ(Warnings(LiveMatchSession::kPlayedLocallyWarning), 1);
        // The first match must go before MakeMatch runs again, which overwrites live and would
        // lose the old session.
        DropMatch();
    }
    // The connection lost while waiting: the round starts at once, no error.
    services.sessionErrors.clear();
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    LiveMatchSession& m = MakeMatch(conn);
    m.Start();
    runFor(0.05f);
    conn->state = 0;
    // 5.15 s in all is only about half the budget, so phase 1 can come only from the lost
    // connection and not from the wait running out.
    runFor(5.1f);
    EXPECT_EQ(m.GetPhase(), 1);
    EXPECT_TRUE(services.sessionErrors.empty());
}
} // namespace
