/*
 * Turns a string into quads, carets and line records by walking a pen over its characters. The
 * constructor copies the text and fixes the base size; Prepare must follow, since it parses the
 * tags, settles the character count, requests the glyphs and sizes the arrays that Run fills. Run
 * appends one quad per character, so quad and character indices stay in step. A line is laid out
 * on the previous baseline, then aligned and moved down once its tallest character is known. The
 * rectangle is gathered as lines are finished, so it is read after Run.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Text/TextLog.h"

// Sections: helpers; construction and Prepare; the main loop; glyphs,
// blanks and breaks; lines; the rectangle.

namespace TextRendering
{
namespace
{
const float kUnbounded = 3.4028235e38f;

// Halves go toward positive infinity: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double v)
{
    return SaturatingInt(std::floor(v + 0.5));
}
} // namespace

int32_t SaturatingInt(double v)
{
    // NaN fails both range tests below and would reach the cast, so it is caught first.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// ---- construction and Prepare ----

TextLayout::TextLayout(const uint16_t* text, int32_t length, const TextLayoutSettings& settings,
                       dynamic_array<UIVertex>& vertices)
    : m_Settings(settings), m_Vertices(vertices), m_Font(settings.font->GetState())
{
    if (text != nullptr && length > 0)
        m_Text.assign(text, text + length);
    m_FontSize = settings.font->GetFontSize();
    m_FontLineSpacing = settings.font->GetLineSpacing();
    // A grid of zero (or NaN) pixels cannot be rounded to: rounding is off.
    m_Rounding = settings.pixelRounding && settings.pixelScale > 0 && std::isfinite(settings.pixelScale);
    // Falls back to 1 so that glyph lookups and the division by this scale in EmitGlyph keep a
    // finite, positive value even when rounding is off.
    m_LookupScale = settings.pixelScale > 0 && std::isfinite(settings.pixelScale) ? settings.pixelScale : 1.0f;
    const int32_t requested = settings.size == 0 ? m_FontSize : settings.size;
    // With a size of 13 and a ratio of 1.5, 19.5 becomes 20.
    m_BaseSize = RoundHalfUp(double(requested) * settings.sizeRatio);
    m_Stack.Initialize(settings.color, m_BaseSize, settings.style);
}

// Snaps to the pixel grid, whose step is 1 / pixelScale: at scale 2, 1.3 becomes floor(2.6 + 0.5)
// / 2 = 1.5.
float TextLayout::R(float v) const
{
    if (!m_Rounding)
        return v;
    return std::floor(v * m_Settings.pixelScale + 0.5f) / m_Settings.pixelScale;
}

// Font metrics are given at the font's own size, so an ascent of 12 in a font of size 16 becomes 9
// at size 12. A zero on either side means there is nothing to scale by, and the metric is returned
// as it is.
float TextLayout::Scaled(float metric, float size) const
{
    if (size != 0 && m_FontSize != 0)
        return metric * std::min(size, float(kMaxFontSize)) / float(m_FontSize);
    return metric;
}

void TextLayout::Prepare()
{
    const int32_t length = int32_t(m_Text.size());
    if (m_Settings.richText)
        ParseRichText(m_Text.data(), length, m_Changes);

    m_MaterialCount = 1;
    for (TextFormatChange& change : m_Changes)
    {
        if (change.flags & kFormatSize)
        {
            // An explicit tag size still needs sizeRatio, while a size of 0 stands for the base
            // size, which already includes it. With a ratio of 1.5 and a tag scale of 1, a tag of
            // 20 gives 30, and a 0 over a base of 21 gives 21.
            if (change.format.size != 0)
                change.format.size = SaturatingInt(double(change.format.size) * m_Settings.sizeTagScale *
                                                   m_Settings.sizeRatio);
            else
                change.format.size = SaturatingInt(double(m_BaseSize) * m_Settings.sizeTagScale);
        }
        if (change.flags & (kFormatMaterial | kFormatImage))
        {
            if (change.format.materialIndex < 0 || change.format.materialIndex >= kMaxTextMaterials)
            {
                LogWarningF("Only %d materials are allowed per TextMesh.", int(kMaxTextMaterials));
                change.format.materialIndex = 0;
            }
            // The count is the highest index plus one, so a lone index of 2 gives 3 even if index
            // 1 is unused.
            m_MaterialCount = std::max(m_MaterialCount, change.format.materialIndex + 1);
        }
    }

    // The buffer's size bounds the count; it always holds the implicit break.
    const int64_t room = (int64_t(m_Vertices.size()) - 4) / 4;
    // A buffer of 44 vertices has room for 10 characters plus the break. An empty one gives -1,
    // which is clamped to 0, so just the break is laid out.
    m_CharacterCount = int32_t(std::clamp<int64_t>(room, 0, length));
    // Vertices are addressed by 16-bit indices: 16382 characters need 65532 vertices, while 16383
    // would need 65536.
    if (4 * int64_t(m_CharacterCount) + 4 > 65535)
    {
        TextError("String too long for TextMeshGenerator. Cutting off characters.");
        m_CharacterCount = kMaxLayoutCharacters;
    }
    if (m_Vertices.size() < size_t(4 * m_CharacterCount + 4))
        m_Vertices.resize_initialized(size_t(4 * m_CharacterCount + 4));

    {
        const int previous = SetDisableImmediateDestroy(1);
        const uint16_t space = 32;
        // The tab width below is measured from a space, which the text itself may not contain.
        m_Font.RequestCharacters(&space, 1, m_BaseSize, m_Settings.style, nullptr, 0, m_LookupScale);
        m_Font.RequestCharacters(m_Text.data(), m_CharacterCount, m_BaseSize, m_Settings.style, m_Changes.data(),
                                 int32_t(m_Changes.size()), m_LookupScale);
        SetDisableImmediateDestroy(previous);
    }

    float spaceAdvance = m_Font.GetCharacterAdvance(32, m_BaseSize, m_Settings.style, nullptr, m_LookupScale);
    if (spaceAdvance == 0)
        spaceAdvance = 4;
    // A tab size of 4 with an advance of 5 gives stops 20 apart. A negative tab size gives 0,
    // which EmitTab treats as having no stops.
    m_TabWidth = std::max(0, SaturatingInt(double(m_Settings.tabSize) * spaceAdvance));

    m_PrevDescent = 0;
    m_Bottom = 0;
    m_Top = kUnbounded;
    m_PenX = m_PenY = m_PenZ = 0;

    // One entry more than the characters, for the implicit break at index m_CharacterCount.
    cursorPositions.resize_initialized(size_t(m_CharacterCount + 1));
    characterWidths.resize_initialized(size_t(m_CharacterCount + 1));
    characterSizes.resize_initialized(size_t(m_CharacterCount + 1));
    m_Written = 0;
    m_Fits = true;
}

// ---- the main loop ----

bool TextLayout::Run(uint32_t* errorFlags)
{
    // The loop runs one step past the text and feeds a line break there, which closes the last
    // line. Empty text therefore yields one line, and text ending in a break yields an extra empty
    // one.
    m_ErrorFlags = errorFlags;
    for (m_Index = 0; m_Index <= m_CharacterCount; ++m_Index)
    {
        if (!ApplyFormatChanges())
            return false;
        // Read after ApplyFormatChanges, which may have moved m_Index past tag characters.
        const int32_t i = m_Index;
        const uint16_t c = i < m_CharacterCount ? m_Text[i] : 10;
        // The caret sits at the top of the character. Its y is still relative to the previous
        // baseline until FinishLine shifts the line.
        cursorPositions[i] = {m_PenX, m_PenY - R(Scaled(m_Font.m_Ascent, float(m_Stack.Top().size)))};
        bool ok = true;
        if (c == 9)
            ok = EmitTab();
        else if (c == 32)
            EmitSpace();
        else if (c == 10)
            ok = BreakLine();
        else
            ok = EmitGlyph(c);
        if (!ok)
            return false;
    }
    return m_Fits;
}

bool TextLayout::ApplyFormatChanges()
{
    // Changes that start at or beyond the cut-off count are left unapplied. Several may apply at
    // one index, for instance when tags follow one another directly.
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].position <= m_Index &&
           m_Changes[m_NextChange].position < m_CharacterCount)
    {
        const TextFormatChange& change = m_Changes[m_NextChange];
        const int32_t s = m_Index;
        const int32_t n = change.length;
        m_Stack.Apply(change);
        // An opening image tag draws its picture in the quad of the tag's first character; the
        // loop below hides the rest. For a tag of 20 characters at index 5, quad 5 is the image
        // and 6 to 24 are hidden.
        if ((change.flags & kFormatImage) && !(change.flags & kFormatClosing) && m_Index < m_CharacterCount)
        {
            float h = R(float(m_Stack.Top().size));
            if (h == 0)
                h = R(m_FontSize != 0 ? float(m_FontSize) : m_Font.m_Ascent);
            const float* rect = change.format.imageRect;
            // The height follows the current size and the width keeps the proportions of the image
            // rectangle; a rectangle of zero height gives zero width instead of a division by
            // zero.
            const float w = rect[3] != 0 ? R(h * rect[2] / rect[3]) : 0.0f;
            const Rectf uv{rect[0], rect[1], rect[2], rect[3]};
            const int32_t i = m_Index;
            EmitQuad(m_PenX, m_PenY - h, m_PenX + w, m_PenY, true, &uv, false);
            // Set before the wrap test, because WrapLine moves the carets and quads up to this
            // index together.
            cursorPositions[i] = {m_PenX, m_PenY};
            characterWidths[i] = w;
            characterSizes[i] = h;
            if (m_BlankRun > 0)
            {
                m_BlankRun = 0;
                m_WordStart = i;
                m_WordStartX = m_PenX;
            }
            if (m_Settings.wrapWidth > 0 && m_PenX + w > m_Settings.wrapWidth && !WrapLine())
                return false;
            m_WordWidth += w;
            m_PenX += w;
            m_LineWidth += w;
            m_PrevChar = 0;
            ++m_Index;
        }
        // Tag characters keep a quad and a caret so that character i still owns vertices 4i to
        // 4i+3. Their size of 0 keeps them from raising the line height in FinishLine.
        while (m_Index < s + n && m_Index < m_CharacterCount)
        {
            EmitHidden();
            cursorPositions[m_Index] = {m_PenX, m_PenY};
            characterWidths[m_Index] = 0;
            characterSizes[m_Index] = 0;
            ++m_Index;
        }
        ++m_NextChange;
    }
    // Records the size for the character Run emits next. m_Index may equal m_CharacterCount here,
    // so the implicit break has a size too and an empty last line gets its height.
    characterSizes[m_Index] = float(m_Stack.Top().size);
    return true;
}

// ---- glyphs, blanks and breaks ----

void TextLayout::EmitQuad(float x0, float y0, float x1, float y1, bool visible, const Rectf* uv, bool flipped)
{
    // Writes at m_Written rather than from m_Index; the two agree because each index passed by Run
    // or ApplyFormatChanges emits exactly one quad.
    UIVertex* v = m_Vertices.data() + m_Written;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k)
    {
        v[k].position[0] = xs[k];
        v[k].position[1] = ys[k];
        v[k].position[2] = m_PenZ;
    }
    // Hidden quads get positions, which alignment and bounds may read, but no triangles, and their
    // colours and texture coordinates stay as the caller's buffer had them.
    if (visible)
    {
        const TextFormat& format = m_Stack.Top();
        const float u = uv->x, vv = uv->y, w = uv->width, h = uv->height;
        const float plain[8] = {u, vv + h, u + w, vv + h, u + w, vv, u, vv};
        // For a glyph stored a quarter turned in the texture, moving right across the quad moves
        // along v instead of u.
        const float turned[8] = {u + w, vv, u + w, vv + h, u, vv + h, u, vv};
        const float* coords = flipped ? turned : plain;
        for (int k = 0; k < 4; ++k)
        {
            v[k].uv0[0] = coords[2 * k];
            v[k].uv0[1] = coords[2 * k + 1];
            std::copy(format.color, format.color + 4, v[k].color);
        }
        // Fits 16 bits because Prepare limits the character count. A base of 8 gives the triangles
        // 9, 10, 8 and 10, 11, 8.
        const uint16_t base = uint16_t(m_Written);
        const uint16_t tri[6] = {uint16_t(base + 1), uint16_t(base + 2), base,
                                 uint16_t(base + 2), uint16_t(base + 3), base};
        dynamic_array<uint16_t>& list = triangles[std::clamp(format.materialIndex, 0, kMaxTextMaterials - 1)];
        for (uint16_t index : tri)
            list.push_back(index);
    }
    m_Written += 4;
}

bool TextLayout::EmitGlyph(uint16_t c)
{
    const int32_t i = m_Index;
    const TextFormat& format = m_Stack.Top();
    Rectf uv, vert;
    bool flipped = false;
    m_Font.GetCharacterRects(c, format.size, format.style, uv, vert, flipped, m_ErrorFlags, m_LookupScale);
    const float a = R(m_Font.GetCharacterAdvance(c, format.size, format.style, m_ErrorFlags, m_LookupScale));
    characterWidths[i] = a;
    // A glyph without an image still spans its advance as a flat quad, so alignment by geometry
    // sees its width.
    if (vert.width == 0)
    {
        vert.width = a;
        vert.height = 0;
    }
    // The font's rectangle has y upward, so both vertical edges are negated: y 9 with height -12
    // gives -9 and 3. Edges are rounded separately, which puts both on the grid.
    float left = R(vert.x), right = R(vert.x + vert.width);
    float top = R(-vert.y), bottom = R(-(vert.y + vert.height));

    if (m_Font.m_KerningValues.size() != 0 && m_PrevChar != -1)
    {
        const KerningPair key{uint16_t(m_PrevChar), c};
        const KerningEntry* begin = m_Font.m_KerningValues.begin();
        const KerningEntry* end = m_Font.m_KerningValues.end();
        // The binary search needs the kerning table sorted by first character, then by second.
        const KerningEntry* found = std::lower_bound(begin, end, key, [](const KerningEntry& e, const KerningPair& k) {
            return e.first.first != k.first ? e.first.first < k.first : e.first.second < k.second;
        });
        if (found != end && found->first.first == key.first && found->first.second == key.second)
        {
            float k = found->second;
            // Kerning is stored for the font's own size: -2 in a font of size 16 becomes -4 at
            // size 32. It is added before the quad is placed, so it shifts this glyph and what
            // follows.
            if (m_BaseSize != 0 && format.size != 0 && m_FontSize != 0)
                k *= float(format.size) / float(m_FontSize);
            k = R(k);
            m_PenX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    if (m_Font.m_CharacterPadding == 0)
        if (Texture2D* texture = m_Settings.font->GetGlyphTexture();
            texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
        {
            // Without padding in the font, the quad grows by half a pixel on each side and the
            // texture rectangle by half a texel. The sign of du and dv follows the rectangle, so
            // one with negative width also grows outward.
            const float e = 0.5f / m_LookupScale;
            left -= e;
            right += e;
            top -= e;
            bottom += e;
            const float du = (uv.width < 0 ? -1.0f : 1.0f) / float(texture->GetDataWidth());
            const float dv = (uv.height < 0 ? -1.0f : 1.0f) / float(texture->GetDataHeight());
            uv.x -= du / 2;
            uv.width += du;
            uv.y -= dv / 2;
            uv.height += dv;
        }

    EmitQuad(m_PenX + left, m_PenY + top, m_PenX + right, m_PenY + bottom, true, &uv, flipped);
    // The first glyph after blanks starts a new word, which is where WrapLine may break the line.
    if (m_BlankRun > 0)
    {
        m_BlankRun = 0;
        m_WordStart = i;
        m_WordStartX = m_PenX;
    }
    // Tested after the quad is written, so that WrapLine can carry it along with its word, and
    // before the pen advances, because WrapLine moves the pen back.
    if (m_Settings.wrapWidth > 0 && m_PenX + a > m_Settings.wrapWidth && !WrapLine())
        return false;
    m_WordWidth += a;
    m_PenX += a;
    m_LineWidth += a;
    m_PrevChar = c;
    return true;
}

// A space does not wrap by itself, so blanks may run past the wrap width; the next glyph triggers
// the break.
void TextLayout::EmitSpace()
{
    const int32_t i = m_Index;
    const TextFormat& format = m_Stack.Top();
    const float a = R(m_Font.GetCharacterAdvance(32, format.size, format.style, nullptr, m_LookupScale));
    EmitQuad(m_PenX, m_PenY, m_PenX + a, m_PenY, false, nullptr, false);
    characterWidths[i] = a;
    // The first blank of a run remembers the character before it, which lets WrapLine align the
    // line without its trailing blanks.
    if (m_BlankRun == 0)
        m_LastVisible = i - 1;
    ++m_BlankRun;
    m_LineWidth += a;
    m_WordWidth = 0;
    m_PenX += a;
}

bool TextLayout::EmitTab()
{
    const int32_t i = m_Index;
    // Unlike a space, a tab that opens a run of blanks counts as the last visible character
    // itself, so its width takes part in alignment.
    if (m_BlankRun == 0)
        m_LastVisible = i;
    ++m_BlankRun;
    if (m_TabWidth <= 0)
    {
        // No tab stops: a zero-width blank.
        characterWidths[i] = 0;
        EmitHidden();
        m_WordWidth = 0;
        return true;
    }
    // The stop lies strictly beyond the pen: with stops 20 apart, a pen at 13 goes to 20 and a pen
    // at 20 goes to 40.
    const double t = std::floor(double(m_PenX) / m_TabWidth);
    const double next = (t + 1) * m_TabWidth;
    const float stop = R(float(next));
    characterWidths[i] = stop - m_PenX;
    m_PenX = stop;
    m_LineWidth = stop;
    EmitHidden();
    m_WordWidth = 0;
    if (m_Settings.wrapWidth > 0 && double(m_Settings.wrapWidth) < next)
        return WrapLine();
    return true;
}

bool TextLayout::BreakLine()
{
    const int32_t i = m_Index;
    EmitHidden();
    characterWidths[i] = 0;
    // Measures up to the character before the break, trailing blanks included, and shifts the
    // break's own quad along.
    AlignLine(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    // The range includes the break, so an empty line takes its height from the current text size.
    if (!FinishLine(m_LineStart, i + 1))
        return false;
    m_PenX = 0;
    m_LineWidth = 0;
    m_BlankRun = 0;
    // Equal line and word starts tell WrapLine that the new line has no earlier place to break.
    m_LineStart = m_WordStart = m_LastVisible = i + 1;
    return true;
}

// Ends the line before the current word and carries that word to the next one. If the word began
// at 80 and the pen is at 95, its characters move left by 80 and the pen goes to 15.
bool TextLayout::WrapLine()
{
    const int32_t i = m_Index;
    // The word fills the whole line so far, so it is split before the current character. That
    // clears the fits flag even though layout goes on.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0;
        m_WordStartX = m_PenX;
        m_LastVisible = i - 1;
        m_Fits = false;
    }
    AlignLine(m_LineStart, m_LastVisible, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    const float penBefore = m_PenY;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    // FinishLine moved just the characters before the word, so the word needs the same vertical
    // advance here.
    OffsetCharacters(m_WordStart, i, -m_WordStartX, m_PenY - penBefore);
    m_PenX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0;
    m_LastVisible = m_WordStart;
    return true;
}

// ---- lines ----

bool TextLayout::FinishLine(int32_t s, int32_t e)
{
    float largest = 0;
    for (int32_t k = s; k < e; ++k)
        largest = std::max(largest, characterSizes[k]);
    const float m = float(SaturatingInt(largest));
    const float ascent = R(Scaled(m_Font.m_Ascent, m));
    const float descent = R(Scaled(m_Font.m_Descent, m));
    const float lineHeight = R(Scaled(m_FontLineSpacing, m));
    float advance;
    // The first baseline lies one ascent down, which puts the line's top at 0. Later ones add the
    // font's extra gap to the distance between descent and ascent: ascent 12, descent -4 on both
    // lines and line height 20 give 4 + 16 = 20, times lineSpacing.
    if (lines.empty())
        advance = R(ascent);
    else
        advance = R(m_Settings.lineSpacing * ((lineHeight - (ascent - descent)) + (ascent - m_PrevDescent)));

    OffsetCharacters(s, e - 1, 0, advance);
    m_PenY += advance;

    // Descent is negative below the baseline, so subtracting it gives the line's bottom edge.
    if (m_PenY - descent > m_Settings.heightLimit)
    {
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // The quad of s stays in the output; the rest of the line goes.
            m_Written = std::min(m_Written, 4 * (s + 1));
            cursorPositions.resize_initialized(size_t(s));
            characterWidths.resize_initialized(size_t(s));
            characterSizes.resize_initialized(size_t(s));
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        m_Top = std::min(m_Top, m_PenY - ascent);
        m_Bottom = std::max(m_Bottom, m_PenY - descent);
    }
    else
        for (int32_t k = 4 * s; k < 4 * e && k < m_Written; ++k)
        {
            m_Top = std::min(m_Top, m_Vertices[k].position[1]);
            m_Bottom = std::max(m_Bottom, m_Vertices[k].position[1]);
        }
    m_PrevDescent = descent;
    lines.push_back(TextLine{m_LineStart, SaturatingInt(Scaled(m_FontLineSpacing, m)), m_PenY - ascent});
    return true;
}

// Shifts characters s to e so that the span from s to v starts at, centres on or ends at x = 0. A
// line from 0 to 60 moves by 0, -30 or -60.
void TextLayout::AlignLine(int32_t s, int32_t v, int32_t e)
{
    // Nothing to measure on an empty line: one that starts at 7 arrives with v 6.
    if (v < s)
        return;
    const float left = m_Settings.alignByGeometry ? m_Vertices[4 * s].position[0] : cursorPositions[s].x;
    const float right =
        m_Settings.alignByGeometry ? m_Vertices[4 * v + 1].position[0] : cursorPositions[v].x + characterWidths[v];
    float shift;
    switch (m_Settings.alignment)
    {
    case 0: shift = -R(left); break;
    case 1: shift = -R((left + right) * 0.5f); break;
    case 2: shift = -R(right); break;
    default: return;
    }
    OffsetCharacters(s, e, shift, 0);
}

// The range includes e, and an empty range does nothing. Carets move even where the quad has not
// been written yet.
void TextLayout::OffsetCharacters(int32_t s, int32_t e, float dx, float dy)
{
    for (int32_t k = s; k <= e; ++k)
    {
        if (4 * k + 3 < m_Written)
            for (int q = 0; q < 4; ++q)
            {
                m_Vertices[4 * k + q].position[0] += dx;
                m_Vertices[4 * k + q].position[1] += dy;
            }
        cursorPositions[k].x += dx;
        cursorPositions[k].y += dy;
    }
}

// ---- the rectangle ----

Rectf TextLayout::GetTextRect() const
{
    if (lines.empty())
        return Rectf{};
    const float top = R(m_Top), bottom = R(m_Bottom);
    Rectf rect;
    rect.y = top;
    rect.height = bottom - top;
    const float w = R(m_MaxLineWidth);
    // Mirrors AlignLine: a width of 60 covers 0 to 60, -30 to 30 or -60 to 0 for left, centre and
    // right.
    switch (m_Settings.alignment)
    {
    case 2:
        rect.x = -w;
        rect.width = std::fabs(w);
        break;
    case 1:
        rect.x = -R(m_MaxLineWidth * 0.5f);
        rect.width = w;
        break;
    case 0: rect.width = w; break;
    default: break;
    }
    return rect;
}
} // namespace TextRendering
