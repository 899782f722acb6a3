// Engine-object checks game code makes every frame, against baselines in the
// same binary:
// - `op_Inequality(o, nullptr)` (engine equality: a destroyed object is
//   null) over 1,024 wrappers, a quarter of them destroyed, against the
//   plain pointer test over the same array;
// - GetInstanceID (after its one binding call) against reading the id
//   straight from the native object.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
// A native object as the engine lays one out: the id at byte 8.
struct NativeObject
{
    void* vtable;
    int32_t instanceID;
};

int32_t OffsetOfInstanceID()
{
    return 8;
}

struct World
{
    World()
    {
        script::AddInternalCall("ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", &OffsetOfInstanceID);
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        natives.resize(kCount);
        for (int i = 0; i < kCount; ++i)
        {
            natives[i].instanceID = i + 1;
            auto* o = static_cast<ZazavEngine::Object*>(script::ObjectNew(script::ClassOf<ZazavEngine::Object>()));
            o->m_NativePtr = i % 4 == 3 ? nullptr : &natives[i];
            wrappers.push_back(o);
        }
    }
    static constexpr int kCount = 1024;
    std::vector<NativeObject> natives;
    std::vector<ZazavEngine::Object*> wrappers; // the collector runs only when asked: plain pointers are safe
};
World& TheWorld()
{
    static World world;
    return world;
}

void BM_PointerTest(benchmark::State& state)
{
    const std::vector<ZazavEngine::Object*>& objects = TheWorld().wrappers;
    for (auto _ : state)
    {
        int alive = 0;
        for (ZazavEngine::Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            alive += o != nullptr;
        }
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(state.iterations() * World::kCount);
}
BENCHMARK(BM_PointerTest);

void BM_EngineObjectNotNull(benchmark::State& state)
{
    const std::vector<ZazavEngine::Object*>& objects = TheWorld().wrappers;
    for (auto _ : state)
    {
        int alive = 0;
        for (ZazavEngine::Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            alive += ZazavEngine::Object::op_Inequality(o, nullptr);
        }
        benchmark::DoNotOptimize(alive);
    }
    state.SetItemsProcessed(state.iterations() * World::kCount);
}
BENCHMARK(BM_EngineObjectNotNull);

void BM_DirectInstanceIDRead(benchmark::State& state)
{
    const std::vector<ZazavEngine::Object*>& objects = TheWorld().wrappers;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (ZazavEngine::Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            if (o->m_NativePtr != nullptr)
            {
                int32_t id;
                std::memcpy(&id, static_cast<const char*>(o->m_NativePtr) + 8, sizeof id);
                sum += id;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * World::kCount);
}
BENCHMARK(BM_DirectInstanceIDRead);

void BM_GetInstanceID(benchmark::State& state)
{
    const std::vector<ZazavEngine::Object*>& objects = TheWorld().wrappers;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (ZazavEngine::Object* o : objects)
        {
            benchmark::DoNotOptimize(o);
            sum += o->GetInstanceID();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * World::kCount);
}
BENCHMARK(BM_GetInstanceID);
} // namespace
