// Colliders, primitive shapes and rigid bodies on the kit, and the fixed
// step's simulation against the closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// Tests colliders and rigid bodies by changing the components and reading back the kit's shapes,
// actors, filter words and scene counts. Setters, transform changes and activation are expected to
// show in the kit at once, while simulated motion needs Step, which also writes body poses back to
// the transforms. Colliders without a body get a static actor of their own, so the scene's actor
// counts show whether shapes moved or were released properly. Interpolation is driven by calling
// the manager directly with a time offset. Small structs that write an older layout check that
// stored fields are converted on loading.
class ColliderTest : public PhysicsTest
{
protected:
    void SetUp() override { PhysicsTest::SetUp(); }
};

// Reset fills in the defaults before the component is attached, because attaching is what builds
// the kit shape or body. Tests that need other values at that moment do these steps by hand.
template <class T> T* AddComponent(GameObject* go)
{
    T* c = NewTestObject<T>();
    c->Reset();
    go->AddComponentInternal(c);
    return c;
}

// Reads the height from the kit actor, not the transform, so it shows the simulated pose even
// where the transform is interpolated. The object must have a Rigidbody, as the result of the
// query is used unchecked.
float KitY(GameObject* go)
{
    return go->QueryComponent<Rigidbody>()->GetActor()->getGlobalPose().p.y;
}

// The exact text of the warning. The test appends the hierarchy path to it before counting.
const char kNegativeScale[] =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";
} // namespace

// Checks shape flags, the back pointer and the filter word on a static and a dynamic box, and that
// switching the trigger on and off restores the first flags.
TEST_F(ColliderTest, ShapesGetTheirFlagsOnStaticAndDynamicActors)
{
    GameObject* ground = MakeBox("Ground", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject* body = MakeBox("Body", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true);
    for (GameObject* go : {ground, body})
    {
        BoxCollider* box = go->QueryComponent<BoxCollider>();
        ASSERT_NE(box->GetShape(), nullptr);
        // Making the box a trigger swaps bit 1 for bit 4 and leaves 2 and 8 alone: 11 becomes 14,
        // and returns to 11 afterwards.
        EXPECT_EQ(box->GetShape()->getFlags(), PxU32(1 | 2 | 8));
        EXPECT_EQ(box->GetShape()->userData, box);
        // The low two bits of this word tell the kinds of actor apart: 1 for static, 2 for
        // dynamic.
        EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & 3u, go == ground ? 1u : 2u);
        box->SetIsTrigger(true);
        EXPECT_EQ(box->GetShape()->getFlags(), PxU32(2 | 4 | 8));
        box->SetIsTrigger(false);
        EXPECT_EQ(box->GetShape()->getFlags(), PxU32(1 | 2 | 8));
    }
    EXPECT_EQ(body->QueryComponent<BoxCollider>()->GetRigidbody(), body->QueryComponent<Rigidbody>());
    EXPECT_EQ(ground->QueryComponent<BoxCollider>()->GetRigidbody(), nullptr);
}

// The messages an object's components handle decide the contact bits in the shape's filter words,
// next to the layer.
TEST_F(ColliderTest, ContactReportBitsFollowTheHandledMessages)
{
    // Masks 1 and 3 give the same bits, so adding 2 to 1 changes nothing. Mask 2 alone lacks
    // 0x800, and a listener for nothing gives no bits at all.
    for (auto [mask, bits] :
         {std::pair{1u, 0x21C00u}, std::pair{3u, 0x21C00u}, std::pair{2u, 0x21400u}, std::pair{0u, 0u}})
    {
        GameObject* go = MakeTestGameObject("Listener");
        go->SetLayer(5);
        CollisionListener* listener = NewTestObject<CollisionListener>();
        // The mask is set before the listener is attached, and the listener before the box, so the
        // shape is built with the handled messages already known.
        listener->mask = mask;
        go->AddComponentInternal(listener);
        BoxCollider* box = AddComponent<BoxCollider>(go);
        ASSERT_NE(box->GetShape(), nullptr);
        // The layer sits in the low bits: for mask 1 the word is 0x21C00 | 5 = 0x21C05. The query
        // word must carry the same value.
        EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0, bits | 5u) << mask;
        EXPECT_EQ(box->GetShape()->getQueryFilterData().word0, bits | 5u);
        DestroyTestHierarchy(*go);
    }
}

