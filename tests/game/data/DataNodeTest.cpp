#include <gtest/gtest.h>

#include "game/data/DataNode.h"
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
    EXPECT_EQ(root.FindChild(u"a"), a1);
    EXPECT_EQ(root.FindChildren(u"a"), (std::vector<DataNodeRef>{a1, a2}));
    EXPECT_EQ(a1->AddChild(u"deep")->Depth(), 2);

    DataNodeRef found;
    EXPECT_EQ(root.FindChild(u"zz"), nullptr);
    EXPECT_FALSE(root.TryGetChild(u"zz", found));
    std::vector<DataNodeRef> list{a1};
    EXPECT_TRUE(root.TryGetChildren(u"zz", list));
    EXPECT_TRUE(list.empty());

    DataNode stranger(u"s");
    EXPECT_FALSE(root.RemoveChild(&stranger));
    EXPECT_TRUE(root.RemoveChild(a1.get()));
    EXPECT_EQ(a1->Parent(), &root);  // the removed child keeps its old parent
    EXPECT_EQ(root.FindChild(u"a"), a2);
    EXPECT_THROW(root.AddChild(DataNodeRef{}), NullReferenceError);
    EXPECT_EQ(root.Children().size(), 1u);
}

TEST(DataNode, AttributesAndTypedReads) {
    DataNode node(u"n");
    DataNode::SetValue(node, u"i", int32_t{5});
    EXPECT_THROW(DataNode::SetValue(node, u"i", int32_t{6}), ArgumentError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"i", 0), 5);  // the first stays
    DataNode::SetValue(node, u"big", int64_t{7});
    EXPECT_THROW(DataNode::ReadValue<int32_t>(node, u"big", 0), InvalidCastError);
    EXPECT_EQ(DataNode::ReadValue<int64_t>(node, u"big", 0), 7);
    DataNode::SetValue(node, u"short", int16_t{-3});
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"short", 0), -3);  // normalised
    DataNode::SetValue(node, u"text", u"12");
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"text", 0), 12);
    EXPECT_EQ(DataNode::ReadValue<Text>(node, u"text", u""), u"12");
    DataNode::SetValue(node, u"word", u"abc");
    EXPECT_THROW(DataNode::ReadValue<int32_t>(node, u"word", 0), FormatError);
    EXPECT_EQ(DataNode::ReadValue<int32_t>(node, u"missing", 11), 11);
    const Text* none = nullptr;
    DataNode::SetValue(node, u"nothing", none);
    EXPECT_FALSE(node.Attributes().Contains(u"nothing"));
    EXPECT_THROW(DataNodeValue().ToText(), NullReferenceError);
}

// A tree read back from text holds Strings, which the typed reads parse.
struct Numbers final : IDataNodeSerializable {
    int32_t a = 0;
    void Write(DataNode& n) const override { DataNode::SetValue(n, u"a", a); }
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
    EXPECT_EQ(reader.Root().Attributes().Find(u"a")->type, DataType::String);
}

} // namespace
} // namespace zz::game
