// Sprite records, atlases and the sprite widget on objects with no engine
// object behind them: the atlas's pixel size and lookups, its replacement
// chain and change notices, the sprite's name and atlas rules, its sizes,
// and every fill read back from the geometry lists (texture sizes passed
// in, as the engine's texture would give them).
#include <cmath>
#include <vector>

#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"

namespace
{
using game_test::CountLog;
using game_test::Utf8;
using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

// Records, atlases and sprites are made by the fixture's helpers, and each fill is written into a
// fresh set of these lists, which the tests read by vertex, four to a quad. Atlas changes reach
// sprites through a search hook that the fixture replaces: it returns the sprites made so far and
// counts its calls, so the count stands for the notices sent. Values are often written straight to
// fields to act as loaded data that no setter has checked. Texture sizes are passed to the build,
// so coordinates can be worked out by hand.
struct Geometry
{
    GrowableList<Vector3>* v = GrowableList<Vector3>::New();
    GrowableList<Vector2>* uv = GrowableList<Vector2>::New();
    GrowableList<Color32>* c = GrowableList<Color32>::New();
    int32_t quads() const { return v->size / 4; }
    Vector3 at(int32_t i) const { return v->buffer[i]; }
    Vector2 tex(int32_t i) const { return uv->buffer[i]; }
    float MinX() const
    {
        // An empty list gives INFINITY, and MaxX gives -INFINITY, so a comparison with a real edge
        // fails if nothing was drawn.
        float m = INFINITY;
        for (int32_t i = 0; i < v->size; ++i)
            m = std::min(m, v->buffer[i].x);
        return m;
    }
    float MaxX() const
    {
        float m = -INFINITY;
        for (int32_t i = 0; i < v->size; ++i)
            m = std::max(m, v->buffer[i].x);
        return m;
    }
    // True for an empty list, so it says nothing about whether anything was drawn. z is not
    // checked.
    bool AllFinite() const
    {
        for (int32_t i = 0; i < v->size; ++i)
            if (!std::isfinite(v->buffer[i].x) || !std::isfinite(v->buffer[i].y) || !std::isfinite(uv->buffer[i].x) ||
                !std::isfinite(uv->buffer[i].y))
                return false;
        return true;
    }
};

class SpriteTest : public ui_test::ToolkitWorld
{
protected:
    // Static because the hook below is a lambda without captures and can reach only static state.
    // The values would carry over between tests, so SetUp resets them.
    static inline std::vector<UISprite*> sprites;
    static inline int searches = 0;
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        sprites.clear();
        searches = 0;
        UIAtlas::findSprites = []
        {
            // Tests take the difference of this count around a call to learn whether the atlas
            // sent a change notice.
            ++searches;
            auto a = script::ArrayOf<UISprite*>::New(int32_t(sprites.size()));
            for (size_t i = 0; i < sprites.size(); ++i)
                a[int32_t(i)] = sprites[i];
            return a;
        };
    }
    void TearDown() override
    {
        UIAtlas::findSprites = nullptr;
        sprites.clear();
        ToolkitWorld::TearDown();
    }
    UISpriteRecord* Record(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        UISpriteRecord* r = UISpriteRecord::New();
        keep.emplace_back(r);
        r->name = script::StringNew(name);
        r->SetRect(x, y, w, h);
        return r;
    }
    UIAtlas* Atlas(std::initializer_list<UISpriteRecord*> records = {})
    {
        UIAtlas* a = Live<UIAtlas>();
        for (UISpriteRecord* r : records)
            a->get_spriteList()->Add(r);
        return a;
    }
    UISprite* Sprite(UIAtlas* atlas, const char* name, SpriteType type, int32_t w, int32_t h)
    {
        UISprite* s = Live<UISprite>();
        s->Construct();
        // The name goes in before the atlas: an atlas set on a sprite without a name gives it the
        // name of its first record.
        s->set_spriteName(name);
        s->set_atlas(atlas);
        s->set_type(type);
        // Written past the setters, because set_width raises a value to the sprite's minimum.
        s->widthValue = w;
        s->heightValue = h;
        // Only sprites listed here are found when an atlas announces a change.
        sprites.push_back(s);
        return s;
    }
    static Geometry Build(UISprite* s, int32_t texW = 256, int32_t texH = 256)
    {
        // New lists for each call, so the quads of two builds never add up.
        Geometry g;
        s->BuildGeometryFor(texW, texH, g.v, g.uv, g.c);
        return g;
    }
    static std::vector<std::string> Names(GrowableList<script::String*>* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->size; ++i)
            out.push_back(Utf8(list->buffer[i]));
        return out;
    }
};

