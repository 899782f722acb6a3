// Rigidbody2D: consistency, mass data (auto-mass, triggers, the warning),
// body types, freeze constraints as wheel joints, attached colliders.

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Rigidbody2DTest = Physics2DTest;

// Checks how a Rigidbody2D turns its fields into a library body: clamping, body types, mass and
// inertia, the joints that freeze an axis, and which body a collider's fixtures belong to. The
// tests change a field or call a setter and compare the component with the b2Body behind GetBody.
// Some write a field directly and then call ResetMassData or RebuildConstraints to apply it. The
// last test stores an older field layout and reads it through its own type tree into a current
// component.
TEST_F(Rigidbody2DTest, ConsistencyClampsAndResetsOutOfRangeFields)
{
    Rigidbody2D* rb = NewTestObject<Rigidbody2D>();
    struct Case
    {
        int32_t bodyType, interpolate, sleeping, detection;
        float mass, drag, gravity;
        int32_t wantBodyType, wantInterpolate, wantSleeping, wantDetection;
        float wantMass, wantDrag, wantGravity;
    };
    // The first row is in range and passes unchanged. In the next two, a bad body type,
    // interpolation or detection becomes 0 and a bad sleeping mode 1, while the floats stop at
    // their limits: mass at 0.0001 and 1000000, drag at 0 and 1000000, gravity scale at plus or
    // minus 1000000. NaN has its own result per field: mass 0.0001, drag 0, gravity scale 1.
    const Case cases[] = {
        {3, 2, 2, 1, 5, 1, 2, 3, 2, 2, 1, 5, 1, 2},
        {4, 3, 3, 2, 0, -1, -2e6f, 0, 0, 1, 0, 0.0001f, 0, -1000000},
        {-1, -1, -1, -1, 2e6f, 2e6f, 2e6f, 0, 0, 1, 0, 1000000, 1000000, 1000000},
        {0, 0, 0, 0, NAN, NAN, NAN, 0, 0, 0, 0, 0.0001f, 0, 1},
    };
    for (const Case& c : cases)
    {
        // One component serves all the rows, so each row writes all seven fields and nothing is
        // left from the row before.
        rb->m_BodyType = c.bodyType, rb->m_Interpolate = c.interpolate, rb->m_SleepingMode = c.sleeping;
        rb->m_CollisionDetection = c.detection, rb->m_Mass = c.mass, rb->m_LinearDrag = c.drag;
        rb->m_GravityScale = c.gravity;
        rb->CheckConsistency();
        EXPECT_EQ(rb->m_BodyType, c.wantBodyType);
        EXPECT_EQ(rb->m_Interpolate, c.wantInterpolate);
        EXPECT_EQ(rb->m_SleepingMode, c.wantSleeping);
        EXPECT_EQ(rb->m_CollisionDetection, c.wantDetection);
        EXPECT_EQ(rb->m_Mass, c.wantMass);
        EXPECT_EQ(rb->m_LinearDrag, c.wantDrag);
        EXPECT_EQ(rb->m_GravityScale, c.wantGravity);
    }
}

// The value 3 gets through the clamp, as the first row of the table above shows, so the body has
// to give it a meaning: it is built as static, and MovePosition is refused with a message.
TEST_F(Rigidbody2DTest, BodyTypeThreeReadsAsStatic)
{
    GameObject* go = MakeObject("three", Vector3f(0, 0, 0), 3);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    EXPECT_EQ(rb->GetBody()->GetType(), b2_staticBody);
    EXPECT_TRUE(rb->IsStaticType());
    LogCapture log;
    rb->MovePosition(Vector2f(1, 1));
    EXPECT_EQ(log.Count("Cannot use 'MovePosition' on a static body."), 1u);
}

