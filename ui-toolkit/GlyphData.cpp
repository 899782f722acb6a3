/*
 * Finds font glyphs by index, keeps their kerning pairs, cuts their cells to a rectangle and
 * matches symbol sequences in text. GlyphTable owns its glyphs: GetGlyph can allocate them, Clear
 * deletes them, and glyphIndex only points at what the glyphs list holds. MatchSymbol compares the
 * text first and then calls Validate, which fetches the sprite from the atlas and has ValidateWith
 * copy its measures; that result stands until MarkAsChanged.
 */
#include "ui-toolkit/GlyphData.h"

#include "engine-api/Object.h"
#include "engine-api/Texture.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/UIAtlas.h"

namespace zz::ui
{
int32_t Glyph::GetKerning(int32_t previous) const
{
    // Zero stands for no previous character, so a pair stored under 0 is never used.
    if (previous == 0)
        return 0;
    // Testing i + 1 skips an odd tail and also holds for an empty list, where size() - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < kerning.size(); i += 2)
        if (kerning[i] == previous)
            return kerning[i + 1];
    return 0;
}

void Glyph::SetKerning(int32_t previous, int32_t amount)
{
    for (size_t i = 0; i + 1 < kerning.size(); i += 2)
        if (kerning[i] == previous)
        {
            kerning[i + 1] = amount;
            return;
        }
    if (kerning.size() % 2 != 0)
        kerning.pop_back(); // a stored odd tail would pair the new entry wrongly
    kerning.push_back(previous);
    kerning.push_back(amount);
}

void Glyph::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    // Right and bottom edges are taken before the left and top move.
    const int64_t x1 = int64_t(x) + width;
    // The sums are 64-bit because stored positions and sizes could overflow an int32.
    const int64_t y1 = int64_t(y) + height;
    // With x = 2, width = 10 and limits 5 to 10, the left cut gives x = 5, width = 7 and offsetX +
    // 3; the right cut then takes 12 - 10 = 2, leaving width 5.
    if (x < xMin)
    {
        const int32_t d = xMin - x;
        x = xMin;
        width -= d;
        offsetX += d;
    }
    if (y < yMin)
    {
        const int32_t d = yMin - y;
        y = yMin;
        height -= d;
        offsetY += d;
    }
    // A cell wholly outside ends with a zero or negative width: x = 20, width = 5 and xMax = 10
    // give -10.
    if (x1 > xMax)
        width -= static_cast<int32_t>(x1 - xMax);
    if (y1 > yMax)
        height -= static_cast<int32_t>(y1 - yMax);
}

GlyphTable::~GlyphTable() { Clear(); }

Glyph* GlyphTable::GetGlyph(int32_t index, bool createIfMissing)
{
    // The index is rebuilt only when empty, so code that changes the glyphs list directly must
    // clear glyphIndex for the change to be seen.
    if (glyphIndex.empty())
        for (Glyph* g : glyphs)
            if (g)
                glyphIndex.emplace(g->index, g); // the first of duplicate indices wins
    if (auto it = glyphIndex.find(index); it != glyphIndex.end())
        return it->second;
    if (!createIfMissing)
        return nullptr;
    auto* g = new Glyph();
    g->index = index;
    glyphs.push_back(g);
    glyphIndex.emplace(index, g);
    return g;
}

void GlyphTable::Clear()
{
    // Pointers handed out by GetGlyph are dangling after this.
    glyphIndex.clear();
    for (Glyph* g : glyphs)
        delete g;
    glyphs.clear();
}

void GlyphTable::Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax)
{
    if (!isValid())
        return;
    for (Glyph* g : glyphs)
        if (g)
            g->Trim(xMin, yMin, xMax, yMax);
}

int32_t GlyphSymbol::length()
{
    if (lengthValue == 0)
        lengthValue = static_cast<int32_t>(sequence.size());
    return lengthValue;
}

bool GlyphSymbol::Validate(UIAtlas* atlas)
{
    if (!atlas)
        return false;
    // A validated symbol answers from its stored sprite without asking the atlas, so a change of
    // atlas needs MarkAsChanged first.
    if (isValid)
        return sprite != nullptr;
    if (spriteName.empty())
        return false;
    UISpriteRecord* found = atlas->GetSprite(script::StringNewUTF16(spriteName.data(), int32_t(spriteName.size())));
    if (!found)
        return false;
    ZazavEngine::Texture* tex = atlas->get_texture();
    if (!ZazavEngine::Object::op_Implicit(tex))
    {
        sprite = nullptr;
        return false;
    }
    return ValidateWith(found, tex->get_width(), tex->get_height());
}

bool GlyphSymbol::ValidateWith(UISpriteRecord* found, int32_t texWidth, int32_t texHeight)
{
    sprite = found;
    if (!found)
        return false;
    uvRect = KiteMath::RectToTexCoords(
        ZazavEngine::Rect{float(found->x), float(found->y), float(found->width), float(found->height)}, texWidth,
        texHeight);
    offsetX = found->paddingLeft;
    offsetY = found->paddingTop;
    width = found->width;
    height = found->height;
    // Padding counts towards the advance: 2 left, 10 wide and 1 right give 13.
    advance = found->paddingLeft + found->width + found->paddingRight;
    isValid = true;
    return true;
}

GlyphSymbol* MatchSymbol(std::vector<GlyphSymbol>& symbols, UIAtlas* atlas, std::u16string_view text,
                         int32_t offset, int32_t textLength)
{
    if (offset < 0 || textLength > int32_t(text.size()))
        textLength = int32_t(text.size());
    if (offset < 0 || offset >= textLength)
        return nullptr;
    const int32_t room = textLength - offset;
    for (GlyphSymbol& s : symbols)
    {
        const int32_t n = s.length();
        // An empty sequence would match everywhere. The last test covers a sequence shortened
        // since its length was cached. With ":)" at offset 2, a textLength of 3 leaves room 1 and
        // the symbol is passed over.
        if (n == 0 || n > room || int32_t(s.sequence.size()) < n)
            continue;
        if (text.substr(size_t(offset), size_t(n)) != std::u16string_view(s.sequence).substr(0, size_t(n)))
            continue;
        // A symbol validated once keeps its sprite; fonts without an atlas use those.
        if ((s.isValid && s.sprite) || s.Validate(atlas))
            return &s;
    }
    return nullptr;
}
} // namespace zz::ui
