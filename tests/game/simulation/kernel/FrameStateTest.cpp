/*
 * Tests a shared buffer of 512 16-bit slots that registered blocks divide among themselves, and a
 * table that finds names by their hash. Blocks are registered first, then AllocateAll gives each
 * an offset in order of registration; after that they can record, be compared, dumped, or saved
 * and loaded together. Buffer, registry and sinks are static, so the fixture resets them around
 * each test. A small block subclass makes the protected recording call reachable and counts the
 * callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game {
namespace {

std::vector<Text> g_warnings;
void CaptureWarning(TextView message) { g_warnings.emplace_back(message); }

class CountingBlock : public FrameStateBlock {
public:
    explicit CountingBlock(int32_t capacity) : FrameStateBlock(capacity) {}
    // Only a block of capacity 3 adds to the first total, while each block adds 2 to the second.
    // The sums therefore show that every registered block was asked.
    void Compare() override { AddMismatchA(capacity_ == 3 ? 1 : 0), AddMismatchB(2); }
    void AfterRead() override { ++afterReads; }
    void Push(int16_t v) { Record(v); }
    int afterReads = 0;
};

class FrameStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameStateBlock::ClearRegistry();
        g_warnings.clear();
        previous_ = SetWarningSink(&CaptureWarning);
        // A zeroed buffer lets a test see where placing a block has written -1.
        for (int i = 0; i < FrameStateBlock::kBufferCapacity; ++i) FrameStateBlock::Buffer()[i] = 0;
    }
    void TearDown() override {
        SetWarningSink(previous_);
        // The blocks and the vector captured by the report sink are locals of the test body and
        // are gone by now, so the registry and the sink must let go of them.
        FrameStateBlock::ClearRegistry();
        FrameStateBlock::SetCrashReportSink(nullptr);
    }
    WarningSink previous_ = nullptr;
};

TEST_F(FrameStateTest, AllocationStopsAtTheFirstBlockThatDoesNotFit) {
    // Two blocks use 400 slots and the third would need 600. The fourth needs only 10 and would
    // fit, but it stays unplaced too because allocation ends at the first failure, with a single
    // warning.
    CountingBlock a(200), b(200), c(200), d(10);
    for (auto* blk : {&a, &b, &c, &d}) FrameStateBlock::Register(blk);
    FrameStateBlock::AllocateAll();
    EXPECT_EQ(a.Offset(), 0);
    EXPECT_EQ(b.Offset(), 200);
    EXPECT_TRUE(b.IsPlaced());
    EXPECT_FALSE(c.IsPlaced());
    EXPECT_FALSE(d.IsPlaced());
    ASSERT_EQ(g_warnings.size(), 1u);
    // The unplaced block would sit over the first one: it must not touch it.
    a.Push(5);
    c.Push(9);
    c.Clear();
    EXPECT_EQ(FrameStateBlock::Buffer()[0], 5);
    Text dump;
    c.Dump(dump, 0);
    EXPECT_TRUE(dump.empty());
}

TEST_F(FrameStateTest, ExactFitAndSlots) {
    // A block that fills the buffer to the last slot is still accepted; the limit is inclusive.
    CountingBlock whole(512);
    FrameStateBlock::Register(&whole);
    FrameStateBlock::AllocateAll();
    EXPECT_TRUE(whole.IsPlaced());
    EXPECT_TRUE(g_warnings.empty());
    CountingBlock three(3);
    three.SetOffset(10);
    EXPECT_EQ(FrameStateBlock::Buffer()[9], -1);  // from the whole block
    FrameStateBlock::Buffer()[9] = 0;
    FrameStateBlock::Buffer()[13] = 0;
    EXPECT_EQ(FrameStateBlock::Buffer()[10], -1);
    EXPECT_EQ(FrameStateBlock::Buffer()[12], -1);
    three.Push(1), three.Push(2), three.Push(3);
    EXPECT_EQ(three.Cursor(), 3);
    // The cursor has reached the capacity, so a further record throws and does not spill into the
    // next block's slots.
    EXPECT_THROW(three.Push(4), IndexOutOfRangeError);
    three.Clear();
    EXPECT_EQ(three.Cursor(), 0);
    // This slot held 2 from the second push, so -1 shows that Clear refills the slots as well as
    // resetting the cursor.
    EXPECT_EQ(FrameStateBlock::Buffer()[11], -1);
    CountingBlock past(5);
    // Slots 510 to 514 would run past the end at 512, so placing the block throws.
    EXPECT_THROW(past.SetOffset(510), IndexOutOfRangeError);
    EXPECT_EQ(FrameStateBlock::Buffer()[511], -1);
}

TEST_F(FrameStateTest, CompareWriteReadAndDump) {
    CountingBlock a(3), b(4);
    FrameStateBlock::Register(&a);
    FrameStateBlock::Register(&b);
    FrameStateBlock::AllocateAll();
    std::vector<std::pair<Text, Text>> reported;
    FrameStateBlock::SetCrashReportSink([&](TextView k, TextView v) { reported.emplace_back(k, v); });
    FrameStateBlock::CompareAll();
    // Block a adds 1 and block b adds 0 to the first total; both add 2 to the second, making 4.
    // Each total is then reported once, as text, the first one before the second.
    EXPECT_EQ(FrameStateBlock::MismatchA(), 1);
    EXPECT_EQ(FrameStateBlock::MismatchB(), 4);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].first, FrameStateBlock::kMismatchKeyA);
    EXPECT_EQ(reported[0].second, u"1");
    EXPECT_EQ(reported[1].second, u"4");

    a.Push(-300);
    MemoryStream stream(1024);
    GameBinaryWriter writer(stream);
    FrameStateBlock::WriteAll(writer);
    // The whole buffer is written, 512 slots of 2 bytes, although the blocks use only 7 slots. The
    // value -300 is 0xFED4, stored low byte first.
    EXPECT_EQ(stream.Position(), 1024u);
    EXPECT_EQ(stream.Bytes()[0], 0xD4);
    EXPECT_EQ(stream.Bytes()[1], 0xFE);
    FrameStateBlock::Buffer()[0] = 0;
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    FrameStateBlock::ReadAll(reader);
    EXPECT_EQ(FrameStateBlock::Buffer()[0], -300);
    // Each block gets its AfterRead call once per load.
    EXPECT_EQ(a.afterReads, 1);
    EXPECT_EQ(b.afterReads, 1);

    Text dump;
    FrameStateBlock::DumpAll(dump, 1);
    // Line ends after slots 1, 49, 97, ...: two values, then 48 per line.
    size_t firstBreak = dump.find(u'\n');
    size_t secondBreak = dump.find(u'\n', firstBreak + 1);
    EXPECT_EQ(dump.substr(0, 2), u"  ");
    EXPECT_EQ(dump.substr(firstBreak + 1, secondBreak - firstBreak - 1), u" -300 -1");
    Text block;
    a.Dump(block, 0);
    EXPECT_EQ(block, u"Block offset 0 cursor 1 capacity 3\n-300 -1 -1 ");
}

TEST(NameHashTable, KeysByStableHash) {
    NameHashTable::Clear();
    NameHashTable::Register(u"Attack");
    // Registering the same name again is harmless, while looking up an unknown hash throws.
    NameHashTable::Register(u"Attack");
    EXPECT_TRUE(NameHashTable::Contains(u"Attack"));
    EXPECT_FALSE(NameHashTable::Contains(u"Guard"));
    EXPECT_EQ(NameHashTable::Get(StableHash(TextView(u"Attack"))), u"Attack");
    EXPECT_THROW(NameHashTable::Get(12345), KeyNotFoundError);
    MemoryStream stream(0);
    // Five bytes are just enough: a 2-byte length, low byte first, and one byte for each of the
    // three letters.
    stream.SetLength(5);
    GameBinaryWriter writer(stream);
    EXPECT_TRUE(NameHashTable::WriteText(writer, u"abc"));
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{3, 0, 0x61, 0x62, 0x63}));
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    Text back;
    EXPECT_TRUE(NameHashTable::ReadText(reader, back));
    EXPECT_EQ(back, u"abc");
}

} // namespace
} // namespace zz::game
