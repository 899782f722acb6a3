// The object model's hot paths against plain C++ baselines in the same
// binary: id lookup (std::unordered_map), the derived-type test
// (dynamic_cast) and message dispatch (a direct virtual-call loop).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

namespace
{
// Compares engine operations with standard C++ ones on objects of four small classes, three of
// them in the BenchBase family and BenchOther outside it. A single World, built on first use,
// registers the classes, hooks a message callback to BenchBase and creates 100,000 objects with
// shuffled id lists. The lookup benchmarks walk those lists, the type tests walk the first 4,096
// objects, and the dispatch pair uses a separate set of ten components. Handlers add to a counter
// passed by the caller, which hides the member of the same name.
class BenchBase : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchBase)
public:
    using EditorExtension::EditorExtension;
    virtual void OnMessage(int& counter) { ++counter; }
    int counter = 0;
};
class BenchA : public BenchBase
{
    DECLARE_OBJECT_CLASS(BenchA)
public:
    using BenchBase::BenchBase;
    void OnMessage(int& counter) override { counter += 1; }
};
class BenchB : public BenchBase
{
    DECLARE_OBJECT_CLASS(BenchB)
public:
    using BenchBase::BenchBase;
    void OnMessage(int& counter) override { counter += 1; }
};
// Its OnMessage is unrelated to BenchBase's, and no callback is registered for it, so it stands
// for components that do not take the message.
class BenchOther : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchOther)
public:
    using EditorExtension::EditorExtension;
    virtual void OnMessage(int& counter) { ++counter; }
};

struct World
{
    std::vector<Object*> objects;
    std::vector<int32_t> lookups; // random live ids
    std::vector<int32_t> hotLookups; // random ids among 1,024 objects
    std::unordered_map<int32_t, Object*> baseline;

    // The order matters: base classes are registered before derived ones, the type registry is set
    // up before the message handler uses it, and callbacks are resolved once they are registered.
    World()
    {
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        RegisterObjectClass<BenchBase, EditorExtension>("BenchBase", "", 300, false);
        RegisterObjectClass<BenchA, BenchBase>("BenchA", "", 301, false);
        RegisterObjectClass<BenchB, BenchBase>("BenchB", "", 302, false);
        RegisterObjectClass<BenchOther, EditorExtension>("BenchOther", "", 303, false);
        TypeRegistry::Initialize();
        MessageList::StaticInitialize();
        GetMessageHandler().Initialize(TypeOf<Object>());
        GetMessageHandler().RegisterMessageCallback(
            TypeOf<BenchBase>(), kOnLayersChanged,
            [](Object* r, int, MessageData& d) { static_cast<BenchBase*>(r)->OnMessage(*reinterpret_cast<int*>(d.data)); },
            nullptr);
        GetMessageHandler().ResolveCallbacks();

        const TypeRecord* types[] = {TypeOf<BenchA>(), TypeOf<BenchB>(), TypeOf<BenchOther>(), TypeOf<BenchBase>()};
        // A fixed seed gives the same mix of types and the same lookup order in each run.
        std::mt19937 rng(12345);
        for (int i = 0; i < 100000; ++i)
        {
            Object* o = Object::CreateByType(types[rng() % 4], 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(o);
            baseline.emplace(o->GetInstanceID(), o);
        }
        // Both id lists have a power-of-two length, so the loops can wrap with a mask instead of a
        // division: index 1,048,576 & 1,048,575 is 0 again.
        for (int i = 0; i < 1 << 20; ++i)
            lookups.push_back(objects[rng() % objects.size()]->GetInstanceID());
        for (int i = 0; i < 1 << 16; ++i)
            hotLookups.push_back(objects[(rng() % 1024) * 97]->GetInstanceID());
    }
};

// Built once and shared, because the classes and the message system are set up for the whole
// process. Callers fetch it before their timed loop, so building it is not measured.
World& GetWorld()
{
    static World world;
    return world;
}

void BM_PPtrDereference(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        Object* o = PPtr<Object>::Dereference(w.lookups[i++ & (w.lookups.size() - 1)]);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_PPtrDereference);

void BM_Baseline_UnorderedMapFind(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = w.baseline.find(w.lookups[i++ & (w.lookups.size() - 1)]);
        Object* o = it == w.baseline.end() ? nullptr : it->second;
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_Baseline_UnorderedMapFind);

// Each lookup's position depends on the previous result, so the misses do not
// overlap: the latency of one lookup, as in code that follows references.
void BM_PPtrDereferenceChained(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        Object* o = PPtr<Object>::Dereference(w.lookups[i & (w.lookups.size() - 1)]);
        // Objects sit at even addresses, so the low bit is 0 and i still moves by 1, but the
        // processor needs the pointer before it can know the next index.
        i += 1 + (reinterpret_cast<uintptr_t>(o) & 1);
    }
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_PPtrDereferenceChained);

