// The cloth kit on its own: fabric cooking, free fall and distance
// constraints against closed forms, tethers, collision with spheres and
// capsules, and the scene's step on the job threads.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Physics/Cloth/ClothSolver.h"
#include "Runtime/Threads/JobQueue.h"

using namespace physx;

namespace
{
struct KitFixture : testing::Test
{
    void SetUp() override { RegisterClothFeature(*reinterpret_cast<PxPhysics*>(this)); }
    void TearDown() override
    {
        if (cloth != nullptr)
            cloth->release();
        if (fabric != nullptr)
            fabric->release();
        UnregisterClothFeature();
    }
    KitCloth* Make(const std::vector<ClothParticle>& points, const std::vector<uint16_t>& triangles)
    {
        ClothMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = uint32_t(points.size());
        desc.triangles = triangles.empty() ? nullptr : triangles.data();
        desc.triangleCount = uint32_t(triangles.size() / 3);
        fabric = ClothFabric::Cook(desc);
        EXPECT_NE(fabric, nullptr);
        cloth = KitCloth::Create(PxTransform(PxVec3(0, 0, 0)), *fabric, points.data(), 0);
        EXPECT_NE(cloth, nullptr);
        cloth->setSolverFrequency(300);
        return cloth;
    }
    Vector3f At(uint32_t i)
    {
        KitCloth::ParticleData d = cloth->lockParticleData();
        const Vector3f p(d.particles[i].x, d.particles[i].y, d.particles[i].z);
        cloth->unlockParticleData();
        return p;
    }
    ClothFabric* fabric = nullptr;
    KitCloth* cloth = nullptr;
};
} // namespace

TEST_F(KitFixture, CookingFindsEdgesBendsAndGeodesicTethers)
{
    // Two triangles sharing edge 1-2: five edges, one bend across 0-3.
    const std::vector<ClothParticle> points = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, -1, 0, 1}, {1, -1, 0, 1}};
    Make(points, {0, 2, 1, 1, 2, 3});
    const size_t edges = fabric->GetPhase(kClothPhaseVertical).size() + fabric->GetPhase(kClothPhaseHorizontal).size();
    EXPECT_EQ(edges, 5u);
    EXPECT_EQ(fabric->GetPhase(kClothPhaseVertical).size(), 2u); // 0-2, 1-3 hang along gravity
    ASSERT_EQ(fabric->GetPhase(kClothPhaseBending).size(), 1u);
    EXPECT_NEAR(fabric->GetPhase(kClothPhaseBending)[0].restLength, std::sqrt(2.0f), 1e-6f);
    // Particle 3 reaches pinned 0 along the mesh: 1 + 1 or via 1-2's
    // diagonal, never the straight sqrt(2).
    EXPECT_EQ(fabric->GetTetherAnchors()[3], 0u);
    EXPECT_NEAR(fabric->GetTetherLengths()[3], 2.0f, 1e-6f);

    // Indices past the points, or no points, cook nothing.
    const uint16_t bad[3] = {0, 1, 9};
    ClothMeshDesc desc;
    desc.points = points.data();
    desc.pointCount = 4;
    desc.triangles = bad;
    desc.triangleCount = 1;
    EXPECT_EQ(ClothFabric::Cook(desc), nullptr);
    desc.pointCount = 0;
    EXPECT_EQ(ClothFabric::Cook(desc), nullptr);
}

TEST_F(KitFixture, AFreeParticleFallsAsTheClosedFormSays)
{
    Make({{0, 0, 0, 1}}, {});
    const Vector3f g(0, -9.81f, 0);
    for (int i = 0; i < 60; ++i)
        cloth->Simulate(1.0f / 60, g);
    // y = -g t^2 / 2 at t = 1, within the integrator's first-order error.
    EXPECT_NEAR(At(0).y, -4.905f, 4.905f * 0.01f);
    cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    cloth->setDampingCoefficient(Vector3f(1, 1, 1));
    const float y = At(0).y;
    cloth->Simulate(1.0f / 60, g);
    EXPECT_FLOAT_EQ(At(0).y, y); // no gravity, all velocity damped
}

