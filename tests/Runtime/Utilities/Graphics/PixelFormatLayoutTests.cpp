/*
 * Checks the table that describes where each channel lies in a pixel. The fields read differently
 * by kind: in an integer format the shift is a bit position and the mask covers the channel's
 * bits, while in a float or half format the shift is the component's index and the mask has that
 * single bit set. The tests verify this rule over a list of formats, then some exact rows, then
 * that formats without per-pixel channels give null.
 */
#include <gtest/gtest.h>

#include "Runtime/Utilities/PixelFormatLayout.h"

namespace
{
bool Same(const ChannelLayout& a, const ChannelLayout& b)
{
    return a.bits == b.bits && a.shift == b.shift && a.mask == b.mask;
}
} // namespace

TEST(PixelFormatLayout, EveryRowIsConsistent)
{
    const int32_t formats[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 23, 1000};
    for (int32_t f : formats)
    {
        const PixelFormatLayout* l = GetPixelFormatLayout(f);
        ASSERT_NE(l, nullptr) << f;
        // The three flags add up to 1, so exactly one kind is set.
        EXPECT_EQ(int(l->isInteger) + int(l->isFloat) + int(l->isHalf), 1) << f;
        EXPECT_TRUE(Same(l->luminance, ChannelLayout{0, 0, 0}));
        for (const ChannelLayout* c : {&l->alpha, &l->red, &l->green, &l->blue})
        {
            // An absent channel must have an empty mask; its shift is not checked.
            if (c->bits == 0)
            {
                EXPECT_EQ(c->mask, 0u);
                continue;
            }
            if (l->isInteger)
            {
                // Green in RGB565 has 6 bits at shift 5: ((1 << 6) - 1) << 5 is 0x07E0.
                EXPECT_EQ(c->mask, ((1u << c->bits) - 1u) << c->shift) << f;
                EXPECT_LE(c->shift + c->bits, l->bytesPerPixel * 8) << f;
            }
            else
            {
                EXPECT_EQ(c->mask, 1u << c->shift) << f;
                // The component must start inside the pixel. Index 3 starts at byte 12 of 16 for
                // float and at byte 6 of 8 for half.
                EXPECT_LT(c->shift * (l->isFloat ? 4 : 2), l->bytesPerPixel) << f;
            }
        }
    }
}

TEST(PixelFormatLayout, SpecificRows)
{
    const PixelFormatLayout* rgb565 = GetPixelFormatLayout(kTexFormatRGB565);
    EXPECT_EQ(rgb565->alpha.bits, 0u);
    EXPECT_EQ(rgb565->green.bits, 6u);
    EXPECT_EQ(rgb565->green.mask, 0x07E0u);

    const PixelFormatLayout* half = GetPixelFormatLayout(17);
    const PixelFormatLayout* flt = GetPixelFormatLayout(20);
    // The two formats share their component order and differ only in component size, which makes
    // the pixel 4 x 2 or 4 x 4 bytes.
    EXPECT_TRUE(Same(half->alpha, flt->alpha) && Same(half->red, flt->red) && Same(half->blue, flt->blue));
    EXPECT_TRUE(half->isHalf && flt->isFloat);
    EXPECT_EQ(half->bytesPerPixel, 8u);
    EXPECT_EQ(flt->bytesPerPixel, 16u);

    EXPECT_EQ(GetPixelFormatLayout(6)->alpha.shift, 0u);
    EXPECT_EQ(GetPixelFormatLayout(20)->alpha.shift, 3u);

    // Byte order of the 32-bit rows: which channel sits in byte 0.
    EXPECT_EQ(GetPixelFormatLayout(kTexFormatRGBA32)->red.shift, 0u);
    EXPECT_EQ(GetPixelFormatLayout(kTexFormatARGB32)->alpha.shift, 0u);
    EXPECT_EQ(GetPixelFormatLayout(kTexFormatBGRA32)->blue.shift, 0u);
    // Alpha takes byte 0 here, so blue starts at bit 8.
    EXPECT_EQ(GetPixelFormatLayout(kTexFormatABGR32)->blue.shift, 8u);
    EXPECT_EQ(GetPixelFormatLayout(kTexFormatBGR24)->blue.mask, 0xFFu);
}

// Null is the ordinary answer for these, negative numbers included, so a caller has to test the
// result before using it.
TEST(PixelFormatLayout, CompressedAndUnknownHaveNoLayout)
{
    // Treating them as 4-byte pixels would overrun their block data.
    for (int32_t f : {0, 9, 10, 11, 12, 21, 22, 1001, -1, 34, 47})
        EXPECT_EQ(GetPixelFormatLayout(f), nullptr) << f;
}
