/*
 * Keeps a font's character table, reads and writes the font, and makes a loaded font ready for
 * use. m_CharacterRects holds the records in the order they were added, while m_CharacterLookup
 * holds sorted copies that the searches run on. Transfer fills the fields; AfterLoad then scales
 * old grid records, rebuilds the lookup and, for a dynamic font, opens its faces and remakes its
 * texture. That order matters, because a record changed after the rebuild would not reach its
 * copy. Each Font owns one FontState, which reads the font size back through its owner pointer.
 */
#include "Runtime/Text/Font.h"

// Sections: face keys; FontState and the character table; the stored form;
// Font (construction, after-load, texture); registration.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Text/TextLog.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace TextRendering
{
bool FontFaceKey::operator<(const FontFaceKey& other) const
{
    // Compares the bytes as unsigned over the shared length, so "Arial" sorts before "Arial Bold"
    // by length alone. An ordering that disagreed with itself would break the maps keyed by it.
    const size_t n = std::min(name.size(), other.name.size());
    const int c = n != 0 ? std::memcmp(name.data(), other.name.data(), n) : 0;
    if (c != 0)
        return c < 0;
    if (name.size() != other.name.size())
        return name.size() < other.name.size();
    return style < other.style;
}

uint32_t NextPowerOfTwo(uint32_t n)
{
    if (n == 0)
        return 0;
    // Subtracting one first keeps exact powers as they are: 256 becomes 255, the shifts fill in
    // 255, and the result is 256. 257 becomes 256, fills to 511 and gives 512. Above 2^31 the
    // final addition wraps to 0.
    uint32_t v = n - 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

namespace
{
int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}
} // namespace

FontState::FontState(MemLabelIdentifier label)
    : m_CharacterRects(label), m_CharacterLookup(label), m_FontData(label), m_FontNames(label),
      m_FallbackFonts(label), m_PlacedRects(label)
{
    // Packing starts from the single corner at the origin, and the cursor must point into this
    // set.
    m_Corners.insert(PackingCorner{0, 0});
    m_CornerCursor = m_Corners.begin();
}

FontState::~FontState()
{
    // Runs before the members are destroyed, while the m_FontData bytes that embedded faces read
    // from still exist.
    CloseFaces();
}

int32_t FontState::CharacterToTableIndex(int32_t code) const
{
    int32_t index = code;
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        // Case folding works on the low byte alone and sign-extends the result, so codes above 127
        // come out negative: 0xE9 gives -23. In mode 2 with a start offset of 32, 'A' (65) becomes
        // 97 and then index 65. Other modes keep the full code.
        uint8_t low = uint8_t(code & 0xFF);
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low = uint8_t(low + 32);
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low = uint8_t(low - 32);
        index = int8_t(low);
    }
    // Subtracts as unsigned so that an extreme code or offset wraps instead of overflowing a
    // signed integer.
    return int32_t(uint32_t(index) - uint32_t(m_AsciiStartOffset));
}

void FontState::NormalizeSizeAndStyle(int32_t& size, int32_t& style, uint32_t* flags) const
{
    const int32_t fontSize = owner != nullptr ? owner->GetFontSize() : 0;
    uint32_t added = 0;
    if (size != fontSize)
    {
        size = 0;
        added |= kSizeOverridden;
    }
    if (style != 0)
    {
        style = 0;
        added |= kStyleOverridden;
    }
    // The bits are added to what the caller already holds, so one flags word can gather the result
    // of many lookups.
    if (flags != nullptr)
        *flags |= added;
}

const CharacterInfo* FontState::Find(int32_t code, int32_t size, int32_t style, uint32_t* flags, float scale) const
{
    CharacterInfo key;
    key.index = CharacterToTableIndex(code);
    // Size 0 asks for the font's own size. AddCharacterRecord and RebuildCharacterLookup make the
    // same replacement, so both sides of the comparison use real sizes.
    if (size == 0)
        size = owner != nullptr ? owner->GetFontSize() : 0;
    size = std::min(size, int32_t(kMaxFontSize));
    if (!IsDynamic())
        NormalizeSizeAndStyle(size, style, flags);
    key.size = size;
    key.style = style;
    key.scale = scale;
    const CharacterInfo* it =
        std::lower_bound(m_CharacterLookup.begin(), m_CharacterLookup.end(), key, &CharacterKeyLess);
    // lower_bound gives the first entry not less than the key, which may be a larger one; if the
    // key is also not less than it, the two are equal. This relies on the lookup staying sorted by
    // CharacterKeyLess.
    if (it == m_CharacterLookup.end() || CharacterKeyLess(key, *it))
        return nullptr;
    return it;
}

