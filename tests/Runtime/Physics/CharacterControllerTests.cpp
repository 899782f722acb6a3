// Character controllers: settings and the scaled capsule, moves that slide
// and report where they stopped, what the capsule passes through, the
// refusals, and the hits told to scripts.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Every controller test but the refused and old-data ones builds its controllers through this
// fixture, so they share one set-up order.
class CharacterControllerTest : public PhysicsTest
{
protected:
    // Runs the steps by hand that loading would otherwise take: position first, then Reset for the
    // default values, then Create, so the kit controller is made from a placed object. The game
    // object is handed back through out only when the caller asks for it.
    CharacterController* Controller(const char* name, const Vector3f& position, GameObject** out = nullptr)
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(position);
        CharacterController* c = NewTestObject<CharacterController>();
        c->Reset();
        go->AddComponentInternal(c);
        c->Create(nullptr);
        if (out != nullptr)
            *out = go;
        return c;
    }
};

// Counts builder calls across the whole process, so a test must zero it before relying on it.
int g_Built = 0;
// Returns the hit collider itself as the managed record, which lets a test tell by pointer which
// collider was reported.
void* CountingBuilder(const ControllerHitRecord& hit)
{
    ++g_Built;
    return hit.collider;
}

TEST_F(CharacterControllerTest, ResetValuesAndTheScaledCapsule)
{
    GameObject* go = nullptr;
    CharacterController* c = Controller("Player", Vector3f(0, 5, 0), &go);
    EXPECT_EQ(c->GetHeight(), 2);
    EXPECT_FLOAT_EQ(c->GetRadius(), 0.3f);
    EXPECT_EQ(c->GetSlopeLimit(), 45);
    EXPECT_FLOAT_EQ(c->GetStepOffset(), 0.3f);
    EXPECT_FLOAT_EQ(c->GetSkinWidth(), 0.08f);
    EXPECT_FLOAT_EQ(c->GetMinMoveDistance(), 0.001f);
    ASSERT_NE(c->GetKitController(), nullptr);
    go->GetTransform()->SetLocalScale(Vector3f(2, 3, 1));
    float r = 0, h = 0;
    // The radius takes the larger of the x and z scales: 0.3 * 2 = 0.6. The height is the part
    // between the two end spheres: 2 * 3 = 6 overall, less 2 * 0.6, leaves 4.8.
    c->GetScaledCapsule(r, h);
    EXPECT_FLOAT_EQ(r, 0.6f);
    EXPECT_FLOAT_EQ(h, 4.8f);
    EXPECT_FLOAT_EQ(c->GetKitController()->getHeight(), 4.8f); // the scale change reached the kit
    const AABB bounds = c->GetBounds();
    // Half the cylinder part plus one end sphere, which is 3, half the scaled overall height of 6.
    EXPECT_FLOAT_EQ(bounds.extent.y, 0.6f + 2.4f);

    LogCapture log;
    c->SetIsTrigger(true);
    EXPECT_FALSE(c->GetIsTrigger());
    EXPECT_EQ(log.Count("A Character Controller cannot be a trigger."), 1u);
}

TEST_F(CharacterControllerTest, MovesStopOnTheGroundAndSlideAlongWalls)
{
    // The box is 1 thick and centred at -0.5, so its top face lies at y = 0.
    MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false);
    MakeBox("Wall", Vector3f(3, 1, 0), Vector3f(1, 4, 20), false);
    GameObject* go = nullptr;
    CharacterController* c = Controller("Player", Vector3f(0, 2, 0), &go);
    // A nonzero fall speed is seeded here, since otherwise the zero expected after landing would
    // prove nothing.
    c->SetFallSpeed(-3);
    // The capsule's bottom starts at y = 1, so a move of 5 is cut short by the ground.
    const int32_t down = c->Move(Vector3f(0, -5, 0));
    EXPECT_NE(down & CharacterController::kCollidedBelow, 0);
    EXPECT_EQ(c->GetFallSpeed(), 0); // landing stops the fall
    // The capsule's bottom rests the skin width above the ground.
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, 1.0f + 0.08f, 0.02f);

    // Into the wall at a slant: stopped on x, sliding on along z.
    const int32_t side = c->Move(Vector3f(5, 0, 2));
    EXPECT_NE(side & CharacterController::kCollidedSides, 0);
    // The wall's near face is at 3 - 0.5 = 2.5; the radius and the skin width keep the centre at
    // 2.12.
    EXPECT_NEAR(go->GetTransform()->GetPosition().x, 2.5f - 0.3f - 0.08f, 0.02f);
    EXPECT_GT(go->GetTransform()->GetPosition().z, 1.9f);
}

