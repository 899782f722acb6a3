// The kit's height fields: rays walk the cells under their path and meet
// what Bullet's own rayTest meets on a triangle mesh of the same cells
// (each cell's flag choosing its diagonal, holes left open), with the
// geometry's three scales and the shape's pose; the field's reference
// counting and its refusals.

#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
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
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 becomes 35 & ~15 = 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

// Counts reports without keeping their text, so a test can check that a refusal raised exactly
// one.
class Errors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode, const char*, const char*, int) override { ++count; }
    int count = 0;
};

class HeightFieldKit : public testing::Test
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
        // Released in the reverse order of creation, because the scene was made from physics and
        // physics from the foundation.
        scene->release();
        physics->release();
        foundation->release();
    }

    // The foundation is given these two callbacks and may use them until it is released. As
    // members they are destroyed after TearDown, so they outlast it.
    Allocator allocator;
    Errors errors;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
};

// A fixed seed gives the same heights and rays on every run, so a ray number in a failure message
// can be reproduced. Adding or removing a Random01 call shifts all the values after it.
uint32_t g_State = 34105;
float Random01()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    g_State = g_State * 1664525u + 1013904223u;
    // The top 24 bits divided by 2^24. A float holds 24-bit integers exactly, so the result stays
    // below 1 and never rounds up to it.
    return float(g_State >> 8) / 16777216.0f;
}
} // namespace

TEST_F(HeightFieldKit, RaysMeetWhatBulletMeetsOnTheSameCells)
{
    const PxU32 rows = 12, columns = 9;
    std::vector<PxHeightFieldSample> samples(rows * columns);
    for (PxHeightFieldSample& s : samples)
    {
        // Heights run from -500 up to 1500, which the height scale of 0.004 below turns into -2 to
        // 6 units.
        s.height = int16_t(Random01() * 2000.0f - 500.0f);
        // The high bit picks the cell's diagonal, so about half of the cells are split the other
        // way.
        s.materialIndex0 = Random01() < 0.5f ? 0x80 : 0;
        s.materialIndex1 = 0;
    }
    // Two holed triangles and one holed cell.
    samples[3 * columns + 4].materialIndex0 |= kPxHeightFieldHoleMaterial;
    // Here the second triangle of its cell is the hole. The first hole above is set with |=
    // because materialIndex0 may already carry the diagonal bit.
    samples[7 * columns + 2].materialIndex1 = kPxHeightFieldHoleMaterial;
    samples[5 * columns + 5].materialIndex0 = kPxHeightFieldHoleMaterial;
    samples[5 * columns + 5].materialIndex1 = kPxHeightFieldHoleMaterial;
    PxHeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples = {rows * columns, sizeof(PxHeightFieldSample), samples.data()};
    PxHeightField* field = physics->createHeightField(desc);
    ASSERT_NE(field, nullptr);
    // The minimum is in raw sample units; the height scale belongs to the geometry and is not
    // applied to the field.
    EXPECT_EQ(field->getMinHeight(), float(std::min_element(samples.begin(), samples.end(), [](auto& a, auto& b) {
                                          return a.height < b.height;
                                      })->height));

    const float heightScale = 0.004f, rowScale = 1.5f, columnScale = 2.5f;
    const PxTransform pose(PxVec3(-4, 1, 7));
    PxRigidStatic* actor = physics->createRigidStatic(pose);
    ASSERT_NE(actor->createShape(PxHeightFieldGeometry(field, 0, heightScale, rowScale, columnScale), *material, 3),
              nullptr);
    scene->addActor(*actor);
    field->release(); // the shape holds its own reference
    EXPECT_EQ(physics->getNbHeightFields(), 1u);

    // Bullet's peer: the cells as a triangle mesh in world space.
    const PxTriangleMesh& cells = field->getCollisionMesh();
    btTriangleMesh mesh;
    for (PxU32 t = 0; t < cells.getNbTriangles(); ++t)
    {
        btVector3 corner[3];
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3 v = cells.getVertices()[cells.getTriangles()[3 * t + k]];
            // The field's mesh is unscaled and in its own space, so the scales and the position
            // are applied by hand. Adding the position is enough because this pose has no
            // rotation.
            corner[k] = btVector3(v.x * rowScale + pose.p.x, v.y * heightScale + pose.p.y,
                                  v.z * columnScale + pose.p.z);
        }
        mesh.addTriangle(corner[0], corner[1], corner[2]);
    }
    // 11 by 8 cells with two triangles each make 176. Two single holes and one holed cell take
    // away 4, leaving 172.
    EXPECT_EQ(cells.getNbTriangles(), 2u * (rows - 1) * (columns - 1) - 4u);
    // The shape refers to the mesh without copying it, so the mesh has to outlive it.
    btBvhTriangleMeshShape peerShape(&mesh, true);
    btCollisionObject peer;
    peer.setCollisionShape(&peerShape);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    world.addCollisionObject(&peer);

    int hits = 0, misses = 0;
    for (int i = 0; i < 600; ++i)
    {
        // From above and around the field, down at every slant (some
        // vertical), some starting off the grid.
        const PxVec3 from(pose.p.x - 3 + Random01() * (rowScale * rows + 6), pose.p.y + 1 + Random01() * 8,
                          pose.p.z - 3 + Random01() * (columnScale * columns + 6));
        // Every tenth ray is vertical. The others have a y between -0.05 and -1.05 before scaling,
        // so each points downward and its length is never zero.
        PxVec3 dir = i % 10 == 0 ? PxVec3(0, -1, 0)
                                 : PxVec3(Random01() * 2 - 1, -0.05f - Random01(), Random01() * 2 - 1);
        dir = dir * (1.0f / dir.magnitude());
        const float length = 40;
        PxRaycastBuffer kit;
        const bool kitHit = scene->raycast(from, dir, length, kit) && kit.hasBlock;
        const btVector3 a(from.x, from.y, from.z), b = a + btVector3(dir.x, dir.y, dir.z) * length;
        btCollisionWorld::ClosestRayResultCallback bullet(a, b);
        // Makes Bullet ignore triangles met from behind, so both sides have to agree on which face
        // of a cell can be hit.
        bullet.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        world.rayTest(a, b, bullet);
        // Stops at the first disagreement, since distance and normal mean nothing when just one
        // side has a hit.
        ASSERT_EQ(kitHit, bullet.hasHit()) << i;
        if (!kitHit)
        {
            ++misses;
            continue;
        }
        ++hits;
        // Bullet reports the hit as a fraction of the segment: 0.25 of a 40-unit ray is a distance
        // of 10. This needs dir to have unit length.
        const float distance = float(bullet.m_closestHitFraction) * length;
        EXPECT_NEAR(kit.block.distance, distance, 2e-3f) << i;
        const btVector3 n = bullet.m_hitNormalWorld.normalized();
        // A dot product of 1 means the same direction, so a flipped normal, which would give -1,
        // fails as well.
        EXPECT_NEAR(kit.block.normal.dot(PxVec3(float(n.x()), float(n.y()), float(n.z()))), 1.0f, 1e-3f) << i;
    }
    // Guards against a test that passes while comparing nothing: both outcomes have to occur often
    // enough.
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 20);
    world.removeCollisionObject(&peer);
    // Releasing the actor drops its shape, which held the last reference to the field, so the
    // count below reaches 0.
    actor->release();
    EXPECT_EQ(physics->getNbHeightFields(), 0u);
}

