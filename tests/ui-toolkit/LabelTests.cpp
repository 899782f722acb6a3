// The label over a generated fixed-advance bitmap font (UIFont records:
// every printable character `advance` wide in 16-pixel cells): lazy layout,
// shrinking, resizing, the font size clamp, pivots and alignment, outline
// copies, the density of labels that are not crisp, and the engine font's
// texture-rebuilt notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine-api/TextGenerator.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UISpriteArray.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISpriteRecord.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color;
using ZazavEngine::Color32;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

class LabelTest : public ui_test::LayoutWorld
{
protected:
    UIFont* Font(int32_t advance = 10, int32_t size = 16, float pixelSize = 1)
    {
        UIFont* f = Live<UIFont>();
        f->charSize = size;
        f->texWidth = 256;
        f->texHeight = 256;
        f->pixelSizeValue = pixelSize;
        f->glyphRecords = GrowableList<FontGlyphRecord*>::New();
        for (int32_t c = 32; c <= 126; ++c)
        {
            auto* g = script::New<FontGlyphRecord>();
            g->index = c;
            g->x = (c % 16) * 16;
            g->y = (c / 16) * 16;
            g->width = advance;
            g->height = size;
            g->advance = advance;
            f->glyphRecords->Add(g);
        }
        return f;
    }
    UILabel* Label(UIFont* font, int32_t w, int32_t h, PivotPoint pivot = PivotPoint::Center)
    {
        UILabel* l = Widget<UILabel>("Label");
        l->pivotValue = pivot;
        l->widthValue = w;
        l->heightValue = h;
        l->set_bitmapFont(font);
        return l;
    }
    struct Lists
    {
        GrowableList<Vector3>* v = GrowableList<Vector3>::New();
        GrowableList<ZazavEngine::Vector2>* uv = GrowableList<ZazavEngine::Vector2>::New();
        GrowableList<Color32>* c = GrowableList<Color32>::New();
    };
    void TearDown() override
    {
        KiteText::bitmapFont = nullptr;
        KiteText::engineFont = nullptr;
        KiteText::densityScale = 1;
        LayoutWorld::TearDown();
    }
};

TEST_F(LabelTest, SettingTheSameTextLaysOutNothing)
{
    UILabel* l = Label(Font(), 200, 40);
    UILabel::wrapCount = 0;
    l->set_text(static_cast<script::String*>(nullptr)); // already empty
    EXPECT_EQ(UILabel::wrapCount, 0);
    l->set_text("ab");
    EXPECT_EQ(UILabel::wrapCount, 1);
    l->set_text("ab");
    EXPECT_EQ(UILabel::wrapCount, 1);
    (void)l->processedText();
    EXPECT_EQ(UILabel::wrapCount, 1);
    l->set_text("");
    EXPECT_EQ(UILabel::wrapCount, 2);
    EXPECT_TRUE(l->textView().empty());
    // A size change is noticed by the next read.
    l->set_text("abc");
    l->widthValue = 300;
    (void)l->processedText();
    EXPECT_EQ(UILabel::wrapCount, 4);
}

TEST_F(LabelTest, ShrinkingStepsTheSizeDownByTwo)
{
    struct Case
    {
        int32_t width;
        float scale;
        int64_t wraps;
    };
    // Ten characters, 100 wide at size 16, on one line.
    const Case cases[] = {
        {100, 1.0f, 1},
        {70, 10.0f / 16, 4},  // needs 11: 16, 14, 12, 10 tried
        {2, 2.0f / 16, 8},    // never fits: ends at the smallest size tried
    };
    for (const Case& c : cases)
    {
        UILabel* l = Label(Font(), 1000, 1000);
        l->set_maxLineCount(1);
        l->set_text("abcdefghij");
        EXPECT_FLOAT_EQ(l->get_textSize().x, 100.0f);
        UILabel::wrapCount = 0;
        l->widthValue = c.width;
        (void)l->processedText();
        EXPECT_FLOAT_EQ(l->scale, c.scale) << c.width;
        EXPECT_EQ(UILabel::wrapCount, c.wraps) << c.width;
        // The printed size follows the size the text ended at (also below 3).
        EXPECT_FLOAT_EQ(l->get_textSize().y, 16.0f * c.scale) << c.width;
    }
    // A 144-px label makes at most 72 wraps.
    UIFont* big = Font(10, 144);
    UILabel* l = Label(big, 1, 1000);
    UILabel::wrapCount = 0;
    l->set_text("abcdefghij");
    EXPECT_LE(UILabel::wrapCount, 72);
}

