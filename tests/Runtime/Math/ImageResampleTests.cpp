/*
 * Tests the resampling kernel weights, the choice of filter by size and format, and the 8-bit
 * image resize built on them. The resize tests use images whose result is known without a
 * reference: a hard edge, which must stay monotone under the non-negative kernel, and flat images,
 * which must keep their value. Refused calls must return false and leave the destination
 * untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/ImageResample.h"

TEST(ImageResample, NonNegativeMitchellWeights)
{
    EXPECT_NEAR(NonNegativeMitchellWeight(0.0f), 0.742857f, 1e-6f);
    EXPECT_NEAR(NonNegativeMitchellWeight(1.0f), 0.1f, 1e-7f);
    EXPECT_NEAR(NonNegativeMitchellWeight(-1.0f), 0.1f, 1e-7f);
    // The kernel does not fade to zero: it is still 2/35, about 0.057, just inside the radius and
    // drops to 0 at exactly 2.
    EXPECT_NEAR(NonNegativeMitchellWeight(1.9999f), 2.0f / 35.0f, 1e-5f);
    EXPECT_EQ(NonNegativeMitchellWeight(2.0f), 0.0f);
    EXPECT_EQ(NonNegativeMitchellWeight(-2.5f), 0.0f);
    // Never negative, and its integral over [-2, 2] is 1.
    double sum = 0.0;
    const int steps = 40000;
    for (int i = 0; i < steps; ++i)
    {
        // Midpoint rule: the 40000 samples are 0.0001 apart, starting at -1.99995, so none falls
        // on the jump at either end.
        const float x = -2.0f + 4.0f * (float(i) + 0.5f) / float(steps);
        const float w = NonNegativeMitchellWeight(x);
        ASSERT_GE(w, 0.0f) << x;
        sum += double(w) * 4.0 / steps;
    }
    EXPECT_NEAR(sum, 1.0, 1e-4);
}

TEST(ImageResample, FilterChoice)
{
    for (int format : {6, 15, 16, 17, 18, 19, 20, 23, 24})
        EXPECT_EQ(ChooseResampleFilter(64, 32, format), kResampleFilterMitchellNonNegative) << format;
    for (int format : {1, 4, 5, 7, 21, 22, 25})
        EXPECT_EQ(ChooseResampleFilter(64, 32, format), kResampleFilterMitchell) << format;
    // Format 6 picks the non-negative kernel when shrinking, as above; at equal or larger size the
    // B-spline is chosen instead.
    EXPECT_EQ(ChooseResampleFilter(32, 32, 6), kResampleFilterCubicBSpline);
    EXPECT_EQ(ChooseResampleFilter(32, 64, 6), kResampleFilterCubicBSpline);
}

TEST(ImageResample, KernelSixShrinksWithoutRinging)
{
    // A hard edge: Mitchell overshoots below zero next to it (clamped to 0 in
    // 8 bits, visible as a darker band in float); kernel 6 keeps a flat
    // constant flat and weights everything positively.
    const int w = 64, h = 4;
    // The width shrinks by 4, so the edge at x = 32 falls between output pixels 7 and 8, far from
    // pixels 0 and 15, which must keep 20 and 230.
    std::vector<uint8_t> src(w * h), dst6(16 * 2), dst5(16 * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[y * w + x] = x < 32 ? 20 : 230;
    ASSERT_TRUE(ResizeImage8(src.data(), w, h, 0, dst6.data(), 16, 2, 0, 1, kResampleFilterMitchellNonNegative,
                             kResampleFilterMitchellNonNegative));
    ASSERT_TRUE(ResizeImage8(src.data(), w, h, 0, dst5.data(), 16, 2, 0, 1, kResampleFilterMitchell,
                             kResampleFilterMitchell));
    EXPECT_EQ(dst6[0], 20);
    EXPECT_EQ(dst6[15], 230);
    for (int x = 1; x < 16; ++x)
        EXPECT_GE(dst6[x], dst6[x - 1]); // monotone across the edge
    // Guards against both filter values leading to the same kernel.
    EXPECT_NE(dst6, dst5);

    // A constant image stays constant.
    std::vector<uint8_t> flat(w * h, 117), out(16 * 2);
    ASSERT_TRUE(ResizeImage8(flat.data(), w, h, 0, out.data(), 16, 2, 0, 1, kResampleFilterMitchellNonNegative,
                             kResampleFilterMitchellNonNegative));
    for (uint8_t v : out)
        EXPECT_EQ(v, 117);
}

TEST(ImageResample, RefusesBadArguments)
{
    // The 9s mark the destination; one that changes shows that a refused call wrote to it.
    std::vector<uint8_t> src(16, 1), dst(4, 9);
    const auto six = kResampleFilterMitchellNonNegative;
    EXPECT_FALSE(ResizeImage8(src.data(), 4, 4, 0, dst.data(), 2, 2, 0, 1, ResampleFilter(7), six));
    EXPECT_FALSE(ResizeImage8(src.data(), 4, 4, 0, dst.data(), 2, 2, 0, 1, six, ResampleFilter(-1)));
    EXPECT_FALSE(ResizeImage8(nullptr, 4, 4, 0, dst.data(), 2, 2, 0, 1, six, six));
    EXPECT_FALSE(ResizeImage8(src.data(), 0, 4, 0, dst.data(), 2, 2, 0, 1, six, six));
    // A stride of 0 is accepted elsewhere here with tightly packed rows, whereas 3 bytes cannot
    // hold a row of 4 one-channel pixels.
    EXPECT_FALSE(ResizeImage8(src.data(), 4, 4, 3, dst.data(), 2, 2, 0, 1, six, six)); // stride below a row
    EXPECT_FALSE(ResizeImage8(src.data(), 4, 4, 0, dst.data(), 2, 2, 0, 5, six, six));
    for (uint8_t v : dst)
        EXPECT_EQ(v, 9);
}

TEST(ImageResample, EveryFilterShrinksAndGrowsAFlatImageToItself)
{
    // Includes the triangle-filter shrinks whose unnormalised weights sum
    // below 0.9 (11 to 9, 13 to 11): the library normalises them.
    for (int filter = 1; filter < kResampleFilterCount; ++filter)
        for (int from : {5, 7, 9, 11, 13, 31, 64})
            for (int to : {1, 4, 9, 11, 40})
            {
                // Four channels, and 3 rows reduced to 2, so the vertical pass shrinks even where
                // the width grows. The destination starts at 0, so an unwritten byte fails the
                // comparison with 90.
                std::vector<uint8_t> src(size_t(from) * 3 * 4, 90), dst(size_t(to) * 2 * 4, 0);
                ASSERT_TRUE(ResizeImage8(src.data(), from, 3, 0, dst.data(), to, 2, 0, 4, ResampleFilter(filter),
                                         ResampleFilter(filter)));
                for (uint8_t v : dst)
                    ASSERT_EQ(v, 90) << filter << " " << from << " to " << to;
            }
}
