// The scene queries' broad phase over static actors must give exactly what
// a test of every shape in actor order gives: the same closest hit (the
// first of equals), the same touches in the same order, after every kind
// of change to the scene.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/physics/PxPhysicsKit.h"

using namespace physx;

namespace
{
class Allocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

class Errors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode, const char*, const char*, int) override {}
};

// Calls each shape a touch at both filter stages, so a ray reports everything it meets instead of
// only the closest blocking hit.
class TouchFilter : public PxQueryFilterCallback
{
public:
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        return PxQueryHitType::eTOUCH;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }
};

// Gathers touched shapes in the order they arrive. The buffer holds 8, so a ray with more touches
// hands them over in several calls, and returning true asks for the rest.
class Collect : public PxHitCallback<PxRaycastHit>
{
public:
    Collect() : PxHitCallback<PxRaycastHit>(storage, 8) {}
    bool processTouches(const PxRaycastHit* hits, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
            shapes.push_back(hits[i].shape);
        return true;
    }
    PxRaycastHit storage[8];
    std::vector<const PxShape*> shapes;
};

struct Shape
{
    PxShape* shape;
    PxGeometryHolder geometry;
};
struct Actor
{
    PxRigidActor* actor;
    std::vector<Shape> shapes;
};

// The actors vector mirrors the scene: same actors, same order. The reference answers depend on
// that, so Add and Remove change both together.
class BroadPhase : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0);
        scene = physics->createScene(PxSceneDesc(physics->getTolerancesScale()));
    }
    void TearDown() override
    {
        scene->release();
        physics->release();
        foundation->release();
    }
    // The returned reference points into the actors vector, so do not use it after another Add or
    // Remove. Dynamic bodies are made kinematic before they join the scene.
    Actor& Add(bool dynamic, const PxTransform& pose, const PxGeometry& g, const PxTransform& local = PxTransform())
    {
        PxRigidActor* a = dynamic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(pose))
                                  : static_cast<PxRigidActor*>(physics->createRigidStatic(pose));
        if (dynamic)
            static_cast<PxRigidDynamic*>(a)->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        actors.push_back(Actor{a, {}});
        AddShape(actors.back(), g, local);
        scene->addActor(*a);
        return actors.back();
    }
    void AddShape(Actor& a, const PxGeometry& g, const PxTransform& local)
    {
        PxShape* s = a.actor->createShape(g, *material, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
        s->setLocalPose(local);
        PxGeometryHolder h;
        h.storeAny(g);
        a.shapes.push_back(Shape{s, h});
    }
    void Remove(size_t i)
    {
        actors[i].actor->release();
        // Erasing keeps the order of the rest; swapping in the last actor would change which of
        // two equal hits comes first.
        actors.erase(actors.begin() + long(i));
    }

    // Every shape in actor order: the first of the nearest, and all hits.
    const PxShape* Nearest(const PxVec3& o, const PxVec3& d, float limit, float& distance) const
    {
        // The strict comparison below keeps the earlier of two equal hits. On a miss the result is
        // null and distance is left as the caller set it.
        const PxShape* best = nullptr;
        for (const Actor& a : actors)
            for (const Shape& s : a.shapes)
            {
                PxRaycastHit hit;
                if (PxGeometryQuery::raycast(o, d, s.geometry.any(), a.actor->getGlobalPose() * s.shape->getLocalPose(),
                                             limit, hit) &&
                    (best == nullptr || hit.distance < distance))
                {
                    best = s.shape;
                    distance = hit.distance;
                }
            }
        return best;
    }
    std::vector<const PxShape*> All(const PxVec3& o, const PxVec3& d, float limit) const
    {
        // Hits are listed by actor and then by shape, not by distance, and the scene's touches
        // must come in that order.
        std::vector<const PxShape*> out;
        for (const Actor& a : actors)
            for (const Shape& s : a.shapes)
            {
                PxRaycastHit hit;
                if (PxGeometryQuery::raycast(o, d, s.geometry.any(), a.actor->getGlobalPose() * s.shape->getLocalPose(),
                                             limit, hit))
                    out.push_back(s.shape);
            }
        return out;
    }

    // Each ray twice: the first query after a change may not use the tree.
    void ExpectRaysAgree(const char* stage)
    {
        TouchFilter touch;
        // The callback is consulted only where the two filter flags ask for it; it is what turns
        // the hits into touches.
        const PxQueryFilterData touchData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC |
                                                              PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 150; ++i)
            {
                // Origins form a 15 by 10 grid above the field, x from -2 to 16.2 and z from -3 to
                // 12.3, aimed down with slight tilts that vary with i.
                const PxVec3 o(float(i % 15) * 1.3f - 2, 6.0f + float(i % 3), float(i / 15) * 1.7f - 3);
                PxVec3 d(0.05f * float(i % 7) - 0.15f, -1, 0.04f * float(i % 5) - 0.1f);
                d = d * (1.0f / d.magnitude());
                // Every fourth ray has the largest finite float as its limit. The others get 40,
                // which from a height of 6 to 8 still passes right through the field.
                const float limit = i % 4 == 0 ? 3.4028235e38f : 40.0f;
                float expected = 0;
                const PxShape* want = Nearest(o, d, limit, expected);
                PxRaycastBuffer got;
                scene->raycast(o, d, limit, got);
                // A fatal failure here leaves only this helper; the test body goes on to its next
                // stage.
                ASSERT_EQ(got.hasBlock ? got.block.shape : nullptr, want) << stage << " ray " << i;
                if (want != nullptr)
                {
                    // Compared exactly, not within a tolerance: the scene must arrive at the same
                    // float as PxGeometryQuery does on its own.
                    EXPECT_EQ(got.block.distance, expected) << stage << " ray " << i;
                }
                Collect all;
                scene->raycast(o, d, limit, all, 15, touchData, &touch);
                EXPECT_EQ(all.shapes, All(o, d, limit)) << stage << " ray " << i;
            }
    }

    Allocator allocator;
    Errors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    std::vector<Actor> actors;
};
} // namespace

