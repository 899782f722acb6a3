// The engine JSON facility and serialized events against baselines in the
// same binary:
// - Serialize of a 1 MB document against RapidJSON's Writer of the same
//   document, and TryParse of its text against RapidJSON's Document::Parse;
// - an event with ten runtime listeners against invoking the combined
//   delegate of the same ten actions;
// - a write of a plain object through the strategy's warm caches against the
//   first, uncached write (a fresh strategy each time).

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/EngineJson.h"
#include "engine-api/SerializedEvent.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace BenchJson
{
// One field each of integer, string, floating-point and boolean kind, so a write passes through
// four kinds of value. The name starts null and the benchmarks fill it in.
class Item : public script::Object
{
public:
    int32_t id = 7;
    script::String* name = nullptr;
    double score = 3.5;
    bool ok = true;
};
// The method does next to nothing, so the timings of the two invoke benchmarks are mainly the cost
// of dispatch.
class Listener : public script::Object
{
public:
    int64_t calls = 0;
    void Run() { ++calls; }
};
// The strings are the names used for lookup at run time: Listeners finds "Run" by name, so
// renaming it here breaks that lookup.
void Register(script::ImageBuilder& b)
{
    b.Class<Item>("BenchJson", "Item").Field("id", &Item::id).Field("name", &Item::name).Field("score", &Item::score).Field("ok", &Item::ok);
    b.Class<Listener>("BenchJson", "Listener").Method("Run", &Listener::Run);
}
} // namespace BenchJson

namespace
{
using ZazavEngine::EngineJson;
using ZazavEngine::JsonArray;
using ZazavEngine::JsonObject;

// Allocates a new managed string on each call. It reads up to the first zero character, so text
// with an embedded one would be cut short.
script::String* S(const std::string& s)
{
    return script::StringNew(s.c_str());
}

// Builds the same document twice in one loop, once from engine objects and once from RapidJSON
// values, so that both writers get matching input. The engine's own output then becomes the text
// that both parsers read.
struct World
{
    World()
    {
        engine_api::AddEngineApiImageRegistrar();
        // The name given here must match the one passed to AssemblyOpen below, which is how the
        // benchmark classes get loaded.
        script::AddImageRegistrar("BenchJson.dll", &BenchJson::Register);
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        script::AssemblyOpen(script::DomainGet(), "BenchJson.dll");

        // About 1 MB: records of numbers, text, a flag and a small array.
        auto* records = JsonArray::New();
        rapidjson::Value rjRecords(rapidjson::kArrayType);
        // Every RapidJSON value below draws its memory from the document's own allocator, so the
        // tree stays valid for as long as rjDocument does.
        auto& a = rjDocument.GetAllocator();
        for (int i = 0; i < 11000; ++i)
        {
            auto* r = JsonObject::New();
            std::string name = "record number " + std::to_string(i);
            r->Add(S("id"), script::Box(script::ClassOf<int64_t>(), &i));
            r->Add(S("name"), S(name));
            double score = i * 0.25;
            r->Add(S("score"), script::Box(script::ClassOf<double>(), &score));
            bool ok = i % 2 == 0;
            r->Add(S("ok"), script::Box(script::ClassOf<bool>(), &ok));
            auto* tags = JsonArray::New();
            tags->Add(S("alpha"));
            tags->Add(S("beta"));
            r->Add(S("tags"), tags);
            records->Add(r);

            // Record 5 reads {"id":5,"name":"record number
            // 5","score":1.25,"ok":false,"tags":["alpha","beta"]}. The longest records take about
            // 93 bytes, so 11,000 of them come to roughly 1 MB.
            rapidjson::Value o(rapidjson::kObjectType);
            o.AddMember("id", i, a);
            // The name is copied into the allocator because the std::string dies at the end of
            // this pass. The literal keys and tags are only referenced, which is fine as they live
            // for the whole program.
            o.AddMember("name", rapidjson::Value(name.c_str(), a), a);
            o.AddMember("score", score, a);
            o.AddMember("ok", ok, a);
            rapidjson::Value t(rapidjson::kArrayType);
            t.PushBack("alpha", a).PushBack("beta", a);
            o.AddMember("tags", t, a);
            // RapidJSON moves on insertion: o is null afterwards and must not be read again. The
            // same holds for t above and rjRecords below.
            rjRecords.PushBack(o, a);
        }
        auto* doc = JsonObject::New();
        doc->Add(S("records"), records);
        // One handle on the root is enough, since the records, tags and strings are reachable from
        // it.
        document = script::GCHandleNew(doc, true);
        // A new Document holds null, and AddMember requires an object, so this has to come first.
        rjDocument.SetObject();
        rjDocument.AddMember("records", rjRecords, a);
        script::String* text = EngineJson::Serialize(doc);
        textHandle = script::GCHandleNew(text, true);
        // The returned buffer belongs to the caller and is released with free, so the text is
        // copied into textUtf8 before that.
        char* utf8 = script::StringToCString(text);
        textUtf8 = utf8;
        std::free(utf8);
    }
    script::GCHandle document = script::kNoGCHandle;
    script::GCHandle textHandle = script::kNoGCHandle;
    std::string textUtf8;
    rapidjson::Document rjDocument;
};
World& TheWorld()
{
    static World world;
    return world;
}

// The buffer is new in each iteration, so its growth is part of the time. The byte rate uses the
// length of the engine's text, the same divisor as in the other three document benchmarks, which
// makes the rates comparable.
void BM_RapidJsonWrite(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        w.rjDocument.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.textUtf8.size()));
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

