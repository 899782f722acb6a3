/*
 * Draws one sprite, or failing that a material's default texture, as a single quad placed by the
 * widget's size, pivot and fill region. The setters detach the widget from its panel, change the
 * field and then call NotifyChanged. BuildGeometry joins the parts: VertexColor gives the colour,
 * drawRect the corners and uvRect the texture coordinates. A sprite left in pendingSprite waits
 * for the next OnRectUpdate, which passes it to set_sprite.
 */
#include "ui-toolkit/EngineSpriteWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine-api/Material.h"
#include "engine-api/Sprite.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
float Clamp01(float t)
{
    // NaN fails t > 0 and so becomes 0, which keeps it out of the byte conversion in VertexColor.
    return !(t > 0) ? 0.0f : (t > 1 ? 1.0f : t);
}
// Halves to even, saturating (sprite rectangles come from assets).
int32_t RoundEven(float v)
{
    if (!(v == v))
        return 0;
    // The clamp keeps the cast inside the int32 range. In the default rounding mode 2.5 gives 2
    // and 3.5 gives 4.
    return int32_t(std::nearbyint(std::clamp(double(v), -1e9, 1e9)));
}
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
} // namespace

void UIZazav2DSprite::set_sprite(Sprite* value)
{
    if (spriteValue == value)
        return;
    // The widget leaves its panel while get_mainTexture still answers with the old sprite's
    // texture.
    DetachFromPanel();
    spriteValue = value;
    // A sprite set directly cancels the waiting one, which would otherwise replace it at the next
    // OnRectUpdate.
    pendingSprite = nullptr;
    NotifyChanged();
}

void UIZazav2DSprite::set_material(Material* value)
{
    if (spriteMaterial == value)
        return;
    DetachFromPanel();
    spriteMaterial = value;
    pmaState = -1;
    NotifyChanged();
}

Shader* UIZazav2DSprite::get_shader()
{
    if (Alive(spriteMaterial))
        return spriteMaterial->get_shader();
    // The lookup by name is kept in spriteShader and repeated only while that holds no live
    // shader.
    if (!Alive(spriteShader))
        spriteShader = Shader::Find(script::StringNew(kDefaultShader));
    return spriteShader;
}

void UIZazav2DSprite::set_shader(Shader* value)
{
    if (spriteShader == value)
        return;
    DetachFromPanel();
    spriteShader = value;
    // A live material supplies the shader itself, so the new value is only stored and nothing
    // needs redrawing.
    if (!Alive(spriteMaterial))
    {
        pmaState = -1;
        NotifyChanged();
    }
}

Texture* UIZazav2DSprite::get_mainTexture()
{
    if (Alive(spriteValue))
        return spriteValue->get_texture();
    if (Alive(spriteMaterial))
        return spriteMaterial->GetDefaultTexture();
    return nullptr;
}

bool UIZazav2DSprite::premultipliedAlpha()
{
    // The name is searched only while pmaState is -1; the resulting 0 or 1 is reused until a
    // setter puts -1 back.
    if (pmaState == -1)
        pmaState =
            Alive(spriteMaterial) && Utf8(spriteMaterial->get_name()).find(kPremultipliedMarker) != std::string::npos
                ? 1
                : 0;
    return pmaState == 1;
}

Vector4 UIZazav2DSprite::DrawRectFor(Vector2 p, int32_t w, int32_t h, int32_t sw, int32_t sh, Vector4 r)
{
    const float W = float(w), H = float(h);
    const float x0 = -p.x * W, y0 = -p.y * H;
    float x1 = x0 + W, y1 = y0 + H;
    // An odd sprite size takes one sprite pixel, at widget scale, off the far edge. With w = 100,
    // sw = 25 and pivot 0.5, x0 is -50 and x1 goes from 50 to 46.
    if (sw % 2 != 0)
        x1 -= W / float(sw);
    if (sh % 2 != 0)
        y1 -= H / float(sh);
    auto at = [](float a, float b, float t) { return a + (b - a) * Clamp01(t); };
    // Region values of exactly 0 or 1 take the edge itself, free of interpolation rounding. Others
    // are clamped fractions: between -50 and 46, 0.25 gives -26.
    return Vector4{r.x == 0 ? x0 : at(x0, x1, r.x), r.y == 0 ? y0 : at(y0, y1, r.y), r.z == 1 ? x1 : at(x0, x1, r.z),
                   r.w == 1 ? y1 : at(y0, y1, r.w)};
}

