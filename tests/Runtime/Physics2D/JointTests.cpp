// The 2D joints: the ground body and the automatic connected anchor, the
// breakable list and the break test with its message, the self-connection
// warning, reference angles over re-creation, the kinds' definitions and
// clamps, and the older data's fix-ups.

#include <cmath>
#include <limits>

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_motor_joint.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>

#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class Joint2DTest : public Physics2DTest
{
protected:
    // The connected body is set before the joint joins its object, and AfterLoad then creates the
    // library joint. Fields a test changes on the returned joint come too late for that first
    // creation and need RecreateJoint, so tests that need them from the start write out these
    // steps themselves.
    template <class J> J* AddJoint(GameObject& go, Rigidbody2D* connected = nullptr)
    {
        J* j = NewTestObject<J>();
        j->Reset();
        if (connected != nullptr)
            j->m_ConnectedRigidBody = PPtr<Rigidbody2D>(connected);
        go.AddComponentInternal(j);
        j->AfterLoad(0x4);
        return j;
    }
    GameObject* Body(const char* name, const Vector3f& at, int type = Rigidbody2D::kDynamic)
    {
        GameObject* go = MakeObject(name, at, type);
        // The body is created at once instead of being left for later, because the joint tests use
        // GetBody, and create joints on it, before any step has run.
        go->QueryComponent<Rigidbody2D>()->CreateBody();
        return go;
    }
};

TEST_F(Joint2DTest, NoConnectedBodyJoinsTheGroundWithTheAnchorsWorldPoint)
{
    GameObject* go = Body("own", Vector3f(2, 3, 0));
    auto* hinge = NewTestObject<HingeJoint2D>();
    hinge->Reset();
    hinge->m_Anchor = Vector2f(1, 0);
    go->AddComponentInternal(hinge);
    hinge->AfterLoad(0x4);
    ASSERT_NE(hinge->GetLibraryJoint(), nullptr);
    EXPECT_EQ(hinge->GetLibraryJoint()->GetBodyB(), GetGroundBody2D());
    // The own body is at (2, 3) and the anchor (1, 0) lies at world (3, 3). The ground is not
    // moved or turned, so the world point serves as its local anchor.
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, 3.0f);
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.y, 3.0f);
    // The library joint carries a pointer back to its component. It is stored as an integer, so it
    // must be read back as the base type Joint2D and only then compared.
    EXPECT_EQ(reinterpret_cast<Joint2D*>(hinge->GetLibraryJoint()->GetUserData().pointer), hinge);
}

TEST_F(Joint2DTest, OnlyFiniteThresholdsJoinTheBreakableList)
{
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    auto* hinge = AddJoint<HingeJoint2D>(*go);
    EXPECT_FALSE(hinge->IsBreakable());
    // One finite threshold is enough; the break force is still infinite here. Membership of the
    // list is settled when the joint is created, so each change below is followed by
    // RecreateJoint.
    hinge->m_BreakTorque = 10.0f;
    EXPECT_FALSE(hinge->IsBreakable()); // takes effect at the next creation
    hinge->RecreateJoint(false);
    EXPECT_TRUE(hinge->IsBreakable());
    EXPECT_EQ(m_Manager->BreakableJointCount(), 1u);
    hinge->m_BreakTorque = std::numeric_limits<float>::infinity();
    hinge->RecreateJoint(false);
    EXPECT_EQ(m_Manager->BreakableJointCount(), 0u);
}

TEST_F(Joint2DTest, ThresholdsCompareForceByLengthAndTorqueSigned)
{
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    auto* hinge = AddJoint<HingeJoint2D>(*go);
    hinge->m_BreakTorque = 10.0f;
    // The torque is compared with its sign, so even -1000 does not exceed 10. The comparison is
    // strict: exactly 10 holds and 11 breaks.
    EXPECT_FALSE(hinge->ExceedsThresholds(0.0f, -1000.0f));
    EXPECT_FALSE(hinge->ExceedsThresholds(0.0f, 10.0f));
    EXPECT_TRUE(hinge->ExceedsThresholds(0.0f, 11.0f));
    // The thresholds are read at the call, so no re-creation is needed here, unlike for the
    // breakable list.
    hinge->m_BreakForce = 4.0f;
    EXPECT_TRUE(hinge->ExceedsThresholds(4.5f, 0.0f));
    EXPECT_FALSE(hinge->ExceedsThresholds(4.0f, 0.0f));
}

