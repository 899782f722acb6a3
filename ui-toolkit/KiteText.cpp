// Index: settings and glyphs; markup and colours; measuring; wrapping.
#include "ui-toolkit/KiteText.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "engine-api/Color.h"
#include "engine-api/Font.h"
#include "engine-api/MathUtil.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/UITextList.h"

namespace zz::ui
{
using ZazavEngine::Color;
using ZazavEngine::MathUtil;
using ZazavEngine::Vector2;

// ---- settings and glyphs ----

void EngineFontCalls::EngineRequest(ZazavEngine::Font* font, std::u16string_view text, int32_t size, int32_t style)
{
    // A script string is built from the view on each request, with the length passed explicitly,
    // so the view needs no terminator.
    font->RequestCharactersInTexture(script::StringNewUTF16(text.data(), int32_t(text.size())), size,
                                     ZazavEngine::FontStyle(style));
}

bool EngineFontCalls::EngineCharacterInfo(ZazavEngine::Font* font, int32_t ch, ZazavEngine::CharacterInfo& info,
                                          int32_t size, int32_t style)
{
    // The cast drops the high bits of ch. EngineGlyphInfo rejects values outside 0 to 0xFFFF
    // before it gets here, and any new caller has to do the same.
    return font->GetCharacterInfo(uint16_t(ch), info, size, ZazavEngine::FontStyle(style));
}

ZazavEngine::Material* EngineFontCalls::EngineMaterial(ZazavEngine::Font* font) { return font->get_material(); }

namespace
{
// Filled by every engine-font query.
ZazavEngine::CharacterInfo scratchCharInfo{};

// Asks the engine's own conversion rather than comparing the pointer with null, so the engine
// decides whether the object still counts as present.
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }

// Halves to even, as the current rounding mode does.
float TextRoundEven(float v) { return std::nearbyint(v); }

// Leaves its answer in scratchCharInfo. ApplySettings, FetchEngineGlyph and MeasureGlyph read it
// right after a true return, since the next query overwrites it.
bool EngineGlyphInfo(int32_t ch)
{
    // Texts are UTF-16 units: the engine is asked for one unit at a time.
    if (!KiteText::engineFont || !KiteText::engineFontCalls.getCharacterInfo || ch < 0 || ch > 0xFFFF)
        return false;
    // Size and style are the same printSize and fontStyle that RequestGlyphs sends, so the query
    // concerns the glyphs that were asked for. Changing either setting between the two calls
    // breaks that match.
    if (!KiteText::engineFontCalls.getCharacterInfo(KiteText::engineFont, ch, scratchCharInfo, KiteText::printSize,
                                                     KiteText::fontStyle))
        return false;
    // A font answering NaN, infinite or absurd metrics must not reach the
    // integer conversions of the advance and the rectangle's edges.
    auto sane = [](float& v) {
        if (!std::isfinite(v) || std::fabs(v) > 1.0e6f)
            v = 0;
    };
    ZazavEngine::CharacterInfo& info = scratchCharInfo;
    // Each bad value is zeroed on its own. The glyph is still reported as found, with the
    // remaining metrics intact.
    for (float* v : {&info.width, &info.vert.m_XMin, &info.vert.m_YMin, &info.vert.m_Width, &info.vert.m_Height,
                     &info.uv.m_XMin, &info.uv.m_YMin, &info.uv.m_Width, &info.uv.m_Height})
        sane(*v);
    return true;
}
} // namespace

