// The canvas depth sort: overlap keeps hierarchy order, compatible
// overlapping elements share a depth, apart elements regroup by material and
// texture, and barriers (non-flat elements, nested-canvas placeholders) keep
// their place.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Canvas/CanvasDepthSort.h"

namespace
{
using UI::CanvasSortElement;

CanvasSortElement Quad(float x, float y, int32_t material, uint32_t texture, float size = 10)
{
    CanvasSortElement e;
    e.materialID = material;
    e.textureID = texture;
    e.SetRect(x, y, x + size, y + size);
    return e;
}

TEST(CanvasDepthSortTest, OverlapSharesADepthUnlessIncompatible)
{
    struct Case
    {
        const char* name;
        CanvasSortElement second;
        int32_t wantDepth;
    };
    CanvasSortElement clipped = Quad(5, 5, 1, 1);
    clipped.clipping = true;
    CanvasSortElement alphaOnly = Quad(5, 5, 1, 1);
    alphaOnly.alphaOnlyTexture = true;
    const Case cases[] = {
        {"equal", Quad(5, 5, 1, 1), 0},
        {"other texture", Quad(5, 5, 1, 2), 1},
        {"other material", Quad(5, 5, 2, 1), 1},
        {"clipping differs", clipped, 1},
        {"alpha-only differs", alphaOnly, 1},
        {"touching edges only", Quad(10, 0, 2, 2), 0},
    };
    for (const Case& c : cases)
    {
        const std::vector<int32_t> depths = UI::ComputeCanvasDepths({Quad(0, 0, 1, 1), c.second}, 120);
        EXPECT_EQ(depths[0], 0) << c.name;
        EXPECT_EQ(depths[1], c.wantDepth) << c.name;
    }
}

TEST(CanvasDepthSortTest, ClipRectsWithinAMillionthAreCompatible)
{
    for (const auto& [delta, want] : {std::pair<float, int32_t>{1e-7f, 0}, {1e-5f, 1}})
    {
        CanvasSortElement a = Quad(0, 0, 1, 1), b = Quad(5, 5, 1, 1);
        a.clipping = b.clipping = true;
        a.clipRect[2] = b.clipRect[2] = 0.5f;
        b.clipRect[2] += delta;
        EXPECT_EQ(UI::ComputeCanvasDepths({a, b}, 120)[1], want) << delta;
    }
}

TEST(CanvasDepthSortTest, ApartElementsRegroupByMaterialAndTexture)
{
    // A (M, T1), B (M, T2), C (M, T1), none overlapping: A and C adjacent.
    const std::vector<CanvasSortElement> elements = {Quad(0, 0, 7, 1), Quad(20, 0, 7, 2), Quad(40, 0, 7, 1)};
    EXPECT_EQ(UI::SortCanvasElements(elements, 120), (std::vector<uint32_t>{0, 2, 1}));
    // Overlap keeps hierarchy order: C now covers B.
    const std::vector<CanvasSortElement> covered = {Quad(0, 0, 7, 1), Quad(20, 0, 7, 2), Quad(25, 0, 7, 1)};
    EXPECT_EQ(UI::SortCanvasElements(covered, 120), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(CanvasDepthSortTest, BarriersKeepTheirPlace)
{
    for (const bool placeholder : {false, true})
    {
        CanvasSortElement barrier = Quad(100, 100, 1, 1);
        (placeholder ? barrier.nestedCanvas : barrier.flat) = placeholder ? true : false;
        // Materials 2 and 1 would swap without the barrier between them; the
        // two material-1 quads after it stay after it.
        const std::vector<CanvasSortElement> elements = {Quad(0, 0, 2, 1), barrier, Quad(20, 0, 1, 1),
                                                         Quad(40, 0, 1, 1)};
        const std::vector<int32_t> depths = UI::ComputeCanvasDepths(elements, 120);
        EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 2, 2})) << placeholder;
        EXPECT_EQ(UI::SortCanvasElements(elements, 120), (std::vector<uint32_t>{0, 1, 2, 3})) << placeholder;
    }
}

TEST(CanvasDepthSortTest, BucketSizeFromTheBounds)
{
    const float empty[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    const float wide[6] = {0, 0, 0, 1000, 300, 0};
    const float huge[6] = {-3e38f, 0, 0, 3e38f, 1, 0};
    EXPECT_EQ(UI::CanvasSortBucketSize(1, wide, 0, 0), 120);
    EXPECT_EQ(UI::CanvasSortBucketSize(5, empty, 0, 0), 120);
    EXPECT_EQ(UI::CanvasSortBucketSize(1, wide, 0, 200), 200);
    EXPECT_EQ(UI::CanvasSortBucketSize(5, wide, 0, 0), 100);
    EXPECT_EQ(UI::CanvasSortBucketSize(5, wide, 0.25f, 0), 250);
    EXPECT_EQ(UI::CanvasSortBucketSize(5, wide, 0.25f, 400), 400);
    EXPECT_EQ(UI::CanvasSortBucketSize(5, huge, 1, 0), 120);
}

TEST(CanvasDepthSortTest, ElementsAcrossManyCellsMeetInEachSharedCell)
{
    // A long bar over several cells overlaps a later quad in its last cell.
    const std::vector<CanvasSortElement> elements = {Quad(0, 0, 1, 1, 500), Quad(450, 450, 2, 1)};
    EXPECT_EQ(UI::ComputeCanvasDepths(elements, 100), (std::vector<int32_t>{0, 1}));
    // A rectangle far beyond the cell range does not hang the sort.
    CanvasSortElement far = Quad(0, 0, 1, 1);
    far.SetRect(-1e30f, -1e30f, 1e30f, 1e30f);
    EXPECT_EQ(UI::ComputeCanvasDepths({far, Quad(0, 0, 2, 1)}, 1000000)[1], 1);
}
} // namespace
