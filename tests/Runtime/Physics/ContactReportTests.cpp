// Trigger and collision messages of the fixed step: who is told, with what,
// and when nothing is sent.

#include <gtest/gtest.h>

#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Bits for the listener's mask, which can be combined: kEnterExit | kTriggerStay is 2 + 512 = 514.
constexpr uint32_t kStay = 1, kEnterExit = 2, kTriggerStay = 512;

// Builds boxes that each carry a listener recording the messages sent to them; the tests move the
// boxes with a constant velocity and then compare the records of both sides. A step lasts 0.02 s,
// so a speed of 5 covers 0.1 units per step, and the step counts below follow from the gaps
// between unit boxes. Make has to finish before velocities are set, and Step has to run before a
// record is read.
class ContactReportTest : public PhysicsTest
{
protected:
    struct Made
    {
        GameObject* go;
        CollisionListener* listener;
        BoxCollider* box;
        // Null when the object was made with dynamic false, so only dynamic ones can be given a
        // velocity.
        Rigidbody* body;
    };
    // The listener goes first, so the shape is built with its mask.
    Made Make(const char* name, const Vector3f& at, bool dynamic, bool trigger = false, uint32_t mask = kEnterExit,
              int layer = 0, GameObject* parent = nullptr)
    {
        Made m{MakeTestGameObject(name, parent), nullptr, nullptr, nullptr};
        m.go->SetLayer(layer);
        m.go->GetTransform()->SetPosition(at);
        m.listener = NewTestObject<CollisionListener>();
        m.listener->mask = mask;
        m.go->AddComponentInternal(m.listener);
        if (dynamic)
        {
            m.body = NewTestObject<Rigidbody>();
            m.body->Reset();
            m.go->AddComponentInternal(m.body);
            // Without gravity and drag the set velocity lasts, so the position after n steps can
            // be worked out by hand.
            m.body->SetUseGravity(false);
            m.body->SetDrag(0);
        }
        m.box = NewTestObject<BoxCollider>();
        m.box->Reset();
        // Set before the box is added, so it enters the scene as a trigger from the start.
        m.box->SetIsTrigger(trigger);
        m.go->AddComponentInternal(m.box);
        return m;
    }
    // Steps until the trigger has moved through; a falling trigger body.
    void Fall(Made& m, float speed) { m.body->SetVelocity(Vector3f(0, -speed, 0)); }
};
} // namespace

TEST_F(ContactReportTest, TriggersTellBothSidesOnEnterAndExit)
{
    Made ground = Make("Ground", Vector3f(0, 0, 0), false);
    // Unit boxes 1.6 apart leave a gap of 0.6. After 10 steps the centre is at 0.6 and the boxes
    // overlap by 0.4.
    Made trigger = Make("Trigger", Vector3f(0, 1.6f, 0), true, true);
    Fall(trigger, 5);
    Step(10); // 1 unit down: overlapping
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerEnter"), 1u);
    EXPECT_EQ(ground.listener->CountOf("OnTriggerEnter"), 1u);
    // Stops the test here, since the EXPECT lines above would let it run on and index an empty
    // record.
    ASSERT_FALSE(trigger.listener->received.empty());
    // Each side is handed the other's collider, not its own.
    EXPECT_EQ(trigger.listener->received[0].collider, ground.box);
    EXPECT_EQ(ground.listener->received[0].collider, trigger.box);
    // The listener noted the destroy restriction during the message: it is 1 while a handler runs
    // and back to 0 once the step has returned.
    EXPECT_EQ(trigger.listener->received[0].destroyRestriction, 1);
    EXPECT_EQ(GetDisableImmediateDestroy(), 0);
    // No stay handler anywhere: no stay messages.
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerStay"), 0u);
    // 4 more units take the centre from 0.6 to -3.4, far under the ground's lower face at -0.5.
    Step(40); // well below
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerExit"), 1u);
    EXPECT_EQ(ground.listener->CountOf("OnTriggerExit"), 1u);
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerEnter"), 1u);
    EXPECT_EQ(m_Manager->GetOtherPairCount(), 0u);
}

