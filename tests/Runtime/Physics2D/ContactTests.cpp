// Contacts and their messages: enter, stay and exit in the right steps,
// triggers, one message per game object, sleeping pairs, ignored layers,
// disabled and rebuilt colliders, and the record's point of view.

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Contact2DTest = Physics2DTest;

// Keeps the messages in the order they arrived, so a test can compare a whole sequence, which
// CountOf cannot show.
std::vector<std::string> Messages(const Listener2D& l)
{
    std::vector<std::string> out;
    for (const auto& r : l.received)
        out.push_back(r.message);
    return out;
}

// The box is 1 high and its underside starts 0.7 above the edge, so the first steps have no
// contact. The listeners are attached before the first Step, so they are in place when the Enter
// is sent.
TEST_F(Contact2DTest, FallingBoxEntersOnceThenStays)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 1.2f, 0), Rigidbody2D::kDynamic);
    EdgeCollider2D* ground = Make<EdgeCollider2D>("ground", Vector3f(0, 0, 0), -1);
    const Vector2f points[] = {{-5, 0}, {5, 0}};
    ground->SetPoints(points, 2);
    Listener2D* onBox = Listen(box->GetGameObject());
    Listener2D* onGround = Listen(ground->GetGameObject());
    Step(60);
    EXPECT_EQ(onBox->CountOf("OnCollisionEnter2D"), 1u);
    EXPECT_EQ(onGround->CountOf("OnCollisionEnter2D"), 1u);
    EXPECT_EQ(onBox->CountOf("OnCollisionExit2D"), 0u);
    ASSERT_FALSE(onBox->received.empty());
    EXPECT_EQ(onBox->received[0].destroyRestriction, 1);
    // Resting on the edge, above it.
    const float y = box->GetGameObject().GetTransform()->GetPosition().y;
    // Half the box's height above the edge. The tolerance leaves room for the thin skin Box2D
    // keeps around polygons, which holds the box slightly higher than 0.5.
    EXPECT_NEAR(y, 0.5f, 0.03f);
    // The record as the box's side sees it: the other side is the ground.
    const Collision2D& r = onBox->received[0].record;
    EXPECT_TRUE(r.colliderA == box || r.colliderB == box);
    EXPECT_GE(r.pointCount, 1);
}

TEST_F(Contact2DTest, TouchAndPartBeforeOneDispatchGivesEnterThenExit)
{
    m_Settings->m_Gravity = Vector2f(0, 0);
    m_Settings->AfterLoad(0);
    CircleCollider2D* ball = Make<CircleCollider2D>("ball", Vector3f(0, 0.7f, 0), Rigidbody2D::kDynamic);
    ball->m_IsTrigger = true; // nothing stops it
    // The trigger flag was written straight into the field after Make, so the collider is rebuilt
    // to take it up before anything moves.
    ball->Recreate(true, nullptr);
    Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1)->SetSize(Vector2f(4, 0.1f));
    Listener2D* l = Listen(ball->GetGameObject());
    // Without gravity the ball moves 0.6 per step of 0.02 s: y goes 0.7, 0.1, -0.5, -1.1, -1.7,
    // -2.3. It crosses the floor, whose half height is 0.05, and is well past it after five steps.
    BodyOf(*ball)->GetBody()->SetLinearVelocity(b2Vec2(0, -30));
    // Library steps without the engine's dispatch: the pair begins and ends
    // before the next one.
    for (int i = 0; i < 5; ++i)
        GetWorld2D()->Step(0.02f, 8, 3);
    GetCollisionListener2D()->DispatchCallbacks();
    // Begin and end fell before the same dispatch, yet both are reported, in order and with no
    // Stay between them. The finished pair's record is then dropped.
    EXPECT_EQ(Messages(*l), (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerExit2D"}));
    EXPECT_EQ(GetCollisionListener2D()->RecordCount(), 0u);
}

TEST_F(Contact2DTest, TriggersCarryTheOtherColliderAndNoPoints)
{
    BoxCollider2D* zone = Make<BoxCollider2D>("zone", Vector3f(0, 0, 0), -1);
    zone->m_IsTrigger = true;
    zone->Recreate(true, nullptr);
    BoxCollider2D* box = Make<BoxCollider2D>("visitor", Vector3f(0.2f, 0, 0), Rigidbody2D::kDynamic);
    BodyOf(*box)->SetGravityScale(0);
    Listener2D* onZone = Listen(zone->GetGameObject());
    Listener2D* onBox = Listen(box->GetGameObject());
    Step(2);
    ASSERT_EQ(onZone->CountOf("OnTriggerEnter2D"), 1u);
    EXPECT_EQ(onZone->received[0].other, box);
    ASSERT_EQ(onBox->CountOf("OnTriggerEnter2D"), 1u);
    EXPECT_EQ(onBox->received[0].other, zone);
    EXPECT_EQ(onZone->CountOf("OnCollisionEnter2D"), 0u);
}

TEST_F(Contact2DTest, BodyAndColliderOnOneObjectGetEachMessageOnce)
{
    // Two boxes of height 1 with centres 0.9 apart overlap by 0.1, so they touch at once. The
    // object holds both the body and the collider of the contact and must still be told once.
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0.9f, 0), Rigidbody2D::kDynamic);
    Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), Rigidbody2D::kStatic);
    Listener2D* l = Listen(box->GetGameObject());
    Step(2);
    EXPECT_EQ(l->CountOf("OnCollisionEnter2D"), 1u);
}

