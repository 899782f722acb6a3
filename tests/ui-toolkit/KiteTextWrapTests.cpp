// Measuring and wrapping over a generated fixed-advance bitmap font (every
// character 10 wide, lines 16 apart), so widths and breaks are exact.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/ui-toolkit/TextFontFixture.h"
#include "ui-toolkit/KiteText.h"

namespace
{
using namespace zz::ui;

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? char(c) : '?';
    return out;
}

TEST(KiteTextMeasure, WidthsLinesAndAutomaticBreaks)
{
    ui_test::FixedFont font;
    font.Use();
    struct Case
    {
        std::u16string text;
        int32_t region;
        float w, h;
    };
    const Case cases[] = {
        {u"", 1000, 0, 0},
        {u"ab", 1000, 20, 16},
        {u"a\nb", 1000, 10, 32},
        {u"ab\n", 1000, 20, 32},
        {u"a\tb", 1000, 20, 16},  // control characters take no room
        {u"abcd", 30, 30, 32},    // breaks only when a character would pass the edge
        {u"abc", 30, 30, 16},
        {u"a\xD800z", 1000, 20, 16},  // a lone surrogate the font lacks
    };
    for (const Case& c : cases)
    {
        KiteText::regionWidth = c.region;
        const auto size = KiteText::MeasureText(c.text);
        EXPECT_FLOAT_EQ(size.x, c.w) << Narrow(c.text);
        EXPECT_FLOAT_EQ(size.y, c.h) << Narrow(c.text);
    }
    KiteText::regionWidth = 1000;
    KiteText::parseMarkup = true;
    EXPECT_FLOAT_EQ(KiteText::MeasureText(u"a[FF0000]b[-]").x, 20);
    KiteText::characterSpacing = 2;
    KiteText::ApplySettings();
    EXPECT_FLOAT_EQ(KiteText::MeasureText(u"ab").x, 24);  // spacing after the last one too
}

TEST(KiteTextMeasure, FitFromEndAndTail)
{
    ui_test::FixedFont font;
    font.Use(35);
    EXPECT_EQ(KiteText::FitFromEnd(u""), 0);
    EXPECT_EQ(KiteText::FitFromEnd(u"abc"), 0);
    EXPECT_EQ(KiteText::FitFromEnd(u"abcdef"), 3);
    EXPECT_EQ(KiteText::TailThatFits(u"abcdef"), u"def");
    KiteText::regionWidth = 0;
    EXPECT_EQ(KiteText::FitFromEnd(u"abc"), 0);
    EXPECT_TRUE(KiteText::charWidths.empty());
}

TEST(KiteTextWrap, BreakRules)
{
    ui_test::FixedFont font;
    font.Use();
    EXPECT_TRUE(KiteText::CanBreakBetween(' ', 'a'));
    EXPECT_TRUE(KiteText::CanBreakBetween(0x00A0, 'a'));  // no-break space is a separator
    EXPECT_FALSE(KiteText::CanBreakBetween('\t', 'a'));
    EXPECT_FALSE(KiteText::CanBreakBetween(' ', ' '));
    EXPECT_FALSE(KiteText::CanBreakBetween('b', 'a'));
    EXPECT_FALSE(KiteText::CanBreakBetween(0x3042, 0x3041));  // two kana
    EXPECT_TRUE(KiteText::CanBreakBetween(0x4E01, 0x4E00));   // two ideographs
    EXPECT_FALSE(KiteText::CanBreakBetween(0x3002, 0x4E00));  // full stop may not start a line
    EXPECT_FALSE(KiteText::CanBreakBetween(0x4E00, 0x300C));  // opening bracket may not end one
    EXPECT_FALSE(KiteText::CanBreakBetween(0xDC00, 0xD800));  // never inside a surrogate pair
    EXPECT_TRUE(KiteText::CanBreakBetween(0xD800, 0x4E00));
}

struct WrapCase
{
    std::u16string text;
    int32_t width, height, lineLimit;
    std::u16string expected;
    bool fits;
};

TEST(KiteTextWrap, Cases)
{
    const WrapCase cases[] = {
        {u"hello world", 80, 1000, 0, u"hello\nworld", true},
        {u"hello  world", 80, 1000, 0, u"hello\nworld", true},  // the second space starts no break, then drops
        {u"abcdefghij", 40, 1000, 0, u"abcd\nefgh\nij", true},   // an overlong word breaks before the misfit
        {u"a\nb\nc", 1000, 32, 2, u"a\nb", true},
        {u"a\nb\nc", 1000, 32, 0, u"a\nb", false},
        {u"aaa aaa aaa", 30, 32, 0, u"aaa\naaa ", false},  // cut by overflow of the last line
        {u"\u3041\u3042\u3043\u3044", 20, 1000, 0, u"\u3041\u3042\n\u3043\u3044", true},
        {u"\u4E00\u4E01\u4E02", 20, 1000, 0, u"\u4E00\u4E01\n\u4E02", true},
        {u"\u4E00\u3002\u4E01", 15, 1000, 0, u"\u4E00\n\u3002\n\u4E01", true},
        {u"[FF0000]ab cd[-]", 20, 1000, 0, u"[FF0000]ab\ncd[-]", true},
        {u"a\xD800 b", 20, 1000, 0, u"a\xD800\nb", true},
        {u"\xD83D\xDE00\xD83D\xDE00", 20, 1000, 0, u"\xD83D\xDE00\xD83D\xDE00", true},
        {u"abc", 0, 1000, 0, u"", false},
        {u"abc", 100, 0, 0, u"", false},
        {u"abc", 100, 10, 0, u"", false},  // not even one line
    };
    ui_test::FixedFont font;
    for (const WrapCase& c : cases)
    {
        font.Use(c.width, c.height, c.lineLimit);
        KiteText::parseMarkup = true;
        std::u16string out = u"stale";
        EXPECT_EQ(KiteText::Wrap(c.text, out), c.fits) << Narrow(c.text);
        EXPECT_EQ(out, c.expected) << Narrow(c.text) << " -> " << Narrow(out);
    }
}

