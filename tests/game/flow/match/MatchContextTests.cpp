// The match context: sides and kind before a start, the local match's start
// record from the session manager, the computer's lineup, the side search,
// the connection results and the random character pick.
#include <gtest/gtest.h>

#include "game/data/models/CharacterData.h"
#include "game/flow/EventBus.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/session/SessionManager.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/MatchRoadFixture.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"

namespace
{
using namespace zz::game;

// Follows a match context from the player's session data to a start record, and from a connection
// result to its single close. SetUp installs the tables and recording services and describes the
// player "me" in the session manager; StartLocalMatch builds both participants from that, while
// the other tests pass in ids, result codes or scripted draws directly. Outcomes are read from the
// returned record, from the context, and from the events, crash keys and analytics that were
// recorded. Services, listener and tables are registered globally, so TearDown removes them before
// the fixture's members go.
class EventLog : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

class MatchContextTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        MatchContext::SetServices(&services);
        EventBus::get_Instance()->AddListener(&events);
        SessionManager* m = GetSessionManager();
        m->SetPlayerId("me");
        m->SetPlayerName("Me");
        m->SetValueA(4);
        // The order matters: the start record must list the characters as 3, 5, 0, not sorted by
        // id.
        m->GetSelection().ids = {3, 5, 0};
        // A level other than 1 lets the start test see that the battle's copy carries the player's
        // progress and is not a fresh character.
        m->GetCharacter(3).SetLevel(6);
    }
    void TearDown() override
    {
        EventBus::get_Instance()->RemoveListener(&events);
        MatchContext::SetServices(nullptr);
        game_test::MatchRoadTables::Reset();
        FlowWorld::TearDown();
    }
    static std::vector<int32_t> Ids(const MatchParticipant& p)
    {
        std::vector<int32_t> ids;
        for (const auto& c : p.characters)
            ids.push_back(c->GetCharacterId());
        return ids;
    }
    game_test::RecordingMatchServices services;
    EventLog events;
};

TEST_F(MatchContextTest, BeforeAnyStartTheSidesAreUnsetAndTheKindIsNone)
{
    MatchContext* c = MatchContext::Create();
    EXPECT_EQ(c->GetLocalSide(), -1);
    EXPECT_EQ(c->GetRemoteSide(), -1);
    EXPECT_EQ(c->GetKind(), 99);
    // Works on its argument alone, so it gives an answer even while both sides are still -1.
    EXPECT_EQ(MatchContext::GetOtherSide(0), 1);
    EXPECT_EQ(MatchContext::GetOtherSide(1), 0);
    EXPECT_EQ(GetMatchContext(), c);
}

