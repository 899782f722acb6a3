// Moves, forces and Transform changes of 2D rigid bodies.

#include <cmath>

#include <box2d/b2_body.h>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Motion2DTest = Physics2DTest;

// The body stands at 350 degrees and is sent to 10. The short way is 20 degrees forward, so the
// angle ends at 370 and is not wrapped back to 10; the long way would be 340 degrees backward. The
// factor 0.017453292 turns degrees into radians.
TEST_F(Motion2DTest, MoveRotationTakesTheShortWay)
{
    GameObject* go = MakeObject("spinner", Vector3f(0, 0, 0), Rigidbody2D::kKinematic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->GetBody()->SetTransform(b2Vec2(0, 0), 350 * 0.017453292f);
    rb->MoveRotation(10);
    // MoveRotation sets a velocity that covers the turn in one step of 0.02 s, so velocity times
    // step time gives back the 20 degrees.
    EXPECT_NEAR(rb->GetBody()->GetAngularVelocity() * 0.02f, 20 * 0.017453292f, 1e-4f);
    Step();
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 370 * 0.017453292f, 1e-3f);
    EXPECT_EQ(rb->GetBody()->GetAngularVelocity(), 0.0f); // the saved velocity is back
}

// A move replaces the body's velocity until the step is done, then the saved one returns. The
// second call must replace the target but not save again, or the 50 set by the first move (1 /
// 0.02) would come back in place of 0.5.
TEST_F(Motion2DTest, MovePositionTwiceKeepsTheFirstSavedVelocity)
{
    GameObject* go = MakeObject("mover", Vector3f(0, 0, 0), Rigidbody2D::kKinematic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->GetBody()->SetLinearVelocity(b2Vec2(0.5f, 0));
    rb->MovePosition(Vector2f(1, 0));
    rb->MovePosition(Vector2f(2, 0));
    // The last target wins: 2 units in 0.02 s is 100.
    EXPECT_FLOAT_EQ(rb->GetBody()->GetLinearVelocity().x, 100.0f);
    EXPECT_EQ(rb->GetBody()->GetLinearDamping(), 0.0f);
    Step();
    EXPECT_NEAR(rb->GetBody()->GetPosition().x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(rb->GetBody()->GetLinearVelocity().x, 0.5f);
    // The step also writes the body's new pose back to the Transform.
    EXPECT_NEAR(go->GetTransform()->GetPosition().x, 2.0f, 1e-4f);
}

TEST_F(Motion2DTest, MovesOnStaticBodiesWarn)
{
    GameObject* go = MakeObject("wall", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    LogCapture log;
    rb->MovePosition(Vector2f(1, 0));
    rb->MoveRotation(10);
    EXPECT_EQ(log.Count("Cannot use 'MovePosition' on a static body."), 1u);
    EXPECT_EQ(log.Count("Cannot use 'MoveRotation' on a static body."), 1u);
    // A refused move must leave nothing pending, since no velocity was saved for a later step to
    // restore.
    EXPECT_FALSE(rb->velocityPending);
}

TEST_F(Motion2DTest, ForcesReachOnlyDynamicBodiesAndWakeThem)
{
    GameObject* kinematic = MakeObject("kinematic", Vector3f(0, 0, 0), Rigidbody2D::kKinematic);
    GameObject* dynamic = MakeObject("dynamic", Vector3f(5, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* k = kinematic->QueryComponent<Rigidbody2D>();
    Rigidbody2D* d = dynamic->QueryComponent<Rigidbody2D>();
    k->AddForce(Vector2f(10, 0), 1);
    EXPECT_EQ(k->GetBody()->GetLinearVelocity().x, 0.0f);
    // The body is put to sleep first, so that being awake afterwards can only come from AddForce.
    d->SetSleeping(true);
    d->AddForce(Vector2f(2, 0), 1);
    EXPECT_TRUE(d->GetBody()->IsAwake());
    EXPECT_FLOAT_EQ(d->GetBody()->GetLinearVelocity().x, 2.0f); // impulse over mass 1
    // A quarter turn maps the local direction (1, 0) to the world's (0, 1), so the relative
    // impulse shows up in y.
    d->GetBody()->SetTransform(b2Vec2(5, 0), 1.5707964f);
    d->AddRelativeForce(Vector2f(1, 0), 1);
    EXPECT_NEAR(d->GetBody()->GetLinearVelocity().y, 1.0f, 1e-5f);
    d->AddTorque(1, 0.5f);
    EXPECT_GT(d->GetBody()->GetAngularVelocity(), 0.0f);
}

// No step is run here: the body has to follow the Transform during the setter calls themselves.
TEST_F(Motion2DTest, ScriptMovesTeleportTheBodyAndInterpolationEchoesDoNot)
{
    GameObject* go = MakeObject("moved", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    go->GetTransform()->SetPosition(Vector3f(4, 2, 0));
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, 4.0f);
    go->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0, 0.5f)));
    EXPECT_NEAR(rb->GetBody()->GetAngle(), 0.5f, 1e-5f);
    // An echo within 0.0001 of the written pose while interpolating.
    rb->m_Interpolate = 1;
    rb->hasPreviousPose = true;
    // The body is moved away from the Transform, which still holds (4, 2). If the notification
    // below were taken for a script move, x would jump back from 9 to 4.
    rb->GetBody()->SetTransform(b2Vec2(9, 9), 0.5f);
    rb->TransformChanged(0x1);
    EXPECT_FLOAT_EQ(rb->GetBody()->GetPosition().x, 9.0f);
}

// A root object is filed at depth 0 and its child at depth 1. Checking both lists shows that the
// body left the old one and was not merely added to the new one.
TEST_F(Motion2DTest, ParentChangeRefilesTheBodyByDepth)
{
    GameObject* go = MakeObject("child", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    EXPECT_EQ(m_Manager->DepthListSize(0), 1u);
    GameObject* parent = MakeTestGameObject("parent");
    go->GetTransform()->SetParent(parent->GetTransform());
    EXPECT_EQ(m_Manager->DepthListSize(0), 0u);
    EXPECT_EQ(m_Manager->DepthListSize(1), 1u);
}
} // namespace

namespace
{
TEST_F(Motion2DTest, RootMotionPlacesKinematicBodiesAndDrivesDynamicOnes)
{
    GameObject* k = MakeObject("kinematic", Vector3f(1, 1, 0), Rigidbody2D::kKinematic);
    // In order: the displacement, an identity rotation, the gravity weight and the handled flag,
    // which AnimatorMove sets.
    RootMotionRecord2D motion{{0.5f, -0.25f, 0}, {0, 0, 0, 1}, 1.0f, 0};
    Rigidbody2D* kb = k->QueryComponent<Rigidbody2D>();
    kb->AnimatorMove(motion);
    EXPECT_FLOAT_EQ(kb->GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(kb->GetBody()->GetPosition().y, 0.75f);
    EXPECT_EQ(motion.handled, 1);
    // Applying the record a second time would put x at 2.0.
    kb->AnimatorMove(motion); // handled: nothing more
    EXPECT_FLOAT_EQ(kb->GetBody()->GetPosition().x, 1.5f);

    // Gravity weight 1 keeps the body's own vertical velocity (no time
    // manager: the animation's share is zero).
    GameObject* d = MakeObject("dynamic", Vector3f(5, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* db = d->QueryComponent<Rigidbody2D>();
    db->GetBody()->SetLinearVelocity(b2Vec2(2, -3));
    RootMotionRecord2D keep{{0, 0, 0}, {0, 0, 0, 1}, 1.0f, 0};
    db->AnimatorMove(keep);
    EXPECT_FLOAT_EQ(db->GetBody()->GetLinearVelocity().y, -3.0f);
    // The sideways velocity comes from the animation alone, so the body's own 2 is lost while its
    // fall of -3 stays.
    EXPECT_FLOAT_EQ(db->GetBody()->GetLinearVelocity().x, 0.0f);
    // Weight 0 cancels gravity with a force and drops the own velocity.
    RootMotionRecord2D follow{{0, 0, 0}, {0, 0, 0, 1}, 0.0f, 0};
    // A fresh record is needed, because a handled one is ignored.
    db->AnimatorMove(follow);
    EXPECT_FLOAT_EQ(db->GetBody()->GetLinearVelocity().y, 0.0f);
    Step();
    EXPECT_NEAR(db->GetBody()->GetLinearVelocity().y, 0.0f, 1e-5f); // gravity cancelled for the step
}
} // namespace
