// The 2D effectors and the constant force: the variation sequence, the
// collider mask, area drag, point fall-off, buoyancy's submerged parts, the
// one-way platform, the belt's speed, and ConstantForce2D in the fixed list.

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class Effector2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        // Gravity is off unless a test turns it on, so a change of velocity can be put down to the
        // effector alone.
        GetWorld2D()->SetGravity(b2Vec2(0, 0));
    }
    // Reset fills in the defaults before the effector joins the object. Callers change fields on
    // the returned effector before the first Step, and those values still count.
    template <class E> E* AddEffector(GameObject& go)
    {
        E* e = NewTestObject<E>();
        e->Reset();
        go.AddComponentInternal(e);
        return e;
    }
    // A static box used by an effector, `size` wide and 1 high.
    BoxCollider2D* Field(const Vector3f& at, float width, bool trigger)
    {
        // Size, trigger flag and effector use are set before the collider joins its object, so its
        // first shape already has them and no Recreate is needed.
        BoxCollider2D* box = NewCollider<BoxCollider2D>();
        box->m_Size = Vector2f(width, 1.0f);
        box->m_IsTrigger = trigger;
        box->m_UsedByEffector = true;
        MakeObject("field", at, Rigidbody2D::kStatic)->AddComponentInternal(box);
        return box;
    }
    // Returns the Box2D body itself, so tests set and read velocities directly. The pointer is
    // good only as long as that body exists.
    b2Body* Crate(const Vector3f& at, int type = Rigidbody2D::kDynamic)
    {
        BoxCollider2D* box = Make<BoxCollider2D>("crate", at, type);
        return BodyOf(*box)->GetBody();
    }
};

TEST_F(Effector2DTest, VariationSequenceStartsAlikeForEveryEffector)
{
    // Both generators start from the same fixed state, so two effectors draw the same values and a
    // run can be repeated. Changing one of the four start words would change the sequence for them
    // all.
    EffectorRandom2D a, b;
    EXPECT_EQ(a.x, 0u);
    EXPECT_EQ(a.y, 1u);
    EXPECT_EQ(a.z, 1812433254u);
    EXPECT_EQ(a.w, 1900727103u);
    for (int i = 0; i < 100; ++i)
    {
        const float r = a.Draw();
        EXPECT_EQ(r, b.Draw());
        EXPECT_GE(r, 0.0f);
        // The range is half open: 0 may be drawn, 1 may not.
        EXPECT_LT(r, 1.0f);
    }
}

TEST_F(Effector2DTest, ColliderMaskAdmitsOnlyDynamicBodiesOfItsLayers)
{
    GetWorld2D()->SetGravity(b2Vec2(0, -9.81f));
    BoxCollider2D* platform = Field(Vector3f(0, 0, 0), 10.0f, false);
    auto* effector = AddEffector<PlatformEffector2D>(platform->GetGameObject());
    // Clearing bit 0 shuts out layer 0, where the crate is. A body the mask shuts out does not
    // collide with the platform at all, so it falls through even though it comes from above.
    effector->m_ColliderMask.m_Bits = ~1u; // not layer 0
    b2Body* crate = Crate(Vector3f(0, 2, 0));
    Step(90);
    EXPECT_LT(crate->GetPosition().y, -1.0f); // fell through

    effector->m_ColliderMask.m_Bits = 1u;
    // The mask was changed on an effector already in use, so Refresh is called to bring the new
    // value into force before the second crate arrives.
    effector->Refresh();
    b2Body* second = Crate(Vector3f(3, 2, 0));
    Step(90);
    // The platform's top is at 0.5 and half the crate's height is 0.5, so its centre rests at 1.0.
    EXPECT_NEAR(second->GetPosition().y, 1.0f, 0.05f); // rests on top
}

