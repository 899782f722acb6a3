#pragma once
// Glyph data of bitmap fonts: the glyph table (the saved list plus an index
// rebuilt from it), one glyph's cell, offsets, advance and kerning pairs,
// and the symbols that draw a character sequence as an atlas sprite.
// Values come from stored font files, so nothing here trusts them: odd
// kerning lists and negative sizes are read, never indexed blindly.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine-api/Rect.h"

namespace zz::ui
{
class UIAtlas;
class UISpriteRecord;

class Glyph
{
public:
    int32_t index = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t offsetX = 0, offsetY = 0, advance = 0, channel = 0;
    // Pairs (previous character, amount); a stored odd tail is ignored.
    std::vector<int32_t> kerning;

    int32_t GetKerning(int32_t previous) const;
    void SetKerning(int32_t previous, int32_t amount);
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
};

class GlyphTable
{
public:
    int32_t charSize = 0;
    int32_t baseOffset = 0;
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    std::u16string spriteName;
    std::vector<Glyph*> glyphs;
    std::unordered_map<int32_t, Glyph*> glyphIndex;

    GlyphTable() = default;
    GlyphTable(const GlyphTable&) = delete;
    GlyphTable& operator=(const GlyphTable&) = delete;
    ~GlyphTable();

    bool isValid() const { return !glyphs.empty(); }
    int32_t glyphCount() const { return isValid() ? static_cast<int32_t>(glyphs.size()) : 0; }
    Glyph* GetGlyph(int32_t index) { return GetGlyph(index, false); }
    Glyph* GetGlyph(int32_t index, bool createIfMissing);
    void Clear();
    void Trim(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
};

class GlyphSymbol
{
public:
    std::u16string sequence;
    std::u16string spriteName;
    UISpriteRecord* sprite = nullptr;
    bool isValid = false;
    int32_t offsetX = 0, offsetY = 0, width = 0, height = 0, advance = 0;
    ZazavEngine::Rect uvRect{};

    int32_t length();
    // A renamed sequence measures its length again.
    void MarkAsChanged()
    {
        isValid = false;
        lengthValue = 0;
    }
    bool Validate(UIAtlas* atlas);
    // The atlas-free core of Validate: the found sprite and its texture's size.
    bool ValidateWith(UISpriteRecord* found, int32_t texWidth, int32_t texHeight);

private:
    int32_t lengthValue = 0;
};

// The first symbol in list order whose sequence fits at offset and matches
// there, and that validates: list order decides, not the longest match.
GlyphSymbol* MatchSymbol(std::vector<GlyphSymbol>& symbols, UIAtlas* atlas, std::u16string_view text,
                         int32_t offset, int32_t textLength);

// The same records under the names the text engine's callers use.
using BitmapGlyph = Glyph;
using BitmapFontData = GlyphTable;
using TextSymbol = GlyphSymbol;
using FontSymbol = GlyphSymbol;
} // namespace zz::ui
