// Matchmaking against our loopback matchmaking server (Python standard
// library): the give-up after the maximum wait, a match on the third poll,
// failing polls; the connector's stages and time-outs on a recording socket
// client, and the match context's 2607 on a failed connect. The match list
// item on a recording row: expiry, the watch and join buttons, the join
// request's lock and answers, the watch request.
#include <gtest/gtest.h>

#include "game/data/models/CharacterData.h"
#include "game/flow/EventBus.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/match/MatchListItem.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/match/Matchmaking.h"
#include "engine-api/PlayerPrefs.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/game/network/web/PeerFixture.h"
#include "tests/support/game/MatchRoadFixture.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

// Declared at global scope, outside the unnamed namespace, so that it refers to the one definition
// shared between source files. It is the script the loopback server runs.
extern const char* const ZZ_MATCHMAKING_SERVER;

namespace
{
using namespace zz::game;

// The two vectors grow together: argCounts[i] is the number of arguments of the event ids[i].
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

// Touches no network. It stores the callback of each stage, so a test decides when a stage
// completes, completes twice or never does, and the log shows which calls the connector made and
// in what order.
class RecordingSocketClient : public IMatchSocketClient
{
public:
    // A refusal is told by the return value alone. The callback is stored in either case but never
    // called from here.
    bool Connect(const std::string& host, uint16_t port, std::function<void()> done) override
    {
        log.push_back("connect " + host + ":" + std::to_string(port));
        connected = std::move(done);
        return !refuse;
    }
    void StartExchange(int32_t count, float step, std::function<void()> done) override
    {
        // to_string gives "0.200000", and the first three characters leave "0.2" for the
        // comparison.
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
    // Counted, not just flagged, because the failure tests demand exactly one close.
    void Close() override { ++closed; }
    std::shared_ptr<IMatchConnection> GetConnection() override { return connection; }

    bool refuse = false;
    int closed = 0;
    std::vector<std::string> log;
    std::function<void()> connected;
    std::function<void()> exchanged;
    std::shared_ptr<IMatchConnection> connection = std::make_shared<game_test::RecordingMatchConnection>();
};

// Keeps only the latest value for each name. Reading a name that was never set through [] yields
// false or an empty value, so a part the item never touched looks like a hidden one.
class RecordingRow : public IMatchRowView
{
public:
    void ShowPart(const std::string& part, bool shown) override { parts[part] = shown; }
    void SetLabel(const std::string& label, const std::string& text) override { labels[label] = text; }
    void SetButton(const std::string& button, bool shown, std::function<void()> click) override
    {
        buttons[button] = shown;
        clicks[button] = std::move(click);
    }
    // The parameter hides the map of the same name, hence the this.
    void SetButtonEnabled(const std::string& button, bool enabled) override { this->enabled[button] = enabled; }
    void SetRowName(int32_t row, const std::string& name) override { names[row] = name; }
    void SetRowHighlight(int32_t row, bool on) override { highlights[row] = on; }
    std::map<std::string, bool> parts;
    std::map<std::string, std::string> labels;
    std::map<std::string, bool> buttons;
    std::map<std::string, std::function<void()>> clicks;
    std::map<std::string, bool> enabled;
    std::map<int32_t, std::string> names;
    std::map<int32_t, bool> highlights;
};

class ScreenRecorder : public IMatchPresentation
{
public:
    void ShowLoadingScreen(int32_t tip) override { tips.push_back(tip); }
    void ShowMessagePopup(const std::string& key) override { popups.push_back(key); }
    void ShowServerMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<int32_t> tips;
    std::vector<std::string> popups;
    std::vector<std::string> messages;
};

class MatchmakingTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        game_test::MatchRoadTables::Install();
        // The flag is static, so its value is kept and put back in TearDown. With it off, the
        // tests drive the web requests themselves through the peer's PumpUntil.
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
        // The lambda reads the member when the connector asks for a client, so a test can put a
        // new recorder in client and the next connector gets that one.
        MatchConnector::clientFactory = [this] { return client; };
        MatchSession::SetPresentation(nullptr); // the installer keeps the first
        MatchSession::SetPresentation(&screens);
        LockRegistry::GetLockRegistry();
        // Locks are shared by the whole process. One left over from another test would make a
        // click on Join or Watch do nothing here, so they are cleared before and after each test.
        LockRegistry::ClearAll();
        GetSessionManager()->SetPlayerId("me");
        // A fixed server time from which Item counts back: an entry of age 599 gets the time 9401.
        GameTime::GetServerClock().Set(10000);
    }
    void TearDown() override
    {
        MatchConnector::clientFactory = nullptr;
        MatchSession::SetPresentation(nullptr);
        LockRegistry::ClearAll();
        EventBus::get_Instance()->RemoveListener(&events);
        runner.Clear();
        BattleFlowHooks::SetMain(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        // Server and peer go in the reverse order of their making, and the engine flag is put back
        // only after both are gone.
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
        // Game time stands still while the transfer runs, so a slow answer does not use up any of
        // the virtual wait a test measures.
        ASSERT_TRUE(peer->PumpUntil([&] { return !m->IsSending(); }, 10.0));
    }
    // Moves virtual time only. No web transfer is pumped, so an answer still under way stays under
    // way.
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
        // Points the API back at the server's root and leaves it there, so a caller must set its
        // own prefix again before the next request.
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
    ScreenRecorder screens;

    // A list entry of the given state, entered `age` seconds ago.
    std::unique_ptr<MatchListItem> Item(int32_t state, int64_t age, const std::string& match,
                                        const std::string& owner = "owner")
    {
        // The match text is pasted in as raw JSON, so it must be a whole object such as "{}". The
        // entry time is the server's time now less the age.
        std::string json = R"({"time":)" + std::to_string(GameTime::GetServerClock().Now() - age) +
                           R"(,"texts":["Owner"],"data":{"state":)" + std::to_string(state) +
                           R"(,"reward":3,"match":)" + match + "}}";
        std::unique_ptr<TimedListItem> item = ListItemFactory::Create(5);
        auto* m = dynamic_cast<MatchListItem*>(item.get());
        EXPECT_NE(m, nullptr);
        // Ownership passes from the factory's pointer to the one returned below. Without the
        // release both would delete the same item.
        item.release();
        // The parsed document is a temporary that lasts only until the end of this statement.
        m->Init(owner, JsonParser::Parse(FromUtf8(json)).AsObject().get());
        return std::unique_ptr<MatchListItem>(m);
    }
    // Reads a number at the top level of the server's log. A missing key gives -1, which cannot
    // pass for a count of 0. The API's base address is left alone, so it can be called in the
    // middle of a test.
    int32_t ServerCount(const char16_t* key)
    {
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
        return JsonDict::GetInt(doc, key, -1);
    }
};

// Result 1 points at the second participant, B. Version 2 matters to the watch button, which
// compares it with the client's version.
constexpr const char* kFinished =
    R"({"matchId":"f-1","result":1,"version":2,"participants":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})";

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
        // 200 steps are 20 seconds of virtual time, twice the maximum wait, so a matchmaker that
        // never gives up fails the check below instead of looping for ever.
        for (int i = 0; i < 200 && codes.empty(); ++i)
        {
            Step(m);
            // Taken when the time-out is first seen and again on each step in state 2, so it ends
            // as the elapsed time at the moment of giving up.
            if (m->GetState() == 2 || (giveUpAt < 0 && m->IsTimedOut()))
                giveUpAt = m->Elapsed();
        }
        ASSERT_EQ(codes, (std::vector<int32_t>{1})) << prefix;
        EXPECT_EQ(giveUpAt, 10) << prefix;
        EXPECT_EQ(m->GetState(), 0);
        // Three more seconds would bring at least one further poll if polling went on, as the
        // longest gap is two seconds.
        Frames(3.0);
        EXPECT_EQ(m->Remaining(), 0);
        // Polls at about 0, 1, 2, 4, 6, 8 s; none after the give-up.
        EXPECT_GE(m->GetPollsSent(), 5);
        // One poll of slack on either side of the six expected, for steps that fall just before or
        // after a due time.
        EXPECT_LE(m->GetPollsSent(), 7);
        // The server's own count has to agree, which shows that failed polls reached it too and
        // that none was sent after the give-up.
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
    // Five more seconds of steps, with transfers pumped, in which a poll left running would reach
    // the server and raise its count above 3.
    for (int i = 0; i < 50; ++i)
        Step(m);
    EXPECT_EQ(ServerPolls("after/3"), 3);
    EXPECT_EQ(codes.size(), 1u);
    const MatchmakingSetup& setup = m->GetResult();
    // The kind is the 2 given to the Matchmaker, carried over into the result.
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
    // The caller lets go of the connector while it is still connecting. The stages below complete
    // all the same, so the callbacks it handed out must keep it alive.
    connector.reset();
    Frames(4.0);
    ASSERT_TRUE(client->connected);
    client->connected();
    // The connect time-out expected state 1, long left: nothing at 5 s.
    Frames(1.5);
    EXPECT_TRUE(codes.empty());
    client->exchanged();
    // This code is only noted. It neither ends the join nor reaches the caller, unlike the second
    // code, which rejects a join that is still open.
    client->onFirstCode(77);
    // The join went out at 5.5 s and is answered at 8.5 s, inside its limit of 10 seconds.
    Frames(3.0);
    client->onJoined();
    // Each stage starts only after the one before it is done. The last three fields of the join
    // are a fixed 1, the level 6 and the index 1, as the local player stands second in the set-up.
    EXPECT_EQ(client->log, (std::vector<std::string>{"connect 127.0.0.1:7100", "exchange 5 0.2", "join m-42 me 1 6 1",
                                                     "dispatch"}));
    ASSERT_EQ(codes, (std::vector<int32_t>{8}));
    EXPECT_EQ(handed, client->connection);
    // Later notices and the join time-out neither report nor close the handed client.
    client->onSecondCode(3);
    // This runs to 20.5 s, past the 15.5 s at which the join's time-out falls due.
    Frames(12.0);
    EXPECT_EQ(codes.size(), 1u);
    // Once handed over, the client belongs to the match, and the connector must not close it any
    // more.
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
    // Each act brings the connector to a stage and leaves it there or breaks it. The three silent
    // cases end in time-outs with a code for each stage: 0 for the connect, 5 for the exchange and
    // 2 for the join. The case with a late exchange shows that the first failure's code stands.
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
        // A new recorder for each case, so its count of closes starts at zero. It must be in place
        // before Start asks the factory for a client.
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
        // Longer than the three limits together, 5 + 5 + 10 seconds, so each time-out that could
        // still report a second failure has had its chance.
        Frames(25.0);
        EXPECT_EQ(codes, (std::vector<int32_t>{c.code})) << c.name;
        EXPECT_EQ(client->closed, 1) << c.name;
        EXPECT_EQ(connector->GetState(), MatchConnector::kFailed) << c.name;
        // Drops routines left from this case, so they do not run on into the next one.
        runner.Clear();
    }
}

