/*
 * Builds quads in three parallel lists of positions, texture coordinates and colours, and copies
 * them to the panel when it asks for geometry. The frame widget fills these lists itself: its
 * setters only raise needsRebuild, OnRectUpdate then runs Rebuild, and RebuildFor looks up the
 * piece records, works out where each side is split, appends a quad for each piece that has an
 * area and finally welds nearby coordinates. The lists must grow together, four entries to a quad,
 * because a vertex is one index into all three. Positions have y pointing up, while atlas records
 * count y from the top of the texture.
 */
#include "ui-toolkit/UISpriteArray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine-api/Material.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISpriteRecord.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// Insets, trims and offsets come from bundles: a NaN or infinite one counts as 0.
float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
// A missing record counts as 0 wide, so the layout can be worked out before anyone checks which
// pieces exist.
float Width(const UISpriteRecord* r)
{
    return r ? float(r->width) : 0.0f;
}
float Height(const UISpriteRecord* r)
{
    return r ? float(r->height) : 0.0f;
}

// Piece slots, in the order Rebuild appends them after the fill.
enum Piece
{
    // The slots up to BM are looked up at each piece count. T2 to B4 need a count of 12 and L2 to
    // R4 a count of 16; otherwise they stay null.
    TL,
    TR,
    BL,
    BR,
    TM,
    LM,
    RM,
    BM,
    T2,
    T4,
    B2,
    B4,
    L2,
    L4,
    R2,
    R4,
    kPieces
};

// The column or row of a frame side: its outer start and end and the two
// points that split it into first piece, middle and last piece.
struct Span
{
    float a, s, e, z;
};

// One side along x (top or bottom row): the corners' widths cut to the frame.
Span Row(float L, float R, float W, float cx, const UISpriteRecord* first, const UISpriteRecord* second,
         const UISpriteRecord* middle, const UISpriteRecord* fourth, const UISpriteRecord* last, bool centred)
{
    Span r{};
    // Here a and z are the inner edges of the two corners. With L 0, R 100 and corners 10 wide
    // they are 10 and 90.
    r.a = L + std::min(Width(first), W);
    r.z = R - std::min(Width(last), W);
    if (centred)
    {
        // The middle keeps its own width around cx, cut where it would reach a corner. In a frame
        // from 0 to 100 with corners of 10, a middle of 30 runs from 35 to 65, and the second and
        // fourth pieces stretch over 10 to 35 and 65 to 90.
        r.s = cx - std::min(Width(middle) * 0.5f, cx - r.a);
        r.e = cx + std::min(Width(middle) * 0.5f, r.z - cx);
    }
    else
    {
        // The second and fourth pieces keep their widths and the middle takes the rest. With
        // corners of 10 and neighbours of 20 in a width of 100, the middle runs from 30 to 70;
        // without neighbours it runs from 10 to 90. If the two sides meet, e falls below s and
        // AddPiece drops the middle.
        r.s = r.a + std::min(Width(second), W - (r.a - L));
        r.e = r.z - std::min(Width(fourth), W - (R - r.z));
    }
    return r;
}

// One side along y (left or right column), from the top: p the top corner's
// lower edge, v and u the middle piece's ends, q the bottom corner's top.
struct Column
{
    float p, v, u, q;
};

Column Side(float B, float T, float H, float cy, const UISpriteRecord* top, const UISpriteRecord* second,
            const UISpriteRecord* middle, const UISpriteRecord* fourth, const UISpriteRecord* bottom, bool centred)
{
    // Corner heights are cut to the frame height, as the corners themselves are when they are
    // drawn, so the edges start where the corners end.
    const float ht = std::min(Height(top), H), hb = std::min(Height(bottom), H);
    Column c{};
    c.p = T - ht;
    c.q = B + hb;
    if (centred)
    {
        // As in Row, the middle is held between the corners; here v is its upper end and u its
        // lower end.
        c.v = cy + std::min(Height(middle) * 0.5f, c.p - cy);
        c.u = cy - std::min(Height(middle) * 0.5f, cy - c.q);
    }
    else
    {
        // Measured downwards from the top corner. With T 100, a corner of 10 and a second piece of
        // 20, p is 90 and v is 70.
        c.v = c.p - std::min(Height(second), H - ht);
        c.u = c.q + std::min(Height(fourth), H - hb);
    }
    return c;
}

Color32 ToColor32(Color c)
{
    return Color32::FromColor(c);
}
} // namespace

