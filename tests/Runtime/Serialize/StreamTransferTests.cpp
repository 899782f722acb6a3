// Stream layouts of the three stream backends, round trips through the plain
// and the byte-swapped reader, short data, and the reference visitor.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/LogCapture.h"

namespace
{
// The tests look for this text exactly once, even where many fields follow the point at which the
// data ran out.
const char* kCorrupted =
    "The file 'MemoryStream' is corrupted! Remove it and launch zazav again!\n[Position out of bounds!]";

struct RefOnly
{
    TestRef r;
    static const char* GetTypeString() { return "RefOnly"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(r, "m_Ref");
    }
};
struct Blob
{
    // One byte with no alignment after it, so the block's length begins at the odd offset 1.
    uint8_t a = 0;
    dynamic_array<uint8_t> blob{kMemTempAlloc};
    int32_t after = 0;
    static const char* GetTypeString() { return "Blob"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.TransferTypeless(blob, "blob");
        t.Transfer(after, "after");
    }
};
struct Ints
{
    dynamic_array<int32_t> v{kMemTempAlloc};
    static const char* GetTypeString() { return "Ints"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(v, "v");
    }
};

// Reads an array of four ints from a stream that holds only two of them,
// into storage that already holds other bytes.
template <class Reader>
void ReadShortIntArray()
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A count of 4 followed by two elements: 12 bytes where 20 are promised.
    for (int32_t word : {4, 7, 8})
    {
        // Changes the loop's own copy, so both readers decode the same count and elements from
        // their own byte order.
        if (Reader::kSwaps)
            SwapEndianBytes(word);
        uint8_t b[4];
        std::memcpy(b, &word, 4);
        for (uint8_t x : b)
            bytes.push_back(x);
    }
    Ints read;
    // Fills the storage with a recognizable pattern, so an element that was sized but not written
    // would show up as 0x5a5a5a5a.
    read.v.resize_initialized(16, int32_t(0x5a5a5a5a));
    read.v.clear(); // the capacity keeps its bytes
    LogCapture log;
    ReadFromBytes<Reader>(read, bytes);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    // The array keeps its stored size of 4 but reads as zeros throughout, even for the first two
    // elements, whose bytes are present.
    ASSERT_EQ(read.v.size(), 4u);
    for (int32_t x : read.v)
        EXPECT_EQ(x, 0);
}

// An array whose storage cannot grow past two elements, as when a resize
// fails to allocate.
struct CappedInts
{
    std::vector<int32_t> v;
    size_t size() const { return v.size(); }
    int32_t& operator[](size_t i) { return v[i]; }
};
struct HoldsCapped
{
    CappedInts c;
    int32_t after = 0;
    static const char* GetTypeString() { return "HoldsCapped"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(c, "c");
        t.Transfer(after, "after");
    }
};
} // namespace

// Has to stand before the tests, since they instantiate HoldsCapped::Transfer and a specialization
// must be declared before the use that needs it.
template <> struct SerializeTraits<CappedInts>
{
    static constexpr SerializeKind kKind = kSerializeArray;
    typedef int32_t value_type;
    static const char* GetTypeString() { return "vector"; }
    // Asked for 4 elements it leaves 2, so a reader that trusts the stored count over the
    // container's size would write past the end.
    static void Resize(CappedInts& c, size_t n) { c.v.resize(n < 2 ? n : 2); }
};

TEST(StreamTransfer, ScalarArrayCutShortReadsZerosNotOldBytes)
{
    ReadShortIntArray<StreamReadTransfer>();
    ReadShortIntArray<SwappedStreamReadTransfer>();
}

TEST(StreamTransfer, ArrayThatCouldNotGrowIsNotReadPast)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (int32_t word : {4, 1, 2, 3, 4, 9})
    {
        uint8_t b[4];
        std::memcpy(b, &word, 4);
        for (uint8_t x : b)
            bytes.push_back(x);
    }
    HoldsCapped read;
    LogCapture log;
    ReadFromBytes<StreamReadTransfer>(read, bytes);
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_EQ(read.c.size(), 2u);
}