TEST_F(KitFixture, AStiffEdgeHoldsItsLengthAndATetherItsReach)
{
    // A pendulum: particle 1 hangs from pinned 0 on one edge of length 1
    // (a degenerate triangle gives the edge).
    Make({{0, 0, 0, 0}, {1, 0, 0, 1}}, {0, 1, 1});
    for (int i = 0; i < 30; ++i)
        cloth->Simulate(1.0f / 60, Vector3f(0, -9.81f, 0));
    EXPECT_NEAR(Magnitude(At(1)), 1.0f, 0.01f);
    EXPECT_LT(At(1).y, -0.5f); // it swung down

    // With stretching off only the tether limits the fall.
    ClothStretchConfig soft = cloth->getStretchConfig(kClothPhaseHorizontal);
    soft.stiffness = 0;
    cloth->setStretchConfig(kClothPhaseHorizontal, soft);
    cloth->setStretchConfig(kClothPhaseVertical, soft);
    ClothTetherConfig tether;
    tether.stiffness = 1;
    tether.stretchLimit = 1.5f;
    cloth->setTetherConfig(tether);
    for (int i = 0; i < 60; ++i)
        cloth->Simulate(1.0f / 60, Vector3f(0, -9.81f, 0));
    EXPECT_NEAR(Magnitude(At(1)), 1.5f, 0.01f);
}

TEST_F(KitFixture, SpheresAndCapsulesPushParticlesOutAndStaleCapsulesAreSkipped)
{
    Make({{0, 2, 0, 1}, {3, 2, 0, 1}}, {});
    const ClothSphere spheres[2] = {{0, 0, 0, 1}, {3, 0, 0, 0.5f}};
    cloth->setCollisionSpheres(spheres, 2);
    cloth->addCollisionCapsule(0, 1);
    cloth->addCollisionCapsule(0, 7); // a sphere the list does not have
    cloth->setFrictionCoefficient(1);
    for (int i = 0; i < 120; ++i)
        cloth->Simulate(1.0f / 60, Vector3f(0, -9.81f, 0));
    // Particle 0 rests on the sphere, particle 1 on the capsule's thin end.
    EXPECT_NEAR(At(0).y, 1.0f, 0.02f);
    EXPECT_NEAR(At(0).x, 0.0f, 0.02f);
    EXPECT_NEAR(At(1).y, 0.5f, 0.02f);
    // Motion constraints hold even pinned ones: radius 0 is the centre.
    std::vector<ClothSphere> motion = {{5, 5, 5, 0}, {3, 0.5f, 0, kClothPhaseTypeCount}};
    cloth->setMotionConstraints(motion.data());
    cloth->Simulate(1.0f / 60, Vector3f(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(At(0).x, 5.0f);
}

TEST_F(KitFixture, TheSceneStepsEveryAwakeClothAsATaskAndWaits)
{
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    Make({{0, 0, 0, 1}}, {});
    ClothScene* scene = ClothScene::Create(Vector3f(0, -10, 0), nullptr);
    scene->addActor(*cloth);
    struct Done : PxLightCpuTask
    {
        void run() override { ran = true; }
        const char* getName() const override { return "done"; }
        bool ran = false;
    } done;
    done.setContinuation(*scene->getTaskManager(), nullptr);
    scene->simulate(0.1f, &done);
    done.removeReference();
    EXPECT_TRUE(scene->fetchResults(true));
    EXPECT_TRUE(done.ran);
    EXPECT_LT(At(0).y, 0.0f);
    EXPECT_EQ(cloth->GetStepCount(), 1u);
    // A sleeping cloth is left out.
    cloth->putToSleep();
    scene->simulate(0.1f, nullptr);
    scene->fetchResults(true);
    EXPECT_EQ(cloth->GetStepCount(), 1u);
    scene->release();
    EXPECT_EQ(cloth->getScene(), nullptr);
}
