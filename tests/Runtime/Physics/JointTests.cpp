// Joints: the values each class hands the kit, the frames, the break path
// and a pendulum against its closed form.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SixAxisJoints.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;
using Zazav::CharacterJoint;
using Zazav::ConfigurableJoint;
using Zazav::FixedJoint;
using Zazav::HingeJoint;
using Zazav::SoftJointLimit;
using Zazav::SpringJoint;

namespace
{
// Checks joint components from both ends: what they hand to the kit's joint, and how a body held
// by one then moves. A test sets fields on the component, has the kit joint made or updated from
// them, and reads it back through GetKitJoint, or runs steps and measures the pose. Fields written
// directly reach the kit only with a later AfterLoad or Create, while fields set in AddJoint's
// setup are there when the kit joint is first made. Angles are degrees on the component and
// radians in the kit, and a hinge's angles change sign on the way.
class JointTest : public PhysicsTest
{
protected:
    // Adding the joint to the active object creates its kit joint, with
    // the settings `setup` made first.
    template <class J, class Setup> J* AddJoint(GameObject* go, Rigidbody* connected, Setup setup)
    {
        // The order matters: Reset fills in the defaults, setup overrides them, and adding the
        // component last makes the kit joint from the result.
        J* joint = NewTestObject<J>();
        joint->Reset();
        joint->SetConnectedBody(connected);
        setup(*joint);
        go->AddComponentInternal(joint);
        return joint;
    }
    // A bool as third argument picks this overload, being the more specialised of two exact
    // matches; a lambda goes to the one above. The bool's value is not read, so the kit joint is
    // made from the Reset values on adding, whichever is passed.
    template <class J> J* AddJoint(GameObject* go, Rigidbody* connected = nullptr, bool = true)
    {
        return AddJoint<J>(go, connected, [](J&) {});
    }
    static Rigidbody* Body(GameObject* go) { return go->QueryComponent<Rigidbody>(); }
};

TEST_F(JointTest, HingeHandsTheKitNegatedLimitsInRadians)
{
    // Degrees go in and radians come out. Negating swaps the ends: a minimum of -30 becomes the
    // upper limit 0.5236, and a maximum of 60 the lower limit -1.0472.
    struct Case
    {
        float min, max, bounciness;
        float upper, lower, contact;
    } cases[] = {
        {-30, 60, 0, 0.5235988f, -1.0471976f, 0.2f},
        {-200, 200, 0, 3.0892327f, -3.0892327f, 0.2f}, // cut to 177
        {-30, 60, 0.5f, 0.5235988f, -1.0471976f, 1e-5f},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeBox("hinge", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
        HingeJoint* hinge = AddJoint<HingeJoint>(go, nullptr, false);
        hinge->m_UseLimits = true;
        hinge->m_Limits.min = c.min;
        hinge->m_Limits.max = c.max;
        hinge->m_Limits.bounciness = c.bounciness;
        // The kit joint already exists with the defaults; this carries the changed fields over to
        // it.
        hinge->AfterLoad(0);
        ASSERT_NE(hinge->GetKitJoint(), nullptr);
        // Must hold before the static_cast below, which does not check the type itself.
        ASSERT_EQ(hinge->GetKitJoint()->getType(), PxJointType::eREVOLUTE);
        auto* revolute = static_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
        const PxJointAngularLimitPair limit = revolute->getLimit();
        EXPECT_FLOAT_EQ(limit.upper, c.upper) << c.min;
        EXPECT_FLOAT_EQ(limit.lower, c.lower) << c.min;
        EXPECT_FLOAT_EQ(limit.contactDistance, c.contact) << c.bounciness;
        EXPECT_FLOAT_EQ(limit.bounceThreshold, 0.2f);
        EXPECT_NE(revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eLIMIT_ENABLED, 0u);
    }
}

TEST_F(JointTest, HingeMotorSpringAndTheKitJointTheyChoose)
{
    GameObject* go = MakeBox("hinge", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    HingeJoint* hinge = AddJoint<HingeJoint>(go, nullptr, false);
    hinge->m_UseMotor = true;
    hinge->m_UseSpring = true; // the motor wins
    // 360 degrees per second are 2 pi radians, and the sign turns: -6.2832 in the kit.
    hinge->m_Motor.targetVelocity = 360;
    hinge->m_Motor.force = 7;
    hinge->AfterLoad(0);
    // The cast gives null for any other kind of kit joint, so this also shows that the motor was
    // chosen over the spring.
    auto* revolute = dynamic_cast<PxRevoluteJoint*>(hinge->GetKitJoint());
    ASSERT_NE(revolute, nullptr);
    EXPECT_FLOAT_EQ(revolute->getDriveVelocity(), -6.2831855f);
    EXPECT_FLOAT_EQ(revolute->getDriveForceLimit(), 7);
    EXPECT_NE(revolute->getRevoluteJointFlags() & PxRevoluteJointFlag::eDRIVE_ENABLED, 0u);
    // A copy, because the Create below replaces this kit joint and the pointer to it must not be
    // used afterwards.
    const PxTransform frame0 = revolute->getLocalPose(0);

    // Spring without motor: a six-axis joint with the twist drive, same frames.
    hinge->m_UseMotor = false;
    hinge->m_Spring.spring = 5;
    hinge->m_Spring.targetPosition = 90;
    hinge->m_UseLimits = true; // equal limits lock the twist
    hinge->Create();
    auto* d6 = dynamic_cast<PxD6Joint*>(hinge->GetKitJoint());
    ASSERT_NE(d6, nullptr);
    // The target of 90 degrees is handed over as -90 about x: sin(-45) = -0.7071 for x and
    // cos(-45) = 0.7071 for w.
    const PxQuat q = d6->getDrivePosition().q;
    EXPECT_NEAR(q.x, -0.70710677f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710677f, 1e-6f);
    EXPECT_FLOAT_EQ(d6->getDrive(PxD6Drive::eTWIST).stiffness, 5);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLOCKED);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eSWING1), PxD6Motion::eLOCKED);
    EXPECT_FLOAT_EQ(d6->getLocalPose(0).p.y, frame0.p.y);
    EXPECT_FLOAT_EQ(d6->getLocalPose(0).q.w, frame0.q.w);
    // The count is still one, so the revolute joint was released when the six-axis joint took its
    // place.
    EXPECT_EQ(detail::LiveJoints(), 1u);
}