// Checks the search for a shape's body, which starts at the collider's own object and climbs the
// parents, passing over the body given as argument.
TEST_F(ColliderTest, AnIgnoredOrMissingBodyPassesTheShapeUpTheHierarchy)
{
    GameObject* top = MakeBox("Top", Vector3f(0, 4, 0), Vector3f(1, 1, 1), true);
    GameObject* child = MakeTestGameObject("Child", top);
    Rigidbody* own = AddComponent<Rigidbody>(child);
    BoxCollider* box = AddComponent<BoxCollider>(child);
    EXPECT_EQ(box->FindNewAttachedRigidbody(nullptr), own);
    // Ignoring the child's own body is what is needed while that body goes away: the shape then
    // belongs to the parent's.
    EXPECT_EQ(box->FindNewAttachedRigidbody(own), top->QueryComponent<Rigidbody>());
    // Without any body above, a static actor of its own.
    GameObject* lone = MakeTestGameObject("Lone");
    Rigidbody* loneBody = AddComponent<Rigidbody>(lone);
    BoxCollider* loneBox = AddComponent<BoxCollider>(lone);
    EXPECT_EQ(loneBox->FindNewAttachedRigidbody(loneBody), nullptr);
}

// A collider without a body owns a hidden static actor. Disabling it or deactivating its object
// must remove both shape and actor, or the scene would collect empty actors.
TEST_F(ColliderTest, DisablingReleasesTheShapeAndItsStaticActor)
{
    GameObject* ground = MakeBox("Ground", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    BoxCollider* box = ground->QueryComponent<BoxCollider>();
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 1u);
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 0u);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 1u);
    ground->Deactivate();
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 0u);
}

// Moves a child collider to a NaN position and checks that one error is logged and the kit keeps
// the last finite pose.
TEST_F(ColliderTest, ANonFinitePoseIsReportedAndTheOldPoseKept)
{
    // The child has no body, so its shape sits on Top's actor and its position is kept as a local
    // pose, here x = 1.
    GameObject* top = MakeBox("Top", Vector3f(0, 4, 0), Vector3f(1, 1, 1), true);
    GameObject* child = MakeTestGameObject("Child", top);
    child->GetTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    BoxCollider* box = AddComponent<BoxCollider>(child);
    ASSERT_NE(box->GetShape(), nullptr);
    const PxVec3 before = box->GetShape()->getLocalPose().p;
    EXPECT_FLOAT_EQ(before.x, 1.0f);
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    child->GetTransform()->SetLocalPosition(Vector3f(nan, 0, 0));
    EXPECT_EQ(log.Count("Infinity or NaN floating point numbers appear when calculating the transform matrix for a "
                        "Collider. Scene hierarchy path \"Top/Child\""),
              1u);
    EXPECT_FLOAT_EQ(box->GetShape()->getLocalPose().p.x, 1.0f);
}

// Ignoring is mutual: a call on one collider enters the pair on both, and destroying one removes
// it from the other, so no stale entry is left.
TEST_F(ColliderTest, IgnoreListsAreKeptOnBothSidesAndForgetADestroyedPartner)
{
    GameObject* a = MakeBox("A", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject* b = MakeBox("B", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true);
    BoxCollider* ca = a->QueryComponent<BoxCollider>();
    BoxCollider* cb = b->QueryComponent<BoxCollider>();
    // A collider paired with itself is not recorded.
    ca->SetIgnoreCollision(*ca, true);
    EXPECT_EQ(ca->GetIgnoreCount(), 0u);
    cb->SetIgnoreCollision(*ca, true);
    EXPECT_TRUE(ca->IgnoresCollider(*cb));
    EXPECT_TRUE(cb->IgnoresCollider(*ca));
    // The falling box passes through the ground it ignores.
    Step(60);
    // Sixty steps of 0.02 s are 1.2 s, in which a free fall covers about 7 units from y = 3. A box
    // stopped by the ground would rest near y = 1 instead.
    EXPECT_LT(KitY(b), -1.0f);
    DestroyTestHierarchy(*b);
    EXPECT_EQ(ca->GetIgnoreCount(), 0u);
}

// Checks the half extents made from size and world scale, and the warning for negative scale,
// which is queued and logged later by a step.
TEST_F(ColliderTest, BoxSizesBakeTheWorldScaleAndWarnOnNegativeScale)
{
    GameObject* go = MakeTestGameObject("Box");
    go->GetTransform()->SetLocalScale(Vector3f(1, -1, 1));
    BoxCollider* box = AddComponent<BoxCollider>(go);
    box->SetSize(Vector3f(2, 4, 6));
    PxBoxGeometry g;
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(g));
    // Size times scale, halved and made positive: y is 4 * -1 / 2 = -2, stored as 2.
    EXPECT_EQ(g.halfExtents, PxVec3(1, 2, 3));
    EXPECT_TRUE(box->IsNegativeScaleReportQueued());
    {
        LogCapture log;
        // Two steps but one expected message: reporting takes the collider out of the queue.
        Step();
        Step();
        EXPECT_EQ(log.Count(std::string(kNegativeScale) + " Scene hierarchy path \"Box\""), 1u);
    }
    // A resize under the same negative scale queues the report again. Correcting the scale before
    // the next step withdraws it unlogged.
    box->SetSize(Vector3f(2, 4, 6));
    EXPECT_TRUE(box->IsNegativeScaleReportQueued());
    go->GetTransform()->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_FALSE(box->IsNegativeScaleReportQueued());
    // Tiny sizes stay valid boxes.
    box->SetSize(Vector3f(0, 1, 1));
    ASSERT_TRUE(box->GetShape()->getBoxGeometry(g));
    // A zero size is raised to a tiny positive half extent, equal to FLT_EPSILON, since PhysX
    // needs box extents above zero.
    EXPECT_EQ(g.halfExtents.x, 1.1920929e-7f);
}

