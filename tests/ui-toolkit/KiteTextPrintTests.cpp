// Printing over the generated fixed-advance font (10 wide, 16-pixel cells,
// lines 16 apart): quad counts, markup colours and styles, gradients,
// alignment, automatic breaks and their limits, character points, caret
// and selection.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui-toolkit/TextFontFixture.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color;
using ZazavEngine::Color32;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

class KiteTextPrint : public ui_test::ToolkitWorld
{
protected:
    ui_test::FixedFont font;
    GrowableList<Vector3>* pos = nullptr;
    GrowableList<Vector2>* uvs = nullptr;
    GrowableList<Color32>* cols = nullptr;

    void SetUp() override
    {
        ToolkitWorld::SetUp();
        pos = GrowableList<Vector3>::New();
        uvs = GrowableList<Vector2>::New();
        cols = GrowableList<Color32>::New();
        keep.emplace_back(pos);
        keep.emplace_back(uvs);
        keep.emplace_back(cols);
        font.Use();
        KiteText::alignment = LineAlignment::Left;
        KiteText::tint = Color{1, 1, 1, 1};
        KiteText::useGradient = false;
        KiteText::symbolTarget = nullptr;
    }
    void TearDown() override
    {
        KiteText::alignment = LineAlignment::Left;
        KiteText::useGradient = false;
        ToolkitWorld::TearDown();
    }
    void Print(const std::u16string& text)
    {
        pos->Clear();
        uvs->Clear();
        cols->Clear();
        KiteText::PrintText(text, pos, uvs, cols);
    }
    Vector3 P(int32_t i) { return pos->buffer[i]; }
    Color32 C(int32_t i) { return cols->buffer[i]; }
};

