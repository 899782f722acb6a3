// A click dispatched on an object of four components, two of them click
// handlers, against calling the two handlers' virtual operation directly.
// The counter: managed bytes a warm dispatch allocates, which must be 0.

#include <benchmark/benchmark.h>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/EventDispatch.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/UI/Events/EventFakes.h"

namespace
{
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

class BenchClick : public MonoBehaviour, public IPointerClickHandler
{
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData*) override { ++clicks; }
};
class BenchOther : public MonoBehaviour
{
};

void RegisterBenchImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
    b.Class<BenchClick>("UIBench", "BenchClick").Parent<MonoBehaviour>().Implements<IPointerClickHandler>();
    b.Class<BenchOther>("UIBench", "BenchOther").Parent<MonoBehaviour>();
}

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        UI::AddUIImageRegistrar();
        script::AddImageRegistrar("UIEventBench.dll", &RegisterBenchImage);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), UI::kUIImageFileName);
        script::AssemblyOpen(script::DomainGet(), "UIEventBench.dll");
        event_fakes::InstallEventFakes();
        objects = script::ArrayOf<script::Object*>::New(8);
        script::GCHandleNew(objects.Get(), false);
        target = Live<GameObject>(0);
        auto* t = Live<Transform>(1);
        event_fakes::g_Scene.transformOf[target] = t;
        first = Live<BenchClick>(2);
        second = Live<BenchClick>(3);
        Component* parts[] = {t, first, Live<BenchOther>(4), second};
        for (Component* c : parts)
        {
            event_fakes::g_Scene.gameObjectOf[c] = target;
            event_fakes::g_Scene.components[target].push_back(c);
        }
        data = PointerEventData::New(nullptr);
        objects[5] = data;
    }
    template <class T> T* Live(int slot)
    {
        T* o = static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>()));
        o->m_NativePtr = this;
        objects[slot] = o;
        return o;
    }
    bool Click()
    {
        return EventDispatch::Execute<IPointerClickHandler>(target, data, &EventDispatch::dispatchPointerClick);
    }
    script::ArrayOf<script::Object*> objects; // keeps the scene alive
    GameObject* target = nullptr;
    BenchClick* first = nullptr;
    BenchClick* second = nullptr;
    PointerEventData* data = nullptr;
};

World& TheWorld()
{
    static World w;
    return w;
}

void BM_ExecuteClickOnFourComponents(benchmark::State& state)
{
    World& w = TheWorld();
    w.Click(); // warm: the pools hold their lists
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Click());
    const size_t before = script::GCUsedHeapSize();
    w.Click();
    state.counters["dispatch_bytes"] = double(script::GCUsedHeapSize() - before);
}
BENCHMARK(BM_ExecuteClickOnFourComponents);

void BM_Baseline_TwoDirectHandlerCalls(benchmark::State& state)
{
    World& w = TheWorld();
    IPointerClickHandler* handlers[] = {w.first, w.second};
    benchmark::DoNotOptimize(handlers);
    for (auto _ : state)
    {
        handlers[0]->OnPointerClick(w.data);
        handlers[1]->OnPointerClick(w.data);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_TwoDirectHandlerCalls);
} // namespace
