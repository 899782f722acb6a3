// The method lookup cache against a std::unordered_map keyed by class and
// name string; a frame of 10,000 coroutines resumed after yielding null
// against 10,000 MoveNext invocations through the runtime and against bare
// C++20 coroutines; one update pass over 10,000 script behaviours against a
// loop of direct virtual calls; SendMessage over 20 components against
// invoking their methods directly.

#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/clock/Clock.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Measures what the script layer adds to method lookup, coroutines, update passes and messages,
// each beside a cheaper way to do similar work. A shared World registers the small Player, Enemy
// and Looper classes as a script assembly, starts the runtime on them and supplies a clock moved
// by hand. Benchmarks get behaviours from it and step time with Frame(), which runs no scripts:
// the timed code calls the update pass or the delayed call manager itself. Objects made by one
// benchmark stay in the World until exit, so setup must not pile up when the library calls a
// function again.
constexpr int kCoroutines = 10000;
// A mix of hits and misses: Player declares Update, Fire and Jump, Enemy adds Awake and inherits
// the rest, and neither declares the other names, such as Missing.
const char* const kNames[] = {"Update",    "LateUpdate", "FixedUpdate", "Awake", "Start", "OnEnable",
                              "OnDisable", "OnDestroy",  "OnGUI",       "Fire",  "Jump",  "Missing"};

struct Player : ZazavEngine::MonoBehaviour
{
    void Update() {}
    void Fire() {}
    void Jump() {}
};
struct Enemy : Player
{
    void Awake() {}
};
// Yields null every step, for ever.
struct Looper : ZazavEngine::MonoBehaviour
{
    script::IEnumerator Loop()
    {
        for (;;)
            co_yield nullptr;
    }
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    // The engine assembly is opened first because the classes below name its MonoBehaviour as
    // their parent. Player likewise comes before Enemy, which derives from it.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<Player>("Bench", "Player")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Update", &Player::Update)
        .Method("Fire", &Player::Fire)
        .Method("Jump", &Player::Jump);
    b.Class<Enemy>("Bench", "Enemy").Parent<Player>().Method("Awake", &Enemy::Awake);
    b.Class<Looper>("Bench", "Looper").Parent<ZazavEngine::MonoBehaviour>().Method("Loop", &Looper::Loop);
}

// Good for two steps: the first MoveNext stops at the yield and the second runs off the end. A
// coroutine made from it therefore finishes by itself when it is resumed after its null.
script::IEnumerator OneNull()
{
    co_yield nullptr;
}

