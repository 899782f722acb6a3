// Multimaps travel as "map" of "pair": a count, then each (first, second) in
// key order; every backend agrees on the layout, duplicates survive, and the
// reference visitor reaches references held in values.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"

namespace
{
// The number after the two maps guards their length: if a map read too few or too many bytes, it
// would come out wrong.
struct Maps
{
    std::multimap<std::string, int32_t> byName;
    std::multimap<int32_t, Inner> inners;
    int16_t after = 0;
    static const char* GetTypeString() { return "Maps"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(byName, "m_ByName");
        t.Transfer(inners, "m_Inners");
        t.Transfer(after, "m_After");
    }
    // Multimaps compare entry by entry in order, so duplicates must also come back in the same
    // sequence.
    bool operator==(const Maps&) const = default;
};

// Entries are added out of order on purpose. The names sort as empty, "a", "b", "b", and equal
// keys keep insertion order, so 2 precedes -3.
Maps MakeMaps()
{
    Maps m;
    m.byName.emplace("b", 2);
    m.byName.emplace("a", 1);
    m.byName.emplace("b", -3); // a duplicate key keeps both entries
    m.byName.emplace("", 0);
    m.inners.emplace(7, Inner{1.5f, -2, "seven", {70}});
    // Key -1 sorts ahead of 7, so its target 0 is visited before 70.
    m.inners.emplace(-1, Inner{0, 0, "", {0}});
    m.after = -12345;
    return m;
}

struct Collect : GenerateIDFunctor
{
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        // Shifting each id by one makes a write-back visible, even for id 0.
        return id + 1;
    }
};
} // namespace

TEST(MapTransfer, TreeShapeAndRoundTripsThroughEveryReader)
{
    Maps original = MakeMaps();
    dynamic_array<uint8_t> bytes = WriteToBytes(original);
    int32_t count = 0;
    // m_ByName is the first field, so the stream opens with its entry count, duplicates included.
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 4);

    TypeTree tree;
    BuildTree(original, tree);
    TypeTreeIterator field = tree.Root().FirstChild();
    EXPECT_STREQ(field.Name(), "m_ByName");
    EXPECT_STREQ(field.TypeName(), "map");
    TypeTreeIterator array = field.FirstChild();
    EXPECT_STREQ(array.TypeName(), "Array");
    TypeTreeIterator pair = array.ArrayElement();
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.TypeName(), "pair");
    EXPECT_STREQ(pair.FirstChild().Name(), "first");
    EXPECT_STREQ(pair.FirstChild().TypeName(), "string");
    EXPECT_STREQ(pair.FirstChild().NextSibling().Name(), "second");

    Maps plain;
    plain.byName.emplace("stale", 9); // reading replaces, never merges
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(plain, bytes), bytes.size());
    EXPECT_TRUE(plain == original);
    // Both entries under the repeated key must survive, not just the last.
    EXPECT_EQ(plain.byName.count("b"), 2u);

    dynamic_array<uint8_t> swappedBytes = SwapStreamByTree(tree, bytes);
    Maps swapped;
    ReadFromBytes<SwappedStreamReadTransfer>(swapped, swappedBytes);
    EXPECT_TRUE(swapped == original);

    Maps converted;
    MemoryCacheReader source(bytes);
    // Reads the unswapped bytes through the same tree; the second converting read adds
    // kSwapEndianess for the swapped copy.
    ReadConvertedOf(converted, "Maps", source, 0, bytes.size(), tree, 0);
    EXPECT_TRUE(converted == original);
    Maps convertedSwapped;
    MemoryCacheReader swappedSource(swappedBytes);
    ReadConvertedOf(convertedSwapped, "Maps", swappedSource, 0, swappedBytes.size(), tree, kSwapEndianess);
    EXPECT_TRUE(convertedSwapped == original);

    dynamic_array<uint8_t> again = WriteToBytes(plain);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
}

TEST(MapTransfer, CorruptCountReadsEmpty)
{
    Maps original = MakeMaps();
    dynamic_array<uint8_t> bytes = WriteToBytes(original);
    // This claims 1,073,741,824 entries, far more than the buffer could hold. The reader has to
    // reject the count and leave the map empty.
    int32_t huge = 1 << 30;
    std::memcpy(bytes.data(), &huge, 4);
    Maps read;
    ReadFromBytes<StreamReadTransfer>(read, bytes);
    EXPECT_TRUE(read.byName.empty());
}

TEST(MapTransfer, ReferenceVisitorWritesBackValues)
{
    Maps m = MakeMaps();
    Collect functor;
    RemapReferencesTransfer remap(functor, true);
    remap.TransferRoot(m, "Maps");
    // The name map holds no references, so the ids come from m_Inners alone, in key order.
    EXPECT_EQ(functor.seen, (std::vector<int32_t>{0, 70}));
    // The value is changed inside the map while its key stays 7, so the entry is still found where
    // it was: 70 + 1 = 71.
    EXPECT_EQ(m.inners.find(7)->second.target.id, 71);
}
