// Lockstep: two simulations in one process linked over UDP on 127.0.0.1
// (the input pipeline, a stalled peer and the monitor's states, presses
// ORed while stalled, a long silence, a peer that leaves), the send window
// and the untrusted peer messages.
#include <gtest/gtest.h>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/match/Lockstep.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/LoopbackPeerTransport.h"
#include "tests/support/game/RecordingMatchConnection.h"
#include "tests/support/game/RecordingMatchServices.h"

namespace
{
using namespace zz::game;

class BoxRecorder : public IMatchPresentation
{
public:
    void ShowMessageBox(const std::string& title, const std::string&, std::function<void()> confirm) override
    {
        titles.push_back(title);
        onConfirm = std::move(confirm);
    }
    void ClosePopup(const std::string& name) override { closed.push_back(name); }
    void LeaveBattle() override { ++left; }
    std::vector<std::string> titles;
    std::vector<std::string> closed;
    std::function<void()> onConfirm;
    int left = 0;
};

// One player: a driver with its two holders, the simulation on the link,
// and a step that counts ticks.
struct Peer
{
    explicit Peer(int32_t local)
    {
        TickCallbacks callbacks;
        callbacks.context = this;
        callbacks.stepCallback = [](void* self) { ++static_cast<Peer*>(self)->tick; };
        callbacks.presentCallback = [](void*, float) {};
        driver.Bind(callbacks);
        for (int32_t i = 0; i < 2; ++i)
            i == local ? driver.AddLocalHolder(i) : driver.AddRemoteHolder(i);
        GetMatchContext()->localSide = local;
        GetMatchContext()->remoteSide = 1 - local;
        simulation = std::make_unique<LockstepSimulation>(&driver, &net);
        driver.AttachSimulation(simulation.get());
        driver.Start();
    }
    ~Peer() { driver.Dispose(); }
    // One due tick of the battle loop.
    void Frame(int32_t word = 0)
    {
        simulation->ApplyInput(tick, word);
        simulation->Step(tick);
    }
    LinkMonitor& Monitor() { return *simulation->GetLinkMonitor(); }

    TickDriver driver;
    game_test::LoopbackPeerTransport net;
    std::unique_ptr<LockstepSimulation> simulation;
    int32_t tick = 0;
};

class LockstepTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        MatchContext::Create();
        MatchContext::SetServices(&services);
        MatchSession::SetPresentation(nullptr); // the installer keeps the first
        MatchSession::SetPresentation(&boxes);
        LinkMonitor::clock = [this] { return now; };
        LagStats::realClock = [this] { return now; };
        GameTime::GetSimTime().SetPaused(false);
        a = std::make_unique<Peer>(0);
        b = std::make_unique<Peer>(1);
        game_test::LoopbackPeerTransport::Pair(a->net, b->net);
    }
    void TearDown() override
    {
        a.reset();
        b.reset();
        GameTime::GetSimTime().SetPaused(false);
        LinkMonitor::clock = nullptr;
        LagStats::realClock = nullptr;
        MatchSession::SetPresentation(nullptr);
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        GameTestWorld::TearDown();
    }
    void Both(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 1.0f / 60.0f;
            a->Frame();
            b->Frame();
        }
    }
    int Warnings(const std::string& text)
    {
        int n = 0;
        for (const game_test::LogEntry& e : game_test::Log())
            n += e.type == 2 && e.text.find(text) != std::string::npos;
        return n;
    }

    game_test::RecordingMatchServices services;
    BoxRecorder boxes;
    float now = 100.0f;
    std::unique_ptr<Peer> a;
    std::unique_ptr<Peer> b;
};

