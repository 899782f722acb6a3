// Converting reads through a stored type tree: identity, byte-swapped files,
// reordered, renamed, retyped, missing and extra fields, arrays, versions and
// corrupt counts.

#include <gtest/gtest.h>

#include "Runtime/Serialize/ScalarConverters.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/LogCapture.h"

namespace
{
// Checks that an object can be read from bytes whose layout is described by a stored type tree,
// even when the reading type differs from the writing one. Store writes an object and builds its
// tree, some tests then alter the bytes or the tree, and ReadConverted reads the result into a
// second object. Pairs of structs share a type name but differ in field order, field types or
// field set, so each pair stands for two layouts of one class. The members of the reading types
// start at values unlike the stored ones in most tests, so a field that was not read shows up.
// Converters have to be registered before a read that changes a type.
struct Stored
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    TypeTree tree;
};

// Bytes and tree come from the same object, so they describe the same layout. The parameter is a
// non-const reference because the Transfer methods of the structs here are not const, even for
// writing.
template <class T>
Stored Store(T& data)
{
    Stored s;
    s.bytes = WriteToBytes(data);
    BuildTree(data, s.tree);
    return s;
}

// Runs one whole read: the root is transferred under typeName, which defaults to the name T
// reports, and the result is whatever End returns. For an unchanged layout that equals the number
// of stored bytes. The reader works on stored.bytes, so stored must stay alive during the call.
template <class T>
uint64_t ReadConverted(T& data, Stored& stored, uint32_t flags = 0, const char* typeName = T::GetTypeString())
{
    MemoryCacheReader source(stored.bytes);
    ConvertingReadTransfer transfer(source, 0, stored.bytes.size(), stored.tree.Root(), flags);
    transfer.TransferRoot(data, typeName);
    return transfer.End();
}

// Reports the name "Sample" so that the root matches the stored one, and asks for the fields last
// to first. Each lookup after the first therefore has to go backwards in the stored data.
struct SampleReversed
{
    int32_t i = -1;
    bool b = false;
    std::string s = "unset";
    static const char* GetTypeString() { return "Sample"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(s, "m_Str");
        t.Transfer(b, "m_Bool");
        t.Transfer(i, "m_Int");
    }
};

// Version 1 of a class, and version 2 with a renamed, a retyped, a removed
// and an added field.
struct RenderSettingsV1
{
    float ambient = 0.25f;
    // Strings of different lengths, so whatever is read after this field can only be located by
    // walking over its actual contents, not by a fixed offset.
    std::vector<std::string> removed{"x", "yy", "zzz"};
    int32_t count = 7;
    float fog = 2.0f;
    int32_t mode = 3;
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(ambient, "m_Ambient");
        t.Transfer(removed, "m_Removed");
        t.Transfer(count, "m_Count");
        t.Transfer(fog, "m_Fog");
        t.Transfer(mode, "m_Mode");
    }
};

struct RenderSettingsV2
{
    float ambientLight = -1;
    float count = -1;   // was an int
    int32_t fog = -1;   // was a float: no converter
    int32_t added = 99; // not stored
    int16_t mode = -1;  // was an int
    bool oldVersion = false;
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(2);
        // RenderSettingsV1 never calls SetVersion, and its data is expected to count as version 1,
        // so this is true when reading it.
        oldVersion = t.IsVersionSmallerOrEqual(1);
        t.Transfer(ambientLight, "m_AmbientLight");
        t.Transfer(count, "m_Count");
        t.Transfer(fog, "m_Fog");
        t.Transfer(added, "m_Added");
        t.Transfer(mode, "m_Mode");
    }
};

struct Camera
{
    float ambientLight = -1;
    static const char* GetTypeString() { return "Camera"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(ambientLight, "m_AmbientLight");
    }
};

