// The physics fixed step against baselines in the same binary:
// - a fixed step of 500 falling boxes with write-back to their transforms,
//   against Bullet's own btDiscreteDynamicsWorld stepping the same 500 boxes
//   (stepSimulation, no engine around it);
// - a fixed step of a scene without dynamic bodies, against one read of
//   the scene's simulation statistics (all such a step should cost).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const int kBoxes = 500;

// Lays the boxes out 25 to a row, 2 apart both ways, so 500 boxes make 20 rows from y = 1000 to
// 1038. Box 26, for example, is column 1 of row 1 and starts at (2, 1002, 0). Both worlds take
// their start positions from here, which keeps the two runs comparable.
Vector3f GridPosition(int i)
{
    return Vector3f(float(i % 25) * 2.0f, 1000.0f + float(i / 25) * 2.0f, 0);
}

// Reset runs before the component joins the GameObject, so it is attached with its defaults
// already set.
template <class T> T* Add(GameObject* go)
{
    T* c = NewTestObject<T>();
    c->Reset();
    go->AddComponentInternal(c);
    return c;
}

class EngineWorld
{
public:
    explicit EngineWorld(int boxes)
    {
        // The destructor leaves the job queue alone, so it outlives this world and a later one
        // reuses it instead of creating a second.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        // Classes are registered between the Begin and Finish calls, before the first object is
        // made.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysicsModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        GameObject* ground = MakeTestGameObject("Ground");
        Add<BoxCollider>(ground);
        for (int i = 0; i < boxes; ++i)
        {
            GameObject* go = MakeTestGameObject("Box");
            // The position is set before the physics components are added, so they find the
            // transform at its grid place.
            go->GetTransform()->SetPosition(GridPosition(i));
            Add<Rigidbody>(go);
            Add<BoxCollider>(go);
        }
    }
    // Tears down in dependency order: the scene's hierarchies first, then the remaining test
    // objects, then the manager slots, and the object world last.
    ~EngineWorld()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
    }
    PhysicsManager* manager = nullptr;
};

void BM_FixedStepWithWriteBack(benchmark::State& state)
{
    EngineWorld world(kBoxes);
    for (auto _ : state)
        world.manager->SimulateFixedStep();
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_FixedStepWithWriteBack)->Unit(benchmark::kMicrosecond);

void BM_BulletStepSimulation(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    btVector3 inertia;
    shape.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btBoxShape groundShape(btVector3(0.5f, 0.5f, 0.5f));
    // Mass 0 makes this body static in Bullet, so it stays at the origin and needs no inertia.
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    world.addRigidBody(&ground);
    for (int i = 0; i < kBoxes; ++i)
    {
        // With a null motion state Bullet takes the start transform from the info and writes no
        // poses back, so the baseline is simulation alone.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
        const Vector3f p = GridPosition(i);
        info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
        bodies.emplace_back(new btRigidBody(info));
        world.addRigidBody(bodies.back().get());
    }
    // With 0 as the substep limit Bullet takes one step of exactly 0.02 s per call; otherwise it
    // would divide the time into its own fixed steps and carry the remainder over.
    for (auto _ : state)
        world.stepSimulation(0.02f, 0);
    // The world holds raw pointers and is destroyed after the bodies, which are declared later, so
    // they must be taken out first.
    for (auto& b : bodies)
        world.removeRigidBody(b.get());
    world.removeRigidBody(&ground);
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_BulletStepSimulation)->Unit(benchmark::kMicrosecond);

void BM_FixedStepWithoutDynamicBodies(benchmark::State& state)
{
    // Zero boxes still leaves the ground, a collider without a Rigidbody.
    EngineWorld world(0);
    for (auto _ : state)
        world.manager->SimulateFixedStep();
}
BENCHMARK(BM_FixedStepWithoutDynamicBodies);

void BM_StatisticsRead(benchmark::State& state)
{
    EngineWorld world(0);
    physx::PxSimulationStatistics stats;
    for (auto _ : state)
    {
        GetPhysicsScene()->getSimulationStatistics(stats);
        benchmark::DoNotOptimize(stats);
    }
}
BENCHMARK(BM_StatisticsRead);
} // namespace
