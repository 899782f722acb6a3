// Scene queries, the ray-cast interface and constant forces against the
// closed forms of simple shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// Small scenes of boxes and spheres are built by hand, and what casts, overlaps, batched sweeps
// and constant forces give back is compared with numbers worked out on paper. The fixture's
// builders place an object first and attach its collider last, so a query can follow at once
// without a simulation step. Hit turns a ray cast into a collider or nullptr, which lets a filter
// case fit on one line. The constant force tests reuse the same builders and also need the fixed
// behaviour manager.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTol = 1e-4f;

// Each axis is checked by itself, so a failure shows which one is off. A NaN component fails too,
// since no comparison with NaN holds.
void ExpectNear(const Vector3f& a, const Vector3f& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, kTol) << what;
    EXPECT_NEAR(a.y, b.y, kTol) << what;
    EXPECT_NEAR(a.z, b.z, kTol) << what;
}

class SceneQueryTest : public PhysicsTest
{
protected:
    // Reset runs before the attach, so the game object takes on a component that is already reset.
    // Callers may change fields on the returned pointer afterwards.
    template <class T> T* Add(GameObject* go)
    {
        T* c = NewTestObject<T>();
        c->Reset();
        go->AddComponentInternal(c);
        return c;
    }
    // The position is a world position even with a parent, and the size is the full edge length: a
    // unit box at the origin has its top at y 0.5.
    GameObject* Box(const char* name, const Vector3f& at, const Vector3f& size = Vector3f(1, 1, 1), int layer = 0,
                    bool trigger = false, bool dynamic = false, GameObject* parent = nullptr)
    {
        GameObject* go = MakeTestGameObject(name, parent);
        go->SetLayer(layer);
        go->GetTransform()->SetPosition(at);
        // The body goes on before the collider, so the collider finds it on the same object when
        // it attaches.
        if (dynamic)
            Add<Rigidbody>(go);
        BoxCollider* box = NewTestObject<BoxCollider>();
        box->Reset();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        go->AddComponentInternal(box);
        return go;
    }
    GameObject* Sphere(const char* name, const Vector3f& at, float radius)
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(at);
        SphereCollider* s = NewTestObject<SphereCollider>();
        s->Reset();
        s->SetRadius(radius);
        go->AddComponentInternal(s);
        return go;
    }
    // The defaults ask for an unlimited ray on the default layers, with the manager's global
    // switch deciding about triggers.
    Collider* Hit(const Vector3f& origin, const Vector3f& dir, int32_t mask = kDefaultRaycastLayers,
                  int triggers = kQueryTriggerUseGlobal, float distance = kInf)
    {
        RaycastHit hit;
        // The hit record is read only when the cast succeeded; a miss becomes nullptr and never a
        // stale collider.
        return PhysicsQuery::Raycast(origin, dir, hit, mask, triggers, distance) ? hit.m_Collider : nullptr;
    }
};

// The query names the base type, so it finds a box and a sphere collider alike.
Collider* ColliderOf(GameObject* go)
{
    return go->QueryComponent<Collider>();
}
} // namespace

TEST_F(SceneQueryTest, RaysMeetBoxesAndSpheresAtTheirClosedForms)
{
    GameObject* box = Box("Box", Vector3f(0, 0, 0));
    RaycastHit hit;
    // From y 5 down to the top face at 0.5 the ray travels 4.5. The mask -5 has every bit set
    // except bit 2, so layer 2 is left out.
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(0, 5, 0), Vector3f(0, -1, 0), hit, -5, 0, kInf));
    ExpectNear(hit.m_Point, Vector3f(0, 0.5f, 0), "box point");
    ExpectNear(hit.m_Normal, Vector3f(0, 1, 0), "box normal");
    EXPECT_NEAR(hit.m_Distance, 4.5f, kTol);
    EXPECT_EQ(hit.m_FaceIndex, -1);
    EXPECT_EQ(hit.m_Collider, ColliderOf(box));
    EXPECT_TRUE(PhysicsQuery::RaycastTest(Vector3f(0, 5, 0), Vector3f(0, -1, 0), -5, 0, kInf));
    // The limit of 4.4 ends the ray 0.1 above the top face.
    EXPECT_FALSE(PhysicsQuery::RaycastTest(Vector3f(0, 5, 0), Vector3f(0, -1, 0), -5, 0, 4.4f));

    float y = 10;
    for (float r : {0.25f, 1.0f, 3.5f})
    {
        // Rows at y 20, 30 and 40 keep the spheres apart: even radius 3.5 does not reach the next
        // ray. The ray starts 10 before the centre and enters at x 20 - r, so the distances are
        // 9.75, 9 and 6.5.
        y += 10;
        const Vector3f c(20, y, -2);
        Sphere("Sphere", c, r);
        RaycastHit sh;
        ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(10, y, -2), Vector3f(1, 0, 0), sh, -5, 0, kInf)) << r;
        ExpectNear(sh.m_Point, c - Vector3f(r, 0, 0), "sphere point");
        ExpectNear(sh.m_Normal, Vector3f(-1, 0, 0), "sphere normal");
        EXPECT_NEAR(sh.m_Distance, 10 - r, kTol);
        EXPECT_EQ(sh.m_FaceIndex, -1);
    }
}

