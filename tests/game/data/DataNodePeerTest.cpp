/*
 * Exchanges 150 random trees with a Python process to check the JSON and XML serializers against
 * another implementation. Maker grows the trees, and each goes to a file as one line holding its
 * dump, its JSON and its XML. Python answers with a file of JSON and XML lines in the same order,
 * which are read back and compared with the trees kept in memory. Trees are compared through Dump,
 * which ignores nodes the writers leave out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"

extern const char* const ZZ_PYTHON3;
extern const char* const ZZ_DATANODE_PEER;
extern const char* const ZZ_XMLLINT;

namespace zz::game {
namespace {

// Stands between a finished tree and the serializers. Writing needs source to be set first and
// hands over the child nodes themselves instead of cloning them. Reading keeps a bare pointer that
// owns nothing, so the serializer has to stay in scope while readRoot is used.
struct PeerTree final : IDataNodeSerializable {
    const DataNode* source = nullptr;
    DataNode* readRoot = nullptr;
    void Write(DataNode& n) const override {
        for (const auto& [k, v] : source->Attributes().Entries()) n.Attributes().TryAdd(k, v);
        for (const DataNodeRef& c : source->Children()) n.AddChild(c);
    }
    void Read(DataNode& n) override { readRoot = &n; }
};

// Two hex digits per UTF-8 byte, so "é" gives c3a9. Tabs, newlines and quotes in a text therefore
// cannot break the line format of the exchange files. The buffer holds two digits and the
// terminating zero.
std::string Hex(TextView t) {
    std::string s = ToUtf8(t), out;
    char b[3];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// A node shows when it holds an attribute somewhere below it: the writers
// leave out nodes without attributes and children, so a node whose children
// are all empty comes back empty.
bool Shown(const DataNode& n) {
    if (n.Attributes().Count()) return true;
    for (const DataNodeRef& c : n.Children())
        if (Shown(*c)) return true;
    return false;
}

// A root "R" with attribute a=1 and one empty child gives "N52 A61=31 C( )". Values are dumped as
// text, so an integer in the original equals the string it becomes after reading. Order counts for
// both attributes and children.
std::string Dump(const DataNode& n) {
    std::string s = "N" + Hex(n.Name());
    for (const auto& [k, v] : n.Attributes().Entries()) s += " A" + Hex(k) + "=" + Hex(v.ToText());
    s += " C(";
    for (const DataNodeRef& c : n.Children())
        if (Shown(*c)) s += " " + Dump(*c);
    return s + " )";
}

// The fixed seed makes each run build the same trees. One generator serves them all, so an added
// or reordered draw changes everything after it.
struct Maker {
    std::mt19937 rng{4242};
    Text Name() {
        static const char16_t first[] = u"abcxyzABCé名ЖΩ_";
        static const char16_t rest[] = u"abcdefghij0123456789é名ЖΩ_-.";
        // The minus one keeps the literal's terminating zero out of the draw. Digits, "-" and "."
        // appear only in the second set because an XML name may not start with them.
        Text t(1, first[rng() % (std::size(first) - 1)]);
        for (int i = static_cast<int>(rng() % 6); i > 0; --i) t.push_back(rest[rng() % (std::size(rest) - 1)]);
        return t;
    }
    Text Value() {
        static const char16_t chars[] = u"abc XYZ 019 &<>\"'é名Ω😀/\\";
        Text t;
        // At least one character is drawn, because an empty text comes back from XML as an empty
        // child instead of an attribute.
        for (int i = static_cast<int>(1 + rng() % 10); i > 0; --i) t.push_back(chars[rng() % (std::size(chars) - 1)]);
        return t;
    }
    void Fill(DataNode& n, int depth) {
        // Up to three attributes are tried; TryAdd lets a repeated random name pass without
        // raising. Nodes at depth 8 get no children, which bounds the recursion.
        for (int i = static_cast<int>(rng() % 4); i > 0; --i) {
            Text name = Name();
            if (rng() % 3 == 0) n.Attributes().TryAdd(name, DataNodeValue::Of(static_cast<int32_t>(rng())));
            else n.Attributes().TryAdd(name, DataNodeValue::Of(Value()));
        }
        if (depth < 8)
            for (int i = static_cast<int>(rng() % 3); i > 0; --i) Fill(*n.AddChild(Name()), depth + 1);
    }
};

TEST(DataNodePeers, PythonJsonAndXmlReadAndWriteOurTrees) {
    Maker maker;
    std::vector<std::unique_ptr<DataNode>> trees;
    std::string in = ::testing::TempDir() + "datanode_in" + std::to_string(getpid()) + ".txt";
    std::string out = ::testing::TempDir() + "datanode_out" + std::to_string(getpid()) + ".txt";
    {
        // The inner scope closes and flushes the file before Python opens it.
        std::ofstream f(in);
        for (int i = 0; i < 150; ++i) {
            auto tree = std::make_unique<DataNode>(maker.Name());
            maker.Fill(*tree, 0);
            // Random names cannot contain "l", so this name never collides with one, which would
            // make SetValue raise.
            DataNode::SetValue(*tree, u"always", u"there");  // a root is never empty
            PeerTree source;
            source.source = tree.get();
            JsonDataNodeSerializer json;
            // Alternating the last argument sends both output styles to the peer.
            Text jtext = json.ToText(source, tree->Name(), i % 2 == 0);
            XmlDataNodeSerializer xml;
            xml.Serialize(source, tree->Name());
            f << Dump(*tree) << '\t' << Hex(jtext) << '\t' << Hex(xml.ToText()) << '\n';
            trees.push_back(std::move(tree));
        }
    }
    std::string command = std::string(ZZ_PYTHON3) + " '" + ZZ_DATANODE_PEER + "' '" + in + "' '" + out + "' '" + ZZ_XMLLINT + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream back(out);
    std::string line;
    size_t i = 0;
    auto unhex = [](const std::string& h) {
        std::string s;
        for (size_t k = 0; k + 1 < h.size(); k += 2) s.push_back(static_cast<char>(std::stoi(h.substr(k, 2), nullptr, 16)));
        return FromUtf8(s);
    };
    while (std::getline(back, line) && i < trees.size()) {
        size_t tab = line.find('\t');
        const DataNode& tree = *trees[i++];
        PeerTree fromJson;
        JsonDataNodeSerializer j;
        // Passing the tree's own name merges the outer JSON property into the root; another name
        // would leave it as a child and the dumps would differ.
        j.FromText(unhex(line.substr(0, tab)), fromJson, tree.Name());
        ASSERT_NE(fromJson.readRoot, nullptr);
        EXPECT_EQ(Dump(*fromJson.readRoot), Dump(tree)) << "tree " << i << " from Python's JSON";
        PeerTree fromXml;
        XmlDataNodeSerializer x;
        x.FromSource(unhex(line.substr(tab + 1)), fromXml, tree.Name());
        ASSERT_NE(fromXml.readRoot, nullptr);
        EXPECT_EQ(Dump(*fromXml.readRoot), Dump(tree)) << "tree " << i << " from Python's XML";
    }
    // The loop also ends when Python writes too few lines, and this check catches that.
    EXPECT_EQ(i, trees.size());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace
} // namespace zz::game