struct World
{
    World()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        // Both registrars are in place before the runtime starts, and both assemblies are listed
        // before AfterLoad. The class lookups and the script set up below depend on that.
        script::AddImageRegistrar("BenchScripts.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("BenchScripts.dll")};
        manager->AfterLoad(0);
        InitializeScriptMethodCache();
        classes = {GetScriptingClassByName("BenchScripts.dll", "Bench", "Player"),
                   GetScriptingClassByName("BenchScripts.dll", "Bench", "Enemy")};
        time.emplace(&clock, true);
        SetTimeManager(&*time);
        CreateDelayedCallManager();
        MonoScript* script = NewTestObject<MonoScript>();
        script->Init(CoreString(), "Player", "Bench", "BenchScripts.dll", false);
        script->AfterLoad(0);
        // Belongs to no game object. It serves only as the owner of the coroutines that
        // BM_Coroutines_ResumeAfterNull starts.
        behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        playerScript = script->GetInstanceID();
        Frame();
    }
    // A game object with `count` behaviours of the script, woken as a scene
    // activation wakes them (Update lists joined, Start run).
    GameObject* MakeActive(int32_t scriptID, int count)
    {
        // Only script behaviours are added, with no Transform, so callers may cast the component
        // at any index to MonoBehaviour. Scripts are set and components attached before Activate,
        // so one activation wakes them all.
        GameObject* go = NewTestObject<GameObject>();
        for (int i = 0; i < count; ++i)
        {
            MonoBehaviour* b = NewTestObject<MonoBehaviour>();
            b->SetScript(scriptID);
            go->AddComponentInternal(b);
        }
        go->Activate();
        return go;
    }
    int32_t playerScript = 0;
    ~World()
    {
        // Objects go first, while the runtime and the managers they may use still exist. The time
        // manager is unhooked before the member that holds it is destroyed.
        DestroyAllTestObjects();
        DestroyDelayedCallManager();
        SetTimeManager(nullptr);
        CleanupScriptMethodCache();
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    void Frame()
    {
        // The clock moves before the time manager reads it; the other way round, the new frame
        // would still see the old time.
        clock.Advance(1.0 / 60.0);
        time->Update();
    }
    MonoManager* manager = nullptr;
    std::vector<ScriptingClassPtr> classes;
    // Declared before the time manager, which keeps its address. Members are destroyed in reverse
    // order, so the clock outlives it.
    VirtualClock clock;
    std::optional<TimeManager> time;
    MonoBehaviour* behaviour = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_MethodLookup_ScriptMethodCache(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        for (ScriptingClassPtr klass : w.classes)
            for (const char* name : kNames)
                benchmark::DoNotOptimize(GetScriptMethodCached(klass, name).method);
    // Two classes times twelve names make 24 lookups per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(w.classes.size() * std::size(kNames)));
}
BENCHMARK(BM_MethodLookup_ScriptMethodCache);

struct KeyHash
{
    size_t operator()(const std::pair<ScriptingClassPtr, std::string>& k) const
    {
        // Mixes in the class so that one name on Player and on Enemy gives different hashes. Keys
        // that still collide are told apart by the pair's own comparison.
        return std::hash<std::string>()(k.second) ^ (std::hash<const void*>()(k.first) << 1);
    }
};

void BM_MethodLookup_UnorderedMapBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    std::unordered_map<std::pair<ScriptingClassPtr, std::string>, ScriptingMethodPtr, KeyHash> map;
    for (ScriptingClassPtr klass : w.classes)
        for (const char* name : kNames)
            map.emplace(std::make_pair(klass, std::string(name)), FindMethodInClassOrBases(klass, name, 0));
    for (auto _ : state)
        for (ScriptingClassPtr klass : w.classes)
            for (const char* name : kNames)
                benchmark::DoNotOptimize(map.find(std::make_pair(klass, std::string(name)))->second);
    state.SetItemsProcessed(state.iterations() * int64_t(w.classes.size() * std::size(kNames)));
}
BENCHMARK(BM_MethodLookup_UnorderedMapBaseline);

// Timed: the frame pass that resumes (and ends) 10,000 coroutines.
void BM_Coroutines_ResumeAfterNull(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kCoroutines; ++i)
        {
            bool ok = false;
            StartCoroutineRecord(w.behaviour, OneNull().Get(), ScriptingMethodRef(), &ok);
        }
        // Time moves on one frame between starting the coroutines and resuming them, outside the
        // timed part. They end in the timed pass, so each iteration starts with a new set.
        w.Frame();
        state.ResumeTiming();
        GetDelayedCallManager()->Update(kRunFrame);
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_Coroutines_ResumeAfterNull)->Unit(benchmark::kMillisecond);

// Timed: one MoveNext on each of 10,000 fresh enumerators through the runtime.
void BM_Coroutines_MoveNextBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<ScriptingObjectPtr> enumerators(kCoroutines);
    std::vector<ScriptingGCHandle> handles(kCoroutines);
    std::vector<ScriptingMethodPtr> methods(kCoroutines);
    ScriptingMethodPtr moveNext = w.manager->GetCommonClasses().iEnumeratorMoveNext;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kCoroutines; ++i)
        {
            enumerators[i] = OneNull().Get();
            // The handles keep the enumerators alive while only the vector refers to them. They
            // are freed after the timed loop, before the next iteration overwrites them.
            handles[i] = ScriptingGCHandleNew(enumerators[i]);
            // Resolved here so that the timed loop pays for the invocation alone, not for finding
            // the override.
            methods[i] = ScriptingObjectGetVirtualMethod(enumerators[i], moveNext);
        }
        state.ResumeTiming();
        for (int i = 0; i < kCoroutines; ++i)
        {
            ScriptingInvocation step(enumerators[i], methods[i]);
            benchmark::DoNotOptimize(step.InvokeBool());
        }
        state.PauseTiming();
        for (ScriptingGCHandle h : handles)
            ScriptingGCHandleFree(h);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_Coroutines_MoveNextBaseline)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
struct NativeBehaviour
{
    // Needed because the baseline deletes NativePlayer objects through pointers to this base.
    virtual ~NativeBehaviour() = default;
    virtual void Update() = 0;
};
struct NativePlayer final : NativeBehaviour
{
    // The memory barrier keeps the compiler from dropping the otherwise empty call.
    void Update() override { benchmark::ClobberMemory(); }
};

// One update pass over 10,000 script behaviours, each Update an empty
// managed method invoked through the runtime.
void BM_UpdatePass_ScriptBehaviours(benchmark::State& state)
{
    World& w = GetWorld();
    // The library may call this function several times while it settles on an iteration count.
    // Without the flag, a third call would update 30,000 behaviours and still report 10,000.
    static bool made = false;
    if (!made)
    {
        for (int i = 0; i < 100; ++i)
            w.MakeActive(w.playerScript, 100);
        RunBehaviourUpdatePass(); // merges the pending lists
        made = true;
    }
    for (auto _ : state)
        RunBehaviourUpdatePass();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdatePass_ScriptBehaviours)->Unit(benchmark::kMicrosecond);