// ---- UISpriteArray ----------------------------------------------------------

void UISpriteArray::Construct()
{
    UIWidget::Construct();
    EnsureLists();
}

void UISpriteArray::EnsureLists()
{
    // The list fields start as null, so the methods that use them call this first. A list that
    // exists is kept with its contents.
    if (!arrayPositions)
        arrayPositions = GrowableList<Vector3>::New();
    if (!arrayTexCoords)
        arrayTexCoords = GrowableList<Vector2>::New();
    if (!arrayColors)
        arrayColors = GrowableList<Color32>::New();
}

Material* UISpriteArray::get_material()
{
    return Alive(atlasValue) ? atlasValue->get_spriteMaterial() : nullptr;
}

void UISpriteArray::set_atlas(UIAtlas* value)
{
    if (atlasValue == value)
        return;
    // Detaches while the field still holds the old atlas, since get_material takes its answer from
    // that field.
    DetachFromPanel();
    atlasValue = value;
    NotifyChanged();
}

void UISpriteArray::ClearArrays()
{
    // The three lists are emptied together so that they stay the same length.
    EnsureLists();
    arrayPositions->Clear();
    arrayTexCoords->Clear();
    arrayColors->Clear();
    FlagDrawCall();
}

void UISpriteArray::SnapToPixels()
{
    EnsureLists();
    if (arrayPositions->size <= 0)
    {
        set_width(minimumWidth());
        set_height(minimumHeight());
        return;
    }
    // Both corners start at the opposite extreme, so the first vertex sets them both.
    Vector3 lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int32_t i = 0; i < arrayPositions->size; ++i)
    {
        const Vector3 p = arrayPositions->buffer[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Only the widget's size changes; the vertices stay where they are. Vertices from x -10 to
    // 30.4 give a width of 40.
    set_width(std::max(0, MathUtil::RoundToInt(hi.x - lo.x)));
    set_height(std::max(0, MathUtil::RoundToInt(hi.y - lo.y)));
}

void UISpriteArray::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                                  GrowableList<Color32>* colors)
{
    EnsureLists();
    // Whole quads the three lists all hold: a filler that left them uneven
    // must not give the draw call a vertex without its coordinates.
    int32_t n = std::min({arrayPositions->size, arrayTexCoords->size, arrayColors->size});
    // Lists of 10, 8 and 9 entries give 8 vertices, which is two quads.
    n -= n % 4;
    for (int32_t i = 0; i < n; ++i)
        positions->Add(arrayPositions->buffer[i]);
    for (int32_t i = 0; i < n; ++i)
        texCoords->Add(arrayTexCoords->buffer[i]);
    for (int32_t i = 0; i < n; ++i)
        colors->Add(arrayColors->buffer[i]);
}