// Writes two variable-sized arrays ahead of m_Tail, so the position of m_Tail depends on the data
// in both.
struct Names
{
    std::vector<std::string> before{"skip", "me", "please"};
    std::vector<Inner> inners;
    int32_t tail = 5;
    static const char* GetTypeString() { return "Names"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(before, "m_Before");
        t.Transfer(inners, "m_Inners");
        t.Transfer(tail, "m_Tail");
    }
};
// Reads the data of Names without asking for m_Before, and asks for m_Tail before m_Inners. The
// reader must first skip both arrays to reach the tail, then return to the second one.
struct OnlySome
{
    std::vector<Inner> inners;
    int32_t tail = 0;
    static const char* GetTypeString() { return "Names"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(tail, "m_Tail");
        t.Transfer(inners, "m_Inners");
    }
};

class ConvertingRead : public testing::Test
{
protected:
    // Runs before each test. TearDown drops the converters but not the renames, so the rename
    // registration is repeated for each test run in the same process.
    void SetUp() override
    {
        RegisterScalarConverters();
        RegisterEngineFieldRenames();
    }
    void TearDown() override { ClearScalarConverters(); }
};
} // namespace

TEST_F(ConvertingRead, SameLayoutReadsEverythingPlainAndSwapped)
{
    Everything original = MakeEverything();
    Stored stored = Store(original);
    Everything read;
    EXPECT_EQ(ReadConverted(read, stored), stored.bytes.size());
    EXPECT_TRUE(read == original);

    Stored swapped;
    BuildTree(original, swapped.tree);
    // The tree tells the swap how wide each value is; the bytes alone would not. The swapped copy
    // is then read with kSwapEndianess and must give back the original values.
    swapped.bytes = SwapStreamByTree(swapped.tree, stored.bytes);
    Everything fromSwapped;
    ReadConverted(fromSwapped, swapped, kSwapEndianess);
    EXPECT_TRUE(fromSwapped == original);
}

TEST_F(ConvertingRead, FieldsRequestedInReverseOrder)
{
    Sample s{123, true, "text"};
    Stored stored = Store(s);
    SampleReversed r;
    ReadConverted(r, stored);
    EXPECT_EQ(r.i, 123);
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.s, "text");
}

TEST_F(ConvertingRead, RenamedRetypedRemovedAndAddedFields)
{
    RenderSettingsV1 v1;
    Stored stored = Store(v1);
    RenderSettingsV2 v2;
    LogCapture log;
    ReadConverted(v2, stored);
    EXPECT_EQ(v2.ambientLight, 0.25f); // found under its old name
    EXPECT_EQ(v2.count, 7.0f);         // "int" to "float"
    EXPECT_EQ(v2.fog, -1);             // "float" to "int": no converter, unchanged
    EXPECT_EQ(v2.added, 99);           // absent: keeps its value
    EXPECT_EQ(v2.mode, 3);             // "int" to "SInt16"
    EXPECT_TRUE(v2.oldVersion);
    // None of the differences above is an error: a rename, a conversion, a missing converter and
    // an absent field all pass without a log entry.
    EXPECT_EQ(log.Entries().size(), 0u);

    // The rename belongs to its class only.
    Camera camera;
    // The stored root is still named "RenderSettings" here, so the stored name alone does not
    // bring the rename into effect. This read comes after the check for an empty log because a
    // root name mismatch is logged.
    ReadConverted(camera, stored, 0, "Camera");
    EXPECT_EQ(camera.ambientLight, -1.0f);
}

