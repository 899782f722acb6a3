// The scalar converters, checked cell by cell against the conversion table
// written out as text, plus the floating-point and type-pointer rows.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "Runtime/Serialize/ScalarConverters.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"

namespace
{
// Destination object with one field. Its type string and the field name "v" match the names
// OneField puts in the stored tree, so a value is found by name and only the type of v differs
// between reads.
template <class D>
struct One
{
    D v;
    static const char* GetTypeString() { return "One"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(v, "v");
    }
};

struct StoredType
{
    const char* name;
    int width;
    bool isSigned;
};
// The order here is the row order of kTable, since one index is used for both. SInt64 has no row;
// it occurs only as a destination.
const StoredType kStored[] = {{"UInt64", 8, false}, {"int", 4, true},     {"unsigned int", 4, false},
                              {"UInt16", 2, false}, {"SInt16", 2, true},  {"UInt8", 1, false},
                              {"SInt8", 1, true},   {"bool", 1, false}};
// Column order of kTable, shared by kExpectedWidth and by the cases of ReadAs; a change to one
// needs the same change in the others.
const char* const kExpected[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
const int kExpectedWidth[] = {8, 8, 4, 4, 2, 2, 1, 1, 1};

// The table as written, row by row.
const char* const kTable[8][9] = {
    {"copy", "copy", "low 32", "low 32", "low 16", "low 16", "low 8", "low 8", "nonzero"},
    {"sign", "sign", "copy", "copy", "low 16", "low 16", "low 8", "low 8", "nonzero"},
    {"zero", "zero", "copy", "copy", "low 16", "low 16", "low 8", "low 8", "nonzero"},
    {"zero", "zero", "zero", "zero", "copy", "copy", "low 8", "low 8", "nonzero"},
    {"sign", "sign", "sign", "sign", "copy", "copy", "low 8", "low 8", "nonzero"},
    {"zero", "zero", "zero", "zero", "zero", "zero", "copy", "copy", "nonzero"},
    {"sign", "sign", "sign", "sign", "sign", "sign", "copy", "copy", "nonzero"},
    {"zero", "zero", "zero", "zero", "zero", "zero", "copy", "copy", "copy"},
};

uint64_t Mask(int width)
{
    // Width 8 is split off because shifting a 64-bit value by 64 is undefined. Mask(2) is 0xFFFF.
    return width == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * width)) - 1;
}

// What a cell's rule makes of the stored bits.
uint64_t Apply(const std::string& rule, uint64_t bits, int storedWidth, int destWidth)
{
    uint64_t value = bits & Mask(storedWidth);
    // The test covers the whole stored value, before any narrowing: 0x100000000 in a UInt64 gives
    // 1 although its low 32 bits are zero.
    if (rule == "nonzero")
        return value != 0;
    // Fills everything above the stored width with ones when the top stored bit is set. SInt8 0xFF
    // becomes all ones, and the final mask cuts that to 0xFFFF for a two-byte destination.
    if (rule == "sign" && (value >> (8 * storedWidth - 1)) & 1)
        value |= ~Mask(storedWidth);
    // "copy", "zero" and the "low" rules need no branch of their own: the stored bits are already
    // zero-extended, and this mask does the narrowing.
    return value & Mask(destWidth);
}

// A stored tree with one field of the given type, and its bytes.
struct OneField
{
    TypeTree tree;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    OneField(const char* typeName, const void* data, int width, bool bigEndian = false)
    {
        tree.SetTypeName(tree.Root(), "One");
        tree.SetName(tree.Root(), "Base");
        TypeTreeIterator f = tree.AddChild(tree.Root());
        tree.SetTypeName(f, typeName);
        tree.SetName(f, "v");
        // The root holds just this field, so both nodes get the same size.
        f.Node().byteSize = width;
        tree.Root().Node().byteSize = width;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // The data comes in host order, taken as little-endian; walking it backwards gives the
        // big-endian file image.
        for (int i = 0; i < width; ++i)
            bytes.push_back(p[bigEndian ? width - 1 - i : i]);
    }
    // The initial value goes into the field before the transfer, so a caller can tell a written
    // result from a field that was left alone.
    template <class D>
    D Read(D initial, uint32_t flags = 0)
    {
        One<D> one{initial};
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer t(source, 0, bytes.size(), tree.Root(), flags);
        t.TransferRoot(one, "One");
        t.End();
        return one.v;
    }
};

template <class D>
uint64_t ReadBits(OneField& field)
{
    D initial;
    // The 0x5A fill makes a converter that writes too few bytes show up as a wrong value.
    std::memset(&initial, 0x5A, sizeof(D));
    D got = field.Read<D>(initial);
    // The upper bytes stay zero whatever the sign of D, which matches Apply's masked result: an
    // int16_t of -1 comes back as 0xFFFF, not as 64 ones.
    uint64_t bits = 0;
    std::memcpy(&bits, &got, sizeof(D));
    return bits;
}