void UISpriteArray::RegisterMembers(script::ClassBuilder& b)
{
    using A = UISpriteArray;
    // The vertex lists are registered as not serialized, so a loaded widget has to have them
    // filled again.
    b.Constructor(&A::Construct)
        .Field("mAtlas", &A::atlasValue, script::kFieldPrivate)
        .Field("mArrayPositions", &A::arrayPositions, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mArrayTexCoords", &A::arrayTexCoords, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mArrayColors", &A::arrayColors, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("atlas", &A::get_atlas, &A::set_atlas)
        .Method("ClearArrays", &A::ClearArrays)
        .Method("MakePixelPerfect", &A::SnapToPixels);
}

// ---- UIFrameSprite ----------------------------------------------------------

void UIFrameSprite::set_spriteName(script::String* value)
{
    // Compares the text and not the pointer, so an equal name in another string object causes no
    // rebuild. Like the other setters it only raises the flag, so several changes before the next
    // OnRectUpdate cost one rebuild.
    if (!SameOrdinal(spriteNameValue, value))
    {
        spriteNameValue = value;
        needsRebuild = true;
    }
}

void UIFrameSprite::set_fillSpriteName(script::String* value)
{
    if (!SameOrdinal(fillSpriteNameValue, value))
    {
        fillSpriteNameValue = value;
        needsRebuild = true;
    }
}

void UIFrameSprite::set_fillOffset(Vector2 value)
{
    if (!Vector2::op_Equality(fillOffsetValue, value))
    {
        fillOffsetValue = value;
        needsRebuild = true;
    }
}

void UIFrameSprite::set_fillTint(Color value)
{
    if (!Color::op_Equality(fillTintValue, value))
    {
        fillTintValue = value;
        needsRebuild = true;
    }
}

void UIFrameSprite::Awake()
{
    UIWidget::Awake();
    // The vertex lists are not serialized, so they are filled here from the serialized settings.
    Rebuild();
}

void UIFrameSprite::OnRectUpdate()
{
    UIWidget::OnRectUpdate();
    // Reports the frame's own setter changes to the base widget, unless it already counts as
    // changed.
    if (needsRebuild && !contentChanged)
        NotifyChanged();
    // Changes noted by the base widget count too, since the pieces are laid out from drawRect and
    // tinted with the widget's colour.
    if (contentChanged || needsRebuild)
    {
        Rebuild();
        needsRebuild = false;
    }
}

script::String* UIFrameSprite::PieceName(script::String* base, const char* suffix, bool upper)
{
    // The suffix follows the base directly, and its digits are left alone: base "Frame" with "T2"
    // in lower case gives "Framet2". A null base gives the suffix alone.
    std::u16string name;
    if (base)
        name.assign(script::StringChars(base), size_t(script::StringLength(base)));
    for (const char* c = suffix; *c; ++c)
    {
        char ch = *c;
        if (upper && ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        else if (!upper && ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
        name.push_back(char16_t(ch));
    }
    return script::StringNewUTF16(name.data(), int32_t(name.size()));
}

void UIFrameSprite::SetQuad(Vector3 (&positions)[4], Vector2 (&texCoords)[4], const UISpriteRecord* record, float tw,
                            float th, bool flipX, bool flipY, float x, float y, float w, float h, float insetX,
                            float insetY)
{
    // x and y name the top left corner, and the quad extends downwards to y - h.
    float xl = x, xr = x + w, yt = y, yb = y - h;
    // A flip swaps positions and leaves the texture coordinates alone, so the image is mirrored
    // within the same rectangle.
    if (flipX)
        std::swap(xl, xr);
    if (flipY)
        std::swap(yt, yb);
    positions[0] = {xl, yt, 0};
    positions[1] = {xr, yt, 0};
    positions[2] = {xr, yb, 0};
    positions[3] = {xl, yb, 0};
    const float rx = float(record->x), ry = float(record->y), rw = float(record->width), rh = float(record->height);
    // The insets pull the coordinates inwards by that many texels on each side without changing
    // the quad's size. Vertically the record is turned over: in a texture 100 high, y 20 and
    // height 30 give v from 0.8 down to 0.5, or 0.79 down to 0.51 with an inset of 1.
    const float ul = insetX / tw + rx / tw;
    const float ur = (rx + rw) / tw - insetX / tw;
    const float vt = 1.0f - insetY / th - ry / th;
    const float vb = insetY / th + 1.0f - (ry + rh) / th;
    texCoords[0] = {ul, vt};
    texCoords[1] = {ur, vt};
    texCoords[2] = {ur, vb};
    texCoords[3] = {ul, vb};
}

void UIFrameSprite::AppendQuad(const Vector3 (&positions)[4], const Vector2 (&texCoords)[4], Color32 colour)
{
    EnsureLists();
    // One entry goes to each list per vertex, which keeps them in step and in the groups of four
    // that BuildGeometry copies.
    for (int i = 0; i < 4; ++i)
    {
        arrayPositions->Add(positions[i]);
        arrayTexCoords->Add(texCoords[i]);
        arrayColors->Add(colour);
    }
}

void UIFrameSprite::AddPiece(const UISpriteRecord* record, float tw, float th, Color32 colour, bool flipX, bool flipY,
                             float x, float y, float w, float h, float insetX, float insetY)
{
    // This is where absent and squeezed pieces drop out, so the layout code may pass null records
    // and zero or negative sizes. Writing the test as !(w > 0) also catches NaN.
    if (record == nullptr || !(w > 0) || !(h > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) ||
        !std::isfinite(h))
        return;
    Vector3 p[4];
    Vector2 t[4];
    SetQuad(p, t, record, tw, th, flipX, flipY, x, y, w, h, insetX, insetY);
    AppendQuad(p, t, colour);
}

void UIFrameSprite::WeldVertices(float tolerance)
{
    EnsureLists();
    // The limit is compared with a squared distance. For a tolerance of 0.001 it is about 0.032,
    // so coordinates less than about 0.18 apart are joined.
    const float limit = std::sqrt(tolerance);
    Vector3* v = arrayPositions->buffer.Data();
    const int32_t n = arrayPositions->size;
    auto weld = [limit](float& j, float i)
    {
        const float d = j - i;
        if (d * d < limit)
            j = i;
    };
    // The later vertex takes the value of the earlier one, so the order of appending decides which
    // edge stays put. Each axis is treated on its own: two pieces that share only a column line
    // still end up on the same x. The cost grows with the square of the vertex count, which suits
    // the few quads of a frame.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
        {
            weld(v[j].x, v[i].x);
            weld(v[j].y, v[i].y);
            weld(v[j].z, v[i].z);
        }
}

void UIFrameSprite::Rebuild()
{
    Texture* tex = nullptr;
    if (Alive(atlasValue))
        tex = atlasValue->get_texture();
    const bool alive = Alive(tex);
    // Without a live texture the size is passed as 0, and RebuildFor then leaves the lists empty.
    RebuildFor(alive ? tex->get_width() : 0, alive ? tex->get_height() : 0);
}

void UIFrameSprite::RebuildFor(int32_t texW, int32_t texH)
{
    // Cleared before the checks, so each early return leaves nothing to draw instead of the
    // previous frame.
    ClearArrays();
    if (!Alive(atlasValue) || spriteNameValue == nullptr || script::StringLength(spriteNameValue) < 2)
        return;
    // Without a texture there is nothing to take coordinates from.
    if (texW < 1 || texH < 1)
        return;
    const int32_t length = script::StringLength(spriteNameValue);
    const char16_t* chars = script::StringChars(spriteNameValue);
    // Cuts the two suffix characters off the top left name; the first of them sets the letter case
    // of the other names. "FrameTL" gives the base "Frame" and upper case, so the next name is
    // "FrameTR".
    script::String* base = script::StringNewUTF16(chars, length - 2);
    const bool upper = chars[length - 2] >= u'A' && chars[length - 2] <= u'Z';

    const UISpriteRecord* p[kPieces] = {};
    // Other counts are rounded down to a supported one, with 8 as the least: 10 gives 8 and 14
    // gives 12.
    const int32_t count = pieceCountValue < 12 ? 8 : (pieceCountValue < 16 ? 12 : 16);
    auto lookup = [&](const char* suffix) -> const UISpriteRecord*
    { return atlasValue->GetSprite(PieceName(base, suffix, upper)); };
    const bool mx = mirrorXValue, my = mirrorYValue;
    p[TL] = atlasValue->GetSprite(spriteNameValue);
    // A mirrored side borrows the record of its opposite instead of looking up its own name. The
    // matching flip is passed when the piece is added below, so the two places must agree. BR
    // comes from BL when only x is mirrored, from TR when only y is, and from TL when both are.
    p[TR] = mx ? p[TL] : lookup("TR");
    p[BL] = my ? p[TL] : lookup("BL");
    p[BR] = mx && my ? p[TL] : mx ? p[BL] : my ? p[TR] : lookup("BR");
    p[TM] = lookup("TM");
    p[BM] = my ? p[TM] : lookup("BM");
    p[LM] = lookup("LM");
    p[RM] = mx ? p[LM] : lookup("RM");
    // Slots skipped here stay null and count as size 0, so an uncentred middle then reaches from
    // corner to corner.
    if (count >= 12)
    {
        p[T2] = lookup("T2");
        p[T4] = mx ? p[T2] : lookup("T4");
        p[B2] = my ? p[T2] : lookup("B2");
        p[B4] = mx && my ? p[T2] : mx ? p[B2] : my ? p[T4] : lookup("B4");
    }
    if (count >= 16)
    {
        p[L2] = lookup("L2");
        p[L4] = my ? p[L2] : lookup("L4");
        p[R2] = mx ? p[L2] : lookup("R2");
        p[R4] = mx && my ? p[L2] : mx ? p[L4] : my ? p[R2] : lookup("R4");
    }
    const UISpriteRecord* fill = atlasValue->GetSprite(fillSpriteNameValue);

    // The rectangle holds left, bottom, right and top in that order.
    const Vector4 r = drawRect();
    const float L = r.x, B = r.y, R = r.z, T = r.w;
    const float W = std::max(0.0f, R - L), H = std::max(0.0f, T - B);
    const float cx = (L + R) * 0.5f, cy = (B + T) * 0.5f;

    const bool pma = atlasValue->premultipliedAlpha();
    Color c = color;
    // Alpha is replaced before ApplyPMA, so the premultiplication works with 1 and not with the
    // widget's own alpha.
    c.a = 1.0f;
    if (pma)
        c = KiteTools::ApplyPMA(c);
    const Color32 frameColour = ToColor32(c);
    const float tw = float(texW), th = float(texH);
    const float ix = Finite(insetXValue), iy = Finite(insetYValue);
    const float trimX = Finite(edgeTrimXValue), trimY = Finite(edgeTrimYValue);

    // Each side is split by its own records, so opposite sides may have pieces of different sizes.
    // This must follow the lookups, because a null record counts as size 0.
    const Span top = Row(L, R, W, cx, p[TL], p[T2], p[TM], p[T4], p[TR], centerTopValue);
    const Span bottom = Row(L, R, W, cx, p[BL], p[B2], p[BM], p[B4], p[BR], centerBottomValue);
    const Column left = Side(B, T, H, cy, p[TL], p[L2], p[LM], p[L4], p[BL], centerLeftValue);
    const Column right = Side(B, T, H, cy, p[TR], p[R2], p[RM], p[R4], p[BR], centerRightValue);

    // The fill goes in first, so the frame's quads follow it in the lists and WeldVertices moves
    // their coordinates to the fill's, not the other way round. It takes its alpha from the fill
    // tint alone, and the frame's insets do not apply to it.
    if (fill)
    {
        Color f{fillTintValue.r * color.r, fillTintValue.g * color.g, fillTintValue.b * color.b, fillTintValue.a};
        if (pma)
            f = KiteTools::ApplyPMA(f);
        const float ox = Finite(fillOffsetValue.x), oy = Finite(fillOffsetValue.y);
        AddPiece(fill, tw, th, ToColor32(f), false, false, L - ox, T + oy, W - 2 * ox, H - 2 * oy, 0, 0);
    }
    auto piece = [&](Piece k, bool fx, bool fy, float x, float y, float w, float h)
    { AddPiece(p[k], tw, th, frameColour, fx, fy, x, y, w, h, ix, iy); };
    // Corners keep their atlas size up to the size of the frame. As y is the top edge of a quad,
    // the bottom corners start at B plus their cut height.
    piece(TL, false, false, L, T, std::min(Width(p[TL]), W), std::min(Height(p[TL]), H));
    piece(TR, mx, false, R - std::min(Width(p[TR]), W), T, std::min(Width(p[TR]), W), std::min(Height(p[TR]), H));
    piece(BL, false, my, L, B + std::min(Height(p[BL]), H), std::min(Width(p[BL]), W), std::min(Height(p[BL]), H));
    piece(BR, mx, my, R - std::min(Width(p[BR]), W), B + std::min(Height(p[BR]), H), std::min(Width(p[BR]), W),
          std::min(Height(p[BR]), H));
    // The trim takes from an edge's thickness and not its length: a piece 12 high with a trim of 2
    // is drawn 10 thick. A trim as large as the piece leaves no height, and AddPiece drops it.
    piece(TM, false, false, top.s, T, top.e - top.s, std::min(Height(p[TM]) - trimY, H));
    piece(LM, false, false, L, left.v, std::min(Width(p[LM]) - trimX, W), left.v - left.u);
    {
        // The trimmed width is worked out first because the piece starts at R - w, which keeps its
        // outer side on the frame's edge.
        const float w = std::min(Width(p[RM]) - trimX, W);
        piece(RM, mx, false, R - w, right.v, w, right.v - right.u);
    }
    {
        // The height also sets the top edge here, so a trimmed bottom piece still rests on B.
        const float h = std::min(Height(p[BM]) - trimY, H);
        piece(BM, false, my, bottom.s, B + h, bottom.e - bottom.s, h);
    }
    // T2 fills the stretch between the corner and the middle. That is its own width when the side
    // is not centred, and whatever the middle leaves over when it is.
    piece(T2, false, false, top.a, T, top.s - top.a, std::min(Height(p[T2]) - trimY, H));
    piece(T4, mx, false, top.e, T, top.z - top.e, std::min(Height(p[T4]) - trimY, H));
    {
        const float h = std::min(Height(p[B2]) - trimY, H);
        piece(B2, false, my, bottom.a, B + h, bottom.s - bottom.a, h);
    }
    {
        const float h = std::min(Height(p[B4]) - trimY, H);
        piece(B4, mx, my, bottom.e, B + h, bottom.z - bottom.e, h);
    }
    // The side pieces run downwards from p to v and from u to q, with the middle already placed
    // between v and u.
    piece(L2, false, false, L, left.p, std::min(Width(p[L2]) - trimX, W), left.p - left.v);
    piece(L4, false, my, L, left.u, std::min(Width(p[L4]) - trimX, W), left.u - left.q);
    {
        const float w = std::min(Width(p[R2]) - trimX, W);
        piece(R2, mx, false, R - w, right.p, w, right.p - right.v);
    }
    {
        // R4 needs both flips when both axes are mirrored, since its record is then that of L2.
        const float w = std::min(Width(p[R4]) - trimX, W);
        piece(R4, mx, my, R - w, right.u, w, right.u - right.q);
    }
    // Runs last because it compares the vertices of all the quads; neighbouring pieces compute
    // their shared edges separately and may differ by rounding.
    WeldVertices(kWeldTolerance);
}

void UIFrameSprite::RegisterMembers(script::ClassBuilder& b)
{
    using F = UIFrameSprite;
    // The casts further down pick the script string overload of the two name setters, which also
    // accept a plain character pointer. The rebuild flag is not serialized.
    b.Field("mSpriteName", &F::spriteNameValue, script::kFieldPrivate)
        .Field("mFillSpriteName", &F::fillSpriteNameValue, script::kFieldPrivate)
        .Field("mFillOffset", &F::fillOffsetValue, script::kFieldPrivate)
        .Field("mFillTint", &F::fillTintValue, script::kFieldPrivate)
        .Field("mPieceCount", &F::pieceCountValue, script::kFieldPrivate)
        .Field("mMirrorX", &F::mirrorXValue, script::kFieldPrivate)
        .Field("mMirrorY", &F::mirrorYValue, script::kFieldPrivate)
        .Field("mCenterTop", &F::centerTopValue, script::kFieldPrivate)
        .Field("mCenterBottom", &F::centerBottomValue, script::kFieldPrivate)
        .Field("mCenterLeft", &F::centerLeftValue, script::kFieldPrivate)
        .Field("mCenterRight", &F::centerRightValue, script::kFieldPrivate)
        .Field("mInsetX", &F::insetXValue, script::kFieldPrivate)
        .Field("mInsetY", &F::insetYValue, script::kFieldPrivate)
        .Field("mEdgeTrimX", &F::edgeTrimXValue, script::kFieldPrivate)
        .Field("mEdgeTrimY", &F::edgeTrimYValue, script::kFieldPrivate)
        .Field("mNeedsRebuild", &F::needsRebuild, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("spriteName", &F::get_spriteName,
                  static_cast<void (F::*)(script::String*)>(&F::set_spriteName))
        .Property("fillSpriteName", &F::get_fillSpriteName,
                  static_cast<void (F::*)(script::String*)>(&F::set_fillSpriteName))
        .Property("fillOffset", &F::get_fillOffset, &F::set_fillOffset)
        .Property("fillTint", &F::get_fillTint, &F::set_fillTint)
        .Property("pieceCount", &F::get_pieceCount, &F::set_pieceCount)
        .Property("mirrorX", &F::get_mirrorX, &F::set_mirrorX)
        .Property("mirrorY", &F::get_mirrorY, &F::set_mirrorY)
        .Property("centerTop", &F::get_centerTop, &F::set_centerTop)
        .Property("centerBottom", &F::get_centerBottom, &F::set_centerBottom)
        .Property("centerLeft", &F::get_centerLeft, &F::set_centerLeft)
        .Property("centerRight", &F::get_centerRight, &F::set_centerRight)
        .Property("insetX", &F::get_insetX, &F::set_insetX)
        .Property("insetY", &F::get_insetY, &F::set_insetY)
        .Property("edgeTrimX", &F::get_edgeTrimX, &F::set_edgeTrimX)
        .Property("edgeTrimY", &F::get_edgeTrimY, &F::set_edgeTrimY)
        .Method("Awake", &F::Awake, script::kMethodPrivate)
        .Method("Rebuild", &F::Rebuild);
}

void RegisterSpriteArrayClasses(script::ImageBuilder& image)
{
    // The base class is registered first, since UIFrameSprite names it as its parent.
    script::ClassBuilder array = image.Class<UISpriteArray>("", "UISpriteArray").Parent<UIWidget>();
    UISpriteArray::RegisterMembers(array);
    script::ClassBuilder frame = image.Class<UIFrameSprite>("", "UIFrameSprite").Parent<UISpriteArray>();
    UIFrameSprite::RegisterMembers(frame);
}
} // namespace zz::ui
