// A nested 1,000-entry notification payload converted to a script Hashtable
// and back, against filling the same Hashtable directly through the runtime.

#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/NotificationConversions.h"
#include "platform/ios/HostObjects.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
constexpr int kGroups = 10;
constexpr int kPerGroup = 100; // 10 groups of 100: 1,000 leaf entries

struct Runtime
{
    Runtime()
    {
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
    }
};

void EnsureRuntime()
{
    // Built on the first call and never deleted, so the scripting runtime is set up once for the
    // benchmarks here and no destructor runs for it at exit.
    static Runtime* runtime = new Runtime();
    (void)runtime;
}

// Builds "group0" to "group9", each with keys "k0" to "k99". Even entries are numbers and odd ones
// strings, so group 3 holds k4 as the number 4 and k5 as "value 5". BM_FillHashtableDirectly
// repeats these keys and values by hand, so a change here has to be made there too.
std::shared_ptr<NSDictionary> Payload()
{
    auto payload = std::make_shared<NSDictionary>();
    for (int g = 0; g < kGroups; ++g)
    {
        auto group = std::make_shared<NSDictionary>();
        for (int i = 0; i < kPerGroup; ++i)
        {
            const std::string key = std::string("k").append(std::to_string(i));
            if (i % 2 == 0)
                group->setObject(key, NSNumber::numberWithInt(i));
            else
                group->setObject(key, std::make_shared<NSString>("value " + std::to_string(i)));
        }
        payload->setObject("group" + std::to_string(g), group);
    }
    return payload;
}

// Collects now and then outside the timing, as the player does between frames.
void MaybeCollect(benchmark::State& state, int& iterations)
{
    // The count goes up on each call, but only calls 64, 128 and so on go further. Pausing the
    // timer has a cost of its own, which this spreads over many iterations.
    if (++iterations % 64 != 0)
        return;
    state.PauseTiming();
    // Callers come here at the end of an iteration, when the tables just built are no longer
    // needed. A call placed between building a table and its last use could take it away, as the
    // benchmarks hold it only in a local pointer.
    script::Collect();
    state.ResumeTiming();
}

void BM_PayloadToScriptAndBack(benchmark::State& state)
{
    EnsureRuntime();
    // The native payload is made once, outside the timing, and serves as input to each iteration.
    const std::shared_ptr<NSDictionary> payload = Payload();
    int iterations = 0;
    for (auto _ : state)
    {
        ScriptingObjectPtr table = ConvertDictionaryToScript(payload);
        // Reads the table made on the line above, so the two conversions are timed as one round
        // trip.
        std::shared_ptr<NSDictionary> back = ConvertDictionaryFromScript(table);
        benchmark::DoNotOptimize(back);
        MaybeCollect(state, iterations);
    }
    // One iteration counts as 10 * 100 = 1,000 items: the leaves, without the ten group tables.
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_PayloadToScriptAndBack);

// The way in alone, which the baseline below does by hand.
void BM_PayloadToScript(benchmark::State& state)
{
    EnsureRuntime();
    const std::shared_ptr<NSDictionary> payload = Payload();
    int iterations = 0;
    for (auto _ : state)
    {
        ScriptingObjectPtr table = ConvertDictionaryToScript(payload);
        benchmark::DoNotOptimize(table);
        MaybeCollect(state, iterations);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_PayloadToScript);

// Baseline: the same nested Hashtable built straight through the runtime.
void BM_FillHashtableDirectly(benchmark::State& state)
{
    EnsureRuntime();
    // The class is looked up once here, so the loop pays for boxing but not for finding Int32 by
    // name.
    script::Class* int32 = script::ClassFromName(script::GetCorlib(), "System", "Int32");
    // The text is formatted ahead of the loop, which leaves the making of script strings and the
    // filling of tables as the timed work.
    std::string keys[kPerGroup], values[kPerGroup], groups[kGroups];
    for (int i = 0; i < kPerGroup; ++i)
    {
        keys[i] = std::string("k").append(std::to_string(i));
        values[i] = "value " + std::to_string(i);
    }
    for (int g = 0; g < kGroups; ++g)
        groups[g] = "group" + std::to_string(g);
    int iterations = 0;
    for (auto _ : state)
    {
        script::Hashtable* table = script::Hashtable::New();
        for (int g = 0; g < kGroups; ++g)
        {
            script::Hashtable* group = script::Hashtable::New();
            for (int i = 0; i < kPerGroup; ++i)
            {
                // Even entries are boxed ints and odd ones strings, the same mix as in Payload.
                script::Object* value = i % 2 == 0 ? script::Box(int32, &i)
                                                   : static_cast<script::Object*>(script::StringNew(values[i].c_str()));
                group->Add(script::StringNew(keys[i].c_str()), value);
            }
            table->Add(script::StringNew(groups[g].c_str()), group);
        }
        benchmark::DoNotOptimize(table);
        MaybeCollect(state, iterations);
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}
BENCHMARK(BM_FillHashtableDirectly);
} // namespace
