// The text engine's markup codes, colour encoding and stripping, glyph
// access over a bitmap glyph table, and symbol matching in list order.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui-toolkit/TextFontFixture.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/KiteTools.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color;

// Exercises KiteText's markup parser, colour conversion, glyph lookup and symbol matching on short
// literal inputs. Markup tests go through Parse, which hands the parser an index, colour stack and
// Flags owned by the test, so state carries over from one code to the next when these are reused.
// Glyph and symbol tests edit a FixedFont, install it with Use, and then change KiteText's static
// settings, which the measuring calls read.
struct Flags
{
    int32_t sub = 0;
    bool bold = false, italic = false, underline = false, strike = false;
};

// The index is both input and output: it moves past an accepted code and stays put on a refusal.
// The stack may be null, as the style code test passes it.
bool Parse(const std::u16string& text, int32_t& index, std::vector<Color>* stack, Flags& f, bool pma = false)
{
    return KiteText::ParseMarkup(text, index, stack, pma, f.sub, f.bold, f.italic, f.underline, f.strike);
}

TEST(KiteTextMarkup, ColourCodesPushWithTheAlphaBelow)
{
    struct Case
    {
        std::u16string text;
        bool taken;
    };
    // Each refused text breaks one rule: G is no hex digit, five digits are one too few, and the
    // last has no closing bracket.
    const Case cases[] = {
        {u"[FF8000]", true}, {u"[ff8000]", true}, {u"[FF80G0]", false}, {u"[FF800]", false}, {u"[FF8000", false},
    };
    for (const Case& c : cases)
    {
        std::vector<Color> stack{Color{1, 1, 1, 0.75f}};
        Flags f;
        int32_t index = 0;
        EXPECT_EQ(Parse(c.text, index, &stack, f), c.taken) << std::string(c.text.begin(), c.text.end());
        if (!c.taken)
        {
            EXPECT_EQ(index, 0);
            EXPECT_EQ(stack.size(), 1u);
            continue;
        }
        EXPECT_EQ(index, 8);
        ASSERT_EQ(stack.size(), 2u);
        EXPECT_FLOAT_EQ(stack[1].r, 1.0f);
        EXPECT_NEAR(stack[1].g, 128.0f / 255.0f, 1e-6);
        EXPECT_FLOAT_EQ(stack[1].b, 0.0f);
        // The code carries no alpha digits, so the new entry takes the 0.75 of the one beneath it.
        EXPECT_FLOAT_EQ(stack[1].a, 0.75f);
    }
}

TEST(KiteTextMarkup, PremultipliedPushScalesChannelsAndAlpha)
{
    std::vector<Color> stack{Color{1, 1, 1, 0.5f}};
    Flags f;
    int32_t index = 0;
    ASSERT_TRUE(Parse(u"[FF0000]", index, &stack, f, true));
    ASSERT_EQ(stack.size(), 2u);
    // The inherited alpha 0.5 scales every channel, itself included: red 1 * 0.5 = 0.5 and alpha
    // 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(stack[1].r, 0.5f);
    EXPECT_FLOAT_EQ(stack[1].g, 0.0f);
    EXPECT_FLOAT_EQ(stack[1].b, 0.0f);
    EXPECT_FLOAT_EQ(stack[1].a, 0.25f);
}

TEST(KiteTextMarkup, PopKeepsTheBaseColourAndIsStillConsumed)
{
    std::vector<Color> stack{Color{1, 1, 1, 1}};
    Flags f;
    int32_t index = 0;
    EXPECT_TRUE(Parse(u"[-]", index, &stack, f));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(stack.size(), 1u);
    stack.push_back(Color{1, 0, 0, 1});
    // The first call left the index at 3, past the end of the text, where no code would be found.
    index = 0;
    EXPECT_TRUE(Parse(u"[-]", index, &stack, f));
    EXPECT_EQ(stack.size(), 1u);
}

TEST(KiteTextMarkup, TheTwelveStyleCodesSetTheirFlags)
{
    // One Flags serves all the runs, so the styles add up and the check after each loop sees the
    // joint result.
    Flags f;
    auto run = [&](std::u16string_view code) {
        int32_t index = 0;
        const std::u16string text(code);
        EXPECT_TRUE(Parse(text, index, nullptr, f));
        EXPECT_EQ(index, int32_t(code.size()));
    };
    for (auto c : KiteText::kOnCodes)
        run(c);
    EXPECT_TRUE(f.bold && f.italic && f.underline && f.strike);
    for (auto c : KiteText::kOffCodes)
        run(c);
    EXPECT_FALSE(f.bold || f.italic || f.underline || f.strike);
    run(KiteText::kSubCodes[0]);
    EXPECT_EQ(f.sub, 1);
    run(KiteText::kSubCodes[1]);
    EXPECT_EQ(f.sub, 2);
    run(KiteText::kSubEndCodes[0]);
    EXPECT_EQ(f.sub, 0);
    // The first end code already left 0 here; without putting 2 back, the second would have
    // nothing to clear.
    f.sub = 2;
    run(KiteText::kSubEndCodes[1]);
    EXPECT_EQ(f.sub, 0);
    // A code cut short, or an index past the end, is plain text.
    for (int32_t start : {-1, 0, 1, 2, 5})
    {
        // In this two-unit text, 1 is the bracket with nothing after it, while 2 and 5 lie past
        // the last unit.
        int32_t index = start;
        EXPECT_FALSE(Parse(u"a[", index, nullptr, f));
        EXPECT_EQ(index, start);
    }
}

