#pragma once

// The font asset (persistent id 128, "Font" in namespace "TextRendering"):
// bitmap fonts with a stored character table, and dynamic fonts
// (m_ConvertCase -2) whose glyphs FreeType renders on demand into a texture
// the font owns. FontState is the companion record of every font: the
// character table and its sorted lookup, the embedded font file, face names,
// the glyph packing state and the face cache. Main thread only.
//
// Sections: records (Rectf, CharacterInfo, kerning); FontState; Font.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"

class Material;
class Texture;
class Texture2D;
class Font;
struct FT_FaceRec_;
class ConvertingReadTransfer;

namespace TextRendering
{
using ::Font;

enum FontStyle : int32_t
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
    kStyleBoldAndItalic = 3,
};

enum : int32_t
{
    kDynamicFont = -2, // m_ConvertCase of a dynamic font
    kMaxFontSize = 500,
};

// Flags word bits of a lookup on a bitmap font asked for another size or style.
enum : uint32_t
{
    kSizeOverridden = 1,
    kStyleOverridden = 2,
};

struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
    bool operator==(const Rectf&) const = default;
};

struct CharacterInfo
{
    int32_t index = -1;
    Rectf uv;
    Rectf vert;
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    // 44 bytes per stored record: index, uv, vert, advance, flipped, align.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t storedIndex = uint32_t(index);
        transfer.Transfer(storedIndex, "index");
        index = int32_t(storedIndex);
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, "advance");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        // Older records stored no separate advance.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            if (!transfer.IsCurrentVersion())
                advance = vert.width;
    }
};

// Lookup order: index unsigned ascending, size ascending, style DEscending,
// scale ascending.
inline bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return uint32_t(a.index) < uint32_t(b.index);
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return uint32_t(a.style) > uint32_t(b.style);
    return a.scale < b.scale;
}

struct KerningPair
{
    uint16_t first = 0;  // preceding character
    uint16_t second = 0; // current character
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct KerningEntry
{
    KerningPair first;
    float second = 0; // extra advance in glyph units
};

// Kept in stored order, which is ascending (preceding, current).
struct KerningValues
{
    dynamic_array<KerningEntry> entries{kMemFont};
    size_t size() const { return entries.size(); }
    KerningEntry* begin() { return entries.begin(); }
    KerningEntry* end() { return entries.end(); }
    const KerningEntry* begin() const { return entries.begin(); }
    const KerningEntry* end() const { return entries.end(); }
};

// (name, style) of a face: names byte-wise over the shorter length, the
// shorter first on a tie, then style ascending.
struct FontFaceKey
{
    std::string name;
    int32_t style = 0;
    bool operator<(const FontFaceKey& other) const;
};

struct PackedRect
{
    int32_t x, y, width, height;
};

struct PackingCorner
{
    int32_t x, y;
    bool operator<(const PackingCorner& b) const
    {
        const int64_t sa = int64_t(x) + y, sb = int64_t(b.x) + b.y;
        return sa != sb ? sa < sb : x < b.x;
    }
};

class FontState
{
public:
    explicit FontState(MemLabelIdentifier label);
    ~FontState();
    FontState(const FontState&) = delete;
    FontState& operator=(const FontState&) = delete;

