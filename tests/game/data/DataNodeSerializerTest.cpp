/*
 * Pins down what the JSON and XML serializers write, read and refuse. TreeObject supplies a tree
 * through a callback when written and keeps the root it is handed when read, so the tests can look
 * straight at the nodes. Both formats store scalar values as attributes and objects as children,
 * and whatever is read back is text. A serializer keeps its output between calls, so the writing
 * tests mostly take a new one for each text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"

namespace zz::game {
namespace {

// Writes a tree given by a builder; reads by keeping the root it was given.
struct TreeObject final : IDataNodeSerializable {
    // May stay unset: the root is then left without attributes and children, which is how the
    // tests get an empty tree.
    std::function<void(DataNode&)> build;
    // Stays null until Read runs, which lets a test see that a failed parse never reached the
    // object.
    DataNode* readRoot = nullptr;
    void Write(DataNode& n) const override {
        if (build) build(n);
    }
    void Read(DataNode& n) override { readRoot = &n; }
};

// The smallest tree with both parts: attribute a=1 on the root, and a child C with attribute
// b="x".
void BuildR(DataNode& r) {
    DataNode::SetValue(r, u"a", int32_t{1});
    DataNodeRef c = r.AddChild(u"C");
    DataNode::SetValue(*c, u"b", u"x");
}

TEST(JsonDataNodeSerializer, WritesAttributesThenChildren) {
    TreeObject o;
    o.build = BuildR;
    JsonDataNodeSerializer s;
    EXPECT_EQ(s.ToText(o, u"R", false), u"{\"R\":{\"a\":1,\"C\":{\"b\":\"x\"}}}");
    // The buffer only grows: a second text follows the first.
    JsonDataNodeSerializer twice;
    Text first = twice.ToText(o, u"R", false);
    TreeObject empty;
    Text both = twice.ToText(empty, u"Q", false);
    // Only the prefix is compared, since what matters is that the first text stays untouched in
    // front of the second.
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_GT(both.size(), first.size());
}

TEST(JsonDataNodeSerializer, ValueKindsAndEmptyNodes) {
    TreeObject o;
    o.build = [](DataNode& r) {
        // A float has to be written with float precision: widened to double first, 0.1f would
        // print as 0.10000000149...
        DataNode::SetValue(r, u"f", 0.1f);
        DataNode::SetValue(r, u"d", 0.25);
        DataNode::SetValue(r, u"u16", uint16_t{7});
        DataNode::SetValue(r, u"u32", uint32_t{4000000000u});
        // The largest 64-bit value, 2^64 - 1. A detour through double or a signed integer would
        // change its digits.
        DataNode::SetValue(r, u"u64", uint64_t{18446744073709551615ull});
        DataNode::SetValue(r, u"t", true);
        DataNode::SetValue(r, u"list", std::make_shared<std::vector<DataNodeValue>>(
                                           std::vector<DataNodeValue>{DataNodeValue::Of(int32_t{1}), DataNodeValue::Of(Text(u"é"))}));
        r.AddChild(u"empty");  // no attributes, no children: left out
    };
    JsonDataNodeSerializer s;
    EXPECT_EQ(s.ToText(o, u"R", false),
              u"{\"R\":{\"f\":0.1,\"d\":0.25,\"u16\":7,\"u32\":4000000000,\"u64\":18446744073709551615,\"t\":true,\"list\":[1,\"é\"]}}");
    TreeObject none;
    JsonDataNodeSerializer e;
    // An empty root is left out like any other empty node, so not even its name is written.
    EXPECT_EQ(e.ToText(none, u"R", false), u"{}");
}

TEST(JsonDataNodeSerializer, UnsupportedValuesAndDepth) {
    TreeObject o;
    o.build = [](DataNode& r) {
        DataNode::SetValue(r, u"ok", int32_t{1});
        // A node can hold a vector, but the JSON writer has no form for it and raises instead of
        // skipping the value.
        DataNode::SetValue(r, u"v", ZazavEngine::Vector3{1, 2, 3});
    };
    JsonDataNodeSerializer s;
    EXPECT_THROW(s.ToText(o, u"R", false), NotSupportedError);
    TreeObject deep;
    deep.build = [](DataNode& r) {
        DataNode* at = &r;
        // 300 levels are over the writer's depth limit. The attribute at the bottom matters:
        // without it the whole chain would count as empty.
        for (int i = 0; i < 300; ++i) at = at->AddChild(u"d").get();
        DataNode::SetValue(*at, u"x", int32_t{1});
    };
    JsonDataNodeSerializer d;
    EXPECT_THROW(d.ToText(deep, u"R", false), NotSupportedError);
    TreeObject nan;
    // JSON has no notation for NaN, so the writer must refuse it.
    nan.build = [](DataNode& r) { DataNode::SetValue(r, u"n", std::nanf("")); };
    JsonDataNodeSerializer n;
    EXPECT_THROW(n.ToText(nan, u"R", false), NotSupportedError);
}

TEST(JsonDataNodeSerializer, ReadsIntoTheRootOrAChild) {
    const Text text = u"{\"R\":{\"a\":1,\"C\":{\"b\":\"x\"}}}";
    TreeObject into;
    JsonDataNodeSerializer r;
    // The given name equals the outer property, so that property's content lands directly in the
    // root.
    r.FromText(text, into, u"R");
    ASSERT_NE(into.readRoot, nullptr);
    const DataNodeValue* a = into.readRoot->Attributes().Find(u"a");
    ASSERT_NE(a, nullptr);
    // The reader keeps no number type: the 1 in the text becomes the string "1", and typed reads
    // have to parse it later.
    EXPECT_EQ(std::get<Text>(a->value), u"1");
    EXPECT_EQ(a->type, DataType::String);
    DataNodeRef c = into.readRoot->FindChild(u"C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::get<Text>(c->Attributes().Find(u"b")->value), u"x");

    TreeObject other;
    JsonDataNodeSerializer s;
    // With a name that does not match, R is an ordinary child of the root, and the root itself
    // gets no attributes.
    s.FromText(text, other, u"S");
    DataNodeRef nested = other.readRoot->FindChild(u"R");
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(nested->FindChild(u"C"), nullptr);
    EXPECT_EQ(other.readRoot->Attributes().Count(), 0u);

    // Only the outer property merges: a child named like the root stays a child.
    TreeObject same;
    JsonDataNodeSerializer t;
    t.FromText(u"{\"R\":{\"a\":1,\"R\":{\"b\":2}}}", same, u"R");
    EXPECT_TRUE(same.readRoot->Attributes().Contains(u"a"));
    EXPECT_FALSE(same.readRoot->Attributes().Contains(u"b"));
    ASSERT_NE(same.readRoot->FindChild(u"R"), nullptr);
    EXPECT_TRUE(same.readRoot->FindChild(u"R")->Attributes().Contains(u"b"));
}

TEST(JsonDataNodeSerializer, ReadingEdgeCases) {
    TreeObject o;
    JsonDataNodeSerializer nulls;
    // Null leaves no attribute at all, and false becomes "False" with a capital. 1.50 comes back
    // as "1.5", so a number is parsed and formatted anew instead of being copied from the source.
    nulls.FromText(u"{\"R\":{\"n\":null,\"b\":false,\"d\":1.50,\"arr\":[{\"x\":1}]}}", o, u"R");
    EXPECT_FALSE(o.readRoot->Attributes().Contains(u"n"));
    EXPECT_EQ(std::get<Text>(o.readRoot->Attributes().Find(u"b")->value), u"False");
    EXPECT_EQ(std::get<Text>(o.readRoot->Attributes().Find(u"d")->value), u"1.5");
    DataNodeRef arr = o.readRoot->FindChild(u"arr");
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->Children().size(), 1u);
    EXPECT_EQ(arr->Children()[0]->Name(), u"");  // object elements: children with the empty name

    TreeObject dup;
    JsonDataNodeSerializer two;
    // Array elements have no names of their own, so 1 and 2 both claim the empty attribute name,
    // and the second one raises.
    EXPECT_THROW(two.FromText(u"{\"R\":{\"arr\":[1,2]}}", dup, u"R"), ArgumentError);
    EXPECT_EQ(dup.readRoot, nullptr);  // the object's read does not run

    TreeObject bad;
    JsonDataNodeSerializer broken;
    EXPECT_THROW(broken.FromText(u"{\"R\":{\"a\":", bad, u"R"), FormatError);
    // The 300 nested objects and the outer one are closed by 301 braces, so the text is well
    // formed and only its depth can be the reason for the error.
    Text deep = u"{\"R\":";
    for (int i = 0; i < 300; ++i) deep += u"{\"d\":";
    deep += u"1";
    for (int i = 0; i < 301; ++i) deep += u"}";
    JsonDataNodeSerializer deepReader;
    EXPECT_THROW(deepReader.FromText(deep, bad, u"R"), FormatError);
}

TEST(JsonDataNodeSerializer, FilesInUtf8WithOrWithoutByteOrderMark) {
    // The process id keeps test processes running at the same time from sharing a file.
    std::string path = ::testing::TempDir() + "datanode" + std::to_string(getpid()) + ".json";
    TreeObject o;
    o.build = [](DataNode& r) { DataNode::SetValue(r, u"名", u"値"); };
    JsonDataNodeSerializer w;
    w.SaveToFile(path, o, u"R", true);
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(bytes.find("\xE5\x90\x8D"), std::string::npos);
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is loaded. The same content now starts with a byte order mark, which the reader must
    // skip.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" << bytes;
    TreeObject back;
    JsonDataNodeSerializer r;
    r.LoadFromFile(path, back, u"R");
    EXPECT_EQ(std::get<Text>(back.readRoot->Attributes().Find(u"名")->value), u"値");
    std::remove(path.c_str());
    EXPECT_THROW(r.LoadFromFile(path, back, u"R"), IOError);
}

TEST(XmlDataNodeSerializer, RoundTripEmptyTextsAndSafety) {
    TreeObject o;
    o.build = [](DataNode& r) {
        BuildR(r);
        DataNode::SetValue(r, u"empty", u"");
        DataNode::SetValue(r, u"flag", true);
    };
    XmlDataNodeSerializer w;
    w.Serialize(o, u"R");
    Text xml = w.ToText();
    EXPECT_NE(xml.find(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"), Text::npos);
    TreeObject back;
    XmlDataNodeSerializer r;
    // Unlike in JSON, the name passed here has no say: the document's root element is R, yet its
    // content still goes straight into the root.
    r.FromSource(xml, back, u"Ignored");
    EXPECT_EQ(std::get<Text>(back.readRoot->Attributes().Find(u"a")->value), u"1");
    // XML carries booleans as the same "True" text that the JSON reader produces.
    EXPECT_EQ(std::get<Text>(back.readRoot->Attributes().Find(u"flag")->value), u"True");
    EXPECT_FALSE(back.readRoot->Attributes().Contains(u"empty"));
    EXPECT_NE(back.readRoot->FindChild(u"empty"), nullptr);  // an empty text comes back as an empty child
    EXPECT_NE(back.readRoot->FindChild(u"C"), nullptr);

    // Neither entities nor external references are expanded or fetched.
    const Text hostile =
        u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"boom\"><!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        u"<r><a>&e;</a><b>&x;</b><c>plain</c></r>";
    // An entity left unexpanded gives its element no text, so a and b yield no attribute. The
    // value of c shows that reading went on past them instead of stopping at the document type.
    TreeObject h;
    XmlDataNodeSerializer hr;
    hr.FromSource(hostile, h, u"R");
    EXPECT_FALSE(h.readRoot->Attributes().Contains(u"a"));
    EXPECT_FALSE(h.readRoot->Attributes().Contains(u"b"));
    EXPECT_EQ(std::get<Text>(h.readRoot->Attributes().Find(u"c")->value), u"plain");

    TreeObject badName;
    // Attribute names become element names in XML, where a space is not allowed. The writer raises
    // instead of altering the name, which could not be undone on reading.
    badName.build = [](DataNode& r) { DataNode::SetValue(r, u"not a name", int32_t{1}); };
    XmlDataNodeSerializer bn;
    EXPECT_THROW(bn.Serialize(badName, u"R"), NotSupportedError);
    TreeObject control;
    // XML 1.0 cannot hold U+0001 even as a character reference, so no escaping would help.
    control.build = [](DataNode& r) { DataNode::SetValue(r, u"c", u"a\u0001b"); };
    XmlDataNodeSerializer cw;
    EXPECT_THROW(cw.Serialize(control, u"R"), NotSupportedError);
    XmlDataNodeSerializer bad;
    // The closing tag does not match the open element, and the parser's failure is reported as a
    // FormatError, the same type the JSON reader uses.
    EXPECT_THROW(bad.FromSource(u"<r><unclosed></r>", h, u"R"), FormatError);
}

} // namespace
} // namespace zz::game
