/*
 * Checks the reader and writer over a memory stream with the back end left to its default.
 * Scalars, arrays and raw records must fit into the room the stream already has, while the bytes
 * of a string may extend it. Most tests write, set the position back to 0 and read the same stream
 * again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(GameBinary, ScalarEncodings) {
    // Exactly the size of the three values: 4 + 2 + 2.
    MemoryStream s(8);
    GameBinaryWriter w(s);
    w.WriteInt32(-2);
    w.WriteUInt16(0x1234);
    w.WriteInt16(-3);
    EXPECT_EQ(s.Bytes(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xFD, 0xFF}));
    // The memory back end does not extend the stream: nothing is stored.
    EXPECT_THROW(w.WriteInt16(1), IndexOutOfRangeError);
    // The refused write did not move the position, so it still stands right after the last good
    // value.
    EXPECT_EQ(s.Position(), 8u);
    s.SetPosition(0);
    GameBinaryReader r(s);
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadUInt16(), 0x1234);
    EXPECT_EQ(r.ReadInt16(), -3);
    EXPECT_THROW(r.ReadInt16(), IndexOutOfRangeError);
    EXPECT_EQ(s.Position(), 8u);
}

TEST(GameBinary, Strings) {
    // Room for the count only. The count is written in place and needs these two bytes; the
    // characters then make the stream longer.
    MemoryStream s(2);
    GameBinaryWriter w(s);
    EXPECT_TRUE(w.WriteString(u"abc"));  // the count in place, the bytes extend
    EXPECT_EQ(s.Bytes(), (Bytes{3, 0, 0x61, 0x62, 0x63}));
    EXPECT_EQ(GameBinaryWriter::GetStringSize(u"abc"), 5);
    EXPECT_EQ(GameBinaryWriter::GetStringSize(u""), 2);
    EXPECT_EQ(GameBinaryWriter::GetWideStringSize(u"ab"), 6);
    EXPECT_THROW(GameBinaryWriter::GetStringSize(Text(65536, u'x')), OverflowError);

    MemoryStream l(2);
    GameBinaryWriter lw(l);
    // U+0141 is cut to its low byte 0x41, which reads back as "A". Text beyond one byte per
    // character has to use the wide form.
    lw.WriteString(u"\u0141");
    l.SetPosition(0);
    GameBinaryReader lr(l);
    Text back;
    lr.ReadString(back);
    EXPECT_EQ(back, u"A");  // only the low byte survives

    MemoryStream ok(2);
    GameBinaryWriter ow(ok);
    // The longest byte string that can be read back; one more character is still written below but
    // refused on reading.
    ow.WriteString(Text(4096, u'z'));
    ok.SetPosition(0);
    GameBinaryReader orr(ok);
    EXPECT_TRUE(orr.ReadString(back));
    EXPECT_EQ(back.size(), 4096u);

    MemoryStream tooLong(2);
    GameBinaryWriter tw(tooLong);
    tw.WriteString(Text(4097, u'z'));
    tooLong.SetPosition(0);
    GameBinaryReader tr(tooLong);
    EXPECT_THROW(tr.ReadString(back), ArgumentError);

    MemoryStream wide(2);
    GameBinaryWriter ww(wide);
    Text longText(3000, u'\u4E2D');
    EXPECT_TRUE(ww.WriteWideString(longText));
    wide.SetPosition(0);
    GameBinaryReader wr(wide);
    EXPECT_TRUE(wr.ReadWideString(back));
    EXPECT_EQ(back, longText);
}

// 4 + 7 = 11 bytes of fields, padded to 12 because of the int32_t. Raw records are copied with
// their padding, so the stream needs 12 bytes for one.
struct Record {
    int32_t a;
    uint8_t flags[7];
};

TEST(GameBinary, ArraysAndRawRecords) {
    static_assert(sizeof(Record) == 12);
    MemoryStream s(6 + 12);
    GameBinaryWriter w(s);
    const int16_t values[] = {1, -1, 0x7F00};
    w.WriteInt16Array(values);
    w.WriteRaw(Record{-7, {1, 2, 3, 4, 5, 6, 7}});
    // An empty array writes nothing, not even a count, so the position stays at 6 + 12 = 18.
    w.WriteInt16Array(std::span<const int16_t>{});
    EXPECT_EQ(s.Position(), 18u);
    EXPECT_EQ(Bytes(s.Bytes().begin(), s.Bytes().begin() + 6), (Bytes{1, 0, 0xFF, 0xFF, 0, 0x7F}));
    // The stream is full, and a raw record does not extend it.
    EXPECT_THROW(w.WriteRaw(Record{}), IndexOutOfRangeError);
    s.SetPosition(0);
    GameBinaryReader r(s);
    int16_t back[3] = {};
    r.ReadInt16Array(back);
    EXPECT_EQ(back[2], 0x7F00);
    Record rec{};
    r.ReadRaw(rec);
    EXPECT_EQ(rec.a, -7);
    EXPECT_EQ(rec.flags[6], 7);
    EXPECT_THROW(r.ReadRaw(rec), IndexOutOfRangeError);
}

} // namespace
} // namespace zz::game