TEST_F(ContactReportTest, IgnoredLayersSendNothingTriggersIncluded)
{
    m_Manager->IgnoreLayerCollision(8, 9, true);
    Made ground = Make("Ground", Vector3f(0, 0, 0), false, false, kStay, 8);
    Made trigger = Make("Trigger", Vector3f(0, 1.6f, 0), true, true, kStay, 9);
    Made body = Make("Body", Vector3f(3, 1.2f, 0), true, false, kStay, 9);
    Made floor = Make("Floor", Vector3f(3, 0, 0), false, false, kStay, 8);
    // Both pairs would meet if their layers collided: in 30 steps the trigger goes from 1.6 to
    // -1.4, right through the ground, and the body from 1.2 to 0, into the floor.
    Fall(trigger, 5);
    Fall(body, 2);
    Step(30);
    for (const Made* m : {&ground, &trigger, &body, &floor})
        EXPECT_TRUE(m->listener->received.empty()) << m->go->GetName();
}

TEST_F(ContactReportTest, StayMessagesNeedOneOfTheFourObjectsToHandleThem)
{
    // Only the ground has the trigger stay bit; the trigger itself does not, yet both must be told
    // equally often.
    Made ground = Make("Ground", Vector3f(0, 0, 0), false, false, kEnterExit | kTriggerStay);
    Made trigger = Make("Trigger", Vector3f(0, 1.1f, 0), true, true);
    // 0.02 per step: the boxes touch after 5 steps, at height 1.0, and by step 10 they overlap by
    // 0.1.
    Fall(trigger, 1);
    Step(10);
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerEnter"), 1u);
    const size_t stays = trigger.listener->CountOf("OnTriggerStay");
    EXPECT_GE(stays, 1u);
    EXPECT_EQ(ground.listener->CountOf("OnTriggerStay"), stays);
    EXPECT_EQ(m_Manager->GetStayPairCount(), 1u);

    // Disabling the overlapping trigger ends the pair without an exit.
    trigger.box->SetEnabled(false);
    Step(1);
    EXPECT_EQ(trigger.listener->CountOf("OnTriggerExit"), 0u);
    EXPECT_EQ(ground.listener->CountOf("OnTriggerExit"), 0u);
    EXPECT_EQ(m_Manager->GetStayPairCount(), 0u);
    // Counted again after the disabling step, so the comparison covers only the three steps that
    // follow.
    const size_t after = ground.listener->CountOf("OnTriggerStay");
    Step(3);
    EXPECT_EQ(ground.listener->CountOf("OnTriggerStay"), after);
}

TEST_F(ContactReportTest, CollisionsGoToTheBodysObjectWithVelocitiesFromBeforeTheSolve)
{
    Made a = Make("A", Vector3f(-1.0f, 0, 0), true);
    Made b = Make("B", Vector3f(1.0f, 0, 0), true);
    a.body->SetVelocity(Vector3f(1, 0, 0));
    b.body->SetVelocity(Vector3f(-1, 0, 0));
    // The gap of 1 closes by 0.04 per step, so contact comes at about step 25. The loop stops on
    // that step, which leaves the enter message as the first record.
    for (int i = 0; i < 40 && a.listener->CountOf("OnCollisionEnter") == 0; ++i)
        Step(1);
    ASSERT_EQ(a.listener->CountOf("OnCollisionEnter"), 1u);
    ASSERT_EQ(b.listener->CountOf("OnCollisionEnter"), 1u);
    // These refer into the listeners' records, so they are read before the next Step can add to
    // them.
    const Collision& ca = a.listener->received[0].collision;
    const Collision& cb = b.listener->received[0].collision;
    EXPECT_EQ(a.listener->received[0].destroyRestriction, 1);
    const CollisionSide sa = ViewCollision(ca), sb = ViewCollision(cb);
    EXPECT_EQ(sa.thisCollider, a.box);
    EXPECT_EQ(sa.otherCollider, b.box);
    EXPECT_EQ(sa.otherBody, b.body);
    EXPECT_EQ(sb.otherBody, a.body);
    // The other body's velocity minus the own one: -1 - 1 = -2 for a, and 1 - (-1) = 2 for b.
    // After the solve the approach would already have been slowed.
    EXPECT_NEAR(sa.relativeVelocity.x, -2, 1e-4f);
    EXPECT_NEAR(sb.relativeVelocity.x, 2, 1e-4f);
    EXPECT_NEAR(sa.relativeVelocity.y, 0, 1e-4f);
    // One impulse, the same for both sides, along x.
    EXPECT_EQ(sa.impulse, sb.impulse);
    EXPECT_GT(std::fabs(sa.impulse.x), 0.0f);
    ASSERT_FALSE(ca.contacts.empty());
    // Each side sees the normal pointing at itself from the other.
    EXPECT_LT(ViewContact(ca, 0).normal.x, 0.0f);
    EXPECT_GT(ViewContact(cb, 0).normal.x, 0.0f);
    // Only enter and exit handlers: no stay messages on either side.
    Step(5);
    EXPECT_EQ(a.listener->CountOf("OnCollisionStay"), 0u);
    EXPECT_EQ(b.listener->CountOf("OnCollisionStay"), 0u);
}

