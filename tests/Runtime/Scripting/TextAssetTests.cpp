// TextAsset's stored form, and the converting string read's per-element path.

#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Scripting/ManagedWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

using TextAssetTest = ManagedWorld;

namespace
{
// Serializes data as a root object named by its own GetTypeString. CompleteWriting has to come
// last: it cuts the buffer to the bytes really written, and the tests pass bytes.size() on as the
// length of the readable range.
template <class T> void WriteStructToBuffer(T& data, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(data, T::GetTypeString());
    writer.GetCachedWriter().CompleteWriting();
}
// Data written by a layout with the name and the script only.
struct OlderTextAsset
{
    // The field names match those of TextAsset, which is how the converting reader pairs the
    // stored values with the current ones.
    CoreString name, script;
    static const char* GetTypeString() { return "TextAsset"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(script, "m_Script");
    }
};
} // namespace

TEST_F(TextAssetTest, ContentWithZeroBytesSurvivesEveryBackend)
{
    TextAsset* asset = NewTestObject<TextAsset>();
    // The explicit length 3 below is what keeps the content whole; taken as a C string it would
    // end after the 'a'.
    const char bytes[] = {'a', 0, 'b'};
    EXPECT_TRUE(asset->SetScript(CoreString(bytes, 3)));
    // A path of whole 4-byte words: the converting reader's end is where its
    // last read stopped, before any padding.
    asset->SetPathName(CoreString("Assets/Data/tables.bytes"));
    // The path has 24 characters, six whole words. The lambda checks each copy read back, and the
    // size is asserted first because the element checks index into the script.
    ExpectObjectRoundTrips<TextAsset>(*asset,
                                      [](TextAsset& copy, RoundTripReader)
                                      {
                                          ASSERT_EQ(copy.GetScript().size(), 3u);
                                          EXPECT_EQ(copy.GetScript()[1], 0);
                                          EXPECT_EQ(copy.GetScript()[2], 'b');
                                          EXPECT_EQ(copy.GetPathName(), "Assets/Data/tables.bytes");
                                      });
}

TEST_F(TextAssetTest, RegistrationAndStoredFormFlags)
{
    const TypeRecord* type = TypeRegistry::FindTypeByName("TextAsset");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->persistentId, 49);
    // The base type matters for the layout too: the tree checked below starts with m_Name, ahead
    // of the script and the path.
    EXPECT_EQ(type->baseType, TypeOf<NamedObject>());

    TextAsset* asset = NewTestObject<TextAsset>();
    TypeTree tree;
    BuildTypeTree(*asset, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "TextAsset");
    TypeTreeIterator name = root.FirstChild();
    EXPECT_STREQ(name.Name(), "m_Name");
    TypeTreeIterator script = name.NextSibling();
    EXPECT_STREQ(script.Name(), "m_Script");
    EXPECT_STREQ(script.TypeName(), "string");
    // Masking and comparing with the same value requires both bits to be set; testing for a
    // nonzero result would pass with just one of them. Other flags on the node are ignored.
    EXPECT_EQ(script.Node().metaFlags & 0x4000001u, 0x4000001u);
    EXPECT_STREQ(script.FirstChild().ArrayElement().TypeName(), "char");
    TypeTreeIterator path = script.NextSibling();
    EXPECT_STREQ(path.Name(), "m_PathName");
    EXPECT_EQ(path.Node().metaFlags & 1u, 1u);
    EXPECT_EQ(asset->GetScriptClassNameOrEmpty(), "");
}

TEST_F(TextAssetTest, ConvertingReadWithoutPathNameLeavesItEmpty)
{
    OlderTextAsset older{CoreString("table"), CoreString("1,2,3")};
    // Tree and bytes must come from the same struct, since the reader finds its way through the
    // bytes by the tree. Here neither has an m_PathName, so the field keeps the value the new
    // object started with.
    TypeTree tree;
    BuildTypeTreeOf(older, "TextAsset", tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteStructToBuffer(older, bytes);

    TextAsset* asset = NewTestObject<TextAsset>();
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
    asset->VirtualRedirectTransfer(transfer);
    // The reader may stop before the end of the buffer but must not have moved past it.
    EXPECT_LE(transfer.End(), bytes.size());
    EXPECT_STREQ(asset->GetName(), "table");
    EXPECT_EQ(asset->GetScript(), "1,2,3");
    EXPECT_EQ(asset->GetPathName(), "");
}

namespace
{
// A string field whose stored characters are 32-bit integers: an older
// layout the converter narrows, one element at a time.
struct WideString
{
    dynamic_array<int32_t> chars{kMemTempAlloc};
    // Reporting "string" lets the field pair up with a CoreString by type name, so that the
    // element type is the one difference left to convert.
    static const char* GetTypeString() { return "string"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.TransferSTLStyleArray(chars);
        transfer.Align();
    }
};
struct StoredWide
{
    WideString text;
    static const char* GetTypeString() { return "Holder"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(text, "text"); }
};
// Has the same root type and field name as StoredWide, so the two layouts differ only inside the
// string.
struct ReadNarrow
{
    CoreString text;
    static const char* GetTypeString() { return "Holder"; }
    template <class TF> void Transfer(TF& transfer) { transfer.Transfer(text, "text"); }
};
// Converts one element: reads the stored 32-bit integer at the reader's current position and keeps
// its low byte, so 104 becomes 'h'. Exactly one byte is written, because data points at a single
// char within the string and a wider store would run over its neighbours.
bool NarrowIntToChar(void* data, ConvertingReadTransfer& transfer)
{
    int32_t stored = 0;
    transfer.ReadAtCurrent(stored);
    char c = char(stored);
    std::memcpy(data, &c, 1);
    return true;
}
} // namespace

TEST_F(TextAssetTest, ConvertingStringReadTakesStoredElementsOneByOne)
{
    // The conversion table outlives the test, so a repeated run in the same process finds the
    // entry and does not add it again.
    if (FindConversion("int", "char") == nullptr)
        RegisterConversion("int", "char", &NarrowIntToChar);
    StoredWide stored;
    // The three characters are stored as the integers 104, 105 and 33, twelve bytes instead of
    // three.
    for (char c : std::string("hi!"))
        stored.text.chars.push_back(int32_t(c));
    TypeTree tree;
    BuildTypeTreeOf(stored, "Holder", tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteStructToBuffer(stored, bytes);

    ReadNarrow read;
    // The old content is longer than the new one on purpose: a read that overwrote elements
    // without resizing would leave "hi! text".
    read.text = CoreString("old text");
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree.Root(), 0);
    transfer.TransferRoot(read, "Holder");
    EXPECT_EQ(read.text, "hi!");
}
