// The collider kinds' geometry: boxes, circles, capsules, edges and
// polygons baked into fixtures, the validity test, and bad input that must
// build no fixture without aborting.

#include <cmath>
#include <initializer_list>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

// The type registry forward-declares the polygon as a struct; clang warns
// on the tag mismatch, harmless outside the Microsoft ABI.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmismatched-tags"
#endif
#include "Runtime/Geometry/Polygon2D.h"
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Collider2DTest = Physics2DTest;

TEST_F(Collider2DTest, PolygonValidityTable)
{
    struct Case
    {
        const char* what;
        std::vector<Vector2f> points;
        bool valid;
    };
    // A polygon needs at least three distinct corners, at most eight, and a real area. Corners
    // 0.001 apart merge into one, so "welded" falls below three; "flat" keeps three but has almost
    // no height. Products of 1e30 coordinates overflow a float, so huge input has to be refused as
    // NaN is.
    const Case cases[] = {
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"welded", {{0, 0}, {0.001f, 0}, {0, 0.001f}}, false},
        {"nine points", {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}, {-1, 1}}, false},
        {"flat", {{0, 0}, {1, 0}, {0.5f, 1e-7f}}, false},
        {"NaN", {{0, 0}, {1, 0}, {NAN, 1}}, false},
        {"huge", {{0, 0}, {1e30f, 0}, {0, 1e30f}}, false},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsValidPolygon2D(c.points.data(), int(c.points.size())), c.valid);
    }
}

TEST_F(Collider2DTest, BoxesThatCollapseGetNoFixture)
{
    BoxCollider2D* tilted = Make<BoxCollider2D>("tilted", Vector3f(0, 0, 0), -1);
    EXPECT_EQ(tilted->GetFixtures().size(), 1u);
    // A quarter turn about x points the box's height along z, so its projection onto the physics
    // plane has next to no height.
    tilted->GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    tilted->Recreate(true, nullptr);
    EXPECT_TRUE(tilted->GetFixtures().empty());

    BoxCollider2D* thin = Make<BoxCollider2D>("thin", Vector3f(5, 0, 0), -1);
    thin->m_Size = Vector2f(0.00005f, 1);
    // The size was written straight to the field, past any check. The clamp raises it to 0.0001,
    // but that is still too thin for a fixture: a consistent collider may have none.
    thin->CheckConsistency();
    EXPECT_EQ(thin->m_Size.x, 0.0001f);
    thin->Recreate(true, nullptr);
    EXPECT_TRUE(thin->GetFixtures().empty());
}

TEST_F(Collider2DTest, CapsuleSizes)
{
    struct Case
    {
        Vector2f size;
        int direction;
        bool built;
        float radius, segment;
    };
    // Direction 0 runs the capsule along y and 1 along x. The radius is half the size across, and
    // the segment is the length less both caps: {1, 3} upright gives 3 - 2 * 0.5 = 2. For {2, 1}
    // the result would be 1 - 2 = -1, so it is held at 0.0001. A width of 0.004 is too narrow to
    // build.
    const Case cases[] = {
        {{1, 1}, 0, true, 0.5f, 0.0001f},
        {{2, 1}, 0, true, 1.0f, 0.0001f},
        {{1, 3}, 0, true, 0.5f, 2.0f},
        {{3, 1}, 1, true, 0.5f, 2.0f},
        {{0.004f, 1}, 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        CapsuleCollider2D* capsule = Make<CapsuleCollider2D>("capsule", Vector3f(0, 0, 0), -1);
        capsule->m_Size = c.size;
        capsule->m_Direction = c.direction;
        capsule->Recreate(true, nullptr);
        ASSERT_EQ(capsule->GetFixtures().size(), c.built ? 1u : 0u);
        if (c.built)
        {
            const b2Shape* shape = capsule->GetFixtures()[0]->GetShape();
            // The shape's Box2D type is e_polygon, which can't tell a capsule from a polygon, so
            // this test has to pass before the cast.
            ASSERT_TRUE(IsCapsule(shape));
            const auto* cap = static_cast<const b2CapsuleShape*>(shape);
            EXPECT_NEAR(cap->m_radius, c.radius, 1e-6f);
            EXPECT_NEAR((cap->GetVertex2() - cap->GetVertex1()).Length(), c.segment, 1e-5f);
        }
        // Each case removes its object, so that the next doesn't share the world with it.
        DestroyTestHierarchy(capsule->GetGameObject());
    }
}

TEST_F(Collider2DTest, CircleTakesTheLargestScale)
{
    CircleCollider2D* circle = Make<CircleCollider2D>("circle", Vector3f(0, 0, 0), -1);
    circle->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, -3, 1));
    circle->Recreate(true, nullptr);
    ASSERT_EQ(circle->GetFixtures().size(), 1u);
    // The largest scale counts by magnitude: |-3| times the default radius of 0.5 gives 1.5.
    EXPECT_FLOAT_EQ(circle->GetFixtures()[0]->GetShape()->m_radius, 1.5f);
}