TEST_F(Effector2DTest, AreaDragDividesTheVelocityEachStep)
{
    BoxCollider2D* field = Field(Vector3f(0, 0, 0), 100.0f, true);
    auto* area = AddEffector<AreaEffector2D>(field->GetGameObject());
    area->m_ForceMagnitude = 0.0f;
    area->m_Drag = 1.0f;
    b2Body* crate = Crate(Vector3f(0, 0, 0));
    b2Body* kinematic = Crate(Vector3f(5, 0, 0), Rigidbody2D::kKinematic);
    crate->SetLinearVelocity(b2Vec2(10, 0));
    kinematic->SetLinearVelocity(b2Vec2(10, 0));
    Step(); // the contacts begin
    // Read only after the contacts have begun, so the next step is a full step of drag. The
    // velocity is divided by 1 + drag * dt, here 1 + 1 * 0.02 = 1.02, which turns 10 into about
    // 9.804.
    const float before = crate->GetLinearVelocity().x;
    Step();
    EXPECT_NEAR(crate->GetLinearVelocity().x, before / 1.02f, 1e-4f);
    // The kinematic body keeps its speed exactly; drag is for dynamic bodies.
    EXPECT_FLOAT_EQ(kinematic->GetLinearVelocity().x, 10.0f);
}

TEST_F(Effector2DTest, RecordsGoWithTheWorld)
{
    BoxCollider2D* field = Field(Vector3f(0, 0, 0), 100.0f, true);
    auto* area = AddEffector<AreaEffector2D>(field->GetGameObject());
    Crate(Vector3f(0, 0, 0));
    Step();
    ASSERT_EQ(area->GetContacts().size(), 1u);
    // The library frees its contacts without ending them.
    DestroyPhysics2DWorld();
    // With no end message from the library, the effector's list has to be emptied when the world
    // goes, or it would keep pointers to freed contacts.
    EXPECT_TRUE(area->GetContacts().empty());
}

TEST_F(Effector2DTest, AreaForceActsOncePerBodyAndStep)
{
    BoxCollider2D* field = Field(Vector3f(0, 0, 0), 100.0f, true);
    auto* area = AddEffector<AreaEffector2D>(field->GetGameObject());
    area->m_ForceMagnitude = 10.0f;
    BoxCollider2D* crate = Make<BoxCollider2D>("two", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    BoxCollider2D* second = NewCollider<BoxCollider2D>();
    second->m_Offset = Vector2f(0.5f, 0);
    // A second collider on the same body gives the effector two contacts for one body, which is
    // the case where a force per contact would count twice.
    crate->GetGameObject().AddComponentInternal(second);
    b2Body* body = BodyOf(*crate)->GetBody();
    Step(2);
    const float v1 = body->GetLinearVelocity().x;
    Step();
    // F/m dt per step with the body's mass of 1: one force, not two.
    EXPECT_NEAR(body->GetLinearVelocity().x - v1, 10.0f * 0.02f / body->GetMass(), 1e-4f);
}

TEST_F(Effector2DTest, PointForceFallsOffButNeverAboveTheMagnitude)
{
    struct Case
    {
        Vector2f d;
        int mode;
        float want;
    };
    // With magnitude 10, mode 2 divides by the squared distance and mode 1 by the distance: at 4
    // away that is 10 / 16 = 0.625 and 10 / 4 = 2.5, while mode 0 stays at 10. At 0.5 away mode 2
    // would give 40, so it is capped at 10. A zero offset has no direction and gives no force.
    for (const Case& c : {Case{{4, 0}, 2, 10.0f / 16.0f}, Case{{0.5f, 0}, 2, 10.0f}, Case{{4, 0}, 1, 2.5f},
                          Case{{4, 0}, 0, 10.0f}, Case{{0, 0}, 2, 0.0f}})
    {
        const Vector2f f = PointEffector2D::ForceFor(c.d, 10.0f, 1.0f, c.mode);
        EXPECT_NEAR(f.x, c.want, 1e-5f) << c.d.x << " mode " << c.mode;
        EXPECT_EQ(f.y, 0.0f);
    }
}

TEST_F(Effector2DTest, SubmergedPartsOfBoxesAndCircles)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, -5, 0), Rigidbody2D::kDynamic);
    CircleCollider2D* circle = Make<CircleCollider2D>("ball", Vector3f(10, 0, 0), Rigidbody2D::kDynamic);
    float area;
    Vector2f c;
    ASSERT_TRUE(BuoyancyEffector2D::Submerged(*box->GetFixtures()[0], 0.0f, area, c));
    EXPECT_NEAR(area, 1.0f, 1e-4f);
    EXPECT_NEAR(c.y, -5.0f, 1e-4f);
    // The box spans -5.5 to -4.5. A surface at -5 leaves the lower half, area 0.5, with its centre
    // at -5.25. A surface at -6 is below the whole box, and the call returns false.
    ASSERT_TRUE(BuoyancyEffector2D::Submerged(*box->GetFixtures()[0], -5.0f, area, c)); // half under
    EXPECT_NEAR(area, 0.5f, 1e-4f);
    EXPECT_NEAR(c.y, -5.25f, 1e-4f);
    EXPECT_FALSE(BuoyancyEffector2D::Submerged(*box->GetFixtures()[0], -6.0f, area, c));
    const float r = circle->m_Radius;
    ASSERT_TRUE(BuoyancyEffector2D::Submerged(*circle->GetFixtures()[0], 0.0f, area, c));
    // The surface cuts the circle through its centre. A half disc has area pi r^2 / 2, and its
    // centroid lies 4r / (3 pi) from the flat side, here downwards.
    EXPECT_NEAR(area, 3.14159265f * r * r / 2, 1e-4f);
    EXPECT_NEAR(c.y, -4.0f * r / (3.0f * 3.14159265f), 1e-4f);
}