TEST_F(Joint2DTest, BreakingSendsTheMessageFirstAndRefusesAnImmediateDestroy)
{
    GameObject* anchor = Body("anchor", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    GameObject* go = Body("weight", Vector3f(0, -2, 0));
    auto* rope = AddJoint<DistanceJoint2D>(*go, anchor->QueryComponent<Rigidbody2D>());
    // Holding up the weight takes far more force than 1, so the joint is sure to break within the
    // few steps below.
    rope->m_BreakForce = 1.0f;
    rope->RecreateJoint(false);
    Listener2D* listener = Listen(*go);
    // The listener tries to destroy the joint from inside the break message, so the test can see
    // what the engine does with a destroy at that moment.
    listener->destroyJointInBreak = true;
    LogCapture log;
    // A step below 1e-4 s reads no reaction: nothing breaks.
    float force = 1, torque = 1;
    // Both outputs start at 1, so the zeros below must have been written by the call and are not
    // left over.
    rope->GetReaction(0.00005f, force, torque);
    EXPECT_EQ(force, 0.0f);
    EXPECT_EQ(torque, 0.0f);
    Step(5);
    ASSERT_EQ(listener->CountOf("OnJointBreak2D"), 1u);
    const Listener2D::Received& r = listener->received[0];
    EXPECT_EQ(r.joint, rope);
    // The joint is still alive while the message is handled, so a handler may read it. The destroy
    // it asks for is refused, and the break itself removes the component afterwards, which is why
    // the object has no joint in the end.
    EXPECT_TRUE(r.jointAlive);
    EXPECT_EQ(r.destroyRestriction, 1);
    EXPECT_TRUE(r.destroyRefused);
    EXPECT_EQ(go->QueryComponent<DistanceJoint2D>(), nullptr);
    EXPECT_EQ(m_Manager->BreakableJointCount(), 0u);
}

TEST_F(Joint2DTest, JointOnItsOwnBodyWarnsAndCreatesNothing)
{
    GameObject* go = Body("Selfish", Vector3f(0, 0, 0));
    // This first creation already warns, but the log capture starts after it, so the count of 1
    // below belongs to RecreateJoint alone.
    auto* hinge = AddJoint<HingeJoint2D>(*go, go->QueryComponent<Rigidbody2D>());
    EXPECT_EQ(hinge->GetLibraryJoint(), nullptr);
    // Each re-creation tries again, and warns again.
    LogCapture log;
    hinge->RecreateJoint(false);
    EXPECT_EQ(hinge->GetLibraryJoint(), nullptr);
    EXPECT_EQ(log.Count("Cannot create 2D joint on 'Selfish' as it connects to itself.\n"), 1u);
}

TEST_F(Joint2DTest, JointWithoutARigidbodyCreatesNothing)
{
    GameObject* go = MakeObject("bare", Vector3f(0, 0, 0), -1);
    // The object has no Rigidbody2D to join, so loading has to leave the joint without a library
    // joint and carry on.
    auto* hinge = AddJoint<HingeJoint2D>(*go);
    EXPECT_EQ(hinge->GetLibraryJoint(), nullptr);
}

TEST_F(Joint2DTest, HingeKeepsItsReferenceAngleUntilADiscard)
{
    GameObject* other = Body("other", Vector3f(1, 0, 0));
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    auto* hinge = AddJoint<HingeJoint2D>(*go, other->QueryComponent<Rigidbody2D>());
    ASSERT_NE(hinge->GetLibraryJoint(), nullptr);
    b2Body* own = go->QueryComponent<Rigidbody2D>()->GetBody();
    // The own body turns after the joint was created at angle 0. The reference angle is the other
    // body's angle less the own one, so a fresh measurement would now give 0 - 1 = -1.
    own->SetTransform(own->GetPosition(), 1.0f);
    hinge->SetEnabled(false);
    // Disabling and enabling rebuilds the library joint but keeps the old reference of 0.
    // Measuring again would make the turned pose the new zero and shift the hinge's limits.
    hinge->SetEnabled(true);
    ASSERT_NE(hinge->GetLibraryJoint(), nullptr);
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge->GetLibraryJoint())->GetReferenceAngle(), 0.0f, 1e-6f);
    // Passing true drops the kept angle, so it is measured from the present poses. The pointer is
    // fetched again afterwards, because the earlier library joint may no longer exist.
    hinge->RecreateJoint(true); // as a destroy and a new component
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge->GetLibraryJoint())->GetReferenceAngle(), -1.0f, 1e-6f);
}

