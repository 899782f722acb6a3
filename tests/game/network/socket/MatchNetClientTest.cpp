// The match client against the scripted peer: connect states and the
// stored callback, closes by itself and by Disconnect, the message events
// with their argument orders, clock synchronisation, settings and the
// keep-alive pace.
#include <gtest/gtest.h>

#include "game/network/socket/MatchNetClient.h"
#include "tests/game/network/socket/LinkTestSupport.h"

namespace zz::game {
namespace {

using namespace linktest;
using test::LinkPeer;

// Fixture whose client is not yet connected, because some tests look at the states before and
// during the connect; the others call Connect first.
class MatchNetClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.IsRunning()); }
    void TearDown() override { SessionObjects::DestroyAll(); }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Connect() {
        ASSERT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), [this] { ++callbacks; }));
        ASSERT_TRUE(peer.WaitClient());
    }
    bool UpdateFor(std::function<bool()> done, int ms = 5000) {
        return PollUntil([&] { SessionObjects::UpdateAll(); }, done, ms);
    }

    LinkPeer peer;
    FakeSocketEnvironment env;
    RecordingSessionServices services;
    FakeUnixClock clock;
    MatchNetClient client{&services, &env, &clock};
    int callbacks = 0;
};

// A client keeps a single callback. The connect made from the hook replaces the one passed by the
// outer call, so during becomes 1 and callbacks stays 0.
TEST_F(MatchNetClientTest, ConnectStatesAndTheStoredCallback) {
    EXPECT_EQ(client.GetState(), 0);
    int during = 0;
    // Inside the blocking connect (state 1): a second connect stores its callback only.
    env.onReachability = [&] {
        EXPECT_EQ(client.GetState(), 1);
        // Answers true although port 1 is never tried: in state 1 only the callback is taken over.
        EXPECT_TRUE(client.Connect("127.0.0.1", 1, [&] { ++during; }));
    };
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), [&] { ++callbacks; }));
    EXPECT_EQ(client.GetState(), 2);
    EXPECT_EQ(callbacks, 0) << "the last stored callback is the one run";
    EXPECT_EQ(during, 1);
    ASSERT_TRUE(peer.WaitClient());
    EXPECT_EQ(peer.Connections(), 1) << "no second connection was made";

    EXPECT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), [&] { ++callbacks; }));
    EXPECT_EQ(callbacks, 1) << "connected already: run at once";
    EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(MatchNetClientTest, AFailedConnectGoesBackToIdle) {
    // The port refuses at once, so the failure comes from the answer of Connect, without waiting
    // for a timeout.
    EXPECT_FALSE(client.Connect("127.0.0.1", ClosedPort(), [&] { ++callbacks; }));
    EXPECT_EQ(client.GetState(), 0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(MatchNetClientTest, ClosingByItselfWarnsTrueAndDisconnectWarnsFalse) {
    Connect();
    peer.CloseClient();
    ASSERT_TRUE(UpdateFor([&] {
        // Each round moves the fake clock on by a second, so whatever is paced by it falls due
        // without real waiting.
        env.now += 1.0;
        return client.GetState() == 4;
    }));
    ASSERT_FALSE(env.warnings.empty());
    EXPECT_EQ(env.warnings.back(), "true");

    MatchNetClient second(&services, &env, &clock);
    ASSERT_TRUE(second.Connect("127.0.0.1", peer.GamePort(), nullptr));
    // Made only to show that Disconnect removes the relay together with the session.
    second.CreateInputRelay();
    second.Disconnect();
    EXPECT_EQ(second.GetState(), 4);
    EXPECT_EQ(env.warnings.back(), "false");
    EXPECT_EQ(second.GetInputRelay(), nullptr);
    EXPECT_EQ(second.GetSession(), nullptr);
    EXPECT_EQ(second.GetSettingA(), 0) << "no session: the getters give 0";
}

TEST_F(MatchNetClientTest, ReceivedMessagesRaiseTheirEventsWithTheListedArguments) {
    Connect();
    std::vector<std::pair<int32_t, bool>> flags;
    std::vector<std::vector<int64_t>> five;
    int empty = 0;
    std::vector<int64_t> pair;
    // The bool comes from int2: 0 gives false and 3 gives true.
    client.OnMessage55742C7F = [&](int32_t a, bool b) { flags.emplace_back(a, b); };
    client.OnMessage75534D7A = [&](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
        five.push_back({a, b, c, d, e});
    };
    client.OnMessage553092AC = [&] { ++empty; };
    client.OnMessage7F4ACD0D = [&](int64_t l, int32_t i) { pair = {l, i}; };

    Message55742C7F zero, three;
    zero.int1 = 8;
    three.int1 = 9;
    three.int2 = 3;
    Message75534D7A m;
    m.int1 = 1, m.long1 = 2, m.int2 = 3, m.int3 = 4, m.int4 = 5, m.int5 = 6;
    Message7F4ACD0D p;
    // Larger than 32 bits, so a handler path that narrowed the value would be noticed.
    p.long1 = 1LL << 40;
    p.int1 = -7;
    peer.Send({Frame(zero), Frame(three), Frame(m), Frame(Message553092AC()), Frame(p), Frame(Message4265B49B())});
    // The message behind this service event was sent last, so once it arrives the five before it
    // have been handled too.
    ASSERT_TRUE(UpdateFor([&] { return !services.events.empty(); }));
    EXPECT_EQ(flags, (std::vector<std::pair<int32_t, bool>>{{8, false}, {9, true}}));
    ASSERT_EQ(five.size(), 1u);
    // The arguments are int1, int4, int2, int3, int5 in that order, and long1, which is 2 here, is
    // not passed on.
    EXPECT_EQ(five[0], (std::vector<int64_t>{1, 5, 3, 4, 6}));
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(pair, (std::vector<int64_t>{1LL << 40, -7}));
    EXPECT_EQ(services.events[0].id, 2604);
    EXPECT_TRUE(services.events[0].args.empty());
}

TEST_F(MatchNetClientTest, ClockSyncSendsNProbesThenTakesTheTruncatedMean) {
    Connect();
    std::vector<int64_t> offsets;
    clock.now = 100;
    // Asks for 3 probes, 0.5 s of game time apart. The first leaves at once, before any update.
    client.StartClockSync(3, [&](const SyncedClock& c) { offsets.push_back(c.OffsetMicros()); }, 0.5f);
    auto first = peer.Recv(1);
    EXPECT_EQ(first[0].type, ClockSyncRequest::TypeId);
    EXPECT_EQ(first[0].payload, Encode([] {
                  ClockSyncRequest r;
                  r.clientTime = 100;
                  return r;
              }()));
    // Updates alone send nothing while game time stands still. The two steps of 0.5 s release
    // probes two and three, and the 5 s after that must not bring a fourth.
    for (int i = 0; i < 5; ++i) SessionObjects::UpdateAll();
    services.gameTime += 0.5;
    SessionObjects::UpdateAll();
    services.gameTime += 0.5;
    SessionObjects::UpdateAll();
    services.gameTime += 5;
    for (int i = 0; i < 5; ++i) SessionObjects::UpdateAll();
    auto rest = peer.Recv(2);
    EXPECT_EQ(rest.size(), 2u);

    ClockSyncReply reply;
    reply.clientTime = 100;
    reply.serverTime = 300;
    ClockSyncReply late; // echoes a time not earlier than now: counted, not a sample
    late.clientTime = 250;
    late.serverTime = 999999;
    clock.now = 250;
    // Three replies complete the sync, but the late one gives no sample. The other two each give
    // (2 * 300 - 250 - 100) / 2 = 125, so the mean is 125 as well.
    peer.Send({Frame(reply), Frame(late), Frame(reply)});
    ASSERT_TRUE(UpdateFor([&] { return !offsets.empty(); }));
    EXPECT_EQ(offsets, std::vector<int64_t>{125}) << "(600 - 250 - 100) / 2 for both samples";
    // The handler is removed after the last reply, so a further one could not change the result.
    EXPECT_FALSE(client.GetDispatcher().IsRegistered(ClockSyncReply::TypeId));
    ASSERT_NE(client.GetSyncedClock(), nullptr);
    // The fake clock stands at 250, and 250 + 125 = 375.
    EXPECT_EQ(client.GetSyncedClock()->NowMicros(), 375);

    // Nothing more is sent however long the game runs.
    services.gameTime += 100;
    for (int i = 0; i < 5; ++i) SessionObjects::UpdateAll();
    // Receiving throws when nothing arrives in 0.3 s, so the exception is the proof of silence.
    EXPECT_THROW(peer.Recv(1, 0.3), std::runtime_error);
}

TEST_F(MatchNetClientTest, SettingsForwardToTheSessionClamped) {
    Connect();
    client.AddSettingA(10);
    client.AddSettingA(10);
    EXPECT_EQ(client.GetSettingA(), 20);
    client.SetSettingA(6000);
    EXPECT_EQ(client.GetSettingA(), 5000);
    // Raised to 0, not stored as -1: adding 3 afterwards gives 3 instead of 2.
    client.SetSettingB(-1);
    client.AddSettingB(3);
    EXPECT_EQ(client.GetSettingB(), 3);
}

TEST_F(MatchNetClientTest, TypedSendsFillTheirFieldsAndKeepAliveGoesAtMostOnceASecond) {
    Connect();
    clock.now = 4242;
    // The four calls fall at 0, 0, 0.5 and 1.1 s on the fake clock, and only the first and last
    // send a frame. A skipped keep-alive still answers true, so the answer does not tell whether
    // anything went out.
    ASSERT_TRUE(client.SendKeepAlive());
    ASSERT_TRUE(client.SendKeepAlive());
    env.now += 0.5;
    ASSERT_TRUE(client.SendKeepAlive());
    env.now += 0.6;
    ASSERT_TRUE(client.SendKeepAlive());
    ASSERT_TRUE(client.Send03146943(42, 7));
    ASSERT_TRUE(client.Send38419928(WidenAscii("a"), WidenAscii("b"), 2, 3));
    MatchSummary summary{1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(client.Send3A0AAB67({}, summary));
    // Two keep-alives and the three typed sends. A keep-alive too many would shift the later
    // frames and break the comparisons by position.
    auto got = peer.Recv(5);
    EXPECT_EQ(got[0].type, KeepAlive::TypeId);
    EXPECT_EQ(got[1].type, KeepAlive::TypeId) << "the second keep-alive came a second later";
    KeepAlive k;
    k.clientTime = 4242;
    EXPECT_EQ(got[0].payload, Encode(k));
    Message03146943 input;
    input.int1 = 42;
    input.int2 = 7;
    EXPECT_EQ(got[2].payload, Encode(input));
    Message38419928 hello;
    hello.text1 = WidenAscii("a");
    hello.text2 = WidenAscii("b");
    // The caller gave only 2 and 3; the client itself puts the 1 into int1.
    hello.int1 = 1, hello.int2 = 2, hello.int3 = 3;
    EXPECT_EQ(got[3].payload, Encode(hello));
    Message3A0AAB67 result;
    // The summary is sent as named values, each number paired with the key at the same index, so
    // the order of kSummaryKeys is part of the format.
    for (size_t i = 0; i < 7; ++i) result.values.emplace_back(Text(MatchNetClient::kSummaryKeys[i]), summary[i]);
    EXPECT_EQ(got[4].payload, Encode(result));
    EXPECT_EQ(got[4].flag, 0) << "nothing this client sends is a request";
}

// Session objects are found by name, and all clients use the same one. Making a second client
// therefore takes the session away from the first, whose getter must then give null.
TEST_F(MatchNetClientTest, ANewClientReplacesTheSessionObject) {
    SocketSession* before = SessionObjects::Find(MatchNetClient::kSessionObjectName);
    ASSERT_NE(before, nullptr);
    {
        MatchNetClient next(&services, &env, &clock);
        EXPECT_NE(next.GetSession(), nullptr);
        EXPECT_EQ(client.GetSession(), nullptr) << "the old session object is gone";
    }
    // The inner scope has destroyed the newer client, and its session object went with it.
    EXPECT_EQ(SessionObjects::Find(MatchNetClient::kSessionObjectName), nullptr);
}

} // namespace
} // namespace zz::game