// Must run after the settings change and before any measuring, fetching or wrapping, as those read
// the derived values and not fontSize or the spacings alone.
void KiteText::ApplySettings(bool measureBaseline)
{
    // NaN or zero density from a caller reads as 1 rather than a huge size.
    const float density = densityScale > 0 && std::isfinite(densityScale) ? densityScale : 1.0f;
    // Engine glyphs are requested larger or smaller by the density and scaled back when fetched.
    // With fontSize 16 and density 0.5 the request is for size 32, and FetchEngineGlyph multiplies
    // by 0.5 again.
    printSize = MathUtil::RoundToInt(float(fontSize) / density);
    advanceSpacing = characterSpacing * fontScale;
    // lineSpacing is added before scaling, so it is in unscaled units: size 16, spacing 4 and
    // scale 0.5 give a line advance of 10.
    lineAdvance = (float(fontSize) + lineSpacing) * fontScale;
    symbolsActive = (symbolSource || (bitmapFont && bitmapFont->hasSymbols())) && parseMarkup &&
                    symbolMode != SymbolMode::Off;
    // On this return baselineOffset keeps the value of the last measured font.
    if (!engineFont || !measureBaseline)
        return;
    // The request has to come before the query below, so that the font has been asked for the
    // glyph at this size and style.
    RequestGlyphs(engineFont, kBaselineReference);
    bool found = EngineGlyphInfo(u')');
    if (!found)
    {
        RequestGlyphs(engineFont, kBaselineFallback);
        found = EngineGlyphInfo(u'A');
    }
    if (!found)
    {
        // Without either reference glyph the offset is reset, so one font's baseline does not
        // carry over to another.
        baselineOffset = 0;
        return;
    }
    const ZazavEngine::Rect& vert = scratchCharInfo.vert;
    const float y0 = std::trunc(vert.m_YMin);
    const float y1 = std::trunc(vert.m_YMin + vert.m_Height);
    // With baselineFactor 1, printSize 16, y0 = -3 and y1 = 12, this is -3 + (16 + 3 + 12) * 0.5 =
    // 12.5, which rounds to the even 12. The whole number keeps the glyph corners that subtract it
    // on whole units.
    const float offset = TextRoundEven(y0 + baselineFactor * ((float(printSize) - y0 + y1) * 0.5f));
    // A font answering NaN or infinite rectangles must not spread them into every vertex.
    baselineOffset = std::isfinite(offset) ? offset : 0.0f;
}

// MeasureText, FitFromEnd and Wrap call this once for the text before asking for any width. Bitmap
// fonts need no request, as their glyphs are already in the table.
void KiteText::PrepareText(std::u16string_view text)
{
    // The hook is asked only while symbolSource is null, so it may answer null at first and be
    // asked again with the next text.
    if (!symbolSource && fallbackSymbols)
        symbolSource = fallbackSymbols();
    if (!bitmapFont && engineFont)
        RequestGlyphs(engineFont, text);
}

void KiteText::RequestGlyphs(ZazavEngine::Font* font, std::u16string_view text)
{
    if (font && engineFontCalls.requestCharacters)
        engineFontCalls.requestCharacters(font, text, printSize, fontStyle);
}

// Returns the shared glyph record or null when there is no such glyph. Kerning applies only to
// bitmap fonts: the engine path ignores previous.
GlyphQuad* KiteText::FetchGlyph(int32_t ch, int32_t previous)
{
    if (!bitmapFont)
        return FetchEngineGlyph(ch);
    if (!bitmapFont->table)
        return nullptr;
    Glyph* g = bitmapFont->table->GetGlyph(ch);
    if (!g)
        return nullptr;
    // A previous of 0 means there is no left neighbour, as at the start of a text or after a
    // symbol.
    const float kerning = previous == 0 ? 0.0f : float(g->GetKerning(previous));
    GlyphQuad& q = glyph;
    // Table offsets grow downwards while quad y grows upwards, hence the negation. An offsetY of 2
    // and a height of 10 give y from -12 in corner0 to -2 in corner1. The sums are widened to 64
    // bits so that extreme table values cannot overflow.
    q.corner0 = Vector2{float(g->offsetX) + kerning, -float(int64_t(g->offsetY) + g->height)};
    q.corner1 = Vector2{q.corner0.x + float(g->width), -float(g->offsetY)};
    // Texture coordinates stay in the table's own units. They run from corner0's point (x, y +
    // height) through (x, y) and (x + width, y) to (x + width, y + height).
    q.uv0 = Vector2{float(g->x), float(int64_t(g->y) + g->height)};
    q.uv1 = Vector2{float(g->x), float(g->y)};
    q.uv2 = Vector2{float(int64_t(g->x) + g->width), float(g->y)};
    q.uv3 = Vector2{float(int64_t(g->x) + g->width), float(int64_t(g->y) + g->height)};
    // Kerning shifts both the quad and the advance, so the following glyphs move along with this
    // one.
    q.advance = float(g->advance) + kerning;
    q.channel = g->channel;
    if (fontScale != 1.0f)
    {
        q.corner0 = Vector2{q.corner0.x * fontScale, q.corner0.y * fontScale};
        q.corner1 = Vector2{q.corner1.x * fontScale, q.corner1.y * fontScale};
        q.advance *= fontScale;
    }
    return &q;
}