// Checks the world dimensions of scaled spheres and capsules, and the axis rotation for directions
// out of range.
TEST_F(ColliderTest, SphereAndCapsuleDimensions)
{
    GameObject* s = MakeTestGameObject("Sphere");
    s->GetTransform()->SetLocalScale(Vector3f(1, 3, 2));
    SphereCollider* sphere = AddComponent<SphereCollider>(s);
    // The default radius 0.5 times the largest scale component, 3.
    EXPECT_FLOAT_EQ(sphere->GetWorldRadius(), 1.5f);
    PxSphereGeometry sg;
    ASSERT_TRUE(sphere->GetShape()->getSphereGeometry(sg));
    EXPECT_FLOAT_EQ(sg.radius, 1.5f);

    struct Case
    {
        float radius, height;
        int direction;
        Vector3f scale;
        // expectLength is the cylinder between the two end spheres, not the full height.
        float expectRadius, expectLength;
    };
    // Along x with scale (2, 1, 3), the height is 4 * 2 = 8 and the radius 0.5 * 3 = 1.5, using
    // the larger of the two cross scales, so the cylinder is 8 - 2 * 1.5 = 5. In the first case
    // height 1 less two radii leaves 0, which is raised to 1e-5.
    for (const Case& c :
         {Case{0.5f, 1, 1, Vector3f(1, 1, 1), 0.5f, 1e-5f}, Case{0.5f, 4, 0, Vector3f(2, 1, 3), 1.5f, 5},
          // Out of range: along x, as the axis rotation lays it.
          Case{0.5f, 4, 7, Vector3f(2, 1, 3), 1.5f, 5}, Case{0.5f, 4, -1, Vector3f(2, 1, 3), 1.5f, 5}})
    {
        SCOPED_TRACE(c.direction);
        GameObject* go = MakeTestGameObject("Capsule");
        go->GetTransform()->SetLocalScale(c.scale);
        CapsuleCollider* capsule = NewTestObject<CapsuleCollider>();
        capsule->Reset();
        // Dimensions are set before attaching, so the shape is built from them directly.
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetDirection(c.direction);
        go->AddComponentInternal(capsule);
        float r = 0, length = 0;
        capsule->GetWorldRadiusAndLength(r, length);
        EXPECT_FLOAT_EQ(r, c.expectRadius);
        EXPECT_FLOAT_EQ(length, c.expectLength);
        PxCapsuleGeometry cg;
        ASSERT_TRUE(capsule->GetShape()->getCapsuleGeometry(cg));
        EXPECT_FLOAT_EQ(cg.halfHeight, c.expectLength / 2);
        // PhysX capsules lie along x by nature. Direction 0 and the out-of-range values therefore
        // need no turn and give the identity rotation; direction 1 does need one and is left out
        // here.
        if (c.direction != 1)
        {
            const Quaternionf q = CapsuleCollider::AxisRotation(c.direction);
            EXPECT_EQ(q.w, 1.0f);
            const PxQuat kit = capsule->GetShape()->getActor()->getGlobalPose().q;
            EXPECT_FLOAT_EQ(kit.w, 1.0f);
        }
        DestroyTestHierarchy(*go);
    }
}

namespace
{
// Writes a box in the version 1 layout, which stored half extents instead of a size. ReadAsStored
// feeds the result to the current BoxCollider.
struct OldBox
{
    PPtr<Object> gameObject;
    bool isTrigger = false, enabled = true;
    Vector3f extents{0.5f, 1, 2};
    template <class TF> void Transfer(TF& t)
    {
        // The version in the stream is what lets the reader pick the conversion for old data.
        t.SetVersion(1);
        t.Transfer(enabled, "m_Enabled");
        // Pads after the bool, so that the floats that follow start on an aligned offset.
        t.Align();
        t.Transfer(extents, "m_Extents");
    }
};
} // namespace

