#include <gtest/gtest.h>

#include <cstring>

#include "game/data/actions/ActionSet.h"
#include "game/data/actions/ActionStateSlot.h"
#include "game/network/encoding/GameBinary.h"
#include "tests/game/data/actions/ActionTestSupport.h"

using namespace zz::game;

namespace
{
class ActionStateSlotTest : public action_test::ActionWorld
{
};

// A stream that is not a memory stream.
class PipeStream final : public Stream
{
public:
    size_t Read(uint8_t*, size_t) override { return 0; }
    void Write(const uint8_t*, size_t) override {}
};

AbilityValue SomeValue()
{
    AbilityValue v;
    v.Init(12, 3);
    v.tick = 400;
    v.targetX = -5;
    v.valueD = 77;
    return v;
}
} // namespace

TEST_F(ActionStateSlotTest, AbilityValueInitAndUnit)
{
    AbilityValue v = AbilityValue::Initial();
    EXPECT_EQ(v.GetUnitId(), -1);
    EXPECT_EQ(v.GetAmount(), 0);
    v.valueA = 9;
    v.Init(4, 2);
    EXPECT_EQ(v.GetFlag(), 2);
    EXPECT_EQ(v.GetUnitId(), 4);
    EXPECT_NE(v.GetAmount(), 0);
    EXPECT_EQ(v.valueA, 0); // Init starts from the initial value
    v.SetUnit(8);
    EXPECT_EQ(v.GetUnitId(), 8);
    EXPECT_EQ(v.GetFlag(), 2);
}

TEST_F(ActionStateSlotTest, WrittenSlotReadsBackIntoAFreshSlot)
{
    auto action = std::make_shared<ActionDef>(u"strike");
    ActionStateSlot slot;
    slot.SetValue(SomeValue());
    slot.Set(2, *action);
    MemoryStream stream(2 * BlockSize);
    stream.SetPosition(3); // anywhere inside the buffer
    GameBinaryWriter writer(stream);
    slot.WriteState(writer);
    EXPECT_EQ(stream.Position(), 3 + BlockSize);
    EXPECT_EQ(stream.Length(), 2 * BlockSize); // never grown

    // The bytes are the block as it lies in memory.
    EXPECT_EQ(std::memcmp(stream.GetBuffer() + 3, &slot.Block(), BlockSize), 0);

    stream.SetPosition(3);
    GameBinaryReader reader(stream);
    ActionStateSlot fresh;
    fresh.ReadState(reader);
    EXPECT_EQ(stream.Position(), 3 + BlockSize);
    EXPECT_EQ(fresh.GetValue(), SomeValue());
    EXPECT_EQ(fresh.GetIndex(), 2);
    EXPECT_EQ(fresh.GetActionId(), action->GetNumber());
    EXPECT_EQ(fresh.GetAction(), action.get());
    EXPECT_TRUE(fresh.HasIndex());
    EXPECT_FALSE(fresh.HasActionOnly());

    // Read again once the action is gone: the id stays, the action does not.
    const int16_t id = action->GetNumber();
    action.reset();
    EXPECT_EQ(fresh.GetAction(), nullptr);
    stream.SetPosition(3);
    ActionStateSlot later;
    later.ReadState(reader);
    EXPECT_EQ(later.GetActionId(), id);
    EXPECT_EQ(later.GetAction(), nullptr);
}

TEST_F(ActionStateSlotTest, ActionIdMinusOneReadsAsNoAction)
{
    auto action = std::make_shared<ActionDef>(u"zero"); // number 0 is live
    ASSERT_EQ(action->GetNumber(), 0);
    ActionStateSlot empty;
    MemoryStream stream(BlockSize);
    GameBinaryWriter writer(stream);
    empty.WriteState(writer);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    ActionStateSlot read;
    read.SetAction(*action);
    read.ReadState(reader);
    EXPECT_EQ(read.GetActionId(), -1);
    EXPECT_EQ(read.GetAction(), nullptr);
    EXPECT_FALSE(read.HasIndex());
}

TEST_F(ActionStateSlotTest, ResetKeepsTheIndexClearKeepsTheValue)
{
    auto action = std::make_shared<ActionDef>(u"a");
    ActionStateSlot slot;
    slot.SetValue(SomeValue());
    slot.Set(5, *action);
    slot.Reset();
    EXPECT_EQ(slot.GetIndex(), 5);
    EXPECT_EQ(slot.GetValue(), AbilityValue::Initial());
    EXPECT_EQ(slot.GetAction(), nullptr);
    EXPECT_EQ(slot.GetActionId(), -1);

    slot.SetValue(SomeValue()); // also drops the index
    EXPECT_EQ(slot.GetIndex(), -1);
    slot.Set(6, *action);
    slot.Clear();
    EXPECT_EQ(slot.GetValue(), SomeValue());
    EXPECT_EQ(slot.GetIndex(), -1);
    EXPECT_EQ(slot.GetAction(), nullptr);

    slot.SetAction(*action);
    EXPECT_TRUE(slot.HasActionOnly());
}

TEST_F(ActionStateSlotTest, StreamErrorsCopyNothing)
{
    ActionStateSlot slot;
    slot.SetValue(SomeValue());
    // A block that does not fit: the index error, no byte written, position kept.
    MemoryStream small(BlockSize + 4);
    small.SetPosition(8);
    GameBinaryWriter writer(small);
    EXPECT_THROW(slot.WriteState(writer), IndexOutOfRangeError);
    EXPECT_EQ(small.Position(), 8u);
    for (uint8_t b : small.Bytes())
        EXPECT_EQ(b, 0);
    GameBinaryReader shortReader(small);
    ActionStateSlot target;
    EXPECT_THROW(target.ReadState(shortReader), IndexOutOfRangeError);
    EXPECT_EQ(target.GetValue(), AbilityValue::Initial());

    // A reader or writer over a stream that is not a memory stream.
    PipeStream pipe;
    GameBinaryReader pipeReader(pipe);
    EXPECT_THROW(target.ReadState(pipeReader), NullReferenceError);
    GameBinaryWriter pipeWriter(pipe);
    EXPECT_THROW(slot.WriteState(pipeWriter), NullReferenceError);
}

TEST_F(ActionStateSlotTest, EqualSlotsGiveEqualBytes)
{
    // Values set field by field in another order still give the same bytes:
    // no padding byte carries what was there before.
    alignas(ActionStateBlock) unsigned char dirty[sizeof(ActionStateBlock)];
    std::memset(dirty, 0xAB, sizeof dirty);
    auto* a = new (dirty) ActionStateBlock; // default-initialised: padding would keep 0xAB
    a->value = SomeValue();
    a->index = 1;
    ActionStateBlock b;
    b.index = 1;
    b.value = SomeValue();
    EXPECT_EQ(std::memcmp(a, &b, BlockSize), 0);
}