TEST_F(MatchmakingTest, AFailedConnectPosts2607FromTheMatchContext)
{
    client->refuse = true;
    auto setup = std::make_unique<MatchmakingSetup>();
    setup->matchId = "m-7";
    GetMatchContext()->StartNetworkMatch("127.0.0.1", 7100, std::move(setup));
    // The failure is known as soon as the call returns; no frame is needed.
    EXPECT_EQ(GetMatchContext()->GetStartState(), kMatchConnectionFailed);
    auto it = std::find(events.ids.begin(), events.ids.end(), 2607);
    ASSERT_NE(it, events.ids.end());
    // The position found in ids is used to look up the count of arguments of that same event.
    EXPECT_EQ(events.argCounts[static_cast<size_t>(it - events.ids.begin())], 1);
    EXPECT_EQ(client->closed, 1);
    // A port outside 16 bits is refused the same way.
    client = std::make_shared<RecordingSocketClient>();
    events.ids.clear();
    // 70000 is above 65535 and would wrap to 4464 in 16 bits. The empty log below shows that the
    // port is checked before the client is asked to connect.
    GetMatchContext()->StartNetworkMatch("127.0.0.1", 70000, std::make_unique<MatchmakingSetup>());
    EXPECT_NE(std::find(events.ids.begin(), events.ids.end(), 2607), events.ids.end());
    EXPECT_TRUE(client->log.empty());
}

