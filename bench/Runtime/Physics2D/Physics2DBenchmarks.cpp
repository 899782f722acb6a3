// The 2D fixed step against its baseline in the same binary: a fixed step
// of 500 falling boxes with write-back to their Transforms, against the
// library's own b2World::Step of the same 500 boxes (no engine around it).
// Each engine run also reports the heap allocations per step after warm-up
// (operator new, which the engine's containers use), which must be 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
std::atomic<long> g_News{0};
}

[[gnu::noinline]] void* operator new(size_t size)
{
    g_News.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace
{
const int kBoxes = 500;

Vector2f GridPosition(int i)
{
    return Vector2f(float(i % 25) * 2.0f, 1000.0f + float(i / 25) * 2.0f);
}

class EngineWorld
{
public:
    EngineWorld()
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysics2DModuleClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        CreatePhysics2DManager();
        settings = NewTestObject<Physics2DSettings>();
        settings->Reset();
        SetManagerInSlot(kManagerPhysics2DSettings, settings);
        settings->AfterLoad(0);
        GameObject* ground = MakeTestGameObject("Ground");
        ground->AddComponentInternal(Reset(NewTestObject<BoxCollider2D>()));
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* go = MakeTestGameObject("Box");
            const Vector2f p = GridPosition(i);
            go->GetTransform()->SetPosition(Vector3f(p.x, p.y, 0));
            go->AddComponentInternal(Reset(NewTestObject<Rigidbody2D>()));
            go->AddComponentInternal(Reset(NewTestObject<BoxCollider2D>()));
        }
    }
    ~EngineWorld()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        DestroyPhysics2DManager();
        EndTestObjectWorld();
    }
    template <class T> static T* Reset(T* object)
    {
        object->Reset();
        return object;
    }
    Physics2DSettings* settings = nullptr;
};

void BM_FixedStep2DWithWriteBack(benchmark::State& state)
{
    EngineWorld world;
    Physics2DManager* manager = GetPhysics2DManager();
    for (int i = 0; i < 10; ++i)
        manager->FixedUpdate();
    const long before = g_News.load();
    long steps = 0;
    for (auto _ : state)
    {
        manager->FixedUpdate();
        ++steps;
    }
    state.counters["allocs_per_step"] = double(g_News.load() - before) / double(steps);
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_FixedStep2DWithWriteBack)->Unit(benchmark::kMicrosecond);

void BM_Box2DWorldStep(benchmark::State& state)
{
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    ground->CreateFixture(&box, 0);
    for (int i = 0; i < kBoxes; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        const Vector2f p = GridPosition(i);
        def.position.Set(p.x, p.y);
        world.CreateBody(&def)->CreateFixture(&box, 1);
    }
    for (int i = 0; i < 10; ++i)
        world.Step(0.02f, 8, 3);
    for (auto _ : state)
        world.Step(0.02f, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_Box2DWorldStep)->Unit(benchmark::kMicrosecond);
} // namespace

