// Matchmaking against our loopback matchmaking server (Python standard
// library): the give-up after the maximum wait, a match on the third poll,
// failing polls; the connector's stages and time-outs on a recording socket
// client, and the match context's 2607 on a failed connect.
#include <gtest/gtest.h>

#include "game/data/models/CharacterData.h"
#include "game/flow/EventBus.h"
#include "game/flow/match/Matchmaking.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/game/network/web/PeerFixture.h"
#include "tests/support/game/MatchRoadFixture.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

extern const char* const ZZ_MATCHMAKING_SERVER;

namespace
{
using namespace zz::game;

class Events : public IEventListener
{
public:
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override
    {
        ids.push_back(id);
        argCounts.push_back(args.Length());
    }
    std::vector<int32_t> ids;
    std::vector<int32_t> argCounts;
};

class RecordingSocketClient : public IMatchSocketClient
{
public:
    bool Connect(const std::string& host, uint16_t port, std::function<void()> done) override
    {
        log.push_back("connect " + host + ":" + std::to_string(port));
        connected = std::move(done);
        return !refuse;
    }
    void StartExchange(int32_t count, float step, std::function<void()> done) override
    {
        log.push_back("exchange " + std::to_string(count) + " " + std::to_string(step).substr(0, 3));
        exchanged = std::move(done);
    }
    void SendJoin(const std::string& matchId, const std::string& userId, int32_t one, int32_t level,
                  int32_t index) override
    {
        log.push_back("join " + matchId + " " + userId + " " + std::to_string(one) + " " + std::to_string(level) + " " +
                      std::to_string(index));
    }
    void StartDispatch() override { log.push_back("dispatch"); }
    void Close() override { ++closed; }
    std::shared_ptr<IMatchConnection> GetConnection() override { return connection; }

    bool refuse = false;
    int closed = 0;
    std::vector<std::string> log;
    std::function<void()> connected;
    std::function<void()> exchanged;
    std::shared_ptr<IMatchConnection> connection = std::make_shared<game_test::RecordingMatchConnection>();
};

class MatchmakingTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        engineHost = CoroutineHostBehaviour::s_EngineAvailable;
        CoroutineHostBehaviour::s_EngineAvailable = false;
        peer.emplace();
        server.emplace(ScratchDir(), false, ZZ_MATCHMAKING_SERVER, false);
        ASSERT_TRUE(server->IsRunning());
        MatchContext::Create();
        MatchContext::SetServices(&services);
        BattleFlowHooks::SetMain(&runner);
        ApiCall::SetIdentity("me", "tok-start", "pw", "dev-1");
        EventBus::get_Instance()->AddListener(&events);
        client = std::make_shared<RecordingSocketClient>();
        MatchConnector::clientFactory = [this] { return client; };
    }
    void TearDown() override
    {
        MatchConnector::clientFactory = nullptr;
        EventBus::get_Instance()->RemoveListener(&events);
        runner.Clear();
        BattleFlowHooks::SetMain(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        server.reset();
        peer.reset();
        CoroutineHostBehaviour::s_EngineAvailable = engineHost;
        game_test::MatchRoadTables::Reset();
        FlowWorld::TearDown();
    }
    // One 0.1 s frame of the game (virtual time), then the web client's
    // transfers until no poll is in flight (real time).
    void Step(const std::shared_ptr<Matchmaker>& m)
    {
        Frame(0.1);
        runner.Frame(0.1f);
        ASSERT_TRUE(peer->PumpUntil([&] { return !m->IsSending(); }, 10.0));
    }
    void Frames(double seconds)
    {
        for (double t = 0; t < seconds - 1e-6; t += 0.1)
        {
            Frame(0.1);
            runner.Frame(0.1f);
        }
    }
    int32_t ServerPolls(const std::string& prefix)
    {
        ApiCall::SetBaseUrl(server->URL("/"));
        auto request = WwwRequest::Create();
        request->url = server->URL("/log");
        JsonObjectRef doc;
        bool got = false;
        WwwRequest::Start(
            request,
            [&](int32_t, WwwTextResponse& r)
            {
                JsonValue v = JsonParser::Parse(r.text);
                doc = v.Kind() == JsonKind::Object ? v.AsObject() : JsonObject::Make();
                got = true;
            },
            nullptr);
        EXPECT_TRUE(peer->PumpUntil([&] { return got; }));
        return JsonDict::GetInt(JsonDict::GetDict(doc, u"polls"), FromUtf8(prefix), 0);
    }

    bool engineHost = false;
    std::optional<PeerFixture> peer;
    std::optional<LocalHttpServer> server;
    game_test::RunningMainHooks runner;
    game_test::RecordingMatchServices services;
    Events events;
    std::shared_ptr<RecordingSocketClient> client;
};

