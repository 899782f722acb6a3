// The world's step: depth lists, write-back (static bodies, tilt, non-finite
// poses), interpolation, the world's rebuild after a scene load, the
// ignored pairs and the locked-world guard.

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Physics2DWorldTest = Physics2DTest;

// The test body creates nothing itself, so the hooks, the manager and the ground body must already
// be in place once the fixture is set up, before the first step.
TEST_F(Physics2DWorldTest, SettingsClassInstallsBothHooks)
{
    EXPECT_NE(PlayerLoopHooks[40], nullptr);
    EXPECT_NE(PlayerLoopHooks[44], nullptr);
    EXPECT_EQ(GetIPhysics2D(), m_Manager);
    EXPECT_NE(GetGroundBody2D(), nullptr);
    EXPECT_EQ(GetGroundBody2D()->GetType(), b2_staticBody);
}

TEST_F(Physics2DWorldTest, DeepBodyLandsInTheLastDepthListAndIsWrittenBack)
{
    GameObject* parent = nullptr;
    // Seventy nested parents put the body deeper than list 63, so it has to be held in that list
    // instead of getting one of its own.
    for (int i = 0; i < 70; ++i)
        parent = MakeTestGameObject("level", parent);
    GameObject* deep = MakeObject("deep", Vector3f(1, 2, 3), Rigidbody2D::kDynamic, parent);
    MakeObject("root", Vector3f(5, 5, 0), Rigidbody2D::kDynamic);
    EXPECT_EQ(m_Manager->DepthListSize(63), 1u);
    EXPECT_EQ(m_Manager->DepthListSize(0), 1u);
    Step(10);
    const b2Vec2 p = deep->QueryComponent<Rigidbody2D>()->GetBody()->GetPosition();
    const Vector3f written = deep->GetTransform()->GetPosition();
    EXPECT_FLOAT_EQ(written.x, p.x);
    EXPECT_FLOAT_EQ(written.y, p.y);
    // The body has fallen from y = 2, so the matches above compare a moved pose and not the one it
    // started with.
    EXPECT_LT(written.y, 2.0f);
    // A Box2D body has no z, so write-back has to carry the transform's own z through.
    EXPECT_FLOAT_EQ(written.z, 3.0f);
}

