// The battle link on a real tick driver with two input holders, against the
// computer and networked through a recording connection.
#include <gtest/gtest.h>

#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/flow/match/BattleLink.h"
#include "game/flow/match/MatchContext.h"
#include "game/tools/PlayerInput.h"
#include "tests/game/flow/FlowWorld.h"
#include "tests/support/game/RecordingMatchConnection.h"

namespace
{
using namespace zz::game;

// Drives a real TickDriver through a BattleLink, with holder 0 local and holder 1 remote. SetUp
// prepares the driver, and each test then calls MakeLink, whose arguments choose the mode: a null
// connection with a computer source, or a recording connection without one. Words enter through
// Apply, the computer's Relay or the connection's callbacks, and are read back from the holders by
// tick. The simulated clock, input list and table overrides are process-wide, so TearDown puts
// them back.
class BattleLinkTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        MatchContext::Create();
        PlayerInputList::Init();
        // Fixes the input delay at 3 ticks, which the expected slots rely on: a word applied at
        // tick 5 is looked up at tick 8.
        DataTableManager::get_Instance()->overrides = DataTableManager::IntMap{{BattleLink::kInputDelayKey, 3}};
        TickCallbacks callbacks;
        callbacks.context = this;
        callbacks.stepCallback = [](void* self) { ++static_cast<BattleLinkTest*>(self)->steps; };
        callbacks.presentCallback = [](void*, float) {};
        driver.Bind(callbacks);
        driver.AddLocalHolder(0);
        driver.AddRemoteHolder(1);
        for (int32_t i = 0; i < 2; ++i)
        {
            targets[i] = PlayerController::Create();
            driver.SetInputTarget(i, targets[i].get());
        }
        // The clock outlives the fixture, so the end tick is lifted here and again in TearDown;
        // otherwise the 50 set by the resync test could reach another test.
        GameTime::GetSimTime().SetEndTick(-1);
    }
    void TearDown() override
    {
        // The driver holds only a raw pointer to the link, so it has to let go before the link is
        // destroyed.
        driver.Dispose();
        link.reset();
        PlayerInputList::Reset();
        DataTableManager::get_Instance()->overrides.reset();
        GameTime::GetSimTime().SetEndTick(-1);
        MatchContext::ResetInstance();
        FlowWorld::TearDown();
    }
    BattleLink& MakeLink(std::shared_ptr<IMatchConnection> connection, ComputerInputSource* computer)
    {
        link = std::make_unique<BattleLink>(&driver, std::move(connection), computer);
        driver.AttachSimulation(link.get());
        driver.Start();
        return *link;
    }

    ComputerInputSource computer{1};
    TickDriver driver;
    std::shared_ptr<PlayerController> targets[2];
    std::unique_ptr<BattleLink> link;
    int steps = 0;
};

TEST_F(BattleLinkTest, AgainstTheComputerInputLandsADelayLaterAndStepsRunAtOnce)
{
    BattleLink& l = MakeLink(nullptr, &computer);
    EXPECT_FALSE(l.IsNetworked());
    EXPECT_EQ(l.GetLocalIndex(), 0);
    driver.ApplyAndStep(5, 0x21);
    EXPECT_EQ(steps, 1);
    // 5 + 3 = 8 holds the word, while slot 5 still reads -1, the value of an empty slot.
    EXPECT_EQ(driver.GetHolder(0)->GetInput(8), 0x21);
    EXPECT_EQ(driver.GetHolder(0)->GetInput(5), -1);
    // Word 0 stores nothing.
    driver.ApplyAndStep(6, 0);
    EXPECT_EQ(driver.GetHolder(0)->GetInput(9), -1);
    // The computer's pending word becomes a frame for its own holder.
    PlayerInputList::Get(1).AddInput(0x4);
    computer.Relay();
    int32_t now = GameTime::GetSimTime().GetTick();
    EXPECT_EQ(driver.GetHolder(1)->GetInput(now + 3), 0x4);
    EXPECT_EQ(computer.sequence, 1);
    // However far the battle has run: no pacer stands between the two.
    for (int i = 0; i < 700; ++i)
        GameTime::GetSimTime().Advance();
    PlayerInputList::Get(1).AddInput(0x8);
    computer.Relay();
    now = GameTime::GetSimTime().GetTick();
    EXPECT_EQ(driver.GetHolder(1)->GetInput(now + 3), 0x8);

    // A tick's words reach the targets; an empty slot gives 0.
    targets[1]->SetWord(0x77);
    // Target 1 was preloaded with 0x77, so reading 0 afterwards shows that the empty slot
    // overwrote the old word rather than leaving it in place.
    l.StepAll(8);
    EXPECT_EQ(targets[0]->GetWord(), 0x21);
    EXPECT_EQ(targets[1]->GetWord(), 0);
    EXPECT_EQ(steps, 3);
}

TEST_F(BattleLinkTest, NetworkedInputGoesToTheServerOnlyWhileConnected)
{
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    BattleLink& l = MakeLink(conn, nullptr);
    ASSERT_TRUE(conn->onInputFrame);
    l.Apply(4, 0x9);
    EXPECT_EQ(conn->sent, std::vector<std::string>{"input 0 4 0 9"});
    // Slot 7 is 4 + 3, where the computer mode would have stored the word. Here it is only sent,
    // with its tick 4 unchanged.
    EXPECT_EQ(driver.GetHolder(0)->GetInput(7), -1);
    conn->state = 1;
    l.Apply(5, 0x9);
    EXPECT_EQ(conn->sent.size(), 1u);
    // The server's frames reach the holders through the pacer.
    conn->onInputFrame(TickInputFrame{1, 0, 3, 6, 0x12});
    EXPECT_EQ(driver.GetHolder(1)->GetInput(6), 0x12);
    // Disposing the driver also unhooks the link from the connection. The test still owns the
    // connection, and a later server message would otherwise call into a link that is gone.
    driver.Dispose();
    EXPECT_FALSE(conn->onInputFrame);
    EXPECT_FALSE(conn->onServerTick);
}

TEST_F(BattleLinkTest, AResyncFromAtOrAboveTheEndTickOnlySendsTheMessage)
{
    auto conn = std::make_shared<game_test::RecordingMatchConnection>();
    BattleLink& l = MakeLink(conn, nullptr);
    int resets = 0;
    // The hook is static and captures a local by reference, so it must be cleared before this test
    // returns.
    BattleLink::onPresentationReset = [&] { ++resets; };
    GameTime::GetSimTime().SetEndTick(50);
    // The second argument is compared with the end tick: 50 is not below 50, so only the message
    // goes out. The later 40 is below it, and the end becomes -1.
    l.OnResync(60, 50, 60);
    EXPECT_EQ(GameTime::GetSimTime().GetEndTick(), 50);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(conn->sent, std::vector<std::string>{"rollback 60 50 60"});
    // From below it: the end is lifted and the presentation reset.
    l.OnResync(60, 40, -1);
    EXPECT_EQ(GameTime::GetSimTime().GetEndTick(), -1);
    EXPECT_EQ(resets, 1);
    // State 0 counts as disconnected, as state 1 does in the test above, so the third resync adds
    // nothing to the two messages already sent.
    conn->state = 0;
    l.OnResync(60, 40, -1);
    EXPECT_EQ(conn->sent.size(), 2u);
    BattleLink::onPresentationReset = nullptr;
}

} // namespace
