/*
 * Pins down the shared buffer of common names, the reference-counted constant string, the growable
 * string types and the formatting and text helpers. A common name is represented by a pointer into
 * the one buffer, so many checks compare addresses or offsets rather than text. The growable
 * strings are pushed across their inline capacity and given sources that lie inside themselves,
 * where a careless copy would read characters already overwritten or released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Runtime/Strings/CommonStrings.h"
#include "Runtime/Strings/ConstantString.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Strings/LabelledString.h"
#include "Runtime/Strings/StringUtilities.h"

namespace
{
// Meaningful only for pointers into the common buffer. Tests use it to show that a string is the
// pooled one and not merely equal to it.
size_t OffsetOf(const char* p)
{
    return size_t(p - GetCommonStringBuffer());
}
} // namespace

TEST(CommonStrings, BufferHoldsTheNamesAtTheirOffsets)
{
    const char* b = GetCommonStringBuffer();
    // Offsets follow from the lengths before them: "m_ScriptingClassIdentifier" has 26 characters
    // and a terminator, so from 1015 the next name starts at 1042.
    struct Case
    {
        const char* text;
        size_t offset;
    } cases[] = {{"AABB", 0},      {"Array", 49},    {"Base", 55},
                 {"data", 106},    {"int", 222},     {"m_Name", 427},
                 {"string", 840},  {"vector", 981},  {"m_ScriptingClassIdentifier", 1015},
                 {"Gradient", 1042}};
    for (const Case& c : cases)
        EXPECT_STREQ(b + c.offset, c.text) << c.text;
    EXPECT_EQ(b[kCommonStringEmptyOffset], 0);
    // Two zeros in a row: the first ends the last name, the second is the empty string itself.
    EXPECT_EQ(b[kCommonStringEmptyOffset - 1], 0);

    // 100 strings back to back fill exactly up to the empty string.
    const char* p = b;
    size_t count = 0;
    while (size_t(p - b) < kCommonStringEmptyOffset)
    {
        p += std::strlen(p) + 1;
        ++count;
    }
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(size_t(p - b), size_t(kCommonStringEmptyOffset));

    EXPECT_EQ(OffsetOf(CommonString::m_Name), 427u);
    EXPECT_EQ(OffsetOf(CommonString::Gradient), 1042u);
    EXPECT_STREQ(CommonString::unsigned_int, "unsigned int");
    EXPECT_STREQ(CommonString::PPtr_GameObject, "PPtr<GameObject>");
}

TEST(CommonStrings, PoolFindsEveryNameWithAndWithoutTheTable)
{
    // The first round searches without the table, the second after Build; both must give the same
    // answers.
    for (int built = 0; built < 2; ++built)
    {
        if (built)
            CommonStringPool::Build();
        const char* b = GetCommonStringBuffer();
        for (const char* p = b; size_t(p - b) < kCommonStringEmptyOffset; p += std::strlen(p) + 1)
        {
            // The copy lies outside the buffer, so Find has to match by text. Passing p itself
            // would be answered by its address alone.
            std::string copy(p);
            EXPECT_EQ(CommonStringPool::Find(copy.c_str()), p) << copy;
        }
        EXPECT_EQ(CommonStringPool::Find("m_name"), nullptr);
        EXPECT_EQ(CommonStringPool::Find("NotACommonName"), nullptr);
        EXPECT_EQ(CommonStringPool::Find(b + 5), b + 5); // inside the buffer: as it is
    }
    // Build leaves a table shared by the process, so it is removed for the tests that follow.
    CommonStringPool::Destroy();
}

TEST(CommonStrings, ElfHash)
{
    EXPECT_EQ(CommonStringPool::Hash(""), 0u);
    EXPECT_EQ(CommonStringPool::Hash("A"), 0x41u);
    EXPECT_EQ(CommonStringPool::Hash("AB"), 0x41u * 16 + 0x42u);
    // Long enough for the top nibble to fold back in.
    uint32_t h = 0;
    for (const char* p = "m_ScriptingClassIdentifier"; *p; ++p)
    {
        h = (h << 4) + uint8_t(*p);
        // The top four bits move down to bits 4 to 7 and are then cleared, which keeps h below
        // 2^28. In this name the seventh character is the first to reach them.
        uint32_t g = h & 0xF0000000u;
        h ^= g >> 24;
        h &= ~g;
    }
    EXPECT_EQ(CommonStringPool::Hash("m_ScriptingClassIdentifier"), h);
}

TEST(ConstantString, CommonNamesArePooledAndOthersShared)
{
    ConstantString a;
    // A default string points at the buffer's empty string, not at null.
    EXPECT_EQ(OffsetOf(a.c_str()), size_t(kCommonStringEmptyOffset));
    std::string name = "m_Name";
    a.Assign(name.c_str(), kMemDefault);
    EXPECT_EQ(OffsetOf(a.c_str()), 427u);
    EXPECT_TRUE(a.IsCommonString());
    // Pooled names have no block of their own, hence no count.
    EXPECT_EQ(a.GetRefCount(), 0);

    ConstantString x("Uncommon Name", kMemBaseObject);
    ConstantString y("Uncommon Name", kMemBaseObject);
    // Equal text assigned separately gets separate blocks; sharing comes from copying alone.
    EXPECT_NE(x.c_str(), y.c_str());
    EXPECT_FALSE(x.IsCommonString());
    EXPECT_EQ(x.GetRefCount(), 1);
    // The characters start 8 bytes into a block that is aligned to 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(x.c_str() - 8) % 16, 0u);
    {
        ConstantString z(x);
        EXPECT_EQ(z.c_str(), x.c_str());
        EXPECT_EQ(x.GetRefCount(), 2);
        ConstantString w;
        w = z;
        EXPECT_EQ(x.GetRefCount(), 3);
    }
    // z and w each held one reference and gave it back at the end of the scope.
    EXPECT_EQ(x.GetRefCount(), 1);
    EXPECT_TRUE(x == y);
    y = a; // releases y's block, takes the pooled pointer
    EXPECT_EQ(y.c_str(), a.c_str());
    x.Release();
    // A released string is null, unlike a default one, so it needs a new value before its text is
    // used.
    EXPECT_EQ(x.c_str(), nullptr);
}

TEST(ConstantString, CopiesReleasedOnManyThreads)
{
    // The name must not be a common one, or there would be no count to test.
    ConstantString shared("shared uncommon name", kMemDefault);
    std::thread threads[4];
    for (std::thread& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 2000; ++i)
            {
                ConstantString c(shared);
                ConstantString d = c;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Each round adds two references and drops two, so a single lost update on any thread would
    // leave a count other than 1.
    EXPECT_EQ(shared.GetRefCount(), 1);
}

TEST(LabelledString, InlineHeapAndExternalStates)
{
    LabelledString s(kMemSerialization);
    EXPECT_TRUE(s.IsInline());
    // 15 characters are the most that fit inline; the 16th moves the string to the heap.
    s.Assign("0123456789abcde", 15);
    EXPECT_TRUE(s.IsInline());
    s.Assign("0123456789abcdef", 16);
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(s.capacity(), 16u); // a block of 17 bytes
    EXPECT_EQ(s.GetLabel(), kMemSerialization);
    EXPECT_STREQ(s.c_str(), "0123456789abcdef");

    // Own substring: keeps the prefix and terminates it.
    s.Assign(s.c_str(), 4);
    EXPECT_STREQ(s.c_str(), "0123");
    EXPECT_EQ(s.size(), 4u);
    // Here the source starts behind the target, so the characters have to move to the front:
    // "0123" from 1, two long, gives "12".
    s.Assign(s.c_str() + 1, 2);
    EXPECT_STREQ(s.c_str(), "12");

    const char* outside = "external characters here";
    LabelledString e = LabelledString::External(outside, std::strlen(outside), kMemDefault);
    EXPECT_TRUE(e.IsExternal());
    LabelledString copy(kMemString);
    copy = e; // copying an external string stays external
    EXPECT_TRUE(copy.IsExternal());
    EXPECT_EQ(copy.c_str(), outside);
    // Writing makes the string take its own copy first, so the borrowed characters stay unchanged.
    copy.Append("!");
    EXPECT_FALSE(copy.IsExternal());
    EXPECT_STREQ(copy.c_str(), "external characters here!");
    EXPECT_STREQ(outside, "external characters here");
    // Shortening needs a copy too, since the new terminator would otherwise be written into the
    // borrowed text.
    e.Resize(3);
    EXPECT_FALSE(e.IsExternal());
    EXPECT_STREQ(e.c_str(), "ext");
}

TEST(LabelledString, ResizeReplaceAndCompare)
{
    LabelledString s("abc", kMemDefault);
    s.Resize(20, 'x');
    EXPECT_EQ(s.size(), 20u);
    EXPECT_EQ(s.capacity(), 30u); // doubled from the inline 15
    EXPECT_STREQ(s.c_str(), "abcxxxxxxxxxxxxxxxxx");
    s.Resize(2);
    EXPECT_STREQ(s.c_str(), "ab");

    LabelledString r("hello world", kMemDefault);
    r.Replace(6, 5, "there, friend", 13);
    EXPECT_STREQ(r.c_str(), "hello there, friend");
    r.Replace(0, 5, r.c_str() + 6, 5); // source inside the string
    EXPECT_STREQ(r.c_str(), "there there, friend");
    // A count that runs past the end is cut to what is there: everything from position 5 on is
    // removed.
    r.Replace(5, 100, "", 0);
    EXPECT_STREQ(r.c_str(), "there");
    std::string big(3000, 'q');
    r.Assign(big.c_str(), big.size());
    r.Replace(0, 0, r.c_str(), 2500); // scratch on the heap
    // 3000 characters with 2500 of their own inserted in front.
    EXPECT_EQ(r.size(), 5500u);

    LabelledString a("ab", kMemDefault), b("abc", kMemDefault), c("b", kMemDefault);
    // A string that is a prefix of another sorts before it.
    EXPECT_TRUE(LabelledString::Less(a, b));
    EXPECT_FALSE(LabelledString::Less(b, a));
    EXPECT_TRUE(LabelledString::Less(b, c));
    // Taken as a signed char, 0xff would be -1 and sort before "b".
    LabelledString hi("\xff", kMemDefault);
    EXPECT_TRUE(LabelledString::Less(c, hi)); // unsigned bytes
    // The memory labels differ, but equality looks at the text alone.
    EXPECT_TRUE(LabelledString::Equals(a, LabelledString("ab", kMemString)));

    LabelledString cat = Concat("pre-", a);
    // The result carries the temporary label, whatever the label of its operands.
    EXPECT_EQ(cat.GetLabel(), kMemTempAlloc);
    EXPECT_STREQ(cat.c_str(), "pre-ab");
    EXPECT_STREQ(Concat(a, "-post").c_str(), "ab-post");
}

TEST(CoreString, InlineUpTo22AndHeapGrowth)
{
    CoreString s;
    static_assert(sizeof(CoreString) == 24);
    s = "0123456789012345678901";
    EXPECT_FALSE(s.IsHeap());
    EXPECT_EQ(s.size(), 22u);
    s += "2";
    EXPECT_TRUE(s.IsHeap());
    EXPECT_EQ(s.capacity(), 44u * 1 + 3); // max(2 x 22, 23) = 44 -> block 48 bytes
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.c_str()) % 16, 0u);
    EXPECT_STREQ(s.c_str(), "01234567890123456789012");
    // The 46 characters fit the capacity of 47, so the source and the target stay in the same
    // block.
    s.append(s.c_str(), s.size()); // appending itself
    EXPECT_EQ(s.size(), 46u);
    EXPECT_STREQ(s.c_str() + 23, "01234567890123456789012");
    s.resize(5);
    s.reserve(10); // below 23: back inline
    EXPECT_FALSE(s.IsHeap());
    EXPECT_STREQ(s.c_str(), "01234");

    TempString t("abc");
    EXPECT_EQ(TempString::GetLabel(), kMemTempAlloc);
    t.append(t.c_str(), 3);
    CoreString moved(std::move(s));
    EXPECT_STREQ(moved.c_str(), "01234");
    EXPECT_STREQ(t.c_str(), "abcabc");
    CoreString tiny("ab");
    tiny.append(tiny.c_str(), 2);
    std::string longText(40, 'z');
    tiny.append(tiny.c_str(), 1); // still inline
    CoreString grow("0123456789012345678901");
    // 22 + 21 = 43 characters no longer fit inline. The source sits in the inline storage that the
    // heap state replaces, so it must be read before that is overwritten.
    grow.append(grow.c_str() + 1, 21); // source inline, target heap
    EXPECT_EQ(std::string(grow.c_str()), std::string("0123456789012345678901") + "123456789012345678901");
}

TEST(Formatting, NumbersAndBytes)
{
    // A unit takes over at half its size: 512 bytes are already "0.5 KB", and 524288, which is 512
    // x 1024, is "0.5 MB". One byte less is 511.999 KB and rounds to "512.0 KB". Gigabytes show
    // two decimals.
    struct Case
    {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0 B"},           {511, "511 B"},          {512, "0.5 KB"},          {1536, "1.5 KB"},
                 {524287, "512.0 KB"}, {524288, "0.5 MB"},      {536870911, "512.0 MB"},  {536870912, "0.50 GB"},
                 {-1, "Unknown"},      {3221225472, "3.00 GB"}};
    for (const Case& c : cases)
        EXPECT_STREQ(FormatBytes(c.bytes).c_str(), c.text) << c.bytes;
    // The fixed answer for a negative size carries a different label from the formatted ones.
    EXPECT_EQ(FormatBytes(-1).GetLabel(), kMemString);
    EXPECT_EQ(FormatBytes(5).GetLabel(), kMemTempAlloc);

    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(UnsignedIntToString(4000000000u), "4000000000");
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UInt64ToString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(DoubleToString(1.5), "1.500000");
    EXPECT_EQ(FormatString("%s-%d", "a", 7), "a-7");
    std::string longText(20000, 'a');
    // Longer output is cut, not refused: 20000 characters come back as 10239.
    EXPECT_EQ(FormatString("%s", longText.c_str()).size(), 10239u);
    EXPECT_STREQ(FormatTempString("%05d", 42).c_str(), "00042");
    char small[4];
    // The size includes the terminator, so four bytes hold three characters.
    FormatToBuffer(small, sizeof(small), "%s", "abcdef");
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(StringToLong("-123x"), -123);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), 18446744073709551615ULL);
}

TEST(Formatting, SimpleStringToFloat)
{
    // Length counts the characters used, sign and point included: "-12.5x" uses 5 and "3." uses 2.
    // Exponents are not read, so "1e5" stops after the 1.
    struct Case
    {
        const char* text;
        float value;
        int length;
    } cases[] = {{"-12.5x", -12.5f, 5}, {"7", 7.0f, 1}, {"3.", 3.0f, 2}, {"+0.25", 0.25f, 5}, {"", 0.0f, 0},
                 {"1e5", 1.0f, 1}};
    for (const Case& c : cases)
    {
        // Starts at -1 so that a length left unwritten differs from the 0 expected for empty text.
        int length = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &length), c.value) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("2.5"), 2.5f);
}

TEST(TextHelpers, CompareAndAffixes)
{
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_TRUE(BeginsWith("abc", "ab"));
    EXPECT_FALSE(BeginsWith("ab", "abc"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("HeLLo", "hEl"));
    EXPECT_TRUE(EndsWith("file.txt", 8, ".txt", 4));
    // A suffix longer than the text is a plain mismatch.
    EXPECT_FALSE(EndsWith("txt", 3, ".txt", 4));
    EXPECT_TRUE(EndsWithCaseInsensitive("FILE.TXT", 8, ".txt", 4));
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_GT(StrCmp("\xff", "a"), 0); // unsigned bytes
    EXPECT_LT(StrCmp("ab", "abc"), 0);
    EXPECT_EQ(StrICmp("GameObject", "gameobject"), 0);
    // Case is folded before comparing; by raw bytes "a" (0x61) would come after "B" (0x42).
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_EQ(StrNICmp("abcX", "ABCY", 3), 0);
    EXPECT_NE(StrNICmp("abcX", "ABCY", 4), 0);
    // The limit lies past both ends, so the shorter text decides.
    EXPECT_LT(StrNICmp("ab", "abc", 5), 0);
}

TEST(TextHelpers, TrimSplitJoin)
{
    EXPECT_EQ(Trim("  ab c \t", " \t"), "ab c");
    EXPECT_EQ(Trim("xxxx", "x"), "");
    EXPECT_EQ(Trim(" a ", ""), " a ");

    using V = std::vector<std::string>;
    V out;
    // A limit of 0 means no limit, and the empty piece between the two commas is dropped.
    Split("a,,b,c", ',', out, 0);
    EXPECT_EQ(out, (V{"a", "b", "c"}));
    out.clear();
    // With a limit the last piece is the untouched rest, so it keeps the separator in front:
    // ",b,c".
    Split("a,,b,c", ',', out, 2);
    EXPECT_EQ(out, (V{"a", ",b,c"}));
    out.clear();
    Split("a,b", ',', out, 1);
    EXPECT_EQ(out, (V{"a,b"}));
    out.clear();
    // A negative limit acts like 0, and separators at either end give no empty pieces.
    Split(",a,b,", ',', out, -1);
    EXPECT_EQ(out, (V{"a", "b"}));

    // The separator is put in only when both sides have text.
    EXPECT_STREQ(JoinWithSeparator("", "/", "x").c_str(), "x");
    EXPECT_STREQ(JoinWithSeparator("a", "/", "").c_str(), "a");
    EXPECT_STREQ(JoinWithSeparator("a", "/", "b").c_str(), "a/b");
    EXPECT_EQ(Concat("ab", "cd"), "abcd");
    EXPECT_EQ(Concat(std::string("ab"), "cd"), "abcd");
}

TEST(TextHelpers, HexAndFileTime)
{
    const uint8_t bytes[] = {0x00, 0x1f, 0xa0, 0xff};
    EXPECT_EQ(BytesToHexString(bytes, 4), "001fa0ff");
    uint8_t back[4];
    // The count is in bytes, so 4 reads eight digits, in either case.
    HexToBytes("001FA0ff", 4, back);
    EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
    HexToBytes("zz", 1, back); // not validated: 'z' - 87 = 35, modulo 16 = 3
    EXPECT_EQ(back[0], 0x33);

    // Only the low 48 bits are kept: 0x1234 goes to high and 0x56789abc to low, while the 0xffff
    // on top must not reach reserved.
    FileTime t = FileTime::FromSeconds(0x123456789abcULL | (0xffffULL << 48));
    EXPECT_EQ(t.high, 0x1234);
    EXPECT_EQ(t.low, 0x56789abcu);
    EXPECT_EQ(t.reserved, 0);
    t.Clear();
    EXPECT_EQ(t.Seconds(), 0u);

    GrowableBuffer g(kMemDefault);
    g.Append("abcd", 4);
    GrowableBuffer h(g);
    EXPECT_EQ(h.used, 4u);
    EXPECT_EQ(std::memcmp(h.data, "abcd", 4), 0);
    // The copy's data is checked for 64-byte alignment, so copying must allocate with it too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h.data) % 64, 0u);
}
