// Index: colours and alignment; PrintText; character points; caret and selection.
// Lines grow downwards: a line at depth D has its top at y = -D; x starts at
// 0 on each line. Nothing here allocates per glyph: the glyph record is the
// shared one and the colour stack keeps its buffer between calls.
#include <algorithm>
#include <cmath>

#include "engine-api/MathUtil.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteText.h"

namespace zz::ui
{
using ZazavEngine::Color;
using ZazavEngine::Color32;
using ZazavEngine::MathUtil;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
// Component-wise product, alpha included and nothing clamped; it lays the tint or a markup colour
// over the two gradient ends.
Color Mul(Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Scale(Color a, float k) { return Color{a.r * k, a.g * k, a.b * k, a.a * k}; }
Color32 Bytes(Color c) { return Color32::FromColor(c); }

// AppendSlots hands back the first of n fresh slots, and they are filled before anything else is
// appended. Quads need one value per vertex, so n is 4 for a plain quad and 16 for a bold glyph.
template <class T> void AddTimes(GrowableList<T>* list, T value, int32_t n)
{
    T* at = list->AppendSlots(n);
    for (int32_t k = 0; k < n; ++k)
        at[k] = value;
}

// A null list counts as 0, so a start index can be taken for an optional output without a test.
int32_t Count(KiteText::Positions* list) { return list ? list->size : 0; }

// The pen's state through one PrintText call.
struct Pen
{
    // x is where the next item starts. It already contains the spacing after the last item, hence
    // the x - advanceSpacing wherever a finished line is measured.
    float x = 0, depth = 0;
    // Counts automatic breaks alone; a newline in the text does not add to it.
    int32_t breaks = 0;
    // First vertex of the line still being built, kept separately for the main list and the symbol
    // target's list because the two grow at different rates.
    int32_t lineStart = 0, symbolLineStart = 0;
    // current follows the top of the colour stack. While a gradient is in use, bottom and top are
    // its two ends already multiplied by that colour.
    Color current{1, 1, 1, 1}, bottom{1, 1, 1, 1}, top{1, 1, 1, 1};
    bool bold = false, italic = false, underline = false, strike = false;
    // 0 is normal text, 1 lowers the glyph and other values raise it slightly; both shrink it by
    // kSubScale.
    int32_t sub = 0;
    // Last character drawn, handed to FetchGlyph along with the next one; 0 means there is no pair
    // to consider.
    int32_t previous = 0;
};
} // namespace

// Moves the vertices from start to the end of the list sideways, so it has to run after a line is
// complete and before the next line adds anything. start must lie past the earlier lines, or they
// would be shifted a second time. lineWidth is expected without the trailing spacing.
void KiteText::AlignLine(Positions* positions, int32_t start, float lineWidth)
{
    if (!positions || alignment == LineAlignment::Left)
        return;
    // Negative when the line is wider than the region; the clamps below then keep it from being
    // pushed out past the left edge.
    const float room = float(regionWidth) - lineWidth;
    float shift = 0;
    if (alignment == LineAlignment::Right)
        shift = std::max(room, 0.0f);
    else
    {
        shift = std::max(room * 0.5f, 0.0f);
        // A centred line lands on whole pixels when the two widths differ in parity.
        const int32_t a = MathUtil::RoundToInt(room);
        const int32_t b = MathUtil::RoundToInt(float(regionWidth));
        if (((a ^ b) & 1) != 0 && fontScale != 0)
            shift += 0.5f / fontScale;
    }
    if (shift == 0)
        return;
    for (int32_t i = std::max(start, 0); i < positions->size; ++i)
        positions->buffer[i].x += shift;
}

// Appends to the lists and leaves what they already hold. positions is required, while texCoords
// and colors may be null. A glyph adds the same number of entries to each list given, with corners
// in the order lower left, upper left, upper right, lower right, so one index means the same
// vertex throughout. A change to the vertex count in one branch must be made in the others too.
void KiteText::PrintText(std::u16string_view text, Positions* positions, GrowableList<Vector2>* texCoords,
                         GrowableList<Color32>* colors)
{
    if (text.empty() || !positions)
        return;
    Pen pen;
    pen.lineStart = positions->size;
    PrepareText(text);
    colorStack.clear();
    // The tint sits at the bottom of the stack, so text outside markup has a colour and markup
    // colours are pushed on top of it.
    colorStack.push_back(tint);
    pen.current = tint;
    pen.bottom = Mul(gradientBottom, tint);
    pen.top = Mul(gradientTop, tint);

    Vector2 uvMin{0, 0};
    float uvMaxY = 1, invX = 1, invY = 1;
    const bool bitmap = bitmapFont != nullptr;
    // A bitmap font gives glyph coordinates in texture pixels, which must be mapped into the
    // font's rectangle within the atlas. With a rectangle 0.5 wide and a texture of 256 pixels,
    // invX is 0.5 / 256, so pixel 128 lands 0.25 to the right of xMin. Other fonts keep the
    // neutral values above.
    if (bitmap)
    {
        const ZazavEngine::Rect r = bitmapFont->uvRect;
        uvMin = Vector2{r.get_xMin(), r.get_yMin()};
        uvMaxY = r.get_yMax();
        invX = r.get_width() / float(bitmapFont->textureWidth());
        invY = r.get_height() / float(bitmapFont->textureHeight());
    }
    SymbolTarget* target = symbolTarget;
    // Symbols go to their own vertex list when the target has one and otherwise share the text's
    // list, where they are aligned together with the glyphs.
    Positions* symbolPositions = target && target->arrayPositions ? target->arrayPositions : positions;
    GrowableList<Vector2>* symbolUVs = target ? target->arrayTexCoords : texCoords;
    GrowableList<Color32>* symbolColors = target ? target->arrayColors : colors;
    if (target)
        pen.symbolLineStart = Count(target->arrayPositions);

    // Both lists are aligned with the same pen width, so symbols stay in place between the glyphs
    // of their line. Moving the start indices forward afterwards protects this line from the shift
    // of the next. It reads pen.x, so callers must run it before resetting the pen.
    auto endLine = [&] {
        if (alignment == LineAlignment::Left)
            return;
        if (positions->size > pen.lineStart)
        {
            AlignLine(positions, pen.lineStart, pen.x - advanceSpacing);
            pen.lineStart = positions->size;
        }
        if (target && target->arrayPositions && target->arrayPositions->size > pen.symbolLineStart)
        {
            AlignLine(target->arrayPositions, pen.symbolLineStart, pen.x - advanceSpacing);
            pen.symbolLineStart = target->arrayPositions->size;
        }
    };
    // The automatic break before an item `advance` wide: false stops printing.
    auto fitOrBreak = [&](float advance, float& shiftX, float& shiftY) {
        // Callers work out their corners before asking, so a break is reported as an offset to add
        // to them. With the pen at 90, a region of 100 and an advance of 20, 110 does not fit:
        // shiftX becomes -90 and shiftY one line down, which puts the item at the start of the new
        // line.
        shiftX = shiftY = 0;
        if (lineLimit == 1 || pen.breaks >= lineLimit)
            return true;
        if (pen.x + advance <= float(regionWidth))
            return true;
        // The item is wider than a whole line, so another break would not help; without this test
        // it would be drawn past the edge of a fresh line.
        if (pen.x == 0)
            return false;
        endLine();
        ++pen.breaks;
        shiftX = -pen.x;
        shiftY = -lineAdvance;
        pen.x = 0;
        pen.depth += lineAdvance;
        return true;
    };

    const int32_t length = int32_t(text.size());
    bool stopped = false;
    for (int32_t i = 0; i < length && !stopped; ++i)
    {
        const int32_t ch = text[size_t(i)];
        if (ch == u'\n')
        {
            endLine();
            pen.depth += lineAdvance;
            pen.x = 0;
            pen.previous = 0;
            continue;
        }
        if (ch < 32)
            continue;
        if (parseMarkup)
        {
            // Parsing works on a copy of the index, so a bracket that is not a tag leaves i alone
            // and is printed as ordinary text.
            int32_t j = i;
            if (ParseMarkup(text, j, &colorStack, premultipliedAlpha, pen.sub, pen.bold, pen.italic, pen.underline,
                            pen.strike))
            {
                pen.current = colorStack.back();
                // Without a gradient the two ends are not read, so they are refreshed only here.
                if (useGradient)
                {
                    pen.bottom = Mul(gradientBottom, pen.current);
                    pen.top = Mul(gradientTop, pen.current);
                }
                // j is one past the tag and the loop adds 1, so stepping back by one resumes right
                // after it.
                i = j - 1;
                continue;
            }
        }
        // Symbols are tried before glyphs; otherwise the first character of a symbol's sequence
        // would be drawn as a letter.
        if (symbolsActive)
            if (GlyphSymbol* s = FindSymbol(text, i, length))
            {
                const float k = SymbolScale(*s);
                float x0 = pen.x + float(s->offsetX) * k;
                float x1 = x0 + float(s->width) * k;
                float yTop = -(pen.depth + float(s->offsetY) * k - 0.25f * float(s->height));
                float yBottom = yTop - float(s->height) * k;
                float dx = 0, dy = 0;
                if (!fitOrBreak(float(s->advance) * k, dx, dy))
                {
                    stopped = true;
                    break;
                }
                x0 += dx, x1 += dx, yTop += dy, yBottom += dy;
                // Same corner order as for glyphs, and the texture coordinates below follow it;
                // changing one without the other would turn the image.
                Vector3* p = symbolPositions->AppendSlots(4);
                p[0] = Vector3{x0, yBottom, 0};
                p[1] = Vector3{x0, yTop, 0};
                p[2] = Vector3{x1, yTop, 0};
                p[3] = Vector3{x1, yBottom, 0};
                pen.x += advanceSpacing + float(s->advance) * k;
                // Skips the rest of the sequence: a symbol of 3 characters at index 5 sets i to 7,
                // and the loop moves on to 8.
                i += s->length() - 1;
                if (texCoords && symbolUVs)
                {
                    const ZazavEngine::Rect r = s->uvRect;
                    Vector2* uv = symbolUVs->AppendSlots(4);
                    uv[0] = Vector2{r.get_xMin(), r.get_yMin()};
                    uv[1] = Vector2{r.get_xMin(), r.get_yMax()};
                    uv[2] = Vector2{r.get_xMax(), r.get_yMax()};
                    uv[3] = Vector2{r.get_xMax(), r.get_yMin()};
                }
                if (symbolColors)
                {
                    // An untinted symbol keeps its own colours but takes the text's alpha, so it
                    // fades together with the text.
                    const Color c =
                        symbolMode == SymbolMode::Tinted ? pen.current : Color{1, 1, 1, pen.current.a};
                    AddTimes(symbolColors, Bytes(c), 4);
                }
                // The character before a symbol must not form a pair with the one after it.
                pen.previous = 0;
                continue;
            }
        // A character without a glyph is dropped: the pen does not move and the previous character
        // stays the one before it.
        GlyphQuad* g = FetchGlyph(ch, pen.previous);
        if (!g)
            continue;
        // The shared record is changed in place, so the fit test, the corners and the gradient
        // below all see the reduced glyph.
        if (pen.sub != 0)
        {
            g->corner0 = Vector2{g->corner0.x * kSubScale, g->corner0.y * kSubScale};
            g->corner1 = Vector2{g->corner1.x * kSubScale, g->corner1.y * kSubScale};
            g->advance *= kSubScale;
            // Up is positive, so the first case lowers and the second raises. With fontSize 20 and
            // fontScale 1 the moves are -8 and +1.
            const float move = pen.sub == 1 ? -fontScale * float(fontSize) * 0.4f : fontScale * float(fontSize) * 0.05f;
            g->corner0.y += move;
            g->corner1.y += move;
        }
        float left = pen.x + g->corner0.x, right = pen.x + g->corner1.x;
        float low = g->corner0.y - pen.depth, high = g->corner1.y - pen.depth;
        float dx = 0, dy = 0;
        if (!fitOrBreak(g->advance, dx, dy))
        {
            stopped = true;
            break;
        }
        left += dx, right += dx, low += dy, high += dy;
        // Taken after a possible break and before the pen advances, so that a decoration line
        // starts on the same line as its glyph.
        const float start = pen.x;
        pen.x += (advanceSpacing + g->advance) * (pen.sub != 0 ? kSubScale : 1.0f);
        // Bold is made by drawing the glyph four times with small offsets, which gives 16 vertices
        // instead of 4.
        const int32_t copies = pen.bold ? 4 : 1;
        // A bare space only moves the pen. When underlined or struck through it has to come in
        // here, or the line would have gaps between words.
        if (ch != u' ' || pen.underline || pen.strike)
        {
            if (texCoords)
            {
                Vector2 uv0 = g->uv0, uv1 = g->uv1, uv2 = g->uv2, uv3 = g->uv3;
                // An engine glyph's four corners stand as given: a flipped one is not a box.
                if (bitmap)
                {
                    // Only the opposite corners 0 and 2 are converted, and the other two are built
                    // from them. y is subtracted from the upper edge because the font's pixel rows
                    // count downwards while texture coordinates count upwards.
                    uv0 = Vector2{uvMin.x + invX * uv0.x, uvMaxY - invY * uv0.y};
                    uv2 = Vector2{uvMin.x + invX * uv2.x, uvMaxY - invY * uv2.y};
                    uv1 = Vector2{uv0.x, uv2.y}, uv3 = Vector2{uv2.x, uv0.y};
                }
                Vector2* uv = texCoords->AppendSlots(4 * copies);
                for (int32_t k = 0; k < copies; ++k)
                {
                    uv[4 * k] = uv0;
                    uv[4 * k + 1] = uv1;
                    uv[4 * k + 2] = uv2;
                    uv[4 * k + 3] = uv3;
                }
            }
            if (colors)
            {
                // Values 0 and 15 mean the glyph is not confined to one colour channel. The others
                // mark the channel through the vertex colour, and such glyphs take no gradient.
                if (g->channel != 0 && g->channel != 15)
                {
                    // For components from 0 to 1, scaling leaves at most 0.49 and the marked
                    // channel ends at 0.51 or more, so a threshold at one half tells which channel
                    // is meant and the colour can still be recovered. White becomes 0.49 in three
                    // components and 1 in the fourth.
                    Color c = Scale(pen.current, 0.49f);
                    switch (g->channel)
                    {
                    case 1: c.b += 0.51f; break;
                    case 2: c.g += 0.51f; break;
                    case 4: c.r += 0.51f; break;
                    case 8: c.a += 0.51f; break;
                    default: break;
                    }
                    AddTimes(colors, Bytes(c), 4 * copies);
                }
                else if (useGradient)
                {
                    // The position in the gradient is measured from the line's top: y = 0 gives 1
                    // and y = -s gives 0. With s = 20, a glyph from -16 to -4 gets 0.2 below and
                    // 0.8 above, so tall and short letters share one gradient. The zero test
                    // avoids a division by zero.
                    const float s = float(printSize) * densityScale;
                    const float tLow = s != 0 ? (s + g->corner0.y) / s : 0.0f;
                    const float tHigh = s != 0 ? (s + g->corner1.y) / s : 0.0f;
                    const Color32 cLow = Bytes(Color::Lerp(pen.bottom, pen.top, tLow));
                    const Color32 cHigh = Bytes(Color::Lerp(pen.bottom, pen.top, tHigh));
                    Color32* c = colors->AppendSlots(4 * copies);
                    for (int32_t k = 0; k < copies; ++k)
                    {
                        c[4 * k] = cLow;
                        c[4 * k + 1] = cHigh;
                        c[4 * k + 2] = cHigh;
                        c[4 * k + 3] = cLow;
                    }
                }
                else
                    AddTimes(colors, Bytes(pen.current), 4 * copies);
            }
            // Only the two upper corners move right, which leans the glyph while its foot stays
            // put. At fontSize 20 they move by 4.
            const float slant = pen.italic ? float(fontSize) * 0.2f : 0.0f;
            Vector3* p = positions->AppendSlots(4 * copies);
            for (int32_t k = 0; k < copies; ++k)
            {
                // boldOffsets holds x and y in pairs, one pair for each of the four copies.
                const float ox = pen.bold ? boldOffsets[2 * k] : 0.0f;
                const float oy = pen.bold ? boldOffsets[2 * k + 1] : 0.0f;
                p[4 * k] = Vector3{left + ox, low + oy, 0};
                p[4 * k + 1] = Vector3{left + slant + ox, high + oy, 0};
                p[4 * k + 2] = Vector3{right + slant + ox, high + oy, 0};
                p[4 * k + 3] = Vector3{right + ox, low + oy, 0};
            }
            // Fetching the decoration glyph refills the shared record, so nothing may read g from
            // here on. When both styles are on, the strike line wins and no underline is drawn.
            if (pen.underline || pen.strike)
            {
                // The decoration line: a glyph's middle stretched from the glyph's start to the pen.
                GlyphQuad* e = FetchGlyph(pen.strike ? u'-' : u'_', ch);
                if (e)
                {
                    if (texCoords)
                    {
                        Vector2 a = e->uv0, b = e->uv1;
                        if (bitmap)
                        {
                            a = Vector2{uvMin.x + invX * a.x, uvMaxY - invY * a.y};
                            b = Vector2{uvMin.x + invX * b.x, uvMaxY - invY * b.y};
                        }
                        AddTimes(texCoords, Vector2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, 4);
                    }
                    Vector3* q = positions->AppendSlots(4);
                    // depth already includes a break made for this glyph, so dy is not added. The
                    // line runs to pen.x, spacing included, which is where the next glyph's line
                    // begins, so neighbouring pieces join up.
                    q[0] = Vector3{start, e->corner0.y - pen.depth, 0};
                    q[1] = Vector3{start, e->corner1.y - pen.depth, 0};
                    q[2] = Vector3{pen.x, e->corner1.y - pen.depth, 0};
                    q[3] = Vector3{pen.x, e->corner0.y - pen.depth, 0};
                    if (colors)
                    {
                        // The lower edge is dimmed and the upper one keeps the full colour. Alpha
                        // drops to 0.75 of the text's, and a strike line also halves the three
                        // colour components.
                        Color dim = pen.current;
                        if (pen.strike)
                        {
                            dim.r *= 0.5f;
                            dim.g *= 0.5f;
                            dim.b *= 0.5f;
                        }
                        dim.a *= 0.75f;
                        Color32* c = colors->AppendSlots(4);
                        c[0] = Bytes(dim);
                        c[1] = Bytes(pen.current);
                        c[2] = Bytes(pen.current);
                        c[3] = Bytes(dim);
                    }
                }
            }
        }
        pen.previous = ch;
    }
    // Printing stops only with the pen at x = 0, where the open line has no width to align by.
    if (!stopped)
        endLine();
    colorStack.clear();
}

// ---- character points ----

void KiteText::PrintCharacterPoints(std::u16string_view input, Positions* positions, GrowableList<int32_t>* indices)
{
    // Empty input is replaced by the placeholder, and the indices then refer to the placeholder's
    // characters.
    const std::u16string_view text = input.empty() ? kEmptyPlaceholder : input;
    if (!positions)
        return;
    PrepareText(text);
    positions->Clear();
    if (indices)
        indices->Clear();
    float x = 0, depth = 0;
    int32_t previous = 0, lineStart = 0;
    auto endLine = [&] {
        if (alignment != LineAlignment::Left && positions->size > lineStart)
        {
            AlignLine(positions, lineStart, x - advanceSpacing);
            lineStart = positions->size;
        }
    };
    const float middle = float(fontSize) * fontScale * 0.5f;
    const int32_t length = int32_t(text.size());
    // false: nothing fits at a line start, so everything stops.
    auto place = [&](float w) {
        // w includes the trailing spacing, so an item must fit together with it. After a break the
        // item opens the new line, so x becomes w and not 0.
        if (x + w > float(regionWidth))
        {
            if (x == 0)
                return false;
            endLine();
            depth += lineAdvance;
            x = w;
        }
        else
            x += w;
        return true;
    };
    for (int32_t i = 0; i < length; ++i)
    {
        const int32_t ch = text[size_t(i)];
        if (ch == u'\n')
        {
            endLine();
            depth += lineAdvance;
            x = 0;
            previous = 0;
            continue;
        }
        if (ch < 32)
        {
            previous = 0;
            continue;
        }
        if (parseMarkup)
        {
            int32_t j = i;
            if (ParseMarkup(text, j))
            {
                i = j - 1;
                continue;
            }
        }
        if (symbolsActive)
            if (GlyphSymbol* s = FindSymbol(text, i, length))
            {
                if (!place(float(s->advance) * SymbolScale(*s) + advanceSpacing))
                    return;
                // i now stands on the symbol's last character, and that is the index recorded for
                // it.
                i += s->length() - 1;
                previous = 0;
                positions->Add(Vector3{x, -depth - middle, 0});
                if (indices)
                    indices->Add(i);
                continue;
            }
        const float w = MeasureGlyph(ch, previous);
        // A character without width still gets a point, at the current x, but does not move the
        // pen or become the previous character.
        if (w != 0)
        {
            if (!place(w + advanceSpacing))
                return;
            previous = ch;
        }
        positions->Add(Vector3{x, -depth - middle, 0});
        if (indices)
            indices->Add(i);
    }
    endLine();
}

// Returns a slot in positions, not a text index; the list of indices made along with the points
// translates it. Null and empty lists also give 0, so that slot need not exist.
int32_t KiteText::FindNearestCharacter(Positions* positions, Vector2 point)
{
    if (!positions)
        return 0;
    int32_t best = 0;
    float bestDx = INFINITY, bestDy = INFINITY;
    for (int32_t i = 0; i < positions->size; ++i)
    {
        const Vector3 p = positions->buffer[i];
        const float dy = std::fabs(point.y - p.y);
        // The line is chosen first and the column second. For the point (50, -12), a candidate at
        // (10, -10) beats one at (52, -30), since 2 is less than 18 vertically, however far off it
        // is sideways. On a full tie the earlier slot stays.
        if (dy > bestDy)
            continue;
        const float dx = std::fabs(point.x - p.x);
        if (dy < bestDy || dx < bestDx)
        {
            best = i;
            bestDx = dx;
            bestDy = dy;
        }
    }
    return best;
}

// ---- caret and selection ----

void KiteText::PrintCursor(std::u16string_view input, int32_t start, int32_t end, Positions* caret,
                           Positions* selection)
{
    const std::u16string_view text = input.empty() ? kEmptyPlaceholder : input;
    PrepareText(text);
    // The caret belongs to end, whichever way the range was dragged, while the selection needs the
    // two in ascending order.
    const int32_t lo = std::min(start, end), hi = std::max(start, end);
    const float h = float(fontSize) * fontScale;
    int32_t caretStart = Count(caret), selectionStart = Count(selection);
    float x = 0, depth = 0, xe = 0;
    int32_t previous = 0;
    bool caretPlaced = false, open = false;
    auto quad = [](Positions* list, float x0, float y0, float x1, float y1) {
        Vector3* p = list->AppendSlots(4);
        p[0] = Vector3{x0, y0, 0};
        p[1] = Vector3{x0, y1, 0};
        p[2] = Vector3{x1, y1, 0};
        p[3] = Vector3{x1, y0, 0};
    };
    auto placeCaret = [&] {
        quad(caret, x - 1, -depth - h, x + 1, -depth);
        caretPlaced = true;
    };
    // Completes the quad whose left edge was added when the selection opened, so nothing else may
    // be added to selection in between. It uses xe, the last glyph's edge without spacing, and
    // must run before depth changes.
    auto close = [&] {
        const float t = -depth;
        selection->Add(Vector3{xe, t, 0});
        selection->Add(Vector3{xe, t - h, 0});
        open = false;
    };
    // The line ends at position i (a newline or a break).
    auto finishLine = [&](int32_t i) {
        if (caret && caretPlaced)
        {
            if (alignment != LineAlignment::Left)
                AlignLine(caret, caretStart, x - advanceSpacing);
            // Dropping the pointer prevents a second caret and keeps later lines from shifting
            // this one.
            caret = nullptr;
        }
        if (!selection)
            return;
        // An open range ends at the line's last glyph. If nothing is open but the line's end is
        // itself selected, as on an empty line, a strip 2 wide makes it visible.
        if (open)
            close();
        else if (i >= lo && i < hi)
            quad(selection, x, -depth - h, x + 2, -depth);
        if (alignment != LineAlignment::Left && selection->size > selectionStart)
            AlignLine(selection, selectionStart, x - advanceSpacing);
        selectionStart = selection->size;
    };
    const int32_t length = int32_t(text.size());
    for (int32_t i = 0; i < length; ++i)
    {
        // Tested before the newline branch, so a caret at a newline stays at the end of that line.
        // It is >= because tags and symbols skip indices: with a symbol on 4 to 6 and end = 5, the
        // caret is placed at index 7, behind the symbol.
        if (caret && !caretPlaced && i >= end)
            placeCaret();
        const int32_t ch = text[size_t(i)];
        if (ch == u'\n')
        {
            finishLine(i);
            depth += lineAdvance;
            x = 0;
            previous = 0;
            continue;
        }
        if (ch < 32)
        {
            previous = 0;
            continue;
        }
        if (parseMarkup)
        {
            int32_t j = i;
            if (ParseMarkup(text, j))
            {
                i = j - 1;
                continue;
            }
        }
        // A symbol moves i to its last character, but whether it is selected is decided by its
        // first.
        const int32_t at = i;
        float w = 0;
        bool symbol = false;
        if (symbolsActive)
            if (GlyphSymbol* s = FindSymbol(text, i, length))
            {
                w = float(s->advance) * SymbolScale(*s);
                i += s->length() - 1;
                symbol = true;
            }
        if (!symbol)
            w = MeasureGlyph(ch, previous);
        if (w == 0)
            continue;
        if (x + w > float(regionWidth))
        {
            if (x == 0)
                return;
            // The selection has to be closed at the old depth; the test below reopens it on the
            // new line if this item is still inside.
            finishLine(at);
            depth += lineAdvance;
            x = 0;
        }
        if (selection)
        {
            const bool inside = at >= lo && at < hi;
            if (!inside && open)
                close();
            else if (inside && !open)
            {
                selection->Add(Vector3{x, -depth - h, 0});
                selection->Add(Vector3{x, -depth, 0});
                open = true;
            }
        }
        xe = x + w;
        x = x + w + advanceSpacing;
        previous = symbol ? 0 : ch;
    }
    // Reached when end lies at or beyond the end of the text: the caret then follows the last
    // item.
    if (caret && !caretPlaced)
    {
        placeCaret();
        if (alignment != LineAlignment::Left)
            AlignLine(caret, caretStart, x - advanceSpacing);
    }
    if (selection)
    {
        // Covers text that ends in a selected newline. For two letters and a newline with range 1
        // to 3, the first line is already closed and the empty last line gets the 2-wide strip.
        if (open)
            close();
        else if (lo < length && hi == length)
            quad(selection, x, -depth - h, x + 2, -depth);
        if (alignment != LineAlignment::Left && selection->size > selectionStart)
            AlignLine(selection, selectionStart, x - advanceSpacing);
    }
}
} // namespace zz::ui
