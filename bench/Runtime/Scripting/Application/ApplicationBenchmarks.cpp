// Application-level bindings against what they stand on: Resources.Load
// among 10,000 entries against ResourceManager::GetPathRange; Random.value
// against a bare xorshift-128 loop; 10,000 log messages with one managed log
// handler against none.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TextAsset.h"
#include "engine-api/Application.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Times engine functions that scripts call beside the plain native work under them. One World,
// built by the first GetWorld() call and shared by the benchmarks that need it, starts the script
// runtime and fills the resource table. Binding() then finds a native function by its script-side
// name, so a benchmark calls it through a function pointer with no managed caller in between. The
// two logging benchmarks share one loop, and the one with a handler has to undo its registration
// before the baseline runs.
constexpr int kEntries = 10000;
constexpr int kMessages = 10000;

bool QuietConsole(int, const char*, va_list)
{
    return false; // handled: nothing printed
}

struct World
{
    World()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        ResourceManager::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        // The registrar is added before the runtime starts, and the assembly names are set before
        // AfterLoad runs. The TextAsset class lookup at the end of this constructor relies on
        // both.
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);

        resources = NewTestObject<ResourceManager>();
        SetManagerInSlot(kManagerResourceManager, resources);
        for (int i = 0; i < kEntries; ++i)
        {
            TextAsset* asset = NewTestObject<TextAsset>();
            resources->AddResource(("data/table" + std::to_string(i)).c_str(), asset->GetInstanceID());
        }
        textAssetType =
            ScriptingClassGetSystemType(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "TextAsset"));
        // Installed last, so messages logged during setup still reach the console. Nothing here
        // removes it again, so console output stays out of both logging benchmarks.
        SetConsoleHook(&QuietConsole);
    }

    MonoManager* manager = nullptr;
    ResourceManager* resources = nullptr;
    ScriptingObjectPtr textAssetType = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

// Searches the tables row by row and returns the first exact match, or null if no row has the
// name. The cast checks nothing: F must be the exact signature of the native function.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(tables[t]->rows[i].function);
    return nullptr;
}

void BM_ResourcesLoad(benchmark::State& state)
{
    World& w = GetWorld();
    auto load = Binding<ScriptingObjectPtr (*)(ScriptingStringPtr, ScriptingObjectPtr)>("ZazavEngine.Resources::Load");
    // Names the entry registered as data/table5000, but with capitals and a backslash, so any path
    // conversion falls inside the timed call. The baseline passes the registered spelling.
    ScriptingStringPtr path = ScriptingStringNew("Data\\Table5000");
    for (auto _ : state)
        benchmark::DoNotOptimize(load(path, w.textAssetType));
}
BENCHMARK(BM_ResourcesLoad);

void BM_ResourcesLoad_GetPathRangeBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.resources->GetPathRange("data/table5000"));
}
BENCHMARK(BM_ResourcesLoad_GetPathRangeBaseline);

void BM_RandomValue(benchmark::State& state)
{
    // Called only to have the world built, in case a filter makes this the first benchmark to run.
    GetWorld();
    auto value = Binding<float (*)()>("ZazavEngine.Random::get_value");
    for (auto _ : state)
        benchmark::DoNotOptimize(value());
}
BENCHMARK(BM_RandomValue);

void BM_RandomValue_XorshiftBaseline(benchmark::State& state)
{
    // The seed must not be all zeros, because a xorshift generator never leaves that state.
    RandomGenerator g{1, 2, 3, 4};
    for (auto _ : state)
        benchmark::DoNotOptimize(g.Get());
}
BENCHMARK(BM_RandomValue_XorshiftBaseline);

void CountingHandler(script::String*, script::String*, int32_t)
{
    static int s_Count;
    benchmark::DoNotOptimize(++s_Count);
}

void LogMessages(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < kMessages; ++i)
            LogErrorF("message %d", i);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_LogMessages_OneManagedHandler(benchmark::State& state)
{
    GetWorld();
    script::Delegate* handler = script::DelegateFromFunctionPointer(ZazavEngine::Application::s_LogHandlerClass,
                                                                    reinterpret_cast<const void*>(&CountingHandler));
    ZazavEngine::Application::AddLogHandler(handler);
    LogMessages(state);
    // Takes the same delegate that was added. The baseline runs later in the same process and
    // would otherwise still pay for this handler.
    ZazavEngine::Application::RemoveLogHandler(handler);
    Binding<void (*)(ScriptingBool)>("ZazavEngine.Application::SetLogCallbackDefined")(0);
}
BENCHMARK(BM_LogMessages_OneManagedHandler);

void BM_LogMessages_NoHandlerBaseline(benchmark::State& state)
{
    GetWorld();
    LogMessages(state);
}
BENCHMARK(BM_LogMessages_NoHandlerBaseline);
} // namespace