TEST(KiteTextMarkup, StripSymbolsRemovesOnlyWholeCodes)
{
    // Codes need not pair up: [sub] and [/sup] both go. In "[[-]b]" the first bracket starts no
    // code and is passed; removing [-] then forms "[b]", but scanning goes on at the b, so it
    // stays.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"a[-]b[00FF00]c", u"abc"},
        {u"a[", u"a["},
        {u"[b]x[/b][sub]y[/sup]", u"xy"},
        {u"[[-]b]", u"[b]"},  // rescans from the same place
        {u"[FF80G0]", u"[FF80G0]"},
        {u"[\xD800]\xDC00", u"[\xD800]\xDC00"},
        {u"", u""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(KiteText::StripSymbols(in), out);
}

TEST(KiteTextMarkup, ColoursEncodeAndParse)
{
    // Half of 255 is 127.5, which comes out as 128, hex 80. Alpha is not written, as the next case
    // shows with alpha 0.
    EXPECT_EQ(KiteText::EncodeColor(Color{1, 0.5f, 0, 1}), "FF8000");
    EXPECT_EQ(KiteText::EncodeColor(Color{0, 0, 1, 0}), "0000FF");
    const Color c = KiteText::ParseColor(u"x80ff00", 1);
    EXPECT_NEAR(c.r, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    // Digits missing at the end read as non-digits (15 each), not past the text.
    const Color cut = KiteText::ParseColor(u"00", 0);
    // Both green digits are missing, so they read as 15 * 16 + 15 = 255, full green.
    EXPECT_FLOAT_EQ(cut.g, 1.0f);
    EXPECT_EQ(KiteTools::EncodeColor(Color{1, 0.5f, 0, 1}), "FF8000");
    EXPECT_EQ(KiteTools::StripSymbols(u"a[-]b"), u"ab");
    EXPECT_FLOAT_EQ(KiteTools::ParseColor(u"FF0000", 0).r, 1.0f);
}

TEST(KiteTextGlyphs, BitmapGlyphsScaleCornersAndAdvanceButNotTexCoords)
{
    ui_test::FixedFont font;
    Glyph* a = font.table.GetGlyph('A');
    a->offsetX = 1;
    a->offsetY = 2;
    a->SetKerning('V', -3);
    font.Use();
    KiteText::fontScale = 2;
    GlyphQuad* q = KiteText::FetchGlyph('A', 'V');
    ASSERT_NE(q, nullptr);
    // Kerning shifts the corners as well as the advance: offset 1 and kerning -3 give -2, doubled
    // to -4. Y is negative downwards, so corner0 is the cell's bottom left.
    EXPECT_FLOAT_EQ(q->corner0.x, (1 - 3) * 2.0f);
    EXPECT_FLOAT_EQ(q->corner0.y, -(2 + 16) * 2.0f);
    EXPECT_FLOAT_EQ(q->corner1.x, (1 - 3 + 10) * 2.0f);
    EXPECT_FLOAT_EQ(q->corner1.y, -2 * 2.0f);
    EXPECT_FLOAT_EQ(q->advance, 7 * 2.0f);
    // These stay in texels of the glyph table, so fontScale must not touch them.
    EXPECT_FLOAT_EQ(q->uv1.x, float(a->x));
    EXPECT_FLOAT_EQ(q->uv0.y, float(a->y + 16));
    EXPECT_FLOAT_EQ(KiteText::MeasureGlyph('A', 'V'), 14.0f);
    EXPECT_FLOAT_EQ(KiteText::MeasureGlyph(0x1F600, 0), 0.0f);
    EXPECT_EQ(KiteText::FetchGlyph(0x1F600, 0), nullptr);
    // Having no font must give the same answers as a character the font lacks: null and zero
    // width.
    KiteText::bitmapFont = nullptr;
    EXPECT_EQ(KiteText::FetchGlyph('A', 0), nullptr);
    EXPECT_FLOAT_EQ(KiteText::MeasureGlyph('A', 0), 0.0f);
}

TEST(KiteTextGlyphs, SymbolsMatchInListOrderNotLongestFirst)
{
    ui_test::FixedFont font;
    GlyphSymbol two, three;
    two.sequence.assign(u":)", 2); // assign with a length: GCC 12 misreads the literal's size
    three.sequence.assign(u":)>", 3);
    for (GlyphSymbol* s : {&two, &three})
    {
        s->isValid = true;
        s->sprite = reinterpret_cast<UISpriteRecord*>(s);  // only tested for presence
        s->height = 16;
        s->advance = 20;
    }
    // The list holds copies, so matches are compared with its own elements and not with two or
    // three.
    font.symbols = {two, three};
    EXPECT_EQ(MatchSymbol(font.symbols, nullptr, u"a:)>", 1, 4), &font.symbols[0]);
    font.symbols = {three, two};
    EXPECT_EQ(MatchSymbol(font.symbols, nullptr, u"a:)>", 1, 4), &font.symbols[0]);
    // The sequence must fit into the remaining characters.
    EXPECT_EQ(MatchSymbol(font.symbols, nullptr, u"a:)>", 1, 3), &font.symbols[1]);
    EXPECT_EQ(MatchSymbol(font.symbols, nullptr, u":", 0, 1), nullptr);
    EXPECT_EQ(MatchSymbol(font.symbols, nullptr, u":)", 5, 2), nullptr);

    // Active symbols take their scaled advance: 20 * 16 * 1.25 / 16 = 25.
    font.Use();
    KiteText::parseMarkup = true;
    KiteText::symbolMode = SymbolMode::Tinted;
    KiteText::ApplySettings();
    ASSERT_TRUE(KiteText::symbolsActive);
    // The list still has the three-unit symbol first, so it takes all of ":)>". With ":)" first,
    // the ">" would be measured on its own.
    EXPECT_FLOAT_EQ(KiteText::MeasureText(u"a:)>").x, 10 + 25);
}
} // namespace