void BM_EngineJsonSerialize(benchmark::State& state)
{
    World& w = TheWorld();
    script::Object* doc = script::GCHandleGetTarget(w.document);
    for (auto _ : state)
    {
        // The resulting string is garbage at once. Collecting it with the clock stopped keeps
        // about 1 MB per pass from piling up without charging the collection to the writer.
        benchmark::DoNotOptimize(EngineJson::Serialize(doc));
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.textUtf8.size()));
}
BENCHMARK(BM_EngineJsonSerialize)->Unit(benchmark::kMillisecond);

// Building and destroying the document both fall inside the timed loop. Parse leaves the source
// text unchanged, so it can be read again in the next pass.
void BM_RapidJsonParse(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        rapidjson::Document d;
        d.Parse(w.textUtf8.c_str());
        benchmark::DoNotOptimize(d.IsObject());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.textUtf8.size()));
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

void BM_EngineJsonTryParse(benchmark::State& state)
{
    World& w = TheWorld();
    auto* text = static_cast<script::String*>(script::GCHandleGetTarget(w.textHandle));
    for (auto _ : state)
    {
        // The parsed tree comes back through this reference and is held by no handle, so the
        // collection below can reclaim it before the next pass.
        script::Object* value = nullptr;
        benchmark::DoNotOptimize(EngineJson::TryParse(text, value));
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.textUtf8.size()));
}
BENCHMARK(BM_EngineJsonTryParse)->Unit(benchmark::kMillisecond);

// Ten actions, as an event's runtime listeners and as one combined delegate.
struct Listeners
{
    // The very same delegate objects go to the event and into the combined delegate, so one
    // invocation of either makes ten calls of Run on one listener.
    Listeners()
    {
        // Called for its side effect: the runtime and the BenchJson classes must exist before the
        // first object is created.
        TheWorld();
        listener = script::New<BenchJson::Listener>();
        script::Method* run = script::ClassGetMethodFromName(script::ClassOf<BenchJson::Listener>(), "Run", 0);
        event = ZazavEngine::Events::SerializedEvent::New();
        for (int i = 0; i < 10; ++i)
        {
            script::Delegate* d = script::DelegateCreate(ZazavEngine::Events::EventActionClass(), listener, run);
            event->AddListener(d);
            // Combining returns a new value instead of changing its argument, hence the
            // reassignment. It starts from null, so the first pass yields just d and the tenth a
            // chain of ten.
            combined = script::DelegateCombine(combined, d);
        }
        roots[0] = script::GCHandleNew(listener, true);
        roots[1] = script::GCHandleNew(event, true);
        roots[2] = script::GCHandleNew(combined, true);
    }
    BenchJson::Listener* listener;
    ZazavEngine::Events::SerializedEvent* event;
    script::Delegate* combined = nullptr;
    script::GCHandle roots[3];
};
Listeners& TheListeners()
{
    static Listeners l;
    return l;
}

void BM_CombinedDelegateInvoke(benchmark::State& state)
{
    Listeners& l = TheListeners();
    for (auto _ : state)
    {
        script::Object* exception = nullptr;
        script::DelegateInvoke(l.combined, nullptr, &exception);
        benchmark::DoNotOptimize(exception);
    }
    // Ten items per iteration turn the rate into listener calls per second, as in
    // BM_SerializedEventInvoke.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_CombinedDelegateInvoke);

void BM_SerializedEventInvoke(benchmark::State& state)
{
    Listeners& l = TheListeners();
    for (auto _ : state)
        l.event->Invoke();
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_SerializedEventInvoke);

// 10,000 writes of one type through warm caches ...
void BM_PlainObjectWriteCached(benchmark::State& state)
{
    TheWorld();
    auto* item = script::New<BenchJson::Item>();
    item->name = S("cached");
    script::GCHandle root = script::GCHandleNew(item, true);
    ZazavEngine::IJsonStrategy* strategy = EngineJson::GetCurrentStrategy();
    // This untimed write fills the strategy's caches for Item, so no timed write pays for the
    // first look at the type.
    EngineJson::Serialize(item, strategy);
    for (auto _ : state)
    {
        // Batching 10,000 writes keeps the cost of pausing and resuming the timer small beside the
        // measured work.
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(EngineJson::Serialize(item, strategy));
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    script::GCHandleFree(root);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainObjectWriteCached)->Unit(benchmark::kMillisecond);

// ... against as many first writes, each reflecting over the type anew.
void BM_PlainObjectWriteUncached(benchmark::State& state)
{
    TheWorld();
    auto* item = script::New<BenchJson::Item>();
    item->name = S("uncached");
    script::GCHandle root = script::GCHandleNew(item, true);
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            // A strategy used for one write starts with empty caches. Its own allocation is timed
            // too, so the result covers slightly more than the reflection.
            auto* fresh = script::New<ZazavEngine::ReflectionJsonStrategy>();
            benchmark::DoNotOptimize(EngineJson::Serialize(item, fresh));
        }
        state.PauseTiming();
        script::Collect();
        state.ResumeTiming();
    }
    script::GCHandleFree(root);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainObjectWriteUncached)->Unit(benchmark::kMillisecond);
} // namespace
