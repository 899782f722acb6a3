// The text engine over an engine font: DejaVu Sans served the way the
// engine's dynamic fonts serve it (unhinted FreeType at 72 dpi, vertex
// rectangle from the bitmap's top left, advances rounded), checked against
// the font's own design metrics; the baseline measurement and its fallbacks,
// density, flipped texture corners, and a label laid out in it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UILabel.h"

namespace
{
using namespace zz::ui;
using ui_test::EngineFakes;
using ZazavEngine::CharacterInfo;
using ZazavEngine::Color32;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

// An absolute path: without this font on the machine, SetUp stops and prints the path.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// State shared by the running test and the font callbacks. Those are plain function pointers and
// cannot capture the fixture, so they reach it through g_Served.
struct Served
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Characters that Serve turns down, as a font without those glyphs would.
    std::u16string missing;
    bool flipped = false;
    // Text and size of each request in call order, so tests can check what was asked for and when.
    std::vector<std::pair<std::u16string, int32_t>> requests;
};
// Points at the fixture's member from SetUp to TearDown. Render, Serve and Record use it without a
// null check, so they may run only in between.
Served* g_Served = nullptr;

// All are binary fractions, so the far corner is exact: 0.375, 0.5625. The four edge values
// differ, which makes a swapped corner visible.
const ZazavEngine::Rect kUv{0.25f, 0.5f, 0.125f, 0.0625f};

// FreeType takes the size in 1/64 points, and at 72 dpi a point is a pixel, so 40 becomes 2560.
// The result lies in the face's one glyph slot and lasts only until the next load.
bool Render(uint16_t ch, int32_t size)
{
    FT_Face f = g_Served->face;
    return FT_Set_Char_Size(f, 0, FT_F26Dot6(size) * 64, 72, 72) == 0 &&
           FT_Load_Char(f, ch, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0;
}

bool Serve(ZazavEngine::Font*, uint16_t ch, CharacterInfo& info, int32_t size, int32_t style)
{
    // The missing list is asked first, so a listed character fails even though the real font has
    // it.
    if (g_Served->missing.find(char16_t(ch)) != std::u16string::npos || !Render(ch, size))
        return false;
    const FT_GlyphSlot slot = g_Served->face->glyph;
    info.index = ch;
    // The height is negative because the rectangle runs down from the top edge: m_YMin is the
    // glyph's top, and m_YMin plus m_Height its bottom.
    info.vert = ZazavEngine::Rect{float(slot->bitmap_left), float(slot->bitmap_top), float(slot->bitmap.width),
                                  -float(slot->bitmap.rows)};
    info.uv = kUv;
    // The advance comes in 1/64 pixel and is rounded half up: 1760 / 64 = 27.5 becomes 28.
    info.width = std::floor(float(slot->metrics.horiAdvance) / 64.0f + 0.5f);
    info.size = size;
    info.style = style;
    info.flipped = g_Served->flipped;
    return true;
}

// Only notes the request. Serve answers for characters never requested, so the order of request
// and lookup is checked through this log.
void Record(ZazavEngine::Font*, std::u16string_view text, int32_t size, int32_t)
{
    g_Served->requests.emplace_back(std::u16string(text), size);
}

class EngineFontTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&served.library), 0);
        ASSERT_EQ(FT_New_Face(served.library, kDejaVuSans, 0, &served.face), 0) << kDejaVuSans;
        g_Served = &served;
        EngineFakes::fontCharacter = &Serve;
        EngineFakes::fontRequest = &Record;
        font = Live<ZazavEngine::Font>();
        // KiteText keeps its settings in statics shared by all tests, so each one used here is
        // set. With no bitmap font the text engine takes the engine font.
        KiteText::bitmapFont = nullptr;
        KiteText::engineFont = font;
        KiteText::fontSize = 40;
        KiteText::fontScale = 1;
        KiteText::densityScale = 1;
        KiteText::fontStyle = 0;
        KiteText::baselineFactor = 1;
        KiteText::characterSpacing = 0;
        // The region is so large that no text here reaches its edge, and the measured sizes are
        // the font's alone.
        KiteText::regionWidth = 1000000;
        KiteText::regionHeight = 1000000;
    }
    void TearDown() override
    {
        KiteText::engineFont = nullptr;
        KiteText::densityScale = 1;
        KiteText::fontSize = 16;
        KiteText::baselineOffset = 0;
        g_Served = nullptr;
        // SetUp may have stopped at a failed assertion, so each handle is checked. The face goes
        // before the library it was opened from.
        if (served.face)
            FT_Done_Face(served.face);
        if (served.library)
            FT_Done_FreeType(served.library);
        LayoutWorld::TearDown();
    }
    // The font's own advance at a pixel size, from its design units: scaled
    // to 1/64 pixel first as FreeType scales it, then to whole pixels.
    float DesignAdvance(char16_t ch, int32_t size)
    {
        EXPECT_EQ(FT_Load_Char(served.face, ch, FT_LOAD_NO_SCALE), 0);
        const double units = double(served.face->glyph->metrics.horiAdvance);
        // With an em of 2048 units, an advance of 1000 at size 40 is 1250 sixty-fourths, or 19.53
        // pixels, which the next line rounds to 20. Rounding in one step could differ by a pixel
        // near a half.
        const double sixtyFourths = std::nearbyint(units * size * 64.0 / double(served.face->units_per_EM));
        return float(std::floor(sixtyFourths / 64.0 + 0.5));
    }
    float DesignTop(char16_t ch, int32_t size)
    {
        EXPECT_EQ(FT_Load_Char(served.face, ch, FT_LOAD_NO_SCALE), 0);
        // Left unrounded, so a comparison with a rendered bitmap's whole rows needs a tolerance of
        // a pixel.
        return float(served.face->glyph->metrics.horiBearingY) * float(size) / float(served.face->units_per_EM);
    }
    Served served;
    ZazavEngine::Font* font = nullptr;
};

