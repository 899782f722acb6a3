/*
 * Checks that ParseRichText turns markup in 16-bit text into a flat list of changes, each holding
 * the position and length of a tag, a flag word and a format. Parse runs the parser on a fresh
 * list, and ExpectChanges compares the result entry by entry with expected triples. In the flag
 * word the low bits tell what the tag sets, and 0x8000 marks a closing change. One test replays
 * the changes in text order on a TextFormatStack, which is first given a base format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Text/RichText.h"

using namespace TextRendering;

namespace
{
// Each byte becomes one code unit, so for ASCII text the expected positions and lengths can be
// counted in characters.
std::vector<uint16_t> U(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

TextFormatChangeList Parse(const std::string& text)
{
    std::vector<uint16_t> units = U(text);
    TextFormatChangeList list(kMemTempAlloc);
    ParseRichText(units.data(), int32_t(units.size()), list);
    return list;
}

struct Expected
{
    int32_t position, length, flags;
};

// A failed ASSERT leaves this helper but not the test that called it: a wrong count skips the
// entry checks, which would index past the list, and the test's next strings still run.
void ExpectChanges(const std::string& text, std::initializer_list<Expected> expected)
{
    TextFormatChangeList list = Parse(text);
    ASSERT_EQ(list.size(), expected.size()) << text;
    size_t i = 0;
    for (const Expected& e : expected)
    {
        EXPECT_EQ(list[i].position, e.position) << text << " #" << i;
        EXPECT_EQ(list[i].length, e.length) << text << " #" << i;
        EXPECT_EQ(list[i].flags, e.flags) << text << " #" << i;
        ++i;
    }
}
} // namespace

TEST(RichText, TagsBecomeChanges)
{
    // The opening tag takes units 0 to 2 and the word units 3 to 6, so the closing tag starts at
    // 7. Its flags are the 1 of the opening tag plus 0x8000.
    ExpectChanges("<b>bold</b>", {{0, 3, 1}, {7, 4, 0x8001}});
    ExpectChanges("<B>x</B>", {{0, 3, 1}, {4, 4, 0x8001}});
    ExpectChanges("a<i><b>c</b></i>", {{1, 3, 2}, {4, 3, 1}, {8, 4, 0x8001}, {12, 4, 0x8002}});
    ExpectChanges("<color=red>r</color>", {{0, 11, 4}, {12, 8, 0x8004}});
    ExpectChanges("<size=20>s</size><material=3>m</material>", {{0, 9, 8}, {10, 7, 0x8008}, {17, 12, 16}, {30, 11, 0x8010}});
    // Not tags: text as written.
    ExpectChanges("<br>a</br>", {});
    ExpectChanges("a < b > c", {});
    // A closing tag with a value does not close anything, so the opening tag stays unmatched and
    // yields no change either.
    ExpectChanges("<b>a</b=1>", {});
}

TEST(RichText, ValuesColoursAndSizes)
{
    struct Case
    {
        const char* text;
        uint8_t r, g, b, a;
    } colours[] = {
        {"<color=#ff000080>x</color>", 255, 0, 0, 128}, {"<color=#f00>x</color>", 255, 0, 0, 255},
        {"<color=#ff00>x</color>", 255, 255, 0, 0},    {"<color=RED>x</color>", 255, 0, 0, 255},
        {"<color='red'>x</color>", 255, 0, 0, 255},    {"<color=\"blue\">x</color>", 0, 0, 255, 255},
        {"<color=nonsense>x</color>", 255, 255, 255, 255}, {"<color=''>x</color>", 255, 255, 255, 255},
    };
    // Short forms double each hex digit: #f00 gives 255, 0, 0 with alpha 255, while the fourth
    // digit of #ff00 is the alpha, here 0. Names match in capitals and inside quotes, and an
    // unknown or empty value gives opaque white.
    for (const Case& c : colours)
    {
        TextFormatChangeList list = Parse(c.text);
        ASSERT_EQ(list.size(), 2u) << c.text;
        const uint8_t* got = list[0].format.color;
        EXPECT_EQ(got[0], c.r) << c.text;
        EXPECT_EQ(got[1], c.g) << c.text;
        EXPECT_EQ(got[2], c.b) << c.text;
        EXPECT_EQ(got[3], c.a) << c.text;
    }
    struct SizeCase
    {
        const char* text;
        int32_t size;
    } sizes[] = {{"<size=20>x</size>", 20}, {"<size=>x</size>", 0}, {"<size=big>x</size>", 0}, {"<size='7'>x</size>", 7}};
    // An empty or unreadable size reads as 0, yet the tag still counts, so both changes are in the
    // list.
    for (const SizeCase& c : sizes)
    {
        TextFormatChangeList list = Parse(c.text);
        ASSERT_EQ(list.size(), 2u) << c.text;
        EXPECT_EQ(list[0].format.size, c.size) << c.text;
    }
}

TEST(RichText, QuadsCloseThemselves)
{
    const std::string text = "a<quad size=20 x=0.5 y=0 width=0.5 height=1>b";
    TextFormatChangeList list = Parse(text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].position, 1);
    // The letters before and after the tag are the 2 units taken off the text's length.
    EXPECT_EQ(list[0].length, int32_t(text.size()) - 2);
    EXPECT_EQ(list[0].flags, 32 | 8);
    EXPECT_EQ(list[0].format.size, 20);
    EXPECT_EQ(list[0].format.imageRect[0], 0.5f);
    EXPECT_EQ(list[0].format.imageRect[1], 0.0f);
    EXPECT_EQ(list[0].format.imageRect[2], 0.5f);
    EXPECT_EQ(list[0].format.imageRect[3], 1.0f);
    // The closing change has no text of its own: it shares the tag's position, has length 0 and
    // repeats the tag's flags with 0x8000 added.
    EXPECT_EQ(list[1].position, 1);
    EXPECT_EQ(list[1].length, 0);
    EXPECT_EQ(list[1].flags, 0x8000 | 32 | 8);

    TextFormatChangeList coloured = Parse("<quad color=#00ff00 material=2 x=bad>");
    ASSERT_EQ(coloured.size(), 2u);
    // The tag itself gives 32, its colour 4 and its material 16. The x value adds no flag,
    // readable or not.
    EXPECT_EQ(coloured[0].flags, 32 | 4 | 16);
    EXPECT_EQ(coloured[0].format.color[1], 255);
    EXPECT_EQ(coloured[0].format.color[0], 0);
    EXPECT_EQ(coloured[0].format.materialIndex, 2);
    EXPECT_EQ(coloured[0].format.imageRect[0], 0.0f); // unreadable: default
}

TEST(RichText, BadNestingIsPlainText)
{
    // One bad tag empties the whole list. A surplus closing tag, for example, also voids the
    // correct pair before it.
    for (const char* text : {"<x=1>", "a<width=2>b", "<b>open", "</i>close", "<b><i>x</b></i>", "</quad>",
                             "<b>a</b></b>", "<color=red>a</b>"})
        EXPECT_TRUE(Parse(text).empty()) << text;
    EXPECT_EQ(Parse("<b>a</b><i>b</i>").size(), 4u);
}

TEST(RichText, FormatStackReplaysChanges)
{
    TextFormatChangeList list = Parse("<b><size=30><color=#0000ff>x</color></size></b>");
    ASSERT_EQ(list.size(), 6u);
    TextFormatStack stack;
    const uint8_t grey[4] = {9, 9, 9, 9};
    // The base style is italic, 2, so the bold change makes it 3. The size and colour changes that
    // follow must carry this style along.
    stack.Initialize(grey, 12, kFormatItalic);
    stack.Apply(list[0]);
    EXPECT_EQ(stack.Top().style, 3);
    stack.Apply(list[1]);
    EXPECT_EQ(stack.Top().size, 30);
    EXPECT_EQ(stack.Top().style, 3);
    stack.Apply(list[2]);
    EXPECT_EQ(stack.Top().color[2], 255);
    EXPECT_EQ(stack.Top().color[3], 255);
    // The closes arrive in the reverse order of the opens, and each brings back the format below
    // it until the base is on top again.
    for (int i = 3; i < 6; ++i)
        stack.Apply(list[size_t(i)]);
    EXPECT_EQ(stack.Depth(), 1u);
    EXPECT_EQ(stack.Top().size, 12);
    EXPECT_EQ(stack.Top().style, 2);
    EXPECT_EQ(stack.Top().color[0], 9);
    // More closes than opens never pop the base format.
    stack.Apply(list[5]);
    EXPECT_EQ(stack.Depth(), 1u);
}

TEST(RichText, HostileInputs)
{
    // Unterminated tags, values running to the end, wide code units.
    for (const char* text : {"<", "<b", "<color=", "<size=9999999999999999999>", "<quad", "<quad x=", "<<<>>>"})
        EXPECT_NO_FATAL_FAILURE(Parse(text)) << text;
    // An image tag the text ends inside closes itself within the text.
    TextFormatChangeList open = Parse("ab<quad size=3");
    ASSERT_EQ(open.size(), 2u);
    // Two letters and the 12 units of the tag end at 14, the length of the text.
    EXPECT_EQ(open[0].position + open[0].length, 14);
    std::vector<uint16_t> wide = {'<', 0x162, '>', 'a', '<', '/', 'b', '>'}; // 0x162 has low byte 'b'
    TextFormatChangeList list(kMemTempAlloc);
    ParseRichText(wide.data(), int32_t(wide.size()), list);
    // The unit 0x162 passes for b in the tag name, so an opening and a closing change come out.
    EXPECT_EQ(list.size(), 2u);
    // The list still holds two entries from the call before, so finding it empty shows that null
    // text clears old results, even with a length of 5.
    ParseRichText(nullptr, 5, list);
    EXPECT_TRUE(list.empty());
}
