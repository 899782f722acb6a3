// Geometry functions: cases of their own and shapely as a peer for
// containment, distances, segment clipping and overlap.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/Navigation/NavGeometry.h"
#include "tests/Runtime/Navigation/NavTestHelpers.h"

namespace
{
// The unit square in the navigation winding (clockwise in x-z).
const float kSquare[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};

// Both measures take a segment whose two ends coincide, where the direction has zero length and t
// cannot come from a division by it. From p to a is 3 in x, 4 in y and 0 in z, so ignoring height
// gives 9 and counting it gives 9 + 16 = 25.
TEST(NavGeometry, DegenerateSegmentsMeasureToTheirPoint)
{
    const float a[] = {1, 2, 3}, p[] = {4, 6, 3};
    // A start value other than 0 shows that the function itself writes t; it is set again before
    // the 3D call for the same reason.
    float t = 0.5f;
    EXPECT_FLOAT_EQ(segmentDistanceSqr2D(p, a, a, t), 9.0f);
    EXPECT_EQ(t, 0.0f);
    t = 0.5f;
    EXPECT_FLOAT_EQ(segmentDistanceSqr3D(p, a, a, t), 25.0f);
    EXPECT_EQ(t, 0.0f);
}

TEST(NavGeometry, SegmentClippingByAConvexPolygon)
{
    struct Case
    {
        const char* name;
        float p0[3], p1[3];
        bool hit;
        float tmin, tmax;
        // Index of the edge crossed on entry and on exit, where edge i runs from vertex i to
        // vertex i + 1. In kSquare 0 is -x, 1 is +z, 2 is +x and 3 is -z; -1 means that end of the
        // segment lies inside.
        int segMin, segMax;
    };
    // The parameters are fractions of the segment. "through" runs from x = -1 to 2, so it enters
    // at 1/3 and leaves at 2/3; "ends inside" covers 1.5 in z and enters after 1, at 2/3.
    const Case cases[] = {
        {"inside", {0.2f, 0, 0.2f}, {0.8f, 0, 0.7f}, true, 0.0f, 1.0f, -1, -1},
        {"through -x then +x", {-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3.0f, 2.0f / 3.0f, 0, 2},
        {"ends inside", {0.5f, 0, -1}, {0.5f, 0, 0.5f}, true, 2.0f / 3.0f, 1.0f, 3, -1},
        {"misses", {2, 0, -1}, {2, 0, 3}, false, 0, 0, 0, 0},
        {"parallel outside", {-0.5f, 0, -1}, {-0.5f, 0, 2}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        float tmin, tmax;
        int segMin, segMax;
        bool hit = intersectSegmentPolygon2D(c.p0, c.p1, kSquare, 4, tmin, tmax, segMin, segMax);
        EXPECT_EQ(hit, c.hit) << c.name;
        // The zeros in the rows that miss are only filler, so the outputs are compared for hits
        // alone.
        if (!c.hit)
            continue;
        EXPECT_NEAR(tmin, c.tmin, 1e-6) << c.name;
        EXPECT_NEAR(tmax, c.tmax, 1e-6) << c.name;
        EXPECT_EQ(segMin, c.segMin) << c.name;
        EXPECT_EQ(segMax, c.segMax) << c.name;
    }
}

TEST(NavGeometry, BoundariesCountInsideButSharedEdgesDoNotOverlap)
{
    const float onEdge[] = {0.0f, 5.0f, 0.5f}, corner[] = {1.0f, 0.0f, 1.0f}, outside[] = {1.001f, 0.0f, 0.5f};
    EXPECT_TRUE(pointInConvexPolygon(onEdge, kSquare, 4));
    EXPECT_TRUE(pointInConvexPolygon(corner, kSquare, 4));
    EXPECT_FALSE(pointInConvexPolygon(outside, kSquare, 4));
    EXPECT_TRUE(pointInConvexPolygon(outside, kSquare, 0)); // an empty polygon holds everything

    // This square shares the whole edge x = 1 with kSquare and must not count as overlapping; the
    // next one reaches 0.1 into it and must.
    const float right[] = {1, 0, 0, 1, 0, 1, 2, 0, 1, 2, 0, 0};
    const float shifted[] = {0.9f, 0, 0, 0.9f, 0, 1, 2, 0, 1, 2, 0, 0};
    EXPECT_FALSE(convexPolygonsOverlap2D(kSquare, 4, right, 4));
    EXPECT_TRUE(convexPolygonsOverlap2D(kSquare, 4, shifted, 4));
}

TEST(NavGeometry, TriangleHeightsAndTheirTolerance)
{
    // The plane through these corners is y = 1 + 2x + z, so (0.5, 0.5) has height 2.5, and the
    // slanted side x + z = 2 leaves (1.5, 1.5) out.
    const float a[] = {0, 1, 0}, b[] = {0, 3, 2}, c[] = {2, 5, 0};
    struct Case
    {
        float p[3];
        bool over;
        float height;
    };
    const Case cases[] = {
        {{0.5f, 0, 0.5f}, true, 1 + 0.25f * 4 + 0.25f * 2},
        {{0, 0, 0}, true, 1},
        {{-0.00005f, 0, 1}, true, 2}, // within the 1e-4 tolerance
        {{-0.001f, 0, 1}, false, 0},
        {{1.5f, 0, 1.5f}, false, 0},
    };
    for (const Case& k : cases)
    {
        float h = -99;
        EXPECT_EQ(triangleHeightAt(k.p, a, b, c, h), k.over) << k.p[0] << " " << k.p[2];
        if (k.over)
        {
            EXPECT_NEAR(h, k.height, 1e-3);
        }
    }
    float nearest[3];
    const float above[] = {0.5f, 10, 0.5f}, beyond[] = {-5, 0, -5};
    // Seen from corner a, the point lies behind both edges that leave it, so the nearest point is
    // a itself, exactly (0, 1, 0).
    closestPointOnTriangle(nearest, beyond, a, b, c);
    EXPECT_EQ(nearest[0], 0);
    EXPECT_EQ(nearest[1], 1);
    EXPECT_EQ(nearest[2], 0);
    // A point above the interior lands on the triangle's plane under it.
    closestPointOnTriangle(nearest, above, a, b, c);
    float h;
    // The height is looked up at the returned x and z, so the check ties the two functions to the
    // same plane without fixing where on it the point lies.
    ASSERT_TRUE(triangleHeightAt(nearest, a, b, c, h));
    EXPECT_NEAR(nearest[1], h, 1e-4);

    float corners[24];
    const float centre[] = {1, 2, 3}, half[] = {1, 2, 3}, ax[] = {1, 0, 0}, ay[] = {0, 1, 0}, az[] = {0, 0, 1};
    // Bits 0, 1 and 2 of a corner's index pick the + side of x, y and z. Corner 7 therefore has x
    // = 1 + 1 and y = 2 + 2, while corner 5 (binary 101) has y = 2 - 2.
    orientedBoxCorners(corners, centre, half, ax, ay, az);
    EXPECT_EQ(corners[0], 0);
    EXPECT_EQ(corners[3 * 7 + 0], 2);
    EXPECT_EQ(corners[3 * 7 + 1], 4);
    EXPECT_EQ(corners[3 * 5 + 1], 0); // bit 1 clear: -y
}

// Reads a vertex count and then that many x z pairs, setting y to 0. The stream is left just after
// the polygon, so the caller can go on to read the answer from the same line.
std::vector<float> ReadPolygon(std::istringstream& in)
{
    int n;
    in >> n;
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
    {
        double x, z;
        in >> x >> z;
        v.insert(v.end(), {float(x), 0.0f, float(z)});
    }
    return v;
}

TEST(NavGeometry, AgreesWithShapely)
{
    std::string path = navtest::PeerOutput("geometry.txt");
    ASSERT_TRUE(navtest::RunPeer("geometry " + path));
    std::ifstream file(path);
    std::string line;
    // Set by a P line and kept for the Q, X and O lines after it, so the order of lines in the
    // file matters.
    std::vector<float> poly;
    int checked[4] = {0, 0, 0, 0};
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        char kind;
        in >> kind;
        if (kind == 'P')
            poly = ReadPolygon(in);
        const int n = int(poly.size() / 3);
        if (kind == 'Q')
        {
            double x, z;
            int inside;
            in >> x >> z >> inside;
            const float p[] = {float(x), 0, float(z)};
            EXPECT_EQ(pointInConvexPolygon(p, poly.data(), n), inside != 0) << line;
            std::vector<float> d(static_cast<size_t>(n)), t(static_cast<size_t>(n));
            EXPECT_EQ(polygonEdgeDistances(p, poly.data(), n, d.data(), t.data()), inside != 0) << line;
            ++checked[0];
        }
        else if (kind == 'S')
        {
            double ax, az, bx, bz, px, pz, expected;
            in >> ax >> az >> bx >> bz >> px >> pz >> expected;
            // The ends sit at heights 7 and -3 while p is at 0, so a distance that counted y would
            // not match.
            const float a[] = {float(ax), 7, float(az)}, b[] = {float(bx), -3, float(bz)},
                        p[] = {float(px), 0, float(pz)};
            float t;
            EXPECT_NEAR(segmentDistanceSqr2D(p, a, b, t), expected, 1e-3 + 1e-4 * expected) << line;
            ++checked[1];
        }
        else if (kind == 'X')
        {
            double ax, az, bx, bz, t0, t1;
            int hit;
            in >> ax >> az >> bx >> bz >> hit >> t0 >> t1;
            const float a[] = {float(ax), 0, float(az)}, b[] = {float(bx), 0, float(bz)};
            float tmin, tmax;
            int smin, smax;
            ASSERT_EQ(intersectSegmentPolygon2D(a, b, poly.data(), n, tmin, tmax, smin, smax), hit != 0) << line;
            if (hit)
            {
                EXPECT_NEAR(tmin, t0, 1e-4) << line;
                EXPECT_NEAR(tmax, t1, 1e-4) << line;
            }
            ++checked[2];
        }
        else if (kind == 'O')
        {
            std::vector<float> other = ReadPolygon(in);
            int overlap;
            in >> overlap;
            EXPECT_EQ(convexPolygonsOverlap2D(poly.data(), n, other.data(), int(other.size() / 3)), overlap != 0)
                << line;
            ++checked[3];
        }
    }
    // A missing, empty or cut-off answer file would leave a counter low and fail here, instead of
    // passing with nothing compared.
    for (int c : checked)
        EXPECT_GT(c, 100);
}
} // namespace
