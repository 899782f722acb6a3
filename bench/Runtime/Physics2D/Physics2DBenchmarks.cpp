// The 2D fixed step against its baseline in the same binary: a fixed step
// of 500 falling boxes with write-back to their Transforms, against the
// library's own b2World::Step of the same 500 boxes (no engine around it).
// The engine run also reports the allocations each step leaves live after
// warm-up (all engine allocators; the library's own block allocators keep
// their blocks), which must be 0.

#include <benchmark/benchmark.h>

#include <cstdint>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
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
// Live allocations over every allocator of the engine (its operator new
// included): a change between two reads means the code between allocated
// and kept it.
int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}
} // namespace

namespace
{
const int kBoxes = 500;

Vector2f GridPosition(int i)
{
    // High enough that no box reaches the ground during a run: no new pairs.
    return Vector2f(float(i % 25) * 2.0f, 100000.0f + float(i / 25) * 2.0f);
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
    int64_t kept = 0, steps = 0;
    for (auto _ : state)
    {
        const int64_t before = LiveAllocations();
        manager->FixedUpdate();
        kept += LiveAllocations() - before;
        ++steps;
    }
    state.counters["allocs_kept_per_step"] = double(kept) / double(steps);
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