TEST_F(LabelTest, ResizeToTextRoundsUpToEvenSizes)
{
    struct Case
    {
        int32_t advance, size;
        float pixel;
        int32_t width, height;
    };
    const Case cases[] = {
        {118, 56, 0.35f, 42, 20}, // 41.3 × 19.6
        {116, 56, 0.35f, 42, 20}, // 40.6 × 19.6
        {10, 16, 1.0f, 20, 16},
    };
    for (const Case& c : cases)
    {
        UILabel* l = Label(Font(c.advance, c.size, c.pixel), 300, 300);
        l->set_overflowMethod(LabelOverflow::ResizeToText);
        l->set_text(c.advance == 10 ? "ab" : "a");
        (void)l->processedText();
        EXPECT_EQ(l->widthValue, c.width) << c.advance;
        EXPECT_EQ(l->heightValue, c.height) << c.advance;
    }
    // ResizeHeightToText keeps the width and wraps in it.
    UILabel* l = Label(Font(), 30, 2);
    l->set_overflowMethod(LabelOverflow::ResizeHeightToText);
    l->set_text("abcdef");
    (void)l->processedText();
    EXPECT_EQ(l->widthValue, 30);
    EXPECT_EQ(l->heightValue, 32);
}

TEST_F(LabelTest, FontSizeIsClampedAndZeroEmptiesTheText)
{
    UILabel* l = Widget<UILabel>("Label");
    struct Case
    {
        int32_t value, stored;
    };
    for (const Case c : {Case{200, 144}, Case{-5, 0}, Case{40, 40}})
    {
        l->set_fontSize(c.value);
        EXPECT_EQ(l->get_fontSize(), c.stored);
    }
    auto* font = Live<ZazavEngine::Font>();
    l->set_fontSize(0);
    l->set_text("abc");
    l->set_engineFont(font);
    EXPECT_TRUE(l->processedText().empty());
    // With a bitmap font the size is the font's own.
    l->set_bitmapFont(Font(10, 24));
    EXPECT_EQ(l->get_fontSize(), 24);
    EXPECT_EQ(l->get_engineFont(), nullptr);
}

TEST_F(LabelTest, PivotChoosesAlignmentAndOffset)
{
    struct Case
    {
        PivotPoint pivot;
        LineAlignment alignment;
        float x0, y0; // the first glyph's lower left corner
    };
    // "ab" (20 × 16) in a 100 × 40 label.
    const Case cases[] = {
        {PivotPoint::TopLeft, LineAlignment::Left, 0, -16},
        {PivotPoint::Top, LineAlignment::Center, -10, -16},
        {PivotPoint::Center, LineAlignment::Center, -10, -8},
        {PivotPoint::BottomRight, LineAlignment::Right, -20, 0},
        {PivotPoint::Left, LineAlignment::Left, 0, -8},
    };
    for (const Case& c : cases)
    {
        UILabel* l = Label(Font(), 100, 40, c.pivot);
        l->set_text("ab");
        Lists g;
        l->BuildGeometry(g.v, g.uv, g.c);
        EXPECT_EQ(KiteText::alignment, c.alignment) << int(c.pivot);
        ASSERT_EQ(g.v->size, 8);
        EXPECT_FLOAT_EQ(g.v->buffer[0].x, c.x0) << int(c.pivot);
        EXPECT_FLOAT_EQ(g.v->buffer[0].y, c.y0) << int(c.pivot);
    }
}