TEST_F(Rigidbody2DTest, TransfersRoundTrip)
{
    GameObject* go = MakeObject("rb", Vector3f(0, 0, 0), Rigidbody2D::kKinematic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    // 5 is 1 + 4, one position bit and the rotation bit, with the bit between them clear, so the
    // mask must come back whole.
    rb->m_Constraints = 5;
    rb->m_GravityScale = -2;
    ExpectObjectRoundTrips<Rigidbody2D>(*rb, [](Rigidbody2D& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_BodyType, 1);
        EXPECT_EQ(copy.m_Constraints, 5);
        EXPECT_EQ(copy.m_GravityScale, -2.0f);
    });
}

// With auto-mass off, a change of shape leaves the mass as set, but the inertia is worked out
// again from the new shape at that mass.
TEST_F(Rigidbody2DTest, MassWithoutAutoMassIsTheSettingWhateverTheArea)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = BodyOf(*box);
    rb->SetMass(3);
    b2Body* body = rb->GetBody();
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    const float inertia = body->GetInertia();
    box->SetSize(Vector2f(2, 2));
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    // Same proportions, twice the size: four times the inertia (I = m (w² + h²) / 12).
    EXPECT_NEAR(body->GetInertia() / inertia, 4.0f, 1e-3f);
    // The ratio alone would pass if both inertias were wrong by the same factor, so the value is
    // checked too: 3 * 8 / 12 = 2, against 0.5 for the unit box.
    EXPECT_NEAR(body->GetInertia(), 3.0f * (4 + 4) / 12.0f, 0.02f);
}