bool FontState::FindCachedCharacter(int32_t code, int32_t size, int32_t style, uint32_t* flags, float scale)
{
    const CharacterInfo* found = Find(code, size, style, flags, scale);
    if (found == nullptr)
        return false;
    // Stamps the copy in the lookup, not the record in m_CharacterRects. The frame is no part of
    // the key, so the write leaves the sort order intact.
    const_cast<CharacterInfo*>(found)->lastUsedFrame = CurrentFrame();
    return true;
}

void FontState::GetCharacterRects(int32_t code, int32_t size, int32_t style, Rectf& uv, Rectf& vert, bool& flipped,
                                  uint32_t* flags, float scale) const
{
    const CharacterInfo* found = Find(code, size, style, flags, scale);
    // A character that is not in the table gives zero rectangles and no flip, so the outputs are
    // set either way.
    uv = found != nullptr ? found->uv : Rectf();
    vert = found != nullptr ? found->vert : Rectf();
    flipped = found != nullptr && found->flipped;
}

float FontState::GetCharacterAdvance(int32_t code, int32_t size, int32_t style, uint32_t* flags, float scale) const
{
    const CharacterInfo* found = Find(code, size, style, flags, scale);
    // Tracking is a factor, not an added distance: an advance of 10 with tracking 1.5 gives 15. A
    // missing character advances by 0.
    return found != nullptr ? found->advance * m_Tracking : 0.0f;
}

bool FontState::HasCharacter(int32_t code)
{
    // A dynamic font claims every code from 32 up without asking a face for the glyph. A bitmap
    // font is searched at its own size in normal style, which also stamps the entry as used.
    if (IsDynamic())
        return code >= 32;
    return FindCachedCharacter(code, 0, 0, nullptr, 1.0f);
}

void FontState::InsertLookup(const CharacterInfo& info)
{
    CharacterInfo* it = std::lower_bound(m_CharacterLookup.begin(), m_CharacterLookup.end(), info, &CharacterKeyLess);
    if (it != m_CharacterLookup.end() && !CharacterKeyLess(info, *it))
        return; // the first of equal keys stays
    m_CharacterLookup.insert(it, info);
}

void FontState::AddCharacterRecord(int32_t code, const Rectf& uv, const Rectf& vert, float advance, int32_t size,
                                   int32_t style, float scale, bool flipped)
{
    CharacterInfo info;
    // Applies the start offset but no case folding, so this index matches CharacterToTableIndex
    // only for fonts whose m_ConvertCase is neither 1 nor 2, dynamic ones among them.
    info.index = int32_t(uint32_t(code) - uint32_t(m_AsciiStartOffset));
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size != 0 ? size : (owner != nullptr ? owner->GetFontSize() : 0);
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    if (m_CharacterRects.size() == m_CharacterRects.capacity())
        m_CharacterRects.reserve(std::max<size_t>(1, m_CharacterRects.capacity() * 2));
    m_CharacterRects.push_back(info);
    // The lookup takes its own copy. If an equal key is there already, the new record stays in
    // m_CharacterRects but searches keep finding the earlier one.
    InsertLookup(info);
}

void FontState::RebuildCharacterLookup()
{
    // The stored form carries neither size nor style, so loaded records arrive with size 0 and
    // take the font's size here. An index of -1 becomes the record's position: the third record
    // gets index 2. Both are written back to m_CharacterRects, and among equal keys the earliest
    // record wins.
    m_CharacterLookup.clear();
    m_CharacterLookup.reserve(m_CharacterRects.size());
    const int32_t fontSize = owner != nullptr ? owner->GetFontSize() : 0;
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == -1)
            info.index = int32_t(i);
        if (info.size == 0)
            info.size = fontSize;
        InsertLookup(info);
    }
}
} // namespace TextRendering

using namespace TextRendering;

// ---- the stored form ----

