// The local input sender: numbering without gaps while listened to,
// nothing taken without a listener, the execution tick from the delay.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/combat/LocalInputSender.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/GameTime.h"
#include "game/tools/PlayerInput.h"

namespace
{
using namespace zz::game;
using Sent = std::array<int32_t, 5>;

// Each test starts at tick 100 with empty input words. A `Sent` record holds the listener's
// arguments in order: player, sequence, tick, execution tick and input word.
class LocalInputSenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PlayerInputList::Init();
        PlayerInputList::ClearAll();
        GameTime::GetSimTime().tick = 100;
    }
    void TearDown() override
    {
        // Drops the manager together with the delay override, so that it cannot reach the next
        // test.
        DataTableManager::ResetInstance();
        GameTime::GetSimTime().tick = 0;
        PlayerInputList::ClearAll();
    }
    void SetDelay(int32_t ticks)
    {
        // Replaces the whole override map, so a second call leaves only the new delay.
        DataTableManager::get_Instance()->overrides = DataTableManager::IntMap{{LocalInputSender::kInputDelayKey, ticks}};
    }
};

TEST_F(LocalInputSenderTest, SequenceRunsWithoutGapsOnlyWhileListened)
{
    SetDelay(4);
    LocalInputSender sender(1);
    PlayerInputList::Get(1).AddInput(8);
    sender.SendTickInput(); // nobody listens: the word stays, no number is used
    EXPECT_EQ(PlayerInputList::Get(1).Bits(), 8u);
    EXPECT_EQ(sender.GetSequence(), 0);

    std::vector<Sent> sent;
    std::vector<int32_t> order;
    sender.AddListener([&](int32_t p, int32_t s, int32_t t, int32_t e, int32_t w) { sent.push_back({p, s, t, e, w}); order.push_back(1); });
    sender.AddListener([&](int32_t, int32_t, int32_t, int32_t, int32_t) { order.push_back(2); });
    for (int32_t i = 0; i < 3; ++i)
    {
        // Sending takes the word out, then the tick moves on and a new press arrives. The first
        // send thus carries the earlier 8, and each press of 32 goes out one tick later.
        sender.SendTickInput();
        ++GameTime::GetSimTime().tick;
        PlayerInputList::Get(1).AddInput(32);
    }
    ASSERT_EQ(sent.size(), 3u);
    // Sent at tick 100 with a delay of 4, it executes at 104. The sequence starts at 0 because the
    // send without a listener used no number.
    EXPECT_EQ(sent[0], (Sent{1, 0, 100, 104, 8}));
    EXPECT_EQ(sent[1], (Sent{1, 1, 101, 105, 32}));
    EXPECT_EQ(sent[2], (Sent{1, 2, 102, 106, 32}));
    // Listeners are called in the order they were added, within each tick.
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(PlayerInputList::Get(1).Bits(), 32u); // the last press waits for the next tick
}

TEST_F(LocalInputSenderTest, ZeroDelayExecutesAtTheCurrentTick)
{
    SetDelay(0);
    LocalInputSender sender(0);
    Sent got{};
    sender.AddListener([&](int32_t p, int32_t s, int32_t t, int32_t e, int32_t w) { got = {p, s, t, e, w}; });
    // No input was added, yet the listener is called: an empty word is sent too. `got` starts as
    // zeros, so the 100s can only come from the call.
    sender.SendTickInput();
    EXPECT_EQ(got[2], 100);
    EXPECT_EQ(got[3], 100);
}

TEST_F(LocalInputSenderTest, ListenerAddedDuringSendHearsFromTheNextTick)
{
    LocalInputSender sender(0);
    int32_t late = 0;
    // Adding while the sender walks its listeners may move their storage, so the walk has to
    // survive growth and must not reach the newcomers in the same send.
    sender.AddListener([&](int32_t, int32_t, int32_t, int32_t, int32_t) {
        for (int i = 0; i < 8; ++i) // enough to make the list grow
            sender.AddListener([&](int32_t, int32_t, int32_t, int32_t, int32_t) { ++late; });
    });
    sender.SendTickInput();
    EXPECT_EQ(late, 0);
    sender.SendTickInput();
    EXPECT_GT(late, 0);
}

} // namespace