TEST_F(MatchmakingTest, NoMatchGivesUpAfterTheMaximumWait)
{
    // A server that keeps answering "waiting", and one whose polls fail.
    for (const std::string prefix : {"after/0", "fail"})
    {
        ApiCall::SetBaseUrl(server->URL("/" + prefix + "/"));
        auto m = std::make_shared<Matchmaker>(1);
        std::vector<int32_t> codes;
        int64_t giveUpAt = -1;
        m->Start(std::make_shared<GiveUpRequest>(10), [&](int32_t code) { codes.push_back(code); });
        for (int i = 0; i < 200 && codes.empty(); ++i)
        {
            Step(m);
            if (m->GetState() == 2 || (giveUpAt < 0 && m->IsTimedOut()))
                giveUpAt = m->Elapsed();
        }
        ASSERT_EQ(codes, (std::vector<int32_t>{1})) << prefix;
        EXPECT_EQ(giveUpAt, 10) << prefix;
        EXPECT_EQ(m->GetState(), 0);
        Frames(3.0);
        EXPECT_EQ(m->Remaining(), 0);
        // Polls at about 0, 1, 2, 4, 6, 8 s; none after the give-up.
        EXPECT_GE(m->GetPollsSent(), 5);
        EXPECT_LE(m->GetPollsSent(), 7);
        EXPECT_EQ(ServerPolls(prefix), m->GetPollsSent()) << prefix;
    }
}

TEST_F(MatchmakingTest, AMatchOnTheThirdPollStopsThePolling)
{
    ApiCall::SetBaseUrl(server->URL("/after/3/"));
    auto m = std::make_shared<Matchmaker>(2);
    std::vector<int32_t> codes;
    m->Start(std::make_shared<GiveUpRequest>(30), [&](int32_t code) { codes.push_back(code); });
    for (int i = 0; i < 100 && codes.empty(); ++i)
        Step(m);
    ASSERT_EQ(codes, (std::vector<int32_t>{0}));
    EXPECT_EQ(m->GetPollsSent(), 3);
    for (int i = 0; i < 50; ++i)
        Step(m);
    EXPECT_EQ(ServerPolls("after/3"), 3);
    EXPECT_EQ(codes.size(), 1u);
    const MatchmakingSetup& setup = m->GetResult();
    EXPECT_EQ(setup.GetKind(), 2);
    EXPECT_EQ(setup.host, "127.0.0.1");
    EXPECT_EQ(setup.port, 7000);
    EXPECT_EQ(setup.GetMatchId(), "match-3");
    EXPECT_EQ(setup.GetLevel(), 4);
    EXPECT_FALSE(setup.AllowsPause());
    ASSERT_EQ(setup.participants.size(), 2u);
    const MatchParticipant& me = setup.participants[0];
    EXPECT_EQ(me.playerIdText, "me");
    EXPECT_EQ(me.valueA, 3);
    EXPECT_EQ(me.amount, 120);
    EXPECT_EQ(me.accountText, "acc");
    EXPECT_EQ(me.accountInteger, 9);
    EXPECT_EQ(me.extraInteger, 11);
    ASSERT_EQ(me.characters.size(), 2u);
    EXPECT_EQ(me.characters[0]->get_Count(), 2);
    EXPECT_EQ(setup.participants[1].index, 1);
    EXPECT_EQ(setup.participants[1].playerName, "Them");
}