// The baseline: 10,000 heap objects, one direct virtual call each.
void BM_UpdatePass_VirtualCallBaseline(benchmark::State& state)
{
    std::vector<std::unique_ptr<NativeBehaviour>> objects;
    for (int i = 0; i < 10000; ++i)
        objects.push_back(std::make_unique<NativePlayer>());
    for (auto _ : state)
        for (auto& o : objects)
            o->Update();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdatePass_VirtualCallBaseline)->Unit(benchmark::kMicrosecond);

// 10,000 running coroutines that yield null: one frame resumes each once.
void BM_Coroutines_YieldNullFrame(benchmark::State& state)
{
    World& w = GetWorld();
    MonoScript* script = NewTestObject<MonoScript>();
    script->Init(CoreString(), "Looper", "Bench", "BenchScripts.dll", false);
    script->AfterLoad(0);
    GameObject* go = w.MakeActive(script->GetInstanceID(), 1);
    auto* owner = static_cast<MonoBehaviour*>(go->GetComponentAtIndex(0));
    ScriptingMethodRef loop = GetScriptMethodCached(owner->ScriptCacheClass(), "Loop");
    for (int i = 0; i < kCoroutines; ++i)
    {
        // Each coroutine needs an enumerator of its own, so Loop is invoked once for each of them.
        ScriptingInvocation make(owner->GetInstance(), loop.method);
        StartCoroutineRecord(owner, make.Invoke(), loop, nullptr);
    }
    for (auto _ : state)
    {
        // The collector runs at the safe point between frames, as in the
        // player: the boxed step results do not pile up.
        state.PauseTiming();
        script::Collect();
        w.Frame();
        state.ResumeTiming();
        GetDelayedCallManager()->Update(kRunFrame);
    }
    // Loop never ends, so these must be stopped here. Otherwise a second call of this function
    // would resume 20,000 coroutines per frame.
    owner->StopAllCoroutines();
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_Coroutines_YieldNullFrame)->Unit(benchmark::kMillisecond);

// The baseline: 10,000 bare C++20 coroutines suspended at a yield, each
// resumed once per frame.
struct Bare
{
    struct promise_type
    {
        Bare get_return_object() { return Bare{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Creation runs none of the body; the first resume goes as far as the first yield, and
        // each later one goes once round the loop.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(void*) noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    // A plain handle with no owner: copying a Bare, as the vector does when it grows, leaves the
    // coroutine frame alone. The frame must be destroyed explicitly, exactly once.
    std::coroutine_handle<promise_type> handle;
};
Bare BareLoop()
{
    for (;;)
        co_yield nullptr;
}

void BM_Coroutines_BareCppBaseline(benchmark::State& state)
{
    std::vector<Bare> coroutines;
    for (int i = 0; i < kCoroutines; ++i)
        coroutines.push_back(BareLoop());
    for (auto _ : state)
        for (Bare& c : coroutines)
            c.handle.resume();
    for (Bare& c : coroutines)
        c.handle.destroy();
    state.SetItemsProcessed(state.iterations() * kCoroutines);
}
BENCHMARK(BM_Coroutines_BareCppBaseline)->Unit(benchmark::kMillisecond);

// SendMessage("Fire") to a game object of 20 script behaviours.
void BM_SendMessage_TwentyComponents(benchmark::State& state)
{
    World& w = GetWorld();
    // Static, so repeated calls of this function reuse one game object. Activating it also adds 20
    // behaviours that have an Update, which is why the update pass benchmark is registered
    // earlier.
    static GameObject* go = w.MakeActive(w.playerScript, 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageToGameObject(*go, "Fire", nullptr));
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SendMessage_TwentyComponents);

// The baseline: the 20 methods invoked directly, already looked up.
void BM_SendMessage_DirectInvokeBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    static GameObject* go = w.MakeActive(w.playerScript, 20);
    std::vector<std::pair<ScriptingObjectPtr, ScriptingMethodPtr>> targets;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        auto* b = static_cast<MonoBehaviour*>(go->GetComponentAtIndex(i));
        // Instance and method are looked up before timing, so the difference from SendMessage is
        // the cost of finding the receivers and their methods. The static game object keeps its
        // behaviours for as long as the list is used.
        targets.emplace_back(b->GetInstance(), GetScriptMethodCached(b->ScriptCacheClass(), "Fire").method);
    }
    for (auto _ : state)
        for (const auto& [target, method] : targets)
        {
            ScriptingInvocation call(target, method);
            benchmark::DoNotOptimize(call.Invoke());
        }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_SendMessage_DirectInvokeBaseline);
} // namespace
