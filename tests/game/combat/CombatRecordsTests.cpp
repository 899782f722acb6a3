/*
 * Pins the byte layouts, defaults and error cases of the small combat records. The binary records
 * are written to a memory stream, compared at fixed offsets and read back after a rewind, while
 * the keyed ones pass through a text archive. The callback and the tracked object are checked for
 * call order and for their empty behaviour.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/combat/CombatRecords.h"
#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

using namespace zz::game;

namespace
{
TEST(CombatRecordsTest, IntTripleIgnoresIndicesOutsideItsThreeValues)
{
    IntTriple t;
    t.Set(0, 4);
    t.Set(2, -9);
    // Writes at 3 and -1 are dropped and reads there give 0, so neither can disturb the three
    // stored values.
    t.Set(3, 77);
    t.Set(-1, 77);
    EXPECT_EQ(t.Get(0), 4);
    EXPECT_EQ(t.Get(1), 0);
    EXPECT_EQ(t.Get(2), -9);
    EXPECT_EQ(t.Get(3), 0);
    EXPECT_EQ(t.Get(-1), 0);

    MemoryStream stream(32);
    {
        GameBinaryWriter writer(stream);
        t.Write(writer);
    }
    ASSERT_EQ(stream.Position(), 12u);
    // Three 32-bit values, lowest byte first: -9 is FFFFFFF7 and so ends the twelve bytes as F7 FF
    // FF FF.
    const uint8_t expected[12] = {4, 0, 0, 0, 0, 0, 0, 0, 0xF7, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected, 12), 0);
    // Writer and reader share the stream's position, so it must go back to the start before
    // reading.
    stream.SetPosition(0);
    IntTriple back;
    GameBinaryReader reader(stream);
    back.Read(reader);
    EXPECT_EQ(back.Get(2), -9);
}

TEST(CombatRecordsTest, FixedQuadWritesFourVectorsAsLittleEndianRaws)
{
    FixedQuad q{FixedVector3::FromRaw(1, 2, 3), FixedVector3::FromRaw(-1, 0, 0), FixedVector3::FromRaw(0, 256, 0),
                FixedVector3::FromRaw(7, 8, 9)};
    MemoryStream stream(64);
    {
        GameBinaryWriter writer(stream);
        q.Write(writer);
    }
    // Four vectors of three 4-byte values make 48 bytes. The second starts at 12 and the third at
    // 24, which puts its y at 28.
    ASSERT_EQ(stream.Position(), 48u);
    const uint8_t* b = stream.GetBuffer();
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[12], 0xFF);
    EXPECT_EQ(b[29], 1); // y of c: 256 = 00 01 00 00
    stream.SetPosition(0);
    FixedQuad back;
    GameBinaryReader reader(stream);
    back.Read(reader);
    EXPECT_EQ(back.d.z.raw, 9);
    EXPECT_EQ(back.b.x.raw, -1);

    std::string text = "head";
    // Dump appends, so the text already there must survive in front.
    q.Dump(text, 0);
    EXPECT_EQ(text.rfind("head  a: ", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 2), FixedQuad::kEnd);
}

TEST(CombatRecordsTest, KeyedRecordsRoundTripThroughTheArchive)
{
    PositionRecord p;
    // These values have exact binary forms, so they can be compared for equality after the trip
    // through text.
    p.holder.position = {1.5f, -2.0f, 0.5f};
    KeyValueArchive out;
    p.Serialize(out);
    PositionRecord back = PositionRecord::Deserialize(&out.get_Text());
    EXPECT_EQ(back.holder.position.x, 1.5f);
    EXPECT_EQ(back.holder.position.y, -2.0f);
    EXPECT_EQ(back.holder.position.z, 0.5f);
    // A null text gives a default record instead of an error.
    EXPECT_EQ(PositionRecord::Deserialize(nullptr).holder.position.x, 0.0f);

    PlainTextRecord t;
    t.text = u"hello";
    KeyValueArchive text;
    t.Serialize(text);
    EXPECT_EQ(PlainTextRecord::Deserialize(&text.get_Text()).text, u"hello");
    EXPECT_TRUE(PlainTextRecord().text.empty());
}

TEST(CombatRecordsTest, SkillSlotCallbackCallsItsChainInOrder)
{
    std::string order;
    SkillSlotCallback cb([&](SkillSlot*, int32_t v) { order += "a" + std::to_string(v); });
    cb.Combine([&](SkillSlot*, int32_t v) { order += "b" + std::to_string(v); });
    cb.Invoke(nullptr, 3);
    EXPECT_EQ(order, "a3b3");
    // The chain has run by the time EndInvoke returns, in the same order as with Invoke.
    auto r = cb.BeginInvoke(nullptr, 4);
    cb.EndInvoke(r);
    EXPECT_EQ(order, "a3b3a4b4");
    EXPECT_THROW(SkillSlotCallback().Invoke(nullptr, 1), NullReferenceError);
    // A result that did not come from BeginInvoke is refused.
    EXPECT_THROW(cb.EndInvoke({}), InvalidOperationError);
}

TEST(CombatRecordsTest, EmptyTrackedObjectHasNoIdOutsideRegistration)
{
    EmptyTrackedObject o;
    EXPECT_EQ(o.GetTrackId(), -1);
    MemoryStream stream(8);
    GameBinaryWriter writer(stream);
    // The object has no state, so it adds no bytes to the stream.
    o.WriteState(writer);
    EXPECT_EQ(stream.Position(), 0u);
}
} // namespace