TEST_F(JointTest, ConsistencyChecksBringValuesIntoRange)
{
    GameObject* go = MakeBox("a", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    HingeJoint* hinge = AddJoint<HingeJoint>(go, Body(go), false);
    // A minimum above the maximum is put right by exchanging the two: 50 and -10 become -10 and
    // 50.
    hinge->m_Limits.min = 50;
    hinge->m_Limits.max = -10;
    // Cut to the half turn, 180.
    hinge->m_Spring.targetPosition = 400;
    // A negative force becomes 0.
    hinge->m_Motor.force = -3;
    hinge->CheckConsistency();
    EXPECT_EQ(hinge->m_ConnectedBody.GetInstanceID(), 0); // own body never connected
    EXPECT_EQ(hinge->m_Limits.min, -10);
    EXPECT_EQ(hinge->m_Limits.max, 50);
    EXPECT_EQ(hinge->m_Spring.targetPosition, 180);
    EXPECT_EQ(hinge->m_Motor.force, 0);

    SpringJoint* spring =
        AddJoint<SpringJoint>(MakeBox("b", Vector3f(3, 5, 0), Vector3f(1, 1, 1), true), nullptr, false);
    // The defaults that Reset gives, which other tests rely on for the stiffness of 10.
    EXPECT_EQ(spring->m_Spring, 10);
    EXPECT_FLOAT_EQ(spring->m_Damper, 0.2f);
    EXPECT_FLOAT_EQ(spring->m_Tolerance, 0.025f);
    spring->m_Damper = -1;
    // A tolerance of 0 is raised to the tiny 1e-20, so it stays positive.
    spring->m_Tolerance = 0;
    spring->CheckConsistency();
    EXPECT_EQ(spring->m_Damper, 0);
    EXPECT_EQ(spring->m_Tolerance, 1e-20f);
}

TEST_F(JointTest, SpringJointRangeReachesTheKitWhicheverWayItMoves)
{
    GameObject* go = MakeBox("a", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    SpringJoint* spring = AddJoint<SpringJoint>(go, nullptr, false);
    spring->m_MinDistance = 4;
    spring->m_MaxDistance = 6;
    spring->AfterLoad(0);
    auto* d = static_cast<PxDistanceJoint*>(spring->GetKitJoint());
    ASSERT_NE(d, nullptr);
    // The new maximum of 2 lies below the kit joint's current minimum of 4, so an update that
    // wrote the maximum first would pass through the inverted range 4 to 2. Both values must still
    // arrive.
    spring->m_MinDistance = 1;
    spring->m_MaxDistance = 2; // below the previous minimum
    spring->Create();
    // Unlike the hinge that changes from motor to spring, the kind of kit joint stays the same
    // here, so Create updates it in place and d remains valid.
    EXPECT_EQ(spring->GetKitJoint(), d); // kept, only updated
    EXPECT_EQ(d->getMinDistance(), 1);
    EXPECT_EQ(d->getMaxDistance(), 2);
    // 14 is 2 + 4 + 8, the kit's flags for maximum distance, minimum distance and spring; all
    // three have to be on.
    EXPECT_EQ(d->getDistanceJointFlags() & 14u, 14u);
    EXPECT_EQ(d->getStiffness(), 10);
}

TEST_F(JointTest, FramesFollowAnchorAxisAndConnectedBody)
{
    GameObject* a = MakeBox("a", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    GameObject* b = MakeBox("b", Vector3f(2, 5, 0), Vector3f(1, 1, 1), true);
    // An anchor on the axis line: the normal is the fixed perpendicular.
    HingeJoint* hinge = AddJoint<HingeJoint>(a, Body(b), [](HingeJoint& j) { j.m_Anchor = Vector3f(1, 0, 0); });
    PxJoint* kit = hinge->GetKitJoint();
    ASSERT_NE(kit, nullptr);
    PxRigidActor *a0, *a1;
    kit->getActors(a0, a1);
    EXPECT_EQ(a0, Body(a)->GetActor());
    EXPECT_EQ(a1, Body(b)->GetActor());
    // Auto-configured: the connected anchor is the own anchor in b's space.
    EXPECT_FLOAT_EQ(hinge->m_ConnectedAnchor.x, -1);
    EXPECT_FLOAT_EQ(kit->getLocalPose(1).p.x, -1);
    // The frame's x axis is the joint axis and its y axis the normal, so turning (0, 1, 0) by the
    // frame's rotation gives the normal in the body's space.
    const PxVec3 normal = kit->getLocalPose(0).q.rotate(PxVec3(0, 1, 0));
    EXPECT_NEAR(normal.y, 1, 1e-6f);

    // The setter changes the existing kit joint, so the kit pointer taken earlier is still the one
    // to read.
    hinge->SetAxis(Vector3f(0, 0, 1));
    const PxVec3 x = kit->getLocalPose(0).q.rotate(PxVec3(1, 0, 0));
    EXPECT_NEAR(x.z, 1, 1e-6f);
    EXPECT_FLOAT_EQ(kit->getLocalPose(0).p.x, 1); // position untouched

    // Without a connected body the connected anchor is a world position.
    FixedJoint* fixed = AddJoint<FixedJoint>(b);
    fixed->GetKitJoint()->getActors(a0, a1);
    // A null actor in the kit stands for the world.
    EXPECT_EQ(a1, nullptr);
    EXPECT_FLOAT_EQ(fixed->m_ConnectedAnchor.x, 2);
    EXPECT_FLOAT_EQ(fixed->m_ConnectedAnchor.y, 5);
}

TEST_F(JointTest, AFixedJointHoldsItsBodyAgainstGravity)
{
    GameObject* go = MakeBox("held", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    GameObject* free = MakeBox("free", Vector3f(5, 5, 0), Vector3f(1, 1, 1), true);
    AddJoint<FixedJoint>(go);
    Body(free)->Create(true);
    // Half a second: a free body falls about 1.2 units, from 5 to below 4. That fall shows gravity
    // is at work, without which the held body would prove nothing.
    Step(25);
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, 5, 0.01f);
    EXPECT_LT(free->GetTransform()->GetPosition().y, 4.0f);
}

TEST_F(JointTest, AJointWithoutItsOwnBodyLogsAndMakesNoKitJoint)
{
    // The last argument is false, so the object has no body for the joint to act on.
    GameObject* go = MakeBox("static", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    // Has to be in place before the joint is added, because that is when the message is logged.
    LogCapture log;
    FixedJoint* fixed = AddJoint<FixedJoint>(go); // created once, on being added
    EXPECT_EQ(fixed->GetKitJoint(), nullptr);
    EXPECT_EQ(log.Count("A Joint requires a Rigidbody on its own game object."), 1u);
}

TEST_F(JointTest, ABrokenJointIsToldAfterTheReportsAndGoneWhenTheStepReturns)
{
    GameObject* go = MakeBox("weight", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    CollisionListener* listener = NewTestObject<CollisionListener>();
    go->AddComponentInternal(listener);
    // Gravity on a unit mass pulls with 9.81.
    HingeJoint* weak = AddJoint<HingeJoint>(go, nullptr, [](HingeJoint& j) { j.m_BreakForce = 1; });
    FixedJoint* strong = AddJoint<FixedJoint>(MakeBox("held", Vector3f(3, 5, 0), Vector3f(1, 1, 1), true));
    // Taken before the step, because the weak joint is destroyed during it and its pointer cannot
    // be used afterwards. The id can still be looked up, and then gives null.
    const int weakID = weak->GetInstanceID();
    const int strongID = strong->GetInstanceID();
    ASSERT_NE(weak->GetKitJoint(), nullptr);
    Step(1);
    EXPECT_EQ(DereferenceInstanceID(weakID), nullptr);
    EXPECT_NE(DereferenceInstanceID(strongID), nullptr);
    ASSERT_EQ(listener->CountOf("OnJointBreak"), 1u);
    // The break message is the last one recorded for this object.
    const CollisionListener::Received& r = listener->received.back();
    EXPECT_GT(r.value, 0.5f);
    // The handler runs under the destroy restriction, as contact handlers do, so the joint can
    // only be destroyed after the message.
    EXPECT_EQ(r.destroyRestriction, 1);
    // Only the strong joint's kit joint is left.
    EXPECT_EQ(detail::LiveJoints(), 1u);
}

TEST_F(JointTest, APendulumSwingsWithItsClosedFormPeriod)
{
    // A unit cube of mass 1 hangs 2 below a world hinge about z.
    const float d = 2, g = 9.81f;
    GameObject* go = MakeBox("bob", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = Body(go);
    // Drag on the rotation would damp the swing, which the closed form leaves out.
    body->SetAngularDrag(0);
    // Start 3 degrees out: turn the bob about the pivot.
    const float start = 3 * 3.1415927f / 180;
    // On a circle of radius 2 about the pivot (0, 2, 0): x is 0.105 and y 0.0027. With the
    // rotation below, the anchor (0, 2, 0) in the bob's space lands exactly on the pivot, so the
    // joint starts without an error to pull out.
    go->GetTransform()->SetPosition(Vector3f(d * std::sin(start), d - d * std::cos(start), 0));
    go->GetTransform()->SetRotation(Quaternionf(0, 0, std::sin(start / 2), std::cos(start / 2)));
    AddJoint<HingeJoint>(go, nullptr,
                         [&](HingeJoint& j)
                         {
                             j.m_Anchor = Vector3f(0, d, 0);
                             j.m_Axis = Vector3f(0, 0, 1);
                         });
    // A unit cube of mass 1 has 1/6 about its own centre, and the parallel axis rule adds d
    // squared: 1/6 + 4 = 4.167.
    const float inertia = 1.0f / 6 + d * d;
    // 2 pi times the root of 4.167 / 19.62 gives about 2.9 s. This is the small angle formula,
    // which at 3 degrees is off by less than a thousandth.
    const float period = 2 * 3.1415927f * std::sqrt(inertia / (g * d));

    // Times the bob crosses x = 0 going the same way.
    std::vector<float> crossings;
    float previous = go->GetTransform()->GetPosition().x;
    const float dt = 0.02f;
    // The first crossing comes after a quarter period and the third two periods later, at about
    // 6.5 s, well within the 10 s that 500 steps allow.
    for (int i = 1; i <= 500 && crossings.size() < 3; ++i)
    {
        Step(1);
        const float x = body->GetActor()->getGlobalPose().p.x;
        // Only the way from positive to negative counts, which gives one crossing per period. The
        // time is interpolated within the step: from 0.003 to -0.001 the bob crosses at three
        // quarters of it.
        if (previous > 0 && x <= 0)
            crossings.push_back(dt * (i - 1) + dt * previous / (previous - x));
        previous = x;
    }
    ASSERT_EQ(crossings.size(), 3u);
    // Three crossings span two periods.
    const float measured = (crossings[2] - crossings[0]) / 2;
    EXPECT_NEAR(measured, period, 0.01f * period);
}
TEST_F(JointTest, CharacterJointResetReachesTheKitAsRadians)
{
    GameObject* go = MakeBox("limb", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    CharacterJoint* joint = AddJoint<CharacterJoint>(go);
    auto* d6 = dynamic_cast<PxD6Joint*>(joint->GetKitJoint());
    ASSERT_NE(d6, nullptr);
    const PxJointAngularLimitPair twist = d6->getTwistLimit();
    // The Reset limits in degrees are -20 and 70 for the twist and 40 for both swings. The twist
    // keeps its sign here, unlike the hinge's limits.
    EXPECT_FLOAT_EQ(twist.lower, -0.34906584f);
    EXPECT_FLOAT_EQ(twist.upper, 1.2217305f);
    EXPECT_FLOAT_EQ(twist.contactDistance, 0.2f);
    const PxJointLimitCone swing = d6->getSwingLimit();
    EXPECT_FLOAT_EQ(swing.yAngle, 0.6981317f);
    EXPECT_FLOAT_EQ(swing.zAngle, 0.6981317f);
    EXPECT_FLOAT_EQ(swing.contactDistance, 0.2f);
    for (auto axis : {PxD6Axis::eX, PxD6Axis::eY, PxD6Axis::eZ})
        EXPECT_EQ(d6->getMotion(axis), PxD6Motion::eLOCKED);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLIMITED);

    // A swing limit of 0 keeps the angle at a right angle but locks it;
    // a bouncy limit has almost no contact distance.
    joint->SetSwing1Limit(SoftJointLimit{0, 0.5f, 0});
    EXPECT_FLOAT_EQ(d6->getSwingLimit().yAngle, 3.1415927f / 2);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eSWING1), PxD6Motion::eLOCKED);
    EXPECT_FLOAT_EQ(d6->getSwingLimit().contactDistance, 1e-5f);
    EXPECT_FLOAT_EQ(d6->getSwingLimit().restitution, 0.5f);
}

TEST_F(JointTest, SixAxisLimitClamps)
{
    GameObject* go = MakeBox("limb", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    CharacterJoint* joint = AddJoint<CharacterJoint>(go, nullptr,
                                                     [](CharacterJoint& j)
                                                     {
                                                         // A low limit above the high one is pulled down to
                                                         // it, so both end at 30; they are not exchanged as
                                                         // the hinge's are.
                                                         j.m_LowTwistLimit.limit = 80;
                                                         j.m_HighTwistLimit.limit = 30;
                                                         // Swing limits below 3 degrees are raised to 3,
                                                         // negative ones included.
                                                         j.m_Swing1Limit.limit = 1.5f;
                                                         j.m_Swing2Limit.limit = -5;
                                                         j.m_ProjectionAngle = 400;
                                                         // Run inside setup, so the kit joint is made from
                                                         // the values already brought into range.
                                                         j.CheckConsistency();
                                                     });
    EXPECT_EQ(joint->m_LowTwistLimit.limit, 30);
    EXPECT_EQ(joint->m_HighTwistLimit.limit, 30);
    EXPECT_EQ(joint->m_Swing1Limit.limit, 3);
    EXPECT_EQ(joint->m_Swing2Limit.limit, 3);
    EXPECT_EQ(joint->m_ProjectionAngle, 180);
    auto* d6 = static_cast<PxD6Joint*>(joint->GetKitJoint());
    // With both twist limits at 30 there is no room to turn, so the axis is locked instead of
    // limited.
    EXPECT_EQ(d6->getMotion(PxD6Axis::eTWIST), PxD6Motion::eLOCKED);

    ConfigurableJoint* c = AddJoint<ConfigurableJoint>(MakeBox("c", Vector3f(3, 5, 0), Vector3f(1, 1, 1), true));
    c->m_LinearLimit.limit = 0.0005f;
    // One component that is not a number makes the whole rotation fall back to the identity.
    c->m_TargetRotation = Quaternionf(NAN, 0, 0, 1);
    // Infinity is replaced by the finite kBig, so the kit is not handed an infinite target.
    c->m_TargetPosition = Vector3f(INFINITY, 0, 0);
    c->CheckConsistency();
    EXPECT_FLOAT_EQ(c->m_LinearLimit.limit, 0.001f);
    EXPECT_EQ(c->m_TargetRotation.w, 1);
    EXPECT_EQ(c->m_TargetRotation.x, 0);
    EXPECT_EQ(c->m_TargetPosition.x, Zazav::Joint::kBig);
}

TEST_F(JointTest, ConfigurableJointMotionsDrivesAndSwappedBodies)
{
    GameObject* a = MakeBox("a", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    GameObject* b = MakeBox("b", Vector3f(2, 5, 0), Vector3f(1, 1, 1), true);
    ConfigurableJoint* c = AddJoint<ConfigurableJoint>(a, Body(b),
                                                       [](ConfigurableJoint& j)
                                                       {
                                                           j.m_XMotion = 1; // limited with a limit of 0: locked
                                                           j.m_YMotion = 1;
                                                           j.m_LinearLimit.limit = 0;
                                                           // In this mode the slerp drive is used and the x
                                                           // drive's spring of 9 must not reach the kit, which
                                                           // is why the twist stiffness is expected to be 0.
                                                           j.m_RotationDriveMode = 1;
                                                           j.m_SlerpDrive.positionSpring = 4;
                                                           j.m_AngularXDrive.positionSpring = 9;
                                                           j.m_SwapBodies = true;
                                                           j.m_Anchor = Vector3f(0.5f, 0, 0);
                                                       });
    auto* d6 = dynamic_cast<PxD6Joint*>(c->GetKitJoint());
    ASSERT_NE(d6, nullptr);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eX), PxD6Motion::eLOCKED);
    EXPECT_EQ(d6->getMotion(PxD6Axis::eY), PxD6Motion::eLOCKED);
    // Z was not given a motion and shows the default, free.
    EXPECT_EQ(d6->getMotion(PxD6Axis::eZ), PxD6Motion::eFREE);
    EXPECT_EQ(d6->getDrive(PxD6Drive::eSLERP).stiffness, 4);
    EXPECT_EQ(d6->getDrive(PxD6Drive::eTWIST).stiffness, 0); // only the spherical drive
    PxRigidActor *a0, *a1;
    d6->getActors(a0, a1);
    // Swapped: the connected body takes slot 0 and the joint's own body slot 1.
    EXPECT_EQ(a0, Body(b)->GetActor());
    EXPECT_EQ(a1, Body(a)->GetActor());
    // Each frame belongs to the actor in its slot: b's frame sits 1.5 to
    // its left, a's own anchor 0.5 to its right.
    EXPECT_FLOAT_EQ(d6->getLocalPose(0).p.x, -1.5f);
    EXPECT_FLOAT_EQ(d6->getLocalPose(1).p.x, 0.5f);
}

TEST_F(JointTest, ConfiguredInWorldSpaceKeepsTheAxesOffTheBodysTurn)
{
    // Sine and cosine of 45 degrees, the half angle that a quaternion for 90 degrees needs.
    const float s = std::sqrt(0.5f);
    for (bool world : {false, true})
    {
        GameObject* go = MakeBox("turned", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
        go->GetTransform()->SetRotation(Quaternionf(0, 0, s, s)); // 90 degrees about z
        ConfigurableJoint* c =
            AddJoint<ConfigurableJoint>(go, nullptr, [&](ConfigurableJoint& j) { j.m_ConfiguredInWorldSpace = world; });
        // Actor 1 is the world: its frame's x axis is the joint axis in world space.
        const PxVec3 x = c->GetKitJoint()->getLocalPose(1).q.rotate(PxVec3(1, 0, 0));
        // The joint axis is the default x. Taken in world space it stays along x; taken in the
        // body's space it turns with the body and points along the world's y.
        if (world)
            EXPECT_NEAR(x.x, 1, 1e-5f);
        else
            EXPECT_NEAR(x.y, 1, 1e-5f);
    }
}
// The older layout of the hinge limits, with two bounce values where the current one has a single
// bounciness. It is stored under the type name JointLimits, and the field names given to Transfer
// are what the reader matches.
struct OldHingeLimits
{
    static const char* GetTypeString() { return "JointLimits"; }
    float min = -10, max = 20, minBounce = 0.3f, maxBounce = 0.7f;
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(min, "min");
        t.Transfer(max, "max");
        t.Transfer(minBounce, "minBounce");
        t.Transfer(maxBounce, "maxBounce");
    }
};
struct OldHinge
{
    OldHingeLimits limits;
    template <class TF> void Transfer(TF& t)
    {
        // Marks the data as version 1, so that reading it goes through the conversion.
        t.SetVersion(1);
        t.Transfer(limits, "m_Limits");
    }
};
struct OldSixAxis
{
    // Limit, bounciness, spring and damper. The larger spring is in high and the larger damper in
    // low, so the test can tell taking the larger of each from copying one side whole.
    Zazav::SoftJointLimitOld low{-30, 0.1f, 5, 1}, high{50, 0.2f, 8, 0.5f};
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(low, "m_LowTwistLimit");
        t.Transfer(high, "m_HighTwistLimit");
    }
};
struct OldDrive
{
    static const char* GetTypeString() { return "JointDrive"; }
    // The force of 100 is there to be replaced: the test expects the largest float after reading.
    float positionSpring = 3, positionDamper = 2, maximumForce = 100;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(positionSpring, "positionSpring");
        t.Transfer(positionDamper, "positionDamper");
        t.Transfer(maximumForce, "maximumForce");
    }
};
struct OldConfigurable
{
    Zazav::SoftJointLimitOld linear{2, 0.3f, 6, 4};
    OldDrive drive;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(linear, "m_LinearLimit");
        t.Transfer(drive, "m_XDrive");
    }
};

TEST_F(JointTest, OlderDataIsConvertedOnReading)
{
    HingeJoint* hinge = NewTestObject<HingeJoint>();
    hinge->Reset();
    OldHinge oldHinge;
    // Stores the old layout under the class's name and reads it into the current object, which was
    // Reset first so that fields absent from the old data hold defaults.
    ReadAsStored(oldHinge, "HingeJoint", *hinge);
    EXPECT_FLOAT_EQ(hinge->m_Limits.bounciness, 0.7f);
    EXPECT_EQ(hinge->m_Limits.min, -10);

    CharacterJoint* character = NewTestObject<CharacterJoint>();
    character->Reset();
    OldSixAxis old;
    ReadAsStored(old, "CharacterJoint", *character);
    // One spring serves both twist limits now: the larger of 5 and 8, with the larger damper of 1
    // and 0.5.
    EXPECT_EQ(character->m_TwistLimitSpring.spring, 8);
    EXPECT_EQ(character->m_TwistLimitSpring.damper, 1);
    EXPECT_EQ(character->m_LowTwistLimit.limit, -30);
    EXPECT_FLOAT_EQ(character->m_LowTwistLimit.bounciness, 0.1f);
    // The old limits have no contact distance, so it is 0.
    EXPECT_EQ(character->m_LowTwistLimit.contactDistance, 0);
    EXPECT_EQ(character->m_HighTwistLimit.limit, 50);
    EXPECT_FLOAT_EQ(character->m_HighTwistLimit.bounciness, 0.2f);

    ConfigurableJoint* c = NewTestObject<ConfigurableJoint>();
    c->Reset();
    OldConfigurable oldC;
    ReadAsStored(oldC, "ConfigurableJoint", *c);
    EXPECT_EQ(c->m_LinearLimit.limit, 2);
    // Spring and damper have moved out of the limit into a field of their own.
    EXPECT_EQ(c->m_LinearLimitSpring.spring, 6);
    EXPECT_EQ(c->m_LinearLimitSpring.damper, 4);
    EXPECT_EQ(c->m_XDrive.positionSpring, 3);
    EXPECT_EQ(c->m_XDrive.maximumForce, 3.4028235e38f); // whatever was stored
}
TEST_F(JointTest, KitJointsGoWithTheirObjectsAndOutliveTheirBodies)
{
    GameObject* a = MakeBox("a", Vector3f(0, 5, 0), Vector3f(1, 1, 1), true);
    GameObject* b = MakeBox("b", Vector3f(2, 5, 0), Vector3f(1, 1, 1), true);
    HingeJoint* hinge = AddJoint<HingeJoint>(a, Body(b));
    ASSERT_EQ(detail::LiveJoints(), 1u);
    // Deactivating releases the kit joint but keeps the component, which makes a new one when the
    // object is active again. A pointer to the kit joint must not be held across this.
    a->SetActive(false);
    EXPECT_EQ(hinge->GetKitJoint(), nullptr);
    EXPECT_EQ(detail::LiveJoints(), 0u);
    a->SetActive(true);
    ASSERT_NE(hinge->GetKitJoint(), nullptr);

    // The connected body's actor goes: the kit joint holds on to the world.
    Body(b)->ReleaseActor(false);
    PxRigidActor *a0, *a1;
    hinge->GetKitJoint()->getActors(a0, a1);
    EXPECT_EQ(a0, Body(a)->GetActor());
    EXPECT_EQ(a1, nullptr);
    // Stepping with the connected actor gone shows that the kit joint no longer refers to it.
    Step(3);
    EXPECT_NEAR(a->GetTransform()->GetPosition().y, 5, 0.05f);
}
TEST_F(JointTest, AHingeMotorTurnsItsBodyAtTheTargetVelocity)
{
    for (float target : {90.0f, -45.0f})
    {
        // The target also serves as the x position, which keeps the wheels of the two rounds
        // apart.
        GameObject* go = MakeBox("wheel", Vector3f(target, 5, 0), Vector3f(1, 1, 1), true);
        AddJoint<HingeJoint>(go, nullptr,
                             [&](HingeJoint& j)
                             {
                                 j.m_Axis = Vector3f(0, 1, 0); // upright: gravity does not turn it
                                 j.m_UseMotor = true;
                                 j.m_Motor.targetVelocity = target;
                                 j.m_Motor.force = 1000;
                             });
        // Half a second, enough for a motor with a force of 1000 to bring the body up to speed.
        Step(25);
        const Vector3f w = Body(go)->GetAngularVelocity();
        // 90 degrees per second are 1.5708 radians. The body turns with the sign of the target,
        // although the kit is given the negated velocity.
        EXPECT_NEAR(w.y, target * 3.1415927f / 180, 0.02f) << target;
        EXPECT_NEAR(w.x, 0, 0.01f);
    }
}
TEST_F(JointTest, AHingeSpringTurnsItsBodyToTheTargetAngle)
{
    for (float target : {60.0f, -30.0f})
    {
        GameObject* go = MakeBox("door", Vector3f(target, 5, 0), Vector3f(1, 1, 1), true);
        AddJoint<HingeJoint>(go, nullptr,
                             [&](HingeJoint& j)
                             {
                                 j.m_Axis = Vector3f(0, 1, 0);
                                 j.m_UseSpring = true;
                                 j.m_Spring.spring = 50;
                                 j.m_Spring.damper = 5;
                                 j.m_Spring.targetPosition = target;
                             });
        // Four seconds, so that the damper has brought the swing to rest before the angle is read.
        Step(200);
        const Quaternionf q = go->GetTransform()->GetRotation();
        // Holds because the hinge allows only a turn about y: then y is the sine and w the cosine
        // of the half angle. For 60 degrees they are 0.5 and 0.866.
        const float angle = 2 * std::atan2(q.y, q.w) * 180 / 3.1415927f;
        EXPECT_NEAR(angle, target, 1.0f);
    }
}
TEST_F(JointTest, AHingeLimitStopsItsMotor)
{
    // Limits [0, 30] degrees: a motor turning either way stops at an end.
    for (float target : {90.0f, -90.0f})
    {
        GameObject* go = MakeBox("gate", Vector3f(target, 5, 0), Vector3f(1, 1, 1), true);
        AddJoint<HingeJoint>(go, nullptr,
                             [&](HingeJoint& j)
                             {
                                 j.m_Axis = Vector3f(0, 1, 0);
                                 j.m_UseMotor = true;
                                 j.m_Motor.targetVelocity = target;
                                 j.m_Motor.force = 50;
                                 j.m_UseLimits = true;
                                 j.m_Limits.min = 0;
                                 j.m_Limits.max = 30;
                             });
        // Two seconds at 90 degrees per second would make a half turn, so without the limits the
        // gate would be far past either end.
        Step(100);
        const Quaternionf q = go->GetTransform()->GetRotation();
        const float angle = 2 * std::atan2(q.y, q.w) * 180 / 3.1415927f;
        // The positive motor ends at the maximum and the negative one at the minimum. This would
        // fail if the limits were negated for the kit without also being swapped.
        EXPECT_NEAR(angle, target > 0 ? 30 : 0, 2.0f) << target;
    }
}
TEST_F(JointTest, ASpringJointHoldsItsBodyWhereSpringAndWeightBalance)
{
    struct Case
    {
        float maxDistance, sag;
    } cases[] = {
        {0, 9.81f / 10},           // pulled back to the anchor: sags by m g / k
        {0.5f, 0.5f + 9.81f / 10}, // free up to the maximum distance first
    };
    float x = 0;
    for (const Case& c : cases)
    {
        // Each round moves on by 3, so the weights do not touch.
        GameObject* go = MakeBox("weight", Vector3f(x += 3, 5, 0), Vector3f(1, 1, 1), true);
        AddJoint<SpringJoint>(go, nullptr,
                              [&](SpringJoint& j)
                              {
                                  // Well above the default of 0.2, with which the weight would
                                  // still be bobbing after the 10 s below; with 3 it has come to
                                  // rest.
                                  j.m_Damper = 3;
                                  j.m_MaxDistance = c.maxDistance;
                              });
        Step(500);
        // The weight hangs at 5 - 0.981 = 4.019 without slack, and at 3.519 when the first 0.5
        // units are free.
        EXPECT_NEAR(go->GetTransform()->GetPosition().y, 5 - c.sag, 0.03f) << c.maxDistance;
    }
}
} // namespace