bool Same(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(KiteTextPrint, QuadCountsFollowGlyphsStylesAndSpaces)
{
    KiteText::parseMarkup = true;
    KiteText::ApplySettings();
    struct Case
    {
        std::u16string text;
        int32_t vertices;
    };
    const Case cases[] = {
        {u"abc", 12},
        {u"[b]abc", 48},       // four copies per glyph
        {u"a b", 8},           // a space moves the pen only
        {u"[u]a b", 24},       // underlined: each of three glyphs and its line
        {u"[s]a[/s] b", 8 + 4}, // strike on a only; the space is plain again
        {u"a\x01\xFFFF" u"b", 8}, // control characters and glyphs the font lacks: nothing
        {u"[FF0000]ab[-]", 8},
        {u"", 0},
    };
    for (const Case& c : cases)
    {
        Print(c.text);
        EXPECT_EQ(pos->size, c.vertices) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(uvs->size, pos->size);
        EXPECT_EQ(cols->size, pos->size);
    }
    // The space moved the pen: b starts at 20.
    Print(u"a b");
    EXPECT_FLOAT_EQ(P(4).x, 20.0f);
    // The underline runs from the glyph's start to the pen after it.
    Print(u"[u]a");
    EXPECT_FLOAT_EQ(P(4).x, 0.0f);
    EXPECT_FLOAT_EQ(P(6).x, 10.0f);
}

TEST_F(KiteTextPrint, ColourStackPopsToTheTintAndNeverBelow)
{
    KiteText::parseMarkup = true;
    KiteText::tint = Color{1, 1, 1, 0.5f};
    KiteText::ApplySettings();
    Print(u"[FF0000]a[-]b[-]c");
    ASSERT_EQ(cols->size, 12);
    EXPECT_TRUE(Same(C(0), Color32{255, 0, 0, 127})); // the alpha below the code
    EXPECT_TRUE(Same(C(4), Color32{255, 255, 255, 127}));
    EXPECT_TRUE(Same(C(8), Color32{255, 255, 255, 127}));
    EXPECT_TRUE(KiteText::colorStack.empty());
    // Markup off: the code is printed as text.
    KiteText::parseMarkup = false;
    KiteText::ApplySettings();
    Print(u"[FF0000]a");
    EXPECT_EQ(pos->size, 9 * 4);
}

TEST_F(KiteTextPrint, GradientSpansEachLineAndChannelsPack)
{
    KiteText::useGradient = true;
    KiteText::gradientTop = Color{1, 0, 0, 1};
    KiteText::gradientBottom = Color{0, 0, 1, 1};
    KiteText::ApplySettings();
    Print(u"a\nb");
    ASSERT_EQ(cols->size, 8);
    for (int32_t line : {0, 4})
    {
        EXPECT_TRUE(Same(C(line + 0), Color32{0, 0, 255, 255}));
        EXPECT_TRUE(Same(C(line + 1), Color32{255, 0, 0, 255}));
        EXPECT_TRUE(Same(C(line + 2), Color32{255, 0, 0, 255}));
        EXPECT_TRUE(Same(C(line + 3), Color32{0, 0, 255, 255}));
    }
    // A glyph packed into the green channel: 0.49 of the colour, green + 0.51.
    font.table.GetGlyph('a')->channel = 2;
    KiteText::useGradient = false;
    KiteText::tint = Color{1, 1, 1, 1};
    Print(u"a");
    EXPECT_TRUE(Same(C(0), Color32{124, 255, 124, 124}));
}

TEST_F(KiteTextPrint, BitmapTexelsConvertToTheFontRectangle)
{
    font.table.texWidth = 256;
    font.table.texHeight = 256;
    font.font.uvRect = ZazavEngine::Rect{0.5f, 0.0f, 0.5f, 1.0f};
    Print(u"A"); // cell (16, 64), 10 × 16
    ASSERT_EQ(uvs->size, 4);
    EXPECT_FLOAT_EQ(uvs->buffer[0].x, 0.5f + 0.5f * 16 / 256);
    EXPECT_FLOAT_EQ(uvs->buffer[0].y, 1.0f - 80.0f / 256);
    EXPECT_FLOAT_EQ(uvs->buffer[2].x, 0.5f + 0.5f * 26 / 256);
    EXPECT_FLOAT_EQ(uvs->buffer[2].y, 1.0f - 64.0f / 256);
    EXPECT_FLOAT_EQ(uvs->buffer[1].x, uvs->buffer[0].x);
    EXPECT_FLOAT_EQ(uvs->buffer[1].y, uvs->buffer[2].y);
    // Positions: the cell from the line top down, the pen at 0.
    EXPECT_FLOAT_EQ(P(0).y, -16.0f);
    EXPECT_FLOAT_EQ(P(1).y, 0.0f);
    EXPECT_FLOAT_EQ(P(2).x, 10.0f);
}

TEST_F(KiteTextPrint, AlignLineShiftsRightAndCentresOnWholePixels)
{
    struct Case
    {
        LineAlignment alignment;
        int32_t region;
        float width, shift;
    };
    const Case cases[] = {
        {LineAlignment::Right, 100, 40, 60},  {LineAlignment::Center, 100, 41, 30},
        {LineAlignment::Center, 100, 40, 30}, {LineAlignment::Left, 100, 40, 0},
        {LineAlignment::Right, 100, 140, 0},  {LineAlignment::Center, 99, 40, 29.5f},
    };
    for (const Case& c : cases)
    {
        pos->Clear();
        pos->Add(Vector3{5, 0, 0});
        KiteText::alignment = c.alignment;
        KiteText::regionWidth = c.region;
        KiteText::AlignLine(pos, 0, c.width);
        EXPECT_FLOAT_EQ(P(0).x, 5 + c.shift) << int(c.alignment) << " " << c.region << " " << c.width;
    }
    // Printing aligns each line by its width less the last spacing.
    font.Use(100);
    KiteText::alignment = LineAlignment::Right;
    Print(u"abcd\nab");
    EXPECT_FLOAT_EQ(P(0).x, 60.0f);
    EXPECT_FLOAT_EQ(P(16).x, 80.0f);
}

TEST_F(KiteTextPrint, AutomaticBreaksFollowTheLineLimit)
{
    struct Case
    {
        int32_t limit;
        float lastDepth; // top of the last glyph's line
        int32_t vertices;
    };
    // Ten glyphs in room for three.
    const Case cases[] = {
        {0, 0, 40},   // never breaks: runs past the region
        {1, 0, 40},   // one line: no break either
        {2, -32, 40}, // two breaks, then the last line runs on
        {5, -48, 40},
    };
    for (const Case& c : cases)
    {
        font.Use(30, 1000000, c.limit);
        Print(u"abcdefghij");
        ASSERT_EQ(pos->size, c.vertices) << c.limit;
        EXPECT_FLOAT_EQ(P(pos->size - 3).y, c.lastDepth) << c.limit;
    }
    // A region narrower than one glyph stops at it, and the stack is clear.
    font.Use(5, 1000000, 3);
    Print(u"ab");
    EXPECT_EQ(pos->size, 0);
    EXPECT_TRUE(KiteText::colorStack.empty());
}

TEST_F(KiteTextPrint, CharacterPointsFindTheNearestLineFirst)
{
    auto* indices = GrowableList<int32_t>::New();
    keep.emplace_back(indices);
    KiteText::PrintCharacterPoints(u"ab\ncdefgh", pos, indices);
    ASSERT_EQ(pos->size, 8);
    EXPECT_EQ(indices->buffer[2], 3);
    EXPECT_FLOAT_EQ(P(0).x, 10.0f);
    EXPECT_FLOAT_EQ(P(0).y, -8.0f);
    EXPECT_FLOAT_EQ(P(2).y, -24.0f);
    // x 80 lies on the second line's h, but y -9 is nearer the first line.
    EXPECT_EQ(KiteText::FindNearestCharacter(pos, Vector2{80, -9}), 1);
    EXPECT_EQ(KiteText::FindNearestCharacter(pos, Vector2{31, -20}), 4);
    pos->Clear();
    EXPECT_EQ(KiteText::FindNearestCharacter(pos, Vector2{1, 1}), 0);
}

TEST_F(KiteTextPrint, CaretAndSelection)
{
    auto* sel = GrowableList<Vector3>::New();
    keep.emplace_back(sel);
    // start == end: only the caret, after b at the first line's end.
    KiteText::PrintCursor(u"ab\ncd", 2, 2, pos, sel);
    ASSERT_EQ(pos->size, 4);
    EXPECT_EQ(sel->size, 0);
    EXPECT_FLOAT_EQ(P(0).x, 19.0f);
    EXPECT_FLOAT_EQ(P(2).x, 21.0f);
    EXPECT_FLOAT_EQ(P(0).y, -16.0f);
    EXPECT_FLOAT_EQ(P(1).y, 0.0f);
    // b..c of abcd: one quad from 10 to 30.
    pos->Clear();
    KiteText::PrintCursor(u"abcd", 1, 3, pos, sel);
    ASSERT_EQ(sel->size, 4);
    EXPECT_FLOAT_EQ(sel->buffer[0].x, 10.0f);
    EXPECT_FLOAT_EQ(sel->buffer[2].x, 30.0f);
    EXPECT_FLOAT_EQ(P(0).x, 29.0f);
    // A selection across a newline marks the break with a two-unit quad.
    sel->Clear();
    KiteText::PrintCursor(u"ab\ncd", 1, 4, nullptr, sel);
    EXPECT_EQ(sel->size, 8);
}
} // namespace
