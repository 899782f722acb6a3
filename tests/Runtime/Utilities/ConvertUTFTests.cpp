/*
 * Checks UTF-8 and UTF-16 conversion at two levels. UTF8ToUTF16 and UTF16ToUTF8 convert a whole
 * buffer and report success and a count, while ConvertUTF8ToUTF16 and ConvertUTF16ToUTF8 move a
 * source and a target cursor and return the reason they stopped. Tables cover the edges of the
 * encoding, and a last test compares random text with iconv.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Utilities/ConvertUTF.h"

namespace
{
using Units = std::vector<uint16_t>;

struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool ok;
    Units units;
};

TEST(ConvertUTF, UTF8ToUTF16Cases)
{
    // Input that ends inside a sequence still succeeds and loses only the unfinished part: "ab"
    // plus two bytes of a euro sign gives "ab". That holds only while the part could still become
    // legal, so a final C0 or ED A0 fails. Failure yields no units at all, even for the valid "a"
    // in front of a stray continuation byte.
    const Utf8Case cases[] = {
        {"ascii", "abc", true, {0x61, 0x62, 0x63}},
        {"empty", "", true, {}},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", true, {0xE9, 0x20AC}},
        {"emoji keeps its pair", "\xF0\x9F\x98\x80!", true, {0xD83D, 0xDE00, 0x21}},
        {"highest code point", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"cut inside a sequence", "ab\xE2\x82", true, {0x61, 0x62}},
        {"cut after a lead byte", "a\xF0", true, {0x61}},
        {"C0 never leads", "\xC0\x80", false, {}},
        {"lone C0 at the end", "a\xC0", false, {}},
        {"FF never leads", "ab\xFF", false, {}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"cut encoded surrogate", "\xED\xA0", false, {}},
        {"overlong three bytes", "\xE0\x80\x80", false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"stray continuation", "a\x80", false, {}},
        {"bad continuation", "\xE2\x28\xA1", false, {}},
    };
    for (const Utf8Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // UTF-8 never expands to more units than it has bytes: four bytes become two units and
        // shorter sequences one. The extra unit keeps the buffer non-empty for empty input.
        Units out(c.bytes.size() + 1, 0xAAAA);
        // The value 99 shows whether the count is written on failure as well; if it were left
        // alone, the resized output would not match the empty list.
        size_t count = 99;
        EXPECT_EQ(UTF8ToUTF16(c.bytes.data(), c.bytes.size(), out.data(), &count), c.ok);
        out.resize(count);
        EXPECT_EQ(out, c.units);
    }
}

TEST(ConvertUTF, UTF8CursorsStopWhereConversionStopped)
{
    // The literal is split because "\x80b" would be read as one hex escape. The bytes are a at 0,
    // the emoji at 1 to 4, b at 5 and the cut euro sign at 6 and 7.
    const std::string text = "a\xF0\x9F\x98\x80"
                             "b\xE2\x82";
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = begin + text.size();
    // Lenient mode makes no difference for UTF-8 input here: both modes stop at the same places
    // with the same results.
    for (ConversionFlags mode : {kStrictConversion, kLenientConversion})
    {
        SCOPED_TRACE(mode);
        uint16_t out[8] = {};
        // Room for 'a' and one unit: the pair does not fit, nothing of it is written.
        const uint8_t* source = begin;
        uint16_t* target = out;
        EXPECT_EQ(ConvertUTF8ToUTF16(&source, end, &target, out + 2, mode), kTargetExhausted);
        EXPECT_EQ(source, begin + 1);
        EXPECT_EQ(target, out + 1);
        EXPECT_EQ(out[1], 0);
        // With room: the cut-off euro sign stops at its lead byte.
        EXPECT_EQ(ConvertUTF8ToUTF16(&source, end, &target, out + 8, mode), kSourceExhausted);
        EXPECT_EQ(source, begin + 6);
        // The second call went on from the cursors the first one left. Four units are now written
        // in total: a, the two surrogates and b.
        EXPECT_EQ(target - out, 4);
        // An illegal sequence stops at its lead byte too.
        const uint8_t bad[] = {'x', 0xED, 0xA0, 0x80};
        source = bad;
        target = out;
        EXPECT_EQ(ConvertUTF8ToUTF16(&source, bad + 4, &target, out + 8, mode), kSourceIllegal);
        EXPECT_EQ(source, bad + 1);
        EXPECT_EQ(target, out + 1);
    }
}

TEST(ConvertUTF, LegalSequenceRules)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool legal;
    };
    // The cases sit on both sides of each limit. C1 could only encode values that fit in one byte,
    // so leads start at C2. The second byte must be at least A0 after E0 and at least 90 after F0,
    // or the form is overlong. It must be at most 9F after ED, which keeps surrogates out, and at
    // most 8F after F4, which ends at U+10FFFF.
    const Case cases[] = {
        {{}, false},
        {{0x41}, true},
        {{0x80}, false},
        {{0xC1, 0xBF}, false},
        {{0xC2, 0x80}, true},
        {{0xC2, 0xC0}, false},
        {{0xE0, 0x9F, 0x80}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xEF, 0xBF, 0x7F}, false},
        {{0xF0, 0x8F, 0xBF, 0xBF}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // The length is that of the whole sequence, so zero bytes and five bytes must both be
        // refused.
        EXPECT_EQ(IsLegalUTF8Sequence(c.bytes.data(), int(c.bytes.size())), c.legal);
    }
}

TEST(ConvertUTF, UTF16ToUTF8SurrogatesByMode)
{
    struct Case
    {
        const char* name;
        Units units;
        ConversionResult strict;
        // Index of the unit where strict conversion stops, which is the offending unit itself and
        // not the one after it.
        size_t strictStop;
        std::string lenient;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Strict mode tells a high surrogate at the end, which more input could complete, from one
    // followed by the wrong unit, which is illegal. Lenient mode writes U+FFFD for the unpaired
    // unit only and carries on with the next. So of D800 D800 DC00 the first is replaced and the
    // other two still form U+10000.
    const Case cases[] = {
        {"pair", {0x61, 0xD83D, 0xDE00}, kConversionOK, 3, "a\xF0\x9F\x98\x80"},
        {"high at the end", {0x61, 0xD800}, kSourceExhausted, 1, "a" + fffd},
        {"high before a letter", {0xD800, 0x41}, kSourceIllegal, 0, fffd + "A"},
        {"two highs", {0xD800, 0xD800, 0xDC00}, kSourceIllegal, 0, fffd + "\xF0\x90\x80\x80"},
        {"lone low", {0x62, 0xDC00, 0x63}, kSourceIllegal, 1, "b" + fffd + "c"},
        {"all lengths",
         {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF},
         kConversionOK,
         5,
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Four bytes per unit is more than enough, since a single unit needs at most three and a
        // surrogate pair needs four for two units.
        std::vector<uint8_t> out(c.units.size() * 4);
        const uint16_t* source = c.units.data();
        uint8_t* target = out.data();
        EXPECT_EQ(
            ConvertUTF16ToUTF8(&source, source + c.units.size(), &target, out.data() + out.size(), kStrictConversion),
            c.strict);
        EXPECT_EQ(size_t(source - c.units.data()), c.strictStop);

        std::string text(c.units.size() * 4, '\0');
        size_t bytes = 0;
        ASSERT_TRUE(UTF16ToUTF8(c.units.data(), c.units.size(), text.data(), &bytes));
        text.resize(bytes);
        EXPECT_EQ(text, c.lenient);
    }
}

TEST(ConvertUTF, UTF16ToUTF8StopsBeforeAWholeCharacterThatDoesNotFit)
{
    const Units units = {0x61, 0x20AC, 0x62};
    uint8_t out[3] = {0, 0, 0};
    const uint16_t* source = units.data();
    uint8_t* target = out;
    // After "a" two bytes are left and the euro sign needs three. Conversion stops there and does
    // not skip ahead to the "b" that would fit.
    EXPECT_EQ(ConvertUTF16ToUTF8(&source, source + 3, &target, out + 3, kLenientConversion), kTargetExhausted);
    EXPECT_EQ(source, units.data() + 1);
    EXPECT_EQ(target, out + 1);
    EXPECT_EQ(out[1], 0);
}

// glibc's iconv as the peer: random text over every plane both ways.
TEST(ConvertUTF, AgreesWithIconvOnRandomText)
{
    // iconv_open takes the target encoding first. Naming the byte order in "UTF-16LE" keeps iconv
    // from putting a byte order mark in front, which would break the comparison.
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    ASSERT_NE(toUtf16, iconv_t(-1));
    // The fixed seed gives the same text in each run, so a mismatch can be reproduced.
    std::mt19937 random(234);
    for (int round = 0; round < 200; ++round)
    {
        std::u32string points;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
        {
            uint32_t c = random() % 0x110000;
            // Surrogates are not characters, so they are moved down to D000 to D7FF: D800 becomes
            // D000 and DFFF becomes D7FF.
            if (c >= 0xD800 && c <= 0xDFFF)
                c -= 0x800;
            points.push_back(char32_t(c));
        }
        std::string utf8;
        for (char32_t c : points)
        {
            // The pair is computed for small code points too, where the unsigned subtraction
            // wraps, but it is used only when wide is true.
            const uint16_t pair[2] = {uint16_t(0xD800 + ((c - 0x10000) >> 10)),
                                      uint16_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
            const uint16_t single = uint16_t(c);
            const bool wide = c > 0xFFFF;
            char bytes[8];
            size_t n = 0;
            ASSERT_TRUE(UTF16ToUTF8(wide ? pair : &single, wide ? 2 : 1, bytes, &n));
            utf8.append(bytes, n);
        }
        std::vector<uint16_t> ours(utf8.size() + 1);
        size_t count = 0;
        ASSERT_TRUE(UTF8ToUTF16(utf8.data(), utf8.size(), ours.data(), &count));
        ours.resize(count);

        std::vector<uint16_t> theirs(utf8.size() + 1);
        char* in = utf8.data();
        size_t inLeft = utf8.size();
        char* outp = reinterpret_cast<char*>(theirs.data());
        size_t outLeft = theirs.size() * 2;
        ASSERT_NE(iconv(toUtf16, &in, &inLeft, &outp, &outLeft), size_t(-1)) << "iconv refused our UTF-8";
        // iconv leaves the number of unused bytes in outLeft; the rest, halved, is the number of
        // units written.
        theirs.resize((theirs.size() * 2 - outLeft) / 2);
        EXPECT_EQ(ours, theirs);
    }
    iconv_close(toUtf16);
}
} // namespace
