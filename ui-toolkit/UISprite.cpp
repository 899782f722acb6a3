/*
 * Draws one record of an atlas as textured quads, in one of five fill styles. Setters drop the
 * cached record or mark the content as changed, and OnRectUpdate clears the cache so that the
 * record is looked up again. BuildGeometry takes the texture size, and BuildGeometryFor then finds
 * the record, computes the UV rects and the draw rect, and passes a Fill to the method for the
 * current type. Those methods read the UV members, so they depend on that order. The scratch
 * arrays are static and shared by all sprites, so their contents last only until the next use.
 */
#include "ui-toolkit/UISprite.h"

#include <algorithm>
#include <cmath>

#include "engine-api/Debug.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/EngineSpriteWidget.h"
#include "ui-toolkit/UIAnchor.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISpriteAnimation.h"
#include "ui-toolkit/UISpriteArray.h"
#include "ui-toolkit/WidgetSpriteMirror.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Asks the engine's own object conversion instead of comparing pointers; code here dereferences an
// atlas or texture only after this returns true.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
float Clamp01(float t)
{
    return !(t > 0) ? 0.0f : (t > 1 ? 1.0f : t); // NaN counts as 0
}
float Lerp(float a, float b, float t)
{
    t = Clamp01(t);
    return a + (b - a) * t;
}
// Halves to even, saturating (record values come from bundles).
int64_t RoundEven(double v)
{
    // NaN must leave before the clamp and the cast, since converting it to an integer is
    // undefined. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    if (!(v == v))
        return 0;
    v = std::clamp(v, -1e15, 1e15);
    return int64_t(std::nearbyint(v));
}
uint8_t Byte(float v)
{
    // The cast truncates, so 0.5 becomes 127. Clamping first keeps the product within 0 to 255,
    // and a NaN channel becomes 0.
    return static_cast<uint8_t>(Clamp01(v) * 255.0f);
}
bool Finite(Vector4 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}
} // namespace

// Carries the inputs of one build to the fill methods: the output lists, the final vertex colour,
// the draw rect and the border widths already scaled by the pixel size. The quad count starts at
// zero for each build, and both ways of adding a quad check it against kMaxQuads.
struct UISprite::Fill
{
    UISprite* sprite;
    GrowableList<Vector3>* positions;
    GrowableList<Vector2>* texCoords;
    GrowableList<Color32>* colors;
    Color32 c;
    float x0, y0, x1, y1;
    Vector4 br;
    int32_t quads = 0;

    // Vertices run (xa, ya), (xa, yb), (xb, yb), (xb, ya), with the texture coordinates in the
    // same order. The three lists must grow together by four entries a quad, so a quad over the
    // budget is dropped before anything is added.
    void AddQuad(float xa, float xb, float ya, float yb, float ua, float ub, float va, float vb)
    {
        if (quads >= kMaxQuads)
        {
            sprite->WarnTooMany();
            return;
        }
        ++quads;
        positions->Add({xa, ya, 0});
        positions->Add({xa, yb, 0});
        positions->Add({xb, yb, 0});
        positions->Add({xb, ya, 0});
        texCoords->Add({ua, va});
        texCoords->Add({ua, vb});
        texCoords->Add({ub, vb});
        texCoords->Add({ub, va});
        for (int i = 0; i < 4; ++i)
            colors->Add(c);
    }
    // Emits the four corners left in the shared scratch arrays, so a caller must fill and cut them
    // just before the call. Radial fills need this because their corners need not form a
    // rectangle.
    void Scratch()
    {
        if (quads >= kMaxQuads)
        {
            sprite->WarnTooMany();
            return;
        }
        ++quads;
        for (int i = 0; i < 4; ++i)
        {
            positions->Add({scratchPositions[i].x, scratchPositions[i].y, 0});
            texCoords->Add(scratchTexCoords[i]);
            colors->Add(c);
        }
    }
};

// Warns once per sprite: the flag stays set, so a sprite that exceeds the budget on each rebuild
// does not flood the log.
void UISprite::WarnTooMany()
{
    if (warnedTooManyQuads)
        return;
    warnedTooManyQuads = true;
    Debug::LogWarning(script::StringNew(kTooManyQuads), this);
}

void UISprite::set_type(SpriteType value)
{
    if (typeValue == value)
        return;
    typeValue = value;
    NotifyChanged();
}

Material* UISprite::get_material()
{
    return Alive(atlasValue) ? atlasValue->get_spriteMaterial() : nullptr;
}

float UISprite::pixelSize() const
{
    return Alive(atlasValue) ? atlasValue->get_pixelSize() : 1.0f;
}