GlyphQuad* KiteText::FetchEngineGlyph(int32_t ch)
{
    if (!EngineGlyphInfo(ch))
        return nullptr;
    const ZazavEngine::CharacterInfo& info = scratchCharInfo;
    const ZazavEngine::Rect& r = info.vert;
    const ZazavEngine::Rect& t = info.uv;
    GlyphQuad& q = glyph;
    // Edges are truncated first and then shifted by the baseline, in unscaled font units. Scaling
    // comes later, so the scaled corners may be fractional.
    q.corner0 = Vector2{TextRoundEven(std::trunc(r.m_XMin)), TextRoundEven(std::trunc(r.m_YMin) - baselineOffset)};
    q.corner1 = Vector2{TextRoundEven(std::trunc(r.m_XMin + r.m_Width)),
                        TextRoundEven(std::trunc(r.m_YMin + r.m_Height) - baselineOffset)};
    // A flipped glyph exchanges uv0 and uv2 while uv1 and uv3 stay, which mirrors the image across
    // the uv1 to uv3 diagonal.
    q.uv0 = info.flipped ? Vector2{t.m_XMin + t.m_Width, t.m_YMin} : Vector2{t.m_XMin, t.m_YMin + t.m_Height};
    q.uv1 = Vector2{t.m_XMin, t.m_YMin};
    q.uv2 = info.flipped ? Vector2{t.m_XMin, t.m_YMin + t.m_Height} : Vector2{t.m_XMin + t.m_Width, t.m_YMin};
    q.uv3 = Vector2{t.m_XMin + t.m_Width, t.m_YMin + t.m_Height};
    q.advance = float(info.get_advance());
    q.channel = 0;
    const float k = fontScale * densityScale;
    if (k != 1.0f)
    {
        q.corner0 = Vector2{q.corner0.x * k, q.corner0.y * k};
        q.corner1 = Vector2{q.corner1.x * k, q.corner1.y * k};
        q.advance *= k;
    }
    // Rounded after scaling, as in MeasureGlyph, so that fetched and measured advances agree. An
    // advance of 7 at scale 0.5 is 3.5 and becomes 4.
    q.advance = TextRoundEven(q.advance);
    return &q;
}

// Gives the advance without filling the glyph record. A missing glyph answers 0, which callers
// take as "skip this unit", so spacing is not added for it.
float KiteText::MeasureGlyph(int32_t ch, int32_t previous)
{
    if (!bitmapFont)
        return EngineGlyphInfo(ch) ? TextRoundEven(float(scratchCharInfo.get_advance()) * fontScale * densityScale) : 0.0f;
    if (!bitmapFont->table)
        return 0;
    Glyph* g = bitmapFont->table->GetGlyph(ch);
    if (!g)
        return 0;
    return float(int64_t(g->advance) + g->GetKerning(previous)) * fontScale;
}