TEST_F(MatchmakingTest, ListItemsExpireByStateAndShowTheirWatchButton)
{
    // A kind the factory does not know gives null, not an item of some default kind.
    EXPECT_EQ(ListItemFactory::Create(3), nullptr);
    // A running match goes 600 s after its entry time; a finished one never.
    std::unique_ptr<MatchListItem> running = Item(1, 599, kFinished);
    EXPECT_TRUE(running->IsActive());
    // Brings the age from 599 to 600, the first second at which a running match has expired.
    // Update has to run for the item to notice.
    Frames(1.0);
    running->Update();
    EXPECT_FALSE(running->IsActive());
    EXPECT_TRUE(Item(2, 100000, kFinished)->IsActive());
    EXPECT_FALSE(Item(1, 600, kFinished)->IsActive());

    // Static, and so set back to 1 at the end of the test for those that follow.
    MatchListItem::clientVersion = 2;
    struct Case
    {
        const char* match;
        bool watch;
        bool unavailable;
        std::map<int32_t, bool> highlights;
        bool resultMarker;
    };
    // The watch button needs both a match id and the client's version. With no id there is neither
    // a button nor the "Unavailable" part; with an id but version 1 against the client's 2 that
    // part is shown. The result is the row to highlight, and 7 fits neither row, so the "Result"
    // marker stands in for it.
    std::vector<Case> cases = {
        {kFinished, true, false, {{0, false}, {1, true}}, false},
        {R"({"result":0,"version":2})", false, false, {{0, true}, {1, false}}, false},
        {R"({"matchId":"f-2","result":7,"version":1})", false, true, {{0, false}, {1, false}}, true},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<MatchListItem> item = Item(2, 10, c.match);
        RecordingRow row;
        item->Bind(&row);
        EXPECT_EQ(row.buttons["Watch"], c.watch) << c.match;
        EXPECT_EQ(row.parts["Unavailable"], c.unavailable) << c.match;
        EXPECT_EQ(row.highlights, c.highlights) << c.match;
        EXPECT_EQ(row.parts["Result"], c.resultMarker) << c.match;
    }
    // A running match is never watched.
    RecordingRow row;
    // The item is gone at the end of this statement. The checks read only what it left in the
    // recording row.
    Item(1, 10, kFinished)->Bind(&row);
    EXPECT_FALSE(row.buttons["Watch"]);
    EXPECT_TRUE(row.parts["Unavailable"]);
    EXPECT_EQ(row.names[1], "B");
    MatchListItem::clientVersion = 1;
}