void UISprite::set_atlas(UIAtlas* value)
{
    if (atlasValue == value)
        return;
    // Detaches while atlasValue still names the old atlas, so a material read through get_material
    // during the detach is the old one.
    DetachFromPanel();
    atlasValue = value;
    spriteResolved = false;
    cachedSprite = nullptr;
    // A sprite without a name takes the first record of the new atlas. An existing name is kept,
    // even when the new atlas is null, and is looked up in the new atlas later.
    if (EmptyString(spriteNameValue) && Alive(value))
    {
        GrowableList<UISpriteRecord*>* list = value->get_spriteList();
        if (list->size > 0 && list->buffer[0] != nullptr)
        {
            AssignSprite(list->buffer[0]);
            spriteNameValue = cachedSprite->name;
        }
    }
    if (!EmptyString(spriteNameValue))
    {
        script::String* name = spriteNameValue;
        // Blanking the name first stops set_spriteName from returning early on an equal name;
        // without this the lookup state would not be reset for the new atlas.
        spriteNameValue = script::StringNew("");
        set_spriteName(name);
        NotifyChanged();
    }
}

// Stores only the name and invalidates the cache; the record is found at the next resolve or
// build. Null and empty count as the same name, so going from one to the other changes nothing.
void UISprite::set_spriteName(script::String* value)
{
    if (EmptyString(value))
    {
        if (EmptyString(spriteNameValue))
            return;
        spriteNameValue = script::StringNew("");
    }
    else
    {
        if (SameOrdinal(value, spriteNameValue))
            return;
        spriteNameValue = value;
    }
    cachedSprite = nullptr;
    contentChanged = true;
    spriteResolved = false;
}

void UISprite::set_drawCenter(bool value)
{
    if (value == get_drawCenter())
        return;
    centerType = value ? SegmentFill::Sliced : SegmentFill::None;
    NotifyChanged();
}

void UISprite::set_fillDirection(FillDirection value)
{
    if (fillDirectionValue == value)
        return;
    fillDirectionValue = value;
    contentChanged = true;
}

float UISprite::get_fillAmount() const
{
    // Clamps on reading as well as in the setter, because the raw field is also registered as
    // mFillAmount and may hold a value that the setter never saw.
    return Clamp01(fillAmountValue);
}

void UISprite::set_fillAmount(float value)
{
    // Clamping before the comparison means that setting 1.5 on a full sprite changes nothing, and
    // NaN is stored as 0, so the equality test stays meaningful.
    value = Clamp01(value);
    if (fillAmountValue == value)
        return;
    fillAmountValue = value;
    contentChanged = true;
}

void UISprite::set_invert(bool value)
{
    if (invertValue == value)
        return;
    invertValue = value;
    contentChanged = true;
}

// Returns the cached record while it is marked as resolved, otherwise searches the atlas by name.
// With an empty name it adopts the first record and that record's name. A name that the atlas
// lacks gives null and caches nothing, so the next call searches again.
UISpriteRecord* UISprite::ResolveSprite()
{
    if (!spriteResolved)
        cachedSprite = nullptr;
    else if (cachedSprite != nullptr)
        return cachedSprite;
    // The cache is already null whenever this point is reached, so a sprite with no usable atlas
    // resolves to null.
    if (!Alive(atlasValue))
        return cachedSprite;
    if (!EmptyString(spriteNameValue))
    {
        UISpriteRecord* r = atlasValue->GetSprite(spriteNameValue);
        if (r == nullptr)
            return nullptr;
        AssignSprite(r);
    }
    if (cachedSprite == nullptr)
    {
        GrowableList<UISpriteRecord*>* list = atlasValue->get_spriteList();
        if (list->size > 0)
        {
            UISpriteRecord* r = list->buffer[0];
            if (r == nullptr)
                return nullptr;
            AssignSprite(r);
            if (cachedSprite != nullptr)
                spriteNameValue = cachedSprite->name;
        }
    }
    return cachedSprite;
}

// Makes a record current and takes over its name. Passing null clears the record but keeps its
// name, so that a later lookup can find it again; the name has to be read before the pointer is
// cleared.
void UISprite::AssignSprite(UISpriteRecord* record)
{
    contentChanged = true;
    spriteResolved = true;
    if (record != nullptr)
    {
        cachedSprite = record;
        spriteNameValue = record->name;
    }
    else
    {
        spriteNameValue = cachedSprite != nullptr ? cachedSprite->name : script::StringNew("");
        cachedSprite = nullptr;
    }
}

// Gives the borders in atlas pixels as x left, y bottom, z right, w top; callers multiply by
// pixelSize. Types other than Sliced and Advanced get zeros, which also removes the border
// allowance in drawRect. The casts are needed because resolving may update the cache even in this
// const query.
Vector4 UISprite::borderSize() const
{
    SpriteType t = const_cast<UISprite*>(this)->get_type();
    if (t != SpriteType::Sliced && t != SpriteType::Advanced)
        return {};
    UISpriteRecord* s = const_cast<UISprite*>(this)->ResolveSprite();
    if (s == nullptr)
        return {};
    return Vector4{float(s->borderLeft), float(s->borderBottom), float(s->borderRight), float(s->borderTop)};
}

namespace
{
// Larger minimums than this come only from broken data.
constexpr int64_t kMaxMinimum = 1 << 20;
} // namespace

