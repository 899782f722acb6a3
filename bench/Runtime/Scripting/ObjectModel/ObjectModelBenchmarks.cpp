// The object-model bindings against the engine calls behind them:
// GetComponentFastPath against GameObject::QueryComponentByType on a game
// object with ten components; INTERNAL_get_position through its resolved
// internal-call slot against Transform::GetPosition; FindObjectsOfType over
// 10,000 objects against Object::FindAllDerivedObjects.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptInternalCall.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// Compares object-model calls made from the script side with the engine functions that do the same
// job. This native component has a managed twin, MarkerClass, registered under the same name, so
// one type can be asked for from either side. The World puts a few markers on one game object for
// the component query and a crowd of them on another for the find. Bindings are reached in two
// ways: by searching the binding tables for a name, or through an internal-call slot.
class BenchMarker : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(BenchMarker)
public:
    using Zazav::Component::Component;
};

namespace
{
constexpr int kFindObjects = 10000;

// Needs no members: it exists so that the managed side has a type object to pass to the bindings
// as the wanted type.
struct MarkerClass : ZazavEngine::Component
{
};
void RegisterBenchClasses(script::ImageBuilder& b)
{
    b.Class<MarkerClass>("ZazavEngine", "BenchMarker").Parent<ZazavEngine::Component>();
}

struct World
{
    World()
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        Transform::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        // Must sit between the Begin and Finish calls with the other native classes, and before
        // the first NewTestObject of this type.
        RegisterObjectClass<BenchMarker, Zazav::Component>("BenchMarker", "", 341, false);
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        // Adds the marker class to the engine's own image name instead of an extra assembly, so
        // the one entry in m_AssemblyNames covers it and the lookup below finds it beside
        // Transform.
        script::AddImageRegistrar("ZazavEngine.dll", &RegisterBenchClasses);
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);

        holder = MakeTestGameObject("holder");
        // Nine markers join the transform that holder already has, which gives the ten components
        // the query works over.
        for (int i = 0; i < 9; ++i)
            holder->AddComponentInternal(NewTestObject<BenchMarker>());
        // The crowd is kept on a separate object so that its 10,000 markers do not lengthen the
        // component list of holder.
        crowd = MakeTestGameObject("crowd");
        for (int i = 0; i < kFindObjects; ++i)
            crowd->AddComponentInternal(NewTestObject<BenchMarker>());
        markerType =
            ScriptingClassGetSystemType(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "BenchMarker"));
        transformType =
            ScriptingClassGetSystemType(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "Transform"));
    }

    MonoManager* manager = nullptr;
    GameObject* holder = nullptr;
    GameObject* crowd = nullptr;
    ScriptingObjectPtr markerType = nullptr;
    ScriptingObjectPtr transformType = nullptr;
};

World& GetWorld()
{
    static World world;
    return world;
}

// Walks every row of every table and returns the first exact name match, or nullptr when there is
// none. The cast is unchecked: F must repeat the binding's real signature, or the call goes wrong
// at run time with no compile error. The scan is linear, so callers do it once before their loop.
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

void BM_GetComponentFastPath(benchmark::State& state)
{
    World& w = GetWorld();
    auto fastPath = Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, void*)>(
        "ZazavEngine.GameObject::GetComponentFastPath");
    ScriptingObjectPtr self = ScriptingWrapperFor(w.holder);
    ScriptingObjectPtr slot = nullptr;
    for (auto _ : state)
    {
        // The address passed is one pointer past slot, yet the result is read from slot itself, so
        // the code relies on the binding storing just below the address it gets. With 8-byte
        // pointers and slot at 0x1000, it passes 0x1008.
        fastPath(self, w.markerType, &slot + 1);
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_GetComponentFastPath);

void BM_GetComponentFastPath_QueryComponentByTypeBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    // Resolved once outside the loop, as the binding side does with its type object, so that only
    // the query is timed.
    const TypeRecord* type = TypeOf<BenchMarker>();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.holder->QueryComponentByType(type));
}
BENCHMARK(BM_GetComponentFastPath_QueryComponentByTypeBaseline);

// Through the managed slot, resolved on first call, as a script reaches it.
using PositionSlot = void(ZazavEngine::Transform*, ZazavEngine::Vector3*);
// With constinit the slot is set up at compile time, so nothing touches the runtime before a World
// exists. The first call must come after GetWorld, since the name is resolved then.
constinit script::InternalCall<PositionSlot> s_GetPosition{
    "ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)"};

void BM_INTERNAL_get_position(benchmark::State& state)
{
    World& w = GetWorld();
    // The slot expects the managed Transform type, so the wrapper of the native transform is cast
    // to it. It is fetched once, which keeps the wrapper lookup out of the timing.
    auto* self = reinterpret_cast<ZazavEngine::Transform*>(ScriptingWrapperFor(w.holder->GetTransform()));
    ZazavEngine::Vector3 out{};
    for (auto _ : state)
    {
        s_GetPosition(self, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_INTERNAL_get_position);

void BM_INTERNAL_get_position_GetPositionBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    Transform* t = w.holder->GetTransform();
    for (auto _ : state)
        benchmark::DoNotOptimize(t->GetPosition());
}
BENCHMARK(BM_INTERNAL_get_position_GetPositionBaseline);

void BM_FindObjectsOfType(benchmark::State& state)
{
    World& w = GetWorld();
    auto find = Binding<ScriptingArrayPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Object::FindObjectsOfType");
    // Each pass receives its result as a managed array, so the cost of handing it over counts
    // here; the baseline refills one native array instead.
    for (auto _ : state)
        benchmark::DoNotOptimize(find(w.markerType));
    state.SetItemsProcessed(state.iterations() * kFindObjects);
}
BENCHMARK(BM_FindObjectsOfType);

void BM_FindObjectsOfType_FindAllDerivedObjectsBaseline(benchmark::State& state)
{
    GetWorld();
    dynamic_array<Object*> out(kMemTempAlloc);
    for (auto _ : state)
    {
        // Clearing first keeps the results of one pass from piling up on those of the last.
        out.clear();
        Object::FindAllDerivedObjects(TypeOf<BenchMarker>(), out, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kFindObjects);
}
BENCHMARK(BM_FindObjectsOfType_FindAllDerivedObjectsBaseline);
} // namespace