TEST_F(LabelTest, OutlineDrawsFourCopiesUnderTheText)
{
    UILabel* l = Label(Font(), 100, 40, PivotPoint::TopLeft);
    l->set_text("a");
    l->set_effectStyle(LabelEffect::Outline);
    l->set_effectColor(Color{0, 0, 1, 1});
    l->color = Color{1, 0, 0, 1};
    Lists g;
    l->BuildGeometry(g.v, g.uv, g.c);
    ASSERT_EQ(g.v->size, 20);
    ASSERT_EQ(g.uv->size, 20);
    ASSERT_EQ(g.c->size, 20);
    const Vector3 text = g.v->buffer[16];
    const float offsets[4][2] = {{1, -1}, {-1, 1}, {1, 1}, {-1, -1}};
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(g.v->buffer[4 * k].x - text.x, offsets[k][0]) << k;
        EXPECT_FLOAT_EQ(g.v->buffer[4 * k].y - text.y, offsets[k][1]) << k;
        EXPECT_EQ(g.c->buffer[4 * k].b, 255) << k;
        EXPECT_EQ(g.c->buffer[4 * k].r, 0) << k;
    }
    EXPECT_EQ(g.c->buffer[16].r, 255);
    // A shadow: one copy at (1, -1), then the text.
    l->set_effectStyle(LabelEffect::Shadow);
    Lists s;
    l->BuildGeometry(s.v, s.uv, s.c);
    ASSERT_EQ(s.v->size, 8);
    EXPECT_FLOAT_EQ(s.v->buffer[0].x - s.v->buffer[4].x, 1.0f);
}

TEST_F(LabelTest, LabelsThatAreNotCrispDrawAtDensityOne)
{
    UILabel* l = Label(Font(), 100, 40);
    KiteText::densityScale = 3;
    l->ApplyToTextEngine();
    EXPECT_FLOAT_EQ(KiteText::densityScale, 1.0f);
    EXPECT_EQ(KiteText::printSize, l->printedFontSize);
}

TEST_F(LabelTest, EngineFontRebuildsRebuildTheLabelsThatUseIt)
{
    auto* font = Live<ZazavEngine::Font>();
    auto* other = Live<ZazavEngine::Font>();
    ZazavEngine::Font::s_TextureRebuilt = nullptr;
    UILabel* l = Widget<UILabel>("Label");
    UILabel* m = Widget<UILabel>("Label");
    l->set_engineFont(font);
    m->set_engineFont(font);
    EXPECT_EQ(l->activeFont, font);
    // The engine's own notification reaches the labels: one listener for all.
    ASSERT_NE(ZazavEngine::Font::s_TextureRebuilt, nullptr);
    const script::Delegate* listener = ZazavEngine::Font::s_TextureRebuilt;
    (void)l->processedText();
    l->contentChanged = false;
    ZazavEngine::Font::InvokeTextureRebuilt_Internal(other);
    EXPECT_FALSE(l->contentChanged);
    ZazavEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_TRUE(l->contentChanged);
    // Disabled, it stops listening; the last one away takes the listener off.
    l->OnDisable();
    EXPECT_EQ(ZazavEngine::Font::s_TextureRebuilt, listener);
    l->contentChanged = false;
    ZazavEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_FALSE(l->contentChanged);
    m->OnDisable();
    EXPECT_EQ(ZazavEngine::Font::s_TextureRebuilt, nullptr);
}

