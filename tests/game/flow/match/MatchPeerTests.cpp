// The match road against our loopback game server (Python standard
// library): the profile answer into the session manager, and the result
// report through the web API with the server's retry answer.
#include <gtest/gtest.h>

#include "game/flow/match/MatchSession.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/ApiEndpoints.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/game/network/web/PeerFixture.h"
#include "tests/support/game/MatchRoadFixture.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

namespace
{
using namespace zz::game;

// Runs the profile fetch and the result report from end to end against a loopback server. Profile
// fetches the JSON that a test hands to ParseProfile, after which the session manager supplies the
// local match and the round length. ReportResult only starts the work; the answer arrives later as
// calls on the Results presentation. Nothing advances unless Pump runs, since it drives both the
// web client and the main behaviour's routines until a condition holds or time runs out.
class Results : public IMatchPresentation
{
public:
    void SetWaitingChild(bool shown) override { waiting.push_back(shown); }
    void OpenResultScreen(const MatchResult& r) override { results.push_back(r); }
    std::vector<bool> waiting;
    std::vector<MatchResult> results;
};

class MatchPeerTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        // The client's own transfers, as in the web client's peer tests: no
        // engine host object in this world.
        engineHost = CoroutineHostBehaviour::s_EngineAvailable;
        // The flag is process-wide, so the previous value is saved and TearDown restores it once
        // the peer is gone.
        CoroutineHostBehaviour::s_EngineAvailable = false;
        peer.emplace();
        MatchContext::SetServices(&services);
        MatchSession::SetPresentation(nullptr); // the installer keeps the first
        MatchSession::SetPresentation(&results);
        BattleFlowHooks::SetMain(&runner);
        ApiCall::SetIdentity("uid-secret-7", "tok-start", "pw", "dev-1");
    }
    void TearDown() override
    {
        // Drops unfinished routines first, while the presentation, services and peer they may use
        // are still in place.
        runner.Clear();
        BattleFlowHooks::SetMain(nullptr);
        MatchSession::SetPresentation(nullptr);
        MatchContext::SetServices(nullptr);
        peer.reset();
        CoroutineHostBehaviour::s_EngineAvailable = engineHost;
        game_test::MatchRoadTables::Reset();
        FlowWorld::TearDown();
    }
    // The client's frames and the game main behaviour's routines on real time.
    template <class F>
    bool Pump(F done, double seconds = 20.0)
    {
        // Timing starts with each call, so time spent between two pumps is not handed to the
        // routines as one large step.
        double last = RealNow();
        return peer->PumpUntil(
            [&]
            {
                double now = RealNow();
                // The subtraction is done in double and only the small difference is narrowed to
                // float, so short frames keep their precision.
                runner.Frame(static_cast<float>(now - last));
                last = now;
                return done();
            },
            seconds);
    }
    JsonObjectRef Profile(const std::string& base)
    {
        ApiCall::SetBaseUrl(peer->server.URL(base));
        JsonObjectRef data;
        // -99 stands for "no answer yet". It must differ from the codes the server can return, as
        // Pump waits for it to change.
        int32_t code = -99;
        // Code and data are set in the same callback, so once Pump sees the new code the data is
        // there too.
        ApiCall::Create()->FetchSessionData([&](int32_t c, const JsonObjectRef& d) { code = c, data = d; });
        EXPECT_TRUE(Pump([&] { return code != -99; }));
        EXPECT_EQ(code, 0);
        return data;
    }

    bool engineHost = false;
    std::optional<PeerFixture> peer;
    game_test::RecordingMatchServices services;
    game_test::RunningMainHooks runner;
    Results results;
};

TEST_F(MatchPeerTest, TheServersProfileFillsThePlayerAndItsGuidedStepSetsTheRoundLength)
{
    JsonObjectRef data = Profile("/");
    ASSERT_TRUE(data);
    SessionManager* m = GetSessionManager();
    m->ParseProfile(data.get());
    EXPECT_EQ(m->GetPlayerId(), "uid-secret-7");
    EXPECT_EQ(m->GetAltId(), "uid-secret-7");
    EXPECT_EQ(m->GetProgressStep(), 20);
    EXPECT_EQ(m->GetCurrentEntryIndex(), 0);
    EXPECT_EQ(m->GetSelection().ids, (std::array<int32_t, 3>{0, 3, 5}));
    EXPECT_EQ(m->GetWallet().GetFirstBalance(), 10);
    EXPECT_EQ(m->GetWallet().GetSecondBalance(), 20);
    // Step 20 gets the default round length. The second profile below lowers the step to 9, and
    // the same call then gives the unlimited one.
    EXPECT_EQ(MatchSession::GetRoundSeconds(), MatchSession::kDefaultRoundSeconds);
    // The local match of that player: its own three characters.
    BattleStartRecord r = GetMatchContext()->StartLocalMatch();
    ASSERT_EQ(r.participants[0].characters.size(), 3u);
    EXPECT_EQ(r.localIndex, 0);

    // The temporary reference lives until the end of the full statement, so the raw pointer stays
    // valid while ParseProfile reads it.
    m->ParseProfile(Profile("/step/9/").get());
    EXPECT_EQ(m->GetProgressStep(), 9);
    EXPECT_EQ(MatchSession::GetRoundSeconds(), MatchSession::kUnlimitedRoundSeconds);
}

TEST_F(MatchPeerTest, TheResultReportRetriesOnCode8AndAppliesTheAnswer)
{
    ApiCall::SetBaseUrl(peer->server.URL("/retry/1/"));
    GetSessionManager()->SetProgressStep(20);
    BattleStartRecord record(1, 0, 2, "");
    LiveMatchSession session(record);
    session.ReportResult();
    ASSERT_TRUE(Pump([&] { return !results.results.empty(); }, 30));
    // Counts retries, not requests: the server is asked twice, but the first report leaves the
    // counter at 0.
    EXPECT_EQ(session.GetReportAttempts(), 1);
    // The waiting display goes on once and off once, so it stays up across the retry instead of
    // flickering between the two requests.
    EXPECT_EQ(results.waiting, (std::vector<bool>{true, false}));
    SessionManager* m = GetSessionManager();
    EXPECT_EQ(m->GetLevel(), 2);
    EXPECT_EQ(m->GetWallet().GetFirstBalance(), 15);
    EXPECT_EQ(m->GetBattleRewards()->currencyGained, 5);
    EXPECT_EQ(results.results[0].outcomeKind, 1);
    // Two reports reached the server, the second counting the retry.
    JsonObjectRef log = peer->Log();
    const JsonArrayRef& requests = JsonDict::GetList(log, u"requests");
    std::vector<int32_t> counts;
    for (size_t i = 0; i < requests->Count(); ++i)
    {
        const JsonObjectRef& q = JsonDict::GetDictAt(requests.get(), static_cast<int32_t>(i));
        // The log also holds other requests, so only reports are counted. The default of -1 makes
        // a report without the field fail the comparison with 0 and 1.
        if (JsonDict::GetString(q, u"path", u"") == u"/retry/1/play/report")
            counts.push_back(JsonDict::GetInt(JsonDict::GetDict(q, u"body"), ApiKeys::KeyReportCount, -1));
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1}));
    // The session is a local and is destroyed before TearDown runs, so routines that might still
    // refer to it are dropped here.
    runner.Clear();
}

} // namespace
