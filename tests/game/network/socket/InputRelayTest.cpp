// The battle input relay over the match client and the peer (polls, the
// newest input of a sent frame, transport states), the overlay switch, and
// the link statistics: the rolling window, the once-a-second roll and the
// first interval of 0 ms.
#include <gtest/gtest.h>

#include "game/network/socket/InputRelay.h"
#include "game/network/socket/MatchNetClient.h"
#include "tests/game/network/socket/LinkTestSupport.h"

namespace zz::game {
namespace {

using namespace linktest;
using test::LinkPeer;

// Runs samples through windows of different capacity. Count stops at the capacity while Sum
// follows only the samples still held, and an empty window must average 0 instead of dividing by
// zero.
TEST(RollingWindow, IntegerAverageEmptyZeroAndWrapAtCapacity) {
    struct Case {
        int32_t capacity;
        std::vector<int64_t> samples;
        int64_t sum;
        int64_t average;
        int32_t count;
    };
    // In the last row five samples pass through two slots, so the write position wraps more than
    // once: 10 and 11 remain, their sum is 21 and the average truncates to 10.
    const Case cases[] = {
        {5, {}, 0, 0, 0},
        {5, {1, 2}, 3, 1, 2},          // 3 / 2 truncates
        {5, {-1, -2}, -3, -1, 2},      // toward zero
        {3, {1, 2, 3, 10}, 15, 5, 3},  // 10 replaced the oldest
        {2, {7, 8, 9, 10, 11}, 21, 10, 2},
    };
    for (const Case& c : cases) {
        RollingWindow w(c.capacity);
        for (int64_t s : c.samples) w.Add(s);
        EXPECT_EQ(w.Sum(), c.sum) << c.capacity << " " << c.samples.size();
        EXPECT_EQ(w.Average(), c.average) << c.capacity << " " << c.samples.size();
        EXPECT_EQ(w.Count(), c.count);
    }
}

// Both statistics start their extreme at 0, not at the first sample, so 0 acts as a sample that
// was never added. The total is a plain sum: 3 - 2 + 5 = 6.
TEST(RunningStats, ExtremesStartAtZeroAndClear) {
    RunningStat high;
    RunningMinStat low;
    for (float x : {3.0f, -2.0f, 5.0f}) high.Add(x), low.Add(x);
    EXPECT_EQ(high.max, 5.0f);
    EXPECT_EQ(low.minimum, -2.0f);
    EXPECT_EQ(high.total, 6.0f);
    EXPECT_EQ(low.total, 6.0f);
    RunningMinStat positive;
    positive.Add(4.0f);
    EXPECT_EQ(positive.minimum, 0.0f) << "cleared to 0, so 0 stays below positive samples";
    low.Clear();
    EXPECT_EQ(low.minimum, 0.0f);
    EXPECT_EQ(low.total, 0.0f);
}

// Time moves only when env.now is changed, so repeated ticks at one moment show that the roll
// depends on the clock and not on the number of calls.
TEST(LinkStats, RollsAtMostOnceASecondAndTheFirstEventRecordsZero) {
    FakeSocketEnvironment env;
    LinkStats stats(&env);
    stats.sendCounter.OnEvent(env.now);
    EXPECT_EQ(stats.sendCounter.intervalWindow.Sum(), 0) << "the first send records 0 ms";
    // A second event 0.25 s later adds an interval of 250 ms to the window.
    env.now += 0.25;
    stats.sendCounter.OnEvent(env.now);
    for (int i = 0; i < 10; ++i) stats.Tick();
    EXPECT_TRUE(stats.Text().empty()) << "less than a second: no roll";
    // Now 1.05 s have passed. The first of the ten ticks rolls and the other nine must not.
    env.now += 0.8;
    for (int i = 0; i < 10; ++i) stats.Tick();
    EXPECT_EQ(std::count(stats.Text().begin(), stats.Text().end(), '\n'), 2) << "one roll, two lines";
    // The roll moves the running count into lastCount and starts again from 0, while total keeps
    // growing across rolls.
    EXPECT_EQ(stats.sendCounter.lastCount, 2);
    EXPECT_EQ(stats.sendCounter.total, 2);
    EXPECT_EQ(stats.sendCounter.count, 0);
    EXPECT_EQ(stats.sendCounter.intervalAverage, 125) << "(0 + 250) / 2";
    // A second roll without events: lastCount drops to 0, but windowSum still holds the 2 from the
    // roll before, and two more lines are added to the text.
    env.now += 1.0;
    stats.Tick();
    EXPECT_EQ(stats.sendCounter.windowSum, 2);
    EXPECT_EQ(stats.sendCounter.lastCount, 0);
    EXPECT_EQ(std::count(stats.Text().begin(), stats.Text().end(), '\n'), 4);
    stats.Reset();
    EXPECT_TRUE(stats.Text().empty());
    EXPECT_EQ(stats.sendCounter.total, 0);
}

// Fixture with a client already connected to a real peer on the loopback address, while time and
// services are fakes. The client is declared last so that it is destroyed first: it holds pointers
// to the members above it.
class InputRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.IsRunning());
        ASSERT_TRUE(client.Connect("127.0.0.1", peer.GamePort(), nullptr));
        ASSERT_TRUE(peer.WaitClient());
    }
    void TearDown() override {
        // The switch and the session objects are static and would carry over into the next test.
        InputRelay::showOverlay = false;
        SessionObjects::DestroyAll();
    }
    bool UpdateFor(std::function<bool()> done) {
        return PollUntil([&] { SessionObjects::UpdateAll(); }, done);
    }

    LinkPeer peer;
    FakeSocketEnvironment env;
    RecordingSessionServices services;
    FakeUnixClock clock;
    MatchNetClient client{&services, &env, &clock};
};