int32_t UISprite::minimumWidth() const
{
    SpriteType t = const_cast<UISprite*>(this)->get_type();
    if (t != SpriteType::Sliced && t != SpriteType::Advanced)
        return UIWidget::minimumWidth();
    const Vector4 b = borderSize();
    // Only the borders are scaled; padding is added unscaled. Borders of 5 and 6 at pixel size 1
    // with no padding give 11, which becomes 12 below.
    int64_t m = RoundEven((double(b.x) + double(b.z)) * pixelSize());
    if (UISpriteRecord* s = const_cast<UISprite*>(this)->ResolveSprite())
        m += int64_t(s->paddingLeft) + s->paddingRight;
    if (m % 2 != 0)
        m += 1;
    // The sum is kept in 64 bits until here, so large record values cannot overflow before the
    // clamp brings the result into the int32_t range.
    return int32_t(std::clamp<int64_t>(m, UIWidget::minimumWidth(), kMaxMinimum));
}

int32_t UISprite::minimumHeight() const
{
    SpriteType t = const_cast<UISprite*>(this)->get_type();
    if (t != SpriteType::Sliced && t != SpriteType::Advanced)
        return UIWidget::minimumHeight();
    const Vector4 b = borderSize();
    // Here y and w are the bottom and top borders. The steps mirror minimumWidth, so a change to
    // rounding or limits belongs in both.
    int64_t m = RoundEven((double(b.y) + double(b.w)) * pixelSize());
    if (UISpriteRecord* s = const_cast<UISprite*>(this)->ResolveSprite())
        m += int64_t(s->paddingTop) + s->paddingBottom;
    if (m % 2 != 0)
        m += 1;
    return int32_t(std::clamp<int64_t>(m, UIWidget::minimumHeight(), kMaxMinimum));
}

// Returns the drawn area as x min, y min, x max, y max relative to the pivot: the widget rect less
// the record's padding, then narrowed by fillRegionValue.
Vector4 UISprite::drawRect()
{
    const Vector2 p = pivotFraction();
    const float w = float(widthValue), h = float(heightValue);
    float x0 = -p.x * w, y0 = -p.y * h, x1 = w - p.x * w, y1 = h - p.y * h, pl = 0, pb = 0;
    if (UISpriteRecord* s = ResolveSprite())
    {
        // Totals are summed in 64 bits because the record's fields may be large. A zero or
        // negative total falls to the unscaled branch, which avoids dividing by zero.
        const int64_t tw = int64_t(s->paddingLeft) + s->paddingRight + s->width;
        const int64_t th = int64_t(s->paddingTop) + s->paddingBottom + s->height;
        if (tw > 0 && th > 0 && (typeValue == SpriteType::Simple || typeValue == SpriteType::Filled))
        {
            // Simple and Filled stretch the padding with the widget. For padding 10, width 80 and
            // padding 10 on a widget 200 wide, fx is 2 and each side is inset by 20; other types
            // would inset by 10.
            const float fx = (1.0f / float(tw)) * w, fy = (1.0f / float(th)) * h;
            pl = float(s->paddingLeft) * fx;
            pb = float(s->paddingBottom) * fy;
            // An odd total takes one more source pixel off the far side, scaled like the padding.
            // A total of 5 on a widget 10 wide gives fx 2, so the right edge moves in by 2.
            x1 -= (float(s->paddingRight) + (tw % 2 != 0 ? 1.0f : 0.0f)) * fx;
            y1 -= (float(s->paddingTop) + (th % 2 != 0 ? 1.0f : 0.0f)) * fy;
        }
        else
        {
            pl = float(s->paddingLeft);
            pb = float(s->paddingBottom);
            x1 -= float(s->paddingRight);
            y1 -= float(s->paddingTop);
        }
    }
    x0 += pl;
    y0 += pb;
    const float ps = pixelSize();
    const Vector4 b = borderSize();
    const float fw = (b.x + b.z) * ps, fh = (b.y + b.w) * ps;
    const Vector4 r = fillRegionValue;
    // Each edge moves within a range that leaves room for both borders. From 0 to 100 with borders
    // summing to 20, a region of 0.5 to 0.5 gives 40 to 60, so the borders still fit when the
    // region closes.
    return Vector4{Lerp(x0, x1 - fw, r.x), Lerp(y0, y1 - fh, r.y), Lerp(x0 + fw, x1, r.z), Lerp(y0 + fh, y1, r.w)};
}

// Converts source pixels to an even widget size, so a centred pivot falls on a whole unit. At
// pixel size 1, 25 becomes 26; at 0.5, 25 gives 12.5, which rounds to 12 and stays. Negative
// results become 0.
int32_t UISprite::SnappedSize(float ps, int64_t pixels)
{
    int64_t v = RoundEven(double(ps) * double(pixels));
    if (v % 2 != 0)
        v += 1;
    return int32_t(std::clamp<int64_t>(v, 0, kMaxMinimum));
}

void UISprite::SnapToPixels()
{
    UISpriteRecord* s = ResolveSprite();
    if (s == nullptr)
        return;
    // The base step comes first, since the sizes set below must be the final ones. Sliced, Tiled
    // and Advanced sprites get only the base step, because their size is not tied to the record.
    UIWidget::SnapToPixels();
    const SpriteType t = get_type();
    if ((t == SpriteType::Simple || t == SpriteType::Filled) && Alive(get_mainTexture()))
    {
        const float ps = pixelSize();
        set_width(SnappedSize(ps, int64_t(s->width) + s->paddingLeft + s->paddingRight));
        set_height(SnappedSize(ps, int64_t(s->height) + s->paddingTop + s->paddingBottom));
    }
}