TEST_F(Effector2DTest, BuoyancyLiftsADenseEnoughFluidsBody)
{
    GetWorld2D()->SetGravity(b2Vec2(0, -9.81f));
    // The crate's weight comes from the world's gravity, which SetUp had zeroed; the settings are
    // given the same value so that the two agree.
    m_Settings->m_Gravity = Vector2f(0, -9.81f);
    BoxCollider2D* water = Field(Vector3f(0, 0, 0), 100.0f, true);
    water->m_Size = Vector2f(100, 100);
    water->Recreate(true, nullptr);
    auto* buoyancy = AddEffector<BuoyancyEffector2D>(water->GetGameObject());
    // The water spans -50 to 50 and its surface is at the top, so the crate at 0 is wholly under.
    // With no drag, the gain in speed is lift less weight and nothing else.
    buoyancy->m_SurfaceLevel = 50.0f;
    buoyancy->m_LinearDrag = 0.0f;
    b2Body* crate = Crate(Vector3f(0, 0, 0));
    Step(); // the contact begins; only gravity acted
    const float v0 = crate->GetLinearVelocity().y;
    Step();
    // Mass 1 under gravity against 19.62 of lift: 9.81 up, for 0.02 s.
    EXPECT_NEAR(crate->GetLinearVelocity().y - v0, 9.81f * 0.02f, 1e-4f);
}

TEST_F(Effector2DTest, OneWayPlatformStopsFromAboveAndLetsThroughFromBelow)
{
    GetWorld2D()->SetGravity(b2Vec2(0, -9.81f));
    BoxCollider2D* platform = Field(Vector3f(0, 0, 0), 10.0f, false);
    AddEffector<PlatformEffector2D>(platform->GetGameObject());
    b2Body* falling = Crate(Vector3f(-3, 2, 0));
    b2Body* rising = Crate(Vector3f(3, -2, 0));
    // At 12 upwards the crate can climb 12^2 / (2 * 9.81), about 7.3, so from -2 it peaks near
    // 5.3, well above the platform, if nothing stops it.
    rising->SetLinearVelocity(b2Vec2(0, 12));
    float highest = -10;
    for (int i = 0; i < 200; ++i)
    {
        Step();
        highest = std::max(highest, rising->GetPosition().y);
    }
    EXPECT_NEAR(falling->GetPosition().y, 1.0f, 0.05f);
    // Above 1.5 the crate's underside is over 1.0, clear of the platform's top at 0.5.
    EXPECT_GT(highest, 1.5f);                          // it went through
    EXPECT_NEAR(rising->GetPosition().y, 1.0f, 0.05f); // and landed on top
}

TEST_F(Effector2DTest, PlatformArcZeroLetsEverythingPass)
{
    GetWorld2D()->SetGravity(b2Vec2(0, -9.81f));
    BoxCollider2D* platform = Field(Vector3f(0, 0, 0), 10.0f, false);
    // An arc of zero leaves no direction from which the platform is solid, so even a crate falling
    // from above passes.
    AddEffector<PlatformEffector2D>(platform->GetGameObject())->m_SurfaceArc = 0.0f;
    b2Body* falling = Crate(Vector3f(0, 2, 0));
    Step(90);
    EXPECT_LT(falling->GetPosition().y, -1.0f);
}