TEST_F(EngineFontTest, AdvancesAreTheFontsDesignAdvancesAtThePrintSize)
{
    struct Case
    {
        int32_t fontSize;
        float density;
        int32_t printSize;
    };
    const std::u16string text = u"Zazav 0123";
    // The print size is the font size divided by the density, so 40 at 2 and 30 at 1.5 both print
    // at 20.
    for (const Case c : {Case{40, 1, 40}, Case{16, 1, 16}, Case{40, 2, 20}, Case{30, 1.5f, 20}})
    {
        KiteText::fontSize = c.fontSize;
        KiteText::densityScale = c.density;
        KiteText::ApplySettings();
        ASSERT_EQ(KiteText::printSize, c.printSize);
        // Cleared after ApplySettings, whose own request for the reference characters would
        // otherwise stand first in the log.
        served.requests.clear();
        float sum = 0;
        for (char16_t ch : text)
        {
            // The glyph is measured at the print size, scaled back up and rounded again: an
            // advance of 13 at density 1.5 is 19.5 and becomes 20.
            const float expected = std::nearbyint(DesignAdvance(ch, c.printSize) * c.density);
            EXPECT_FLOAT_EQ(KiteText::MeasureGlyph(ch, 0), expected) << int(ch) << " at " << c.fontSize;
            GlyphQuad* g = KiteText::FetchGlyph(ch, 'a'); // no kerning from an engine font
            ASSERT_NE(g, nullptr);
            EXPECT_FLOAT_EQ(g->advance, expected);
            sum += expected;
        }
        EXPECT_FLOAT_EQ(KiteText::MeasureText(text).x, sum) << c.fontSize;
        // The text's characters were asked for once, at the print size.
        ASSERT_FALSE(served.requests.empty());
        // The whole text being first in the log also shows that the MeasureGlyph and FetchGlyph
        // calls before it requested nothing.
        EXPECT_EQ(served.requests.front(), std::make_pair(text, c.printSize));
    }
}