TEST_F(BroadPhase, QueriesMatchATestOfEveryShapeThroughChanges)
{
    // A field of statics with equal twins (the first must win ties), a few
    // kinematic bodies, and one static whose shape sits away from its origin.
    for (int i = 0; i < 120; ++i)
    {
        // Twelve to a row; the quaternion turns each actor by 0, 0.3, 0.6 or 0.9 radians about y,
        // twice the angle given to sin and cos.
        const PxTransform pose(PxVec3(float(i % 12) * 1.6f, float(i % 5) * 0.3f, float(i / 12) * 2.1f),
                               PxQuat(0, std::sin(0.15f * float(i % 4)), 0, std::cos(0.15f * float(i % 4))));
        if (i % 3 == 0)
            Add(false, pose, PxSphereGeometry(0.6f));
        else if (i % 3 == 1)
            Add(false, pose, PxBoxGeometry(PxVec3(0.5f, 0.4f, 0.7f)));
        else
            Add(false, pose, PxCapsuleGeometry(0.3f, 0.6f));
        // The extra box repeats the actor before it exactly where i % 3 is also 1, at 34 and 85.
        // Elsewhere it overlaps a sphere or capsule at the same pose.
        if (i % 17 == 0)
            Add(false, pose, PxBoxGeometry(PxVec3(0.5f, 0.4f, 0.7f)));
    }
    for (int i = 0; i < 6; ++i)
        Add(true, PxTransform(PxVec3(float(i) * 3, 2, 5)), PxSphereGeometry(0.8f));
    // The shape's centre lies at (10, 1, 7), well away from the actor at (4, 0, 4), so bounds
    // built around the actor's origin would miss it.
    Actor& offset = Add(false, PxTransform(PxVec3(4, 0, 4)), PxBoxGeometry(PxVec3(1, 0.2f, 1)),
                        PxTransform(PxVec3(6, 1, 3)));
    // The actor pointer is kept because the reference into the vector does not survive the
    // removals below.
    PxRigidActor* offsetActor = offset.actor;
    ExpectRaysAgree("built");

    // A static moved, reshaped and given a second shape; a body moved.
    actors[5].actor->setGlobalPose(PxTransform(PxVec3(9, 3, 9)));
    ExpectRaysAgree("static moved");
    actors[7].shapes[0].shape->setLocalPose(PxTransform(PxVec3(0, 2, 0)));
    AddShape(actors[9], PxSphereGeometry(1.5f), PxTransform(PxVec3(0, 1, 1)));
    ExpectRaysAgree("static reshaped");
    // The offset static is last, so the one before it is the last of the kinematic bodies.
    static_cast<PxRigidDynamic*>(actors[actors.size() - 2].actor)->setGlobalPose(PxTransform(PxVec3(8, 1, 8)));
    ExpectRaysAgree("body moved");
    // Removing actors shifts the order of every later one.
    Remove(3);
    // The first removal has already shifted the list, so this is the actor that stood at index 41.
    Remove(40);
    for (size_t i = 0; i < actors.size(); ++i)
        if (actors[i].actor == offsetActor)
        {
            Remove(i);
            break;
        }
    ExpectRaysAgree("removed");
    Add(false, PxTransform(PxVec3(2, 1, 2)), PxBoxGeometry(PxVec3(3, 0.1f, 3)));
    ExpectRaysAgree("added");
}

TEST_F(BroadPhase, SweepsAndOverlapsSeeTheSameStatics)
{
    for (int i = 0; i < 60; ++i)
        Add(false, PxTransform(PxVec3(float(i % 10) * 2, 0, float(i / 10) * 2)), PxSphereGeometry(0.5f));
    const PxSphereGeometry ball(0.75f);
    for (int pass = 0; pass < 3; ++pass)
    {
        // Passing between two rows: only the ball's radius reaches them.
        PxSweepBuffer sweep;
        // Rows lie 2 apart, so the ball's centre passes each at a distance of 1, inside 0.75 + 0.5
        // = 1.25. Both rows are met at the same moment, after 2.25, and the first actor must win
        // the tie.
        ASSERT_TRUE(scene->sweep(ball, PxTransform(PxVec3(-3, 0, 1)), PxVec3(1, 0, 0), 100, sweep));
        EXPECT_EQ(sweep.block.actor, actors[0].actor) << pass;
        PxOverlapBufferN<1> overlap;
        // The nearest centres are 1 away: a reach of 1.25 gets to them, while 0.4 + 0.5 = 0.9 does
        // not.
        EXPECT_TRUE(scene->overlap(ball, PxTransform(PxVec3(6, 0, 7)), overlap)) << pass;
        EXPECT_FALSE(scene->overlap(PxSphereGeometry(0.4f), PxTransform(PxVec3(6, 0, 7)), overlap)) << pass;
    }
}
