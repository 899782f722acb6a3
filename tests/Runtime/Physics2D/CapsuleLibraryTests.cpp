// The capsule shape and the engine's contacts beside the library: point
// test, ray cast, box, mass, clone, the 5 × 5 table as the library builds
// contacts, rounded polygon collision and the two-sided chains.

#include <cmath>

#include <box2d/b2_block_allocator.h>
#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include "Runtime/Physics2D/Library/CapsuleContacts.h"
#include "Runtime/Physics2D/Library/CapsuleShape.h"

namespace
{
// Under this transform shape coordinates equal world coordinates, so points and expected results
// can be written directly in the shape's own frame.
const b2Transform kIdentity(b2Vec2(0, 0), b2Rot(0));

// The ends are the centres of the round caps, so the shape reaches r beyond each: ends at x = -1
// and 1 with r = 0.5 span -1.5 to 1.5.
b2CapsuleShape Capsule(b2Vec2 a, b2Vec2 b, float r)
{
    b2CapsuleShape c;
    c.Set(a, b, r);
    return c;
}

TEST(CapsuleShapeTest, PointTest)
{
    const b2CapsuleShape c = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    struct Case
    {
        b2Vec2 p;
        bool inside;
    };
    // A point is inside when its distance to the segment is at most the radius. (1.4, 0.2) is
    // 0.447 from the end at (1, 0), (1.45, 0.3) is 0.541 from it, and (-1.5, 0) lies exactly on
    // the boundary, which counts as inside.
    for (const Case& k : {Case{{0, 0.49f}, true}, Case{{0, 0.51f}, false}, Case{{1.4f, 0.2f}, true},
                          Case{{1.45f, 0.3f}, false}, Case{{-1.5f, 0}, true}})
        EXPECT_EQ(c.TestPoint(kIdentity, k.p), k.inside) << k.p.x << ", " << k.p.y;
    // Equal ends have no direction to normalize; the shape must then act as a circle: (0.3, 0.3)
    // is 0.424 from the centre, (0.4, 0.4) is 0.566.
    const b2CapsuleShape dot = Capsule(b2Vec2(0, 0), b2Vec2(0, 0), 0.5f);
    EXPECT_TRUE(dot.TestPoint(kIdentity, b2Vec2(0.3f, 0.3f)));
    EXPECT_FALSE(dot.TestPoint(kIdentity, b2Vec2(0.4f, 0.4f)));
}

TEST(CapsuleShapeTest, RayCastSidesCapsAndInside)
{
    const b2CapsuleShape c = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    struct Case
    {
        const char* what;
        b2Vec2 p1, p2;
        bool hit;
        float fraction;
        b2Vec2 normal;
    };
    // Fractions are travelled length over ray length: from y = 2 down to the side at 0.5 is 1.5 of
    // 4, or 0.375. A ray that starts inside reports no hit, even though it leaves through the
    // side.
    const Case cases[] = {
        {"side from above", {0, 2}, {0, -2}, true, 0.375f, {0, 1}},
        {"side from below", {0.5f, -2}, {0.5f, 2}, true, 0.375f, {0, -1}},
        {"right cap", {3, 0}, {0, 0}, true, 0.5f, {1, 0}},
        {"left cap", {-3, 0}, {0, 0}, true, 0.5f, {-1, 0}},
        {"inside", {0, 0}, {0, 5}, false, 0, {0, 0}},
        {"miss", {3, 3}, {4, 3}, false, 0, {0, 0}},
        {"too short", {0, 2}, {0, 1}, false, 0, {0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        b2RayCastInput in;
        in.p1 = k.p1, in.p2 = k.p2, in.maxFraction = 1;
        b2RayCastOutput out;
        // The output is read only for rays that hit; the assertion ends the test before a wrong
        // result could lead to reading an unfilled one.
        ASSERT_EQ(c.RayCast(&out, in, kIdentity, 0), k.hit);
        if (k.hit)
        {
            EXPECT_NEAR(out.fraction, k.fraction, 1e-5f);
            EXPECT_NEAR(out.normal.x, k.normal.x, 1e-5f);
            EXPECT_NEAR(out.normal.y, k.normal.y, 1e-5f);
        }
    }
}

TEST(CapsuleShapeTest, MassBoxAndClone)
{
    const b2CapsuleShape c = Capsule(b2Vec2(0, -0.5f), b2Vec2(0, 0.5f), 0.5f);
    b2MassData md;
    // At density 1 the mass equals the area, so ComputeMass and ShapeArea are held to one number,
    // about 1.285.
    c.ComputeMass(&md, 1);
    EXPECT_NEAR(md.mass, 0.5f + b2_pi * 0.25f, 1e-5f);
    EXPECT_NEAR(ShapeArea(c), 0.5f + b2_pi * 0.25f, 1e-5f);
    EXPECT_NEAR(md.center.y, 0.0f, 1e-6f);
    const float L = 1, r = 0.5f;
    const float inertia = (L * r) * (L * L + r * r) / 12 + (b2_pi * r * r) * (L * L / 4 + r * r / 2);
    EXPECT_NEAR(md.I, inertia, 1e-5f);

    b2AABB box;
    // The moved ends are (1, 0.5) and (1, 1.5); widening by the radius gives a left bound of 0.5
    // and a top of 2.
    c.ComputeAABB(&box, b2Transform(b2Vec2(1, 1), b2Rot(0)), 0);
    EXPECT_FLOAT_EQ(box.lowerBound.x, 0.5f);
    EXPECT_FLOAT_EQ(box.upperBound.y, 2.0f);

    b2BlockAllocator allocator;
    // The clone lives in the block allocator's memory, so it is destroyed by hand and then freed
    // with a size, which must match the allocated one. Box2D frees a shape of type e_polygon with
    // the polygon's size, so a capsule has to fit that path.
    b2Shape* copy = c.Clone(&allocator);
    EXPECT_TRUE(IsCapsule(copy));
    EXPECT_EQ(copy->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(copy->m_radius, 0.5f);
    copy->~b2Shape();
    allocator.Free(copy, sizeof(b2PolygonShape));
}

// Every pair of the five shape types, as the library's contact manager
// builds them: the table's class, with fixture A of its first type.
TEST(CapsuleContactTest, FiveByFiveTableAsTheLibraryBuildsIt)
{
    // The contact table has to be in place before a step creates contacts, and setting it here
    // keeps the test independent of the others' order.
    InstallEngineContacts();
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b)
        {
            SCOPED_TRACE(testing::Message() << a << " x " << b);
            // A fresh world for each ordered pair leaves only that pair's contacts in the list.
            b2World world(b2Vec2(0, 0));
            auto add = [&](int type, float x) {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.position.Set(x, 0);
                b2Body* body = world.CreateBody(&def);
                b2CircleShape circle;
                circle.m_radius = 0.5f;
                b2EdgeShape edge;
                edge.SetTwoSided(b2Vec2(-0.5f, 0), b2Vec2(0.5f, 0));
                b2PolygonShape box;
                box.SetAsBox(0.5f, 0.5f);
                b2ChainShape chain;
                const b2Vec2 v[3] = {{-0.5f, 0}, {0, 0.1f}, {0.5f, 0}};
                chain.CreateChain(v, 3, b2Vec2(-1, 0), b2Vec2(1, 0));
                b2CapsuleShape capsule = Capsule(b2Vec2(-0.3f, 0), b2Vec2(0.3f, 0), 0.2f);
                // The index is the engine's type number, the same one EngineShapeType returns
                // below. The capsule needs its own slot because its Box2D type is e_polygon.
                // CreateFixture clones the shape, so these locals may go out of scope.
                const b2Shape* shapes[5] = {&circle, &edge, &box, &chain, &capsule};
                body->CreateFixture(shapes[type], 1);
                return body;
            };
            add(a, 0);
            // An offset of 0.1 makes the bounding boxes overlap, which is enough for the step to
            // create a contact.
            add(b, 0.1f);
            world.Step(0.02f, 8, 3);
            const ContactTableEntry entry = GetContactTableEntry(a, b);
            if (entry.className[0] == '\0')
            {
                EXPECT_EQ(world.GetContactCount(), 0);
                continue;
            }
            // A chain has one child per segment and may give several contacts, so only a minimum
            // is required.
            ASSERT_GE(world.GetContactCount(), 1);
            const b2Contact* contact = world.GetContactList();
            EXPECT_STREQ(ContactClassName(*contact), entry.className);
            // A non-primary entry means that the contact was created with its fixtures swapped, so
            // fixture A then has the second type.
            const int typeA = EngineShapeType(*contact->GetFixtureA()->GetShape());
            EXPECT_EQ(typeA, entry.primary ? a : b);
        }
}

TEST(CapsuleContactTest, CirclesAgainstACapsule)
{
    const b2CapsuleShape c = Capsule(b2Vec2(-1, 0), b2Vec2(1, 0), 0.5f);
    b2PolygonShape segment;
    SetAsSegment(segment, c.GetVertex1(), c.GetVertex2());
    segment.m_radius = c.m_radius;
    b2CircleShape circle;
    circle.m_radius = 0.25f;
    b2Manifold m;
    b2WorldManifold w;
    // Beyond the right end: the normal points from that end to the centre.
    const b2Transform end(b2Vec2(1.5f, 0.5f), b2Rot(0));
    // The centre is (0.5, 0.5) from the right end, a distance of 0.707, within the radius sum of
    // 0.75; both normal components are therefore the square root of one half.
    b2CollidePolygonAndCircle(&m, &segment, kIdentity, &circle, end);
    ASSERT_EQ(m.pointCount, 1);
    w.Initialize(&m, kIdentity, segment.m_radius, end, circle.m_radius);
    EXPECT_NEAR(w.normal.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(w.normal.y, std::sqrt(0.5f), 1e-5f);
    // Above the middle: the face normal.
    const b2Transform middle(b2Vec2(0.2f, 0.7f), b2Rot(0));
    // The centre is 0.7 above the segment, again within 0.75. The check below accepts either sign
    // of the vertical normal.
    b2CollidePolygonAndCircle(&m, &segment, kIdentity, &circle, middle);
    ASSERT_EQ(m.pointCount, 1);
    w.Initialize(&m, kIdentity, segment.m_radius, middle, circle.m_radius);
    EXPECT_NEAR(w.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(w.normal.y), 1.0f, 1e-5f);
}

TEST(CapsuleContactTest, CapsulesEndToEndGiveOneCirclesPoint)
{
    b2PolygonShape a, b;
    SetAsSegment(a, b2Vec2(-1, 0), b2Vec2(1, 0));
    SetAsSegment(b, b2Vec2(-1, 0), b2Vec2(1, 0));
    a.m_radius = b.m_radius = 0.5f;
    // B's left end 1.9 past A's right end, on a slant: only the caps reach.
    const b2Transform xfB(b2Vec2(2.6f, 0.6f), b2Rot(0.6f));
    b2Manifold m;
    // The rotation puts B's left end near (1.77, 0.04), about 0.78 from A's right end and within
    // the radius sum of 1.
    CollideRoundedPolygons(&m, &a, kIdentity, &b, xfB);
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, b2Manifold::e_circles);
    EXPECT_NEAR(m.localPoint.x, 1.0f, 1e-5f);
    EXPECT_EQ(m.points[0].id.key, 0u);
    // Side by side: face contact with two points.
    const b2Transform beside(b2Vec2(0, 0.9f), b2Rot(0));
    CollideRoundedPolygons(&m, &a, kIdentity, &b, beside);
    EXPECT_EQ(m.pointCount, 2);
    EXPECT_NE(m.type, b2Manifold::e_circles);
    // Out of reach.
    const b2Transform far(b2Vec2(0, 1.1f), b2Rot(0));
    CollideRoundedPolygons(&m, &a, kIdentity, &b, far);
    EXPECT_EQ(m.pointCount, 0);
}

TEST(CapsuleContactTest, ChainsCollideOnBothSides)
{
    InstallEngineContacts();
    for (float side : {1.0f, -1.0f})
    {
        // Gravity follows the side, so the box is pulled onto the chain from above and then from
        // below. A one-sided chain would let one of the two pass through.
        b2World world(b2Vec2(0, -10 * side));
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2ChainShape chain;
        const b2Vec2 v[2] = {{-5, 0}, {5, 0}};
        chain.CreateChain(v, 2, b2Vec2(-6, 0), b2Vec2(6, 0));
        ground->CreateFixture(&chain, 0);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(0, side * 1.0f);
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1);
        // Two seconds of steps leave ample time to cover the gap of 0.5 and settle, with the
        // centre half a box from the chain.
        for (int i = 0; i < 120; ++i)
            world.Step(1.0f / 60, 8, 3);
        EXPECT_NEAR(body->GetPosition().y, side * 0.5f, 0.05f) << side;
    }
}
} // namespace