TEST_F(Effector2DTest, BeltGivesATenthOfTheMissingSpeedPerStep)
{
    BoxCollider2D* belt = Field(Vector3f(0, 0, 0), 100.0f, false);
    auto* surface = AddEffector<SurfaceEffector2D>(belt->GetGameObject());
    surface->m_UseFriction = false;
    // The crate's underside is at 0.49 and the belt's top at 0.5. This small overlap makes the
    // contact, since no gravity presses the crate down. Friction is off because it would add its
    // own pull to the measured speed.
    b2Body* crate = Crate(Vector3f(0, 0.99f, 0));
    Step(); // the contact begins
    for (int i = 0; i < 5; ++i)
    {
        const float before = crate->GetLinearVelocity().x;
        Step();
        // Each step closes a tenth of the gap to the belt's speed of 1: from rest that gives 0.1,
        // 0.19, 0.271 and so on, nearing 1 without passing it.
        EXPECT_NEAR(crate->GetLinearVelocity().x, before + 0.1f * (1.0f - before), 1e-3f) << i;
    }
    EXPECT_GT(crate->GetPosition().x, 0.0f);
}

TEST_F(Effector2DTest, ConsistencyClampsEffectorFields)
{
    auto* point = NewTestObject<PointEffector2D>();
    point->Reset();
    point->m_DistanceScale = 0.0f;
    point->m_ForceMode = 9;
    point->m_ForceSource = -4;
    point->m_Drag = NAN;
    point->CheckConsistency();
    EXPECT_EQ(point->m_DistanceScale, 0.0001f);
    EXPECT_EQ(point->m_ForceMode, 2);
    EXPECT_EQ(point->m_ForceSource, 0);
    EXPECT_EQ(point->m_Drag, 0.0f);
    auto* platform = NewTestObject<PlatformEffector2D>();
    platform->Reset();
    platform->m_SurfaceArc = INFINITY;
    platform->m_SideArc = 500.0f;
    platform->m_RotationalOffset = NAN;
    // A value that is not finite becomes 0, even positive infinity, while a finite one out of
    // range goes to the nearest limit: 500 becomes 180, and the force mode 9 above became 2.
    platform->CheckConsistency();
    EXPECT_EQ(platform->m_SurfaceArc, 0.0f);
    EXPECT_EQ(platform->m_SideArc, 180.0f);
    EXPECT_EQ(platform->m_RotationalOffset, 0.0f);
}

using ConstantForce2DTest = Effector2DTest;

TEST_F(ConstantForce2DTest, RelativeForceTurnsWithTheBodyAndKeepsItAwake)
{
    GameObject* go = MakeObject("pushed", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    b2Body* body = go->QueryComponent<Rigidbody2D>()->GetBody();
    body->SetTransform(body->GetPosition(), 1.5707963f);
    auto* force = NewTestObject<ConstantForce2D>();
    force->Reset();
    force->m_RelativeForce = Vector2f(1, 0);
    go->AddComponentInternal(force);
    EXPECT_TRUE(force->IsInFixedList());
    for (int i = 0; i < 10; ++i)
    {
        // Box2D clears the forces after a step, so the pass has to run before each one. The body
        // is turned by 90 degrees, so the relative force (1, 0) acts along world (0, 1): speed
        // builds in y and x stays at 0.
        RunFixedBehaviourUpdatePass();
        Step();
    }
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-5f);
    EXPECT_GT(body->GetLinearVelocity().y, 0.1f);
    force->m_RelativeForce = Vector2f(0, 0);
    for (int i = 0; i < 200; ++i)
    {
        RunFixedBehaviourUpdatePass();
        Step();
    }
    EXPECT_TRUE(body->IsAwake());
    force->SetEnabled(false);
    EXPECT_FALSE(force->IsInFixedList());
}

TEST_F(ConstantForce2DTest, NoOrStaticBodyTakesNothing)
{
    GameObject* bare = MakeObject("bare", Vector3f(0, 0, 0), -1);
    GameObject* fixed = MakeObject("fixed", Vector3f(5, 0, 0), Rigidbody2D::kStatic);
    for (GameObject* go : {bare, fixed})
    {
        auto* force = NewTestObject<ConstantForce2D>();
        force->Reset();
        force->m_Force = Vector2f(5, 5);
        force->m_Torque = 90;
        go->AddComponentInternal(force);
    }
    // For the object without a body, the check is that the pass gets through at all; the static
    // body is the one whose velocity can be read.
    RunFixedBehaviourUpdatePass();
    Step();
    EXPECT_EQ(fixed->QueryComponent<Rigidbody2D>()->GetBody()->GetLinearVelocity().x, 0.0f);
}
} // namespace