void UISprite::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                             GrowableList<Color32>* colors)
{
    Texture* tex = get_mainTexture();
    const bool alive = Alive(tex);
    // A missing texture is passed on as size 0, which BuildGeometryFor treats as a reason to keep
    // the UV rects it already has.
    BuildGeometryFor(alive ? tex->get_width() : 0, alive ? tex->get_height() : 0, positions, texCoords, colors);
}

void UISprite::BuildGeometryFor(int32_t texW, int32_t texH, GrowableList<Vector3>* positions,
                                GrowableList<Vector2>* texCoords, GrowableList<Color32>* colors)
{
    if (texW > 0 && texH > 0)
    {
        // Looks the record up directly instead of through AssignSprite, so filling the cache here
        // does not mark the content as changed in the middle of a build.
        if (cachedSprite == nullptr && Alive(atlasValue))
            cachedSprite = atlasValue->GetSprite(spriteNameValue);
        UISpriteRecord* s = cachedSprite;
        if (s == nullptr)
            return;
        // In float: a bundle's record may sum past the int range.
        const float x = float(s->x), y = float(s->y), w = float(s->width), h = float(s->height);
        const Rect outer{x, y, w, h};
        // The record's y counts from the top edge, so the inner rect starts below borderTop. In
        // the vertex positions the bottom border comes first, as borderSize returns it.
        const Rect inner{x + float(s->borderLeft), y + float(s->borderTop),
                         w - float(s->borderLeft) - float(s->borderRight),
                         h - float(s->borderTop) - float(s->borderBottom)};
        outerUV = KiteMath::RectToTexCoords(outer, texW, texH);
        innerUV = KiteMath::RectToTexCoords(inner, texW, texH);
    }
    else if (cachedSprite == nullptr)
        return;
    // Computed after the lookup above, because drawRect reads padding and borders from the
    // resolved record. A NaN or infinite edge ends the build before any vertex is added.
    const Vector4 v = drawRect();
    if (!Finite(v))
        return;
    Color c{color.r, color.g, color.b, effectiveAlpha};
    // Premultiplying is done on the float colour, before Byte truncates the channels, so rounding
    // loss happens only once.
    if (Alive(atlasValue) && atlasValue->premultipliedAlpha())
        c = KiteTools::ApplyPMA(c);
    const float ps = pixelSize();
    const Vector4 b = borderSize();
    Fill f{this, positions, texCoords, colors, Color32{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)},
           v.x,  v.y,       v.z,       v.w,    Vector4{b.x * ps, b.y * ps, b.z * ps, b.w * ps}};
    switch (get_type())
    {
    case SpriteType::Simple:
        FillSimple(f);
        break;
    case SpriteType::Sliced:
        FillSliced(f);
        break;
    case SpriteType::Tiled:
        FillTiled(f, texW, texH);
        break;
    case SpriteType::Filled:
        FillPartial(f);
        break;
    case SpriteType::Advanced:
        FillAdvanced(f, texW, texH);
        break;
    default:
        break;
    }
}

void UISprite::FillSimple(Fill& f)
{
    f.AddQuad(f.x0, f.x1, f.y0, f.y1, outerUV.get_xMin(), outerUV.get_xMax(), outerUV.get_yMin(), outerUV.get_yMax());
}

bool UISprite::bordered()
{
    return cachedSprite != nullptr && cachedSprite->hasBorder();
}

namespace
{
// Four cut lines along each axis, outer, inner, inner, outer, for position and texture alike. Cell
// (i, j) lies between lines i and i + 1 in x and j and j + 1 in y, so nine cells share 16 line
// values.
struct Grid
{
    float gx[4], gy[4], gu[4], gv[4];
};
Grid MakeGrid(float x0, float y0, float x1, float y1, Vector4 br, Rect o, Rect i)
{
    Grid g{{x0, x0 + br.x, x1 - br.z, x1},
           {y0, y0 + br.y, y1 - br.w, y1},
           {o.get_xMin(), i.get_xMin(), i.get_xMax(), o.get_xMax()},
           {o.get_yMin(), i.get_yMin(), i.get_yMax(), o.get_yMax()}};
    // Also leaves the diagonal corner points in the shared scratch arrays, overwriting whatever a
    // caller had put there.
    for (int k = 0; k < 4; ++k)
    {
        UISprite::scratchPositions[k] = {g.gx[k], g.gy[k]};
        UISprite::scratchTexCoords[k] = {g.gu[k], g.gv[k]};
    }
    return g;
}
} // namespace

