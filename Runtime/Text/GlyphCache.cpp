/*
 * Fills a dynamic font's glyph texture on demand. RequestCharacters gathers a sorted set of
 * distinct keys, skips those already cached and passes the rest to PlaceGlyph, which rasterizes a
 * glyph, finds room in the current square cell and copies the pixels into the CPU image. When that
 * fails, the recorded size is grown as needed, RebuildGlyphTexture drops all records and the whole
 * set is placed again, after which text meshes are refreshed and then scripts are told. The
 * packing state covers the current cell only. PlaceGlyph picks its scratch buffer by request
 * depth, so it belongs inside a request.
 */
#include "Runtime/Text/GlyphCache.h"

// Sections: hooks; requests; placement; the texture (rebuild, growth).
//
// The texture's CPU image is the glyph store: placed glyphs are copied into
// it and the texture is applied once per request that added any, so the
// device and the image always agree.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLog.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRendering
{
namespace
{
RefreshTextMeshesHook g_RefreshHook = nullptr;
TextureRebuiltScriptHook g_ScriptHook = nullptr;
// Above zero while a request refreshes meshes after a rebuild; a request nested in that refresh
// leaves the script callback to the outermost one.
int32_t g_RebuildNesting = 0;
// Number of RequestCharacters calls in progress; one less is the scratch slot in use.
int32_t g_RequestDepth = 0;

const int32_t kAlpha8Format = 1;

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// 2^k >= n for the packing sizes, clamped so that no rounding overflows.
uint32_t RoundUpSide(double n)
{
    // Written as a negation so that NaN also gives 0.
    if (!(n > 0))
        return 0;
    // 2^31 is the largest power of two a uint32_t can hold.
    if (n >= double(1u << 31))
        return 1u << 31;
    return NextPowerOfTwo(uint32_t(n));
}

// Request sets and shaping buffers are reused per nesting depth, so a
// request of cached characters allocates nothing.
struct Scratch
{
    dynamic_array<CharacterInfo> keys{kMemFont};
    dynamic_array<uint8_t> glyph{kMemFont};
};
// Depths 0 to 3 have buffers of their own; any other depth shares s_Deep.
Scratch& ScratchAt(int32_t depth)
{
    static Scratch s_Scratch[4];
    static Scratch s_Deep;
    return depth >= 0 && depth < 4 ? s_Scratch[depth] : s_Deep;
}

// Keeps the array sorted by CharacterKeyLess, which the binary searches depend on. Returns false
// for a key already present, so the caller counts its area once.
bool InsertKey(dynamic_array<CharacterInfo>& keys, const CharacterInfo& key)
{
    CharacterInfo* it = std::lower_bound(keys.begin(), keys.end(), key, &CharacterKeyLess);
    if (it != keys.end() && !CharacterKeyLess(key, *it))
        return false;
    keys.insert(it, key);
    return true;
}

bool ContainsKey(const dynamic_array<CharacterInfo>& keys, const CharacterInfo& key)
{
    const CharacterInfo* it = std::lower_bound(keys.begin(), keys.end(), key, &CharacterKeyLess);
    return it != keys.end() && !CharacterKeyLess(key, *it);
}
} // namespace

void SetRefreshTextMeshesHook(RefreshTextMeshesHook hook)
{
    g_RefreshHook = hook;
}
void SetTextureRebuiltScriptHook(TextureRebuiltScriptHook hook)
{
    g_ScriptHook = hook;
}

int32_t GetGlyphTextureLimit()
{
    return std::min(GetGraphicsCaps().maxTextureSize, 4096);
}

void FontState::InvokeTextureRebuiltCallback()
{
    if (g_ScriptHook != nullptr && owner != nullptr)
        g_ScriptHook(*owner);
}

void RebuildAllDynamicFontTextures()
{
    // A copy: a rebuild may make objects.
    dynamic_array<Font*> fonts(Font::GetLiveFonts());
    // Meshes are refreshed once, after the loop, so none is regenerated against a texture that a
    // later iteration replaces.
    for (Font* font : fonts)
        font->GetState().RebuildGlyphTexture();
    RefreshTextMeshes();
}

// ---- requests ----

bool FontState::RequestCharacters(const uint16_t* chars, int32_t count, int32_t size, int32_t style,
                                  const TextFormatChange* changes, int32_t changeCount, float scale)
{
    if (!IsDynamic() || owner == nullptr)
        return true;
    if (owner->GetGlyphTexture() == nullptr && !RebuildGlyphTexture())
        return false;

    // The destructor lowers the depth on every way out, the failure returns included.
    struct DepthGuard
    {
        DepthGuard() { ++g_RequestDepth; }
        ~DepthGuard() { --g_RequestDepth; }
    } guard;
    dynamic_array<CharacterInfo>& keys = ScratchAt(g_RequestDepth - 1).keys;
    keys.clear();

    const int32_t fontSize = owner->GetFontSize();
    int32_t maxSize = 0;
    float sumSquares = 0;
    // Size 0 means the font's own size, and sizes are capped at kMaxFontSize. Only new keys add to
    // the area: "aaaa" at size 20 adds 400 once.
    auto addKey = [&](int32_t code, int32_t keySize, int32_t keyStyle) {
        CharacterInfo key;
        key.index = CharacterToTableIndex(code);
        key.size = std::min(keySize != 0 ? keySize : fontSize, int32_t(kMaxFontSize));
        key.style = keyStyle;
        key.scale = scale;
        if (InsertKey(keys, key))
        {
            maxSize = std::max(maxSize, key.size);
            sumSquares += float(key.size) * float(key.size);
        }
    };
    if (chars != nullptr && count > 0)
    {
        if (changes == nullptr || changeCount <= 0)
            for (int32_t f = 0; f < count; ++f)
                addKey(chars[f], size, style);
        else
        {
            TextFormatStack stack;
            const uint8_t white[4] = {255, 255, 255, 255};
            stack.Initialize(white, size, style);
            int32_t next = 0;
            for (int32_t f = 0; f < count;)
            {
                // Applies the tags that start at or before f and jumps over their text, so markup
                // is never requested as glyphs. In "<b>a</b>" the first change moves f from 0 to
                // 3, "a" is requested bold, and the second moves f from 4 to 8. Adjacent tags are
                // taken in one go.
                while (next < changeCount && changes[next].position <= f && f < count)
                {
                    stack.Apply(changes[next]);
                    f += std::max(changes[next].length, 0);
                    ++next;
                }
                // The text may end with a tag; without this test chars would be read past count.
                if (f >= count)
                    break;
                addKey(chars[f], stack.Top().size, stack.Top().style);
                ++f;
            }
        }
    }

    bool rebuilt = false, added = false;
    const int32_t frame = CurrentFrame();
    // The loop advances k itself, because a rebuild sends it back to 0.
    for (size_t k = 0; k < keys.size();)
    {
        // A copy, since InsertKey below may move the array's storage.
        const CharacterInfo key = keys[k];
        // The key holds a table index while lookup and placement take a code, so the offset is
        // added back and wrapped to 16 bits.
        const int32_t code = int32_t((uint32_t(key.index) + uint32_t(m_AsciiStartOffset)) & 0xFFFFu);
        if (code < 32 || FindCachedCharacter(code, key.size, key.style, nullptr, key.scale))
        {
            ++k;
            continue;
        }
        if (PlaceGlyph(code, key.size, key.style, key.scale))
        {
            added = true;
            ++k;
            continue;
        }
        // Pixel side of the largest glyph in the set, rounded half up: size 21 at scale 1.5 gives
        // 32.
        const uint32_t glyphSide =
            uint32_t(std::clamp(std::floor(double(maxSize) * double(scale) + 0.5), 0.0, double(1u << 29)));
        // The estimated size was not enough, so each further miss doubles one side. The loop ends
        // even for a glyph that never fits, because RebuildGlyphTexture refuses a side above the
        // limit.
        if (rebuilt)
            GrowGlyphTexture(glyphSide);
        else
        {
            // Keep what this frame drew; size the texture from the old density.
            float usedArea = 0;
            for (const CharacterInfo& record : m_CharacterLookup)
            {
                usedArea += float(record.size) * float(record.size);
                if (record.lastUsedFrame == frame && !ContainsKey(keys, record))
                {
                    CharacterInfo kept;
                    kept.index = record.index;
                    kept.size = record.size;
                    kept.style = record.style;
                    kept.scale = record.scale;
                    InsertKey(keys, kept);
                    maxSize = std::max(maxSize, record.size);
                    sumSquares += float(record.size) * float(record.size);
                }
            }
            // Squared glyph sizes per texel in the old texture, or 2 when it held nothing.
            // Example: 40000 in 256 x 256 is a density of 0.61; a new set of 80000 then needs
            // about 144179 texels with the 10% reserve, and two steps of growth reach 512 x 512.
            const float density = usedArea < 1 ? 2.0f : usedArea / float(m_TexWidth * m_TexHeight);
            float estimate = sumSquares / density * 1.1f + 0.5f;
            if (estimate < 0)
                estimate -= 0.99999994f;
            const double needed = std::trunc(double(estimate));
            const uint32_t side =
                uint32_t(std::clamp(std::floor(double(maxSize) * double(scale) + 0.5), 0.0, double(1u << 29)));
            const uint32_t limit = uint32_t(std::max(GetGlyphTextureLimit(), 0));
            // If the present size suffices, nothing grows and the rebuild merely discards glyphs
            // not in the set. A side may step past the limit here; RebuildGlyphTexture then
            // reports it and fails the request.
            while (double(m_TexWidth) * double(m_TexHeight) < needed && m_TexWidth <= limit && m_TexHeight <= limit)
                GrowGlyphTexture(side);
        }
        if (!RebuildGlyphTexture())
            return false;
        rebuilt = true;
        // The rebuild removed every record, so glyphs placed earlier in this request must go in
        // again.
        k = 0;
    }

    if (added)
        if (Texture2D* texture = owner->GetGlyphTexture())
            texture->Apply(false, false);
    if (rebuilt)
    {
        // If the refresh leads to another request that rebuilds, that inner one sees a count above
        // zero and skips the callback, so scripts hear of it once the outermost refresh is over.
        ++g_RebuildNesting;
        RefreshTextMeshes();
        --g_RebuildNesting;
        if (g_RebuildNesting == 0)
            InvokeTextureRebuiltCallback();
    }
    return true;
}

// ---- placement ----

void FontState::ResetPacking()
{
    // Clearing the set invalidates the cursor, so it is set anew to the only corner, the cell's
    // origin.
    m_Corners.clear();
    m_PlacedRects.clear();
    m_CornerCursor = m_Corners.insert(PackingCorner{0, 0}).first;
}

// Coordinates are relative to the current cell. Edges are half-open: a box at x 0 of width 10 and
// one at x 10 do not overlap.
bool FontState::IsRegionFree(const PackedRect& r) const
{
    if (r.x < 0 || r.y < 0)
        return false;
    if (int64_t(r.x) + r.width > int64_t(m_CellSize) || int64_t(r.y) + r.height > int64_t(m_CellSize))
        return false;
    for (const PackedRect& p : m_PlacedRects)
        if (r.x < p.x + p.width && r.y < p.y + p.height && p.x < r.x + r.width && p.y < r.y + r.height)
            return false;
    return true;
}

// Returns false when the glyph could not be placed, which the caller answers by resizing and
// rebuilding. A glyph without pixels still gets a record, so it is found in the cache next time.
bool FontState::PlaceGlyph(int32_t code, int32_t size, int32_t style, float scale)
{
    Texture2D* texture = owner != nullptr ? owner->GetGlyphTexture() : nullptr;
    // After a rebuild refused for size the recorded size is not the texture's:
    // nothing goes in until a rebuild re-creates it.
    if (texture == nullptr || m_TexWidth != m_RealWidth || m_TexHeight != m_RealHeight ||
        uint32_t(texture->GetDataWidth()) != m_RealWidth || uint32_t(texture->GetDataHeight()) != m_RealHeight)
        return false;

    uint32_t w = 0, h = 0;
    int32_t pitch = 0;
    Rectf vert;
    float advance = 0;
    const uint8_t* bitmap =
        RasterizeGlyph(w, h, pitch, vert, advance, code, size, int32_t(m_DefaultStyle) | style, scale);
    const uint32_t limit = uint32_t(std::max(GetGlyphTextureLimit(), 0));
    // A glyph that failed to rasterize or exceeds the limit becomes an empty one with no advance.
    // Returning false instead would grow the texture to its limit and fail the whole request.
    if ((bitmap == nullptr && w * h != 0) || w > limit || h > limit)
    {
        bitmap = nullptr;
        w = h = 0;
        advance = 0;
        vert = Rectf();
    }
    if (bitmap == nullptr)
        w = h = 0;

    // Shape: wide glyphs are stored turned; rows lose the pitch's padding.
    bool flipped = false;
    const uint8_t* pixels = bitmap;
    dynamic_array<uint8_t>& shaped = ScratchAt(g_RequestDepth - 1).glyph;
    const uint32_t rowBytes = uint32_t(pitch < 0 ? -pitch : pitch);
    if (bitmap != nullptr && h < w)
    {
        shaped.resize_uninitialized(size_t(w) * h);
        // Stores w x h pixels as h x w. For a 3 x 2 bitmap the first byte written is the last
        // pixel of the last row, and the result is 2 wide and 3 high. The record's flipped flag
        // tells readers of the turn.
        for (uint32_t ys = 0; ys < w; ++ys)
            for (uint32_t xs = 0; xs < h; ++xs)
                shaped[size_t(ys) * h + xs] = bitmap[size_t(h - 1 - xs) * rowBytes + (w - 1 - ys)];
        std::swap(w, h);
        flipped = true;
        pixels = shaped.data();
    }
    else if (bitmap != nullptr && w < rowBytes)
    {
        shaped.resize_uninitialized(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(&shaped[size_t(y) * w], bitmap + size_t(y) * rowBytes, w);
        pixels = shaped.data();
    }

    // Padding is in texels, so dividing by scale brings it to the units of vert. Since y rises and
    // height falls, a rect with negative height grows on all four sides.
    const float pad = float(m_CharacterPadding) / scale;
    vert.x -= pad;
    vert.y += pad;
    vert.width += 2 * pad;
    vert.height -= 2 * pad;
    // Padding counts on both sides, spacing once: a glyph 10 wide with padding 1 and spacing 1
    // takes 13.
    const int64_t W64 = int64_t(w) + m_CharacterSpacing + 2 * int64_t(m_CharacterPadding);
    const int64_t H64 = int64_t(h) + m_CharacterSpacing + 2 * int64_t(m_CharacterPadding);
    // No cell of this size can hold the box. GrowGlyphTexture raises the cell size along with the
    // texture, so a later try can succeed.
    if (W64 < 0 || H64 < 0 || W64 > int64_t(m_CellSize) || H64 > int64_t(m_CellSize))
        return false;
    const int32_t W = int32_t(W64), H = int32_t(H64);

    for (;;)
    {
        // Search from the cursor, then once more from the first corner.
        auto winner = m_Corners.end();
        for (auto it = m_CornerCursor; it != m_Corners.end(); ++it)
            if (IsRegionFree(PackedRect{it->x, it->y, W, H}))
            {
                winner = it;
                break;
            }
        if (winner == m_Corners.end() && m_CornerCursor != m_Corners.begin())
        {
            m_CornerCursor = m_Corners.begin();
            for (auto it = m_CornerCursor; it != m_Corners.end(); ++it)
                if (IsRegionFree(PackedRect{it->x, it->y, W, H}))
                {
                    winner = it;
                    break;
                }
        }
        if (winner == m_Corners.end())
        {
            // A 512 x 256 texture with cells of 128 has 8 cells. Cells left behind are not
            // searched again before a rebuild. A fresh cell takes any box that passed the size
            // test, so the loop ends.
            const uint32_t cells = m_CellSize == 0 ? 0 : (m_TexHeight / m_CellSize) * (m_TexWidth / m_CellSize);
            if (uint32_t(m_CellIndex) + 1 >= cells)
                return false;
            ++m_CellIndex;
            ResetPacking();
            continue;
        }

        int32_t x = winner->x, y = winner->y;
        // Slides the box toward smaller x, then smaller y, to close gaps left by its neighbours.
        // It stops at 0 because IsRegionFree refuses negative positions.
        while (IsRegionFree(PackedRect{x - 1, y, W, H}))
            --x;
        while (IsRegionFree(PackedRect{x, y - 1, W, H}))
            --y;
        m_PlacedRects.push_back(PackedRect{x, y, W, H});
        // The used corner is replaced by the box's right and lower neighbours, unless they lie on
        // the cell's edge. Taking the result of erase keeps the cursor valid.
        m_CornerCursor = m_Corners.erase(winner);
        if (uint32_t(x + W) < m_CellSize)
            m_Corners.insert(PackingCorner{x + W, y});
        if (uint32_t(y + H) < m_CellSize)
            m_Corners.insert(PackingCorner{x, y + H});
        if (m_CornerCursor == m_Corners.end())
            m_CornerCursor = m_Corners.begin();

        // Turns the cell index into a texel origin, row by row. With width 512, cell size 128 and
        // index 5, G is 640, so the cell starts at x 128 and y 128. This needs a width that is a
        // multiple of the cell size.
        const uint64_t G = uint64_t(m_CellSize) * uint64_t(m_CellIndex);
        const int64_t tx = int64_t(x) + int64_t(G % m_TexWidth);
        const int64_t ty = int64_t(y) + int64_t(m_CellSize) * int64_t(G / m_TexWidth);

        if (pixels != nullptr)
        {
            const int64_t ox = tx + m_CharacterPadding, oy = ty + m_CharacterPadding;
            // The box is already recorded at this point; the rebuild that follows a false result
            // resets the packing.
            if (ox < 0 || oy < 0 || ox + w > m_RealWidth || oy + h > m_RealHeight)
                return false;
            ImageReference image = texture->GetImageReference(0, 0);
            uint8_t* dst = image.GetImageData();
            if (dst == nullptr)
                return false;
            const size_t stride = size_t(image.GetRowBytes());
            // Copied by rows, since the image's stride may differ from the glyph's width.
            for (uint32_t row = 0; row < h; ++row)
                std::memcpy(dst + size_t(oy + row) * stride + size_t(ox), pixels + size_t(row) * w, w);
        }

        const float tw = float(m_TexWidth), th = float(m_TexHeight);
        const float p2 = 2.0f * float(m_CharacterPadding);
        // The rect starts at the far y edge and has negative height. It includes the padding but
        // not the spacing: a glyph 8 high with padding 1 at ty 0 in a height of 256 gets y 10/256
        // and height -10/256.
        const Rectf uv{float(tx) / tw, (float(ty) + float(h) + p2) / th, (float(w) + p2) / tw,
                       -(float(h) + p2) / th};
        // Records the requested style, not the one merged with m_DefaultStyle for rasterizing,
        // because lookups use the requested one.
        AddCharacterRecord(code, uv, vert, advance, size, style, scale, flipped);
        return true;
    }
}

// ---- the texture ----

void FontState::GrowGlyphTexture(uint32_t glyphSize)
{
    // Doubles the shorter side, or the height when both are equal: 256 x 256, 256 x 512, 512 x
    // 512. A side above 2^30 stays as it is, since doubling would wrap.
    if (m_TexWidth < m_TexHeight)
        m_TexWidth = m_TexWidth <= (1u << 30) ? m_TexWidth * 2 : m_TexWidth;
    else
        m_TexHeight = m_TexHeight <= (1u << 30) ? m_TexHeight * 2 : m_TexHeight;
    // A cell is to hold about four of the largest glyphs per side: 30 pixels gives 120, rounded up
    // to 128. Only the recorded sizes change here; RebuildGlyphTexture must follow before anything
    // can be placed.
    const uint32_t p = RoundUpSide(4.0 * double(glyphSize));
    m_CellSize = std::min(std::max(m_CellSize, p), m_TexWidth);
}

bool FontState::RebuildGlyphTexture()
{
    if (!IsDynamic() || owner == nullptr)
        return true;
    const int32_t limit = GetGlyphTextureLimit();
    // Refused before anything is cleared, so the existing records and texture stay. The recorded
    // size is brought back to the limit, which lets a later rebuild pass this test.
    if (int64_t(m_TexWidth) > limit || int64_t(m_TexHeight) > limit)
    {
        char message[384];
        std::snprintf(message, sizeof message,
                      "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                      "texture (max size %i). Try using less text or a smaller font size.",
                      owner->GetName(), limit);
        TextError(message);
        m_TexWidth = m_TexHeight = uint32_t(std::max(limit, 1));
        return false;
    }
    // The records' uvs point into the image about to be replaced. Swapping with an empty array
    // also gives up the old storage.
    dynamic_array<CharacterInfo>(kMemFont).swap(m_CharacterRects);
    m_CharacterLookup.clear();

    Texture2D* texture = owner->GetGlyphTexture();
    if (texture == nullptr)
        return false;
    texture->SetIsReadable(true);
    // The device is always OpenGL ES or Metal here: the texture is made anew.
    if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kAlpha8Format, 0, 1, -1, 0))
        return false;
    ImageReference image = texture->GetImageReference(0, 0);
    // PlaceGlyph writes glyph pixels only, so padding and spacing rely on being zeroed here.
    if (uint8_t* data = image.GetImageData())
        std::memset(data, 0, size_t(image.GetRowBytes()) * size_t(image.GetHeight()));
    texture->Apply(false, false);
    m_RealWidth = uint32_t(texture->GetDataWidth());
    m_RealHeight = uint32_t(texture->GetDataHeight());

    ResetPacking();
    m_CellIndex = 0;
    const int32_t fontSize = owner->GetFontSize();
    // At least one padded empty glyph fits a cell, also for a font of size 0.
    const uint32_t emptyGlyph = RoundUpSide(2.0 * double(m_CharacterPadding) + double(m_CharacterSpacing) + 1.0);
    // The cell never shrinks here except to fit the width. A font of size 20 asks for 160, rounded
    // up to 256.
    m_CellSize = std::min(std::max({m_CellSize, RoundUpSide(8.0 * double(fontSize)), emptyGlyph}), m_TexWidth);
    return true;
}
} // namespace TextRendering

void RefreshTextMeshes()
{
    // Every cached mesh holds uvs of the old texture.
    TextRendering::TextMeshGenerator::Flush();
    // Runs after the flush, so regenerated meshes cannot pick up a cached one with old uvs.
    TextRenderingPrivate::TextMesh::RefreshAll();
    if (TextRendering::g_RefreshHook != nullptr)
        TextRendering::g_RefreshHook();
}