TEST_F(Contact2DTest, SleepingPairsGetNoStay)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 1.0f, 0), Rigidbody2D::kDynamic);
    Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1)->SetSize(Vector2f(4, 1));
    Listener2D* l = Listen(box->GetGameObject());
    Step(3);
    ASSERT_EQ(l->CountOf("OnCollisionEnter2D"), 1u);
    // The shapes still touch while the box sleeps; only the Stay messages pause. Waking it resumes
    // them with the next step, one per step.
    BodyOf(*box)->SetSleeping(true);
    const size_t stays = l->CountOf("OnCollisionStay2D");
    Step(3);
    EXPECT_EQ(l->CountOf("OnCollisionStay2D"), stays);
    BodyOf(*box)->SetSleeping(false);
    Step(1);
    EXPECT_EQ(l->CountOf("OnCollisionStay2D"), stays + 1);
}

TEST_F(Contact2DTest, IgnoredLayersNeverMakeARecord)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0.9f, 0), Rigidbody2D::kDynamic);
    BoxCollider2D* floor = Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1);
    box->GetGameObject().SetLayer(3);
    floor->GetGameObject().SetLayer(4);
    m_Settings->SetIgnoreLayerCollision(3, 4, true);
    // The layers changed after the collider was made, so its filter is refreshed before the first
    // step; the 0.1 overlap could otherwise begin a contact under the old layers.
    box->RefilterShapes();
    Listener2D* l = Listen(box->GetGameObject());
    Step(5);
    EXPECT_TRUE(l->received.empty());
    EXPECT_EQ(GetCollisionListener2D()->RecordCount(), 0u);
}

TEST_F(Contact2DTest, DisablingGivesNoExitButRebuildingDoes)
{
    struct Case
    {
        const char* what;
        bool rebuild;
        size_t exits;
    };
    for (const Case& c : {Case{"disabled", false, 0}, Case{"rebuilt", true, 1}})
    {
        SCOPED_TRACE(c.what);
        // Box2D makes contacts only where at least one body is dynamic. The box is kinematic, so
        // the floor has to be the dynamic one, without gravity so that it does not fall away.
        BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0.95f, 0), Rigidbody2D::kKinematic);
        BoxCollider2D* floor = Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
        BodyOf(*floor)->SetGravityScale(0);
        Listener2D* l = Listen(box->GetGameObject());
        Step(2);
        ASSERT_EQ(l->CountOf("OnCollisionEnter2D"), 1u);
        if (c.rebuild)
        {
            // Half the new height is 0.1, so the underside rises from 0.45 to 0.85, clear of the
            // floor's top at 0.5 or lower.
            box->SetSize(Vector2f(0.2f, 0.2f)); // now out of reach
        }
        else
        {
            box->SetEnabled(false);
        }
        Step(2);
        EXPECT_EQ(l->CountOf("OnCollisionExit2D"), c.exits);
        // Both cases use the same places, so leftovers would touch the next pair.
        DestroyTestHierarchy(box->GetGameObject());
        DestroyTestHierarchy(floor->GetGameObject());
        Step(1);
    }
}

TEST_F(Contact2DTest, RemovedColliderLeavesNoRecord)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0.9f, 0), Rigidbody2D::kDynamic);
    Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1);
    Step(2);
    EXPECT_EQ(GetCollisionListener2D()->RecordCount(), 1u);
    DestroyTestHierarchy(box->GetGameObject());
    // No step runs in between: destroying the object drops the record at once. The steps after it
    // show that dispatching copes without the removed collider.
    EXPECT_EQ(GetCollisionListener2D()->RecordCount(), 0u);
    Step(2);
}
} // namespace

namespace
{
TEST_F(Contact2DTest, ContactHeldOffUntilSeparationLetsTheBoxFallThrough)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 1.0f, 0), Rigidbody2D::kDynamic);
    Make<BoxCollider2D>("floor", Vector3f(0, 0, 0), -1)->SetSize(Vector2f(4, 0.2f));
    // Touching from the start: the first step makes the contact.
    box->GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0.55f, 0));
    Step(1);
    b2ContactEdge* edge = BodyOf(*box)->GetBody()->GetContactList();
    ASSERT_NE(edge, nullptr);
    // Box2D enables a contact again at each update, so switching it off once would last a single
    // step. This hold has to last until the shapes part; otherwise the box would be pushed up to
    // rest near 0.6, on the floor's top at 0.1.
    GetCollisionListener2D()->DisableUntilSeparation(edge->contact);
    Step(40);
    EXPECT_LT(box->GetGameObject().GetTransform()->GetPosition().y, -0.5f);
    // Once apart, nothing is held off any more.
    EXPECT_EQ(BodyOf(*box)->GetBody()->GetContactList(), nullptr);
}
} // namespace
