// The kit's scene queries against Bullet's own rayTest and convexSweepTest
// on a world of the same shapes, and the hit-callback protocol.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <cstdlib>
#include <limits>
#include <memory>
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

// Bullet rounds boxes by their margin; the kit's boxes are sharp.
std::unique_ptr<btCollisionShape> SharpBox(const btVector3& halfExtents)
{
    auto box = std::make_unique<btBoxShape>(halfExtents);
    // btBoxShape keeps its outer size when the margin changes, so the half extents still hold.
    box->setMargin(0);
    return box;
}

btVector3 Bt(const PxVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The same shapes in a kit scene and in Bullet's collision world.
class QueryKit : public testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        material = physics->createMaterial(0.5f, 0.5f, 0);
        PxSceneDesc desc(physics->getTolerancesScale());
        scene = physics->createScene(desc);
    }
    void TearDown() override
    {
        // The world's destructor walks its objects, and the vectors declared below the world are
        // destroyed before it, so the objects have to be taken out here.
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
        scene->release();
        physics->release();
        foundation->release();
    }
    // Puts one shape into both worlds at the same pose and takes ownership of the Bullet peer. The
    // caller has to give a peer of matching size; nothing here compares the two.
    PxRigidStatic* Add(const PxGeometry& g, const PxTransform& pose, std::unique_ptr<btCollisionShape> peer,
                       PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE)
    {
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        actor->createShape(g, *material, flags);
        scene->addActor(*actor);
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(peer.get());
        object->setWorldTransform(btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), Bt(pose.p)));
        world.addCollisionObject(object.get());
        // The collision object keeps a raw pointer to the shape. Moving the unique_ptr into the
        // vector leaves the shape itself where it is, so that pointer stays good.
        shapes.push_back(std::move(peer));
        objects.push_back(std::move(object));
        return actor;
    }
    void AddScene()
    {
        Add(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(), SharpBox(btVector3(0.5f, 0.5f, 0.5f)));
        Add(PxSphereGeometry(1.5f), PxTransform(PxVec3(10, 0, 0)), std::make_unique<btSphereShape>(1.5f));
        // A capsule along z: the kit's x axis turned 90 degrees about y.
        const float s = std::sqrt(0.5f);
        // The kit takes half the length of the straight part and Bullet the whole, so 1 here is 2
        // there. With the radius added, the capsule reaches from z = 8.5 to 11.5.
        Add(PxCapsuleGeometry(0.5f, 1.0f), PxTransform(PxVec3(0, 0, 10), PxQuat(0, s, 0, s)),
            std::make_unique<btCapsuleShapeX>(0.5f, 2.0f));
        Add(PxBoxGeometry(PxVec3(1, 2, 3)), PxTransform(PxVec3(-10, 1, 0), PxQuat(0.2f, 0.3f, 0.1f, 0.927f * 1.0f)),
            SharpBox(btVector3(1, 2, 3)));
    }

    Allocator allocator;
    Errors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

// The vector must not be zero, since its length is the divisor.
PxVec3 Unit(const PxVec3& v)
{
    return v * (1.0f / v.magnitude());
}
} // namespace