TEST_F(LabelTest, SymbolsDrawInAChildSpriteArrayShownOnlyWhileTheTextHasOne)
{
    UIFont* f = Font();
    UIAtlas* atlas = Live<UIAtlas>();
    UISpriteRecord* r = UISpriteRecord::New();
    keep.emplace_back(r);
    r->name = script::StringNew("heart");
    r->SetRect(0, 0, 20, 16);
    atlas->get_spriteList()->Add(r);
    f->atlasValue = atlas;
    f->AddSymbol(u"<3>", u"heart");
    f->Symbols()[0].ValidateWith(r, 64, 64);
    UILabel* l = Label(f, 400, 40);
    l->set_text("a<3>b");
    Lists out;
    l->BuildGeometry(out.v, out.uv, out.c);
    EXPECT_EQ(out.v->size, 8); // a and b; the symbol went to the child
    UISpriteArray* symbols = l->symbolWidget;
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->arrayPositions->size, 4);
    EXPECT_EQ(symbols->arrayTexCoords->size, 4);
    EXPECT_EQ(symbols->widthValue, 400);
    auto* go = symbols->get_gameObject();
    EXPECT_TRUE(Scene::active[go]);
    const std::string name = Scene::names[go];
    EXPECT_EQ(name.rfind(std::string("Label") + UILabel::kSymbolSeparator, 0), 0u) << name;
    // Found again by its name rather than made twice.
    UISpriteArray* first = symbols;
    l->symbolWidget = nullptr;
    l->EnsureSymbolWidget();
    EXPECT_EQ(l->symbolWidget, first);
    // The symbol (20 wide at 1.25 times) sits between a and b after the one
    // pivot offset and line alignment both lists get.
    const float a = out.v->buffer[0].x, b = out.v->buffer[4].x;
    EXPECT_FLOAT_EQ(symbols->arrayPositions->buffer[0].x, a + 10.0f);
    EXPECT_FLOAT_EQ(b, a + 10.0f + 25.0f);
    l->set_text("ab");
    out.v->Clear(), out.uv->Clear(), out.c->Clear();
    l->BuildGeometry(out.v, out.uv, out.c);
    EXPECT_EQ(out.v->size, 8);
    EXPECT_EQ(symbols->arrayPositions->size, 0);
    EXPECT_FALSE(Scene::active[go]);
}

TEST_F(LabelTest, CursorGeometryIsUntexturedInItsColours)
{
    UILabel* l = Label(Font(), 200, 40, PivotPoint::TopLeft);
    l->set_text("abcd");
    UIGeometry* caret = UIGeometry::New();
    UIGeometry* highlight = UIGeometry::New();
    keep.emplace_back(caret);
    keep.emplace_back(highlight);
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
    l->BuildCursorGeometry(1, 3, caret, highlight, red, blue);
    ASSERT_GT(caret->verts->size, 0);
    ASSERT_GT(highlight->verts->size, 0);
    for (UIGeometry* g : {caret, highlight})
    {
        ASSERT_EQ(g->uvs->size, g->verts->size);
        ASSERT_EQ(g->cols->size, g->verts->size);
        for (int32_t i = 0; i < g->verts->size; ++i)
            EXPECT_EQ(g->uvs->buffer[i], (Vector2{0.5f, 0.5f}));
    }
    auto rgba = [](Color32 c) { return std::array<int, 4>{c.r, c.g, c.b, c.a}; };
    EXPECT_EQ(rgba(caret->cols->buffer[0]), rgba(Color32::FromColor(red)));
    EXPECT_EQ(rgba(highlight->cols->buffer[0]), rgba(Color32::FromColor(blue)));
    // The highlight covers characters 1 and 2 of a 10-wide font: x 10 to 30.
    float lo = 1e9f, hi = -1e9f;
    for (int32_t i = 0; i < highlight->verts->size; ++i)
        lo = std::min(lo, highlight->verts->buffer[i].x), hi = std::max(hi, highlight->verts->buffer[i].x);
    EXPECT_FLOAT_EQ(lo, 10.0f);
    EXPECT_FLOAT_EQ(hi, 30.0f);
    // One place: the caret only, the old highlight cleared; without a font both stay empty.
    l->BuildCursorGeometry(2, 2, caret, highlight, red, blue);
    EXPECT_GT(caret->verts->size, 0);
    EXPECT_EQ(highlight->verts->size, 0);
    UILabel* none = Widget<UILabel>("None");
    none->BuildCursorGeometry(0, 1, caret, highlight, red, blue);
    EXPECT_EQ(caret->verts->size, 0);
    none->BuildCursorGeometry(0, 1, nullptr, highlight, red, blue); // no caret: nothing, no crash
}