TEST_F(SpriteTest, RecordBordersTakeLeftBottomRightTopAndCopyWhole)
{
    UISpriteRecord* r = Record("a", 1, 2, 3, 4);
    // Four different values show the argument order: left, bottom, right, top.
    r->SetBorder(1, 2, 3, 4);
    EXPECT_EQ(r->borderLeft, 1);
    EXPECT_EQ(r->borderBottom, 2);
    EXPECT_EQ(r->borderRight, 3);
    EXPECT_EQ(r->borderTop, 4);
    EXPECT_TRUE(r->hasBorder());
    EXPECT_FALSE(r->hasPadding());

    UISpriteRecord* p = Record("b", 0, 0, 0, 0);
    p->paddingTop = 1;
    EXPECT_TRUE(p->hasPadding());
    EXPECT_FALSE(p->hasBorder());
    // The copy replaces everything, so the padding set above is gone afterwards and not merged
    // with the source's.
    p->CopyFrom(r);
    EXPECT_EQ(Utf8(p->name), "a");
    EXPECT_EQ(p->height, 4);
    EXPECT_EQ(p->borderTop, 4);
    EXPECT_FALSE(p->hasPadding());
    // A null source raises before anything is written, so the border copied above is still there.
    EXPECT_NE(game_test::Raised([&] { p->CopyBorderFrom(nullptr); }), nullptr);
    EXPECT_EQ(p->borderTop, 4);
}

TEST_F(SpriteTest, TheClassesAreInTheGameImage)
{
    for (const char* name : {"UIAtlas", "UIAtlas/Sprite", "UISprite", "UISpriteData", "UISlicedSprite", "UITiledSprite",
                             "UIFilledSprite", "DigitSprites", "UIZazav2DSprite", "UISpriteAnimation"})
        EXPECT_NE(GameClass(name), nullptr) << name;
}

TEST_F(SpriteTest, PixelSizeClampsAndOnlyAChangeNotifies)
{
    UIAtlas* a = Atlas();
    struct Case
    {
        float in, stored;
        // The cases build on each other. 0.1 is raised to the lower limit 0.25, so the following
        // 0.25 changes nothing and sends no notice. 10 is cut to 4, and NaN becomes 1.
        int notices;
    } cases[] = {{10, 4, 1}, {0.1f, 0.25f, 1}, {0.25f, 0.25f, 0}, {NAN, 1, 1}, {2, 2, 1}};
    for (const Case& c : cases)
    {
        const int before = searches;
        a->set_pixelSize(c.in);
        EXPECT_FLOAT_EQ(a->get_pixelSize(), c.stored) << c.in;
        EXPECT_EQ(searches - before, c.notices) << c.in;
    }
    // The setter is passed by, so the getter has to turn NaN into 1 itself.
    a->pixelSizeValue = NAN; // as read from a bundle
    EXPECT_FLOAT_EQ(a->get_pixelSize(), 1.0f);
}