TEST_F(MatchmakingTest, TheJoinButtonAndTheJoinRequestsAnswers)
{
    // The player's own open match: its join button stays disabled.
    RecordingRow own;
    // The owner is "me", the same id SetUp gave the session, which makes this the player's own
    // entry.
    std::unique_ptr<MatchListItem> mine = Item(0, 5, "{}", "me");
    mine->Bind(&own);
    mine->Update();
    EXPECT_TRUE(own.buttons["Join"]);
    EXPECT_FALSE(own.enabled["Join"]);

    struct Case
    {
        std::string prefix;
        int32_t state;
        size_t errors;
        size_t popups;
        size_t messages;
        size_t tips;
        bool enabledAfter;
    };
    // The prefix picks the server's answer. 98 with the flag raises a session error, 98 alone a
    // popup and 5 the server's message; these leave the item open and its button usable again. 0
    // and 99 both move it to state 1, but only 0 goes on to the loading screen.
    std::vector<Case> cases = {
        {"join/98/flag", 0, 1, 0, 0, 0, true},
        {"join/98", 0, 0, 1, 0, 0, true},
        {"join/5", 0, 0, 0, 1, 0, true},
        {"join/0", 1, 0, 0, 0, 1, false},
        {"join/99", 1, 0, 0, 0, 0, false},
    };
    // The server counts over the whole test, so the expected number grows by one with each case.
    int32_t joins = 0;
    for (const Case& c : cases)
    {
        ApiCall::SetBaseUrl(server->URL("/" + c.prefix + "/"));
        services.sessionErrors.clear();
        // Empties the recorder in place. The presentation pointer set in SetUp stays valid because
        // the object itself is the same.
        screens = ScreenRecorder();
        RecordingRow row;
        std::unique_ptr<MatchListItem> item = Item(0, 5, "{}");
        item->Bind(&row);
        // The join button becomes usable through Update, so it runs before the state of the button
        // is checked.
        item->Update();
        ASSERT_TRUE(row.enabled["Join"]) << c.prefix;
        row.clicks["Join"]();
        EXPECT_FALSE(row.enabled["Join"]);
        // A second click while the request is under way: the lock is held.
        row.clicks["Join"]();
        EXPECT_TRUE(LockRegistry::IsLocked(LockKind::MatchJoin, nullptr));
        // The lock is let go when the answer has been handled, so its release marks the point from
        // which the results can be checked.
        ASSERT_TRUE(peer->PumpUntil([&] { return !LockRegistry::IsLocked(LockKind::MatchJoin, nullptr); }));
        ++joins;
        // One more request for two clicks: the second never reached the server.
        EXPECT_EQ(ServerCount(u"joins"), joins) << c.prefix;
        EXPECT_EQ(item->GetState(), c.state) << c.prefix;
        EXPECT_EQ(services.sessionErrors.size(), c.errors) << c.prefix;
        EXPECT_EQ(screens.popups.size(), c.popups) << c.prefix;
        EXPECT_EQ(screens.messages.size(), c.messages) << c.prefix;
        EXPECT_EQ(screens.tips.size(), c.tips) << c.prefix;
        if (c.state == 0)
            EXPECT_EQ(row.enabled["Join"], c.enabledAfter) << c.prefix;
        else
            EXPECT_EQ(item->GetMatch().GetMatchId(), "joined-1");
    }
}