TEST(StreamTransfer, LayoutOfIntBoolAlignAndString)
{
    Sample s{0x11223344, true, "ab"};
    dynamic_array<uint8_t> bytes = WriteToBytes(s);
    // The int with its lowest byte first, the bool and three bytes of padding, the length 2, then
    // two characters and two bytes of padding.
    const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0};
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, 16));

    RefOnly r{{-7}};
    dynamic_array<uint8_t> ref = WriteToBytes(r);
    ASSERT_EQ(ref.size(), 12u); // file id then an unaligned 64-bit path id
    int32_t fileID;
    int64_t pathID;
    // Copied out with memcpy because the path id starts at offset 4, which is not aligned for a
    // 64-bit read.
    std::memcpy(&fileID, ref.data(), 4);
    std::memcpy(&pathID, ref.data() + 4, 8);
    EXPECT_EQ(fileID, -7);
    EXPECT_EQ(pathID, 0);
}

TEST(StreamTransfer, RoundTripsAreByteIdenticalPlainAndSwapped)
{
    Everything original = MakeEverything();
    dynamic_array<uint8_t> bytes = WriteToBytes(original);

    Everything plain;
    // Ending at the full size shows that reader and writer agree on every length and padding byte,
    // not just on the values.
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(plain, bytes), bytes.size());
    EXPECT_TRUE(plain == original);
    dynamic_array<uint8_t> again = WriteToBytes(plain);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));

    TypeTree tree;
    BuildTree(original, tree);
    // The swap reads each array count before reversing it, so it has to start from the native
    // stream; counts already swapped would send it astray.
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    // Makes sure the swap changed something; otherwise the read below would not be testing swapped
    // data.
    EXPECT_NE(0, std::memcmp(swapped.data(), bytes.data(), bytes.size()));
    Everything fromSwapped;
    EXPECT_EQ(ReadFromBytes<SwappedStreamReadTransfer>(fromSwapped, swapped), swapped.size());
    EXPECT_TRUE(fromSwapped == original);
    dynamic_array<uint8_t> third = WriteToBytes(fromSwapped);
    EXPECT_EQ(0, std::memcmp(third.data(), bytes.data(), bytes.size()));
}

TEST(StreamTransfer, SwappedEightByteRead)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (uint8_t b : {1, 2, 3, 4, 5, 6, 7, 8})
        bytes.push_back(b);
    MemoryCacheReader source(bytes);
    SwappedStreamReadTransfer reader;
    reader.GetCachedReader().InitRead(source, 0, 8);
    uint64_t v = 0;
    reader.ReadSwapped(v);
    uint8_t le[8];
    std::memcpy(le, &v, 8);
    const uint8_t expected[] = {8, 7, 6, 5, 4, 3, 2, 1};
    // Compares the bytes in memory rather than a number, so the expectation is a plain reversal of
    // the input.
    EXPECT_EQ(0, std::memcmp(le, expected, 8));
    reader.GetCachedReader().End();
}

TEST(StreamTransfer, ShortDataLogsOnceAndReadsZeros)
{
    Everything original = MakeEverything();
    dynamic_array<uint8_t> bytes = WriteToBytes(original);
    // Cut inside the double: everything from there on reads as zero.
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    // The fields through m_Float take 1+1+2+2+4+4+8+8+4 = 34 bytes, so the float is still whole
    // and the double gets no bytes.
    cut.assign(bytes.begin(), bytes.begin() + 34);
    LogCapture log;
    // Starts with every field filled, so the zeros and empty containers below must come from the
    // read and not from defaults.
    Everything read = MakeEverything();
    uint64_t end = ReadFromBytes<StreamReadTransfer>(read, cut);
    EXPECT_LE(end, cut.size());
    EXPECT_EQ(log.Count(kCorrupted), 1u);
    EXPECT_EQ(read.i64, original.i64);
    EXPECT_EQ(read.f, original.f);
    EXPECT_EQ(read.d, 0.0);
    EXPECT_TRUE(read.name.empty());
    EXPECT_TRUE(read.ints.empty());
    EXPECT_TRUE(read.blob.empty());
    EXPECT_EQ(read.ref.id, 0);
}