TEST_F(MatchContextTest, StartLocalMatchGivesTheRecordOfThePlayerAgainstTheComputer)
{
    BattleStartRecord r = GetMatchContext()->StartLocalMatch();
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.variant, 0);
    ASSERT_EQ(r.participants.size(), 2u);
    EXPECT_EQ(r.sceneName, game_test::MatchRoadTables::kScene);
    EXPECT_EQ(r.musicName, game_test::MatchRoadTables::kMusic);
    EXPECT_TRUE(r.pauseAllowed);
    EXPECT_TRUE(r.highlightLocal);
    EXPECT_EQ(r.localIndex, 0);
    EXPECT_EQ(r.remoteIndex, 1);

    const MatchParticipant& me = r.participants[0];
    EXPECT_EQ(me.playerIdText, "me");
    EXPECT_EQ(me.playerName, "Me");
    EXPECT_EQ(me.valueA, 4);
    EXPECT_EQ(Ids(me), (std::vector<int32_t>{3, 5, 0}));
    // A copy for the battle, not the player's own model.
    EXPECT_NE(me.GetCharacter(0), &GetSessionManager()->GetCharacter(3));
    EXPECT_EQ(me.GetCharacter(0)->GetLevel(), 6);
    // Three characters fill slots 0 to 2. One past the end and a negative slot both give null
    // instead of reading outside the list.
    EXPECT_EQ(me.GetCharacter(3), nullptr);
    EXPECT_EQ(me.GetCharacter(-1), nullptr);

    // The guided progress has not ended: the fixed lineup, valueA 1, count 1.
    const MatchParticipant& cpu = r.participants[1];
    EXPECT_EQ(cpu.playerIdText, LocalMatchSetup::kComputerId);
    EXPECT_EQ(cpu.playerName, std::string("L:") + LocalMatchSetup::kComputerNameKey);
    EXPECT_EQ(cpu.valueA, 1);
    EXPECT_EQ(Ids(cpu), (std::vector<int32_t>{0, 3, 5}));
    for (const auto& ch : cpu.characters)
    {
        EXPECT_EQ(ch->GetLevel(), 1);
        EXPECT_EQ(ch->get_Count(), 1);
    }

    MatchContext* c = GetMatchContext();
    EXPECT_EQ(c->GetKind(), kMatchLocal);
    EXPECT_EQ(c->GetLocalSide(), 0);
    EXPECT_EQ(c->GetRemoteSide(), 1);
    EXPECT_EQ(c->GetStartState(), kMatchStarted);
    EXPECT_EQ(c->GetSetupMatchId(), LocalMatchSetup::kMatchId);
    // A start reports twice, in this order: once when the setup is stored and once when the match
    // has started.
    ASSERT_EQ(services.crashKeys.size(), 2u);
    EXPECT_EQ(services.crashKeys[0], "match=Local/SetupStored");
    EXPECT_EQ(services.crashKeys[1], "match=Local/Started");

    // The guide's lineup when it names one.
    services.lineupId = game_test::MatchRoadTables::kLineupId;
    // The same context can start again, and the lineup id is looked up at each start, so the
    // change made after the first one takes effect.
    EXPECT_EQ(Ids(c->StartLocalMatch().participants[1]), (std::vector<int32_t>{1, 2, 4}));
}

TEST_F(MatchContextTest, TheSideSearchTakesTheLastParticipantWithTheLocalId)
{
    struct Case
    {
        const char* first;
        const char* second;
        int32_t local;
        int32_t remote;
    };
    // With no match the sides stay at 0 and 1. With "me" in both slots, slot 1 replaces the
    // earlier hit on slot 0, giving local 1 and remote 0.
    for (const Case& c : {Case{"x", "y", 0, 1}, Case{"me", "me", 1, 0}, Case{"y", "me", 1, 0}})
    {
        SCOPED_TRACE(std::string(c.first) + c.second);
        BattleStartRecord r(1, 0, 2, "");
        MatchParticipant a, b;
        a.playerIdText = c.first;
        b.playerIdText = c.second;
        r.SetParticipant(0, a);
        r.SetParticipant(1, b);
        r.FindSides(std::string("me"));
        EXPECT_EQ(r.localIndex, c.local);
        EXPECT_EQ(r.remoteIndex, c.remote);
    }
}

TEST_F(MatchContextTest, AFailedConnectionClosesOnceAndPostsItsCode)
{
    MatchContext* c = MatchContext::Create();
    auto setup = std::make_unique<MatchmakingSetup>();
    setup->kind = 2;
    setup->matchId = "m-9";
    c->SetSetup(std::move(setup));
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    c->SetConnection(conn);
    // Code 3 is a failure, and this one call does all the cleanup: it sets the state, closes and
    // drops the connection, and posts the event. The test's own shared pointer keeps the
    // connection alive so that its close count can still be read.
    c->OnConnectResult(3, nullptr);
    EXPECT_EQ(c->GetStartState(), kMatchConnectionFailed);
    EXPECT_EQ(conn->closes, 1);
    EXPECT_EQ(c->GetConnection(), nullptr);
    EXPECT_TRUE(c->IsClosed());
    EXPECT_EQ(events.ids, std::vector<int32_t>{2607});
    EXPECT_EQ(services.crashKeys.back(), "match=RankedB/ConnectionFailed");
    EXPECT_EQ(services.analytics.back(), std::string(MatchContext::kConnectEvent) + " 3");

    // Once closed, a second close reaches no connection.
    auto other = std::make_shared<game_test::RecordingMatchConnection>();
    c->SetConnection(other);
    // The closed flag is still set from the failure, and giving the context a new connection does
    // not clear it, so neither call gets through.
    c->CloseConnectionOnce();
    c->CloseConnectionOnce();
    EXPECT_EQ(other->closes, 0);
    // Clearing the flag allows exactly one more close: the first call below uses it up and the
    // second does nothing.
    c->SetClosed(false);
    c->CloseConnectionOnce();
    c->CloseConnectionOnce();
    EXPECT_EQ(other->closes, 1);
}