TEST_F(Rigidbody2DTest, AutoMassFromDensityAndItsLimits)
{
    struct Case
    {
        const char* what;
        float density;
        bool trigger;
        float wantMass;
        float wantInertia; // < 0: not checked
    };
    // Density times area gives the mass, so 2 on a 1 by 1 box is 2. A trigger adds no mass, and
    // the body then falls back to mass 1 and inertia 1 instead of zero. Two million is cut to the
    // upper mass limit.
    const Case cases[] = {
        {"density 2 on a unit box", 2, false, 2.0f, -1},
        {"trigger only", 1, true, 1.0f, 1.0f},
        {"two million", 2000000, false, 1000000.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = MakeObject("auto", Vector3f(0, 0, 0), -1);
        Rigidbody2D* rb = NewTestObject<Rigidbody2D>();
        rb->Reset();
        rb->m_UseAutoMass = true;
        BoxCollider2D* box = NewCollider<BoxCollider2D>();
        box->m_Density = c.density;
        box->m_IsTrigger = c.trigger;
        // The collider goes on before the body, so the arriving body has to take over a collider
        // that is already there and count it in its mass.
        go->AddComponentInternal(box);
        go->AddComponentInternal(rb);
        ASSERT_EQ(box->GetFixtures().size(), 1u);
        EXPECT_EQ(box->GetAttachedRigidbody(false), rb);
        EXPECT_FLOAT_EQ(rb->GetBody()->GetMass(), c.wantMass);
        // The computed mass is also written back to the component's field, after the same limit.
        EXPECT_FLOAT_EQ(rb->m_Mass, c.wantMass);
        if (c.wantInertia >= 0)
        {
            EXPECT_FLOAT_EQ(rb->GetBody()->GetInertia(), c.wantInertia);
        }
        // The next case is built at the same place, so this one's object has to go first.
        DestroyTestHierarchy(*go);
    }
}

TEST_F(Rigidbody2DTest, SetMassUnderAutoMassWarnsOncePerCall)
{
    GameObject* go = MakeObject("auto", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->m_UseAutoMass = true;
    // No collider is attached, so auto-mass gives the fallback of 1. Both refused calls below must
    // leave it there.
    rb->ResetMassData();
    LogCapture log;
    rb->SetMass(5);
    rb->SetMass(6);
    // The warning is not held back after the first time: two calls, two messages.
    EXPECT_EQ(log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 2u);
    EXPECT_EQ(rb->m_Mass, 1.0f);
}

// A wheel joint lets a body slide along its axis and holds it across that axis. Joint 0 therefore
// has an axis with x 0 and stops movement in x, and joint 1, with its axis along x, stops movement
// in y.
TEST_F(Rigidbody2DTest, FreezePositionIsTwoWheelJointsAtTheCentreOfMass)
{
    BoxCollider2D* box = Make<BoxCollider2D>("frozen", Vector3f(2, 3, 0), Rigidbody2D::kDynamic);
    box->SetOffset(Vector2f(0.5f, 0));
    Rigidbody2D* rb = BodyOf(*box);
    // 3 sets both position bits. The field is written directly, so RebuildConstraints is called to
    // make the joints.
    rb->m_Constraints = 3;
    rb->RebuildConstraints(false);
    for (int axis = 0; axis < 2; ++axis)
    {
        b2Joint* j = rb->GetFreezeJoint(axis);
        ASSERT_NE(j, nullptr);
        EXPECT_EQ(j->GetType(), e_wheelJoint);
        EXPECT_EQ(j->GetBodyA(), GetGroundBody2D());
        EXPECT_EQ(j->GetBodyB(), rb->GetBody());
        // The body is at (2, 3) and its only box sits 0.5 to the right, so the centre of mass and
        // the anchor are at (2.5, 3).
        EXPECT_NEAR(j->GetAnchorB().x, 2.5f, 1e-5f);
        EXPECT_NEAR(j->GetAnchorB().y, 3.0f, 1e-5f);
        const b2Vec2 axisA = static_cast<b2WheelJoint*>(j)->GetLocalAxisA();
        EXPECT_EQ(axisA.x, axis == 0 ? 0.0f : 1.0f);
    }
    // Moving the centre of mass re-anchors both joints.
    box->SetOffset(Vector2f(-0.5f, 0));
    EXPECT_NEAR(rb->GetFreezeJoint(0)->GetAnchorB().x, 1.5f, 1e-5f);
    EXPECT_NEAR(rb->GetFreezeJoint(1)->GetAnchorB().x, 1.5f, 1e-5f);
    // Gravity would carry a free body far beyond the tolerance in 60 steps. The body's origin must
    // still be at (2, 3), not at the centre of mass.
    Step(60);
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(rb->GetBody()->GetPosition().y, 3.0f, 1e-3f);
    // Static bodies carry none.
    rb->SetBodyType(Rigidbody2D::kStatic, false);
    EXPECT_EQ(rb->GetFreezeJoint(0), nullptr);
    EXPECT_EQ(rb->GetFreezeJoint(1), nullptr);
}

TEST_F(Rigidbody2DTest, ChangeToStaticStopsTheBodyAndAppliesPendingMoves)
{
    BoxCollider2D* box = Make<BoxCollider2D>("mover", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = BodyOf(*box);
    // The velocity is set on the library body itself, so the zero expected later has to come from
    // the type change.
    rb->GetBody()->SetLinearVelocity(b2Vec2(3, 0));
    rb->MovePosition(Vector2f(1, 0));
    // This guards the test: without a pending move, the check that the flag is cleared would prove
    // nothing.
    ASSERT_TRUE(rb->velocityPending);
    rb->SetBodyType(Rigidbody2D::kStatic, false);
    EXPECT_FALSE(rb->velocityPending);
    EXPECT_EQ(rb->GetBody()->GetType(), b2_staticBody);
    EXPECT_EQ(rb->GetBody()->GetLinearVelocity().x, 0.0f);
    // Turning static keeps the collider's fixture and its link to this Rigidbody2D. Only removing
    // the body hands colliders to the ground, as the next test shows.
    EXPECT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetAttachedRigidbody(false), rb);
}

TEST_F(Rigidbody2DTest, RemovingTheBodyMovesItsCollidersToTheGround)
{
    GameObject* top = MakeObject("grandparent", Vector3f(1, 0, 0), Rigidbody2D::kDynamic);
    GameObject* middle = MakeTestGameObject("parent", top);
    // Neither the box nor its parent has a Rigidbody2D, so the box attaches to the one two levels
    // up.
    BoxCollider2D* box = Make<BoxCollider2D>("child", Vector3f(3, 0, 0), -1, middle);
    Rigidbody2D* rb = top->QueryComponent<Rigidbody2D>();
    ASSERT_EQ(box->GetAttachedRigidbody(false), rb);
    // Shapes in the grandparent's frame: the box sits 2 to its right.
    b2AABB box0 = box->GetFixtures()[0]->GetAABB(0);
    EXPECT_NEAR((box0.lowerBound.x + box0.upperBound.x) * 0.5f, 3.0f, 1e-4f);
    // The same box seen from the body: world x 3 less the body's x 1 is 2.
    EXPECT_NEAR(rb->GetBody()->GetLocalCenter().x, 2.0f, 1e-4f);
    rb->DestroyBody(0);
    // The fixture is fetched again after the removal, since a library body takes its fixtures with
    // it when destroyed. The new one must cover the same place in the world, centred on x 3,
    // though its frame is now the ground's.
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(box->GetFixtures()[0]->GetBody(), GetGroundBody2D());
    EXPECT_EQ(box->GetAttachedRigidbody(false), nullptr);
    box0 = box->GetFixtures()[0]->GetAABB(0);
    EXPECT_NEAR((box0.lowerBound.x + box0.upperBound.x) * 0.5f, 3.0f, 1e-4f);
}
} // namespace

namespace
{
// Version 1 stored "m_FixedAngle", versions up to 3 "m_IsKinematic".
struct StoredRigidbody2D
{
    // Selects the layout Transfer writes: version 1 stores the fixed-angle flag, later ones store
    // the constraints.
    int version = 1;
    bool kinematic = true, fixedAngle = true;
    int32_t bodyType = -1; // stored beside the old flag when not negative
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        int32_t constraints = 0;
        float mass = 2;
        // ReadAsStored2D runs Transfer twice, for the bytes and for the type tree. The condition
        // depends only on a field that stays the same between the runs, so both describe the same
        // layout.
        if (bodyType >= 0)
            transfer.Transfer(bodyType, "m_BodyType");
        transfer.Transfer(kinematic, "m_IsKinematic");
        transfer.Transfer(mass, "m_Mass");
        if (version <= 1)
            transfer.Transfer(fixedAngle, "m_FixedAngle");
        else
            transfer.Transfer(constraints, "m_Constraints");
    }
};

TEST_F(Rigidbody2DTest, OldFieldsReadIntoBodyTypeAndConstraints)
{
    struct Case
    {
        int version;
        bool kinematic, fixedAngle;
        int32_t wantType, wantConstraints;
        int32_t storedType = -1;
    };
    // The kinematic flag becomes body type 1 or 0, and a fixed angle becomes constraint bit 4. The
    // last three rows store a body type beside the flag, and the flag wins: types 2 and 1 with the
    // flag off give 0, and type 2 with it on gives 1.
    for (const Case& c : {Case{1, true, true, 1, 4}, Case{1, false, false, 0, 0}, Case{3, true, false, 1, 0},
                          Case{3, false, false, 0, 0, 2}, Case{3, false, false, 0, 0, 1}, Case{3, true, false, 1, 0, 2}})
    {
        StoredRigidbody2D old;
        old.version = c.version, old.kinematic = c.kinematic, old.fixedAngle = c.fixedAngle;
        old.bodyType = c.storedType;
        Rigidbody2D* rb = NewTestObject<Rigidbody2D>();
        rb->Reset();
        ReadAsStored2D(old, "Rigidbody2D", *rb);
        EXPECT_EQ(rb->m_BodyType, c.wantType) << c.version << " stored type " << c.storedType;
        EXPECT_EQ(rb->m_Constraints, c.wantConstraints) << c.version;
        // The mass is stored between the old flags, so reading it as 2 shows that the fields
        // around it did not shift the read.
        EXPECT_EQ(rb->m_Mass, 2.0f);
    }
}
} // namespace
