// One character controller move (sweeps, slide, hit filtering, the
// transform write) over a ground box and a wall, against one Bullet
// convexSweepTest of the same capsule against the same two boxes, in the
// same binary.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Repeats one short diagonal move, right and down, from a fixed start above a floor. The engine
// side builds a test object world with a physics manager, adds the two boxes and the player, and
// moves the controller; the Bullet side sets up the same boxes and sweeps a capsule along the same
// path. Setup and teardown stay outside the timed loops. The ground's top is at y 0 and the wall's
// near face at x 2.5.
void AddBox(const Vector3f& position, const Vector3f& size)
{
    GameObject* go = MakeTestGameObject("Box");
    go->GetTransform()->SetPosition(position);
    BoxCollider* box = NewTestObject<BoxCollider>();
    box->Reset();
    box->SetSize(size);
    go->AddComponentInternal(box);
}

void BM_ControllerMove(benchmark::State& state)
{
    // The queue is created once per process and left in place, since a benchmark function can be
    // run several times.
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    BeginTestObjectWorld();
    Transform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    RegisterPhysicsModuleClasses();
    FinishTestObjectWorld();
    ClearManagerContext();
    FillManagerContext();
    PhysicsManager* manager = NewTestObject<PhysicsManager>();
    SetManagerInSlot(kManagerPhysicsManager, manager);
    manager->AfterLoad(0);
    AddBox(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    AddBox(Vector3f(3, 1, 0), Vector3f(1, 4, 20));
    GameObject* go = MakeTestGameObject("Player");
    go->GetTransform()->SetPosition(Vector3f(0, 1.1f, 0));
    CharacterController* controller = NewTestObject<CharacterController>();
    controller->Reset();
    go->AddComponentInternal(controller);
    controller->Create(nullptr);
    int32_t flags = 0;
    for (auto _ : state)
    {
        // Putting the player back makes each pass the same move; without it the player would
        // travel on towards the wall. The reset is part of the measured time.
        go->GetTransform()->SetPosition(Vector3f(0, 1.1f, 0));
        // The flags of all passes are merged, so the counter shows any collision flag that was
        // returned at least once.
        flags |= controller->Move(Vector3f(0.5f, -0.2f, 0));
    }
    state.counters["flags"] = double(flags);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    ClearManagerContext();
    EndTestObjectWorld();
}
BENCHMARK(BM_ControllerMove)->Unit(benchmark::kMicrosecond);

void BM_BulletCapsuleSweep(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // Bullet takes half extents, so the 20 x 1 x 20 ground becomes 10, 0.5, 10.
    btBoxShape ground(btVector3(10, 0.5f, 10)), wall(btVector3(0.5f, 2, 10));
    btCollisionObject a, b;
    a.setCollisionShape(&ground);
    a.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    b.setCollisionShape(&wall);
    b.getWorldTransform().setOrigin(btVector3(3, 1, 0));
    world.addCollisionObject(&a);
    world.addCollisionObject(&b);
    world.updateAabbs();
    // Bullet's height leaves out the caps: 1.4 + 2 * 0.3 = 2 in total. Centred at y 1.1 the
    // capsule ends at 0.1, so moving down 0.2 runs it into the ground.
    btCapsuleShape capsule(0.3f, 1.4f);
    const btTransform from(btQuaternion::getIdentity(), btVector3(0, 1.1f, 0)),
        to(btQuaternion::getIdentity(), btVector3(0.5f, 0.9f, 0));
    int hits = 0;
    for (auto _ : state)
    {
        // The callback keeps the closest hit found so far, so a reused one would carry the last
        // pass's result into the next.
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&capsule, from, to, cb);
        hits += cb.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    // The objects are destroyed before the world, whose destructor still visits whatever is
    // registered, so they are taken out first.
    world.removeCollisionObject(&a);
    world.removeCollisionObject(&b);
}
BENCHMARK(BM_BulletCapsuleSweep)->Unit(benchmark::kMicrosecond);
} // namespace
