/*
 * Finds a FreeType face for a character, keeps the faces open, and renders single glyphs to 8-bit
 * coverage. RasterizeGlyph asks SelectFaceForCharacter, which tries the font's names and then the
 * system fallback names; each name goes through the font's own cache, the caches of its fallback
 * fonts and last the system font index, filled by scanning files the platform names. One FreeType
 * library, one conversion bitmap and one index serve all fonts, so InitializeFontSystem must run
 * before any face can be opened, and fonts must close their faces before ShutdownFontSystem.
 */
#include "Runtime/Text/FontFaces.h"

// Sections: library and memory record; system font index; face choice;
// embedded faces and metrics; rasterisation.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Text/TextLog.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/SystemFonts.h"

namespace TextRendering
{
namespace
{
// Null until CreateLibrary succeeds; the code that opens faces tests this pointer rather than the
// initialized flag.
FT_Library g_Library = nullptr;
FT_Memory g_MemoryRecord = nullptr;
// Records that creation was tried, not that it worked: after a failure it stays true, and no new
// try is made until shutdown clears it.
bool g_LibraryInitialized = false;
// Scratch bitmap shared by all fonts; its pixels last only until the next glyph that needs
// converting.
FT_Bitmap* g_ConversionBitmap = nullptr;

// An entry with an empty path is a remembered miss, which spares another question to the platform.
struct SystemFontEntry
{
    std::string path;
    int32_t faceIndex = 0;
};
std::map<FontFaceKey, SystemFontEntry>* g_SystemFontIndex = nullptr;
std::set<std::string>* g_ScannedPaths = nullptr;
int32_t g_ScanCount = 0;
uint64_t g_RasterizeCount = 0;
uint64_t g_FreeTypeAllocations = 0;
std::vector<std::string>* g_FallbackNames = nullptr;

bool DefaultSystemFontQuery(const char* family, bool bold, bool italic, SystemFontMatch& match)
{
    if (!MatchSystemFont(family, bold, italic, match))
        return false;
    // The platform hands the path over in a 256-byte buffer.
    if (match.filePath.size() >= 256)
        match.filePath.clear();
    return true;
}
SystemFontQuery g_Query = &DefaultSystemFontQuery;
FallbackFontNamesQuery g_FallbackQuery = &GetFallbackFontNames;
BuiltinFontProvider g_BuiltinFont = nullptr;

void* FTAlloc(FT_Memory, long size)
{
    ++g_FreeTypeAllocations;
    // FreeType expects null when memory runs out and turns it into an error code that the callers
    // here test.
    return AllocateAligned(size_t(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void FTFree(FT_Memory, void* block)
{
    ZZ_FREE(kMemFont, block);
}
void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    ++g_FreeTypeAllocations;
    return ReallocateAligned(block, size_t(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "",
                             __LINE__);
}

FT_Error CreateLibrary()
{
    g_MemoryRecord = static_cast<FT_Memory>(
        AllocateAligned(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (g_MemoryRecord == nullptr)
    {
        TextError("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    // FreeType keeps this pointer and allocates through it for as long as the library lives, so
    // the record has to outlive the library.
    g_MemoryRecord->user = nullptr;
    g_MemoryRecord->alloc = &FTAlloc;
    g_MemoryRecord->free = &FTFree;
    g_MemoryRecord->realloc = &FTRealloc;
    FT_Error error = FT_New_Library(g_MemoryRecord, &g_Library);
    if (error != 0)
    {
        ZZ_FREE(kMemFont, g_MemoryRecord);
        g_MemoryRecord = nullptr;
        g_Library = nullptr;
        return error;
    }
    // FT_New_Library, unlike FT_Init_FreeType, starts without modules; until they are added no
    // font format can be opened.
    FT_Add_Default_Modules(g_Library);
    return 0;
}

std::map<FontFaceKey, SystemFontEntry>& SystemIndex()
{
    // Makes both containers together; LoadSystemFace uses g_ScannedPaths without a test and
    // depends on this call.
    if (g_SystemFontIndex == nullptr)
        g_SystemFontIndex = new std::map<FontFaceKey, SystemFontEntry>();
    if (g_ScannedPaths == nullptr)
        g_ScannedPaths = new std::set<std::string>();
    return *g_SystemFontIndex;
}

int32_t FaceStyleBits(FT_Face face)
{
    // Maps FreeType's flags to FontStyle bits, so a face that is both bold and italic gives 3.
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? kStyleBold : 0) |
           ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? kStyleItalic : 0);
}

FontState* StateOfFallback(const PPtr<Font>& reference)
{
    Font* font = reference;
    return font != nullptr ? &font->GetState() : nullptr;
}
} // namespace

void SetSystemFontQuery(SystemFontQuery query)
{
    g_Query = query != nullptr ? query : &DefaultSystemFontQuery;
}
void SetFallbackFontNamesQuery(FallbackFontNamesQuery query)
{
    g_FallbackQuery = query != nullptr ? query : &GetFallbackFontNames;
}
void SetBuiltinFontProvider(BuiltinFontProvider provider)
{
    g_BuiltinFont = provider;
}
Font* GetBuiltinFont()
{
    return g_BuiltinFont != nullptr ? g_BuiltinFont() : nullptr;
}

// ---- library ----

void InitializeFontSystem()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = new std::vector<std::string>();
    if (!g_LibraryInitialized)
    {
        if (CreateLibrary() != 0)
            TextError("Could not initialize FreeType");
        g_LibraryInitialized = true;
    }
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void ShutdownFontSystem()
{
    // The order is fixed: the bitmap's pixels are released through the library, and the library
    // releases its memory through the record, so the record goes last. FT_Done_Library also
    // destroys faces that are still open, so a font closing one afterwards would touch freed
    // memory.
    if (g_ConversionBitmap != nullptr)
    {
        if (g_Library != nullptr)
            FT_Bitmap_Done(g_Library, g_ConversionBitmap);
        delete g_ConversionBitmap;
        g_ConversionBitmap = nullptr;
    }
    if (g_LibraryInitialized)
    {
        if (g_Library != nullptr)
            FT_Done_Library(g_Library);
        if (g_MemoryRecord != nullptr)
            ZZ_FREE(kMemFont, g_MemoryRecord);
        g_Library = nullptr;
        g_MemoryRecord = nullptr;
        g_LibraryInitialized = false;
    }
    // Setting these back to null lets the font system be started again, with an empty index and a
    // fresh fallback list.
    delete g_SystemFontIndex;
    g_SystemFontIndex = nullptr;
    delete g_ScannedPaths;
    g_ScannedPaths = nullptr;
    g_ScanCount = 0;
    delete g_FallbackNames;
    g_FallbackNames = nullptr;
}

bool IsFreeTypeAvailable()
{
    return g_Library != nullptr;
}

// ---- system font index ----

void ScanFontFile(const char* path)
{
    if (g_Library == nullptr || path == nullptr)
        return;
    std::map<FontFaceKey, SystemFontEntry>& index = SystemIndex();
    ++g_ScanCount;
    // A collection's claimed count is not trusted past the first failed face.
    const long kMaxFaces = 256;
    // Starts at 1 and takes the real number from the first face opened: a collection of four is
    // read from 0 to 3. The loop ends early at a face that fails to open, or at 256.
    long count = 1;
    for (long i = 0; i < count && i < kMaxFaces; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(g_Library, path, i, &face) != 0 || face == nullptr)
            break;
        count = face->num_faces;
        // Only scalable faces with a family name are indexed, as glyphs are rendered at whatever
        // size is asked for.
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            FontFaceKey key{face->family_name, FaceStyleBits(face)};
            // The first file to claim a name and style keeps it; later files do not replace the
            // entry.
            if (index.find(key) == index.end())
                index[key] = SystemFontEntry{path, int32_t(i)};
        }
        FT_Done_Face(face);
    }
}

int32_t GetScannedFontFileCount()
{
    return g_ScanCount;
}

uint64_t GetRasterizeCount()
{
    return g_RasterizeCount;
}

uint64_t GetFreeTypeAllocationCount()
{
    return g_FreeTypeAllocations;
}

bool GetSystemFontIndexEntry(const FontFaceKey& key, std::string& path, int32_t& faceIndex)
{
    // Reads the index without creating it. A true result can still carry an empty path, which
    // means a remembered miss.
    if (g_SystemFontIndex == nullptr)
        return false;
    auto it = g_SystemFontIndex->find(key);
    if (it == g_SystemFontIndex->end())
        return false;
    path = it->second.path;
    faceIndex = it->second.faceIndex;
    return true;
}

FontFace LoadSystemFace(FaceCache& cache, const FontFaceKey& key)
{
    std::map<FontFaceKey, SystemFontEntry>& index = SystemIndex();
    SystemFontEntry entry;
    // A hit may be a remembered miss; its empty path then ends the call below without a new query.
    if (auto it = index.find(key); it != index.end())
        entry = it->second;
    else
    {
        SystemFontMatch match;
        // A failed query may have left parts of the match filled, so it is cleared and falls into
        // the empty path case.
        if (!g_Query(key.name.c_str(), (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0, match))
            match = SystemFontMatch();
        // Used when the platform answers with another family, say Arial for a request for
        // Helvetica. The entry of the answered face is copied under the requested name, so the
        // next request is settled by the index alone. If the answered face is not indexed either,
        // both names are recorded as misses.
        auto alias = [&] {
            const FontFaceKey answered{match.familyName, (match.bold ? kStyleBold : 0) | (match.italic ? kStyleItalic : 0)};
            if (auto found = index.find(answered); found != index.end())
                entry = found->second;
            else
            {
                index[answered] = SystemFontEntry();
                entry = SystemFontEntry();
            }
            index[key] = entry;
        };
        if (match.filePath.empty())
            index[key] = SystemFontEntry();
        else if (g_ScannedPaths->count(match.filePath) == 0)
        {
            ScanFontFile(match.filePath.c_str());
            // A path is remembered whether or not the scan found faces in it, so each file is
            // scanned here once.
            g_ScannedPaths->insert(match.filePath);
            if (key.name == match.familyName)
            {
                if (auto found = index.find(key); found != index.end())
                    entry = found->second;
                else
                    index[key] = SystemFontEntry();
            }
            else
                alias();
        }
        else if (key.name == match.familyName)
            index[key] = SystemFontEntry();
        else
            alias();
    }
    if (entry.path.empty() || g_Library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, entry.path.c_str(), entry.faceIndex, &face) != 0)
        face = nullptr;
    // A failed open is cached as null too, so LookUpFace does not try the file again. The key must
    // not be in the cache yet, or the face it held would be lost unclosed; LookUpFace calls this
    // only after a miss.
    cache[key] = face;
    return face;
}

// ---- face choice ----

FontFace LookUpFace(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks)
{
    // A null entry counts as an answer and ends the search for this key.
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // A face found here stays the property of the fallback font. It is not copied into this cache,
    // because CloseFaces would then close it a second time.
    for (const PPtr<Font>& reference : fallbacks)
    {
        FontState* other = StateOfFallback(reference);
        if (other == nullptr || &other->m_FaceCache == &cache)
            continue;
        if (auto it = other->m_FaceCache.find(key); it != other->m_FaceCache.end())
            return it->second;
    }
    return LoadSystemFace(cache, key);
}

FontFace TryFaceForKey(FaceCache& cache, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks,
                       int32_t code)
{
    FontFace face = LookUpFace(cache, key, fallbacks);
    // Glyph index 0 is the missing glyph, so a face without the character is passed over.
    if (face != nullptr && FT_Get_Char_Index(face, FT_ULong(uint32_t(code))) != 0)
        return face;
    // Falls back to the normal style of the same name, and recurses once at most, since the style
    // is then 0. RasterizeGlyph makes up for the missing bold or italic with a transform.
    if (key.style != 0)
        return TryFaceForKey(cache, FontFaceKey{key.name, 0}, fallbacks, code);
    return nullptr;
}

FontFaceKey FoldStyleWords(const std::string& name, int32_t style)
{
    // "Arial Bold Italic" with style 0 becomes "Arial" with style 3. Styles the caller asked for
    // are kept, as the words only add bits.
    FontFaceKey folded{name, style};
    if (folded.name.size() >= 5)
        if (size_t at = folded.name.find(" Bold"); at != std::string::npos)
        {
            folded.name.erase(at, 5);
            folded.style |= kStyleBold;
        }
    if (folded.name.size() >= 7)
        if (size_t at = folded.name.find(" Italic"); at != std::string::npos)
        {
            folded.name.erase(at, 7);
            folded.style |= kStyleItalic;
        }
    return folded;
}

FontFace SelectFaceForCharacter(FaceCache& cache, const dynamic_array<CoreString>& names,
                                const dynamic_array<PPtr<Font>>& fallbacks, int32_t style, int32_t code)
{
    for (const CoreString& n : names)
    {
        // The name is tried as written first, since a family may really be called that, and with
        // its style words folded into the style after. All the font's own names come before any
        // system fallback.
        const std::string name(n.c_str(), n.size());
        if (FontFace face = TryFaceForKey(cache, FontFaceKey{name, style}, fallbacks, code))
            return face;
        if (FontFace face = TryFaceForKey(cache, FoldStyleWords(name, style), fallbacks, code))
            return face;
    }
    for (const std::string& name : GetSystemFallbackFontNames())
        if (FontFace face = TryFaceForKey(cache, FontFaceKey{name, style}, fallbacks, code))
            return face;
    return nullptr;
}

const std::vector<std::string>& GetSystemFallbackFontNames()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = new std::vector<std::string>();
    // Filled on first use and kept until shutdown, so a fallback query set after that has no
    // effect on the list. The order is the search order, with LastResort at the end to catch what
    // the others lack.
    if (g_FallbackNames->empty())
    {
        static const char* const kNames[] = {"Arial",       "Arial Unicode MS", "Helvetica Neue",
                                             "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                                             "Malgun Gothic", "MS Gothic",   "Nirmala UI"};
        for (const char* name : kNames)
            g_FallbackNames->push_back(name);
        if (const char* const* platform = g_FallbackQuery != nullptr ? g_FallbackQuery() : nullptr)
            for (; *platform != nullptr; ++platform)
                g_FallbackNames->push_back(*platform);
        g_FallbackNames->push_back("LastResort");
    }
    return *g_FallbackNames;
}

// ---- embedded faces and metrics ----

bool ComputeMetricsFromFaces(FaceCache& cache, const dynamic_array<CoreString>& names, int32_t size,
                             const dynamic_array<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    // The first name with a face decides, in normal style only. If none has one, the outputs are
    // left untouched, and the caller relies on that.
    for (const CoreString& n : names)
    {
        FontFace face = LookUpFace(cache, FontFaceKey{std::string(n.c_str(), n.size()), 0}, fallbacks);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(size > 0 ? size : 0), 0);
        // Font units are scaled to pixels: with 2000 units per em at 20 pixels, an ascender of
        // 1600 gives 16 and a height of 2400 gives 24. A face without an em size divides by 1
        // instead of 0.
        const float upem = face->units_per_EM != 0 ? float(face->units_per_EM) : 1.0f;
        const float ppem = float(face->size != nullptr ? face->size->metrics.y_ppem : 0);
        ascent = float(face->ascender) * ppem / upem;
        lineSpacing = float(face->height) * ppem / upem;
        return true;
    }
    return false;
}

void FontState::CloseFaces()
{
    // Other fonts may borrow these faces through LookUpFace, so a face pointer must not be held
    // across this call.
    for (auto& entry : m_FaceCache)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    m_FaceCache.clear();
}

void FontState::LoadEmbeddedFontData()
{
    // Works only on an empty cache, so a second call does not open the data again; Transfer
    // empties the cache before new data is read.
    if (!m_FontData.empty() && m_FaceCache.empty() && g_Library != nullptr)
    {
        // FreeType reads from these bytes without copying them, so m_FontData must not change or
        // move until CloseFaces has run.
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(g_Library, bytes, FT_Long(m_FontData.size()), 0, &face) != 0 || face == nullptr)
            TextError("Failed to load font from memory");
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front of the names, so SelectFaceForCharacter tries
            // it before any other.
            if (m_FontNames.empty() || std::strcmp(m_FontNames[0].c_str(), family.c_str()) != 0)
                m_FontNames.insert(m_FontNames.begin(), CoreString(family.c_str()));
            const int32_t style = FaceStyleBits(face);
            m_FaceCache[FontFaceKey{family, style}] = face;
            // An embedded bold or italic face must also answer for the normal style, or such
            // requests would go to the system fonts. The data is opened a second time because each
            // cache entry is closed on its own; sharing one face would close it twice.
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(g_Library, bytes, FT_Long(m_FontData.size()), 0, &regular) != 0)
                    regular = nullptr;
                FontFace& slot = m_FaceCache[FontFaceKey{family, 0}];
                if (slot != nullptr && slot != face)
                    FT_Done_Face(slot);
                slot = regular;
            }
        }
    }
    else if (!m_FontData.empty() && m_FaceCache.empty())
        TextError("Failed to load font from memory");
    // An ascent of 0 means not yet known; a stored one is kept. The line spacing starts at the
    // owner's value and goes back unchanged if no source is found. The sources are the font's
    // names, the system fallbacks, then the built-in font.
    if (m_Ascent == 0 && owner != nullptr)
    {
        float lineSpacing = owner->GetLineSpacing();
        const int32_t size = owner->GetFontSize();
        bool found = ComputeMetricsFromFaces(m_FaceCache, m_FontNames, size, m_FallbackFonts, m_Ascent, lineSpacing);
        if (!found)
        {
            dynamic_array<CoreString> fallbackNames(kMemTempAlloc);
            for (const std::string& name : GetSystemFallbackFontNames())
                fallbackNames.push_back(CoreString(name.c_str()));
            found = ComputeMetricsFromFaces(m_FaceCache, fallbackNames, size, m_FallbackFonts, m_Ascent, lineSpacing);
        }
        if (!found)
            if (Font* builtin = GetBuiltinFont(); builtin != nullptr && builtin != owner)
            {
                m_Ascent = builtin->GetState().m_Ascent;
                lineSpacing = builtin->GetLineSpacing();
            }
        owner->SetLineSpacing(lineSpacing);
    }
}