// Loads an old box, then writes and reads the current layouts of all three primitive colliders.
TEST_F(ColliderTest, ShapeFieldsRoundTripAndOldBoxesLoadTheirExtents)
{
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    OldBox old;
    ReadAsStored(old, "BoxCollider", *box);
    // Extents are half sizes, so (0.5, 1, 2) must load as (1, 2, 4).
    EXPECT_EQ(box->GetSize(), Vector3f(1, 2, 4));
    box->SetCenter(Vector3f(1, 2, 3));
    // The callback gets the copy that was read. Its reader argument is unnamed because the
    // expected values do not depend on it.
    ExpectObjectRoundTrips<BoxCollider>(*box,
                                        [](BoxCollider& c, RoundTripReader)
                                        {
                                            EXPECT_EQ(c.GetSize(), Vector3f(1, 2, 4));
                                            EXPECT_EQ(c.GetCenter(), Vector3f(1, 2, 3));
                                        });
    CapsuleCollider* capsule = NewTestObject<CapsuleCollider>();
    capsule->Reset();
    capsule->SetDirection(2);
    capsule->SetHeight(3);
    ExpectObjectRoundTrips<CapsuleCollider>(*capsule,
                                            [](CapsuleCollider& c, RoundTripReader)
                                            {
                                                EXPECT_EQ(c.GetDirection(), 2);
                                                EXPECT_EQ(c.GetHeight(), 3.0f);
                                            });
    SphereCollider* sphere = NewTestObject<SphereCollider>();
    sphere->Reset();
    sphere->SetRadius(2);
    ExpectObjectRoundTrips<SphereCollider>(*sphere,
                                           [](SphereCollider& c, RoundTripReader) { EXPECT_EQ(c.GetRadius(), 2.0f); });
}

// An alias without behaviour of its own; it gives the rigid body tests their own suite name in the
// output.
typedef PhysicsTest RigidbodyTest;

// Masses are clamped to the range 1e-7 to 1e9, and the stored and the kit value have to agree. NaN
// is refused with one log entry.
TEST_F(RigidbodyTest, MassIsClampedAndANaNMassRefused)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    // The order matters at the end: the last pair leaves a mass of 3, which the NaN check below
    // expects to find unchanged.
    for (auto [in, out] :
         {std::pair{0.0f, 1e-7f}, std::pair{2e9f, 1e9f}, std::pair{-5.0f, 1e-7f}, std::pair{3.0f, 3.0f}})
    {
        body->SetMass(in);
        EXPECT_EQ(body->GetStoredMass(), out);
        EXPECT_EQ(body->GetMass(), out);
    }
    LogCapture log;
    // NaN compares false with both bounds, so comparisons against the limits do not catch it by
    // themselves.
    body->SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(body->GetStoredMass(), 3.0f);
    EXPECT_EQ(body->GetMass(), 3.0f);
    EXPECT_EQ(log.Entries().size(), 1u);
}

// Checks how velocities and force modes are translated before they reach the actor.
TEST_F(RigidbodyTest, VelocitiesAndForcesReachTheKitAsMapped)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    // A frozen axis drops its part of a new velocity: (10, 5, 0) is read back as (10, 0, 0).
    body->SetConstraints(RigidbodyConstraints::FreezePositionY);
    body->SetVelocity(Vector3f(10, 5, 0));
    EXPECT_EQ(body->GetVelocity(), Vector3f(10, 0, 0));
    body->SetConstraints(0);
    // With a mass of 2, modes that are scaled by mass can be told from those passed on unchanged.
    body->SetMass(2);
    struct Case
    {
        int mode;
        PxForceMode kit;
        float factor;
    };
    // Mass-independent modes are turned into plain ones by multiplying with the mass: an
    // acceleration of (1, 2, 3) becomes a force of (2, 4, 6), a velocity change an impulse of the
    // same size. The bare mode 3 behaves like Force.
    for (const Case& c :
         {Case{ForceMode::Acceleration, PxForceMode::eFORCE, 2},
          Case{ForceMode::VelocityChange, PxForceMode::eIMPULSE, 2}, Case{ForceMode::Impulse, PxForceMode::eIMPULSE, 1},
          Case{ForceMode::Force, PxForceMode::eFORCE, 1}, Case{3, PxForceMode::eFORCE, 1}})
    {
        body->AddForce(Vector3f(1, 2, 3), c.mode);
        PxVec3 v;
        PxForceMode mode;
        body->GetActor()->getLastForce(v, mode);
        EXPECT_EQ(mode, c.kit) << c.mode;
        EXPECT_EQ(v, PxVec3(c.factor, 2 * c.factor, 3 * c.factor)) << c.mode;
    }
    // Torque keeps its mode and vector. Scaling it by mass as above would be wrong, since angular
    // acceleration depends on the inertia tensor.
    body->AddTorque(Vector3f(1, 0, 0), ForceMode::Acceleration);
    PxVec3 t;
    PxForceMode mode;
    body->GetActor()->getLastTorque(t, mode);
    EXPECT_EQ(mode, PxForceMode::eACCELERATION);
    EXPECT_EQ(t, PxVec3(1, 0, 0));
}

