// Obstacle hulls for carving: the shape order, the point clouds, the grown
// outline and its side planes, the up axis with its bottom, top and
// horizontal planes, and the 2D hull checked against qconvex.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>

#include "Runtime/Navigation/NavCarveHull.h"

extern const char* const kNavQconvex;

namespace carvehulltest
{
NavMeshCarveShape Shape(int kind, Vector3f centre, Vector3f extents, Vector3f x = {1, 0, 0}, Vector3f y = {0, 1, 0},
                        Vector3f z = {0, 0, 1})
{
    NavMeshCarveShape s;
    s.shape = kind;
    s.center = centre;
    s.extents = extents;
    s.xAxis = x;
    s.yAxis = y;
    s.zAxis = z;
    const Vector3f reach = Abs(x) * extents.x + Abs(y) * extents.y + Abs(z) * extents.z;
    s.bounds = MinMaxAABB(centre - reach, centre + reach);
    return s;
}

bool Inside(const dynamic_array<Plane>& planes, const Vector3f& p)
{
    for (const Plane& pl : planes)
        if (Dot(pl.normal, p) + pl.distance > 0.0f)
            return false;
    return true;
}

TEST(NavCarveHullTest, ShapesGoByCentreXZYThenLargerFirst)
{
    const Vector3f e1(1, 1, 1), e2(2, 1, 1);
    struct Case
    {
        Vector3f ca, ea, cb, eb;
        bool before;
    } cases[] = {
        {{0, 5, 5}, e1, {1, 0, 0}, e1, true},                                         // x decides
        {{1, 5, 0}, e1, {1, 0, 1}, e1, true},                                         // then z
        {{1, 0, 1}, e1, {1, 0, 0}, e1, false},                                        //
        {{1, 0, 1}, e1, {1, 2, 1}, e1, true},                                         // then y
        {{1, 1, 1}, e2, {1, 1, 1}, e1, true},                                         // one centre: larger first
        {{1, 1, 1}, e1, {1, 1, 1}, e2, false}, {{1, 1, 1}, e1, {1, 1, 1}, e1, false}, // equal: neither
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareCarveShapes(Shape(0, c.ca, c.ea), Shape(0, c.cb, c.eb)), c.before)
            << c.ca.x << "," << c.ca.y << "," << c.ca.z;
}

TEST(NavCarveHullTest, CapsuleCloudHasNoStraightPartWhenShort)
{
    const Vector3f c(1, 0, 1);
    Vector3f pts[kCarveCapsulePointCount];
    // Half height 0.4 is below the radius 0.5: the ring sits at the centre.
    CarveCapsulePoints(pts, Shape(kCarveShapeCapsule, {3, 2, 4}, {0.5f, 0.4f, 0.3f}), c);
    const float R = 0.5f * 1.0823922f, t = 0.5f * 0.70710677f * 1.0823922f;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(pts[4 * i].x, pts[4 * i + 1].x);
        EXPECT_EQ(pts[4 * i].y, pts[4 * i + 1].y);
        EXPECT_FLOAT_EQ(pts[4 * i].y, 2.0f);
        EXPECT_NEAR(std::hypot(pts[4 * i].x - 2.0f, pts[4 * i].z - 3.0f), R, 1e-5f);
        EXPECT_NEAR(pts[4 * i + 2].y, 2.0f - t, 1e-5f);
        EXPECT_NEAR(pts[4 * i + 3].y, 2.0f + t, 1e-5f);
    }
    EXPECT_NEAR(pts[32].y, 2.0f - R, 1e-5f);
    EXPECT_NEAR(pts[33].y, 2.0f + R, 1e-5f);
    // Half height 1.5: the straight part is 1.
    CarveCapsulePoints(pts, Shape(kCarveShapeCapsule, {0, 0, 0}, {0.5f, 1.5f, 0.5f}), {0, 0, 0});
    EXPECT_NEAR(pts[1].y - pts[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(pts[33].y, 1.0f + R, 1e-5f);
}

TEST(NavCarveHullTest, UprightBoxGrowsByRadiusAndReachesHeightBelow)
{
    const float h = 2.0f, r = 0.5f;
    const Vector3f c(1, 0.25f, -1); // tile centre: planes are relative to it
    dynamic_array<Plane> planes(kMemTempAlloc);
    const NavMeshCarveShape box = Shape(kCarveShapeBox, {3, 1, 2}, {1, 0.5f, 1});
    ASSERT_TRUE(BuildBoxHull(planes, box, c, h, r));
    ASSERT_EQ(planes.size(), 6u); // 4 sides, bottom, top; no horizontal pair
    // A square's corners take the miter: each side sits r out.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(planes[i].normal.y, 0.0f);
        EXPECT_NEAR(Magnitude(planes[i].normal), 1.0f, 1e-6f);
    }
    const Vector3f local = box.center - c;
    EXPECT_EQ(planes[4].normal, Vector3f(0, -1, 0));
    EXPECT_EQ(planes[5].normal, Vector3f(0, 1, 0));
    const float eps = 1e-3f;
    struct Probe
    {
        Vector3f offset;
        bool inside;
    } probes[] = {
        {{0, 0, 0}, true},
        {{1.5f - eps, 0, 0}, true},
        {{1.5f + eps, 0, 0}, false},
        {{0, 0, -1.5f + eps}, true},
        {{0, 0, -1.5f - eps}, false},
        {{1.5f - eps, 0, 1.5f - eps}, true}, // the miter keeps the corner square
        {{0, 0.5f - eps, 0}, true},
        {{0, 0.5f + eps, 0}, false},
        {{0, -0.5f - h + eps, 0}, true},
        {{0, -0.5f - h - eps, 0}, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Inside(planes, local + p.offset), p.inside) << p.offset.x << "," << p.offset.y << "," << p.offset.z;
}

TEST(NavCarveHullTest, UpAxisWeighsTheAxesByTheirExtents)
{
    dynamic_array<Plane> planes(kMemTempAlloc);
    const float h = 2.0f, r = 0.5f;
    // A bar (2, 0.5, 0.5) turned 45 degrees about z leans: both horizontal planes.
    const float s = 0.70710677f;
    const Vector3f c(0, 1, 0);
    const NavMeshCarveShape bar = Shape(kCarveShapeBox, {0, 3, 0}, {2, 0.5f, 0.5f}, {s, s, 0}, {-s, s, 0});
    ASSERT_TRUE(BuildBoxHull(planes, bar, c, h, r));
    const size_t n = planes.size();
    ASSERT_GE(n, 7u);
    const Vector3f up = planes[n - 3].normal;
    EXPECT_NEAR(up.x, -0.5145f, 1e-4f);
    EXPECT_NEAR(up.y, 0.8575f, 1e-4f);
    EXPECT_NEAR(up.z, 0.0f, 1e-6f);
    EXPECT_EQ(planes[n - 2].normal, Vector3f(0, -1, 0));
    EXPECT_FLOAT_EQ(planes[n - 2].distance, bar.bounds.min.y - c.y - h);
    EXPECT_EQ(planes[n - 1].normal, Vector3f(0, 1, 0));
    EXPECT_FLOAT_EQ(planes[n - 1].distance, -(bar.bounds.max.y - c.y));

    // Equal extents turned anyhow: up stays (0, 1, 0), no horizontal planes.
    std::mt19937 rng(3);
    std::normal_distribution<float> g;
    for (int i = 0; i < 20; ++i)
    {
        Vector3f x = Normalize(Vector3f(g(rng), g(rng), g(rng)));
        Vector3f y = Normalize(Cross(Vector3f(g(rng), g(rng), g(rng)), x));
        const Vector3f z = Cross(x, y);
        ASSERT_TRUE(BuildBoxHull(planes, Shape(kCarveShapeBox, {0, 0, 0}, {1, 1, 1}, x, y, z), c, h, r));
        const Plane& top = planes[planes.size() - 1];
        EXPECT_NEAR(top.normal.y, 1.0f, 1e-5f) << i;
        EXPECT_NEAR(planes[planes.size() - 2].normal.y, -1.0f, 1e-5f) << i;
    }
}

TEST(NavCarveHullTest, DegenerateOutlines)
{
    dynamic_array<Plane> planes(kMemTempAlloc);
    const float h = 2.0f, r = 0.5f;
    // An upright capsule of radius 0 projects to one point: no hull.
    EXPECT_FALSE(BuildCapsuleHull(planes, Shape(kCarveShapeCapsule, {0, 0, 0}, {0, 1, 0}), {0, 0, 0}, h, r));
    // Lying flat (its y axis along world x) it is a segment from -2 to 2:
    // the ends cap into the rectangle reaching r beyond them and to each side.
    const NavMeshCarveShape flat = Shape(kCarveShapeCapsule, {0, 0, 0}, {0, 2, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(BuildCapsuleHull(planes, flat, {0, 0, 0}, h, r));
    EXPECT_EQ(planes.size(), 4u + 2u);
    const float eps = 1e-3f, y = -0.5f;
    struct Probe
    {
        float x, z;
        bool inside;
    } probes[] = {
        {0, 0, true},           {2.5f - eps, 0, true},           {2.5f + eps, 0, false},
        {-2.5f + eps, 0, true}, {-2.5f - eps, 0, false},         {0, 0.5f - eps, true},
        {0, 0.5f + eps, false}, {2.5f - eps, -0.5f + eps, true}, {2.5f + eps, -0.5f - eps, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Inside(planes, {p.x, y, p.z}), p.inside) << p.x << "," << p.z;

    // Non-finite shapes build nothing.
    const float nan = std::nanf("");
    EXPECT_FALSE(BuildBoxHull(planes, Shape(kCarveShapeBox, {0, 0, 0}, {nan, 1, 1}), {0, 0, 0}, h, r));
    EXPECT_TRUE(planes.empty());
    EXPECT_FALSE(BuildBoxHull(planes, Shape(kCarveShapeBox, {0, 0, 0}, {1, 1, 1}), {0, 0, 0}, h, nan));
    const float inf = INFINITY;
    EXPECT_FALSE(BuildCapsuleHull(planes, Shape(kCarveShapeCapsule, {inf, 0, 0}, {1, 1, 1}), {0, 0, 0}, h, r));
}

TEST(NavCarveHullTest, SimplifyDropsNearCollinearCornersOnce)
{
    dynamic_array<Vector2f> poly(kMemTempAlloc);
    // A triangle never goes below 2 points.
    poly.push_back({0, 0});
    poly.push_back({1, 0});
    poly.push_back({0, 1});
    SimplifyPolygon(poly, 10.0f);
    EXPECT_EQ(poly.size(), 2u);
    // A square with two near-midpoints on its bottom edge: both go, the
    // second tested against the same predecessor; the corners stay.
    poly.clear();
    for (Vector2f p :
         {Vector2f{0, 0}, Vector2f{1, 0.01f}, Vector2f{2, -0.01f}, Vector2f{3, 0}, Vector2f{3, 3}, Vector2f{0, 3}})
        poly.push_back(p);
    SimplifyPolygon(poly, 0.05f);
    ASSERT_EQ(poly.size(), 4u);
    EXPECT_EQ(poly[1], Vector2f(3, 0));
    // Below the tolerance nothing moves.
    SimplifyPolygon(poly, 0.01f);
    EXPECT_EQ(poly.size(), 4u);
}

TEST(NavCarveHullTest, ConvexHullMatchesQconvex)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    const std::string in = testing::TempDir() + "/carve_hull_" + std::to_string(getpid()) + ".txt";
    const std::string out = in + ".out";
    for (int round = 0; round < 12; ++round)
    {
        const int count = 3 + int(rng() % 200);
        dynamic_array<Vector2f> points(kMemTempAlloc), original(kMemTempAlloc), hull(kMemTempAlloc);
        for (int i = 0; i < count; ++i)
        {
            // Half the rounds on a disc, where many points lie near the hull.
            Vector2f p(u(rng), u(rng));
            if (round % 2 == 1)
                p = p * (50.0f / std::max(1e-3f, std::sqrt(SqrMagnitude(p)))) * (0.98f + 0.02f * (u(rng) + 50) / 100);
            points.push_back(p);
        }
        original = points;
        {
            std::ofstream f(in);
            f << "2\n" << count << "\n";
            char line[64];
            for (const Vector2f& p : original)
            {
                std::snprintf(line, sizeof line, "%.9g %.9g\n", double(p.x), double(p.y));
                f << line;
            }
        }
        const std::string cmd = std::string(kNavQconvex) + " Fx < " + in + " > " + out;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (qconvex of qhull-bin)";
        std::ifstream r(out);
        int n = 0;
        r >> n;
        std::set<int> expected;
        for (int i = 0, v; i < n && r >> v; ++i)
            expected.insert(v);

        ConvexHull2D(hull, points);
        std::set<int> got;
        for (const Vector2f& p : hull)
            for (int i = 0; i < count; ++i)
                if (original[i] == p)
                    got.insert(i);
        EXPECT_EQ(got, expected) << "round " << round;
        for (size_t i = 0; i < hull.size(); ++i)
            EXPECT_GT(CarveTurn(hull[i], hull[(i + 1) % hull.size()], hull[(i + 2) % hull.size()]), 0.0f);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());

    // Repeated and collinear points drop out; NaN gives no hull.
    dynamic_array<Vector2f> points(kMemTempAlloc), hull(kMemTempAlloc);
    for (Vector2f p : {Vector2f{0, 0}, Vector2f{1, 0}, Vector2f{2, 0}, Vector2f{2, 0}, Vector2f{2, 2}, Vector2f{0, 2},
                       Vector2f{1, 1}, Vector2f{0, 0}})
        points.push_back(p);
    ConvexHull2D(hull, points);
    EXPECT_EQ(hull.size(), 4u);
    points.push_back({std::nanf(""), 0});
    ConvexHull2D(hull, points);
    EXPECT_TRUE(hull.empty());
    // One point repeated: an outline of two equal points.
    points.clear();
    for (int i = 0; i < 5; ++i)
        points.push_back({1, 1});
    ConvexHull2D(hull, points);
    EXPECT_EQ(hull.size(), 2u);
}
} // namespace carvehulltest