TEST_F(HeightFieldKit, DescriptionsAndGeometriesThatMakeNothing)
{
    PxHeightFieldSample samples[4];
    PxHeightFieldDesc good;
    good.nbRows = good.nbColumns = 2;
    good.samples = {4, sizeof(PxHeightFieldSample), samples};
    struct Case
    {
        const char* name;
        PxHeightFieldDesc desc;
    } cases[] = {{"one row", good}, {"no samples", good}, {"short stride", good}, {"NaN thickness", good},
                 {"past 2^24 samples", good}};
    // Each case spoils one property of the good description, so a refusal can be traced to it.
    cases[0].desc.nbRows = 1;
    cases[1].desc.samples.data = nullptr;
    cases[2].desc.samples.stride = 2;
    cases[3].desc.thickness = std::nanf("");
    cases[4].desc.nbRows = 1u << 13;
    // 8192 * 2049 = 16,785,408, which is 8,192 over 2^24. The description still points at four
    // samples, so it has to be refused before any are read.
    cases[4].desc.nbColumns = (1u << 11) + 1;
    for (const Case& c : cases)
    {
        const int before = errors.count;
        EXPECT_EQ(physics->createHeightField(c.desc), nullptr) << c.name;
        // Exactly one report for each refusal: neither a silent null nor a repeated message.
        EXPECT_EQ(errors.count, before + 1) << c.name;
    }
    // The test switch: the next creation fails, the one after succeeds.
    PxSetObjectCreationFailsForTesting(-1, -1, 0);
    EXPECT_EQ(physics->createHeightField(good), nullptr);
    // Turns the switch off again; it is not part of the fixture, so left on it could reach later
    // creations.
    PxSetObjectCreationFailsForTesting(-1, -1, -1);
    PxHeightField* field = physics->createHeightField(good);
    ASSERT_NE(field, nullptr);
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    // A row scale of zero would flatten the field, and the next line tries an infinite height
    // scale. Neither makes a shape.
    EXPECT_EQ(actor->createShape(PxHeightFieldGeometry(field, 0, 1, 0, 1), *material, 3), nullptr);
    EXPECT_EQ(actor->createShape(PxHeightFieldGeometry(field, 0, INFINITY, 1, 1), *material, 3), nullptr);
    // The refused shapes left no reference behind, so the creator's own is the only one and the
    // release below frees the field.
    EXPECT_EQ(field->getReferenceCount(), 1u);
    actor->release();
    field->release();
    EXPECT_EQ(physics->getNbHeightFields(), 0u);
}