TEST_F(ConvertingRead, BeginFieldResults)
{
    Sample s{5, true, "ab"};
    Stored stored = Store(s);
    MemoryCacheReader source(stored.bytes);
    ConvertingReadTransfer t(source, 0, stored.bytes.size(), stored.tree.Root(), 0);
    // The calls below pin down the results of BeginField: positive when the field is found with an
    // accepted type, -1 when it is found with another type, 0 when it is absent. The root has to
    // be opened first and stays open until the last EndField.
    EXPECT_EQ(t.BeginField("Base", "Sample", nullptr, 0), 1);
    ConversionFunction* conversion = nullptr;
    EXPECT_EQ(t.BeginField("m_Int", "int", &conversion, 0), 2);
    EXPECT_EQ(t.GetCurrentPosition(), 0u);
    t.EndField();
    EXPECT_EQ(t.BeginField("m_Bool", "bool", &conversion, 0), 1); // aligned after it
    // m_Int takes bytes 0 to 3, so m_Bool starts at 4. It is one byte long, but the alignment
    // after it moves m_Str to 8 instead of 5.
    EXPECT_EQ(t.GetCurrentPosition(), 4u);
    t.EndField();
    EXPECT_EQ(t.BeginField("m_Str", "string", &conversion, 0), 1);
    EXPECT_EQ(t.GetCurrentPosition(), 8u);
    t.EndField();
    // Goes back to a field already visited, now asking for another type. The result is -1 with the
    // registered converter handed out; for "string" to "float" below it is -1 with a null
    // converter. Both cases still need an EndField.
    EXPECT_EQ(t.BeginField("m_Int", "float", &conversion, 0), -1);
    EXPECT_EQ(conversion, FindConversion("int", "float"));
    EXPECT_NE(conversion, nullptr);
    t.EndField();
    EXPECT_EQ(t.BeginField("m_Str", "float", &conversion, 0), -1);
    EXPECT_EQ(conversion, nullptr);
    t.EndField();
    EXPECT_EQ(t.BeginField("m_Str", "whatever", &conversion, ConvertingReadTransfer::kAnyStoredTypeName), 1);
    t.EndField();
    // A result of 0 opens nothing, so this call has no EndField of its own and the next one closes
    // the root.
    EXPECT_EQ(t.BeginField("m_Missing", "int", &conversion, 0), 0);
    t.EndField(); // the root
    t.End();
}

TEST_F(ConvertingRead, RootNameMismatchIsLoggedAndReadGoesOn)
{
    Sample s{5, true, "ab"};
    Stored stored = Store(s);
    stored.tree.SetName(stored.tree.Root(), "Other");
    LogCapture log;
    Sample r;
    ReadConverted(r, stored);
    EXPECT_EQ(log.Count("name != m_OldBaseType.Name ()"), 1u);
    EXPECT_EQ(r.s, "ab");
}

TEST_F(ConvertingRead, ArraysOfVariableElementsAndSkippedArrays)
{
    Names n;
    // The string length cycles through 0 to 4, so elements differ in stored size and the array
    // cannot be skipped by multiplying its count by one element size.
    for (int i = 0; i < 20; ++i)
        n.inners.push_back({float(i), float(-i), std::string(size_t(i % 5), 'q'), {i}});
    n.tail = 1234;
    Stored stored = Store(n);

    OnlySome r;
    ReadConverted(r, stored);
    EXPECT_EQ(r.tail, 1234);
    EXPECT_EQ(r.inners, n.inners);
}

TEST_F(ConvertingRead, CorruptCountIsReportedNotFollowed)
{
    Everything e = MakeEverything();
    Stored stored = Store(e);
    // The count of m_Names: past m_Name and m_Ints.
    size_t at = 44 + (4 + 12) + (4 + 16);
    int32_t stored32;
    std::memcpy(&stored32, stored.bytes.data() + at, 4);
    // Stops the test if the computed offset, 44 + 16 + 20 = 80, no longer lands on the count.
    // Without it, a change to the layout of Everything would make the patch below hit unrelated
    // bytes.
    ASSERT_EQ(stored32, 3);
    // Still positive as a signed 32-bit number, so a check for negative counts alone would not
    // catch it.
    int32_t huge = 0x7FFFFFF0;
    std::memcpy(stored.bytes.data() + at, &huge, 4);
    LogCapture log;
    Everything r;
    ReadConverted(r, stored);
    EXPECT_TRUE(log.Contains("is corrupted!"));
    EXPECT_TRUE(r.names.empty());
    EXPECT_EQ(r.name, e.name);
}

namespace
{
struct WithStreaming
{
    int32_t before = 0;
    StreamingInfo info;
    static const char* GetTypeString() { return "WithStreaming"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(before, "before");
        t.Transfer(info, "m_StreamData");
    }
};

// An older layout: another type name for the structure, a 16-bit offset.
struct OldStreaming
{
    uint16_t offset = 0;
    uint32_t size = 0;
    std::string path;
    static const char* GetTypeString() { return "StreamedData"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(offset, "offset");
        t.Transfer(size, "size");
        t.Transfer(path, "path");
    }
};
// Has the root name and field names of WithStreaming, so only the nested structure differs: its
// type name and the width of its offset.
struct WithOldStreaming
{
    int32_t before = 0;
    OldStreaming info;
    static const char* GetTypeString() { return "WithStreaming"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(before, "before");
        t.Transfer(info, "m_StreamData");
    }
};
} // namespace