void UISprite::FillSliced(Fill& f)
{
    if (!bordered())
    {
        FillSimple(f);
        return;
    }
    const Grid g = MakeGrid(f.x0, f.y0, f.x1, f.y1, f.br, outerUV, innerUV);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Only the middle cell can be left out; any centerType other than None stretches it,
            // since tiling the centre is handled only by FillAdvanced.
            if (i == 1 && j == 1 && centerType == SegmentFill::None)
                continue;
            f.AddQuad(g.gx[i], g.gx[i + 1], g.gy[j], g.gy[j + 1], g.gu[i], g.gu[i + 1], g.gv[j], g.gv[j + 1]);
        }
}

// Returns the size of one tile in widget units: the inner rect in texture pixels times the pixel
// size. The result is at least 1 on each axis, which keeps the tiling loops moving forward.
Vector2 UISprite::TileSize(int32_t texW, int32_t texH, float cellW, float cellH)
{
    const float ps = pixelSize();
    float sx = innerUV.get_width() * float(texW) * ps, sy = innerUV.get_height() * float(texH) * ps;
    // Written as a negated comparison so that NaN is replaced by 1 along with sizes that are too
    // small.
    if (!(sx >= 1))
        sx = 1;
    if (!(sy >= 1))
        sy = 1;
    // Tiles grow until the cell (with a row and a column to spare for cut
    // tiles and the edges of an advanced sprite) fits the quad budget.
    auto count = [&]
    {
        const double cols = cellW > 0 ? std::ceil(double(cellW) / sx) : 0;
        const double rows = cellH > 0 ? std::ceil(double(cellH) / sy) : 0;
        return (cols + 2) * (rows + 2);
    };
    if (count() > kMaxQuads)
    {
        WarnTooMany();
        // Growing both sides by the square root of the excess divides the count by roughly that
        // excess: four times the budget gives a factor of 2.02. Rounding up and the spare rows can
        // leave it still too high, as in a long thin cell, hence the repeats, with a bound.
        for (int k = 0; k < 64 && count() > kMaxQuads; ++k)
        {
            const float grow = float(std::sqrt(count() / kMaxQuads)) * 1.01f;
            sx *= grow;
            sy *= grow;
        }
    }
    return {sx, sy};
}

void UISprite::FillTiled(Fill& f, int32_t texW, int32_t texH)
{
    if (texW <= 0 || texH <= 0 || !(f.y0 < f.y1) || !(f.x0 < f.x1))
        return;
    const Vector2 t = TileSize(texW, texH, f.x1 - f.x0, f.y1 - f.y0);
    const float u0 = innerUV.get_xMin(), u1 = innerUV.get_xMax(), v0 = innerUV.get_yMin(), v1 = innerUV.get_yMax();
    for (float y = f.y0; y < f.y1;)
    {
        float ye = y + t.y, vt = v1;
        if (ye > f.y1)
        {
            // The last tile is cut together with its texture, not squeezed. A width of 100 with
            // tiles of 40 gives 40, 40 and 20, and the last one uses half of the UV range.
            vt = Lerp(v0, v1, (f.y1 - y) / t.y);
            ye = f.y1;
        }
        for (float x = f.x0; x < f.x1;)
        {
            float xe = x + t.x, ut = u1;
            if (xe > f.x1)
            {
                ut = Lerp(u0, u1, (f.x1 - x) / t.x);
                xe = f.x1;
            }
            f.AddQuad(x, xe, y, ye, u0, ut, v0, vt);
            if (!(xe > x))
                break; // a step lost to float precision
            x = xe;
        }
        // Ends the loop when adding the tile height no longer changes y, as happens with a small
        // step on a very large coordinate.
        if (!(ye > y))
            break;
        y = ye;
    }
}

