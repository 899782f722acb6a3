// Type trees: the builder's shapes, flags, sizes and offsets; both stored
// forms written and read back (also byte-swapped); comparison; malformed
// stored trees.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/LogCapture.h"

namespace
{
// A flat copy of one node with its names resolved to text, so a test compares strings whether an
// offset points into the tree's own buffer or the common one.
struct NodeView
{
    std::string name, type;
    int depth;
    int byteSize;
    uint32_t meta;
    int isArray;
};

// Element i of the result is node i of the tree, depth first. For Sample that is the root, its
// int, bool and string, then the string's Array with size and data: indices 0 to 6.
std::vector<NodeView> View(TypeTree& tree)
{
    std::vector<NodeView> out;
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.Node();
        out.push_back({it.Name(), it.TypeName(), n.depth, n.byteSize, n.metaFlags, n.isArray});
    }
    return out;
}

// The middle field alone carries kIgnoreInMetaFiles, so a build with
// kIgnoreDebugPropertiesForIndex can be seen to number the fields around it differently.
struct Ignored
{
    int32_t a = 0, b = 0, c = 0;
    static const char* GetTypeString() { return "Ignored"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b", kIgnoreInMetaFiles);
        t.Transfer(c, "c");
    }
};

// Offsets count the terminators: "int" takes bytes 0 to 3 and "float" 4 to 9, so "string" begins
// at 10. The last name is closed by the literal's own terminator, which sizeof includes.
const char kTestCommon[] = "int\0float\0string\0m_Name\0Array\0size\0data\0char\0SInt32";
} // namespace

TEST(TypeTreeBuild, ShapesSizesAndAlignFlags)
{
    Sample s;
    TypeTree tree;
    BuildTree(s, tree);
    std::vector<NodeView> v = View(tree);
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[0].name, "Base");
    EXPECT_EQ(v[0].type, "Sample");
    EXPECT_EQ(v[0].byteSize, -1);
    // The root is not aligned itself. It records that something below it is, here the bool and the
    // array inside the string.
    EXPECT_EQ(v[0].meta, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(v[1].type, "int");
    EXPECT_EQ(v[1].byteSize, 4);
    EXPECT_EQ(v[2].name, "m_Bool");
    EXPECT_EQ(v[2].byteSize, 1);
    EXPECT_EQ(v[2].meta, kAlignBytesFlag);
    EXPECT_EQ(v[3].type, "string");
    EXPECT_EQ(v[3].meta, kAnyChildUsesAlignBytesFlag);
    EXPECT_EQ(v[4].name, "Array");
    EXPECT_EQ(v[4].isArray, 1);
    EXPECT_EQ(v[4].meta, kAlignBytesFlag | kHideInEditorMask);
    EXPECT_EQ(v[4].depth, 2);
    EXPECT_EQ(v[5].name, "size");
    EXPECT_EQ(v[5].byteSize, 4);
    EXPECT_EQ(v[6].type, "char");
    EXPECT_EQ(v[6].byteSize, 1);
    EXPECT_EQ(v[6].meta, kHideInEditorMask); // inherited from the array node, before its align

    // For direct fields the offset is the one in the C++ object. The array's size node has no
    // fixed place in that object and gives -1.
    EXPECT_EQ(TypeTreeIterator(&tree, 1).ByteOffset(), int32_t(offsetof(Sample, i)));
    EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), int32_t(offsetof(Sample, s)));
    EXPECT_EQ(TypeTreeIterator(&tree, 5).ByteOffset(), -1);
    EXPECT_EQ(FindByPath(tree.Root(), "m_Str.Array.data").Index(), 6u);
    EXPECT_TRUE(FindByPath(tree.Root(), "m_Str.nothing").IsNull());
    // Only direct children count: the last one is the string at 3, not the deeper data node at 6,
    // whose parent is the Array at 4.
    EXPECT_EQ(tree.Root().LastChild().Index(), 3u);
    EXPECT_EQ(TypeTreeIterator(&tree, 6).Parent().Index(), 4u);
}

