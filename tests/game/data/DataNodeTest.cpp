/*
 * Covers the tree that the serializers work on: children, typed attributes, and the list and
 * dictionary types stored in it. A value goes in with a declared type, and a typed read either
 * casts it or, if it was declared a string, parses it. This is how one Read method works on a tree
 * built in memory and on one loaded from JSON. Attribute names are unique within a node, while
 * children may share a name.
 */
#include <gtest/gtest.h>

#include "game/data/DataNode.h"
#include "game/data/DataNodeCollections.h"
#include "game/data/DataNodeSerializer.h"

namespace zz::game {
namespace {

TEST(DataNode, ChildrenByNameAndParents) {
    DataNode root(u"root");
    EXPECT_EQ(root.Depth(), 0);
    EXPECT_TRUE(root.IsRoot());
    EXPECT_TRUE(root.HasNoChildren());
    DataNodeRef a1 = root.AddChild(u"a");
    DataNodeRef a2 = root.AddChild(u"a");
    EXPECT_EQ(a1->Depth(), 1);
    EXPECT_EQ(a1->Parent(), &root);
    EXPECT_EQ(root.Children().size(), 2u);
    // Names may repeat among children: FindChild gives the first one added, FindChildren gives all
    // of them in order.
    EXPECT_EQ(root.FindChild(u"a"), a1);
    EXPECT_EQ(root.FindChildren(u"a"), (std::vector<DataNodeRef>{a1, a2}));
    EXPECT_EQ(a1->AddChild(u"deep")->Depth(), 2);

    DataNodeRef found;
    EXPECT_EQ(root.FindChild(u"zz"), nullptr);
    EXPECT_FALSE(root.TryGetChild(u"zz", found));
    std::vector<DataNodeRef> list{a1};
    // Unlike TryGetChild, this returns true even without a match. It also empties the caller's
    // list, so the a1 put there beforehand must be gone.
    EXPECT_TRUE(root.TryGetChildren(u"zz", list));
    EXPECT_TRUE(list.empty());

    DataNode stranger(u"s");
    EXPECT_FALSE(root.RemoveChild(&stranger));
    // a1 is still held by the local reference, so the node outlives its removal and can be
    // inspected.
    EXPECT_TRUE(root.RemoveChild(a1.get()));
    EXPECT_EQ(a1->Parent(), &root);  // the removed child keeps its old parent
    EXPECT_EQ(root.FindChild(u"a"), a2);
    // The null reference is refused before the list changes, so a2 is still the only child
    // afterwards.
    EXPECT_THROW(root.AddChild(DataNodeRef{}), NullReferenceError);
    EXPECT_EQ(root.Children().size(), 1u);
}

TEST(DataNode, AttributesAndTypedReads) {
    DataNode node(u"n");
    DataNode::SetValue(node, u"i", int32_t{5});
    EXPECT_THROW(DataNode::SetValue(node, u"i", int32_t{6}), ArgumentError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"i", 0), 5);  // the first stays
    // An int64_t keeps its own type, and reading it as int32_t is a failed cast even though 7
    // would fit.
    DataNode::SetValue(node, u"big", int64_t{7});
    EXPECT_THROW(DataNode::ReadValue<int32_t>(node, u"big", 0), InvalidCastError);
    EXPECT_EQ(DataNode::ReadValue<int64_t>(node, u"big", 0), 7);
    DataNode::SetValue(node, u"short", int16_t{-3});
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"short", 0), -3);  // normalised
    // A string is the flexible case: it is parsed for a number type and returned unchanged for
    // Text.
    DataNode::SetValue(node, u"text", u"12");
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"text", 0), 12);
    EXPECT_EQ(DataNode::ReadValue<Text>(node, u"text", u""), u"12");
    DataNode::SetValue(node, u"word", u"abc");
    EXPECT_THROW(DataNode::ReadValue<int32_t>(node, u"word", 0), FormatError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"missing", 11), 11);
    // A null text pointer writes no attribute, so later reads fall back to their default.
    const Text* none = nullptr;
    DataNode::SetValue(node, u"nothing", none);
    EXPECT_FALSE(node.Attributes().Contains(u"nothing"));
    EXPECT_THROW(DataNodeValue().ToText(), NullReferenceError);
}

