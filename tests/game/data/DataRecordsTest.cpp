/*
 * Pushes the game's data records through node trees, the JSON serializer and the key-value
 * archive, and compares what comes back with what went in. Each test builds its own trees and
 * records, so the tests share no state and can run in any order. Where a read or write fails, the
 * error type is checked, and in some cases also what the target holds afterwards.
 */
#include <gtest/gtest.h>

#include "game/data/DataNodeSerializer.h"
#include "game/data/DataRecords.h"

namespace zz::game {
namespace {

PatchManifestEntry Entry(int64_t size, int32_t crc, Text name = Text()) {
    PatchManifestEntry e;
    e.name = std::move(name);
    e.size = size;
    e.crc = crc;
    return e;
}

TEST(DataRecords, ManifestRoundTripsThroughJson) {
    PatchManifest m;
    m.version = u"12";
    m.Entries().Add(u"a", Entry(10, 5));
    m.Entries().Add(u"b", Entry(0, -7));
    JsonDataNodeSerializer w;
    Text text = w.ToText(m, u"manifest", true);
    PatchManifest back;
    JsonDataNodeSerializer r;
    r.FromText(text, back, u"manifest");
    EXPECT_EQ(back.version, Text(u"12"));
    ASSERT_EQ(back.Entries().Count(), 2u);
    const PatchManifestEntry* a = back.TryGetEntry(u"a");
    ASSERT_NE(a, nullptr);
    // The entry was made without a name; after the round trip it carries its key.
    EXPECT_EQ(a->name, u"a");
    EXPECT_EQ(a->size, 10);
    EXPECT_EQ(a->crc, 5);
    EXPECT_EQ(back.TryGetEntry(u"b")->crc, -7);
    EXPECT_EQ(back.TryGetEntry(u"zz"), nullptr);
}

TEST(DataRecords, ManifestWithoutEntriesAndEquality) {
    DataNode node(u"m");
    PatchManifest m;
    m.Read(node);
    EXPECT_EQ(m.version, Text(PatchManifest::kDefaultVersion));
    EXPECT_EQ(m.Entries().Count(), 0u);

    PatchManifestEntry x = Entry(3, 4, Text(1, u'x')), y = Entry(3, 4, Text(1, u'y'));
    // Equality leaves the name out: x and y differ in nothing else. The next check shows that the
    // crc does count, 4 against 5.
    EXPECT_EQ(x, y);
    EXPECT_FALSE(x == Entry(3, 5));

    DataNode bad(u"m");
    DataNodeRef list = bad.AddChild(PatchManifest::kEntriesKey);
    // A size that is not a number has to raise the format error, not fall back to a default.
    DataNode::SetValue(*list->AddChild(u"a"), PatchManifestEntry::kSizeKey, u"ten");
    PatchManifest m2;
    EXPECT_THROW(m2.Read(bad), FormatError);

    DataNode twice(u"m");
    DataNodeRef l2 = twice.AddChild(PatchManifest::kEntriesKey);
    l2->AddChild(u"a");
    l2->AddChild(u"a");
    PatchManifest m3;
    EXPECT_THROW(m3.Read(twice), DuplicateKeyError);
    // A failed read is not rolled back: the first "a" stays in the list when the second one
    // raises.
    EXPECT_EQ(m3.Entries().Count(), 1u);
}

TEST(DataRecords, VersionInfoSourcesAndRows) {
    DataNode empty(u"v");
    PatchVersionInfo info;
    info.Read(empty);
    EXPECT_FALSE(info.version.has_value());
    EXPECT_EQ(info.marker, u"");

    DataNode src(u"s");
    DataNodeRef e = src.AddChild(u"x");
    DataNode::SetValue(*e, u"name", u"file.bin");
    DataNode::SetValue(*e, u"size", u"99");
    ManifestSource source;
    source.Read(src);
    PatchManifest converted = source.ToManifest();
    EXPECT_FALSE(converted.version.has_value());
    // The converted manifest is keyed by the name attribute, "file.bin", not by the node's own
    // name "x".
    ASSERT_NE(converted.TryGetEntry(u"file.bin"), nullptr);
    EXPECT_EQ(converted.TryGetEntry(u"file.bin")->size, 99);
    // The source node has no crc attribute, which reads as 0.
    EXPECT_EQ(converted.TryGetEntry(u"file.bin")->crc, 0);
    DataNode out(u"o");
    EXPECT_THROW(source.Write(out), NotSupportedError);
    // The refusal comes before any attribute is added to the node.
    EXPECT_EQ(out.Attributes().Count(), 0u);

    DataNode rows(u"rows");
    const char16_t* values[][3] = {{u"a", u"b", u"c"}, {u"a", u"b", u"d"}};
    for (auto& v : values) {
        DataNodeRef row = rows.AddChild(u"row");
        DataNode::SetValue(*row, u"text1", v[0]);
        DataNode::SetValue(*row, u"text2", v[1]);
        DataNode::SetValue(*row, u"text3", v[2]);
    }
    StringRowTable table;
    table.Read(rows);
    EXPECT_EQ(table.Find(u"a", u"b", u"x"), nullptr);  // two of three match
    ASSERT_NE(table.Find(u"a", u"b", u"d"), nullptr);
    // Both rows start with a and b, so the third text decides. Comparing addresses shows that the
    // result points into the table and is not a copy.
    EXPECT_EQ(table.Find(u"a", u"b", u"d"), &table.Rows()[1]);
    // Get counts from 0, so 3 asks for a fourth text, which the row was not given.
    EXPECT_FALSE(table.Rows()[0].Get(3).has_value());
}

TEST(DataRecords, TenFieldRecordAndInertService) {
    TenFieldArchiveRecord r;
    r.text1 = u"t";
    r.value1 = 0.5f;
    r.flag2 = true;
    r.color = {1, 1, 1, 1};
    r.value5 = -3.0f;
    KeyValueArchive ar;
    r.Serialize(ar);
    TenFieldArchiveRecord back = TenFieldArchiveRecord::FromText(ar.get_Text());
    EXPECT_EQ(back.text1, u"t");
    EXPECT_EQ(back.value1, 0.5f);
    EXPECT_TRUE(back.flag2);
    EXPECT_FALSE(back.flag1);
    EXPECT_EQ(back.color.a, 1.0f);
    EXPECT_EQ(back.value5, -3.0f);

    InertService s;
    EXPECT_THROW(s.Start(), InvalidOperationError);
    EXPECT_THROW(s.Stop(), InvalidOperationError);
    EXPECT_THROW(s.Send(u"x"), InvalidOperationError);
    int32_t v = 9;
    EXPECT_FALSE(s.TryGetValue(v));
    // The output is reset to 0 even though the call reports failure, so a caller loses the 9 it
    // passed in.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_TRUE(s.GetName().empty());
}

} // namespace
} // namespace zz::game
