/*
 * Checks that pixel lookups clamp to the picture's edges, and that a grid with no pixels or too
 * few of them throws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/network/PixelGrid.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

TEST(PixelGrid, ClampsCoordinatesToThePicture) {
    std::vector<PixelColor> pixels;
    // Red holds the pixel's own index, so a lookup returns y * 4 + x: (2, 1) gives 6.
    for (int i = 0; i < 8; ++i) pixels.push_back({float(i), 0, 0, 1});
    PixelGrid grid(pixels, 4, 2);
    EXPECT_EQ(grid.GetPixel(-3, 5).r, 4.0f);  // x to 0, y to 1
    EXPECT_EQ(grid.GetPixel(4, 0).r, 3.0f);
    EXPECT_EQ(grid.GetPixel(2, 1).r, 6.0f);
    EXPECT_EQ(grid.GetPixel(100, 100).r, 7.0f);
}

TEST(PixelGrid, NoPixelsAndShortArrays) {
    PixelGrid none;
    EXPECT_THROW(none.GetPixel(0, 0), NullReferenceError);
    std::vector<PixelColor> three(3);
    // Three pixels for a 2 by 2 picture: (0, 1) is index 2, the last one stored, and (1, 1) is
    // index 3.
    PixelGrid shortGrid(three, 2, 2);
    EXPECT_NO_THROW(shortGrid.GetPixel(0, 1));
    EXPECT_THROW(shortGrid.GetPixel(1, 1), IndexOutOfRangeError);
}

} // namespace
} // namespace zz::game