TEST_F(ConvertingRead, StreamingInfoUnderAnyStoredTypeName)
{
    WithStreaming w;
    w.before = 3;
    w.info = {100, 2000, "archive:/CAB-x.resS"};
    dynamic_array<uint8_t> bytes = WriteToBytes(w);
    // One int, offset, size, the string's length, then its 19 characters padded to 20.
    EXPECT_EQ(bytes.size(), 4u + 4 + 4 + 4 + 20);

    WithOldStreaming old;
    old.before = 1;
    // 513 is 0x0201, two different non-zero bytes, so a lost or swapped byte in the widening to 32
    // bits would change the result.
    old.info = {513, 77, "res"};
    Stored stored = Store(old);
    WithStreaming read;
    ReadConverted(read, stored);
    EXPECT_EQ(read.before, 1);
    EXPECT_EQ(read.info.offset, 513u); // "UInt16" to "unsigned int"
    EXPECT_EQ(read.info.size, 77u);
    EXPECT_EQ(read.info.path, "res");
}

namespace
{
// Arrays nested forty deep: both stacks outgrow their first storage.
template <int N>
struct Nest
{
    int32_t a = 0;
    std::vector<Nest<N - 1>> inner;
    static const char* GetTypeString() { return "Nest"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(inner, "inner");
    }
};
// Ends the recursion of the template; it has no inner array, which is why Fill and Deepest test N
// with if constexpr before touching one.
template <>
struct Nest<0>
{
    int32_t a = 0;
    static const char* GetTypeString() { return "Nest"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
    }
};

template <int N>
void Fill(Nest<N>& n)
{
    n.a = N;
    if constexpr (N > 0)
    {
        n.inner.resize(1);
        Fill(n.inner[0]);
    }
}
// Gives -1 if an array on the way down came back empty. The 1000 marks that the innermost level
// was reached: its own value is 0, so a full read of Nest<40> gives 1000.
template <int N>
int Deepest(const Nest<N>& n)
{
    if constexpr (N > 0)
        return n.inner.empty() ? -1 : Deepest(n.inner[0]);
    else
        return n.a + 1000;
}
} // namespace

TEST_F(ConvertingRead, DeeplyNestedArrays)
{
    Nest<40> n;
    Fill(n);
    Stored stored = Store(n);
    Nest<40> r;
    ReadConverted(r, stored);
    EXPECT_EQ(r.a, 40);
    EXPECT_EQ(Deepest(r), 1000);
}

namespace
{
struct TwoFlags
{
    bool a = false;
    uint8_t raw = 0;
    static const char* GetTypeString() { return "TwoFlags"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(raw, "raw");
    }
};
// Reads the data of TwoFlags under the same names. The field a is a bool on both sides and needs
// no conversion, while raw was stored as uint8_t and goes through one.
struct TwoBools
{
    bool a = false;
    bool raw = false;
    static const char* GetTypeString() { return "TwoFlags"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(raw, "raw");
    }
};
} // namespace

// A stored bool of any byte reads as 0 or 1, read as it stands and through
// the "UInt8" to "bool" conversion alike.
TEST_F(ConvertingRead, BoolsReadAsZeroOrOneWhateverTheByte)
{
    TwoFlags original;
    Stored stored = Store(original);
    ASSERT_EQ(stored.bytes.size(), 2u);
    // Neither byte is 0 or 1, and both have a clear lowest bit, so copying the byte or masking
    // that bit would fail the checks.
    stored.bytes[0] = 0x84;
    stored.bytes[1] = 0x02;
    TwoBools read;
    ReadConverted(read, stored);
    uint8_t a, raw;
    // Looks at the byte itself, because comparing the bool could hide a value other than 0 or 1 in
    // its storage.
    std::memcpy(&a, &read.a, 1);
    std::memcpy(&raw, &read.raw, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(raw, 1);
}