TEST_F(MatchmakingTest, AnItemDroppedDuringItsJoinRequestStillFreesTheLock)
{
    ApiCall::SetBaseUrl(server->URL("/join/0/"));
    RecordingRow row;
    std::unique_ptr<MatchListItem> item = Item(0, 5, "{}");
    item->Bind(&row);
    row.clicks["Join"]();
    // The item goes while its request is still out, so the lock's release cannot depend on the
    // item being alive.
    item.reset();
    ASSERT_TRUE(peer->PumpUntil([&] { return !LockRegistry::IsLocked(LockKind::MatchJoin, nullptr); }));
    // The same answer opens the loading screen for a living item, as in the join/0 case above.
    // Nothing is shown once the item is gone.
    EXPECT_TRUE(screens.tips.empty());
}

TEST_F(MatchmakingTest, WatchingAFinishedMatchRemembersItAndReplaysItsLog)
{
    ApiCall::SetBaseUrl(server->URL("/bad/"));
    RecordingRow row;
    std::unique_ptr<MatchListItem> item = Item(2, 5, kFinished);
    item->Bind(&row);
    ASSERT_TRUE(row.buttons["Watch"]);
    row.clicks["Watch"]();
    // The second click finds the MatchLog lock held, so the server counts a single request below.
    row.clicks["Watch"]();
    ASSERT_TRUE(peer->PumpUntil([&] { return !LockRegistry::IsLocked(LockKind::MatchLog, nullptr); }));
    EXPECT_EQ(ServerCount(u"logs"), 1);
    char* text = script::StringToCString(
        ZazavEngine::PlayerPrefs::GetString(script::StringNew("RecentWatchedMatches"), script::StringNew("")));
    EXPECT_STREQ(text, "f-1");
    // The converted string is a copy of its own that the caller has to free.
    std::free(text);
    // The server's log text is no base64: the rejoin ends with the session error.
    EXPECT_EQ(services.sessionErrors.size(), 1u);
    // The failed replay leaves no source behind in the context, so a later match does not start as
    // a rejoin.
    EXPECT_EQ(GetMatchContext()->GetRejoinSource(), nullptr);
}

} // namespace
