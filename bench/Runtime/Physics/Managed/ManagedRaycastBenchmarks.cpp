// 1,000 closest-hit rays through the managed ZazavEngine.Physics.Raycast
// (slot, binding, direction check, hit with its collider made managed)
// over a grid of 400 boxes, against PhysicsQuery::Raycast and Bullet's own
// btCollisionWorld::rayTest over the same boxes, in the same binary.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <mutex>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Physics.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Casts the same downward rays over the same grid of boxes by three routes: the managed API, the
// native query and Bullet. GridBox and RayOrigin give all three the same layout. ManagedWorld sets
// up the engine's scene and script runtime for the first two, while the third fills a Bullet world
// by hand. Each reports its hits per pass, so the counters show whether the routes agree on the
// answer as well as how long they take.
const int kRays = 1000;

// Boxes stand 3 apart in rows of 20: box 27 is at x 7 * 3 = 21, z 1 * 3 = 3.
Vector3f GridBox(int i)
{
    return Vector3f(float(i % 20) * 3.0f, 0, float(i / 20) * 3.0f);
}
// Rays start 1.5 apart in rows of 40, half the box spacing. Ray 1 at x 1.5 falls in the gap
// between unit boxes at 0 and 3, ray 2 at x 3 meets a box. With 1000 rays in 25 rows, 20 even
// columns times 13 even rows gives 260 hits on unit boxes.
Vector3f RayOrigin(int i)
{
    return Vector3f(float(i % 40) * 1.5f, 10.0f, float((i / 40) % 40) * 1.5f);
}

// The physics world of the grid with the script runtime and the engine API.
class ManagedWorld
{
public:
    // The order matters: classes are registered between Begin and Finish, the physics manager is
    // in its slot before colliders are added, and the script runtime is started before MonoManager
    // loads its assemblies.
    ManagedWorld()
    {
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysicsModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        PhysicsManager* manager = NewTestObject<PhysicsManager>();
        SetManagerInSlot(kManagerPhysicsManager, manager);
        manager->AfterLoad(0);
        for (int i = 0; i < 400; ++i)
        {
            GameObject* go = MakeTestGameObject("Box");
            go->GetTransform()->SetPosition(GridBox(i));
            BoxCollider* box = NewTestObject<BoxCollider>();
            box->Reset();
            go->AddComponentInternal(box);
        }
        // The constructor runs for each call of two benchmarks, but the registrar is to be added
        // once per process. The static flag is shared by all instances.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
        MonoManager* mono = NewTestObject<MonoManager>();
        // The assembly list has to be filled in before AfterLoad is called on the manager.
        mono->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        mono->AfterLoad(0);
    }
    ~ManagedWorld()
    {
        // Scene and manager objects go before the script runtime is cleaned up, in reverse of the
        // way they were set up.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        CleanupScriptingRuntime();
        ClearManagerContext();
        EndTestObjectWorld();
    }
};

void BM_ManagedPhysicsRaycast1000(benchmark::State& state)
{
    ManagedWorld world;
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f o = RayOrigin(i);
            ZazavEngine::RaycastHit hit{};
            // Building the managed vectors is part of the measured call.
            hits += ZazavEngine::Physics::Raycast(ZazavEngine::Vector3{o.x, o.y, o.z}, ZazavEngine::Vector3{0, -1, 0},
                                                  hit, 100.0f)
                        ? 1
                        : 0;
        }
    benchmark::DoNotOptimize(hits);
    // hits adds up over all passes, so dividing by the iterations gives the hits of one pass.
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_ManagedPhysicsRaycast1000)->Unit(benchmark::kMicrosecond);

void BM_NativePhysicsQueryRaycast1000(benchmark::State& state)
{
    // The script runtime is set up here too, though the loop doesn't call it, so both engine
    // benchmarks run in the same scene and differ in the call path.
    ManagedWorld world;
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            RaycastHit hit;
            hits += PhysicsQuery::Raycast(RayOrigin(i), Vector3f(0, -1, 0), hit, -5, 0, 100.0f) ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_NativePhysicsQueryRaycast1000)->Unit(benchmark::kMicrosecond);

void BM_BulletRayTestBaseline1000(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // One shape serves all 400 objects, which differ just in their transforms. It must outlive
    // them.
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    shape.setMargin(0);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < 400; ++i)
    {
        const Vector3f p = GridBox(i);
        // The vector owns the objects and the world holds plain pointers to them.
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(&shape);
        objects.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f o = RayOrigin(i);
            // Bullet takes an end point instead of a direction and length, so the reach of 100
            // runs from y 10 to -90.
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100.0f, o.z);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.rayTest(from, to, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
    // objects is destroyed before world, so the world must let go of its pointers first.
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BulletRayTestBaseline1000)->Unit(benchmark::kMicrosecond);
} // namespace