// Trigger shapes add nothing to a body's mass frame. When a body has no other shapes, it falls
// back to unit inertia about its origin.
TEST_F(RigidbodyTest, TriggerOnlyBodiesGetUnitInertiaAtTheOrigin)
{
    GameObject* go = MakeTestGameObject("Body");
    Rigidbody* body = AddComponent<Rigidbody>(go);
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    box->SetCenter(Vector3f(2, 0, 0));
    go->AddComponentInternal(box);
    // The box is still solid here, so its centre is the body's centre of mass.
    EXPECT_NEAR(body->GetLocalCenterOfMass().x, 2.0f, 1e-5f);
    box->SetIsTrigger(true);
    EXPECT_EQ(body->GetLocalCenterOfMass(), Vector3f(0, 0, 0));
    EXPECT_EQ(body->GetInertiaTensor(), Vector3f(1, 1, 1));
    EXPECT_EQ(body->GetMass(), 1.0f);
}

namespace
{
// Writes a body in the version 1 layout, where rotation was frozen by one bool instead of a
// constraint mask.
struct OldBody
{
    bool freezeRotation = true;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(freezeRotation, "m_FreezeRotation");
    }
};
} // namespace

// Loads an old body, then checks that the converted constraints and some other fields survive a
// round trip.
TEST_F(RigidbodyTest, FieldsRoundTripAndOldFreezeRotationLoads)
{
    Rigidbody* body = NewTestObject<Rigidbody>();
    body->Reset();
    OldBody old;
    ReadAsStored(old, "Rigidbody", *body);
    // The old bool has to come back as the mask 112, which is 16 + 32 + 64.
    EXPECT_EQ(body->GetConstraints(), 112);
    body->SetMass(3);
    body->SetDrag(0.5f);
    body->SetCollisionDetectionMode(2);
    ExpectObjectRoundTrips<Rigidbody>(*body,
                                      [](Rigidbody& b, RoundTripReader)
                                      {
                                          EXPECT_EQ(b.GetConstraints(), 112);
                                          EXPECT_EQ(b.GetStoredMass(), 3.0f);
                                          EXPECT_EQ(b.GetDrag(), 0.5f);
                                          EXPECT_EQ(b.GetCollisionDetectionMode(), 2);
                                      });
}

// Rotations far from unit length are refused with an error; small deviations are accepted and
// normalised.
TEST_F(RigidbodyTest, RotationsMustBeUnitLength)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 3, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    LogCapture log;
    // A length of 1.02 is too far off, so the actor keeps its identity rotation.
    body->SetRotation(Quaternionf(0, 0, 0, 1.02f));
    EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(body->GetActor()->getGlobalPose().q.w, 1.0f);
    // A quarter turn about x with length 1.005, close enough to pass. Each part is about 0.7106,
    // but the actor must hold 0.70711, which shows that the length was corrected.
    const float s = 1.005f / std::sqrt(2.0f);
    body->SetRotation(Quaternionf(s, 0, 0, s));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_NEAR(body->GetActor()->getGlobalPose().q.x, 0.70710677f, 1e-5f);
}

// Bodies are sorted into lists by hierarchy depth so that parents are written back before
// children. This checks a body nested deeper than the lists reach.
TEST_F(RigidbodyTest, DeepBodiesWriteBackFromTheLastList)
{
    GameObject* root = MakeBox("Root", Vector3f(0, 100, 0), Vector3f(1, 1, 1), true);
    GameObject* parent = root;
    // Seventy links under the root, leaving parent at the deepest one.
    for (int i = 0; i < 70; ++i)
        parent = MakeTestGameObject("Link", parent);
    LogCapture log;
    Rigidbody* deep = AddComponent<Rigidbody>(parent);
    // At least once, as the warning may come up more than once while the body is set up.
    EXPECT_GE(log.Count("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    // The depth stops at the last list, 63, although the body sits 70 levels down.
    EXPECT_EQ(m_Manager->FindDepthOf(deep->GetDepthNode()), 63);
    EXPECT_EQ(m_Manager->FindDepthOf(root->QueryComponent<Rigidbody>()->GetDepthNode()), 0);
    Step(5);
    // Written back after its ancestor: it fell with gravity too.
    EXPECT_LT(deep->GetActor()->getGlobalPose().p.y, 100.0f);
    // Writing an ancestor moves the transforms below it. If the deep body were written first, its
    // transform would then be shifted by the root's fall and no longer match its actor.
    EXPECT_NEAR(parent->GetTransform()->GetPosition().y, deep->GetActor()->getGlobalPose().p.y, 1e-4f);
}

// Each step updates the velocity first and moves with the new velocity, so after n steps the drop
// is g * dt * dt * n * (n + 1) / 2. For n = 10 that is 9.81 * 0.0004 * 55 = 0.2158.
TEST_F(RigidbodyTest, ADroppedBodyFollowsTheSemiImplicitClosedForm)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 100, 0), Vector3f(1, 1, 1), true);
    // Drag would slow the fall, and the formula has no term for it.
    go->QueryComponent<Rigidbody>()->SetDrag(0);
    const double g = 9.81, dt = 0.02;
    int done = 0;
    for (int n : {1, 10, 50})
    {
        // The counts are totals, so each round adds just the difference: 1, 9 and 40 steps.
        Step(n - done);
        done = n;
        const double expected = 100.0 - g * dt * dt * n * (n + 1) / 2.0;
        EXPECT_NEAR(go->GetTransform()->GetPosition().y, expected, 1e-4) << n;
    }
}