TEST_F(Joint2DTest, ConsistencyClampsThresholdsAnchorsAndKindRanges)
{
    auto* distance = NewTestObject<DistanceJoint2D>();
    distance->Reset();
    distance->m_BreakForce = -3.0f;
    distance->m_BreakTorque = NAN;
    distance->m_Anchor = Vector2f(INFINITY, 0);
    distance->m_ConnectedAnchor = Vector2f(0, NAN);
    distance->m_Distance = 2000000.0f;
    // A negative or NaN threshold becomes 0, anchors are cleaned one component at a time, and a
    // distance above the limit of 1000000 is brought down to it.
    distance->CheckConsistency();
    EXPECT_EQ(distance->m_BreakForce, 0.0f);
    EXPECT_EQ(distance->m_BreakTorque, 0.0f);
    EXPECT_EQ(distance->m_Anchor.x, 0.0f);
    EXPECT_EQ(distance->m_ConnectedAnchor.y, 0.0f);
    EXPECT_EQ(distance->m_Distance, 1000000.0f);

    auto* slider = NewTestObject<SliderJoint2D>();
    slider->Reset();
    slider->m_TranslationLimits.m_LowerTranslation = 1.0f;
    slider->m_TranslationLimits.m_UpperTranslation = -2.0f;
    slider->CheckConsistency();
    // When the limits are in the wrong order, the lower one is kept and the upper one raised to
    // it, so the range 1 to -2 becomes 1 to 1.
    EXPECT_EQ(slider->m_TranslationLimits.m_UpperTranslation, 1.0f);

    auto* friction = NewTestObject<FrictionJoint2D>();
    friction->Reset();
    friction->m_MaxForce = -1.0f;
    friction->m_MaxTorque = NAN;
    friction->CheckConsistency();
    EXPECT_EQ(friction->m_MaxForce, 0.0f);
    EXPECT_EQ(friction->m_MaxTorque, 0.0f);

    auto* target = NewTestObject<TargetJoint2D>();
    target->Reset();
    // A target joint takes no connected body, so the check clears the reference, even one given
    // only by an id, and turns collision back on.
    target->m_ConnectedRigidBody = PPtr<Rigidbody2D>(int32_t(77));
    target->m_EnableCollision = false;
    target->CheckConsistency();
    EXPECT_TRUE(target->m_ConnectedRigidBody.IsNull());
    EXPECT_TRUE(target->m_EnableCollision);
}

TEST_F(Joint2DTest, DistanceIsMeasuredAndClampedAtCreation)
{
    struct Case
    {
        float apart;
        bool automatic;
        float want;
    };
    // With automatic distance the gap of 3 is measured; without it the default of 1 stays,
    // whatever the gap. A gap of 0.001 is raised to the least length, 0.005. No step runs, so the
    // bodies left from earlier cases do not disturb the later ones.
    for (const Case& c : {Case{3.0f, true, 3.0f}, Case{3.0f, false, 1.0f}, Case{0.001f, true, 0.005f}})
    {
        GameObject* other = Body("other", Vector3f(c.apart, 0, 0), Rigidbody2D::kStatic);
        GameObject* go = Body("own", Vector3f(0, 0, 0));
        auto* d = NewTestObject<DistanceJoint2D>();
        d->Reset();
        d->m_AutoConfigureDistance = c.automatic;
        d->m_ConnectedRigidBody = PPtr<Rigidbody2D>(other->QueryComponent<Rigidbody2D>());
        go->AddComponentInternal(d);
        d->AfterLoad(0x4);
        EXPECT_NEAR(d->m_Distance, c.want, 1e-5f) << c.apart << " " << c.automatic;
        ASSERT_NE(d->GetLibraryJoint(), nullptr);
        // The library joint must have been built with the corrected length, not just the
        // component's field.
        EXPECT_NEAR(static_cast<b2DistanceJoint*>(d->GetLibraryJoint())->GetMaxLength(), c.want, 1e-5f);
    }
}