TEST_F(MatchContextTest, ThePickWalksTheUsableRecordsAndGivesUpWhenThereAreNone)
{
    // Usable records of kind bit false: 3 and 5 (0 has the kind bit).
    struct Case
    {
        bool wanted;
        int32_t excluded;
        int32_t draw;
        int32_t expected;
    };
    // The draw counts through the usable records and wraps around; it is not a record id. With 3
    // and 5 usable, draw 1 gives 5, and draw 4 walks 3, 5, 3, 5, 3 and gives 3. Excluding 3 leaves
    // only 5, whatever the draw. In the last case the one record with the kind bit is excluded, so
    // the result is -1.
    for (const Case& c : {Case{false, -1, 0, 3}, Case{false, -1, 1, 5}, Case{false, -1, 4, 3}, Case{false, 3, 2, 5},
                          Case{true, -1, 5, 0}, Case{true, 0, 1, -1}})
    {
        SCOPED_TRACE(c.draw);
        services.randoms = {c.draw};
        EXPECT_EQ(LocalMatchSetup::PickRandomCharacter(c.wanted, c.excluded), c.expected);
        // The requested range is the same for every case, whatever the filter leaves, which is why
        // a draw can exceed the number of usable records and has to wrap.
        EXPECT_EQ(services.ranges.back(), (std::pair<int32_t, int32_t>{0, 6}));
    }
    int warnings = 0;
    for (const game_test::LogEntry& e : game_test::Log())
        warnings += e.type == 2 && e.text.find(LocalMatchSetup::kNoUsableCharacterWarning) != std::string::npos;
    // Only the last case runs out of candidates, so the six picks log a single warning.
    EXPECT_EQ(warnings, 1);
}

TEST_F(MatchContextTest, AtMaxRankTheComputerDrawsItsLineupAndValue)
{
    SessionManager* m = GetSessionManager();
    // The last step ends the guided progress, so the start draws the computer's characters instead
    // of taking the fixed 0, 3, 5.
    m->SetProgressStep(game_test::MatchRoadTables::kLastStep);
    // id1 (kind bit): draw 0 -> 0; id2: draw 1 -> 5; id3 excluding 5: -> 3.
    services.randoms = {0, 1, 0};
    BattleStartRecord r = GetMatchContext()->StartLocalMatch();
    EXPECT_EQ(Ids(r.participants[1]), (std::vector<int32_t>{0, 5, 3}));
}

} // namespace

namespace
{
TEST_F(MatchContextTest, TheMatchRoadShowsTheBattleTheContextAndTheProgress)
{
    // Built before the context exists and never refreshed, yet it goes from side -1 to 0 below:
    // the road looks its values up on each call and keeps no copy.
    MatchRoad road;
    MatchContext::Create();
    EXPECT_EQ(road.GetLocalSide(), -1);
    EXPECT_EQ(road.GetSetupKind(), 99);
    GetSessionManager()->SetProgressStep(7);
    // Cleared first so that the true read at the end cannot be left over from earlier.
    GetSessionManager()->ClearBattleSetUpFlag();
    GetMatchContext()->StartLocalMatch();
    EXPECT_EQ(road.GetLocalSide(), 0);
    EXPECT_EQ(road.GetRemoteSide(), 1);
    EXPECT_EQ(road.GetSetupKind(), kMatchLocal);
    EXPECT_EQ(road.GetProgressStep(), 7);
    road.SetBattleSetUpFlag();
    EXPECT_TRUE(GetSessionManager()->GetBattleSetUpFlag());
}
} // namespace
