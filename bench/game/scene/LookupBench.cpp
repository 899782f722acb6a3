// The component-at-a-path lookup against the engine's child lookup alone:
// what the helper adds is the liveness checks and the typed component
// query (engine calls answered by fakes that return stored objects).
#include <benchmark/benchmark.h>

#include "engine-api/EngineApi.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "game/image/GameImage.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
using namespace zz::game;
// Only the address is used: StartLookupRuntime stores it as the native pointer of its three
// objects, so that none of them has a null one. The value itself is not read here.
int g_LookupAlive = 0;
ZazavEngine::Transform* g_Child = nullptr;
ZazavEngine::MonoBehaviour* g_Component = nullptr;

ZazavEngine::Transform* FakeFind(ZazavEngine::Transform*, script::String*)
{
    // The path is ignored, so neither benchmark pays for a walk through a real hierarchy.
    return g_Child;
}
script::Object* FakeFastPath(ZazavEngine::Component*, script::Object*, void* further)
{
    // The component goes out twice, as the return value and into the pointer slot just before the
    // address in further. With 8-byte pointers and further at 0x1010 the write lands at 0x1008, so
    // the caller must own that slot.
    return reinterpret_cast<script::Object**>(further)[-1] = g_Component;
}
void FakeResolve(script::Object*, void*) {}

ZazavEngine::Transform* StartLookupRuntime()
{
    // Both benchmarks call this function, and either may be the first to run. The root doubles as
    // the mark that the runtime is up, so it is set only once the calls are registered.
    static ZazavEngine::Transform* root = nullptr;
    if (root != nullptr)
        return root;
    engine_api::AddEngineApiImageRegistrar();
    AddGameImageRegistrar();
    const char* argv[] = {""};
    InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
    script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
    script::AddInternalCall("ZazavEngine.Transform::Find(System.String)", &FakeFind);
    script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", &FakeFastPath);
    script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType(System.Type,System.IntPtr)",
                            &FakeResolve);
    root = script::New<ZazavEngine::Transform>();
    g_Child = script::New<ZazavEngine::Transform>();
    g_Component = static_cast<ZazavEngine::MonoBehaviour*>(script::ObjectNew(script::ClassOf<ZazavEngine::MonoBehaviour>()));
    for (ZazavEngine::Object* o : {static_cast<ZazavEngine::Object*>(root), static_cast<ZazavEngine::Object*>(g_Child),
                                   static_cast<ZazavEngine::Object*>(g_Component)})
    {
        o->m_NativePtr = &g_LookupAlive;
        // The handle is kept for the rest of the process, because afterwards only plain static
        // pointers refer to these objects.
        script::GCHandleNew(o, true);
    }
    return root;
}

void BM_FindComponent(benchmark::State& state)
{
    ZazavEngine::Transform* root = StartLookupRuntime();
    const std::string path = "Panel/Button";
    for (auto _ : state)
        benchmark::DoNotOptimize(TransformUtil::FindComponent<ZazavEngine::MonoBehaviour>(root, path, false));
}
BENCHMARK(BM_FindComponent);

void BM_TransformFindAloneBaseline(benchmark::State& state)
{
    ZazavEngine::Transform* root = StartLookupRuntime();
    const std::string path = "Panel/Button";
    // The script string is made anew on each pass, so the baseline holds the conversion of the
    // path as well as the engine call.
    for (auto _ : state)
        benchmark::DoNotOptimize(root->Find(script::StringNew(path.c_str())));
}
BENCHMARK(BM_TransformFindAloneBaseline);
} // namespace