// The ground's top is at 0.5 and the crate's half height is 0.5, so it must come to rest at y = 1.
// The 250 steps, 5 s, leave time to land, settle and fall asleep.
TEST_F(RigidbodyTest, ABoxDroppedOnAStaticBoxRestsOnItsTopAndSleeps)
{
    MakeBox("Ground", Vector3f(0, 0, 0), Vector3f(4, 1, 4), false);
    GameObject* crate = MakeBox("Crate", Vector3f(0.5f, 2, 0), Vector3f(1, 1, 1), true);
    Step(250);
    EXPECT_NEAR(crate->GetTransform()->GetPosition().y, 1.0f, 0.01f);
    EXPECT_TRUE(crate->QueryComponent<Rigidbody>()->IsSleeping());
}

// Checks that a body with interpolation shows a transform between its saved pose and its latest
// simulated pose, by the share of the step that has passed.
TEST_F(RigidbodyTest, InterpolationSitsBetweenTheSavedAndSimulatedPoses)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetInterpolation(1);
    // The node holds the saved pose. It is asserted because it is dereferenced below.
    ASSERT_NE(body->GetInterpolationNode(), nullptr);
    Step(3);
    const float saved = body->GetInterpolationNode()->position.y;
    const float simulated = KitY(go);
    // The two heights must differ, or the blend below would pass without showing anything.
    ASSERT_LT(simulated, saved);
    // The share is 0.01 / 0.02 = 0.5, so the transform belongs halfway between the two heights.
    m_Manager->InterpolateBodiesAt(0.01, 0.02f);
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, 0.5f * (saved + simulated));
    // Past a whole step t clamps to 1: the simulated pose.
    m_Manager->InterpolateBodiesAt(0.03, 0.02f);
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, simulated);
    // A teleported body is left alone until the next fixed step.
    body->SetPosition(Vector3f(0, 50, 0));
    m_Manager->InterpolateBodiesAt(0.01, 0.02f);
    EXPECT_FLOAT_EQ(go->GetTransform()->GetPosition().y, simulated);
}

// Reparenting under a body moves the shape to that body's actor and drops its static one;
// detaching reverses both.
TEST_F(ColliderTest, ReparentingMovesTheShapeBetweenBodiesAndStaticActors)
{
    GameObject* top = MakeBox("Top", Vector3f(0, 4, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = top->QueryComponent<Rigidbody>();
    GameObject* loose = MakeTestGameObject("Loose");
    loose->GetTransform()->SetPosition(Vector3f(2, 4, 0));
    BoxCollider* box = AddComponent<BoxCollider>(loose);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    // Counted while the loose box still has its own static actor, hence one fewer after it is
    // attached.
    const PxU32 statics = GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC);
    loose->GetTransform()->SetParent(top->GetTransform());
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), statics - 1);
    // The box is at world x = 2 and Top at x = 0, on the same height, which leaves a local offset
    // of 2.
    EXPECT_NEAR(box->GetShape()->getLocalPose().p.x, 2.0f, 1e-5f);
    // The body's mass frame now takes in the child's box too.
    EXPECT_NEAR(body->GetLocalCenterOfMass().x, 1.0f, 1e-4f);
    loose->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(box->GetRigidbody(), nullptr);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), statics);
}

// A centre offset ends up in different places: in the pose of a static actor, but in the shape's
// local pose when the actor belongs to a body. Bounds are checked with and without a shape.
TEST_F(ColliderTest, CentresMoveStaticActorsAndReposeChildShapes)
{
    GameObject* ground = MakeBox("Ground", Vector3f(1, 0, 0), Vector3f(1, 1, 1), false);
    BoxCollider* groundBox = ground->QueryComponent<BoxCollider>();
    groundBox->SetCenter(Vector3f(0, 2, 0));
    // Object position plus centre: (1, 0, 0) + (0, 2, 0). The actor itself moves, since it serves
    // this collider alone.
    EXPECT_EQ(groundBox->GetShape()->getActor()->getGlobalPose().p, PxVec3(1, 2, 0));
    GameObject* top = MakeBox("Top", Vector3f(0, 4, 0), Vector3f(1, 1, 1), true);
    GameObject* child = MakeTestGameObject("Child", top);
    SphereCollider* sphere = AddComponent<SphereCollider>(child);
    sphere->SetCenter(Vector3f(3, 0, 0));
    EXPECT_NEAR(sphere->GetShape()->getLocalPose().p.x, 3.0f, 1e-5f);
    // The box has volume 1 at x = 0 and the sphere about 0.52 at x = 3, so the balance point lies
    // near x = 1, well above the bound.
    EXPECT_GT(top->QueryComponent<Rigidbody>()->GetLocalCenterOfMass().x, 0.5f);
    // Bounds: the kit's for the box, direct for the sphere, the position
    // with nothing when there is no shape.
    const AABB b = groundBox->GetBounds();
    EXPECT_NEAR(b.center.y, 2.0f, 1e-5f);
    EXPECT_NEAR(b.extent.x, 0.5f, 1e-5f);
    EXPECT_NEAR(sphere->GetBounds().extent.y, 0.5f, 1e-6f);
    sphere->SetEnabled(false);
    EXPECT_EQ(sphere->GetBounds().extent, Vector3f(0, 0, 0));
    EXPECT_EQ(sphere->GetBounds().center, child->GetTransform()->GetPosition());
}

