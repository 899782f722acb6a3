#pragma once
// The toolkit's font asset: a bitmap glyph table stored as records (rebuilt
// into the text engine's table on first use), its material and texture
// rectangle, a pixel size, symbols, a replacement font it forwards to, or an
// engine font it wraps. Accessors answer for the last font of the
// replacement chain (at most kMaxChain steps: a loop in stored data ends).
#include <cstdint>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Rect.h"
#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/KiteText.h"

namespace ZazavEngine
{
class Font;
class Material;
class Texture;
} // namespace ZazavEngine

namespace zz::ui
{
template <class T> class GrowableList;
class UIAtlas;
class UISpriteRecord;

// One stored glyph ("UIFont/Glyph"): its cell in the texture (y from the top),
// offsets, advance and channel.
class FontGlyphRecord : public script::Object
{
public:
    int32_t index = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t offsetX = 0, offsetY = 0, advance = 0, channel = 0;
    static void RegisterMembers(script::ClassBuilder& b);
};

// The names other code gives the glyph set and the symbol.
using BitmapFontData = GlyphTable;
using FontSymbol = GlyphSymbol;

class UIFont : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kMaxChain = 64;
    static constexpr const char* kLoopRefused = "UIFont: replacement refused, it would close a replacement loop";
    static constexpr const char* kDefaultSizeObsolete = "Use UIFont.defaultSize instead";

    ZazavEngine::Material* material = nullptr;
    ZazavEngine::Rect uvRectValue{0, 0, 1, 1};
    int32_t charSize = 16;
    int32_t baseOffset = 0;
    int32_t texWidth = 0, texHeight = 0;
    GrowableList<FontGlyphRecord*>* glyphRecords = nullptr;
    UIAtlas* atlasValue = nullptr;
    UIFont* replacementValue = nullptr;
    float pixelSizeValue = 1.0f;
    ZazavEngine::Font* dynamicFontValue = nullptr;
    int32_t dynamicFontSize = 16;
    int32_t dynamicFontStyle = 0;
    int32_t pmaState = -1;
    // The atlas sprite holding the glyphs, valid while spriteSet.
    UISpriteRecord* spriteCache = nullptr;
    bool spriteSet = false;

    // Runtime: the text engine's view of this font, built from the records once.
    GlyphTable table;
    std::vector<GlyphSymbol> symbols;
    TextFont textFont;
    bool tableBuilt = false;

    UIFont* Resolved();
    GlyphTable* get_bitmapData();
    // What KiteText reads: table, symbols, rectangle and atlas of the chain's last font.
    TextFont* get_textFont();
    int32_t get_textureWidth();
    int32_t get_textureHeight();
    ZazavEngine::Rect get_uvRect();
    ZazavEngine::Material* get_material();
    ZazavEngine::Texture* get_texture();
    // Clamped to 0.25 .. 4; NaN reads as 1.
    float get_pixelSize();
    bool premultipliedAlpha();
    int32_t get_defaultSize();
    bool isDynamic();
    ZazavEngine::Font* get_dynamicFont() { return Resolved()->dynamicFontValue; }
    // Dropping an engine font drops the material it lent.
    void set_dynamicFont(ZazavEngine::Font* value);
    ZazavEngine::Texture* get_dynamicTexture();
    int32_t get_dynamicFontStyle() { return Resolved()->dynamicFontStyle; }
    void set_dynamicFontStyle(int32_t value);
    void set_defaultSize(int32_t value) { Resolved()->dynamicFontSize = value; }
    UIFont* get_replacement() const { return replacementValue; }
    // A replacement that would close a loop of any length is refused with a warning.
    void set_replacement(UIFont* value);
    UIAtlas* get_atlas() { return Resolved()->atlasValue; }
    // Dropping the atlas keeps its material and the glyphs' rectangle in it.
    void set_atlas(UIAtlas* value);
    void set_material(ZazavEngine::Material* value);
    // Forwards to the atlas when there is one.
    void set_pixelSize(float value);
    // Ignored while an atlas sprite holds the glyphs.
    void set_uvRect(ZazavEngine::Rect value);
    script::String* get_spriteName();
    void set_spriteName(script::String* value);
    // The atlas sprite of the glyph texture (the font's own name as a
    // fallback; a sprite found by neither clears the glyph set's name).
    UISpriteRecord* get_sprite();
    bool References(UIFont* font);
    static bool CheckIfRelated(UIFont* a, UIFont* b);
    bool hasSymbols();
    // The chain's: BmFont, Symbols, Atlas.
    GlyphTable* BmFont() { return get_bitmapData(); }
    std::vector<GlyphSymbol>& Symbols() { return Resolved()->symbols; }
    UIAtlas* Atlas() { return Resolved()->atlasValue; }
    GlyphSymbol* MatchSymbol(std::u16string_view text, int32_t offset, int32_t textLength);
    // The symbol of a sequence in the chain's list, created when asked and missing.
    GlyphSymbol* GetSymbol(std::u16string_view sequence, bool createIfMissing);
    void AddSymbol(std::u16string_view sequence, std::u16string_view spriteName);
    void RemoveSymbol(std::u16string_view sequence);
    void RenameSymbol(std::u16string_view oldSequence, std::u16string_view newSequence);
    bool UsesSprite(std::u16string_view spriteName);
    // The stored records or symbols changed: the table is rebuilt and the
    // symbols validate again on next use.
    void MarkAsChanged();

    static void Register(script::ImageBuilder& image);

private:
    void BuildTable();
    bool WouldLoop(UIFont* value);
};
} // namespace zz::ui