Vector4 UIZazav2DSprite::drawRect()
{
    int32_t sw = widthValue, sh = heightValue;
    if (Alive(spriteValue))
    {
        const Rect t = spriteValue->get_textureRect();
        sw = RoundEven(t.get_width());
        sh = RoundEven(t.get_height());
    }
    return DrawRectFor(pivotFraction(), widthValue, heightValue, sw, sh, fillRegionValue);
}

Rect UIZazav2DSprite::TexCoordsFor(Rect px, int32_t texW, int32_t texH)
{
    // A texture without a size would mean a division by zero, so it maps to the full 0 to 1 range.
    if (texW <= 0 || texH <= 0)
        return Rect{0, 0, 1, 1};
    const float w = float(texW), h = float(texH);
    return Rect::MinMaxRect(px.get_xMin() / w, px.get_yMin() / h, px.get_xMax() / w, px.get_yMax() / h);
}

Rect UIZazav2DSprite::uvRect()
{
    Texture* t = get_mainTexture();
    if (!Alive(t))
        return Rect{0, 0, 1, 1};
    if (!Alive(spriteValue))
        return Rect{0, 0, 1, 1}; // a material's texture alone: the whole of it
    return TexCoordsFor(spriteValue->get_textureRect(), t->get_width(), t->get_height());
}

void UIZazav2DSprite::OnRectUpdate()
{
    if (pendingSprite != nullptr)
    {
        // set_sprite clears pendingSprite itself; the reset below serves the case where the
        // waiting sprite is already shown.
        if (pendingSprite != spriteValue)
            set_sprite(pendingSprite);
        pendingSprite = nullptr;
    }
    UIWidget::OnRectUpdate();
}

int32_t UIZazav2DSprite::SnappedSize(float pixels)
{
    int32_t v = RoundEven(pixels);
    // Odd sizes go up by one: 25.2 rounds to 25 and gives 26, while 24.5 rounds to 24 and stays.
    return v % 2 != 0 ? v + 1 : v;
}

void UIZazav2DSprite::SnapToPixels()
{
    if (Alive(spriteValue))
    {
        const Rect t = spriteValue->get_textureRect();
        set_width(SnappedSize(t.get_width()));
        set_height(SnappedSize(t.get_height()));
    }
    UIWidget::SnapToPixels();
}

Color32 UIZazav2DSprite::VertexColor(Color c, float alpha, bool premultiplied)
{
    // The alpha must be in place before ApplyPMA, so that it works with the passed alpha and not
    // the colour's own.
    c.a = alpha;
    if (premultiplied)
        c = KiteTools::ApplyPMA(c);
    auto byte = [](float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f); };
    return Color32{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void UIZazav2DSprite::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                                    GrowableList<Color32>* colors)
{
    if (positions == nullptr || texCoords == nullptr || colors == nullptr)
        script::RaiseNullReference(nullptr);
    const Color32 c = VertexColor(color, effectiveAlpha, premultipliedAlpha());
    const Vector4 d = drawRect();
    const Rect u = uvRect();
    // Corners run (x, y), (x, w), (z, w), (z, y); the texture coordinates below must keep the same
    // order or the image is twisted.
    positions->Add({d.x, d.y, 0});
    positions->Add({d.x, d.w, 0});
    positions->Add({d.z, d.w, 0});
    positions->Add({d.z, d.y, 0});
    texCoords->Add({u.get_xMin(), u.get_yMin()});
    texCoords->Add({u.get_xMin(), u.get_yMax()});
    texCoords->Add({u.get_xMax(), u.get_yMax()});
    texCoords->Add({u.get_xMax(), u.get_yMin()});
    for (int i = 0; i < 4; ++i)
        colors->Add(c);
}

void UIZazav2DSprite::RegisterMembers(script::ClassBuilder& b)
{
    using S = UIZazav2DSprite;
    b.Field("mSprite", &S::spriteValue, script::kFieldPrivate)
        .Field("mMat", &S::spriteMaterial, script::kFieldPrivate)
        .Field("mShader", &S::spriteShader, script::kFieldPrivate)
        .Field("nextSprite", &S::pendingSprite)
        .Field("mPMA", &S::pmaState, script::kFieldPrivate)
        .Method("MakePixelPerfect", &S::SnapToPixels);
}
} // namespace zz::ui