TEST_F(CharacterControllerTest, ItsOwnChildrenAndSeparatedLayersArePassedThrough)
{
    GameObject* go = nullptr;
    CharacterController* c = Controller("Player", Vector3f(0, 2, 0), &go);
    // Parented to the player and standing in its path at x = 1.5, so it would stop the move if
    // children were not skipped.
    MakeBox("Shield", Vector3f(1.5f, 2, 0), Vector3f(0.2f, 3, 3), false, go);
    GameObject* ghost = MakeBox("Ghost wall", Vector3f(3, 2, 0), Vector3f(0.2f, 3, 3), false);
    ghost->SetLayer(9);
    // The player stays on layer 0, so this lets it through the ghost wall on layer 9.
    m_Manager->IgnoreLayerCollision(0, 9, true);
    MakeBox("Wall", Vector3f(6, 2, 0), Vector3f(0.2f, 3, 3), false);
    const int32_t flags = c->Move(Vector3f(10, 0, 0));
    // Compared whole rather than masked: with no ground in this test, no other flag may be set.
    EXPECT_EQ(flags, CharacterController::kCollidedSides);
    // Stopped by the plain wall only (the shield moved along with it).
    EXPECT_NEAR(go->GetTransform()->GetPosition().x, 6 - 0.1f - 0.3f - 0.08f, 0.02f);
}

TEST_F(CharacterControllerTest, ThePairFilterSeparatesControllersByLayersAndIgnoredPairs)
{
    GameObject* goA = nullptr;
    GameObject* goB = nullptr;
    CharacterController* a = Controller("A", Vector3f(0, 2, 0), &goA);
    CharacterController* b = Controller("B", Vector3f(5, 2, 0), &goB);
    ASSERT_NE(a->GetKitController(), nullptr);
    ASSERT_NE(b->GetKitController(), nullptr);
    // Asked directly first, so each reason for separating a pair can be checked without running a
    // move.
    PxControllerFilterCallback& filter = GetControllerFilterCallback();
    m_Manager->IgnoreLayerCollision(0, 9, true);
    struct Case
    {
        const char* name;
        uint32_t objectLayer; // B's game object
        uint32_t shapeLayer;  // B's shape, written behind the game object's back
        bool ignored;
        bool collide;
    } cases[] = {
        {"same layers", 0, 0, false, true},
        {"object layers separated", 9, 9, false, false},
        {"shape layers separated", 0, 9, false, false},
        {"ignored pair", 0, 0, true, false},
    };
    for (const Case& c : cases)
    {
        goB->SetLayer(c.objectLayer);
        physx::PxFilterData q = b->GetShape()->getQueryFilterData();
        // The layer sits in the low 8 bits of word0; the other bits are kept. This is written
        // after SetLayer so that the shape's layer can differ from the object's, as in the third
        // row.
        q.word0 = (q.word0 & ~0xFFu) | c.shapeLayer;
        b->GetShape()->setQueryFilterData(q);
        // Set in both directions on each row, so an ignored pair does not carry over into the next
        // one.
        a->SetIgnoreCollision(*b, c.ignored);
        EXPECT_EQ(filter.filter(*a->GetKitController(), *b->GetKitController()), c.collide) << c.name;
        // The answer must not depend on which controller is moving.
        EXPECT_EQ(filter.filter(*b->GetKitController(), *a->GetKitController()), c.collide) << c.name;
    }

    // In a move: B stops A, unless their layers are separated.
    goB->SetLayer(0);
    // The last row left the pair ignored, which would let A pass through B below.
    a->SetIgnoreCollision(*b, false);
    EXPECT_EQ(a->Move(Vector3f(10, 0, 0)), CharacterController::kCollidedSides);
    // Both capsules have radius 0.3, so the centres stay 0.6 plus one skin width apart, with A at
    // 4.32.
    EXPECT_NEAR(goA->GetTransform()->GetPosition().x, 5 - 0.6f - 0.08f, 0.02f);
    // Back to the start, so that an unhindered move of 10 ends at x = 10.
    goA->GetTransform()->SetPosition(Vector3f(0, 2, 0));
    goB->SetLayer(9);
    EXPECT_EQ(a->Move(Vector3f(10, 0, 0)), 0);
    EXPECT_NEAR(goA->GetTransform()->GetPosition().x, 10, 0.02f);
}