TEST_F(QueryKit, RaysAgreeWithBulletsRayTestAndTheClosedForm)
{
    AddScene();
    struct Ray
    {
        PxVec3 from, dir;
    };
    // The third ray meets nothing: it stays at z = 4, outside the sphere's radius of 1.5 and short
    // of the capsule's end at 8.5. It checks that both sides agree on a miss.
    const Ray rays[] = {
        {PxVec3(0, 5, 0), PxVec3(0, -1, 0)},
        {PxVec3(0.2f, 0.3f, -6), Unit(PxVec3(0, 0, 1))},
        {PxVec3(0, 0.4f, 4), PxVec3(1, 0, 0)},
        {PxVec3(3, 0.5f, 0), Unit(PxVec3(1, 0.05f, 0))},
        {PxVec3(0, 3, 10), Unit(PxVec3(0, -1, 0.3f))},
        {PxVec3(0, 0, 4), Unit(PxVec3(0, 0, 1))},
        {PxVec3(-10, 8, 0.5f), Unit(PxVec3(0.1f, -1, 0))},
        {PxVec3(-4, 1, -8), Unit(PxVec3(-0.6f, 0, 0.8f))},
    };
    for (const Ray& r : rays)
    {
        PxRaycastBuffer mine;
        const bool hit = scene->raycast(r.from, r.dir, 100, mine);
        // Bullet takes two end points where the kit takes a unit direction and a length, so the
        // fraction it returns is multiplied by 100 to give a distance.
        btCollisionWorld::ClosestRayResultCallback peer(Bt(r.from), Bt(r.from + r.dir * 100));
        world.rayTest(Bt(r.from), Bt(r.from + r.dir * 100), peer);
        ASSERT_EQ(hit, peer.hasHit()) << r.from.x << " " << r.from.y << " " << r.from.z;
        // A miss leaves no position or normal to compare.
        if (!hit)
            continue;
        // Bullet's ray against convex shapes iterates to about 1e-2; the
        // closed forms below hold the kit to 1e-5.
        EXPECT_NEAR(mine.block.distance, float(peer.m_closestHitFraction) * 100, 1e-2f);
        EXPECT_NEAR(mine.block.position.x, float(peer.m_hitPointWorld.x()), 1e-2f);
        EXPECT_NEAR(mine.block.position.y, float(peer.m_hitPointWorld.y()), 1e-2f);
        EXPECT_NEAR(mine.block.position.z, float(peer.m_hitPointWorld.z()), 1e-2f);
        const btVector3 n = peer.m_hitNormalWorld.normalized();
        // The dot product of two unit normals is 1 when they agree; 0.99 allows about 8 degrees
        // between them.
        EXPECT_NEAR(mine.block.normal.dot(PxVec3(float(n.x()), float(n.y()), float(n.z()))), 1.0f, 1e-2f);
    }
    // The closed forms, tighter than Bullet's own tolerance.
    PxRaycastBuffer down;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), 100, down));
    EXPECT_NEAR(down.block.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(down.block.normal.y, 1.0f, 1e-6f);
    PxRaycastBuffer side;
    // The sphere's near side is at 10 - 1.5 = 8.5, and its normal there faces back along the ray.
    ASSERT_TRUE(scene->raycast(PxVec3(5, 0, 0), PxVec3(1, 0, 0), 100, side));
    EXPECT_NEAR(side.block.position.x, 8.5f, 1e-5f);
    EXPECT_NEAR(side.block.normal.x, -1.0f, 1e-6f);
}

TEST_F(QueryKit, SweepsAgreeWithBulletsConvexSweepTest)
{
    AddScene();
    struct Cast
    {
        PxGeometryHolder geometry;
        PxTransform pose;
        PxVec3 dir;
    };
    const float s = std::sqrt(0.5f);
    // The second sphere comes down beside the box's corner: 0.2 off in both x and z is 0.283
    // sideways, just inside its radius of 0.3, so it meets the corner itself. The first capsule
    // stands upright, its x axis turned 90 degrees about z.
    const Cast casts[] = {
        {PxGeometryHolder(PxSphereGeometry(0.3f)), PxTransform(PxVec3(0, 5, 0)), PxVec3(0, -1, 0)},
        {PxGeometryHolder(PxSphereGeometry(0.3f)), PxTransform(PxVec3(0.7f, 5, 0.7f)), PxVec3(0, -1, 0)},
        {PxGeometryHolder(PxSphereGeometry(0.5f)), PxTransform(PxVec3(5, 0.2f, 0)), PxVec3(1, 0, 0)},
        {PxGeometryHolder(PxSphereGeometry(0.25f)), PxTransform(PxVec3(0, 0.3f, 4)), Unit(PxVec3(0, 0, 1))},
        {PxGeometryHolder(PxCapsuleGeometry(0.3f, 1.0f)), PxTransform(PxVec3(5, 0, 0), PxQuat(0, 0, s, s)),
         PxVec3(1, 0, 0)},
        {PxGeometryHolder(PxCapsuleGeometry(0.2f, 0.5f)), PxTransform(PxVec3(0, 0.2f, 4)), Unit(PxVec3(0, 0, 1))},
    };
    for (const Cast& c : casts)
    {
        PxSweepBuffer mine;
        const bool hit = scene->sweep(c.geometry.any(), c.pose, c.dir, 50, mine);
        std::unique_ptr<btConvexShape> cast;
        // The table holds only spheres and capsules, so whatever is not a sphere is read as a
        // capsule. Bullet wants the full length, hence the factor of 2.
        if (c.geometry.getType() == PxGeometryType::eSPHERE)
            cast = std::make_unique<btSphereShape>(c.geometry.sphere().radius);
        else
            cast = std::make_unique<btCapsuleShapeX>(c.geometry.capsule().radius, 2 * c.geometry.capsule().halfHeight);
        const btQuaternion q(c.pose.q.x, c.pose.q.y, c.pose.q.z, c.pose.q.w);
        // Both ends share one rotation, so the shape slides without turning, as in the kit's sweep
        // with its single pose.
        const btTransform from(q, Bt(c.pose.p)), to(q, Bt(c.pose.p + c.dir * 50));
        btCollisionWorld::ClosestConvexResultCallback peer(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(cast.get(), from, to, peer);
        ASSERT_EQ(hit, peer.hasHit()) << c.pose.p.x << " " << c.pose.p.z;
        if (!hit)
            continue;
        EXPECT_NEAR(mine.block.distance, float(peer.m_closestHitFraction) * 50, 0.05f);
        const btVector3 n = peer.m_hitNormalWorld.normalized();
        EXPECT_NEAR(mine.block.normal.dot(PxVec3(float(n.x()), float(n.y()), float(n.z()))), 1.0f, 2e-2f);
    }
    // A sphere onto the unit box's top in closed form.
    PxSweepBuffer top;
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.3f), PxTransform(PxVec3(0, 5, 0)), PxVec3(0, -1, 0), 50, top));
    // The ball's centre stops at 0.5 + 0.3 = 0.8, so it travels 4.2. The reported position is the
    // point touched on the box, not the ball's centre.
    EXPECT_NEAR(top.block.distance, 5 - 0.5f - 0.3f, 1e-5f);
    EXPECT_NEAR(top.block.position.y, 0.5f, 1e-5f);
}