TEST_F(LockstepTest, ThePipelineFillsThenBothPeersRunTheSameTicks)
{
    ASSERT_NE(a->simulation->GetInputSync(), nullptr);
    Both(23);
    // The first due ticks only schedule input, 24 ahead.
    EXPECT_EQ(a->tick, 0);
    EXPECT_EQ(b->tick, 0);
    EXPECT_EQ(a->simulation->GetScheduledTick(), 23);
    EXPECT_FALSE(a->simulation->IsReady(0));
    Both(1);
    // Scheduled 24 ahead of tick 0: tick 0 runs (the peer's word came with its first message).
    EXPECT_EQ(a->simulation->GetScheduledTick(), 24);
    EXPECT_EQ(a->tick, 1);
    Both(100);
    EXPECT_EQ(a->tick, 101);
    EXPECT_EQ(b->tick, 101);
    EXPECT_EQ(a->simulation->GetScheduledTick(), a->tick + 23);
    EXPECT_EQ(a->simulation->GetStallRun(), 0);
    EXPECT_EQ(a->Monitor().GetState(), 0);
    EXPECT_GT(a->net.received, 100);
}

TEST_F(LockstepTest, AMissingPeerWordStallsTheBattleAndTheMonitorFollows)
{
    Both(40);
    int32_t stoppedAt = a->tick;
    // B goes silent: A stops at the first tick B never scheduled.
    for (int i = 0; i < 30; ++i)
    {
        now += 1.0f / 60.0f;
        a->Frame();
    }
    int32_t t = a->tick;
    EXPECT_GT(t, stoppedAt);
    EXPECT_EQ(a->driver.GetHolder(1)->GetInput(t), -1);
    int32_t run = a->simulation->GetStallRun();
    ASSERT_GT(run, 0);
    // Two presses in two stalled frames land ORed in the one scheduled tick.
    int32_t scheduled = a->simulation->GetScheduledTick();
    a->Frame(1 << 4);
    a->Frame(1 << 8);
    EXPECT_EQ(a->simulation->GetScheduledTick(), scheduled);
    EXPECT_EQ(a->driver.GetLocalHolder()->GetInput(scheduled), (1 << 4) | (1 << 8));
    EXPECT_EQ(a->simulation->GetStallRun(), run + 2);
    // One more per frame; past 50 frames the monitor stalls (state 1).
    while (a->simulation->GetStallRun() < 50)
        a->Frame();
    EXPECT_EQ(a->Monitor().GetState(), 0);
    a->Frame();
    EXPECT_EQ(a->simulation->GetStallRun(), 51);
    // The next evaluation sees the run of 51.
    EXPECT_EQ(a->Monitor().GetState(), 0);
    a->simulation->IsReady(a->tick);
    EXPECT_EQ(a->Monitor().GetState(), 1);
    EXPECT_EQ(a->tick, t);
    EXPECT_GE(a->simulation->GetLagAverage(), 0);
    // B comes back: its window brings the tick, A runs it and the next evaluation is in sync.
    Both(2);
    EXPECT_GT(a->tick, t);
    a->Frame();
    EXPECT_EQ(a->Monitor().GetState(), 0);
    EXPECT_EQ(a->simulation->GetStallRun(), 0);
    Both(60);
    EXPECT_GT(a->tick, t + 50);
    // Each side ran the other's words for every tick both have run.
    for (int32_t k = 0; k < std::min(a->tick, b->tick); k += 7)
        EXPECT_EQ(a->driver.GetHolder(0)->GetInput(k), b->driver.GetHolder(0)->GetInput(k)) << k;
}