// ---- rasterisation ----

const uint8_t* FontState::RasterizeGlyph(uint32_t& width, uint32_t& height, int32_t& pitch, Rectf& vert,
                                         float& advance, int32_t code, int32_t size, int32_t style, float scale)
{
    ++g_RasterizeCount;
    if (size == 0 && owner != nullptr)
        size = owner->GetFontSize();
    FontFace face = SelectFaceForCharacter(m_FaceCache, m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
        if (Font* builtin = GetBuiltinFont(); builtin != nullptr && builtin != owner)
        {
            FontState& b = builtin->GetState();
            face = SelectFaceForCharacter(b.m_FaceCache, b.m_FontNames, b.m_FallbackFonts, style, code);
        }
    if (face == nullptr || g_Library == nullptr)
        return nullptr;

    // Entries are 16.16 fixed point, so 0x10000 is 1. A face that lacks the asked style is widened
    // by 1.25 for bold or slanted by 0.25 for italic. The transform stays on the face between
    // calls, so it is set even when it is the identity, to undo an earlier one.
    FT_Matrix matrix = {0x10000, 0, 0, 0x10000};
    if ((style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0)
        matrix.xx = 0x14000;
    if ((style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0)
        matrix.xy = 0x4000;
    FT_Set_Transform(face, &matrix, nullptr);

    // Height in 26.6 fixed point: size 16 at scale 2 gives 2048, which is 32 pixels. The test runs
    // before the cast and rejects NaN, infinity and a scale of 0, so the division by scale further
    // down is sound.
    const double height26 = double(size) * double(scale) * 64.0;
    if (!std::isfinite(height26) || height26 < 1.0 || height26 > double(1 << 24))
        return nullptr;
    // At 72 dpi one point is one pixel, so the size can be given directly in pixels.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(height26), 72, 72) != 0)
        return nullptr;
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(uint32_t(code)));
    if (glyph == 0)
        return nullptr;

    static const FT_Int32 kLoadFlags[] = {FT_LOAD_NO_HINTING, FT_LOAD_DEFAULT, FT_LOAD_TARGET_MONO,
                                          FT_LOAD_NO_HINTING};
    FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
    if (m_FontRenderingMode >= 0 && m_FontRenderingMode <= 3)
        loadFlags = kLoadFlags[m_FontRenderingMode];
    else
        TextError("Unknown font rendering mode.");
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        if (FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
            return nullptr;

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (g_ConversionBitmap == nullptr)
        {
            g_ConversionBitmap = new FT_Bitmap;
            FT_Bitmap_Init(g_ConversionBitmap);
        }
        if (FT_Bitmap_Convert(g_Library, bitmap, g_ConversionBitmap, 4) != 0)
            return nullptr;
        const int levels = g_ConversionBitmap->num_grays;
        // Converted pixels count levels from 0, so they are stretched to 0 to 255: with 2 levels
        // the factor is 255 and a 1 becomes 255; with 16 levels it is 17.
        if (levels != 256 && levels > 1)
        {
            // Only the glyph's bytes: a row's alignment padding holds no level.
            const float factor = (1.0f / float(levels - 1)) * 255.0f;
            const size_t pitch = size_t(std::abs(g_ConversionBitmap->pitch));
            for (size_t y = 0; y < g_ConversionBitmap->rows; ++y)
                for (size_t x = 0; x < g_ConversionBitmap->width && x < pitch; ++x)
                {
                    uint8_t& v = g_ConversionBitmap->buffer[y * pitch + x];
                    v = uint8_t(std::min(255.0f, factor * float(v)));
                }
        }
        bitmap = g_ConversionBitmap;
    }
    width = bitmap->width;
    height = bitmap->rows;
    pitch = bitmap->pitch;
    // The glyph was rendered at size times scale, so its measures are divided back: at scale 2 a
    // bitmap 24 wide gives a width of 12. The height is negative because the rectangle runs down
    // from its top.
    const float s = 1.0f / scale;
    vert = Rectf{float(slot->bitmap_left) * s, float(slot->bitmap_top) * s, float(width) * s, -(float(height) * s)};
    // Converts from 26.6 and rounds to whole units: 1312 is 20.5 pixels, which at scale 2 is 10.25
    // and becomes 10.
    advance = std::floor(s * (float(slot->metrics.horiAdvance) / 64.0f) + 0.5f);
    // A blank glyph such as a space also returns null, but its measures are set by now, unlike the
    // failures above. The pixels belong to the face or the shared bitmap, so they must be used
    // before the next glyph is rendered.
    return width * height != 0 ? bitmap->buffer : nullptr;
}
} // namespace TextRendering
