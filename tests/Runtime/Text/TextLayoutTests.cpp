/*
 * Checks TextLayout directly: line breaking, alignment, markup, tabs, kerning, limits and the
 * vertex and triangle output. Lay converts a string and hands it to LayU, which sizes the vertex
 * buffer, runs Prepare and then Run, and leaves everything in a Laid for the checks. Expected
 * positions are mostly built from the font's own advances and ascent through the Advance and
 * Ascent helpers, rounded to whole pixels as the layout does by default. Character i owns vertices
 * 4 * i to 4 * i + 3, and an implicit break after the text gets a quad as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Text/TextLayout.h"
#include "tests/Runtime/Text/FontTestWorld.h"
#include "tests/support/LogCapture.h"

using namespace TextRendering;

namespace
{
std::vector<uint16_t> Utf16Of(const std::string& s)
{
    return std::vector<uint16_t>(s.begin(), s.end());
}

// One generation, its buffer and its results kept for the checks.
struct Laid
{
    // The layout is built on this buffer. The destructor body deletes the layout first, and the
    // buffer goes afterwards with the other members.
    dynamic_array<UIVertex> vertices{kMemFont};
    // Owned here. LayU assigns it without freeing an earlier one, so each generation needs its own
    // Laid, and a Laid must not be copied.
    TextLayout* layout = nullptr;
    bool fits = false;
    uint32_t errors = 0;
    Rectf rect;
    ~Laid() { delete layout; }
    float X(int v) const { return vertices[v].position[0]; }
    float Y(int v) const { return vertices[v].position[1]; }
};

class TextLayoutTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, 16);
        font->GetState().m_Descent = -4; // a stored descent, so ascent - descent differs from ascent
        // The helpers below read advances of glyphs the layouts will request.
        std::vector<uint16_t> printable;
        // Codes 32 to 126 are requested at both sizes the tests measure, 16 and 24. Advance only
        // reads cached values, so another size or character would have to be requested here first.
        for (uint16_t c = 32; c < 127; ++c)
            printable.push_back(c);
        for (int32_t size : {16, 24})
            font->GetState().RequestCharacters(printable.data(), int32_t(printable.size()), size, 0);
    }
    void Lay(Laid& out, const std::string& text, TextLayoutSettings settings = {})
    {
        std::vector<uint16_t> t = Utf16Of(text);
        LayU(out, t, settings);
    }
    void LayU(Laid& out, const std::vector<uint16_t>& t, TextLayoutSettings settings)
    {
        // Replaces whatever font the settings carry. A test that wants another font changes the
        // fixture's member instead, as the bitmap font test does.
        settings.font = font;
        out.vertices.resize_initialized(4 * t.size() + 4);
        out.layout = new TextLayout(t.data(), int32_t(t.size()), settings, out.vertices);
        out.layout->Prepare();
        out.fits = out.layout->Run(&out.errors);
        out.rect = out.layout->GetTextRect();
    }
    // Rounds halves up, so 9.5 becomes 10 and 9.4 becomes 9.
    float Advance(uint16_t c, int32_t size = 16) { return std::floor(font->GetState().GetCharacterAdvance(c, size, 0) + 0.5f); }
    // The stored ascent belongs to size 16 and is scaled in proportion, so size 24 gives one and a
    // half times as much before rounding.
    float Ascent(int32_t size = 16) { return std::floor(font->GetState().m_Ascent * size / 16.0f + 0.5f); }

    Font* font = nullptr;
};
} // namespace

TEST_F(TextLayoutTest, EmptyTextIsOneLineOfTheImplicitBreak)
{
    Laid r;
    Lay(r, "");
    ASSERT_GT(font->GetState().m_Ascent, 0.0f);
    EXPECT_TRUE(r.fits);
    ASSERT_EQ(r.layout->lines.size(), 1u);
    EXPECT_EQ(r.layout->lines[0].startCharIdx, 0);
    EXPECT_EQ(r.layout->lines[0].topY, 0.0f);
    // The implicit break has a quad and a caret even with no text, but no triangles, so nothing is
    // drawn.
    EXPECT_EQ(r.layout->GetVertexCount(), 4);
    EXPECT_EQ(r.layout->cursorPositions.size(), 1u);
    for (const auto& list : r.layout->triangles)
        EXPECT_TRUE(list.empty());
    EXPECT_EQ(r.rect.width, 0.0f);
    // The descent was set to -4, so ascent minus descent is the ascent plus 4.
    EXPECT_EQ(r.rect.height, Ascent() + 4);
}

TEST_F(TextLayoutTest, LineFeedStartsASecondLineBelowTheFirst)
{
    Laid r;
    Lay(r, "a\nb");
    EXPECT_TRUE(r.fits);
    // Two letters, the line feed and the implicit break make 4 quads.
    EXPECT_EQ(r.layout->GetVertexCount(), 16);
    ASSERT_EQ(r.layout->lines.size(), 2u);
    EXPECT_EQ(r.layout->lines[0].startCharIdx, 0);
    EXPECT_EQ(r.layout->lines[1].startCharIdx, 2);
    const float ascent = Ascent();
    const float lineHeight = std::floor(font->GetLineSpacing() + 0.5f);
    const float first = ascent;
    // The gap between lines plus the second line's own height. With an ascent of 15 and a line
    // height of 19 this is (19 - 19) + (15 + 4) = 19, so the second line's top is 15 + 19 - 15 =
    // 19.
    const float second = (lineHeight - (ascent + 4)) + (ascent - (-4));
    EXPECT_EQ(r.layout->lines[0].topY, 0.0f);
    EXPECT_EQ(r.layout->lines[1].topY, first + second - ascent);
    // Both glyphs start their line at x 0; b sits one line advance lower.
    EXPECT_EQ(r.layout->cursorPositions[0].x, 0.0f);
    EXPECT_EQ(r.layout->cursorPositions[2].x, 0.0f);
    EXPECT_EQ(r.layout->cursorPositions[2].y - r.layout->cursorPositions[0].y, second);
    // Six indices for each of the two letters; the breaks add none.
    EXPECT_EQ(r.layout->triangles[0].size(), 12u);
}

TEST_F(TextLayoutTest, WrappingBreaksAtWordsAndInsideLongOnes)
{
    {
        SCOPED_TRACE("first glyph wider than the wrap");
        Laid r;
        TextLayoutSettings s;
        s.wrapWidth = 1;
        Lay(r, "W", s);
        EXPECT_FALSE(r.fits);
        ASSERT_EQ(r.layout->lines.size(), 2u);
        EXPECT_EQ(r.layout->lines[0].startCharIdx, 0);
        // Both lines start at character 0: the glyph does not fit even at the start of a line, so
        // an empty line comes before it and the result counts as not fitting.
        EXPECT_EQ(r.layout->lines[1].startCharIdx, 0);
        EXPECT_EQ(r.layout->cursorPositions[0].x, 0.0f);
    }
    {
        SCOPED_TRACE("a space past the wrap stays, the next glyph wraps");
        Laid r;
        TextLayoutSettings s;
        // Room for both letters and half a pixel more, so the space at index 2 crosses the limit
        // and the c at index 3 is the first to wrap.
        s.wrapWidth = Advance('a') + Advance('b') + 0.5f;
        Lay(r, "ab cd", s);
        EXPECT_TRUE(r.fits);
        ASSERT_GE(r.layout->lines.size(), 2u);
        EXPECT_EQ(r.layout->lines[1].startCharIdx, 3);
        EXPECT_GT(r.layout->cursorPositions[2].x + r.layout->characterWidths[2], s.wrapWidth);
        EXPECT_EQ(r.layout->cursorPositions[3].x, 0.0f);
        EXPECT_GT(r.layout->cursorPositions[3].y, r.layout->cursorPositions[2].y);
    }
}

TEST_F(TextLayoutTest, TrailingBlanksAlignOnlyBeforeAnExplicitBreak)
{
    const float space = Advance(' ');
    ASSERT_GT(space, 0.0f);
    struct Case
    {
        const char* text;
        float wrap;
        float expectedRightOfB; // right edge of 'b' after right alignment
    };
    // Leaves one pixel after both blanks, too little for the c, so the break falls right behind
    // them.
    const float wrap = Advance('a') + Advance('b') + 2 * space + 1;
    const Case cases[] = {
        {"ab  \ncd", 0, -2 * space},
        {"ab  cd", wrap, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Laid r;
        TextLayoutSettings s;
        s.alignment = 2;
        s.wrapWidth = c.wrap;
        Lay(r, c.text, s);
        ASSERT_EQ(r.layout->lines.size(), 2u);
        // Right alignment puts the end of the counted line at x 0. Before a line feed the two
        // blanks count and push b left by their width; at a wrap they do not, and b ends at 0.
        EXPECT_EQ(r.layout->cursorPositions[1].x + r.layout->characterWidths[1], c.expectedRightOfB);
    }
}

TEST_F(TextLayoutTest, AlignmentsShiftLinesAndTheRectangle)
{
    const float w = Advance('a') + Advance('b');
    struct Case
    {
        int32_t alignment;
        float firstX, rectX, rectWidth;
    };
    // For w = 21, centring shifts by -floor(10.5 + 0.5) = -11 and right alignment by -21. Values
    // outside 0 to 2 leave the line at 0 and give a rectangle of zero width.
    const Case cases[] = {
        {0, 0, 0, w},
        {1, -std::floor(w * 0.5f + 0.5f), -std::floor(w * 0.5f + 0.5f), w},
        {2, -w, -w, w},
        {3, 0, 0, 0},
        {-7, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        Laid r;
        TextLayoutSettings s;
        s.alignment = c.alignment;
        Lay(r, "ab", s);
        EXPECT_EQ(r.layout->cursorPositions[0].x, c.firstX);
        EXPECT_EQ(r.rect.x, c.rectX);
        EXPECT_EQ(r.rect.width, c.rectWidth);
    }
}

TEST_F(TextLayoutTest, MarkupSizesAndMaterials)
{
    {
        SCOPED_TRACE("size tag 0 is the base size times the tag scale");
        Laid r;
        TextLayoutSettings s;
        s.richText = true;
        s.sizeTagScale = 1.5f;
        Lay(r, "<size=0>a</size>", s);
        // The opening tag fills characters 0 to 7, so the letter is character 8. Its size is 16 *
        // 1.5 = 24.
        EXPECT_EQ(r.layout->characterSizes[8], 24.0f);
        EXPECT_EQ(r.layout->characterSizes[0], 0.0f); // tag characters
        EXPECT_EQ(r.layout->characterWidths[8], Advance('a', 24));
    }
    {
        SCOPED_TRACE("material 9");
        LogCapture log;
        Laid r;
        TextLayoutSettings s;
        s.richText = true;
        Lay(r, "<material=9>a</material>b", s);
        EXPECT_EQ(log.Count("Only 8 materials are allowed per TextMesh."), 1u);
        // The tag with the refused material has no effect on drawing: both letters go to list 0,
        // which gives 12 indices.
        EXPECT_EQ(r.layout->GetMaterialCount(), 1);
        EXPECT_EQ(r.layout->triangles[0].size(), 12u);
    }
    {
        SCOPED_TRACE("material 3 gets its own list");
        Laid r;
        TextLayoutSettings s;
        s.richText = true;
        Lay(r, "a<material=3>b</material>", s);
        // The count is the highest index used plus one, so using 0 and 3 gives 4.
        EXPECT_EQ(r.layout->GetMaterialCount(), 4);
        EXPECT_EQ(r.layout->triangles[0].size(), 6u);
        ASSERT_EQ(r.layout->triangles[3].size(), 6u);
        // The third index of a quad is its first vertex. The tag takes characters 1 to 12, which
        // makes b character 13 and its first vertex 52.
        EXPECT_EQ(r.layout->triangles[3][2], 4 * 13); // 'b' is character 13
    }
}

TEST_F(TextLayoutTest, TooLongTextIsCut)
{
    LogCapture log;
    Laid r;
    Lay(r, std::string(16383, 'x'));
    // One character over the limit: 16382 are kept, and the implicit break brings the quads to
    // 16383, or 65532 vertices.
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    EXPECT_EQ(r.layout->GetCharacterCount(), 16382);
    EXPECT_EQ(r.layout->GetVertexCount(), 4 * 16383);
    EXPECT_EQ(r.layout->triangles[0].size(), 6u * 16382);
    // A quad's last index is its first vertex again, and the last letter is character 16381.
    EXPECT_EQ(r.layout->triangles[0].back(), 4 * 16381);
}

TEST_F(TextLayoutTest, PixelRoundingGivesWholeEdgesAndCharactersOwnTheirVertices)
{
    Laid r;
    TextLayoutSettings s;
    s.richText = true;
    s.wrapWidth = 60;
    Lay(r, "Hello\tworld, <b>bold</b> and <size=23>sized</size>\nAV Wa.", s);
    const int count = r.layout->GetCharacterCount();
    EXPECT_EQ(r.layout->GetVertexCount(), 4 * (count + 1));
    for (int v = 0; v < r.layout->GetVertexCount(); ++v)
    {
        EXPECT_EQ(r.X(v), std::floor(r.X(v))) << v;
        EXPECT_EQ(r.Y(v), std::floor(r.Y(v))) << v;
    }
    for (float w : r.layout->characterWidths)
        EXPECT_EQ(w, std::floor(w));
    for (const TextLine& line : r.layout->lines)
        EXPECT_EQ(line.topY, std::floor(line.topY));
    // Every visible quad's triangles point at its own four vertices.
    const auto& tris = r.layout->triangles[0];
    // Six indices per quad, checked by offset: the third is the first vertex, a multiple of 4, the
    // first is one above it and the fifth three above it.
    for (size_t k = 0; k < tris.size(); k += 6)
    {
        const int base = tris[k + 2];
        EXPECT_EQ(base % 4, 0);
        EXPECT_EQ(tris[k], base + 1);
        EXPECT_EQ(tris[k + 4], base + 3);
    }
    // Carets never go left within a line.
    for (size_t l = 0; l < r.layout->lines.size(); ++l)
    {
        const int from = r.layout->lines[l].startCharIdx;
        // A line ends where the next one starts, and the last line ends at the character count.
        // Comparing begins at the second character, because x goes back at each line start.
        const int to = l + 1 < r.layout->lines.size() ? r.layout->lines[l + 1].startCharIdx : count;
        for (int i = from + 1; i < to; ++i)
            EXPECT_GE(r.layout->cursorPositions[i].x, r.layout->cursorPositions[i - 1].x) << i;
    }
}

TEST_F(TextLayoutTest, KerningAppliesAcrossBlanksAndNotAfterAnImage)
{
    KerningValues& kerning = font->GetState().m_KerningValues;
    kerning.entries.push_back(KerningEntry{KerningPair{'A', 'V'}, -3});
    struct Case
    {
        const char* text;
        int vIndex;
        float kern;
    };
    // The quad tag fills characters 1 to 6, so its V is character 7. The image between the letters
    // cancels the kerning, while a space or a tab does not.
    const Case cases[] = {
        {"AV", 1, -3},
        {"A V", 2, -3},
        {"A\tV", 2, -3},
        {"A<quad>V", 7, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Laid with, without;
        TextLayoutSettings s;
        s.richText = true;
        s.tabSize = 0; // a tab is then a zero-width blank
        Lay(with, c.text, s);
        // The same text is laid out with and without the pair, so the difference in x is the
        // kerning alone. The pair is put back afterwards for the next case.
        kerning.entries.clear();
        Lay(without, c.text, s);
        kerning.entries.push_back(KerningEntry{KerningPair{'A', 'V'}, -3});
        EXPECT_EQ(with.X(4 * c.vIndex) - without.X(4 * c.vIndex), c.kern);
    }
}

TEST_F(TextLayoutTest, TabsStopOnMultiplesOfTheSpaceAdvance)
{
    // The unrounded advance is needed here, because the stop is cut to a whole number after
    // multiplying: a space of 5.3 gives 21.2 and a stop at 21, whereas rounding first would give
    // 20.
    const float space = font->GetState().GetCharacterAdvance(' ', 16, 0);
    Laid r;
    TextLayoutSettings s;
    s.tabSize = 4;
    Lay(r, "a\tb\t\tc", s);
    ASSERT_GT(space, 0.0f);
    const float stop = float(int32_t(4 * space));
    EXPECT_EQ(r.layout->cursorPositions[2].x, stop);
    // The first tab reaches stop 1, the second takes b to stop 2, and the third moves a whole stop
    // on to 3.
    EXPECT_EQ(r.layout->cursorPositions[5].x, 3 * stop);
    EXPECT_EQ(r.layout->characterWidths[1], stop - Advance('a'));
}

TEST_F(TextLayoutTest, HeightLimitDropsTheOverflowingLine)
{
    {
        Laid r;
        TextLayoutSettings s;
        s.heightLimit = Ascent() + 4 + 1; // room for one line
        Lay(r, "a\nb\nc", s);
        EXPECT_FALSE(r.fits);
        ASSERT_EQ(r.layout->lines.size(), 1u);
        // The quads are those of a, the line feed and b. Carets are kept only for the first two,
        // which belong to the line that fits.
        EXPECT_EQ(r.layout->GetVertexCount(), 4 * 3); // the quad of b, the first dropped, stays
        EXPECT_EQ(r.layout->cursorPositions.size(), 2u);
    }
    {
        Laid r;
        TextLayoutSettings s;
        s.heightLimit = Ascent() + 4 + 1;
        s.generateOutOfBounds = true;
        Lay(r, "a\nb\nc", s);
        // All lines are generated with this setting, 5 characters and the implicit break, but the
        // result still says that the text did not fit.
        EXPECT_FALSE(r.fits);
        EXPECT_EQ(r.layout->lines.size(), 3u);
        EXPECT_EQ(r.layout->GetVertexCount(), 4 * 6);
    }
}

TEST_F(TextLayoutTest, DegenerateSettingsStayFinite)
{
    struct Case
    {
        float pixelScale;
        int32_t tabSize;
        float sizeRatio;
    };
    // Zero, negative, not-a-number and huge values, each tried while the other settings stay
    // ordinary. The text mixes tabs, a space, a line feed and a wrap width, so each of these paths
    // meets the odd value.
    const Case cases[] = {
        {0, 0, 1}, {-1, 4, 1}, {NAN, 4, 1}, {1, INT32_MAX, 1}, {1, -5, 1}, {1, 4, NAN}, {1, 4, 1e30f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pixelScale);
        Laid r;
        TextLayoutSettings s;
        s.pixelScale = c.pixelScale;
        s.tabSize = c.tabSize;
        s.sizeRatio = c.sizeRatio;
        s.wrapWidth = 50;
        Lay(r, "a\tb\t c\nd e", s);
        for (int v = 0; v < r.layout->GetVertexCount(); ++v)
        {
            EXPECT_TRUE(std::isfinite(r.X(v))) << v;
            EXPECT_TRUE(std::isfinite(r.Y(v))) << v;
        }
        EXPECT_TRUE(std::isfinite(r.rect.width));
    }
}

TEST_F(TextLayoutTest, BitmapFontOverridesSetErrorFlags)
{
    // Takes the place of the font from SetUp, and LayU picks it up. Size 20 differs from the
    // font's 16 and bold is asked for, so both flags are expected together.
    font = MakeBitmapFont(16);
    Laid r;
    TextLayoutSettings s;
    s.size = 20;
    s.style = kStyleBold;
    Lay(r, "ab", s);
    EXPECT_EQ(r.errors, kSizeOverridden | kStyleOverridden);
}
