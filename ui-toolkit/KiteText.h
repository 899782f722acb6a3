#pragma once
// The toolkit's static text engine: settings a caller copies in before each
// operation, the derived values, glyph access over a bitmap glyph table,
// symbols, inline markup with its colour encoding, and measuring and
// wrapping. Texts are UTF-16 code units; lone surrogates are plain units.
// Main thread only; every operation is non-reentrant (shared settings).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/GlyphData.h"

namespace ZazavEngine
{
class Font;
class Material;
struct CharacterInfo;
} // namespace ZazavEngine

namespace zz::ui
{
class UIAtlas;
class SymbolSet;
template <class T> class GrowableList;

// What the text engine asks of the engine's dynamic fonts: the engine's own
// Font calls unless a caller (a test) installs others.
struct EngineFontCalls
{
    static void EngineRequest(ZazavEngine::Font* font, std::u16string_view text, int32_t size, int32_t style);
    static bool EngineCharacterInfo(ZazavEngine::Font* font, int32_t ch, ZazavEngine::CharacterInfo& info,
                                    int32_t size, int32_t style);
    static ZazavEngine::Material* EngineMaterial(ZazavEngine::Font* font);

    void (*requestCharacters)(ZazavEngine::Font* font, std::u16string_view text, int32_t size,
                              int32_t style) = &EngineRequest;
    bool (*getCharacterInfo)(ZazavEngine::Font* font, int32_t ch, ZazavEngine::CharacterInfo& info, int32_t size,
                             int32_t style) = &EngineCharacterInfo;
    ZazavEngine::Material* (*material)(ZazavEngine::Font* font) = &EngineMaterial;
};

enum class LineAlignment : int32_t
{
    Left = 0,
    Center = 1,
    Right = 2,
};

enum class SymbolMode : int32_t
{
    Off = 0,
    Plain = 1,
    Tinted = 2,
};

// The one record FetchGlyph fills; use it before the next call.
struct GlyphQuad
{
    ZazavEngine::Vector2 corner0{}, corner1{};
    ZazavEngine::Vector2 uv0{}, uv1{}, uv2{}, uv3{};
    float advance = 0;
    int32_t channel = 0;
};

// A bitmap font as the text engine reads it: its glyph table and symbols.
struct TextFont
{
    GlyphTable* table = nullptr;
    std::vector<GlyphSymbol>* symbols = nullptr;
    UIAtlas* atlas = nullptr;
    // The glyph area in texture coordinates (a font inside an atlas: its sprite's).
    ZazavEngine::Rect uvRect{0, 0, 1, 1};
    bool hasSymbols() const { return symbols && !symbols->empty(); }
    // The glyph texture's size in pixels, 1 without glyph data.
    int32_t textureWidth() const { return table && table->texWidth > 0 ? table->texWidth : 1; }
    int32_t textureHeight() const { return table && table->texHeight > 0 ? table->texHeight : 1; }
};

// Where symbol quads go instead of the printed text's lists (a sprite array's own).
struct SymbolTarget
{
    GrowableList<ZazavEngine::Vector3>* arrayPositions = nullptr;
    GrowableList<ZazavEngine::Vector2>* arrayTexCoords = nullptr;
    GrowableList<ZazavEngine::Color32>* arrayColors = nullptr;
};

struct KiteText
{
    // Markup codes: on (3), off (4), sub/superscript (5), their ends (6).
    static constexpr std::u16string_view kOnCodes[4] = {u"[b]", u"[i]", u"[u]", u"[s]"};
    static constexpr std::u16string_view kOffCodes[4] = {u"[/b]", u"[/i]", u"[/u]", u"[/s]"};
    static constexpr std::u16string_view kSubCodes[2] = {u"[sub]", u"[sup]"};
    static constexpr std::u16string_view kSubEndCodes[2] = {u"[/sub]", u"[/sup]"};
    // Replaces an empty text in Wrap: nothing visible.
    static constexpr std::u16string_view kEmptyPlaceholder = u" ";

    // Settings (inputs).
    static inline TextFont* bitmapFont = nullptr;
    static inline ZazavEngine::Font* engineFont = nullptr;
    static inline int32_t fontStyle = 0;
    static inline EngineFontCalls engineFontCalls{};
    static inline GlyphQuad glyph{};
    static inline int32_t fontSize = 16;
    static inline float fontScale = 1;
    static inline float densityScale = 1;
    static inline LineAlignment alignment = LineAlignment::Left;
    static inline ZazavEngine::Color tint{1, 1, 1, 1};
    static inline int32_t regionWidth = 1000000;
    static inline int32_t regionHeight = 1000000;
    static inline int32_t lineLimit = 0;
    static inline bool balanceLines = false;
    static inline bool useGradient = false;
    static inline ZazavEngine::Color gradientBottom{1, 1, 1, 1};
    static inline ZazavEngine::Color gradientTop{1, 1, 1, 1};
    static inline bool parseMarkup = false;
    static inline float characterSpacing = 0;
    static inline float lineSpacing = 0;
    static inline bool premultipliedAlpha = false;
    static inline SymbolMode symbolMode = SymbolMode::Off;