TEST_F(QueryKit, UnlimitedCastsAreClippedToTheSceneAndStillHit)
{
    Add(PxBoxGeometry(PxVec3(1, 1, 1)), PxTransform(PxVec3(0, 0, 5000)),
        std::make_unique<btBoxShape>(btVector3(1, 1, 1)));
    // A cast of this length ends where floats are far coarser than the whole scene, yet the
    // distance must still come out within 1e-2.
    const float huge = std::numeric_limits<float>::max();
    PxRaycastBuffer ray;
    EXPECT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), huge, ray));
    EXPECT_NEAR(ray.block.distance, 4999, 1e-2f);
    PxSweepBuffer capsule;
    EXPECT_TRUE(scene->sweep(PxCapsuleGeometry(0.5f, 0.5f), PxTransform(), PxVec3(0, 0, 1), huge, capsule));
    // The capsule lies along x, so only its radius points forward: 4999 - 0.5 = 4998.5.
    EXPECT_NEAR(capsule.block.distance, 4998.5f, 0.05f);
    PxSweepBuffer negative;
    EXPECT_FALSE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(), PxVec3(0, 0, 1), -1, negative));
}

namespace
{
// Records only the size of each batch; up to 128 touches fit in one. Returning true lets the query
// go on to the next.
class CountingCallback : public PxHitCallback<PxRaycastHit>
{
public:
    CountingCallback() : PxHitCallback<PxRaycastHit>(storage, 128) {}
    bool processTouches(const PxRaycastHit*, PxU32 n) override
    {
        batches.push_back(n);
        return true;
    }
    PxRaycastHit storage[128];
    std::vector<PxU32> batches;
};

// Works in two stages: preFilter drops shapes tagged 1, and postFilter drops hits at distance 0,
// where the ray starts inside the shape. What is left gets the verdict in kind, so one filter
// serves for both touches and blocks.
class Filter : public PxQueryFilterCallback
{
public:
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxHitFlags&) override
    {
        return shape->getQueryFilterData().word0 == 1 ? PxQueryHitType::eNONE : kind;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++post;
        // The cast is valid because this filter is used only with raycasts, whose hits derive from
        // PxLocationHit.
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? kind : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum kind = PxQueryHitType::eTOUCH;
    int post = 0;
};
} // namespace

