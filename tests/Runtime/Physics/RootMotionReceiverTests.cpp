// Root motion sent by an Animator ("OnAnimatorMoveBuiltin") to the bodies
// that move themselves: kinematic and dynamic rigid bodies, the character
// controller; each marks the motion handled so the Animator leaves the
// transform alone.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A quarter turn about y.
const float kTurn[4] = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};

class RootMotionReceiverTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        SetManagerInSlot(kManagerTimeManager, &m_Time); // delta 0.02, inverse 50
    }
    void TearDown() override
    {
        SetManagerInSlot(kManagerTimeManager, nullptr);
        PhysicsTest::TearDown();
    }
    static RootMotionRecord Motion(float dx, float dy, float dz, float gravityWeight)
    {
        return RootMotionRecord{{dx, dy, dz}, {kTurn[0], kTurn[1], kTurn[2], kTurn[3]}, gravityWeight, 0};
    }
    static void Send(GameObject& go, RootMotionRecord& motion)
    {
        MessageData data(TypeOf<RootMotionData>(), reinterpret_cast<intptr_t>(&motion));
        go.SendMessageAny(kOnAnimatorMoveBuiltin, data);
    }

    VirtualClock m_Clock{1000.0};
    TimeManager m_Time{&m_Clock, true};
};

void ExpectTurned(const Quaternionf& q)
{
    EXPECT_NEAR(std::fabs(q.y), kTurn[1], 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), kTurn[3], 1e-5f);
}
} // namespace

TEST_F(RootMotionReceiverTest, AKinematicBodyMovesByTheDeltaAndTakesTheRotation)
{
    GameObject* go = MakeBox("Body", Vector3f(1, 2, 3), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetIsKinematic(true);
    RootMotionRecord motion = Motion(0.5f, 0.25f, -1.0f, 0.0f);
    Send(*go, motion);
    EXPECT_EQ(motion.handled, 1);
    const physx::PxTransform pose = body->GetActor()->getGlobalPose();
    EXPECT_NEAR(pose.p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(pose.p.y, 2.25f, 1e-5f);
    EXPECT_NEAR(pose.p.z, 2.0f, 1e-5f);
    ExpectTurned(Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));

    // Already applied by another receiver: nothing moves.
    RootMotionRecord again = Motion(5, 5, 5, 0.0f);
    again.handled = 1;
    Send(*go, again);
    EXPECT_NEAR(body->GetActor()->getGlobalPose().p.x, 1.5f, 1e-5f);
}

// Velocity = delta / dt; along up the gravity weight keeps that share of the
// body's own velocity.
TEST_F(RootMotionReceiverTest, ADynamicBodyTakesTheAnimatedVelocityBlendedAlongUpByTheGravityWeight)
{
    struct Case
    {
        float gravityWeight;
        float expectedY;
    } cases[] = {{0.0f, 0.5f}, {1.0f, -3.0f}, {0.5f, -1.25f}};
    for (const Case& c : cases)
    {
        GameObject* go = MakeBox("Body", Vector3f(0, 0, 0), Vector3f(1, 1, 1), true);
        Rigidbody* body = go->QueryComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetVelocity(Vector3f(7, -3, 9));
        RootMotionRecord motion = Motion(0.02f, 0.01f, -0.04f, c.gravityWeight);
        Send(*go, motion);
        EXPECT_EQ(motion.handled, 1);
        const Vector3f v = body->GetVelocity();
        EXPECT_NEAR(v.x, 1.0f, 1e-4f) << "weight " << c.gravityWeight;
        EXPECT_NEAR(v.y, c.expectedY, 1e-4f) << "weight " << c.gravityWeight;
        EXPECT_NEAR(v.z, -2.0f, 1e-4f) << "weight " << c.gravityWeight;
    }
}

TEST_F(RootMotionReceiverTest, TheCharacterControllerMovesAndFallsByTheGravityWeight)
{
    MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false);
    GameObject* go = MakeTestGameObject("Player");
    go->GetTransform()->SetPosition(Vector3f(0, 5, 0));
    CharacterController* c = NewTestObject<CharacterController>();
    c->Reset();
    go->AddComponentInternal(c);
    c->Create(nullptr);

    // w = 0: the delta as it is; the fall speed still gathers gravity.
    RootMotionRecord motion = Motion(0.3f, 0.2f, -0.1f, 0.0f);
    Send(*go, motion);
    EXPECT_EQ(motion.handled, 1);
    Vector3f p = go->GetTransform()->GetPosition();
    EXPECT_NEAR(p.x, 0.3f, 1e-3f);
    EXPECT_NEAR(p.y, 5.2f, 1e-3f);
    EXPECT_NEAR(p.z, -0.1f, 1e-3f);
    ExpectTurned(go->GetTransform()->GetRotation());
    EXPECT_NEAR(c->GetFallSpeed(), -9.81f * 0.02f, 1e-5f);

    // w above 1 counts as 1: only the fall, dt × fall speed.
    c->SetFallSpeed(-10.0f);
    RootMotionRecord falling = Motion(0.0f, 3.0f, 0.0f, 4.0f);
    Send(*go, falling);
    const float fall = -10.0f - 9.81f * 0.02f;
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, 5.2f + 0.02f * fall, 1e-3f);

    // A disabled controller leaves the motion to others.
    c->SetEnabled(false);
    RootMotionRecord ignored = Motion(1, 0, 0, 0.0f);
    Send(*go, ignored);
    EXPECT_EQ(ignored.handled, 0);
}