// A bitmap font takes precedence even when it has no symbols: symbolSource is consulted only when
// no bitmap font is set.
GlyphSymbol* KiteText::FindSymbol(std::u16string_view text, int32_t offset, int32_t textLength)
{
    if (!bitmapFont)
        return Alive(symbolSource) ? symbolSource->MatchSymbol(text, offset, textLength) : nullptr;
    if (!bitmapFont->symbols)
        return nullptr;
    return MatchSymbol(*bitmapFont->symbols, bitmapFont->atlas, text, offset, textLength);
}

UIAtlas* KiteText::symbolAtlas()
{
    return Alive(symbolSource) ? symbolSource->get_atlas() : nullptr;
}

float KiteText::SymbolScale(const GlyphSymbol& symbol)
{
    // A zero-height sprite would scale to infinity: it takes no room instead.
    if (symbol.height <= 0)
        return 0;
    // Scales a symbol to 1.25 times the font size in height: with size 16 and fontScale 1 the goal
    // is 20, so a sprite 40 high gets 0.5.
    return float(fontSize) * (fontScale * 1.25f) / float(symbol.height);
}

float KiteText::SymbolWidth(const GlyphSymbol& symbol)
{
    // advanceSpacing already contains fontScale and is added outside the product, so it is not
    // scaled twice. A symbol of zero height still takes this spacing.
    return advanceSpacing + float(symbol.advance) * SymbolScale(symbol);
}

// ---- markup and colours ----

namespace
{
int32_t CodeIndex(std::u16string_view text, int32_t index, const std::u16string_view* codes, int32_t count,
                  size_t length)
{
    // substr shortens at the end of the text, and a shortened piece matches no code. The index
    // itself must lie within the text, which ParseMarkup checks first.
    const std::u16string_view at = text.substr(size_t(index), length);
    for (int32_t k = 0; k < count; ++k)
        if (at == codes[k])
            return k;
    return -1;
}

char16_t Upper(char16_t c) { return c >= 'a' && c <= 'z' ? char16_t(c - 32) : c; }
} // namespace

// Recognises one code at index. On true, index has moved past the code; on false, index and all
// the outputs are unchanged, so the caller can treat the bracket as ordinary text. The position of
// the closing bracket selects which group of codes is compared.
bool KiteText::ParseMarkup(std::u16string_view text, int32_t& index, std::vector<Color>* stack, bool premultiply,
                           int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike)
{
    const int64_t size = int64_t(text.size());
    if (index < 0 || index + 3 > size || text[size_t(index)] != u'[')
        return false;
    const int64_t room = size - index;
    bool* flags[4] = {&bold, &italic, &underline, &strike};
    if (text[size_t(index) + 2] == u']')
    {
        if (text[size_t(index) + 1] == u'-')
        {
            // The last entry is never popped, so a surplus "[-]" leaves the base colour in place.
            // The code is consumed all the same.
            if (stack && stack->size() >= 2)
                stack->pop_back();
            index += 3;
            return true;
        }
        if (int32_t k = CodeIndex(text, index, kOnCodes, 4, 3); k >= 0)
        {
            *flags[k] = true;
            index += 3;
            return true;
        }
    }
    if (room >= 4 && text[size_t(index) + 3] == u']')
        if (int32_t k = CodeIndex(text, index, kOffCodes, 4, 4); k >= 0)
        {
            *flags[k] = false;
            index += 4;
            return true;
        }
    if (room >= 5 && text[size_t(index) + 4] == u']')
        if (int32_t k = CodeIndex(text, index, kSubCodes, 2, 5); k >= 0)
        {
            // "[sub]" gives 1 and "[sup]" gives 2. Either end code returns to 0, whichever one was
            // opened.
            sub = k + 1;
            index += 5;
            return true;
        }
    if (room >= 6 && text[size_t(index) + 5] == u']')
        if (CodeIndex(text, index, kSubEndCodes, 2, 6) >= 0)
        {
            sub = 0;
            index += 6;
            return true;
        }
    if (room >= 8 && text[size_t(index) + 7] == u']')
    {
        Color col = ParseColor(text, index + 1);
        const std::string encoded = EncodeColor(col);
        // Encoding the parsed colour back and comparing checks that all six units were hex digits.
        // In "[FFGG00]" each G reads as 15, which encodes as F and differs from G, so the text is
        // no code. Upper lets lowercase digits pass.
        for (int k = 0; k < 6; ++k)
            if (char16_t(encoded[size_t(k)]) != Upper(text[size_t(index) + 1 + size_t(k)]))
                return false;
        if (stack)
        {
            // Codes carry no alpha, so a new colour takes that of the colour it is nested in, or 1
            // on an empty stack.
            const float alpha = stack->empty() ? 1.0f : stack->back().a;
            col.a = alpha;
            if (premultiply && alpha != 1.0f)
                col = Color{KiteMath::Lerp(clearColor.r, col.r, alpha), KiteMath::Lerp(clearColor.g, col.g, alpha),
                            KiteMath::Lerp(clearColor.b, col.b, alpha), KiteMath::Lerp(clearColor.a, col.a, alpha)};
            stack->push_back(col);
        }
        index += 8;
        return true;
    }
    return false;
}