TEST_F(EngineFontTest, GlyphsSitOnTheBaselineWithParenthesesCentredInTheLine)
{
    served.requests.clear();
    KiteText::ApplySettings();
    // The reference characters were asked for before they were looked up.
    ASSERT_FALSE(served.requests.empty());
    EXPECT_EQ(served.requests.front().first, std::u16string(KiteText::kBaselineReference));
    EXPECT_EQ(served.requests.front().second, 40);

    GlyphQuad* paren = KiteText::FetchGlyph(')', 0);
    ASSERT_NE(paren, nullptr);
    // Text coordinates run downwards as negative y, so the middle of a 40 pixel line is -20. One
    // pixel is allowed for rounding.
    EXPECT_NEAR((paren->corner0.y + paren->corner1.y) * 0.5f, -20.0f, 1.0f);

    ASSERT_TRUE(Render('Z', 40));
    const FT_GlyphSlot slot = served.face->glyph;
    // The slot's values are copied out before FetchGlyph, which renders through Serve into the
    // same slot.
    const float left = float(slot->bitmap_left), width = float(slot->bitmap.width), rows = float(slot->bitmap.rows);
    GlyphQuad* z = KiteText::FetchGlyph('Z', 0);
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->corner0.x, left);
    EXPECT_FLOAT_EQ(z->corner1.x, left + width);
    EXPECT_FLOAT_EQ(z->corner1.y, -KiteText::baselineOffset); // 'Z' stands on the baseline
    EXPECT_FLOAT_EQ(z->corner0.y - z->corner1.y, rows);
    EXPECT_NEAR(rows, DesignTop('Z', 40), 1.0f); // its cap height
    EXPECT_EQ(z->channel, 0);

    // Twice the density: the same glyph at half the size, scaled back up.
    KiteText::densityScale = 2;
    // A new density takes effect only through ApplySettings, which derives the print size, now 20,
    // and measures the baseline offset at that size.
    KiteText::ApplySettings();
    ASSERT_TRUE(Render('Z', 20));
    const float rows20 = float(served.face->glyph->bitmap.rows);
    z = KiteText::FetchGlyph('Z', 0);
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->corner0.y - z->corner1.y, 2 * rows20);
    EXPECT_FLOAT_EQ(z->corner1.y, -2 * KiteText::baselineOffset);
}

TEST_F(EngineFontTest, BaselineFallsBackToAThenZero)
{
    struct Case
    {
        std::u16string missing;
        char16_t reference; // 0: none found
    };
    for (const Case& c : {Case{u")", u'A'}, Case{u")A", 0}})
    {
        // A value no case expects, so an offset of 0 below must have been written by ApplySettings
        // and not left over.
        KiteText::baselineOffset = 99;
        served.missing.assign(c.missing.data(), c.missing.size());
        served.requests.clear();
        KiteText::ApplySettings();
        if (c.reference == 0)
        {
            EXPECT_EQ(KiteText::baselineOffset, 0.0f);
            continue;
        }
        // The first request is for the usual reference characters, the second for the fallback
        // made after ')' was not found.
        ASSERT_EQ(served.requests.size(), 2u);
        EXPECT_EQ(served.requests[1].first, std::u16string(KiteText::kBaselineFallback));
        CharacterInfo info{};
        // Serve is called directly to get the rectangle the text engine saw; it adds nothing to
        // the request log.
        ASSERT_TRUE(Serve(font, c.reference, info, 40, 0));
        // The edges are cut to whole pixels before they are used. With a top of 29 and a bottom of
        // 0 the offset is 29 + (40 - 29 + 0) / 2 = 34.5, which rounds to the even 34.
        const float y0 = std::trunc(info.vert.m_YMin), y1 = std::trunc(info.vert.m_YMin + info.vert.m_Height);
        EXPECT_EQ(KiteText::baselineOffset, std::nearbyint(y0 + (40 - y0 + y1) * 0.5f));
    }
    // Without measuring, the last offset stays.
    KiteText::baselineOffset = 7;
    served.missing.clear();
    KiteText::ApplySettings(false);
    EXPECT_EQ(KiteText::baselineOffset, 7.0f);
}