// A tree read back from text holds Strings, which the typed reads parse.
struct Numbers final : IDataNodeSerializable {
    int32_t a = 0;
    void Write(DataNode& n) const override { DataNode::SetValue(n, u"a", a); }
    // The default of -1 sets a missing attribute apart from a stored 0.
    void Read(DataNode& n) override { a = DataNode::ReadValue<int32_t>(n, u"a", -1); }
};

TEST(DataNode, ReadValueOfATreeReadFromText) {
    Numbers in;
    in.a = 42;
    JsonDataNodeSerializer writer;
    Text text = writer.ToText(in, u"R", false);
    Numbers out;
    JsonDataNodeSerializer reader;
    reader.FromText(text, out, u"R");
    EXPECT_EQ(out.a, 42);
    // Written as an int32_t, the attribute is a string after the trip through JSON; the read above
    // succeeded by parsing it.
    EXPECT_EQ(reader.Root().Attributes().Find(u"a")->type, DataType::String);
}

// A node read back from the JSON text.
DataNodeRef FromJson(const char16_t* text) {
    // The reader and its tree are gone when this function returns, so Keep copies the attributes
    // and takes over references to the children in a node of its own.
    struct Keep final : IDataNodeSerializable {
        DataNodeRef node = DataNode::Make(u"R");
        void Write(DataNode&) const override {}
        void Read(DataNode& n) override {
            node->Attributes() = n.Attributes();
            node->SetChildren(n.Children());
        }
    } keep;
    JsonDataNodeSerializer reader;
    reader.FromText(text, keep, u"R");
    return keep.node;
}

TEST(DataNodeValues, TypedReads) {
    DataNodeRef json = FromJson(u"{\"R\":{\"n\":7,\"t\":true,\"w\":\"abc\"}}");
    EXPECT_EQ(DataNode::ReadValue<int32_t>(*json, u"n"), 7);
    EXPECT_FALSE(DataNode::ReadValue<bool>(*json, u"n", true));  // "7" is not the true text
    EXPECT_TRUE(DataNode::ReadValue<bool>(*json, u"t", false));
    EXPECT_EQ(DataNode::ReadValue<int64_t>(*json, u"n"), 7);     // text parses as any number
    EXPECT_THROW(DataNode::ReadValue<int32_t>(*json, u"w"), FormatError);
    // A string-declared value with no parser for the type: cast as it is.
    EXPECT_THROW(DataNode::ReadValue<std::vector<Text>>(*json, u"w"), InvalidCastError);
    // There is no text parser for double either: "abc" fails as a cast here, while int32_t above
    // gives a FormatError.
    EXPECT_THROW(DataNode::ReadValue<double>(*json, u"w"), InvalidCastError);

    DataNode mem(u"m");
    DataNode::WriteValue(mem, u"u16", uint16_t{7});
    DataNode::WriteValue(mem, u"i32", int32_t{-4});
    // 3000000000 is above the int32_t maximum of 2147483647, while the 9 below fits. Together they
    // show that an unsigned value is range-checked when read as signed.
    DataNode::WriteValue(mem, u"u32", uint32_t{3000000000u});
    DataNode::WriteValue(mem, u"u32small", uint32_t{9});
    // 2^63 is one more than int64_t can hold, the smallest value that must overflow.
    DataNode::WriteValue(mem, u"u64", uint64_t{1} << 63);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(mem, u"u16"), 7);  // 16-bit values widen to Int32
    try {
        // Even the type it was written with fails, because the stored value was widened. The
        // message is compared as well, since it names the stored type and the requested one.
        DataNode::ReadValue<uint16_t>(mem, u"u16");
        ADD_FAILURE() << "no invalid cast";
    } catch (const InvalidCastError& e) {
        EXPECT_STREQ(e.what(), "Unable to cast object of type 'System.Int32' to type 'System.UInt16'.");
    }
    // Signed values are not widened on reading: an int32_t has to be read as int32_t.
    EXPECT_THROW(DataNode::ReadValue<int64_t>(mem, u"i32"), InvalidCastError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(mem, u"u32small"), 9);
    EXPECT_THROW(DataNode::ReadValue<int32_t>(mem, u"u32"), OverflowError);  // above the signed range
    EXPECT_THROW(DataNode::ReadValue<int64_t>(mem, u"u64"), OverflowError);
    // With no default given, an absent name yields the type's zero value.
    EXPECT_EQ(DataNode::ReadValue<int32_t>(mem, u"absent"), 0);
    EXPECT_TRUE(DataNode::ReadValue<bool>(mem, u"absent", true));

    // A second write of one name raises and keeps the first.
    EXPECT_THROW(DataNode::WriteValue(mem, u"i32", int32_t{5}), ArgumentError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(mem, u"i32"), -4);
    // A value declared a string that holds something else.
    mem.Attributes().TryAdd(u"odd", DataNodeValue(int32_t{1}, DataType::String));
    EXPECT_THROW(DataNode::ReadValue<int32_t>(mem, u"odd"), InvalidCastError);
}