TEST_F(Collider2DTest, EdgePointsWeld)
{
    EdgeCollider2D* edge = Make<EdgeCollider2D>("edge", Vector3f(0, 0, 0), -1);
    // The second point is only 0.001 from the first and merges into it, so the chain goes straight
    // from 0 to 1.
    const Vector2f points[] = {{0, 0}, {0.001f, 0}, {1, 0}};
    EXPECT_TRUE(edge->SetPoints(points, 3));
    ASSERT_EQ(edge->GetFixtures().size(), 1u);
    const auto* chain = static_cast<const b2ChainShape*>(edge->GetFixtures()[0]->GetShape());
    ASSERT_EQ(chain->m_count, 2);
    EXPECT_EQ(chain->m_vertices[1].x, 1.0f);
    // One point is refused outright. Two that merge into one are accepted, yet build nothing, so a
    // true result doesn't promise a fixture.
    EXPECT_FALSE(edge->SetPoints(points, 1));
    const Vector2f welded[] = {{0, 0}, {0.001f, 0}};
    EXPECT_TRUE(edge->SetPoints(welded, 2));
    EXPECT_TRUE(edge->GetFixtures().empty());
}

TEST_F(Collider2DTest, ConcaveStarBecomesConvexPiecesAndAnInnerPathAHole)
{
    PolygonCollider2D* poly = Make<PolygonCollider2D>("star", Vector3f(0, 0, 0), -1);
    Polygon2DPaths paths(1);
    // Twelve points 30 degrees apart alternate between radius 4 and 2, which makes six tips with a
    // notch between neighbours.
    for (int i = 0; i < 12; ++i)
    {
        const float a = float(i) * 3.14159265f / 6.0f;
        const float r = i % 2 == 0 ? 4.0f : 2.0f;
        paths[0].push_back(Vector2f(r * std::cos(a), r * std::sin(a)));
    }
    poly->SetPaths(paths);
    ASSERT_GT(poly->GetFixtures().size(), 1u);
    // Box2D polygons must be convex and hold at most eight vertices, so the twelve-point outline
    // has to be split; each piece is checked for both.
    for (const b2Fixture* f : poly->GetFixtures())
    {
        const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
        EXPECT_LE(p->m_count, 8);
        EXPECT_TRUE(p->Validate());
    }
    EXPECT_TRUE(poly->OverlapPoint(Vector2f(0, 0)));
    EXPECT_TRUE(poly->OverlapPoint(Vector2f(3.5f, 0)));
    // The point is 3.8 from the centre at about 23 degrees, beside the notch at 30 degrees where
    // the outline comes in to radius 2.
    EXPECT_FALSE(poly->OverlapPoint(Vector2f(3.5f, 1.5f))); // between two points of the star

    // The square winds the same way as the star, so it becomes a hole by lying inside it, not by
    // its direction. (1.2, 0) lies between the hole and the outline and stays solid.
    paths.push_back({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
    poly->SetPaths(paths);
    EXPECT_FALSE(poly->OverlapPoint(Vector2f(0, 0)));
    EXPECT_TRUE(poly->OverlapPoint(Vector2f(1.2f, 0)));
}

TEST_F(Collider2DTest, UnusablePolygonPathsBuildNoFixture)
{
    struct Case
    {
        const char* what;
        Polygon2DPaths paths;
    };
    // The points span 1000 units but enclose no area, so the path must come to nothing despite its
    // length.
    std::vector<Vector2f> line;
    for (int i = 0; i < 100000; ++i)
        line.push_back(Vector2f(float(i) * 0.01f, 0));
    const Case cases[] = {
        {"no path", {}},
        {"two points", {{{0, 0}, {1, 1}}}},
        {"NaN", {{{0, 0}, {NAN, 0}, {0, 1}}}},
        {"1e30", {{{0, 0}, {1e30f, 0}, {0, 1e30f}}}},
        {"far point", {{{0, 0}, {1e7f, 0}, {0, 1}}}},
        {"a hundred thousand points on a line", {line}},
        {"welded", {{{0, 0}, {0.001f, 0}, {0, 0.001f}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PolygonCollider2D* poly = Make<PolygonCollider2D>("bad", Vector3f(0, 0, 0), -1);
        // Writing the field directly goes around SetPaths, so the build itself has to cope with
        // the raw values.
        poly->m_Paths = c.paths; // as a file would carry them, unchecked
        poly->Recreate(true, nullptr);
        EXPECT_TRUE(poly->GetFixtures().empty());
        // The check may alter the paths, so the build is tried again on its result; neither form
        // may give a fixture.
        poly->CheckConsistency();
        poly->Recreate(true, nullptr);
        EXPECT_TRUE(poly->GetFixtures().empty());
        DestroyTestHierarchy(poly->GetGameObject());
    }
}

TEST_F(Collider2DTest, PentagonResetAndRoundTrips)
{
    PolygonCollider2D* poly = NewTestObject<PolygonCollider2D>();
    poly->Reset();
    ASSERT_EQ(poly->m_Paths.size(), 1u);
    ASSERT_EQ(poly->m_Paths[0].size(), 5u);
    EXPECT_NEAR(poly->m_Paths[0][0].y, 1.0f, 1e-6f);
    // The second corner is 72 degrees on from the top one, to the right: x = sin(72°), about
    // 0.951. The factor turns degrees into radians.
    EXPECT_NEAR(poly->m_Paths[0][1].x, std::sin(72 * 0.017453292f), 1e-6f);
    ExpectObjectRoundTrips<PolygonCollider2D>(*poly, [](PolygonCollider2D& copy, RoundTripReader) {
        ASSERT_EQ(copy.m_Paths.size(), 1u);
        EXPECT_EQ(copy.m_Paths[0].size(), 5u);
    });
    CapsuleCollider2D* capsule = NewTestObject<CapsuleCollider2D>();
    capsule->Reset();
    // The direction is set by hand after the reset, while the width of 0.5 checked in the copy is
    // the reset's own value, so both kinds of value go through the round trip.
    capsule->m_Direction = 1;
    ExpectObjectRoundTrips<CapsuleCollider2D>(*capsule, [](CapsuleCollider2D& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_Direction, 1);
        EXPECT_EQ(copy.m_Size.x, 0.5f);
    });
}

TEST_F(Collider2DTest, MaterialFallsBackToTheBodyThenTheDefault)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    float friction, bounciness;
    // With no material on the collider or the body, the defaults are friction 0.4 and bounciness
    // 0.
    box->GetFrictionAndBounciness(friction, bounciness);
    EXPECT_EQ(friction, 0.4f);
    EXPECT_EQ(bounciness, 0.0f);
    PhysicsMaterial2D* bodyMaterial = NewTestObject<PhysicsMaterial2D>();
    bodyMaterial->friction = 0.7f;
    bodyMaterial->bounciness = 0.3f;
    // Nothing here calls Recreate, so setting the body's material has to bring the new values to
    // the fixtures by itself.
    BodyOf(*box)->SetMaterial(PPtr<PhysicsMaterial2D>(bodyMaterial));
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(box->GetFixtures()[0]->GetRestitution(), 0.3f);
}

TEST_F(Collider2DTest, MovingABodyWithItsOwnColliderKeepsTheFixture)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    // The pointer is kept only to compare identity. It isn't used after the scale change, which
    // may replace the fixture.
    const b2Fixture* before = box->GetFixtures()[0];
    box->GetGameObject().GetTransform()->SetPosition(Vector3f(3, 1, 0));
    EXPECT_EQ(box->GetFixtures()[0], before);
    // The move reaches the Box2D body at once, without a simulation step; the fixture stays as it
    // was because its shape is relative to the body.
    EXPECT_FLOAT_EQ(BodyOf(*box)->GetBody()->GetPosition().x, 3.0f);
    box->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 2, 1));
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    const b2AABB aabb = box->GetFixtures()[0]->GetAABB(0);
    // Scaling does change the shape: the unit box becomes 2 wide. The tolerance leaves room for
    // the skin radius that Box2D adds to a polygon's bounds.
    EXPECT_NEAR(aabb.upperBound.x - aabb.lowerBound.x, 2.0f, 0.05f);
}
} // namespace

