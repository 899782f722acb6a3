// Region copies: element and mip checks, regions at level edges, the CPU
// copies kept in step, and the warnings for compressed readable data.
#include <gtest/gtest.h>

#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCopy.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

// Drives CopyTextureRegion first with one texture as both source and destination, then between two
// readable textures. Refused calls are matched to an exact log message, and accepted ones are
// judged by their return value or by reading pixels back from the destination.
typedef TextureTest TextureCopyTest;

TEST_F(TextureCopyTest, ElementsAndMipsAreChecked)
{
    Texture2D* t = NewTestObject<Texture2D>();
    // The longer side sets the level count: 256 halves eight times to reach 1, so valid mips are 0
    // to 8, and element 0 is the only one.
    ASSERT_TRUE(t->InitTexture(256, 16, 4, Texture2D::kMipmapMask, 1, -1, 0));
    LogCapture log;
    // The two 4 x 4 regions do not overlap, but sharing element and mip is enough to be refused.
    EXPECT_FALSE(CopyTextureRegion(t, 0, 0, 0, 0, 4, 4, t, 0, 0, 8, 8));
    EXPECT_EQ(log.Count("Graphics.CopyTexture called with identical source and destination element (srcElement 0, "
                        "srcMip 0, dstElement 0, dstMip 0)."),
              1u);
    EXPECT_TRUE(CopyTextureRegion(t, 0, 0, 0, 0, 4, 4, t, 0, 1, 0, 0));
    // The last level of 256 x 16 is 1 x 1, never 0 wide.
    EXPECT_TRUE(CopyTextureRegion(t, 0, 8, 0, 0, 1, 1, t, 0, 0, 0, 0));
    // An empty region at the very edge fits.
    EXPECT_TRUE(CopyTextureRegion(t, 0, 0, 256, 0, 0, 0, t, 0, 1, 128, 0));
    // Each row breaks one rule and keeps the rest valid, so its message names the check that
    // fired. Mip 1 is 128 wide, so 120 + 9 = 129 overruns it by one; mip 8 is 1 x 1, too small for
    // 2 x 2.
    struct Case
    {
        int se, sm, sx, sy, w, h, de, dm, dx, dy;
        const char* text;
    } cases[] = {
        {0, 9, 0, 0, 1, 1, 0, 0, 0, 0, "Graphics.CopyTexture called with invalid source mip level (got 9, have 9 mips)"},
        {0, 0, 0, 0, 1, 1, 0, -1, 0, 0,
         "Graphics.CopyTexture called with invalid destination mip level (got -1, have 9 mips)"},
        {1, 0, 0, 0, 1, 1, 0, 1, 0, 0,
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {0, 0, 0, 0, -1, 1, 0, 1, 0, 0,
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY 0, srcWidth -1, "
         "srcHeight 1, dstX 0, dstY 0)"},
        {0, 1, 120, 0, 9, 1, 0, 0, 0, 0,
         "Graphics.CopyTexture called with region not fitting in source element (srcX 120, srcY 0, srcWidth 9, "
         "srcHeight 1, srcMip 1)"},
        {0, 0, 0, 0, 2, 2, 0, 8, 0, 0,
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 0, dstY 0, srcWidth 2, "
         "srcHeight 2, dstMip 8)"},
    };
    for (const Case& c : cases)
    {
        LogCapture caseLog;
        EXPECT_FALSE(CopyTextureRegion(t, c.se, c.sm, c.sx, c.sy, c.w, c.h, t, c.de, c.dm, c.dx, c.dy));
        EXPECT_EQ(caseLog.Count(c.text), 1u) << c.text;
    }
    LogCapture nulls;
    EXPECT_FALSE(CopyTextureRegion(nullptr, 0, 0, 0, 0, 1, 1, t, 0, 0, 0, 0));
    EXPECT_FALSE(CopyTextureRegion(t, 0, 0, 0, 0, 1, 1, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(nulls.Count("Graphics.CopyTexture called with null source texture"), 1u);
    EXPECT_EQ(nulls.Count("Graphics.CopyTexture called with null destination texture"), 1u);
}

TEST_F(TextureCopyTest, ReadableCopiesFollowUnlessCompressed)
{
    Texture2D* a = NewTestObject<Texture2D>();
    Texture2D* b = NewTestObject<Texture2D>();
    ASSERT_TRUE(a->InitTexture(8, 8, 4, 0, 1, -1, 0));
    ASSERT_TRUE(b->InitTexture(8, 8, 4, 0, 1, -1, 0));
    a->SetPixel(0, 1, 2, ColorRGBAf(1, 0, 0, 1));
    // The region starts on the red pixel at (1, 2), so that pixel must land exactly on (5, 5).
    ASSERT_TRUE(CopyTextureRegion(a, 0, 0, 1, 2, 2, 2, b, 0, 0, 5, 5));
    EXPECT_EQ(b->GetPixel(0, 5, 5), ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(b->GetPixel(0, 1, 2), ColorRGBAf(0, 0, 0, 0));

    Texture2D* etc = NewTestObject<Texture2D>();
    ASSERT_TRUE(etc->InitTexture(8, 8, 34, 0, 1, -1, 0));
    LogCapture log;
    // Compressed source data costs only the CPU copy: the call still succeeds and leaves a single
    // warning.
    EXPECT_TRUE(CopyTextureRegion(etc, 0, 0, 0, 0, 4, 4, b, 0, 0, 0, 0));
    EXPECT_EQ(log.Count("Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                        "formats (source texture format 34)"),
              1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    // This pixel lies outside the 4 x 4 region at the origin, so the earlier red must survive.
    EXPECT_EQ(b->GetPixel(0, 5, 5), ColorRGBAf(1, 0, 0, 1));
}