TEST(TypeTreeBuild, ReferenceTypelessAndFieldIndices)
{
    Everything e;
    TypeTree tree;
    BuildTree(e, tree);
    TypeTreeIterator ref = FindByPath(tree.Root(), "m_Ref");
    EXPECT_STREQ(ref.TypeName(), "PPtr<Object>");
    // 4 bytes of file ID and the 8 of the SInt64 after it; fixed-size children add up.
    EXPECT_EQ(ref.Node().byteSize, 12);
    EXPECT_STREQ(ref.FirstChild().Name(), "m_FileID");
    EXPECT_STREQ(ref.LastChild().TypeName(), "SInt64");
    TypeTreeIterator blob = FindByPath(tree.Root(), "m_Blob");
    EXPECT_STREQ(blob.TypeName(), "TypelessData");
    // The typeless node is itself the array, whereas a string node holds its array as a child.
    EXPECT_TRUE(blob.Node().isArray);
    EXPECT_EQ(blob.Node().metaFlags & kAlignBytesFlag, kAlignBytesFlag);
    EXPECT_STREQ(blob.ArrayElement().TypeName(), "UInt8");
    EXPECT_EQ(tree.Root().Node().version, 2);
    EXPECT_EQ(FindByPath(tree.Root(), "m_Inners.Array.data.target").Node().metaFlags, kStrongPPtrMask);

    Ignored ig;
    TypeTree plain, excluding;
    BuildTree(ig, plain);
    BuildTree(ig, excluding, kIgnoreDebugPropertiesForIndex);
    EXPECT_EQ(plain.NodeAt(2).index, 2);
    // The flagged field gets no index and uses none up, so the field after it takes 2, the number
    // the flagged one has in the plain build.
    EXPECT_EQ(excluding.NodeAt(2).index, -1);
    EXPECT_EQ(excluding.NodeAt(3).index, 2);
}

TEST(TypeTreeStoredForms, BothFormsRoundTripPlainAndSwapped)
{
    Everything e;
    TypeTree tree;
    BuildTree(e, tree);
    // The versions span both stored forms, and each is tried in both byte orders.
    for (int version : {2, 3, 9, 10, 11, 15, 22})
        for (bool swap : {false, true})
        {
            dynamic_array<uint8_t> stored(kMemTempAlloc);
            WriteTypeTree(tree, stored, version, swap);
            stored.push_back(0xEE); // whatever follows the tree is left alone
            TypeTree back;
            const uint8_t* cursor = stored.data();
            ASSERT_TRUE(ReadTypeTree(back, cursor, stored.data() + stored.size(), version, swap)) << version;
            // The last byte is the 0xEE, so a cursor one short of the end has consumed exactly the
            // tree.
            EXPECT_EQ(cursor, stored.data() + stored.size() - 1);
            // Version 3 keeps no meta flags, so the align flags are lost.
            EXPECT_EQ(CompareTypeTrees(tree, back), version != 3) << version << swap;
            ASSERT_EQ(back.NodeCount(), tree.NodeCount());
            for (size_t i = 0; i < tree.NodeCount(); ++i)
            {
                EXPECT_EQ(back.NodeAt(i).depth, tree.NodeAt(i).depth);
                EXPECT_EQ(back.NodeAt(i).isArray, tree.NodeAt(i).isArray);
                // A version 3 tree is held to its shape alone; the index and the flags are checked
                // for the others.
                if (version != 3)
                {
                    EXPECT_EQ(back.NodeAt(i).index, tree.NodeAt(i).index);
                    EXPECT_EQ(back.NodeAt(i).metaFlags, tree.NodeAt(i).metaFlags);
                }
            }
        }
}

TEST(TypeTreeCompare, WhatCountsAsEqual)
{
    Sample s;
    TypeTree a, b;
    BuildTree(s, a);
    BuildTree(s, b);
    EXPECT_TRUE(CompareTypeTrees(a, b));
    // Index, isArray and the 0x10 flag bit take no part in the comparison. These edits stay in b,
    // so when the align flag is cleared below, that flag alone turns the result.
    b.NodeAt(2).index = 99;
    b.NodeAt(4).isArray = 0;
    b.NodeAt(1).metaFlags |= 0x10;
    EXPECT_TRUE(CompareTypeTrees(a, b));
    b.NodeAt(2).metaFlags &= ~uint32_t(kAlignBytesFlag);
    EXPECT_FALSE(CompareTypeTrees(a, b));

    // A fresh tree for each difference, so that the name, and then the version, is the one thing
    // that differs.
    TypeTree c;
    BuildTree(s, c);
    c.SetName(TypeTreeIterator(&c, 1), "m_Other");
    EXPECT_FALSE(CompareTypeTrees(a, c));
    TypeTree d;
    BuildTree(s, d);
    d.NodeAt(1).version = 2;
    EXPECT_FALSE(CompareTypeTrees(a, d));
    Ignored ig;
    TypeTree e;
    BuildTree(ig, e);
    EXPECT_FALSE(CompareTypeTrees(a, e));
}