uint64_t ReadAs(int column, OneField& field)
{
    switch (column)
    {
    case 0: return ReadBits<uint64_t>(field);
    case 1: return ReadBits<int64_t>(field);
    case 2: return ReadBits<int32_t>(field);
    case 3: return ReadBits<uint32_t>(field);
    case 4: return ReadBits<uint16_t>(field);
    case 5: return ReadBits<int16_t>(field);
    case 6: return ReadBits<uint8_t>(field);
    case 7: return ReadBits<int8_t>(field);
    // Column 8, bool, does not come through here; the table test reads it by hand.
    default: return 0;
    }
}

class ScalarConverters : public testing::Test
{
protected:
    void SetUp() override { RegisterScalarConverters(); }
    void TearDown() override
    {
        // The converters and the type lookup are global state, so both are reset to keep one test
        // from affecting the next.
        ClearScalarConverters();
        SetPersistentTypeLookup(nullptr);
    }
};

} // namespace

TEST_F(ScalarConverters, RegistersTheWholeTable)
{
    EXPECT_EQ(GetConversionCount(), 79u);
    EXPECT_NE(FindConversion("float", "double"), nullptr);
    // A null result means that no such conversion exists. SInt64 can be converted to but not from,
    // and float does not go to an integer.
    EXPECT_EQ(FindConversion("SInt64", "int"), nullptr);
    EXPECT_EQ(FindConversion("float", "int"), nullptr);
    // TearDown clears again after this, so clearing an already empty table has to work.
    ClearScalarConverters();
    EXPECT_EQ(GetConversionCount(), 0u);
}

TEST_F(ScalarConverters, IntegerTableCellByCell)
{
    // Values around the sign bit and the upper limit of each width. They are cut to the stored
    // width below, so 0x1234 is tested as 0x34 in the one-byte rows, and the bool row also gets
    // bytes other than 0 and 1.
    const uint64_t samples[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x1234, 0x8001, 0xFFFF, 0x7FFFFFFF, 0x80000000,
                                0xFFFFFFFF, 0x100000000ull, 0x8000000000000001ull, ~uint64_t(0)};
    for (int row = 0; row < 8; ++row)
        for (uint64_t sample : samples)
        {
            uint64_t bits = sample & Mask(kStored[row].width);
            OneField field(kStored[row].name, &bits, kStored[row].width);
            for (int column = 0; column < 9; ++column)
            {
                if (std::string(kStored[row].name) == kExpected[column])
                    continue; // same type: no conversion involved
                uint64_t expected = Apply(kTable[row][column], bits, kStored[row].width, kExpectedWidth[column]);
                uint64_t got;
                if (column == 8)
                {
                    // Into a bool field, seen as its byte: always 0 or 1.
                    OneField asBool(kStored[row].name, &bits, kStored[row].width);
                    ConversionFunction* f = FindConversion(kStored[row].name, "bool");
                    ASSERT_NE(f, nullptr);
                    MemoryCacheReader source(asBool.bytes);
                    ConvertingReadTransfer t(source, 0, asBool.bytes.size(), asBool.tree.Root(), 0);
                    // The root has to be entered before its child, and each BeginField is closed
                    // by its own EndField before End.
                    t.BeginField("Base", "One", nullptr, 0);
                    ConversionFunction* c = nullptr;
                    // With differing types the call must return -1 and hand the converter back
                    // through c, which is then run by hand.
                    ASSERT_EQ(t.BeginField("v", "bool", &c, 0), -1);
                    // A plain byte rather than a bool, so a result other than 0 or 1 would be
                    // visible; 0x5A is neither.
                    uint8_t out = 0x5A;
                    c(&out, t);
                    got = out;
                    t.EndField();
                    t.EndField();
                    t.End();
                }
                else
                    got = ReadAs(column, field);
                EXPECT_EQ(got, expected) << kStored[row].name << " -> " << kExpected[column] << " of " << sample;
            }
        }
}