TEST_F(MatchmakingTest, TheConnectorJoinsThroughItsStagesAndLateTimeOutsDoNothing)
{
    auto setup = std::make_unique<MatchmakingSetup>();
    MatchParticipant other;
    other.playerIdText = "them";
    MatchParticipant me;
    me.playerIdText = "me";
    setup->participants = {other, me};
    setup->level = 6;
    setup->matchId = "m-42";
    GetMatchContext()->SetSetup(std::move(setup));

    std::vector<int32_t> codes;
    std::shared_ptr<IMatchConnection> handed;
    auto connector = std::make_shared<MatchConnector>();
    connector->Start(ConnectionParameters{"127.0.0.1", 7100, "m-42"},
                     [&](int32_t code, std::shared_ptr<IMatchConnection> c) { codes.push_back(code), handed = c; });
    connector.reset();
    Frames(4.0);
    ASSERT_TRUE(client->connected);
    client->connected();
    // The connect time-out expected state 1, long left: nothing at 5 s.
    Frames(1.5);
    EXPECT_TRUE(codes.empty());
    client->exchanged();
    client->onFirstCode(77);
    Frames(3.0);
    client->onJoined();
    EXPECT_EQ(client->log, (std::vector<std::string>{"connect 127.0.0.1:7100", "exchange 5 0.2", "join m-42 me 1 6 1",
                                                     "dispatch"}));
    ASSERT_EQ(codes, (std::vector<int32_t>{8}));
    EXPECT_EQ(handed, client->connection);
    // Later notices and the join time-out neither report nor close the handed client.
    client->onSecondCode(3);
    Frames(12.0);
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_EQ(client->closed, 0);
}

TEST_F(MatchmakingTest, EachConnectorFailureReportsOnceAndClosesTheClient)
{
    GetMatchContext()->SetSetup(std::make_unique<MatchmakingSetup>());
    struct Case
    {
        const char* name;
        std::function<void(RecordingSocketClient&)> act;
        int32_t code;
    };
    std::vector<Case> cases = {
        {"refused", [](RecordingSocketClient&) {}, 1},
        {"no connect in 5 s", [](RecordingSocketClient&) {}, 0},
        {"no exchange in 5 s", [](RecordingSocketClient& c) { c.connected(); }, 5},
        {"connected twice", [](RecordingSocketClient& c) { c.connected(), c.connected(); }, 6},
        {"exchange after a failure", [](RecordingSocketClient& c) { c.connected(), c.connected(), c.exchanged(); }, 6},
        {"join rejected", [](RecordingSocketClient& c) { c.connected(), c.exchanged(), c.onSecondCode(2); }, 4},
        {"no join in 10 s", [](RecordingSocketClient& c) { c.connected(), c.exchanged(); }, 2},
    };
    for (const Case& c : cases)
    {
        client = std::make_shared<RecordingSocketClient>();
        client->refuse = std::string(c.name) == "refused";
        std::vector<int32_t> codes;
        auto connector = std::make_shared<MatchConnector>();
        connector->Start(ConnectionParameters{"127.0.0.1", 7100, "m"},
                         [&](int32_t code, std::shared_ptr<IMatchConnection> h)
                         {
                             codes.push_back(code);
                             EXPECT_EQ(h, nullptr);
                         });
        if (!client->refuse)
            c.act(*client);
        Frames(25.0);
        EXPECT_EQ(codes, (std::vector<int32_t>{c.code})) << c.name;
        EXPECT_EQ(client->closed, 1) << c.name;
        EXPECT_EQ(connector->GetState(), MatchConnector::kFailed) << c.name;
        runner.Clear();
    }
}

TEST_F(MatchmakingTest, AFailedConnectPosts2607FromTheMatchContext)
{
    client->refuse = true;
    auto setup = std::make_unique<MatchmakingSetup>();
    setup->matchId = "m-7";
    GetMatchContext()->StartNetworkMatch("127.0.0.1", 7100, std::move(setup));
    EXPECT_EQ(GetMatchContext()->GetStartState(), kMatchConnectionFailed);
    auto it = std::find(events.ids.begin(), events.ids.end(), 2607);
    ASSERT_NE(it, events.ids.end());
    EXPECT_EQ(events.argCounts[static_cast<size_t>(it - events.ids.begin())], 1);
    EXPECT_EQ(client->closed, 1);
    // A port outside 16 bits is refused the same way.
    client = std::make_shared<RecordingSocketClient>();
    events.ids.clear();
    GetMatchContext()->StartNetworkMatch("127.0.0.1", 70000, std::make_unique<MatchmakingSetup>());
    EXPECT_NE(std::find(events.ids.begin(), events.ids.end(), 2607), events.ids.end());
    EXPECT_TRUE(client->log.empty());
}

} // namespace