TEST_F(LockstepTest, ALongSilenceLosesTheLocalPlayerBehindTheMessageBox)
{
    Both(30);
    b->net.muted = true;
    // Stalled over 50 frames: state 1; 10.5 s later the long stall (state 2).
    for (int i = 0; i < 100; ++i)
    {
        now += 1.0f / 60.0f;
        a->Frame();
    }
    ASSERT_EQ(a->Monitor().GetState(), 1);
    // No data arrives: the local link is blamed.
    EXPECT_FALSE(a->Monitor().IsLinkUp(0));
    EXPECT_TRUE(a->Monitor().IsLinkUp(1));
    // A sign of life (no input) 5 s in; the long stall comes 10.5 s after state 1 began.
    now += 5.0f;
    a->net.Notify(IPeerLink::kHeard, -1);
    a->Frame();
    EXPECT_EQ(a->Monitor().GetState(), 1);
    now += 5.6f;
    a->Frame();
    ASSERT_EQ(a->Monitor().GetState(), 2);
    now += 5.3f;
    a->Frame();
    ASSERT_EQ(a->Monitor().GetState(), 2);
    EXPECT_TRUE(boxes.titles.empty());
    // 11 s after the last sign of life, the stall still going: the local player is lost.
    now += 0.2f;
    a->Frame();
    EXPECT_EQ(a->simulation->GetLinkMonitor(), nullptr);
    EXPECT_TRUE(GameTime::GetSimTime().IsPaused());
    ASSERT_EQ(boxes.titles.size(), 1u);
    EXPECT_EQ(boxes.titles[0], std::string("L:") + LockstepSimulation::kLostTitleKey);
    EXPECT_FALSE(GetMatchContext()->IsOpponentLost());
    boxes.onConfirm();
    EXPECT_EQ(boxes.closed.size(), 1u);
    EXPECT_EQ(boxes.left, 1);
    // Without the monitor the stall goes on quietly.
    a->Frame();
    EXPECT_EQ(boxes.titles.size(), 1u);
}

TEST_F(LockstepTest, APeerThatLeavesIsRecordedInTheMatchContext)
{
    Both(30);
    a->net.Notify(IPeerLink::kPlayerLeft, 1);
    EXPECT_TRUE(GetMatchContext()->IsOpponentLost());
    EXPECT_EQ(a->simulation->GetLinkMonitor(), nullptr);
    EXPECT_FALSE(GameTime::GetSimTime().IsPaused());
    EXPECT_TRUE(boxes.titles.empty());
    // The battle goes on stalling; removal closes the transport once.
    a->Frame();
    a->driver.Dispose();
    EXPECT_EQ(a->net.closed, 1);
}

TEST_F(LockstepTest, TheSendWindowRepeatsTheLastTwoDelays)
{
    InputSync& sync = *a->simulation->GetInputSync();
    for (auto [end, first, count] : std::vector<std::array<int32_t, 3>>{{30, 0, 30}, {100, 52, 48}, {0, 0, 0}})
    {
        sync.Send(end, 24);
        EXPECT_EQ(sync.GetMessage().firstTick, first) << end;
        EXPECT_EQ(static_cast<int32_t>(sync.GetMessage().inputWords.size()), count) << end;
        EXPECT_EQ(sync.GetMessage().playerIndex, 0);
    }
}

TEST_F(LockstepTest, UntrustedPeerMessagesAreDroppedWithOneWarningEach)
{
    InputSync& sync = *b->simulation->GetInputSync();
    RemoteInputHolder& remote = *b->driver.GetRemoteHolder(0);
    std::vector<int32_t> longWindow = {0, 0, 513};
    longWindow.resize(3 + 513, 7);
    std::vector<std::vector<int32_t>> bad = {
        {1, 0, 1, 7},     // B's own slot
        {5, 0, 1, 7},     // no such slot
        {-1, 0, 1, 7},    // no such slot
        {0, -3, 4, 7, 7, 7, 7}, // before tick 0
        longWindow,       // more than the ring's 512 ticks
    };
    for (const auto& raw : bad)
        a->net.SendRaw(raw);
    while (sync.Receive())
    {
    }
    EXPECT_EQ(sync.GetDroppedCount(), 5);
    EXPECT_EQ(Warnings(InputSync::kDroppedWarning), 5);
    for (int32_t t = 0; t < 8; ++t)
        EXPECT_EQ(remote.GetInput(t), -1) << t;
    EXPECT_EQ(b->driver.GetLocalHolder()->GetInput(0), -1);
    // A full ring's window is taken.
    std::vector<int32_t> full = {0, 1, 512};
    full.resize(3 + 512, 9);
    a->net.SendRaw(full);
    EXPECT_TRUE(sync.Receive());
    EXPECT_EQ(remote.GetInput(512), 9);
    EXPECT_EQ(sync.GetDroppedCount(), 5);
}

} // namespace
