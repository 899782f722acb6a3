/*
 * Checks a font's stored state: lookups in the bitmap character table, the serialized form through
 * several readers and old versions, conversion of the stored size, and the defaults of a dynamic
 * font without names. Bitmap lookups are tested by filling FontState directly, then calling
 * AfterLoad before the first lookup. Old layouts go through OldFont, which ReadOld writes to bytes
 * and reads back into a Font with a type tree built from the same object. ReadOld stops short of
 * AfterLoad, so a test can inspect what the read left and then what the after-load step makes of
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace TextRendering;

namespace
{
Rectf R(float x, float y, float w, float h)
{
    return Rectf{x, y, w, h};
}

// Appends a record as a stored table would hold it, with nothing resolved. Size 0 stands for the
// font's own size: in a font of size 16 such a record is found at sizes 0 and 16 but not at 20.
void AddStored(FontState& s, int32_t index, float advance, int32_t size = 0, int32_t style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.uv = R(0.1f, 0.2f, 0.3f, 0.4f);
    info.vert = R(1, 2, 3, -4);
    info.advance = advance;
    info.size = size;
    info.style = style;
    s.m_CharacterRects.push_back(info);
}

// Serializes the whole object and returns the byte count. The tests only compare two results for
// the same font, so every field left unchanged between the calls cancels out.
size_t WrittenSize(Font& font)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(font, bytes, 0);
    return bytes.size();
}

// The stored layout of versions 1-4 (no m_Descent), plus the grid fields of
// version 3 and older.
struct OldFont
{
    // Sets both the version number written and the fields Transfer emits, so it must be assigned
    // before ReadOld. A value above 4 still gives the version 4 layout.
    int version = 4;
    std::string name = "Old";
    float lineSpacing = 10, fontSize = 16;
    PPtr<Object> material, texture;
    int32_t asciiStart = 0, spacing = 0, padding = 1, convertCase = 0;
    float tracking = 1, pixelScale = 0.1f, ascent = 12;
    dynamic_array<CharacterInfo> rects{kMemTempAlloc};
    dynamic_array<char> data{kMemTempAlloc};
    bool grid = false;
    int32_t columns = 0, rows = 0;
    uint32_t defaultStyle = 0;
    int32_t renderingMode = 0;

    // Same type name as the real class, so the tree built from this struct describes a Font.
    static const char* GetTypeString() { return "Font"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(lineSpacing, "m_LineSpacing");
        t.Transfer(material, "m_DefaultMaterial");
        t.Transfer(fontSize, "m_FontSize");
        t.Transfer(texture, "m_Texture");
        t.Transfer(asciiStart, "m_AsciiStartOffset");
        t.Transfer(tracking, "m_Tracking");
        t.Transfer(spacing, "m_CharacterSpacing");
        t.Transfer(padding, "m_CharacterPadding");
        t.Transfer(convertCase, "m_ConvertCase");
        t.Transfer(rects, "m_CharacterRects");
        t.Transfer(pixelScale, "m_PixelScale");
        if (version <= 3)
        {
            t.Transfer(grid, "m_GridFont");
            // The bool takes a single byte, so the stream is padded before the 32-bit counts that
            // follow. The char array m_FontData is followed by an Align for the same reason.
            t.Align();
            t.Transfer(columns, "m_FontCountX");
            t.Transfer(rows, "m_FontCountY");
        }
        t.Transfer(data, "m_FontData");
        t.Align();
        t.Transfer(ascent, "m_Ascent");
        t.Transfer(defaultStyle, "m_DefaultStyle");
        t.Transfer(renderingMode, "m_FontRenderingMode");
    }
};

// Writes the old layout to memory, then loads it into the font through the converting reader.
// AfterLoad is left to the caller.
void ReadOld(OldFont& old, Font& font)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "Font");
    // The writer is buffered: this must run before bytes.size() is taken below, or the reader
    // would get a short stream.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree has to come from this very object, because its version decides whether the grid
    // fields are in the stream. A tree for another version would describe the wrong offsets.
    BuildTypeTreeOf(old, "Font", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    font.VirtualRedirectTransfer(transfer);
}
} // namespace

// TEST_F takes the suite name from the fixture class, so the alias gives these tests their own
// suite on the shared fixture.
typedef FontTest FontAsset;

TEST_F(FontAsset, BitmapTableLookups)
{
    Font* font = MakeBitmapFont(16);
    FontState& s = font->GetState();
    AddStored(s, 'A', 7);
    AddStored(s, 'B', 8, 16, 0);
    font->AfterLoad(1);
    struct Case
    {
        // The flags report what was asked for explicitly and differs from the font's own size or
        // style, whether or not a record is found. A style can be overridden and still match, as
        // for 'A' with style 1, but a size cannot: 'A' at 20 fails in a font of size 16.
        int32_t code, size, style;
        bool found;
        uint32_t flags;
    } cases[] = {
        {'A', 0, 0, true, 0},   {'A', 16, 0, true, 0},  {'A', 20, 0, false, kSizeOverridden},
        {'A', 0, 1, true, kStyleOverridden}, {'B', 800, 3, false, kSizeOverridden | kStyleOverridden},
        {'C', 0, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t flags = 0;
        EXPECT_EQ(s.FindCachedCharacter(c.code, c.size, c.style, &flags), c.found) << c.code << " " << c.size;
        EXPECT_EQ(flags, c.flags) << c.code << " " << c.size;
    }
    s.m_Tracking = 2;
    // Tracking multiplies the stored advance: 7 * 2 = 14. A missing character advances by 0.
    EXPECT_EQ(s.GetCharacterAdvance('A', 0, 0), 14.0f);
    EXPECT_EQ(s.GetCharacterAdvance('Z', 0, 0), 0.0f);
    Rectf uv, vert;
    // Starts as true so that the check below proves the call writes it even when the character is
    // missing.
    bool flipped = true;
    s.GetCharacterRects('Z', 0, 0, uv, vert, flipped);
    EXPECT_EQ(uv, Rectf());
    EXPECT_FALSE(flipped);
    EXPECT_TRUE(s.HasCharacter('A'));
    EXPECT_FALSE(s.HasCharacter(' '));

    // A bitmap font of size 0 finds its records at every size.
    Font* any = MakeBitmapFont(0);
    AddStored(any->GetState(), 'x', 1);
    any->AfterLoad(1);
    EXPECT_TRUE(any->GetState().FindCachedCharacter('x', 20, 0));
    EXPECT_TRUE(any->GetState().FindCachedCharacter('x', 900, 0));
}

TEST_F(FontAsset, CaseConversionAndStoredIndexes)
{
    Font* font = MakeBitmapFont(16);
    FontState& s = font->GetState();
    // In this mode codes are lowered before the search, so the single record 'a' serves both 'A'
    // and 'a'.
    s.m_ConvertCase = 2;
    AddStored(s, 'a', 5);
    for (int i = 0; i < 6; ++i)
        AddStored(s, 1000 + i, 1);
    AddStored(s, -1, 9); // position 7
    font->AfterLoad(1);
    EXPECT_TRUE(s.FindCachedCharacter('A', 0, 0));
    EXPECT_TRUE(s.FindCachedCharacter('a', 0, 0));
    // Only the low byte of the code survives the conversion: 0x141 becomes 0x41, which is 'A', and
    // is then lowered to 'a'.
    EXPECT_TRUE(s.FindCachedCharacter(0x141, 0, 0));
    // The byte is taken as signed, 233 - 256 = -23, and the start offset is subtracted afterwards:
    // -23 - 3 = -26 below.
    EXPECT_EQ(s.CharacterToTableIndex(0xE9), -23);
    s.m_AsciiStartOffset = 3;
    EXPECT_EQ(s.CharacterToTableIndex(0xE9), -26);
    s.m_AsciiStartOffset = 0;
    s.m_ConvertCase = 0;
    // The record stored with index -1 has taken its position, 7, as its index, and its size 0 has
    // become the font's size 16. Conversion is off here, so the code 7 is searched for as it is.
    EXPECT_TRUE(s.FindCachedCharacter(7, 0, 0));
    EXPECT_EQ(s.GetCharacterAdvance(7, 0, 0), 9.0f);
    EXPECT_EQ(s.m_CharacterRects[7].index, 7);
    EXPECT_EQ(s.m_CharacterRects[7].size, 16);

    // Styles sort descending: bold before normal; equal keys keep the first.
    CharacterInfo normal, bold;
    normal.index = bold.index = 5;
    bold.style = 1;
    EXPECT_TRUE(CharacterKeyLess(bold, normal));
    EXPECT_FALSE(CharacterKeyLess(normal, bold));
    CharacterInfo high;
    high.index = -1; // unsigned: after every other index
    EXPECT_TRUE(CharacterKeyLess(normal, high));
}

TEST_F(FontAsset, StoredFormRoundTripsThroughEveryReader)
{
    Font* fallback = MakeBitmapFont(10);
    Font* font = MakeBitmapFont(16);
    font->SetName("Rounds");
    font->SetLineSpacing(18.5f);
    FontState& s = font->GetState();
    s.m_AsciiStartOffset = 32;
    s.m_Tracking = 1.5f;
    s.m_CharacterSpacing = 2;
    s.m_CharacterPadding = 3;
    AddStored(s, 1, 4);
    AddStored(s, 2, 5);
    AddStored(s, 3, 6);
    s.m_KerningValues.entries.push_back(KerningEntry{KerningPair{'A', 'V'}, -1.5f});
    s.m_KerningValues.entries.push_back(KerningEntry{KerningPair{'T', 'o'}, -0.5f});
    s.m_PixelScale = 0.25f;
    const char data[] = {1, 2, 3, 4, 5};
    s.m_FontData.assign(data, data + 5);
    s.m_Ascent = 11;
    s.m_Descent = -3;
    s.m_DefaultStyle = 2;
    s.m_FontNames.push_back(CoreString("One"));
    s.m_FontNames.push_back(CoreString("Two Bold"));
    s.m_FallbackFonts.push_back(PPtr<Font>(fallback->GetInstanceID()));
    s.m_FontRenderingMode = 1;
    // Runs on the copy each reader produced. An ASSERT in it leaves only the callback, not the
    // test.
    ExpectObjectRoundTrips<Font>(*font, [&](Font& copy, RoundTripReader) {
        const FontState& c = copy.GetState();
        EXPECT_EQ(copy.GetFontSize(), 16);
        EXPECT_EQ(copy.GetLineSpacing(), 18.5f);
        EXPECT_EQ(c.m_CharacterRects.size(), 3u);
        EXPECT_EQ(c.m_CharacterRects[2].advance, 6.0f);
        EXPECT_EQ(c.m_CharacterRects[1].vert, R(1, 2, 3, -4));
        ASSERT_EQ(c.m_KerningValues.size(), 2u);
        EXPECT_EQ(c.m_KerningValues.entries[0].first.second, 'V');
        EXPECT_EQ(c.m_KerningValues.entries[1].second, -0.5f);
        EXPECT_EQ(c.m_FontData.size(), 5u);
        EXPECT_EQ(c.m_Descent, -3.0f);
        ASSERT_EQ(c.m_FontNames.size(), 2u);
        EXPECT_STREQ(c.m_FontNames[1].c_str(), "Two Bold");
        ASSERT_EQ(c.m_FallbackFonts.size(), 1u);
        EXPECT_EQ(c.m_FallbackFonts[0].GetInstanceID(), fallback->GetInstanceID());
        EXPECT_EQ(c.m_FontRenderingMode, 1);
    });

    // A stored CharacterInfo takes 44 bytes.
    const size_t three = WrittenSize(*font);
    // Dropping two of the three records must shrink the output by 88 bytes; no other field
    // changes.
    s.m_CharacterRects.resize_initialized(1);
    EXPECT_EQ(three - WrittenSize(*font), 2u * 44u);

    // A dynamic font stores no character table, even with glyphs cached.
    s.m_ConvertCase = kDynamicFont;
    AddStored(s, 9, 9);
    const size_t dynamicSize = WrittenSize(*font);
    s.m_CharacterRects.clear();
    EXPECT_EQ(WrittenSize(*font), dynamicSize);
    // Exactly the 132 bytes of three records are gone, so the table's length is still written and
    // the layout stays the same.
    EXPECT_EQ(dynamicSize + 3 * 44, three);
}

TEST_F(FontAsset, OlderVersionsConvert)
{
    {
        OldFont old;
        old.version = 4;
        Font* font = NewTestObject<Font>();
        ReadOld(old, *font);
        EXPECT_EQ(font->GetLineSpacing(), 10.0f);
        // The old layout has no descent, so it is derived as ascent minus line spacing: 12 - 10 =
        // 2.
        EXPECT_EQ(font->GetState().m_Descent, 12.0f - 10.0f);
    }
    {
        OldFont old;
        old.version = 1;
        Font* font = NewTestObject<Font>();
        ReadOld(old, *font);
        // Version 1 raises the stored line spacing of 10 to 11. The descent is derived from the
        // raised value, 12 - 11 = 1, so the order of the two conversions matters.
        EXPECT_EQ(font->GetLineSpacing(), 11.0f);
        EXPECT_EQ(font->GetState().m_Descent, 12.0f - 11.0f);
    }
    {
        // A 2 x 2 grid font: one record per cell, scaled by the after-load
        // (no texture: scale 1 / -(-2)... the pixel scale becomes 1).
        OldFont old;
        old.version = 3;
        old.grid = true;
        old.columns = 2;
        old.rows = 2;
        Font* font = NewTestObject<Font>();
        ReadOld(old, *font);
        const FontState& s = font->GetState();
        ASSERT_EQ(s.m_CharacterRects.size(), 4u);
        // The read replaces the stored 0.1 with a negative scale, which AfterLoad then resolves to
        // 1. This check has to come before that call.
        EXPECT_EQ(s.m_PixelScale, -2.0f);
        // Cell 3 is column 1, row 1. Rows count from the top while v grows upwards, so x = 1/2 and
        // y = 1 - 2/2 = 0.
        EXPECT_EQ(s.m_CharacterRects[3].uv, R(0.5f, 0.0f, 0.5f, 0.5f));
        font->AfterLoad(1);
        EXPECT_EQ(s.m_PixelScale, 1.0f);
        EXPECT_TRUE(font->GetState().FindCachedCharacter(3, 0, 0));
    }
}

TEST_F(FontAsset, StoredSizeIsTruncatedAndClamped)
{
    // Fractions are cut towards zero, NaN gives 0 and values out of range stop at the nearest
    // int32 limit. A bare cast from float would be undefined for the last four cases.
    struct Case
    {
        float stored;
        int32_t size;
    } cases[] = {{16.9f, 16},
                 {-3.7f, -3},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1e20f, INT32_MAX},
                 {-1e20f, INT32_MIN},
                 {std::numeric_limits<float>::infinity(), INT32_MAX}};
    for (const Case& c : cases)
        EXPECT_EQ(FontSizeFromStored(c.stored), c.size) << c.stored;

    OldFont old;
    // NaN also has to survive the full read path, not just the helper tested above.
    old.version = 5;
    old.fontSize = std::numeric_limits<float>::quiet_NaN();
    Font* font = NewTestObject<Font>();
    ReadOld(old, *font);
    EXPECT_EQ(font->GetFontSize(), 0);
}

TEST_F(FontAsset, DynamicFontWithoutNamesGetsArial)
{
    // Has to exist before the font is made, since the message is logged while the font loads.
    LogCapture log;
    Font* font = MakeDynamicFont({}, {});
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1u);
    ASSERT_EQ(font->GetState().m_FontNames.size(), 1u);
    EXPECT_STREQ(font->GetState().m_FontNames[0].c_str(), "Arial");
    // Any code from 32 counts as present, no face consulted.
    EXPECT_TRUE(font->GetState().HasCharacter(32));
    EXPECT_TRUE(font->GetState().HasCharacter(0x4E00));
    EXPECT_FALSE(font->GetState().HasCharacter(31));
}