TEST_F(SpriteTest, LookupsAreCaseSensitiveAndSearchesAreNot)
{
    // Six records, one of them with an empty name. Lookups and searches must both pass over that
    // one.
    UIAtlas* a = Atlas({Record("RedBtn", 0, 0, 1, 1), Record("btn_red_big", 0, 0, 1, 1), Record("red", 0, 0, 1, 1),
                        Record("blue btn", 0, 0, 1, 1), Record("", 0, 0, 1, 1), Record("Btn-RED", 0, 0, 1, 1)});
    EXPECT_EQ(a->GetSprite("redbtn"), nullptr);
    EXPECT_NE(a->GetSprite("RedBtn"), nullptr);
    EXPECT_EQ(a->GetSprite(""), nullptr);
    EXPECT_EQ(a->GetSprite(static_cast<script::String*>(nullptr)), nullptr);
    EXPECT_EQ(Names(a->GetListOfSprites(script::StringNew("redbtn"))), std::vector<std::string>{"RedBtn"});
    // The text is split at spaces, and the doubled space adds no empty word. Each word has to
    // occur somewhere in the name, in any order and case, so "red" fails for lack of "btn" and
    // "blue btn" for lack of "red".
    EXPECT_EQ(Names(a->GetListOfSprites(script::StringNew("red  btn"))),
              (std::vector<std::string>{"RedBtn", "btn_red_big", "Btn-RED"}));
    EXPECT_EQ(Names(a->GetListOfSprites(script::StringNew(""))).size(), 5u);
    a->SortAlphabetically();
    // The order is ordinal: the empty name comes first and capitals come before small letters.
    // Ignoring case would put "blue btn" here.
    EXPECT_EQ(Utf8(a->get_spriteList()->buffer[1]->name), "Btn-RED");
}

TEST_F(SpriteTest, OlderRectangleSpritesBecomeRecordsOnce)
{
    UIAtlas* a = Atlas();
    a->rectSprites = GrowableList<AtlasRectSprite*>::New();
    AtlasRectSprite* old = script::New<AtlasRectSprite>();
    keep.emplace_back(old);
    old->name = script::StringNew("button");
    // Texture coordinates (y up) of a 100 × 50 sprite at (64, 32) of a 256 × 128 texture, 10 inside each side.
    old->outer = ZazavEngine::Rect{0.25f, 1 - 82.0f / 128, 100.0f / 256, 50.0f / 128};
    // The inner rectangle runs from 74 to 154 across, inside 64 to 164, and from 42 to 72 down,
    // inside 32 to 82. That leaves a border of 10 on each side.
    old->inner = ZazavEngine::Rect{74.0f / 256, 1 - 72.0f / 128, 80.0f / 256, 30.0f / 128};
    old->paddingLeft = 0.1f; // 10 of 100
    old->paddingTop = 0.25f; // 12.5 of 50: halves go to even
    a->rectSprites->Add(old);
    a->coordinates = 1;
    ASSERT_TRUE(a->ConvertRectSpritesFor(256, 128));
    // The first conversion emptied the old list, so there is nothing left to convert.
    EXPECT_FALSE(a->ConvertRectSpritesFor(256, 128)); // once
    UISpriteRecord* r = a->GetSprite("button");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 64);
    // The old y counts up from the bottom: its top edge is at 1 - 82/128 + 50/128 = 1 - 32/128,
    // which is pixel 32 counted from the top.
    EXPECT_EQ(r->y, 32);
    EXPECT_EQ(r->width, 100);
    EXPECT_EQ(r->height, 50);
    EXPECT_EQ(r->borderLeft, 10);
    EXPECT_EQ(r->borderRight, 10);
    EXPECT_EQ(r->borderTop, 10);
    EXPECT_EQ(r->borderBottom, 10);
    EXPECT_EQ(r->paddingLeft, 10);
    EXPECT_EQ(r->paddingTop, 12);
    EXPECT_EQ(a->rectSprites->size, 0);

    // Without a material nothing converts on first use.
    UIAtlas* b = Atlas();
    b->rectSprites = GrowableList<AtlasRectSprite*>::New();
    b->rectSprites->Add(old);
    // Reading the list is what starts a conversion. Without a material there is no texture size to
    // turn fractions into pixels, so the list stays empty.
    EXPECT_EQ(b->get_spriteList()->size, 0);
}

