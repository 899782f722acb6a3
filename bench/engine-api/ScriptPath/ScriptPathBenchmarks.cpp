// What a script pays to reach the engine, against the engine doing the same
// work natively, on real engine objects with their managed wrappers:
// - Transform.position set and get through the slots and bindings against
//   Transform::SetPosition and GetPosition;
// - GetComponent<Transform> of a game object against
//   GameObject::QueryComponent<Transform> (and the same lookup by System.Type,
//   the path of a type argument without an engine type kept);
// - SendMessage("Fire") to a game object of 10 script behaviours against the
//   10 methods invoked directly, already looked up.

#include <benchmark/benchmark.h>

#include <optional>
#include <utility>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "platform/clock/Clock.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Sets both how many behaviours World adds and how many items the message benchmarks count per
// iteration.
constexpr int kReceivers = 10;

// The script class behind the ten behaviours. Fire does no more than one increment, so the time
// measured is nearly all the cost of reaching it.
struct Gunner : ZazavEngine::MonoBehaviour
{
    void Fire() { ++fired; }
    int32_t fired = 0;
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    // The namespace and class name here have to match those given to MonoScript::Init in World,
    // and the method name the "Fire" that both message benchmarks look for.
    b.Class<Gunner>("Bench", "Gunner")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("fired", &Gunner::fired)
        .Method(ZZ_MEMBER(Gunner, Fire));
}