int32_t FontSizeFromStored(float stored)
{
    // NaN fails every comparison, so it has to be caught before the range tests. The limits then
    // keep the cast defined, as converting a float outside the int32 range is not. 13.9 gives 13
    // and -13.9 gives -13.
    if (std::isnan(stored))
        return 0;
    if (stored >= 2147483520.0f)
        return INT32_MAX;
    if (stored <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(stored);
}

namespace
{
// One advance per character code in an old grid font, unlike KerningEntry, which is keyed by a
// pair of characters.
struct GridKerning
{
    int32_t first = 0;
    float second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Old grid fonts: one record per cell, scaled by the after-load.
void AppendGridRecords(FontState& s, int32_t columns, int32_t rows, const dynamic_array<GridKerning>& kerning)
{
    // The negative sign marks the records as not yet scaled; AfterLoad sees it and replaces the
    // value with a real scale once the texture width can be read.
    s.m_PixelScale = -float(columns);
    // Caps the grid at 1048576 cells. The product is taken in 64 bits because 65536 by 65536 would
    // overflow 32 and could slip under the limit.
    if (columns <= 0 || rows <= 0 || int64_t(columns) * rows > (1 << 20))
        return;
    const int32_t cells = columns * rows;
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = i;
        const float col = float(int16_t(i % columns));
        const float row = float(int16_t(i / columns));
        // Cells run from the top row down while v runs upward. In a grid of 16 columns and 8 rows,
        // cell 17 is column 1, row 1: x is 0.0625, top is 0.875, y is 0.75, and the cell measures
        // 0.0625 by 0.125.
        const float x = col / float(columns);
        const float top = 1.0f - row * (1.0f / float(rows));
        const float y = top - 1.0f / float(rows);
        info.uv = Rectf{x, y, (x + 1.0f / float(columns)) - x, top - (top - 1.0f / float(rows))};
        info.vert = Rectf{0, 0, 1, -1};
        info.advance = 1;
        // Kerning is keyed by character code, so the start offset is taken off first: with offset
        // 32, code 65 sets cell 33. If a code occurs twice, the later entry wins.
        for (const GridKerning& k : kerning)
            if (k.first - s.m_AsciiStartOffset == i)
                info.advance = k.second;
        s.m_CharacterRects.push_back(info);
    }
}
} // namespace

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    NamedObject::Transfer(transfer);
    transfer.SetVersion(5);
    FontState& s = *m_State;
    // Faces opened from m_FontData point into it: close them before it changes.
    if (transfer.IsReading())
        s.CloseFaces();

    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Data of version 1 holds a line spacing that is one less than the value used now.
    if constexpr (kConverting)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_LineSpacing += 1.0f;
    // The size is stored as a float but held as an integer, so it passes through a local and is
    // converted back only when reading.
    float storedSize = float(m_FontSize);
    transfer.Transfer(storedSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = FontSizeFromStored(storedSize);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Align();
    transfer.Transfer(s.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(s.m_Tracking, "m_Tracking");
    transfer.Transfer(s.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(s.m_CharacterPadding, "m_CharacterPadding");
    // Must come before the table below, since IsDynamic tests this field and decides whether the
    // records are kept.
    transfer.Transfer(s.m_ConvertCase, "m_ConvertCase");
    // A dynamic font's table exists only at run time.
    if (s.IsDynamic() || !(transfer.IsReading() || transfer.IsWriting()))
    {
        // The field still passes through, so the layout is the same for both kinds of font: a
        // dynamic font writes an empty table, and on reading whatever was stored is discarded.
        dynamic_array<CharacterInfo> dropped(kMemTempAlloc);
        transfer.Transfer(dropped, "m_CharacterRects");
        if (transfer.IsReading())
            s.m_CharacterRects.clear();
    }
    else
        transfer.Transfer(s.m_CharacterRects, "m_CharacterRects");
    transfer.Transfer(s.m_KerningValues, "m_KerningValues");
    transfer.Transfer(s.m_PixelScale, "m_PixelScale");
    transfer.Align();
    if constexpr (kConverting)
    {
        // Up to version 3 a grid font stored only its cell counts and advances; the records are
        // made from these and appended to the table read above.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool grid = false;
            transfer.Transfer(grid, "m_GridFont");
            if (grid)
            {
                int32_t columns = 0, rows = 0;
                dynamic_array<GridKerning> kerning(kMemTempAlloc);
                transfer.Transfer(columns, "m_FontCountX");
                transfer.Transfer(rows, "m_FontCountY");
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                AppendGridRecords(s, columns, rows, kerning);
            }
        }
    }
    transfer.Transfer(s.m_FontData, "m_FontData");
    transfer.Align();
    transfer.Transfer(s.m_Ascent, "m_Ascent");
    // Up to version 4 no descent was stored, so it is derived: an ascent of 12 with a line spacing
    // of 16 gives -4.
    bool descentStored = true;
    if constexpr (kConverting)
        descentStored = !transfer.IsVersionSmallerOrEqual(4);
    if (descentStored)
        transfer.Transfer(s.m_Descent, "m_Descent");
    else
        s.m_Descent = s.m_Ascent - m_LineSpacing;
    transfer.Transfer(s.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(s.m_FontNames, "m_FontNames");
    transfer.Transfer(s.m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Transfer(s.m_FontRenderingMode, "m_FontRenderingMode");
}

// ---- Font ----

namespace
{
dynamic_array<Font*>& LiveFonts()
{
    // Built on first use, so a font constructed early finds a working list.
    static dynamic_array<Font*> fonts(kMemFont);
    return fonts;
}
} // namespace

const dynamic_array<Font*>& Font::GetLiveFonts()
{
    return LiveFonts();
}

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The state lives in a block from the font's own memory label, so the destructor must call
    // ~FontState by hand and free the block with the same label; a plain delete would not match.
    void* p = ZZ_MALLOC_ALIGNED(label, sizeof(FontState), alignof(FontState));
    m_State = new (p) FontState(label);
    m_State->owner = this;
    LiveFonts().push_back(this);
}

Font::~Font()
{
    dynamic_array<Font*>& fonts = LiveFonts();
    // The font leaves the list before its state goes, so nobody walking the live fonts meets one
    // whose state is gone.
    if (Font** it = std::find(fonts.begin(), fonts.end(), this); it != fonts.end())
        fonts.erase(it);
    const MemLabelIdentifier label = GetMemoryLabel();
    m_State->~FontState();
    ZZ_FREE(label, m_State);
    m_State = nullptr;
}

void Font::Reset()
{
    NamedObject::Reset();
    m_LineSpacing = 0.1f;
    m_State->m_Tracking = 1;
    m_State->m_AsciiStartOffset = 0;
    m_State->m_ConvertCase = 0;
}

Texture2D* Font::GetGlyphTexture() const
{
    const int32_t id = GetTextureInstanceID();
    if (id == 0)
        return nullptr;
    Object* object = PPtr<Object>::Dereference(id);
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

int32_t Font::GetTextureInstanceID() const
{
    // The font's own texture wins, but only if its ID still resolves to an object; otherwise the
    // default material's _MainTex stands in. The result is 0 when neither gives a texture.
    if (m_Texture.GetInstanceID() != 0 && PPtr<Object>::Dereference(m_Texture.GetInstanceID()) != nullptr)
        return m_Texture.GetInstanceID();
    if (m_DefaultMaterial.GetInstanceID() != 0)
    {
        Object* object = PPtr<Object>::Dereference(m_DefaultMaterial.GetInstanceID());
        if (object != nullptr && object->Is<Material>())
        {
            static const int mainTex = PropertyNameToID("_MainTex");
            Material* material = static_cast<Material*>(object);
            Object* texture = material->GetTexture(mainTex);
            return texture != nullptr ? texture->GetInstanceID() : 0;
        }
    }
    return 0;
}

void Font::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    FontState& s = *m_State;
    // Negative only for grid records fresh from Transfer. With 16 columns and a texture 256 wide
    // the scale is 0.0625, so a cell becomes 16 wide and an advance of 1 becomes 16. The stored
    // scale is then positive, so a second AfterLoad does not scale again. Without a usable texture
    // the scale is 1.
    if (s.m_PixelScale < 0)
    {
        float scale = 1.0f;
        if (Texture2D* texture = GetGlyphTexture(); texture != nullptr && texture->GetDataWidth() > 0)
            scale = -s.m_PixelScale / float(texture->GetDataWidth());
        s.m_PixelScale = scale;
        for (CharacterInfo& info : s.m_CharacterRects)
        {
            info.vert = Rectf{0, 0, 1.0f / scale, -1.0f / scale};
            info.advance /= scale;
        }
        m_LineSpacing /= scale;
    }
    // Comes after the scaling, because the lookup copies the records, and before the dynamic part,
    // which may search it.
    s.RebuildCharacterLookup();
    if (s.IsDynamic())
    {
        if (s.m_FontNames.empty())
        {
            TextError("Font does not contain font names!");
            s.m_FontNames.push_back(CoreString("Arial"));
        }
        s.LoadEmbeddedFontData();
        s.RebuildGlyphTexture();
        // Mode 0 both calls the callback and refreshes the text meshes; mode 1 only calls the
        // callback, and mode 2 only refreshes.
        if (mode == 0 || (mode & 1) != 0)
            s.InvokeTextureRebuiltCallback();
    }
    if ((mode & 1) == 0)
        RefreshTextMeshes();
}

void Font::RegisterClass()
{
    RegisterObjectClass<Font, NamedObject>("Font", "TextRendering", 128, false, false, &InitializeFontSystem,
                                           nullptr, &ShutdownFontSystem);
}
