// Managed invocation and class lookups against their baselines: the
// runtime's own invoke, and a field of the common class table.

#include <benchmark/benchmark.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Measures what the engine's invocation wrapper and its lookup by name add over the cheaper route
// to the same end. The World registers a small managed class of its own, loads it next to the
// engine's image and resolves its one method up front. Both invoke benchmarks then call that
// method with 1 and 2, so each call adds 3 to this sum, a side effect that gives the method real
// work. The class lookup benchmarks need the World only for the loaded classes.
int32_t g_Sum = 0;

struct BenchApi : script::Object
{
    static void Accumulate(int32_t a, int32_t b) { g_Sum += a + b; }
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    b.Class<BenchApi>("Bench", "Api").Method("Accumulate", &BenchApi::Accumulate);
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
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        // The image name must be the same here, in m_AssemblyNames and in the GetScriptingMethod
        // call below, since the method is found through it.
        script::AddImageRegistrar("BenchInvoke.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("BenchInvoke.dll")};
        manager->AfterLoad(0);
        method = GetScriptingMethod("BenchInvoke.dll", "Bench", "Api", "Accumulate");
    }
    // Runs at process exit, because the World is a function-local static. Objects go first, while
    // the runtime and the class registrations they were made under still exist.
    ~World()
    {
        DestroyAllTestObjects();
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    MonoManager* manager = nullptr;
    ScriptingMethodPtr method = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_Invoke_RuntimeDirect(benchmark::State& state)
{
    ScriptingMethodPtr method = GetWorld().method;
    for (auto _ : state)
    {
        int32_t a = 1, b = 2;
        // Arguments travel as pointers to the values, in parameter order. The null instance is
        // right because Accumulate is static.
        void* args[] = {&a, &b};
        script::Object* exception = nullptr;
        benchmark::DoNotOptimize(script::MethodInvoke(method, nullptr, args, &exception));
    }
}
BENCHMARK(BM_Invoke_RuntimeDirect);

void BM_Invoke_ScriptingInvocation(benchmark::State& state)
{
    ScriptingMethodPtr method = GetWorld().method;
    for (auto _ : state)
    {
        // Built anew for each call, so the cost of making the invocation and adding its arguments
        // is part of the measurement. The arguments must be added in the order of the method's
        // parameters.
        ScriptingInvocation invocation(method);
        invocation.AddInt(1);
        invocation.AddInt(2);
        benchmark::DoNotOptimize(invocation.Invoke());
    }
}
BENCHMARK(BM_Invoke_ScriptingInvocation);

void BM_ClassLookup_CommonTableField(benchmark::State& state)
{
    GetWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetCommonScriptingClasses().monoBehaviour);
}
BENCHMARK(BM_ClassLookup_CommonTableField);

void BM_ClassLookup_ByName(benchmark::State& state)
{
    GetWorld();
    // The three strings are passed on every pass, so the whole lookup is timed, not a kept result.
    for (auto _ : state)
        benchmark::DoNotOptimize(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "MonoBehaviour"));
}
BENCHMARK(BM_ClassLookup_ByName);
} // namespace