TEST(TypeTreeStoredForms, CommonStringsAndOldTypeNames)
{
    // This has to come before the tree is built, because names are turned into offsets as nodes
    // are added, against the buffer set at that time.
    SetTypeTreeCommonStrings(kTestCommon, sizeof(kTestCommon));
    Sample s;
    TypeTree tree;
    BuildTree(s, tree);
    EXPECT_EQ(tree.NodeAt(1).typeNameOffset, kCommonStringBit | 0u);         // "int"
    EXPECT_EQ(tree.NodeAt(3).typeNameOffset, kCommonStringBit | 10u);        // "string"
    EXPECT_EQ(tree.NodeAt(1).nameOffset & kCommonStringBit, 0u);             // "m_Int" is the tree's own
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    WriteTypeTree(tree, stored, 15, false);
    TypeTree back;
    const uint8_t* cursor = stored.data();
    EXPECT_TRUE(ReadTypeTree(back, cursor, stored.data() + stored.size(), 15, false));
    EXPECT_STREQ(TypeTreeIterator(&back, 3).TypeName(), "string");

    // Old files name 32-bit integers "SInt32" and "UInt32".
    TypeTree old;
    old.SetTypeName(old.Root(), "Thing");
    old.SetName(old.Root(), "Base");
    TypeTreeIterator f = old.AddChild(old.Root());
    old.SetTypeName(f, "SInt32");
    old.SetName(f, "v");
    TypeTreeIterator g = old.AddChild(old.Root());
    old.SetTypeName(g, "UInt32");
    old.SetName(g, "w");
    dynamic_array<uint8_t> oldForm(kMemTempAlloc);
    WriteTypeTree(old, oldForm, 6, false);
    TypeTree read;
    cursor = oldForm.data();
    ASSERT_TRUE(ReadTypeTree(read, cursor, oldForm.data() + oldForm.size(), 6, false));
    EXPECT_STREQ(TypeTreeIterator(&read, 1).TypeName(), "int");
    // The replaced name is looked up among the common strings too: "int" is at offset 0 of the
    // test buffer.
    EXPECT_EQ(read.NodeAt(1).typeNameOffset, kCommonStringBit | 0u);
    EXPECT_STREQ(TypeTreeIterator(&read, 2).TypeName(), "unsigned int");

    // A stored common-string offset past the buffer is refused.
    dynamic_array<uint8_t> bad(stored);
    // The patch lands on node 1's type offset: 8 bytes of counts, 24 for the root node, then the 4
    // bytes of version, depth and isArray that open node 1. Offset 5000 is far beyond the test
    // buffer.
    uint32_t offset = kCommonStringBit | 5000u;
    std::memcpy(bad.data() + 8 + 24 + 4, &offset, 4);
    cursor = bad.data();
    EXPECT_FALSE(ReadTypeTree(back, cursor, bad.data() + bad.size(), 15, false));

    // By default the engine's own buffer.
    SetTypeTreeCommonStrings(nullptr, 0);
    TypeTree engine;
    EXPECT_EQ(engine.InternString("m_Name"), kCommonStringBit | 427u);
    // The tree's own buffer is still empty here, since the common "m_Name" took no room in it, so
    // the first private string starts at 0 without the common bit.
    EXPECT_EQ(engine.InternString("no common string"), 0u);
}

namespace
{
// The newer form by hand: nodes as (depth, isArray, typeOffset, nameOffset).
dynamic_array<uint8_t> Blob(std::vector<std::array<uint32_t, 4>> nodes, const std::string& strings,
                            uint32_t countOverride = 0)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // Shifting fixes the bytes as little-endian whatever the host is.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // A zero override means the true count, so an empty node list is how a count of zero is made.
    put32(countOverride != 0 ? countOverride : uint32_t(nodes.size()));
    put32(uint32_t(strings.size()));
    for (auto& n : nodes)
    {
        // The version 1 as two bytes, then depth and isArray as one each. With the five 32-bit
        // values after them a node takes 24 bytes.
        out.push_back(1);
        out.push_back(0);
        out.push_back(uint8_t(n[0]));
        out.push_back(uint8_t(n[1]));
        put32(n[2]);
        put32(n[3]);
        put32(uint32_t(-1));
        put32(0);
        put32(0);
    }
    for (char c : strings)
        out.push_back(uint8_t(c));
    return out;
}

