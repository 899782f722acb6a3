// Ray casts, the picking ray's intersection and point overlap.

#include <cmath>

#include "Runtime/Transform/Transform.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Query2DTest = Physics2DTest;

// Builds small scenes of colliders without a body (body type -1) and checks what the 2D queries
// return for rays, segments, the 3D picking ray, points and moving circles. A test places its
// colliders with the fixture's Make, runs a query and checks the count before it reads the hits in
// order. The query switches live on the shared m_Settings object, so a test that turns one off
// changes the outcome of the casts that follow it in that test.
TEST_F(Query2DTest, RayFromInsideReportsTheColliderFirstAtDistanceZero)
{
    BoxCollider2D* near = Make<BoxCollider2D>("inside", Vector3f(0, 0, 0), -1);
    BoxCollider2D* far = Make<BoxCollider2D>("ahead", Vector3f(5, 0, 0), -1);
    RaycastHit2D hits[4];
    ASSERT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(1, 0), -1, nullptr, false, hits, 4, 10, -INFINITY, INFINITY), 2);
    EXPECT_EQ(hits[0].collider, near);
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    // A start inside the box crosses no face, so the normal expected is the reversed ray
    // direction: (1, 0) gives x -1.
    EXPECT_FLOAT_EQ(hits[0].normal.x, -1.0f);
    EXPECT_EQ(hits[1].collider, far);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-4f); // the library casts against the hull, not the skin

    // With start-in off, the box holding the origin is dropped and the one ahead moves up to slot
    // 0.
    m_Settings->m_QueriesStartInColliders = false;
    ASSERT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(1, 0), -1, nullptr, false, hits, 4, 10, -INFINITY, INFINITY), 1);
    EXPECT_EQ(hits[0].collider, far);
}

// A segment whose ends coincide acts as a point test: a box around the point is one hit, a point
// in open space none.
TEST_F(Query2DTest, ZeroLengthRayOnlyFindsWhatHoldsItsStart)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), -1);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(Raycast2DSegment(Vector2f(0.1f, 0), Vector2f(0.1f, 0), -1, nullptr, false, hits, -INFINITY, INFINITY),
              1);
    EXPECT_EQ(hits[0].collider, box);
    // There is no direction to reverse here, so the normal stays 0 where a ray with length would
    // give -1.
    EXPECT_EQ(hits[0].normal.x, 0.0f);
    EXPECT_EQ(Raycast2DSegment(Vector2f(3, 0), Vector2f(3, 0), -1, nullptr, false, hits, -INFINITY, INFINITY), 0);
}

TEST_F(Query2DTest, CollidersOfSeveralFixturesAreReportedOnceAtTheNearest)
{
    PolygonCollider2D* poly = Make<PolygonCollider2D>("ring", Vector3f(0, 0, 0), -1);
    // Nested squares of half-width 2 and 1 need more than one fixture. The check after this line
    // matters, since with a single fixture there would be nothing to merge.
    poly->SetPaths({{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}});
    ASSERT_GT(poly->GetFixtures().size(), 1u);
    RaycastHit2D hits[4];
    // The ray runs from x -5 to x 5 at y 0.3, right across the shape. The single hit must carry
    // the nearest entry, the outer edge at x -2.
    ASSERT_EQ(Raycast2D(Vector2f(-5, 0.3f), Vector2f(1, 0), -1, nullptr, false, hits, 4, 10, -INFINITY, INFINITY), 1);
    EXPECT_NEAR(hits[0].point.x, -2.0f, 1e-4f);
}

TEST_F(Query2DTest, InfiniteDistanceGivesFractionsEqualToTheDistance)
{
    Make<CircleCollider2D>("far", Vector3f(7, 0, 0), -1);
    RaycastHit2D hit;
    // The direction has length 2, yet the distance comes out in world units: the circle at x 7 is
    // met at 6.5.
    ASSERT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(2, 0), -1, nullptr, false, &hit, 1, INFINITY, -INFINITY, INFINITY), 1);
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);
    // An infinite length cannot be divided by, so the fraction carries the distance itself.
    EXPECT_NEAR(hit.fraction, hit.distance, 1e-2f);
}

TEST_F(Query2DTest, FiltersByLayerDepthTriggerAndIgnoredCollider)
{
    // Depth 2 and layer 0 are what the filters below are tried against. One filter changes at a
    // time, so a zero can be put down to it.
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(3, 0, 2), -1);
    RaycastHit2D hit;
    auto cast = [&](int32_t mask, float low, float high, const Collider2D* ignored) {
        return Raycast2D(Vector2f(0, 0), Vector2f(1, 0), mask, ignored, false, &hit, 1, 10, low, high);
    };
    EXPECT_EQ(cast(-1, -INFINITY, INFINITY, nullptr), 1);
    EXPECT_EQ(cast(~1, -INFINITY, INFINITY, nullptr), 0); // layer 0 masked out
    // Depth 2 lies outside 3 to 5. The next call passes 5 and 1 and still finds the box, as the
    // bounds are taken as 1 to 5.
    EXPECT_EQ(cast(-1, 3, 5, nullptr), 0);
    EXPECT_EQ(cast(-1, 5, 1, nullptr), 1); // swapped range
    EXPECT_EQ(cast(-1, -INFINITY, INFINITY, box), 0);
    // The flag is written straight to the field, so Recreate is called to carry it to the
    // fixtures. Triggers are still reported until the switch below is turned off.
    box->m_IsTrigger = true;
    box->Recreate(true, nullptr);
    EXPECT_EQ(cast(-1, -INFINITY, INFINITY, nullptr), 1);
    m_Settings->m_QueriesHitTriggers = false;
    EXPECT_EQ(cast(-1, -INFINITY, INFINITY, nullptr), 0);
    // Bad input degrades to no hits.
    EXPECT_EQ(Raycast2D(Vector2f(NAN, 0), Vector2f(1, 0), -1, nullptr, false, &hit, 1, 10, 0, 1), 0);
    EXPECT_EQ(Raycast2D(Vector2f(0, 0), Vector2f(1, 0), -1, nullptr, false, &hit, 0, 10, 0, 1), 0);
}