struct World
{
    World()
    {
        // The engine classes are registered between the Begin and Finish calls, before any object
        // is created.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        // Both image registrars are added before the runtime starts, and the file name is the one
        // that m_AssemblyNames and the script's Init use below.
        script::AddImageRegistrar("BenchScripts.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("BenchScripts.dll")};
        manager->AfterLoad(0);
        InitializeScriptMethodCache();
        // The time manager gets a pointer to clock and is itself published by address, so World
        // has to stay where it was built. GetWorld's static sees to that.
        time.emplace(&clock, true);
        SetTimeManager(&*time);
        CreateDelayedCallManager();

        MonoScript* script = NewTestObject<MonoScript>();
        // Names the class by its class name, namespace and assembly. A name that differs from
        // RegisterBenchImage would leave the script without its class.
        script->Init(CoreString(), "Gunner", "Bench", "BenchScripts.dll", false);
        script->AfterLoad(0);
        go = NewTestObject<GameObject>();
        transform = NewTestObject<Transform>();
        transform->Reset();
        // The transform goes in first and takes index 0, which puts the behaviours at 1 to 10. The
        // sender below and the loop in the direct baseline count on this order.
        go->AddComponentInternal(transform);
        for (int i = 0; i < kReceivers; ++i)
        {
            MonoBehaviour* b = NewTestObject<MonoBehaviour>();
            // The behaviours refer to one shared script by its instance id, so the script object
            // has to exist first.
            b->SetScript(script->GetInstanceID());
            go->AddComponentInternal(b);
        }
        go->Activate();
        // The casts from here on are unchecked: they hold only because the wrapped native objects
        // are of the matching types.
        managedTransform = reinterpret_cast<ZazavEngine::Transform*>(ScriptingWrapperFor(transform));
        managedGameObject = reinterpret_cast<ZazavEngine::GameObject*>(ScriptingWrapperFor(go));
        // Index 1 is the first behaviour. Its script instance is the component through which
        // SendMessage is called.
        sender = reinterpret_cast<ZazavEngine::Component*>(
            static_cast<MonoBehaviour*>(go->GetComponentAtIndex(1))->GetInstance());
        fire = script::StringNew("Fire"); // no collection runs here: a plain pointer is safe
    }
    ~World()
    {
        // Objects go first, while the managers and the scripting runtime they may use are still
        // there. The time manager is withdrawn before the member time is destroyed, which happens
        // after this body, and the object world is closed last.
        DestroyAllTestObjects();
        DestroyDelayedCallManager();
        SetTimeManager(nullptr);
        CleanupScriptMethodCache();
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    MonoManager* manager = nullptr;
    // Declared before time, so it is built earlier and destroyed later than the manager that
    // points to it.
    VirtualClock clock;
    // Optional so that the manager can be built in the middle of the constructor, once the
    // scripting runtime is up.
    std::optional<TimeManager> time;
    GameObject* go = nullptr;
    Transform* transform = nullptr;
    ZazavEngine::Transform* managedTransform = nullptr;
    ZazavEngine::GameObject* managedGameObject = nullptr;
    ZazavEngine::Component* sender = nullptr;
    script::String* fire = nullptr;
};

World& GetWorld()
{
    // Built when the first benchmark asks for it, ahead of that benchmark's loop, and torn down by
    // ~World at exit.
    static World world;
    return world;
}

void BM_TransformPosition_Script(benchmark::State& state)
{
    ZazavEngine::Transform* t = GetWorld().managedTransform;
    ZazavEngine::Vector3 v{1.0f, 2.0f, 3.0f};
    for (auto _ : state)
    {
        t->set_position(v);
        // The value read back, with 1 added to x, is what the next pass writes, so neither call's
        // work can be treated as unused.
        v = t->get_position();
        v.x += 1.0f;
        benchmark::DoNotOptimize(v);
    }
    // Counts the set and the get as one item each, as the native baseline does.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TransformPosition_Script);

void BM_TransformPosition_NativeBaseline(benchmark::State& state)
{
    Transform* t = GetWorld().transform;
    Vector3f v(1.0f, 2.0f, 3.0f);
    for (auto _ : state)
    {
        t->SetPosition(v);
        v = t->GetPosition();
        v.x += 1.0f;
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TransformPosition_NativeBaseline);

void BM_GetComponent_Script(benchmark::State& state)
{
    ZazavEngine::GameObject* go = GetWorld().managedGameObject;
    for (auto _ : state)
        benchmark::DoNotOptimize(go->GetComponent<ZazavEngine::Transform>());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_Script);

// The same lookup by System.Type, as it goes when no engine type is kept.
void BM_GetComponent_ScriptBySystemType(benchmark::State& state)
{
    ZazavEngine::GameObject* go = GetWorld().managedGameObject;
    for (auto _ : state)
    {
        engine_api::ComponentLookupResult record;
        // Only the address of second is passed, while the answer is read from result, so the call
        // depends on how ComponentLookupResult lays out the two. The type lookup is inside the
        // loop and is timed as well.
        go->GetComponentFastPath(engine_api::TypeOfArgument<ZazavEngine::Transform>(), &record.second);
        benchmark::DoNotOptimize(record.result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_ScriptBySystemType);

void BM_GetComponent_NativeBaseline(benchmark::State& state)
{
    GameObject* go = GetWorld().go;
    for (auto _ : state)
    {
        // Hides the pointer's value from the compiler, which could otherwise move inlined parts of
        // the lookup out of the loop.
        benchmark::DoNotOptimize(go);
        benchmark::DoNotOptimize(go->QueryComponent<Transform>());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetComponent_NativeBaseline);

void BM_SendMessage_TenComponents_Script(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        w.sender->SendMessage(w.fire);
    // One send counts as ten items, one for each behaviour on the object, which makes the time per
    // item comparable with a single direct invoke.
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_SendMessage_TenComponents_Script);

void BM_SendMessage_TenDirectInvokesBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<std::pair<ScriptingObjectPtr, ScriptingMethodPtr>> targets;
    // Starts at 1 to pass over the transform at index 0, where the cast to MonoBehaviour would be
    // wrong.
    for (int i = 1; i < w.go->GetComponentCount(); ++i)
    {
        auto* b = static_cast<MonoBehaviour*>(w.go->GetComponentAtIndex(i));
        // The method is found by name here, before the timing, so the loop below pays for the
        // invocation alone.
        targets.emplace_back(b->GetInstance(), GetScriptMethodCached(b->ScriptCacheClass(), "Fire").method);
    }
    for (auto _ : state)
        for (const auto& [target, method] : targets)
        {
            // A new invocation is built for each call, so its setup is part of the measured cost.
            // Fire takes no arguments, so none are added.
            ScriptingInvocation call(target, method);
            benchmark::DoNotOptimize(call.Invoke());
        }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
BENCHMARK(BM_SendMessage_TenDirectInvokesBaseline);
} // namespace