struct Counted final : IDataNodeSerializable {
    // Counts runs of the two written constructors; the implicit copy constructor does not add to
    // it. The count is shared by all tests in the process, so a test that checks it has to reset
    // it first.
    static inline int made = 0;
    int32_t v = 0;
    Counted() { ++made; }
    explicit Counted(int32_t value) : v(value) { ++made; }
    void Write(DataNode& n) const override { DataNode::WriteValue(n, u"v", v); }
    void Read(DataNode& n) override { v = DataNode::ReadValue<int32_t>(n, u"v"); }
};

TEST(DataNodeValues, ChildrenAndLists) {
    DataNode node(u"n");
    Counted::made = 0;
    EXPECT_EQ(DataNode::ReadValue<std::shared_ptr<Counted>>(node, u"rec"), nullptr);
    EXPECT_EQ(Counted::made, 0);  // absent: nothing constructed

    // Serialisable values always add a child, even under a name in use.
    DataNode::WriteValue(node, u"rec", Counted(1));
    // A shared pointer is written like the object it points to, and the repeated name raises
    // nothing because these values become children, not attributes.
    DataNode::WriteValue(node, u"rec", std::make_shared<Counted>(2));
    DataNode::WriteValue(node, u"rec", std::shared_ptr<Counted>());  // none: nothing
    EXPECT_EQ(node.FindChildren(u"rec").size(), 2u);
    EXPECT_EQ(DataNode::ReadValue<std::shared_ptr<Counted>>(node, u"rec")->v, 1);  // the first child

    std::vector<std::shared_ptr<Counted>> three{std::make_shared<Counted>(5), std::make_shared<Counted>(6),
                                                std::make_shared<Counted>(7)};
    DataNode list(u"l");
    // Each element becomes a child with the fixed entry name, and ReadList goes by that name to
    // tell elements from other children.
    DataNode::WriteList(three, list);
    ASSERT_EQ(list.Children().size(), 3u);
    for (const DataNodeRef& entry : list.Children()) EXPECT_EQ(entry->Name(), kDataNodeEntryName);
    list.AddChild(u"other");  // not an entry: skipped
    // Starts with one element, so a read that replaced the contents would end with 3 items instead
    // of 4.
    std::vector<std::shared_ptr<Counted>> back{std::make_shared<Counted>(1)};
    DataNode::ReadList(back, list);  // appends
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[1]->v, 5);
    EXPECT_EQ(back[2]->v, 6);
    EXPECT_EQ(back[3]->v, 7);

    std::vector<int32_t>* none = nullptr;
    DataNode empty(u"e");
    DataNode::ReadList(none, empty);  // no entry: no error
    // The target is needed only once there is an entry to add, so the same null pointer that
    // passed above raises here.
    EXPECT_THROW(DataNode::ReadList(none, list), NullReferenceError);
}