    // Derived by ApplySettings.
    static inline int32_t printSize = 0;
    static inline float advanceSpacing = 0;
    static inline float lineAdvance = 0;
    static inline float baselineOffset = 0;
    static inline bool symbolsActive = false;

    static inline float baselineFactor = 1;
    // Asked of the engine font before the baseline is measured: ')' is in
    // the first, 'A' in the second.
    static constexpr std::u16string_view kBaselineReference = u")_-";
    static constexpr std::u16string_view kBaselineFallback = u"A";
    static inline SymbolTarget* symbolTarget = nullptr;
    // The game's symbol set for texts without a bitmap font: asked of the
    // hook the game installs (its prefab cache's fallback symbols) until it
    // answers, then kept.
    static inline SymbolSet* symbolSource = nullptr;
    static inline SymbolSet* (*fallbackSymbols)() = nullptr;
    // The symbol source's atlas, null without one (loads nothing).
    static UIAtlas* symbolAtlas();
    // The four (x, y) offsets a bold glyph is drawn at.
    static constexpr float boldOffsets[8] = {-0.25f, 0.0f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, 0.25f};
    static constexpr float kSubScale = 0.75f;
    static inline ZazavEngine::Color clearColor{0, 0, 0, 0};
    static inline std::vector<ZazavEngine::Color> colorStack;
    static inline std::vector<float> charWidths;
    // Ideographic punctuation that may not begin or end a line.
    static constexpr std::u16string_view noLineStartChars =
        u"!%),.:;?]}\u00A2\u00B0\u00B7\u2019\u201D\u2030\u2032\u2033\u2103\u3001\u3002\u3009\u300B\u300D\u300F"
        u"\u3011\u3015\u3017\u301F\uFE5A\uFE5C\uFE5E\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
    static constexpr std::u16string_view noLineEndChars =
        u"$([{\u00A3\u00A5\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u301D\uFE59\uFE5B\uFE5D\uFF04"
        u"\uFF08\uFF3B\uFF5B\uFFE1\uFFE5";

    static void ApplySettings() { ApplySettings(true); }
    static void ApplySettings(bool measureBaseline);
    static void PrepareText(std::u16string_view text);
    static void RequestGlyphs(ZazavEngine::Font* font, std::u16string_view text);

    static GlyphQuad* FetchGlyph(int32_t ch, int32_t previous);
    static GlyphQuad* FetchEngineGlyph(int32_t ch);
    static float MeasureGlyph(int32_t ch, int32_t previous);
    static GlyphSymbol* FindSymbol(std::u16string_view text, int32_t offset, int32_t textLength);
    static float SymbolScale(const GlyphSymbol& symbol);
    static float SymbolWidth(const GlyphSymbol& symbol);

    // Markup.
    static bool ParseMarkup(std::u16string_view text, int32_t& index, std::vector<ZazavEngine::Color>* stack,
                            bool premultiply, int32_t& sub, bool& bold, bool& italic, bool& underline, bool& strike);
    static bool ParseMarkup(std::u16string_view text, int32_t& index);
    static std::u16string StripSymbols(std::u16string_view text);
    static ZazavEngine::Color ParseColor(std::u16string_view text, int32_t offset);
    static std::string EncodeColor(ZazavEngine::Color colour);

    // Measuring and wrapping.
    static bool IsSeparator(int32_t ch);
    static ZazavEngine::Vector2 MeasureText(std::u16string_view text);
    static int32_t FitFromEnd(std::u16string_view text);
    static std::u16string TailThatFits(std::u16string_view text);
    static bool CanBreakBetween(int32_t ch, int32_t previous);
    static void BreakLine(std::u16string& builder);
    static void SpaceToNewline(std::u16string& builder);
    static bool Wrap(std::u16string_view text, std::u16string& result) { return Wrap(text, result, false); }
    static bool Wrap(std::u16string_view text, std::u16string& result, bool keepLength);

    // Printing: quads appended to the caller's lists (texCoords and colors may be null).
    using Positions = GrowableList<ZazavEngine::Vector3>;
    static void PrintText(std::u16string_view text, Positions* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                          GrowableList<ZazavEngine::Color32>* colors);
    static void AlignLine(Positions* positions, int32_t start, float lineWidth);
    static void PrintCharacterPoints(std::u16string_view text, Positions* positions, GrowableList<int32_t>* indices);
    static int32_t FindNearestCharacter(Positions* positions, ZazavEngine::Vector2 point);
    static void PrintCursor(std::u16string_view text, int32_t start, int32_t end, Positions* caret,
                            Positions* selection);
};
} // namespace zz::ui