    // ---- character table ----
    int32_t CharacterToTableIndex(int32_t code) const;
    bool FindCachedCharacter(int32_t code, int32_t size, int32_t style, uint32_t* flags = nullptr,
                             float scale = 1.0f);
    void GetCharacterRects(int32_t code, int32_t size, int32_t style, Rectf& uv, Rectf& vert, bool& flipped,
                           uint32_t* flags = nullptr, float scale = 1.0f) const;
    float GetCharacterAdvance(int32_t code, int32_t size, int32_t style, uint32_t* flags = nullptr,
                              float scale = 1.0f) const;
    bool HasCharacter(int32_t code);
    void AddCharacterRecord(int32_t code, const Rectf& uv, const Rectf& vert, float advance, int32_t size,
                            int32_t style, float scale, bool flipped);
    void RebuildCharacterLookup();
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // ---- glyph cache (dynamic fonts) ----
    // true when every character is in the texture. `changes` are rich-text
    // format changes (TextFormatChange, RichText.h), `changeCount` of them.
    bool RequestCharacters(const uint16_t* chars, int32_t count, int32_t size, int32_t style,
                           const struct TextFormatChange* changes = nullptr, int32_t changeCount = 0,
                           float scale = 1.0f);
    bool PlaceGlyph(int32_t code, int32_t size, int32_t style, float scale);
    bool RebuildGlyphTexture();
    void GrowGlyphTexture(uint32_t glyphSize);
    bool IsRegionFree(const PackedRect& r) const;
    void ResetPacking();
    void InvokeTextureRebuiltCallback();

    // ---- faces (FontFaces.cpp) ----
    void LoadEmbeddedFontData();
    // The 8-bit coverage of one glyph, or null; see FontFaces.cpp.
    const uint8_t* RasterizeGlyph(uint32_t& width, uint32_t& height, int32_t& pitch, Rectf& vert, float& advance,
                                  int32_t code, int32_t size, int32_t style, float scale);
    void CloseFaces();

    Font* owner = nullptr;

    KerningValues m_KerningValues;
    float m_Tracking = 1;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_CharacterLookup;
    dynamic_array<char> m_FontData;
    dynamic_array<CoreString> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts;

    dynamic_array<PackedRect> m_PlacedRects;
    std::set<PackingCorner> m_Corners;
    std::set<PackingCorner>::iterator m_CornerCursor;
    uint32_t m_TexWidth = 256, m_TexHeight = 256;
    int32_t m_CellIndex = 0;
    uint32_t m_CellSize = 1;
    // Size of the texture that exists: after a rebuild refused for size the
    // recorded size is the limit while the texture keeps this one.
    uint32_t m_RealWidth = 0, m_RealHeight = 0;

    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;

    // An entry may hold no face (a failed open). The font owns the faces.
    std::map<FontFaceKey, FT_FaceRec_*> m_FaceCache;

private:
    const CharacterInfo* Find(int32_t code, int32_t size, int32_t style, uint32_t* flags, float scale) const;
    // A bitmap font has one size and no styles: others read as those, and
    // bit 0 (size) or 1 (style) is added to the caller's flags.
    void NormalizeSizeAndStyle(int32_t& size, int32_t& style, uint32_t* flags) const;
    void InsertLookup(const CharacterInfo& info);
};

// Smallest 2^k >= v (0 yields 0), as the packing rounds.
uint32_t NextPowerOfTwo(uint32_t v);

} // namespace TextRendering

template <>
struct SerializeTraits<TextRendering::KerningValues>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<TextRendering::KerningPair, float> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(TextRendering::KerningValues& c) { c.entries.clear(); }
    static void Insert(TextRendering::KerningValues& c, value_type& entry)
    {
        c.entries.push_back(TextRendering::KerningEntry{entry.first, entry.second});
    }
};

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Font(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Font() override;

    void AfterLoad(int mode) override;
    void Reset() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t GetTextureInstanceID() const;
    Texture2D* GetGlyphTexture() const;

    TextRendering::FontState& GetState() { return *m_State; }
    const TextRendering::FontState& GetState() const { return *m_State; }
    bool IsDynamic() const { return m_State->IsDynamic(); }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }

    // Every live font, for the rebuild of all dynamic textures.
    static const dynamic_array<Font*>& GetLiveFonts();

    static void RegisterClass();

private:
    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    TextRendering::FontState* m_State = nullptr;
};

// A stored float size held as int32: NaN reads 0, others truncate toward zero
// and clamp to the int32 range.
int32_t FontSizeFromStored(float stored);