TEST_F(SceneQueryTest, FiltersDecideWhatARayMeets)
{
    GameObject* inside = Box("Inside", Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    GameObject* behind = Box("Behind", Vector3f(5, 0, 0));
    // The three filtered boxes stand 10 apart in height. Their rays start 2 above the centre and
    // end after 1.9 or 3 units, so none can reach the box below and blur the result.
    GameObject* trigger = Box("Trigger", Vector3f(0, 10, 0), Vector3f(1, 1, 1), 0, true);
    GameObject* ignored = Box("Layer2", Vector3f(0, 20, 0), Vector3f(1, 1, 1), 2);
    GameObject* ghost = Box("Ghost", Vector3f(0, 30, 0), Vector3f(1, 1, 1), 0, false, true);
    ghost->QueryComponent<Rigidbody>()->SetDetectCollisions(false);

    // Starting inside skips that collider and finds the one behind.
    EXPECT_EQ(Hit(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), ColliderOf(behind));
    (void)inside;

    const Vector3f above(0, 12, 0), down(0, -1, 0);
    // Mode 0 follows the global switch, 1 leaves triggers out though the switch is on, and 2 meets
    // them though it is off.
    struct TriggerCase
    {
        bool global;
        int mode;
        bool hits;
    };
    for (const TriggerCase& t : {TriggerCase{true, 0, true}, TriggerCase{false, 0, false}, TriggerCase{false, 2, true},
                                 TriggerCase{true, 1, false}})
    {
        m_Manager->SetQueriesHitTriggers(t.global);
        // The ray runs from y 12 to 10.1 and the trigger's top is at 10.5, so the distance never
        // decides. Both sides of the comparison are booleans: a case that expects no hit passes on
        // any result other than this trigger.
        EXPECT_EQ(Hit(above, down, -5, t.mode, 1.9f) == ColliderOf(trigger), t.hits) << t.global << " " << t.mode;
    }

    // The same ray with three masks: -5 lacks bit 2, 1 << 2 holds nothing else, and 0 selects no
    // layer.
    EXPECT_EQ(Hit(Vector3f(0, 22, 0), down, -5, 0, 3), nullptr);
    EXPECT_EQ(Hit(Vector3f(0, 22, 0), down, 1 << 2, 0, 3), ColliderOf(ignored));
    EXPECT_EQ(Hit(Vector3f(0, 22, 0), down, 0, 0, 3), nullptr);
    // The mask -1 takes in every layer, so only the body's switched off collision detection can
    // hide the box. Turning it on again makes the same ray hit.
    EXPECT_EQ(Hit(Vector3f(0, 32, 0), down, -1, 0, 3), nullptr);
    ghost->QueryComponent<Rigidbody>()->SetDetectCollisions(true);
    EXPECT_EQ(Hit(Vector3f(0, 32, 0), down, -1, 0, 3), ColliderOf(ghost));

    // Degenerate rays give nothing; an unlimited one still hits far away.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A ray from here along +x would meet the first box at x -1, so the empty result comes from
    // the direction alone.
    EXPECT_EQ(Hit(Vector3f(-5, 0, 0), Vector3f(0, 0, 0)), nullptr);
    EXPECT_EQ(Hit(Vector3f(-5, 0, 0), Vector3f(nan, 0, 0)), nullptr);
    EXPECT_EQ(PhysicsQuery::RaycastAll(Vector3f(-5, 0, 0), Vector3f(nan, 0, 0), -1, 0, kInf).size(), 0u);
    // Near 1e6 neighbouring floats are 0.0625 apart, so a unit box still has a front face distinct
    // from its centre.
    GameObject* far = Box("Far", Vector3f(0, 0, 1e6f));
    EXPECT_EQ(Hit(Vector3f(0, 0, 100), Vector3f(0, 0, 1), -1, 0, kInf), ColliderOf(far));
}

TEST(QueryDirection, ShortNaNAndInfiniteDirectionsCastNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Vector3f direction;
        bool casts;
    };
    // The limit lies between the lengths 1e-5, refused, and 2e-5, accepted. An infinite length has
    // to be refused as well, because dividing infinity by itself gives NaN.
    for (const Case& c :
         {Case{Vector3f(0, 0, 0), false}, Case{Vector3f(1e-5f, 0, 0), false}, Case{Vector3f(nan, 0, 0), false},
          Case{Vector3f(kInf, 0, 0), false}, Case{Vector3f(2e-5f, 0, 0), true}, Case{Vector3f(0, 3, 4), true}})
    {
        // The odd start value shows that a refused direction leaves the output untouched; callers
        // must look at the return value before they use it.
        Vector3f unit(9, 9, 9);
        EXPECT_EQ(PhysicsQuery::NormalizeQueryDirection(c.direction, unit), c.casts) << c.direction.x;
        if (c.casts)
            EXPECT_NEAR(Magnitude(unit), 1.0f, 1e-6f);
        else
            EXPECT_EQ(unit, Vector3f(9, 9, 9));
    }
}