TEST_F(Physics2DWorldTest, StaticBodiesAreWrittenBackOnlyBelowTheRoot)
{
    GameObject* root = MakeObject("root", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    GameObject* holder = MakeTestGameObject("holder");
    GameObject* child = MakeObject("child", Vector3f(0, 0, 0), Rigidbody2D::kStatic, holder);
    // Moving the bodies directly leaves both transforms at x = 0, so the step has a difference to
    // write back or to leave alone.
    root->QueryComponent<Rigidbody2D>()->GetBody()->SetTransform(b2Vec2(4, 0), 0);
    child->QueryComponent<Rigidbody2D>()->GetBody()->SetTransform(b2Vec2(6, 0), 0);
    Step();
    // The root's transform keeps 0 although its body is at 4; the child, under a holder, takes its
    // body's 6.
    EXPECT_EQ(root->GetTransform()->GetPosition().x, 0.0f);
    EXPECT_EQ(child->GetTransform()->GetPosition().x, 6.0f);
}

TEST_F(Physics2DWorldTest, WriteBackKeepsTheTiltAboutX)
{
    GameObject* go = MakeObject("tilted", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    const Quaternionf tilt = EulerToQuaternion(Vector3f(0.5f, 0, 0));
    go->GetTransform()->SetRotation(tilt);
    b2Body* body = go->QueryComponent<Rigidbody2D>()->GetBody();
    // The body gets an angle of 1 radian that the transform lacks, so write-back has to combine
    // that turn with the existing tilt.
    body->SetTransform(body->GetPosition(), 1.0f);
    body->SetAngularVelocity(0);
    Step();
    const Quaternionf q = go->GetTransform()->GetRotation();
    // Turn about z follows the body; the x tilt stays.
    EXPECT_NEAR(ZAngleOf(q), body->GetAngle(), 1e-4f);
    // A turn about z changes just the x and y of a rotated axis, so an equal z component before
    // and after shows that the tilt survived.
    const Vector3f up = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    const Vector3f upBefore = RotateVectorByQuat(tilt, Vector3f(0, 0, 1));
    EXPECT_NEAR(up.z, upBefore.z, 1e-4f);
}

TEST_F(Physics2DWorldTest, NonFinitePoseResetsToTheOrigin)
{
    GameObject* go = MakeObject("lost", Vector3f(3, 3, 0), Rigidbody2D::kDynamic);
    b2Body* body = go->QueryComponent<Rigidbody2D>()->GetBody();
    body->SetTransform(b2Vec2(NAN, 0), 0);
    Step();
    EXPECT_TRUE(std::isfinite(go->GetTransform()->GetPosition().x));
    // The body is checked as well as the transform: NaN survives any further integration, so a
    // body left there would bring the bad pose back on the next step.
    EXPECT_TRUE(std::isfinite(body->GetPosition().x));
}

TEST_F(Physics2DWorldTest, InterpolationStartsFromThePreviousPose)
{
    GameObject* go = MakeObject("smooth", Vector3f(0, 10, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->m_Interpolate = 1;
    // The mode was written straight to the field; AfterLoad applies it, and the list size checked
    // below shows that the body was registered.
    rb->AfterLoad(0);
    Step(3);
    ASSERT_EQ(m_Manager->InterpolationListSize(), 1u);
    ASSERT_TRUE(rb->hasPreviousPose);
    // No time manager: no time has passed since the fixed step.
    m_Manager->Interpolate();
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, rb->previousPose.position.y);
    // The falling body's two poses differ, so the equality above can tell the previous pose from
    // the current one.
    EXPECT_GT(rb->previousPose.position.y, rb->currentPose.position.y);
}

TEST_F(Physics2DWorldTest, InterpolationBetweenTheTwoStepPoses)
{
    GameObject* go = MakeObject("smooth", Vector3f(0, 10, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->m_Interpolate = 1;
    rb->AfterLoad(0);
    Step(3);
    const float previous = rb->previousPose.position.y, current = rb->currentPose.position.y;
    struct Case
    {
        double elapsed;
        float want;
    };
    // The factor is elapsed / 0.02 held to 0..1: -0.01 gives 0, 0.01 gives 0.5, and 0.5 would give
    // 25 but stops at 1, so a late frame stays at the current pose.
    for (const Case& c : {Case{-0.01, previous}, Case{0.0, previous}, Case{0.01, (previous + current) * 0.5f},
                          Case{0.02, current}, Case{0.5, current}})
    {
        m_Manager->InterpolateAt(c.elapsed, 0.02f);
        EXPECT_NEAR(go->GetTransform()->GetPosition().y, c.want, 1e-5f) << c.elapsed;
    }
}

TEST_F(Physics2DWorldTest, ExtrapolationUsesThePendingVelocity)
{
    GameObject* go = MakeObject("ahead", Vector3f(0, 0, 0), Rigidbody2D::kKinematic);
    Rigidbody2D* rb = go->QueryComponent<Rigidbody2D>();
    rb->m_Interpolate = 2;
    rb->AfterLoad(0);
    // The body's own velocity points along x and the pending one along y, so the result shows
    // which of them was used.
    rb->GetBody()->SetLinearVelocity(b2Vec2(1, 0));
    Step(2);
    rb->pendingVelocity = Vector2f(0, 3);
    rb->velocityPending = true;
    const Vector3f current = rb->currentPose.position;
    m_Manager->InterpolateAt(0.01, 0.02f);
    EXPECT_NEAR(go->GetTransform()->GetPosition().x, current.x, 1e-6f);
    // The pending velocity replaces the body's: y gains 3 * 0.01 = 0.03, while x does not gain the
    // 1 * 0.01 of the old velocity.
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, current.y + 0.03f, 1e-6f);
}

// Two single-precision times since start-up lose the step's fraction after
// a long run; their difference is taken in double.
TEST_F(Physics2DWorldTest, InterpolationFactorStaysExactAfterAMillionSeconds)
{
    // Near 1000000 neighbouring floats lie 0.0625 apart, so 0.005 is rounded away in single
    // precision; in double it survives, and 0.005 / 0.02 gives 0.25.
    const double fixed = 1000000.0, frame = fixed + 0.005;
    EXPECT_NEAR(Physics2DManager::InterpolationFactor(Physics2DManager::ElapsedBetween(frame, fixed), 0.02f), 0.25f,
                1e-6f);
    // A NaN elapsed time gives factor 0, the previous pose, so NaN does not spread into the
    // transforms.
    EXPECT_EQ(Physics2DManager::InterpolationFactor(NAN, 0.02f), 0.0f);
    // What the single-precision difference would give.
    EXPECT_NE(float(frame) - float(fixed), 0.005f);
}

TEST_F(Physics2DWorldTest, EmptyWorldIsRebuiltWithTheCurrentGravity)
{
    b2World* before = GetWorld2D();
    m_Settings->m_Gravity = Vector2f(0, -2);
    ResetPhysics2DWorldIfEmpty();
    ASSERT_NE(GetWorld2D(), nullptr);
    EXPECT_EQ(GetWorld2D()->GetGravity().y, -2.0f);
    // The one body is the ground body, so a world holding just that still counts as empty.
    EXPECT_EQ(GetWorld2D()->GetBodyCount(), 1);
    (void)before;

    // A world with bodies stays.
    MakeObject("a", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    b2World* kept = GetWorld2D();
    m_Settings->m_Gravity = Vector2f(0, -5);
    ResetPhysics2DWorldIfEmpty();
    EXPECT_EQ(GetWorld2D(), kept);
    // Gravity stays at -2 although the settings now say -5: the call leaves an occupied world's
    // gravity alone too.
    EXPECT_EQ(GetWorld2D()->GetGravity().y, -2.0f);
}

TEST_F(Physics2DWorldTest, IgnoredPairsNeverTouch)
{
    BoxCollider2D* a = Make<BoxCollider2D>("a", Vector3f(0, 0.5f, 0), Rigidbody2D::kDynamic);
    BoxCollider2D* b = Make<BoxCollider2D>("b", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    m_Manager->SetIgnoreCollision(*a, *b, true);
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(a, b));
    // The pair has no order: it was set as (a, b) and is also found as (b, a).
    EXPECT_TRUE(m_Manager->GetIgnoreCollision(b, a));
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(a, a));
    // A null collider is a valid question here and is answered with false.
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(a, nullptr));
    Step(20);
    EXPECT_LT(a->GetGameObject().GetTransform()->GetPosition().y, 0.0f); // fell through
    // Clearing by b also drops a pair in which b was given second.
    m_Manager->RemoveIgnoreCollisions(*b);
    EXPECT_FALSE(m_Manager->GetIgnoreCollision(a, b));
}

// Calls the engine makes from inside the library's step are refused rather
// than reaching the library's assertions.
class TouchingListener : public b2ContactListener
{
public:
    // Both pointers must be set before stepping, since BeginContact uses them unchecked.
    Rigidbody2D* rb = nullptr;
    Collider2D* collider = nullptr;
    int calls = 0;
    void BeginContact(b2Contact*) override
    {
        ++calls;
        // Box2D calls BeginContact while the world is locked, when bodies and fixtures may not be
        // created, destroyed or changed in type.
        rb->SetBodyType(Rigidbody2D::kKinematic, true);
        rb->SetMass(4);
        collider->Recreate(true, nullptr);
        rb->DestroyBody(0);
    }
};

TEST_F(Physics2DWorldTest, CallsInsideTheStepAreRefused)
{
    BoxCollider2D* a = Make<BoxCollider2D>("a", Vector3f(0, 0.9f, 0), Rigidbody2D::kDynamic);
    Make<BoxCollider2D>("b", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    TouchingListener listener;
    listener.rb = BodyOf(*a);
    listener.collider = a;
    GetWorld2D()->SetContactListener(&listener);
    Step(5);
    // The world keeps a raw pointer to the listener, which lives on this test's stack, so the
    // engine's own must be back before the test ends.
    GetWorld2D()->SetContactListener(GetCollisionListener2D());
    // Without at least one callback the checks below would pass with nothing having been refused.
    EXPECT_GE(listener.calls, 1);
    EXPECT_NE(listener.rb->GetBody(), nullptr);
    // Exactly one fixture means the refused Recreate neither lost the old one nor added a second.
    EXPECT_EQ(a->GetFixtures().size(), 1u);
}
} // namespace

namespace
{
TEST_F(Physics2DWorldTest, ComponentsOutlivingTheWorldForgetItsObjects)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    Rigidbody2D* rb = BodyOf(*box);
    // Destroying a b2World frees its bodies and fixtures while the components live on, so pointers
    // they kept would dangle.
    DestroyPhysics2DWorld();
    EXPECT_EQ(rb->GetBody(), nullptr);
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_EQ(m_Manager->DepthListSize(0), 0u);
    // Their own teardown later touches nothing of the old world.
    box->Recreate(true, nullptr);
    // The body is already null here, so this call has to cope with having nothing to destroy.
    rb->DestroyBody(1);
    // A new world is put back, so the test leaves one in place as it found it.
    CreatePhysics2DWorld();
}
} // namespace
