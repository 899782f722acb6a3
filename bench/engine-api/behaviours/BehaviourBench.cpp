// Per-frame script calls against baselines in the same binary:
// - GetComponent<T> (the two-word fast path, no cast) against the untyped
//   GetComponent(Type) through the game object, plus the cast to T;
// - a transform's position read through its managed wrapper (a resolved
//   slot) against a direct call of the same binding function.
// The bindings are small fakes, so the ratios show the managed side's cost.

#include <benchmark/benchmark.h>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
script::Object* g_Found = nullptr;
script::Object* g_GameObject = nullptr;

script::Object* FastPath(script::Object*, script::Object*, void* end)
{
    static_cast<void**>(end)[-1] = g_Found;
    return g_Found;
}
script::Object* UntypedGetComponent(script::Object*, script::Object*)
{
    return g_Found;
}
script::Object* GameObjectOf(script::Object*)
{
    return g_GameObject;
}
void GetPosition(script::Object*, ZazavEngine::Vector3* out)
{
    *out = ZazavEngine::Vector3{1.0f, 2.0f, 3.0f};
}

struct BehaviourWorld
{
    BehaviourWorld()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &FastPath);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GameObjectOf);
        script::AddInternalCall("ZazavEngine.GameObject::GetComponent", &UntypedGetComponent);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_position", &GetPosition);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        transform = script::New<ZazavEngine::Transform>();
        transform->m_NativePtr = this;
        auto* go = script::New<ZazavEngine::GameObject>();
        go->m_NativePtr = this;
        g_GameObject = go;
        g_Found = transform;
    }
    ZazavEngine::Transform* transform = nullptr; // the collector runs only when asked
};
BehaviourWorld& World()
{
    static BehaviourWorld world;
    return world;
}

void BM_GetComponentTyped(benchmark::State& state)
{
    ZazavEngine::Component* c = World().transform;
    for (auto _ : state)
        benchmark::DoNotOptimize(c->GetComponent<ZazavEngine::Transform>());
}
BENCHMARK(BM_GetComponentTyped);

void BM_GetComponentUntypedPlusCast_Baseline(benchmark::State& state)
{
    ZazavEngine::Component* c = World().transform;
    script::Object* type = engine_api::TypeOfArgument<ZazavEngine::Transform>();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine_api::CastTo<ZazavEngine::Transform>(c->GetComponent(type)));
}
BENCHMARK(BM_GetComponentUntypedPlusCast_Baseline);

void BM_PositionThroughWrapper(benchmark::State& state)
{
    ZazavEngine::Transform* t = World().transform;
    for (auto _ : state)
        benchmark::DoNotOptimize(t->get_position());
}
BENCHMARK(BM_PositionThroughWrapper);

void BM_PositionDirectBinding_Baseline(benchmark::State& state)
{
    ZazavEngine::Transform* t = World().transform;
    void (*volatile binding)(script::Object*, ZazavEngine::Vector3*) = &GetPosition;
    for (auto _ : state)
    {
        ZazavEngine::Vector3 v{};
        binding(t, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PositionDirectBinding_Baseline);
} // namespace

