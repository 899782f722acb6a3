/*
 * Checks the 2D outline geometry: the paths a Polygon2D stores and repairs, the simplifying,
 * bounding and clipping of an OutlinePath, and the triangulation of outlines with holes.
 * Triangulated results are judged by total area and vertex count, so the tests do not depend on
 * which triangles are chosen. Sprite outlines come from a provider function that one test installs
 * and removes again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Geometry/OutlinePath.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "tests/support/LogCapture.h"

namespace
{
OutlinePath::Points MakePoints(std::initializer_list<Vector2f> list)
{
    OutlinePath::Points pts;
    for (const Vector2f& v : list)
        pts.push_back(OutlinePoint(v.x, v.y));
    return pts;
}

// Takes each triangle's area without its sign, so winding does not matter, and overlapping
// triangles raise the sum above the true area. Writing the bound as i + 2 keeps the unsigned size
// from wrapping when there are no indices.
double TriangleArea(const dynamic_array<Vector2f>& v, const dynamic_array<uint16_t>& idx)
{
    double sum = 0.0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
    {
        const Vector2f &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        sum += std::fabs(0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)));
    }
    return sum;
}

// Ignores the sprite, so the test can pass null, and appends one fixed path.
void FakeOutlineProvider(const Sprite*, float, bool, Polygon2D::Paths& paths, float, float)
{
    Polygon2D::Path& p = paths.emplace_back();
    p.push_back(Vector2f(1, 2));
    p.push_back(Vector2f(3, 4));
    p.push_back(Vector2f(5, 0));
}
} // namespace

TEST(Polygon2D, DefaultSquareAndSetPath)
{
    Polygon2D poly;
    ASSERT_EQ(poly.GetPathCount(), 1u);
    EXPECT_EQ(poly.GetPath(0).size(), 4u);
    EXPECT_EQ(poly.GetPath(0).capacity(), 4u);
    EXPECT_EQ(poly.GetPath(0)[1], Vector2f(-1, 1));

    Vector2f tri[3] = {{0, 0}, {1, 0}, {0, 1}};
    {
        LogCapture log;
        // A new polygon has one path, so index 1 is just past the end. Both calls must log and
        // leave path 0 alone.
        poly.SetPath(1, tri, 3);
        poly.SetPath(-1, tri, 3);
        EXPECT_EQ(log.Count("Failed setting path. Index is out of bounds."), 2u);
    }
    EXPECT_EQ(poly.GetPath(0).size(), 4u);
    poly.SetPath(0, tri, 3);
    EXPECT_EQ(poly.GetPath(0).size(), 3u);
    poly.SetPath(0, poly.GetPath(0)); // the same array: nothing happens
    EXPECT_EQ(poly.GetPath(0)[2], Vector2f(0, 1));

    poly.Clear();
    // Index 0 is accepted even right after Clear, and exactly one path results.
    poly.SetPath(0, tri, 3);
    EXPECT_EQ(poly.GetPathCount(), 1u);
    EXPECT_EQ(poly.GetTotalPointCount(), 3u);
}

TEST(Polygon2D, RegularPolygonAndRepairs)
{
    Polygon2D poly;
    poly.CreateRegularPolygon(4, Vector2f(1, 1), Vector2f(0, 0));
    const Polygon2D::Path& p = poly.GetPath(0);
    ASSERT_EQ(p.size(), 4u);
    // The corners start at the top and run clockwise.
    const Vector2f expected[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-6f);
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-6f);
    }
    poly.CreateRegularPolygon(0, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(poly.GetPathCount(), 1u);
    EXPECT_TRUE(poly.GetPath(0).empty());

    // Each point has one finite coordinate, yet both become (0, 0): a point with a bad coordinate
    // is replaced whole.
    Vector2f bad[2] = {{std::numeric_limits<float>::quiet_NaN(), 1}, {2, INFINITY}};
    poly.SetPath(0, bad, 2);
    poly.ReplaceNonFinitePoints();
    EXPECT_EQ(poly.GetPath(0)[0], Vector2f(0, 0));
    EXPECT_EQ(poly.GetPath(0)[1], Vector2f(0, 0));

    poly.GenerateFromSprite(nullptr, Vector2f(1, 1), 200, true, 0, 0.25f); // no provider: no path
    EXPECT_EQ(poly.GetPathCount(), 0u);
    SetSpriteOutlinePathsProvider(&FakeOutlineProvider);
    poly.GenerateFromSprite(nullptr, Vector2f(1, -1), 200, true, 0, 0.25f);
    ASSERT_EQ(poly.GetPathCount(), 1u);
    // The offset is added to each point: (1, 2) + (1, -1) = (2, 1).
    EXPECT_EQ(poly.GetPath(0)[0], Vector2f(2, 1));
    // The provider is global, so it is removed before other tests run.
    SetSpriteOutlinePathsProvider(nullptr);
}

TEST(OutlinePath, RemoveCollinearPoints)
{
    OutlinePath::Points square =
        MakePoints({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
    OutlinePath::RemoveCollinearPoints(square);
    ASSERT_EQ(square.size(), 4u);
    EXPECT_EQ(square[0].x, 0.0f);
    EXPECT_EQ(square[1].x, 2.0f);
    EXPECT_EQ(square[3].y, 2.0f);

    // The first point lies between the last and the second, so the check has to wrap round the
    // ends of the list to drop it.
    OutlinePath::Points startsMidSide = MakePoints({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
    OutlinePath::RemoveCollinearPoints(startsMidSide);
    EXPECT_EQ(startsMidSide.size(), 4u);

    OutlinePath::Points line = MakePoints({{0, 0}, {1, 1}, {2, 2}});
    OutlinePath::RemoveCollinearPoints(line);
    EXPECT_EQ(line.size(), 2u);
}

TEST(OutlinePath, BoundsClampToTheArea)
{
    OutlinePath path;
    path.points = MakePoints({{-3, 2}, {5, 12}, {20, 4}});
    path.SetSize(16, 10);
    EXPECT_EQ(path.bounds.minX, 0.0f);
    EXPECT_EQ(path.bounds.minY, 2.0f);
    EXPECT_EQ(path.bounds.maxX, 16.0f);
    EXPECT_EQ(path.bounds.maxY, 10.0f);
    path.points.clear();
    // With no points the bounds keep their starting values: the minimum at the width 16 and the
    // maximum at the smallest normal float. The box is inverted, with its minimum above its
    // maximum.
    path.ComputeBounds();
    EXPECT_EQ(path.bounds.minX, 16.0f);
    EXPECT_EQ(path.bounds.maxX, 1.1754944e-38f);
}

TEST(OutlinePath, ClipToBounds)
{
    OutlinePath path;
    path.points = MakePoints({{-2, -2}, {6, -2}, {6, 6}, {-2, 6}});
    path.bounds = {0, 0, 4, 4};
    path.ClipToBounds();
    ASSERT_EQ(path.points.size(), 4u);
    for (const OutlinePoint& p : path.points)
    {
        EXPECT_TRUE(p.x == 0.0f || p.x == 4.0f);
        EXPECT_TRUE(p.y == 0.0f || p.y == 4.0f);
    }
    OutlinePath diamond;
    // Each tip sticks out by 1 and is cut into two points, so four corners become eight. The tip
    // (2, -1), for example, becomes (1, 0) and (3, 0).
    diamond.points = MakePoints({{2, -1}, {5, 2}, {2, 5}, {-1, 2}});
    diamond.bounds = {0, 0, 4, 4};
    diamond.ClipToBounds();
    EXPECT_EQ(diamond.points.size(), 8u);
    for (const OutlinePoint& p : diamond.points)
    {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.y, 4.0f);
    }
}

TEST(Triangulate, RingAndSharedVertices)
{
    SpriteOutlineGenerator gen;
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    vertices.push_back(Vector2f(7, 7));
    gen.Triangulate(vertices, indices, 0); // no outlines: outputs untouched
    EXPECT_EQ(vertices.size(), 1u);

    OutlinePath outer, hole;
    outer.points = MakePoints({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The hole runs the opposite way round to the outer outline, so its 4 * 4 is taken from 10 *
    // 10 and leaves 84.
    hole.points = MakePoints({{3, 3}, {3, 7}, {7, 7}, {7, 3}});
    gen.outlines.push_back(outer);
    gen.outlines.push_back(hole);
    gen.Triangulate(vertices, indices, 0);
    EXPECT_NEAR(TriangleArea(vertices, indices), 84.0, 1e-3);
    // Four outer corners and four hole corners. The (7, 7) pushed earlier is not counted, so the
    // call replaces the old contents of the outputs.
    EXPECT_EQ(vertices.size(), 8u); // shared, and the collinear point is gone
    EXPECT_EQ(indices.size() % 3, 0u);

    // Wound like the outer outline, the inner square no longer cuts a hole, and the full 100 is
    // covered.
    gen.outlines[1].points = MakePoints({{3, 3}, {7, 3}, {7, 7}, {3, 7}}); // same winding
    gen.Triangulate(vertices, indices, 0);
    EXPECT_NEAR(TriangleArea(vertices, indices), 100.0, 1e-3);

    gen.outlines.clear();
    OutlinePath off;
    off.points = MakePoints({{0.2f, 0.1f}, {4.7f, 0.4f}, {2.4f, 3.6f}});
    gen.outlines.push_back(off);
    // With 1 as the last argument, the fractional corners must come out as whole numbers.
    gen.Triangulate(vertices, indices, 1);
    for (const Vector2f& v : vertices)
    {
        EXPECT_EQ(v.x, std::floor(v.x));
        EXPECT_EQ(v.y, std::floor(v.y));
    }
}
