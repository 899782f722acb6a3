/*
 * Tests turning triangle lists into strips, and the radix sorter. The strip tests expand a strip
 * back into triangles and compare them with the input list, both in one normal form, so they
 * accept whatever order the builder picks while still catching a lost, added or flipped triangle.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Geometry/TriangleStrip.h"
#include "Runtime/Meshes/StripBuilder.h"

namespace
{
std::vector<uint32_t> Strip(const std::vector<uint32_t>& triangles, bool* ok = nullptr)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    const bool result = StripifyTriangleList(triangles.data(), int(triangles.size()), out);
    if (ok != nullptr)
        *ok = result;
    return std::vector<uint32_t>(out.begin(), out.end());
}

// The triangles a strip stands for, each rotated to start at its smallest
// index (winding kept), sorted.
std::vector<std::vector<uint32_t>> Faces(const std::vector<uint32_t>& strip)
{
    std::vector<std::vector<uint32_t>> faces;
    for (size_t j = 0; j + 2 < strip.size(); ++j)
    {
        uint32_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        // Repeated indices only join separate runs and cover no area, so they stand for no
        // triangle.
        if (a == b || b == c || a == c)
            continue;
        // Every second triangle of a strip winds the other way. In 0 1 2 3 the second window is
        // (1, 2, 3); swapping gives (2, 1, 3), the winding the list uses.
        if (j & 1)
            std::swap(a, b);
        std::vector<uint32_t> f = {a, b, c};
        // Rotating keeps the cyclic order, so (2, 1, 3) becomes (1, 3, 2); sorting the three
        // indices would hide a flipped triangle.
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::vector<std::vector<uint32_t>> FacesOfList(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t>> faces;
    for (size_t t = 0; t + 2 < list.size(); t += 3)
    {
        std::vector<uint32_t> f = {list[t], list[t + 1], list[t + 2]};
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}
} // namespace

TEST(StripBuilder, StripsKeepEveryTriangleAndItsWinding)
{
    struct Case
    {
        std::vector<uint32_t> triangles;
        // A single run of n triangles needs n + 2 indices: the fan can be written 1 2 0 3 4.
        size_t length;
    } cases[] = {
        {{0, 1, 2}, 3},
        {{0, 1, 2, 2, 1, 3}, 4},
        // Two separate triangles: 3 + 2 joining vertices + a duplicate for
        // the odd total + 3.
        {{0, 1, 2, 5, 6, 7}, 9},
        // A fan of three around vertex 0.
        {{0, 1, 2, 0, 2, 3, 0, 3, 4}, 5},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        const std::vector<uint32_t> strip = Strip(c.triangles, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(strip.size(), c.length);
        EXPECT_EQ(Faces(strip), FacesOfList(c.triangles));
    }
}

TEST(StripBuilder, AGridBecomesOneStripWithAllItsTriangles)
{
    std::vector<uint32_t> triangles;
    const uint32_t side = 12;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            // With 13 vertices to a row, the first cell is 0, 1, 13, 14. Its two triangles share
            // edge b-c in opposite directions, and the whole grid has 288 triangles, or 864 list
            // indices.
            const uint32_t a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, b, c, c, b, d});
        }
    bool ok = false;
    const std::vector<uint32_t> strip = Strip(triangles, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Faces(strip), FacesOfList(triangles));
    EXPECT_LT(strip.size(), triangles.size());
}

TEST(StripBuilder, AnEdgeOfThreeTrianglesFailsAndTheHookServesTheDeviceLayer)
{
    bool ok = true;
    // Edge 0-1 belongs to all three triangles. An empty list is also reported as a failure, not as
    // an empty success.
    EXPECT_TRUE(Strip({0, 1, 2, 1, 0, 3, 0, 1, 4}, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Strip({}, &ok).empty());
    EXPECT_FALSE(ok);

    InstallMeshStripBuilder();
    const uint32_t pair[6] = {0, 1, 2, 2, 1, 3};
    dynamic_array<uint32_t> out(kMemTempAlloc);
    ASSERT_TRUE(StripifyTriangles(pair, 6, out));
    EXPECT_EQ(out.size(), 4u);
}

TEST(RadixSorter, RanksAreStableAcrossSortsAndSignedKeysPutNegativesFirst)
{
    const uint32_t first[5] = {3, 1, 3, 0, 1};
    const uint32_t second[5] = {uint32_t(-1), 0, 0, 5, 0};
    RadixSorter sorter;
    // The first sort ranks the indices 3, 1, 4, 0, 2. The second starts from that order, so the
    // equal keys of 1, 4 and 2 keep it, and index 0 with key -1 comes first; compared as unsigned
    // it would be last.
    const uint32_t* ranks = sorter.Sort(first, 5, false).Sort(second, 5, true).GetRanks();
    const std::vector<uint32_t> got(ranks, ranks + 5);
    EXPECT_EQ(got, std::vector<uint32_t>({0, 1, 4, 2, 3}));
}