TEST_F(CharacterControllerTest, HitsBecomeManagedRecordsOnlyForAHandler)
{
    // The builder is global, so it is taken out again at the end of the test.
    SetManagedControllerHitBuilder(&CountingBuilder);
    g_Built = 0;
    GameObject* ground = MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20), false);
    GameObject* go = nullptr;
    CharacterController* c = Controller("Player", Vector3f(0, 2, 0), &go);
    c->Move(Vector3f(0, -3, 0));
    EXPECT_EQ(g_Built, 0); // nobody listens
    CollisionListener* listener = NewTestObject<CollisionListener>();
    go->AddComponentInternal(listener);
    // The player already rests on the ground, so pushing down again gives a fresh hit, this time
    // with a listener on the object.
    c->Move(Vector3f(0.5f, -1, 0));
    ASSERT_EQ(g_Built, 1);
    ASSERT_EQ(listener->CountOf("OnControllerColliderHit"), 1u);
    EXPECT_EQ(listener->received.back().managed, ground->QueryComponent<BoxCollider>());
    SetManagedControllerHitBuilder(nullptr);
}

TEST_F(CharacterControllerTest, AStepAboveTheCapsuleIsRefusedWithItsReason)
{
    GameObject* go = MakeTestGameObject("Player");
    // Built by hand instead of through Controller, because the step offset has to be changed
    // before Create runs.
    CharacterController* c = NewTestObject<CharacterController>();
    c->Reset();
    // At unit scale the limit is 2 + 0.3 * 2 = 2.6, so 3 is refused.
    c->SetStepOffset(3);
    go->AddComponentInternal(c);
    LogCapture log;
    c->Create(nullptr);
    EXPECT_EQ(c->GetKitController(), nullptr);
    // Without a kit controller a move reports no collision, and the single log entry expected
    // below shows that it adds no message of its own.
    EXPECT_EQ(c->Move(Vector3f(1, 0, 0)), 0);
    EXPECT_EQ(log.Count("Step Offset must be less or equal to <scaled Height> + <scaled Radius> * 2"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
}
// Writes the controller's fields as version 1 data; the values match the Reset defaults except the
// slope, which is above 45.
struct OldController
{
    float height = 2, radius = 0.3f, slope = 60, step = 0.3f, skin = 0.08f, minMove = 0.001f;
    template <class TF> void Transfer(TF& t)
    {
        // The version marks the data as old; the slope cap under test applies to data read this
        // way.
        t.SetVersion(1);
        t.Transfer(height, "m_Height");
        t.Transfer(radius, "m_Radius");
        t.Transfer(slope, "m_SlopeLimit");
        t.Transfer(step, "m_StepOffset");
        t.Transfer(skin, "m_SkinWidth");
        t.Transfer(minMove, "m_MinMoveDistance");
    }
};

TEST_F(CharacterControllerTest, OldDataKeepsSlopesAtMost45Degrees)
{
    CharacterController* c = NewTestObject<CharacterController>();
    c->Reset();
    OldController old;
    ReadAsStored(old, "CharacterController", *c);
    EXPECT_EQ(c->GetSlopeLimit(), 45);
    // A slope below the cap comes through unchanged, so 45 is an upper limit and not a replacement
    // value.
    old.slope = 30;
    ReadAsStored(old, "CharacterController", *c);
    EXPECT_EQ(c->GetSlopeLimit(), 30);
}
} // namespace
