// Bitmap glyph data: trimming a glyph's cell, kerning pairs (also odd
// stored lists), the table's lazily rebuilt index, and symbol validation
// from a sprite record.
#include <gtest/gtest.h>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/UISpriteRecord.h"

namespace
{
using namespace zz::ui;

TEST(GlyphData, TrimMovesTheCellAndItsOffsets)
{
    Glyph g;
    g.x = 5;
    g.width = 10;
    g.y = 0;
    g.height = 20;
    g.Trim(8, 0, 100, 100);
    EXPECT_EQ(g.x, 8);
    EXPECT_EQ(g.width, 7);
    EXPECT_EQ(g.offsetX, 3);
    g.Trim(0, 4, 12, 15);
    EXPECT_EQ(g.width, 4);
    EXPECT_EQ(g.y, 4);
    EXPECT_EQ(g.height, 11);  // 20 - 4 at the top, then 20 - 15 at the bottom
    EXPECT_EQ(g.offsetY, 4);
}

TEST(GlyphData, KerningPairsAndOddStoredLists)
{
    Glyph g;
    EXPECT_EQ(g.GetKerning(65), 0);
    g.SetKerning(65, -2);
    g.SetKerning(65, -2);
    EXPECT_EQ(g.kerning.size(), 2u);
    EXPECT_EQ(g.GetKerning(65), -2);
    EXPECT_EQ(g.GetKerning(0), 0);
    // A stored list with a lone last value: it is never read as a pair.
    g.kerning = {65, -2, 86};
    EXPECT_EQ(g.GetKerning(86), 0);
    g.SetKerning(86, 4);
    EXPECT_EQ(g.GetKerning(86), 4);
    EXPECT_EQ(g.GetKerning(65), -2);
    EXPECT_EQ(g.kerning.size(), 4u);
}

TEST(GlyphData, TableLooksUpAndCreatesOnRequestOnly)
{
    GlyphTable t;
    EXPECT_FALSE(t.isValid());
    EXPECT_EQ(t.GetGlyph(32, false), nullptr);
    EXPECT_EQ(t.glyphCount(), 0);
    Glyph* g = t.GetGlyph(32, true);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->index, 32);
    EXPECT_EQ(t.glyphCount(), 1);
    EXPECT_EQ(t.GetGlyph(32), g);
    // A list filled as stored data is indexed on first lookup.
    t.glyphIndex.clear();
    auto* h = new Glyph();
    h->index = 65;
    t.glyphs.push_back(h);
    EXPECT_EQ(t.GetGlyph(65), h);
    t.Clear();
    EXPECT_EQ(t.glyphCount(), 0);
    EXPECT_EQ(t.GetGlyph(65), nullptr);
}

class GlyphSymbolTest : public ui_test::ToolkitWorld
{
};

TEST_F(GlyphSymbolTest, ValidateTakesTheSpriteSizeAndPaddings)
{
    UISpriteRecord* r = UISpriteRecord::New();
    r->SetRect(10, 20, 20, 10);
    r->SetPadding(1, 0, 2, 3);
    GlyphSymbol s;
    s.sequence.assign(u":)", 2); // with a length: GCC 12 misreads the literal's size
    s.spriteName.assign(u"smile", 5);
    EXPECT_EQ(s.length(), 2);
    EXPECT_FALSE(s.Validate(nullptr));
    ASSERT_TRUE(s.ValidateWith(r, 100, 50));
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.offsetX, 1);
    EXPECT_EQ(s.offsetY, 3);
    EXPECT_EQ(s.advance, 23);
    EXPECT_FLOAT_EQ(s.uvRect.m_XMin, 0.1f);
    EXPECT_FLOAT_EQ(s.uvRect.m_YMin, 1.0f - 30.0f / 50.0f);
    EXPECT_TRUE(s.isValid);
    s.MarkAsChanged();
    EXPECT_FALSE(s.isValid);
    EXPECT_FALSE(s.ValidateWith(nullptr, 100, 50));
}
} // namespace