TEST_F(LabelTest, CharacterIndexAtFindsTheCharacterUnderAPoint)
{
    UILabel* l = Label(Font(), 100, 40, PivotPoint::TopLeft);
    l->set_text("abc\ndef");
    EXPECT_EQ(l->CharacterIndexAt(Vector2{21, -8}), 1);
    EXPECT_EQ(l->CharacterIndexAt(Vector2{29, -30}), 6);
    UILabel* none = Widget<UILabel>("Empty");
    EXPECT_EQ(none->CharacterIndexAt(Vector2{0, 0}), 0);
    // Keys step between the lines; up on the first line gives 0, down on the last the length.
    struct Case
    {
        int32_t index, key, result;
    };
    const Case cases[] = {{1, 274, 5}, {5, 273, 1}, {1, 273, 0}, {5, 274, 7}, {5, 278, 4}, {4, 279, 6}, {2, 65, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(l->StepCharacterIndex(c.index, c.key), c.result) << c.index << " " << c.key;
    EXPECT_EQ(none->StepCharacterIndex(3, 274), 3); // no font: unchanged
}
} // namespace

namespace
{
using namespace zz::ui;

class FontChainTest : public ui_test::ToolkitWorld
{
protected:
    UIAtlas* AtlasWith(std::initializer_list<const char*> names)
    {
        UIAtlas* a = Live<UIAtlas>();
        for (const char* n : names)
        {
            UISpriteRecord* r = UISpriteRecord::New();
            keep.emplace_back(r);
            r->name = script::StringNew(n);
            r->SetRect(0, 0, 20, 10);
            a->get_spriteList()->Add(r);
        }
        return a;
    }
};

TEST_F(FontChainTest, AccessorsAnswerForTheLastFontOfTheChain)
{
    UIFont* a = Live<UIFont>();
    UIFont* b = Live<UIFont>();
    UIFont* c = Live<UIFont>();
    a->replacementValue = b;
    b->replacementValue = c;
    c->texWidth = 64;
    c->texHeight = 32;
    EXPECT_EQ(a->get_textureWidth(), 64);
    EXPECT_EQ(a->get_textureHeight(), 32);
    EXPECT_EQ(b->get_textureWidth(), 64);
    EXPECT_EQ(Live<UIFont>()->get_textureWidth(), 1); // no glyph data
    // A loop in stored data ends instead of spinning.
    c->replacementValue = a;
    (void)a->get_textureWidth();
    c->replacementValue = nullptr;
    // Symbols go to the chain's list.
    a->AddSymbol(u":)", u"smile");
    EXPECT_EQ(c->symbols.size(), 1u);
    EXPECT_TRUE(a->hasSymbols());
    EXPECT_TRUE(a->UsesSprite(u"smile"));
    EXPECT_FALSE(a->UsesSprite(u""));
    a->AddSymbol(u"x", u"");
    EXPECT_FALSE(a->UsesSprite(u"")); // even with a symbol of an empty sprite name
}

TEST_F(FontChainTest, SymbolsMatchInListOrderAndOnlyWithTheirSprite)
{
    UIFont* f = Live<UIFont>();
    f->atlasValue = AtlasWith({"two", "three"});
    f->AddSymbol(u":-", u"two");
    f->AddSymbol(u":-)", u"three");
    f->AddSymbol(u";)", u"missing");
    // Validated as the atlas's texture would (the test atlas has none).
    auto validate = [&] {
        for (GlyphSymbol& g : f->Symbols())
            if (UISpriteRecord* r = f->atlasValue->GetSprite(std::string(g.spriteName.begin(), g.spriteName.end()).c_str()))
                g.ValidateWith(r, 64, 64);
    };
    validate();
    ASSERT_EQ(f->Symbols().size(), 3u);
    EXPECT_TRUE(f->Symbols()[0].isValid);
    EXPECT_TRUE(f->Symbols()[1].isValid);
    EXPECT_FALSE(f->Symbols()[2].isValid);
    const std::u16string text = u":-)";
    GlyphSymbol* s = f->MatchSymbol(text, 0, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->spriteName, u"two");
    EXPECT_EQ(f->MatchSymbol(u";)", 0, 2), nullptr); // its sprite is not in the atlas
    // Renamed, a sequence matches by its new length.
    f->RemoveSymbol(u":-");
    f->RenameSymbol(u":-)", u":-))");
    validate();
    EXPECT_EQ(f->MatchSymbol(text, 0, 3), nullptr);
    GlyphSymbol* renamed = f->MatchSymbol(u":-))", 0, 4);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->length(), 4);
}
} // namespace
