// Scene queries against baselines in the same binary:
// - 1,000 closest-hit rays through PhysicsQuery::Raycast over a grid of
//   400 boxes, against Bullet's own btCollisionWorld::rayTest over the same
//   boxes;
// - RaycastAll through a row of 300 boxes, with the heap calls per query
//   after warm-up as a counter (it reads 0), against the same rays through
//   rayTest with Bullet's all-hits callback.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// These are glibc's own entry points. The wrappers at the end of the file forward to them, because
// calling malloc from inside malloc would recurse without end.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
// Constant-initialized, so it is ready even for allocations made before main by other static
// initializers. It counts requests from every thread and never goes down, so readers take the
// difference of two loads.
std::atomic<long> g_HeapCalls{0};

const int kRays = 1000;
const int kRow = 300;

// 20 boxes to a row, 3 apart in x and z, so 400 boxes span 0 to 57 both ways; box 21 sits at (3,
// 0, 3).
Vector3f GridBox(int i)
{
    return Vector3f(float(i % 20) * 3.0f, 0, float(i / 20) * 3.0f);
}
// Origins step by 1.5, half the box spacing, from 10 above the grid. Only an even column in an
// even row is over a box centre: ray 82 is column 2, row 2 and starts above box 21 at (3, 3),
// while ray 41 at (1.5, 1.5) falls between boxes. With boxes 1 wide, 260 of the 1,000 rays hit.
Vector3f RayOrigin(int i)
{
    return Vector3f(float(i % 40) * 1.5f, 10.0f, float((i / 40) % 40) * 1.5f);
}

class QueryWorld
{
public:
    explicit QueryWorld(const std::vector<Vector3f>& boxes)
    {
        // The queue is not torn down with the world, so only the first world in the process
        // creates it.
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
        for (const Vector3f& p : boxes)
        {
            GameObject* go = MakeTestGameObject("Box");
            // No simulation step runs between here and the queries, so the transform is placed
            // before the collider is attached.
            go->GetTransform()->SetPosition(p);
            BoxCollider* box = NewTestObject<BoxCollider>();
            box->Reset();
            go->AddComponentInternal(box);
        }
    }
    // Releases things in dependency order: hierarchies, other test objects, manager slots, then
    // the object world.
    ~QueryWorld()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
    }
};

// Only Bullet's collision half, without dynamics: each box is a btCollisionObject and they share
// one shape. Bullet keeps raw pointers to the shape and the objects, so this class owns both for
// as long as the world uses them.
class BulletWorld
{
public:
    explicit BulletWorld(const std::vector<Vector3f>& boxes)
    {
        // btBoxShape keeps its outer size when the margin changes, so the boxes stay 1 wide with
        // no rounding shell around a smaller core.
        shape.setMargin(0);
        for (const Vector3f& p : boxes)
        {
            objects.emplace_back(new btCollisionObject());
            // Shape and transform are set before the object is added, because Bullet computes its
            // broadphase bounds from them at that moment.
            objects.back()->setCollisionShape(&shape);
            objects.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    // Objects are taken out while still alive; the vector that owns them is the last member and so
    // is destroyed before the world.
    ~BulletWorld()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

std::vector<Vector3f> Grid()
{
    std::vector<Vector3f> boxes;
    for (int i = 0; i < 400; ++i)
        boxes.push_back(GridBox(i));
    return boxes;
}
// Boxes 2 apart on the x axis, from 0 to 598, so a single ray along the axis passes through the
// centre of each one.
std::vector<Vector3f> Row()
{
    std::vector<Vector3f> boxes;
    for (int i = 0; i < kRow; ++i)
        boxes.push_back(Vector3f(float(i) * 2.0f, 0, 0));
    return boxes;
}

void BM_PhysicsQueryRaycast1000(benchmark::State& state)
{
    QueryWorld world(Grid());
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            RaycastHit hit;
            hits += PhysicsQuery::Raycast(RayOrigin(i), Vector3f(0, -1, 0), hit, -5, 0, 100.0f) ? 1 : 0;
        }
    // Using the sum keeps the compiler from dropping the queries as dead code.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_PhysicsQueryRaycast1000)->Unit(benchmark::kMicrosecond);

void BM_BulletRayTest1000(benchmark::State& state)
{
    BulletWorld world(Grid());
    int hits = 0;
    for (auto _ : state)
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f o = RayOrigin(i);
            // Bullet takes two end points instead of a direction and a length, so the end lies 100
            // below the start: y runs from 10 to -90.
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100.0f, o.z);
            // A new callback for each ray, since it remembers the closest fraction so far and a
            // reused one would cut later rays short.
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            world.world.rayTest(from, to, cb);
            hits += cb.hasHit() ? 1 : 0;
        }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletRayTest1000)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll300(benchmark::State& state)
{
    QueryWorld world(Row());
    const Vector3f origin(-5, 0, 0), dir(1, 0, 0);
    // Warm-up: the result vector grows to 300 once.
    size_t found = PhysicsQuery::RaycastAll(origin, dir, -1, 0, 1000.0f).size();
    // Only calls between the two loads inside the loop are added, so the warm-up query above is
    // left out.
    long calls = 0;
    for (auto _ : state)
    {
        const long before = g_HeapCalls.load(std::memory_order_relaxed);
        found = PhysicsQuery::RaycastAll(origin, dir, -1, 0, 1000.0f).size();
        calls += g_HeapCalls.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
    // An average over the iterations, so even one stray allocation shows: 3 calls in 1,000 queries
    // read 0.003.
    state.counters["heap_calls_per_query"] = double(calls) / double(state.iterations());
}
BENCHMARK(BM_RaycastAll300)->Unit(benchmark::kMicrosecond);

void BM_BulletRayTestAll300(benchmark::State& state)
{
    BulletWorld world(Row());
    // The ray is 1000 long and ends at x = 995, well past the last box at 598.
    const btVector3 from(-5, 0, 0), to(995, 0, 0);
    size_t found = 0;
    for (auto _ : state)
    {
        // The callback is built anew per iteration, so its hit arrays start empty and grow each
        // time; that growth is part of the measured time.
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        world.world.rayTest(from, to, cb);
        found = size_t(cb.m_collisionObjects.size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["hits"] = double(found);
}
BENCHMARK(BM_BulletRayTestAll300)->Unit(benchmark::kMicrosecond);
} // namespace

// Counting wrappers over glibc's allocator.
extern "C" void* malloc(size_t n)
{
    // Defining malloc in the executable replaces glibc's for the whole process, so requests from
    // linked libraries are counted too. The count goes up before forwarding, whether or not the
    // request succeeds.
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    // Counts once per call, whether the block moves, stays in place or is new because p is null.
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void* memalign(size_t a, size_t n)
{
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
extern "C" int posix_memalign(void** out, size_t a, size_t n)
{
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(a, n);
    // posix_memalign reports failure through its return value, so a null block becomes a nonzero
    // result.
    return *out != nullptr ? 0 : 12;
}
extern "C" void* aligned_alloc(size_t a, size_t n)
{
    g_HeapCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
// Blocks handed out above come from glibc's heap and must go back to it. Frees are not counted, so
// the counter means requests, not live blocks.
extern "C" void free(void* p)
{
    __libc_free(p);
}
