/*
 * Checks the message classes against the catalogue and against exact bytes written out by hand.
 * Fresh instances go from factory to writer to size comparison, then chosen messages pin down byte
 * order, counts and texts. The last tests go the other way, reading payloads that are complete,
 * followed by extra bytes, cut short or too large.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "tests/game/network/messages/MessageFields.h"

namespace zz::game {
namespace {

using Bytes = std::vector<uint8_t>;

// A write that answers false is reported but does not stop the test, so the bytes gathered so far
// still reach the caller's comparison.
Bytes WriteOut(const NetMessage& m) {
    MemoryStream s;
    GameBinaryWriter w(s, false);
    EXPECT_TRUE(m.Write(w));
    return s.Bytes();
}

// One row per class: id, factory and the size of a fresh instance.
TEST(NetMessages, CatalogueIdsFactoriesAndSizes) {
    std::set<uint32_t> ids;
    int in = 0;
    for (const CatalogueRow& row : kCatalogue) {
        auto m = row.create();
        // An assertion rather than an expectation, because the next lines dereference the pointer.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetTypeId(), row.typeId);
        // The lambda does nothing: only the answer matters, which shows that WithType has a case
        // for this id.
        EXPECT_TRUE(WithType(*m, [](auto&) {}));
        EXPECT_EQ(m->GetSize(), row.emptySize) << std::hex << row.typeId;
        EXPECT_EQ(static_cast<int32_t>(WriteOut(*m).size()), row.emptySize) << std::hex << row.typeId;
        // A set drops repeats, so reaching 28 below proves that the ids are all different.
        ids.insert(row.typeId);
        in += std::string(row.direction) == "in";
    }
    EXPECT_EQ(ids.size(), 28u);
    EXPECT_EQ(in, 11);  // ten registered at start plus the clock reply
    EXPECT_EQ(ClockSyncReply::TypeId, 0x3279A157u);
    EXPECT_EQ(KeepAlive::TypeId, 0x383E67CAu);
    EXPECT_EQ(ClockSyncRequest::TypeId, 0x383C3669u);
}

TEST(NetMessages, EdgeCasesOfTheCatalogue) {
    // Reading a message without fields from an empty stream must succeed, not raise an end of
    // stream.
    for (auto create : {&Message19789E04::Create, &Message553092AC::Create}) {
        auto m = create();
        EXPECT_EQ(m->GetSize(), 0);
        EXPECT_TRUE(WriteOut(*m).empty());
        MemoryStream empty;
        GameBinaryReader r(empty);
        EXPECT_TRUE(m->Read(r));
    }
    ClockSyncRequest sync;
    sync.set_clientTime(1);
    // Integers are little-endian: the low byte comes first.
    EXPECT_EQ(WriteOut(sync), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    KeepAlive keep;
    keep.set_clientTime(-1);
    EXPECT_EQ(keep.GetSize(), 10);
    EXPECT_EQ(WriteOut(keep), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));

    Message4265B49B ok;
    ok.set_text1(u"ok");
    EXPECT_EQ(ok.GetSize(), 4);
    // A 2-byte count, then one byte per character although the text holds 16-bit characters.
    EXPECT_EQ(WriteOut(ok), (Bytes{2, 0, 0x6F, 0x6B}));

    Message55742C7F m;
    m.int1 = 1;
    m.int2 = 2;
    m.ints = {5};
    m.int3 = 3;
    EXPECT_EQ(m.GetSize(), 46);
    Bytes bytes = WriteOut(m);
    ASSERT_EQ(bytes.size(), 46u);
    // Skips the 8 bytes of int1 and int2: then come the count 1, the element 5 and int3, moved up
    // behind the list.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 18), (Bytes{1, 0, 5, 0, 0, 0, 3, 0, 0, 0}));

    NamedValue nv(u"a", 7);
    EXPECT_EQ(nv.GetSize(), 7);
    MemoryStream s;
    GameBinaryWriter w(s, false);
    EXPECT_TRUE(nv.Write(w));
    EXPECT_EQ(s.Bytes(), (Bytes{1, 0, 0x61, 7, 0, 0, 0}));
}

TEST(NetMessages, ListReadsAppendExactlyTheCount) {
    // The time 9 takes 8 bytes, the count 3 takes 2 and the elements 12, so reading must stop at
    // position 22 and leave the 0xEE alone.
    MemoryStream s(Bytes{9, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xEE});
    GameBinaryReader r(s);
    KeepAlive m;
    EXPECT_TRUE(m.Read(r));
    EXPECT_EQ(m.clientTime, 9);
    EXPECT_EQ(m.ints, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(s.Position(), 22u);

    // Nested records are made fresh and read in place.
    Message3A0AAB67 report;
    ValueGroup g;
    g.int1 = 4;
    g.values.push_back({u"hp", 10});
    report.groups.push_back(g);
    report.values = {{u"x", 1}, {u"yz", 2}};
    // In order: int1 and the group count (6), the group's ints and count (10) with its "hp" entry
    // (2 + 2 + 4), the value count (2), then "x" (7) and "yz" (8), 41 in all.
    EXPECT_EQ(report.GetSize(), 6 + (10 + 8) + 2 + 7 + 8);
    MemoryStream out;
    GameBinaryWriter w(out, false);
    ASSERT_TRUE(report.Write(w));
    // Writing left the position at the end, so the stream is rewound before it is read back.
    out.SetPosition(0);
    GameBinaryReader back(out);
    Message3A0AAB67 copy;
    EXPECT_TRUE(copy.Read(back));
    EXPECT_EQ(copy.groups, report.groups);
    EXPECT_EQ(copy.values, report.values);
}

TEST(NetMessages, TruncatedAndOversizedPayloadsRaise) {
    // 27 of the 28 bytes remain, so the reader runs out inside the last int.
    Bytes full = WriteOut(Message75534D7A{});
    full.pop_back();
    MemoryStream s(full);
    GameBinaryReader r(s, false);
    Message75534D7A m;
    EXPECT_THROW(m.Read(r), EndOfStreamError);

    // Little-endian 0x1001. No characters follow, yet the error expected is not the end of stream:
    // the count itself must be refused before any character is read.
    MemoryStream big(Bytes{0x01, 0x10});  // a byte string count of 4097
    GameBinaryReader br(big, false);
    Message4265B49B text;
    EXPECT_THROW(text.Read(br), ArgumentError);
}

} // namespace
} // namespace zz::game