TEST_F(SceneQueryTest, RaycastAllReturnsEveryHitInTheKitsOrder)
{
    // Added far to near: the kit reports in its own order, not by distance.
    std::vector<Collider*> added;
    // The boxes stand at x 9, 3 and 6 in the order they are added, so an order by distance would
    // fail the loop below.
    for (int i : {3, 1, 2})
        added.push_back(ColliderOf(Box("Row", Vector3f(float(i) * 3, 0, 0))));
    const dynamic_array<RaycastHit>& three =
        PhysicsQuery::RaycastAll(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), -1, 0, kInf);
    ASSERT_EQ(three.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(three[i].m_Collider, added[i]) << i;
    // Index 1 is the box at x 3: its near face is at 2.5 and the ray starts at -1, which makes
    // 3.5.
    EXPECT_NEAR(three[1].m_Distance, 3 - 0.5f + 1, kTol);

    // Adds 197 boxes to the three already there, which makes 200.
    for (int i = 4; i < 200 + 1; ++i)
        Box("Row", Vector3f(float(i) * 3, 0, 0));
    // More than a touch buffer's 128: all of them.
    EXPECT_EQ(PhysicsQuery::RaycastAll(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), -1, 0, kInf).size(), 200u);

    // The interface appends without clearing.
    PhysXRaycast raycast;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    // A placeholder that has to survive the call. The ray then ends at x 9, past the near face at
    // 8.5 of the third box and short of the fourth at 11.5, so three hits follow it.
    hits.push_back(RaycastHit());
    raycast.RaycastAll(Ray{Vector3f(-1, 0, 0), Vector3f(1, 0, 0)}, -1, 0, hits, 10);
    EXPECT_EQ(hits.size(), 1u + 3u);
}