TEST_F(ScalarConverters, TheEdgeCases)
{
    int8_t minusOne = -1;
    OneField s8("SInt8", &minusOne, 1);
    EXPECT_EQ(s8.Read<uint16_t>(0), 65535);
    EXPECT_EQ(s8.Read<int32_t>(0), -1);
    EXPECT_EQ(s8.Read<uint8_t>(0), 255);

    uint64_t big = 4294967296ull;
    OneField u64("UInt64", &big, 8);
    // 4294967296 is 2 to the 32nd, so its low 32 bits are zero. Starting from 5 shows that the
    // zero was really written.
    EXPECT_EQ(u64.Read<int32_t>(5), 0);
    ConversionFunction* toBool = FindConversion("UInt64", "bool");
    ASSERT_NE(toBool, nullptr);

    // Big-endian file: stored bytes 00 00 00 01.
    int32_t one = 1;
    OneField be("int", &one, 4, true);
    EXPECT_EQ(be.bytes[3], 1);
    // The swap must cover all four stored bytes before narrowing; taking just the first two, 00
    // 00, would give 0.
    EXPECT_EQ(be.Read<uint16_t>(0, kSwapEndianess), 1);
    EXPECT_EQ(be.Read<int32_t>(0, kSwapEndianess), 1);

    // No row for SInt64; float does not become int.
    int64_t s64 = 5;
    OneField none("SInt64", &s64, 8);
    // With no conversion available the field keeps its starting value, 77.
    EXPECT_EQ(none.Read<int32_t>(77), 77);
    float f = 2.5f;
    OneField fl("float", &f, 4);
    EXPECT_EQ(fl.Read<int32_t>(77), 77);
}

TEST_F(ScalarConverters, FloatingPointRows)
{
    float f = 0.1f;
    // Widening is exact, so the result is the double value of 0.1f, which differs from the double
    // 0.1.
    EXPECT_EQ(OneField("float", &f, 4).Read<double>(0), double(0.1f));
    double d = 0.1;
    EXPECT_EQ(OneField("double", &d, 8).Read<float>(0), 0.1f);
    double tie = 1.0 + std::ldexp(1.0, -24); // halfway between two floats: to even
    EXPECT_EQ(OneField("double", &tie, 8).Read<float>(0), 1.0f);
    // 16777217 is 2 to the 24th plus 1, midway between the floats 16777216 and 16777218; the even
    // one wins.
    int32_t i = 16777217; // not a float: nearest, ties to even
    EXPECT_EQ(OneField("int", &i, 4).Read<float>(0), 16777216.0f);
    int32_t n = -3;
    EXPECT_EQ(OneField("int", &n, 4).Read<float>(0), -3.0f);
    double be = 2.5;
    EXPECT_EQ(OneField("double", &be, 8, true).Read<float>(0, kSwapEndianess), 2.5f);
}

namespace
{
int gRecords[8];
int gPlaceholder;
const void* LookUp(int32_t id)
{
    // Ids outside 0 to 7, -1 included, yield the placeholder and never null, so a null result in
    // the test below must come from the converter itself.
    return id >= 0 && id < 8 ? static_cast<const void*>(&gRecords[id]) : &gPlaceholder;
}
} // namespace

TEST_F(ScalarConverters, TypeIdsBecomeTypeRecords)
{
    SetPersistentTypeLookup(&LookUp);
    auto read = [](const char* type, const void* bytes, int width) {
        OneField field(type, bytes, width);
        ConversionFunction* f = FindConversion(type, "Type*");
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a lambda that returns one.
        EXPECT_NE(f, nullptr);
        MemoryCacheReader source(field.bytes);
        ConvertingReadTransfer t(source, 0, field.bytes.size(), field.tree.Root(), 0);
        t.BeginField("Base", "One", nullptr, 0);
        ConversionFunction* c = nullptr;
        EXPECT_EQ(t.BeginField("v", "Type*", &c, 0), -1);
        // Starts as neither null nor the placeholder's address, so an output that was never
        // written cannot pass for either result.
        const void* out = &gPlaceholder + 1;
        c(&out, t);
        t.EndField();
        t.EndField();
        t.End();
        return out;
    };
    // All ones in the stored width means no type, even when unsigned. Zero-extended to 65535 and
    // looked up, it would give the placeholder instead of null.
    uint16_t u16 = 0xFFFF;
    EXPECT_EQ(read("UInt16", &u16, 2), nullptr);
    int16_t s16 = -1;
    EXPECT_EQ(read("SInt16", &s16, 2), nullptr);
    int32_t minus = -1;
    EXPECT_EQ(read("int", &minus, 4), nullptr);
    uint32_t allOnes = 0xFFFFFFFF;
    EXPECT_EQ(read("unsigned int", &allOnes, 4), nullptr);
    int32_t four = 4;
    EXPECT_EQ(read("int", &four, 4), &gRecords[4]);
    uint16_t seven = 7;
    EXPECT_EQ(read("UInt16", &seven, 2), &gRecords[7]);
    int32_t unknown = 1000;
    EXPECT_EQ(read("int", &unknown, 4), &gPlaceholder);
    int16_t negative = -2; // sign-extended: no class has that id
    EXPECT_EQ(read("SInt16", &negative, 2), &gPlaceholder);
}