// Only tells whether a code is there and how long it is. The null stack means colours are checked
// but not stored, and the flags are discarded.
bool KiteText::ParseMarkup(std::u16string_view text, int32_t& index)
{
    int32_t sub = 1;
    bool bold = false, italic = false, underline = false, strike = false;
    return ParseMarkup(text, index, nullptr, false, sub, bold, italic, underline, strike);
}

std::u16string KiteText::StripSymbols(std::u16string_view text)
{
    std::u16string out(text);
    int32_t i = 0;
    while (i < int32_t(out.size()))
    {
        int32_t j = i;
        // After an erase i stays put, as the following unit has moved into its place and may start
        // another code. Earlier units are not looked at again: "[[b]b]" loses its inner code and
        // leaves "[b]".
        if (out[size_t(i)] == u'[' && ParseMarkup(out, j))
            out.erase(size_t(i), size_t(j - i));
        else
            ++i;
    }
    return out;
}

Color KiteText::ParseColor(std::u16string_view text, int32_t offset)
{
    // Digits past the end count as non-digits (15), like any other.
    auto digit = [&](int64_t at) {
        return at >= 0 && at < int64_t(text.size()) ? KiteMath::HexDigitValue(text[size_t(at)]) : 15;
    };
    float channel[3];
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, times about 1/255, or 0.502.
    // Non-digits do not fail here; ParseMarkup finds them by encoding the result.
    for (int k = 0; k < 3; ++k)
        channel[k] = float(digit(int64_t(offset) + 2 * k) * 16 + digit(int64_t(offset) + 2 * k + 1)) * 0.003921569f;
    return Color{channel[0], channel[1], channel[2], 1.0f};
}

std::string KiteText::EncodeColor(Color colour)
{
    // The shift drops the lowest byte and leaves 24 bits for six digits. It is done unsigned
    // because a packed value with its top bit set would otherwise drag sign bits in.
    return KiteMath::FormatHex24(int32_t(uint32_t(KiteMath::PackColor(colour)) >> 8));
}

// ---- measuring ----

