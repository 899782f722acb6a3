// The connector and the match road's connection over the real match
// network client against the scripted match server on 127.0.0.1: connect,
// the preliminary exchange answered by the server, the join message on the
// wire, the joined notice, then a battle's sends and notifications.
#include <gtest/gtest.h>

#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSocketAdapter.h"
#include "game/network/socket/MatchNetClient.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/network/messages/NetMessages.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/net/LinkPeer.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

namespace
{
using namespace zz::game;

// The socket suites' helpers are not included: their fakes bring the input
// relay's frame type, which shares its name with the match road's.
zz::test::Bytes Encode(const NetMessage& m)
{
    // The stream is sized from the message's own GetSize, and the inner block ends the writer
    // before the bytes are taken out.
    MemoryStream s(static_cast<size_t>(m.GetSize()));
    {
        GameBinaryWriter w(s);
        m.Write(w);
    }
    return s.Bytes();
}

// Wraps a message the way the scripted server sends it: the type id beside the payload, with no
// framing added here.
zz::test::PeerFrame PeerFrameOf(const NetMessage& m)
{
    zz::test::PeerFrame f;
    f.type = m.GetTypeId();
    f.payload = Encode(m);
    return f;
}

// Binding with port 0 makes the system pick a free port, and getsockname reads back which one. The
// socket never listens and is closed at once, so a connect to that port on the loopback address
// finds nobody.
int ClosedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The session's game as the suite drives it: game time of its own.
class LinkGame : public SessionServices
{
public:
    void PostEvent(int32_t, const std::vector<int32_t>&) override {}
    int32_t GetAppState() override { return 13; }
    void SetWaitIndicator(bool) override {}
    bool IsWaitIndicatorShown() override { return false; }
    Text GetTopScreenName() override { return Text(); }
    void ShowConfirmDialog(const Text&, const Text&, std::function<void()>, const Text&, std::function<void()>) override
    {
    }
    void CloseConfirmDialog() override {}
    Text Localize(const char*) override { return Text(); }
    int32_t GetSceneMode() override { return 0; }
    bool IsSimPaused() override { return false; }
    void SetSimPaused(bool) override {}
    void HandleSessionError(int32_t, bool, const Text&, const Text*) override {}
    // The only answer here that changes. FramesUntil moves it on, so the client's session sees
    // time pass only while a test waits.
    double GameTime() override { return gameTime; }
    double gameTime = 0;
};

class MatchSocketTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        ASSERT_TRUE(peer.IsRunning());
        MatchContext::Create();
        MatchContext::SetServices(&services);
        BattleFlowHooks::SetMain(&runner);
        // The fixture keeps a reference of its own beside the connector's. The adapter holds a
        // plain pointer to game, which therefore has to outlive it.
        MatchConnector::clientFactory = [this]
        {
            adapter = std::make_shared<MatchSocketAdapter>(&game);
            return adapter;
        };
    }
    void TearDown() override
    {
        MatchConnector::clientFactory = nullptr;
        // Waiting routines are dropped before the adapter is released and the session objects are
        // destroyed, so no later frame can resume them.
        runner.Clear();
        adapter.reset();
        SessionObjects::DestroyAll();
        BattleFlowHooks::SetMain(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        FlowWorld::TearDown();
    }
    // Frames of 0.05 s of game time for the client's session and the routines.
    bool FramesUntil(std::function<bool()> done)
    {
        // The limit is 8 seconds of real time, since the server answers over a real socket. The
        // steady clock is not moved by changes of the system time.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame(0.05);
            game.gameTime += 0.05;
            SessionObjects::UpdateAll();
            // A frame of zero length lets routines go on without moving their frame time. Game
            // time here runs far ahead of real time, 0.05 s for about half a millisecond of sleep,
            // and waits counted in frame time would otherwise run out before the server answers.
            runner.Frame(0.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return true;
    }

    zz::test::LinkPeer peer;
    LinkGame game;
    game_test::RunningMainHooks runner;
    game_test::RecordingMatchServices services;
    std::shared_ptr<MatchSocketAdapter> adapter;
};

TEST_F(MatchSocketTest, TheConnectorJoinsTheScriptedServerAndHandsOverTheConnection)
{
    auto setup = std::make_unique<MatchmakingSetup>();
    MatchParticipant them;
    them.playerIdText = "them";
    MatchParticipant me;
    me.playerIdText = "me";
    // The local player is put second, so the index in the join message is 1 and cannot be mistaken
    // for a default of 0.
    setup->participants = {them, me};
    setup->level = 4;
    setup->matchId = "m-5";
    GetMatchContext()->SetSetup(std::move(setup));

    ClockSyncReply reply;
    reply.clientTime = 1;
    reply.serverTime = 2;
    std::vector<int32_t> codes;
    std::shared_ptr<IMatchConnection> connection;
    auto connector = std::make_shared<MatchConnector>();
    connector->Start(ConnectionParameters{"127.0.0.1", peer.GamePort(), "m-5"},
                     [&](int32_t code, std::shared_ptr<IMatchConnection> c) { codes.push_back(code), connection = c; });
    // The answers are set up only once the client is connected, and before any frame runs that
    // could move the exchange on.
    ASSERT_TRUE(peer.WaitClient());
    peer.StartAnswer(ClockSyncRequest::TypeId, ClockSyncReply::TypeId, 5, Encode(reply));
    // Five probes answered: the exchange ends and the join goes out.
    ASSERT_TRUE(FramesUntil([&] { return connector->GetState() == MatchConnector::kJoining; }));
    EXPECT_EQ(peer.Answered().size(), 5u);
    std::vector<zz::test::ClientFrame> join = peer.Recv(1);
    ASSERT_EQ(join.size(), 1u);
    EXPECT_EQ(join[0].type, Message38419928::TypeId);
    Message38419928 expected;
    expected.set_text1(u"m-5");
    expected.set_text2(u"me");
    // The three numbers are a fixed 1, the set-up's level 4 and the player's index 1.
    expected.set_int1(1);
    expected.set_int2(4);
    expected.set_int3(1);
    EXPECT_EQ(join[0].payload, Encode(expected));

    Message5F81B0CE code;
    code.int1 = 42;
    // The code message goes ahead of the joined notice. The caller gets 8 for the finished join,
    // while the server's 42 stays readable through GetLastCode.
    peer.Send({PeerFrameOf(code), PeerFrameOf(Message553092AC())});
    ASSERT_TRUE(FramesUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, (std::vector<int32_t>{8}));
    EXPECT_EQ(connector->GetLastCode(), 42);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetState(), IMatchConnection::kConnected);

    // The battle's road: the input goes out, the server's tick report comes in.
    std::vector<int32_t> ticks;
    // The handler is in place before the server sends its report, so the tick cannot arrive
    // unheard.
    connection->onServerTick = [&](int64_t, int32_t tick) { ticks.push_back(tick); };
    connection->SendInput(1, 30, 0, 5);
    std::vector<zz::test::ClientFrame> input = peer.Recv(1);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].type, Message64DE153A::TypeId);
    Message7F4ACD0D report;
    report.long1 = 123;
    report.int1 = 77;
    peer.Send({PeerFrameOf(report)});
    ASSERT_TRUE(FramesUntil([&] { return !ticks.empty(); }));
    EXPECT_EQ(ticks, (std::vector<int32_t>{77}));
    connection->Close();
    EXPECT_EQ(connection->GetState(), 4);
}

TEST_F(MatchSocketTest, ANothingListeningPortFailsTheConnectOnce)
{
    GetMatchContext()->SetSetup(std::make_unique<MatchmakingSetup>());
    std::vector<int32_t> codes;
    auto connector = std::make_shared<MatchConnector>();
    connector->Start(ConnectionParameters{"127.0.0.1", ClosedPort(), "m"},
                     [&](int32_t code, std::shared_ptr<IMatchConnection>) { codes.push_back(code); });
    // Checked right after Start without a single frame: the refusal is reported from inside the
    // call, and once.
    EXPECT_EQ(codes, (std::vector<int32_t>{MatchConnector::kRefused}));
}

} // namespace
