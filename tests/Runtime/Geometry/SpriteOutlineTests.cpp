/*
 * Runs the outline generator over small images built in memory and checks the polygons it returns.
 * Each image is transparent black except for the alpha that Fill writes, so alpha alone decides
 * the traced shape. The tests pass the raw RGBA bytes to Generate and then inspect the outlines:
 * their count, sign, winding, area and bounds, and the effect of growing, hole detection and the
 * two simplification modes. The last test builds an OutlinePath by hand and calls Simplify
 * directly, without an image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Geometry/SpriteOutlineGenerator.h"

namespace
{
struct Image
{
    int width, height;
    std::vector<uint8_t> rgba;
    Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    // Writes only the alpha byte of each pixel. The ranges exclude x1 and y1, so Fill(4, 4, 5, 5,
    // 255) sets the single pixel (4, 4). Nothing is clipped, so callers must stay inside the
    // image.
    void Fill(int x0, int y0, int x1, int y1, uint8_t alpha)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = alpha;
    }
};

// Shoelace sum whose sign tells the winding. The modulo joins the last point to the first, so the
// path needs no repeated end point. The square (0,0), (8,0), (8,8), (0,8) adds 0 + 32 + 32 + 0 =
// 64; reversed it gives -64.
float SignedArea(const OutlinePath::Points& p)
{
    float sum = 0.0f;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const OutlinePoint& a = p[i];
        const OutlinePoint& b = p[(i + 1) % p.size()];
        sum += 0.5f * (a.x * b.y - a.y * b.x);
    }
    return sum;
}

void ExpectWholeNumbers(const SpriteOutlineGenerator& gen)
{
    for (const OutlinePath& o : gen.outlines)
        for (const OutlinePoint& p : o.points)
        {
            EXPECT_EQ(p.x, std::floor(p.x));
            EXPECT_EQ(p.y, std::floor(p.y));
        }
}
} // namespace

TEST(SpriteOutline, SinglePixelGrownByOne)
{
    Image img(9, 9);
    img.Fill(4, 4, 5, 5, 255);
    SpriteOutlineGenerator gen;
    gen.Generate(img.rgba.data(), 9, 9, 0, true, 1, 1, 0.0f, 1.0f);
    ASSERT_EQ(gen.outlines.size(), 1u);
    EXPECT_EQ(gen.outlines[0].sign, '+');
    EXPECT_GE(gen.outlines[0].points.size(), 3u);
    ExpectWholeNumbers(gen);
    // The plus of five pixels lies within the corner range 3..6.
    float x, y, w, h;
    ASSERT_TRUE(gen.GetBoundsRect(x, y, w, h));
    // One unit of slack is allowed on both sides of the corner range 3..6.
    EXPECT_GE(x, 2.0f);
    EXPECT_LE(x + w, 7.0f);
}

TEST(SpriteOutline, TinyAreasAreDropped)
{
    Image img(8, 8);
    img.Fill(3, 3, 4, 4, 255);
    SpriteOutlineGenerator gen;
    gen.Generate(img.rgba.data(), 8, 8, 0, true, 0, 1, 0.0f, 1.0f);
    EXPECT_TRUE(gen.outlines.empty());
    float x = 9, y, w, h;
    EXPECT_FALSE(gen.GetBoundsRect(x, y, w, h));
    // x was preset to 9, so this shows that a failed query leaves its output untouched.
    EXPECT_EQ(x, 9.0f);

    Image clear(8, 8);
    // Growing by three cannot create an outline where no pixel is opaque. The generator is reused
    // without being reset.
    gen.Generate(clear.rgba.data(), 8, 8, 0, true, 3, 1, 0.0f, 1.0f);
    EXPECT_TRUE(gen.outlines.empty());
}

TEST(SpriteOutline, SquareWithHole)
{
    Image img(16, 16);
    img.Fill(2, 2, 14, 14, 255);
    // Punches a 6 x 6 hole into the 12 x 12 square, leaving a ring three pixels wide.
    img.Fill(5, 5, 11, 11, 0);
    SpriteOutlineGenerator gen;
    gen.Generate(img.rgba.data(), 16, 16, 10, true, 0, 1, 0.0f, 0.0f);
    ASSERT_EQ(gen.outlines.size(), 2u);
    EXPECT_EQ(gen.outlines[0].sign, '+');
    EXPECT_EQ(gen.outlines[1].sign, '-');
    float outer = SignedArea(gen.outlines[0].points), hole = SignedArea(gen.outlines[1].points);
    EXPECT_GT(std::fabs(outer), std::fabs(hole));
    EXPECT_LT(outer * hole, 0.0f); // wound the opposite way
    ExpectWholeNumbers(gen);

    gen.Generate(img.rgba.data(), 16, 16, 10, false, 0, 1, 0.0f, 0.0f);
    EXPECT_EQ(gen.outlines.size(), 1u);

    // Automatic detail drops holes below a quarter of the image.
    gen.Generate(img.rgba.data(), 16, 16, 10, true, 0, 1, -1.0f, 0.0f);
    // The hole covers about 36 of 256 pixels, below the quarter of 64, while the outer square with
    // about 144 stays.
    EXPECT_EQ(gen.outlines.size(), 1u);

    // Dilation shrinks the hole: its traced area is smaller.
    SpriteOutlineGenerator grown;
    grown.Generate(img.rgba.data(), 16, 16, 10, true, 1, 1, 0.0f, 0.0f);
    ASSERT_EQ(grown.outlines.size(), 2u);
    SpriteOutlineGenerator plain;
    plain.Generate(img.rgba.data(), 16, 16, 10, true, 0, 1, 0.0f, 0.0f);
    EXPECT_LT(grown.outlines[1].area, plain.outlines[1].area);

    // The outlines triangulate to the ring.
    dynamic_array<Vector2f> v;
    dynamic_array<uint16_t> idx;
    plain.Triangulate(v, idx, 1);
    EXPECT_FALSE(idx.empty());
}

TEST(SpriteOutline, SimplificationModes)
{
    // A disc: many corners, simplification must reduce them.
    const int size = 40;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) < 15 * 15)
                img.Fill(x, y, x + 1, y + 1, 255);
    // All three trace the same disc: fine without simplification, coarse by vertex removal and
    // split by splitting, both at 0.8.
    SpriteOutlineGenerator fine, coarse, split;
    fine.Generate(img.rgba.data(), size, size, 0, true, 0, 1, 0.0f, 0.0f);
    coarse.Generate(img.rgba.data(), size, size, 0, true, 0, 1, 0.8f, 0.0f);
    split.Generate(img.rgba.data(), size, size, 0, true, 0, 0, 0.8f, 0.0f);
    ASSERT_EQ(fine.outlines.size(), 1u);
    ASSERT_EQ(coarse.outlines.size(), 1u);
    ASSERT_EQ(split.outlines.size(), 1u);
    const size_t n = fine.outlines[0].initialPoints.size();
    EXPECT_GT(n, 8u);
    EXPECT_LT(coarse.outlines[0].points.size(), fine.outlines[0].points.size());
    // Splitting keeps the two farthest points and T - 2 more (2 when T < 5).
    const size_t target = size_t(0.2f * float(n));
    // At 0.8 a fifth of the traced points is the target, truncated: 64 points give 12. With 24
    // points the target is 4, below 5, and the floor of 4 applies.
    EXPECT_EQ(split.outlines[0].points.size(), target < 5 ? 4u : target);
    // Vertex removal only ever grows an outer outline: it still covers the disc.
    EXPECT_GE(std::fabs(SignedArea(coarse.outlines[0].points)), std::fabs(SignedArea(fine.outlines[0].points)));
    ExpectWholeNumbers(coarse);
    ExpectWholeNumbers(split);

    // Re-simplifying restarts from the snapshot.
    OutlinePath again = coarse.outlines[0];
    again.Simplify(1, 0.0f);
    EXPECT_EQ(again.points.size(), again.initialPoints.size());
    OutlinePath copy = fine.GetOutlineCopy(0);
    EXPECT_LE(copy.points.size(), fine.outlines[0].points.size());
}

TEST(SpriteOutline, FewPointsAreKept)
{
    OutlinePath path;
    for (Vector2f v : {Vector2f(0, 0), Vector2f(8, 0), Vector2f(8, 8), Vector2f(0, 8)})
        path.initialPoints.push_back(OutlinePoint(v.x, v.y));
    // One unit inside the square on each side, so clipping has to move all four corners.
    path.bounds = {1, 1, 7, 7};
    path.sign = '+';
    path.Simplify(1, 1.0f);
    ASSERT_EQ(path.points.size(), 4u); // nothing removed, clipped to the bounds
    for (const OutlinePoint& p : path.points)
        EXPECT_TRUE(p.x == 1.0f || p.x == 7.0f);
    // This call starts again from initialPoints, which is why the corner is back at 0 after having
    // been clipped to 1.
    path.Simplify(0, 1.0f);
    EXPECT_EQ(path.points[0].x, 0.0f); // splitting does not clip
}