TEST_F(SceneQueryTest, CapsuleAndSphereCasts)
{
    GameObject* wall = Box("Wall", Vector3f(10, 0, 0), Vector3f(1, 4, 4));
    RaycastHit hit;
    // A sphere cast: both ends at the origin.
    ASSERT_TRUE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(1, 0, 0), hit, kInf, -5, 0));
    EXPECT_EQ(hit.m_Collider, ColliderOf(wall));
    // The wall's near face is at 9.5 and the sphere touches it one radius early. The distance is
    // how far the centre travels, 9, while the point lies on the wall.
    EXPECT_NEAR(hit.m_Distance, 9.5f - 0.5f, kTol);
    ExpectNear(hit.m_Point, Vector3f(9.5f, 0, 0), "sphere cast point");
    ExpectNear(hit.m_Normal, Vector3f(-1, 0, 0), "sphere cast normal");
    EXPECT_EQ(hit.m_UV[0], 0.0f);
    EXPECT_EQ(hit.m_UV[1], 0.0f);
    EXPECT_EQ(hit.m_FaceIndex, -1);

    // A capsule standing up, cast sideways: its side meets the wall.
    RaycastHit cap;
    // With its caps the capsule reaches from y -1.5 to 1.5, inside the wall's -2 to 2, so the
    // contact lies along the straight side.
    ASSERT_TRUE(
        PhysicsQuery::CapsuleCast(Vector3f(0, -1, 0), Vector3f(0, 1, 0), 0.5f, Vector3f(1, 0, 0), cap, 100, -5, 0));
    EXPECT_NEAR(cap.m_Distance, 9.0f, 1e-3f);
    ExpectNear(cap.m_Normal, Vector3f(-1, 0, 0), "capsule normal");

    // Unusable distances ask nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(1, 0, 0), hit, -1, -5, 0));
    EXPECT_FALSE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(1, 0, 0), hit, nan, -5, 0));
    // This distance is usable but too short: contact comes at 9.0.
    EXPECT_FALSE(
        PhysicsQuery::CapsuleCast(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.5f, Vector3f(1, 0, 0), hit, 8.9f, -5, 0));
}

TEST_F(SceneQueryTest, HitGameObjectsAndOverlaps)
{
    GameObject* body = Box("Body", Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0, false, true);
    GameObject* child = Box("Child", Vector3f(0, 3, 0), Vector3f(1, 1, 1), 0, false, false, body);
    GameObject* lone = Box("Lone", Vector3f(0, -5, 0));
    PhysXRaycast raycast;
    RaycastHit hit;
    ASSERT_TRUE(raycast.Raycast(Ray{Vector3f(0, 10, 0), Vector3f(0, -1, 0)}, -5, 0, hit, kInf));
    EXPECT_EQ(hit.m_Collider, ColliderOf(child));
    // The child has no body of its own, so the hit is credited to the object that carries the
    // rigid body. Without any body it is the collider's own object, and an empty hit gives
    // nullptr.
    EXPECT_EQ(raycast.GetHitGameObject(hit), body);
    ASSERT_TRUE(raycast.Raycast(Ray{Vector3f(0, -10, 0), Vector3f(0, 1, 0)}, -5, 0, hit, kInf));
    EXPECT_EQ(raycast.GetHitGameObject(hit), lone);
    EXPECT_EQ(raycast.GetHitGameObject(RaycastHit()), nullptr);

    // Keeps the colliders in the order reported and never clears itself, so it must be emptied
    // between queries.
    struct Gather : OverlapCollector
    {
        std::vector<Collider*> seen;
        void Collect(Collider& c, const PxOverlapHit&) override { seen.push_back(&c); }
    } collector;
    PhysicsQuery::OverlapBox(Vector3f(0, -4.6f, 0), Vector3f(0.3f, 0.3f, 0.3f), Quaternionf::identity(), -1, 0,
                             collector);
    ASSERT_EQ(collector.seen.size(), 1u);
    EXPECT_EQ(collector.seen[0], ColliderOf(lone));
    collector.seen.clear();
    // The second argument holds half extents: 1.5 ± 1.2 spans y 0.3 to 2.7 and so touches the
    // body's top at 0.5 and the child's bottom at 2.5. Taken as full sizes it would span 0.9 to
    // 2.1 and touch neither.
    PhysicsQuery::OverlapBox(Vector3f(0, 1.5f, 0), Vector3f(0.2f, 1.2f, 0.2f), Quaternionf::identity(), -1, 0,
                             collector);
    EXPECT_EQ(collector.seen.size(), 2u);
}

namespace
{
// Fills the four lanes with one segment, each lane shifted 10 further along x, and numbers them by
// position. A test switches a lane off by setting its id to -1.
SweepSegmentPacket Packet(const Vector3f& start, const Vector3f& end, float radius)
{
    SweepSegmentPacket p{};
    for (int lane = 0; lane < 4; ++lane)
    {
        p.laneId[lane] = lane;
        p.startX[lane] = start.x + float(lane) * 10;
        p.startY[lane] = start.y;
        p.startZ[lane] = start.z;
        p.endX[lane] = end.x + float(lane) * 10;
        p.endY[lane] = end.y;
        p.endZ[lane] = end.z;
        p.radius[lane] = radius;
    }
    return p;
}
} // namespace