// Layer and material changes made after the shape exists must still reach it.
TEST_F(ColliderTest, LayerChangesAndMaterialsReachTheShape)
{
    GameObject* go = MakeBox("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    go->SetLayer(12);
    // The layer takes the low 8 bits of both filter words; the mask keeps any other bits out of
    // the comparison.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word0 & 0xFF, 12u);
    EXPECT_EQ(box->GetShape()->getQueryFilterData().word0 & 0xFF, 12u);
    PxMaterial* used = nullptr;
    box->GetShape()->getMaterials(&used, 1);
    EXPECT_EQ(used, GetKitDefaultMaterial());
    PhysicMaterial* material = NewTestObject<PhysicMaterial>();
    material->AfterLoad(0);
    // Materials are assigned by instance id, not by pointer.
    box->SetMaterial(material->GetInstanceID());
    box->GetShape()->getMaterials(&used, 1);
    EXPECT_EQ(used, material->GetKitMaterial());
    EXPECT_EQ(box->GetKitMaterial(), material->GetKitMaterial());
}

// Changes that could set a resting body in motion must wake it, while changes that cannot must
// leave it asleep. The end of the test checks the switch to kinematic and back.
TEST_F(RigidbodyTest, GravityConstraintsAndKinematicSwitchWakeAsTheyShould)
{
    MakeBox("Ground", Vector3f(0, 0, 0), Vector3f(4, 1, 4), false);
    // Starts 0.01 above its resting height of 1, so that it settles quickly.
    GameObject* go = MakeBox("Crate", Vector3f(0, 1.01f, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    Step(250);
    ASSERT_TRUE(body->IsSleeping());
    // A body at rest stays at rest when gravity goes away, but gravity coming back may move it, so
    // that wakes it.
    body->SetUseGravity(false);
    EXPECT_TRUE(body->IsSleeping());
    body->SetUseGravity(true);
    EXPECT_FALSE(body->IsSleeping());
    Step(250);
    ASSERT_TRUE(body->IsSleeping());
    // Freezing more axes cannot start a motion. Going from all rotation axes to X alone frees two
    // of them, so that wakes the body.
    body->SetConstraints(RigidbodyConstraints::FreezeRotation);
    EXPECT_TRUE(body->IsSleeping());
    body->SetConstraints(RigidbodyConstraints::FreezeRotationX);
    EXPECT_FALSE(body->IsSleeping());
    // A kinematic body follows its transform and ignores forces.
    body->SetIsKinematic(true);
    EXPECT_TRUE(body->GetIsKinematic());
    // The step carries the transform's new position over to the actor, the reverse of the
    // write-back for dynamic bodies.
    go->GetTransform()->SetPosition(Vector3f(0, 5, 0));
    Step();
    EXPECT_NEAR(KitY(go), 5.0f, 1e-5f);
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, 5.0f, 1e-5f);
    body->AddForce(Vector3f(0, 100, 0), ForceMode::Impulse);
    Step();
    EXPECT_NEAR(KitY(go), 5.0f, 1e-5f);
    // Dynamic again, the body has to fall from where it was held.
    body->SetIsKinematic(false);
    Step(10);
    EXPECT_LT(KitY(go), 5.0f);
}

// In this mode the transform runs ahead of the last simulated pose by velocity times elapsed time,
// and the rotation stays as simulated.
TEST_F(RigidbodyTest, ExtrapolationMovesAlongTheVelocityWithoutSpin)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetInterpolation(2);
    // Without gravity the velocity stays along x, so the expected offset is simply 2 * 0.01 =
    // 0.02.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(2, 0, 0));
    Step();
    const PxTransform pose = body->GetActor()->getGlobalPose();
    m_Manager->InterpolateBodiesAt(0.01, 0.02f);
    EXPECT_NEAR(go->GetTransform()->GetPosition().x, pose.p.x + 0.02f, 1e-5f);
    EXPECT_NEAR(go->GetTransform()->GetRotation().w, pose.q.w, 1e-6f);
    // Bodies without interpolation are left alone.
    body->SetInterpolation(0);
    EXPECT_EQ(body->GetInterpolationNode(), nullptr);
}

// Scene flags are fixed when a scene is made, so a changed setting waits for a new scene, and one
// is made only when the current scene holds no actors.
TEST_F(RigidbodyTest, AnEmptySceneIsRecreatedWithTheLatestFlagsAndMaterials)
{
    PhysicMaterial* material = NewTestObject<PhysicMaterial>();
    material->AfterLoad(0);
    m_Manager->SetEnablePCM(false);
    m_Manager->SetEnableAdaptiveForce(true);
    // Only scenes made after the change see it.
    EXPECT_EQ(GetPhysicsScene()->getFlags(), PxU32(4 | 512));
    GameObject* go = MakeBox("Box", Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    PxScene* before = GetPhysicsScene();
    m_Manager->RecreateSceneIfEmpty();
    // The static box keeps the scene in use, so replacing it now would drop a live actor.
    EXPECT_EQ(GetPhysicsScene(), before); // not empty
    DestroyTestHierarchy(*go);
    m_Manager->RecreateSceneIfEmpty();
    EXPECT_EQ(GetPhysicsScene()->getFlags(), PxU32(4 | 16));
    // The new scene must be given the manager as its event callback again, or contact and trigger
    // events would not arrive.
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(0), m_Manager);
    EXPECT_NE(material->GetKitMaterial(), nullptr);
}

// A component that handles the velocity message must be called with the new velocity at each
// write-back, here once per step.
TEST_F(RigidbodyTest, VelocityListenersHearEachWriteBack)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true);
    CollisionListener* listener = NewTestObject<CollisionListener>();
    // Set before the listener is attached, so that the object's supported messages include this
    // bit, as checked below.
    listener->mask = 32;
    go->AddComponentInternal(listener);
    EXPECT_NE(go->GetSupportedMessages() & 32u, 0u);
    Step(2);
    ASSERT_EQ(listener->velocities.size(), 2u);
    // The second call comes after two steps of 0.02 s: -9.81 * 0.04 = -0.3924.
    EXPECT_NEAR(listener->velocities[1].y, -9.81f * 0.04f, 1e-4f);
}