TEST(DataNodeCollections, RoundTripThroughTreesAndJson) {
    // The repeated "b" and the unsorted order would expose a list that sorts or drops duplicates.
    DataNodeList<Text> names{u"b", u"a", u"b"};
    DataNodeDictionary<Text, int32_t> scores;
    // "z" goes in before "a", so a dictionary that sorted its keys would fail the order checks
    // below.
    scores.Add(u"z", 3);
    scores.Add(u"a", -1);
    EXPECT_THROW(scores.Add(u"z", 4), ArgumentError);
    DataNodeList<std::shared_ptr<Counted>> records;
    records.Add(std::make_shared<Counted>(8));

    // Writes one of each collection type under its own name. Read assigns whole collections, so
    // nothing is left over from an earlier state of the holder.
    struct Holder final : IDataNodeSerializable {
        DataNodeList<Text> names;
        DataNodeDictionary<Text, int32_t> scores;
        DataNodeList<std::shared_ptr<Counted>> records;
        void Write(DataNode& n) const override {
            DataNode::WriteValue(n, u"names", names);
            DataNode::WriteValue(n, u"scores", scores);
            DataNode::WriteValue(n, u"records", records);
        }
        void Read(DataNode& n) override {
            names = DataNode::ReadValue<DataNodeList<Text>>(n, u"names");
            scores = DataNode::ReadValue<DataNodeDictionary<Text, int32_t>>(n, u"scores");
            records = DataNode::ReadValue<DataNodeList<std::shared_ptr<Counted>>>(n, u"records");
        }
    } in;
    in.names = names;
    in.scores = scores;
    in.records = records;

    // Used for both routes. An ASSERT in a lambda leaves only the lambda, so the JSON route is
    // still tried after a failure on the tree route.
    auto check = [&](const Holder& out) {
        EXPECT_EQ(out.names.Items(), names.Items());
        ASSERT_EQ(out.scores.Count(), 2u);
        EXPECT_EQ(out.scores.Entries()[0], (std::pair<Text, int32_t>(u"z", 3)));  // insertion order kept
        EXPECT_EQ(out.scores.Entries()[1], (std::pair<Text, int32_t>(u"a", -1)));
        ASSERT_EQ(out.records.Count(), 1u);
        EXPECT_EQ(out.records[0]->v, 8);
    };
    DataNode tree(u"t");
    // Writes straight into a node with no text in between, so the scores are still integers when
    // read. On the JSON route below they arrive as strings and have to be parsed.
    in.WriteTo(tree);
    Holder fromTree;
    fromTree.ReadFrom(tree);
    check(fromTree);

    JsonDataNodeSerializer writer;
    Text text = writer.ToText(in, u"R", false);
    Holder fromJson;
    JsonDataNodeSerializer reader;
    reader.FromText(text, fromJson, u"R");
    check(fromJson);

    // A repeated key in stored data is the dictionary's argument error.
    DataNode dup(u"d");
    // Builds by hand what the dictionary cannot write itself, since Add refuses repeated keys: two
    // entries with key "k" and the values 0 and 1.
    for (int i = 0; i < 2; ++i) {
        DataNodeRef e = dup.AddChild(kDataNodeEntryName);
        DataNode::WriteValue(*e, kDataNodeKeyName, Text(u"k"));
        DataNode::WriteValue(*e, kDataNodeValueName, int32_t{i});
    }
    DataNodeDictionary<Text, int32_t> twice;
    EXPECT_THROW(twice.ReadFrom(dup), ArgumentError);
}

} // namespace
} // namespace zz::game
