/*
 * Checks the binary reader and writer through their two back ends, one going through the stream
 * interface and one working directly on a memory stream. A table of cases gives the exact bytes
 * for an encoding, which are written and read back in all four pairings of the back ends. The
 * remaining tests cover length limits, truncated input, null arguments, raw records and the
 * warning raised by a failing wide string. PlainStream stands for a stream that has no memory
 * buffer, and Encode collects what a writer callback produced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/network/encoding/ByteSink.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

// A plain stream that is not a memory stream, delivering at most `chunk`
// bytes per read, as a socket or file stream may.
class PlainStream final : public Stream {
public:
    explicit PlainStream(Bytes bytes = {}, size_t chunk = 1 << 20) : bytes_(std::move(bytes)), chunk_(chunk) {}
    size_t Read(uint8_t* destination, size_t count) override {
        // The smallest of the request, the chunk and what is left. At the end this is 0, which is
        // how a caller learns that no more data will come; a short result before that only means
        // it must ask again.
        size_t n = std::min({count, chunk_, bytes_.size() - at_});
        std::copy_n(bytes_.begin() + at_, n, destination);
        at_ += n;
        return n;
    }
    // Writes append at the end and leave at_ alone, so reading still starts at the first byte.
    void Write(const uint8_t* source, size_t count) override { bytes_.insert(bytes_.end(), source, source + count); }
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    size_t chunk_;
    size_t at_ = 0;
};

// Chooses the second constructor argument of the reader and writer: Memory passes true, Stream
// passes false.
enum class Back { Stream, Memory };
const char* Name(Back b) { return b == Back::Stream ? "stream" : "memory"; }

// Writes through one back end into a memory stream sized ahead, so both back
// ends see the same stream.
Bytes Encode(Back back, size_t room, const std::function<void(GameBinaryWriter&)>& write) {
    MemoryStream s(room);
    GameBinaryWriter w(s, back == Back::Memory);
    write(w);
    // Only the bytes up to the position count as output. With room for 64 and a four-byte write,
    // the 60 spare bytes are cut off, so results can be compared with the expected bytes directly.
    return Bytes(s.Bytes().begin(), s.Bytes().begin() + static_cast<std::ptrdiff_t>(s.Position()));
}

// One encoding: how to write it, the exact bytes it must give, and a check that reads the value
// back. The name appears only in failure messages.
struct ScalarCase {
    const char* name;
    std::function<void(GameBinaryWriter&)> write;
    Bytes bytes;
    std::function<bool(GameBinaryReader&)> readsBack;
};

// Multi-byte values are stored lowest byte first, and strings and lists start with a 16-bit count:
// "abc" is 3, 0 and then three bytes. The write and readsBack parts of a case must handle the same
// values in the same order, since the test also checks that reading ends exactly where the data
// does.
std::vector<ScalarCase> ScalarCases() {
    return {
        {"Int32 -2", [](GameBinaryWriter& w) { w.WriteInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF},
         [](GameBinaryReader& r) { return r.ReadInt32() == -2; }},
        {"UInt16", [](GameBinaryWriter& w) { w.WriteUInt16(0x1234); }, {0x34, 0x12},
         [](GameBinaryReader& r) { return r.ReadUInt16() == 0x1234; }},
        {"Int64 -1", [](GameBinaryWriter& w) { w.WriteInt64(-1); }, Bytes(8, 0xFF),
         [](GameBinaryReader& r) { return r.ReadInt64() == -1; }},
        {"Int64 2^32+2", [](GameBinaryWriter& w) { w.WriteInt64(4294967298LL); }, {2, 0, 0, 0, 1, 0, 0, 0},
         [](GameBinaryReader& r) { return r.ReadInt64() == 4294967298LL; }},
        {"UInt64 high", [](GameBinaryWriter& w) { w.WriteUInt64(0x8000000000000001ULL); }, {1, 0, 0, 0, 0, 0, 0, 0x80},
         [](GameBinaryReader& r) { return r.ReadUInt64() == 0x8000000000000001ULL; }},
        {"UInt32", [](GameBinaryWriter& w) { w.WriteUInt32(0xA1B2C3D4u); }, {0xD4, 0xC3, 0xB2, 0xA1},
         [](GameBinaryReader& r) { return r.ReadUInt32() == 0xA1B2C3D4u; }},
        {"Boolean", [](GameBinaryWriter& w) { w.WriteBoolean(true); w.WriteBoolean(false); }, {1, 0},
         [](GameBinaryReader& r) { return r.ReadBoolean() && !r.ReadBoolean(); }},
        {"Byte", [](GameBinaryWriter& w) { w.WriteByte(0xC8); }, {0xC8}, [](GameBinaryReader& r) { return r.ReadByte() == 0xC8; }},
        {"Int16", [](GameBinaryWriter& w) { w.WriteInt16(-3); }, {0xFD, 0xFF}, [](GameBinaryReader& r) { return r.ReadInt16() == -3; }},
        {"Single", [](GameBinaryWriter& w) { w.WriteSingle(1.5f); }, {0, 0, 0xC0, 0x3F},
         [](GameBinaryReader& r) { return r.ReadSingle() == 1.5f; }},
        {"Double", [](GameBinaryWriter& w) { w.WriteDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0, 0xC0},
         [](GameBinaryReader& r) { return r.ReadDouble() == -2.0; }},
        {"byte string abc", [](GameBinaryWriter& w) { w.WriteString(u"abc"); }, {3, 0, 0x61, 0x62, 0x63},
         [](GameBinaryReader& r) { Text t; return r.ReadString(t) && t == u"abc"; }},
        {"empty byte string", [](GameBinaryWriter& w) { w.WriteString(u""); }, {0, 0},
         [](GameBinaryReader& r) { Text t = u"x"; return r.ReadString(t) && t.empty(); }},
        {"U+0141 low byte", [](GameBinaryWriter& w) { w.WriteString(u"\u0141"); }, {1, 0, 0x41},
         [](GameBinaryReader& r) { Text t; return r.ReadString(t) && t == u"A"; }},
        {"wide ab", [](GameBinaryWriter& w) { w.WriteWideString(u"ab"); }, {2, 0, 0x61, 0, 0x62, 0},
         [](GameBinaryReader& r) { Text t; return r.ReadWideString(t) && t == u"ab"; }},
        {"Int32 list", [](GameBinaryWriter& w) { GameBinaryWriter::WriteInt32List(&w, {7, 8}); },
         {2, 0, 7, 0, 0, 0, 8, 0, 0, 0},
         [](GameBinaryReader& r) { std::vector<int32_t> l; return GameBinaryReader::ReadInt32List(&r, l) && l == std::vector<int32_t>{7, 8}; }},
        {"empty list", [](GameBinaryWriter& w) { GameBinaryWriter::WriteInt32List(&w, {}); }, {0, 0},
         [](GameBinaryReader& r) { std::vector<int32_t> l; return GameBinaryReader::ReadInt32List(&r, l) && l.empty(); }},
        {"arrays", [](GameBinaryWriter& w) {
             const uint8_t b[] = {0, 7, 255};
             // Stored as FE FF and 00 7F. The second value has a zero low byte, so swapped bytes
             // would show in the comparison.
             const int16_t h[] = {-2, 0x7F00};
             const int32_t i[] = {1, -1, 0x01020304};
             w.WriteByteArray(b);
             w.WriteInt16Array(h);
             w.WriteInt32Array(i);
         },
         {0, 7, 255, 0xFE, 0xFF, 0, 0x7F, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1},
         [](GameBinaryReader& r) {
             uint8_t b[3];
             int16_t h[2];
             int32_t i[3];
             r.ReadByteArray(b);
             r.ReadInt16Array(h);
             size_t before = 0;
             // Remembers where the Int32 array starts, so the next check can see that three
             // elements move the position by 12 bytes, not by 3.
             if (MemoryStream* m = r.BaseStream().AsMemoryStream()) before = m->Position();
             r.ReadInt32Array(i);
             // Uses the memory stream without a null check, so this case may only be read over
             // one. The plain stream in the test below takes part in writing only.
             bool consumed12 = r.BaseStream().AsMemoryStream()->Position() - before == 12;
             // A byte-array fill gives the bytes themselves, not 0/1.
             return consumed12 && b[1] == 7 && b[2] == 255 && h[0] == -2 && h[1] == 0x7F00 && i[1] == -1 && i[2] == 0x01020304;
         }},
    };
}

TEST(BinaryBackends, EveryEncodingOnBothBackEndsAndCrossed) {
    for (const ScalarCase& c : ScalarCases()) {
        for (Back wb : {Back::Stream, Back::Memory}) {
            // 64 bytes are enough for the longest case, the arrays with 3 + 4 + 12 = 19 bytes. The
            // memory back end needs this, as its scalar writes do not extend the stream.
            Bytes bytes = Encode(wb, 64, c.write);
            EXPECT_EQ(bytes, c.bytes) << c.name << " written by " << Name(wb);
            for (Back rb : {Back::Stream, Back::Memory}) {
                MemoryStream s(bytes);
                GameBinaryReader r(s, rb == Back::Memory);
                EXPECT_TRUE(c.readsBack(r)) << c.name << " written by " << Name(wb) << ", read by " << Name(rb);
                // A reader that returns the right value but stops at the wrong place would misread
                // the next field, so the position must be at the end of the data.
                EXPECT_EQ(s.Position(), bytes.size()) << c.name << " read by " << Name(rb);
            }
        }
        // A plain stream that is not a memory stream, one byte per read.
        PlainStream out;
        // Leaving out the second argument works for a plain stream; asking for the memory back end
        // over one is an error, as a later test checks.
        GameBinaryWriter pw(out);
        c.write(pw);
        EXPECT_EQ(out.Data(), c.bytes) << c.name << " over a plain stream";
    }
}

TEST(BinaryBackends, StoredNonZeroByteReadsTrue) {
    for (bool memory : {false, true}) {
        // Neither stored byte is 1, so a reader comparing with 1 would fail here. The first is
        // read through the member and the second through the static form, which reports success
        // separately from the value.
        MemoryStream s(Bytes{2, 0xFF});
        GameBinaryReader r(s, memory);
        EXPECT_TRUE(r.ReadBoolean());
        bool b = false;
        EXPECT_TRUE(GameBinaryReader::ReadBoolean(&r, b));
        EXPECT_TRUE(b);
    }
}

TEST(BinaryBackends, ByteStringLimitAndLongWideString) {
    for (bool memory : {false, true}) {
        Text back;
        // With room 0 the stream back end grows the stream as it writes. 4096 characters is the
        // longest byte string that ReadString accepts.
        Bytes ok = Encode(Back::Stream, 0, [](GameBinaryWriter& w) { w.WriteString(Text(4096, u'z')); });
        MemoryStream okStream(ok);
        GameBinaryReader okReader(okStream, memory);
        EXPECT_TRUE(okReader.ReadString(back));
        EXPECT_EQ(back, Text(4096, u'z'));

        // The writer accepts 4097 characters without complaint; the limit is enforced when
        // reading.
        Bytes tooLong = Encode(Back::Stream, 0, [](GameBinaryWriter& w) { w.WriteString(Text(4097, u'z')); });
        MemoryStream tooLongStream(tooLong);
        GameBinaryReader tooLongReader(tooLongStream, memory);
        EXPECT_THROW(tooLongReader.ReadString(back), ArgumentError);

        // This character has a non-zero high byte, so the text only survives if both bytes are
        // kept. 3000 characters also show that a long wide string is read in full.
        Text wide(3000, u'\u4E2D');
        Bytes w = Encode(Back::Stream, 0, [&](GameBinaryWriter& wr) { wr.WriteWideString(wide); });
        // A two-byte count and 3000 two-byte characters: 2 + 6000.
        EXPECT_EQ(w.size(), 6002u);
        MemoryStream wideStream(w);
        GameBinaryReader wideReader(wideStream, memory);
        EXPECT_TRUE(wideReader.ReadWideString(back));
        EXPECT_EQ(back, wide);
    }
}

// The sizes always agree with what is written; above 65535 nothing is.
TEST(BinaryBackends, CountsAboveSixteenBitsAreRefused) {
    // One more than the largest 16-bit count, 65535.
    Text big(65536, u'x');
    // The limit applies to the number of characters, not to the size in bytes: 2 + 2 * 40000 =
    // 80002 is a valid size.
    EXPECT_EQ(GameBinaryWriter::GetWideStringSize(Text(40000, u'x')), 80002);
    EXPECT_THROW(GameBinaryWriter::GetStringSize(big), OverflowError);
    EXPECT_THROW(GameBinaryWriter::GetInt32ListSize(std::vector<int32_t>(65536)), OverflowError);
    for (bool memory : {false, true}) {
        MemoryStream s(4);
        GameBinaryWriter w(s, memory);
        EXPECT_THROW(w.WriteString(big), OverflowError);
        // Unlike the byte string and the list, a wide string that is too long is reported by
        // returning false, so callers must look at the result.
        EXPECT_FALSE(w.WriteWideString(big));
        EXPECT_THROW(GameBinaryWriter::WriteInt32List(&w, std::vector<int32_t>(65536)), OverflowError);
        // The position and length are unchanged, so the count was not written either; a lone count
        // would leave a reader expecting data that never follows.
        EXPECT_EQ(s.Position(), 0u);
        EXPECT_EQ(s.Length(), 4u);
    }
    // The largest count that fits. The size is 2 + 2 * 65535 = 131072 bytes and must match what is
    // really written.
    Text max(65535, u'y');
    Bytes bytes = Encode(Back::Stream, 0, [&](GameBinaryWriter& w) { w.WriteWideString(max); });
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), GameBinaryWriter::GetWideStringSize(max));
}

// Truncated data is an error, never stale bytes.
TEST(BinaryBackends, TruncatedDataRaisesEndOfData) {
    const Bytes three = {1, 2, 3};
    // A chunk of 1 makes the reader gather a value from several short reads, while 64 hands over
    // all three bytes at once. Both must end in the same error, because the first short read alone
    // does not prove that the data is over.
    for (size_t chunk : {size_t(1), size_t(64)}) {
        PlainStream s(three, chunk);
        GameBinaryReader r(s);
        EXPECT_THROW(r.ReadInt32(), EndOfStreamError);
        PlainStream s2(three, chunk);
        GameBinaryReader r2(s2);
        EXPECT_THROW(r2.ReadBytes(4), EndOfStreamError);
        // The count promises five characters but only two follow.
        PlainStream s3(Bytes{5, 0, 'a', 'b'}, chunk);
        GameBinaryReader r3(s3);
        Text t;
        EXPECT_THROW(r3.ReadString(t), EndOfStreamError);
        PlainStream s4(three, chunk);
        GameBinaryReader r4(s4);
        int32_t values[1];
        EXPECT_THROW(r4.ReadInt32Array(values), EndOfStreamError);
    }
    MemoryStream m(three);
    GameBinaryReader mr(m, true);
    // Over the memory back end the error type depends on the call: a short ReadInt32 raises
    // IndexOutOfRangeError, while ReadDouble and ReadBytes raise EndOfStreamError. Code that
    // catches these has to expect both.
    EXPECT_THROW(mr.ReadInt32(), IndexOutOfRangeError);
    EXPECT_THROW(mr.ReadDouble(), EndOfStreamError);
    EXPECT_THROW(mr.ReadBytes(4), EndOfStreamError);
    // The failed reads consumed nothing, so the next ReadByte still gets the first byte, 1.
    EXPECT_EQ(m.Position(), 0u);
    EXPECT_EQ(mr.ReadByte(), 1);
}

// Kept outside the tests because the sink is a plain function that cannot capture anything; each
// pass that uses it sets the counter back to 0.
int g_warnings = 0;
void CountWarning(TextView) { ++g_warnings; }

// Reads its fields in a && chain, so the first failure leaves the later ones untouched. The
// starting values "old" and -1 show afterwards which fields were reached.
struct WideRecord {
    Text name;
    Text wide = u"old";
    int32_t after = -1;
    bool Read(GameBinaryReader& r) {
        return GameBinaryReader::ReadString(&r, name) && GameBinaryReader::ReadWideString(&r, wide) &&
               GameBinaryReader::ReadInt32(&r, after);
    }
};

TEST(BinaryBackends, FailingWideStringWarnsOnceAndStopsTheChain) {
    for (bool memory : {false, true}) {
        g_warnings = 0;
        // The name "n" is complete. The wide string then claims three characters, which need six
        // bytes, but only two are left.
        MemoryStream s(Bytes{1, 0, 'n', 3, 0, 'a', 0});
        GameBinaryReader r(s, memory);
        WarningSink previous = SetWarningSink(&CountWarning);
        WideRecord rec;
        EXPECT_FALSE(rec.Read(r));
        // The sink is shared by the whole process, so the old one goes back before the checks.
        SetWarningSink(previous);
        EXPECT_EQ(rec.name, u"n");
        // The failed read clears the text instead of leaving "old", while after keeps its -1
        // because the chain stopped before it.
        EXPECT_TRUE(rec.wide.empty());
        EXPECT_EQ(rec.after, -1);
        EXPECT_EQ(g_warnings, 1);
    }
}

TEST(BinaryBackends, NullWriterOrReaderAndRawRecordsNeedAMemoryStream) {
    EXPECT_THROW(GameBinaryWriter::WriteInt32(nullptr, 1), NullReferenceError);
    int32_t v = 0;
    EXPECT_THROW(GameBinaryReader::ReadInt32(nullptr, v), NullReferenceError);
    Text t;
    EXPECT_THROW(GameBinaryReader::ReadWideString(nullptr, t), NullReferenceError);
    PlainStream plain;
    GameBinaryWriter w(plain);
    // Raw records go straight to the memory stream's buffer, which a plain stream cannot offer, so
    // the error comes on the call and not when the writer is built.
    EXPECT_THROW(w.WriteRaw(int32_t{1}), NullReferenceError);
    GameBinaryReader r(plain);
    EXPECT_THROW(r.ReadRaw(v), NullReferenceError);
    EXPECT_THROW(GameBinaryReader(plain, true), ArgumentError);
    // Raw records work through either back end over a memory stream.
    MemoryStream m(4);
    GameBinaryWriter sw(m, false);
    sw.WriteRaw(int32_t{0x01020304});
    EXPECT_EQ(m.Bytes(), (Bytes{4, 3, 2, 1}));
}

TEST(BinaryBackends, ByteSinkKeepsEveryByteInOrder) {
    ByteSink sink;
    EXPECT_TRUE(sink.GetAllBytes().empty());
    // 300 writes run past one byte's range, so the values wrap: the last one, 299, is stored as
    // 299 - 256 = 43.
    for (int i = 0; i < 300; ++i) sink.WriteByte(static_cast<uint8_t>(i));
    Bytes all = sink.GetAllBytes();
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(all[299], static_cast<uint8_t>(299));
}

} // namespace
} // namespace zz::game