TEST_F(SpriteTest, DigitNamesFallBackToNine)
{
    const std::string nine = Utf8(DigitSprites::GetDigitName(9));
    // A digit out of range on either side gets the name for 9, not a null or an error.
    EXPECT_EQ(Utf8(DigitSprites::GetDigitName(10)), nine);
    EXPECT_EQ(Utf8(DigitSprites::GetDigitName(-1)), nine);
    EXPECT_NE(Utf8(DigitSprites::GetDigitName(0)), nine);
    EXPECT_NE(Utf8(DigitSprites::GetDigitName(8)), Utf8(DigitSprites::GetDigitName(7)));
}

TEST_F(SpriteTest, ReplacementChainsResolveAndNeverLoop)
{
    UIAtlas* a = Atlas();
    UIAtlas* b = Atlas();
    UIAtlas* c = Atlas();
    a->set_replacement(a); // itself counts as none
    EXPECT_EQ(a->get_replacement(), nullptr);
    a->set_replacement(b);
    b->set_replacement(c);
    // Set on the front of the chain a → b → c, the value is passed along and stored in c.
    a->set_pixelSize(2);
    EXPECT_FLOAT_EQ(c->pixelSizeValue, 2.0f); // the chain's end holds the value
    EXPECT_TRUE(UIAtlas::CheckIfRelated(c, a));
    EXPECT_FALSE(UIAtlas::CheckIfRelated(a, nullptr));

    const int warnings = CountLog(2);
    c->set_replacement(a); // would close a → b → c → a
    // The refused link leaves c without a replacement, so the chain still ends there, and one
    // warning is logged.
    EXPECT_EQ(c->get_replacement(), nullptr);
    EXPECT_EQ(CountLog(2), warnings + 1);
    EXPECT_EQ(a->Resolved(), c);

    // Two atlases naming each other: the older link goes.
    UIAtlas* d = Atlas();
    UIAtlas* e = Atlas();
    d->set_replacement(e);
    // A pair is handled differently from the longer loop above: the new link from e to d is
    // accepted and d's earlier link to e is dropped.
    e->set_replacement(d);
    EXPECT_EQ(d->get_replacement(), nullptr);
    EXPECT_EQ(e->get_replacement(), d);

    // A loop already in the data stops instead of spinning.
    d->replacementValue = e;
    // The field write above avoids the setter's loop check, so following the chain must itself
    // have an end. The same goes for the change notice below, where returning at all is the test.
    EXPECT_NE(d->Resolved(), nullptr);
    d->MarkAsChanged();
}

TEST_F(SpriteTest, MarkAsChangedRebuildsRelatedSpritesOnly)
{
    UIAtlas* a = Atlas({Record("one", 0, 0, 4, 4)});
    UIAtlas* b = Atlas({Record("one", 0, 0, 8, 8)});
    UIAtlas* other = Atlas({Record("one", 0, 0, 4, 4)});
    a->set_replacement(b);
    UISprite* onA = Sprite(a, "one", SpriteType::Simple, 10, 10);
    UISprite* onB = Sprite(b, "one", SpriteType::Simple, 10, 10);
    UISprite* elsewhere = Sprite(other, "one", SpriteType::Simple, 10, 10);
    for (UISprite* s : {onA, onB, elsewhere})
    {
        s->ResolveSprite();
        // Creating a sprite already marks its content as changed. The flag is lowered so that only
        // the notice can raise it again.
        s->contentChanged = false;
    }
    // onB uses the replacement directly and is still marked, because atlases on one chain count as
    // related. The third sprite uses an atlas outside the chain.
    a->MarkAsChanged();
    EXPECT_TRUE(onA->contentChanged);
    EXPECT_TRUE(onB->contentChanged);
    EXPECT_FALSE(elsewhere->contentChanged);
    EXPECT_EQ(onA->get_atlas(), a);
    EXPECT_EQ(Utf8(onA->get_spriteName()), "one");
    // The sprite keeps a as its atlas, but its record comes from b at the chain's end: width 8,
    // not the 4 of a's own record.
    EXPECT_EQ(onA->ResolveSprite()->width, 8); // looked up through the chain
}