// Straight fills shorten the quad and its texture range by the same share. Radial fills split it
// into one, two or four pieces and cut each one. Amounts below 0.001 draw nothing, and a full
// radial fill falls through to the single uncut quad at the end.
void UISprite::FillPartial(Fill& f)
{
    const float amount = get_fillAmount();
    if (amount < 0.001f)
        return;
    float x0 = f.x0, y0 = f.y0, x1 = f.x1, y1 = f.y1;
    float u0 = outerUV.get_xMin(), v0 = outerUV.get_yMin(), u1 = outerUV.get_xMax(), v1 = outerUV.get_yMax();
    const FillDirection d = fillDirectionValue;
    if (d == FillDirection::Horizontal || d == FillDirection::Vertical)
    {
        // References choose the axis, so one piece of arithmetic serves both directions. From 0 to
        // 100 at 0.25, the normal fill keeps 0 to 25 and the inverted one keeps 75 to 100.
        float& a0 = d == FillDirection::Horizontal ? x0 : y0;
        float& a1 = d == FillDirection::Horizontal ? x1 : y1;
        float& t0 = d == FillDirection::Horizontal ? u0 : v0;
        float& t1 = d == FillDirection::Horizontal ? u1 : v1;
        const float da = (a1 - a0) * amount, dt = (t1 - t0) * amount;
        if (!invertValue)
            a1 = a0 + da, t1 = t0 + dt;
        else
            a0 = a1 - da, t0 = t1 - dt;
    }
    // Corner numbers here are the ones CutRadial expects: 0 is min x and min y, 1 min x and max y,
    // 2 max x and max y, 3 max x and min y.
    auto setQuad = [](float xa, float ya, float xb, float yb, float ua, float va, float ub, float vb)
    {
        scratchPositions[0] = {xa, ya}, scratchPositions[1] = {xa, yb};
        scratchPositions[2] = {xb, yb}, scratchPositions[3] = {xb, ya};
        scratchTexCoords[0] = {ua, va}, scratchTexCoords[1] = {ua, vb};
        scratchTexCoords[2] = {ub, vb}, scratchTexCoords[3] = {ub, va};
    };
    setQuad(x0, y0, x1, y1, u0, v0, u1, v1);
    if (amount < 1.0f && d == FillDirection::Radial90)
    {
        if (CutRadial(scratchPositions, scratchTexCoords, amount, invertValue, 0))
            f.Scratch();
        return;
    }
    if (amount < 1.0f && d == FillDirection::Radial180)
    {
        for (int s = 0; s < 2; ++s)
        {
            const float fa = s == 0 ? 0.0f : 0.5f, fb = s == 0 ? 0.5f : 1.0f;
            setQuad(Lerp(x0, x1, fa), y0, Lerp(x0, x1, fb), y1, Lerp(u0, u1, fa), v0, Lerp(u0, u1, fb), v1);
            // Each half covers half of the amount. At 0.75 without inversion the left half gets
            // 1.5, clamped to full, and the right half gets 0.5; inversion swaps the two. Corners
            // 3 and 0 both lie at the middle of the lower edge, around which the fill turns.
            const float fill = 2.0f * amount - float(invertValue ? 1 - s : s);
            if (CutRadial(scratchPositions, scratchTexCoords, Clamp01(fill), !invertValue, (s + 3) % 4))
                f.Scratch();
        }
        return;
    }
    if (amount < 1.0f && d == FillDirection::Radial360)
    {
        for (int q = 0; q < 4; ++q)
        {
            const float xa = q < 2 ? 0.0f : 0.5f, xb = q < 2 ? 0.5f : 1.0f;
            const float ya = (q == 0 || q == 3) ? 0.0f : 0.5f, yb = (q == 0 || q == 3) ? 0.5f : 1.0f;
            setQuad(Lerp(x0, x1, xa), Lerp(y0, y1, ya), Lerp(x0, x1, xb), Lerp(y0, y1, yb), Lerp(u0, u1, xa),
                    Lerp(v0, v1, ya), Lerp(u0, u1, xb), Lerp(v0, v1, yb));
            // Picks the corner of each quarter that lies at the centre of the sprite; quarter 0,
            // at min x and min y, turns around its corner 2.
            const int k = (q + 2) % 4;
            // Quarters fill one after another. At 0.625 the scaled amount is 2.5, so without
            // inversion corners 3 and 2 are full, corner 1 gets 0.5, and corner 0 gets a negative
            // value that clamps to 0 and is skipped.
            const float fill = 4.0f * amount - float(invertValue ? k : 3 - k);
            if (CutRadial(scratchPositions, scratchTexCoords, Clamp01(fill), invertValue, k))
                f.Scratch();
        }
        return;
    }
    f.Scratch();
}

// Cuts a quad to the wedge that covers the given share of the quarter turn around one corner.
// Returns false when there is nothing to draw, including for NaN, and callers must then not emit
// the scratch quad.
bool UISprite::CutRadial(Vector2 (&points)[4], Vector2 (&texCoords)[4], float fill, bool invert, int32_t corner)
{
    if (!(fill >= 0.001f))
        return false;
    bool inv = invert;
    // Odd corners have their axes turned by 90 degrees, so the flag flips to keep one invert value
    // sweeping in the same rotational direction at all four corners.
    if ((corner & 1) == 1)
        inv = !inv;
    // Applies only without inversion; an inverted full fill becomes angle 0 below, which leaves
    // the corners where they are.
    if (fill > 0.999f && !inv)
        return true;
    float a = Clamp01(fill);
    if (inv)
        a = 1.0f - a;
    const float angle = a * 1.5707964f;
    const float cs = std::cos(angle), sn = std::sin(angle);
    // Positions and texture coordinates are cut with the same sine and cosine, so the image stays
    // in place while the wedge grows.
    CutRadialCorner(points, cs, sn, inv, corner);
    CutRadialCorner(texCoords, cs, sn, inv, corner);
    return true;
}