TEST(StreamTransfer, CountsBeyondTheDataAreRefused)
{
    for (int32_t count : {-1, 1000000, INT32_MAX})
    {
        Sample s{1, true, ""};
        dynamic_array<uint8_t> bytes = WriteToBytes(s);
        // With an empty string the stream is 12 bytes: int, padded bool, and the length at offset
        // 8. Overwriting that length claims characters although none follow it.
        std::memcpy(bytes.data() + 8, &count, 4);
        LogCapture log;
        Sample read;
        ReadFromBytes<StreamReadTransfer>(read, bytes);
        EXPECT_TRUE(read.s.empty()) << count;
        EXPECT_EQ(log.Count(kCorrupted), 1u) << count;
    }
}

TEST(StreamTransfer, EmptyTypelessBlockAfterUnalignedFieldStaysInStep)
{
    Blob in, out;
    in.a = 3;
    in.after = 77;
    dynamic_array<uint8_t> bytes = WriteToBytes(in);
    // One byte, a four-byte length of 0, three bytes of padding and the int. The padding is there
    // even though the block is empty, and a reader that skipped it would misread the int.
    EXPECT_EQ(bytes.size(), 12u);
    ReadFromBytes<StreamReadTransfer>(out, bytes);
    EXPECT_EQ(out.after, 77);
}

// ---- reference visitor -----------------------------------------------------

namespace
{
// Records what it is shown, in order, and returns ten times the id, so a result that is written
// back can be told from the original.
struct Recorder : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, uint32_t>> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
    {
        seen.push_back({id, flags});
        return id * 10;
    }
};
} // namespace

TEST(RemapReferencesTransfer, VisitsReferencesWithFlagsAndWritesBack)
{
    Everything e = MakeEverything();
    Recorder recorder;
    // With false the functor's results are dropped; with true, as below, they replace the ids.
    RemapReferencesTransfer visit(recorder, false);
    visit.TransferRoot(e, "Everything");
    // inners[3].target (strong), inner.target (strong), ref, refs[3]
    std::vector<std::pair<int32_t, uint32_t>> expected = {
        {7, kStrongPPtrMask}, {0, kStrongPPtrMask}, {-3, kStrongPPtrMask}, {11, kStrongPPtrMask},
        {42, 0},             {1, 0},               {0, 0},                {-9, 0}};
    // The order is that of the Transfer calls, and references with id 0 are reported like the
    // others.
    EXPECT_EQ(recorder.seen, expected);
    EXPECT_EQ(e.ref.id, 42); // visiting only

    Recorder again;
    RemapReferencesTransfer remap(again, true);
    remap.TransferRoot(e, "Everything");
    EXPECT_EQ(e.ref.id, 420);
    EXPECT_EQ(e.inners[2].target.id, -30);
    EXPECT_EQ(e.refs[2].id, -90);
}

namespace
{
struct Flags
{
    bool a = false;
    // Starts as true so that reading the stored 0 makes a visible difference.
    bool b = true;
    static const char* GetTypeString() { return "Flags"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
};

// Copies out the raw byte, since comparing the bool itself would not reveal a stored value other
// than 0 or 1.
uint8_t ByteOf(const bool& b)
{
    uint8_t byte;
    std::memcpy(&byte, &b, 1);
    return byte;
}
} // namespace

// Whatever byte a file holds, a bool reads as 0 or 1 (a stored 0x84 is
// true), in both byte orders.
TEST(StreamTransfer, BoolsReadAsZeroOrOneWhateverTheByte)
{
    for (uint8_t stored : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(0x84), uint8_t(0xFF)})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // One byte for each flag. Single bytes have no byte order, so the same stream serves both
        // readers.
        bytes.push_back(stored);
        bytes.push_back(0);
        Flags plain, swapped;
        ReadFromBytes<StreamReadTransfer>(plain, bytes);
        ReadFromBytes<SwappedStreamReadTransfer>(swapped, bytes);
        EXPECT_EQ(ByteOf(plain.a), stored != 0 ? 1 : 0) << int(stored);
        EXPECT_EQ(ByteOf(swapped.a), stored != 0 ? 1 : 0) << int(stored);
        // The second flag takes the 0 that follows, which shows that the first consumed exactly
        // one byte.
        EXPECT_FALSE(plain.b);
    }
}
