// One update pass over 10,000 behaviours, through the update manager as the
// player loop's behaviour slot runs it, against a plain loop of virtual calls
// over the same objects in the same order: the list walk, the two node moves
// per behaviour and the slot call through a member pointer are the overhead.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/MessageHandler.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
const int kBehaviourCount = 10000;

class BenchBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(BenchBehaviour)
public:
    using Behaviour::Behaviour;
    ~BenchBehaviour() override { node.Unlink(); }

    void Update() override { ++updates; }
    void AddToManager() override { GetBehaviourManager()->AddToList(node, order); }
    void RemoveFromManager() override { BaseBehaviourManager::RemoveFromList(node); }

    BehaviourListNode node{this};
    int32_t order = 0;
    uint64_t updates = 0;
};

// Game objects with one behaviour each; `orders` execution orders, dealt out
// round robin, so that the manager's map has that many entries.
struct World
{
    std::vector<Behaviour*> behaviours; // in the order the manager calls them

    explicit World(int orders)
    {
        BeginTestObjectWorld();
        Behaviour::RegisterClass();
        RegisterObjectClass<BenchBehaviour, Behaviour>("BenchBehaviour", "", 330, false);
        FinishTestObjectWorld();

        std::vector<std::vector<Behaviour*>> byOrder(static_cast<size_t>(orders));
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject* go = static_cast<GameObject*>(
                Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
            go->Activate();
            BenchBehaviour* b = static_cast<BenchBehaviour*>(
                Object::CreateByType(TypeOf<BenchBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            b->order = i % orders;
            go->AddComponentInternal(b);
            byOrder[size_t(i % orders)].push_back(b);
        }
        for (const auto& list : byOrder)
            behaviours.insert(behaviours.end(), list.begin(), list.end());
        // The first pass merges the pending lists; the measured ones only walk.
        RunBehaviourUpdatePass();
    }
    ~World()
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

// The player loop calls its behaviour step through a function pointer.
void (*volatile g_BehaviourSlot)() = &RunBehaviourUpdatePass;

void BM_UpdatePass(benchmark::State& state)
{
    World world(int(state.range(0)));
    if (GetBehaviourManager()->CountRegistered() != size_t(kBehaviourCount))
        state.SkipWithError("behaviours not registered");
    for (auto _ : state)
    {
        g_BehaviourSlot();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBehaviourCount);
}
BENCHMARK(BM_UpdatePass)->Arg(1)->Arg(8);

void BM_Baseline_VirtualCallLoop(benchmark::State& state)
{
    World world(int(state.range(0)));
    Behaviour* const* list = world.behaviours.data();
    size_t count = world.behaviours.size();
    for (auto _ : state)
    {
        for (size_t i = 0; i < count; ++i)
            list[i]->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBehaviourCount);
}
BENCHMARK(BM_Baseline_VirtualCallLoop)->Arg(1)->Arg(8);
} // namespace