TEST_F(ContactReportTest, StayGoesToBothSidesWhenOneHandlesIt)
{
    Made ground = Make("Ground", Vector3f(0, 0, 0), false, false, 0);
    // Only the sides grow; the height stays 1, so the top is still at 0.5 and the crate at 1.0
    // starts just touching it.
    ground.box->SetSize(Vector3f(6, 1, 6));
    Made crate = Make("Crate", Vector3f(0, 1.0f, 0), true, false, kStay);
    // Make turned gravity off; here it has to press the crate onto the ground to keep the contact
    // alive.
    crate.body->SetUseGravity(true);
    Step(10);
    // The enter message arrives although the crate's mask holds only the stay bit.
    EXPECT_EQ(crate.listener->CountOf("OnCollisionEnter"), 1u);
    EXPECT_GE(crate.listener->CountOf("OnCollisionStay"), 5u);
    // The ground's mask is 0, so its stay messages are owed to the crate's handler alone.
    EXPECT_EQ(ground.listener->CountOf("OnCollisionStay"), crate.listener->CountOf("OnCollisionStay"));
}

TEST_F(ContactReportTest, ACompoundChildHittingAWallTellsTheBody)
{
    Made wall = Make("Wall", Vector3f(4, 0, 0), false, false, 0);
    // Put together by hand because Make would give the root a box of its own, and the shapes must
    // sit on the children only.
    GameObject* root = MakeTestGameObject("Root");
    CollisionListener* listener = NewTestObject<CollisionListener>();
    listener->mask = kEnterExit;
    root->AddComponentInternal(listener);
    Rigidbody* body = NewTestObject<Rigidbody>();
    body->Reset();
    root->AddComponentInternal(body);
    body->SetUseGravity(false);
    Made child = Make("Child", Vector3f(1, 0, 0), false, false, 0, 0, root);
    Made other = Make("Other", Vector3f(-1, 0, 0), false, false, 0, 0, root);
    (void)other;
    // The child's face at 1.5 has 2 units to go to the wall's face at 3.5; at 0.06 per step that
    // takes about 34 of the 60 steps allowed.
    body->SetVelocity(Vector3f(3, 0, 0));
    for (int i = 0; i < 60 && listener->CountOf("OnCollisionEnter") == 0; ++i)
        Step(1);
    ASSERT_EQ(listener->CountOf("OnCollisionEnter"), 1u);
    const CollisionSide side = ViewCollision(listener->received[0].collision);
    // The message goes to the root, but the collider it names is the child's box that was hit.
    EXPECT_EQ(side.thisCollider, child.box);
    EXPECT_EQ(side.otherCollider, wall.box);
    // The wall has no body, so there is none to report.
    EXPECT_EQ(side.otherBody, nullptr);
    // The mask of 0 is not what keeps the child silent, as the wall has the same mask and is told.
    // The message goes to the object that holds the body.
    EXPECT_EQ(child.listener->CountOf("OnCollisionEnter"), 0u);
    EXPECT_EQ(wall.listener->CountOf("OnCollisionEnter"), 1u);
}
