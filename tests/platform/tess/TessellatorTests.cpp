/*
 * Checks the tessellator by the area and the vertex and element counts of its output, not by exact
 * triangles, so a different but equally valid triangulation still passes. The cases cover holes
 * under two winding rules, a self-crossing outline, a refused argument and empty input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tess/Tessellator.h"

namespace
{
// Sums half the cross product of two edges per triangle, so clockwise triangles count as negative.
// For (0,0), (10,0), (10,10) that is 0.5 * (10 * 10 - 0 * 10) = 50.
double Area(const Tessellator& t)
{
    double sum = 0.0;
    const float* v = t.GetVertices();
    const int* e = t.GetElements();
    for (int i = 0; i < t.GetElementCount(); ++i)
    {
        const float* a = v + 2 * e[3 * i];
        const float* b = v + 2 * e[3 * i + 1];
        const float* c = v + 2 * e[3 * i + 2];
        sum += 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    }
    return sum;
}
} // namespace

TEST(Tessellator, SquareWithHoleNonZero)
{
    const float outer[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float holeReversed[] = {3, 3, 3, 7, 7, 7, 7, 3};
    const float holeSame[] = {3, 3, 7, 3, 7, 7, 3, 7};
    {
        Tessellator t;
        t.AddContour(2, outer, 8, 4);
        t.AddContour(2, holeReversed, 8, 4);
        ASSERT_TRUE(t.Tessellate(kTessWindingNonZero, kTessPolygons, 3, 2, nullptr));
        EXPECT_NEAR(Area(t), 100.0 - 16.0, 1e-4); // counter-clockwise triangles facing +z
        EXPECT_EQ(t.GetVertexCount(), 8);
    }
    {
        Tessellator t;
        t.AddContour(2, outer, 8, 4);
        t.AddContour(2, holeSame, 8, 4);
        ASSERT_TRUE(t.Tessellate(kTessWindingNonZero, kTessPolygons, 3, 2, nullptr));
        // Both contours turn the same way, so the inner square has winding 2: non-zero fills it,
        // while odd leaves it out and gives 84.
        EXPECT_NEAR(Area(t), 100.0, 1e-4);
        Tessellator odd;
        odd.AddContour(2, outer, 8, 4);
        odd.AddContour(2, holeSame, 8, 4);
        ASSERT_TRUE(odd.Tessellate(kTessWindingOdd, kTessPolygons, 3, 2, nullptr));
        EXPECT_NEAR(Area(odd), 84.0, 1e-4);
    }
}

TEST(Tessellator, SelfIntersectionCreatesVerticesAndBadArgumentsFail)
{
    const float bowtie[] = {0, 0, 2, 2, 2, 0, 0, 2};
    Tessellator t;
    t.AddContour(2, bowtie, 8, 4);
    ASSERT_TRUE(t.Tessellate(kTessWindingNonZero, kTessPolygons, 3, 2, nullptr));
    EXPECT_EQ(t.GetElementCount(), 2);
    EXPECT_EQ(t.GetVertexCount(), 5); // the crossing point is new
    // The edges cross at (1,1), leaving two triangles of base 2 and height 1.
    EXPECT_NEAR(std::fabs(Area(t)), 2.0, 1e-5);
    EXPECT_FALSE(t.Tessellate(kTessWindingNonZero, kTessPolygons, 4, 2, nullptr));
    Tessellator empty;
    EXPECT_TRUE(empty.Tessellate(kTessWindingNonZero, kTessPolygons, 3, 2, nullptr));
    EXPECT_EQ(empty.GetElementCount(), 0);
}