TEST_F(Joint2DTest, RopeLetsTheBodiesCloserButNeverFarther)
{
    GameObject* anchor = Body("anchor", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    GameObject* go = Body("weight", Vector3f(1, 0, 0));
    auto* rope = NewTestObject<DistanceJoint2D>();
    rope->Reset();
    rope->m_AutoConfigureDistance = false;
    rope->m_Distance = 2.0f;
    // Only the greatest distance is enforced, so the weight may start at 1 with a length of 2. It
    // falls freely to about (1, -1.73), where the rope goes taut, since 1 + 3 = 2 squared.
    rope->m_MaxDistanceOnly = true;
    rope->m_ConnectedRigidBody = PPtr<Rigidbody2D>(anchor->QueryComponent<Rigidbody2D>());
    go->AddComponentInternal(rope);
    rope->AfterLoad(0x4);
    EXPECT_EQ(rope->GetJointKind(), 10);
    b2Body* body = go->QueryComponent<Rigidbody2D>()->GetBody();
    float farthest = 0;
    for (int i = 0; i < 120; ++i)
    {
        Step();
        // The greatest distance over the whole run is kept, because a stretch in mid-swing would
        // not show in the final position.
        farthest = std::max(farthest, body->GetPosition().Length());
    }
    // It fell from 1 away (closer than the rope) and hangs at the rope's length.
    EXPECT_LT(farthest, 2.02f);
    EXPECT_GT(farthest, 1.9f);
}

TEST_F(Joint2DTest, HingeAndSliderDefinitionsConvertTheirUnits)
{
    struct Case
    {
        float lower, upper;
    };
    // Limits in degrees become radians: -30 gives -0.5236 and 45 gives 0.7854. The second case
    // holds them the wrong way round and must give the same joint, so they are put in order at
    // creation.
    for (const Case& c : {Case{-30, 45}, Case{45, -30}})
    {
        GameObject* go = Body("own", Vector3f(0, 0, 0));
        auto* hinge = NewTestObject<HingeJoint2D>();
        hinge->Reset();
        hinge->m_UseLimits = hinge->m_UseMotor = true;
        hinge->m_AngleLimits = {c.lower, c.upper};
        hinge->m_Motor.m_MotorSpeed = 90.0f;
        go->AddComponentInternal(hinge);
        hinge->AfterLoad(0x4);
        auto* joint = static_cast<b2RevoluteJoint*>(hinge->GetLibraryJoint());
        ASSERT_NE(joint, nullptr);
        EXPECT_NEAR(joint->GetLowerLimit(), -0.5236f, 1e-4f);
        EXPECT_NEAR(joint->GetUpperLimit(), 0.7854f, 1e-4f);
        // The hinge's motor speed is converted as well: 90 degrees per second is 1.5708 radians
        // per second.
        EXPECT_NEAR(joint->GetMotorSpeed(), 1.5708f, 1e-4f);
    }
    GameObject* above = Body("above", Vector3f(0, 5, 0), Rigidbody2D::kStatic);
    GameObject* go = Body("slider", Vector3f(0, 0, 0));
    auto* slider = NewTestObject<SliderJoint2D>();
    slider->Reset();
    slider->m_UseMotor = true;
    slider->m_Motor.m_MotorSpeed = 2.0f;
    slider->m_ConnectedRigidBody = PPtr<Rigidbody2D>(above->QueryComponent<Rigidbody2D>());
    go->AddComponentInternal(slider);
    slider->AfterLoad(0x4);
    auto* prismatic = static_cast<b2PrismaticJoint*>(slider->GetLibraryJoint());
    ASSERT_NE(prismatic, nullptr);
    // The connected body is straight above, so the automatic angle comes out as 90 degrees and the
    // axis as (0, 1). The slider's motor speed is a length per second and passes through
    // unchanged.
    EXPECT_NEAR(slider->m_Angle, 90.0f, 1e-3f);
    EXPECT_NEAR(prismatic->GetLocalAxisA().x, 0.0f, 1e-5f);
    EXPECT_NEAR(prismatic->GetLocalAxisA().y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(prismatic->GetMotorSpeed(), 2.0f);
}

TEST_F(Joint2DTest, AnimatedHingeMotorStaysOffWhenUnused)
{
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    auto* hinge = AddJoint<HingeJoint2D>(*go);
    hinge->m_Motor.m_MotorSpeed = 45.0f;
    // The changed speed is handed to the existing joint, in radians, although the motor is not in
    // use. Passing it on must not switch the motor on as a side effect.
    hinge->AfterLoad(0x10);
    auto* joint = static_cast<b2RevoluteJoint*>(hinge->GetLibraryJoint());
    EXPECT_FALSE(hinge->m_UseMotor);
    EXPECT_FALSE(joint->IsMotorEnabled());
    EXPECT_NEAR(joint->GetMotorSpeed(), 45.0f * 0.0174533f, 1e-5f);
}

TEST_F(Joint2DTest, WheelWithoutConnectedBodyCreatesNothingSilently)
{
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    // The capture begins before the joint is made, so a warning at its creation would be seen. A
    // hinge without a connected body falls back to the ground; the wheel does not.
    LogCapture log;
    auto* wheel = AddJoint<WheelJoint2D>(*go);
    EXPECT_EQ(wheel->GetLibraryJoint(), nullptr);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(Joint2DTest, RelativeJointTakesItsOffsetFromThePoses)
{
    GameObject* other = Body("other", Vector3f(0, 2, 0));
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    b2Body* own = go->QueryComponent<Rigidbody2D>()->GetBody();
    // The body is turned before the joint is added, because the offsets are measured at creation.
    own->SetTransform(own->GetPosition(), 1.5707963f);
    auto* relative = AddJoint<RelativeJoint2D>(*go, other->QueryComponent<Rigidbody2D>());
    // The other body is at world (0, 2). Seen from a body turned by 90 degrees, that point is (2,
    // 0), and the other's angle less the own one is 0 - 90 = -90.
    EXPECT_NEAR(relative->m_LinearOffset.x, 2.0f, 1e-5f);
    EXPECT_NEAR(relative->m_LinearOffset.y, 0.0f, 1e-5f);
    // Degrees stored, radians in the library.
    EXPECT_NEAR(relative->m_AngularOffset, -90.0f, 1e-3f);
    auto* motor = static_cast<b2MotorJoint*>(relative->GetLibraryJoint());
    EXPECT_NEAR(motor->GetAngularOffset(), -1.5708f, 1e-4f);
}

TEST_F(Joint2DTest, ScaledTargetJointPullsTheScaledAnchor)
{
    GameObject* go = Body("own", Vector3f(1, 1, 0));
    go->GetTransform()->SetLocalScale(Vector3f(2, 2, 1));
    auto* target = NewTestObject<TargetJoint2D>();
    target->Reset();
    target->m_Anchor = Vector2f(0.5f, 0.25f);
    go->AddComponentInternal(target);
    target->AfterLoad(0x4);
    auto* mouse = static_cast<b2MouseJoint*>(target->GetLibraryJoint());
    ASSERT_NE(mouse, nullptr);
    // Here the ground is body A and the own body is B, the other way round from the hinge, because
    // Box2D's mouse joint pulls body B.
    EXPECT_EQ(mouse->GetBodyA(), GetGroundBody2D());
    // The anchor (0.5, 0.25) is scaled by 2 to (1, 0.5) and added to the position (1, 1), giving
    // (2, 1.5).
    EXPECT_NEAR(mouse->GetAnchorB().x, 2.0f, 1e-5f);
    EXPECT_NEAR(mouse->GetAnchorB().y, 1.5f, 1e-5f);
    // The target is the own position (automatic), not the anchor's point.
    EXPECT_FLOAT_EQ(mouse->GetTarget().x, 1.0f);
    EXPECT_FLOAT_EQ(mouse->GetTarget().y, 1.0f);
}

TEST_F(Joint2DTest, ZeroConnectedScaleNeverStoresANonFiniteAnchor)
{
    GameObject* other = Body("flat", Vector3f(3, 0, 0));
    other->GetTransform()->SetLocalScale(Vector3f(0, 1, 1));
    GameObject* go = Body("own", Vector3f(0, 0, 0));
    auto* hinge = NewTestObject<HingeJoint2D>();
    hinge->Reset();
    // The value 7 marks what was there before, so the checks can tell a component that was kept
    // from one that was computed.
    hinge->m_ConnectedAnchor = Vector2f(7, 7);
    hinge->m_ConnectedRigidBody = PPtr<Rigidbody2D>(other->QueryComponent<Rigidbody2D>());
    go->AddComponentInternal(hinge);
    hinge->AfterLoad(0x4);
    ASSERT_NE(hinge->GetLibraryJoint(), nullptr);
    // The own anchor lies at (-3, 0) from the other body. Storing it means dividing by the scale,
    // which is impossible for x with a scale of 0, so the old 7 stays; y gives 0 / 1 = 0.
    EXPECT_EQ(hinge->m_ConnectedAnchor.x, 7.0f);
    EXPECT_NEAR(hinge->m_ConnectedAnchor.y, 0.0f, 1e-6f);
    // The library joint uses the unscaled -3. Working it out from the stored anchor would give 7 *
    // 0 = 0 and join the bodies at the wrong point.
    EXPECT_NEAR(static_cast<b2RevoluteJoint*>(hinge->GetLibraryJoint())->GetLocalAnchorB().x, -3.0f, 1e-5f);
}

// Older joint data: the base's anchor fields, then the slider's.
struct StoredSlider2D
{
    int version = 3;
    float angle = 90.0f, speed = 180.0f;
    static const char* GetTypeString() { return "SliderJoint2D"; }
    // Writes the fields in the order the slider reads them, so neither the order nor an Align may
    // change on its own: after single bytes, Align pads the data to where the next field is
    // expected.
    template <class T> void Transfer(T& transfer)
    {
        // The version goes with the data, so one struct can stand for several ages of it, and the
        // reader picks its fix-ups by this number.
        transfer.SetVersion(version);
        bool autoAnchor = true, autoAngle = true, flag = false;
        float force = 1, torque = 1, limit = 0;
        Vector2f zero(0, 0);
        PPtr<Rigidbody2D> none;
        uint8_t enabled = 1;
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(flag, "m_EnableCollision");
        transfer.Align();
        transfer.Transfer(none, "m_ConnectedRigidBody");
        transfer.Transfer(force, "m_BreakForce");
        transfer.Transfer(torque, "m_BreakTorque");
        transfer.Transfer(autoAnchor, "m_AutoConfigureConnectedAnchor");
        transfer.Align();
        transfer.Transfer(zero, "m_Anchor");
        transfer.Transfer(zero, "m_ConnectedAnchor");
        transfer.Transfer(autoAngle, "m_AutoConfigureAngle");
        transfer.Align();
        transfer.Transfer(angle, "m_Angle");
        transfer.Transfer(flag, "m_UseMotor");
        transfer.Align();
        JointMotor2D motor{speed, 100.0f};
        transfer.Transfer(motor, "m_Motor");
        transfer.Transfer(flag, "m_UseLimits");
        transfer.Align();
        JointTranslationLimits2D limits{limit, limit};
        transfer.Transfer(limits, "m_TranslationLimits");
    }
};

TEST_F(Joint2DTest, OlderSliderDataIsFixedUp)
{
    struct Case
    {
        int version;
        float wantAngle, wantSpeed;
        bool wantAutoAngle;
    };
    // The same stored values, angle 90 and speed 180, are read at three versions. Version 1 ends
    // with angle 0. Version 3 keeps the angle, turns the automatic angle off and converts the
    // speed from degrees to radians, 180 to 3.14159. Version 4 is taken as it stands.
    for (const Case& c : {Case{1, 0.0f, 180.0f, true}, Case{3, 90.0f, 3.14159f, false}, Case{4, 90.0f, 180.0f, true}})
    {
        StoredSlider2D old;
        old.version = c.version;
        auto* slider = NewTestObject<SliderJoint2D>();
        slider->Reset();
        ReadAsStored2D(old, "SliderJoint2D", *slider);
        EXPECT_NEAR(slider->m_Angle, c.wantAngle, 1e-4f) << c.version;
        EXPECT_NEAR(slider->m_Motor.m_MotorSpeed, c.wantSpeed, 1e-3f) << c.version;
        EXPECT_EQ(slider->m_AutoConfigureAngle, c.wantAutoAngle) << c.version;
        // The data stores true at each version, yet up to version 3 the automatic connected anchor
        // ends up off, so the anchor stored with the joint is not measured anew.
        EXPECT_EQ(slider->m_AutoConfigureConnectedAnchor, c.version > 3) << c.version;
    }
}
} // namespace