TEST_F(SpriteTest, NamesAndAtlasesFollowTheirRules)
{
    UIAtlas* a = Atlas({Record("first", 0, 0, 4, 4), Record("second", 0, 0, 6, 6)});
    UIAtlas* b = Atlas({Record("first", 0, 0, 2, 2), Record("second", 0, 0, 9, 9)});

    UISprite* s = Sprite(nullptr, nullptr, SpriteType::Simple, 10, 10);
    s->set_spriteName("");
    EXPECT_EQ(s->get_spriteName(), nullptr); // null or "" on an empty name changes nothing
    s->set_atlas(a);
    EXPECT_EQ(Utf8(s->get_spriteName()), "first");

    s->set_spriteName("second");
    s->ResolveSprite();
    s->contentChanged = false;
    s->set_spriteName("second");
    EXPECT_FALSE(s->contentChanged);
    // The same name is in both atlases with different widths, 6 and 9, so a record still cached
    // from the first atlas would be noticed after the switch.
    EXPECT_EQ(s->ResolveSprite()->width, 6);

    s->set_atlas(b); // keeps the name, looks it up anew
    EXPECT_EQ(Utf8(s->get_spriteName()), "second");
    EXPECT_EQ(s->ResolveSprite()->width, 9);

    s->set_spriteName("missing");
    // An unknown name is kept as given. The sprite just has no record and draws nothing until an
    // atlas has that name.
    EXPECT_FALSE(s->hasSprite());
    EXPECT_EQ(Utf8(s->get_spriteName()), "missing");
    EXPECT_EQ(Build(s).quads(), 0);
}

TEST_F(SpriteTest, FillAmountClampsAndNaNReadsAsZero)
{
    UISprite* s = Sprite(nullptr, nullptr, SpriteType::Filled, 10, 10);
    for (auto [in, out] : std::vector<std::pair<float, float>>{{1.5f, 1}, {-0.2f, 0}, {0.4f, 0.4f}, {NAN, 0}})
    {
        s->set_fillAmount(in);
        EXPECT_FLOAT_EQ(s->get_fillAmount(), out) << in;
    }
    // Past the setter, so this checks the getter's own handling of NaN.
    s->fillAmountValue = NAN; // from a bundle
    EXPECT_FLOAT_EQ(s->get_fillAmount(), 0.0f);
}

TEST_F(SpriteTest, SlicedMinimumsCoverBordersAndPadding)
{
    UISpriteRecord* r = Record("frame", 0, 0, 40, 40);
    // Left and right make 10 + 11 = 21, rounded up to the even 22. Bottom and top make 3 + 3 = 6,
    // which is even already.
    r->SetBorder(10, 3, 11, 3);
    UIAtlas* a = Atlas({r});
    UISprite* s = Sprite(a, "frame", SpriteType::Sliced, 100, 100);
    EXPECT_EQ(s->minimumWidth(), 22);
    EXPECT_EQ(s->minimumHeight(), 6);
    s->set_width(5);
    EXPECT_EQ(s->get_width(), 22);
    r->paddingLeft = 1;
    EXPECT_EQ(s->minimumWidth(), 22); // 21 + 1
    // The pixel size scales the borders but not the padding, so 21 becomes 42 while the padding
    // stays 1.
    a->set_pixelSize(2);
    EXPECT_EQ(s->minimumWidth(), 44); // 42 + 1, up to even
    s->set_type(SpriteType::Simple);
    // A simple sprite does not count its borders or padding towards the minimum and falls to 2. A
    // sliced one without either, checked below, ends at the same 2.
    EXPECT_EQ(s->minimumWidth(), 2);

    r->SetBorder(0, 0, 0, 0);
    r->paddingLeft = 0;
    s->set_type(SpriteType::Sliced);
    EXPECT_EQ(s->minimumWidth(), 2);
}