TEST(KiteTextWrap, KeepLengthBreaksOnlyOnSpaces)
{
    ui_test::FixedFont font;
    font.Use(80);
    std::u16string out;
    EXPECT_TRUE(KiteText::Wrap(u"hello world again", out, true));
    EXPECT_EQ(out, u"hello\nworld\nagain");
    EXPECT_TRUE(KiteText::Wrap(u"abcdefghij", out, true));
    EXPECT_EQ(out.size(), 10u);
}

TEST(KiteTextWrap, BalancedLinesComeOutOfSimilarWidth)
{
    ui_test::FixedFont font;
    font.Use(80);
    std::u16string out;
    ASSERT_TRUE(KiteText::Wrap(u"aaaa bb cc", out));
    EXPECT_EQ(out, u"aaaa bb\ncc");
    KiteText::balanceLines = true;
    ASSERT_TRUE(KiteText::Wrap(u"aaaa bb cc", out));
    EXPECT_EQ(out, u"aaaa\nbb cc");
    // Narrowing that would add a line keeps the pass before it.
    KiteText::regionWidth = 100;
    ASSERT_TRUE(KiteText::Wrap(u"aa bb cc dd ee", out));
    EXPECT_EQ(out, u"aa bb cc\ndd ee");
}

// Negative and fractional advances from bad font data: balancing still ends.
TEST(KiteTextWrap, BalancingEndsWithNegativeAdvances)
{
    ui_test::FixedFont font;
    font.table.GetGlyph('a')->advance = -7;
    font.table.GetGlyph('b')->advance = 1000;
    font.Use(100000);
    KiteText::fontScale = 0.37f;
    KiteText::balanceLines = true;
    KiteText::ApplySettings();
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text += i % 3 ? u"aab " : u"ab ";
    std::u16string out;
    KiteText::Wrap(text, out);
    EXPECT_FALSE(out.empty());
}

TEST(KiteTextWrap, EmptyTextWrapsToAnInvisiblePlaceholder)
{
    ui_test::FixedFont font;
    font.Use(100);
    std::u16string out;
    EXPECT_TRUE(KiteText::Wrap(u"", out));
    EXPECT_EQ(KiteText::StripSymbols(out).find_first_not_of(u' '), std::u16string::npos);
}

// Random code units (markup brackets, surrogates, separators, missing glyphs)
// over random regions: never a crash or a hang, and without keepLength the
// result only adds newlines to a prefix of the text.
TEST(KiteTextWrap, RandomTextsStayBounded)
{
    ui_test::FixedFont font;
    std::mt19937 rng(7);
    const char16_t pool[] = {u'a', u'b', u' ', u'\n', u'[', u']', u'-', u'F', u'0', 0xD800, 0xDC00,
                             0x3041, 0x4E00, 0x3002, 0x00A0, 0x2028, u'\t', 0xFFFF};
    for (int round = 0; round < 2000; ++round)
    {
        std::u16string text;
        const int n = int(rng() % 24);
        for (int i = 0; i < n; ++i)
            text += pool[rng() % std::size(pool)];
        font.Use(int32_t(rng() % 60), int32_t(rng() % 80), int32_t(rng() % 4));
        KiteText::parseMarkup = rng() % 2;
        KiteText::balanceLines = rng() % 2;
        std::u16string out;
        KiteText::Wrap(text, out);
        KiteText::MeasureText(text);
        KiteText::TailThatFits(text);
        std::u16string plain;
        for (char16_t c : out)
            if (c != u'\n')
                plain += c;
        std::u16string source;
        for (char16_t c : text.empty() ? std::u16string(KiteText::kEmptyPlaceholder) : text)
            if (c != u'\n' && !KiteText::IsSeparator(c))
                source += c;
        std::u16string kept;
        for (char16_t c : plain)
            if (!KiteText::IsSeparator(c))
                kept += c;
        EXPECT_LE(kept.size(), source.size());
        EXPECT_EQ(source.compare(0, kept.size(), kept), 0) << round;
    }
}
} // namespace
