// The widget over engine sprites, with the sprite's rectangle and texture
// and the texture's size faked: texture coordinates of the sprite's
// rectangle, the odd-size draw rectangle, pixel-perfect sizes, the pending
// sprite and the premultiplied vertex colour.
#include "engine-api/Sprite.h"
#include "engine-api/Texture.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/EngineSpriteWidget.h"

namespace
{
using namespace zz::ui;
using ZazavEngine::Color32;
using ZazavEngine::Rect;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

// What the four engine calls below answer. They ignore which sprite or texture is asked about, so
// two sprites in a test differ only in identity.
struct SpriteFakes
{
    static inline Rect textureRect{};
    static inline ZazavEngine::Texture2D* texture = nullptr;
    static inline int32_t texW = 0, texH = 0;
};
void TextureRect(ZazavEngine::Sprite*, Rect* out)
{
    *out = SpriteFakes::textureRect;
}
ZazavEngine::Texture2D* SpriteTexture(ZazavEngine::Sprite*)
{
    return SpriteFakes::texture;
}
int32_t TexWidth(ZazavEngine::Texture*)
{
    return SpriteFakes::texW;
}
int32_t TexHeight(ZazavEngine::Texture*)
{
    return SpriteFakes::texH;
}

class EngineSpriteTest : public ui_test::ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        // The calls are registered under their full signature text, which has to match the
        // engine's exactly.
        script::AddInternalCall("ZazavEngine.Sprite::INTERNAL_get_textureRect(ZazavEngine.Rect&)", &TextureRect);
        script::AddInternalCall("ZazavEngine.Sprite::get_texture()", &SpriteTexture);
        script::AddInternalCall("ZazavEngine.Texture::Internal_GetWidth(ZazavEngine.Texture)", &TexWidth);
        script::AddInternalCall("ZazavEngine.Texture::Internal_GetHeight(ZazavEngine.Texture)", &TexHeight);
        SpriteFakes::texture = Live<ZazavEngine::Texture2D>();
        SpriteFakes::texW = 256, SpriteFakes::texH = 128;
        // A quarter of the 256 by 128 texture each way: x starts at 64 / 256, the width is 64 /
        // 256 and the height 32 / 128.
        SpriteFakes::textureRect = Rect{64, 0, 64, 32};
    }
    void TearDown() override
    {
        // The static outlives the test, so it is cleared before the world that holds the texture
        // goes.
        SpriteFakes::texture = nullptr;
        ToolkitWorld::TearDown();
    }
    UIZazav2DSprite* Widget()
    {
        UIZazav2DSprite* w = Live<UIZazav2DSprite>();
        w->Construct();
        return w;
    }
};

TEST_F(EngineSpriteTest, TexCoordsCoverTheSpriteRectangle)
{
    UIZazav2DSprite* w = Widget();
    const Rect none = w->uvRect();
    EXPECT_FLOAT_EQ(none.m_Width, 1.0f); // no sprite, no material
    w->set_sprite(Live<ZazavEngine::Sprite>());
    const Rect u = w->uvRect();
    EXPECT_FLOAT_EQ(u.m_XMin, 0.25f);
    EXPECT_FLOAT_EQ(u.m_YMin, 0.0f);
    EXPECT_FLOAT_EQ(u.m_Width, 0.25f);
    EXPECT_FLOAT_EQ(u.m_Height, 0.25f);

    w->widthValue = 100;
    w->pivotValue = PivotPoint::Left;
    // The region keeps the left half. With the pivot on the left edge, a width of 100 gives x from
    // 0 to 50, while the texture still runs over its full 0.25 to 0.5.
    w->fillRegionValue = Vector4{0, 0, 0.5f, 1};
    GrowableList<Vector3>* v = GrowableList<Vector3>::New();
    GrowableList<Vector2>* uv = GrowableList<Vector2>::New();
    GrowableList<Color32>* c = GrowableList<Color32>::New();
    w->BuildGeometry(v, uv, c);
    ASSERT_EQ(v->size, 4);
    EXPECT_FLOAT_EQ(v->buffer[0].x, 0);
    EXPECT_FLOAT_EQ(v->buffer[2].x, 50);
    EXPECT_FLOAT_EQ(uv->buffer[2].x, 0.5f); // the region shrinks the quad, not the texture
}

TEST_F(EngineSpriteTest, OddSpritesDrawShortAndSnapToEven)
{
    // A sprite 5 wide in a widget 6 wide lacks one pixel, which at widget scale is 6 / 5 = 1.2. It
    // comes off the right edge, 3 - 1.2 = 1.8. The even height keeps its full 2.
    const Vector4 d = UIZazav2DSprite::DrawRectFor(Vector2{0.5f, 0.5f}, 6, 4, 5, 4, Vector4{0, 0, 1, 1});
    EXPECT_FLOAT_EQ(d.x, -3);
    EXPECT_FLOAT_EQ(d.z, 1.8f);
    EXPECT_FLOAT_EQ(d.w, 2);

    UIZazav2DSprite* w = Widget();
    SpriteFakes::textureRect = Rect{0, 0, 5, 4};
    w->set_sprite(Live<ZazavEngine::Sprite>());
    EXPECT_EQ(UIZazav2DSprite::SnappedSize(5), 6);
    // A half is not carried up to 5 and then 6; it ends at the even number below.
    EXPECT_EQ(UIZazav2DSprite::SnappedSize(4.5f), 4);
}

TEST_F(EngineSpriteTest, PendingSpritesApplyOnTheNextUpdate)
{
    UIZazav2DSprite* w = Widget();
    ZazavEngine::Sprite* a = Live<ZazavEngine::Sprite>();
    ZazavEngine::Sprite* b = Live<ZazavEngine::Sprite>();
    w->set_sprite(a);
    // Cleared by hand, so that a later true can come only from the call under test.
    w->contentChanged = false;
    w->set_sprite(a);
    EXPECT_FALSE(w->contentChanged);
    w->pendingSprite = a;
    // The qualified name calls this class's own version directly, without virtual dispatch. A
    // pending sprite equal to the current one is dropped without marking the content changed.
    w->UIZazav2DSprite::OnRectUpdate();
    EXPECT_EQ(w->pendingSprite, nullptr);
    EXPECT_FALSE(w->contentChanged);
    w->pendingSprite = b;
    w->UIZazav2DSprite::OnRectUpdate();
    EXPECT_EQ(w->get_sprite(), b);
    EXPECT_TRUE(w->contentChanged);
}

TEST_F(EngineSpriteTest, PremultipliedWhiteAtHalfAlpha)
{
    // Premultiplying takes the alpha into the colour as well: 255 * 0.5 = 127.5, cut down to 127.
    // Without it only the alpha is halved.
    const Color32 c = UIZazav2DSprite::VertexColor(ZazavEngine::Color{1, 1, 1, 1}, 0.5f, true);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.a, 127);
    const Color32 plain = UIZazav2DSprite::VertexColor(ZazavEngine::Color{1, 1, 1, 1}, 0.5f, false);
    EXPECT_EQ(plain.r, 255);
    EXPECT_EQ(plain.a, 127);
}
} // namespace