TEST_F(SceneQueryTest, BatchedSphereSweepsGiveAContactPerHittingLane)
{
    // A floor under lanes 0 and 1 only.
    GameObject* floor = Box("Floor", Vector3f(5, 0, 0), Vector3f(16, 1, 4));
    PhysXRaycast raycast;
    SweepSegmentPacket p = Packet(Vector3f(0, 3, 0), Vector3f(0, -3, 0), 0.25f);
    p.laneId[1] = -1;
    dynamic_array<SphereSweepContact> contacts(kMemTempAlloc);
    raycast.BatchedSphereSweep(&p, 4, contacts, -1, true, 16, 0, false);
    ASSERT_EQ(contacts.size(), 1u);
    const SphereSweepContact& c = contacts[0];
    EXPECT_EQ(c.laneId, 0);
    ExpectNear(c.normal, Vector3f(0, 1, 0), "normal");
    ExpectNear(c.direction, Vector3f(0, -1, 0), "direction");
    // Centre = hit + normal x (radius + 1e-6).
    ExpectNear(c.sphereCentre, Vector3f(0, 0.5f + 0.25f + 1e-6f, 0), "centre");
    EXPECT_EQ(c.colliderInstanceID, ColliderOf(floor)->GetInstanceID());
    // A collider without a rigid body reports its own id as the body's.
    EXPECT_EQ(c.bodyInstanceID, ColliderOf(floor)->GetInstanceID());

    // An initial overlap, accepted: the normal points from the hit to the start.
    contacts.clear();
    // The centre starts at 0.6, above the floor's top at 0.5, but the radius of 0.25 already
    // reaches down to 0.35. The nearest floor point is therefore straight below and the normal
    // points up.
    SweepSegmentPacket inside = Packet(Vector3f(0, 0.6f, 0), Vector3f(0, 0.4f, 0), 0.25f);
    // Lane 1 would start in the same floor at x 10 and add a second contact.
    inside.laneId[1] = inside.laneId[2] = inside.laneId[3] = -1;
    raycast.BatchedSphereSweep(&inside, 4, contacts, -1, true, 16, 0, true);
    ASSERT_EQ(contacts.size(), 1u);
    ExpectNear(contacts[0].normal, Vector3f(0, 1, 0), "overlap normal");
    contacts.clear();
    // The same overlap with 0 in place of 16 yields no contact.
    raycast.BatchedSphereSweep(&inside, 4, contacts, -1, true, 0, 0, true);
    EXPECT_EQ(contacts.size(), 0u);
    raycast.BatchedSphereSweep(&p, 4, contacts, 0, true, 16, 0, false);
    EXPECT_EQ(contacts.size(), 0u);
}

TEST_F(SceneQueryTest, BatchedSweepTestsFlagEachLane)
{
    // The target is a trigger, and the sweep flags it all the same. Only colliders in the list
    // passed along are tested.
    GameObject* target = Box("Target", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 0, true);
    Collider* list[] = {ColliderOf(target)};
    PhysXRaycast raycast;
    SweepTestPacket packets[2];
    packets[0].segments = Packet(Vector3f(-5, 0, 0), Vector3f(5, 0, 0), 0.1f);
    packets[1].segments = Packet(Vector3f(100, 100, 100), Vector3f(101, 100, 100), 0.1f);
    // The 7 is neither result, so a lane that was tested and missed, 0, can be told from one that
    // was never written.
    for (SweepTestPacket& p : packets)
        for (int& r : p.result)
            r = 7;
    raycast.BatchedSweepTest(packets, 2, list, 1);
    // Lane 0 crosses the box; lane 1 is shifted 10 along x and its segment
    // from 5 to 15 misses it; the far packet is left alone.
    EXPECT_EQ(packets[0].result[0], 1);
    EXPECT_EQ(packets[0].result[1], 0);
    EXPECT_EQ(packets[0].result[2], 0);
    EXPECT_EQ(packets[1].result[0], 7);
    EXPECT_EQ(packets[1].result[3], 7);
}

class ConstantForceTest : public SceneQueryTest
{
protected:
    void SetUp() override
    {
        SceneQueryTest::SetUp();
        // A skip in SetUp keeps the test body from running, and one of the tests calls through
        // this pointer without a check.
        if (GetFixedBehaviourManager() == nullptr)
            GTEST_SKIP() << "no behaviour managers";
    }
};

