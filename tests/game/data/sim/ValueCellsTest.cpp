// Value cells: wrapping arithmetic, disposal and the raw snapshot blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/data/sim/ValueCells.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

// The integer cells here are pushed across an edge of their range, where they must wrap modulo
// their width. The return value stays true across a wrap, so it cannot be used to detect overflow.
TEST(ValueCells, ArithmeticWrapsAtTheCellsWidth) {
    ByteCell byte(250);
    // 250 + 10 is 260, and 260 - 256 leaves 4; taking 10 away again gives -6, which wraps back to
    // 250.
    EXPECT_TRUE(byte.Add(10));
    EXPECT_EQ(byte.Get(), 4);
    EXPECT_TRUE(byte.Sub(10));
    EXPECT_EQ(byte.Get(), 250);

    ShortCell shortCell(32767);
    EXPECT_TRUE(shortCell.Add(1));
    EXPECT_EQ(shortCell.Get(), -32768);

    // A cell built without a value starts at zero, so subtracting 1 lands on the largest unsigned
    // value.
    UShortCell ushortCell;
    EXPECT_TRUE(ushortCell.Sub(1));
    EXPECT_EQ(ushortCell.Get(), 65535);

    IntCell intCell(std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(intCell.Add(1));
    EXPECT_EQ(intCell.Get(), std::numeric_limits<int32_t>::min());

    UIntCell uintCell(0);
    EXPECT_TRUE(uintCell.Sub(1));
    EXPECT_EQ(uintCell.Get(), 0xFFFFFFFFu);

    LongCell longCell(std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(longCell.Sub(1));
    EXPECT_EQ(longCell.Get(), std::numeric_limits<int64_t>::max());

    ULongCell ulongCell(~uint64_t{0});
    // The start value is 2^64 - 1; adding 2 gives 2^64 + 1, which wraps to 1.
    EXPECT_TRUE(ulongCell.Add(2));
    EXPECT_EQ(ulongCell.Get(), 1u);

    FloatCell floatCell(1.5f);
    floatCell.Add(0.25f);
    EXPECT_FLOAT_EQ(floatCell.Get(), 1.75f);
    DoubleCell doubleCell;
    doubleCell.Sub(0.5);
    EXPECT_DOUBLE_EQ(doubleCell.Get(), -0.5);

    BoolCell flag;
    EXPECT_FALSE(flag.Get());
    EXPECT_TRUE(flag.Set(true));
    EXPECT_TRUE(flag.Get());
}

TEST(ValueCells, ADisposedCellRefusesEveryUse) {
    IntCell cell(5);
    cell.Dispose();
    // Disposing twice is allowed; using the value afterwards is what throws.
    EXPECT_NO_THROW(cell.Dispose());
    EXPECT_TRUE(cell.IsDisposed());
    EXPECT_THROW(cell.Get(), NullReferenceError);
    EXPECT_THROW(cell.Set(1), NullReferenceError);
    EXPECT_THROW(cell.Add(1), NullReferenceError);
    EXPECT_THROW(cell.Sub(1), NullReferenceError);
    // Eight bytes leave room for the four-byte value, so the error comes from the disposed cell
    // and not from a full stream.
    MemoryStream stream(size_t{8});
    GameBinaryWriter writer(stream);
    EXPECT_THROW(cell.Write(writer), NullReferenceError);

    IntArrayCell array(2, 1);
    array.Dispose();
    array.Dispose();
    EXPECT_THROW(array.Get(0), NullReferenceError);
    EXPECT_THROW(array.Length(), NullReferenceError);
}

TEST(ValueCells, IntArrayCellIndexesItsFixedArray) {
    IntArrayCell cell(3, 7);
    EXPECT_EQ(cell.Length(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(cell.Get(i), 7);
    EXPECT_THROW(cell.Get(3), IndexOutOfRangeError);
    EXPECT_THROW(cell.Get(-1), IndexOutOfRangeError);
    EXPECT_THROW(cell.Set(3, 1), IndexOutOfRangeError);
    // A negative length fails in the constructor with a different error from the one for a bad
    // index.
    EXPECT_THROW(IntArrayCell(-1), OverflowError);
    IntArrayCell zeros(2);
    EXPECT_EQ(zeros.Get(1), 0);
}

TEST(ValueCells, BlocksCopyLittleEndianIntoTheBufferWithoutGrowingIt) {
    // From position 1 the int takes bytes 1 to 4 and the two array elements bytes 5 to 12. No
    // length is stored before the array, and the untouched zeros at both ends show that nothing
    // spills over.
    MemoryStream stream(size_t{14});
    stream.SetPosition(1);
    GameBinaryWriter writer(stream);
    IntCell cell(0x01020304);
    cell.Write(writer);
    IntArrayCell array(2);
    array.Set(0, -1);
    array.Set(1, 0x7F);
    array.Write(writer);
    EXPECT_EQ(stream.Position(), 13u);
    EXPECT_EQ(stream.Length(), 14u);
    const std::vector<uint8_t> expected = {0, 4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    EXPECT_EQ(stream.Bytes(), expected);

    // A block that does not fit: the error, nothing copied, position kept.
    IntArrayCell wide(2, 9);
    // The block needs eight bytes but only one is left at position 13.
    EXPECT_THROW(wide.Write(writer), IndexOutOfRangeError);
    EXPECT_EQ(stream.Bytes(), expected);
    EXPECT_EQ(stream.Position(), 13u);
    // An array without elements is refused as well, although one byte still remains.
    IntArrayCell empty(0);
    EXPECT_THROW(empty.Write(writer), IndexOutOfRangeError);

    stream.SetPosition(1);
    GameBinaryReader reader(stream);
    IntCell back;
    back.Read(reader);
    EXPECT_EQ(back.Get(), 0x01020304);
    // The array's own length decides how much is read: one element moves the position from 5 to 9
    // and leaves the second stored element unread.
    IntArrayCell shorter(1);
    shorter.Read(reader);
    EXPECT_EQ(shorter.Get(0), -1);
    EXPECT_EQ(stream.Position(), 9u);
    IntArrayCell tooLong(2, 5);
    // Four bytes remain from position 10 and eight are needed, so the read fails before it changes
    // an element.
    stream.SetPosition(10);
    EXPECT_THROW(tooLong.Read(reader), IndexOutOfRangeError);
    EXPECT_EQ(tooLong.Get(0), 5);
}

// A stream that is not a memory stream.
class NullStream final : public Stream {
public:
    size_t Read(uint8_t*, size_t) override { return 0; }
    void Write(const uint8_t*, size_t) override {}
};

TEST(ValueCells, BlocksNeedAMemoryStream) {
    NullStream other;
    GameBinaryReader reader(other);
    IntCell cell;
    // The wrong kind of stream gives the same error as a disposed cell, for reading and for
    // writing.
    EXPECT_THROW(cell.Read(reader), NullReferenceError);
    GameBinaryWriter writer(other);
    IntArrayCell array(1);
    EXPECT_THROW(array.Write(writer), NullReferenceError);
}

} // namespace
} // namespace zz::game
