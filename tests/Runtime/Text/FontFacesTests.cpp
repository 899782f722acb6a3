/*
 * Checks how dynamic fonts find and use FreeType faces: from embedded data, from installed files
 * by name, from fallback fonts and from the built-in font. The fixture replaces the platform's
 * font query with a fixed table that counts every question, so tests can prove both which keys
 * were asked and that none was asked twice. Glyphs are requested through Rasterize, whose preset
 * outputs show when a call wrote nothing. The exact counts of scanned files and questions need
 * each test to start with empty shared font state.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Text/FontFaces.h"
#include "platform/ios/SystemFonts.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "tests/support/LogCapture.h"

using namespace TextRendering;

namespace
{
// A platform font query over a fixed table, counting every question.
struct FakeFonts
{
    struct Answer
    {
        // The family may differ from the name asked for, which is how a test sets up an alias such
        // as "Alias Sans" answered with DejaVu Sans.
        std::string family, path;
        bool bold = false, italic = false;
    };
    std::map<std::string, Answer> byFamily;
    // Keyed by family and style bits, bold 1 and italic 2, so bold italic is 3.
    std::map<std::pair<std::string, int>, int> asked;
};
// The query hook is a plain function pointer and cannot carry the fixture, so FakeQuery reaches
// the table through this global.
FakeFonts* g_Fake = nullptr;

bool FakeQuery(const char* family, bool bold, bool italic, SystemFontMatch& match)
{
    // Counted before the lookup, so questions that find no font are recorded too.
    ++g_Fake->asked[{family, (bold ? 1 : 0) | (italic ? 2 : 0)}];
    auto it = g_Fake->byFamily.find(family);
    if (it == g_Fake->byFamily.end())
        return false;
    match.familyName = it->second.family;
    match.filePath = it->second.path;
    match.bold = it->second.bold;
    match.italic = it->second.italic;
    return true;
}

// A list holding only its null terminator. Names such as "Arial" and "LastResort" are still asked
// for in the fallback test, so they do not come from this hook.
const char* const* NoFallbacks()
{
    static const char* const kNone[] = {nullptr};
    return kNone;
}

class FontFaces : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // FakeQuery uses the pointer without a check, so it is set before the hook is installed.
        // The table is a fixture member, so the counts start empty in each test.
        g_Fake = &fake;
        SetSystemFontQuery(&FakeQuery);
        SetFallbackFontNamesQuery(&NoFallbacks);
    }
    void TearDown() override
    {
        g_Fake = nullptr;
        FontTest::TearDown();
    }

    struct Glyph
    {
        const uint8_t* bitmap = nullptr;
        uint32_t width = 0, height = 0;
        int32_t pitch = 0;
        Rectf vert;
        // A value no real glyph here would have: reading -1 after a call means the outputs were
        // left alone.
        float advance = -1;
    };
    Glyph Rasterize(Font& font, int32_t code, int32_t size, int32_t style)
    {
        Glyph g;
        g.bitmap = font.GetState().RasterizeGlyph(g.width, g.height, g.pitch, g.vert, g.advance, code, size, style,
                                                  1.0f);
        return g;
    }

    FakeFonts fake;
};
Font* g_Builtin = nullptr;
// Returns null while g_Builtin is null, which stands for having no built-in font.
Font* BuiltinForTest()
{
    return g_Builtin;
}
} // namespace

TEST_F(FontFaces, EmbeddedFacesAndTheirMetrics)
{
    ASSERT_TRUE(IsFreeTypeAvailable());
    Font* font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"Stored Name"});
    const FontState& s = font->GetState();
    EXPECT_FLOAT_EQ(s.m_Ascent, 14.851562f);
    EXPECT_FLOAT_EQ(font->GetLineSpacing(), 18.625f);
    // The face's family goes first when the stored first name differs.
    ASSERT_EQ(s.m_FontNames.size(), 2u);
    EXPECT_STREQ(s.m_FontNames[0].c_str(), "DejaVu Sans");
    // The face is filed under the family read from the data, not under "Stored Name".
    EXPECT_EQ(s.m_FaceCache.count(FontFaceKey{"DejaVu Sans", 0}), 1u);
    EXPECT_EQ(s.m_FaceCache.size(), 1u);

    // A bold face: under (family, 1) and, as a second face, (family, 0).
    Font* bold = MakeDynamicFont(ReadFontFile(kDejaVuSansBoldPath), {"DejaVu Sans"});
    const FontState& b = bold->GetState();
    ASSERT_EQ(b.m_FaceCache.size(), 2u);
    FontFace boldFace = b.m_FaceCache.at(FontFaceKey{"DejaVu Sans", 1});
    FontFace regularSlot = b.m_FaceCache.at(FontFaceKey{"DejaVu Sans", 0});
    EXPECT_NE(boldFace, nullptr);
    EXPECT_NE(regularSlot, nullptr);
    // The two keys must hold separate faces, not one handle shared by both.
    EXPECT_NE(boldFace, regularSlot);
    EXPECT_EQ(b.m_FontNames.size(), 1u); // the first name is the family already
    // Embedded data was enough for both fonts, so the platform was not asked at all.
    EXPECT_TRUE(fake.asked.empty());
}

TEST_F(FontFaces, UnreadableDataAndNamesThatStillServe)
{
    LogCapture log;
    fake.byFamily["DejaVu Sans"] = {"DejaVu Sans", kDejaVuSansPath};
    // Long enough to be tried as a font, but with no valid header.
    std::vector<char> junk(300, 'x');
    Font* font = MakeDynamicFont(junk, {"DejaVu Sans"});
    EXPECT_EQ(log.Count("Failed to load font from memory"), 1u);
    // Metrics and glyphs come from the installed face of the name.
    EXPECT_FLOAT_EQ(font->GetState().m_Ascent, 14.851562f);
    Glyph a = Rasterize(*font, 'a', 16, 0);
    EXPECT_NE(a.bitmap, nullptr);
    EXPECT_GT(a.advance, 0);

    for (size_t cut : {size_t(0), size_t(12), size_t(4000)})
    {
        log.Clear();
        std::vector<char> truncated = ReadFontFile(kDejaVuSansPath);
        truncated.resize(cut);
        MakeDynamicFont(truncated, {"DejaVu Sans"});
        // Empty data means there is nothing to load, so no error is logged and the name alone is
        // used. The 12 and 4000 byte pieces are tried and fail once each; the log is cleared in
        // every round to keep the counts apart.
        EXPECT_EQ(log.Count("Failed to load font from memory"), cut == 0 ? 0u : 1u) << cut;
    }
}

TEST_F(FontFaces, StyleWordsFold)
{
    // Each style word is removed together with the space before it, and its bit is added to the
    // style passed in: "DejaVu Sans Italic" with style 1 gives 1 | 2 = 3. In "Ari Boldly" the cut
    // leaves "Ari" and "ly", joined as "Arily".
    struct Case
    {
        const char* name;
        int32_t style;
        const char* folded;
        int32_t foldedStyle;
    } cases[] = {
        {"DejaVu Sans Bold Italic", 0, "DejaVu Sans", 3},
        {"DejaVu Sans Italic", 1, "DejaVu Sans", 3},
        {"DejaVu Sans Bold", 0, "DejaVu Sans", 1},
        {"Ari Boldly", 0, "Arily", 1},      // plain substring search
        {"Bold Face", 0, "Bold Face", 0},   // no space before it
        {" Bold", 0, "", 1},
        {"A Italic Bold", 0, "A", 3},
    };
    for (const Case& c : cases)
    {
        FontFaceKey key = FoldStyleWords(c.name, c.style);
        EXPECT_EQ(key.name, c.folded) << c.name;
        EXPECT_EQ(key.style, c.foldedStyle) << c.name;
    }

    // After (name, style) fails, the folded key finds the installed face.
    fake.byFamily["DejaVu Sans"] = {"DejaVu Sans", kDejaVuSansPath};
    Font* font = MakeDynamicFont({}, {"DejaVu Sans Bold Italic"});
    EXPECT_NE(Rasterize(*font, 'a', 16, 0).bitmap, nullptr);
    // The extra parentheses keep the macro from splitting at the comma inside the braces. A key
    // that was never asked would read as 0 and fail.
    EXPECT_EQ((fake.asked[{"DejaVu Sans Bold Italic", 0}]), 1);
    EXPECT_EQ((fake.asked[{"DejaVu Sans", 3}]), 1);
}

TEST_F(FontFaces, SyntheticStylesAndRenderingModes)
{
    Font* font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath));
    Glyph regular = Rasterize(*font, 'H', 32, 0);
    Glyph bold = Rasterize(*font, 'H', 32, kStyleBold);
    Glyph italic = Rasterize(*font, 'H', 32, kStyleItalic);
    ASSERT_NE(regular.bitmap, nullptr);
    // Synthetic bold widens the bitmap but keeps the advance, so text layout does not shift
    // between styles.
    EXPECT_EQ(bold.advance, regular.advance);
    EXPECT_GT(bold.width, regular.width);
    EXPECT_GT(italic.width, regular.width);
    // Synthetic italic slants the outline sideways: wider, but no taller.
    EXPECT_EQ(italic.height, regular.height);

    // A face that is bold already is not widened.
    Font* boldFont = MakeDynamicFont(ReadFontFile(kDejaVuSansBoldPath), {"DejaVu Sans"});
    Glyph natural = Rasterize(*boldFont, 'H', 32, kStyleBold);
    Glyph plain = Rasterize(*boldFont, 'H', 32, 0);
    // Both requests land on bold faces, so equal widths show that no second emboldening was
    // applied.
    EXPECT_EQ(natural.width, plain.width);

    font->GetState().m_FontRenderingMode = 2;
    Glyph mono = Rasterize(*font, 'a', 24, 0);
    ASSERT_NE(mono.bitmap, nullptr);
    // Guards against an entirely blank bitmap, which would pass the check for 0 or 255.
    bool some = false;
    for (uint32_t y = 0; y < mono.height; ++y)
        for (uint32_t x = 0; x < mono.width; ++x)
        {
            // Rows are pitch bytes apart, which can be more than width. The cast relies on a pitch
            // that is not negative.
            const uint8_t v = mono.bitmap[y * uint32_t(mono.pitch) + x];
            EXPECT_TRUE(v == 0 || v == 255) << int(v);
            some |= v == 255;
        }
    EXPECT_TRUE(some);

    LogCapture log;
    font->GetState().m_FontRenderingMode = 7;
    Glyph unknown = Rasterize(*font, 'a', 24, 0);
    // An unknown mode is reported but still produces a bitmap.
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 1u);
    EXPECT_NE(unknown.bitmap, nullptr);

    // No glyph, or sizes FreeType cannot take: nothing, outputs untouched.
    font->GetState().m_FontRenderingMode = 0;
    EXPECT_EQ(Rasterize(*font, 0x10FFFD, 16, 0).advance, -1.0f);
    EXPECT_EQ(font->GetState().RasterizeGlyph(unknown.width, unknown.height, unknown.pitch, unknown.vert,
                                              unknown.advance, 'a', 16, 0, std::numeric_limits<float>::quiet_NaN()),
              nullptr);
}

TEST_F(FontFaces, MissingCharactersComeFromFallbacksThenTheBuiltinFont)
{
    // The first listed face lacks the character; the second name is not
    // installed but a fallback font's cache holds a face under it.
    fake.byFamily["Arial"] = {"Liberation Sans", kLiberationSansPath};
    Font* other = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"});
    Font* font = MakeDynamicFont(ReadFontFile(kLiberationSansPath), {"Liberation Sans", "DejaVu Sans"});
    font->GetState().m_FallbackFonts.push_back(PPtr<Font>(other->GetInstanceID()));
    const int32_t kArrowCode = 0x21D2; // in DejaVu Sans, not in Liberation Sans
    Glyph arrow = Rasterize(*font, kArrowCode, 16, 0);
    EXPECT_NE(arrow.bitmap, nullptr);

    // Without the fallback font: the system fallback names (Arial is Liberation
    // Sans through an alias here), then the built-in font.
    font->GetState().m_FallbackFonts.clear();
    // The same request now fails, so the earlier glyph came from the fallback font's face and that
    // face was not kept in this font's own cache.
    EXPECT_EQ(Rasterize(*font, kArrowCode, 16, 0).bitmap, nullptr);
    EXPECT_EQ((fake.asked[{"Arial", 0}]), 1);
    EXPECT_EQ((fake.asked[{"LastResort", 0}]), 1);
    std::string path;
    int32_t faceIndex = -1;
    // The index keeps the name that was asked for, "Arial", although the family in the file is
    // Liberation Sans.
    ASSERT_TRUE(GetSystemFontIndexEntry(FontFaceKey{"Arial", 0}, path, faceIndex));
    EXPECT_EQ(path, kLiberationSansPath);
    g_Builtin = other;
    // Last resort in the chain: this font's cache has a DejaVu Sans face with the arrow, so the
    // request that just failed succeeds.
    SetBuiltinFontProvider(&BuiltinForTest);
    EXPECT_NE(Rasterize(*font, kArrowCode, 16, 0).bitmap, nullptr);
    // The global outlives the test's font, so it must not keep pointing at it.
    g_Builtin = nullptr;
}

TEST_F(FontFaces, EachFileIsScannedOnceAndEachKeyAskedOnce)
{
    fake.byFamily["DejaVu Sans"] = {"DejaVu Sans", kDejaVuSansPath};
    fake.byFamily["Alias Sans"] = {"DejaVu Sans", kDejaVuSansPath};
    // New fonts are made in each round, so later rounds can only stay silent if answers, including
    // failed ones, are remembered outside the single font.
    for (int i = 0; i < 3; ++i)
    {
        Font* a = MakeDynamicFont({}, {"DejaVu Sans"});
        Font* b = MakeDynamicFont({}, {"Alias Sans", "Nothing"});
        EXPECT_NE(Rasterize(*a, 'a', 16, 0).bitmap, nullptr);
        EXPECT_NE(Rasterize(*b, 'b', 16, 0).bitmap, nullptr);
        // No face has this character, so the search runs through the whole name list with style 1
        // and reaches "Nothing" as well.
        EXPECT_EQ(Rasterize(*b, 0x10FFFD, 16, 1).bitmap, nullptr);
    }
    // Both names lead to the same path, which is opened for scanning once.
    EXPECT_EQ(GetScannedFontFileCount(), 1);
    for (const auto& entry : fake.asked)
        EXPECT_EQ(entry.second, 1) << entry.first.first << " " << entry.first.second;
    // Shows that the loop above really covered these keys. count() is used because operator[]
    // would insert a missing key.
    EXPECT_EQ((fake.asked.count({"Alias Sans", 0})), 1u);
    EXPECT_EQ((fake.asked.count({"Nothing", 1})), 1u);
}

TEST_F(FontFaces, ReadingAgainClosesFacesOfTheOldData)
{
    Font* font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"});
    ASSERT_EQ(font->GetState().m_FaceCache.size(), 1u);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*font, bytes, 0);
    // The read replaces m_FontData, which the open face points into.
    ReadObjectFromBuffer(*font, bytes, 0);
    // The faces must be closed by the read itself: their memory is gone once m_FontData is
    // replaced.
    EXPECT_TRUE(font->GetState().m_FaceCache.empty());
    // AfterLoad opens the face again from the new data, so it has to run before the next glyph is
    // requested.
    font->AfterLoad(0);
    ASSERT_EQ(font->GetState().m_FaceCache.size(), 1u);
    Glyph a = Rasterize(*font, 'a', 16, 0);
    EXPECT_NE(a.bitmap, nullptr);

    // A file that is no font registers nothing and is not retried.
    ScanFontFile("/etc/hostname");
    ScanFontFile("/nonexistent/font.ttf");
    // Both paths count as scanned though neither yields a face. The embedded font adds nothing, as
    // it was never read through a scan.
    EXPECT_EQ(GetScannedFontFileCount(), 2);
}