TEST_F(InputRelayTest, PollsGiveOneFramePerRelayedMessageThenNull) {
    InputRelay* relay = client.CreateInputRelay();
    EXPECT_EQ(relay->Poll(), nullptr);
    // The relayed fields become one input frame: int1 is the player, int2 the first tick and int3
    // its single input.
    Message2529367D a, b;
    a.int1 = 1, a.int2 = 40, a.int3 = 99;
    b.int1 = 2, b.int2 = 41, b.int3 = -5;
    peer.Send({Frame(a), Frame(b)});
    auto* transport = static_cast<NetInputTransport*>(relay->Transport());
    // Waits for both messages before polling, so that the null at the end means an empty queue and
    // not a late arrival.
    ASSERT_TRUE(UpdateFor([&] { return transport->ReceivedCount() == 2; }));
    InputFrame* f = relay->Poll();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->player, 1);
    EXPECT_EQ(f->firstTick, 40);
    EXPECT_EQ(f->inputs, std::vector<int32_t>{99});
    InputFrame* g = relay->Poll();
    // The second poll overwrites the frame of the first, so a caller must take what it needs
    // before polling again.
    ASSERT_EQ(g, f) << "one reused frame";
    EXPECT_EQ(g->player, 2);
    EXPECT_EQ(g->inputs, std::vector<int32_t>{-5});
    EXPECT_EQ(relay->Poll(), nullptr);
    EXPECT_EQ(transport->Stats().receiveCounter.total, 2) << "polled frames are counted as received";
}

TEST_F(InputRelayTest, ASentFrameCarriesItsLastTickAndNewestInputOnly) {
    InputRelay* relay = client.CreateInputRelay();
    InputFrame frame;
    // Three inputs from tick 40 on cover ticks 40 to 42. Only 40 + 3 - 1 = 42 and the newest
    // input, 9, go out; 7 and 8 are not sent.
    frame.firstTick = 40;
    frame.inputs = {7, 8, 9};
    relay->Send(frame);
    auto got = peer.Recv(1);
    Message03146943 expected;
    expected.int1 = 42;
    expected.int2 = 9;
    EXPECT_EQ(got[0].type, Message03146943::TypeId);
    EXPECT_EQ(got[0].payload, Encode(expected));
    EXPECT_EQ(static_cast<NetInputTransport*>(relay->Transport())->Stats().sendCounter.total, 1);
}