bool Reads(const dynamic_array<uint8_t>& data, int version = 15)
{
    // Each call reads into a new tree, so nothing left by a refused read can affect the next.
    TypeTree tree;
    const uint8_t* cursor = data.data();
    return ReadTypeTree(tree, cursor, data.data() + data.size(), version, false);
}
} // namespace

TEST(TypeTreeStoredForms, MalformedNewerFormIsRefused)
{
    // The length is passed because the constructor would otherwise stop at the first terminator.
    // "T" is at offset 0 and "a" at 2.
    const std::string s("T\0a\0", 4);
    // The accepted case; the refused ones below each depart from it in one respect.
    EXPECT_TRUE(Reads(Blob({{0, 0, 0, 2}, {1, 0, 0, 2}}, s)));
    EXPECT_FALSE(Reads(Blob({}, s)));                                   // no root
    EXPECT_FALSE(Reads(Blob({{1, 0, 0, 2}}, s)));                       // root not at depth 0
    EXPECT_FALSE(Reads(Blob({{0, 0, 0, 2}, {2, 0, 0, 2}}, s)));         // skips a level
    EXPECT_FALSE(Reads(Blob({{0, 0, 0, 2}, {1, 0, 0, 2}, {0, 0, 0, 2}}, s))); // second root
    EXPECT_FALSE(Reads(Blob({{0, 0, 0, 4}}, s)));                       // name offset past the buffer
    EXPECT_FALSE(Reads(Blob({{0, 0, 0, 2}}, std::string("T\0ab", 4)))); // no terminator
    // 24 x 0x0AAAAAAB is 2^32 + 8, which in 32 bits looks like 8 bytes of nodes and would pass a
    // size check done in that width.
    EXPECT_FALSE(Reads(Blob({{0, 0, 0, 2}}, s, 0x0AAAAAAB)));           // 24 x count wraps 32 bits
    // The array has a single child where a size and an element are needed.
    EXPECT_FALSE(Reads(Blob({{0, 1, 0, 2}, {1, 0, 0, 2}}, s)));         // array without an element
    EXPECT_FALSE(Reads(Blob({{0, 0, kCommonStringBit | 5000u, 2}}, s))); // past the common strings
    dynamic_array<uint8_t> shortData = Blob({{0, 0, 0, 2}}, s);
    // The cut removes the last terminator while the header still promises 4 bytes of strings.
    shortData.resize_uninitialized(shortData.size() - 1);
    EXPECT_FALSE(Reads(shortData));
}

TEST(TypeTreeStoredForms, OldFormLimits)
{
    // Records with a given child count, depth first.
    auto record = [](dynamic_array<uint8_t>& out, int32_t children) {
        // Both strings are stored in place, each with its terminator, followed by six 32-bit
        // values of which the last is the child count: 30 bytes a record.
        for (char c : std::string("int\0x\0", 6))
            out.push_back(uint8_t(c));
        for (int32_t v : {4, 0, 0, 1, 0, children})
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    for (int32_t count : {5001, -1})
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        record(data, count);
        LogCapture log;
        EXPECT_FALSE(Reads(data, 9));
        EXPECT_EQ(log.Count("Fatal error while reading file. Header is invalid!"), 1u);
    }
    for (int depth : {50, 51})
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // A chain of single children ending in a leaf, so the leaf lies at the given depth: 50 is
        // accepted and 51 refused.
        for (int i = 0; i < depth; ++i)
            record(data, 1);
        record(data, 0);
        LogCapture log;
        EXPECT_EQ(Reads(data, 9), depth == 50) << depth;
        // One message for the whole refused tree, not one for each level the failure passes on its
        // way out.
        EXPECT_EQ(log.Count("Fatal error while reading file. Header is invalid!"), depth == 50 ? 0u : 1u);
    }
    dynamic_array<uint8_t> truncated(kMemTempAlloc);
    // The root announces two children but the data ends after the first.
    record(truncated, 2);
    record(truncated, 0);
    EXPECT_FALSE(Reads(truncated, 9));
}