TEST_F(QueryKit, TouchesComeInBatchesAndFiltersDecide)
{
    for (int i = 0; i < 300; ++i)
    {
        PxRigidStatic* a =
            Add(PxSphereGeometry(0.25f), PxTransform(PxVec3(float(i), 0, 0)), std::make_unique<btSphereShape>(0.25f));
        PxShape* shape;
        a->getShapes(&shape, 1);
        // Every tenth sphere, 30 of the 300, is tagged for preFilter to refuse.
        shape->setQueryFilterData(PxFilterData(i % 10 == 0 ? 1 : 0, 0, 0, 0));
    }
    Filter filter;
    const PxQueryFilterData all(PxFilterData(),
                                PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    CountingCallback touches;
    scene->raycast(PxVec3(-1, 0, 0), PxVec3(1, 0, 0), 1000, touches, 15, all, &filter);
    // 270 admitted: two full batches and the remainder.
    EXPECT_EQ(touches.batches, (std::vector<PxU32>{128, 128, 14}));
    EXPECT_FALSE(touches.hasBlock);

    // Blocking with any-hit stops at the first admitted shape.
    filter.kind = PxQueryHitType::eBLOCK;
    filter.post = 0;
    PxRaycastBuffer any;
    const PxQueryFilterData anyHit(PxFilterData(), all.flags | PxQueryFlag::eANY_HIT);
    EXPECT_TRUE(scene->raycast(PxVec3(-1, 0, 0), PxVec3(1, 0, 0), 1000, any, 0, anyHit, &filter));
    // Exactly one hit may get as far as postFilter: refused shapes never do, and after the first
    // block nothing more is tried.
    EXPECT_EQ(filter.post, 1);
    // Starting inside a sphere: the post-filter drops it, the next blocks.
    PxRaycastBuffer inside;
    // The ray starts at the centre of the sphere at x = 1, which gives distance 0. The next sphere
    // begins at 2 - 0.25 = 1.75.
    EXPECT_TRUE(scene->raycast(PxVec3(1, 0, 0), PxVec3(1, 0, 0), 1000, inside, 15, all, &filter));
    EXPECT_NEAR(inside.block.position.x, 1.75f, 1e-5f);
    // Dynamic-only queries see none of these statics.
    PxRaycastBuffer none;
    EXPECT_FALSE(scene->raycast(PxVec3(-1, 0, 0), PxVec3(1, 0, 0), 1000, none, 15,
                                PxQueryFilterData(PxFilterData(), PxQueryFlag::eDYNAMIC), nullptr));
}

TEST(GeometryQuery, OverlapsAndInitialOverlapsOfSweeps)
{
    const PxBoxGeometry box(PxVec3(1, 1, 1));
    // The box's face is at x = 1, so the gap from the sphere's centre is 0.4 in the first case and
    // 0.6 in the second, on either side of the radius 0.5.
    EXPECT_TRUE(PxGeometryQuery::overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(1.4f, 0, 0)), box, PxTransform()));
    EXPECT_FALSE(PxGeometryQuery::overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(1.6f, 0, 0)), box, PxTransform()));
    EXPECT_TRUE(PxGeometryQuery::overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(1.4f, 0, 0)), box,
                                         PxTransform()));
    EXPECT_FALSE(PxGeometryQuery::overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(1.6f, 0, 0)), box,
                                          PxTransform()));
    PxSweepHit hit;
    // Overlapping from the start: distance 0, or minus the depth with eMTD.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, PxSphereGeometry(0.5f), PxTransform(PxVec3(1.3f, 0, 0)), box,
                                       PxTransform(), hit, 7));
    EXPECT_EQ(hit.distance, 0.0f);
    // 519 is 7 with 512 added, the only difference from the call above. The gap is 0.3 against a
    // radius of 0.5, so the depth is 0.2. The normal points the way out of the box, here the same
    // way as the sweep.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, PxSphereGeometry(0.5f), PxTransform(PxVec3(1.3f, 0, 0)), box,
                                       PxTransform(), hit, 519));
    EXPECT_NEAR(hit.distance, -0.2f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, 1.0f, 1e-5f);
    // A sphere past a box's edge meets the rounded corner region.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(0, -1, 0), 5, PxSphereGeometry(0.5f), PxTransform(PxVec3(1.3f, 3, 0)),
                                       box, PxTransform(), hit, 7));
    EXPECT_NEAR(hit.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-5f);
    // The centre is 0.3 beyond the edge, so at contact it stands sqrt(0.25 - 0.09) = 0.4 above the
    // top: 3 - 1 - 0.4 = 1.6. A box merely grown by the radius on each side would give 1.5.
    EXPECT_NEAR(hit.distance, 3 - 1 - std::sqrt(0.25f - 0.09f), 1e-5f);
}
