// Typed engine events against a baseline in the same binary: an event of one
// text with ten runtime listeners against invoking the combined callback of
// the same ten functions with the same argument. The counter "objects" is the
// managed objects a warm invocation allocates (none for a reference argument;
// one box for a float).

#include <benchmark/benchmark.h>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/EngineEvents.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace BenchEvents
{
// Compares two ways of calling the same ten listener entries. World binds one Listener's methods
// to a text event, to a float event and to one combined delegate, then invokes both events once so
// that the benchmarks start warm. The object counters are read from a single invocation before
// each timed loop, and the rates are given per listener call. World's objects are kept by handles,
// which matters because the float benchmark runs the collector.
class Listener : public script::Object
{
public:
    int64_t calls = 0;
    void OnText(script::String*) { ++calls; }
    void OnFloat(float) { ++calls; }
};
// The names given here are the ones World later looks up, so a method renamed in one place must be
// renamed in the other.
void Register(script::ImageBuilder& b)
{
    b.Class<Listener>("BenchEvents", "Listener").Method("OnText", &Listener::OnText).Method("OnFloat", &Listener::OnFloat);
}
} // namespace BenchEvents

namespace
{
using ZazavEngine::Events::ScriptEvent;

struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("BenchEvents.dll", &BenchEvents::Register);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        script::AssemblyOpen(script::DomainGet(), "BenchEvents.dll");
        listener = script::New<BenchEvents::Listener>();
        script::Class* k = script::ClassOf<BenchEvents::Listener>();
        // The last argument is the parameter count: each method takes a single argument.
        script::Method* onText = script::ClassGetMethodFromName(k, "OnText", 1);
        script::Method* onFloat = script::ClassGetMethodFromName(k, "OnFloat", 1);
        textEvent = ScriptEvent<script::String*>::New();
        floatEvent = ScriptEvent<float>::New();
        for (int i = 0; i < 10; ++i)
        {
            // The same delegate goes to the event and into the combined callback, so both sides
            // reach the listener through identical targets.
            script::Delegate* d = ScriptEvent<script::String*>::Callback(listener, onText);
            textEvent->AddListener(d);
            // combined starts as null, and combining null with d gives d alone; after ten rounds
            // it calls OnText ten times per invocation.
            combined = script::DelegateCombine(combined, d);
            floatEvent->AddListener(ScriptEvent<float>::Callback(listener, onFloat));
        }
        text = script::StringNew("value");
        // The float callbacks aren't listed, since they are reachable through floatEvent, which
        // has a handle.
        script::Object* keep[] = {listener, textEvent, floatEvent, combined, text};
        for (script::Object* o : keep)
            script::GCHandleNew(o, true);
        textEvent->Invoke(text);  // builds the executing list
        floatEvent->Invoke(0.5f);
    }
    BenchEvents::Listener* listener = nullptr;
    ScriptEvent<script::String*>* textEvent = nullptr;
    ScriptEvent<float>* floatEvent = nullptr;
    script::Delegate* combined = nullptr;
    script::String* text = nullptr;
};
World& TheWorld()
{
    static World world;
    return world;
}

void BM_CombinedCallbackInvoke(benchmark::State& state)
{
    World& w = TheWorld();
    // A reference argument is passed as the object pointer itself, so the array can be built once
    // and used for each invocation.
    void* args[] = {w.text};
    for (auto _ : state)
    {
        // Cleared before each call so that an exception from one iteration can't be taken for the
        // result of the next.
        script::Object* exception = nullptr;
        script::DelegateInvoke(w.combined, args, &exception);
        benchmark::DoNotOptimize(exception);
    }
    // Ten listener calls per iteration, so the items rate can be set directly against those of the
    // two event benchmarks.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_CombinedCallbackInvoke);

void BM_TextEventInvoke(benchmark::State& state)
{
    World& w = TheWorld();
    size_t before = script::GCObjectCount();
    w.textEvent->Invoke(w.text);
    state.counters["objects"] = static_cast<double>(script::GCObjectCount() - before);
    for (auto _ : state)
        w.textEvent->Invoke(w.text);
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_TextEventInvoke);

void BM_FloatEventInvoke(benchmark::State& state)
{
    World& w = TheWorld();
    // Counted before the timed loop, where collections would remove objects and spoil the
    // difference.
    size_t before = script::GCObjectCount();
    w.floatEvent->Invoke(0.25f);
    state.counters["objects"] = static_cast<double>(script::GCObjectCount() - before);
    int64_t n = 0;
    for (auto _ : state)
    {
        w.floatEvent->Invoke(0.25f);
        // Each invocation leaves one box, so about 4096 gather before a sweep, at n = 4096, 8192
        // and so on. Without the sweeps, memory would grow with the iteration count.
        if (++n % 4096 == 0)  // the boxes, swept outside the timing
        {
            state.PauseTiming();
            script::Collect();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_FloatEventInvoke);
} // namespace
