/*
 * Checks box, plane, sphere, frustum, polygon and ray routines against values worked out by hand,
 * or against a second routine that must give the same answer. Boxes are built from a centre and
 * half extents, then transformed, clipped or tested, and the results are compared exactly or,
 * where rounding is expected, within a tolerance. Some tests first fill an output with a marker
 * such as 9 or 42, so that a write by a call meant to leave it alone would show. Each test builds
 * its own data, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// The last three arguments are half sizes, so Box(1, 2, 3, 0.5, 1, 2) spans (0.5, 1, 1) to (1.5,
// 3, 5).
AABB Box(float cx, float cy, float cz, float ex, float ey, float ez)
{
    return AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez));
}
} // namespace

TEST(Bounds, CornersAndTransforms)
{
    AABB b = Box(1, 2, 3, 0.5f, 1, 2);
    Vector3f v[8];
    // The four corners checked below fit a bit pattern in the index: bit 0 picks max x, bit 1 max
    // y, bit 2 max z. Index 6 is binary 110, hence min x with max y and max z.
    b.GetVertices(v);
    EXPECT_EQ(v[0], b.GetMin());
    EXPECT_EQ(v[7], b.GetMax());
    EXPECT_EQ(v[1], Vector3f(1.5f, 1, 1));
    EXPECT_EQ(v[6], Vector3f(0.5f, 3, 5));

    Matrix4x4f m;
    m.SetTRS(Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.4f, 0.8f, -0.3f)), Vector3f(1, 2, 0.5f));
    // The slow version serves as the reference for the fast one. Rotation together with uneven
    // scale makes every matrix axis contribute to the extents.
    AABB fast = TransformAABB(b, m), slow = TransformAABBSlow(b, m);
    EXPECT_TRUE(CompareApproximately(fast.center, slow.center, 1e-5f));
    EXPECT_TRUE(CompareApproximately(fast.extent, slow.extent, 1e-5f));
    MinMaxAABB mm = TransformMinMaxAABBSlow(MinMaxAABB(b), m);
    EXPECT_TRUE(CompareApproximately(mm.min, slow.GetMin(), 1e-5f));

    Quaternionf q = EulerToQuaternion(Vector3f(0.1f, 1.0f, 0.2f));
    AABB tr = TransformAABBTR(b, Vector3f(1, 1, 1), q);
    Matrix4x4f trm;
    trm.SetTR(Vector3f(1, 1, 1), q);
    AABB viaMatrix = TransformAABB(b, trm);
    EXPECT_TRUE(CompareApproximately(tr.center, viaMatrix.center, 1e-5f));
    // With no rotation the inverse only subtracts the position, 0 - 1 = -1 on each axis, so an
    // exact comparison holds.
    AABB back = InverseTransformAABBTR(Box(0, 0, 0, 1, 1, 1), Vector3f(1, 1, 1), Quaternionf::identity());
    EXPECT_EQ(back.center, Vector3f(-1, -1, -1));
}

TEST(Bounds, BoxTestsAndTouching)
{
    AABB a = Box(0, 0, 0, 1, 1, 1), b = Box(2, 0, 0, 1, 1, 1); // share a face
    // Box a ends at x = 1, where b begins. The plain test treats this contact as a miss, while the
    // inclusive and min/max tests count it as a hit.
    EXPECT_FALSE(IntersectAABBAABB(a, b));
    EXPECT_TRUE(IntersectAABBAABBInclusive(a, b));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b)));
    MinMaxAABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // The overlap of touching boxes is a valid box of zero width: x runs from 1 to 1, y and z from
    // -1 to 1.
    EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b), &out));
    EXPECT_EQ(out.min, Vector3f(1, -1, -1));
    EXPECT_EQ(out.max, Vector3f(1, 1, 1));
    MinMaxAABB untouched(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    // The far box starts at x = 4, so there is no overlap and the output must keep its old
    // contents.
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(a), MinMaxAABB(Box(5, 0, 0, 1, 1, 1)), &untouched));
    EXPECT_EQ(untouched.min, Vector3f(9, 9, 9));

    // Reaching the outer face still counts as contained: 0.5 + 0.5 = 1. The next box reaches 0.6 +
    // 0.5 = 1.1 and fails.
    EXPECT_TRUE(IsAABBContainedInAABB(Box(0.5f, 0, 0, 0.5f, 1, 1), a));
    EXPECT_FALSE(IsAABBContainedInAABB(Box(0.6f, 0, 0, 0.5f, 1, 1), a));
    // Only the part outside the box counts: x exceeds by 2, y by 2 and z by nothing, so the square
    // is 4 + 4 = 8. A point inside gives 0.
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(3, -3, 0.5f), a), 8.0f);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(0.5f, 0.5f, 0.5f), a), 0.0f);
    // The gap to the face is 2.5 - 1 = 1.5. A radius of exactly 1.5 is a miss, so this sphere test
    // excludes touching, unlike the plane tests further down.
    EXPECT_TRUE(IntersectAABBSphere(a, Sphere{Vector3f(2.5f, 0, 0), 1.6f}));
    EXPECT_FALSE(IntersectAABBSphere(a, Sphere{Vector3f(2.5f, 0, 0), 1.5f}));
}

TEST(Bounds, PlaneTestsAgreeAndTouchIsInside)
{
    // Box touching the plane x <= -1 from inside... normal (-1,0,0), d = -2:
    // -cx - 2 + ex = -1 - 2 + 3 = 0.
    AABB touching = Box(1, 0, 0, 3, 1, 1);
    // A point is inside a plane when dot(normal, point) + distance is not negative. The first
    // plane therefore keeps x <= -2, which is where this box begins (1 - 3); the other five lie 10
    // units out and do not cut it.
    Plane planes[6] = {Plane(Vector3f(-1, 0, 0), -2.0f), Plane(Vector3f(0, 1, 0), 10.0f),
                       Plane(Vector3f(0, -1, 0), 10.0f), Plane(Vector3f(0, 0, 1), 10.0f),
                       Plane(Vector3f(0, 0, -1), 10.0f), Plane(Vector3f(1, 0, 0), 10.0f)};
    EXPECT_TRUE(IntersectAABBPlanes(touching, planes, 6));
    EXPECT_TRUE(IntersectAABBFrustum(touching, planes));
    // Each mask bit enables the plane of the same index, so mask 1 tests just the tight plane.
    EXPECT_TRUE(IntersectAABBPlaneMask(touching, planes, 1));
    EXPECT_TRUE(IntersectAABBPlaneCount(planes, 6, touching));
    OptimizedPlaneBlock blocks[2];
    // Planes are stored in blocks of four, so six round up to eight. Repeating the last plane in
    // the spare slots cannot change the outcome, whereas leftover values there could reject a box.
    int rounded = PrepareOptimizedPlanes(planes, 6, blocks);
    EXPECT_EQ(rounded, 8);
    EXPECT_EQ(blocks[1].d[3], planes[5].distance); // the last plane repeats
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(touching, blocks, rounded));

    std::mt19937 rng(2);
    std::uniform_real_distribution<float> d(-5.0f, 5.0f);
    for (int i = 0; i < 300; ++i)
    {
        // Centres stay within 5 units, so the planes at 10 do not reject anything and the first
        // plane decides. It passes a box when cx <= ex - 2, which gives both outcomes over the
        // run.
        AABB box = Box(d(rng), d(rng), d(rng), std::fabs(d(rng)) * 0.3f, 0.5f, 1.0f);
        bool scalar = IntersectAABBPlanes(box, planes, 6);
        EXPECT_EQ(IntersectAABBOptimizedPlanes(box, blocks, rounded), scalar);
        EXPECT_EQ(IntersectAABBPlaneCount(planes, 6, box), scalar);
        Sphere s{box.center, 0.7f};
        // Reference result for the sphere: it is outside only if its centre lies more than a
        // radius behind some plane, so touching counts as inside here too.
        bool sphereInside = true;
        for (const Plane& p : planes)
            sphereInside &= !(p.GetDistanceToPoint(s.center) < -s.radius);
        EXPECT_EQ(IntersectSphereOptimizedPlanes(s, blocks, rounded), sphereInside);
    }
    // With no plane selected there is nothing to reject the box, so the answer is true even at x =
    // 100. With all six, the first plane gives -100 - 2 + 1 = -101 and rejects it.
    EXPECT_TRUE(IntersectAABBPlaneMask(Box(100, 0, 0, 1, 1, 1), planes, 0));
    EXPECT_TRUE(IntersectAABBPlanes(Box(100, 0, 0, 1, 1, 1), planes, 0));
    EXPECT_FALSE(IntersectAABBPlanes(Box(100, 0, 0, 1, 1, 1), planes, 6));
}

TEST(Bounds, DistanceBehindPlanes)
{
    Plane planes[3] = {Plane(Vector3f(1, 0, 0), 0.0f), Plane(Vector3f(0, 1, 0), 0.0f), Plane(Vector3f(0, 0, 1), 10)};
    // The signed distances are -2, -5 and 10. The result is the depth 2, not the larger 5; a point
    // in front of every plane, or an empty plane list, gives 0.
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(-2, -5, 0), planes, 3), 2.0f);
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(1, 1, 1), planes, 3), 0.0f);
    EXPECT_EQ(DistanceBehindPlanes(Vector3f(-2, -5, 0), planes, 0), 0.0f);
}

TEST(Bounds, TransformedBoxAgainstSphere)
{
    AABB box = Box(0, 0, 0, 1, 1, 1);
    // Each pair of rows puts the sphere 1.5 from the scaled face and tries radii on both sides of
    // that. For scale 3 the face is at x = 3 and 4.5 - 3 = 1.5. The last row has the centre inside
    // the box, which hits however small the radius.
    struct Case
    {
        Vector3f scale;
        Vector3f center;
        float radius;
        bool hit;
    } cases[] = {
        {{1, 1, 1}, {2.5f, 0, 0}, 1.6f, true},  {{1, 1, 1}, {2.5f, 0, 0}, 1.4f, false},
        {{2, 2, 2}, {3.5f, 0, 0}, 1.6f, true},  {{2, 2, 2}, {3.5f, 0, 0}, 1.4f, false},
        {{3, 1, 1}, {4.5f, 0, 0}, 1.6f, true},  {{3, 1, 1}, {4.5f, 0, 0}, 1.4f, false},
        {{3, 1, 1}, {0, 2.5f, 0}, 1.4f, false}, {{3, 1, 1}, {0, 0.5f, 0}, 0.1f, true},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        // The scale class tells the intersection which kind of matrix it gets, so it must be
        // computed from the same matrix that is passed along.
        int cls = ComputeScaleClass(m, 1e-5f);
        EXPECT_EQ(IntersectTransformedAABBSphere(box, m, cls, Sphere{c.center, c.radius}), c.hit)
            << c.scale.x << " " << c.center.x << "," << c.center.y << " r " << c.radius;
    }
    // Skewed axes take the face normals of the inverse transpose.
    Matrix4x4f skew = Matrix4x4f::identity;
    // This maps x to x + y, so the top face slides sideways but stays at y = 1. The spheres are
    // then 0.5 and 1.5 above it, against a radius of 0.6.
    skew.Get(0, 1) = 1.0f; // y axis leans along x
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, skew, kNonUniformScale, Sphere{Vector3f(0, 1.5f, 0), 0.6f}));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, skew, kNonUniformScale, Sphere{Vector3f(0, 2.5f, 0), 0.6f}));
}

TEST(Frustum, PointsOfInverseOrtho)
{
    Matrix4x4f ortho, inverse;
    ortho.SetOrtho(-2, 4, -1, 3, 0.5f, 10);
    ASSERT_TRUE(InvertMatrix4x4Full(ortho, inverse));
    Vector3f p[8];
    // Corners 0 to 3 are on the near plane and 4 to 7 on the far one, each running left-bottom,
    // right-bottom, right-top, left-top. The view looks down -z, so near 0.5 becomes z = -0.5.
    GetFrustumPoints(inverse, p);
    EXPECT_TRUE(CompareApproximately(p[0], Vector3f(-2, -1, -0.5f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(p[2], Vector3f(4, 3, -0.5f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(p[7], Vector3f(-2, 3, -10), 1e-5f));

    Matrix4x4f persp, inv;
    // At 90 degrees and aspect 1 the half width equals the depth: 1 at the near plane, 10 at the
    // far plane.
    persp.SetPerspective(90, 1, 1, 10);
    InvertMatrix4x4Full(persp, inv);
    GetFrustumPoints(inv, p);
    EXPECT_TRUE(CompareApproximately(p[1], Vector3f(1, -1, -1), 1e-4f));
    EXPECT_TRUE(CompareApproximately(p[6], Vector3f(10, 10, -10), 1e-3f));

    Vector3f lerped[8];
    // The two fractions run along each near-to-far edge. Fraction 0 keeps the near corner, and 0.5
    // puts the new far corner halfway, at (5.5, -5.5, -5.5) for index 5.
    LerpFrustumPoints(p, 0.0f, 0.5f, lerped);
    EXPECT_EQ(lerped[1], p[1]);
    EXPECT_TRUE(CompareApproximately(lerped[5], (p[1] + p[5]) * 0.5f, 1e-5f));

    Matrix4x4f zero;
    zero.SetZero();
    // A zero matrix makes w zero for the corners, so a plain perspective divide would give NaN;
    // the expected result is the origin.
    GetFrustumPoints(zero, p);
    EXPECT_EQ(p[3], Vector3f(0, 0, 0));

    Vector3f pyramid[5];
    Matrix4x4f at;
    at.SetTranslate(Vector3f(1, 2, 3));
    // Index 0 is the apex, at the matrix's translation. Corner 3 is the apex plus (2, 2, 4).
    GetPyramidPoints(at, 4, 2, pyramid);
    EXPECT_EQ(pyramid[0], Vector3f(1, 2, 3));
    EXPECT_EQ(pyramid[3], Vector3f(3, 4, 7));
}

TEST(Frustum, BoundingSpheres)
{
    Vector3f c;
    float r;
    CircumsphereOfFourPoints(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), c, r);
    EXPECT_TRUE(CompareApproximately(c, Vector3f(0, 0, 0), 1e-6f));
    EXPECT_NEAR(r, 1.0f, 1e-6f);
    // The same four points moved by (2, 2, 1), so the centre must move by exactly that much.
    CircumsphereOfFourPoints(Vector3f(3, 2, 1), Vector3f(1, 2, 1), Vector3f(2, 3, 1), Vector3f(2, 2, 2), c, r);
    EXPECT_TRUE(CompareApproximately(c, Vector3f(2, 2, 1), 1e-5f));

    Matrix4x4f persp, inv;
    persp.SetPerspective(60, 1.5f, 1, 20);
    InvertMatrix4x4Full(persp, inv);
    Vector3f p[8];
    GetFrustumPoints(inv, p);
    CalculateFrustumSliceBoundingSphere(p, c, r);
    // Samples two near and two far corners. The small factor allows for rounding when a corner
    // lies on the sphere itself.
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(p[i] - c), r * 1.0001f) << i;
    EXPECT_NEAR(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f, 1e-6f);
}

TEST(Clipping, PolygonAgainstPlane)
{
    Vector3f tri[3] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
    Plane below(Vector3f(0, -1, 0), 1.0f); // y <= 1
    Vector3f out[kMaxClipVertices];
    int count = 0;
    dynamic_array<Vector3f> crossings;
    // The tip at y = 2 is cut off. Both slanted edges cross y = 1, at x = 0.5 and x = -0.5, so
    // three vertices become four and two crossings are recorded.
    EXPECT_TRUE(ClipPolygonAgainstPlane(tri, 3, below, out, count, &crossings));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(crossings.size(), 2u);
    // Two vertices are no polygon, so the call fails and resets the count. The crossings list is
    // optional and may be null.
    EXPECT_FALSE(ClipPolygonAgainstPlane(tri, 2, below, out, count, nullptr));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(ClipPolygonAgainstPlane(tri, 3, Plane(Vector3f(0, 1, 0), -5), out, count, nullptr));

    // Projected bounds: the clipped polygon through the identity, clamped to [-1, 1].
    Vector3f quad[4] = {Vector3f(-3, -0.5f, 0.2f), Vector3f(3, -0.5f, 0.2f), Vector3f(3, 0.5f, 5),
                        Vector3f(-3, 0.5f, 5)};
    uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    // The plane keeps z <= 1, while the quad reaches from z = 0.2 to 5, so its far part is cut
    // before the bounds are taken.
    CalculateProjectedPolygonBounds(quad, counts, 1, Plane(Vector3f(0, 0, -1), 1.0f), Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.min.x, -1.0f);
    EXPECT_EQ(bounds.max.x, 1.0f);
    EXPECT_EQ(bounds.min.y, -0.5f);
    EXPECT_NEAR(bounds.max.z, 1.0f, 1e-6f); // z is not clamped, but clipped at 1
}

TEST(Clipping, FrustumToBoxAndExtrude)
{
    // A unit cube as the "frustum", inside a larger box: no clipping, each
    // vertex extruded against the light direction to the box wall.
    Matrix4x4f identity = Matrix4x4f::identity;
    Vector3f cube[8];
    // The inverse of the identity is the identity, so the corners are simply the cube from -1 to
    // 1.
    GetFrustumPoints(identity, cube);
    MinMaxAABB box(Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    dynamic_array<Vector3f> out;
    ClipFrustumToBoxAndExtrude(cube, Vector3f(0, 0, 1), box, out);
    ASSERT_FALSE(out.empty());
    // Output comes in pairs, a vertex followed by its extruded copy. The even size is what makes
    // reading i + 1 in the loop valid.
    ASSERT_EQ(out.size() % 2, 0u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_EQ(out[i + 1].z, -2.0f);
        EXPECT_EQ(out[i + 1].x, out[i].x);
    }
    // A box beside the frustum leaves nothing.
    dynamic_array<Vector3f> none;
    ClipFrustumToBoxAndExtrude(cube, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), none);
    EXPECT_TRUE(none.empty());
    // Clipped by the box: every output point lies inside it.
    dynamic_array<Vector3f> clipped;
    // The box cuts the cube at x = 0 and z = 0, and the extrusion ends at the wall z = 0; the
    // checks below allow a little rounding on those two sides.
    ClipFrustumToBoxAndExtrude(cube, Vector3f(0, 0, 1), MinMaxAABB(Vector3f(0, 0, 0), Vector3f(3, 3, 3)), clipped);
    ASSERT_FALSE(clipped.empty());
    for (const Vector3f& p : clipped)
    {
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_GE(p.z, -1e-6f);
    }
}

TEST(Rays, PlaneSegmentTriangleSegment)
{
    Plane p(Vector3f(0, 1, 0), 0.0f);
    float t = 42.0f;
    // The direction is not normalised, so t counts in multiples of it: 5 / 2 = 2.5.
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(0, -2, 0)}, p, &t));
    EXPECT_EQ(t, 2.5f);
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(0, 1, 0)}, p, &t));
    EXPECT_EQ(t, -5.0f); // behind: written, negative
    t = 42.0f;
    // A ray parallel to the plane has no t, so the old value stays. A caller must look at the
    // return value before using t.
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 5, 0), Vector3f(1, 0, 0)}, p, &t));
    EXPECT_EQ(t, 42.0f);

    Vector3f hit;
    // The y value goes from 1 to -3 and crosses zero a quarter of the way along. The second
    // segment stays on one side and misses.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, -3, 0), p, &hit));
    EXPECT_EQ(hit, Vector3f(0, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), p, &hit));

    Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, -1)}, a, b, c, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // The triangle is hit from behind as well, so there is no back-face culling, and a ray
    // starting on the surface hits at t = 0.
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, -1), Vector3f(0, 0, 1)}, a, b, c, &t));
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1)}, a, b, c, &t));
    EXPECT_EQ(t, 0.0f);
    // Here x + y = 1.6, beyond the slanted edge where x + y = 1. The next ray runs parallel to the
    // triangle.
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.8f, 0.8f, 1), Vector3f(0, 0, -1)}, a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)}, a, b, c));

    // The projection parameter is 10 / 4 = 2.5, clamped to 1, which gives the end point.
    EXPECT_EQ(ClosestPointOnSegment(Vector3f(5, 1, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 0)), Vector3f(2, 0, 0));
    EXPECT_EQ(ClosestPointOnSegment(Vector3f(1, 1, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 0)), Vector3f(1, 0, 0));
    // A segment of zero length has no direction to project on, so its single point is the answer.
    EXPECT_EQ(ClosestPointOnSegment(Vector3f(1, 1, 0), Vector3f(3, 3, 3), Vector3f(3, 3, 3)), Vector3f(3, 3, 3));
}
