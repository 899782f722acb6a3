/*
 * Exercises a dynamic font's glyph cache: requested characters are rasterized, packed into one
 * texture that can grow, and recorded with their place in it. The tests request characters through
 * the font's state, then check records, packing and texels against worked sizes or FreeType's own
 * output. Two hooks watch rebuilds: one counts script notifications, the other can issue a further
 * request from inside a rebuild. Glyphs used in the current frame must survive a rebuild while
 * older ones may go, so some tests rewrite the last-used frame by hand.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/GlyphCache.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "platform/ios/SystemFonts.h"
#include "tests/support/LogCapture.h"

using namespace TextRendering;

namespace
{
// Turns each byte into one 16-bit unit without decoding, so it suits ASCII text only; other code
// units have to be passed as numbers.
std::vector<uint16_t> U(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// A system font query that finds nothing, whatever is asked, and leaves the match untouched.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}

// Size 0 stands for the font's own size. The result is false when the characters cannot all be
// fitted into the texture.
bool Request(Font& font, const std::string& text, int32_t size, int32_t style = 0)
{
    std::vector<uint16_t> units = U(text);
    return font.GetState().RequestCharacters(units.data(), int32_t(units.size()), size, style);
}

// Searches for the exact key, so pass the size the cache stores, not the one requested: 500 after
// a request for 800. Returns null when there is no record. The pointer leads into the font's own
// records, so look it up again after another request.
const CharacterInfo* Record(Font& font, int32_t code, int32_t size, int32_t style = 0)
{
    for (const CharacterInfo& info : font.GetState().m_CharacterRects)
        if (info.index == code && info.size == size && info.style == style)
            return &info;
    return nullptr;
}

// Codes 32 to 126: 95 characters, the space among them.
std::string Printable()
{
    std::string s;
    for (char c = 32; c < 127; ++c)
        s.push_back(c);
    return s;
}

int g_Rebuilt = 0;
void CountRebuilt(Font&)
{
    ++g_Rebuilt;
}

// The font that the refresh hook requests from; null keeps the hook from requesting anything.
Font* g_Nested = nullptr;
int g_Refreshes = 0;
// A text mesh refreshed during the rebuild asks for more than fits again.
void RefreshThatRebuilds()
{
    // Only the first call makes a request. The request itself causes a rebuild that calls this
    // hook again, so without the count it would keep nesting.
    if (++g_Refreshes == 1 && g_Nested != nullptr)
        Request(*g_Nested, Printable(), 90);
}

class GlyphCache : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        g_Rebuilt = 0;
        g_Refreshes = 0;
        // Set before a test makes its font, so the rebuild that comes with loading the font is
        // counted as well. Tests that need a difference read the counter first.
        SetTextureRebuiltScriptHook(&CountRebuilt);
    }
    void TearDown() override
    {
        // Hooks and the font pointer outlive the fixture object, so they are cleared before the
        // base class tears down and cannot carry over into the next test.
        SetTextureRebuiltScriptHook(nullptr);
        SetRefreshTextMeshesHook(nullptr);
        g_Nested = nullptr;
        FontTest::TearDown();
    }
    // Each call makes a separate font with an empty cache; the argument is the size that a request
    // for 0 falls back to.
    Font* DejaVu(int32_t size = 16) { return MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, size); }
};
} // namespace

TEST_F(GlyphCache, KeysFoldRepeatsAndClampSizes)
{
    Font* font = DejaVu(16);
    EXPECT_EQ(g_Rebuilt, 1); // the after-load's rebuild
    ASSERT_TRUE(Request(*font, "aa", 0));
    // The repeated letter folds into one record, and size 0 is resolved to 16 before it becomes
    // part of the key.
    ASSERT_EQ(font->GetState().m_CharacterRects.size(), 1u);
    EXPECT_EQ(font->GetState().m_CharacterRects[0].size, 16);
    // Sizes above 500 count as 500 (a fresh font: no density to extrapolate).
    Font* large = DejaVu(16);
    ASSERT_TRUE(Request(*large, "a", 800));
    EXPECT_NE(Record(*large, 'a', 500), nullptr);
    // Control characters are never placed; a missing glyph is an empty record.
    ASSERT_TRUE(Request(*font, std::string("\x01\x1f", 2), 16));
    // Still just the record for 'a': the request succeeded, yet neither control character left a
    // record.
    EXPECT_EQ(font->GetState().m_CharacterRects.size(), 1u);
    // U+FFFF is a noncharacter, so the font has no glyph for it. It is given as a number because
    // the string helper works on single bytes.
    std::vector<uint16_t> missing = {0xFFFF};
    ASSERT_TRUE(font->GetState().RequestCharacters(missing.data(), 1, 16, 0));
    const CharacterInfo* empty = Record(*font, 0xFFFF, 16);
    // The record must exist even though it is empty; its zero advance is what the lookup below
    // returns.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->advance, 0.0f);
    EXPECT_EQ(font->GetState().GetCharacterAdvance(0xFFFF, 16, 0), 0.0f);
    // A bitmap font has nothing to request.
    EXPECT_TRUE(Request(*MakeBitmapFont(16), "abc", 16));
}

TEST_F(GlyphCache, FormatChangesSetSizeAndStyle)
{
    Font* font = DejaVu(16);
    std::vector<uint16_t> text = U("a<b>b</b><size=30>c</size>");
    TextFormatChangeList changes(kMemTempAlloc);
    ParseRichText(text.data(), int32_t(text.size()), changes);
    // One change for each tag: bold on, bold off, size on, size off.
    ASSERT_EQ(changes.size(), 4u);
    // Base size and style are 0, so the changes alone decide: 'a' falls back to 16, 'b' gets style
    // 1, and 'c' gets size 30 with the style back at 0.
    ASSERT_TRUE(font->GetState().RequestCharacters(text.data(), int32_t(text.size()), 0, 0, changes.data(),
                                                   int32_t(changes.size())));
    EXPECT_NE(Record(*font, 'a', 16, 0), nullptr);
    EXPECT_NE(Record(*font, 'b', 16, 1), nullptr);
    EXPECT_NE(Record(*font, 'c', 30, 0), nullptr);
    EXPECT_EQ(font->GetState().m_CharacterRects.size(), 3u); // no tag characters
}

TEST_F(GlyphCache, PlacementPadsTurnsAndWritesTheImage)
{
    Font* font = DejaVu(16);
    FontState& s = font->GetState();
    // The first glyph after a rebuild sits at (0, 0); its bitmap one texel in.
    uint32_t w = 0, h = 0;
    int32_t pitch = 0;
    Rectf bare;
    float advance = 0;
    // Rasterized directly to learn the size and bytes the cache should store. The sizes, pitch,
    // bounds and advance are filled in by the call.
    const uint8_t* source = s.RasterizeGlyph(w, h, pitch, bare, advance, 'H', 40, 0, 1.0f);
    ASSERT_NE(source, nullptr);
    // A glyph wider than tall would be stored turned, and the sizes expected below would be
    // exchanged.
    ASSERT_GE(h, w);
    // Copied before the request, which rasterizes again and may overwrite the source. Going row by
    // row also drops any bytes between the width and the pitch.
    std::vector<uint8_t> copy(size_t(h) * w);
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&copy[size_t(y) * w], source + size_t(y) * uint32_t(pitch), w);
    ASSERT_TRUE(Request(*font, "H", 40));
    ASSERT_EQ(s.m_PlacedRects.size(), 1u);
    EXPECT_EQ(s.m_PlacedRects[0].x, 0);
    EXPECT_EQ(s.m_PlacedRects[0].y, 0);
    // One texel of border on each side adds 2 to both dimensions.
    EXPECT_EQ(s.m_PlacedRects[0].width, int32_t(w) + 2);
    EXPECT_EQ(s.m_PlacedRects[0].height, int32_t(h) + 2);
    // A glyph placed at the origin leaves two corners to pack from, one to its right and one
    // below. A 28 x 30 bitmap would give (30, 0) and (0, 32).
    ASSERT_EQ(s.m_Corners.size(), 2u);
    EXPECT_EQ(s.m_Corners.count(PackingCorner{int32_t(w) + 2, 0}), 1u);
    EXPECT_EQ(s.m_Corners.count(PackingCorner{0, int32_t(h) + 2}), 1u);
    const CharacterInfo* rec = Record(*font, 'H', 40);
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(rec->flipped);
    EXPECT_FLOAT_EQ(rec->vert.width, bare.width + 2);
    // The border pushes the left edge out by 1 and adds 2 to the width. The height is signed, so
    // the same growth is subtracted from it.
    EXPECT_FLOAT_EQ(rec->vert.height, bare.height - 2);
    EXPECT_FLOAT_EQ(rec->vert.x, bare.x - 1);
    EXPECT_FLOAT_EQ(rec->uv.width, float(w + 2) / 256.0f);
    // The uv starts at the lower edge and has a negative height: for h = 30, y is 32 / 256 = 0.125
    // and the height -0.125, which ends at row 0.
    EXPECT_FLOAT_EQ(rec->uv.y, float(h + 2) / 256.0f);
    EXPECT_FLOAT_EQ(rec->uv.height, -float(h + 2) / 256.0f);
    Texture2D* texture = font->GetGlyphTexture();
    ImageReference image = texture->GetImageReference(0, 0);
    for (uint32_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(image.GetRowPtr(int(y + 1)) + 1, &copy[size_t(y) * w], w), 0) << y;
    EXPECT_EQ(image.GetRowPtr(0)[0], 0);
    // The device got the same image.
    const LastUploadGfxDevice::Upload& upload = device.last[texture->GetTextureID()];
    // One byte per texel. Checking the size first keeps the comparison below within the uploaded
    // data.
    ASSERT_EQ(upload.data.size(), size_t(256 * 256));
    EXPECT_EQ(std::memcmp(upload.data.data(), image.GetImageData(), upload.data.size()), 0);

    // A wide glyph is stored turned: h wide, w tall.
    source = s.RasterizeGlyph(w, h, pitch, bare, advance, '-', 40, 0, 1.0f);
    ASSERT_NE(source, nullptr);
    // Confirms that the dash really is wider than tall, without which the turned case would not be
    // tested.
    ASSERT_LT(h, w);
    ASSERT_TRUE(Request(*font, "-", 40));
    rec = Record(*font, '-', 40);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(rec->flipped);
    // Width and height have changed places: the uv width comes from the bitmap's height.
    EXPECT_FLOAT_EQ(rec->uv.width, float(h + 2) / 256.0f);
    EXPECT_FLOAT_EQ(rec->uv.height, -float(w + 2) / 256.0f);
}

TEST_F(GlyphCache, CellsAndGrowth)
{
    Font* font = DejaVu(100);
    FontState& s = font->GetState();
    EXPECT_EQ(s.m_CellSize, 256u);
    // Growth doubles one side at a time, here the height first and then the width. The cell stays
    // at 256 while one side is still 256 and doubles once both are 512.
    s.GrowGlyphTexture(100);
    EXPECT_EQ(s.m_TexWidth, 256u);
    EXPECT_EQ(s.m_TexHeight, 512u);
    EXPECT_EQ(s.m_CellSize, 256u);
    s.GrowGlyphTexture(100);
    EXPECT_EQ(s.m_TexWidth, 512u);
    EXPECT_EQ(s.m_TexHeight, 512u);
    EXPECT_EQ(s.m_CellSize, 512u);
    // A 16-pixel font starts with a cell of 128; sides round as the packing does.
    EXPECT_EQ(DejaVu(16)->GetState().m_CellSize, 128u);
    // Rounds up to a power of two: exact powers stay, 0 stays 0, and 1025 goes on to 2048.
    struct Case
    {
        uint32_t in, out;
    } cases[] = {{0, 0}, {1, 1}, {3, 4}, {400, 512}, {1024, 1024}, {1025, 2048}};
    for (const Case& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.in), c.out) << c.in;
    // Huge stored sizes cannot overflow the roundings.
    Font* huge = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, INT32_MAX);
    EXPECT_EQ(huge->GetState().m_CellSize, 256u);
    // Size 0 resolves to the stored INT32_MAX, so this request depends on the size limit as well.
    EXPECT_TRUE(Request(*huge, "a", 0));
}

TEST_F(GlyphCache, RebuildKeepsThisFramesGlyphs)
{
    Font* font = DejaVu(48);
    FontState& s = font->GetState();
    ASSERT_TRUE(Request(*font, "abcdef", 48));
    ASSERT_TRUE(Request(*font, "ghij", 48));
    // Pretend "ghij" was drawn in an earlier frame.
    for (CharacterInfo& info : s.m_CharacterLookup)
        if (info.index >= 'g')
            info.lastUsedFrame = -5;
    const int before = g_Rebuilt;
    ASSERT_TRUE(Request(*font, Printable(), 48));
    // The printable set does not fit at the first texture size, yet the scripts hear of one
    // rebuild, however often the texture had to grow.
    EXPECT_EQ(g_Rebuilt, before + 1);
    EXPECT_GT(s.m_TexWidth * s.m_TexHeight, 256u * 256u);
    EXPECT_TRUE(s.FindCachedCharacter('a', 48, 0));
    EXPECT_TRUE(s.FindCachedCharacter('~', 48, 0));
    // Every placed rectangle of a cell stays apart from the others.
    for (size_t i = 0; i < s.m_PlacedRects.size(); ++i)
        for (size_t j = i + 1; j < s.m_PlacedRects.size(); ++j)
        {
            // Two rectangles overlap when each begins before the other ends on both axes. Touching
            // edges are allowed: one spanning 0 to 30 and one starting at 30 pass.
            const PackedRect& a = s.m_PlacedRects[i];
            const PackedRect& b = s.m_PlacedRects[j];
            EXPECT_FALSE(a.x < b.x + b.width && a.y < b.y + b.height && b.x < a.x + a.width &&
                         b.y < a.y + a.height);
        }

    // Only this frame's glyphs survive a later rebuild.
    for (CharacterInfo& info : s.m_CharacterLookup)
        info.lastUsedFrame = info.index == 'a' ? 0 : -5;
    const uint32_t area = s.m_TexWidth * s.m_TexHeight;
    // The request is for size 100, so it does not renew the records at 48; whether those survive
    // rests on the frames set just above.
    ASSERT_TRUE(Request(*font, Printable(), 100));
    EXPECT_GT(s.m_TexWidth * s.m_TexHeight, area);
    // 'a' at 48 was marked as used in frame 0 and is kept, while 'b' at 48 was marked -5 and is
    // dropped.
    EXPECT_TRUE(s.FindCachedCharacter('a', 48, 0));
    EXPECT_FALSE(s.FindCachedCharacter('b', 48, 0));
}

TEST_F(GlyphCache, OverflowAtTheDeviceLimit)
{
    // Lowered before the font is made. At size 500 only about two ems fit along a side of 1024, so
    // 95 characters cannot fit.
    GetGraphicsCaps().maxTextureSize = 1024;
    Font* font = DejaVu(16);
    FontState& s = font->GetState();
    LogCapture log;
    const int before = g_Rebuilt;
    EXPECT_FALSE(Request(*font, Printable(), 500));

    // Logged once for the whole request, not once for each character left out.
    EXPECT_EQ(log.Count("Failed to update dynamic font (TestFont) texture; all the needed characters do not fit onto a "
                        "single texture (max size 1024). Try using less text or a smaller font size."),
              1u);
    EXPECT_EQ(s.m_TexWidth, 1024u);
    EXPECT_EQ(s.m_TexHeight, 1024u);
    // A request that fails does not notify the scripts.
    EXPECT_EQ(g_Rebuilt, before);
    // The texture may still be smaller than the recorded limit: nothing is
    // placed outside it, and the next frame's request rebuilds at the limit.
    EXPECT_LT(s.m_RealWidth, 1024u);
    // Ages the records as if a frame had passed, so that the next request may drop them and start
    // over.
    for (CharacterInfo& info : s.m_CharacterLookup)
        info.lastUsedFrame = -1;
    // Fetched before the request and measured after it, so this also shows that the same texture
    // object is resized rather than replaced.
    Texture2D* texture = font->GetGlyphTexture();
    // Drops the overflow message, so the final count covers the second request alone.
    log.Clear();
    EXPECT_TRUE(Request(*font, "xyz", 16));
    EXPECT_EQ(texture->GetDataWidth(), 1024);
    EXPECT_EQ(texture->GetDataHeight(), 1024);
    // Because the uv height is negative, y is the upper bound and y plus height the lower one.
    for (const CharacterInfo& info : s.m_CharacterRects)
    {
        EXPECT_GE(info.uv.x, 0.0f);
        EXPECT_LE(info.uv.x + info.uv.width, 1.0f);
        EXPECT_LE(info.uv.y, 1.0f);
        EXPECT_GE(info.uv.y + info.uv.height, 0.0f);
    }
    EXPECT_EQ(log.Entries().size(), 0u);

    // A glyph larger than the device allows is recorded empty.
    GetGraphicsCaps().maxTextureSize = 256;
    Font* small = DejaVu(16);
    // Succeeds although the glyph cannot be stored: an empty record answers the request, with no
    // overflow reported to the caller.
    EXPECT_TRUE(Request(*small, "W", 500));
    const CharacterInfo* w = Record(*small, 'W', 500);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->advance, 0.0f);
    // The empty bitmap still gets its border, so the width is 0 + 2 texels out of 256.
    EXPECT_FLOAT_EQ(w->uv.width, 2.0f / 256.0f);
}

TEST_F(GlyphCache, NestedRebuildNotifiesScriptsOnce)
{
    Font* font = DejaVu(16);
    g_Nested = font;
    // Installed after the font is made, so the nested request comes from the rebuild under test
    // and not from the one at loading.
    SetRefreshTextMeshesHook(&RefreshThatRebuilds);
    const int before = g_Rebuilt;
    // The request at 70 rebuilds and calls the refresh hook, which requests size 90. That rebuilds
    // again and calls the hook a second time, where it does nothing.
    ASSERT_TRUE(Request(*font, Printable(), 70));
    EXPECT_GE(g_Refreshes, 2); // the nested request rebuilt too
    EXPECT_EQ(g_Rebuilt, before + 1);
    // The nested request's glyphs must still be cached once the outer request has finished.
    EXPECT_TRUE(font->GetState().FindCachedCharacter('A', 90, 0));
}

// The peer check: the bytes under each uv are FreeType's own rendering with
// the same size, transform and flags, in the CPU image and on the device.
TEST_F(GlyphCache, TextureBytesMatchFreeType)
{
    // Styles are synthetic: no installed bold or italic face is found.
    SetSystemFontQuery(&NoSystemFonts);
    // FreeType reads a memory face straight from this buffer without copying it, so the buffer has
    // to outlive the face.
    const std::vector<char> file = ReadFontFile(kDejaVuSansPath);
    Font* font = MakeDynamicFont(file, {"DejaVu Sans"}, 16);
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.data()), FT_Long(file.size()), 0,
                                 &face),
              0);
    const std::string text = Printable();
    // Requests come first and comparisons later, since a later request may rebuild the texture and
    // move glyphs already placed.
    for (int32_t size : {12, 16, 33})
        for (int32_t style = 0; style < 4; ++style)
            ASSERT_TRUE(Request(*font, text, size, style)) << size << " " << style;
    FontState& s = font->GetState();
    Texture2D* texture = font->GetGlyphTexture();
    ImageReference image = texture->GetImageReference(0, 0);
    const LastUploadGfxDevice::Upload& upload = device.last[texture->GetTextureID()];
    // Equal sizes let one offset index both the image and the upload.
    ASSERT_EQ(upload.data.size(), size_t(image.GetRowBytes()) * size_t(image.GetHeight()));
    const int tw = image.GetWidth(), th = image.GetHeight();
    int checked = 0;
    for (int32_t size : {12, 16, 33})
        for (int32_t style = 0; style < 4; ++style)
            for (char c : text)
            {
                if (c == ' ')
                    continue;
                SCOPED_TRACE(testing::Message() << size << " " << style << " '" << c << "'");
                const CharacterInfo* rec = Record(*font, c, size, style);
                ASSERT_NE(rec, nullptr);
                // 16.16 fixed point: 0x10000 is 1. Style bit 2 slants by 0x4000, a quarter of the
                // height, and bit 1 widens to 0x14000, or 1.25.
                FT_Matrix m = {0x10000, style & 2 ? 0x4000 : 0, 0, 0x10000};
                if (style & 1)
                    m.xx = 0x14000;
                FT_Set_Transform(face, &m, nullptr);
                // The size is in 1/64 points, and at 72 dpi a point is a pixel: 16 becomes 1024.
                // Width 0 means the same as the height.
                FT_Set_Char_Size(face, 0, size * 64, 72, 72);
                ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
                const FT_Bitmap& bm = face->glyph->bitmap;
                const int x0 = int(std::lround(rec->uv.x * tw)) + s.m_CharacterPadding;
                // The negative uv height leads from the lower edge to the top row; adding the
                // padding then skips the border.
                const int top = int(std::lround((rec->uv.y + rec->uv.height) * th)) + s.m_CharacterPadding;
                const int sw = rec->flipped ? int(bm.rows) : int(bm.width);
                const int sh = rec->flipped ? int(bm.width) : int(bm.rows);
                ASSERT_EQ(int(std::lround(rec->uv.width * tw)), sw + 2);
                for (int y = 0; y < sh; ++y)
                    for (int x = 0; x < sw; ++x)
                    {
                        // A turned glyph is mirrored across its diagonal. With 4 rows and 20
                        // columns it is stored 4 wide and 20 tall: texel (0, 0) takes row 3,
                        // column 19, and texel (3, 19) takes row 0, column 0.
                        const uint8_t want = rec->flipped
                                                 ? bm.buffer[size_t(int(bm.rows) - 1 - x) * size_t(bm.pitch) +
                                                             size_t(int(bm.width) - 1 - y)]
                                                 : bm.buffer[size_t(y) * size_t(bm.pitch) + size_t(x)];
                        const size_t at = size_t(top + y) * size_t(image.GetRowBytes()) + size_t(x0 + x);
                        ASSERT_EQ(image.GetImageData()[at], want) << x << "," << y;
                        ASSERT_EQ(upload.data[at], want) << x << "," << y;
                    }
                ++checked;
            }
    // 95 printable characters less the space leave 94, for 12 pairs of size and style: 1128
    // glyphs. A loop that skipped some would fail here.
    EXPECT_EQ(checked, 3 * 4 * 94);
    // The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