TEST_F(Query2DTest, PickingRayFindsCollidersUnderThePointNearestFirst)
{
    BoxCollider2D* front = Make<BoxCollider2D>("front", Vector3f(0, 0, 1), -1);
    BoxCollider2D* back = Make<BoxCollider2D>("back", Vector3f(0.2f, 0, 4), -1);
    Make<BoxCollider2D>("beside", Vector3f(5, 0, 2), -1);
    Make<BoxCollider2D>("behind the camera", Vector3f(0, 0, -3), -1);
    Ray3D ray;
    // From z -1 along +z the ray reaches "front" after 2 units and "back" after 5. The other two
    // are left out: one is 5 to the side, one lies at z -3, before the origin.
    ray.origin = Vector3f(0.1f, 0, -1);
    ray.direction = Vector3f(0, 0, 1);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(GetRayIntersection2D(ray, -1, nullptr, hits, 100), 2);
    EXPECT_EQ(hits[0].collider, front);
    EXPECT_EQ(hits[1].collider, back);
    // The fraction is the distance travelled over the ray's length: from z -1 to z 1 is 2 of 100.
    EXPECT_NEAR(hits[0].fraction, 2.0f / 100.0f, 1e-6f);
    RaycastHit2D first;
    ASSERT_TRUE(m_Manager->GetRayIntersectionFirst(ray, -1, first, 100));
    EXPECT_EQ(m_Manager->GetHitGameObject(first), &front->GetGameObject());
    // Parallel to the plane: nothing.
    ray.direction = Vector3f(1, 0, 0);
    EXPECT_EQ(GetRayIntersection2D(ray, -1, nullptr, hits, 100), 0);
}

TEST_F(Query2DTest, OverlapPointSortsByDepth)
{
    // The deeper box is made first, so creation order cannot pass for the sort by depth. The point
    // (0.2, 0.2) is inside both.
    BoxCollider2D* deep = Make<BoxCollider2D>("deep", Vector3f(0, 0, 5), -1);
    BoxCollider2D* shallow = Make<BoxCollider2D>("shallow", Vector3f(0.1f, 0, 1), -1);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ASSERT_EQ(OverlapPoint2D(Vector2f(0.2f, 0.2f), -1, nullptr, found, -INFINITY, INFINITY), 2);
    EXPECT_EQ(found[0], shallow);
    EXPECT_EQ(found[1], deep);
}
} // namespace

namespace
{
TEST_F(Query2DTest, CircleCastsByTimeOfImpact)
{
    BoxCollider2D* wall = Make<BoxCollider2D>("wall", Vector3f(5, 0, 0), -1);
    BoxCollider2D* start = Make<BoxCollider2D>("start", Vector3f(0, 0, 0), -1);
    RaycastHit2D hits[4];
    auto cast = [&](float radius, const Collider2D* ignored, bool wholeBody) {
        return CircleCast2D(Vector2f(0, 0), Vector2f(1, 0), -1, ignored, wholeBody, hits, 4, radius, 10, -INFINITY,
                            INFINITY);
    };
    // A radius this small finds nothing, even with a box around the start and a wall on the path.
    EXPECT_EQ(cast(0.0001f, nullptr, false), 0);
    // Ignoring the box at the origin leaves the wall as the only hit, so its figures can be
    // checked alone.
    ASSERT_EQ(cast(0.25f, start, false), 1);
    EXPECT_EQ(hits[0].collider, wall);
    // The centre stops about a radius and the skin short of the face at x 4.5
    // (the time of impact aims a little short of touching).
    EXPECT_NEAR(hits[0].centroid.x, 4.5f - 0.25f - 0.01f, 0.03f);
    EXPECT_NEAR(hits[0].point.x, 4.5f - 0.01f, 0.02f);
    // The centre starts at x 0 and moves along +x, so distance and centroid x agree, at about
    // 4.24. Over a length of 10 the fraction is about 0.424.
    EXPECT_NEAR(hits[0].distance, hits[0].centroid.x, 1e-5f);
    EXPECT_NEAR(hits[0].fraction, hits[0].distance / 10, 1e-4f);
    // This normal points along the cast, unlike the ray that starts inside a box, where it points
    // back.
    EXPECT_NEAR(hits[0].normal.x, 1.0f, 1e-4f);
    // Starting inside a collider reports it at t 0 only when start-in applies.
    ASSERT_EQ(cast(0.25f, nullptr, false), 2);
    EXPECT_EQ(hits[0].collider, start);
    EXPECT_EQ(hits[0].fraction, 0.0f);
    m_Settings->m_QueriesStartInColliders = false;
    ASSERT_EQ(cast(0.25f, nullptr, false), 1);
    EXPECT_EQ(hits[0].collider, wall);
}
} // namespace