TEST_F(EngineFontTest, MissingCharactersAndUnsetCallsGiveNothing)
{
    served.missing.assign(u"Q", 1);
    KiteText::ApplySettings();
    EXPECT_EQ(KiteText::FetchGlyph('Q', 0), nullptr);
    EXPECT_EQ(KiteText::MeasureGlyph('Q', 0), 0.0f);
    EXPECT_EQ(KiteText::FetchGlyph(0x1F600, 0), nullptr); // not one UTF-16 unit
    auto v = GrowableList<Vector3>::New();
    auto uv = GrowableList<Vector2>::New();
    auto c = GrowableList<Color32>::New();
    KiteText::PrintText(u"ZQ", v, uv, c);
    // The missing 'Q' adds no vertices, so only the quad of 'Z' is there.
    EXPECT_EQ(v->size, 4);

    // The calls are static, so they have to be put back or later tests would get no glyphs. The
    // checks in between are EXPECTs, which let the test run on to the restore after a failure.
    const EngineFontCalls saved = KiteText::engineFontCalls;
    KiteText::engineFontCalls = EngineFontCalls{nullptr, nullptr, nullptr};
    EXPECT_EQ(KiteText::FetchGlyph('Z', 0), nullptr);
    EXPECT_EQ(KiteText::MeasureGlyph('Z', 0), 0.0f);
    KiteText::engineFontCalls = saved;
}

TEST_F(EngineFontTest, PrintedTextureCornersFollowTheGlyphsFlip)
{
    const float u0 = kUv.m_XMin, v0 = kUv.m_YMin, u1 = u0 + kUv.m_Width, v1 = v0 + kUv.m_Height;
    struct Case
    {
        bool flipped;
        Vector2 corners[4];
    };
    // A flipped glyph lies turned in the texture: its first and third corners change places while
    // the second and fourth stay.
    const Case cases[] = {
        {false, {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}}},
        {true, {{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}}},
    };
    for (const Case& c : cases)
    {
        served.flipped = c.flipped;
        KiteText::ApplySettings();
        auto v = GrowableList<Vector3>::New();
        auto uv = GrowableList<Vector2>::New();
        auto col = GrowableList<Color32>::New();
        KiteText::PrintText(u"Z", v, uv, col);
        ASSERT_EQ(uv->size, 4);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(uv->buffer[k].x, c.corners[k].x) << c.flipped << k;
            EXPECT_FLOAT_EQ(uv->buffer[k].y, c.corners[k].y) << c.flipped << k;
        }
    }
}

TEST_F(EngineFontTest, ALabelResizedToItsTextTakesTheFontsAdvances)
{
    UILabel* l = Widget<UILabel>("Label");
    l->set_engineFont(font);
    l->set_fontSize(40);
    l->set_overflowMethod(LabelOverflow::ResizeToText);
    l->set_text("Zazav");
    (void)l->processedText();
    float sum = 0;
    for (char16_t ch : std::u16string(u"Zazav"))
        sum += DesignAdvance(ch, 40);
    EXPECT_FLOAT_EQ(l->get_textSize().x, sum);
    const int32_t rounded = int32_t(std::nearbyint(sum));
    // An odd width is raised to the next even number: 93 becomes 94, and 94 stays.
    EXPECT_EQ(l->widthValue, rounded + (rounded & 1));
    EXPECT_EQ(l->heightValue, 40);
    auto v = GrowableList<Vector3>::New();
    auto uv = GrowableList<Vector2>::New();
    auto c = GrowableList<Color32>::New();
    l->BuildGeometry(v, uv, c);
    // Five glyphs of four vertices each.
    EXPECT_EQ(v->size, 20);
}
} // namespace