TEST_F(SpriteTest, SnappedSizesAndPaddedDrawRects)
{
    // The scaled size is rounded to a whole number and an odd result goes up to the next even one:
    // 31 becomes 32, while 20 stays.
    EXPECT_EQ(UISprite::SnappedSize(1, 31), 32);
    EXPECT_EQ(UISprite::SnappedSize(1, 20), 20);
    EXPECT_EQ(UISprite::SnappedSize(0.5f, 25), 12); // 12.5 to even
    EXPECT_EQ(UISprite::SnappedSize(NAN, 25), 0);

    UISpriteRecord* r = Record("padded", 0, 0, 20, 20);
    // With its padding the sprite is 20 + 2 + 2 = 24 across, so a 48-wide widget draws it at twice
    // its size. The padding becomes 4, and the rectangle starts at -24 + 4 = -20.
    r->SetPadding(2, 2, 2, 2);
    UISprite* s = Sprite(Atlas({r}), "padded", SpriteType::Simple, 48, 48);
    const Vector4 d = s->drawRect();
    EXPECT_FLOAT_EQ(d.x, -20);
    EXPECT_FLOAT_EQ(d.y, -20);
    EXPECT_FLOAT_EQ(d.z, 20);
    EXPECT_FLOAT_EQ(d.w, 20);
    s->set_type(SpriteType::Sliced); // unscaled padding
    // Sliced takes the padding as 2 units whatever the widget's size: -24 + 2 = -22.
    const Vector4 sliced = s->drawRect();
    EXPECT_FLOAT_EQ(sliced.x, -22);
    EXPECT_FLOAT_EQ(sliced.z, 22);
}

TEST_F(SpriteTest, DrawCenterWritesSlicedOrNone)
{
    UISprite* s = Sprite(nullptr, nullptr, SpriteType::Sliced, 10, 10);
    s->centerType = SegmentFill::Tiled;
    s->set_drawCenter(false);
    EXPECT_EQ(s->centerType, SegmentFill::None);
    // Turning the centre back on gives Sliced. The Tiled it had before is not remembered.
    s->set_drawCenter(true);
    EXPECT_EQ(s->centerType, SegmentFill::Sliced);
}

TEST_F(SpriteTest, FilledSpritesCutTheirQuad)
{
    // The whole 100 × 100 sprite is the texture, so uv equals the position's fraction.
    UIAtlas* a = Atlas({Record("white", 0, 0, 100, 100)});
    UISprite* s = Sprite(a, "white", SpriteType::Filled, 100, 100);
    auto fill = [&](FillDirection d, float amount)
    {
        s->set_fillDirection(d);
        s->set_fillAmount(amount);
        return Build(s, 100, 100);
    };
    // An amount this close to zero draws no quad at all, and a full amount draws the plain quad
    // without cutting it.
    EXPECT_EQ(fill(FillDirection::Radial360, 0.0005f).quads(), 0);
    EXPECT_EQ(fill(FillDirection::Radial360, 1.0f).quads(), 1);

    Geometry h = fill(FillDirection::Horizontal, 0.25f);
    ASSERT_EQ(h.quads(), 1);
    // A quarter of 100 units counted from the left edge: -50 to -25. Inverted, the same quarter is
    // counted from the right, 25 to 50.
    EXPECT_FLOAT_EQ(h.MinX(), -50);
    EXPECT_FLOAT_EQ(h.MaxX(), -25);
    EXPECT_FLOAT_EQ(h.tex(2).x, 0.25f);
    s->set_invert(true);
    Geometry inv = fill(FillDirection::Horizontal, 0.25f);
    EXPECT_FLOAT_EQ(inv.MinX(), 25);
    s->set_invert(false);

    Geometry half = fill(FillDirection::Radial360, 0.5f);
    // Half a turn covers two of the four quarters, and each quarter is a quad of its own. Both lie
    // left of the centre.
    EXPECT_EQ(half.quads(), 2);
    EXPECT_FLOAT_EQ(half.MinX(), -50);
    EXPECT_FLOAT_EQ(half.MaxX(), 0);

    Geometry wedge = fill(FillDirection::Radial90, 0.25f);
    ASSERT_EQ(wedge.quads(), 1);
    // A quarter of 90 degrees is 22.5, whose tangent is 0.41421. Seen from the bottom-left corner,
    // the cut meets the right edge 41.421 units up, at about y = -8.58. Vertices 1 and 2 share
    // that height, which folds the quad into a triangle.
    const float rise = -50 + 0.41421f * 100;
    EXPECT_FLOAT_EQ(wedge.at(0).x, -50);
    EXPECT_FLOAT_EQ(wedge.at(0).y, -50);
    EXPECT_NEAR(wedge.at(1).x, 50, 1e-4);
    EXPECT_NEAR(wedge.at(1).y, rise, 1e-3);
    EXPECT_NEAR(wedge.at(2).y, rise, 1e-3);
    EXPECT_NEAR(wedge.at(3).y, -50, 1e-4);
    EXPECT_NEAR(wedge.tex(1).y, 0.41421f, 1e-4);

    EXPECT_EQ(fill(FillDirection::Radial180, 0.5f).quads(), 1); // the first half whole, the second skipped
}

