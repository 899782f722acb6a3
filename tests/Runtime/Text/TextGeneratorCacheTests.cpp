/*
 * Checks PopulateTextGenerator, which lays out a request and leaves characters, vertices, lines,
 * extents and best-fit results in a TextGeneratorCache. The fixture's Populate helper completes a
 * request with text and font and runs it on a cache shared by all calls within one test. A
 * separate table test covers ComputeAnchorOffset, the arithmetic that places the text block
 * relative to the pivot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Text/TextGeneratorCache.h"
#include "tests/Runtime/Text/FontTestWorld.h"

using namespace TextRendering;

namespace
{
class TextGeneratorPopulate : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        font = MakeDynamicFont(ReadFontFile(kDejaVuSansPath), {"DejaVu Sans"}, 16);
    }
    // The request is taken by value, so the caller's copy keeps its null text and font and can be
    // changed and passed again. The units live in a member, so q.text stays valid after the call,
    // until the next Populate. The byte count equals the unit count for ASCII alone.
    bool Populate(const std::string& s, TextGenerationRequest q, uint32_t* errors = nullptr)
    {
        units.assign(s.begin(), s.end());
        q.text = units.data();
        q.length = int32_t(units.size());
        q.utf8Length = int32_t(s.size());
        if (q.font == nullptr)
            q.font = font;
        return PopulateTextGenerator(cache, q, errors);
    }

    Font* font = nullptr;
    std::vector<uint16_t> units;
    TextGeneratorCache cache;
};
} // namespace

TEST_F(TextGeneratorPopulate, BestFitSearchesBetweenTheLimits)
{
    TextGenerationRequest q;
    q.bestFit = true;
    q.minSize = 10;
    q.maxSize = 40;
    q.fontSize = 14;
    q.extentsWidth = 1000;
    q.extentsHeight = 1000;
    ASSERT_TRUE(Populate("Fit", q));
    ASSERT_GE(cache.trialSizes.size(), 2u);
    EXPECT_EQ(cache.trialSizes[0], 14);
    // The asked size 14 fits, so the next trial is halfway to the maximum: (14 + 40) / 2 = 27.
    EXPECT_EQ(cache.trialSizes[1], 27);
    EXPECT_EQ(cache.bestFitSize, 40); // everything fits in a big box

    // A box too small for anything ends at the minimum, fitted or not.
    q.extentsWidth = 2;
    q.extentsHeight = 2;
    ASSERT_TRUE(Populate("Fit", q));
    EXPECT_EQ(cache.bestFitSize, 10);

    // Both overflows: no best fit, one trial at the asked size.
    q.verticalOverflow = q.horizontalOverflow = 1;
    ASSERT_TRUE(Populate("Fit", q));
    EXPECT_EQ(cache.trialSizes.size(), 1u);
    EXPECT_EQ(cache.bestFitSize, 14);
}

TEST_F(TextGeneratorPopulate, PlacementCountsAndErrors)
{
    TextGenerationRequest q;
    q.anchor = 4;
    q.pivotX = q.pivotY = 0.5f;
    q.extentsWidth = 200;
    q.extentsHeight = 100;
    ASSERT_TRUE(Populate("abcd", q));
    // Four letters and the implicit end make 5 characters, with 4 vertices each.
    EXPECT_EQ(cache.characters.size(), 5u);
    EXPECT_EQ(cache.vertices.size(), 20u);
    EXPECT_EQ(cache.vertexCount, 20);
    EXPECT_EQ(cache.lines.size(), 1u);
    // Centred on the origin, y up: the block straddles 0 both ways.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Vertices 0 to 15 belong to the four letters; the last four, of the implicit end, are left
    // out of the bounds.
    for (int v = 0; v < 16; ++v)
    {
        minX = std::min(minX, cache.vertices[v].position[0]);
        maxX = std::max(maxX, cache.vertices[v].position[0]);
        minY = std::min(minY, cache.vertices[v].position[1]);
        maxY = std::max(maxY, cache.vertices[v].position[1]);
    }
    EXPECT_LT(minX, 0.0f);
    EXPECT_GT(maxX, 0.0f);
    // The sum is twice the distance of the block's centre from 0, so a limit of 3 lets the centre
    // lie 1.5 units off.
    EXPECT_LE(std::fabs(minX + maxX), 3.0f);
    EXPECT_LT(minY, 0.0f);
    EXPECT_GT(maxY, 0.0f);

    // Starts at a value that is not expected, so the check fails if the call leaves it unwritten.
    uint32_t errors = 99;
    TextGenerationRequest none;
    none.font = nullptr;
    TextGeneratorCache fresh;
    std::vector<uint16_t> t = {'a'};
    none.text = t.data();
    none.length = 1;
    // Called directly because the Populate helper would replace the null font with the fixture's.
    EXPECT_FALSE(PopulateTextGenerator(fresh, none, &errors));
    EXPECT_EQ(errors, kTextGenerationNoFont);
    EXPECT_FALSE(fresh.populated);

    // A bitmap font asked for another size and a style reports both bits.
    TextGenerationRequest bitmap;
    bitmap.font = MakeBitmapFont(16);
    bitmap.fontSize = 14;
    bitmap.style = 1;
    bitmap.extentsWidth = bitmap.extentsHeight = 100;
    Populate("ab", bitmap, &errors);
    EXPECT_EQ(errors, 3u);
}

TEST(TextAnchorOffset, AnchorsAndPivots)
{
    // Extents 200 x 100, a text rectangle at y 0, 20 high.
    const Rectf rect{-20, 0, 40, 20};
    struct Case
    {
        int32_t anchor;
        float pivotX, pivotY, x, y;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},        {2, 0, 1, 200, 0},    {4, 0.5f, 0.5f, 0, -10}, {4, 0, 1, 100, 40},
        {8, 0, 1, 200, 80},     {7, 0, 0, 100, -20},  {12, 0, 1, 0, 0},       {3, 1, 1, -200, 40},
    };
    // The expected values follow from column = anchor % 3 and row = anchor / 3. Horizontally,
    // anchor 3 with pivot 1 gives 0 - 200 = -200. Vertically, the row shares out the free 100 - 20
    // = 80: anchor 4 with pivot 0.5 gives 40 - 50 = -10, and anchor 7 with pivot 0 gives 80 - 100
    // = -20. Anchor 12, outside 0 to 8, gives the same result as 0.
    for (const Case& c : cases)
    {
        const Vector2f o = ComputeAnchorOffset(200, 100, rect, c.anchor, c.pivotX, c.pivotY, true);
        EXPECT_EQ(o.x, c.x) << c.anchor;
        EXPECT_EQ(o.y, c.y) << c.anchor;
    }
}

TEST_F(TextGeneratorPopulate, UpdateBoundsReportsTheTextsOwnWidth)
{
    TextGenerationRequest q;
    q.horizontalOverflow = 1;
    q.updateBounds = true;
    q.extentsWidth = 500;
    q.extentsHeight = 100;
    ASSERT_TRUE(Populate("wide text", q));
    EXPECT_LT(cache.extentsWidth, 500.0f);
    EXPECT_GT(cache.extentsWidth, 0.0f);
    // The height stays as asked, plus 0.0001. The comparison allows about 0.00003 at this size, so
    // a plain 100 would not pass.
    EXPECT_FLOAT_EQ(cache.extentsHeight, 100.0001f);
}

TEST_F(TextGeneratorPopulate, HugeStringsAskOnlyWhatALayoutUses)
{
    TextGenerationRequest q;
    q.verticalOverflow = q.horizontalOverflow = 1;
    std::string huge(1 << 20, 'x');
    ASSERT_TRUE(Populate(huge, q));
    // Of 1048576 characters, 16382 are laid out; the implicit end makes 16383.
    EXPECT_EQ(cache.vertices.size(), 4u * 16383);
    EXPECT_EQ(cache.characters.size(), 16383u);
}
