#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "tests/support/LogCapture.h"

namespace
{
using Image = std::vector<uint8_t>;

Image Blank(int w, int h)
{
    return Image(size_t(w) * size_t(h) * 4, 0);
}

void Put(Image& image, int w, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t* t = &image[(size_t(y) * size_t(w) + size_t(x)) * 4];
    t[0] = r, t[1] = g, t[2] = b, t[3] = a;
}

std::vector<int> At(const Image& image, int w, int x, int y)
{
    const uint8_t* t = &image[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {t[0], t[1], t[2], t[3]};
}

Image Dilate(const Image& in, int w, int h, const TexelGroupMap* groups = nullptr)
{
    Image src = in, dst = Blank(w, h);
    uint8_t* a = src.data();
    uint8_t* b = dst.data();
    DilateGIImage(a, b, w, h, w, groups);
    EXPECT_EQ(a, dst.data()); // the latest result is in the first handle
    return dst;
}
} // namespace

TEST(GIAlbedoPostProcess, DilationFillsUncoveredTexelsFromTheirWindow)
{
    // One covered neighbour of alpha 128: its colour and alpha.
    Image one = Blank(3, 3);
    Put(one, 3, 0, 0, 255, 0, 0, 128);
    EXPECT_EQ(At(Dilate(one, 3, 3), 3, 1, 1), (std::vector<int>{255, 0, 0, 128}));
    // Two of alpha 255: their average.
    Image two = Blank(3, 3);
    Put(two, 3, 0, 1, 200, 0, 0, 255);
    Put(two, 3, 2, 1, 100, 0, 0, 255);
    const Image out = Dilate(two, 3, 3);
    EXPECT_EQ(At(out, 3, 1, 1), (std::vector<int>{150, 0, 0, 255}));
    EXPECT_EQ(At(out, 3, 0, 1), (std::vector<int>{200, 0, 0, 255})); // covered: unchanged
    // The corner (2, 2) sees only its 2 × 2 window: (2, 1) but not (0, 1).
    EXPECT_EQ(At(out, 3, 2, 2), (std::vector<int>{100, 0, 0, 255}));

    // Fully covered: unchanged.
    Image full = Blank(2, 2);
    for (int i = 0; i < 4; ++i)
        Put(full, 2, i % 2, i / 2, uint8_t(10 * i), 1, 2, uint8_t(1 + i));
    EXPECT_EQ(Dilate(full, 2, 2), full);
}

TEST(GIAlbedoPostProcess, AGroupMapKeepsOtherGroupsOut)
{
    TexelGroupMap groups;
    groups.Resize(3, 1);
    groups.GetData()[2] = 7; // the right texel is of another group
    Image image = Blank(3, 1);
    Put(image, 3, 2, 0, 90, 90, 90, 255);
    const Image out = Dilate(image, 3, 1, &groups);
    EXPECT_EQ(At(out, 3, 1, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(At(out, 3, 0, 0), (std::vector<int>{0, 0, 0, 0}));
    // A map of another size is not indexed.
    TexelGroupMap small;
    small.Resize(1, 1);
    EXPECT_EQ(At(Dilate(image, 3, 1, &small), 3, 1, 0), (std::vector<int>{90, 90, 90, 255}));
}

TEST(GIAlbedoPostProcess, ReductionAveragesBlocksAndTheWholeChainRuns)
{
    // 4 × 4 → 2 × 2, each the truncated average of its block.
    Image image = Blank(4, 4);
    const uint8_t block[4] = {1, 2, 3, 3};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t v = uint8_t(block[(y % 2) * 2 + x % 2] + 10 * (x / 2) + 40 * (y / 2));
            Put(image, 4, x, y, v, v, v, 255);
        }
    Image reduced(2 * 2 * 4);
    PostProcessGIImage(image.data(), 4, 4, 1, 0, reduced.data(), nullptr);
    EXPECT_EQ(At(reduced, 2, 0, 0), (std::vector<int>{2, 2, 2, 255}));
    EXPECT_EQ(At(reduced, 2, 1, 0), (std::vector<int>{12, 12, 12, 255}));
    EXPECT_EQ(At(reduced, 2, 0, 1), (std::vector<int>{42, 42, 42, 255}));

    // Read back A, R, G, B: rotated to R, G, B, A.
    uint8_t argb[8] = {255, 1, 2, 3, 128, 4, 5, 6};
    ConvertARGBToRGBA(argb, 2, 1);
    EXPECT_EQ(std::vector<int>(argb, argb + 8), (std::vector<int>{1, 2, 3, 255, 4, 5, 6, 128}));
}

TEST(GIAlbedoPostProcess, AlbedoNeedsADevice)
{
    ASSERT_EQ(GetGfxDeviceUnchecked(), nullptr); // this suite installs none here
    LogCapture log;
    EXPECT_FALSE(CheckGIAlbedoDevice());
    EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1u);
}
