// The method lookup cache against a std::unordered_map keyed by class and
// name string, and a frame of 10,000 coroutines resumed after yielding null
// against 10,000 MoveNext invocations through the runtime.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/clock/Clock.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
constexpr int kCoroutines = 10000;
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

void RegisterBenchImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<Player>("Bench", "Player")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Update", &Player::Update)
        .Method("Fire", &Player::Fire)
        .Method("Jump", &Player::Jump);
    b.Class<Enemy>("Bench", "Enemy").Parent<Player>().Method("Awake", &Enemy::Awake);
}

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
        behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        Frame();
    }
    ~World()
    {
        DestroyAllTestObjects();
        DestroyDelayedCallManager();
        SetTimeManager(nullptr);
        CleanupScriptMethodCache();
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    void Frame()
    {
        clock.Advance(1.0 / 60.0);
        time->Update();
    }
    MonoManager* manager = nullptr;
    std::vector<ScriptingClassPtr> classes;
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
    state.SetItemsProcessed(state.iterations() * int64_t(w.classes.size() * std::size(kNames)));
}
BENCHMARK(BM_MethodLookup_ScriptMethodCache);

struct KeyHash
{
    size_t operator()(const std::pair<ScriptingClassPtr, std::string>& k) const
    {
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
            handles[i] = ScriptingGCHandleNew(enumerators[i]);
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