bool KiteText::IsSeparator(int32_t ch)
{
    // Decided by Unicode category, so the ideographic space U+3000 counts, while tab and newline
    // are control characters and do not.
    const int8_t type = u_charType(UChar32(ch));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Returns the widest line and the total height. Lines are broken at the glyph that does not fit,
// not between words, so the result can differ from what Wrap produces.
Vector2 KiteText::MeasureText(std::u16string_view input)
{
    if (input.empty())
        return Vector2{0, 0};
    std::u16string stripped;
    std::u16string_view text = input;
    if (parseMarkup)
    {
        stripped = StripSymbols(input);
        text = stripped;
    }
    PrepareText(text);
    const int32_t length = int32_t(text.size());
    float x = 0, y = 0, widest = 0;
    int32_t previous = 0;
    auto place = [&](float w) {
        // In a region 100 wide, two glyphs of 60 give 60 + 60 > 100: the first line is recorded as
        // 60 and the second glyph starts a new line at 60, for a size of 60 by two line advances.
        if (x + w > float(regionWidth))
        {
            widest = std::max(widest, x);
            x = w;
            y += lineAdvance;
        }
        else
            x += w;
    };
    for (int32_t i = 0; i < length; ++i)
    {
        const int32_t ch = text[size_t(i)];
        if (ch == u'\n')
        {
            widest = std::max(widest, x);
            x = 0;
            y += lineAdvance;
            continue;
        }
        if (ch < 32)
            continue;
        if (symbolsActive)
            if (GlyphSymbol* s = FindSymbol(text, i, length))
            {
                place(SymbolWidth(*s));
                // The loop adds one itself, so only the remaining units of the symbol are skipped
                // here.
                i += s->length() - 1;
                previous = 0;
                continue;
            }
        const float g = MeasureGlyph(ch, previous);
        if (g == 0)
            continue;
        place(g + advanceSpacing);
        previous = ch;
    }
    // The last line has not been recorded in widest yet, nor its height in y, so both are added
    // here.
    return Vector2{std::max(widest, x), y + lineAdvance};
}

// Collects widths from the start, because kerning and symbols are read forwards, then subtracts
// them from the end until the region is used up. charWidths is shared scratch space, emptied
// before and after.
int32_t KiteText::FitFromEnd(std::u16string_view text)
{
    if (text.empty() || regionWidth < 1)
        return 0;
    PrepareText(text);
    const int32_t length = int32_t(text.size());
    charWidths.clear();
    int32_t previous = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (symbolsActive)
            if (GlyphSymbol* s = FindSymbol(text, i, length))
            {
                charWidths.push_back(SymbolWidth(*s));
                for (int32_t k = 1; k < s->length(); ++k)
                    charWidths.push_back(0);
                i += s->length() - 1;
                previous = 0;
                continue;
            }
        const float w = MeasureGlyph(text[size_t(i)], previous);
        previous = text[size_t(i)];
        if (w != 0)
            charWidths.push_back(w + advanceSpacing);
    }
    float remaining = float(regionWidth);
    int32_t k = 0;
    const int32_t n = int32_t(charWidths.size());
    if (n > 0)
    {
        k = n - 1;
        for (;;)
        {
            remaining -= charWidths[size_t(k)];
            if (k >= 1 && remaining > 0)
                --k;
            else
                break;
        }
    }
    charWidths.clear();
    // The walk stops at the entry that used up the room. Widths 10, 10, 10, 10 in a region of 25
    // leave 15, 5 and then -5 at entry 1, which does not fit, so the answer is 2. A remainder of
    // exactly 0 means the entry still fits and is kept.
    return k + (remaining < 0 ? 1 : 0);
}

std::u16string KiteText::TailThatFits(std::u16string_view text)
{
    // The clamp keeps substr within the text, as a start beyond the end would throw.
    const int32_t from = std::clamp(FitFromEnd(text), 0, int32_t(text.size()));
    return std::u16string(text.substr(size_t(from)));
}

bool KiteText::CanBreakBetween(int32_t ch, int32_t previous)
{
    // Only the first separator of a run is a break, so a run of spaces does not commit an empty
    // word for each space.
    if (IsSeparator(ch))
        return !IsSeparator(previous);
    // Below this bound words are kept whole. Above it a break is possible between any two units
    // unless the checks below forbid it: U+3002 after an ideograph may not start a line.
    if (ch <= 0x33FF && previous <= 0x33FF)
        return false;
    // Splitting a surrogate pair would leave two broken halves.
    if (ch >= 0xDC00 && ch <= 0xDFFF && previous >= 0xD800 && previous <= 0xDBFF)
        return false;
    if (noLineStartChars.find(char16_t(ch)) != std::u16string_view::npos)
        return false;
    return noLineEndChars.find(char16_t(previous)) == std::u16string_view::npos;
}