// "OnSetPolygon2D" sent to the game object reaches each collider kind's own
// reading of the outline; circles take none, and a message without its
// polygon changes nothing.
TEST_F(Collider2DTest, SetPolygonMessageReachesEachKind)
{
    const auto outlineOf = [](const Polygon2DPaths& paths) {
        Polygon2D polygon;
        polygon.SetPathCount(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            polygon.SetPath(int(i), paths[i].data(), paths[i].size());
        return polygon;
    };
    Polygon2D outline = outlineOf({{{-1, 0}, {3, 0}, {3, 2}, {NAN, 1}}, {{10, 10}, {11, 10}, {11, 11}}});
    // The message carries only the polygon's address as an integer, so the outline has to outlive
    // every send that uses it.
    MessageData data(TypeOf<Polygon2D>(), intptr_t(&outline));
    // The type is right but the address is zero, so a receiver has to test the pointer as well as
    // the type.
    MessageData empty(TypeOf<Polygon2D>(), 0);

    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), -1);
    box->GetGameObject().SendMessageAny(kOnSetPolygon2D, empty);
    EXPECT_EQ(box->m_Size, Vector2f(1, 1));
    // The bounds of every path; the NaN coordinate is left out of them.
    box->GetGameObject().SendMessageAny(kOnSetPolygon2D, data);
    // Both paths together span -1 to 11 in x and 0 to 11 in y, which gives the size (12, 11) and
    // the centre (5, 5.5).
    EXPECT_EQ(box->m_Size, Vector2f(12, 11));
    EXPECT_EQ(box->m_Offset, Vector2f(5, 5.5f));

    // The edge gets an outline of finite points, so that its point count and fixture depend only
    // on which path it takes.
    Polygon2D finite = outlineOf({{{-1, 0}, {3, 0}, {3, 2}}, {{10, 10}, {11, 11}}});
    MessageData finiteData(TypeOf<Polygon2D>(), intptr_t(&finite));
    EdgeCollider2D* edge = Make<EdgeCollider2D>("edge", Vector3f(0, 0, 0), -1);
    edge->GetGameObject().SendMessageAny(kOnSetPolygon2D, finiteData);
    ASSERT_EQ(edge->m_Points.size(), 3u); // the first path only
    EXPECT_EQ(edge->m_Points[1], Vector2f(3, 0));
    ASSERT_EQ(edge->GetFixtures().size(), 1u);

    PolygonCollider2D* poly = Make<PolygonCollider2D>("poly", Vector3f(0, 0, 0), -1);
    poly->GetGameObject().SendMessageAny(kOnSetPolygon2D, data);
    ASSERT_EQ(poly->GetPolygon().size(), 1u); // path 0 replaced, no path added
    ASSERT_EQ(poly->GetPolygon()[0].size(), 4u);
    // The whole point with the NaN coordinate is replaced by the origin, so its valid y of 1 is
    // lost too. The remaining corners still enclose an area and build a fixture.
    EXPECT_EQ(poly->GetPolygon()[0][3], Vector2f(0, 0));
    EXPECT_FALSE(poly->GetFixtures().empty());

    CircleCollider2D* circle = Make<CircleCollider2D>("circle", Vector3f(0, 0, 0), -1);
    circle->GetGameObject().SendMessageAny(kOnSetPolygon2D, data);
    // These are the circle's defaults, unchanged by a message that altered the box and the
    // polygon.
    EXPECT_EQ(circle->m_Radius, 0.5f);
    EXPECT_EQ(circle->m_Offset, Vector2f(0, 0));
    // The list's element type is spelled out because the pointers have different classes, and a
    // plain braced list couldn't deduce one common type.
    for (Collider2D* c : std::initializer_list<Collider2D*>{box, edge, poly, circle})
        DestroyTestHierarchy(c->GetGameObject());
}