// Moves the other three corners onto the ray given by cs and sn. On a unit quad at corner 0 with a
// fill of 0.25 and no inversion, the angle is 22.5 degrees and rs is 0.414, so corners 1 and 2
// meet at (1, 0.414) and the quad becomes a triangle.
void UISprite::CutRadialCorner(Vector2 (&p)[4], float cs, float sn, bool inv, int32_t corner)
{
    const int i0 = KiteMath::WrapIndex(corner + 1, 4), i1 = KiteMath::WrapIndex(corner + 2, 4),
              i2 = KiteMath::WrapIndex(corner + 3, 4);
    // One ratio may divide by zero at the ends of the range, but that is the one the branches
    // below replace with 1 before it is used.
    float rc = cs / sn, rs = sn / cs;
    const Vector2 c = p[corner];
    if ((corner & 1) == 1)
    {
        if (cs < sn)
        {
            rs = 1;
            if (inv)
                p[i0].x = p[i1].x = Lerp(c.x, p[i1].x, rc);
        }
        else if (cs > sn)
        {
            rc = 1;
            if (!inv)
                p[i1].y = p[i2].y = Lerp(c.y, p[i1].y, rs);
        }
        else
            rc = rs = 1;
        if (inv)
            p[i0].y = Lerp(c.y, p[i1].y, rs);
        else
            p[i2].x = Lerp(c.x, p[i1].x, rc);
    }
    else
    {
        if (cs > sn)
        {
            rc = 1;
            if (!inv)
                p[i0].y = p[i1].y = Lerp(c.y, p[i1].y, rs);
        }
        else if (cs < sn)
        {
            rs = 1;
            if (inv)
                p[i1].x = p[i2].x = Lerp(c.x, p[i1].x, rc);
        }
        else
            rc = rs = 1;
        // Reads the coordinate of the opposite corner that the branch above left alone: with
        // inversion only x was moved, without it only y. That keeps the two steps independent.
        if (inv)
            p[i2].y = Lerp(c.y, p[i1].y, rs);
        else
            p[i0].x = Lerp(c.x, p[i1].x, rc);
    }
}

void UISprite::FillAdvanced(Fill& f, int32_t texW, int32_t texH)
{
    if (!bordered())
    {
        FillSimple(f);
        return;
    }
    if (texW <= 0 || texH <= 0)
        return;
    const Grid g0 = MakeGrid(f.x0, f.y0, f.x1, f.y1, f.br, outerUV, innerUV);
    // The tile size is fitted to the middle cell only, and the same size then serves the edges,
    // for which TileSize keeps a spare row and column in its count.
    const Vector2 t = TileSize(texW, texH, g0.gx[2] - g0.gx[1], g0.gy[2] - g0.gy[1]);
    const Grid& g = g0;
    // Fills a horizontal strip between the inner x lines, repeating the inner u range and cutting
    // the last tile. It serves the tiled top and bottom edges as well as each row of a tiled
    // centre.
    auto tileRow = [&](float ya, float yb, float va, float vb)
    {
        for (float x = g.gx[1]; x < g.gx[2];)
        {
            float xe = x + t.x, ut = g.gu[2];
            if (xe > g.gx[2])
            {
                ut = Lerp(g.gu[1], g.gu[2], (g.gx[2] - x) / t.x);
                xe = g.gx[2];
            }
            f.AddQuad(x, xe, ya, yb, g.gu[1], ut, va, vb);
            if (!(xe > x))
                break;
            x = xe;
        }
    };
    auto tileColumn = [&](float xa, float xb, float ua, float ub)
    {
        for (float y = g.gy[1]; y < g.gy[2];)
        {
            float ye = y + t.y, vt = g.gv[2];
            if (ye > g.gy[2])
            {
                vt = Lerp(g.gv[1], g.gv[2], (g.gy[2] - y) / t.y);
                ye = g.gy[2];
            }
            f.AddQuad(xa, xb, y, ye, ua, ub, g.gv[1], vt);
            if (!(ye > y))
                break;
            y = ye;
        }
    };
    auto cell = [&](int i, int j)
    { f.AddQuad(g.gx[i], g.gx[i + 1], g.gy[j], g.gy[j + 1], g.gu[i], g.gu[i + 1], g.gv[j], g.gv[j + 1]); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Corners are drawn once at border size whatever the part types say; only the edges
            // and the centre have a choice.
            if (i != 1 && j != 1)
            {
                cell(i, j);
                continue;
            }
            if (i == 1 && j == 1)
            {
                if (centerType == SegmentFill::Sliced)
                    cell(i, j);
                else if (centerType == SegmentFill::Tiled)
                    for (float y = g.gy[1]; y < g.gy[2];)
                    {
                        float ye = y + t.y, vt = g.gv[2];
                        if (ye > g.gy[2])
                        {
                            vt = Lerp(g.gv[1], g.gv[2], (g.gy[2] - y) / t.y);
                            ye = g.gy[2];
                        }
                        tileRow(y, ye, g.gv[1], vt);
                        if (!(ye > y))
                            break;
                        y = ye;
                    }
                continue;
            }
            // Row 0 is the bottom and column 0 the left. A part set to None matches none of the
            // branches below and leaves its cell empty.
            const SegmentFill part = i == 1 ? (j == 0 ? bottomType : topType) : (i == 0 ? leftType : rightType);
            if (part == SegmentFill::Sliced)
                cell(i, j);
            else if (part == SegmentFill::Tiled && i == 1)
                tileRow(g.gy[j], g.gy[j + 1], g.gv[j], g.gv[j + 1]);
            else if (part == SegmentFill::Tiled)
                tileColumn(g.gx[i], g.gx[i + 1], g.gu[i], g.gu[i + 1]);
        }
}

void UISprite::OnActivate()
{
    // Turns a stored false flag into centerType None once. Setting the flag to true afterwards
    // keeps a later activation from overwriting a centerType chosen in the meantime.
    if (!storedDrawCenter)
    {
        storedDrawCenter = true;
        centerType = SegmentFill::None;
    }
    UIWidget::OnActivate();
}