TEST_F(SpriteTest, SlicedSpritesDrawNineCellsOrOne)
{
    UISpriteRecord* r = Record("frame", 0, 0, 24, 24);
    UISprite* s = Sprite(Atlas({r}), "frame", SpriteType::Sliced, 150, 120);
    EXPECT_EQ(Build(s).quads(), 1);
    r->SetBorder(8, 8, 8, 8);
    // The border was edited on the record itself, so the sprite is marked by hand before it is
    // built again.
    s->contentChanged = true;
    Geometry nine = Build(s, 24, 24);
    ASSERT_EQ(nine.quads(), 9);
    // Bottom-left cell first: its corners keep 8 units, its uv the 8 texels.
    EXPECT_FLOAT_EQ(nine.at(0).x, -75);
    EXPECT_FLOAT_EQ(nine.at(2).x, -67);
    EXPECT_FLOAT_EQ(nine.tex(2).x, 8.0f / 24);
    s->centerType = SegmentFill::None;
    EXPECT_EQ(Build(s, 24, 24).quads(), 8);
}

TEST_F(SpriteTest, TilesRunFromTheBottomLeftAndCutTheLastOnes)
{
    UIAtlas* a = Atlas({Record("tile", 0, 0, 32, 32)});
    UISprite* s = Sprite(a, "tile", SpriteType::Tiled, 80, 40);
    // With this pivot the rectangle runs from (0, 0) to (80, 40), so positions read directly as
    // distances. 80/32 needs three columns and 40/32 needs two rows, which makes six tiles.
    s->pivotValue = PivotPoint::BottomLeft;
    Geometry g = Build(s, 64, 64);
    ASSERT_EQ(g.quads(), 6);
    // Third column of the first row: 64 .. 80 with half the tile's texture.
    const int third = 2 * 4;
    // Quads run along a row first, so the third column is quad 2 and the second row starts at quad
    // 3.
    EXPECT_FLOAT_EQ(g.at(third).x, 64);
    EXPECT_FLOAT_EQ(g.at(third + 2).x, 80);
    EXPECT_FLOAT_EQ(g.tex(third + 2).x - g.tex(third).x, 0.25f); // half of 32/64
    // The second row is 8 high with a quarter of the tile.
    EXPECT_FLOAT_EQ(g.at(3 * 4 + 1).y - g.at(3 * 4).y, 8);
    // 8 of the tile's 32 rows are shown, and 8 out of 64 texels is 0.125.
    EXPECT_FLOAT_EQ(g.tex(3 * 4 + 1).y - g.tex(3 * 4).y, 0.125f);
    EXPECT_EQ(Build(s, 0, 0).quads(), 0); // no texture, no tiles
}