TEST_F(ConstantForceTest, RelativeForcesTurnWithTheBodyAndZeroPushesNothing)
{
    GameObject* go = Box("Body", Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0, false, true);
    go->GetTransform()->SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    body->SetUseGravity(false);
    ConstantForce* force = Add<ConstantForce>(go);
    // The quarter turn about y carries the body's +z onto world +x, so the relative (0, 0, 10)
    // must arrive as (10, 0, 0).
    force->m_RelativeForce = Vector3f(0, 0, 10);
    force->FixedUpdate();
    PxVec3 v, t;
    PxForceMode mode, tmode;
    // The kit's record is read before Step, so it shows what FixedUpdate itself passed on.
    body->GetActor()->getLastForce(v, mode);
    body->GetActor()->getLastTorque(t, tmode);
    EXPECT_NEAR(v.x, 10, kTol);
    EXPECT_NEAR(v.z, 0, kTol);
    EXPECT_EQ(mode, PxForceMode::eFORCE);
    EXPECT_EQ(t, PxVec3(0, 0, 0));
    Step();
    EXPECT_GT(body->GetVelocity().x, 0.0f);

    // All zero: nothing reaches the kit and a sleeping body sleeps on.
    GameObject* still = Box("Still", Vector3f(10, 0, 0), Vector3f(1, 1, 1), 0, false, true);
    Rigidbody* stillBody = still->QueryComponent<Rigidbody>();
    // In the kit a force wakes a sleeping body by default, so staying asleep shows that not even a
    // zero force was added.
    stillBody->GetActor()->putToSleep();
    Add<ConstantForce>(still)->FixedUpdate();
    PxVec3 none;
    stillBody->GetActor()->getLastForce(none, mode);
    EXPECT_EQ(none, PxVec3(0, 0, 0));
    EXPECT_TRUE(stillBody->IsSleeping());
}

TEST_F(ConstantForceTest, WithoutABodyItComplainsOncePerStepAndNotWhenDisabled)
{
    GameObject* go = Box("NoBody", Vector3f(0, 0, 0));
    ConstantForce* force = Add<ConstantForce>(go);
    go->Activate();
    force->AfterLoad(0);
    // The text is compared with the log as it stands, spelling included.
    const char kMessage[] = "ConstantForce requires a Rigidbody component, but non is present.";
    LogCapture log;
    for (int step = 0; step < 3; ++step)
        GetFixedBehaviourManager()->Update();
    EXPECT_EQ(log.Count(kMessage), 3u);
    force->SetEnabled(false);
    // Cleared after the component is disabled, so only the next update is counted.
    log.Clear();
    GetFixedBehaviourManager()->Update();
    EXPECT_EQ(log.Count(kMessage), 0u);
}

// A widget's collider: a flat box (no depth) under the toolkit root's scale,
// which makes one screen pixel 2/1334 units. A ray along the view meets it
// half a pixel inside each edge and misses it one pixel outside.
TEST_F(SceneQueryTest, AFlatWidgetBoxUnderTheRootScaleEndsAtItsPixelEdge)
{
    const float unit = 2.0f / 1334.0f;
    GameObject* root = MakeTestGameObject("UI Root");
    root->GetTransform()->SetLocalScale(Vector3f(unit, unit, unit));
    GameObject* widget = Box("SwatchA", Vector3f(0, 0, 0), Vector3f(120, 120, 0), 0, false, false, root);
    // The local position is in pixels, as the root's scale turns it into units. It replaces the
    // world position that Box set.
    widget->GetTransform()->SetLocalPosition(Vector3f(-275, -113, 0));
    // The half size is 60 pixels, so the edges lie at x -335 and -215 and at y -173 and -53. For
    // example -215.5 is half a pixel inside and -214 one pixel outside.
    const struct
    {
        float x, y;
        bool hits;
    } cases[] = {{-275, -113, true},     {-215.5f, -113, true},  {-334.5f, -113, true}, {-275, -53.5f, true},
                 {-275, -172.5f, true},  {-214, -113, false},    {-336, -113, false},   {-275, -52, false},
                 {-275, -174, false}};
    for (const auto& c : cases)
    {
        Collider* hit = Hit(Vector3f(c.x * unit, c.y * unit, -10), Vector3f(0, 0, 1));
        EXPECT_EQ(hit == ColliderOf(widget), c.hits) << c.x << ", " << c.y;
    }
}
