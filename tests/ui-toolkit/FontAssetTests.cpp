// The font asset's setters on objects with no engine object behind them:
// pixel size through its atlas, replacement loops of any length refused,
// dropping an atlas keeps its material, the atlas sprite of the glyphs and
// the rectangle it pins, symbols near the end of a text.
#include <initializer_list>

#include "engine-api/Material.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UISprite.h"

namespace
{
using namespace zz::ui;

class FontAssetTest : public ui_test::ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        UIAtlas::findSprites = [] { return script::ArrayOf<UISprite*>::New(0); };
    }
    void TearDown() override
    {
        UIAtlas::findSprites = nullptr;
        ToolkitWorld::TearDown();
    }
    UIAtlas* AtlasWith(std::initializer_list<const char*> names)
    {
        UIAtlas* a = Live<UIAtlas>();
        for (const char* n : names)
        {
            UISpriteRecord* r = UISpriteRecord::New();
            keep.emplace_back(r);
            r->name = script::StringNew(n);
            r->SetRect(8, 4, 32, 16);
            a->get_spriteList()->Add(r);
        }
        return a;
    }
};

TEST_F(FontAssetTest, PixelSizeIsTheAtlasOnesWhenThereIsOne)
{
    UIFont* f = Live<UIFont>();
    f->set_pixelSize(10);
    EXPECT_EQ(f->get_pixelSize(), 4);
    f->set_pixelSize(NAN);
    EXPECT_EQ(f->get_pixelSize(), 1);
    UIAtlas* a = AtlasWith({"glyphs"});
    f->atlasValue = a;
    a->set_pixelSize(2);
    EXPECT_EQ(f->get_pixelSize(), 2);
    f->set_pixelSize(0.1f);
    EXPECT_EQ(a->get_pixelSize(), 0.25f);
    EXPECT_EQ(f->pixelSizeValue, 1); // its own value untouched
}

TEST_F(FontAssetTest, AReplacementClosingALoopIsRefusedWithOneWarning)
{
    UIFont* a = Live<UIFont>();
    UIFont* b = Live<UIFont>();
    UIFont* c = Live<UIFont>();
    a->set_replacement(b);
    b->set_replacement(c);
    c->set_replacement(a);
    EXPECT_EQ(game_test::CountLog(2), 1); // one warning
    EXPECT_EQ(c->get_replacement(), nullptr);
    EXPECT_EQ(a->Resolved(), c);
    // Two fonts naming each other: the older link goes.
    c->set_replacement(b);
    EXPECT_EQ(c->get_replacement(), b);
    EXPECT_EQ(b->get_replacement(), nullptr);
    // Itself counts as none.
    b->set_replacement(b);
    EXPECT_EQ(b->get_replacement(), nullptr);
    EXPECT_TRUE(UIFont::CheckIfRelated(c, b));
    EXPECT_FALSE(UIFont::CheckIfRelated(a, Live<UIFont>()));
    EXPECT_FALSE(UIFont::CheckIfRelated(a, nullptr));
}

TEST_F(FontAssetTest, TheGlyphSpritePinsTheRectangleAndDroppingTheAtlasKeepsIt)
{
    UIAtlas* a = AtlasWith({"glyphs"});
    auto* material = Live<ZazavEngine::Material>();
    a->material = material;
    UIFont* f = Live<UIFont>();
    f->atlasValue = a;
    f->get_bitmapData()->spriteName = u"glyphs";
    UISpriteRecord* sprite = f->get_sprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(f->spriteSet);
    EXPECT_EQ(f->get_sprite(), sprite); // cached
    // While the atlas sprite holds the glyphs a new rectangle is ignored.
    f->uvRectValue = ZazavEngine::Rect{0.25f, 0.5f, 0.5f, 0.25f};
    f->set_uvRect(ZazavEngine::Rect{0, 0, 1, 1});
    EXPECT_EQ(f->uvRectValue.m_XMin, 0.25f);
    f->set_atlas(nullptr);
    EXPECT_EQ(f->get_atlas(), nullptr);
    EXPECT_EQ(f->material, material);
    EXPECT_EQ(f->uvRectValue.m_XMin, 0.25f);
    EXPECT_EQ(f->get_material(), material);
    // Without atlas the rectangle is the font's own.
    f->set_uvRect(ZazavEngine::Rect{0, 0, 1, 1});
    EXPECT_EQ(f->uvRectValue.m_XMin, 0);
}

TEST_F(FontAssetTest, ASymbolLongerThanTheRestOfTheTextDoesNotMatch)
{
    UIFont* f = Live<UIFont>();
    f->AddSymbol(u"abc", u"s");
    const std::u16string text = u"xxab";
    EXPECT_EQ(f->MatchSymbol(text, 2, int32_t(text.size())), nullptr);
}
} // namespace