// Forces a fresh record lookup whenever the content changed. The resolved flag is set while the
// cache is empty, which makes ResolveSprite search again, and contentChanged also covers a sprite
// that was merely unresolved.
void UISprite::OnRectUpdate()
{
    UIWidget::OnRectUpdate();
    if (contentChanged || !spriteResolved)
    {
        spriteResolved = true;
        cachedSprite = nullptr;
        contentChanged = true;
    }
}

// The strings are the names scripts see and differ from the C++ members, as with mFillCenter for
// storedDrawCenter, so renaming a member must leave its string alone.
void UISprite::RegisterMembers(script::ClassBuilder& b)
{
    using S = UISprite;
    b.Field("mAtlas", &S::atlasValue, script::kFieldPrivate)
        .Field("mSpriteName", &S::spriteNameValue, script::kFieldPrivate)
        .Field("mType", &S::typeValue, script::kFieldPrivate)
        .Field("mFillDirection", &S::fillDirectionValue, script::kFieldPrivate)
        .Field("mFillAmount", &S::fillAmountValue, script::kFieldPrivate)
        .Field("mInvert", &S::invertValue, script::kFieldPrivate)
        .Field("mFillCenter", &S::storedDrawCenter, script::kFieldPrivate)
        .Field("mSprite", &S::cachedSprite, script::kFieldPrivate)
        .Field("mInnerUV", &S::innerUV, script::kFieldPrivate)
        .Field("mOuterUV", &S::outerUV, script::kFieldPrivate)
        .Field("mSpriteSet", &S::spriteResolved, script::kFieldPrivate)
        .Field("centerType", &S::centerType)
        .Field("leftType", &S::leftType)
        .Field("rightType", &S::rightType)
        .Field("bottomType", &S::bottomType)
        .Field("topType", &S::topType)
        .Property("drawCenter", &S::get_drawCenter, &S::set_drawCenter)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UISprite::kObsoleteDrawCenter); })
        .Method("SetFillAmount", &S::set_fillAmount)
        .Method("SetType", &S::set_type)
        .Method("MakePixelPerfect", &S::SnapToPixels);
}

script::String* DigitSprites::GetDigitName(int32_t digit)
{
    static const char* const kNames[] = {"digit_0", "digit_1", "digit_2", "digit_3", "digit_4",
                                         "digit_5", "digit_6", "digit_7", "digit_8", "digit_9"};
    // Any value outside 0 to 8 selects the last entry, so 9, 12 and -1 all return digit_9 and the
    // index stays inside the table.
    return script::StringNew(kNames[digit >= 0 && digit <= 8 ? digit : 9]);
}

// Base classes come before the classes derived from them: UISprite before the sliced and filled
// kinds, and the sliced kind before the tiled one.
void RegisterSpriteClasses(script::ImageBuilder& image)
{
    UIAtlas::Register(image);
    script::ClassBuilder sprite = image.Class<UISprite>("", "UISprite").Parent<UIWidget>();
    // The enum values are written out as numbers, so reordering the C++ enumerators would not
    // update what scripts see.
    image.Enum<SpriteType>("", "UISprite/Type")
        .Constant("Simple", 0)
        .Constant("Sliced", 1)
        .Constant("Tiled", 2)
        .Constant("Filled", 3)
        .Constant("Advanced", 4);
    image.Enum<FillDirection>("", "UISprite/FillDirection")
        .Constant("Horizontal", 0)
        .Constant("Vertical", 1)
        .Constant("Radial90", 2)
        .Constant("Radial180", 3)
        .Constant("Radial360", 4);
    image.Enum<SegmentFill>("", "UISprite/AdvancedType").Constant("None", 0).Constant("Sliced", 1).Constant("Tiled", 2);
    UISprite::RegisterMembers(sprite);
    image.Class<UISpriteSliced>("", "UISlicedSprite").Parent<UISprite>();
    image.Class<UISpriteTiled>("", "UITiledSprite").Parent<UISpriteSliced>();
    image.Class<UISpriteFilled>("", "UIFilledSprite").Parent<UISprite>();
    script::ClassBuilder engineSprite = image.Class<UIZazav2DSprite>("", "UIZazav2DSprite").Parent<UIWidget>();
    UIZazav2DSprite::RegisterMembers(engineSprite);
    RegisterSpriteArrayClasses(image);
    script::ClassBuilder mirror =
        image.Class<WidgetSpriteMirror>("", "WidgetSpriteMirror").Parent<ZazavEngine::MonoBehaviour>();
    WidgetSpriteMirror::RegisterMembers(mirror);
    UIAnchor::Register(image);
    script::ClassBuilder animation =
        image.Class<UISpriteAnimation>("", "UISpriteAnimation").Parent<ZazavEngine::MonoBehaviour>();
    UISpriteAnimation::RegisterMembers(animation);
    image.Class<DigitSprites>("", "DigitSprites")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("GetDigitName", &DigitSprites::GetDigitName);
}
} // namespace zz::ui