// Deactivating an object takes its body out of the scene and releases the shapes of the body and
// its children; activating restores the same arrangement.
TEST_F(RigidbodyTest, DeactivationTakesTheBodyOutOfTheSceneAndActivationBringsItBack)
{
    GameObject* go = MakeBox("Body", Vector3f(0, 10, 0), Vector3f(1, 1, 1), true);
    GameObject* child = MakeTestGameObject("Child", go);
    SphereCollider* sphere = AddComponent<SphereCollider>(child);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    // The body's own box and the child's sphere share one actor.
    ASSERT_EQ(body->GetActor()->getNbShapes(), 2u);
    go->Deactivate();
    EXPECT_FALSE(body->IsInScene());
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape(), nullptr);
    // Both type flags are passed, so this counts static and dynamic actors together.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC | PxActorTypeFlag::eRIGID_STATIC), 0u);
    go->Activate();
    EXPECT_TRUE(body->IsInScene());
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetRigidbody(), body);
    EXPECT_EQ(sphere->GetRigidbody(), body);
    EXPECT_EQ(body->GetActor()->getNbShapes(), 2u);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC), 1u);
    // Catches a collider that was activated before its body was found and made itself a static
    // actor instead.
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 0u);
}

// Colliders without a game object have no transform or shape, so sizes come from their own fields
// with no scale, and bounds have no extent.
TEST_F(ColliderTest, DetachedCollidersAnswerWithTheirOwnValues)
{
    SphereCollider* sphere = NewTestObject<SphereCollider>();
    sphere->Reset();
    sphere->SetRadius(-2);
    // The sign of the radius is dropped when the world radius is asked for.
    EXPECT_EQ(sphere->GetWorldRadius(), 2.0f);
    EXPECT_EQ(sphere->GetBounds().extent, Vector3f(0, 0, 0));
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    box->SetSize(Vector3f(2, -4, 6));
    EXPECT_EQ(box->GetWorldHalfExtents(), Vector3f(1, 2, 3));
    EXPECT_FALSE(box->IsNegativeScaleReportQueued()); // no shape, no report
    // Loading a collider that has no game object must not try to build a shape.
    box->AfterLoad(0);
    EXPECT_EQ(box->GetShape(), nullptr);
}

// A size with NaN must fail cleanly: no shape, one log entry, and no static actor left in the
// scene.
TEST_F(ColliderTest, AnInvalidSizeLeavesTheColliderWithoutAShape)
{
    GameObject* go = MakeTestGameObject("Box");
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    // Set before attaching, so the very first attempt to build the shape meets the bad value.
    box->SetSize(Vector3f(std::numeric_limits<float>::quiet_NaN(), 1, 1));
    LogCapture log;
    go->AddComponentInternal(box);
    EXPECT_EQ(box->GetShape(), nullptr);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(GetPhysicsScene()->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 0u);
    // A valid size later builds it.
    box->SetSize(Vector3f(1, 1, 1));
    // Toggling the collider runs the shape creation again, now with a valid size.
    box->SetEnabled(false);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}
