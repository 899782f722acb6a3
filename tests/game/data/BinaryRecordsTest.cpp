/*
 * Checks the binary records byte by byte: Encode writes a record to a memory stream and compares
 * the bytes written with what GetSize promised, and the tests compare those bytes with literals or
 * read them back. Integers are little-endian, and a list is a two-byte count followed by its
 * elements. The later tests cover cut or malformed input and then run a Python process, whose JSON
 * answer goes through base64 decoding and back through Encode to match the hex the same process
 * printed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/data/BinaryRecords.h"
#include "game/network/encoding/GameBinary.h"
#include "game/services/CompactJson.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_DATALIST_PEER;

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

// The length check runs for each record encoded here, so a field added to Write but not to GetSize
// fails even where the caller compares no bytes. EXPECT does not stop the test, so the bytes are
// still returned after a failure.
template <class T>
Bytes Encode(const T& record) {
    MemoryStream s;
    GameBinaryWriter w(s, false);
    EXPECT_TRUE(record.Write(w));
    EXPECT_EQ(static_cast<int32_t>(s.Length()), record.GetSize());
    return s.Bytes();
}

TEST(BinaryRecords, SizesAndEncodings) {
    DataList empty;
    EXPECT_EQ(Encode(empty), (Bytes{0, 0}));
    DataList back = DataList::FromBytes({0, 0});
    EXPECT_EQ(back.items.size(), 0u);

    DataEntry entry;
    entry.int1 = 1;
    entry.pairs.push_back({2, 3});
    entry.pairs.push_back({4, 5});
    // 4 bytes for int1, 2 for the pair count and 2 pairs of 8 bytes: 4 + 2 + 16 = 22.
    EXPECT_EQ(entry.GetSize(), 22);
    EXPECT_EQ(Encode(entry), (Bytes{1, 0, 0, 0, 2, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0}));

    SummaryRecord s;
    s.text1 = u"ab";
    // This entry takes 18 bytes: three plain integers of 4 each, plus an inner list of a 2-byte
    // count and one 4-byte item.
    s.entries.push_back(IntListEntry{1, 2, {3}, 4});
    s.ints.push_back(9);
    s.pairs.push_back({5, 6});
    EXPECT_EQ(s.GetSize(), 4 + 2 + 2 + 2 + 12 + (2 + 18) + (2 + 4) + (2 + 8));
    Bytes bytes = Encode(s);
    MemoryStream in(bytes);
    GameBinaryReader r(in);
    SummaryRecord read;
    EXPECT_TRUE(read.Read(r));
    EXPECT_EQ(read, s);

    TripleListSet set;
    TripleList list;
    list.items.push_back({1, 2, 3});
    set.lists.push_back(list);
    // The outer and inner counts take 2 bytes each, and the one triple takes three 4-byte
    // integers.
    EXPECT_EQ(set.GetSize(), 2 + 2 + 12);
}

TEST(BinaryRecords, CopiesShareTheirLists) {
    SummaryRecord source;
    // Copying a record copies handles to its lists, not the elements, so each push through the
    // copy must show up in the source.
    SummaryRecord copy(source);
    copy.ints.push_back(5);
    copy.pairs.push_back({1, 1});
    copy.entries.push_back({});
    EXPECT_EQ(source.ints.size(), 1u);
    EXPECT_EQ(source.pairs.size(), 1u);
    EXPECT_EQ(source.entries.size(), 1u);
    EXPECT_TRUE(copy.ints.SharesWith(source.ints));
    ValueGroup g;
    ValueGroup g2(g);
    g2.values.push_back({u"x", 1});
    EXPECT_EQ(g.values.size(), 1u);
}

TEST(BinaryRecords, FlagBlockRawAndNative) {
    FlagBlock f;
    f.Init();
    f.int1 = 1;
    MemoryStream s(12);
    GameBinaryWriter w(s);
    EXPECT_TRUE(f.Write(w));
    // Only int1 was set after Init, so the 1 at offset 6 is the value Init gives byte1.
    EXPECT_EQ(s.Bytes(), (Bytes{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // Any stored byte reads safely; non-zero is true.
    MemoryStream odd(Bytes{7, 0, 0, 0, 5, 0, 9, 8, 0, 0, 2, 0});
    GameBinaryReader r(odd);
    FlagBlock g;
    EXPECT_TRUE(g.Read(r));
    EXPECT_TRUE(g.get_flag1());
    EXPECT_FALSE(g.get_flag2());
    EXPECT_TRUE(g.get_flag5());
    EXPECT_EQ(g.byte1, 9);
    FlagBlockNative n = g.ToNative();
    EXPECT_EQ(n.flag1, 5);  // the byte value, zero-extended
    EXPECT_EQ(n.byte2, 8);
    // The native form has wide flags, and any non-zero value must become exactly 1. 0x100 is the
    // telling case: its low byte is zero, so plain narrowing to a byte would turn it into false.
    FlagBlockNative wide{};
    wide.flag1 = 5;
    wide.flag4 = 0x100;
    FlagBlock fromWide = FlagBlock::FromNative(wide);
    EXPECT_EQ(fromWide.flag1, 1);
    EXPECT_EQ(fromWide.flag4, 1);
    EXPECT_EQ(fromWide.flag2, 0);
}

TEST(BinaryRecords, CutListsAndBadBase64Raise) {
    // The count promises one entry, but only three of the four bytes of its first integer follow.
    EXPECT_THROW(DataList::FromBytes({1, 0, 5, 0, 0}), EndOfStreamError);
    // In order: a length that is not a multiple of four, padding before the end, a character
    // outside the alphabet, and three padding signs.
    for (const char16_t* bad : {u"AAA", u"A=AA", u"AA*A", u"AAAAA==="}) EXPECT_THROW(DecodeBase64(bad), FormatError);
    EXPECT_EQ(DecodeBase64(u"AQID"), (Bytes{1, 2, 3}));
    EXPECT_EQ(DecodeBase64(u"AQI="), (Bytes{1, 2}));
    EXPECT_TRUE(DecodeBase64(u"").empty());
    auto answer = JsonObject::Make();
    auto result = JsonObject::Make();
    // FromResponse looks up the response object, then the field in it, and decodes that text, so a
    // malformed field surfaces as the decoder's FormatError.
    result->Set(DataList::kResponseFieldKey, u"not base64!");
    answer->Set(DataList::kResponseObjectKey, result);
    EXPECT_THROW(DataList::FromResponse(answer.get()), FormatError);
    // No field: no bytes, so not even the count is there.
    EXPECT_THROW(DataList::FromResponse(nullptr), EndOfStreamError);
}

TEST(BinaryRecords, DataListFromPythonsBase64AndStruct) {
    for (int seed : {1, 2, 3, 4, 5}) {
        std::string command = std::string(ZZ_PYTHON3) + " '" + ZZ_DATALIST_PEER + "' " + std::to_string(seed);
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // The pipe is read to its end before it is closed, so the child is not cut off while still
        // writing. A non-zero exit status ends the test before the output is parsed.
        ASSERT_EQ(pclose(p), 0);
        size_t nl = out.find('\n');
        ASSERT_NE(nl, std::string::npos);
        // The first output line is the JSON and the rest is hex. Each byte becomes one UTF-16 unit
        // here, which is right only for ASCII, so the peer has to escape other characters.
        Text json(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(nl));
        std::string hex = out.substr(nl + 1);
        while (!hex.empty() && hex.back() == '\n') hex.pop_back();
        Bytes expected;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) expected.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        JsonValue answer = CompactJson::Deserialize(TextView(json));
        ASSERT_EQ(answer.Kind(), JsonKind::Object);
        DataList list = DataList::FromResponse(answer.AsObject().get());
        // An empty list would make the comparison below nearly meaningless.
        EXPECT_GE(list.items.size(), 1u);
        EXPECT_EQ(Encode(list), expected) << "seed " << seed;
    }
}

} // namespace
} // namespace zz::game
