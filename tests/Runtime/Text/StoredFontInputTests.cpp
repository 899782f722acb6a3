/*
 * Reads stored fonts from seed files through the serialization readers and checks that they can
 * serve glyphs, or fail without stopping the caller. ReadSeed picks a reader from the first byte
 * of a seed, fills a new Font from the rest, gives it a texture and wakes it; Request then asks
 * its FontState for characters. System font lookup is replaced by one that finds nothing, so
 * glyphs can come only from the stored data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/ios/SystemFonts.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// From the suite's generated paths source: the fonts fuzz target's seeds
// (fuzz/fonts/make_seeds.py, fonts made with fontTools).
extern const char* const ZZ_FONT_SEEDS;

using namespace TextRendering;

namespace
{
// Reports no match for any name, which keeps the results independent of the fonts installed on the
// machine running the tests.
bool NoSystemFonts(const char*, bool, bool, SystemFontMatch&)
{
    return false;
}

class StoredFontInput : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Installed after the base set-up, so this is the query in force when a test body starts.
        SetSystemFontQuery(&NoSystemFonts);
    }
    // A seed read as the fuzz target reads it, woken with a glyph texture.
    Font* ReadSeed(const char* name)
    {
        std::ifstream in(std::string(ZZ_FONT_SEEDS) + "/" + name, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // ASSERT macros need a function that returns void, so this one has to use EXPECT.
        EXPECT_GT(file.size(), 1u) << name;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // Byte 0 is not font data but the option byte tested below, so the stored object begins at
        // byte 1.
        bytes.assign(file.data() + 1, file.data() + file.size());
        Font* font = NewTestObject<Font>();
        MemoryCacheReader source(bytes);
        // Bit 1 of the option byte selects the reader that swaps byte order. Both branches feed
        // the same transfer, so the font's fields should come out equal either way.
        if (file[0] & 2)
        {
            SwappedStreamReadTransfer reader(kSwapEndianess);
            reader.GetCachedReader().InitRead(source, 0, bytes.size());
            font->VirtualRedirectTransfer(reader);
        }
        else
        {
            StreamReadTransfer reader(0);
            reader.GetCachedReader().InitRead(source, 0, bytes.size());
            font->VirtualRedirectTransfer(reader);
        }
        font->SetTexture(PPtr<Texture>(NewTestObject<Texture2D>()->GetInstanceID()));
        // Runs last, once the stored fields and the texture are in place. Messages about bad font
        // data are logged within ReadSeed, so a test must set up its LogCapture before calling it.
        font->AfterLoad(0);
        return font;
    }
    bool Request(Font& font, const char* text, int32_t size)
    {
        std::vector<uint16_t> units(text, text + std::strlen(text));
        return font.GetState().RequestCharacters(units.data(), int32_t(units.size()), size, 0);
    }
};
} // namespace

TEST_F(StoredFontInput, CraftedFontsReadAndServe)
{
    for (const char* seed : {"font-plain", "font-swapped"})
    {
        SCOPED_TRACE(seed);
        Font* font = ReadSeed(seed);
        FontState& s = font->GetState();
        ASSERT_EQ(s.m_FontNames.size(), 1u);
        EXPECT_STREQ(s.m_FontNames[0].c_str(), "DejaVu Sans");
        EXPECT_FLOAT_EQ(s.m_Ascent, 14.851562f);
        // The request succeeds as a whole although x has no glyph; the missing one shows only in
        // its zero advance.
        ASSERT_TRUE(Request(*font, "AgWx", 16));
        EXPECT_GT(s.GetCharacterAdvance('W', 16, 0), 0.0f);
        // Not in the subset and no installed face: an empty glyph.
        EXPECT_TRUE(s.FindCachedCharacter('x', 16, 0));
        EXPECT_EQ(s.GetCharacterAdvance('x', 16, 0), 0.0f);
    }

    Font* nameless = ReadSeed("font-no-family");
    // The unreadable family name is replaced by a placeholder, and the name Stored follows it. The
    // comparison is exact, so the spelling of the placeholder matters.
    ASSERT_EQ(nameless->GetState().m_FontNames.size(), 2u);
    EXPECT_STREQ(nameless->GetState().m_FontNames[0].c_str(), "Unreadeable font name.");
    EXPECT_STREQ(nameless->GetState().m_FontNames[1].c_str(), "Stored");
    EXPECT_TRUE(Request(*nameless, "Ag", 16));
    EXPECT_GT(nameless->GetState().GetCharacterAdvance('A', 16, 0), 0.0f);
}

TEST_F(StoredFontInput, BrokenFontsFailSoftly)
{
    LogCapture log;
    Font* junk = ReadSeed("font-junk-data");
    EXPECT_EQ(log.Count("Failed to load font from memory"), 1u);
    // With no usable face the request still returns true, and the characters get a zero advance.
    EXPECT_TRUE(Request(*junk, "abc", 16));
    EXPECT_EQ(junk->GetState().GetCharacterAdvance('a', 16, 0), 0.0f);

    Font* nan = ReadSeed("font-nan-size");
    // The font's size reads back as 0, and the request below passes 0 as its size too.
    EXPECT_EQ(nan->GetFontSize(), 0);
    EXPECT_TRUE(Request(*nan, "Ag", 0));

    Font* past = ReadSeed("font-cmap-past-glyphs");
    EXPECT_TRUE(Request(*past, "ABg", 16));

    Font* mono = ReadSeed("font-mono");
    EXPECT_TRUE(Request(*mono, "Ag", 24));
    // Drops what the earlier seeds logged, so the count below covers the next read alone.
    log.Clear();
    Font* unnamed = ReadSeed("font-no-names");
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1u);
    EXPECT_STREQ(unnamed->GetState().m_FontNames[0].c_str(), "DejaVu Sans");
}