TEST_F(InputRelayTest, WithoutTheSwitchThereIsNoOverlayAndRecordsDoNothing) {
    InputRelay* relay = client.CreateInputRelay();
    EXPECT_EQ(relay->Overlay(), nullptr);
    EXPECT_EQ(relay->Info(), nullptr);
    // Recording without an overlay must be harmless, so callers need not check the switch first;
    // the maximum staying 0 shows that nothing was stored.
    relay->RecordSentTick(12);
    EXPECT_EQ(static_cast<NetInputTransport*>(relay->Transport())->Stats().sentTick.max, 0.0f);
}

TEST_F(InputRelayTest, TheOverlayRecordsTicksAndDrawsItsLines) {
    // Set before the relay is created, as a relay made with the switch off has no overlay.
    InputRelay::showOverlay = true;
    InputRelay* relay = client.CreateInputRelay();
    ASSERT_NE(relay->Overlay(), nullptr);
    relay->RecordSentTick(12);
    // Both players feed one statistic: the maximum is 30 and the total 30 + 20 = 50.
    relay->RecordReceivedTick(1, 30);
    relay->RecordReceivedTick(2, 20);
    LinkStats& stats = relay->Info()->Stats();
    EXPECT_EQ(stats.sentTick.max, 12.0f);
    EXPECT_EQ(stats.receivedTick.max, 30.0f);
    EXPECT_EQ(stats.receivedTick.total, 50.0f);

    RecordingOverlayGui gui;
    gui.pressButton = 0;
    // The switch is static, so its value is kept here and put back once the flip has been seen.
    bool before = BattleDebugSwitches::showHitBoxes;
    relay->Overlay()->OnGui(gui, 77);
    EXPECT_EQ(BattleDebugSwitches::showHitBoxes, !before) << "the first button flips its switch";
    BattleDebugSwitches::showHitBoxes = before;
    EXPECT_EQ(gui.buttons.size(), 3u);
    EXPECT_EQ(gui.labels.size(), 9u);
    EXPECT_TRUE(gui.sizesOk);
    EXPECT_EQ(gui.labels[0], "NetInputTransport state 2");
    EXPECT_EQ(gui.labels[1], "tick 77");
    EXPECT_EQ(gui.labels[2], "recv max 30 sent max 12");

    // Disconnecting drops the relay as well, so the pointer taken above must not be used after
    // this.
    client.Disconnect();
    EXPECT_EQ(client.GetInputRelay(), nullptr);
}

// Follows one relay through three openings. State -1 closes the transport and reports a loss,
// state 8 closes it without a report, and other states such as 5 change nothing.
TEST_F(InputRelayTest, TransportStatesCloseTheRelayAndReportTheLoss) {
    int connected = 0, disconnected = 0;
    InputRelay relay([&] { ++connected; }, [&] { ++disconnected; }, &env);
    relay.Open(&client, true);
    EXPECT_EQ(connected, 1) << "the network transport is connected from Open on";
    auto* transport = static_cast<NetInputTransport*>(relay.Transport());
    transport->SetState(5);
    EXPECT_NE(relay.Transport(), nullptr) << "other states are ignored";
    transport->SetState(-1);
    EXPECT_EQ(relay.Transport(), nullptr);
    EXPECT_EQ(disconnected, 1);
    // Closing must also clear the handler on the client, or the next relayed message would still
    // be passed to the closed transport.
    EXPECT_FALSE(client.OnMessage2529367D) << "a closed transport receives nothing";

    // A closed relay can be opened again, and the connected callback runs once more.
    relay.Open(&client, true);
    static_cast<NetInputTransport*>(relay.Transport())->SetState(8);
    EXPECT_EQ(relay.Transport(), nullptr);
    EXPECT_EQ(disconnected, 1);

    // The local transport needs no client. The third opening brings the count to 3, and sending a
    // frame without any input has to be accepted.
    relay.Open(nullptr, false);
    EXPECT_EQ(connected, 3) << "the local transport connects too";
    EXPECT_EQ(relay.Poll(), nullptr);
    relay.Send(InputFrame{});
    relay.Close();
}

} // namespace
} // namespace zz::game