TEST_F(SpriteTest, AFillStopsAtItsQuadBudgetWithOneWarning)
{
    UISpriteRecord* r = Record("empty", 0, 0, 16, 16);
    r->SetBorder(8, 8, 8, 8); // no inner part: tiles of 1 unit
    // One-unit tiles over 1000 × 1000 would take a million quads, which is what the budget has to
    // hold back.
    UISprite* s = Sprite(Atlas({r}), "empty", SpriteType::Tiled, 1000, 1000);
    const int warnings = CountLog(2);
    Geometry g = Build(s, 16, 16);
    EXPECT_GT(g.quads(), 1000);
    EXPECT_LE(g.quads(), UISprite::kMaxQuads);
    EXPECT_FLOAT_EQ(g.MaxX(), 500); // still covers the whole rectangle
    Build(s, 16, 16);
    // Two builds, one warning: a sprite that is rebuilt again and again must not fill the log.
    EXPECT_EQ(CountLog(2), warnings + 1);

    s->set_type(SpriteType::Advanced);
    s->centerType = s->leftType = s->rightType = s->topType = s->bottomType = SegmentFill::Tiled;
    // A border of 1 leaves an inner part of 14, so the edges and the centre have real tiles to lay
    // under the same budget.
    r->SetBorder(1, 1, 1, 1);
    Geometry adv = Build(s, 16, 16);
    EXPECT_LE(adv.quads(), UISprite::kMaxQuads);
    EXPECT_TRUE(adv.AllFinite());
}

TEST_F(SpriteTest, AdvancedPartsTileStretchOrHide)
{
    UISpriteRecord* r = Record("frame", 0, 0, 24, 24);
    r->SetBorder(8, 8, 8, 8);
    UISprite* s = Sprite(Atlas({r}), "frame", SpriteType::Advanced, 16, 16);
    // Tiled parts are counted by how many tiles fit. At 16 × 16 the borders of 8 use up both
    // directions, so no edge or centre has room for one.
    s->centerType = s->leftType = s->rightType = s->topType = s->bottomType = SegmentFill::Tiled;
    EXPECT_EQ(Build(s, 24, 24).quads(), 4); // exactly its borders: the corners only
    s->widthValue = 40;                     // centre 24 wide: 3 tiles of 8 across, none upward
    EXPECT_EQ(Build(s, 24, 24).quads(), 4 + 3 + 3);
    // Dropping the top removes its three tiles, and a sliced bottom is one stretched quad where it
    // had three. With the corners that makes five.
    s->topType = SegmentFill::None;
    s->bottomType = SegmentFill::Sliced;
    EXPECT_EQ(Build(s, 24, 24).quads(), 4 + 1);
}

TEST_F(SpriteTest, BrokenRecordsNeverCrashOrDrawNaN)
{
    struct Case
    {
        // Each case sets one border and one padding for all four sides. The extremes are there to
        // make sums and negations overflow, and NaN and 4 reach the atlas's pixel size.
        int32_t x, y, w, h, border, padding;
        float pixelSize;
    } cases[] = {
        {0, 0, -50, -50, 0, 0, 1},   {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 1},
        {0, 0, 10, 10, 40, 0, 1}, // borders wider than the sprite
        {0, 0, 10, 10, 2, -30, NAN}, {INT32_MIN, 0, 10, INT32_MIN, INT32_MIN, INT32_MIN, 4},
    };
    for (const Case& c : cases)
        for (SpriteType t :
             {SpriteType::Simple, SpriteType::Sliced, SpriteType::Tiled, SpriteType::Filled, SpriteType::Advanced})
        {
            UISpriteRecord* r = Record("bad", c.x, c.y, c.w, c.h);
            r->SetBorder(c.border, c.border, c.border, c.border);
            r->SetPadding(c.padding, c.padding, c.padding, c.padding);
            UIAtlas* a = Atlas({r});
            // Written to the field, since the setter would replace NaN before the build could meet
            // it.
            a->pixelSizeValue = c.pixelSize;
            UISprite* s = Sprite(a, "bad", t, 300, 200);
            // Setting the width to itself looks pointless, but it runs the clamp against a minimum
            // worked out from the broken borders and padding.
            s->set_width(s->get_width());
            // A partial amount makes the filled type cut its quad, where a full one would skip
            // that path.
            s->set_fillAmount(0.3f);
            Geometry g = Build(s, 64, 64);
            EXPECT_LE(g.quads(), UISprite::kMaxQuads);
            EXPECT_TRUE(g.AllFinite()) << int(t) << " " << c.w;
        }
}
} // namespace