void BM_Baseline_UnorderedMapFindChained(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = w.baseline.find(w.lookups[i & (w.lookups.size() - 1)]);
        Object* o = it == w.baseline.end() ? nullptr : it->second;
        // The same dependency as in the PPtr version, so both visit the ids in the same order.
        i += 1 + (reinterpret_cast<uintptr_t>(o) & 1);
    }
    benchmark::DoNotOptimize(i);
}
BENCHMARK(BM_Baseline_UnorderedMapFindChained);

// The same with a working set that stays in cache: the cost of the hash and
// the probe themselves.
void BM_PPtrDereferenceHot(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        Object* o = PPtr<Object>::Dereference(w.hotLookups[i++ & (w.hotLookups.size() - 1)]);
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_PPtrDereferenceHot);

void BM_Baseline_UnorderedMapFindHot(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = w.baseline.find(w.hotLookups[i++ & (w.hotLookups.size() - 1)]);
        Object* o = it == w.baseline.end() ? nullptr : it->second;
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_Baseline_UnorderedMapFindHot);

void BM_IsDerivedFrom(benchmark::State& state)
{
    World& w = GetWorld();
    const TypeRecord* base = TypeOf<BenchBase>();
    size_t i = 0;
    for (auto _ : state)
    {
        // The types are mixed at random and BenchOther is the only one outside the family, so
        // about three tests in four succeed.
        bool d = w.objects[i++ % 4096]->Is(base);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_IsDerivedFrom);

void BM_Baseline_DynamicCast(benchmark::State& state)
{
    World& w = GetWorld();
    size_t i = 0;
    for (auto _ : state)
    {
        bool d = dynamic_cast<BenchBase*>(w.objects[i++ % 4096]) != nullptr;
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Baseline_DynamicCast);

// Keeps the type index beside the pointer, so the type is known without loading the object.
struct ComponentPair
{
    uint32_t typeIndex;
    Object* component;
};

// Ten components; seven of a class that handles the message.
struct GameObjectFixture
{
    dynamic_array<ComponentPair> pairs{kMemBaseObject};
    std::vector<Object*> components;
    GameObjectFixture()
    {
        const TypeRecord* types[] = {TypeOf<BenchA>(),     TypeOf<BenchB>(), TypeOf<BenchOther>(), TypeOf<BenchBase>(),
                                     TypeOf<BenchA>(),     TypeOf<BenchB>(), TypeOf<BenchOther>(), TypeOf<BenchA>(),
                                     TypeOf<BenchOther>(), TypeOf<BenchB>()};
        // Called for its effect: the classes must be registered before CreateByType can make the
        // components.
        GetWorld();
        for (const TypeRecord* t : types)
        {
            Object* o = Object::CreateByType(t, 0, kMemBaseObject, kCreateObjectDefault);
            components.push_back(o);
            pairs.push_back(ComponentPair{o->GetRuntimeTypeIndex(), o});
        }
    }
};

GameObjectFixture& GetGameObject()
{
    static GameObjectFixture go;
    return go;
}

void BM_SendMessageTenComponents(benchmark::State& state)
{
    GameObjectFixture& go = GetGameObject();
    int counter = 0;
    // Passes the counter's address, which the callback turns back into an int pointer, so counter
    // has to outlive the sends. Each send adds 7: three BenchA, three BenchB and one BenchBase.
    MessageData data(nullptr, reinterpret_cast<intptr_t>(&counter));
    for (auto _ : state)
    {
        SendMessageToComponentPairs(go.pairs, kOnLayersChanged, data);
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_SendMessageTenComponents);

// What a hand-written notification costs: ask each component whether it is a
// receiver (dynamic_cast) and call its virtual handler.
void BM_Baseline_VirtualCallLoopTenComponents(benchmark::State& state)
{
    GameObjectFixture& go = GetGameObject();
    int counter = 0;
    for (auto _ : state)
    {
        for (Object* o : go.components)
            if (BenchBase* b = dynamic_cast<BenchBase*>(o))
                b->OnMessage(counter);
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_Baseline_VirtualCallLoopTenComponents);
} // namespace
