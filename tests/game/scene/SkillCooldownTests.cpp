// The skill cooldown table: ticking to ready, the settings option, the
// 512-byte block round trip, state bits and a full table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/scene/SkillCooldown.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// The slot table and the option are static and outlive a test. Clearing both on the way in and out
// keeps slot numbers starting at 0 and stops one test's option from reaching the next.
class SkillCooldownTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        SkillCooldown::ResetSlots();
        SkillCooldown::cooldownOption = nullptr;
    }
    void TearDown() override
    {
        SkillCooldown::cooldownOption = nullptr;
        SkillCooldown::ResetSlots();
        GameTestWorld::TearDown();
    }
};

TEST_F(SkillCooldownTest, TwoSecondsAreReadyOnTheHundredAndTwentyFirstTick)
{
    SkillCooldown c;
    c.SetDurationSeconds(2);
    EXPECT_TRUE(c.IsReady());
    c.Trigger();
    // The counter starts one above the duration: 2 s at 60 ticks is 120, so it is set to 121. That
    // extra tick is why 120 ticks still leave it at 1.
    EXPECT_EQ(c.GetCounter(), 121);
    EXPECT_EQ(c.GetElapsed(), 0);
    for (int i = 0; i < 120; ++i)
        c.Tick();
    EXPECT_EQ(c.GetCounter(), 1);
    EXPECT_FALSE(c.IsReady());
    c.Tick();
    EXPECT_TRUE(c.IsReady());
    c.Tick(); // stays at 0
    EXPECT_EQ(c.GetCounter(), 0);

    c.SetDurationSeconds(Fixed::FromRaw(150)); // 1.5 s
    // Raw values count hundredths, so 150 is 1.5 s and 1.5 * 60 gives 90 ticks.
    EXPECT_EQ(c.GetDuration(), 90);
    c.Trigger();
    c.Clear();
    EXPECT_TRUE(c.IsReady());

    // With the option off every cooldown is ready at once.
    SkillCooldown::cooldownOption = [] { return false; };
    c.Trigger();
    EXPECT_TRUE(c.IsReady());
}

TEST_F(SkillCooldownTest, SlotsAreTakenInOrderAndTheTableRoundTrips)
{
    SkillCooldown a, b;
    EXPECT_EQ(a.GetSlotIndex(), 0);
    EXPECT_EQ(b.GetSlotIndex(), 1);
    a.SetDurationSeconds(1);
    b.SetDurationSeconds(3);
    a.Trigger();
    b.Trigger();

    // Starting at offset 4 shows that the block goes to the stream's current position. It holds 64
    // slots of two int32 values, 64 * 8 = 512 bytes.
    MemoryStream stream(600);
    stream.SetPosition(4);
    GameBinaryWriter writer(stream);
    SkillCooldown::WriteSlots(writer);
    EXPECT_EQ(stream.Position(), 4u + 512u);
    int32_t raw[4];
    std::memcpy(raw, stream.GetBuffer() + 4, sizeof raw);
    EXPECT_EQ(raw[0], 60); // slot 0 duration, then counter, little-endian
    EXPECT_EQ(raw[1], 61);
    EXPECT_EQ(raw[2], 180);
    EXPECT_EQ(raw[3], 181);

    // Slots beyond the used ones travel too.
    SkillCooldown::Slots()[63] = {7, 8};
    // Moves the live counters off the written ones, 61 to 31 and 181 to 151, so that finding 61
    // and 181 again proves the read restored them.
    for (int i = 0; i < 30; ++i)
    {
        a.Tick();
        b.Tick();
    }
    SkillCooldown::Slots()[63] = {0, 0};
    std::memcpy(stream.GetBuffer() + 4 + 63 * 8, raw, 8); // 60, 61 into slot 63
    stream.SetPosition(4);
    GameBinaryReader reader(stream);
    SkillCooldown::ReadSlots(reader);
    EXPECT_EQ(stream.Position(), 4u + 512u);
    EXPECT_EQ(a.GetCounter(), 61);
    EXPECT_EQ(b.GetCounter(), 181);
    EXPECT_EQ(SkillCooldown::Slots()[63].duration, 60);
    EXPECT_EQ(SkillCooldown::NextSlot(), 2); // the counter is not part of the block

    SkillCooldown::ResetSlots();
    SkillCooldown c;
    // a still holds index 0 after the reset, so from here it shares its slot with c.
    EXPECT_EQ(c.GetSlotIndex(), 0);
    EXPECT_EQ(a.GetCounter(), 0); // the new owner cleared the slot
}

TEST_F(SkillCooldownTest, StateBitsWrapAtThirtyTwo)
{
    SkillCooldown c;
    // 33 wraps to 33 - 32 = 1, so the mask holds bits 0 and 1. Queries wrap the same way.
    std::vector<int32_t> numbers{0, 33};
    c.SetStateMask(&numbers);
    EXPECT_TRUE(c.HasStateBit(1));
    EXPECT_TRUE(c.HasStateBit(33));
    EXPECT_TRUE(c.HasStateBit(32)); // bit 0
    EXPECT_FALSE(c.HasStateBit(2));
    c.SetStateMask(nullptr);
    EXPECT_FALSE(c.HasStateBit(0));

    c.name = "Slash";
    // No duration was set, so the counter becomes 0 + 1 = 1, the number in the expected text.
    c.Trigger();
    std::string text;
    c.AppendState(text, 2);
    EXPECT_EQ(text, "    Cooldown Slash counter 1\n");
}

TEST_F(SkillCooldownTest, ASixtyFifthRegistrationWarnsAndIsAlwaysReady)
{
    std::vector<std::unique_ptr<SkillCooldown>> all;
    for (int i = 0; i < 64; ++i)
        all.push_back(std::make_unique<SkillCooldown>());
    int warnings = game_test::CountLog(2);
    SkillCooldown extra;
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    EXPECT_EQ(extra.GetSlotIndex(), -1);
    extra.SetDurationSeconds(5);
    // Five seconds would give a counter of 301, but index -1 has no slot to hold it, so the
    // cooldown stays ready.
    extra.Trigger();
    EXPECT_TRUE(extra.IsReady());
    // The full table's last owner keeps its slot.
    all[63]->SetDurationSeconds(1);
    all[63]->Trigger();
    EXPECT_EQ(all[63]->GetCounter(), 61);
}

} // namespace