// Reuses a trailing space for the newline, so "ab " becomes "ab\n", and otherwise adds one. A
// builder holding just one space keeps it and gets the newline appended.
void KiteText::BreakLine(std::u16string& builder)
{
    if (builder.size() > 1 && builder.back() == u' ')
        builder.back() = u'\n';
    else
        builder.push_back(u'\n');
}

// The length-keeping counterpart of BreakLine: without a trailing space it does nothing, so no
// unit is ever inserted.
void KiteText::SpaceToNewline(std::u16string& builder)
{
    if (builder.size() >= 2 && builder.back() == u' ')
        builder.back() = u'\n';
}

// ---- wrapping ----

bool KiteText::Wrap(std::u16string_view input, std::u16string& result, bool keepLength)
{
    result.clear();
    // Written as a negation so that a NaN line advance is refused too. The result is already empty
    // at this point.
    if (regionWidth < 1 || regionHeight < 1 || !(lineAdvance >= 1))
        return false;
    const float height =
        lineLimit > 0 ? std::min(float(regionHeight), lineAdvance * float(lineLimit)) : float(regionHeight);
    const float limit = lineLimit > 0 ? float(lineLimit) : 1000000.0f;
    // The small addition keeps a quotient such as 2.9999 from losing a line. A region 60 high with
    // a line advance of 20 gives 3.01, so 3 lines; a lineLimit of 2 lowers that to 2.
    const int32_t lines = MathUtil::FloorToInt(std::min(limit, height / lineAdvance) + 0.01f);
    if (lines <= 0)
        return false;

    const std::u16string_view text = input.empty() ? kEmptyPlaceholder : input;
    PrepareText(text);
    const int32_t length = int32_t(text.size());
    float target = float(regionWidth);
    // At least 1 even if the font has no space, because balancing narrows the target by this
    // amount.
    const float spaceWidth = std::max(MeasureGlyph(u' ', 0), 1.0f);

    std::u16string builder;
    std::u16string previousResult;
    bool havePrevious = false;
    int32_t targetLines = 0;
    bool firstPass = true;
    constexpr int32_t kMaxBalancePasses = 100;
    int32_t passes = 0;
    auto copy = [&](int32_t from, int32_t count) {
        // The count may be -1: a separator that overflows the last line has already been
        // committed, with start one past offset.
        if (count > 0)
            builder.append(text.substr(size_t(from), size_t(count)));
    };
    auto endLine = [&] {
        if (keepLength)
            SpaceToNewline(builder);
        else
            BreakLine(builder);
    };

    // Each turn wraps the whole text at the current target width. Within it, builder holds what is
    // committed, and the units from start to offset are the pending word, which can still move to
    // the next line.
    for (;;)
    {
        builder.clear();
        float widest = 0;
        int32_t start = 0, lineCount = 1, previous = 0, offset = 0;
        bool lineEmpty = true, stoppedOnOverflow = false;
        float remaining = target;
        while (offset < length)
        {
            const int32_t ch = text[size_t(offset)];
            if (ch == u'\n')
            {
                widest = std::max(widest, target - remaining);
                if (lineCount == lines)
                    break;
                // Copies the newline along with the pending word, so endLine is not needed for
                // breaks already in the text.
                copy(start, offset - start + 1);
                previous = 0;
                ++lineCount;
                start = offset + 1;
                lineEmpty = true;
                remaining = target;
                ++offset;
                continue;
            }
            if (start < offset && CanBreakBetween(ch, previous))
            {
                widest = std::max(widest, target - remaining);
                const int32_t sep = IsSeparator(ch) ? 1 : 0;
                // Commits the pending word with its separator. The separator is still measured
                // below, although start is already past it.
                copy(start, offset - start + sep);
                lineEmpty = false;
                start = offset + sep;
                if (sep)
                    previous = ch;
            }
            if (parseMarkup)
            {
                int32_t j = offset;
                // Codes take no width, but they stay inside the pending range and so are copied
                // into the result.
                if (ParseMarkup(text, j))
                {
                    offset = j;
                    continue;
                }
            }
            GlyphSymbol* symbol = symbolsActive ? FindSymbol(text, offset, length) : nullptr;
            float w;
            if (symbol)
                w = SymbolWidth(*symbol);
            else
            {
                const float g = MeasureGlyph(ch, previous);
                if (g == 0)
                {
                    ++offset;
                    continue;
                }
                w = g + advanceSpacing;
            }
            remaining -= w;
            if (remaining < 0)
            {
                // With nothing committed on this line the word alone is too wide and is cut before
                // this unit. On the last line it is cut as well, since there is no line to move it
                // to.
                if (lineEmpty || lineCount == lines)
                {
                    copy(start, offset - start);
                    if (lineCount == lines)
                    {
                        // One more than allowed marks the overflow for the balancing check and the
                        // return value.
                        lineCount = lines + 1;
                        stoppedOnOverflow = true;
                        break;
                    }
                    endLine();
                    ++lineCount;
                    start = offset;
                    previous = 0;
                    lineEmpty = true;
                    if (IsSeparator(ch))
                    {
                        start = offset + 1;
                        remaining = target;
                    }
                    else
                        remaining = target - w;
                }
                else
                {
                    // Moves the pending word down whole and measures it again from its start. With
                    // units of 10 and a target of 45, "aa bb" overflows at the last b, goes back
                    // to the first b, and gives "aa\nbb".
                    while (start < length && IsSeparator(text[size_t(start)]))
                        ++start;
                    offset = start;
                    ++lineCount;
                    endLine();
                    previous = 0;
                    lineEmpty = true;
                    remaining = target;
                    continue;
                }
            }
            if (symbol)
            {
                offset += std::max(symbol->length(), 1);
                previous = 0;
            }
            else
            {
                previous = ch;
                ++offset;
            }
        }
        // The last word has no break after it and is still pending. The minimum guards against a
        // symbol length reaching past the end.
        if (!stoppedOnOverflow)
            copy(start, std::min(offset, length) - start);
        const bool reachedEnd = !stoppedOnOverflow && offset >= length;

        bool done = true;
        if (balanceLines)
        {
            // The first pass, at full width, fixes the number of lines that narrower passes may
            // not exceed.
            if (firstPass)
                targetLines = std::min(lineCount, lines);
            if (lineCount > targetLines)
            {
                // Narrowing went one step too far, so the last layout that kept the line count is
                // used. On a first pass that overflowed there is none, and the cut text is
                // returned.
                result = havePrevious ? previousResult : builder;
            }
            else if (widest > spaceWidth + float(regionWidth) / float(targetLines) &&
                     widest - spaceWidth <= target - 1 && ++passes < kMaxBalancePasses)
            {
                // Each pass narrows by a unit at least and the passes are
                // capped, so glyph data with negative advances cannot spin.
                previousResult = builder;
                havePrevious = true;
                // Narrowing goes on while a line is wider than an even share plus a space: a
                // region of 100, two lines and a space of 5 stop it at 55.
                target = widest - spaceWidth;
                done = false;
            }
            else
                result = builder;
        }
        else
            result = builder;
        firstPass = false;
        // With lineLimit 0 the minimum is 0 and lineCount is at least 1, so only reaching the end
        // of the text counts as success.
        if (done)
            return reachedEnd || lineCount <= std::min(lineLimit, lines);
    }
}
} // namespace zz::ui
